// The main window driven headless through its menus, buttons and lists,
// with the user's answers given by the recording hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "ScopeGuards.h"
#include "TestSupport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiTesting.h"
#include "MainWindowFixture.h"
#include "UiHooks.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Clipbrd.h"
#include "richtext/model/DVItem.h"
#include "workbench/UDialog.h"
#include "workbench/UEntrada.h"
#include "workbench/UGrafico.h"
#include "workbench/UMainP.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTodo.h"

using namespace platform;
using namespace quorva;
using namespace wbtest;

namespace {

// The empty subclass only gives these tests a suite name of their own; the window, the scratch
// folder, the build folder and the recording hooks used below are inherited from the shared
// fixture.
class MainWindowTest : public MainWindowFixture {};

// Reads the direct children in menu order and does not go down into submenus, so the two entries
// under "Ayuda" need a call of their own. A parent without children gives an empty list.
std::vector<std::string> Captions(const TMenuItem& parent) {
    std::vector<std::string> out;
    for (int i = 0; i < parent.Count(); ++i) out.push_back(parent.Items(i).Caption());
    return out;
}

}  // namespace

TEST_F(MainWindowTest, StartsWithTheWelcomeAreaAndNoFile) {
    EXPECT_EQ(win->Caption(), "QUORVA 3.1 - Cálculo de perfiles psicosociales");
    // The program's title is not appended to the window's own.
    Application().SetTitle("QUORVA 3.1");
    EXPECT_EQ(ShownWindowTitle(*win), win->Caption());
    EXPECT_EQ(win->Width(), 847);
    EXPECT_EQ(win->Height(), 569);
    ExpectOnlyShown(&win->Panel1);
    EXPECT_EQ(win->StatusBar1.ShownText(), "Sin archivo de datos");
    EXPECT_FALSE(win->Data.FileLoaded);
    EXPECT_FALSE(win->Data.ProfileComputed);
    EXPECT_FALSE(win->Data.ChartDrawn);
    EXPECT_TRUE(win->Data.AnswersFileName.empty());
    EXPECT_TRUE(hook.messages.empty());
    EXPECT_EQ(DocsFolder, ProgramFolder + "Docus/");
    // The welcome picture comes from the Docus folder beside the program.
    ASSERT_NE(win->ImageAcercaDe.Picture().Graphic(), nullptr);
    EXPECT_EQ(win->ImageAcercaDe.Picture().Width(), 352);
    EXPECT_EQ(win->ImageAcercaDe.Width(), 352);

    EXPECT_EQ(Captions(win->MainMenu1.Items()),
              (std::vector<std::string>{"Nuevo estudio", "Selección Archivo", "Selección Muestra", "Entrada Manual",
                                        "Añadir otros datos", "Perfil", "Informe", "Datos descriptivos", "Ayuda",
                                        "Terminar"}));
    EXPECT_EQ(Captions(*win->MainMenu1.Items().Find("Ayuda")),
              (std::vector<std::string>{"Manual de uso", "Manejo ZEK"}));
    // Component names are pinned letter for letter, separately from the captions: "Terminar" goes
    // with "erminar1" and "Datos descriptivos" with "Informerpido1". Renaming either component
    // fails here even though the user would see no change.
    EXPECT_EQ(win->MainMenu1.Items().Find("Terminar")->Name(), "erminar1");
    EXPECT_EQ(win->MainMenu1.Items().Find("Datos descriptivos")->Name(), "Informerpido1");
    EXPECT_EQ(Captions(win->PopupMenu1.Items()), std::vector<std::string>{"Copiar Imagen"});
    EXPECT_EQ(Captions(win->PopupMenu2.Items()), (std::vector<std::string>{"Imprimir", "Archivar"}));
    // Addresses are compared, so both pictures must share this one menu object; a second menu with
    // the same caption would not pass.
    EXPECT_EQ(win->ImageAcercaDe.PopupMenu(), &win->PopupMenu1);
    EXPECT_EQ(win->Image1.PopupMenu(), &win->PopupMenu1);
    EXPECT_EQ(win->DVE.PopupMenu(), &win->PopupMenu2);

    // Work areas and their fixed parts.
    EXPECT_EQ(win->Panel2.Left(), 48);
    EXPECT_EQ(win->Panel2.Top(), 16);
    EXPECT_EQ(win->Panel2.Width(), 585);
    EXPECT_EQ(win->Panel2.Height(), 361);
    EXPECT_EQ(win->Panel3.Width(), 758);
    EXPECT_EQ(win->Panel3.Height(), 496);
    // The picture has exactly the size of the chart, which the clipboard test relies on when it
    // expects a copy of kChartWidth by kChartHeight.
    EXPECT_EQ(win->Image1.Width(), kChartWidth);
    EXPECT_EQ(win->Image1.Height(), kChartHeight);
    EXPECT_EQ(win->Label1.Caption(), "0 Cuestionarios seleccionados");
    EXPECT_EQ(win->Button1.Caption(), "Calcular");
    EXPECT_EQ(win->Button20.Caption(), "Guardar Sel");
    EXPECT_EQ(win->Button2.Caption(), "Leer Seleccion");
    EXPECT_EQ(win->Button4.Caption(), "Guardar ...");
    EXPECT_EQ(win->btnManual.Caption(), "Manual de uso");
    // These 18 lines are the example header as the editor offers it. Saving them untouched must
    // give ExampleHeaderFile(), and loading that header fills each selection list with 18 entries,
    // so a changed example affects several tests.
    EXPECT_EQ(win->Memo4.Lines().Count(), 18);
    EXPECT_EQ(win->Memo4.Lines()[0], "a. ¿Qué edad tienes?");
    EXPECT_EQ(win->OpenDialog1.Filter, "Archivos texto|*.txt");
    EXPECT_EQ(win->SaveDialog1.Filter, "Archivos texto (*.txt)|*.txt");
    EXPECT_EQ(win->SaveDialog1.Title, "Guardar archivo:");
}

// A plain TEST rather than the fixture, because this window has to be built with a failing table
// check and must never finish starting.
TEST(MainWindowStart, TablesThatDisagreeEndTheProgramAtStart) {
    Application().RequireToolkit();
    RecordingHook hook;
    TFactorTable bad = StoredFactors();
    bad[0].limits[3] = 38;  // factor 1's maximum is 37
    // The check is handed over as a callable and is expected to run inside FormCreate: the
    // constructor stands outside the try block, so a halt thrown there would escape the test. The
    // lambda holds the table by reference, so the table is declared first and outlives the window.
    TfrmMain win([&bad] { CheckFactorsOrHalt(bad, [](int item) { return GetScoreRow(item); }); });
    try {
        win.FormCreate();
        // Reached only if no halt was thrown; FAIL also returns from the test, so the checks below
        // run only after a halt was caught.
        FAIL() << "the program went on";
    } catch (const EProgramHalt& halt) {
        EXPECT_EQ(halt.exitCode, 0);
    }
    // The order matters: first the factor that disagrees, then the closing message. Only one limit
    // was changed, so only one factor may be named.
    EXPECT_EQ(hook.messages, (std::vector<std::string>{"Error en factor 1", "error en comprobación"}));
    // The halt must come before any work area is shown, so a program with inconsistent tables
    // never presents a usable window.
    EXPECT_EQ(win.ShownPanel, nullptr);
}

TEST_F(MainWindowTest, ShowPanelWithoutAControlEndsTheProgram) {
    try {
        win->ShowPanel(nullptr);
        FAIL() << "the program went on";
    } catch (const EProgramHalt& halt) {
        EXPECT_EQ(halt.exitCode, 0);
    }
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Control nulo"});
}

// Each command is run on a freshly started window and must refuse with its own wording; the texts
// differ from command to command and are compared in full.
TEST_F(MainWindowTest, EveryCommandThatNeedsAFileSaysSoBeforeALoad) {
    const std::pair<const char*, const char*> cases[] = {
        {"Selección Muestra", "No hay un archivo con datos"},
        {"Entrada Manual", "No hay archivo"},
        {"Añadir otros datos", "No hay archivo"},
        {"Perfil", "No hay ningúna selección"},
        {"Informe", "No hay datos para informe"},
        {"Datos descriptivos", "No hay datos"},
    };
    for (const auto& [caption, message] : cases) {
        Menu(caption);
        // Take hands over the messages and empties the list, so each turn of the loop sees only
        // what its own command said. With messages left over, the second command would already
        // compare two entries against one.
        EXPECT_EQ(hook.Take(), std::vector<std::string>{message}) << caption;
        ExpectOnlyShown(&win->Panel1);
    }
    // The refusal has to come before any dialog: "Añadir otros datos" must not ask for a file
    // first, and "Entrada Manual" must not open its form.
    EXPECT_TRUE(hook.fileRequests.empty());
    EXPECT_EQ(ui.modalCount, 0);
    EXPECT_FALSE(win->Data.ChartDrawn);
}

TEST_F(MainWindowTest, LoadFillsTheStatusAndTheSelectionLists) {
    const std::string path = LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n" + AnswerLine("b", "2111") + "\r\n");
    ASSERT_EQ(hook.fileRequests.size(), 1u);
    EXPECT_EQ(hook.fileRequests[0].initialDir, GetCurrentDir());
    EXPECT_EQ(hook.fileRequests[0].filter, "Archivos texto|*.txt");
    EXPECT_FALSE(hook.fileRequests[0].save);
    EXPECT_EQ(win->StatusBar1.ShownText(), "Archivo en curso:" + path + "(2 cuestionarios)");
    EXPECT_TRUE(win->Data.FileLoaded);
    EXPECT_TRUE(hook.messages.empty());

    // Both lists hold one entry per header line; the right one the questions only.
    ASSERT_EQ(win->LbIz.Count(), 18);
    ASSERT_EQ(win->LbDe.Count(), 18);
    EXPECT_EQ(win->LbIz.Items(0), "a. ¿Qué edad tienes?");
    EXPECT_EQ(win->LbIz.Items(1), ">16-24 años");
    EXPECT_EQ(win->LbDe.Items(0), "a. ¿Qué edad tienes?");
    EXPECT_EQ(win->LbDe.Items(1), "");
    EXPECT_EQ(win->LbDe.Items(7), "b. Sexo");
    // Position 9 is the second answer of "b. Sexo", whose question line stands at 7, so 9 - 7 = 2
    // is the number expected in both the text and the numeric field.
    auto* msg = static_cast<TEMsg*>(win->LbIz.Objects(9));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Text, "2");
    EXPECT_EQ(msg->Number, 2);
    // Both lists point to the same object at the same position. Moving an answer therefore only
    // has to move its text, and code that frees these objects must not do so once per list.
    EXPECT_EQ(win->LbDe.Objects(9), msg);
}

TEST_F(MainWindowTest, BadLinesAreReportedAndAFailedLoadClearsTheName) {
    LoadThroughMenu("malo.txt", AnswerLine("a") + "\r\n\"b\",\"11\",\"1\"\r\n" + AnswerLine("c", "1711") + "\r\n");
    EXPECT_EQ(hook.Take(), (std::vector<std::string>{"Error en número de respuestas variables, linea 21",
                                                      "Error en una respuesta variable, linea 22"}));
    EXPECT_NE(win->StatusBar1.ShownText().find("(1 cuestionarios)"), std::string::npos);

    // The failed load follows a successful one on purpose: the name and the loaded flag were set,
    // so finding them cleared shows that the old file is dropped and not kept as the current one.
    hook.files.push_back(dir.Path("no-existe.txt"));
    Menu("Selección Archivo");
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"Archivo " + dir.Path("no-existe.txt") + " no existe"});
    EXPECT_EQ(win->StatusBar1.ShownText(), "Archivo erróneo");
    EXPECT_TRUE(win->Data.AnswersFileName.empty());
    EXPECT_FALSE(win->Data.FileLoaded);

    // A cancelled choice changes nothing.
    Menu("Selección Archivo");
    EXPECT_EQ(win->StatusBar1.ShownText(), "Archivo erróneo");
}

TEST_F(MainWindowTest, SelectComputeAndDrawTheProfile) {
    // The second digit of the variable answers is the sex: 1, 2 and 1. Choosing ">Hombre" must
    // therefore keep questionnaires a and c, which gives the 2 expected after "Calcular".
    LoadThroughMenu("datos.txt", AnswerLine("a", "1111") + "\r\n" + AnswerLine("b", "1211", '2') + "\r\n" +
                                     AnswerLine("c", "1111", '3') + "\r\n");
    Menu("Selección Muestra");
    ExpectOnlyShown(&win->Panel2);

    // Choose ">Hombre" (position 8): the women are left out.
    win->LbIz.ClickItem(8);
    win->LbIz.DblClick();
    EXPECT_EQ(win->LbIz.Items(8), "");
    EXPECT_EQ(win->LbDe.Items(8), ">Hombre");
    // A question line does not move.
    win->LbIz.ClickItem(7);
    win->LbIz.DblClick();
    EXPECT_EQ(win->LbIz.Items(7), "b. Sexo");

    win->Button1.Click();
    EXPECT_EQ(win->Label1.Caption(), "2 Cuestionarios seleccionados");
    EXPECT_TRUE(win->Data.ProfileComputed);
    // Computing does not draw. The chart is drawn when "Perfil" or "Informe" needs it, and this
    // flag tells them whether the picture still matches the computed profile.
    EXPECT_FALSE(win->Data.ChartDrawn);

    Menu("Perfil");
    ExpectOnlyShown(&win->Panel3);
    EXPECT_TRUE(win->Data.ChartDrawn);
    TCanvas& c = win->Image1.Canvas();
    EXPECT_EQ(ColorToRGB(c.Pixels(94, 24)), clBlack);          // legend frame
    // The point is x 300, y 48 + 10 + 33 = 91. Any of the four band colours passes, so the test
    // proves that the row is painted without depending on the score these answers give.
    const TColor row1 = ColorToRGB(c.Pixels(300, 2 * 24 + 10 + 33));
    EXPECT_TRUE(row1 == BandColor(1) || row1 == BandColor(2) || row1 == BandColor(3) || row1 == BandColor(4));

    // Moving it back and computing again takes everyone and makes the chart stale.
    win->LbDe.ClickItem(8);
    win->LbDe.DblClick();
    EXPECT_EQ(win->LbIz.Items(8), ">Hombre");
    win->Button1.Click();
    EXPECT_EQ(win->Label1.Caption(), "3 Cuestionarios seleccionados");
    EXPECT_FALSE(win->Data.ChartDrawn);

    // "Informe" draws a stale chart itself, then fills the view: the heading,
    // the file, the sample size, "Colectivo:" (no chosen answers now), an
    // empty paragraph and the chart, formatted. Running it again gives the
    // same document.
    for (int run = 0; run < 2; ++run) {
        Menu("Informe");
        EXPECT_TRUE(hook.messages.empty());
        EXPECT_TRUE(win->Data.ChartDrawn);
        ExpectOnlyShown(&win->DVE);
        richtext::TDocView& dve = win->DVE;
        // The headings and the chart, then the filled template.
        ASSERT_GT(dve.ItemCount(), 10);
        EXPECT_EQ(dve.GetItemText(0), "Informe:");
        EXPECT_EQ(dve.GetItemStyle(0), 1);
        EXPECT_EQ(dve.GetItemPara(0), 1);
        EXPECT_EQ(dve.GetItemText(1), "Archivo: " + win->Data.AnswersFileName);
        EXPECT_EQ(dve.GetItemPara(1), 0);
        EXPECT_EQ(dve.GetItemText(2), "");
        EXPECT_EQ(dve.GetItemPara(2), 1);
        EXPECT_EQ(dve.GetItemText(3), "Seleccionados 3 cuestionarios");
        EXPECT_EQ(dve.GetItemText(5), "Colectivo:");
        EXPECT_EQ(dve.GetItemText(7), "");
        EXPECT_EQ(dve.GetItemPara(7), 0);
        // Item 9 closes the part made of headings and chart, not the document: more than ten items
        // were required above because the filled template follows.
        const int last = 9;
        EXPECT_EQ(dve.GetItemStyle(last), richtext::dvsPicture);
        EXPECT_EQ(dve.GetItemPara(last), 1) << "the chart continues the empty centred paragraph";
        EXPECT_GT(dve.GetDocumentHeight(), win->Image1.Height());
        EXPECT_EQ(dve.Style(), &win->DVStyle1);
    }
    Menu("Datos descriptivos");
    EXPECT_TRUE(hook.messages.empty());
    ExpectOnlyShown(&win->DVE);
}

TEST_F(MainWindowTest, SelectionFileRoundTrip) {
    LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n");
    Menu("Selección Muestra");
    win->LbIz.ClickItem(9);
    win->LbIz.DblClick();
    hook.files.push_back(dir.Path("sel.txt"));
    win->Button20.Click();
    ASSERT_EQ(hook.fileRequests.back().title, "Guardar archivo:");
    EXPECT_TRUE(hook.fileRequests.back().save);
    // The answer is moved back before the file is read. Otherwise the right list would still show
    // it, and the test would pass even if reading the selection did nothing.
    win->LbDe.ClickItem(9);
    win->LbDe.DblClick();
    EXPECT_EQ(win->LbDe.Items(9), "");
    // The same path is queued again because the recording hook answers each file request from its
    // queue; with nothing queued, the request counts as cancelled.
    hook.files.push_back(dir.Path("sel.txt"));
    win->Button2.Click();
    EXPECT_EQ(win->LbDe.Items(9), ">Mujer");
    EXPECT_EQ(win->LbIz.Items(9), "");
}

TEST_F(MainWindowTest, CopiarImagenCopiesTheChartFromEitherPicture) {
    LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n");
    win->Button1.Click();
    Menu("Perfil");
    // Text is put on the clipboard first, so a bitmap found afterwards can only have come from the
    // menu command and not from an earlier test.
    Clipboard().SetAsText("otra cosa");
    win->PopupMenu1.Items().Find("Copiar Imagen")->Click();
    TBitmap copied;
    ASSERT_TRUE(Clipboard().GetBitmap(copied));
    EXPECT_EQ(copied.Width(), kChartWidth);
    EXPECT_EQ(copied.Height(), kChartHeight);
    // Five sample points stand for the whole picture. Both sides go through ColorToRGB, so the
    // same colour in two representations still compares equal.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{94, 24}, {634, 48}, {300, 70}, {94, 63}, {5, 5}})
        EXPECT_EQ(ColorToRGB(copied.Canvas().Pixels(x, y)), ColorToRGB(win->Image1.Canvas().Pixels(x, y)));
}

TEST_F(MainWindowTest, HelpOpensTheManualAndTheGuideWithTheShell) {
    Menu("Manual de uso");
    win->btnManual.Click();
    Menu("Manejo ZEK");
    using P = std::pair<std::string, std::string>;
    // The recorded calls are compared in order. The menu entry and the button must both open the
    // manual with an empty verb, while the guide is opened with "open".
    EXPECT_EQ(ui.shellOpens, (std::vector<P>{P{DocsFolder + "quorva31.chm", ""}, P{DocsFolder + "quorva31.chm", ""},
                                             P{DocsFolder + "manejoZEK.htm", "open"}}));
    EXPECT_TRUE(hook.messages.empty());
}

TEST_F(MainWindowTest, NewStudyHeaderIsWrittenAfterTheRightAnswers) {
    Menu("Nuevo estudio");
    ExpectOnlyShown(&win->Panel4);

    // Cancelled: back to the welcome area.
    win->Button4.Click();
    ExpectOnlyShown(&win->Panel1);

    // A new file: written at once.
    Menu("Nuevo estudio");
    const std::string path = dir.Path("estudio.txt");
    hook.files.push_back(path);
    win->Button4.Click();
    EXPECT_EQ(ReadFile(path), ExampleHeaderFile());
    EXPECT_TRUE(hook.questions.empty());
    ExpectOnlyShown(&win->Panel1);
    EXPECT_FALSE(win->Data.FileLoaded);  // the new file is not loaded

    // Existing file, answer No: nothing written, the editor stays with its text.
    Menu("Nuevo estudio");
    // The text is changed so that the two answers can be told apart: after "No" the file must
    // still hold the example header, and after "Yes" these lines. They are not typed again for
    // "Yes", so that step also proves the editor kept them.
    win->Memo4.SetLines({"a. Turno", ">Mañana", "", ">Tarde"});
    hook.files.push_back(path);
    hook.answers.push_back(TModalResult::mrNo);
    win->Button4.Click();
    EXPECT_EQ(hook.questions.back(), "El archivo ya existe. ¿Quiere escribir encima?");
    EXPECT_EQ(ReadFile(path), ExampleHeaderFile());
    ExpectOnlyShown(&win->Panel4);

    // Answer Yes: replaced, empty line kept.
    hook.files.push_back(path);
    hook.answers.push_back(TModalResult::mrYes);
    win->Button4.Click();
    // The file is written with one byte per accented letter, ñ being F1, and with CRLF line ends.
    // The literal is split after \xF1 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ana" is one.
    EXPECT_EQ(ReadFile(path), "a. Turno\r\n>Ma\xF1" "ana\r\n\r\n>Tarde\r\n" + std::string(40, '*') + "\r\n");
    ExpectOnlyShown(&win->Panel1);
}

TEST_F(MainWindowTest, HeaderThatCannotBeWrittenKeepsTheEditor) {
    Menu("Nuevo estudio");
    // The folder "falta" does not exist, so the file cannot be created. The editor must stay open
    // with its text, or the user would lose the header just typed.
    hook.files.push_back(dir.Path("falta/estudio.txt"));
    win->Button4.Click();
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_NE(hook.messages[0].find("No se ha podido guardar"), std::string::npos);
    ExpectOnlyShown(&win->Panel4);
    EXPECT_EQ(win->Memo4.Lines().Count(), 18);
}

TEST_F(MainWindowTest, MergeRefusedThenAccepted) {
    const std::string path = LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n");
    const std::string before = ReadFile(path);

    std::string header = ExampleHeaderFile();
    // The 7 is the length of "b. Sexo". One question worded differently is enough to refuse the
    // merge, and the current file must then stay byte for byte the same.
    header.replace(header.find("b. Sexo"), 7, "b. Género");
    WriteFile(dir.Path("otro.txt"), header + AnswerLine("x") + "\r\n");
    hook.files.push_back(dir.Path("otro.txt"));
    Menu("Añadir otros datos");
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"No corresponden las preguntas con el estudio actual"});
    EXPECT_EQ(ReadFile(path), before);

    WriteFile(dir.Path("igual.txt"), ExampleHeaderFile() + AnswerLine("x") + "\r\n" + AnswerLine("y") + "\r\n");
    hook.files.push_back(dir.Path("igual.txt"));
    Menu("Añadir otros datos");
    EXPECT_TRUE(hook.messages.empty());
    // Only the two answer lines are added; the header of the merged file is not copied. With the
    // one already there, that makes the 3 questionnaires in the status bar.
    EXPECT_EQ(ReadFile(path), before + AnswerLine("x") + "\r\n" + AnswerLine("y") + "\r\n");
    EXPECT_EQ(win->StatusBar1.ShownText(), "Archivo en curso:" + path + "(3 cuestionarios)");
    // Appending changes no flag.
    EXPECT_FALSE(win->Data.ProfileComputed);
}

TEST_F(MainWindowTest, ManualEntrySessionAppendsTwoLines) {
    const std::string path = LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n");
    const std::string before = ReadFile(path);

    int sessions = 0;
    // The handler is called for whichever form is shown modally, so it tells them apart by type.
    // The confirmation is answered and returned first, which leaves the session counter to the
    // entry form alone.
    ui.onModal = [&](TForm& form) -> TModalResult {
        if (auto* dlg = dynamic_cast<TOKDlg*>(&form)) {
            EXPECT_EQ(dlg->Caption(), "Información");
            EXPECT_EQ(dlg->lblMensaje.Caption(),
                      "Los datos actuales no se han grabado.\r¿Desea abandonar la introducción manual de datos?");
            dlg->OKBtn.Click();
            return dlg->ModalResult();
        }
        auto* entry = dynamic_cast<TfrmEntradas*>(&form);
        EXPECT_NE(entry, nullptr);
        if (!entry) return TModalResult::mrCancel;
        ++sessions;
        // Two questionnaires typed as an operator would: a digit and Enter
        // through every grid, the code, "Grabar y seguir".
        for (const char* answers : {"2131", "1212"}) {
            for (const char* a = answers; *a; ++a) {
                entry->SendCharToActive(*a);
                entry->SendKeyToActive(VK_RETURN);
            }
            for (int item = 1; item <= kItemCount; ++item) {
                // Every item gets the same digit, the opposite of the first variable answer:
                // "2131" is followed by 1s and "1212" by 2s. Mixing up the two questionnaires
                // would thus show in the line endings compared below.
                entry->SendCharToActive(answers[0] == '2' ? '1' : '2');
                entry->SendKeyToActive(VK_RETURN);
            }
            entry->Edit1.SetText("Q-7");
            entry->Button1.Click();
        }
        entry->Button2.Click();
        return entry->ModalResult();
    };
    Menu("Entrada Manual");
    EXPECT_EQ(sessions, 1);
    // The message is streamed only when the check fails, that is, when the list has an entry, so
    // front() is never called on an empty list.
    EXPECT_TRUE(hook.messages.empty()) << hook.messages.front();

    const std::string after = ReadFile(path);
    // This must stop the test on failure: the next line cuts the old content off by length, which
    // would throw if the file had become shorter.
    ASSERT_EQ(after.substr(0, before.size()), before);
    const auto lines = SplitLines(after.substr(before.size()));
    ASSERT_EQ(lines.size(), 2u);
    const std::string tail1 = "\",\"2131\",\"" + std::string(89, '1') + "\",\"Q-7\"";
    const std::string tail2 = "\",\"1212\",\"" + std::string(89, '2') + "\",\"Q-7\"";
    // Only the end of the line is compared, because its first field is supplied by the program and
    // not typed here; the check further down asks only that it opens with a quote. The ending is
    // 10 + 89 + 7 = 106 characters long.
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail1.size()), tail1);
    EXPECT_EQ(lines[1].substr(lines[1].size() - tail2.size()), tail2);
    EXPECT_EQ(lines[0][0], '"');
    EXPECT_EQ(win->Data.ValidQuestionnaires.size(), 3u);
    EXPECT_EQ(win->StatusBar1.ShownText(), "Archivo en curso:" + path + "(3 cuestionarios)");
}

TEST_F(MainWindowTest, ManualEntryRefusesAQuestionWithoutAnswers) {
    const std::string path = dir.Path("sin-respuestas.txt");
    // Question a is followed directly by question b and has no answer lines. Such a file still
    // loads; only entry by hand is refused, before the form opens and without touching the file.
    WriteFile(path, "a. Edad\r\nb. Sexo\r\n>Hombre\r\n>Mujer\r\n" + std::string(40, '*') + "\r\n");
    hook.files.push_back(path);
    Menu("Selección Archivo");
    ASSERT_TRUE(win->Data.FileLoaded);
    // Drops whatever the load reported, so the comparison below sees the refusal alone.
    hook.Take();
    Menu("Entrada Manual");
    EXPECT_EQ(ui.modalCount, 0);
    EXPECT_EQ(hook.Take(), std::vector<std::string>{
                               "La pregunta 1 del estudio no tiene respuestas: no se pueden introducir datos a mano."});
    EXPECT_EQ(ReadFile(path), "a. Edad\r\nb. Sexo\r\n>Hombre\r\n>Mujer\r\n" + std::string(40, '*') + "\r\n");
}

TEST_F(MainWindowTest, ManualEntryClosedWithoutSavingLeavesTheFile) {
    const std::string path = LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n");
    const std::string before = ReadFile(path);
    // The status is blanked first, so finding the text again shows that it is written anew after
    // the session, even when nothing was added.
    win->StatusBar1.SetSimpleText("");
    ui.onModal = [](TForm& form) {
        form.Close();  // the close box: no question
        return form.ModalResult();
    };
    Menu("Entrada Manual");
    EXPECT_EQ(ui.modalCount, 1);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(win->StatusBar1.ShownText(), "Archivo en curso:" + path + "(1 cuestionarios)");
}

TEST_F(MainWindowTest, TerminarClosesTheWindow) {
    // The window is shown first; otherwise "not visible" would hold before the command had run.
    win->Show();
    Menu("Terminar");
    EXPECT_FALSE(win->Visible());
}

TEST_F(MainWindowTest, ClosingWithLinesThatCouldNotBeWrittenAsksFirst) {
    const std::string path = LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n");
    const std::string saved = ReadFile(path);
    // The line is queued directly, without the entry form, and the file is then removed, so the
    // attempt to write it on closing must fail.
    ASSERT_TRUE(win->PendingLines.BeginBatch(path));
    win->PendingLines.Add(AnswerLine("escrita-a-mano"));
    std::filesystem::remove(path);
    hook.Take();

    // The file has gone: a message, then the question; "No" keeps the window.
    std::vector<std::string> asked;
    ui.onModal = [&](TForm& form) {
        // The cast to a reference throws if another kind of form appears, so an unexpected dialog
        // cannot pass for the question. Escape then stands for "No".
        asked.push_back(dynamic_cast<TOKDlg&>(form).lblMensaje.Caption());
        form.SendKeyToActive(VK_ESCAPE);
        return form.ModalResult();
    };
    win->Show();
    Menu("Terminar");
    EXPECT_TRUE(win->Visible());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("No se han podido grabar 1 líneas"), std::string::npos) << asked[0];
    EXPECT_EQ(hook.Take().size(), 1u);
    // Refusing to close must not discard the line: it has to stay queued for the next attempt.
    EXPECT_TRUE(win->PendingLines.Unwritten());

    // Once the file is back the lines reach it and the window closes unasked.
    WriteFile(path, saved);
    Menu("Terminar");
    EXPECT_FALSE(win->Visible());
    // The count is still 1 from the first attempt, so the second one closed without asking.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ReadFile(path), saved + AnswerLine("escrita-a-mano") + "\r\n");
    EXPECT_EQ(win->Data.ValidQuestionnaires.size(), 2u);
}

TEST_F(MainWindowTest, RendersEveryWorkAreaToPng) {
    LoadThroughMenu("datos.txt", AnswerLine("a") + "\r\n" + AnswerLine("b", "2211", '2') + "\r\n");
    win->Realign();
    // The pictures go to the build folder and not to the scratch folder, so they can be looked at
    // after the run. They are not compared with stored ones: the test checks their width and that
    // they could be written.
    std::filesystem::path out = buildDir_ / "window_images";
    std::filesystem::create_directories(out);
    auto save = [&](const std::string& name) {
        const TBitmap bmp = win->Snapshot();
        EXPECT_EQ(bmp.Width(), win->ClientWidth());
        EXPECT_TRUE(testsupport::WritePng(bmp, (out / (name + ".png")).string())) << name;
    };
    win->ShowPanel(&win->Panel1);
    save("1_bienvenida");
    Menu("Selección Muestra");
    win->LbIz.ClickItem(9);
    win->LbIz.DblClick();
    win->Button1.Click();
    save("2_seleccion");
    Menu("Perfil");
    save("3_perfil");
    Menu("Nuevo estudio");
    save("4_nuevo_estudio");
    // The loaded file and the computed profile survive the visit to the new study editor, so the
    // report can be filled without selecting again.
    Menu("Informe");
    save("5_informe");
    Menu("Datos descriptivos");
    save("6_datos_descriptivos");
    EXPECT_TRUE(std::filesystem::exists(out / "3_perfil.png"));
}

// With no program for compiled help, neither named by the desktop nor
// installed, "Manual de uso" says so and nothing else changes.
TEST_F(MainWindowTest, ManualWithoutAViewerSaysSo) {
    const std::filesystem::path xdg = std::filesystem::path(dir.Dir()) / "xdg";
    std::filesystem::create_directories(xdg);
    testsupport::EnvScope env;
    // All four variables point to one empty folder, so neither the user's nor the system's file
    // associations can name a viewer on the machine running the test.
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) env.Set(var, xdg.string());
    env.Set("PATH", xdg.string());  // and no viewer installed
    // The manual itself must be there, so that the message can only be about the absent program
    // and not about an absent file.
    ASSERT_TRUE(FileExists(DocsFolder + "quorva31.chm"));
    // The recording hook would merely note the request to open the manual. It is taken out so that
    // the desktop's own way of opening files runs, and put back afterwards so that this change
    // does not reach other tests.
    TUiHook* previous = SetUiHook(nullptr);
    InstallInteractiveHooks();  // the desktop's shell; messages still reach the recording hook
    Menu("Manual de uso");
    SetUiHook(previous);
    EXPECT_EQ(hook.Take(), (std::vector<std::string>{"No se puede abrir el archivo " + DocsFolder +
                                                     "quorva31.chm: no hay ningún programa asociado."}));
    ExpectOnlyShown(&win->Panel1);
}
