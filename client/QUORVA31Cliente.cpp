// The questionnaire client: starts the application and runs its windows.
#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
    platform::TApplication& app = platform::Application();
    app.Initialize(argc, argv);
    app.SetTitle("Cliente de QUORVA 3.1");
    platform::TForm* main = app.CreateForm<platform::TForm>();
    main->SetCaption("Presentación de Velmar 3.1");
    return app.Run();
}
