// The table's operations inside an editor: argument checks, one undo step
// per change, replays both ways that give back the same grid, cells and
// document bytes, property changes with and without records, and the way
// from one cell to its neighbours.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TableEditFixture.h"
#include "TableTestSupport.h"
#include "platform/gfx/Graphics.h"
#include "richtext/edit/DVTableUndo.h"
#include "richtext/view/DocView.h"

using namespace tableedit;
using tabletest::ExpectDocViewError;

namespace {

// ExpectDocViewError compares the raised text with this one, so a change of the table's wording
// has to be made here too.
constexpr const char* kBadIndex = "Invalid row or column index";

// A 4 x 4 table with a 2 x 2 merge at (0, 1), a 2-row merge at (2, 0) and
// sizes and colours that copies and divisions carry.
struct MergedTable : TableEditor {
    // The third argument of MergeCells counts columns and the fourth rows: (2, 0, 1, 2) covers (2,
    // 0) and (3, 0). The merges run with recording off, and the undo list is emptied last, so a
    // test starts at zero steps and can compare Steps() with plain numbers.
    MergedTable() : TableEditor(4, 4) {
        TDVTableRecordingOff off(t->Rows());
        EXPECT_TRUE(t->Rows().MergeCells(0, 1, 2, 2, false, false, false));
        EXPECT_TRUE(t->Rows().MergeCells(2, 0, 1, 2, false, false, false));
        t->GetCell(0, 1)->BestHeight = 40;
        t->GetCell(0, 1)->BestWidth = 60;
        t->GetCell(2, 0)->BestHeight = 30;
        t->GetCell(3, 3)->Color = platform::clRed;
        t->GetCell(0, 0)->Color = platform::clBlue;
        // The sizes and colours are written straight into the cells, past the setters, so the
        // layout has to be made again before a test uses it.
        ed->Format();
        D().UndoList().Clear();
    }
};

}  // namespace

// Each case gets a fresh 3 x 3 table, so no case depends on what an earlier one left. A refused
// call must leave the bytes and the undo list alone, which holds only if the arguments are checked
// before the first change.
TEST(TableOps, RowAndColumnArgumentsAreChecked) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo*)> op;
        int rows, cols;  // afterwards; -1: raises "Invalid row or column index"
    };
    // The limits differ by operation. An insertion may start at RowCount, since it appends there,
    // but a copy index or a deletion may not. DeleteRows(1, 9) is cut to the two rows from row 1
    // on and leaves one, while DeleteRows(0, 4) raises because it asks for more than the whole
    // table. Deleting all rows gives 0 x 0, as no row is left to count columns in; deleting all
    // columns keeps three rows without cells.
    const Case cases[] = {
        {"rows inserted at RowCount are appended", [](auto* t) { t->InsertRows(3, 2, 2, false); }, 5, 3},
        {"a copy index of RowCount", [](auto* t) { t->InsertRows(0, 1, 3, false); }, -1, -1},
        {"an insertion past RowCount", [](auto* t) { t->InsertRows(4, 1, -1, false); }, -1, -1},
        {"a negative count of rows", [](auto* t) { t->InsertRows(0, -1, -1, false); }, -1, -1},
        {"columns inserted at ColCount", [](auto* t) { t->InsertCols(3, 1, -1, false); }, 3, 4},
        {"a copy index of ColCount", [](auto* t) { t->InsertCols(0, 1, 3, false); }, -1, -1},
        {"every row deleted", [](auto* t) { t->DeleteRows(0, 3, false); }, 0, 0},
        {"one row more than there are", [](auto* t) { t->DeleteRows(0, 4, false); }, -1, -1},
        {"a deletion running past the end is cut", [](auto* t) { t->DeleteRows(1, 9, false); }, 1, 3},
        {"a deletion at RowCount", [](auto* t) { t->DeleteRows(3, 1, false); }, -1, -1},
        {"no rows deleted", [](auto* t) { t->DeleteRows(0, 0, false); }, -1, -1},
        {"every column deleted", [](auto* t) { t->DeleteCols(0, 3, false); }, 3, 0},
        {"one column more than there are", [](auto* t) { t->DeleteCols(0, 4, false); }, -1, -1},
        {"a merge outside the grid", [](auto* t) { t->MergeCells(3, 0, 1, 1); }, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor e(3, 3);
        const std::string before = e.Dvf();
        if (c.rows < 0) {
            ExpectDocViewError([&] { c.op(e.t); }, kBadIndex);
            EXPECT_EQ(e.Dvf(), before);
            EXPECT_EQ(e.Steps(), 0);
            continue;
        }
        c.op(e.t);
        EXPECT_EQ(e.t->RowCount(), c.rows);
        EXPECT_EQ(e.t->ColCount(), c.cols);
        EXPECT_EQ(e.Fault(), "");
        EXPECT_EQ(e.Steps(), 1);
        // One undo is enough because the step count was just found to be 1, and it has to work
        // from a table with no rows or columns as well.
        e.ed->Undo();
        EXPECT_EQ(e.Dvf(), before);
    }
}

// Every change is one undo step; undoing it gives back the very cells and
// the document's bytes, redoing it the changed bytes (split parts and
// cleared cells come back as new empty cells), and so on both ways.
TEST(TableOps, EachChangeUndoesAndRedoesAsOneStep) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo*)> op;
        std::function<void(TDVTableItemInfo*)> setup = nullptr;  // unrecorded, before
    };
    // The refused merge covers rows 2 and 3, columns 1 to 3. With column 0 already taken by the
    // merge at (2, 0), row 3 would have no cell of its own. The setup of the case after it makes
    // that same merge with the sixth argument true, which is accepted, and so gets the empty row
    // that DeleteEmptyRows is to remove.
    const Case cases[] = {
        {"rows inserted inside a merge, copying a merged row", [](auto* t) { t->InsertRows(1, 2, 0, false); }},
        {"rows appended copying the last row", [](auto* t) { t->InsertRows(4, 1, 3, true); }},
        {"columns inserted inside a merge", [](auto* t) { t->InsertCols(2, 2, 1, false); }},
        {"columns inserted copying a coloured column", [](auto* t) { t->InsertCols(4, 1, 3, true); }},
        {"a row deleted through merges, heights divided", [](auto* t) { t->DeleteRows(1, 2, true); }},
        {"the first column deleted", [](auto* t) { t->DeleteCols(0, 1, true); }},
        {"columns deleted through a merge, widths divided", [](auto* t) { t->DeleteCols(2, 2, true); }},
        {"a block merged", [](auto* t) { EXPECT_TRUE(t->MergeCells(2, 2, 2, 2)); }},
        {"a merge refused", [](auto* t) { EXPECT_FALSE(t->MergeCells(2, 1, 3, 2)); }},
        {"empty rows deleted", [](auto* t) { t->DeleteEmptyRows(); },
         [](auto* t) {
             // Row 3 is left with no cell of its own.
             EXPECT_TRUE(t->Rows().MergeCells(2, 1, 3, 2, false, true, false));
         }},
        {"selected cells cleared",
         [](auto* t) {
             t->SelectCells(0, 0, 2, 1);
             EXPECT_TRUE(t->ClearSelectedCells());
         }},
        {"a cell's colour by name", [](auto* t) { t->ChangeCellIntProperty(3, 3, "Color", platform::clGreen); }},
        {"a cell's hint by name", [](auto* t) { t->ChangeCellStrProperty(1, 0, "Hint", "pista"); }},
        {"a cell's attributes from another", [](auto* t) { t->AssignCellAttributes(0, 0, *t->GetCell(3, 3)); },
         [](auto* t) { t->GetCell(3, 3)->SetHint("copiada"); }},
        {"a cell's sides", [](auto* t) { t->SetCellVisibleBorders(1, 0, false, true, false, true); }},
        {"the table's sides", [](auto* t) { t->SetVisibleBorders(false, false, true, true); }},
        {"the table's border width", [](auto* t) { t->SetBorderWidth(3); }},
        {"the table's paddings", [](auto* t) { t->SetCellPadding(6); }},
        {"the table's colour", [](auto* t) { t->SetColor(platform::clYellow); }},
        {"the table's text separator", [](auto* t) { t->ChangeTableStrProperty("TextColSeparator", ";"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergedTable e;
        if (c.setup) {
            // The setup must leave no step, or the count of 1 expected after the operation would
            // be 2.
            TDVTableRecordingOff off(e.t->Rows());
            c.setup(e.t);
        }
        const std::string before = e.Dvf();
        // These are the cells themselves with their positions, so the comparison after an undo
        // fails for an equal copy in the place of the old cell. They are taken after the setup,
        // whose result is the state an undo returns to.
        const auto cellsBefore = tabletest::Cells(e.t->Rows());
        c.op(e.t);
        ASSERT_EQ(e.Fault(), "") << e.Grid();
        const std::string after = e.Dvf();
        const int steps = e.Steps();
        // The refused merge ends here: with equal bytes there must be no step, and there is
        // nothing to undo.
        if (after == before) {
            EXPECT_EQ(steps, 0) << "a change that changed nothing leaves no step";
            continue;
        }
        ASSERT_EQ(steps, 1);
        // The second round undoes what a redo made, not what the operation made, so it shows that
        // a replay leaves a record that can be replayed again the other way.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < steps; ++i) e.ed->Undo();
            ASSERT_EQ(e.Fault(), "") << e.Grid();
            EXPECT_EQ(e.Dvf(), before);
            EXPECT_EQ(tabletest::Cells(e.t->Rows()), cellsBefore);
            EXPECT_EQ(e.Steps(), 0);
            for (int i = 0; i < steps; ++i) e.ed->Redo();
            ASSERT_EQ(e.Fault(), "") << e.Grid();
            EXPECT_EQ(e.Dvf(), after);
            EXPECT_EQ(e.Steps(), steps);
        }
        // Rows and cells that went through the undo and redo lists must point at the table again
        // once they are back in the grid.
        for (const auto& [pos, cell] : tabletest::Cells(e.t->Rows())) EXPECT_EQ(cell->GetTable(), e.t);
    }
}

// Appending two copies of row 3 to the four rows makes rows 4 and 5, so the red of (3, 3) turns up
// at (5, 3). The new rows come selected: top 4, left 0, two rows, four columns.
TEST(TableOps, InsertionsRedoneBringTheirRowsAndAttributesBack) {
    MergedTable e;
    e.t->InsertRows(4, 2, 3, true);
    ASSERT_EQ(e.t->RowCount(), 6);
    EXPECT_EQ(e.t->GetCell(5, 3)->Color, platform::clRed);
    // Kept across the undo to show that the redo puts back this same row object instead of copying
    // row 3 once more.
    const TDVTableRow* added = e.t->Rows().GetItem(5);
    int top = 0, left = 0, rows = 0, cols = 0;
    ASSERT_TRUE(e.t->GetNormalizedSelectionBounds(top, left, rows, cols));
    EXPECT_EQ(std::vector<int>({top, left, rows, cols}), std::vector<int>({4, 0, 2, 4}));
    e.ed->Undo();
    EXPECT_EQ(e.t->RowCount(), 4);
    EXPECT_FALSE(e.t->GetNormalizedSelectionBounds(top, left, rows, cols)) << "selection of the removed rows";
    e.ed->Redo();
    ASSERT_EQ(e.t->RowCount(), 6);
    EXPECT_EQ(e.t->Rows().GetItem(5), added);
    EXPECT_EQ(e.t->GetCell(5, 3)->Color, platform::clRed);
}

// Row 1 crosses the merge at (0, 1), so its deletion also has to shorten that merge. The cell at
// (1, 3) is outside it and belongs to the row, which makes it fit to follow out of the table and
// back.
TEST(TableOps, UndoingADeletionPutsTheVeryRowsBack) {
    MergedTable e;
    const TDVTableRow* row1 = e.t->Rows().GetItem(1);
    const TDVTableCellData* cell = e.t->GetCell(1, 3);
    e.t->DeleteRows(1, 1, false);
    EXPECT_EQ(cell->GetTable(), nullptr) << "a cell in the undo list reports no table";
    e.ed->Undo();
    EXPECT_EQ(e.t->Rows().GetItem(1), row1);
    EXPECT_EQ(e.t->GetCell(1, 3), cell);
    EXPECT_EQ(cell->GetTable(), e.t);
    EXPECT_EQ(cell->GetItemRawText(0), "1,3");
}

TEST(TableOps, PropertiesRecordOnlyInsideAnEditor) {
    {
        SCOPED_TRACE("a read-only view stores the value");
        TDVStyle style;
        platform::TForm form;
        TDocView view(&form);
        view.SetStyle(&style);
        // The plain pointer is taken before the table is moved into the view, as the unique
        // pointer is empty afterwards.
        auto table = TDVTableItemInfo::CreateWithSize(2, 2, &view.DVData());
        TDVTableItemInfo* t = table.get();
        view.AddItem("", std::move(table));
        EXPECT_EQ(t->RecordingEditor(), nullptr);
        t->SetBorderWidth(1);
        t->SetCellBorderWidth(1);
        t->SetCellPadding(4);
        EXPECT_EQ(t->BorderWidth, 1);
        EXPECT_EQ(t->CellBorderWidth, 1);
        EXPECT_EQ(t->CellHPadding, 4);
        EXPECT_EQ(t->CellVPadding, 4);
        form.Hide();
    }
    {
        SCOPED_TRACE("an editor: one step, undone and redone");
        TableEditor e(2, 2);
        e.t->SetBorderWidth(3);
        EXPECT_EQ(e.t->BorderWidth, 3);
        ASSERT_EQ(e.Steps(), 1);
        // Last()->Count() is the number of changes inside the step, while Steps() counts the steps
        // themselves.
        EXPECT_EQ(e.D().UndoList().Last()->Count(), 1);
        e.ed->Undo();
        EXPECT_EQ(e.t->BorderWidth, 0);
        e.ed->Redo();
        EXPECT_EQ(e.t->BorderWidth, 3);
    }
    {
        SCOPED_TRACE("both paddings: one step of two changes");
        TableEditor e(2, 2);
        // One call sets the horizontal and the vertical padding. The two changes must share a
        // step, otherwise a single undo would bring only one of them back to 1.
        e.t->SetCellPadding(5);
        ASSERT_EQ(e.Steps(), 1);
        EXPECT_EQ(e.D().UndoList().Last()->Count(), 2);
        e.ed->Undo();
        EXPECT_EQ(e.t->CellHPadding, 1);
        EXPECT_EQ(e.t->CellVPadding, 1);
    }
    {
        SCOPED_TRACE("unchanged values and unknown names record nothing");
        TableEditor e(2, 2);
        // These are the values a new table already has: all sides visible and a border width of 0.
        e.t->SetVisibleBorders(true, true, true, true);
        e.t->SetCellVisibleBorders(0, 0, true, true, true, true);
        e.t->SetBorderWidth(0);
        EXPECT_FALSE(e.t->ChangeTableIntProperty("NoSuchProperty", 3));
        EXPECT_FALSE(e.t->ChangeCellIntProperty(0, 0, "NoSuchProperty", 3));
        EXPECT_EQ(e.Steps(), 0);
        // A bad position raises, whereas an unknown property name only answers false.
        ExpectDocViewError([&] { e.t->ChangeCellIntProperty(2, 0, "Color", 1); }, kBadIndex);
    }
}

// The values arrive as plain integers and end up in enumerations, so one out of range must not be
// stored as it is: -7 for VAlign gives dvcTop, the lowest, and 1000 and 99 end no higher than the
// enumerators named below.
TEST(TableOps, PropertyValuesByNameStayInTheirRanges) {
    TableEditor e(1, 1);
    e.t->ChangeTableIntProperty("BorderStyle", 1000);
    e.t->ChangeCellIntProperty(0, 0, "VAlign", -7);
    e.t->ChangeTableIntProperty("BackgroundStyle", 99);
    EXPECT_LE(static_cast<int>(e.t->BorderStyle), static_cast<int>(TDVTableBorderStyle::dvtbLoweredColor));
    EXPECT_EQ(e.t->GetCell(0, 0)->VAlign, TDVCellVAlign::dvcTop);
    EXPECT_LE(static_cast<int>(e.t->GetBackgroundStyle()), static_cast<int>(TBackgroundStyle::bsBottomRight));
}

// Each case records a change, then alters the grid behind the undo list's back so that the record
// no longer fits. The replay has to notice this and raise without leaving the grid half changed.
TEST(TableOps, ARecordReplayedOnAnotherGridRaisesAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo*)> op;
        std::function<void(TDVTableItemInfo*)> unrecorded;  // makes the grid another one
        bool unrecordedRemovesTable = false;
    };
    // In the first case the deleted row holds four slots but the grid has been cut to three
    // columns. In the second, slot (3, 3), covered by the merge, has a cell when the split wants
    // to fill it. In the third, rows 4 and 5 were added, but removing three rows from row 3 on
    // leaves only rows 0 to 2. In the fourth, (3, 3) has no cell to take the old colour.
    const Case cases[] = {
        {"restored rows wider than the grid", [](auto* t) { t->DeleteRows(1, 1, false); },
         [](auto* t) { t->Rows().DeleteSlots(0, 3, t->RowCount(), 1); }},
        {"a merge whose slots were filled", [](auto* t) { EXPECT_TRUE(t->MergeCells(2, 2, 2, 2)); },
         [](auto* t) { t->Rows().CreateCells(3, 3, 1, 1); }},
        {"an insertion whose rows went", [](auto* t) { t->InsertRows(4, 2, -1, false); },
         [](auto* t) { t->Rows().DeleteRowsAt(3, 3); }},
        {"a cell property of a covered slot", [](auto* t) { t->ChangeCellIntProperty(3, 3, "Color", 5); },
         [](auto* t) { t->Rows().MergeCells(2, 2, 2, 2, false, false, false); }},
        {"a table that is no longer there", [](auto* t) { t->SetBorderWidth(4); },
         [](auto* t) { t->HoldingData()->DeleteItems(t->HoldingData()->IndexOfItem(t), 1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergedTable e;
        c.op(e.t);
        const int tableNo = e.D().IndexOfItem(e.t);
        if (c.unrecordedRemovesTable) {
            // No recording guard here: it would still refer to the table's rows when its scope
            // ends, after the table has left the document.
            c.unrecorded(e.t);
        } else {
            TDVTableRecordingOff off(e.t->Rows());
            c.unrecorded(e.t);
        }
        // From here on a removed table is known only by its address, which may be looked up but
        // not followed; hence no Grid() for it and the early continue below.
        const bool tableGone = e.D().IndexOfItem(e.t) < 0;
        const std::string grid = tableGone ? std::string() : e.Grid();
        ExpectDocViewError([&] { e.D().UndoList().Undo(e.D()); }, "Undo error");
        if (tableGone) continue;
        EXPECT_EQ(e.Grid(), grid);
        EXPECT_EQ(e.D().IndexOfItem(e.t), tableNo);
        EXPECT_TRUE(e.t->Rows().RecordsUndo()) << "recording is back on after a failed replay";
        e.t->SetBorderWidth(9);
        // The operation had left one step. Finding 1 and not 2 after another change shows that the
        // step which failed to replay is no longer in the list.
        EXPECT_EQ(e.Steps(), 1);
    }
}

TEST(TableOps, StaleCellCoordinatesAreDropped) {
    MergedTable e;
    // Negative extents reach up and to the left, so this selects rows 2 and 3 of columns 2 and 3.
    // Deleting column 3 takes away the cell the selection started from and the focused one.
    e.t->SelectCells(3, 3, -1, -1);
    e.t->FocusedRow = 3;
    e.t->FocusedCol = 3;
    e.t->DeleteCols(3, 1, false);
    int top = 0, left = 0, rows = 0, cols = 0;
    EXPECT_FALSE(e.t->GetNormalizedSelectionBounds(top, left, rows, cols));
    EXPECT_EQ(e.t->FocusedRow, -1);
    EXPECT_EQ(e.t->FocusedCol, -1);

    // The undo gives the table its four columns back, so that column 4 is again a valid place to
    // append. The appended column comes selected, and undoing it must not leave that selection
    // pointing past the grid.
    e.ed->Undo();
    e.t->InsertCols(4, 1, -1, true);
    e.ed->Undo();
    EXPECT_FALSE(e.t->GetNormalizedSelectionBounds(top, left, rows, cols)) << "selection of undone columns";
}

TEST(TableOps, ClearingSkipsProtectedContentAndEmptySelections) {
    MergedTable e;
    EXPECT_FALSE(e.t->ClearSelectedCells()) << "no selection";
    // Extents of zero still select one cell, the starting one.
    e.t->SelectCells(0, 0, 0, 0);
    e.Put(0, 0, "");
    EXPECT_TRUE(e.t->ClearSelectedCells());
    // The clearing is a step even though the cell's text was already empty.
    EXPECT_EQ(e.Steps(), 1);
    e.t->SelectCells(1, 0, 0, 3);  // row 1: one cell of its own, the rest covered
    EXPECT_TRUE(e.t->ClearSelectedCells());
    // In row 1, (1, 0) and (1, 3) have cells of their own; (1, 1) and (1, 2) are covered by the
    // merge at (0, 1), which is therefore cleared as a whole.
    EXPECT_EQ(e.t->GetCell(1, 0)->GetItemRawText(0), "");
    EXPECT_EQ(e.t->GetCell(1, 3)->GetItemRawText(0), "");
    EXPECT_EQ(e.t->GetCell(0, 1)->ItemListCount(), 1);
    EXPECT_EQ(e.t->GetCell(0, 1)->GetItemRawText(0), "") << "a merged cell starting above reaches into the row";
    EXPECT_EQ(e.t->GetCell(2, 0)->GetItemRawText(0), "2,0") << "one starting below does not";
}

// A table within a cell has no recording editor when that cell is not being edited. Its changes
// take effect at once and add no step to the outer document.
TEST(TableOps, NestedTableChangesOnlyThroughItsCellsEditor) {
    TableEditor e(2, 2);
    TDVTableItemInfo* in = NestTable(*e.t, 0, 0, 2, 2);
    EXPECT_EQ(in->RecordingEditor(), nullptr);
    EXPECT_FALSE(in->Rows().RecordsUndo());
    in->InsertRows(0, 1, -1, false);
    in->SetBorderWidth(2);
    EXPECT_EQ(in->RowCount(), 3);
    EXPECT_EQ(in->BorderWidth, 2);
    EXPECT_EQ(e.Steps(), 0);
}

TEST(TableOps, NeighbourCellsOfAGridWithAMerge) {
    // 3 x 3 with a 2 x 2 merge at (0, 0): main cells (0,0) (0,2) (1,2) (2,0)
    // (2,1) (2,2). Per cell, directions 0 to 7; "-" none. Left and right go
    // in reading order as previous and next do (left from (1,2) is (0,2)).
    struct Case {
        int row, col;
        // By index: 0 left, 1 up, 2 right, 3 down, 6 next, 7 previous; 4 and 5 find nothing in
        // this grid. A step into a covered slot gives the merge's main cell: up from (2, 1) meets
        // (1, 1) and answers (0, 0). Down from (0, 0) passes both merged rows and answers (2, 0).
        const char* expected[8];
    };
    const Case cases[] = {
        {0, 0, {"-", "-", "0,2", "2,0", "-", "-", "0,2", "-"}},
        {0, 2, {"0,0", "-", "1,2", "1,2", "-", "-", "1,2", "0,0"}},
        {1, 2, {"0,2", "0,2", "2,0", "2,2", "-", "-", "2,0", "0,2"}},
        {2, 0, {"1,2", "0,0", "2,1", "-", "-", "-", "2,1", "1,2"}},
        {2, 1, {"2,0", "0,0", "2,2", "-", "-", "-", "2,2", "2,0"}},
        {2, 2, {"2,1", "1,2", "-", "-", "-", "-", "-", "2,1"}},
    };
    TableEditor e(3, 3);
    ASSERT_TRUE(e.t->MergeCells(0, 0, 2, 2));
    for (const Case& c : cases)
        for (int dir = 0; dir < 8; ++dir) {
            SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col) + " direction " + std::to_string(dir));
            int r = 0, col = 0;
            // r and col are read only when a cell was found; they must then name the position of
            // that same cell.
            const TDVTableCellData* found = e.t->FindNeighbourCell(c.row, c.col, dir, r, col);
            const std::string got = found != nullptr ? std::to_string(r) + "," + std::to_string(col) : "-";
            EXPECT_EQ(got, c.expected[dir]);
            if (found != nullptr) {
                EXPECT_EQ(found, e.t->GetCell(r, col));
            }
        }
    int r = 0, col = 0;
    EXPECT_EQ(e.t->FindNeighbourCell(1, 1, 6, r, col), nullptr) << "from a covered slot";
    EXPECT_EQ(e.t->FindNeighbourCell(5, 0, 6, r, col), nullptr) << "from outside";
    EXPECT_TRUE(e.t->GetCellPosition(e.t->GetCell(2, 1), r, col));
    // Row and column in one number: 2 * 10 + 1 for (2, 1).
    EXPECT_EQ(r * 10 + col, 21);
}

TEST(TableOps, SelectedCellsArePaintedInTheSelectionColour) {
    TableEditor e(2, 2);
    e.style.SelColor = 0x0000FF;
    e.style.InactiveSelColor = 0x00FF00;
    // One row further and no column further from (0, 1): the right column is selected, the left
    // one is not.
    e.t->SelectCells(0, 1, 1, 0);
    const TDVTableItemFormattingInfo& f = e.t->FormattingInfo();
    ASSERT_EQ(f.RowStarts.Count(), 2);
    platform::TBitmap bmp(f.TableWidth, f.TableHeight);
    e.t->PaintTo(bmp.Canvas(), 0, 0, platform::TRect(0, 0, f.TableWidth, f.TableHeight), f);
    // The pixel read is near the cell's lower left corner, one in from the left and in the last
    // row but one. The colours are compared exactly, so a pixel touched by text would not do.
    auto centre = [&](int r, int c) {
        const TDVTableCellData* cell = e.t->GetCell(r, c);
        return bmp.Canvas().Pixels(cell->Left + 1, cell->Top + cell->Height - 2);
    };
    // Whether the editor has the focus depends on where the test runs, so the expected colour
    // follows it; the two colours set above differ to keep the cases apart.
    const TColor selected = platform::ColorToRGB(e.ed->HasFocusInChain() ? 0x0000FF : 0x00FF00);
    EXPECT_EQ(centre(0, 1), selected);
    EXPECT_EQ(centre(1, 1), selected);
    EXPECT_NE(centre(0, 0), selected);
    EXPECT_NE(centre(1, 0), selected);
}
