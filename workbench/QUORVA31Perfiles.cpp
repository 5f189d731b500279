// The profile workbench: starts the application, creates the main window
// (which checks the item bank against the factor tables) and the yes/no
// dialog, and runs the message loop until the main window closes.
#include "imaging/PngImage1.h"
#include "platform/ui/Forms.h"
#include "workbench/UArranque.h"
#include "workbench/UDialog.h"
#include "workbench/UMainP.h"

int main(int argc, char** argv) {
    platform::TApplication& app = platform::Application();
    app.Initialize(argc, argv);
    // Picture formats beyond the platform's own.
    imaging::RegisterPNGImage();
    // What the engine needs before the report view can read any RTF.
    quorva::RegisterDocumentClasses();
    app.SetTitle("QUORVA 3.1");
    app.CreateForm<quorva::TfrmMain>();
    app.CreateForm<quorva::TOKDlg>();
    return app.Run();
}
