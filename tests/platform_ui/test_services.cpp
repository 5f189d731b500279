// The hooks, dialogs, clipboard and printer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "UiTestHooks.h"
#include "platform/rtl/ClipFormats.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "TempPath.h"

using namespace platform;

// Interactive hooks must give way to hooks that are already set. If they took over, the calls
// below would open real dialogs and wait for a user. The check compares addresses, so an
// equivalent copy would not pass.
TEST(Hooks, TestHooksStayWhenTheApplicationStarts) {
    uitest::HookScope hooks;
    InstallInteractiveHooks();
    EXPECT_EQ(&UserHook(), &hooks.user);
    EXPECT_EQ(&UiHook(), &hooks.ui);

    ShowMessage("No hay archivo");
    EXPECT_EQ(MessageDlg("¿Seguro?", TMsgDlgType::mtConfirmation, {TModalResult::mrYes, TModalResult::mrNo}),
              TModalResult::mrYes);
    // Under the test hooks Halt throws instead of ending the process, which would take the whole
    // test run with it.
    EXPECT_THROW(Halt(0), EProgramHalt);
    EXPECT_TRUE(ShellOpen("/opt/Docus/manejoZEK.htm"));
    ShellOpen("/opt/Docus/quorva31.chm", "");
    Beep();
    // ShowMessage and MessageDlg write to the same list, so it also shows the order of the calls.
    EXPECT_EQ(hooks.user.messages, (std::vector<std::string>{"No hay archivo", "¿Seguro?"}));
    // Each entry is the verb, a space and the path. The call with one argument uses "open"; the
    // empty verb leaves an entry that starts with the space.
    EXPECT_EQ(hooks.ui.shellOpened, (std::vector<std::string>{"open /opt/Docus/manejoZEK.htm", " /opt/Docus/quorva31.chm"}));
    EXPECT_EQ(hooks.ui.beeps, 1);
}

TEST(Hooks, QuietDefaultsAnswerCancel) {
    Application().RequireToolkit();
    // The hook is shared by the whole process, so the previous one is kept and put back at the
    // end. Without a hook, modal calls answer at once as if cancelled instead of waiting.
    TUiHook* previous = SetUiHook(nullptr);
    TForm f;
    EXPECT_EQ(f.ShowModal(), TModalResult::mrCancel);
    TPrintDialog print;
    EXPECT_FALSE(print.Execute());
    SetUiHook(previous);
}

TEST(Hooks, ErrorsOfHandlersCalledByTheLoopBecomeMessages) {
    uitest::HookScope hooks;
    TTimer timer;
    timer.SetInterval(1);
    int ticks = 0;
    timer.OnTimer = [&](TComponent*) {
        ++ticks;
        // Switched off before the throw, so the timer cannot tick again during the same pump and
        // the count stays at one.
        timer.SetEnabled(false);
        throw std::runtime_error("Archivo erróneo");
    };
    // The loop ends at the first tick. If none comes it gives up after 200 rounds of at least 2
    // ms, about 0.4 seconds, and the check on ticks fails instead of the test hanging.
    for (int i = 0; i < 200 && ticks == 0; ++i) {
        Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(hooks.user.messages, (std::vector<std::string>{"Archivo erróneo"}));

    // A handler called directly by code passes its error on, as a call does;
    // run as an event it is shown like the loop shows it.
    timer.OnTimer = [](TComponent*) { throw std::runtime_error("directo"); };
    EXPECT_THROW(timer.Fire(), std::runtime_error);
    // The same Fire that threw above now returns normally here, since RunAsEvent catches the error
    // and hands its text to the user hook.
    Application().RunAsEvent([&] { timer.Fire(); });
    EXPECT_EQ(hooks.user.messages.back(), "directo");
    // A program's end is no error: it passes through.
    EXPECT_THROW(Application().RunAsEvent([] { Halt(3); }), EProgramHalt);
}

TEST(Dialogs, FiltersBecomeToolkitNameFilters) {
    struct Case {
        std::string filter;
        std::vector<std::string> expected;
    };
    // The filter is a chain of description|pattern pairs. Semicolons between patterns become
    // spaces, and a description that already shows its pattern does not get it twice. A lone
    // pattern stands for itself, an empty pattern leaves just the description, and an empty filter
    // gives no entries.
    const std::vector<Case> cases = {
        {"Archivos texto|*.txt", {"Archivos texto (*.txt)"}},
        {"Archivos texto (*.txt)|*.txt", {"Archivos texto (*.txt)"}},
        {"*.rtf", {"*.rtf"}},
        {"Imágenes|*.bmp;*.jpg|Todos|*.*", {"Imágenes (*.bmp *.jpg)", "Todos (*.*)"}},
        {"", {}},
        {"Sin patrón|", {"Sin patrón"}},
    };
    for (const Case& c : cases) EXPECT_EQ(FileFilterToNameFilters(c.filter), c.expected) << c.filter;
}

TEST(Dialogs, DefaultExtensionIsAddedWhenMissing) {
    struct Case {
        std::string path, ext, expected;
    };
    // Only a dot in the last path component counts as an extension, so the one in "a.b" does not
    // stop ".txt" from being added. A leading dot in the default is not doubled, and an empty path
    // stays empty instead of turning into ".txt".
    const std::vector<Case> cases = {
        {"/tmp/informe", "rtf", "/tmp/informe.rtf"},
        {"/tmp/informe.doc", "rtf", "/tmp/informe.doc"},
        {"/tmp/a.b/informe", "txt", "/tmp/a.b/informe.txt"},
        {"/tmp/informe", ".txt", "/tmp/informe.txt"},
        {"/tmp/informe", "", "/tmp/informe"},
        {"", "txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyDefaultExt(c.path, c.ext), c.expected) << c.path;
}

TEST(Dialogs, SaveAndOpenDialogsAskThroughTheHook) {
    uitest::HookScope hooks;
    TSaveDialog save;
    save.Filter = "Archivos texto (*.txt)|*.txt";
    save.DefaultExt = "txt";
    save.Title = "Guardar archivo:";
    // The answers are used up in order, one for each Execute; nullopt plays the user who cancels.
    hooks.user.fileAnswers = {std::string("/tmp/seleccion"), std::nullopt};
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/seleccion.txt");
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/seleccion.txt");  // kept on cancel
    ASSERT_EQ(hooks.user.fileRequests.size(), 2u);
    EXPECT_TRUE(hooks.user.fileRequests[0].save);
    EXPECT_EQ(hooks.user.fileRequests[0].title, "Guardar archivo:");
    // FileName goes in as well as out: the name left by the first run is what the second request
    // proposes.
    EXPECT_EQ(hooks.user.fileRequests[1].fileName, "/tmp/seleccion.txt");

    // An existing file without extension is taken as it is when opening.
    const std::string plain = testsupport::TempPath("ui_sin_extension");
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the dialog looks for it.
    std::ofstream(plain) << "x";
    TOpenDialog open;
    open.Filter = "Archivos texto|*.txt";
    open.DefaultExt = "txt";
    hooks.user.fileAnswers = {plain, std::string("/tmp/no_existe")};
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, plain);
    ASSERT_TRUE(open.Execute());
    // No such file exists under the bare name, so the default extension is added, and Execute
    // still succeeds.
    EXPECT_EQ(open.FileName, "/tmp/no_existe.txt");
    // The requests of the save dialog are still in the list, so the latest one is examined.
    EXPECT_FALSE(hooks.user.fileRequests.back().save);
    std::remove(plain.c_str());
}

TEST(Clipboard, TextAndRegisteredFormatsRoundTrip) {
    uitest::HookScope hooks;
    const TClipboardFormat dvf = RegisterClipboardFormat("DocView Format");
    EXPECT_GE(dvf, 0xC000u);
    // Names are matched without regard to case, so a different spelling yields the same identifier
    // and not a second format.
    EXPECT_EQ(RegisterClipboardFormat("docview format"), dvf);
    EXPECT_EQ(RegisterClipFormat("DOCVIEW FORMAT"), dvf);  // one registry for the process
    const TClipboardFormat rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_NE(rtf, dvf);
    EXPECT_EQ(ClipboardFormatName(rtf), "Rich Text Format");
    // CF_TEXT is predefined and not registered, so it has no name to return.
    EXPECT_EQ(ClipboardFormatName(CF_TEXT), "");

    Clipboard().SetAsText("Situación Adecuada");
    EXPECT_EQ(Clipboard().AsText(), "Situación Adecuada");
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard().HasFormat(dvf));

    // Formats set together stay together; a later single set replaces them.
    const std::vector<uint8_t> bytes = {0, 1, 2, 255, '{', '\\'};
    // Between Open and Close the two calls build one clipboard content. Without the pair, setting
    // the text would replace the bytes, as the later single call shows.
    Clipboard().Open();
    Clipboard().SetAsHandle(dvf, bytes);
    Clipboard().SetAsText("texto");
    Clipboard().Close();
    EXPECT_EQ(Clipboard().GetAsHandle(dvf), bytes);
    EXPECT_EQ(Clipboard().AsText(), "texto");
    EXPECT_TRUE(Clipboard().GetAsHandle(rtf).empty());
    Clipboard().SetAsText("solo");
    EXPECT_FALSE(Clipboard().HasFormat(dvf));
    // 0x1234 lies below 0xC000, where registered identifiers begin, and is refused.
    EXPECT_THROW(Clipboard().SetAsHandle(0x1234, bytes), Exception);
}

TEST(Clipboard, BitmapsRoundTrip) {
    uitest::HookScope hooks;
    TBitmap chart(7, 5);
    // Two opposite corners in different colours reveal a flipped or mirrored picture, and the
    // unequal sides reveal swapped dimensions. In the second colour all three channels differ, so
    // exchanged red and blue would show too.
    chart.Canvas().SetPixel(0, 0, RGB(0, 160, 0));
    chart.Canvas().SetPixel(6, 4, RGB(255, 128, 0));
    TPicture picture;
    picture.SetGraphic(chart.Clone());
    Clipboard().Assign(picture);
    EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));

    TBitmap back;
    ASSERT_TRUE(Clipboard().GetBitmap(back));
    EXPECT_EQ(back.Width(), 7);
    EXPECT_EQ(back.Height(), 5);
    EXPECT_EQ(back.Canvas().Pixels(0, 0), RGB(0, 160, 0));
    EXPECT_EQ(back.Canvas().Pixels(6, 4), RGB(255, 128, 0));
    // This pixel was never set; a new bitmap starts out white and must come back so.
    EXPECT_EQ(back.Canvas().Pixels(3, 3), clWhite);

    Clipboard().SetAsText("sin imagen");
    TBitmap untouched(2, 2);
    // When the clipboard holds no picture, the target keeps its old size.
    EXPECT_FALSE(Clipboard().GetBitmap(untouched));
    EXPECT_EQ(untouched.Width(), 2);
}

TEST(Printer, PrintsPagesIntoAPdfFile) {
    uitest::HookScope hooks;
    const std::string path = testsupport::TempPath("ui_printer.pdf");
    std::remove(path.c_str());
    TPrinter printer;
    printer.SetFileName(path);
    printer.SetTitle("Informe QUORVA 3.1");
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_GT(printer.PageWidth(), printer.PageHeight());
    // At this resolution 297 mm comes to about 7015.7 dots; the tolerance of 3 below leaves room
    // for rounding.
    EXPECT_EQ(printer.Resolution(), 600);
    // A4 across at 600 dpi: 297 mm.
    EXPECT_NEAR(printer.PhysicalWidth(), 297 / 25.4 * 600, 3);
    // The canvas exists only while a document is being printed, so asking before BeginDoc throws.
    EXPECT_THROW(printer.Canvas(), Exception);

    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_THROW(printer.BeginDoc(), Exception);
    printer.Canvas().Font().SetSize(12);
    printer.Canvas().TextOut(100, 100, "Perfil");
    // 12 points are a sixth of an inch, about 100 dots here. At a screen's 96 dpi they would be
    // only 16, so the bound catches a font scaled for the wrong device.
    EXPECT_GT(printer.Canvas().TextHeight("Perfil"), 50);  // 12 points at 600 dpi
    printer.NewPage();
    // BeginDoc has already opened page 1, so the first NewPage leads to 2.
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.Canvas().Rectangle(100, 100, 1000, 1000);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());

    // The file is read only after EndDoc, which completes it. The first five bytes are enough to
    // tell a PDF.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    std::remove(path.c_str());
}

TEST(Printer, PrintDialogGoesThroughTheHook) {
    uitest::HookScope hooks;
    TPrintDialog dialog;
    EXPECT_TRUE(dialog.Execute());
    hooks.ui.printAnswer = false;
    EXPECT_FALSE(dialog.Execute());
    // A refused dialog counts as well: both calls reached the hook.
    EXPECT_EQ(hooks.ui.printDialogs, 2);
}
