// The table's grid: construction, defaults, the slots of merged cells, the
// bounds on sizes, the cells' measures and the item hooks of the model.
#include "GridCheck.h"
#include "TableTestSupport.h"

#include "platform/rtl/Classes.h"
#include "platform/ui/Controls.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"

using namespace tabletest;

namespace {

// The table goes through AddTable into a real document because the checks on StyleNo, HoldingData
// and the attached bit concern a table that has been inserted. Two shapes are tried, a single cell
// and 3 x 11, so that a default set on the first cell alone would show in the second case.
TEST(TableModel, NewTablesHoldOneEmptyParagraphPerCellAndTheDefaults) {
    struct Case {
        int rows, cols;
    };
    for (const Case c : {Case{1, 1}, Case{3, 11}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, c.rows, c.cols);
        EXPECT_EQ(t->StyleNo, -60);
        EXPECT_EQ(t->RowCount(), c.rows);
        EXPECT_EQ(t->ColCount(), c.cols);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col) {
                TDVTableCellData* cell = t->GetCell(r, col);
                // The two ASSERTs stop the test here: the next lines dereference the cell and read
                // its item 0, which needs a cell and one item to exist.
                ASSERT_NE(cell, nullptr);
                ASSERT_EQ(cell->ItemListCount(), 1);
                EXPECT_EQ(cell->GetItemRawText(0), "");
                EXPECT_EQ(cell->GetItem(0)->StyleNo, 0);
                EXPECT_EQ(cell->GetItem(0)->ParaNo, 0);
                EXPECT_EQ(cell->RowSpan, 1);
                EXPECT_EQ(cell->ColSpan, 1);
                EXPECT_EQ(cell->Color, platform::clNone);
                EXPECT_EQ(cell->BorderColor, platform::clNone);
                EXPECT_EQ(cell->BorderLightColor, platform::clNone);
                EXPECT_EQ(cell->BestWidth, 0);
                EXPECT_EQ(cell->BestHeight, 0);
                EXPECT_TRUE(cell->VisibleBorders.IsAllEqual(true));
                // A new cell leaves its alignment to the row, and new rows hold dvcTop (checked
                // below), so the content of a fresh table starts at the top until a row or cell
                // says otherwise.
                EXPECT_EQ(cell->VAlign, TDVCellVAlign::dvcVDefault);
                EXPECT_EQ(cell->GetHint(), "");
                EXPECT_FALSE(cell->HasBackgroundObject());
                EXPECT_EQ(cell->GetTable(), t);
                EXPECT_EQ(cell->StateSet(), 0u);
            }
        EXPECT_EQ(t->Rows().Items(0)->VAlign, TDVCellVAlign::dvcTop);
        // Options and PrintOptions are compared whole and not bit by bit, so a default bit added
        // to either set fails here as surely as one that is lost.
        EXPECT_EQ(t->Options, dvtoEditing | dvtoRowSizing | dvtoColSizing | dvtoRowSelect | dvtoColSelect);
        EXPECT_EQ(t->PrintOptions, dvtoHalftoneBorders | dvtoRowsSplit);
        EXPECT_EQ(t->BestWidth, 0);
        EXPECT_EQ(t->Color, platform::clWindow);
        EXPECT_EQ(t->HeadingRowCount, 0);
        EXPECT_EQ(t->TextRowSeparator, "\r\n");
        EXPECT_EQ(t->TextColSeparator, "\r\n");
        EXPECT_EQ(t->BorderWidth, 0);
        EXPECT_EQ(t->BorderColor, platform::clWindowText);
        EXPECT_EQ(t->BorderLightColor, platform::clBtnHighlight);
        EXPECT_EQ(t->BorderStyle, TDVTableBorderStyle::dvtbRaised);
        EXPECT_EQ(t->BorderHSpacing, 2);
        EXPECT_EQ(t->BorderVSpacing, 2);
        EXPECT_TRUE(t->VisibleBorders.IsAllEqual(true));
        EXPECT_EQ(t->CellBorderWidth, 0);
        EXPECT_EQ(t->CellBorderColor, platform::clWindowText);
        EXPECT_EQ(t->CellBorderLightColor, platform::clBtnHighlight);
        EXPECT_EQ(t->CellBorderStyle, TDVTableBorderStyle::dvtbLowered);
        EXPECT_EQ(t->CellHSpacing, 2);
        EXPECT_EQ(t->CellVSpacing, 2);
        EXPECT_EQ(t->CellHPadding, 1);
        EXPECT_EQ(t->CellVPadding, 1);
        EXPECT_EQ(t->GetCellPadding(), 1);
        EXPECT_EQ(t->HRuleWidth, 0);
        EXPECT_EQ(t->VRuleWidth, 0);
        EXPECT_EQ(t->HRuleColor, platform::clWindowText);
        EXPECT_EQ(t->VRuleColor, platform::clWindowText);
        EXPECT_FALSE(t->HOutermostRule);
        EXPECT_FALSE(t->VOutermostRule);
        EXPECT_EQ(t->Background(), nullptr);
        // Inserted into the document: that document holds it.
        EXPECT_EQ(t->HoldingData(), doc.data.get());
        EXPECT_NE(t->State & TDVTableItemInfo::kStateAttached, 0);
    }
}

TEST(TableModel, BooleanProperties) {
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    // The position in the array is the property code: codes 6, 7, 8 and 10 answer false and the
    // other nine true. A code inserted in the middle shifts the answers after it and shows as
    // several failures at once, each printed with its code.
    const bool expected[] = {true, true, true, true, true, true, false, false, false, true, false, true, true};
    for (int code = 0; code < 13; ++code) EXPECT_EQ(t->GetBoolProperty(code), expected[code]) << code;
}

TEST(TableModel, RowAndColumnCursorsAreSmallArrows) {
    struct Case {
        platform::TCursor cursor;
        int hotX, hotY;
    };
    // The two cursors mirror each other across the diagonal: hot spot (13, 8) for rows and (8, 13)
    // for columns, both inside the 16 pixel wide image. A hot spot with x and y swapped would read
    // another pixel in the checks below.
    for (const Case c : {Case{platform::crSelectRow, 13, 8}, Case{platform::crSelectCol, 8, 13}}) {
        SCOPED_TRACE(c.cursor);
        platform::TCursorInfo info = platform::CursorInfo(c.cursor);
        EXPECT_EQ(info.shape, platform::TCursorShape::csBitmap);
        EXPECT_EQ(info.image.Width(), 16);
        EXPECT_EQ(info.hotX, c.hotX);
        EXPECT_EQ(info.hotY, c.hotY);
        // The tip lies on the arrow's white outline; the corner is empty.
        EXPECT_EQ(info.image.Canvas().Pixels(c.hotX, c.hotY), 0xFFFFFFu);
        EXPECT_NE(info.image.Canvas().Pixels(0, 0), 0xFFFFFFu);
    }
}

TEST(TableModel, CellPaddingSetsBothPaddings) {
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    // The value 7 differs from the default padding of 1, so a setter that reached just one of the
    // two fields would be noticed.
    t->SetCellPadding(7);
    EXPECT_EQ(t->CellHPadding, 7);
    EXPECT_EQ(t->CellVPadding, 7);
}

TEST(TableModel, TheRegistryMakesOneCellWithItsOptionBit) {
    RegisterTableItemType();
    RegisterTableItemType();  // again with the same class: no error
    Doc doc;
    // The unique_ptr keeps the item; t is a borrowed view of the same object and is valid as long
    // as item lives. The number -60 is the StyleNo that tables carry, and the registry finds the
    // class by it.
    std::unique_ptr<TCustomDVItemInfo> item = CreateItemByStyleNo(-60, doc.data.get());
    auto* t = dynamic_cast<TDVTableItemInfo*>(item.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->ColCount(), 1);
    EXPECT_NE(t->ItemOptions & 64, 0);
    // A table made without a document takes text into its cells all the same.
    auto loose = TDVTableItemInfo::CreateWithSize(2, 2, nullptr);
    loose->GetCell(1, 1)->AddStyledText("text", 0, 0);
    // Two items: the empty paragraph the cell was made with stays in front, and the added text
    // follows as item 1. Other tests here rely on this when they read the text from index 1.
    EXPECT_EQ(loose->GetCell(1, 1)->ItemListCount(), 2);
}

TEST(TableModel, EmptyGridsCountNoColumns) {
    // The five columns asked for leave no trace when there is no row to hold them, so ColCount
    // answers 0. The reverse case below keeps its three rows, yet IsEmpty is true there too: a
    // grid without slots is empty whatever its row count.
    auto t = TDVTableItemInfo::CreateWithSize(0, 5, nullptr);
    EXPECT_EQ(t->RowCount(), 0);
    EXPECT_EQ(t->ColCount(), 0);
    EXPECT_TRUE(t->Rows().IsEmpty());
    auto noCols = TDVTableItemInfo::CreateWithSize(3, 0, nullptr);
    EXPECT_EQ(noCols->RowCount(), 3);
    EXPECT_EQ(noCols->ColCount(), 0);
    EXPECT_TRUE(noCols->Rows().IsEmpty());
}

TEST(TableModel, HostileSizesAreRefusedBeforeAnythingIsMade) {
    struct Case {
        int rows, cols;
        const char* message;
    };
    // Negative sizes and sizes that are too large raise different messages. The bound is 1 << 18 =
    // 262144, and it holds for rows as well as cells: 262145 rows of 0 columns make no cell at all
    // and are still refused. The product of two INT32_MAX values needs 64 bits to be compared
    // correctly.
    const Case cases[] = {
        {-1, 3, "Invalid row or column index"},
        {3, -1, "Invalid row or column index"},
        {1000000, 11, "No memory"},
        {1, 1000000, "No memory"},
        {(1 << 18) + 1, 0, "No memory"},
        {(1 << 18) + 1, 1, "No memory"},
        {1 << 10, 1 << 10, "No memory"},
        {INT32_MAX, INT32_MAX, "No memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        ExpectDocViewError([&] { TDVTableItemInfo::CreateWithSize(c.rows, c.cols, nullptr); }, c.message);
    }
    // Rows added later obey the same bound.
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    // The table already has one cell, so a new row of 262144 makes 262145, one over the bound. The
    // refused calls must leave the grid as it was, which the RowCount check after them confirms.
    ExpectDocViewError([&] { t->Rows().AddRow(1 << 18); }, "No memory");
    ExpectDocViewError([&] { t->Rows().AddRow(-1); }, "Invalid row or column index");
    ExpectDocViewError([&] { t->Rows().InsertRow(5, 1); }, "Invalid row or column index");
    EXPECT_EQ(t->RowCount(), 1);
    // A row made apart and put in counts with the rows already there.
    auto full = TDVTableItemInfo::CreateWithSize(1 << 18, 0, nullptr);
    // The table is filled to 262144 rows without a single slot, so the row count alone is at its
    // limit. Even a row with no slots is then one too many.
    ExpectDocViewError([&] { full->Rows().InsertRowObject(1, std::make_unique<TDVTableRow>(0, nullptr)); },
                       "No memory");
    EXPECT_EQ(full->RowCount(), 1 << 18);
    auto wideRows = TDVTableItemInfo::CreateWithSize(2, 0, nullptr);
    // Two rows of 131072 empty slots reach 262144 exactly, and the third row with its one slot
    // goes over. InsertEmpty makes slots without cells, and they count towards the bound as cells
    // do.
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < (1 << 17); ++i) wideRows->Rows().Items(r)->InsertEmpty(i);
    auto third = std::make_unique<TDVTableRow>(0, nullptr);
    third->InsertEmpty(0);
    ExpectDocViewError([&] { wideRows->Rows().InsertRowObject(2, std::move(third)); }, "No memory");
    EXPECT_EQ(wideRows->RowCount(), 2);
    // So do slots added to a row, and places outside it.
    TDVTableRow wide(0, nullptr);
    // This row belongs to no table, so the bound is checked by the row itself. Filling it to
    // exactly 262144 slots succeeds; the next slot is refused whether it brings a cell (AddCell)
    // or is empty (InsertEmpty).
    for (int i = 0; i < (1 << 18); ++i) wide.InsertEmpty(wide.Count());
    ExpectDocViewError([&] { wide.AddCell(); }, "No memory");
    ExpectDocViewError([&] { wide.InsertEmpty(0); }, "No memory");
    EXPECT_EQ(wide.Count(), 1 << 18);
    // Row 0 has one slot. An insert may name the place just behind the last slot, as the filling
    // loops above do, so 2 is the first bad place for InsertCell. PutCell replaces an existing
    // slot, so 1 is already outside for it.
    ExpectDocViewError([&] { t->Rows().Items(0)->InsertCell(2); }, "Invalid row or column index");
    ExpectDocViewError([&] { t->Rows().Items(0)->PutCell(1, nullptr); }, "Invalid row or column index");
    ExpectDocViewError([&] { t->Rows().Items(0)->InsertEmpty(-1); }, "Invalid row or column index");
}

TEST(TableModel, GetCellOutsideTheGridRaises) {
    auto t = TDVTableItemInfo::CreateWithSize(2, 3, nullptr);
    // One step outside on each side of a 2 x 3 grid, then the extremes of the type, which would go
    // wrong if the bounds check did arithmetic on the indexes first. The check after the loop
    // shows that the last slot, (1, 2), is still inside.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}, {INT32_MIN, INT32_MAX}};
    for (const std::pair<int, int>& slot : outside) {
        SCOPED_TRACE(testing::Message() << slot.first << ", " << slot.second);
        ExpectDocViewError([&] { t->GetCell(slot.first, slot.second); }, "Invalid row or column index");
    }
    EXPECT_NE(t->GetCell(1, 2), nullptr);
}

// A 3 x 3 grid with (0,0) spanning two columns and (1,1) spanning two rows
// and two columns, set up slot by slot.
std::unique_ptr<TDVTableItemInfo> MergedGrid() {
    // Setting a span does not empty the slots it covers; the caller must put nullptr into each of
    // them, as done here. Five cells remain: (0,0), (0,2), (1,0), (1,1) and (2,0). The slots
    // (0,1), (1,2), (2,1) and (2,2) are covered.
    auto t = TDVTableItemInfo::CreateWithSize(3, 3, nullptr);
    t->GetCell(0, 0)->ColSpan = 2;
    t->Rows().Items(0)->PutCell(1, nullptr);
    t->GetCell(1, 1)->ColSpan = 2;
    t->GetCell(1, 1)->RowSpan = 2;
    t->Rows().Items(1)->PutCell(2, nullptr);
    t->Rows().Items(2)->PutCell(1, nullptr);
    t->Rows().Items(2)->PutCell(2, nullptr);
    return t;
}

TEST(TableModel, MainCellsOfMergedSlots) {
    auto t = MergedGrid();
    struct Case {
        int row, col;
        bool slotEmpty;
        int mainRow, mainCol;
    };
    const Case cases[] = {
        {0, 0, false, 0, 0}, {0, 1, true, 0, 0},  {0, 2, false, 0, 2}, {1, 0, false, 1, 0}, {1, 1, false, 1, 1},
        {1, 2, true, 1, 1},  {2, 0, false, 2, 0}, {2, 1, true, 1, 1},  {2, 2, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.col);
        EXPECT_EQ(t->GetCell(c.row, c.col) == nullptr, c.slotEmpty);
        // The outputs start at -2, which is neither an index nor the -1 that stands for no main
        // cell, so a call that forgot to write them could not pass.
        int mr = -2, mc = -2;
        TDVTableCellData* main = t->Rows().GetMainCell(c.row, c.col, mr, mc);
        EXPECT_EQ(mr, c.mainRow);
        EXPECT_EQ(mc, c.mainCol);
        EXPECT_EQ(main, t->GetCell(c.mainRow, c.mainCol));
    }
}

TEST(TableModel, BrokenGridsAnswerNoMainCell) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo&)> breakIt;
        int row, col;
        int mainRow, mainCol;
    };
    // Each case damages a fresh 3 x 3 grid, asks for the slot (row, col) and names the main cell
    // expected, with -1, -1 for none. In the second case the cell above the hole has a row span of
    // 1, so it does not reach down to (1, 0) and must not be offered as its main cell.
    const Case cases[] = {
        {"nil at the origin", [](TDVTableItemInfo& t) { t.Rows().Items(0)->PutCell(0, nullptr); }, 0, 0, -1, -1},
        {"nil below a cell of one row",
         [](TDVTableItemInfo& t) { t.Rows().Items(1)->PutCell(0, nullptr); }, 1, 0, -1, -1},
        {"a span past the grid counts to its edge",
         [](TDVTableItemInfo& t) {
             // Counted from row and column 1, a span of 50 would end at 51; it is cut at the
             // grid's edge of 3. Slot (2, 2) therefore still belongs to (1, 1).
             t.GetCell(1, 1)->RowSpan = 50;
             t.GetCell(1, 1)->ColSpan = 50;
             t.Rows().Items(1)->PutCell(2, nullptr);
             t.Rows().Items(2)->PutCell(1, nullptr);
             t.Rows().Items(2)->PutCell(2, nullptr);
         },
         2, 2, 1, 1},
        {"a huge span does not overflow",
         [](TDVTableItemInfo& t) {
             // Column 1 plus INT32_MAX is 2147483648, one more than a 32-bit int holds. If the sum
             // wrapped to a negative end, the cell would seem to cover nothing and slot (2, 2)
             // would find no main cell.
             t.GetCell(0, 1)->ColSpan = INT32_MAX;
             t.GetCell(0, 1)->RowSpan = INT32_MAX;
             for (auto [r, c] : {std::pair{0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}) t.Rows().Items(r)->PutCell(c, nullptr);
         },
         2, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = TDVTableItemInfo::CreateWithSize(3, 3, nullptr);
        c.breakIt(*t);
        int mr = -2, mc = -2;
        TDVTableCellData* main = t->Rows().GetMainCell(c.row, c.col, mr, mc);
        EXPECT_EQ(mr, c.mainRow);
        EXPECT_EQ(mc, c.mainCol);
        // The negative row is tested first because GetCell raises for indexes outside the grid
        // instead of answering null.
        EXPECT_EQ(main, c.mainRow < 0 ? nullptr : t->GetCell(c.mainRow, c.mainCol));
    }
    auto t = TDVTableItemInfo::CreateWithSize(2, 2, nullptr);
    int mr = 0, mc = 0;
    // GetMainCell answers places outside the grid with null and -1, unlike GetCell, which raises.
    // In the last call row 0 is valid and only the column is bad, yet the row output must be -1 as
    // well.
    EXPECT_EQ(t->Rows().GetMainCell(2, 0, mr, mc), nullptr);
    EXPECT_EQ(t->Rows().GetMainCell(-1, 0, mr, mc), nullptr);
    EXPECT_EQ(t->Rows().GetMainCell(0, -1, mr, mc), nullptr);
    EXPECT_EQ(mr, -1);
}

TEST(TableModel, RowOperationsSetOwners) {
    Doc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    TDVTableRow* added = t->Rows().InsertRow(1, 2);
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->Rows().Items(1), added);
    EXPECT_EQ(added->GetCell(0)->GetTable(), t);
    EXPECT_EQ(added->GetCell(0)->GetTopData(), doc.data.get());

    TDVTableRow* row = t->Rows().Items(0);
    // The empty slot pushes the old slot 1 to place 2, and Delete(1) takes it out again. The
    // InsertCell and Delete pair that follows likewise leaves the row at two slots, so place 2 is
    // the row's end when the moved cell is inserted further down.
    row->InsertEmpty(1);
    EXPECT_EQ(row->Count(), 3);
    EXPECT_EQ(row->GetCell(1), nullptr);
    row->Delete(1);
    TDVTableCellData* inserted = row->InsertCell(0);
    EXPECT_EQ(inserted->Row(), row);
    row->Delete(0);

    // A cell moved from another table's row belongs to this row afterwards.
    auto other = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    // TakeCell hands the cell over and leaves an empty slot behind, so the other row keeps its
    // width. The raw pointer p is read before the move, since moved is empty once the row has
    // taken the cell.
    std::unique_ptr<TDVTableCellData> moved = other->Rows().Items(0)->TakeCell(0);
    EXPECT_EQ(other->GetCell(0, 0), nullptr);
    EXPECT_EQ(moved->GetTable(), nullptr);
    TDVTableCellData* p = moved.get();
    row->InsertCellObject(2, std::move(moved));
    EXPECT_EQ(p->GetTable(), t);
    EXPECT_EQ(p->GetTopData(), doc.data.get());

    auto loose = std::make_unique<TDVTableRow>(2, nullptr);
    TDVTableRow* looseRow = loose.get();
    t->Rows().InsertRowObject(0, std::move(loose));
    // The loose row was made with no row list. Inserting it must link both levels, the row to its
    // list and the row's cells to the table, or calls that climb from a cell to its document would
    // end at the row.
    EXPECT_EQ(looseRow->Rows(), &t->Rows());
    EXPECT_EQ(looseRow->GetCell(1)->GetTable(), t);
}

TEST(TableModel, RowMeasures) {
    auto t = TDVTableItemInfo::CreateWithSize(3, 3, nullptr);
    TDVTableRow* row = t->Rows().Items(0);
    EXPECT_EQ(row->GetBestHeight(), 0);
    EXPECT_EQ(row->GetHeight(true), 10);  // nothing laid out
    // The row's height is the largest among its cells that span one row, and at least 10. Best
    // heights 30 and 80 give 30, as the 80 belongs to a spanning cell. Content of 25 changes
    // nothing, and content of 45 then raises the height to 45.
    row->GetCell(0)->BestHeight = 30;
    row->GetCell(1)->BestHeight = 80;
    row->GetCell(1)->RowSpan = 2;  // spanning cells do not count
    row->GetCell(2)->DocumentHeight = 25;
    EXPECT_EQ(row->GetBestHeight(), 30);
    EXPECT_EQ(row->GetHeight(true), 30);
    row->GetCell(2)->DocumentHeight = 45;
    EXPECT_EQ(row->GetHeight(true), 45);
    auto noSlots = std::make_unique<TDVTableRow>(0, nullptr);
    EXPECT_EQ(noSlots->GetHeight(true), 10);

    struct Case {
        int rowIndex, firstRow, rowCount;
        bool outside;
    };
    // Row 0 holds a cell spanning rows 0..1.
    const Case cases[] = {{0, 0, 1, true}, {0, 0, 2, false}, {0, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstRow << "+" << c.rowCount);
        EXPECT_EQ(row->HasCellsOutside(c.rowIndex, c.firstRow, c.rowCount), c.outside);
    }
}

TEST(TableCells, HeightsAlignmentAndShift) {
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    TDVTableCellData* cell = t->GetCell(0, 0);
    struct HeightCase {
        int best, content;
        bool useBest;
        int height;
    };
    // A positive best height is a minimum without the flag (40 against 60 gives 60) and exact with
    // it (40). Zero means the content's height. With the flag a negative best height gives 0,
    // never a negative result; without it the content's 25 wins.
    const HeightCase heights[] = {
        {40, 25, false, 40}, {40, 60, false, 60}, {40, 60, true, 40}, {0, 25, true, 25}, {-5, 25, true, 0},
        {-5, 25, false, 25},
    };
    for (const HeightCase& h : heights) {
        SCOPED_TRACE(testing::Message() << h.best << "/" << h.content << "/" << h.useBest);
        cell->BestHeight = h.best;
        cell->DocumentHeight = h.content;
        EXPECT_EQ(cell->GetHeight(h.useBest), h.height);
    }

    struct AlignCase {
        TDVCellVAlign cell, row, effective;
    };
    using V = TDVCellVAlign;
    // The cell's own alignment wins, then the row's, and dvcMiddle applies when both are at their
    // default. New rows hold dvcTop, so that last step is reached only after a row's alignment has
    // been set to the default.
    const AlignCase aligns[] = {
        {V::dvcVDefault, V::dvcVDefault, V::dvcMiddle}, {V::dvcVDefault, V::dvcBottom, V::dvcBottom},
        {V::dvcVDefault, V::dvcTop, V::dvcTop},         {V::dvcTop, V::dvcBottom, V::dvcTop},
        {V::dvcBottom, V::dvcVDefault, V::dvcBottom},
    };
    for (const AlignCase& a : aligns) {
        cell->VAlign = a.cell;
        t->Rows().Items(0)->VAlign = a.row;
        EXPECT_EQ(cell->GetEffectiveVAlign(), a.effective);
    }

    // Height 50, content 21, padding 1: middle (29 div 2) - 1, bottom 29 - 2.
    struct ShiftCase {
        V align;
        int height, content, shift;
    };
    // Content taller than its cell gives a negative shift when centred: 10 - 21 = -11, div 2 is -5
    // as the division cuts towards zero, less the padding of 1 gives -6. Rounding down instead
    // would give -7.
    const ShiftCase shifts[] = {{V::dvcMiddle, 50, 21, 13}, {V::dvcBottom, 50, 21, 27}, {V::dvcTop, 50, 21, 0},
                                {V::dvcMiddle, 10, 21, -6}};
    for (const ShiftCase& s : shifts) {
        cell->VAlign = s.align;
        cell->Height = s.height;
        cell->DocumentHeight = s.content;
        EXPECT_EQ(cell->GetVShift(), s.shift);
    }
}

TEST(TableCells, MinimalContentWidths) {
    Doc doc;
    int indented = 0;
    TParaInfo& p = doc.AddPara(indented);
    p.LeftIndent = 20;
    p.RightIndent = 7;
    p.FirstIndent = 3;
    int negative = 0;
    doc.AddPara(negative).FirstIndent = -50;
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 4);
    t->GetCell(0, 1)->GetItem(0)->ParaNo = indented;
    t->GetCell(0, 2)->GetItem(0)->ParaNo = negative;
    t->GetCell(0, 3)->AddStyledText("wide", 0, 0);
    TDVResolutionInfo printer;
    printer.DeviceX = printer.DeviceY = 600;

    EXPECT_EQ(t->GetCell(0, 0)->GetMinContentWidth(doc.style, nullptr, false), 0);
    // The empty paragraph needs its three indents: 20 + 7 + 3 = 30. At 600 dots per inch against
    // 96 on the screen this is 187.5, rounded to 188. The first indent of -50 in cell 2 must not
    // make the width negative, so 0 is expected there.
    EXPECT_EQ(t->GetCell(0, 1)->GetMinContentWidth(doc.style, nullptr, false), 30);
    EXPECT_EQ(t->GetCell(0, 1)->GetMinContentWidth(doc.style, &printer, true), 188);
    EXPECT_EQ(t->GetCell(0, 2)->GetMinContentWidth(doc.style, nullptr, false), 0);
    EXPECT_GT(t->GetCell(0, 3)->GetMinContentWidth(doc.style, nullptr, false), 0);
    // After Clear the cell has lost even its empty paragraph, and measuring it must give 0 and not
    // fail on a missing item.
    t->GetCell(0, 0)->Clear();
    EXPECT_EQ(t->GetCell(0, 0)->GetMinContentWidth(doc.style, nullptr, false), 0);
}

TEST(TableCells, AttributesAndGeometryAreCopied) {
    auto t = TDVTableItemInfo::CreateWithSize(1, 2, nullptr);
    TDVTableCellData* a = t->GetCell(0, 0);
    TDVTableCellData* b = t->GetCell(0, 1);
    a->Color = 0x112233;
    a->BorderColor = 0x445566;
    a->BorderLightColor = 0x778899;
    a->VisibleBorders.SetValues(false, true, false, true);
    a->VAlign = TDVCellVAlign::dvcBottom;
    a->SetBackgroundImageFileName("back.bmp");
    a->SetHint("hint");
    a->BestWidth = -50;
    a->BestHeight = 90;
    a->SetBackgroundStyle(TBackgroundStyle::bsTiled);
    a->Left = 1;
    a->Top = 2;
    a->Width = 3;
    a->Height = 4;
    // With false as second argument the best sizes are left out, so both stay 0 although
    // everything else arrives.
    b->AssignAttributes(*a, false, 1, 1);
    EXPECT_EQ(b->Color, 0x112233);
    EXPECT_EQ(b->BorderColor, 0x445566);
    EXPECT_EQ(b->BorderLightColor, 0x778899);
    EXPECT_TRUE(b->VisibleBorders.IsEqualToValues(false, true, false, true));
    EXPECT_EQ(b->VAlign, TDVCellVAlign::dvcBottom);
    EXPECT_EQ(b->GetBackgroundImageFileName(), "back.bmp");
    EXPECT_EQ(b->GetHint(), "hint");
    EXPECT_EQ(b->GetBackgroundStyle(), TBackgroundStyle::bsTiled);
    EXPECT_EQ(b->BestWidth, 0);
    EXPECT_EQ(b->BestHeight, 0);
    b->AssignAttributes(*a, true, 2, 3);
    // The third argument divides the height and the fourth the width: 90 / 2 = 45 and -50 / 3 =
    // -16, cut towards zero. The order is rows first, then columns, which is easy to swap. The
    // negative width stays negative, so it remains a percentage.
    EXPECT_EQ(b->BestWidth, -16);
    EXPECT_EQ(b->BestHeight, 45);
    b->AssignAttributes(*a, true, 0, 0);  // no division by zero
    EXPECT_EQ(b->BestWidth, -50);
    // Still 0 after three calls of AssignAttributes: the laid-out position is not an attribute and
    // is carried over by AssignGeometry alone.
    EXPECT_EQ(b->Left, 0);
    b->AssignGeometry(*a);
    EXPECT_EQ(b->Left, 1);
    EXPECT_EQ(b->Top, 2);
    EXPECT_EQ(b->Width, 3);
    EXPECT_EQ(b->Height, 4);
}

TEST(TableCells, BackgroundsAreFreedAtTheirDefaults) {
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    TDVTableCellData* cell = t->GetCell(0, 0);
    // Setting the style a cell already has must not create a background object. One appears with
    // the first style that differs and goes when the default returns, so a pointer from
    // GetBackground must not be kept across a change of style.
    cell->SetBackgroundStyle(TBackgroundStyle::bsNoBitmap);
    EXPECT_FALSE(cell->HasBackgroundObject());
    cell->SetBackgroundStyle(TBackgroundStyle::bsStretched);
    EXPECT_TRUE(cell->HasBackgroundObject());
    EXPECT_EQ(cell->GetBackground(), cell->GetBackground());
    cell->SetBackgroundStyle(TBackgroundStyle::bsNoBitmap);
    EXPECT_FALSE(cell->HasBackgroundObject());
    EXPECT_EQ(cell->GetBackground(), nullptr);

    t->SetBackgroundStyle(TBackgroundStyle::bsTiled);
    EXPECT_NE(t->Background(), nullptr);
    t->SetBackgroundStyle(TBackgroundStyle::bsNoBitmap);
    EXPECT_EQ(t->Background(), nullptr);
}

TEST(TableCells, DeleteProtection) {
    Doc doc;
    const int guarded = doc.AddTextStyle();
    // Protection is a set of bits with the option's enum value as the bit position, hence the
    // shift. One guarded text is enough to protect the cell, even though the empty paragraph
    // before it uses an ordinary style.
    doc.style.TextStyles().Items(guarded).Protection = 1u << static_cast<int>(TDVProtectOption::dvprDeleteProtect);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 3);
    t->GetCell(0, 1)->AddStyledText("kept", guarded, 0);
    auto breakItem = std::make_unique<TDVBreakItemInfo>(t->GetCell(0, 2));
    breakItem->StyleNo = dvsBreak;
    t->GetCell(0, 2)->AddItem("", std::move(breakItem));
    EXPECT_TRUE(t->GetCell(0, 0)->CanDeleteContent());
    EXPECT_FALSE(t->GetCell(0, 1)->CanDeleteContent());
    EXPECT_TRUE(t->GetCell(0, 2)->CanDeleteContent());
    TDVTableCellData* withBreak = t->GetCell(0, 2);
    // The item was moved into the cell, so it has to be fetched back from there, as the last one
    // behind the empty paragraph. The same break could be deleted a few lines above; setting
    // Unremovable alone turns the answer.
    auto* rule = dynamic_cast<TDVBreakItemInfo*>(withBreak->GetItem(withBreak->ItemListCount() - 1));
    ASSERT_NE(rule, nullptr);
    rule->Unremovable = true;
    EXPECT_FALSE(t->GetCell(0, 2)->CanDeleteContent());
    // Without a style sheet nothing is protected.
    auto loose = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    EXPECT_TRUE(loose->GetCell(0, 0)->CanDeleteContent());
}

// The cells are the table's documents, in row order: the model's walks
// through nested documents see them.
TEST(TableModel, CellsAreSubDocumentsInRowOrder) {
    Doc doc;
    doc.Text("before");
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    doc.Text("after");
    t->GetCell(0, 0)->ColSpan = 2;
    t->Rows().Items(0)->PutCell(1, nullptr);
    const std::vector<TCustomDVData*> subs = SubDocumentsOf(t);
    // Four slots give three documents: the slot emptied by the merge is skipped and does not
    // appear as null.
    const std::vector<TCustomDVData*> expected = {t->GetCell(0, 0), t->GetCell(1, 0), t->GetCell(1, 1)};
    EXPECT_EQ(subs, expected);

    t->GetCell(1, 1)->AddStyledText("deep", 0, 0);
    std::vector<std::string> texts;
    int u1 = 0;
    doc.data->EnumItems(
        [&](TCustomDVData* d, int itemNo, bool&, int&, void*) {
            // The filter keeps texts only: the table item itself has a negative StyleNo, and the
            // untouched cells hold empty paragraphs. "deep" arriving between "before" and "after"
            // shows that the walk enters the cells at the table's place in the document.
            if (d->GetItem(itemNo)->StyleNo >= 0 && !d->GetItemRawText(itemNo).empty())
                texts.push_back(d->GetItemRawText(itemNo));
        },
        u1, nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"before", "deep", "after"}));
    // The item lies inside a cell, so the answer is the index of the top-level item that owns it:
    // "before" is 0 and the table is 1.
    EXPECT_EQ(doc.data->FindItemOrOwner(t->GetCell(1, 1)->GetItem(1), 0), 1);

    auto empty = TDVTableItemInfo::CreateWithSize(0, 0, nullptr);
    EXPECT_TRUE(SubDocumentsOf(empty.get()).empty());
}

// The walks through nested documents reach the last cell of the largest
// grid a table may hold.
TEST(TableModel, WalksReachEveryCellOfTheLargestGrid) {
    Doc doc;
    // Two rows of half the maximum fill the grid exactly to its bound, and the walk has to pass
    // from one row into the next to reach the last cell.
    TDVTableItemInfo* t = AddTable(*doc.data, 2, static_cast<int>(kDVTableMaxCells / 2));
    TDVTableCellData* last = t->GetCell(1, t->ColCount() - 1);
    last->AddStyledText("last", 0, 0);
    const std::vector<TCustomDVData*> subs = SubDocumentsOf(t);
    ASSERT_EQ(static_cast<int64_t>(subs.size()), kDVTableMaxCells);
    EXPECT_EQ(subs.back(), last);
    bool found = false;
    int u1 = 0;
    doc.data->EnumItems(
        [&](TCustomDVData* d, int itemNo, bool&, int&, void*) {
            if (d == last && d->GetItemRawText(itemNo) == "last") found = true;
        },
        u1, nullptr);
    EXPECT_TRUE(found);
}

TEST(TableModel, ChangesAskForANewLayout) {
    Doc doc;
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"table background", [&] { t->SetBackgroundStyle(TBackgroundStyle::bsTiled); }},
        {"cell background", [&] { t->GetCell(0, 0)->SetBackgroundStyle(TBackgroundStyle::bsTiled); }},
        {"explicit change", [&] { t->Changed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is cleared before each change, because inserting the table or the case before
        // may have left it set and the check would then pass without the change doing anything.
        // The cast is needed as ~ widens the 16-bit value to int.
        t->State &= static_cast<uint16_t>(~TDVTableItemInfo::kStateLayOutAgain);
        c.change();
        EXPECT_NE(t->State & TDVTableItemInfo::kStateLayOutAgain, 0);
    }
}

}  // namespace

// The grid checker the structure tests and fuzz targets rely on: it accepts
// sound grids and names each kind of broken one.
TEST(TableGridCheck, AcceptsSoundGridsAndNamesBrokenOnes) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo&)> change;
        const char* fault;  // start of the message; "" for a sound grid
    };
    const Case cases[] = {
        {"default", [](TDVTableItemInfo&) {}, ""},
        {"2 x 2 merge",
         [](TDVTableItemInfo& t) {
             t.GetCell(0, 0)->ColSpan = 2;
             t.GetCell(0, 0)->RowSpan = 2;
             t.Rows().Items(0)->PutCell(1, nullptr);
             t.Rows().Items(1)->PutCell(0, nullptr);
             t.Rows().Items(1)->PutCell(1, nullptr);
         },
         ""},
        {"hole", [](TDVTableItemInfo& t) { t.Rows().Items(1)->PutCell(1, nullptr); }, "slot (1, 1) not covered"},
        {"span past the grid", [](TDVTableItemInfo& t) { t.GetCell(2, 2)->RowSpan = 2; }, "span past the grid"},
        {"cell under a merge", [](TDVTableItemInfo& t) { t.GetCell(0, 0)->ColSpan = 2; }, "a cell lies under the merged cell"},
        {"crossing merges",
         [](TDVTableItemInfo& t) {
             // Cell (0, 1) reaches down and cell (1, 0) reaches right, so both claim slot (1, 1).
             // The slot is emptied so that the checker meets the double cover and not a cell lying
             // under a merge.
             t.GetCell(0, 1)->RowSpan = 2;
             t.GetCell(1, 0)->ColSpan = 2;
             t.Rows().Items(1)->PutCell(1, nullptr);
         },
         "slot (1, 1) covered twice"},
        {"span 0", [](TDVTableItemInfo& t) { t.GetCell(1, 0)->ColSpan = 0; }, "span below 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = TDVTableItemInfo::CreateWithSize(3, 3, nullptr);
        c.change(*t);
        const std::string fault = tabletest::GridFault(t->Rows());
        // Only the start of the message is compared, since it may go on with details. For a sound
        // grid the expected start is empty and this line would pass with any message, so the next
        // line also requires that a message is there exactly when one is expected.
        EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
        EXPECT_EQ(fault.empty(), std::string(c.fault).empty()) << fault;
    }
}

namespace {

// A table freed with notes in its cells: each cell's document empties while
// its row and the row list are still whole, as the notes left behind ask
// through them for the style sheet when they renumber (a sanitized build
// reports the access to a half-destroyed row list otherwise).
TEST(TableModel, FreedWithNotesInItsCells) {
    // Registering again is harmless, as the registry test shows, so this test does not depend on
    // another one having run before it.
    RegisterTableItemType();
    // One row of two cells with three notes: A and B in the first cell, C in the second. The note
    // of A holds a small table of its own, so freeing the outer table also frees a table nested
    // inside a note.
    const std::string rtf =
        "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\intbl A{\\super\\chftn}{\\footnote \\pard\\plain\\chftn "
        "\\trowd\\cellx800\\intbl N\\cell\\row}B{\\super\\chftn}{\\footnote \\pard\\plain\\chftn M}\\cell "
        "C{\\super\\chftn}{\\footnote \\pard\\plain\\chftn O}\\cell\\row \\pard x\\par}";
    // The table dies in two ways: together with its document, or alone while the document lives on
    // and still has its style sheet. A new document is read for each pass.
    for (const bool wholeDocument : {true, false}) {
        SCOPED_TRACE(wholeDocument ? "document freed" : "table deleted");
        auto doc = std::make_unique<Doc>(400);
        TDVRTFReaderProperties props;
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        ASSERT_EQ(props.ReadFromStream(ms, doc->data.get()), rtf_err_OK);
        int table = -1;
        for (int i = 0; i < doc->data->ItemListCount(); ++i)
            if (dynamic_cast<TDVTableItemInfo*>(doc->data->GetItem(i)) != nullptr) table = i;
        ASSERT_GE(table, 0);
        if (!wholeDocument) {
            doc->data->DeleteItems(table, 1);
            // What is left is the items before the table, as many as its index, and the paragraph
            // "x" behind it.
            EXPECT_EQ(doc->data->ItemListCount(), table + 1);
        }
        // In the first pass this line is the test itself: nothing is compared afterwards, and
        // passing means that the destruction ran through. In the second it frees a document whose
        // table and notes are already gone.
        doc.reset();
    }
}

}  // namespace
