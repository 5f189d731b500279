// The manual-entry window: the answers of a paper questionnaire typed into
// grids laid out like its pages, turned into one answer line per
// questionnaire for the main window to append.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "workbench/UDatos.h"
#include "workbench/UEscritura.h"

namespace quorva {

// The answer number of a cell: its decimal digits read as one number, other
// characters skipped; 0 for a cell without digits.
int CellNumber(const std::string& text);
// The code of answer n in an answer line: the character of code 48 + n
// (":" for 10); answers past what one byte holds are written "(n)", which
// readers take as the same number.
std::string DigitChar(int n);

class TfrmEntradas : public platform::TForm {
public:
    static constexpr int kItemGridCount = 9;

    // data answers the questions' texts and answer counts; every saved line
    // is added to pending.
    TfrmEntradas(const TDatosPerfil& data, TPendingLines& pending);

    // One row per question line (Windows-1252), labelled with its first four
    // characters and "...", answers emptied.
    void FillQuestionGrid(const platform::TStringList& lines);
    // Empties the answer column of every grid.
    void ClearAnswerColumns();
    // The key tests of the current row of a grid; cell is what the cell
    // holds already (a question with ten or more answers takes several digits).
    bool VariableKeyOk(char key, platform::TStringGrid& grid);
    bool ItemKeyOk(char key, platform::TStringGrid& grid);

    // The ten grids in the order of the Enter and arrow chains: the question
    // grid, then the item grids in entry order.
    platform::TStringGrid& ChainGrid(int i) { return *chain_[static_cast<size_t>(i)]; }
    platform::TStringGrid& ItemGrid(int i) { return *chain_[static_cast<size_t>(i) + 1]; }
    // The grid and row of item 1..89.
    platform::TStringGrid& GridOfItem(int item, int& row);

    void FormShow();
    void Button1Click();  // "Grabar y seguir"
    void Button2Click();  // "Terminar"

    platform::TLabel Label1;
    platform::TLabel Label2;
    platform::TStringGrid sGridPreg;
    platform::TLabel Label3;
    platform::TLabel Label4;
    platform::TEdit Edit1;
    platform::TStringGrid StringGrid1, StringGrid2, StringGrid3, StringGrid4, StringGrid5, StringGrid6,
        StringGrid7, StringGrid9, StringGrid10;
    platform::TLabel Label5, Label6, Label7, Label8, Label9, Label10, Label11, Label12;
    platform::TButton Button1;
    platform::TButton Button2;

    // The highest answer digit of the item row tested last.
    char MaxOptionChar = '0';
    // Date and time format of the user's locale, for the lines' identifiers.
    platform::TFormatSettings EntryFormatSettings;

private:
    void SetUpGrid(platform::TStringGrid& grid, const char* name, int left, int top, int rows, int rowHeight);
    void GridKeyPress(platform::TStringGrid& grid, char& key);
    void GridKeyDown(platform::TStringGrid& grid, uint16_t& key);
    int ChainIndex(const platform::TStringGrid& grid) const;
    // The next (or previous) grid of the chains, skipping the question grid
    // when the header has no question.
    platform::TStringGrid& Neighbour(int index, int step);
    void ShowQuestion(int row);
    bool HasQuestions() const { return questionCount_ > 0; }

    const TDatosPerfil& data_;
    TPendingLines& pending_;
    std::array<platform::TStringGrid*, kItemGridCount + 1> chain_{};
    int questionCount_ = 0;
};

}  // namespace quorva
