// Shows the workbench's profile chart for a sample study, for the README's
// screenshots (tools/screenshots.sh). Not a test and not part of the
// programs: it drives the main window through its menus as a person would,
// answering the file dialog with the sample file, and waits to be captured.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiTesting.h"
#include "workbench/UArranque.h"
#include "workbench/UEscritura.h"
#include "workbench/UMainP.h"
#include "workbench/UTodo.h"

namespace {

// Answers the file dialog with the sample study; shows the rest on stderr.
class TSampleHook : public platform::TUserHook {
public:
    explicit TSampleHook(std::string file) : file_(std::move(file)) {}
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "mensaje: %s\n", text.c_str()); }
    platform::TModalResult Ask(const std::string& text, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>&) override {
        std::fprintf(stderr, "pregunta: %s\n", text.c_str());
        return platform::TModalResult::mrCancel;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest&) override { return file_; }
    [[noreturn]] void Halt(int exitCode) override { std::exit(exitCode); }

private:
    std::string file_;
};

std::string SampleHeader() {
    platform::TStringList header;
    for (const std::string& l : quorva::ExampleHeader()) header.Add(platform::Utf8ToCp1252(l));
    return quorva::HeaderFileBytes(header);
}

// A study of 60 respondents with varied answers.
std::string SampleStudy() {
    std::string bytes = SampleHeader();
    std::mt19937 random(31);
    for (int r = 0; r < 60; ++r) {
        std::string items;
        for (int i = 1; i <= 89; ++i) {
            const int options = std::max(1, std::min(9, quorva::ItemOptionCount(i)));
            items += static_cast<char>('1' + static_cast<int>(random() % static_cast<unsigned>(options)));
        }
        bytes += "\"m" + std::to_string(r) + "\",\"1" + std::to_string(1 + r % 2) + "11\",\"" + items + "\"\r\n";
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // The folder gets the study shown here and, for the client, its header alone.
    const std::string folder = argc > 1 ? std::string(argv[1]) : std::string(".");
    const std::string file = folder + "/estudio.txt";
    platform::TApplication& app = platform::Application();
    app.Initialize(argc, argv);
    TSampleHook hook(file);
    platform::SetUserHook(&hook);
    app.SetTitle("QUORVA 3.1");
    quorva::RegisterDocumentClasses();
    quorva::TfrmMain* win = app.CreateForm<quorva::TfrmMain>();  // readies the item bank
    if (!platform::AtomicReplaceFile(file, SampleStudy())) return 1;
    if (!platform::AtomicReplaceFile(folder + "/Respuestas.txt", SampleHeader())) return 1;
    win->Show();
    win->MainMenu1.Items().Find("Selección Archivo")->Click();
    win->MainMenu1.Items().Find("Selección Muestra")->Click();
    win->Button1.Click();  // everyone: compute the profile
    // A third argument "informe" shows the report instead of the chart.
    const bool report = argc > 3 && std::string(argv[3]) == "informe";
    win->MainMenu1.Items().Find(report ? "Informe" : "Perfil")->Click();
    platform::RunFromEventLoop(argc > 2 ? std::atoi(argv[2]) : 8000, [&] { app.Terminate(); });
    return app.Run();
}
