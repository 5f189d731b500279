// The profile workbench: starts the application and runs its main window.
#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
    platform::TApplication& app = platform::Application();
    app.Initialize(argc, argv);
    platform::TForm* main = app.CreateForm<platform::TForm>();
    main->SetCaption("QUORVA 3.1 - Cálculo de perfiles psicosociales");
    main->SetBounds(0, 0, 847, 569);
    return app.Run();
}
