// Column widths, row heights and cell geometry of the table layout.
#include "TableTestSupport.h"

using namespace tabletest;

namespace {

// No paddings, spacings or borders: widths are the columns' alone.
void Bare(TDVTableItemInfo& t) {
    t.BorderWidth = t.BorderHSpacing = t.BorderVSpacing = 0;
    t.CellHSpacing = t.CellVSpacing = 0;
    t.SetCellPadding(0);
    t.CellBorderWidth = 0;
}

// An empty cell whose paragraph has a left indent needs exactly that width.
void NeedWidth(Doc& doc, TDVTableCellData* cell, int width) {
    int paraNo = 0;
    doc.AddPara(paraNo).LeftIndent = width;
    cell->GetItem(0)->ParaNo = paraNo;
}

std::vector<int> ColWidths(TDVTableItemInfo& t) {
    std::vector<int> v;
    for (int i = 0; i < t.FormattingInfo().ColWidths.Count(); ++i) v.push_back(t.FormattingInfo().ColWidths[i]);
    return v;
}

TEST(TableLayout, TableWidthFromTheAvailableWidth) {
    struct Case {
        const char* name;
        int docWidth;
        int32_t bestWidth;
        int width;
    };
    const Case cases[] = {
        {"automatic fills the document", 500, 0, 500},
        {"half of the document", 600, -50, 300},
        {"pixels", 600, 200, 200},
        {"percentages are bounded", 600, INT32_MIN, 6000},
        {"pixels are bounded", 600, INT32_MAX, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.docWidth);
        TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
        t->BestWidth = c.bestWidth;
        doc.Format();
        EXPECT_EQ(t->FormattingInfo().TableWidth, c.width);
        EXPECT_EQ(doc.D(0).Width, c.width);
    }
}

TEST(TableLayout, ColumnWidthsOfTheSpreadingRule) {
    struct Case {
        const char* name;
        int docWidth;
        std::vector<int> minimums;  // of the cells in row 1 (-1: none)
        int merged;                 // minimal width of row 0's cell spanning all columns (-1: no merge)
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"automatic columns share what is free", 10, {0, 0, 0}, -1, {3, 3, 4}},
        {"a merged cell widens both columns evenly", 1, {10, 30}, 100, {50, 50}},
        {"a wide column keeps its width", 1, {10, 70}, 100, {30, 70}},
        {"halves go to the even share", 1, {0, 0, 0}, 10, {3, 4, 3}},
        {"a merged cell that fits changes nothing", 1, {40, 60}, 100, {40, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.docWidth);
        const int cols = static_cast<int>(c.minimums.size());
        TDVTableItemInfo* t = AddTable(*doc.data, 2, cols);
        Bare(*t);
        for (int i = 0; i < cols; ++i) NeedWidth(doc, t->GetCell(1, i), c.minimums[static_cast<size_t>(i)]);
        if (c.merged >= 0) {
            NeedWidth(doc, t->GetCell(0, 0), c.merged);
            t->GetCell(0, 0)->ColSpan = cols;
            for (int i = 1; i < cols; ++i) t->Rows().Items(0)->PutCell(i, nullptr);
        }
        doc.Format();
        EXPECT_EQ(ColWidths(*t), c.widths);
    }
}

TEST(TableLayout, PixelAndPercentColumns) {
    Doc doc(400);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 3);
    Bare(*t);
    t->GetCell(0, 0)->BestWidth = 100;  // pixels
    t->GetCell(0, 1)->BestWidth = -25;  // a quarter of the table
    doc.Format();
    // 100 pixels, 100 for the quarter, the automatic column the rest.
    EXPECT_EQ(ColWidths(*t), (std::vector<int>{100, 100, 200}));
    EXPECT_FALSE(t->AllColumnsFixed());

    t->GetCell(0, 1)->BestWidth = 50;
    t->GetCell(0, 2)->BestWidth = 30;
    EXPECT_TRUE(t->AllColumnsFixed());
    doc.Format();
    // All fixed: the table is as wide as its columns.
    EXPECT_EQ(ColWidths(*t), (std::vector<int>{100, 50, 30}));
    EXPECT_EQ(t->FormattingInfo().TableWidth, 180);
}

TEST(TableLayout, MinimumWidths) {
    Doc doc(50);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 2);
    NeedWidth(doc, t->GetCell(0, 0), 40);
    NeedWidth(doc, t->GetCell(0, 1), 25);
    // 2 x (border 0 + spacing 2) + 1 x 2 between + paddings 2 x 2 x 1.
    EXPECT_EQ(t->MinWidth(false, nullptr), 40 + 25 + 4 + 2 + 4);
    t->GetCell(0, 1)->BestWidth = 60;
    EXPECT_EQ(t->MinWidth(true, nullptr), 40 + 60 + 10);
    EXPECT_EQ(t->MinWidth(false, nullptr), 40 + 25 + 10);
    t->BestWidth = 500;
    EXPECT_EQ(t->MinWidth(true, nullptr), 500);
    // Narrower than the minimum: the columns keep their minimums.
    t->BestWidth = 0;
    t->GetCell(0, 1)->BestWidth = 0;
    doc.Format();
    EXPECT_EQ(ColWidths(*t), (std::vector<int>{40, 25}));
    EXPECT_EQ(t->FormattingInfo().TableWidth, 75);
    auto empty = TDVTableItemInfo::CreateWithSize(0, 0, nullptr);
    empty->BorderWidth = 3;
    EXPECT_EQ(empty->MinWidth(true, nullptr), 10);
}

TEST(TableLayout, PrinterScaling) {
    Doc doc(1000);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 3);
    Bare(*t);
    t->BorderWidth = 1;
    t->CellHSpacing = 1;
    TDVResolutionInfo printer;
    printer.DeviceX = printer.DeviceY = 600;
    TDVTableItemFormattingInfo record;
    t->Layout(1000, true, &printer, record);
    // BorderWidth 1 becomes 6 device pixels: the first column starts there.
    EXPECT_EQ(record.ColStarts[0], 6);
    // The gaps total 3 scaled (19): 6 after the first column, 6 after the
    // second; the remainder goes to the last.
    EXPECT_EQ(record.ColStarts[1] - record.ColStarts[0] - record.ColWidths[0], 6);
    EXPECT_EQ(record.ColStarts[2] - record.ColStarts[1] - record.ColWidths[1], 6);
}

TEST(TableLayout, RowHeightsAndCellGeometry) {
    Doc doc(300);
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    doc.Format();
    const TDVTableItemFormattingInfo& f = t->FormattingInfo();
    const int line = t->GetCell(0, 0)->DocumentHeight;
    EXPECT_GT(line, 0);
    EXPECT_EQ(f.RowHeights[0], line);
    // Starts: border 0 + spacing 2 + cell border 0; gaps 2 x 1 + 2.
    EXPECT_EQ(f.RowStarts[0], 2);
    EXPECT_EQ(f.RowStarts[1], 2 + line + 4);
    EXPECT_EQ(f.ColStarts[0], 2);
    EXPECT_EQ(t->GetCell(1, 1)->Left, f.ColStarts[1]);
    EXPECT_EQ(t->GetCell(1, 1)->Top, f.RowStarts[1]);
    EXPECT_EQ(t->GetCell(1, 1)->Width, f.ColWidths[1] + 2);
    EXPECT_EQ(t->GetCell(1, 1)->Height, line + 2);
    // 2 x (2 x padding + border 0 + spacing 2) + spacing 2 + rows.
    EXPECT_EQ(f.TableHeight, 2 * (2 * 1 + 0 + 2) + 2 + 2 * line);
    EXPECT_EQ(f.ColStarts[1] + f.ColWidths[1] + 2 + 2, f.TableWidth);
    // The cell's area is its width less the paddings.
    EXPECT_EQ(t->GetCell(0, 0)->GetAreaWidth(), f.ColWidths[0]);

    // An empty row of a table whose cells measure nothing is 10 high.
    auto bare = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    bare->Options |= dvtoIgnoreContentHeight;
    bare->Layout(100, true, nullptr, bare->FormattingInfo());
    EXPECT_EQ(bare->FormattingInfo().RowHeights[0], 10);
    EXPECT_EQ(bare->GetCell(0, 0)->Height, 12);
}

TEST(TableLayout, RowSpansGrowTheirRowsInProportion) {
    Doc doc(300);
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    Bare(*t);
    t->Options |= dvtoIgnoreContentHeight;
    t->GetCell(0, 1)->BestHeight = 20;
    t->GetCell(1, 1)->BestHeight = 60;
    t->GetCell(0, 0)->RowSpan = 2;
    t->GetCell(0, 0)->BestHeight = 160;
    t->Rows().Items(1)->PutCell(0, nullptr);
    doc.Format();
    const TDVTableItemFormattingInfo& f = t->FormattingInfo();
    EXPECT_EQ(f.RowHeights[0], 40);
    EXPECT_EQ(f.RowHeights[1], 120);
    EXPECT_EQ(f.TableHeight, 160);
    EXPECT_EQ(t->GetCell(0, 0)->Height, 160);
    EXPECT_EQ(t->GetCell(1, 1)->Top, 40);
}

// A cell whose row span reaches past the last row still makes its row as
// high as its content, whatever the span says.
TEST(TableLayout, RowSpansPastTheLastRowCountUpToIt) {
    const int32_t spans[] = {2, 3, INT32_MAX};
    for (int32_t span : spans) {
        SCOPED_TRACE(span);
        Doc doc(300);
        TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
        Bare(*t);
        TDVTableCellData* cell = t->GetCell(1, 0);
        cell->RowSpan = span;
        cell->BestHeight = 70;
        doc.Format();
        const TDVTableItemFormattingInfo& f = t->FormattingInfo();
        EXPECT_EQ(f.RowHeights[1], 70);
        EXPECT_EQ(cell->Height, 70);
        EXPECT_EQ(f.TableHeight, f.RowStarts[1] + 70);
    }
}

TEST(TableLayout, ContentAddedAfterALayoutShowsInTheNext) {
    Doc doc(300);
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 1);
    doc.Format();
    const int before = t->FormattingInfo().TableHeight;
    t->GetCell(0, 0)->AddStyledText("one more line", 0, 0);
    t->GetCell(0, 0)->AddStyledText("and another", 0, 0);
    doc.Format();
    EXPECT_GT(t->FormattingInfo().TableHeight, before);
    EXPECT_EQ(doc.D(0).Height, t->FormattingInfo().TableHeight);
}

// Lengths over their whole range: the layout ends, sizes stay in range and
// every cell lies inside the table.
TEST(TableLayout, HostileLengthsStayInRange) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo&)> set;
    };
    const Case cases[] = {
        {"border width", [](TDVTableItemInfo& t) { t.BorderWidth = INT32_MAX; }},
        {"cell border width", [](TDVTableItemInfo& t) { t.CellBorderWidth = INT32_MAX; }},
        {"rule width", [](TDVTableItemInfo& t) { t.VRuleWidth = INT32_MAX; }},
        {"best width min", [](TDVTableItemInfo& t) { t.BestWidth = INT32_MIN; }},
        {"best width max", [](TDVTableItemInfo& t) { t.BestWidth = INT32_MAX; }},
        {"cell spacing min", [](TDVTableItemInfo& t) { t.CellHSpacing = INT32_MIN; }},
        {"cell spacing max", [](TDVTableItemInfo& t) { t.CellVSpacing = INT32_MAX; }},
        {"paddings", [](TDVTableItemInfo& t) { t.SetCellPadding(INT32_MIN); }},
        {"negative best height", [](TDVTableItemInfo& t) { t.GetCell(1, 1)->BestHeight = -5; }},
        {"cell widths", [](TDVTableItemInfo& t) {
             t.GetCell(0, 0)->BestWidth = INT32_MIN;
             t.GetCell(0, 1)->BestWidth = INT32_MAX;
             t.GetCell(1, 0)->BestHeight = INT32_MAX;
         }},
        {"spans", [](TDVTableItemInfo& t) {
             t.GetCell(0, 0)->ColSpan = INT32_MAX;
             t.GetCell(0, 0)->RowSpan = INT32_MAX;
             t.GetCell(0, 0)->BestWidth = -1000000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(600);
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
        c.set(*t);
        doc.Format();
        const TDVTableItemFormattingInfo& f = t->FormattingInfo();
        EXPECT_GE(f.TableWidth, 0);
        EXPECT_LE(f.TableWidth, kDVCoordLimit);
        EXPECT_GE(f.TableHeight, 0);
        EXPECT_LE(f.TableHeight, kDVCoordLimit);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                TDVTableCellData* cell = t->GetCell(r, col);
                if (cell == nullptr) continue;
                EXPECT_GE(cell->Width, 0);
                EXPECT_GE(cell->Height, 0);
                EXPECT_LE(int64_t{cell->Left} + cell->Width, kDVCoordLimit);
                EXPECT_LE(int64_t{cell->Top} + cell->Height, kDVCoordLimit);
            }
    }
}

// Spans that overlap their neighbours (a broken file) stop at the first slot
// holding a cell or already covered: each slot is covered once, by its own
// cell when it has one, and the cover of a wide broken row is made in one
// pass instead of one walk per cell.
TEST(TableLayout, OverlappingSpansCoverEachSlotOnce) {
    struct Case {
        const char* name;
        int rows, cols;
        std::function<void(TDVTableItemInfo&)> set;
        std::vector<int32_t> cover;  // empty: every slot its own
    };
    const Case cases[] = {
        {"every cell spans the whole table", 3, 3,
         [](TDVTableItemInfo& t) {
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c) t.GetCell(r, c)->ColSpan = t.GetCell(r, c)->RowSpan = INT32_MAX;
         },
         {}},
        {"a wide row of spanning cells", 1, 100000,
         [](TDVTableItemInfo& t) {
             for (int c = 0; c < t.ColCount(); ++c) t.GetCell(0, c)->ColSpan = INT32_MAX;
         },
         {}},
        {"a span stops at a cell in its way", 2, 3,
         [](TDVTableItemInfo& t) {
             t.GetCell(0, 0)->ColSpan = 3;
             t.GetCell(0, 0)->RowSpan = 2;
             t.Rows().Items(0)->PutCell(2, nullptr);
             t.Rows().Items(1)->PutCell(0, nullptr);
             t.Rows().Items(1)->PutCell(2, nullptr);
         },
         {0, 1, -1, 0, 4, -1}},
        {"the first cell to reach a slot keeps it", 2, 2,
         [](TDVTableItemInfo& t) {
             t.GetCell(0, 0)->RowSpan = 2;
             t.GetCell(0, 1)->RowSpan = 2;
             t.GetCell(0, 0)->ColSpan = 2;
             t.Rows().Items(1)->PutCell(0, nullptr);
             t.Rows().Items(1)->PutCell(1, nullptr);
         },
         {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(600);
        TDVTableItemInfo* t = AddTable(*doc.data, c.rows, c.cols);
        c.set(*t);
        doc.Format();
        const TDVTableItemFormattingInfo& f = t->FormattingInfo();
        ASSERT_EQ(f.CoverMap.size(), static_cast<size_t>(c.rows) * c.cols);
        if (c.cover.empty()) {
            for (size_t i = 0; i < f.CoverMap.size(); ++i) ASSERT_EQ(f.CoverMap[i], static_cast<int32_t>(i));
        } else {
            EXPECT_EQ(f.CoverMap, c.cover);
        }
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                if (TDVTableCellData* cell = t->GetCell(r, col)) {
                    ASSERT_GE(cell->Width, 0);
                    ASSERT_LE(int64_t{cell->Left} + cell->Width, f.TableWidth);
                    ASSERT_LE(int64_t{cell->Top} + cell->Height, f.TableHeight);
                }
    }
}

TEST(TableLayout, DeeplyNestedTablesEnd) {
    Doc doc(600);
    TCustomDVData* holder = doc.data.get();
    std::vector<TDVTableItemInfo*> tables;
    for (int i = 0; i < kDVTableMaxNesting + 6; ++i) {
        tables.push_back(AddTable(*holder, 1, 1));
        holder = tables.back()->GetCell(0, 0);
    }
    holder->AddStyledText("deep", 0, 0);
    doc.Format();
    EXPECT_GT(tables.front()->FormattingInfo().TableHeight, 0);
    // Past the bound nothing is laid out.
    EXPECT_EQ(tables.back()->FormattingInfo().TableHeight, 0);
    EXPECT_GT(tables[kDVTableMaxNesting - 1]->FormattingInfo().TableHeight, 0);
}

}  // namespace

namespace {

// A hyperlink in a cell, in a nested table's cell too, is found where it is
// painted and numbered after the links before the table.
TEST(TableLayout, HyperlinksInCellsAreFound) {
    Doc doc(400);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.Text("before", 0, link);
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    t->GetCell(1, 1)->AddStyledText("cell link", link, -1);
    TDVTableItemInfo* inner = AddTable(*t->GetCell(0, 1), 1, 1);
    inner->GetCell(0, 0)->AddStyledText("inner", link, -1);
    doc.Format();
    ASSERT_EQ(doc.data->JumpCount, 3);
    struct Case {
        TCustomDVFormattedData* cell;
        int id;
    };
    for (const Case& c : {Case{inner->GetCell(0, 0), 1}, Case{t->GetCell(1, 1), 2}}) {
        SCOPED_TRACE(c.id);
        int ox = 0, oy = 0;
        c.cell->GetOrigin(ox, oy);
        const int last = c.cell->DrawLines.Count() - 1;
        const TDVDrawLineInfo* di = c.cell->DrawLines.Items(last);
        const int found = doc.data->FindJumpAt(ox + di->Left + 2, oy + di->Top + 2, false);
        ASSERT_GE(found, 0);
        EXPECT_EQ(doc.data->Jumps[static_cast<size_t>(found)]->DVData, c.cell);
        EXPECT_EQ(doc.data->Jumps[static_cast<size_t>(found)]->Id, c.id);
    }
}

}  // namespace
