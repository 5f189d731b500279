// The yes/no confirmation dialog.
#pragma once

#include <string>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace quorva {

class TOKDlg : public platform::TForm {
public:
    TOKDlg();

    platform::TPanel Panel1;
    platform::TLabel lblMensaje;
    platform::TButton OKBtn;
    platform::TButton CancelBtn;
};

// The dialog AskOk is showing, while it shows it (nullptr otherwise).
extern TOKDlg* OKDlg;

// Asks a yes/no question in a new dialog with that caption (UTF-8 texts);
// true when the user answers "Sí". "No", Esc and the close box give false.
bool AskOk(const std::string& message, const std::string& caption);

}  // namespace quorva
