// The questionnaire client: the instructions window (the main window) and the
// question window, whose creation reads the answers file's header.
#include "client/UMain.h"
#include "client/UPresentacion.h"
#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
    platform::TApplication& app = platform::Application();
    app.Initialize(argc, argv);
    app.SetTitle("Cliente de QUORVA 3.1");
    auto* presentacion = app.CreateForm<quorva::TfrmPresentacion>();
    // A start-up failure closes the question window, which ends the loop below at once.
    auto* questions = app.CreateForm<quorva::TfrmMain>(presentacion);
    presentacion->frmMain = questions;
    return app.Run();
}
