// The shape of a table's grid: merging a rectangle into one cell, inserting
// and deleting rows and columns while merged cells stay whole, splitting and
// joining merged cells, and the primitive steps these are made of. Inside an
// editor each primitive asks the table undo factory for its record before it
// changes anything; each has its inverse beside it, which the records call.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableUndo.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

namespace {

// Thrown by NormalizeMergeSpans when a span is still below 1 after being cut to the grid.
inline constexpr const char* kBadMergeParameters = "Parameters for cell merging are not correct";

// Brings a 64-bit result back to the 32-bit size fields by clamping, so a large sum or product
// ends at the int32 limit instead of wrapping to the opposite sign.
int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// value * num / den in 64 bits (den > 0).
int32_t Scale(int32_t value, int64_t num, int64_t den) { return Saturate32(int64_t{value} * num / den); }

// Row 0 stands for the whole grid here, which holds as long as the rows have equally many slots.
// Without rows the answer is 0, so callers can't tell an empty table from one whose first row has
// no slots.
int ColCountOf(const TDVTableRows& rows) { return rows.Count() > 0 ? rows.GetItem(0)->Count() : 0; }

// Throws unless the rectangle lies inside the grid. Counts of 0 pass: with colCount 0 the column
// is tested as an insertion point, so col may equal the slot count, and with rowCount 0 no column
// is tested at all.
void CheckBlock(const TDVTableRows& rows, int row, int col, int rowCount, int colCount) {
    // The sum is formed in 64 bits so that a huge rowCount can't wrap round and pass the test.
    if (row < 0 || col < 0 || rowCount < 0 || colCount < 0 || int64_t{row} + rowCount > rows.Count())
        throw EDocViewError(dverr::InvalidRowCol);
    for (int r = row; r < row + rowCount; ++r)
        if (int64_t{col} + colCount > rows.GetItem(r)->Count()) throw EDocViewError(dverr::InvalidRowCol);
}

// Throws for a position outside the grid but returns null for a slot that holds no cell, as under
// a merged cell. Callers that need a real cell therefore test the result as well.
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
    // With A B C D E, index 1 and count 2, the exchanges (1,3) and (2,4) give A D E B C: the
    // entries that stay keep their order and the range is at the end.
    for (int i = index + count; i < n; ++i) list.Exchange(i - count, i);
    // Going down from the last entry means that no deletion has to shift what follows it.
    for (int i = n - 1; i >= n - count; --i) list.Delete(i);
}

// Goes to the formatted view's own beep when there is one. A null data fails the cast as well and
// ends at the platform beep.
void ErrorBeep(TCustomDVData* data) {
    if (auto* f = dynamic_cast<TCustomDVFormattedData*>(data)) f->Beep();
    else platform::Beep();
}

// Takes the entries [index, index + count) out of the list in order, in one
// linear pass (the same exchanges as DeleteRange, then each object put back
// at its place in the range; empty entries stay empty).
template <class T>
std::vector<std::unique_ptr<T>> TakeRange(TDVList<T>& list, int index, int count) {
    std::vector<T*> wanted(static_cast<size_t>(count));
    // The order has to be noted before the exchanges, which can permute the range: A B C D with
    // index 1 and count 2 becomes A D C B, so B and C come out swapped.
    for (int i = 0; i < count; ++i) wanted[static_cast<size_t>(i)] = list.Items(index + i);
    const int n = list.Count();
    for (int i = index + count; i < n; ++i) list.Exchange(i - count, i);
    // Maps each object to its place in the original range. Null entries are left out, as they
    // can't be told apart and their places in the result start out null anyway.
    std::unordered_map<const T*, size_t> place;
    for (size_t k = 0; k < wanted.size(); ++k)
        if (wanted[k] != nullptr) place.emplace(wanted[k], k);
    std::vector<std::unique_ptr<T>> taken(static_cast<size_t>(count));
    for (int i = n - 1; i >= n - count; --i) {
        // DeleteAsPointer hands over the object along with removing its entry, so it passes from
        // the list to the result without being freed.
        std::unique_ptr<T> p = list.DeleteAsPointer(i);
        if (p != nullptr) taken[place.at(p.get())] = std::move(p);
    }
    return taken;
}

// Inserts the objects at index in their order, in one linear pass: they are
// appended and the tail rotated into place by three reversals.
template <class T, class U>
void InsertRange(TDVList<T>& list, int index, std::vector<std::unique_ptr<U>>& items) {
    const int n = list.Count(), count = static_cast<int>(items.size());
    // The pointer is released and wrapped again because the list owns its entries as T while the
    // caller's vector holds them as U, for example cells going into a row.
    for (auto& p : items) list.Add(std::unique_ptr<T>(p.release()));
    items.clear();
    auto reverse = [&list](int lo, int hi) {
        for (; lo < hi; ++lo, --hi) list.Exchange(lo, hi);
    };
    // Inserting X Y at 1 into A B C: appending gives A B C X Y, reversing the old tail and the new
    // part gives A C B Y X, and reversing both together gives A X Y B C.
    reverse(index, n - 1);
    reverse(n, n + count - 1);
    reverse(index, n + count - 1);
}

// The style of a cell's first untagged text item (0: none) and the
// paragraph style of its first item (0: empty).
void FirstStyles(const TDVTableCellData& cell, int32_t& styleNo, int32_t& paraNo) {
    // Both results are set before the search, so a cell without a suitable text item still yields
    // style 0 together with the paragraph style of its first item.
    styleNo = 0;
    paraNo = cell.ItemListCount() > 0 ? cell.GetItem(0)->ParaNo : 0;
    for (int item = 0; item < cell.ItemListCount(); ++item)
        if (cell.GetItem(item)->StyleNo >= 0 && cell.ItemTagValue(item).IsEmpty()) {
            styleNo = cell.GetItem(item)->StyleNo;
            return;
        }
}

// Clearing alone would leave the cell with no item at all. The empty text item keeps the given
// styles and matches what HoldsOnlyEmptyText looks for.
void MakeEmpty(TDVTableCellData& cell, int32_t styleNo, int32_t paraNo) {
    cell.Clear();
    cell.AddTextItemRaw("", styleNo, TDVTag{}, paraNo);
}

// Moves the last count items of from to the end of to, with their
// checkpoints, list markers and sequence numbers.
void MoveTailItems(TCustomDVData& from, int count, TCustomDVData& to) {
    TDVItemList& src = from.Items();
    // A negative count moves nothing and one that is too large moves what there is. UndoMerge
    // relies on this when the main cell has fewer items than the record expects.
    count = std::clamp(count, 0, static_cast<int>(src.size()));
    const size_t first = src.size() - static_cast<size_t>(count);
    TDVItemList moved;
    for (size_t i = first; i < src.size(); ++i) {
        TDVItemEntry& e = src[i];
        // The source drops its links to the item while the item is still in its list. Afterwards
        // the entry is moved from, and the source would be left pointing at an item that belongs
        // to another cell.
        if (e.Item->Checkpoint != nullptr) from.UnlinkCheckpoint(e.Item->Checkpoint.get(), true);
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(e.Item.get())) from.UnregisterMarker(m);
        if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(e.Item.get())) from.UnregisterSeqItem(seq);
        moved.push_back(std::move(e));
    }
    // The entries from first on are hollow after the move, so they are erased before the target
    // receives anything.
    src.erase(src.begin() + static_cast<std::ptrdiff_t>(first), src.end());
    for (auto& e : moved) {
        // An item that continues its paragraph is handed to AddItem with ParaNo -1 in place of a
        // paragraph style number.
        if (e.Item->GetContinuesPara()) e.Item->ParaNo = -1;
        to.AddItem(e.Text, std::move(e.Item));
    }
}

// A cell leaves the grid for an undo list: its items hear it, its state
// flags are cleared.
void CellToUndo(TDVTableCellData& cell, TCustomDVData* owner) {
    // Called while the cell is still in its row, before TakeCell or TakeRange removes it.
    // MovingFromUndoList is the counterpart when the cell comes back.
    cell.MovingToUndoList(owner);
    for (int bit = 0; bit < 40; ++bit) cell.ClearState(bit);
}

// The cast is unchecked, so R has to be the record type that belongs to the kind passed to
// MakeUndoRecord, which compares the kinds. A null record stays null and means that the change
// goes unrecorded.
template <class R>
R* Record(TDVUndoTableInfo* info) {
    return static_cast<R*>(info);
}

}  // namespace

// ---------------------------------------------------------------------------
// Undo recording

bool TDVTableRows::RecordsUndo() const {
    // Recording needs a table attached to its holder and no TDVTableRecordingOff alive.
    // NoRecording is a counter, so these guards can nest.
    if (NoRecording > 0 || Table == nullptr || DVData == nullptr ||
        (Table->State & TDVTableItemInfo::kStateAttached) == 0)
        return false;
    // A table records only into the editing data that holds it: one in a
    // cell reaches the root's lists through the editor open on its cell.
    return dynamic_cast<TDVEditDVData*>(DVData) != nullptr;
}

// Returns null when nothing is to be recorded, and callers then make the change without filling in
// a record. With a negative itemNo the table looks up its own position; if it isn't found there,
// no record is made.
TDVUndoTableInfo* TDVTableRows::MakeUndoRecord(int itemNo, TDVTableUndoKind kind) {
    if (!RecordsUndo()) return nullptr;
    auto* editor = static_cast<TDVEditDVData*>(DVData);
    if (itemNo < 0) itemNo = Table->ItemNoInHolder();
    if (itemNo < 0) return nullptr;
    TDVUndoTableInfo* record = GetTableUndoFactory().MakeRecord(*editor, *Table, kind);
    if (record == nullptr) return nullptr;
    // Guards the static casts of the callers: a factory answering with another kind would have
    // them write into the fields of the wrong record type.
    if (record->Kind != kind) throw EDocViewError(dverr::UndoError);
    record->ItemNo = itemNo;
    return record;
}

// Raises the counter for the lifetime of the object. The destructor lowers it again when an
// exception leaves the scope too, so recording can't stay switched off.
TDVTableRecordingOff::TDVTableRecordingOff(TDVTableRows& rows) : rows_(rows) { ++rows_.NoRecording; }
TDVTableRecordingOff::~TDVTableRecordingOff() { --rows_.NoRecording; }

// Changes one integer property of a cell by name. While recording, the change goes through the
// editor, which files a record carrying the cell's row and column; otherwise the cell is written
// directly.
void TDVTableRows::SetCellIntProperty(int row, int col, const char* name, int32_t value) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    // Stays -1 when recording is off or the table can't find itself in its holder, and both cases
    // fall through to the plain write at the end.
    const int itemNo = RecordsUndo() ? Table->ItemNoInHolder() : -1;
    if (itemNo >= 0) {
        auto* editor = static_cast<TDVEditDVData*>(DVData);
        auto record = std::make_unique<TDVUndoModifyCellIntProperty>();
        record->Row = row;
        record->Col = col;
        // The record made here already covers the change, so the table's own recording is off
        // while the editor carries it out.
        TDVTableRecordingOff off(*this);
        editor->Do_ModifyItemIntProperty(itemNo, cell, std::move(record), true, true, value, name);
        return;
    }
    cell->WriteIntProperty(name, value);
}

// ---------------------------------------------------------------------------
// Primitives

void TDVTableRows::InsertRowsAt(int index, int count) {
    if (index < 0 || index > Count() || count < 0) throw EDocViewError(dverr::InvalidRowCol);
    const int cols = ColCountOf(*this);
    CheckTableSize(int64_t{Count()} + count, cols);
    if (auto* rec = Record<TDVUndoInsertTableRows>(MakeUndoRecord(-1, TDVTableUndoKind::InsertTableRows))) {
        rec->Index = index;
        rec->Count = count;
    }
    for (int i = 0; i < count; ++i) InsertRow(index + i, cols);
}

// Frees the rows with their cells and records nothing. MoveRowsToUndo is the way to delete rows
// that must be able to come back.
void TDVTableRows::DeleteRowsAt(int index, int count) {
    if (index < 0 || count < 0 || int64_t{index} + count > Count()) throw EDocViewError(dverr::InvalidRowCol);
    DeleteRange(*this, index, count);
}

// Changes the number alone: slots that come under the cell or out from under it are left as they
// are, so the caller keeps them in step. An unchanged value returns before a record is made.
void TDVTableRows::SetSpan(int row, int col, bool isColSpan, int value) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    int32_t& span = isColSpan ? cell->ColSpan : cell->RowSpan;
    if (span == value) return;
    if (auto* rec = Record<TDVUndoSpan>(MakeUndoRecord(-1, TDVTableUndoKind::Span))) {
        rec->Row = row;
        rec->Col = col;
        rec->IsColSpan = isColSpan;
        rec->OldValue = span;
    }
    span = value;
}

// Lets one cell cover the colSpan - 1 slots to its right in the same row. The cells there are
// freed and the record keeps only the position and the span, so contents they had would not
// return.
void TDVTableRows::SpreadOverEmptyCells(int row, int col, int colSpan) {
    CheckBlock(*this, row, col, 1, colSpan);
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    if (auto* rec = Record<TDVUndoSpreadOverEmptyCells>(MakeUndoRecord(-1, TDVTableUndoKind::SpreadOverEmptyCells))) {
        rec->Row = row;
        rec->Col = col;
        rec->ColSpan = colSpan;
    }
    for (int c = col + 1; c < col + colSpan; ++c) GetItem(row)->Put(c, nullptr);
    cell->ColSpan = colSpan;
}

// Inverse of SpreadOverEmptyCells: new cells fill the slots after the first, and the span goes
// back to 1.
void TDVTableRows::UnspreadCell(int row, int col, int colSpan) {
    CheckBlock(*this, row, col, 1, colSpan);
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    TDVTableRow* r = GetItem(row);
    for (int c = col + 1; c < col + colSpan; ++c) r->PutCell(c, std::make_unique<TDVTableCellData>(r));
    cell->ColSpan = 1;
}

// Empties the slots without removing them, so the row length doesn't change. The record holds just
// the rectangle, and CreateCells fills it with new cells on undo; this suits cells that hold
// nothing worth keeping.
void TDVTableRows::FreeCells(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, colCount);
    if (auto* rec = Record<TDVUndoFreeEmptyCell>(MakeUndoRecord(-1, TDVTableUndoKind::FreeEmptyCell))) {
        rec->Row = row;
        rec->Col = col;
        rec->RowCount = rowCount;
        rec->ColCount = colCount;
    }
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

// Inserts null slots at col in the given rows only. Other rows keep their length, so the caller
// has to bring every row to the same width by the end, as InsertColumns does.
void TDVTableRows::InsertEmptySlots(int row, int col, int rowCount, int colCount) {
    // A column count of 0 checks col as a place to insert, which lets the slots go after the last
    // one.
    CheckBlock(*this, row, col, rowCount, 0);
    if (colCount < 0) throw EDocViewError(dverr::InvalidRowCol);
    if (rowCount > 0) CheckTableSize(Count(), int64_t{ColCountOf(*this)} + colCount);
    if (rowCount > 0 && colCount > 0)
        if (auto* rec = Record<TDVUndoInsertEmptyCell>(MakeUndoRecord(-1, TDVTableUndoKind::InsertEmptyCell))) {
            rec->Row = row;
            rec->Col = col;
            rec->RowCount = rowCount;
            rec->ColCount = colCount;
        }
    for (int r = row; r < row + rowCount; ++r)
        for (int i = 0; i < colCount; ++i) GetItem(r)->InsertEmpty(col);
}

// Takes the slots out of the rows, freeing what they hold, and records nothing. It is the inverse
// of InsertEmptySlots and the unrecorded path of MoveColsToUndo.
void TDVTableRows::DeleteSlots(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, colCount);
    for (int r = row; r < row + rowCount; ++r)
        DeleteRange(*GetItem(r), col, colCount);
}

// Cuts a cell spanning several rows in two at newRow, which must lie inside its span and hold no
// cell. The upper part is the original object; the lower one is a new cell with its attributes and
// column span. Returns the old best height, which JoinCellHorz takes to undo the cut.
int32_t TDVTableRows::SplitCellHorz(int row, int col, bool divideHeight, int newRow) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr || newRow <= row || int64_t{newRow} >= int64_t{row} + cell->RowSpan ||
        CellAt(*this, newRow, col) != nullptr)
        throw EDocViewError(dverr::InvalidRowCol);
    const int32_t oldSpan = cell->RowSpan, oldHeight = cell->BestHeight;
    if (auto* rec = Record<TDVUndoCellSpitHorz>(MakeUndoRecord(-1, TDVTableUndoKind::CellSplitHorz))) {
        rec->Row = row;
        rec->Col = col;
        rec->NewRow = newRow;
        rec->DivideHeight = divideHeight;
        rec->OldBestHeight = oldHeight;
    }
    TDVTableRow* target = GetItem(newRow);
    auto part = std::make_unique<TDVTableCellData>(target);
    part->AssignAttributes(*cell, false, 1, 1);
    part->BestWidth = cell->BestWidth;
    part->ColSpan = cell->ColSpan;
    // A cell at row 2 spanning 4 rows, cut at row 5, leaves 2 + 4 - 5 = 1 row for the new part and
    // 3 for the old one.
    part->RowSpan = row + oldSpan - newRow;
    // The new part gets its share of the height in either case, and divideHeight decides whether
    // the upper part gives that share up. With height 100 cut 3 to 1, the lower part gets 25 and
    // the upper keeps 100 or drops to 75.
    part->BestHeight = Scale(oldHeight, part->RowSpan, oldSpan);
    if (divideHeight) cell->BestHeight = Scale(oldHeight, oldSpan - part->RowSpan, oldSpan);
    cell->RowSpan = oldSpan - part->RowSpan;
    target->PutCell(col, std::move(part));
    return oldHeight;
}

// Inverse of SplitCellHorz. The lower cell must start directly under the upper one; it gives its
// row span and is freed, and its contents are not carried over.
void TDVTableRows::JoinCellHorz(int row, int col, int32_t bestHeight, int newRow) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    TDVTableCellData* lower = CellAt(*this, newRow, col);
    if (cell == nullptr || lower == nullptr || int64_t{row} + cell->RowSpan != newRow)
        throw EDocViewError(dverr::InvalidRowCol);
    cell->BestHeight = bestHeight;
    cell->RowSpan += lower->RowSpan;
    GetItem(newRow)->Put(col, nullptr);
}

// The same cut as in SplitCellHorz, across columns: newCol must lie inside the column span, the
// left part stays the original object, and the old best width is returned for JoinCellVert.
int32_t TDVTableRows::SplitCellVert(int row, int col, bool divideWidth, int newCol) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr || newCol <= col || int64_t{newCol} >= int64_t{col} + cell->ColSpan ||
        CellAt(*this, row, newCol) != nullptr)
        throw EDocViewError(dverr::InvalidRowCol);
    const int32_t oldSpan = cell->ColSpan, oldWidth = cell->BestWidth;
    if (auto* rec = Record<TDVUndoCellSpitVert>(MakeUndoRecord(-1, TDVTableUndoKind::CellSplitVert))) {
        rec->Row = row;
        rec->Col = col;
        rec->NewCol = newCol;
        rec->DivideWidth = divideWidth;
        rec->OldBestWidth = oldWidth;
    }
    TDVTableRow* target = GetItem(row);
    auto part = std::make_unique<TDVTableCellData>(target);
    part->AssignAttributes(*cell, false, 1, 1);
    part->BestHeight = cell->BestHeight;
    part->RowSpan = cell->RowSpan;
    // A cell at column 1 spanning 3 columns, cut at column 2, leaves 1 + 3 - 2 = 2 columns to the
    // new part and 1 to the old one. A width of 90 gives the new part 60.
    part->ColSpan = col + oldSpan - newCol;
    part->BestWidth = Scale(oldWidth, part->ColSpan, oldSpan);
    if (divideWidth) cell->BestWidth = Scale(oldWidth, oldSpan - part->ColSpan, oldSpan);
    cell->ColSpan = oldSpan - part->ColSpan;
    target->PutCell(newCol, std::move(part));
    return oldWidth;
}

// Inverse of SplitCellVert, with the same conditions as JoinCellHorz: the right cell must begin
// where the left one ends, and it is freed with whatever it holds.
void TDVTableRows::JoinCellVert(int row, int col, int32_t bestWidth, int newCol) {
    TDVTableCellData* cell = CellAt(*this, row, col);
    TDVTableCellData* right = CellAt(*this, row, newCol);
    if (cell == nullptr || right == nullptr || int64_t{col} + cell->ColSpan != newCol)
        throw EDocViewError(dverr::InvalidRowCol);
    cell->BestWidth = bestWidth;
    cell->ColSpan += right->ColSpan;
    GetItem(row)->Put(newCol, nullptr);
}

// Empties the cells at the paired positions rows[i], cols[i], keeping for each the text style and
// paragraph style it began with. Without a record the cells are cleared in place; with one they
// move into it whole and UndoClearCells puts them back.
void TDVTableRows::ClearCells(const std::vector<int>& rows, const std::vector<int>& cols, TDVUndoCellsClear* record) {
    if (rows.size() != cols.size()) throw EDocViewError(dverr::InvalidRowCol);
    // Every listed slot is checked before any cell is emptied.
    for (size_t i = 0; i < rows.size(); ++i)
        if (CellAt(*this, rows[i], cols[i]) == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    if (record != nullptr) {
        record->Rows = rows;
        record->Cols = cols;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        TDVTableCellData* cell = CellAt(*this, rows[i], cols[i]);
        int32_t styleNo = 0, paraNo = 0;
        FirstStyles(*cell, styleNo, paraNo);
        if (record == nullptr) {
            MakeEmpty(*cell, styleNo, paraNo);
            continue;
        }
        // The cell itself goes to the record; a new one with the same
        // attributes, sizes, geometry and spans takes its slot.
        TDVTableRow* row = GetItem(rows[i]);
        auto fresh = std::make_unique<TDVTableCellData>(row);
        fresh->AssignAttributes(*cell, false, 1, 1);
        fresh->BestWidth = cell->BestWidth;
        fresh->BestHeight = cell->BestHeight;
        // Geometry and spans are copied as well, so the new cell covers the same slots as the old
        // one and the shape of the grid doesn't change.
        fresh->AssignGeometry(*cell);
        fresh->RowSpan = cell->RowSpan;
        fresh->ColSpan = cell->ColSpan;
        MakeEmpty(*fresh, styleNo, paraNo);
        // The selection is dropped before the cell leaves, as a cell in the undo list is no longer
        // part of what the view shows.
        cell->Deselect(nullptr, false);
        CellToUndo(*cell, DVData);
        record->Cells.push_back(row->TakeCell(cols[i]));
        row->PutCell(cols[i], std::move(fresh));
    }
}

void TDVTableRows::UndoClearCells(TDVUndoCellsClear& record) {
    if (record.Rows.size() != record.Cols.size() || record.Cells.size() != record.Rows.size())
        throw EDocViewError(dverr::UndoError);
    // The whole record is checked before the first cell goes back, so a record that doesn't fit
    // the table leaves both unchanged.
    for (size_t i = 0; i < record.Rows.size(); ++i)
        if (record.Cells[i] == nullptr || CellAt(*this, record.Rows[i], record.Cols[i]) == nullptr)
            throw EDocViewError(dverr::UndoError);
    // Runs backwards so that, if a slot was listed twice, the cell taken first is put back last
    // and the original contents end up in the grid.
    for (size_t i = record.Rows.size(); i-- > 0;) {
        // The plain pointer is taken first because the unique_ptr is empty once PutCell has
        // received the cell.
        TDVTableCellData* cell = record.Cells[i].get();
        GetItem(record.Rows[i])->PutCell(record.Cols[i], std::move(record.Cells[i]));
        cell->MovingFromUndoList();
    }
    record.Cells.clear();
    record.Rows.clear();
    record.Cols.clear();
}

void TDVTableRows::ResetEmptyCellStyle(int itemNo, int row, int col, int32_t styleNo, int32_t paraNo) {
    if (!RecordsUndo()) return;
    TDVTableCellData* cell = CellAt(*this, row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    if (auto* rec = Record<TDVUndoChangeEmptyCellStyles>(MakeUndoRecord(itemNo, TDVTableUndoKind::ChangeEmptyCellStyles))) {
        rec->Row = row;
        rec->Col = col;
        // The old styles are read before MakeEmpty discards the items. Only these two numbers are
        // kept, so the method is meant for a cell without contents, such as one just inserted.
        rec->OldStyleNo = cell->ItemListCount() > 0 ? cell->GetItem(0)->StyleNo : 0;
        rec->OldParaNo = cell->ItemListCount() > 0 ? cell->GetItem(0)->ParaNo : 0;
    }
    MakeEmpty(*cell, styleNo, paraNo);
}

// Moves whole rows into the record, or deletes them outright when there is none. Cells reaching
// across the edge of the range must have been split or shortened before, as DeleteRows does.
void TDVTableRows::MoveRowsToUndo(int itemNo, int index, TDVUndoDeleteRows* record, int count) {
    if (index < 0 || count < 0 || int64_t{index} + count > Count()) throw EDocViewError(dverr::InvalidRowCol);
    (void)itemNo;
    if (record == nullptr) {
        DeleteRowsAt(index, count);
        return;
    }
    record->Index = index;
    record->Count = count;
    // The cells are told while their rows still belong to the table; after TakeRange that link is
    // gone.
    for (int r = index; r < index + count; ++r) {
        TDVTableRow* row = GetItem(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TDVTableCellData* cell = row->GetCell(c)) CellToUndo(*cell, DVData);
    }
    for (auto& row : TakeRange(*this, index, count)) {
        // A row in the undo list must not refer to the table it left; RestoreRows sets the link
        // again.
        row->SetRows(nullptr);
        record->Rows.push_back(std::move(row));
    }
}

void TDVTableRows::RestoreRows(int index, std::vector<std::unique_ptr<TDVTableRow>>& list) {
    if (index < 0 || index > Count()) throw EDocViewError(dverr::InvalidRowCol);
    const int cols = ColCountOf(*this);
    // A row of another width would break the grid, so the list is checked before a row is linked.
    // An empty table has no width to compare with and takes it from the first row.
    for (const auto& row : list)
        if (row == nullptr || (Count() > 0 && row->Count() != cols)) throw EDocViewError(dverr::UndoError);
    CheckTableSize(int64_t{Count()} + static_cast<int64_t>(list.size()), list.empty() ? cols : list[0]->Count());
    // Rows and cells are linked to the table again before they enter the list, so the grid doesn't
    // show a row that still points nowhere.
    for (auto& row : list) {
        row->SetRows(this);
        for (int c = 0; c < row->Count(); ++c)
            if (TDVTableCellData* cell = row->GetCell(c)) {
                cell->SetDataList(row.get());
                cell->MovingFromUndoList();
            }
    }
    InsertRange(*this, index, list);
}

// Takes count columns out of every row into one flat list: row after row, and within a row from
// the last column to the first. RestoreCols reads the list in exactly this order, so the two must
// change together.
void TDVTableRows::MoveColsToUndo(int itemNo, int index, TDVUndoDeleteCols* record, int count) {
    CheckBlock(*this, 0, index, Count(), count);
    (void)itemNo;
    if (record == nullptr) {
        DeleteSlots(0, index, Count(), count);
        return;
    }
    record->Index = index;
    record->Count = count;
    record->Cells.reserve(record->Cells.size() + static_cast<size_t>(Count()) * static_cast<size_t>(count));
    for (int r = 0; r < Count(); ++r) {
        TDVTableRow* row = GetItem(r);
        for (int c = index; c < index + count; ++c)
            if (TDVTableCellData* cell = row->GetCell(c)) CellToUndo(*cell, DVData);
        auto taken = TakeRange(*row, index, count);
        // Covered slots are filed as null entries. They keep the list at rows times count entries,
        // from which RestoreCols computes where a cell belongs.
        for (size_t k = taken.size(); k-- > 0;)
            record->Cells.emplace_back(static_cast<TDVTableCellData*>(taken[k].release()));
    }
}

void TDVTableRows::RestoreCols(int index, int count, std::vector<std::unique_ptr<TDVTableCellData>>& list) {
    const int rowCount = Count();
    // The length is the only link between list and grid: with 4 rows and 2 columns it must be 8,
    // or cells would land in the wrong rows.
    if (count < 0 || static_cast<int64_t>(list.size()) != int64_t{rowCount} * count)
        throw EDocViewError(dverr::UndoError);
    CheckBlock(*this, 0, index, rowCount, 0);
    CheckTableSize(rowCount, int64_t{ColCountOf(*this)} + count);
    // Each row's cells were filed from the last column to the first.
    for (int r = 0; r < rowCount; ++r) {
        TDVTableRow* row = GetItem(r);
        std::vector<std::unique_ptr<TDVTableCellData>> cells(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            // Entry k of row r is at r * count + k. With count 3, entries 3, 4 and 5 belong to row
            // 1 and go to its new columns 2, 1 and 0.
            auto& cell = list[static_cast<size_t>(r) * count + k];
            if (cell != nullptr) {
                cell->SetDataList(row);
                cell->MovingFromUndoList();
            }
            cells[static_cast<size_t>(count - 1 - k)] = std::move(cell);
        }
        InsertRange(*row, index, cells);
    }
    list.clear();
}

// Makes cells that are already back in their slots live again, linking them to their row. Cells
// without an undo owner were not in an undo list and are not told of a return.
void TDVTableRows::RestoreCellsFromUndo(int row, int col, int rowCount, int colCount) {
    CheckBlock(*this, row, col, rowCount, colCount);
    for (int r = row; r < row + rowCount; ++r) {
        TDVTableRow* rowObj = GetItem(r);
        for (int c = col; c < col + colCount; ++c)
            if (TDVTableCellData* cell = rowObj->GetCell(c)) {
                cell->SetDataList(rowObj);
                if (cell->UndoOwner() != nullptr) cell->MovingFromUndoList();
            }
    }
}

// ---------------------------------------------------------------------------
// Merging

bool TDVTableRows::NormalizeMergeSpans(int topRow, int leftCol, int& rowSpan, int& colSpan) const {
    // A corner outside the grid has nothing to merge; reading on would walk
    // rows that do not exist.
    if (topRow < 0 || topRow >= Count() || leftCol < 0 || leftCol >= GetItem(topRow)->Count()) return false;
    // With 5 rows, a top row of 3 and a span of 10, the span becomes 2.
    rowSpan = static_cast<int>(std::min<int64_t>(rowSpan, int64_t{Count()} - topRow));
    colSpan = static_cast<int>(std::min<int64_t>(colSpan, int64_t{GetItem(topRow)->Count()} - leftCol));
    // A single cell is a quiet refusal, while a span below 1 is an error by the caller and throws.
    if (rowSpan == 1 && colSpan == 1) return false;
    if (rowSpan < 1 || colSpan < 1) throw EDocViewError(kBadMergeParameters);
    const TDVTableCellData* cell = GetItem(topRow)->GetCell(leftCol);
    // False too when the corner is a covered slot, or when its cell already spans the rectangle in
    // both directions.
    return cell != nullptr && (cell->RowSpan < rowSpan || cell->ColSpan < colSpan);
}

// Checks without changing anything. The rectangle must contain whole cells only. The strict form
// also refuses a merge after which a row or column would have no cell starting in it: all of a 2
// by 2 table passes when lenient but not when strict.
bool TDVTableRows::CanMerge(int topRow, int leftCol, bool lenient, int rowSpan, int colSpan) const {
    if (!NormalizeMergeSpans(topRow, leftCol, rowSpan, colSpan)) return false;
    const int64_t bottom = int64_t{topRow} + rowSpan, right = int64_t{leftCol} + colSpan;
    int cells = 0;
    for (int r = topRow; r < bottom; ++r)
        for (int c = leftCol; c < right; ++c) {
            int mr = -1, mc = -1;
            const TDVTableCellData* cell = GetMainCell(r, c, mr, mc);
            // A merged cell that begins above or left of the rectangle, or runs past its bottom or
            // right edge, would be cut by the merge.
            if (cell == nullptr || mr < topRow || mc < leftCol || int64_t{mr} + cell->RowSpan > bottom ||
                int64_t{mc} + cell->ColSpan > right)
                return false;
            // A cell is counted at its own corner, so one covering four slots counts once.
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

// Merges after checking and returns whether it did. Note the order of the parameters: colSpan
// stands before rowSpan here, the other way round from CanMerge and DoMerge.
bool TDVTableRows::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowUndo, bool lenient,
                              bool setBestWidth) {
    // CanMerge cuts its own copies of the spans, so they are cut here as well; DoMergeRecorded
    // would throw on a rectangle reaching past the grid. Nothing to merge returns without a beep,
    // a refused merge beeps.
    if (!NormalizeMergeSpans(topRow, leftCol, rowSpan, colSpan)) return false;
    if (!CanMerge(topRow, leftCol, lenient, rowSpan, colSpan)) {
        ErrorBeep(DVData);
        return false;
    }
    TDVUndoMerge* record =
        allowUndo ? Record<TDVUndoMerge>(MakeUndoRecord(-1, TDVTableUndoKind::Merge)) : nullptr;
    DoMergeRecorded(topRow, leftCol, rowSpan, colSpan, setBestWidth, record);
    return true;
}

// Merges without the tests of CanMerge and without a record: the freed cells are gone for good.
// The caller must know that the rectangle cuts no merged cell.
void TDVTableRows::DoMerge(int topRow, int leftCol, int rowSpan, int colSpan, bool setBestWidth) {
    DoMergeRecorded(topRow, leftCol, rowSpan, colSpan, setBestWidth, nullptr);
}

// Repeats a merge with the width it had the first time, which is why the width is not computed
// again but written afterwards into both cell and record.
void TDVTableRows::RedoMerge(int topRow, int leftCol, int rowSpan, int colSpan, int32_t bestWidth,
                             TDVUndoMerge* record) {
    TDVTableCellData* main = CellAt(*this, topRow, leftCol);
    if (main == nullptr) throw EDocViewError(dverr::UndoError);
    DoMergeRecorded(topRow, leftCol, rowSpan, colSpan, false, record);
    main->BestWidth = bestWidth;
    if (record != nullptr) record->NewBestWidth = bestWidth;
}

// Does the merging for the three callers above. The contents of the other cells are appended to
// the top left cell row by row, left to right; the cells then go to the record or are freed,
// leaving null slots under the main cell.
void TDVTableRows::DoMergeRecorded(int topRow, int leftCol, int rowSpan, int colSpan, bool setBestWidth,
                                   TDVUndoMerge* record) {
    TDVTableCellData* main = CellAt(*this, topRow, leftCol);
    if (main == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    CheckBlock(*this, topRow, leftCol, rowSpan, colSpan);
    if (record != nullptr) {
        record->Row = topRow;
        record->Col = leftCol;
        record->OldColSpan = main->ColSpan;
        record->OldRowSpan = main->RowSpan;
        record->OldBestWidth = main->BestWidth;
        record->NewColSpan = colSpan;
        record->NewRowSpan = rowSpan;
        // The number of items the main cell had by itself. UndoMerge counts back to it to tell its
        // own contents from what the merge brought.
        record->OldItemCount = main->ItemListCount();
    }
    // The width is measured before the loop, while the other cells and their widths are still in
    // the grid.
    if (setBestWidth) main->BestWidth = Saturate32(GetRangeBestWidth(topRow, leftCol, rowSpan, colSpan));
    for (int r = topRow; r < topRow + rowSpan; ++r)
        for (int c = leftCol; c < leftCol + colSpan; ++c) {
            if (r == topRow && c == leftCol) continue;
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell == nullptr) continue;
            int given = 0;
            if (!HoldsOnlyEmptyText(*cell)) {
                const int before = main->ItemListCount();
                main->TakeItemsFrom(cell);
                // What the main cell gained is counted rather than taken from the source, so undo
                // moves back just that number of items. For an empty cell it stays 0.
                given = main->ItemListCount() - before;
            }
            if (record == nullptr) {
                GetItem(r)->Put(c, nullptr);
                continue;
            }
            CellToUndo(*cell, DVData);
            TDVUndoMergeItem item;
            item.Row = r;
            item.Col = c;
            item.ItemCount = given;
            item.Cell = GetItem(r)->TakeCell(c);
            record->Items.push_back(std::move(item));
        }
    main->ColSpan = colSpan;
    main->RowSpan = rowSpan;
    if (record != nullptr) record->NewBestWidth = main->BestWidth;
}

// Puts the cells back in reverse order, returning to each the items it gave, then restores spans
// and width of the main cell.
void TDVTableRows::UndoMerge(TDVUndoMerge& record) {
    TDVTableCellData* main = CellAt(*this, record.Row, record.Col);
    if (main == nullptr) throw EDocViewError(dverr::UndoError);
    // The slots must still be empty, as the merge left them; a cell there means that the table has
    // changed since. This is checked before the first change.
    for (const TDVUndoMergeItem& item : record.Items)
        if (item.Cell == nullptr || CellAt(*this, item.Row, item.Col) != nullptr) throw EDocViewError(dverr::UndoError);
    main->BestWidth = record.OldBestWidth;
    for (size_t i = record.Items.size(); i-- > 0;) {
        TDVUndoMergeItem& item = record.Items[i];
        TDVTableCellData* cell = item.Cell.get();
        GetItem(item.Row)->PutCell(item.Col, std::move(item.Cell));
        cell->MovingFromUndoList();
        // Items come off the end, so the last cell merged is served first. If the main cell had 2
        // items and two cells gave 3 and 1, its 6 items become 5 after the last cell and 2 after
        // the first. The minimum protects the main cell's own items.
        MoveTailItems(*main, std::min(item.ItemCount, main->ItemListCount() - record.OldItemCount), *cell);
    }
    record.Items.clear();
    // Items beyond the old count that no cell claimed are removed, so the main cell ends with no
    // more than it had.
    if (main->ItemListCount() > record.OldItemCount)
        main->DeleteItems(record.OldItemCount, main->ItemListCount() - record.OldItemCount);
    main->ColSpan = record.OldColSpan;
    main->RowSpan = record.OldRowSpan;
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
                // For index 2, a cell at column 1 spanning 2 columns ends at 3 and is widened;
                // with span 1 it ends at 2, just before the new columns, and stays.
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
        // copyIndex needs no shift, because a row's model cell is read before that row gets its
        // new slots. If the model slot is covered there is no source, and the row gets plain
        // cells.
        TDVTableCellData* source = copyIndex >= 0 ? GetItem(r)->GetCell(copyIndex) : nullptr;
        // The new cells span the source's rows, but stop before a row that a
        // widened cell already covers.
        int span = 1;
        // For a source spanning rows 0 to 2 with row 2 marked, the new cells span 2 rows and row 2
        // gets null slots through the marked branch.
        if (source != nullptr) {
            const int64_t end = std::min<int64_t>(int64_t{r} + source->RowSpan, rowCount);
            while (r + span < end && !noted[static_cast<size_t>(r + span)]) ++span;
            // The source shares its width with the new columns: 100 in one column with one column
            // added becomes 100 * 1 / 2 = 50.
            if (divideWidths)
                SetCellIntProperty(r, copyIndex, "BestWidth",
                                   Scale(source->BestWidth, source->ColSpan, int64_t{source->ColSpan} + count));
        }
        TDVTableRow* row = GetItem(r);
        int32_t styleNo = 0, paraNo = 0;
        if (source != nullptr) FirstStyles(*source, styleNo, paraNo);
        for (int i = 0; i < count; ++i) {
            if (auto* rec = Record<TDVUndoInsertTableCell>(MakeUndoRecord(-1, TDVTableUndoKind::InsertTableCell))) {
                rec->Row = r;
                rec->Col = index + i;
            }
            TDVTableCellData* cell = row->InsertCell(index + i);
            if (source != nullptr) {
                cell->AssignAttributes(*source, true, 1, source->ColSpan);
                ResetEmptyCellStyle(-1, r, index + i, styleNo, paraNo);
                SetSpan(r, index + i, false, span);
            }
        }
        // The rows below that the new cells span get null slots of the same number, so they grow
        // as much as row r.
        if (span > 1) InsertEmptySlots(r + 1, index, span - 1, count);
        r += span;
    }
}

// The counterpart of InsertColumns for rows. Here the new rows are first inserted with a cell in
// each slot, and the cells that turn out to be covered are taken away column by column.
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
    // The model row moves down with the insertion: copying row 1 while inserting 2 rows at 1 means
    // reading row 3 afterwards.
    if (copyIndex >= index) copyIndex += count;
    InsertRowsAt(index, count);
    int c = 0;
    while (c < colCount) {
        if (noted[static_cast<size_t>(c)]) {
            // The grown cell covers this column in all the new rows, so the cells just created
            // there must go.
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
                SetCellIntProperty(copyIndex, c, "BestHeight",
                                   Scale(source->BestHeight, source->RowSpan, int64_t{source->RowSpan} + count));
            int32_t styleNo = 0, paraNo = 0;
            FirstStyles(*source, styleNo, paraNo);
            for (int r = index; r < index + count; ++r) {
                // The new cells take the column span of the source but not its row span, since
                // each new row gets a cell of its own.
                GetItem(r)->GetCell(c)->AssignAttributes(*source, true, source->RowSpan, 1);
                ResetEmptyCellStyle(-1, r, c, styleNo, paraNo);
                // Spreading comes last, when the cell has its attributes: it frees the neighbours
                // to the right and sets the column span.
                if (span > 1) SpreadOverEmptyCells(r, c, span);
            }
        }
        c += span;
    }
}

// Deletes rows in a fixed order: split cells that reach out below, shorten cells that reach in
// from above, then remove the rows. Removing them first would take away cells that still cover
// rows below.
void TDVTableRows::DeleteRows(int index, int count, bool divideHeights) {
    const int rowCount = Count();
    if (index < 0 || index >= rowCount || count < 1 || (index == 0 && count > rowCount))
        throw EDocViewError(dverr::InvalidRowCol);
    // Starting after row 0, a count past the end is cut: row 7 of 10 with count 5 deletes 3 rows.
    // From row 0 such a count has already thrown.
    count = std::min(count, rowCount - index);
    const int end = index + count;
    const int colCount = ColCountOf(*this);
    // Cells starting inside the range and reaching below keep their part
    // below it.
    for (int r = index; r < end; ++r)
        for (int c = 0; c < colCount; ++c) {
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            // The part below the range becomes a cell of its own in row end, while the original
            // goes away with its row. Its best height is left undivided, so it is recorded as it
            // was.
            if (cell != nullptr && int64_t{r} + cell->RowSpan > end) SplitCellHorz(r, c, false, end);
        }
    // Cells from above reaching into the range shrink.
    for (int r = 0; r < index; ++r)
        for (int c = 0; c < colCount; ++c) {
            TDVTableCellData* cell = GetItem(r)->GetCell(c);
            if (cell == nullptr || int64_t{r} + cell->RowSpan <= index) continue;
            // Deleting rows 2 and 3, a cell at row 1 spanning 4 rows reaches below the range and
            // keeps 4 - 2 = 2; one spanning 2 rows ends inside it and keeps 2 - 1 = 1.
            const int32_t span = int64_t{r} + cell->RowSpan > end ? cell->RowSpan - count : index - r;
            // The height is scaled before SetSpan because it needs the old span as divisor: 100
            // over 4 rows becomes 50 over 2.
            if (divideHeights) SetCellIntProperty(r, c, "BestHeight", Scale(cell->BestHeight, span, cell->RowSpan));
            SetSpan(r, c, false, span);
        }
    auto* rec = Record<TDVUndoDeleteRows>(MakeUndoRecord(-1, TDVTableUndoKind::DeleteRows));
    MoveRowsToUndo(-1, index, rec, count);
}

// The same order as in DeleteRows, across columns: split at the right edge, narrow the cells from
// the left, then take the columns out.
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
            // Deleting columns 2 and 3, a cell at column 0 spanning 5 keeps 5 - 2 = 3, and one
            // spanning 3 keeps the 2 columns before the range.
            const int32_t span = int64_t{c} + cell->ColSpan > end ? cell->ColSpan - count : index - c;
            if (divideWidths) SetCellIntProperty(r, c, "BestWidth", Scale(cell->BestWidth, span, cell->ColSpan));
            SetSpan(r, c, true, span);
        }
    // The record is requested after the splits and span changes, which have filed their own. If it
    // is null, MoveColsToUndo frees the columns instead of keeping them.
    auto* rec = Record<TDVUndoDeleteCols>(MakeUndoRecord(-1, TDVTableUndoKind::DeleteCols));
    MoveColsToUndo(-1, index, rec, count);
}

}  // namespace richtext
