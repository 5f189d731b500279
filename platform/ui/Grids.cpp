/*
 * Keeps a grid's texts, sizes, fixed counts and current cell in its own vectors and fields, and
 * copies them into a QTableWidget that serves as the view. Changes to counts, defaults or options
 * end in Refresh, which rewrites the table, while a single text or size goes straight to its item
 * or section. Arrow keys and clicks both lead to MoveCurrent, where OnSelectCell may refuse. The
 * updating_ flag tells signals the grid causes itself from those of the user.
 */
#include "platform/ui/Grids.h"

#include <QHeaderView>
#include <QTableWidget>

#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// 1,048,576 cells: 1024 by 1024 still fits, 1025 by 1024 is refused.
constexpr int kMaxCells = 1 << 20;

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): the two bytes C3 A9 of an
// accented e count as one.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

TStringGrid::TStringGrid(TWinControl* parent) : TWinControl(parent) {
    auto* w = new QTableWidget();
    w->horizontalHeader()->hide();
    w->verticalHeader()->hide();
    w->verticalHeader()->setMinimumSectionSize(1);
    w->horizontalHeader()->setMinimumSectionSize(1);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setTabKeyNavigation(false);
    QObject::connect(w, &QTableWidget::currentCellChanged, d_->bridge.get(), [this](int row, int col, int, int) {
        // Signals raised by Refresh and ShowCurrent arrive with updating_ set and stop here; -1
        // means the table has no current cell.
        if (updating_ || row < 0 || col < 0 || (row == row_ && col == col_)) return;
        CallFromToolkit([&] {
            // MoveCurrent throws on fixed cells, so they are sorted out first. The table has
            // already moved by now; if the move is refused, ShowCurrent takes it back to the old
            // cell.
            if (row < fixedRows_ || col < fixedCols_ || !MoveCurrent(col, row)) ShowCurrent();
        });
    });
    // Attached before SetSize, because Refresh does nothing until it finds the table through d_.
    d_->Attach(w);
    SetSize(5, 5);
    SetDefaultRowHeight(24);
    SetDefaultColWidth(64);
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::CheckCell(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) throw EInvalidGridOperation("Grid index out of range");
}

void TStringGrid::SetSize(int cols, int rows) {
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    // Widened to 64 bits so that the product cannot overflow int; thrown before any member
    // changes.
    if (static_cast<int64_t>(cols) * rows > kMaxCells) throw EInvalidGridOperation("Grid too large for operation");
    // A new vector is needed because an index depends on the column count: column 1 of row 2 is at
    // 2*5+1 = 11 with five columns, but at 2*3+1 = 7 with three.
    std::vector<std::string> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    for (int r = 0; r < std::min(rows, rowCount_); ++r) {
        for (int c = 0; c < std::min(cols, colCount_); ++c)
            cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * colCount_ + c]);
    }
    cells_ = std::move(cells);
    // Added columns and rows get the default size; the remaining ones keep theirs.
    colWidths_.resize(static_cast<size_t>(cols), defaultColWidth_);
    rowHeights_.resize(static_cast<size_t>(rows), defaultRowHeight_);
    colCount_ = cols;
    rowCount_ = rows;
    // At least one free column and row must remain. This comes before the clamps, which need a
    // lower bound no higher than the upper one.
    if (fixedCols_ >= colCount_) fixedCols_ = colCount_ - 1;
    if (fixedRows_ >= rowCount_) fixedRows_ = rowCount_ - 1;
    col_ = std::clamp(col_, fixedCols_, colCount_ - 1);
    row_ = std::clamp(row_, fixedRows_, rowCount_ - 1);
    Refresh();
}

void TStringGrid::SetColCount(int n) { SetSize(n, rowCount_); }
void TStringGrid::SetRowCount(int n) { SetSize(colCount_, n); }

void TStringGrid::SetFixedCols(int n) {
    if (n < 0 || n >= colCount_) throw EInvalidGridOperation("Fixed column count must be less than column count");
    fixedCols_ = n;
    col_ = fixedCols_;  // the current cell goes back to the first free one
    row_ = fixedRows_;
    Refresh();
}

void TStringGrid::SetFixedRows(int n) {
    if (n < 0 || n >= rowCount_) throw EInvalidGridOperation("Fixed row count must be less than row count");
    fixedRows_ = n;
    col_ = fixedCols_;
    row_ = fixedRows_;
    Refresh();
}

std::string TStringGrid::Cells(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
    return cells_[static_cast<size_t>(row) * colCount_ + col];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
    CheckCell(col, row);
    cells_[static_cast<size_t>(row) * colCount_ + col] = text;
    if (auto* w = d_->As<QTableWidget>()) {
        if (QTableWidgetItem* it = w->item(row, col)) it->setText(QStr(text));
    }
}

// Rebuilds the widget's items from the cells (structure, texts, fixed look).
void TStringGrid::Refresh() {
    auto* w = d_->As<QTableWidget>();
    if (!w) return;
    // Changing the counts can move the table's current cell, and that signal must not reach
    // OnSelectCell.
    updating_ = true;
    w->setColumnCount(colCount_);
    w->setRowCount(rowCount_);
    const QBrush fixedBrush = w->palette().brush(QPalette::Button);
    for (int r = 0; r < rowCount_; ++r) {
        w->setRowHeight(r, rowHeights_[static_cast<size_t>(r)]);
        for (int c = 0; c < colCount_; ++c) {
            QTableWidgetItem* it = w->item(r, c);
            if (!it) {
                it = new QTableWidgetItem();
                w->setItem(r, c, it);  // the table owns its items
            }
            it->setText(QStr(cells_[static_cast<size_t>(r) * colCount_ + c]));
            const bool fixed = r < fixedRows_ || c < fixedCols_;
            it->setFlags(fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            // An empty brush removes the fixed look from a cell that has become free.
            it->setBackground(fixed ? fixedBrush : QBrush());
        }
    }
    for (int c = 0; c < colCount_; ++c) w->setColumnWidth(c, colWidths_[static_cast<size_t>(c)]);
    w->setSelectionBehavior((options_ & goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    updating_ = false;
    // Comes after the flag is cleared: ShowCurrent sets and clears it itself, so a call further up
    // would end the protection early.
    ShowCurrent();
}

void TStringGrid::ShowCurrent() {
    auto* w = d_->As<QTableWidget>();
    if (!w) return;
    updating_ = true;
    w->setCurrentCell(row_, col_);
    updating_ = false;
}

bool TStringGrid::MoveCurrent(int col, int row) {
    if (col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_)
        throw EInvalidGridOperation("Grid index out of range");
    bool canSelect = true;
    // Asked before col_ and row_ change, so the handler still reads the old cell from Col and Row.
    if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
    if (!canSelect) return false;
    col_ = col;
    row_ = row;
    ShowCurrent();
    return true;
}

void TStringGrid::SetDefaultColWidth(int w) {
    defaultColWidth_ = std::max(0, w);
    // Overwrites widths set one by one through SetColWidths.
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    Refresh();
}

void TStringGrid::SetDefaultRowHeight(int h) {
    defaultRowHeight_ = std::max(0, h);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    Refresh();
}

int TStringGrid::ColWidths(int col) const {
    CheckCell(col, 0);
    return colWidths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidths(int col, int w) {
    CheckCell(col, 0);
    colWidths_[static_cast<size_t>(col)] = std::max(0, w);
    if (auto* tw = d_->As<QTableWidget>()) tw->setColumnWidth(col, colWidths_[static_cast<size_t>(col)]);
}

int TStringGrid::RowHeights(int row) const {
    CheckCell(0, row);
    return rowHeights_[static_cast<size_t>(row)];
}

void TStringGrid::SetRowHeights(int row, int h) {
    CheckCell(0, row);
    rowHeights_[static_cast<size_t>(row)] = std::max(0, h);
    if (auto* tw = d_->As<QTableWidget>()) tw->setRowHeight(row, rowHeights_[static_cast<size_t>(row)]);
}

void TStringGrid::SetOptions(TGridOptions o) {
    options_ = o;
    Refresh();
}

void TStringGrid::KeyDown(uint16_t& key, TShiftState shift) {
    int c = col_, r = row_;
    switch (key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT: --c; break;
    case VK_RIGHT: ++c; break;
    case VK_HOME: r = fixedRows_; break;
    case VK_END: r = rowCount_ - 1; break;
    case VK_TAB:
        if (!(options_ & goTabs)) return;
        if (shift & ssShift) {
            // Wraps within the free columns: with five columns and one fixed, Shift+Tab from
            // column 1 goes to column 4 of the row above, and Tab from column 4 to column 1 of the
            // row below.
            if (--c < fixedCols_) {
                c = colCount_ - 1;
                --r;
            }
        } else if (++c >= colCount_) {
            c = fixedCols_;
            ++r;
        }
        break;
    default: return;
    }
    if (c < fixedCols_ || c >= colCount_ || r < fixedRows_ || r >= rowCount_) return;  // at the edge
    if (c != col_ || r != row_) MoveCurrent(c, r);
}

void TStringGrid::KeyPress(char& key) {
    if (!(options_ & goEditing)) return;
    std::string text = Cells(col_, row_);
    const auto k = static_cast<unsigned char>(key);
    if (k == 8) {
        // Drops bytes from the end up to and including a lead byte, so a multi-byte character goes
        // as a whole.
        while (!text.empty()) {
            const auto last = static_cast<unsigned char>(text.back());
            text.pop_back();
            if ((last & 0xC0) != 0x80) break;
        }
    } else if (k >= 32) {
        // The cap counts characters, not bytes, and binds typing alone: SetCells can store more.
        if (editorMaxLength_ > 0 && Utf8Length(text) >= static_cast<size_t>(editorMaxLength_)) return;
        text += Cp1252ToUtf8(std::string(1, key));
    } else {
        return;
    }
    SetCells(col_, row_, text);
}

}  // namespace platform
