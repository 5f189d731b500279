// The instructions window: the application's main window, shown first.
#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace quorva {

class TfrmMain;

class TfrmPresentacion : public platform::TForm {
public:
    TfrmPresentacion();

    platform::TImage Image1{this};
    platform::TLabel Label1{this};
    platform::TMemo Memo1{this};
    platform::TButton Button1{this};  // "Continuar"

    // The question window, set once both windows exist.
    TfrmMain* frmMain = nullptr;

    // "Continuar": back to the questions, answers kept.
    void Button1Click(platform::TComponent* sender);
};

}  // namespace quorva
