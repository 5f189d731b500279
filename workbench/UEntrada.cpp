/*
 * Runs the manual-entry window, which turns typed answers into lines in the answers file's quoted
 * format. The constructor lays out one question grid and nine item grids and links them in chain_,
 * which the keys follow from grid to grid. Digits are checked as they are typed, against the
 * loaded data's answer counts or the option count in an item's label. Saving gathers all cells
 * into one line, hands it to the pending lines and empties the grids for the next questionnaire.
 * FillQuestionGrid has to run before entry, because saving reads as many question rows as it
 * counted.
 */
#include "workbench/UEntrada.h"

#include "platform/rtl/CodePage.h"
#include "platform/ui/Dialogs.h"
#include "workbench/UDialog.h"
#include "workbench/UTodo.h"

namespace quorva {

using namespace platform;

namespace {

// One grid of consecutive items. Each firstItem must equal the previous firstItem plus its rows (1
// + 8 = 9, 9 + 16 = 25, up to the last grid's 80 + 10 = 90), because GridOfItem searches by it and
// saving writes the grids in this order to get items 1 to 89.
struct TItemGridSpec {
    int firstItem;
    int rows;
    int left, top;
    const char* caption;  // nullptr: none
};

// The item grids in entry order, laid out like the questionnaire's pages.
constexpr TItemGridSpec kItemGrids[TfrmEntradas::kItemGridCount] = {
    {1, 8, 152, 56, "Página 1:"},   {9, 16, 152, 232, "Página 2:"}, {25, 14, 328, 56, "Página 3:"},
    {39, 10, 328, 336, "Página 4:"}, {49, 4, 504, 56, nullptr},       {53, 7, 504, 168, "Página 5:"},
    {60, 7, 504, 328, "Página 6:"}, {67, 13, 680, 56, "Página 7:"}, {80, 10, 680, 328, "Página 8:"},
};

constexpr int kItemRowHeight = 16;
constexpr int kQuestionRowHeight = 24;

// Question and item texts are Windows-1252 bytes, while captions and cells take UTF-8.
std::string Ansi(const std::string& bytes) { return Cp1252ToUtf8(bytes); }

void SetUpLabel(TLabel& label, const char* name, const std::string& caption, int left, int top, int points,
                bool underline = false) {
    label.SetName(name);
    label.SetCaption(caption);
    label.SetLeft(left);
    label.SetTop(top);
    label.Font().SetSize(points);
    if (underline) label.Font().Style = TFontStyles(fsUnderline);
    label.FontChanged();
}

}  // namespace

// Skips anything that is not a digit, so "1a2" gives 12. An empty cell gives 0, which callers take
// as unanswered.
int CellNumber(const std::string& text) {
    int64_t n = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            // Stops once the value passes 214748364, so a long run of digits cannot overflow the
            // 64-bit sum.
            if (n > INT32_MAX / 10) break;  // far above any answer count
        }
    return static_cast<int>(n);
}

// Encodes a number as the single character of code 48 + n: 7 gives "7" and 12 gives "<", code 60.
// The last that fits a byte is 207; 208 becomes "(208)". Neither form can contain a double quote,
// which would end the field.
std::string DigitChar(int n) {
    if (n >= 0 && n <= 255 - 48) return std::string(1, static_cast<char>(48 + n));
    return "(" + std::to_string(n) + ")";
}

TfrmEntradas::TfrmEntradas(const TDatosPerfil& data, TPendingLines& pending)
    : Label1(this), Label2(this), sGridPreg(this), Label3(this), Label4(this), Edit1(this), StringGrid1(this),
      StringGrid2(this), StringGrid3(this), StringGrid4(this), StringGrid5(this), StringGrid6(this),
      StringGrid7(this), StringGrid9(this), StringGrid10(this), Label5(this), Label6(this), Label7(this),
      Label8(this), Label9(this), Label10(this), Label11(this), Label12(this), Button1(this), Button2(this),
      data_(data), pending_(pending) {
    SetName("frmEntradas");
    SetCaption("Entrada manual de datos");
    SetBounds(40, 20, 852, 646);

    // Keyboard order, with the question grid first. It must be filled before ClearAnswerColumns
    // runs below, since that walks this chain.
    chain_ = {&sGridPreg,   &StringGrid1, &StringGrid2, &StringGrid3, &StringGrid4,
              &StringGrid5, &StringGrid6, &StringGrid7, &StringGrid9, &StringGrid10};

    SetUpLabel(Label1, "Label1", "Preguntas", 16, 30, 12);
    SetUpLabel(Label2, "Label2", "Cuestionario: (Indique el número de la respuesta comenzando en 1)", 152, 8, 12);

    SetUpGrid(sGridPreg, "sGridPreg", 16, 56, 1, kQuestionRowHeight);
    // Replaces the height SetUpGrid derived from a single row, as the number of questions is not
    // known until FillQuestionGrid.
    sGridPreg.SetBounds(16, 56, 113, 145);
    sGridPreg.SetOptions(sGridPreg.Options() | goEditing);
    sGridPreg.OnSelectCell = [this](TComponent*, int, int row, bool&) { ShowQuestion(row); };
    sGridPreg.OnExit = [this](TComponent*) { Label3.Hide(); };

    Label3.SetName("Label3");
    Label3.SetAutoSize(false);
    Label3.SetWordWrap(true);
    Label3.SetBounds(16, 216, 113, 217);
    Label3.Hide();

    SetUpLabel(Label4, "Label4", "Cod. cuestionario:", 88, 512, 8);
    Edit1.SetName("Edit1");
    Edit1.SetBounds(88, 528, 121, 21);

    const char* gridNames[kItemGridCount] = {"StringGrid1", "StringGrid2", "StringGrid3", "StringGrid4", "StringGrid5",
                                             "StringGrid6", "StringGrid7", "StringGrid9", "StringGrid10"};
    TLabel* pageLabels[] = {&Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label11, &Label12};
    const char* labelNames[] = {"Label5", "Label6", "Label7", "Label8", "Label9", "Label10", "Label11", "Label12"};
    int page = 0;
    for (int g = 0; g < kItemGridCount; ++g) {
        const TItemGridSpec& s = kItemGrids[g];
        TStringGrid& grid = ItemGrid(g);
        SetUpGrid(grid, gridNames[g], s.left, s.top, s.rows, kItemRowHeight);
        grid.SetOptions(grid.Options() | goEditing | goAlwaysShowEditor);
        // The grid without a caption takes no page label, so page advances separately from g: nine
        // grids share eight labels.
        if (s.caption) {
            SetUpLabel(*pageLabels[page], labelNames[page], s.caption, s.left, s.top - 18, 10, true);
            ++page;
        }
    }

    Button1.SetName("Button1");
    Button1.SetCaption("Grabar y seguir");
    Button1.SetBounds(560, 570, 113, 25);
    Button1.OnClick = [this](TComponent*) { Button1Click(); };
    Button2.SetName("Button2");
    Button2.SetCaption("Terminar");
    Button2.SetBounds(696, 570, 97, 25);
    Button2.OnClick = [this](TComponent*) { Button2Click(); };

    OnShow = [this](TComponent*) { FormShow(); };

    // FormCreate: the date format, the item labels, empty answers.
    EntryFormatSettings = TFormatSettings::FromLocale();
    for (int n = 1; n <= kItemCount; ++n) {
        int row = 0;
        TStringGrid& grid = GridOfItem(n, row);
        // ItemKeyOk reads the option count back from this text as the last character but one, so
        // the label has to end in the form "(3)".
        grid.SetCells(0, row, Ansi(ItemLabel(n)) + "(" + DigitChar(ItemOptionCount(n)) + ")");
    }
    ClearAnswerColumns();
}

// The height follows from the rows: 8 rows of 16 give 8 * 17 + 4 = 140. The handlers keep a
// reference to the grid, so it must live as long as its own events; the grids are members of the
// form.
void TfrmEntradas::SetUpGrid(TStringGrid& grid, const char* name, int left, int top, int rows, int rowHeight) {
    grid.SetName(name);
    grid.SetColCount(2);
    grid.SetRowCount(rows);
    grid.SetFixedRows(0);
    grid.SetFixedCols(1);
    grid.SetDefaultRowHeight(rowHeight);
    grid.SetColWidths(0, 64);
    grid.SetColWidths(1, 40);
    grid.SetBounds(left, top, 113, rows * (rowHeight + 1) + 4);
    grid.OnKeyPress = [this, &grid](TComponent*, char& key) { GridKeyPress(grid, key); };
    grid.OnKeyDown = [this, &grid](TComponent*, uint16_t& key, TShiftState) { GridKeyDown(grid, key); };
}

// Walks back from the last grid to the first one that starts at or before the item. Item 30 stops
// at the grid starting at 25 and gets row 5. The item must be in 1..89, as the row is not checked.
TStringGrid& TfrmEntradas::GridOfItem(int item, int& row) {
    int g = kItemGridCount - 1;
    while (g > 0 && kItemGrids[g].firstItem > item) --g;
    row = item - kItemGrids[g].firstItem;
    return ItemGrid(g);
}

// The lines must be the question lines of data_ in the same order, because the key checks and the
// question label look them up there by row number.
void TfrmEntradas::FillQuestionGrid(const TStringList& lines) {
    questionCount_ = lines.Count();
    // A header without questions leaves a grid row that nothing fills; the
    // grid is then out of the way and the codes field stays empty.
    sGridPreg.SetRowCount(std::max(1, questionCount_));
    for (int i = 0; i < questionCount_; ++i) {
        // Cut before the conversion, while a character is still one byte; cutting the UTF-8 text
        // could split an accented letter.
        sGridPreg.SetCells(0, i, Ansi(lines[i].substr(0, 4)) + "...");
        sGridPreg.SetCells(1, i, "");
    }
    if (!HasQuestions()) {
        sGridPreg.SetCells(0, 0, "");
        sGridPreg.SetCells(1, 0, "");
        sGridPreg.SetEnabled(false);
        sGridPreg.Hide();
    } else {
        sGridPreg.SetEnabled(true);
        sGridPreg.Show();
    }
}

void TfrmEntradas::ClearAnswerColumns() {
    for (TStringGrid* grid : chain_)
        for (int r = 0; r < grid->RowCount(); ++r) grid->SetCells(1, r, "");
}

void TfrmEntradas::ShowQuestion(int row) {
    Label3.SetCaption(Ansi(data_.VariableLine(row)));
    Label3.Show();
}

// Also runs after each saved questionnaire to return to the start. Without questions the first
// grid is hidden and disabled, so the focus goes to the first item grid.
void TfrmEntradas::FormShow() {
    if (HasQuestions()) {
        sGridPreg.SetFocus();
        sGridPreg.MoveCurrent(1, 0);
        ShowQuestion(0);
    } else {
        StringGrid1.SetFocus();
        StringGrid1.MoveCurrent(1, 0);
    }
}

// Leaves the highest option in MaxOptionChar, which GridKeyPress needs for its message. A label
// too short to hold a count gives '0', and then no key passes.
bool TfrmEntradas::ItemKeyOk(char key, TStringGrid& grid) {
    const std::string label = grid.Cells(0, grid.Row());
    MaxOptionChar = label.size() >= 2 ? label[label.size() - 2] : '0';
    return key >= '1' && key <= MaxOptionChar;
}

// The key counts as appended to the cell. With twelve answers, "1" then "2" passes as 12, "1" then
// "3" is refused as 13, and a leading "0" is refused because the number must be at least 1.
bool TfrmEntradas::VariableKeyOk(char key, TStringGrid& grid) {
    const int count = data_.VariableAnswerCount(grid.Row());
    if (key < '0' || key > '9') return false;
    // The number the cell holds with this key must be an answer number or
    // the start of one: "1" then "2" for answer 12 of twelve.
    const int64_t wanted = int64_t{CellNumber(grid.Cells(1, grid.Row()))} * 10 + (key - '0');
    return wanted >= 1 && wanted <= count;
}

int TfrmEntradas::ChainIndex(const TStringGrid& grid) const {
    for (size_t i = 0; i < chain_.size(); ++i)
        if (chain_[i] == &grid) return static_cast<int>(i);
    return 0;
}

// Wraps around the chain for a step of 1 or -1; adding n keeps the remainder from going negative,
// so from 0 a step of -1 gives 9. Without questions index 0 is stepped over: from 9 forward the
// result is 1, from 1 backward it is 9.
TStringGrid& TfrmEntradas::Neighbour(int index, int step) {
    const int n = static_cast<int>(chain_.size());
    int i = (index + step + n) % n;
    if (i == 0 && !HasQuestions()) i = (i + step + n) % n;
    return *chain_[static_cast<size_t>(i)];
}

void TfrmEntradas::GridKeyPress(TStringGrid& grid, char& key) {
    // The cast matters where char is signed: accented letters would be negative there and slip
    // through as control keys.
    if (static_cast<unsigned char>(key) < 13) return;  // backspace and the like
    const int row = grid.Row();
    if (key == '\r') {
        key = 0;
        if (row < grid.RowCount() - 1) {
            grid.MoveCurrent(1, row + 1);
        } else {
            const int i = ChainIndex(grid);
            // Enter stops at the last grid, while the Down key wraps around to the first.
            if (i + 1 < static_cast<int>(chain_.size())) Neighbour(i, 1).SetFocus();
        }
        return;
    }
    const bool question = &grid == &sGridPreg;
    const std::string cell = grid.Cells(1, row);
    // One character a cell, except for the answers of a question with ten or more.
    const int count = question ? data_.VariableAnswerCount(row) : 0;
    // The width is the digit count of the highest answer number: 12 answers allow two characters,
    // 9 allow one. The minimum of 1 also covers a question without answers.
    const size_t width = question ? std::to_string(std::max(1, count)).size() : 1;
    // A full cell swallows the key silently; its content has to be deleted before another digit
    // fits.
    if (cell.size() >= width) {
        key = 0;
        return;
    }
    // Must precede the message, since ItemKeyOk sets the MaxOptionChar shown there.
    const bool ok = question ? VariableKeyOk(key, grid) : ItemKeyOk(key, grid);
    if (!ok) {
        key = 0;
        Beep();
        ShowMessage("Valor entre 1 y " + (question ? std::to_string(count) : std::string(1, MaxOptionChar)));
    }
}

// Acts only at a grid's edge: Down on the last row enters the next grid at its top, Up on the
// first row enters the previous one at its bottom. Setting key to 0 marks the key as used.
void TfrmEntradas::GridKeyDown(TStringGrid& grid, uint16_t& key) {
    const int row = grid.Row();
    if (key == VK_DOWN && row == grid.RowCount() - 1) {
        key = 0;
        TStringGrid& next = Neighbour(ChainIndex(grid), 1);
        next.SetFocus();
        next.MoveCurrent(1, 0);
    } else if (key == VK_UP && row == 0) {
        key = 0;
        TStringGrid& previous = Neighbour(ChainIndex(grid), -1);
        previous.SetFocus();
        previous.MoveCurrent(1, previous.RowCount() - 1);
    }
}

// Builds four quoted fields: date and time, question answers, item answers and the typed code.
// Answers 1 and 12 to two questions give the field "1<". Any cell that reads as 0 makes the line
// incomplete; it is then dropped and the cells keep their content.
void TfrmEntradas::Button1Click() {
    bool complete = true;
    std::string line = "\"" + DateTimeToStr(TDateTimeParts::Now(), EntryFormatSettings) + "\",\"";
    for (int r = 0; r < questionCount_; ++r) {
        const int n = CellNumber(sGridPreg.Cells(1, r));
        complete = complete && n != 0;
        line += DigitChar(n);
    }
    line += "\",\"";
    for (int g = 0; g < kItemGridCount; ++g) {
        TStringGrid& grid = ItemGrid(g);
        for (int r = 0; r < grid.RowCount(); ++r) {
            const int n = CellNumber(grid.Cells(1, r));
            complete = complete && n != 0;
            line += DigitChar(n);
        }
    }
    if (!complete) {
        ShowMessage("Debe rellenar todos los campos del formulario");
        return;
    }
    // Fields hold no double quotes.
    std::string code = Utf8ToCp1252(Edit1.Text());
    for (char& c : code)
        if (c == '"') c = '\'';
    line += "\",\"" + code + "\"";
    pending_.Add(std::move(line));

    ClearAnswerColumns();
    // FormShow resets only the grid it focuses, so the item grids are returned to their first row
    // here.
    for (int g = 0; g < kItemGridCount; ++g) ItemGrid(g).MoveCurrent(1, 0);
    FormShow();
}

// Closing discards only what is in the form; lines already added to pending_ are not touched.
void TfrmEntradas::Button2Click() {
    if (AskOk("Los datos actuales no se han grabado.\r¿Desea abandonar la introducción manual de datos?",
              "Información"))
        Close();
}

}  // namespace quorva
