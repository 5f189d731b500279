// Typing as a person does on a Spanish keyboard under X: key events with the
// key number and text the window system gives, and text committed by an
// input method, reach text fields once each; radio groups choose with the
// arrows; the toolkit's own dialogs speak Spanish; the shell says when
// nothing opens a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ScopeGuards.h"
#include "UiTestHooks.h"
#include "platform/rtl/UserHooks.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiTesting.h"

using namespace platform;

namespace {

struct Key {
    int toolkitKey;
    const char* text;  // what the key types
    TShiftState shift;
};

// What X delivers for these keys of a Spanish layout (AltGr combinations
// come with their own key number and text).
const Key kSpanishKeys[] = {
    {0x2E, ".", 0},         {0x3E, ">", ssShift},   {0x2C, ",", 0},         {0x2D, "-", 0},
    {0x3F, "?", ssShift},   {0xBF, "¿", ssShift},   {0xA1, "¡", 0},         {0xC1, "á", 0},
    {0xC9, "é", 0},         {0xCD, "í", 0},         {0xD3, "ó", 0},         {0xDA, "ú", 0},
    {0xDC, "ü", ssShift},   {0xD1, "ñ", 0},         {0xD1, "Ñ", ssShift},   {0x20AC, "€", 0},
    {0x40, "@", 0},         {0x23, "#", 0},         {0xAA, "ª", ssShift},   {0xBA, "º", 0},
    {0x41, "A", ssShift},   {0x51, "q", 0},
};

}  // namespace

TEST(DesktopInput, EveryCharacterOfTheLayoutArrivesOnceInEditsAndMemos) {
    uitest::HookScope hooks;
    TForm form;
    TEdit edit(&form);
    TMemo memo(&form);
    for (const Key& k : kSpanishKeys) {
        edit.SetText("");
        SendToolkitKey(edit, k.toolkitKey, k.text, k.shift);
        EXPECT_EQ(edit.Text(), k.text) << "edit, key " << k.text;
        memo.SetText("");
        SendToolkitKey(memo, k.toolkitKey, k.text, k.shift);
        EXPECT_EQ(memo.Text(), k.text) << "memo, key " << k.text;
    }
    // An answer line of the header editor, typed whole.
    memo.SetText("");
    for (const char* piece : {">", "D", "i", "r", "e", "c", "c", "i", "ó", "n"}) {
        const Key* k = nullptr;
        for (const Key& cand : kSpanishKeys)
            if (std::string(cand.text) == piece) k = &cand;
        SendToolkitKey(memo, k ? k->toolkitKey : std::toupper(static_cast<unsigned char>(piece[0])), piece);
    }
    EXPECT_EQ(memo.Text(), ">Dirección");
}

TEST(DesktopInput, HandlersStillStopOrChangeCharacters) {
    uitest::HookScope hooks;
    TForm form;
    TEdit edit(&form);
    std::vector<std::string> seen;
    edit.OnKeyPress = [&](TComponent*, char& c) {
        seen.emplace_back(1, c);
        if (c == '.') c = 0;             // refused
        if (c == '\xE1') c = 'x';        // "á" replaced
    };
    SendToolkitKey(edit, 0x2E, ".");
    SendToolkitKey(edit, 0xC1, "á");
    SendToolkitKey(edit, 0xD1, "ñ");
    EXPECT_EQ(edit.Text(), "xñ");
    EXPECT_EQ(seen, (std::vector<std::string>{".", "\xE1", "\xF1"}));  // the ANSI code page's bytes
}

TEST(DesktopInput, InputMethodTextGoesThroughTheSameRoad) {
    uitest::HookScope hooks;
    TForm form;
    TEdit edit(&form);
    TMemo memo(&form);
    std::vector<std::string> seen;
    edit.OnKeyPress = [&](TComponent*, char& c) {
        seen.emplace_back(1, c);
        if (c == '\xF3') c = 'o';  // "ó" replaced
    };
    CommitInputMethodText(edit, "á");  // a dead key, then "a"
    CommitInputMethodText(edit, "ó");
    EXPECT_EQ(edit.Text(), "áo");
    EXPECT_EQ(seen, (std::vector<std::string>{"\xE1", "\xF3"}));
    // Characters the ANSI code page lacks cannot enter text kept in it.
    CommitInputMethodText(memo, "a中b");
    SendToolkitKey(memo, 0x4E2D, "中");
    EXPECT_EQ(memo.Text(), "ab");
}

// A read-only text refuses what an input method commits (a dead key and a
// letter, say) as it refuses typed keys; a writable one takes it.
TEST(DesktopInput, ReadOnlyTextsRefuseInputMethodText) {
    uitest::HookScope hooks;
    TForm form;
    TEdit edit(&form);
    TMemo memo(&form);
    struct Case {
        TWinControl* control;
        std::function<void(bool)> setReadOnly;
        const char* name;
    };
    const Case cases[] = {
        {&edit, [&](bool r) { edit.SetReadOnly(r); }, "edit"},
        {&memo, [&](bool r) { memo.SetReadOnly(r); }, "memo"},
    };
    for (const Case& c : cases) {
        c.control->SetText("Instrucciones");
        c.setReadOnly(true);
        std::vector<std::string> seen;
        c.control->OnKeyPress = [&](TComponent*, char& ch) { seen.emplace_back(1, ch); };
        for (const char* commit : {"é", "ó", "ü", "à", "ab"}) CommitInputMethodText(*c.control, commit);
        SendToolkitKey(*c.control, 0xC9, "é");
        EXPECT_EQ(c.control->Text(), "Instrucciones") << c.name;
        // The program's handlers still hear the characters, as with keys.
        EXPECT_EQ(seen, (std::vector<std::string>{"\xE9", "\xF3", "\xFC", "\xE0", "a", "b", "\xE9"})) << c.name;

        c.setReadOnly(false);
        c.control->SetText("");
        CommitInputMethodText(*c.control, "é");
        CommitInputMethodText(*c.control, "ü");
        EXPECT_EQ(c.control->Text(), "éü") << c.name;
        c.control->OnKeyPress = nullptr;
    }
}

TEST(DesktopInput, RadioGroupsChooseWithTheArrows) {
    uitest::HookScope hooks;
    TForm form;
    TRadioGroup radio(&form);
    std::vector<int> clicks;
    radio.OnClick = [&](TComponent*) { clicks.push_back(radio.ItemIndex()); };
    radio.SetItems({"uno", "dos", "tres", "cuatro"});
    radio.ClickItem(1);
    SendToolkitKey(radio, kToolkitKeyDown, "");
    EXPECT_EQ(radio.ItemIndex(), 2);
    SendToolkitKey(radio, kToolkitKeyUp, "");
    SendToolkitKey(radio, kToolkitKeyUp, "");
    SendToolkitKey(radio, kToolkitKeyUp, "");  // at the first option: it stays
    EXPECT_EQ(radio.ItemIndex(), 0);
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 1, 0}));

    // New options, nothing chosen, the keyboard on the first of them: an
    // arrow chooses that one, the next arrow goes on from it.
    form.SetBounds(0, 0, 300, 200);
    radio.SetBounds(0, 0, 300, 200);
    form.Show();
    for (int key : {kToolkitKeyDown, kToolkitKeyUp}) {
        radio.SetItems({"uno", "dos", "tres"});
        radio.SetFocus();
        Application().ProcessMessages();
        ASSERT_TRUE(radio.Focused());
        SendToolkitKey(radio, key, "");
        EXPECT_EQ(radio.ItemIndex(), 0) << key;
        SendToolkitKey(radio, kToolkitKeyDown, "");
        EXPECT_EQ(radio.ItemIndex(), 1) << key;
    }
}

TEST(DesktopInput, ToolkitDialogsSpeakSpanish) {
    Application().RequireToolkit();
    // The toolkit's own hooks, not the recording ones.
    TUserHook* previousUser = SetUserHook(nullptr);
    TUiHook* previousUi = SetUiHook(nullptr);
    testsupport::AtScopeEnd restoreHooks([&] {
        SetUserHook(previousUser);
        SetUiHook(previousUi);
    });
    InstallInteractiveHooks();
    std::optional<TShownDialog> fileDialog;
    RunFromEventLoop(50, [&] {
        fileDialog = ActiveModalDialog();
        RejectActiveModalDialog();
    });
    TFileDialogRequest request;
    request.title = "Selección Archivo";
    request.filter = "Archivos texto|*.txt";
    EXPECT_FALSE(ChooseFile(request).has_value());
    ASSERT_TRUE(fileDialog.has_value());
    EXPECT_EQ(fileDialog->title, "Selección Archivo");
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    EXPECT_TRUE(has(fileDialog->buttons, "Abrir")) << ::testing::PrintToString(fileDialog->buttons);
    EXPECT_TRUE(has(fileDialog->buttons, "Cancelar")) << ::testing::PrintToString(fileDialog->buttons);

    std::optional<TShownDialog> box;
    RunFromEventLoop(50, [&] {
        box = ActiveModalDialog();
        RejectActiveModalDialog();
    });
    EXPECT_EQ(MessageBoxTitled("Atención", "El archivo ya existe. ¿Quiere escribir encima?",
                               {TModalResult::mrYes, TModalResult::mrNo, TModalResult::mrCancel}),
              TModalResult::mrCancel);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, "Atención");
    EXPECT_EQ(box->buttons, (std::vector<std::string>{"Sí", "No", "Cancelar"}));
}

// A window manager cuts a title wider than its window: message boxes with a
// short text are made wide enough for the whole title.
TEST(DesktopInput, MessageBoxesAreWideEnoughForTheirTitle) {
    Application().RequireToolkit();
    TUserHook* previousUser = SetUserHook(nullptr);
    TUiHook* previousUi = SetUiHook(nullptr);
    const std::string previousTitle = Application().Title();
    testsupport::AtScopeEnd restore([&] {
        SetUserHook(previousUser);
        SetUiHook(previousUi);
        Application().SetTitle(previousTitle);
    });
    InstallInteractiveHooks();
    Application().SetTitle("Cliente de QUORVA 3.1");
    struct Case {
        std::string title;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"Cliente de QUORVA 3.1", [] { ShowMessage("Gracias por su colaboración"); }},
        {"Selección de la muestra del estudio",
         [] { MessageBoxTitled("Selección de la muestra del estudio", "¿Seguro?", {TModalResult::mrYes, TModalResult::mrNo}); }},
    };
    for (const Case& c : cases) {
        std::optional<TShownDialog> box;
        RunFromEventLoop(50, [&] {
            box = ActiveModalDialog();
            RejectActiveModalDialog();
        });
        c.show();
        ASSERT_TRUE(box.has_value()) << c.title;
        EXPECT_EQ(box->title, c.title);
        // The title's text and at least three buttons of a title bar.
        EXPECT_GE(box->width, ShownTitleTextWidth(c.title) + 3 * 24) << c.title;
    }
}

TEST(DesktopInput, ShellSaysWhenNothingOpensAFile) {
    Application().RequireToolkit();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorva_shell_test";
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "data");
    // A desktop that knows no program for anything.
    testsupport::EnvScope env;
    env.Set("XDG_CONFIG_HOME", (dir / "config").string());
    env.Set("XDG_CONFIG_DIRS", (dir / "config").string());
    env.Set("XDG_DATA_HOME", (dir / "data").string());
    env.Set("XDG_DATA_DIRS", (dir / "data").string());
    const std::string file = (dir / "informe.qzqz").string();
    std::ofstream(file) << "x";

    TRecordingUserHook user;
    TUserHookScope scope(user);
    TUiHook* previousUi = SetUiHook(nullptr);
    InstallInteractiveHooks();  // the toolkit's shell, our recording user hook
    EXPECT_FALSE(ShellOpen(file, ""));
    EXPECT_FALSE(ShellOpen((dir / "no_existe.chm").string(), "open"));
    SetUiHook(previousUi);
    EXPECT_EQ(user.messages,
              (std::vector<std::string>{"No se puede abrir el archivo " + file + ": no hay ningún programa asociado.",
                                        "No existe el archivo " + (dir / "no_existe.chm").string()}));
    std::filesystem::remove_all(dir);
}

namespace {

// A fresh folder under the temporary one, removed with everything in it.
class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void WriteProgram(const std::filesystem::path& file, const std::string& script, bool executable = true) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << script;
    using std::filesystem::perms;
    std::filesystem::permissions(file, executable ? perms::owner_all : perms::owner_read | perms::owner_write);
}

}  // namespace

TEST(DesktopInput, FallbackViewerIsAKnownProgramOnThePath) {
    TScratchFolder dir("quorva_viewer");
    const std::filesystem::path help = dir.Path() / "help", web = dir.Path() / "web", bare = dir.Path() / "bare";
    WriteProgram(help / "xchm", "#!/bin/sh\n");
    WriteProgram(web / "firefox", "#!/bin/sh\n");
    WriteProgram(web / "x-www-browser", "#!/bin/sh\n");
    WriteProgram(bare / "xchm", "not a program", false);
    const std::string both = help.string() + ":" + web.string();
    struct Case {
        const char* path;
        std::string searchPath;
        std::string expected;
    };
    const Case cases[] = {
        {"/opt/Docus/quorva31.chm", help.string(), (help / "xchm").string()},
        {"/opt/Docus/MANUAL.CHM", both, (help / "xchm").string()},
        {"/opt/Docus/manejoZEK.htm", help.string(), ""},  // a help viewer is no browser
        {"/opt/Docus/manejoZEK.htm", both, (web / "x-www-browser").string()},
        {"/opt/Docus/pagina.html", web.string(), (web / "x-www-browser").string()},
        {"/opt/Docus/quorva31.chm", bare.string(), ""},  // not executable
        {"/opt/Docus/quorva31.chm", "", ""},
        {"/opt/Docus/informe.rtf", both, ""},
        {"/opt/Docus/chm", both, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FallbackViewer(c.path, c.searchPath), c.expected) << c.path << " in " << c.searchPath;
}

// On a desktop that names no program for compiled help, the shell starts the
// installed viewer with the file; with none installed it says so.
TEST(DesktopInput, ShellOpensWithAnInstalledViewerWhenTheDesktopNamesNone) {
    Application().RequireToolkit();
    TScratchFolder dir("quorva_viewer_shell");
    std::filesystem::create_directories(dir.Path() / "xdg");
    const std::filesystem::path args = dir.Path() / "args.txt";
    WriteProgram(dir.Path() / "bin" / "xchm", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + ".tmp'\n/bin/mv '" +
                                                   args.string() + ".tmp' '" + args.string() + "'\n");
    const std::string manual = (dir.Path() / "quorva31.chm").string();
    std::ofstream(manual) << "ITSF";
    testsupport::EnvScope env;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        env.Set(var, (dir.Path() / "xdg").string());
    env.Set("PATH", (dir.Path() / "bin").string());

    TRecordingUserHook user;
    TUserHookScope scope(user);
    TUiHook* previousUi = SetUiHook(nullptr);
    testsupport::AtScopeEnd restoreUi([&] { SetUiHook(previousUi); });
    InstallInteractiveHooks();  // the toolkit's shell, our recording user hook
    EXPECT_TRUE(ShellOpen(manual, ""));
    for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(args);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, manual);
    EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);

    env.Set("PATH", (dir.Path() / "xdg").string());  // no viewer at all
    EXPECT_FALSE(ShellOpen(manual, ""));
    EXPECT_EQ(user.messages,
              (std::vector<std::string>{"No se puede abrir el archivo " + manual + ": no hay ningún programa asociado."}));
}
