// The shape of a table's grid: merging a rectangle into one cell, inserting
// and deleting rows and columns while merged cells stay whole, splitting and
// joining merged cells, and the primitive steps these are made of. Nothing is
// recorded for undo yet: each primitive has its inverse beside it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "richtext/edit/DVTable.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

namespace {

inline constexpr const char* kBadMergeParameters = "Parameters for cell merging are not correct";

int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// value * num / den in 64 bits (den > 0).
int32_t Scale(int32_t value, int64_t num, int64_t den) { return Saturate32(int64_t{value} * num / den); }

int ColCountOf(const TDVTableRows& rows) { return rows.Count() > 0 ? rows.GetItem(0)->Count() : 0; }

void CheckBlock(const TDVTableRows& rows, int row, int col, int rowCount, int colCount) {
    if (row < 0 || col < 0 || rowCount < 0 || colCount < 0 || int64_t{row} + rowCount > rows.Count())
        throw EDocViewError(dverr::InvalidRowCol);
    for (int r = row; r < row + rowCount; ++r)
        if (int64_t{col} + colCount > rows.GetItem(r)->Count()) throw EDocViewError(dverr::InvalidRowCol);
}

TDVTableCellData* CellAt(const TDVTableRows& rows, int row, int col) {
    if (row < 0 || row >= rows.Count() || col < 0 || col >= rows.GetItem(row)->Count())
        throw EDocViewError(dverr::InvalidRowCol);
    return rows.GetItem(row)->GetCell(col);
}

// A cell holding nothing but one empty text item gives nothing to a merge.
bool HoldsOnlyEmptyText(const TDVTableCellData& cell) {
    return cell.ItemListCount() == 1 && cell.GetItem(0)->StyleNo >= 0 && cell.GetItemRawText(0).empty();
}

// Removes the entries [index, index + count) in one pass: the entries after
// the range move up over it and the range, now at the end, is freed from
// the last entry, so a large deletion stays linear.
template <class T>
void DeleteRange(TDVList<T>& list, int index, int count) {
    const int n = list.Count();
    for (int i = index + count; i < n; ++i) list.Exchange(i - count, i);
    for (int i = n - 1; i >= n - count; --i) list.Delete(i);
}

void ErrorBeep(TCustomDVData* data) {
    if (auto* f = dynamic_cast<TCustomDVFormattedData*>(data)) f->Beep();
    else platform::Beep();
}

}  // namespace

// ---------------------------------------------------------------------------
// Primitives

void TDVTableRows::InsertRowsAt(int index, int count) {
    if (index < 0 || index > Count() || count < 0) throw EDocViewError(dverr::InvalidRowCol);
    const int cols = ColCountOf(*this);
    CheckTableSize(int64_t{Count()} + count, cols);
    for (int i = 0; i < count; ++i) InsertRow(index + i, cols);
}

void TDVTableRows::DeleteRowsAt(int index, int count) {
    if (index < 0 || count < 0 || int64_t{index} + count > Count()) throw EDocViewError(dverr::InvalidRowCol);
    DeleteRange(*this, index, count);
}

void TDVTableRows::SetSpan(int row, int col, bool isColSpan, int value) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    int32_t& span = isColSpan ? cell->ColSpan : cell->RowSpan;
    if (span != value) span = value;
}

void TDVTableRows::SpreadOverEmptyCells(int row, int col, int colSpan) {
    CheckBlock(*this, row, col, 1, colSpan);
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    for (int c = col + 1; c < col + colSpan; ++c) GetItem(row)->Put(c, nullptr);
    cell->ColSpan = colSpan;
}

void TDVTableRows::UnspreadCell(int row, int col, int colSpan) {
    CheckBlock(*this, row, col, 1, colSpan);
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    TDVTableRow* r = GetItem(row);
    for (int c = col + 1; c < col + colSpan; ++c) r->PutCell(c, std::make_unique<TDVTableCellData>(r));
    cell->ColSpan = 1;
}

void TDVTableRows::FreeCells(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, colCount);
    for (int r = row; r < row + rowCount; ++r)
        for (int c = col; c < col + colCount; ++c) GetItem(r)->Put(c, nullptr);
}

void TDVTableRows::CreateCells(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, colCount);
    for (int r = row; r < row + rowCount; ++r) {
        TDVTableRow* rowObj = GetItem(r);
        for (int c = col; c < col + colCount; ++c) rowObj->PutCell(c, std::make_unique<TDVTableCellData>(rowObj));
    }
}

void TDVTableRows::InsertEmptySlots(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, 0);
    if (colCount < 0) throw EDocViewError(dverr::InvalidRowCol);
    if (rowCount > 0) CheckTableSize(Count(), int64_t{ColCountOf(*this)} + colCount);
    for (int r = row; r < row + rowCount; ++r)
        for (int i = 0; i < colCount; ++i) GetItem(r)->InsertEmpty(col);
}

void TDVTableRows::DeleteSlots(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, colCount);
    for (int r = row; r < row + rowCount; ++r)
        DeleteRange(*GetItem(r), col, colCount);
}

int32_t TDVTableRows::SplitCellHorz(int row, int col, bool divideHeight, int newRow) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr || newRow <= row || int64_t{newRow} >= int64_t{row} + cell->RowSpan ||
        CellAt(*this, newRow, col) != nullptr)
        throw EDocViewError(dverr::InvalidRowCol);
    const int32_t oldSpan = cell->RowSpan, oldHeight = cell->BestHeight;
    TDVTableRow* target = GetItem(newRow);
    auto part = std::make_unique<TDVTableCellData>(target);
    part->AssignAttributes(*cell, false, 1, 1);
    part->BestWidth = cell->BestWidth;
    part->ColSpan = cell->ColSpan;
    part->RowSpan = row + oldSpan - newRow;
    part->BestHeight = Scale(oldHeight, part->RowSpan, oldSpan);
    if (divideHeight) cell->BestHeight = Scale(oldHeight, oldSpan - part->RowSpan, oldSpan);
    cell->RowSpan = oldSpan - part->RowSpan;
    target->PutCell(col, std::move(part));
    return oldHeight;
}

void TDVTableRows::JoinCellHorz(int row, int col, int32_t bestHeight, int newRow) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    TDVTableCellData* lower = CellAt(*this, newRow, col);
    if (cell == nullptr || lower == nullptr || int64_t{row} + cell->RowSpan != newRow)
        throw EDocViewError(dverr::InvalidRowCol);
    cell->BestHeight = bestHeight;
    cell->RowSpan += lower->RowSpan;
    GetItem(newRow)->Put(col, nullptr);
}

int32_t TDVTableRows::SplitCellVert(int row, int col, bool divideWidth, int newCol) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr || newCol <= col || int64_t{newCol} >= int64_t{col} + cell->ColSpan ||
        CellAt(*this, row, newCol) != nullptr)
        throw EDocViewError(dverr::InvalidRowCol);
    const int32_t oldSpan = cell->ColSpan, oldWidth = cell->BestWidth;
    TDVTableRow* target = GetItem(row);
    auto part = std::make_unique<TDVTableCellData>(target);
    part->AssignAttributes(*cell, false, 1, 1);
    part->BestHeight = cell->BestHeight;
    part->RowSpan = cell->RowSpan;
    part->ColSpan = col + oldSpan - newCol;
    part->BestWidth = Scale(oldWidth, part->ColSpan, oldSpan);
    if (divideWidth) cell->BestWidth = Scale(oldWidth, oldSpan - part->ColSpan, oldSpan);
    cell->ColSpan = oldSpan - part->ColSpan;
    target->PutCell(newCol, std::move(part));
    return oldWidth;
}

void TDVTableRows::JoinCellVert(int row, int col, int32_t bestWidth, int newCol) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    TDVTableCellData* right = CellAt(*this, row, newCol);
    if (cell == nullptr || right == nullptr || int64_t{col} + cell->ColSpan != newCol)
        throw EDocViewError(dverr::InvalidRowCol);
    cell->BestWidth = bestWidth;
    cell->ColSpan += right->ColSpan;
    GetItem(row)->Put(newCol, nullptr);
}

void TDVTableRows::ClearCells(const std::vector<int>& rows, const std::vector<int>& cols) {
    if (rows.size() != cols.size()) throw EDocViewError(dverr::InvalidRowCol);
    // Every listed slot is checked before any cell is emptied.
    for (size_t i = 0; i < rows.size(); ++i)
        if (CellAt(*this, rows[i], cols[i]) == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    for (size_t i = 0; i < rows.size(); ++i) {
        TDVTableCellData* cell = CellAt(*this, rows[i], cols[i]);
        int32_t styleNo = 0;
        const int32_t paraNo = cell->ItemListCount() > 0 ? cell->GetItem(0)->ParaNo : 0;
        for (int item = 0; item < cell->ItemListCount(); ++item)
            if (cell->GetItem(item)->StyleNo >= 0 && cell->ItemTagValue(item).IsEmpty()) {
                styleNo = cell->GetItem(item)->StyleNo;
                break;
            }
        cell->Clear();
        cell->AddTextItemRaw("", styleNo, TDVTag{}, paraNo);
    }
}

// ---------------------------------------------------------------------------
// Merging

bool TDVTableRows::NormalizeMergeSpans(int topRow, int leftCol, int& rowSpan, int& colSpan) const {
    // A corner outside the grid has nothing to merge; reading on would walk
    // rows that do not exist.
    if (topRow < 0 || topRow >= Count() || leftCol < 0 || leftCol >= GetItem(topRow)->Count()) return false;
    rowSpan = static_cast<int>(std::min<int64_t>(rowSpan, int64_t{Count()} - topRow));
    colSpan = static_cast<int>(std::min<int64_t>(colSpan, int64_t{GetItem(topRow)->Count()} - leftCol));
    if (rowSpan == 1 && colSpan == 1) return false;
    if (rowSpan < 1 || colSpan < 1) throw EDocViewError(kBadMergeParameters);
    const TDVTableCellData* cell = GetItem(topRow)->GetCell(leftCol);
    return cell != nullptr && (cell->RowSpan < rowSpan || cell->ColSpan < colSpan);
}

bool TDVTableRows::CanMerge(int topRow, int leftCol, bool lenient, int rowSpan, int colSpan) const {
    if (!NormalizeMergeSpans(topRow, leftCol, rowSpan, colSpan)) return false;
    const int64_t bottom = int64_t{topRow} + rowSpan, right = int64_t{leftCol} + colSpan;
    int cells = 0;
    for (int r = topRow; r < bottom; ++r)
        for (int c = leftCol; c < right; ++c) {
            int mr = -1, mc = -1;
            const TDVTableCellData* cell = GetMainCell(r, c, mr, mc);
            if (cell == nullptr || mr < topRow || mc < leftCol || int64_t{mr} + cell->RowSpan > bottom ||
                int64_t{mc} + cell->ColSpan > right)
                return false;
            if (mr == r && mc == c) ++cells;
        }
    if (lenient) return cells > 1;
    // Strict: every column of the rectangle but its first keeps a cell of its
    // own in a row outside the rectangle...
    for (int c = leftCol + 1; c < right; ++c) {
        bool held = false;
        for (int r = 0; r < Count() && !held; ++r)
            held = (r < topRow || r >= bottom) && GetItem(r)->GetCell(c) != nullptr;
        if (!held) return false;
    }
    // ...and every row but its first a cell outside the rectangle.
    for (int r = topRow + 1; r < bottom; ++r) {
        const TDVTableRow* row = GetItem(r);
        bool held = false;
        for (int c = 0; c < row->Count() && !held; ++c)
            held = (c < leftCol || c >= right) && row->GetCell(c) != nullptr;
        if (!held) return false;
    }
    return true;
}

bool TDVTableRows::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool /*allowUndo*/, bool lenient,
                              bool setBestWidth) {
    if (!NormalizeMergeSpans(topRow, leftCol, rowSpan, colSpan)) return false;
    if (!CanMerge(topRow, leftCol, lenient, rowSpan, colSpan)) {
        ErrorBeep(DVData);
        return false;
    }
    DoMerge(topRow, leftCol, rowSpan, colSpan, setBestWidth);
    return true;
}

void TDVTableRows::DoMerge(int topRow, int leftCol, int rowSpan, int colSpan, bool setBestWidth) {
    TDVTableCellData* main = CellAt(*this, topRow, leftCol);
    if (main == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    CheckBlock(*this, topRow, leftCol, rowSpan, colSpan);
    if (setBestWidth) main->BestWidth = Saturate32(GetRangeBestWidth(topRow, leftCol, rowSpan, colSpan));
    for (int r = topRow; r < topRow + rowSpan; ++r)
        for (int c = leftCol; c < leftCol + colSpan; ++c) {
            if (r == topRow && c == leftCol) continue;
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell == nullptr) continue;
            if (!HoldsOnlyEmptyText(*cell)) main->TakeItemsFrom(cell);
            GetItem(r)->Put(c, nullptr);
        }
    main->ColSpan = colSpan;
    main->RowSpan = rowSpan;
}

// ---------------------------------------------------------------------------
// Rows and columns

void TDVTableRows::InsertColumns(int index, int count, int copyIndex, bool divideWidths) {
    const int rowCount = Count(), colCount = ColCountOf(*this);
    if (index < 0 || index > colCount || copyIndex < -1 || copyIndex >= colCount || count < 0)
        throw EDocViewError(dverr::InvalidRowCol);
    if (count == 0 || rowCount == 0) return;
    CheckTableSize(rowCount, int64_t{colCount} + count);
    // Cells reaching over the place from the left widen; the rows they
    // cover get empty slots.
    std::vector<bool> noted(static_cast<size_t>(rowCount), false);
    if (index < colCount)
        for (int r = 0; r < rowCount; ++r)
            for (int c = 0; c < index; ++c) {
                TDVTableCellData* cell = GetItem(r)->GetCell(c);
                if (cell == nullptr || int64_t{c} + cell->ColSpan <= index) continue;
                SetSpan(r, c, true, cell->ColSpan + count);
                for (int64_t rr = r; rr < std::min<int64_t>(int64_t{r} + cell->RowSpan, rowCount); ++rr)
                    noted[static_cast<size_t>(rr)] = true;
            }
    int r = 0;
    while (r < rowCount) {
        if (noted[static_cast<size_t>(r)]) {
            InsertEmptySlots(r, index, 1, count);
            ++r;
            continue;
        }
        TDVTableCellData* source = copyIndex >= 0 ? GetItem(r)->GetCell(copyIndex) : nullptr;
        // The new cells span the source's rows, but stop before a row that a
        // widened cell already covers.
        int span = 1;
        if (source != nullptr) {
            const int64_t end = std::min<int64_t>(int64_t{r} + source->RowSpan, rowCount);
            while (r + span < end && !noted[static_cast<size_t>(r + span)]) ++span;
            if (divideWidths) source->BestWidth = Scale(source->BestWidth, source->ColSpan, int64_t{source->ColSpan} + count);
        }
        TDVTableRow* row = GetItem(r);
        for (int i = 0; i < count; ++i) {
            TDVTableCellData* cell = row->InsertCell(index + i);
            if (source != nullptr) {
                cell->AssignAttributes(*source, true, 1, source->ColSpan);
                cell->RowSpan = span;
            }
        }
        if (span > 1) InsertEmptySlots(r + 1, index, span - 1, count);
        r += span;
    }
}

void TDVTableRows::InsertRows(int index, int count, bool divideHeights, int copyIndex) {
    const int rowCount = Count(), colCount = ColCountOf(*this);
    if (index < 0 || index > rowCount || copyIndex < -1 || copyIndex >= rowCount || count < 0)
        throw EDocViewError(dverr::InvalidRowCol);
    if (count == 0) return;
    CheckTableSize(int64_t{rowCount} + count, colCount);
    // Cells reaching over the place from above grow; the columns they cover
    // get no cells in the new rows.
    std::vector<bool> noted(static_cast<size_t>(colCount), false);
    if (index < rowCount)
        for (int r = 0; r < index; ++r)
            for (int c = 0; c < colCount; ++c) {
                TDVTableCellData* cell = GetItem(r)->GetCell(c);
                if (cell == nullptr || int64_t{r} + cell->RowSpan <= index) continue;
                SetSpan(r, c, false, cell->RowSpan + count);
                for (int64_t cc = c; cc < std::min<int64_t>(int64_t{c} + cell->ColSpan, colCount); ++cc)
                    noted[static_cast<size_t>(cc)] = true;
            }
    if (copyIndex >= index) copyIndex += count;
    InsertRowsAt(index, count);
    int c = 0;
    while (c < colCount) {
        if (noted[static_cast<size_t>(c)]) {
            FreeCells(index, c, count, 1);
            ++c;
            continue;
        }
        TDVTableCellData* source = copyIndex >= 0 ? GetItem(copyIndex)->GetCell(c) : nullptr;
        // A spread stops before a column that a grown cell already covers.
        int span = 1;
        if (source != nullptr) {
            const int64_t end = std::min<int64_t>(int64_t{c} + source->ColSpan, colCount);
            while (c + span < end && !noted[static_cast<size_t>(c + span)]) ++span;
            if (divideHeights)
                source->BestHeight = Scale(source->BestHeight, source->RowSpan, int64_t{source->RowSpan} + count);
            for (int r = index; r < index + count; ++r) {
                GetItem(r)->GetCell(c)->AssignAttributes(*source, true, source->RowSpan, 1);
                if (span > 1) SpreadOverEmptyCells(r, c, span);
            }
        }
        c += span;
    }
}

void TDVTableRows::DeleteRows(int index, int count, bool divideHeights) {
    const int rowCount = Count();
    if (index < 0 || index >= rowCount || count < 1 || (index == 0 && count > rowCount))
        throw EDocViewError(dverr::InvalidRowCol);
    count = std::min(count, rowCount - index);
    const int end = index + count;
    const int colCount = ColCountOf(*this);
    // Cells starting inside the range and reaching below keep their part
    // below it.
    for (int r = index; r < end; ++r)
        for (int c = 0; c < colCount; ++c) {
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell != nullptr && int64_t{r} + cell->RowSpan > end) SplitCellHorz(r, c, false, end);
        }
    // Cells from above reaching into the range shrink.
    for (int r = 0; r < index; ++r)
        for (int c = 0; c < colCount; ++c) {
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell == nullptr || int64_t{r} + cell->RowSpan <= index) continue;
            const int32_t span = int64_t{r} + cell->RowSpan > end ? cell->RowSpan - count : index - r;
            if (divideHeights) cell->BestHeight = Scale(cell->BestHeight, span, cell->RowSpan);
            SetSpan(r, c, false, span);
        }
    DeleteRowsAt(index, count);
}

void TDVTableRows::DeleteColumns(int index, int count, bool divideWidths) {
    const int rowCount = Count(), colCount = ColCountOf(*this);
    if (index < 0 || index >= colCount || count < 1 || (index == 0 && count > colCount))
        throw EDocViewError(dverr::InvalidRowCol);
    count = std::min(count, colCount - index);
    const int end = index + count;
    for (int r = 0; r < rowCount; ++r)
        for (int c = index; c < end; ++c) {
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell != nullptr && int64_t{c} + cell->ColSpan > end) SplitCellVert(r, c, false, end);
        }
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < index; ++c) {
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell == nullptr || int64_t{c} + cell->ColSpan <= index) continue;
            const int32_t span = int64_t{c} + cell->ColSpan > end ? cell->ColSpan - count : index - c;
            if (divideWidths) cell->BestWidth = Scale(cell->BestWidth, span, cell->ColSpan);
            SetSpan(r, c, true, span);
        }
    DeleteSlots(0, index, rowCount, count);
}

// ---------------------------------------------------------------------------
// The table's operations

void TDVTableItemInfo::InsertCols(int index, int count, int copyIndex, bool /*select*/) {
    rows_->InsertColumns(index, count, copyIndex, false);
    Changed();
}

void TDVTableItemInfo::InsertRows(int index, int count, int copyIndex, bool /*select*/) {
    rows_->InsertRows(index, count, false, copyIndex);
    Changed();
}

void TDVTableItemInfo::DeleteCols(int index, int count, bool divideWidths) {
    rows_->DeleteColumns(index, count, divideWidths);
    Changed();
}

void TDVTableItemInfo::DeleteRows(int index, int count, bool divideHeights) {
    rows_->DeleteRows(index, count, divideHeights);
    Changed();
}

void TDVTableItemInfo::DeleteEmptyRows() {
    // The result of deleting each row in which no cell starts through
    // DeleteRows, from the last to the first, made in one pass: such a row
    // starts no cell, so nothing is split, and every cell spanning into it
    // loses one row of its span.
    TDVTableRows& rows = *rows_;
    const int rowCount = rows.Count();
    std::vector<int> emptyBefore(static_cast<size_t>(rowCount) + 1, 0);
    for (int r = 0; r < rowCount; ++r) {
        const TDVTableRow* row = rows.GetItem(r);
        bool empty = true;
        for (int c = 0; c < row->Count() && empty; ++c) empty = row->GetCell(c) == nullptr;
        emptyBefore[static_cast<size_t>(r) + 1] = emptyBefore[static_cast<size_t>(r)] + (empty ? 1 : 0);
    }
    if (emptyBefore.back() == 0) return;
    for (int r = 0; r < rowCount; ++r) {
        TDVTableRow* row = rows.GetItem(r);
        for (int c = 0; c < row->Count(); ++c) {
            TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) continue;
            const int64_t end = std::min<int64_t>(int64_t{r} + cell->RowSpan, rowCount);
            cell->RowSpan -= emptyBefore[static_cast<size_t>(end)] - emptyBefore[static_cast<size_t>(r)];
        }
    }
    int kept = 0;
    for (int r = 0; r < rowCount; ++r)
        if (emptyBefore[static_cast<size_t>(r) + 1] == emptyBefore[static_cast<size_t>(r)]) rows.Exchange(kept++, r);
    for (int r = rowCount - 1; r >= kept; --r) rows.Delete(r);
    Changed();
}

bool TDVTableItemInfo::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan) {
    if (topRow < 0 || topRow >= RowCount() || leftCol < 0 || leftCol >= ColCount())
        throw EDocViewError(dverr::InvalidRowCol);
    const bool merged = rows_->MergeCells(topRow, leftCol, colSpan, rowSpan, true, false, true);
    if (merged) Changed();
    return merged;
}

}  // namespace richtext
