// The manual-entry window: its grids and labels, the key rules, the Enter
// and arrow chains, the answer line it builds, and the yes/no dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "TestSupport.h"
#include "UiHooks.h"
#include "platform/rtl/Classes.h"
#include "workbench/UCuestionario.h"
#include "workbench/UDialog.h"
#include "workbench/UEntrada.h"
#include "workbench/UTodo.h"

using namespace platform;
using namespace quorva;
using namespace wbtest;

namespace {

// Opens the entry window on the example header before each test, with messages collected in `hook`
// and modal runs handed to `ui`. `frm` is declared last, so it is destroyed before the `data` and
// `pending` it was built on.
class EntradaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application().RequireToolkit();
        SplitItemBank();
    }

    // Loads a header (and no answer lines) and opens the window over it.
    void Open(const std::string& header) {
        // The order matters: reading the stream fills QuestionLines, the grid takes its rows from
        // them, and FormShow then picks the grid to focus, which is the first item grid when there
        // are no questions. A test may call Open again with another header; the new window
        // replaces the old one.
        TMemoryStream stream(std::vector<uint8_t>(header.begin(), header.end()));
        TShowMessageSink sink;
        data.ReadAnswers(stream, sink);
        frm = std::make_unique<TfrmEntradas>(data, pending);
        frm->FillQuestionGrid(data.QuestionLines);
        frm->FormShow();
    }
    void SetUp() override { Open(ExampleHeaderFile()); }

    // Types a key into a grid as the operator would.
    void Type(TStringGrid& grid, int row, char key) {
        // Column 0 holds the label and column 1 the typed code. Typing again into the same cell
        // keeps what is there, which the two-digit and full-cell checks rely on.
        grid.SetFocus();
        grid.MoveCurrent(1, row);
        grid.SendChar(key);
    }
    // Writes the cells directly, past the key rules, so a code may be several characters long.
    // `codes` must have one entry per question of the open header for the form to be complete.
    void FillAll(const std::vector<std::string>& codes, char item) {
        for (size_t r = 0; r < codes.size(); ++r) frm->sGridPreg.SetCells(1, static_cast<int>(r), codes[r]);
        for (int n = 1; n <= kItemCount; ++n) {
            int row = 0;
            frm->GridOfItem(n, row).SetCells(1, row, std::string(1, item));
        }
    }
    // The active grid of the form.
    TWinControl* Active() { return frm->ActiveControl(); }

    RecordingHook hook;
    RecordingUi ui;
    TDatosPerfil data;
    TPendingLines pending;
    std::unique_ptr<TfrmEntradas> frm;
};

}  // namespace

TEST(EntradaHelpers, CellNumberAndDigitChar) {
    // Digits are collected and other characters skipped, so "a1b2" reads as 12; a cell without
    // digits reads as 0, which is no valid answer number.
    const std::pair<const char*, int> cells[] = {{"", 0}, {"0", 0}, {"3", 3}, {"12", 12}, {"a1b2", 12}, {"x", 0}};
    for (const auto& [text, n] : cells) EXPECT_EQ(CellNumber(text), n) << text;
    EXPECT_EQ(DigitChar(1), "1");
    EXPECT_EQ(DigitChar(9), "9");
    // One character, '0' + n, stands for an answer number, so the answers field keeps one
    // character per question even past 9: '0' + 10 is ':' and '0' + 12 is '<'.
    EXPECT_EQ(DigitChar(10), ":");
    EXPECT_EQ(DigitChar(12), "<");
    // '0' + 300 does not fit in one character, so the number is written out in parentheses.
    EXPECT_EQ(DigitChar(300), "(300)");
}

TEST_F(EntradaTest, GridsLabelsAndLayout) {
    EXPECT_EQ(frm->Caption(), "Entrada manual de datos");
    EXPECT_EQ(frm->Width(), 852);
    EXPECT_EQ(frm->Height(), 646);
    EXPECT_EQ(frm->Label1.Caption(), "Preguntas");
    EXPECT_EQ(frm->Label2.Caption(), "Cuestionario: (Indique el número de la respuesta comenzando en 1)");
    EXPECT_EQ(frm->Label4.Caption(), "Cod. cuestionario:");
    EXPECT_EQ(frm->Button1.Caption(), "Grabar y seguir");
    EXPECT_EQ(frm->Button2.Caption(), "Terminar");
    EXPECT_EQ(frm->sGridPreg.Left(), 16);
    EXPECT_EQ(frm->sGridPreg.Top(), 56);
    EXPECT_EQ(frm->Edit1.Left(), 88);
    EXPECT_EQ(frm->Edit1.Top(), 528);

    struct Grid { TStringGrid* grid; int rows, left, top, first; };
    // The grids cover the items without gap or overlap: first item plus rows gives the next grid's
    // first item, 1 + 8 = 9, 9 + 16 = 25, up to 80 + 10 = 90, one past the last of the 89 items.
    const Grid grids[] = {
        {&frm->StringGrid1, 8, 152, 56, 1},    {&frm->StringGrid2, 16, 152, 232, 9}, {&frm->StringGrid3, 14, 328, 56, 25},
        {&frm->StringGrid4, 10, 328, 336, 39}, {&frm->StringGrid5, 4, 504, 56, 49},  {&frm->StringGrid6, 7, 504, 168, 53},
        {&frm->StringGrid7, 7, 504, 328, 60},  {&frm->StringGrid9, 13, 680, 56, 67}, {&frm->StringGrid10, 10, 680, 328, 80},
    };
    for (const Grid& g : grids) {
        EXPECT_EQ(g.grid->RowCount(), g.rows) << g.grid->Name();
        EXPECT_EQ(g.grid->ColCount(), 2);
        EXPECT_EQ(g.grid->FixedRows(), 0);
        EXPECT_EQ(g.grid->Left(), g.left) << g.grid->Name();
        EXPECT_EQ(g.grid->Top(), g.top) << g.grid->Name();
        int row = -1;
        EXPECT_EQ(&frm->GridOfItem(g.first, row), g.grid);
        EXPECT_EQ(row, 0);
    }
    // A label carries the item's option count in parentheses. Row 8 of StringGrid2 is item 9 + 8 =
    // 17 with five options, and row 4 of StringGrid3 is item 25 + 4 = 29 with three; the key rule
    // test uses both.
    EXPECT_EQ(frm->StringGrid1.Cells(0, 0), "1.(4)");
    EXPECT_EQ(frm->StringGrid2.Cells(0, 8), "10h.(5)");
    EXPECT_EQ(frm->StringGrid3.Cells(0, 4), "13a.(3)");
    EXPECT_EQ(frm->StringGrid10.Cells(0, 9), "44.(4)");
    EXPECT_EQ(frm->Label5.Caption(), "Página 1:");
    EXPECT_EQ(frm->Label12.Caption(), "Página 8:");
    EXPECT_TRUE(frm->Label12.Font().Style.Contains(fsUnderline));

    // The question grid: one row per question, its first four characters.
    ASSERT_EQ(frm->sGridPreg.RowCount(), 4);
    EXPECT_EQ(frm->sGridPreg.Cells(0, 0), "a. ¿...");
    EXPECT_EQ(frm->sGridPreg.Cells(0, 1), "b. S...");
    // Shown first: the question grid, row 1, and the whole first question.
    EXPECT_EQ(Active(), &frm->sGridPreg);
    EXPECT_EQ(frm->sGridPreg.Row(), 0);
    EXPECT_TRUE(frm->Label3.Visible());
    EXPECT_EQ(frm->Label3.Caption(), "a. ¿Qué edad tienes?");
    frm->sGridPreg.MoveCurrent(1, 3);
    EXPECT_EQ(frm->Label3.Caption(), "d. Tu horario es:");
    frm->StringGrid1.SetFocus();
    EXPECT_FALSE(frm->Label3.Visible());
}

TEST_F(EntradaTest, KeyRulesOfItemAndQuestionCells) {
    // Item 17 has five options: 1 to 5 pass, 6, 0 and letters are refused.
    struct Case { char key; bool taken; };
    // The refused keys come first because a filled cell drops further keys silently; after '5'
    // they would give no message.
    for (const Case c : {Case{'6', false}, Case{'0', false}, Case{'a', false}, Case{'5', true}}) {
        Type(frm->StringGrid2, 8, c.key);
        EXPECT_EQ(frm->StringGrid2.Cells(1, 8), c.taken ? std::string(1, c.key) : "") << c.key;
        EXPECT_EQ(hook.Take(), c.taken ? std::vector<std::string>{} : std::vector<std::string>{"Valor entre 1 y 5"})
            << c.key;
    }
    EXPECT_EQ(ui.beeps, 3);
    EXPECT_EQ(frm->MaxOptionChar, '5');
    // A second character is dropped without a word; backspace empties the cell.
    Type(frm->StringGrid2, 8, '1');
    EXPECT_EQ(frm->StringGrid2.Cells(1, 8), "5");
    EXPECT_TRUE(hook.messages.empty());
    frm->StringGrid2.SendKey(VK_BACK);
    EXPECT_EQ(frm->StringGrid2.Cells(1, 8), "");
    Type(frm->StringGrid2, 8, '2');
    EXPECT_EQ(frm->StringGrid2.Cells(1, 8), "2");

    // Item 29 has three.
    Type(frm->StringGrid3, 4, '4');
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"Valor entre 1 y 3"});

    // Question a has six answers.
    Type(frm->sGridPreg, 0, '7');
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"Valor entre 1 y 6"});
    Type(frm->sGridPreg, 0, '0');
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"Valor entre 1 y 6"});
    Type(frm->sGridPreg, 0, '6');
    EXPECT_EQ(frm->sGridPreg.Cells(1, 0), "6");
    // Six answers need one digit, so the cell is full after '6' and the '1' is dropped without a
    // message instead of making 61.
    Type(frm->sGridPreg, 0, '1');
    EXPECT_EQ(frm->sGridPreg.Cells(1, 0), "6");
    EXPECT_TRUE(hook.messages.empty());
}

TEST_F(EntradaTest, EnterAndArrowChains) {
    // Enter moves down a grid, then to the next grid of the chain.
    frm->sGridPreg.MoveCurrent(1, 2);
    frm->SendKeyToActive(VK_RETURN);
    EXPECT_EQ(frm->sGridPreg.Row(), 3);
    frm->SendKeyToActive(VK_RETURN);
    EXPECT_EQ(Active(), &frm->StringGrid1);
    frm->StringGrid7.SetFocus();
    frm->StringGrid7.MoveCurrent(1, 6);
    frm->SendKeyToActive(VK_RETURN);
    EXPECT_EQ(Active(), &frm->StringGrid9);  // there is no grid 8
    // The end of the Enter chain.
    frm->StringGrid10.SetFocus();
    frm->StringGrid10.MoveCurrent(1, 9);
    frm->SendKeyToActive(VK_RETURN);
    EXPECT_EQ(Active(), &frm->StringGrid10);
    EXPECT_EQ(frm->StringGrid10.Row(), 9);

    // The arrow chain is closed.
    frm->SendKeyToActive(VK_DOWN);
    EXPECT_EQ(Active(), &frm->sGridPreg);
    EXPECT_EQ(frm->sGridPreg.Row(), 0);
    frm->SendKeyToActive(VK_UP);
    EXPECT_EQ(Active(), &frm->StringGrid10);
    EXPECT_EQ(frm->StringGrid10.Row(), 9);
    frm->StringGrid1.SetFocus();
    // Going up out of row 0 lands on the last row of the previous grid, here row 3 of the four
    // questions; going down out of a last row lands on row 0.
    frm->StringGrid1.MoveCurrent(1, 0);
    frm->SendKeyToActive(VK_UP);
    EXPECT_EQ(Active(), &frm->sGridPreg);
    EXPECT_EQ(frm->sGridPreg.Row(), 3);
    // Inside a grid the arrows just move.
    frm->SendKeyToActive(VK_UP);
    EXPECT_EQ(Active(), &frm->sGridPreg);
    EXPECT_EQ(frm->sGridPreg.Row(), 2);
}

TEST_F(EntradaTest, SavingBuildsTheLineAndClearsTheForm) {
    // Incomplete: nothing saved, the cells keep what was typed.
    FillAll({"1", "2", "3", "1"}, '2');
    // One blank cell, item 49 + 3 = 52, is enough to refuse the whole form.
    frm->StringGrid5.SetCells(1, 3, "");
    frm->Button1.Click();
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"Debe rellenar todos los campos del formulario"});
    EXPECT_EQ(pending.Count(), 0);
    EXPECT_EQ(frm->sGridPreg.Cells(1, 1), "2");
    EXPECT_EQ(frm->StringGrid1.Cells(1, 0), "2");

    // Complete with an empty code: four fields, the last one empty.
    frm->StringGrid5.SetCells(1, 3, "4");
    frm->Button1.Click();
    ASSERT_EQ(pending.Count(), 1);
    std::string items(89, '2');
    items[51] = '4';  // item 52
    const std::string& line = pending.Lines()[0];
    // The expected end of the line starts with the quote that closes the first field. Next come
    // the question codes 1, 2, 3 and 1 as one string, the 89 item digits and the empty
    // questionnaire code.
    const std::string tail = "\",\"1231\",\"" + items + "\",\"\"";
    // Guards the subtraction below and demands at least one character in the first field besides
    // its opening quote.
    ASSERT_GT(line.size(), tail.size() + 1);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    EXPECT_EQ(line.front(), '"');
    // The first quote after the opening one is where the tail begins, so the first field has no
    // quote inside; its value is left open.
    EXPECT_EQ(line.find('"', 1), line.size() - tail.size());
    // The form is empty again, back at the first question.
    EXPECT_EQ(frm->sGridPreg.Cells(1, 0), "");
    EXPECT_EQ(frm->StringGrid5.Cells(1, 3), "");
    EXPECT_EQ(Active(), &frm->sGridPreg);
    EXPECT_EQ(frm->StringGrid5.Row(), 0);

    // The line parses as a valid record of this header.
    TAnswerParser parser(data.Questions, MakeScoringModel());
    TShowMessageSink sink;
    auto record = parser.Parse(line, 1, sink);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->VariableAnswer(3), 3);

    // Two saves with the same code give the same fourth field.
    frm->Edit1.SetText("P\"12");
    for (int i = 0; i < 2; ++i) {
        FillAll({"1", "1", "1", "1"}, '1');
        frm->Button1.Click();
    }
    ASSERT_EQ(pending.Count(), 3);
    for (int i = 1; i < 3; ++i) {
        const std::string& l = pending.Lines()[i];
        EXPECT_EQ(l.substr(l.size() - 7), ",\"P'12\"");  // no double quote inside a field
    }
    EXPECT_EQ(frm->Edit1.Text(), "P\"12");
}

TEST_F(EntradaTest, TerminarAsksAndTheCloseBoxDoesNot) {
    std::vector<TModalResult> answers = {TModalResult::mrCancel, TModalResult::mrOk};
    std::vector<std::string> captions;
    ui.onModal = [&](TForm& form) {
        auto* dlg = dynamic_cast<TOKDlg*>(&form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return TModalResult::mrCancel;
        // OKDlg points to the dialog while it runs and is null again after the window has closed.
        EXPECT_EQ(OKDlg, dlg);
        captions.push_back(dlg->Caption());
        EXPECT_EQ(dlg->OKBtn.Caption(), "Sí");
        EXPECT_EQ(dlg->CancelBtn.Caption(), "No");
        const TModalResult a = answers.front();
        answers.erase(answers.begin());
        (a == TModalResult::mrOk ? dlg->OKBtn : dlg->CancelBtn).Click();
        return dlg->ModalResult();
    };
    // The window runs modally so that closing it has a result to give.
    int asked = 0;
    // `inner` copies the first handler before onModal is replaced; reading it through ui.onModal
    // at call time would make the new handler call itself. The window and its question both arrive
    // here, so the form's address tells them apart.
    ui.onModal = [&, inner = ui.onModal](TForm& form) mutable -> TModalResult {
        if (&form != frm.get()) {
            ++asked;
            return inner(form);
        }
        frm->Button2.Click();  // "No": stays open
        EXPECT_EQ(frm->ModalResult(), TModalResult::mrNone);
        frm->Button2.Click();  // "Sí": closes
        return frm->ModalResult();
    };
    // Saying yes closes the window with mrCancel: the dialog's mrOk is the answer to the question
    // and not the window's result.
    EXPECT_EQ(frm->ShowModal(), TModalResult::mrCancel);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(captions, (std::vector<std::string>{"Información", "Información"}));
    EXPECT_EQ(OKDlg, nullptr);

    // The close box closes without asking.
    ui.onModal = [&](TForm& form) {
        form.Close();
        return form.ModalResult();
    };
    asked = 0;
    EXPECT_EQ(frm->ShowModal(), TModalResult::mrCancel);
    // Four modal runs: the window with its two questions, then the window alone, so the close box
    // asked nothing.
    EXPECT_EQ(ui.modalCount, 4);
}

TEST_F(EntradaTest, YesNoDialogAnswersByButtonAndEscape) {
    ui.onModal = [](TForm& form) {
        auto& dlg = dynamic_cast<TOKDlg&>(form);
        EXPECT_EQ(dlg.lblMensaje.Caption(), "¿Seguro?");
        EXPECT_EQ(dlg.ClientWidth(), 329);
        EXPECT_EQ(dlg.ClientHeight(), 103);
        // Escape counts as the No button and, in the second run, Enter as the Sí button; AskOk
        // turns these results into false and true.
        form.SendKeyToActive(VK_ESCAPE);
        return form.ModalResult();
    };
    EXPECT_FALSE(AskOk("¿Seguro?", "Pregunta"));
    ui.onModal = [](TForm& form) {
        form.SendKeyToActive(VK_RETURN);
        return form.ModalResult();
    };
    EXPECT_TRUE(AskOk("¿Seguro?", "Pregunta"));
}

TEST_F(EntradaTest, QuestionWithTwelveAnswersTakesTwoDigits) {
    std::string header = "a. Provincia\r\n";
    for (int i = 1; i <= 12; ++i) header += ">P" + std::to_string(i) + "\r\n";
    header += "b. Sexo\r\n>Hombre\r\n>Mujer\r\n" + std::string(40, '*') + "\r\n";
    Open(header);

    // With twelve answers the cell waits for a second digit. '3' would make 13 and is refused
    // while the '1' stays, so '2' then completes 12.
    Type(frm->sGridPreg, 0, '1');
    Type(frm->sGridPreg, 0, '3');
    EXPECT_EQ(hook.Take(), std::vector<std::string>{"Valor entre 1 y 12"});
    Type(frm->sGridPreg, 0, '2');
    EXPECT_EQ(frm->sGridPreg.Cells(1, 0), "12");
    Type(frm->sGridPreg, 0, '1');  // full
    EXPECT_EQ(frm->sGridPreg.Cells(1, 0), "12");
    EXPECT_TRUE(hook.messages.empty());
    // The two-answer question keeps one digit.
    Type(frm->sGridPreg, 1, '2');
    Type(frm->sGridPreg, 1, '1');
    EXPECT_EQ(frm->sGridPreg.Cells(1, 1), "2");

    FillAll({"12", "2"}, '1');
    frm->Button1.Click();
    ASSERT_EQ(pending.Count(), 1);
    EXPECT_NE(pending.Lines()[0].find("\",\"<2\",\""), std::string::npos);
    TAnswerParser parser(data.Questions, MakeScoringModel());
    TShowMessageSink sink;
    auto record = parser.Parse(pending.Lines()[0], 1, sink);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->VariableAnswer(1), 12);
    EXPECT_EQ(record->VariableAnswer(2), 2);
}

TEST_F(EntradaTest, HeaderWithoutQuestionsStartsAtTheItems) {
    // A header of nothing but the separator is accepted: the question grid is hidden and the arrow
    // chain closes over the item grids alone.
    Open(std::string(40, '*') + "\r\n");
    EXPECT_FALSE(frm->sGridPreg.Visible());
    EXPECT_EQ(Active(), &frm->StringGrid1);
    frm->StringGrid10.SetFocus();
    frm->StringGrid10.MoveCurrent(1, 9);
    frm->SendKeyToActive(VK_DOWN);
    EXPECT_EQ(Active(), &frm->StringGrid1);
    frm->SendKeyToActive(VK_UP);
    EXPECT_EQ(Active(), &frm->StringGrid10);

    FillAll({}, '1');
    frm->Button1.Click();
    EXPECT_TRUE(hook.messages.empty());
    ASSERT_EQ(pending.Count(), 1);
    // The question field is still written, as an empty pair of quotes, so the fields after it keep
    // their places.
    EXPECT_NE(pending.Lines()[0].find("\",\"\",\"" + std::string(89, '1') + "\""), std::string::npos);
    TAnswerParser parser(data.Questions, MakeScoringModel());
    TShowMessageSink sink;
    EXPECT_NE(parser.Parse(pending.Lines()[0], 1, sink), nullptr);
}

TEST_F(EntradaTest, RendersToPng) {
    Type(frm->sGridPreg, 0, '2');
    Type(frm->StringGrid1, 0, '3');
    frm->Edit1.SetText("P-001");
    std::filesystem::create_directories("window_images");
    const TBitmap bmp = frm->Snapshot();
    EXPECT_TRUE(testsupport::WritePng(bmp, "window_images/6_entrada_manual.png"));
}
