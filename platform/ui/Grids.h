// The string grid: a table of text cells with fixed (label) rows and columns
// at the top and left, a current cell, and typing into the current cell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace platform {

using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1;
constexpr TGridOptions goFixedHorzLine = 2;
constexpr TGridOptions goVertLine = 4;
constexpr TGridOptions goHorzLine = 8;
constexpr TGridOptions goEditing = 16;         // keys typed go into the current cell
constexpr TGridOptions goTabs = 32;            // Tab moves between cells
constexpr TGridOptions goRowSelect = 64;       // the whole row is shown selected
constexpr TGridOptions goAlwaysShowEditor = 128;

using TSelectCellEvent = std::function<void(TComponent* sender, int col, int row, bool& canSelect)>;

// Raised for cell positions and counts outside the grid.
class EInvalidGridOperation : public Exception { using Exception::Exception; };

// Cells are UTF-8. Keys go first to OnKeyDown / OnKeyPress, then (unless a
// handler set them to 0) to the grid: arrows move the current cell (through
// OnSelectCell), and with goEditing a typed character is appended to the
// current cell and backspace removes its last character. EditorMaxLength
// caps the characters a cell takes by typing (0: no cap).
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TWinControl* parent);
    ~TStringGrid() override;

    int ColCount() const { return colCount_; }
    void SetColCount(int n);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int n);
    // Changing the fixed counts puts the current cell on the first free one.
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);

    // Reading outside the grid gives ""; writing there raises EInvalidGridOperation.
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& text);

    int Col() const { return col_; }
    int Row() const { return row_; }
    // Moves the current cell; OnSelectCell may refuse. Raises
    // EInvalidGridOperation for a fixed or absent cell.
    void SetCol(int col) { MoveCurrent(col, row_); }
    void SetRow(int row) { MoveCurrent(col_, row); }
    // Returns whether the move happened.
    bool MoveCurrent(int col, int row);

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions o);
    int EditorMaxLength() const { return editorMaxLength_; }
    void SetEditorMaxLength(int n) { editorMaxLength_ = n < 0 ? 0 : n; }
    // True when typing goes into the cell (goEditing with goAlwaysShowEditor).
    bool EditorMode() const { return (options_ & goEditing) && (options_ & goAlwaysShowEditor); }

    TSelectCellEvent OnSelectCell;

    bool WantsDialogKey(uint16_t key) const override { return key == VK_TAB && (options_ & goTabs); }
    bool HandlesKeysItself() const override { return true; }

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    void SetSize(int cols, int rows);
    void Refresh();
    void ShowCurrent();
    void CheckCell(int col, int row) const;
    std::vector<std::string> cells_;  // row-major
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int colCount_ = 0, rowCount_ = 0;
    int fixedCols_ = 1, fixedRows_ = 1;
    int col_ = 1, row_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    int editorMaxLength_ = 0;
    bool updating_ = false;
};

}  // namespace platform
