// The table's changes as the editor makes them: the change bracket of the
// structural operations, the property setters and the changes by name
// (recorded as undo steps while the table lies in editing data, stored
// directly otherwise), clearing the selected cells and the way from a cell
// to its neighbours.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableUndo.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

namespace {

// The undo step kind of the table's changes.
constexpr uint8_t kTableUndoKind = 13;

// Works for any holder, null included: dynamic_cast yields null both for a null pointer and for
// data that is not formatted, and the platform's own beep sounds instead.
void TableBeep(TCustomDVData* data) {
    if (auto* f = dynamic_cast<TCustomDVFormattedData*>(data)) f->Beep();
    else platform::Beep();
}

// Ends the group mode an operation switched on, whatever way it is left;
// a step that recorded nothing goes.
class TGroupModeScope {
public:
    // A null editor makes the whole scope a no-op, so callers need no separate branch for changes
    // that are not recorded.
    explicit TGroupModeScope(TDVEditDVData* editor) : editor_(editor) {
        if (editor_ != nullptr) editor_->SetUndoGroupMode(true);
    }
    ~TGroupModeScope() {
        if (editor_ == nullptr) return;
        // Group mode ends first, because the call after it spares an empty last step while the
        // list is still grouped.
        editor_->SetUndoGroupMode(false);
        editor_->UndoList().RemoveEmptyLastUnlessGrouped();
    }
    // A copy would end the group mode a second time, in the middle of the step still being
    // recorded.
    TGroupModeScope(const TGroupModeScope&) = delete;
    TGroupModeScope& operator=(const TGroupModeScope&) = delete;

private:
    TDVEditDVData* editor_;
};

// Holds a counter one higher for as long as the scope lives. The destructor lowers it again on a
// normal return, an early return and an exception alike, so a failing operation cannot leave the
// table marked busy.
class TCounterScope {
public:
    explicit TCounterScope(int& counter) : counter_(counter) { ++counter_; }
    ~TCounterScope() { --counter_; }
    TCounterScope(const TCounterScope&) = delete;
    TCounterScope& operator=(const TCounterScope&) = delete;

private:
    int& counter_;
};

// The editor's undo list as it stands, to tell whether a step was recorded.
struct TUndoMark {
    // Records is computed from Last, which works because members are initialised in the order they
    // are declared: Count, Last, Records. Keep that order when changing the struct.
    explicit TUndoMark(TDVEditDVData& editor)
        : Count(editor.UndoList().Count()), Last(editor.UndoList().Last()),
          Records(Last != nullptr ? Last->Count() : 0) {}
    // All three values are compared. A new last step shows in Last even if Count happens to stay
    // the same, and a record joining the step that was already last shows in Records alone.
    bool operator==(const TUndoMark&) const = default;
    int Count;
    // Compared by address and read just once, in the constructor. A mark taken before an operation
    // may outlive the step it points to, so do not dereference this later.
    const TDVUndoInfos* Last;
    int Records;
};

// The editor hears of a recorded change (or of any change when it records
// nothing): modified, the redo list emptied, its change event.
void ReportChange(TDVEditDVData& editor, const TUndoMark& before) {
    // A fresh mark is taken and compared with the one from before the operation. With a Limit of 0
    // no step can serve as evidence, so the change is reported in every case.
    if (editor.UndoList().Limit == 0 || !(TUndoMark(editor) == before)) editor.Change(true);
}

// The undo records keep a clone of their own, so replacing the picture in the table or cell
// afterwards does not touch what undo will bring back. Null stays null and stands for no picture.
std::unique_ptr<platform::TGraphic> CopyOf(const platform::TGraphic* g) {
    return g != nullptr ? g->Clone() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Where changes are recorded

TDVEditDVData* TDVTableItemInfo::RecordingEditor() const {
    // Null means "store directly, record nothing". That is the answer while recording is switched
    // off, while the table is not attached, and when the data holding it is not an editor.
    if (rows_->NoRecording > 0 || (State & kStateAttached) == 0) return nullptr;
    return dynamic_cast<TDVEditDVData*>(HoldingData());
}

// Gives the table's index in the data that holds it, or -1 if it is not attached or not found. The
// cached number is a hint and is checked against the actual item before use, since items inserted
// or deleted before the table shift it.
int TDVTableItemInfo::ItemNoInHolder() const {
    TCustomDVData* holder = HoldingData();
    if (holder == nullptr || (State & kStateAttached) == 0) return -1;
    if (itemNoCache_ >= 0 && itemNoCache_ < holder->ItemListCount() && holder->GetItem(itemNoCache_) == this)
        return itemNoCache_;
    // The search result is stored even when it is -1; the next call then fails the check above and
    // searches again.
    itemNoCache_ = holder->IndexOfItem(this);
    return itemNoCache_;
}

// An editor can refuse changes; a table without a holder, or held by data that is not an editor,
// can be changed freely.
bool TDVTableItemInfo::CanChangeTable() {
    auto* editor = dynamic_cast<TDVEditDVData*>(HoldingData());
    return editor == nullptr || editor->CanChange();
}

// Brings everything that refers to cells by number back into line after rows or columns came or
// went. It runs once the operation is complete, and before the editor is told of the new size.
void TDVTableItemInfo::GridChanged() {
    Changed();
    const int64_t rowCount = RowCount(), colCount = ColCount();
    // The selection is a start cell plus signed offsets, so both corners are tested. With 5 rows,
    // a start row of 3 and an offset of 2 the far corner is row 5, which no longer exists, and the
    // whole selection is dropped rather than trimmed.
    if ((State & kStateCellsSelected) != 0) {
        const int64_t r1 = SelStartRow, c1 = SelStartCol;
        const int64_t r2 = r1 + SelRowOffs, c2 = c1 + SelColOffs;
        auto inside = [](int64_t v, int64_t n) { return v >= 0 && v < n; };
        if (!inside(r1, rowCount) || !inside(r2, rowCount) || !inside(c1, colCount) || !inside(c2, colCount))
            DeselectCells();
    }
    // The cell last hit and the cell last clicked do not outlive their slots.
    auto dropOutside = [rowCount, colCount](int& row, int& col) {
        // Row and column are reset together, so a pair is either a slot inside the grid or (-1,
        // -1), with no half-valid state.
        if (row < 0 || row >= rowCount || col < 0 || col >= colCount) row = col = -1;
    };
    dropOutside(HitRow, HitCol);
    dropOutside(ClickedRow, ClickedCol);
    // Between the records of one step a row may be shorter than the first.
    if (FocusedRow < 0 || FocusedRow >= rowCount || FocusedCol < 0 ||
        FocusedCol >= rows_->GetItem(FocusedRow)->Count() || rows_->GetItem(FocusedRow)->GetCell(FocusedCol) == nullptr)
        ClearInnerFocus();
}

// ---------------------------------------------------------------------------
// Brackets

void TDVTableItemInfo::RunStructuralChange(const std::function<void()>& op) {
    // An operation started from within another one is refused with a beep and op never runs.
    // Callers that report success must therefore start from a result of false and set it inside
    // op, as MergeCells and ClearSelectedCells do.
    if (structureBusy_ > 0) {
        TableBeep(HoldingData());
        return;
    }
    // Counted as busy from here on, before the cell editor closes, so that anything closing it
    // sets off cannot start a second structural change.
    TCounterScope busy(structureBusy_);
    // The open cell editor closes first: its steps go over as a step of
    // their own, the cell gets its items back.
    CloseInplaceEditor();
    // Asked for after the cell editor has closed, so that the item number and the undo mark below
    // describe the document as op will find it.
    TDVEditDVData* editor = RecordingEditor();
    const int itemNo = ItemNoInHolder();
    const bool laidOut = editor != nullptr && itemNo >= 0 && editor->DrawLines.Count() > 0;
    // Announced before op, while the table still has its old size; ItemSizeChanged is the matching
    // call after it. Both are left out when the editor has no lines laid out.
    if (laidOut) editor->ItemSizeChanging(itemNo);
    TDVEditDVData* recording = nullptr;
    std::optional<TUndoMark> before;
    if (editor != nullptr && itemNo >= 0) {
        // Taken after the cell editor's steps went over and before the new sequence begins, so the
        // comparison at the end sees this operation's records and nothing else.
        before.emplace(*editor);
        editor->BeginUndoSequence(kTableUndoKind, true);
        recording = editor;
    }
    {
        // The inner block ends the group mode before ReportChange looks at the undo list. By then
        // an empty step has been removed, and an operation that recorded nothing compares as
        // unchanged.
        TGroupModeScope group(recording);
        op();
    }
    GridChanged();
    if (laidOut) editor->ItemSizeChanged(itemNo);
    if (recording != nullptr) ReportChange(*recording, *before);
}

// The bracket for property changes, the counterpart of RunStructuralChange. The cell editor stays
// open and is placed anew afterwards, and op gets either the editor with a valid item number or
// null with -1, so it needs to test the editor alone.
void TDVTableItemInfo::RunRecordedStep(const std::function<void(TDVEditDVData* editor, int itemNo)>& op) {
    // Must be asked before recording is switched off below, because RecordingEditor answers null
    // while NoRecording is above zero.
    TDVEditDVData* editor = RecordingEditor();
    const int itemNo = editor != nullptr ? ItemNoInHolder() : -1;
    if (itemNo < 0) editor = nullptr;
    // Setting a property never records on its own, nor does anything the
    // setting reaches; put back however op ends.
    TDVTableRecordingOff off(*rows_);
    // Without an editor to record in there is no undo step and no size notice; op writes the value
    // straight into the table.
    if (editor == nullptr) {
        op(nullptr, -1);
        Changed();
        PlaceInplaceEditor();
        return;
    }
    // A cell editor's steps come before the table's.
    HandOverEditorUndo();
    const bool laidOut = editor->DrawLines.Count() > 0;
    if (laidOut) editor->ItemSizeChanging(itemNo);
    // Marked after the cell editor's steps were handed over, so they are not mistaken for a change
    // made by op.
    const TUndoMark before(*editor);
    editor->BeginUndoSequence(kTableUndoKind, true);
    {
        TGroupModeScope group(editor);
        op(editor, itemNo);
    }
    Changed();
    // An editor with laid out lines learns of the new size here. One without lines is just
    // invalidated, matching the ItemSizeChanging call that was skipped above.
    if (laidOut) editor->ItemSizeChanged(itemNo);
    else editor->Invalidate();
    // Comes after the size notice, so the open cell editor is placed according to the table as it
    // now stands.
    PlaceInplaceEditor();
    ReportChange(*editor, before);
}

// ---------------------------------------------------------------------------
// Rows, columns and merges

void TDVTableItemInfo::InsertCols(int index, int count, int copyIndex, bool select) {
    // Arguments are checked before the bracket opens, so a wrong call throws without closing the
    // cell editor or starting an undo step. An index equal to the column count is valid and
    // appends; copyIndex may be -1 but otherwise has to name an existing column.
    const int colCount = ColCount();
    if (index < 0 || index > colCount || copyIndex < -1 || copyIndex >= colCount || count < 0)
        throw EDocViewError(dverr::InvalidRowCol);
    RunStructuralChange([&] {
        rows_->InsertColumns(index, count, copyIndex, false);
        // The last two arguments are offsets from the start cell, hence the minus one. Inserting 2
        // columns at index 3 in a table of 4 rows selects from (0, 3) with offsets 3 and 1: rows 0
        // to 3, columns 3 and 4.
        if (select && count > 0 && RowCount() > 0) SelectCells(0, index, RowCount() - 1, count - 1);
    });
}

void TDVTableItemInfo::InsertRows(int index, int count, int copyIndex, bool select) {
    const int rowCount = RowCount();
    if (index < 0 || index > rowCount || copyIndex < -1 || copyIndex >= rowCount || count < 0)
        throw EDocViewError(dverr::InvalidRowCol);
    RunStructuralChange([&] {
        rows_->InsertRows(index, count, false, copyIndex);
        // The mirror of the column case: the selection starts at the first new row and spans the
        // full width. It is skipped when nothing was inserted or the table has no columns.
        if (select && count > 0 && ColCount() > 0) SelectCells(index, 0, count - 1, ColCount() - 1);
    });
}

void TDVTableItemInfo::DeleteCols(int index, int count, bool divideWidths) {
    const int colCount = ColCount();
    if (index < 0 || index >= colCount || count < 1 || (index == 0 && count > colCount))
        throw EDocViewError(dverr::InvalidRowCol);
    // Read before the change, because RunStructuralChange closes the cell editor and the edited
    // place would be lost.
    const int editedRow = EditedRow(), editedCol = EditedCol();
    RunStructuralChange([&] {
        // The selection goes first, since its numbers would refer to other cells once the columns
        // have moved.
        DeselectCells();
        rows_->DeleteColumns(index, count, divideWidths);
    });
    // Editing goes on in the cell now at the edited place.
    if (editedRow >= 0 && RowCount() > 0 && ColCount() > 0 && (Options & dvtoEditing) != 0) {
        // An edited column behind the deleted range moves left by count: with columns 1 and 2
        // deleted, column 5 becomes 3. One inside the range keeps its number and so lands on what
        // moved into its place. The sum is made in 64 bits because count is not limited when index
        // is above 0.
        int col = int64_t{editedCol} >= int64_t{index} + count ? editedCol - count : editedCol;
        col = std::clamp(col, 0, ColCount() - 1);
        int mainRow = -1, mainCol = -1;
        // The slot may be covered by a merged cell that starts elsewhere; editing is then opened
        // in that cell, at its own row and column.
        if (rows_->GetMainCell(std::min(editedRow, RowCount() - 1), col, mainRow, mainCol) != nullptr)
            EditCell(mainRow, mainCol, -1, 0, true);
    }
}

void TDVTableItemInfo::DeleteRows(int index, int count, bool divideHeights) {
    const int rowCount = RowCount();
    if (index < 0 || index >= rowCount || count < 1 || (index == 0 && count > rowCount))
        throw EDocViewError(dverr::InvalidRowCol);
    // As with columns, the edited place has to be noted before the bracket closes the cell editor.
    const int editedRow = EditedRow(), editedCol = EditedCol();
    RunStructuralChange([&] {
        DeselectCells();
        rows_->DeleteRows(index, count, divideHeights);
    });
    if (editedRow >= 0 && RowCount() > 0 && (Options & dvtoEditing) != 0) {
        // With rows 2 to 4 deleted, an edited row 6 becomes 3, while an edited row 3 stays 3 and
        // is then clamped to the last row left.
        int row = int64_t{editedRow} >= int64_t{index} + count ? editedRow - count : editedRow;
        row = std::clamp(row, 0, RowCount() - 1);
        int mainRow = -1, mainCol = -1;
        if (rows_->GetMainCell(row, std::min(editedCol, ColCount() - 1), mainRow, mainCol) != nullptr)
            EditCell(mainRow, mainCol, -1, 0, true);
    }
}

// A row is empty when no cell starts in it, that is, when its slots are all null because cells
// from above cover them. The recorded and the unrecorded path are meant to end in the same grid.
void TDVTableItemInfo::DeleteEmptyRows() {
    TDVTableRows& rows = *rows_;
    auto isEmpty = [&rows](int i) {
        const TDVTableRow* row = rows.GetItem(i);
        for (int c = 0; c < row->Count(); ++c)
            if (row->GetCell(c) != nullptr) return false;
        return true;
    };
    bool any = false;
    // Looking first keeps a table without empty rows untouched: the cell editor stays open and no
    // undo step is begun.
    for (int r = 0; r < rows.Count() && !any; ++r) any = isEmpty(r);
    if (!any) return;
    RunStructuralChange([&] {
        if (rows.RecordsUndo()) {
            // Recorded, each run of empty rows goes through the row deletion,
            // from the last run to the first.
            int r = rows.Count() - 1;
            // Working upwards keeps the numbers of the rows still to be looked at valid. With rows
            // 2, 3 and 6 empty the calls are DeleteRows(6, 1) and then DeleteRows(2, 2).
            while (r >= 0) {
                if (!isEmpty(r)) {
                    --r;
                    continue;
                }
                int first = r;
                while (first > 0 && isEmpty(first - 1)) --first;
                rows.DeleteRows(first, r - first + 1, false);
                r = first - 1;
            }
            return;
        }
        // The result of deleting each row in which no cell starts, from the
        // last to the first, made in one pass: such a row starts no cell, so
        // nothing is split, and every cell spanning into it loses one row.
        const int rowCount = rows.Count();
        // A running total: entry r is the number of empty rows above row r, so the empty rows in
        // any range are the difference of two entries. With rows 1 and 2 of 4 empty it holds 0, 0,
        // 1, 2, 2.
        std::vector<int> emptyBefore(static_cast<size_t>(rowCount) + 1, 0);
        for (int r = 0; r < rowCount; ++r)
            emptyBefore[static_cast<size_t>(r) + 1] = emptyBefore[static_cast<size_t>(r)] + (isEmpty(r) ? 1 : 0);
        for (int r = 0; r < rowCount; ++r) {
            TDVTableRow* row = rows.GetItem(r);
            for (int c = 0; c < row->Count(); ++c) {
                TDVTableCellData* cell = row->GetCell(c);
                if (cell == nullptr) continue;
                // The end is capped at the row count, as it is used as an index into the totals; a
                // span reaching past the last row would otherwise read beyond them.
                const int64_t end = std::min<int64_t>(int64_t{r} + cell->RowSpan, rowCount);
                // In the example above a cell in row 0 with RowSpan 3 ends at 3, loses 2 - 0 = 2
                // and is left with RowSpan 1.
                cell->RowSpan -= emptyBefore[static_cast<size_t>(end)] - emptyBefore[static_cast<size_t>(r)];
            }
        }
        // Kept rows move to the front in their old order. Because kept never exceeds r, an
        // exchange does not disturb a row still to be visited, and the totals, counted by old row
        // numbers, stay right for the rest of the loop.
        int kept = 0;
        for (int r = 0; r < rowCount; ++r)
            if (emptyBefore[static_cast<size_t>(r) + 1] == emptyBefore[static_cast<size_t>(r)])
                rows.Exchange(kept++, r);
        // The empty rows have now gathered at the end and are deleted from the last one back. In
        // the example rows 0 and 3 are kept as 0 and 1, and rows 3 and 2 are deleted.
        for (int r = rowCount - 1; r >= kept; --r) rows.Delete(r);
    });
}

bool TDVTableItemInfo::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan) {
    if (topRow < 0 || topRow >= RowCount() || leftCol < 0 || leftCol >= ColCount())
        throw EDocViewError(dverr::InvalidRowCol);
    // Stays false if the bracket refuses to run, so a refused call reads as "not merged".
    bool merged = false;
    RunStructuralChange([&] { merged = rows_->MergeCells(topRow, leftCol, colSpan, rowSpan, true, false, true); });
    return merged;
}

// ---------------------------------------------------------------------------
// Selected cells

void TDVTableItemInfo::GetSelectedCells(std::vector<int>& rows, std::vector<int>& cols) const {
    rows.clear();
    cols.clear();
    int top = 0, left = 0, rowCount = 0, colCount = 0;
    if (!GetNormalizedSelectionBounds(top, left, rowCount, colCount)) return;
    for (int r = top; r < top + rowCount; ++r)
        for (int c = left; c < left + colCount; ++c) {
            if (rows_->GetItem(r)->GetCell(c) != nullptr) {
                rows.push_back(r);
                cols.push_back(c);
                continue;
            }
            // A merged cell reaching in from above or from the left is
            // selected too: it is taken once, at the first slot of the
            // rectangle it covers, which lies in its top row or left column.
            if (r != top && c != left) continue;
            int mr = -1, mc = -1;
            // A cell starting inside the rectangle is collected at its own slot, so the slots it
            // covers must not add it again.
            if (rows_->GetMainCell(r, c, mr, mc) == nullptr || (mr >= top && mc >= left)) continue;
            // Take a selection starting at (2, 1) and a cell starting at (1, 1) that covers rows 1
            // to 3 and columns 1 to 2. Slot (2, 1) equals (max(1, 2), max(1, 1)) and adds the
            // cell; slot (2, 2) does not match and is passed over.
            if (r == std::max(mr, top) && c == std::max(mc, left)) {
                rows.push_back(mr);
                cols.push_back(mc);
            }
        }
}

bool TDVTableItemInfo::ClearSelectedCells() {
    if (!CanChangeTable()) return false;
    std::vector<int> rows, cols, clearRows, clearCols;
    GetSelectedCells(rows, cols);
    // Cells that refuse to lose their content are left out here, before any step begins. If none
    // remain, the table is not touched and the result is false.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows_->GetItem(rows[i])->GetCell(cols[i])->CanDeleteContent()) {
            clearRows.push_back(rows[i]);
            clearCols.push_back(cols[i]);
        }
    if (clearRows.empty()) return false;
    bool done = false;
    RunStructuralChange([&] {
        auto* record = static_cast<TDVUndoCellsClear*>(rows_->MakeUndoRecord(-1, TDVTableUndoKind::CellsClear));
        rows_->ClearCells(clearRows, clearCols, record);
        // Set inside the bracket, so a change that was refused because another is running returns
        // false.
        done = true;
    });
    return done;
}

// Empties the selected cells and opens the first of them for the text about to be typed. Null
// means the typing cannot go on there. The conditions are tested before anything is cleared, but a
// failure to open the cell afterwards also gives null, with the cells already cleared.
TDVTableInplaceEdit* TDVTableItemInfo::ClearSelectedCellsForTyping() {
    int top = 0, left = 0, rowCount = 0, colCount = 0, row = -1, col = -1;
    if (!GetNormalizedSelectionBounds(top, left, rowCount, colCount)) return nullptr;
    // GetMainCell also settles which cell to open: if the selection's top left slot is covered by
    // a merged cell, row and col become the place where that cell starts.
    if ((Options & dvtoEditing) == 0 || !IsEditable() || !rows_->RecordsUndo() ||
        rows_->GetMainCell(top, left, row, col) == nullptr)
        return nullptr;
    if (!ClearSelectedCells()) return nullptr;
    int editedRow = -1, editedCol = -1;
    // Success is not taken on trust: the cell now being edited has to be the one asked for,
    // otherwise the typed text would go into another cell.
    if (!StartCellEditing(row, col, true, false, true, false) || !GetEditedCell(editedRow, editedCol) ||
        editedRow != row || editedCol != col)
        return nullptr;
    return InplaceEditor();
}

// Drops the selection of cells as well as any selection within the cells' own documents.
void TDVTableItemInfo::ClearInnerSelection() {
    DeselectCells();
    for (TCustomDVData* cell : SubDocumentsOf(this, nullptr))
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(cell)) f->Deselect(nullptr, false);
}

// ---------------------------------------------------------------------------
// Neighbours

TDVTableCellData* TDVTableItemInfo::FindNeighbourCell(int row, int col, int direction, int& newRow,
                                                      int& newCol) const {
    // Set first, so the early exits below leave (-1, -1) behind along with the null result.
    newRow = newCol = -1;
    const int rowCount = RowCount(), colCount = ColCount();
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount) return nullptr;
    // The start has to be a slot where a cell begins; a slot covered by a merged cell has no
    // neighbours of its own.
    const TDVTableCellData* cell = rows_->GetItem(row)->GetCell(col);
    if (cell == nullptr) return nullptr;
    // Slots are numbered row by row in 64 bits, so the product of rows and columns cannot
    // overflow.
    const int64_t slots = int64_t{rowCount} * colCount;
    auto step = [&](int64_t from, int delta) -> TDVTableCellData* {
        // Empty slots are stepped over, and running off either end gives null. With 3 columns,
        // going back from (1, 0) starts at slot 3 and looks at slot 2 first, which is (0, 2).
        for (int64_t s = from + delta; s >= 0 && s < slots; s += delta) {
            const int r = static_cast<int>(s / colCount), c = static_cast<int>(s % colCount);
            if (TDVTableCellData* found = rows_->GetItem(r)->GetCell(c)) {
                newRow = r;
                newCol = c;
                return found;
            }
        }
        return nullptr;
    };
    const int64_t here = int64_t{row} * colCount + col;
    switch (direction) {
    // Left and right walk the cells in reading order, as Tab does: with
    // merged cells the cell beside may begin in a row above (going there
    // would skip or repeat cells), and a cell spanning down to the last row
    // is not the last one while cells of that row follow it. Every cell is
    // reached once; only the first and the last have no neighbour.
    case 0:
    case 7: return step(here, -1);
    case 2:
    case 6: return step(here, 1);
    case 1:
        // The slot above may belong to a merged cell, so the neighbour is the cell covering it and
        // may start further up or to the left.
        return row == 0 ? nullptr : rows_->GetMainCell(row - 1, col, newRow, newCol);
    case 3: {
        // Down starts below the cell's whole height: a cell in row 1 with RowSpan 2 has its
        // neighbour in row 3, not in row 2, which it covers itself.
        const int64_t below = int64_t{row} + cell->RowSpan;
        if (below >= rowCount) return nullptr;
        return rows_->GetMainCell(static_cast<int>(below), col, newRow, newCol);
    }
    default: return nullptr;
    }
}

// Finds a cell by its address, and returns false with (-1, -1) if it has no place in this grid.
bool TDVTableItemInfo::GetCellPosition(const TDVTableCellData* cell, int& row, int& col) const {
    row = col = -1;
    if (cell == nullptr) return false;
    const TDVTableRow* owner = cell->Row();
    // A cell can still name a row without standing in this table: the row may belong to another
    // table's rows, or the cell may have an undo owner. Both count as not found.
    if (owner == nullptr || owner->Rows() != rows_.get() || cell->UndoOwner() != nullptr) return false;
    for (int r = 0; r < rows_->Count(); ++r) {
        if (rows_->GetItem(r) != owner) continue;
        for (int c = 0; c < owner->Count(); ++c)
            if (owner->GetCell(c) == cell) {
                row = r;
                col = c;
                return true;
            }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Changes by name

bool TDVTableItemInfo::ChangeTableIntProperty(const std::string& name, int32_t value, bool affectsWidth,
                                              bool requiresReformat) {
    int32_t old = 0;
    // The read serves as a test for the name; the old value is not used. An unknown name returns
    // false before the bracket opens, so no step is begun for it.
    if (!ReadIntProperty(name, old)) return false;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        // While recording, the editor makes the change and keeps the record for undo; otherwise
        // the value goes through WriteIntProperty, which also limits it to its range.
        if (editor != nullptr)
            editor->Do_ModifyItemIntProperty(itemNo, nullptr, std::make_unique<TDVUndoModifyItemIntProperty>(),
                                             affectsWidth, requiresReformat, value, name);
        else
            WriteIntProperty(name, value);
    });
    return true;
}

bool TDVTableItemInfo::ChangeTableStrProperty(const std::string& name, const std::string& value) {
    std::string old;
    if (!ReadStrProperty(name, old)) return false;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        if (editor != nullptr)
            editor->Do_ModifyItemStrProperty(itemNo, nullptr, std::make_unique<TDVUndoModifyItemStrProperty>(), value,
                                             name);
        else
            WriteStrProperty(name, value);
    });
    return true;
}

bool TDVTableItemInfo::ChangeCellIntProperty(int row, int col, const std::string& name, int32_t value,
                                             bool affectsWidth, bool requiresReformat) {
    TDVTableCellData* cell = GetCell(row, col);
    // A wrong place throws, whereas an unknown name merely returns false: the first is a caller's
    // error, the second an answer.
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    int32_t old = 0;
    if (!cell->ReadIntProperty(name, old)) return false;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        if (editor == nullptr) {
            cell->WriteIntProperty(name, value);
            return;
        }
        auto record = std::make_unique<TDVUndoModifyCellIntProperty>();
        // The record names the cell by row and column, which tells undo that the value belongs to
        // a cell and not to the table itself.
        record->Row = row;
        record->Col = col;
        editor->Do_ModifyItemIntProperty(itemNo, cell, std::move(record), affectsWidth, requiresReformat, value, name);
    });
    return true;
}

bool TDVTableItemInfo::ChangeCellStrProperty(int row, int col, const std::string& name, const std::string& value) {
    TDVTableCellData* cell = GetCell(row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    std::string old;
    if (!cell->ReadStrProperty(name, old)) return false;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        if (editor == nullptr) {
            cell->WriteStrProperty(name, value);
            return;
        }
        auto record = std::make_unique<TDVUndoModifyCellStrProperty>();
        record->Row = row;
        record->Col = col;
        editor->Do_ModifyItemStrProperty(itemNo, cell, std::move(record), value, name);
    });
    return true;
}

// Takes over the look of another cell as one undo step. The recorded part comes first, since it
// has to keep the old values; the plain assignment at the end then runs in both cases.
void TDVTableItemInfo::AssignCellAttributes(int row, int col, const TDVTableCellData& source) {
    TDVTableCellData* cell = GetCell(row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    // Assigning a cell to itself would change nothing, so it does not open a step.
    if (cell == &source) return;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        if (editor != nullptr) {
            if (TDVUndoList* list = editor->GetUndoList()) {
                // Pictures are not compared. If either cell has one the old picture is kept, and a
                // null Picture records that there was none; if neither has one, no record is
                // needed.
                if (cell->GetBackgroundImage() != nullptr || source.GetBackgroundImage() != nullptr) {
                    auto record = std::make_unique<TDVUndoModifyBackgroundImage>();
                    record->ItemNo = itemNo;
                    record->Row = row;
                    record->Col = col;
                    record->Picture = CopyOf(cell->GetBackgroundImage());
                    list->AddInfo(std::move(record));
                }
                const TDVBooleanRect& v = cell->VisibleBorders;
                // Borders are recorded by hand, as they have no property name, and only when they
                // differ.
                if (!v.IsEqualRecord(source.VisibleBorders))
                    list->AddInfo(TDVUndoModifyVisibleBorders::Keeping(itemNo, row, col, v));
            }
            // These are the string names a cell knows in ReadStrProperty. The source is read
            // through the same names, so a name missing there would leave value empty.
            for (const char* name : {"BackgroundImageFileName", "Hint"}) {
                std::string value;
                source.ReadStrProperty(name, value);
                auto record = std::make_unique<TDVUndoModifyCellStrProperty>();
                record->Row = row;
                record->Col = col;
                editor->Do_ModifyItemStrProperty(itemNo, cell, std::move(record), value, name);
            }
            TDVIntPropertyList props;
            // The names are those of CellIntFields plus BackgroundStyle. A property added to the
            // cells needs its name here too if its old value is to be recorded. They go over as
            // one list and so share a single record.
            for (const char* name :
                 {"Color", "BorderColor", "BorderLightColor", "VAlign", "BackgroundStyle", "BestWidth", "BestHeight"}) {
                TDVIntProperty p;
                p.Name = name;
                source.ReadIntProperty(name, p.Value);
                props.push_back(p);
            }
            auto record = std::make_unique<TDVUndoModifyCellIntProperties>();
            record->Row = row;
            record->Col = col;
            editor->Do_ModifyItemIntProperties(itemNo, cell, std::move(record), true, true, props);
        }
        // Brings over what was recorded above without being changed, the picture and the borders;
        // with no editor it does the whole work.
        cell->AssignAttributes(source, false, 1, 1);
        cell->BestWidth = source.BestWidth;
        cell->BestHeight = source.BestHeight;
    });
}

// ---------------------------------------------------------------------------
// Setters

void TDVTableItemInfo::SetBestWidth(TDVHTMLLength value) { ChangeTableIntProperty("BestWidth", value); }
// The setters pass on a name that has to match an entry of TableIntFields exactly; a misspelt one
// would make the setter do nothing, since its result is dropped. Colours and border styles pass
// false twice, as they alter neither the width nor the layout.
void TDVTableItemInfo::SetBorderColor(TColor value) { ChangeTableIntProperty("BorderColor", value, false, false); }
void TDVTableItemInfo::SetBorderHSpacing(int32_t value) { ChangeTableIntProperty("BorderHSpacing", value); }
void TDVTableItemInfo::SetBorderLightColor(TColor value) {
    ChangeTableIntProperty("BorderLightColor", value, false, false);
}
void TDVTableItemInfo::SetBorderVSpacing(int32_t value) { ChangeTableIntProperty("BorderVSpacing", value); }
void TDVTableItemInfo::SetBorderWidth(int32_t value) { ChangeTableIntProperty("BorderWidth", value); }
void TDVTableItemInfo::SetCellBorderColor(TColor value) {
    ChangeTableIntProperty("CellBorderColor", value, false, false);
}
void TDVTableItemInfo::SetCellBorderLightColor(TColor value) {
    ChangeTableIntProperty("CellBorderLightColor", value, false, false);
}
void TDVTableItemInfo::SetCellBorderWidth(int32_t value) { ChangeTableIntProperty("CellBorderWidth", value); }
void TDVTableItemInfo::SetCellHSpacing(int32_t value) { ChangeTableIntProperty("CellHSpacing", value); }
void TDVTableItemInfo::SetCellVSpacing(int32_t value) { ChangeTableIntProperty("CellVSpacing", value); }
void TDVTableItemInfo::SetHeadingRowCount(int32_t value) { ChangeTableIntProperty("HeadingRowCount", value); }
void TDVTableItemInfo::SetHRuleColor(TColor value) { ChangeTableIntProperty("HRuleColor", value, false, false); }
void TDVTableItemInfo::SetHRuleWidth(int32_t value) { ChangeTableIntProperty("HRuleWidth", value); }
void TDVTableItemInfo::SetVRuleColor(TColor value) { ChangeTableIntProperty("VRuleColor", value, false, false); }
void TDVTableItemInfo::SetVRuleWidth(int32_t value) { ChangeTableIntProperty("VRuleWidth", value); }
void TDVTableItemInfo::SetBorderStyle(TDVTableBorderStyle value) {
    ChangeTableIntProperty("BorderStyle", static_cast<int32_t>(value), false, false);
}
void TDVTableItemInfo::SetCellBorderStyle(TDVTableBorderStyle value) {
    ChangeTableIntProperty("CellBorderStyle", static_cast<int32_t>(value), false, false);
}
void TDVTableItemInfo::SetHOutermostRule(bool value) { ChangeTableIntProperty("HOutermostRule", value ? 1 : 0); }
void TDVTableItemInfo::SetVOutermostRule(bool value) { ChangeTableIntProperty("VOutermostRule", value ? 1 : 0); }
void TDVTableItemInfo::SetCellHPadding(int32_t value) { ChangeTableIntProperty("CellHPadding", value); }
void TDVTableItemInfo::SetCellVPadding(int32_t value) { ChangeTableIntProperty("CellVPadding", value); }

// Both paddings change in one bracket, so a single undo puts both back; two separate setter calls
// would open a bracket each.
void TDVTableItemInfo::SetCellPadding(int32_t value) {
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        if (editor == nullptr) {
            CellHPadding = CellVPadding = value;
            return;
        }
        for (const char* name : {"CellHPadding", "CellVPadding"})
            editor->Do_ModifyItemIntProperty(itemNo, nullptr, std::make_unique<TDVUndoModifyItemIntProperty>(), true,
                                             true, value, name);
    });
}

void TDVTableItemInfo::SetColor(TColor value) {
    ChangeTableIntProperty("Color", value, false, false);
    // RunRecordedStep calls Invalidate just for a recording editor without laid out lines, so the
    // repaint is asked for here for whatever formatted data holds the table.
    if (auto* f = dynamic_cast<TCustomDVFormattedData*>(HoldingData())) f->Invalidate();
}

namespace {

// The visible sides of the table (row -1) or of a cell, recorded first.
void ChangeSides(TDVEditDVData* editor, int itemNo, int row, int col, TDVBooleanRect& sides, bool left, bool top,
                 bool right, bool bottom) {
    // The old sides have to be recorded before SetValues overwrites them. Without an undo list
    // they are still changed, just not recorded.
    if (editor != nullptr)
        if (TDVUndoList* list = editor->GetUndoList())
            list->AddInfo(TDVUndoModifyVisibleBorders::Keeping(itemNo, row, col, sides));
    sides.SetValues(left, top, right, bottom);
}

// Must run before the new picture is set, as it clones the one still in place. Row and column -1
// stand for the table's own picture.
void RecordPicture(TDVEditDVData* editor, int itemNo, int row, int col, const platform::TGraphic* old) {
    if (editor == nullptr) return;
    if (TDVUndoList* list = editor->GetUndoList()) {
        auto record = std::make_unique<TDVUndoModifyBackgroundImage>();
        record->ItemNo = itemNo;
        record->Row = row;
        record->Col = col;
        record->Picture = CopyOf(old);
        list->AddInfo(std::move(record));
    }
}

}  // namespace

void TDVTableItemInfo::SetVisibleBorders(bool left, bool top, bool right, bool bottom) {
    // Unchanged sides return at once; otherwise the step would hold a record that undoes nothing.
    if (VisibleBorders.IsEqualToValues(left, top, right, bottom)) return;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        ChangeSides(editor, itemNo, -1, -1, VisibleBorders, left, top, right, bottom);
    });
}

// The same as for the table, but the record carries the cell's place instead of -1, -1.
void TDVTableItemInfo::SetCellVisibleBorders(int row, int col, bool left, bool top, bool right, bool bottom) {
    TDVTableCellData* cell = GetCell(row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    if (cell->VisibleBorders.IsEqualToValues(left, top, right, bottom)) return;
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        ChangeSides(editor, itemNo, row, col, cell->VisibleBorders, left, top, right, bottom);
    });
}

void TDVTableItemInfo::SetTableBackgroundImage(const platform::TGraphic* graphic) {
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        // Recording is off inside the bracket, so the setter below does not record by itself and
        // this record is the one undo relies on.
        RecordPicture(editor, itemNo, -1, -1, GetBackgroundImage());
        SetBackgroundImage(graphic);
    });
}

void TDVTableItemInfo::SetCellBackgroundImage(int row, int col, const platform::TGraphic* graphic) {
    TDVTableCellData* cell = GetCell(row, col);
    if (cell == nullptr) throw EDocViewError(dverr::InvalidRowCol);
    RunRecordedStep([&](TDVEditDVData* editor, int itemNo) {
        RecordPicture(editor, itemNo, row, col, cell->GetBackgroundImage());
        cell->SetBackgroundImage(graphic);
    });
}

// ---------------------------------------------------------------------------
// Properties by name

namespace {

// One named integer property: its name and a plain function each to read and write it. The lambdas
// behind them capture nothing, which is what lets them turn into function pointers.
template <class Object>
struct TIntField {
    const char* Name;
    int32_t (*Get)(const Object&);
    void (*Set)(Object&, int32_t);
};

// The member's own name becomes the property name, so renaming a member also renames the property
// and breaks the setters and KeptInRange, which spell it out. The value is cast to the member's
// type without a check; limiting it is left to KeptInRange.
#define QV_INT_FIELD(Obj, field) \
    TIntField<Obj> { #field, [](const Obj& o) -> int32_t { return static_cast<int32_t>(o.field); }, \
                     [](Obj& o, int32_t v) { o.field = static_cast<decltype(o.field)>(v); } }

const std::vector<TIntField<TDVTableItemInfo>>& TableIntFields() {
    using T = TDVTableItemInfo;
    // Built once, on first use, and kept until the program ends, so the pointers FindField returns
    // into it stay valid.
    static const std::vector<TIntField<T>> fields = {
        QV_INT_FIELD(T, BestWidth),        QV_INT_FIELD(T, BorderColor),     QV_INT_FIELD(T, BorderHSpacing),
        QV_INT_FIELD(T, BorderLightColor), QV_INT_FIELD(T, BorderVSpacing),  QV_INT_FIELD(T, BorderWidth),
        QV_INT_FIELD(T, CellBorderColor),  QV_INT_FIELD(T, CellBorderLightColor), QV_INT_FIELD(T, CellBorderWidth),
        QV_INT_FIELD(T, CellHSpacing),     QV_INT_FIELD(T, CellVSpacing),    QV_INT_FIELD(T, HeadingRowCount),
        QV_INT_FIELD(T, HRuleColor),       QV_INT_FIELD(T, HRuleWidth),      QV_INT_FIELD(T, VRuleColor),
        QV_INT_FIELD(T, VRuleWidth),       QV_INT_FIELD(T, BorderStyle),     QV_INT_FIELD(T, CellBorderStyle),
        QV_INT_FIELD(T, HOutermostRule),   QV_INT_FIELD(T, VOutermostRule),  QV_INT_FIELD(T, CellHPadding),
        QV_INT_FIELD(T, CellVPadding),     QV_INT_FIELD(T, Color),           QV_INT_FIELD(T, Options),
        QV_INT_FIELD(T, PrintOptions),
    };
    return fields;
}

const std::vector<TIntField<TDVTableCellData>>& CellIntFields() {
    using C = TDVTableCellData;
    static const std::vector<TIntField<C>> fields = {
        QV_INT_FIELD(C, Color),  QV_INT_FIELD(C, BorderColor), QV_INT_FIELD(C, BorderLightColor),
        QV_INT_FIELD(C, VAlign), QV_INT_FIELD(C, BestWidth),   QV_INT_FIELD(C, BestHeight),
    };
    return fields;
}

#undef QV_INT_FIELD

// Names are compared exactly, including upper and lower case. Null tells the caller that the
// object has no such property.
template <class Object>
const TIntField<Object>* FindField(const std::vector<TIntField<Object>>& fields, const std::string& name) {
    for (const auto& f : fields)
        if (name == f.Name) return &f;
    return nullptr;
}

// Enumerations and flags read from outside are kept to their ranges.
int32_t KeptInRange(const std::string& name, int32_t value) {
    // Clamping comes before the cast to the enumeration, so an out of range number cannot become
    // an unnamed value: -3 turns into 0, and anything too large into the last style.
    if (name == "BorderStyle" || name == "CellBorderStyle")
        return std::clamp(value, 0, static_cast<int32_t>(TDVTableBorderStyle::dvtbLoweredColor));
    if (name == "VAlign") return std::clamp(value, 0, static_cast<int32_t>(TDVCellVAlign::dvcVDefault));
    // Any value other than 0 counts as true and is stored as 1.
    if (name == "HOutermostRule" || name == "VOutermostRule") return value != 0 ? 1 : 0;
    // Flags are masked rather than clamped, so the known low bits survive: 0x12345 becomes 0x2345.
    if (name == "Options") return value & 0xFFFF;
    if (name == "PrintOptions") return value & 0xFF;
    return value;
}

}  // namespace

bool TDVTableItemInfo::ReadIntProperty(const std::string& name, int32_t& value) const {
    // Handled apart from the field table because it is reached through a getter and setter, not a
    // member.
    if (name == "BackgroundStyle") {
        value = static_cast<int32_t>(GetBackgroundStyle());
        return true;
    }
    const auto* f = FindField(TableIntFields(), name);
    // An unknown name leaves value as the caller set it.
    if (f == nullptr) return false;
    value = f->Get(*this);
    return true;
}

bool TDVTableItemInfo::WriteIntProperty(const std::string& name, int32_t value) {
    if (name == "BackgroundStyle") {
        SetBackgroundStyle(static_cast<TBackgroundStyle>(std::clamp(value, 0, static_cast<int32_t>(TBackgroundStyle::bsBottomRight))));
        return true;
    }
    const auto* f = FindField(TableIntFields(), name);
    if (f == nullptr) return false;
    // Limited here, on the way in, since Set itself casts without checking.
    f->Set(*this, KeptInRange(name, value));
    Changed();
    return true;
}

bool TDVTableItemInfo::ReadStrProperty(const std::string& name, std::string& value) const {
    if (name == "TextRowSeparator") value = TextRowSeparator;
    else if (name == "TextColSeparator") value = TextColSeparator;
    else if (name == "BackgroundImageFileName") value = BackgroundImageFileName;
    else return false;
    return true;
}

bool TDVTableItemInfo::WriteStrProperty(const std::string& name, const std::string& value) {
    if (name == "TextRowSeparator") TextRowSeparator = value;
    else if (name == "TextColSeparator") TextColSeparator = value;
    else if (name == "BackgroundImageFileName") BackgroundImageFileName = value;
    else return false;
    // Reached for known names only; an unknown one has already returned false without marking the
    // table as changed.
    Changed();
    return true;
}

bool TDVTableCellData::ReadIntProperty(const std::string& name, int32_t& value) const {
    if (name == "BackgroundStyle") {
        value = static_cast<int32_t>(GetBackgroundStyle());
        return true;
    }
    // A cell has a shorter list of its own, so a name valid for the table, such as BorderWidth,
    // can be unknown here.
    const auto* f = FindField(CellIntFields(), name);
    if (f == nullptr) return false;
    value = f->Get(*this);
    return true;
}

bool TDVTableCellData::WriteIntProperty(const std::string& name, int32_t value) {
    if (name == "BackgroundStyle") {
        SetBackgroundStyle(static_cast<TBackgroundStyle>(std::clamp(value, 0, static_cast<int32_t>(TBackgroundStyle::bsBottomRight))));
        return true;
    }
    const auto* f = FindField(CellIntFields(), name);
    if (f == nullptr) return false;
    f->Set(*this, KeptInRange(name, value));
    // A cell that belongs to no table simply keeps the value; there is nobody to notify.
    if (TDVTableItemInfo* t = GetTable()) t->Changed();
    return true;
}

// Cells share the picture's file name with the table but have a hint in place of the text
// separators.
bool TDVTableCellData::ReadStrProperty(const std::string& name, std::string& value) const {
    if (name == "BackgroundImageFileName") value = GetBackgroundImageFileName();
    else if (name == "Hint") value = GetHint();
    else return false;
    return true;
}

bool TDVTableCellData::WriteStrProperty(const std::string& name, const std::string& value) {
    if (name == "BackgroundImageFileName") SetBackgroundImageFileName(value);
    else if (name == "Hint") SetHint(value);
    else return false;
    // As with the integer properties, the table is told after the value is stored, and only if the
    // cell has one.
    if (TDVTableItemInfo* t = GetTable()) t->Changed();
    return true;
}

}  // namespace richtext
