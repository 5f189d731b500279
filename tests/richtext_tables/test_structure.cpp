// The shape of the grid: merging, inserting and deleting rows and columns
// with merged cells kept whole, splitting and joining cells, the bounds, and
// every primitive undone by its inverse. The grid's invariants are checked
// after each case.
#include <climits>
#include <functional>

#include "GridCheck.h"
#include "TableTestSupport.h"

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/view/DocView.h"

using namespace tabletest;

namespace {

// Raised for a span below 1, by the item's MergeCells and by the rows' one alike; a corner outside
// the grid is answered differently at the two levels.
const char* const kBadMerge = "Parameters for cell merging are not correct";

// The grid as text: per slot "-" for none, else spans, sizes, colour and
// the items' texts.
std::string Snapshot(const TDVTableRows& rows) {
    // Two equal snapshots mean the same covered slots, spans, best sizes, colours and item texts.
    // Borders and the items' style numbers are not in it, so a test that cares for those has to
    // check them itself.
    std::string s;
    for (int r = 0; r < rows.Count(); ++r) {
        const TDVTableRow* row = rows.GetItem(r);
        for (int c = 0; c < row->Count(); ++c) {
            const TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) {
                s += "- ";
                continue;
            }
            // The row span comes first here, while the merge calls take the column span first:
            // Merge(t, 0, 0, 2, 1) shows up as "1x2".
            s += std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + ":" +
                 std::to_string(cell->BestWidth) + "/" + std::to_string(cell->BestHeight) + "/" +
                 std::to_string(cell->Color) + ":";
            // The bar after every item keeps empty items visible: an empty item followed by "a"
            // gives "|a|", and "a" alone gives "a|".
            for (int i = 0; i < cell->ItemListCount(); ++i) s += cell->GetItemRawText(i) + "|";
            s += " ";
        }
        s += "\n";
    }
    return s;
}

// Sets a text on a cell (after its empty first item).
void Put(TDVTableItemInfo* t, int r, int c, const std::string& text) { t->GetCell(r, c)->AddStyledText(text, 0, 0); }

// GridFault returns an empty string for a sound grid, so a failure prints the fault and then the
// grid it was found in.
void ExpectGrid(const TDVTableItemInfo* t) { EXPECT_EQ(GridFault(t->Rows()), "") << Snapshot(t->Rows()); }

// Lenient merge at the rows' level, which must succeed for a fixture.
void Merge(TDVTableItemInfo* t, int r, int c, int colSpan, int rowSpan) {
    // The column span comes before the row span, so Merge(t, 0, 0, 1, 2) is one column wide and
    // two rows tall. The sixth argument is the lenient switch. A failed ASSERT leaves this helper
    // but not the test that called it.
    ASSERT_TRUE(t->Rows().MergeCells(r, c, colSpan, rowSpan, false, true, false));
    ASSERT_EQ(GridFault(t->Rows()), "");
}

TEST(TableStructure, MergeJoinsTheRectangleIntoItsTopLeftCell) {
    Doc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
    Put(t, 0, 0, "a");
    Put(t, 0, 1, "b");
    Put(t, 1, 1, "d");  // (1, 0) keeps its one empty item and gives nothing
    // Different widths on the two top cells, so that their sum can be told from either one: 30 +
    // 20 gives the 50 expected below.
    t->GetCell(0, 0)->BestWidth = 30;
    t->GetCell(0, 1)->BestWidth = 20;
    ASSERT_TRUE(t->MergeCells(0, 0, 2, 2));
    ExpectGrid(t);
    TDVTableCellData* main = t->GetCell(0, 0);
    EXPECT_EQ(main->ColSpan, 2);
    EXPECT_EQ(main->RowSpan, 2);
    EXPECT_EQ(main->BestWidth, 50);
    EXPECT_EQ(t->GetCell(0, 1), nullptr);
    EXPECT_EQ(t->GetCell(1, 0), nullptr);
    EXPECT_EQ(t->GetCell(1, 1), nullptr);
    std::string text;
    for (int i = 0; i < main->ItemListCount(); ++i) text += main->GetItemRawText(i) + "|";
    // Texts are gathered row by row. Each filled cell brings its empty first item and its text:
    // "|a|" from (0, 0), "|b|" from (0, 1), "|d|" from (1, 1). The cell at (1, 0) adds nothing,
    // otherwise there would be one more bar before the last pair.
    EXPECT_EQ(text, "|a||b||d|");
    // Merging through the item also marks the table for a new layout.
    EXPECT_NE(t->State & TDVTableItemInfo::kStateLayOutAgain, 0);
}

// Runs every rectangle in both modes, on a new table each time so that one merge cannot influence
// the next. In these cases the modes differ just where the rectangle takes in the whole table:
// strict refuses that, lenient allows it.
TEST(TableStructure, MergeModesAndRefusals) {
    struct Case {
        const char* name;
        int rows, cols;
        int premergeRow, premergeCol, premergeColSpan, premergeRowSpan;  // -1: none
        int top, left, colSpan, rowSpan;
        bool strictAllowed, lenientAllowed;
    };
    // After the name come the table's rows and columns, the merge made beforehand, the merge under
    // test, and the strict and lenient answers. In the cutting case the earlier merge holds rows
    // 1-2 and columns 1-2, and the tested one rows 0-1 and columns 0-1, so they share only (1, 1).
    // In the next case row 1 is merged from column 0 to 2 and swallows the cell over columns 1-2
    // whole.
    const Case cases[] = {
        {"both cells of a 1 x 2 table", 1, 2, -1, 0, 0, 0, 0, 0, 2, 1, false, true},
        {"first row of a 2 x 2 table", 2, 2, -1, 0, 0, 0, 0, 0, 2, 1, true, true},
        {"whole 2 x 2 table", 2, 2, -1, 0, 0, 0, 0, 0, 2, 2, false, true},
        {"first column of a 3 x 2 table", 3, 2, -1, 0, 0, 0, 0, 0, 1, 3, true, true},
        {"rectangle cutting a merged cell", 3, 3, 1, 1, 2, 2, 0, 0, 2, 2, false, false},
        {"rectangle holding a merged cell whole", 3, 3, 1, 1, 2, 1, 1, 0, 3, 1, true, true},
        {"spans past the grid are cut", 3, 3, -1, 0, 0, 0, 1, 1, 10, 10, true, true},
    };
    for (const Case& c : cases)
        for (const bool lenient : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (lenient ? " (lenient)" : " (strict)"));
            Doc doc;
            TDVTableItemInfo* t = AddTable(*doc.data, c.rows, c.cols);
            if (c.premergeRow >= 0) Merge(t, c.premergeRow, c.premergeCol, c.premergeColSpan, c.premergeRowSpan);
            const std::string before = Snapshot(t->Rows());
            const bool expected = lenient ? c.lenientAllowed : c.strictAllowed;
            // At this level a refusal is a false result, not an exception, so both outcomes go
            // through the same check.
            EXPECT_EQ(t->Rows().MergeCells(c.top, c.left, c.colSpan, c.rowSpan, false, lenient, false), expected);
            ExpectGrid(t);
            if (expected) {
                const TDVTableCellData* main = t->GetCell(c.top, c.left);
                // A span reaching past the edge is cut to what is left: 10 columns from column 1
                // of 3 become min(10, 3 - 1) = 2.
                EXPECT_EQ(main->ColSpan, std::min(c.colSpan, c.cols - c.left));
                EXPECT_EQ(main->RowSpan, std::min(c.rowSpan, c.rows - c.top));
            } else {
                // A refused merge must leave nothing half done, neither spans nor moved texts.
                EXPECT_EQ(Snapshot(t->Rows()), before);
            }
        }
}

TEST(TableStructure, MergeParametersOutsideTheGridOrBelowOne) {
    Doc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
    const std::string before = Snapshot(t->Rows());
    ExpectDocViewError([&] { t->MergeCells(0, 0, 0, 2); }, kBadMerge);
    ExpectDocViewError([&] { t->Rows().MergeCells(0, 0, 2, -1, false, true, false); }, kBadMerge);
    struct Corner {
        int row, col;
    };
    // The same corner gives false from the rows and an InvalidRowCol error from the item. The
    // INT_MAX corner would overflow an int if the span were added to it before the bounds check.
    for (const Corner c : {Corner{3, 0}, Corner{0, 3}, Corner{-1, 0}, Corner{0, -1}, Corner{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << "(" << c.row << ", " << c.col << ")");
        EXPECT_FALSE(t->Rows().MergeCells(c.row, c.col, 2, 2, false, true, false));
        ExpectDocViewError([&] { t->MergeCells(c.row, c.col, 2, 2); }, dverr::InvalidRowCol);
    }
    // One cell merges into nothing.
    EXPECT_FALSE(t->MergeCells(1, 1, 1, 1));
    // One comparison covers all the calls above, as none of them may have changed the grid.
    EXPECT_EQ(Snapshot(t->Rows()), before);
    ExpectGrid(t);
}

TEST(TableStructure, InsertingKeepsMergedCellsWhole) {
    {
        SCOPED_TRACE("a column inside a merged cell widens it");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
        Merge(t, 0, 0, 2, 2);
        // The arguments are the index, the count and the column to copy, with -1 for no source.
        // Index 1 lies between the two columns of the merged cell, so its span goes from 2 to 3
        // and the new slots in rows 0 and 1 are covered; row 2 gets a cell of its own.
        t->InsertCols(1, 1, -1, false);
        ExpectGrid(t);
        EXPECT_EQ(t->ColCount(), 4);
        EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 3);
        EXPECT_EQ(t->GetCell(0, 1), nullptr);
        EXPECT_EQ(t->GetCell(1, 1), nullptr);
        EXPECT_NE(t->GetCell(2, 1), nullptr);
    }
    {
        SCOPED_TRACE("copied row span stops before a row covered from the left");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
        Merge(t, 0, 0, 1, 2);
        Merge(t, 1, 1, 2, 1);
        // The new column 2 copies column 0, whose top cell spans two rows. In row 1 the new slot
        // falls inside the cell at (1, 1), which widens from 2 to 3, so the copy at (0, 2) must
        // keep to one row or two cells would claim (1, 2).
        t->InsertCols(2, 1, 0, false);
        ExpectGrid(t);
        EXPECT_EQ(t->GetCell(0, 2)->RowSpan, 1);
        EXPECT_EQ(t->GetCell(1, 1)->ColSpan, 3);
        EXPECT_EQ(t->GetCell(1, 2), nullptr);
        EXPECT_EQ(t->GetCell(2, 2)->RowSpan, 1);
    }
    {
        SCOPED_TRACE("copied column span stops before a column covered from above");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
        Merge(t, 0, 1, 1, 2);
        Merge(t, 2, 0, 2, 1);
        // The same conflict turned on its side: the new row copies row 2 with its two-column cell,
        // but the cell at (0, 1) grows from 2 to 3 rows and takes (1, 1). The copy at (1, 0) is
        // therefore one column wide, and the source, now in row 3, keeps its span of 2.
        t->InsertRows(1, 1, 2, false);
        ExpectGrid(t);
        EXPECT_EQ(t->RowCount(), 4);
        EXPECT_EQ(t->GetCell(0, 1)->RowSpan, 3);
        EXPECT_EQ(t->GetCell(1, 0)->ColSpan, 1);
        EXPECT_EQ(t->GetCell(1, 1), nullptr);
        EXPECT_EQ(t->GetCell(3, 0)->ColSpan, 2);
    }
    {
        SCOPED_TRACE("new cells copy the source's attributes and spread over its columns");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 2, 3);
        Merge(t, 1, 0, 2, 1);
        t->GetCell(1, 0)->Color = platform::clRed;
        t->GetCell(1, 0)->BestHeight = 40;
        // An index equal to the row count appends. Both new rows take the red two-column cell from
        // row 1, while column 2 keeps the plain colour of its own source.
        t->InsertRows(2, 2, 1, false);
        ExpectGrid(t);
        for (int r = 2; r < 4; ++r) {
            EXPECT_EQ(t->GetCell(r, 0)->Color, platform::clRed);
            EXPECT_EQ(t->GetCell(r, 0)->ColSpan, 2);
            EXPECT_EQ(t->GetCell(r, 1), nullptr);
            EXPECT_EQ(t->GetCell(r, 2)->Color, platform::clNone);
        }
        t->GetCell(0, 2)->Color = platform::clBlue;
        t->InsertCols(3, 1, 2, false);
        ExpectGrid(t);
        EXPECT_EQ(t->GetCell(0, 3)->Color, platform::clBlue);
    }
}

TEST(TableStructure, DeletingShrinksOrSplitsMergedCells) {
    {
        SCOPED_TRACE("the middle row of a three-row span");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
        Merge(t, 0, 0, 1, 3);
        t->DeleteRows(1, 1, false);
        ExpectGrid(t);
        EXPECT_EQ(t->RowCount(), 2);
        EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
    }
    {
        SCOPED_TRACE("the first row of a three-row span: the part below survives");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
        Merge(t, 0, 0, 1, 3);
        t->GetCell(0, 0)->Color = platform::clRed;
        // The deleted row holds the merged cell itself and the rows below only covered slots. What
        // remains must become a two-row cell with the old attributes, which the colour shows.
        t->DeleteRows(0, 1, false);
        ExpectGrid(t);
        EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
        EXPECT_EQ(t->GetCell(0, 0)->Color, platform::clRed);
    }
    {
        SCOPED_TRACE("the first column of a wide cell, and one of its middle");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 2, 4);
        Merge(t, 0, 0, 4, 1);
        // Deleting the column where the cell starts takes the span from 4 to 3; the later deletion
        // inside it takes it from 3 to 2.
        t->DeleteCols(0, 1, false);
        ExpectGrid(t);
        EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 3);
        t->DeleteCols(1, 1, false);
        ExpectGrid(t);
        EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 2);
    }
    {
        SCOPED_TRACE("rows beyond the end are cut; deleting from 0 past the end raises");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
        // From row 0 a count above the row count raises an error, while from a later row it is
        // cut: from row 1 of 3, INT_MAX means the last two rows. That count also shows that start
        // plus count is not left to overflow.
        ExpectDocViewError([&] { t->DeleteRows(0, 4, false); }, dverr::InvalidRowCol);
        EXPECT_EQ(t->RowCount(), 3);
        t->DeleteRows(1, INT_MAX, false);
        ExpectGrid(t);
        EXPECT_EQ(t->RowCount(), 1);
    }
    {
        SCOPED_TRACE("empty rows under a vertical merge");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
        Merge(t, 0, 0, 1, 2);
        Merge(t, 0, 1, 1, 2);  // row 1 now holds no cell of its own
        t->DeleteEmptyRows();
        ExpectGrid(t);
        EXPECT_EQ(t->RowCount(), 2);
        EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 1);
        EXPECT_EQ(t->GetCell(0, 1)->RowSpan, 1);
    }
    {
        SCOPED_TRACE("several empty rows give what deleting each through the row deletion gives");
        // Rows 1 and 3 hold covered slots only: column 0 is merged over rows 0-3, column 1 over
        // rows 0-1 and again over rows 2-3.
        auto build = [](Doc& doc) {
            TDVTableItemInfo* t = AddTable(*doc.data, 5, 2);
            Merge(t, 0, 0, 1, 4);
            Merge(t, 0, 1, 1, 2);  // row 1 empty
            Merge(t, 2, 1, 1, 2);  // row 3 empty
            return t;
        };
        Doc doc, twin;
        TDVTableItemInfo* t = build(doc);
        TDVTableItemInfo* expected = build(twin);
        // The lower row goes first, so that the index of the upper one still holds. The tall cell
        // loses two of its four rows either way.
        expected->DeleteRows(3, 1, false);
        expected->DeleteRows(1, 1, false);
        t->DeleteEmptyRows();
        ExpectGrid(t);
        EXPECT_EQ(t->RowCount(), 3);
        EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
        EXPECT_EQ(Snapshot(t->Rows()), Snapshot(expected->Rows()));
    }
}

TEST(TableStructure, ClearedCellsKeepTheirFirstStyles) {
    Doc doc;
    int paraNo = 0;
    doc.AddPara(paraNo);
    const int styleNo = doc.AddTextStyle();
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    Merge(t, 0, 0, 2, 1);
    TDVTableCellData* cell = t->GetCell(0, 0);
    // Emptied first so that the tagged text is the cell's first item, without the empty one that a
    // new cell starts with.
    cell->Clear();
    cell->AddTextItemRaw("tagged", 0, TDVTag::FromInt(7), paraNo);
    cell->AddTextItemRaw("plain", styleNo, TDVTag{}, paraNo);
    Put(t, 1, 1, "other");
    const TDVTableCellData* untouched = t->GetCell(1, 0);
    // The two lists are read in pairs, here (0, 0) and (1, 1), not as every row with every column;
    // that is why (1, 0) must stay the same object.
    t->Rows().ClearCells({0, 1}, {0, 1});
    ExpectGrid(t);
    ASSERT_EQ(cell->ItemListCount(), 1);
    EXPECT_EQ(cell->GetItemRawText(0), "");
    // The empty item that remains takes the style of the second text, not that of the tagged one
    // before it.
    EXPECT_EQ(cell->GetItem(0)->StyleNo, styleNo);
    EXPECT_EQ(cell->GetItem(0)->ParaNo, paraNo);
    EXPECT_EQ(cell->ColSpan, 2);
    ASSERT_EQ(t->GetCell(1, 1)->ItemListCount(), 1);
    EXPECT_EQ(t->GetCell(1, 1)->GetItem(0)->StyleNo, 0);
    EXPECT_EQ(t->GetCell(1, 0), untouched);
    // A covered slot or a list of another length is refused before any
    // cell is emptied.
    Put(t, 1, 0, "kept");
    // The first pair, (1, 0), is valid and the second, (0, 1), is covered. The two items still in
    // (1, 0) show that all pairs are checked before any cell is cleared.
    ExpectDocViewError([&] { t->Rows().ClearCells({1, 0}, {0, 1}); }, dverr::InvalidRowCol);
    EXPECT_EQ(t->GetCell(1, 0)->ItemListCount(), 2);
    ExpectDocViewError([&] { t->Rows().ClearCells({0, 1}, {0}); }, dverr::InvalidRowCol);
}

TEST(TableStructure, BadIndexesAndSizesChangeNothing) {
    Doc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 3);
    // A merged cell in the grid makes a change that was begun and then abandoned show up in the
    // spans.
    Merge(t, 0, 0, 2, 2);
    const std::string before = Snapshot(t->Rows());
    struct Case {
        const char* name;
        std::function<void()> op;
        const char* message;
    };
    // An insertion index may equal the count, so 4 is the first bad one for three columns; a copy
    // index may be -1 but not -2. The bounds count what is already there: kDVTableMaxRows new rows
    // come on top of two, and half of kDVTableMaxCells columns in two rows come on top of six
    // slots. The INT_MAX cases have valid indexes and must end in NoMemory rather than overflow
    // when added to the present count.
    const Case cases[] = {
        {"column index below 0", [&] { t->InsertCols(-1, 1, -1, false); }, dverr::InvalidRowCol},
        {"column index past the end", [&] { t->InsertCols(4, 1, -1, false); }, dverr::InvalidRowCol},
        {"column copy index past the end", [&] { t->InsertCols(0, 1, 3, false); }, dverr::InvalidRowCol},
        {"column count below 0", [&] { t->InsertCols(0, -1, -1, false); }, dverr::InvalidRowCol},
        {"row index past the end", [&] { t->InsertRows(3, 1, -1, false); }, dverr::InvalidRowCol},
        {"row copy index below -1", [&] { t->InsertRows(0, 1, -2, false); }, dverr::InvalidRowCol},
        {"deleted column past the end", [&] { t->DeleteCols(3, 1, false); }, dverr::InvalidRowCol},
        {"deleted column count 0", [&] { t->DeleteCols(0, 0, false); }, dverr::InvalidRowCol},
        {"deleted row below 0", [&] { t->DeleteRows(-1, 1, false); }, dverr::InvalidRowCol},
        {"rows past the bound", [&] { t->InsertRows(0, int(kDVTableMaxRows), -1, false); }, dverr::NoMemory},
        {"cells past the bound", [&] { t->InsertCols(0, int(kDVTableMaxCells / 2), 0, false); }, dverr::NoMemory},
        {"column count near the integer limit", [&] { t->InsertCols(3, INT_MAX, -1, false); }, dverr::NoMemory},
        {"row count near the integer limit", [&] { t->InsertRows(2, INT_MAX, 0, false); }, dverr::NoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDocViewError(c.op, c.message);
        EXPECT_EQ(Snapshot(t->Rows()), before);
        ExpectGrid(t);
    }
}

TEST(TableStructure, SizesAreScaledIn64Bits) {
    Doc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
    Merge(t, 0, 0, 3, 3);
    TDVTableCellData* cell = t->GetCell(0, 0);
    cell->BestHeight = 2'000'000'000;
    cell->BestWidth = 2'000'000'000;
    // One of three rows stays above the cut. The lower part is 2,000,000,000 * 2 / 3, whose
    // product of 4,000,000,000 does not fit in a signed 32-bit int. Both parts are rounded down
    // and add up to 1,999,999,999, so the old height cannot be had by adding them; the split
    // returns it instead.
    EXPECT_EQ(t->Rows().SplitCellHorz(0, 0, true, 1), 2'000'000'000);
    EXPECT_EQ(t->GetCell(1, 0)->BestHeight, 1'333'333'333);
    EXPECT_EQ(cell->BestHeight, 666'666'666);
    // Here two of the three columns stay on the left, so the larger share remains in the original
    // cell.
    EXPECT_EQ(t->Rows().SplitCellVert(0, 0, true, 2), 2'000'000'000);
    EXPECT_EQ(t->GetCell(0, 2)->BestWidth, 666'666'666);
    EXPECT_EQ(cell->BestWidth, 1'333'333'333);
    ExpectGrid(t);
}

// Each primitive followed by its inverse gives back the same grid, items,
// spans and sizes.
TEST(TableStructure, EveryPrimitiveIsUndoneByItsInverse) {
    struct Case {
        const char* name;
        // Makes the change and its inverse in one call; the grid is checked only after both.
        std::function<void(TDVTableRows&)> change;
    };
    // In the split cases the inner call runs first and hands the old size to the join, which needs
    // it to restore the cell. Mind the argument order at this level: InsertColumns takes the
    // source column third, but InsertRows takes the source row last.
    const Case cases[] = {
        {"rows inserted and deleted", [](TDVTableRows& g) { g.InsertRowsAt(1, 2); g.DeleteRowsAt(1, 2); }},
        {"span set and set back", [](TDVTableRows& g) { g.SetSpan(0, 1, true, 1); g.SetSpan(0, 1, true, 2); }},
        {"cell spread and unspread", [](TDVTableRows& g) { g.SpreadOverEmptyCells(3, 0, 3); g.UnspreadCell(3, 0, 3); }},
        {"cells freed and created", [](TDVTableRows& g) { g.FreeCells(3, 1, 1, 3); g.CreateCells(3, 1, 1, 3); }},
        {"empty slots inserted and deleted",
         [](TDVTableRows& g) { g.InsertEmptySlots(0, 2, 4, 2); g.DeleteSlots(0, 2, 4, 2); }},
        {"cell split and joined across",
         [](TDVTableRows& g) { g.JoinCellHorz(0, 1, g.SplitCellHorz(0, 1, true, 1), 1); }},
        {"cell split and joined down", [](TDVTableRows& g) { g.JoinCellVert(0, 1, g.SplitCellVert(0, 1, true, 2), 2); }},
        {"columns inserted inside a merge and deleted",
         [](TDVTableRows& g) { g.InsertColumns(2, 2, 0, false); g.DeleteColumns(2, 2, false); }},
        {"columns inserted at the end and deleted",
         [](TDVTableRows& g) { g.InsertColumns(4, 1, 3, false); g.DeleteColumns(4, 1, false); }},
        {"rows inserted inside a merge and deleted",
         [](TDVTableRows& g) { g.InsertRows(1, 2, false, 3); g.DeleteRows(1, 2, false); }},
        {"rows inserted at the start and deleted",
         [](TDVTableRows& g) { g.InsertRows(0, 1, false, -1); g.DeleteRows(0, 1, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 4, 4);
        // Row 3 is left without text on purpose: the cases that free and create cells or spread
        // one over its neighbours work there, and a newly created cell could not bring a text
        // back.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) Put(t, r, col, std::to_string(r) + std::to_string(col));
        Merge(t, 0, 1, 2, 2);
        // Set after the merge, which would otherwise add up the widths itself.
        t->GetCell(0, 1)->BestWidth = 40;
        t->GetCell(0, 1)->BestHeight = 30;
        t->GetCell(0, 1)->Color = platform::clRed;
        const std::string before = Snapshot(t->Rows());
        c.change(t->Rows());
        ExpectGrid(t);
        EXPECT_EQ(Snapshot(t->Rows()), before);
    }
}

TEST(TableStructure, TablesInEditingDataLieInAnEditor) {
    Doc plain;
    EXPECT_FALSE(plain.data->IsEditor());
    EXPECT_EQ(AddTable(*plain.data, 1, 1)->State & TDVTableItemInfo::kStateInEditor, 0);

    // Locals are destroyed in reverse order, so the view goes before the style and the form it was
    // given pointers to.
    TDVStyle style;
    platform::TForm form;
    // The view gets its document from this factory, so the editing kind of data is chosen here.
    TDocView view(&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
        return std::make_unique<TDVEditDVData>(v);
    });
    view.SetStyle(&style);
    EXPECT_TRUE(view.DVData().IsEditor());
    // The flag comes from the data the table is added to: the same helper gave a table without it
    // in the plain document above.
    EXPECT_NE(AddTable(view.DVData(), 1, 1)->State & TDVTableItemInfo::kStateInEditor, 0);
    form.Hide();
}

}  // namespace
