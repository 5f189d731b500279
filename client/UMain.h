// The question window: one descriptive question or item per screen, the
// buttons that move through them, and the final write of the answer line.
#pragma once

#include <string>

#include "client/UPreguntas.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace quorva {

class TfrmPresentacion;

class TfrmMain : public platform::TForm {
public:
    // settingsPath: the client's settings file (beside the program by default).
    explicit TfrmMain(TfrmPresentacion* presentacion, std::string settingsPath = ClientSettingsPath());

    platform::TPanel Panel2{this};  // holds the question text at the top
    platform::TLabel Label1{&Panel2};
    platform::TPanel Panel1{this};  // the button strip at the bottom
    platform::TRadioGroup RadioGroup1{this};
    platform::TButton btnAyuda{&Panel1};
    platform::TButton btnAnterior{&Panel1};
    platform::TButton btnSiguiente{&Panel1};
    platform::TButton btnTerminar{&Panel1};

    // Runs when the window is created: splits the item bank, reads the
    // settings and the answers file's header and shows the first screen. A
    // failure closes the window, which ends the program.
    void FormCreate(platform::TComponent* sender);
    void FormClose(platform::TComponent* sender, platform::TCloseAction& action);
    void btnSiguienteClick(platform::TComponent* sender);
    void btnAnteriorClick(platform::TComponent* sender);
    void btnTerminarClick(platform::TComponent* sender);
    void btnAyudaClick(platform::TComponent* sender);

    void ShowCurrentQuestion();

    // False when the start-up failed and the window was closed.
    bool Loaded() const { return loaded_; }
    const TQuestionnaireFile& AnswersFile() const { return file_; }
    const TQuestionFlow& Flow() const { return flow_; }

private:
    void UpdateButtons();

    TfrmPresentacion* presentacion_;
    std::string settingsPath_;
    TQuestionnaireFile file_;
    TQuestionFlow flow_;
    bool loaded_ = false;
};

}  // namespace quorva
