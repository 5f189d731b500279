// The replays of the table's undo records, both ways. Each checks the grid
// against what it is about to do before anything changes ("Undo error"
// otherwise), asks the factory for its reverse and then changes the grid
// through the row list's primitives with their own recording off.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableUndo.h"

namespace richtext {

namespace {

// Marked noreturn, so the checks below can go on to use a pointer or index straight after the test
// without a return of their own.
[[noreturn]] void Fail() { throw EDocViewError(dverr::UndoError); }

// The first row stands for the width of the whole grid. An empty table gives 0, which is no real
// width, so the callers test rows.Count() before they compare against it.
int ColsOf(const TDVTableRows& rows) { return rows.Count() > 0 ? rows.GetItem(0)->Count() : 0; }

// The row is tested before it is fetched, and the column is measured against that row's own slot
// count. A slot inside the grid may still hold no cell.
bool SlotInGrid(const TDVTableRows& rows, int64_t row, int64_t col) {
    return row >= 0 && row < rows.Count() && col >= 0 && col < rows.GetItem(static_cast<int>(row))->Count();
}

// The cell of its own slot, or "Undo error".
const TDVTableCellData* CellOf(const TDVTableRows& rows, int row, int col) {
    // The slot test comes first because GetItem and GetCell are then called with these indexes. A
    // slot covered by a merged neighbour is in the grid but has no cell, so it fails in the second
    // test.
    if (!SlotInGrid(rows, row, col)) Fail();
    const TDVTableCellData* cell = rows.GetItem(row)->GetCell(col);
    if (cell == nullptr) Fail();
    return cell;
}

// Sums are made in 64 bits so that large stored values cannot wrap round and pass. Empty blocks
// are accepted up to the far edge: in a row of 3 slots, column 3 with a count of 0 passes, which
// the callers use to test an insertion point.
void CheckBlockIn(const TDVTableRows& rows, int row, int col, int rowCount, int colCount) {
    if (row < 0 || col < 0 || rowCount < 0 || colCount < 0 || int64_t{row} + rowCount > rows.Count()) Fail();
    for (int r = row; r < row + rowCount; ++r)
        if (int64_t{col} + colCount > rows.GetItem(r)->Count()) Fail();
}

// Every slot of the block holds a cell of its own (filled) or none.
void CheckBlockFilled(const TDVTableRows& rows, int row, int col, int rowCount, int colCount, bool filled) {
    // The range test must run first, since the loops below read slots without one. A block with no
    // rows or no columns passes with either value of filled.
    CheckBlockIn(rows, row, col, rowCount, colCount);
    for (int r = row; r < row + rowCount; ++r)
        for (int c = col; c < col + colCount; ++c)
            if ((rows.GetItem(r)->GetCell(c) != nullptr) != filled) Fail();
}

// Prepares a cell that leaves the grid for life in an undo record: it is told of its owner first,
// then its states 0 to 39 are cleared one by one.
void MoveCellToUndo(TDVTableCellData& cell, TCustomDVData* owner) {
    cell.MovingToUndoList(owner);
    for (int bit = 0; bit < 40; ++bit) cell.ClearState(bit);
}

// A static cast with no test at run time. It relies on TDVUndoTableInfo::Undo having compared the
// two kinds, and it passes a null reverse through as null.
template <class R>
R* Reverse(TDVUndoTableInfo* reverse) {
    return static_cast<R*>(reverse);
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared part: table, checks, reverse, replay

void TDVUndoTableInfo::Undo(TDVEditDVData& data) {
    // The item number comes from the record and the document may differ from what it describes, so
    // both the range and the item's type are tested before the table is touched.
    if (ItemNo < 0 || ItemNo >= data.ItemListCount()) Fail();
    auto* table = dynamic_cast<TDVTableItemInfo*>(data.GetItem(ItemNo));
    if (table == nullptr) Fail();
    TDVTableRows& rows = table->Rows();
    // Runs before the editor is closed and before a reverse is requested, so a record that does
    // not fit the grid stops with neither done.
    CheckReplay(rows);
    // An open cell editor would hand its steps over inside this replay: it
    // closes with its own steps dropped.
    table->CloseInplaceEditor(true, false);
    // The factory may return null, and the replay then goes ahead with no way back. For this
    // reason the Replay methods test the reverse before filling it, or hand the null on to the row
    // list.
    TDVUndoTableInfo* reverse = GetTableUndoFactory().MakeRecord(data, *table, Kind);
    if (reverse != nullptr) {
        // Reverse<R> casts without looking, so a record of another kind has to stop here, while
        // the grid is still unchanged.
        if (reverse->Kind != Kind) Fail();
        reverse->ItemNo = ItemNo;
        // The reverse runs the other way: replaying a record with Redo false yields one with Redo
        // true, and replaying that one yields Redo false again.
        reverse->Redo = !Redo;
    }
    {
        // The inner block ends this object's life as soon as Replay is done, so GridChanged runs
        // after its destructor.
        TDVTableRecordingOff off(rows);
        Replay(rows, reverse);
    }
    table->GridChanged();
}

// ---------------------------------------------------------------------------
// Rows and cells inserted

TDVUndoInsertTableRows::~TDVUndoInsertTableRows() = default;

// Undo removes rows that must exist: with 5 rows, Index 3 and Count 2 pass, while Count 3 fails.
// Redo inserts, so Index may equal the row count to append, and the record must hold exactly Count
// rows.
void TDVUndoInsertTableRows::CheckReplay(const TDVTableRows& rows) const {
    if (Count < 0 || Index < 0) Fail();
    if (!Redo) {
        if (int64_t{Index} + Count > rows.Count()) Fail();
        return;
    }
    if (Index > rows.Count() || static_cast<int64_t>(Rows.size()) != Count) Fail();
    const int cols = ColsOf(rows);
    // The returning rows must be as wide as the grid. An empty table has no width to compare with,
    // so rows of any width are accepted there.
    for (const auto& row : Rows)
        if (row == nullptr || (rows.Count() > 0 && row->Count() != cols)) Fail();
}

void TDVUndoInsertTableRows::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    auto* rev = Reverse<TDVUndoInsertTableRows>(reverse);
    if (!Redo) {
        // The rows themselves go to the reverse, so that a redo brings back
        // the very rows with the attributes copied into them.
        if (rev == nullptr) {
            // With no reverse to receive them, the rows are taken out through the same primitive
            // with a null record.
            rows.MoveRowsToUndo(ItemNo, Index, nullptr, Count);
            return;
        }
        // The primitive hands its rows to a deletion record, while the reverse here is an
        // insertion record. A temporary deletion record carries them across, and its list is then
        // moved into the reverse.
        TDVUndoDeleteRows taken;
        rows.MoveRowsToUndo(ItemNo, Index, &taken, Count);
        rev->Index = Index;
        rev->Count = Count;
        rev->Rows = std::move(taken.Rows);
        return;
    }
    rows.RestoreRows(Index, Rows);
    // The held list is emptied once its rows are back. Replaying this same record again with a
    // Count above 0 would fail the size test in CheckReplay.
    Rows.clear();
    // The reverse gets no rows in this direction: it is an undo, which takes them from the grid by
    // Index and Count.
    if (rev != nullptr) {
        rev->Index = Index;
        rev->Count = Count;
    }
}

TDVUndoInsertTableCell::~TDVUndoInsertTableCell() = default;

// Undo deletes an existing slot, redo inserts one in front of Col. In a row of 4 slots, undo
// therefore accepts columns 0 to 3 and redo 0 to 4.
void TDVUndoInsertTableCell::CheckReplay(const TDVTableRows& rows) const {
    if (Row < 0 || Row >= rows.Count() || Col < 0) Fail();
    const TDVTableRow* row = rows.GetItem(Row);
    if (!Redo) {
        if (Col >= row->Count()) Fail();
    } else if (Col > row->Count()) {
        Fail();
    }
}

void TDVUndoInsertTableCell::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    auto* rev = Reverse<TDVUndoInsertTableCell>(reverse);
    TDVTableRow* row = rows.GetItem(Row);
    if (!Redo) {
        // The cell is taken out of its slot before the slot is deleted, so it can outlive the slot
        // and move to the reverse. Without a reverse it is destroyed when this branch returns.
        std::unique_ptr<TDVTableCellData> cell = row->TakeCell(Col);
        rows.DeleteSlots(Row, Col, 1, 1);
        if (rev != nullptr) {
            rev->Row = Row;
            rev->Col = Col;
            // The slot may have been empty. The reverse then keeps a null Cell, and its redo
            // inserts an empty slot instead of a cell.
            if (cell != nullptr) MoveCellToUndo(*cell, rows.DVData);
            rev->Cell = std::move(cell);
        }
        return;
    }
    // The plain pointer is kept because Cell gives up ownership in the insertion, and the cell is
    // told that it left the undo list only after it stands in its row.
    TDVTableCellData* cell = Cell.get();
    if (cell != nullptr) {
        row->InsertCellObject(Col, std::move(Cell));
        cell->MovingFromUndoList();
    } else {
        row->InsertEmpty(Col);
    }
    if (rev != nullptr) {
        rev->Row = Row;
        rev->Col = Col;
    }
}

// ---------------------------------------------------------------------------
// Spans and spreads

void TDVUndoSpreadOverEmptyCells::CheckReplay(const TDVTableRows& rows) const {
    CellOf(rows, Row, Col);
    // A span below 1 would give a negative column count in the next check; a span of 1 leaves no
    // slots to look at.
    if (ColSpan < 1) Fail();
    // Looks at the slots to the right of the cell: empty before an undo, each with its own cell
    // before a redo. With Col 2 and ColSpan 3 these are columns 3 and 4.
    CheckBlockFilled(rows, Row, Col + 1, 1, ColSpan - 1, Redo);
}

void TDVUndoSpreadOverEmptyCells::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    if (!Redo) rows.UnspreadCell(Row, Col, ColSpan);
    else rows.SpreadOverEmptyCells(Row, Col, ColSpan);
    // The same place and span describe both directions, since Redo alone selects between spreading
    // and its reversal.
    if (auto* rev = Reverse<TDVUndoSpreadOverEmptyCells>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        rev->ColSpan = ColSpan;
    }
}

void TDVUndoSpan::CheckReplay(const TDVTableRows& rows) const {
    CellOf(rows, Row, Col);
    if (OldValue < 1) Fail();
}

// Undo and redo are the same exchange of values, so Redo is not read. With a present span of 3 and
// OldValue 1, the reverse keeps 3 and the cell gets 1; replaying the reverse puts 3 back.
void TDVUndoSpan::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    TDVTableCellData* cell = rows.GetItem(Row)->GetCell(Col);
    int32_t& span = IsColSpan ? cell->ColSpan : cell->RowSpan;
    if (auto* rev = Reverse<TDVUndoSpan>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        rev->IsColSpan = IsColSpan;
        // Read before the assignment below, because span is a reference into the cell itself.
        rev->OldValue = span;
    }
    span = OldValue;
}

void TDVUndoChangeEmptyCellStyles::CheckReplay(const TDVTableRows& rows) const { CellOf(rows, Row, Col); }

void TDVUndoChangeEmptyCellStyles::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    TDVTableCellData* cell = rows.GetItem(Row)->GetCell(Col);
    if (auto* rev = Reverse<TDVUndoChangeEmptyCellStyles>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        // Style and paragraph come from the first item and have to be read before Clear removes
        // it. A cell without items gives 0 for both.
        rev->OldStyleNo = cell->ItemListCount() > 0 ? cell->GetItem(0)->StyleNo : 0;
        rev->OldParaNo = cell->ItemListCount() > 0 ? cell->GetItem(0)->ParaNo : 0;
    }
    // The contents are replaced by a single empty text item, which is what carries the restored
    // style and paragraph numbers.
    cell->Clear();
    cell->AddTextItemRaw("", OldStyleNo, TDVTag{}, OldParaNo);
}

// ---------------------------------------------------------------------------
// Covered slots

void TDVUndoFreeEmptyCell::CheckReplay(const TDVTableRows& rows) const {
    // Undo makes cells in free slots; the redo frees them again.
    CheckBlockFilled(rows, Row, Col, RowCount, ColCount, Redo);
}

// Creating and freeing work on the same block, so the reverse copies it unchanged.
void TDVUndoFreeEmptyCell::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    if (!Redo) rows.CreateCells(Row, Col, RowCount, ColCount);
    else rows.FreeCells(Row, Col, RowCount, ColCount);
    if (auto* rev = Reverse<TDVUndoFreeEmptyCell>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        rev->RowCount = RowCount;
        rev->ColCount = ColCount;
    }
}

void TDVUndoInsertEmptyCell::CheckReplay(const TDVTableRows& rows) const {
    if (!Redo) {
        // Undo deletes the slots, so they must still be free of cells of their own.
        CheckBlockFilled(rows, Row, Col, RowCount, ColCount, false);
        return;
    }
    // Redo inserts in front of Col, so the block is tested with a width of 0: Col may equal a
    // row's slot count, which means adding at its end.
    CheckBlockIn(rows, Row, Col, RowCount, 0);
    // The width of 0 passed above hides ColCount from that check, so its sign is tested here.
    if (ColCount < 0) Fail();
}

void TDVUndoInsertEmptyCell::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    if (!Redo) rows.DeleteSlots(Row, Col, RowCount, ColCount);
    else rows.InsertEmptySlots(Row, Col, RowCount, ColCount);
    if (auto* rev = Reverse<TDVUndoInsertEmptyCell>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        rev->RowCount = RowCount;
        rev->ColCount = ColCount;
    }
}

// ---------------------------------------------------------------------------
// Splits of merged cells

void TDVUndoCellSpitHorz::CheckReplay(const TDVTableRows& rows) const {
    const TDVTableCellData* cell = CellOf(rows, Row, Col);
    if (!Redo) {
        // Joining needs two cells that touch: the lower one must start on the row where the upper
        // one ends. A cell at row 2 with RowSpan 2 joins only with NewRow 4.
        CellOf(rows, NewRow, Col);
        if (int64_t{Row} + cell->RowSpan != NewRow) Fail();
        return;
    }
    // The split must fall strictly inside the cell, on a slot it covers. A cell at row 2 with
    // RowSpan 4 ends before row 6, so NewRow may be 3, 4 or 5.
    if (NewRow <= Row || int64_t{NewRow} >= int64_t{Row} + cell->RowSpan || !SlotInGrid(rows, NewRow, Col) ||
        rows.GetItem(NewRow)->GetCell(Col) != nullptr)
        Fail();
}

void TDVUndoCellSpitHorz::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    // Undo hands the stored height to the join and passes it on to the reverse. Redo takes the
    // value returned by the split instead, so that a later undo restores the height found at that
    // time.
    int32_t old = OldBestHeight;
    if (!Redo) rows.JoinCellHorz(Row, Col, OldBestHeight, NewRow);
    else old = rows.SplitCellHorz(Row, Col, DivideHeight, NewRow);
    if (auto* rev = Reverse<TDVUndoCellSpitHorz>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        rev->NewRow = NewRow;
        rev->DivideHeight = DivideHeight;
        rev->OldBestHeight = old;
    }
}

void TDVUndoCellSpitVert::CheckReplay(const TDVTableRows& rows) const {
    const TDVTableCellData* cell = CellOf(rows, Row, Col);
    // The same test as for rows, along the columns: a cell at column 1 with ColSpan 2 joins only
    // with NewCol 3.
    if (!Redo) {
        CellOf(rows, Row, NewCol);
        if (int64_t{Col} + cell->ColSpan != NewCol) Fail();
        return;
    }
    // NewCol must lie inside the cell's span and in a slot without a cell. With Col 1 and ColSpan
    // 3 that leaves columns 2 and 3.
    if (NewCol <= Col || int64_t{NewCol} >= int64_t{Col} + cell->ColSpan || !SlotInGrid(rows, Row, NewCol) ||
        rows.GetItem(Row)->GetCell(NewCol) != nullptr)
        Fail();
}

void TDVUndoCellSpitVert::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    // Follows the height in the horizontal split: the stored width on undo, the one returned by
    // the split on redo.
    int32_t old = OldBestWidth;
    if (!Redo) rows.JoinCellVert(Row, Col, OldBestWidth, NewCol);
    else old = rows.SplitCellVert(Row, Col, DivideWidth, NewCol);
    if (auto* rev = Reverse<TDVUndoCellSpitVert>(reverse)) {
        rev->Row = Row;
        rev->Col = Col;
        rev->NewCol = NewCol;
        rev->DivideWidth = DivideWidth;
        rev->OldBestWidth = old;
    }
}

// ---------------------------------------------------------------------------
// Deletions

void TDVUndoDeleteRows::CheckReplay(const TDVTableRows& rows) const {
    // The directions are swapped against TDVUndoInsertTableRows: here redo removes rows that must
    // exist, and undo brings back the held ones.
    if (Index < 0 || Count < 0) Fail();
    if (Redo) {
        if (int64_t{Index} + Count > rows.Count()) Fail();
        return;
    }
    if (Index > rows.Count() || static_cast<int64_t>(Rows.size()) != Count) Fail();
    const int cols = ColsOf(rows);
    for (const auto& row : Rows)
        if (row == nullptr || (rows.Count() > 0 && row->Count() != cols)) Fail();
}

void TDVUndoDeleteRows::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    auto* rev = Reverse<TDVUndoDeleteRows>(reverse);
    if (Redo) {
        // The reverse goes straight to the primitive, which moves the removed rows into it. No
        // temporary record is needed, as the kinds already agree.
        rows.MoveRowsToUndo(ItemNo, Index, rev, Count);
        return;
    }
    rows.RestoreRows(Index, Rows);
    Rows.clear();
    if (rev != nullptr) {
        rev->Index = Index;
        rev->Count = Count;
    }
}

void TDVUndoDeleteCols::CheckReplay(const TDVTableRows& rows) const {
    if (Index < 0 || Count < 0) Fail();
    if (Redo) {
        CheckBlockIn(rows, 0, Index, rows.Count(), Count);
        return;
    }
    // A width of 0 tests only that Index is within each row or directly after its last slot, where
    // the columns can return.
    CheckBlockIn(rows, 0, Index, rows.Count(), 0);
    // The cells are held in one flat list with an entry for each row and column: 4 rows and 2
    // deleted columns need 8 entries.
    if (static_cast<int64_t>(Cells.size()) != int64_t{rows.Count()} * Count) Fail();
}

void TDVUndoDeleteCols::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    auto* rev = Reverse<TDVUndoDeleteCols>(reverse);
    if (Redo) {
        rows.MoveColsToUndo(ItemNo, Index, rev, Count);
        return;
    }
    rows.RestoreCols(Index, Count, Cells);
    Cells.clear();
    if (rev != nullptr) {
        rev->Index = Index;
        rev->Count = Count;
    }
}

// Rows, Cols and Cells are parallel lists, with entry i of each describing one cleared cell. Redo
// does not need Cells, because it clears what the grid holds at that moment.
void TDVUndoCellsClear::CheckReplay(const TDVTableRows& rows) const {
    if (Rows.size() != Cols.size()) Fail();
    if (!Redo && Cells.size() != Rows.size()) Fail();
    for (size_t i = 0; i < Rows.size(); ++i) {
        CellOf(rows, Rows[i], Cols[i]);
        if (!Redo && Cells[i] == nullptr) Fail();
    }
}

void TDVUndoCellsClear::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    auto* rev = Reverse<TDVUndoCellsClear>(reverse);
    if (Redo) {
        rows.ClearCells(Rows, Cols, rev);
        return;
    }
    if (rev != nullptr) {
        // UndoClearCells receives this record itself, so the places are copied to the reverse
        // before that call. Its Cells may stay empty, since its redo does not ask for them.
        rev->Rows = Rows;
        rev->Cols = Cols;
    }
    rows.UndoClearCells(*this);
}

// ---------------------------------------------------------------------------
// Merges

void TDVUndoMerge::CheckReplay(const TDVTableRows& rows) const {
    const TDVTableCellData* main = CellOf(rows, Row, Col);
    if (!Redo) {
        // The merged cell must still have exactly the spans the merge gave it, otherwise the
        // stored old spans no longer describe this grid.
        if (main->ColSpan != NewColSpan || main->RowSpan != NewRowSpan || OldColSpan < 1 || OldRowSpan < 1 ||
            OldItemCount < 0)
            Fail();
        // The absorbed cells return to their former slots, so each slot must exist and be free of
        // a cell.
        for (const TDVUndoMergeItem& item : Items)
            if (item.Cell == nullptr || !SlotInGrid(rows, item.Row, item.Col) ||
                rows.GetItem(item.Row)->GetCell(item.Col) != nullptr)
                Fail();
        return;
    }
    // Redo starts from the state before the merge, so the main cell is compared with the old spans
    // here, not the new ones.
    if (NewRowSpan < 1 || NewColSpan < 1 || main->ColSpan != OldColSpan || main->RowSpan != OldRowSpan) Fail();
    // The range test precedes the loops because they read slots without one. For a 2 by 2 merge at
    // row 1, column 1 the limit is 3 both ways: a cell at row 2, column 2 with ColSpan 2 reaches 4
    // and is refused.
    CheckBlockIn(rows, Row, Col, NewRowSpan, NewColSpan);
    // The rectangle holds whole cells only: each cell starting in it ends in it.
    for (int r = Row; r < Row + NewRowSpan; ++r)
        for (int c = Col; c < Col + NewColSpan; ++c)
            if (const TDVTableCellData* cell = rows.GetItem(r)->GetCell(c))
                if (int64_t{r} + cell->RowSpan > int64_t{Row} + NewRowSpan ||
                    int64_t{c} + cell->ColSpan > int64_t{Col} + NewColSpan)
                    Fail();
}

void TDVUndoMerge::Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) {
    auto* rev = Reverse<TDVUndoMerge>(reverse);
    if (Redo) {
        // The old values are not copied here; the reverse is handed to RedoMerge along with the
        // target spans and width.
        rows.RedoMerge(Row, Col, NewRowSpan, NewColSpan, NewBestWidth, rev);
        return;
    }
    if (rev != nullptr) {
        rev->Row = Row;
        rev->Col = Col;
        rev->OldColSpan = OldColSpan;
        rev->OldRowSpan = OldRowSpan;
        rev->OldBestWidth = OldBestWidth;
        rev->NewColSpan = NewColSpan;
        rev->NewRowSpan = NewRowSpan;
        // Taken from the live cell, not from this record, and before UndoMerge runs, so that a
        // redo gives the merged cell the width it has now.
        rev->NewBestWidth = rows.GetItem(Row)->GetCell(Col)->BestWidth;
        rev->OldItemCount = OldItemCount;
    }
    rows.UndoMerge(*this);
}

// ---------------------------------------------------------------------------
// Property records

namespace {

// The property records have their own Undo and bypass TDVUndoTableInfo::Undo, so the table is
// looked up and tested here. The editor is closed before the caller fetches a cell or changes a
// property.
TDVTableItemInfo* TableAt(TDVEditDVData& data, int itemNo) {
    if (itemNo < 0 || itemNo >= data.ItemListCount()) Fail();
    auto* table = dynamic_cast<TDVTableItemInfo*>(data.GetItem(itemNo));
    if (table == nullptr) Fail();
    table->CloseInplaceEditor(true, false);
    return table;
}

// CellOf reads the rows as const. The table passed in is not const, so the cast only takes off
// what that call added.
TDVTableCellData* CellAtOrFail(TDVTableItemInfo& table, int row, int col) {
    return const_cast<TDVTableCellData*>(CellOf(table.Rows(), row, col));
}

// A null opposite, or one of another type, fails the dynamic cast and is left as it is.
template <class R>
void CopyCellPlace(const R& from, TDVUndoModifyItemProps* opposite) {
    if (auto* o = dynamic_cast<R*>(opposite)) {
        o->Row = from.Row;
        o->Col = from.Col;
    }
}

}  // namespace

void TDVUndoModifyCellIntProperty::SetOppositeUndoInfoProps(TDVUndoModifyItemProps* opposite) {
    CopyCellPlace(*this, opposite);
}

// The change and its opposite record come from the document's own property call. That call
// receives the cell as an object, so the returned record still needs Row and Col to find the cell
// on its replay; null means there is no record to fill.
void TDVUndoModifyCellIntProperty::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableAt(data, ItemNo);
    TDVTableCellData* cell = CellAtOrFail(*table, Row, Col);
    TDVTableRecordingOff off(table->Rows());
    if (TDVUndoModifyItemProps* r = data.Do_ModifyItemIntProperty(ItemNo, cell, GetOppositeClass(), AffectsWidth,
                                                                  RequiresReformat, OldValue, PropName))
        SetOppositeUndoInfoProps(r);
    table->Changed();
}

void TDVUndoModifyCellStrProperty::SetOppositeUndoInfoProps(TDVUndoModifyItemProps* opposite) {
    CopyCellPlace(*this, opposite);
}

// Works like the integer form, but without the width and reformat flags.
void TDVUndoModifyCellStrProperty::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableAt(data, ItemNo);
    TDVTableCellData* cell = CellAtOrFail(*table, Row, Col);
    TDVTableRecordingOff off(table->Rows());
    if (TDVUndoModifyItemProps* r =
            data.Do_ModifyItemStrProperty(ItemNo, cell, GetOppositeClass(), OldValue, PropName))
        SetOppositeUndoInfoProps(r);
    table->Changed();
}

void TDVUndoModifyCellIntProperties::SetOppositeUndoInfoProps(TDVUndoModifyItemProps* opposite) {
    CopyCellPlace(*this, opposite);
}

void TDVUndoModifyCellIntProperties::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableAt(data, ItemNo);
    TDVTableCellData* cell = CellAtOrFail(*table, Row, Col);
    TDVTableRecordingOff off(table->Rows());
    // The whole property list goes through one call, so one opposite record covers all of it.
    if (TDVUndoModifyItemProps* r = data.Do_ModifyItemIntProperties(ItemNo, cell, GetOppositeClass(), AffectsWidth,
                                                                    RequiresReformat, PropList))
        SetOppositeUndoInfoProps(r);
    table->Changed();
}

void TDVUndoModifyVisibleBorders::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableAt(data, ItemNo);
    // Row and Col both below 0 stand for the table's own borders. A mixed pair such as -1 and 2 is
    // treated as a cell and ends in "Undo error".
    TDVBooleanRect& sides = Row < 0 && Col < 0 ? table->VisibleBorders : CellAtOrFail(*table, Row, Col)->VisibleBorders;
    // The present sides are recorded before they are overwritten. Without an undo list the change
    // is made with no way back.
    if (TDVUndoList* list = data.GetUndoList())
        list->AddInfo(TDVUndoModifyVisibleBorders::Keeping(ItemNo, Row, Col, sides));
    sides.SetValues(Left, Top, Right, Bottom);
    table->Changed();
}

TDVUndoModifyBackgroundImage::TDVUndoModifyBackgroundImage() : TDVUndoItemNoInfo(dvuaModify) {}
TDVUndoModifyBackgroundImage::~TDVUndoModifyBackgroundImage() = default;

void TDVUndoModifyBackgroundImage::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableAt(data, ItemNo);
    // A null cell means the table's own picture from here on, chosen when Row and Col are both
    // below 0.
    TDVTableCellData* cell = Row < 0 && Col < 0 ? nullptr : CellAtOrFail(*table, Row, Col);
    const platform::TGraphic* now = cell != nullptr ? cell->GetBackgroundImage() : table->GetBackgroundImage();
    if (TDVUndoList* list = data.GetUndoList()) {
        auto rev = std::make_unique<TDVUndoModifyBackgroundImage>();
        rev->ItemNo = ItemNo;
        rev->Row = Row;
        rev->Col = Col;
        // A clone is needed because the setter below replaces the picture that now points to. If
        // there is none, Picture stays unset in the reverse.
        if (now != nullptr) rev->Picture = now->Clone();
        list->AddInfo(std::move(rev));
    }
    // The reverse is already in the list, so the table's own recording is turned off only for the
    // change itself.
    TDVTableRecordingOff off(table->Rows());
    // The setter gets a plain pointer, and this record goes on owning Picture.
    if (cell != nullptr) cell->SetBackgroundImage(Picture.get());
    else table->SetBackgroundImage(Picture.get());
    table->Changed();
}

}  // namespace richtext
