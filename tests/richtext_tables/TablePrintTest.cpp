// Tables on paper: the print layout, slices of rows cut to the room of each
// page with heading rows repeated, cells going on over pages, nested tables,
// and what each slice draws.
#include <set>
#include <utility>

#include "PrintTestSupport.h"
#include "TableTestSupport.h"

#include "platform/gfx/Graphics.h"
#include "richtext/edit/DVTablePrint.h"

using namespace tabletest;
using platform::TBitmap;
using platform::TColor;
using platform::TRect;

namespace {

// No paddings, spacings or borders, so that heights are the lines' alone.
void Bare(TDVTableItemInfo& t) {
    t.BorderWidth = t.BorderHSpacing = t.BorderVSpacing = 0;
    t.CellHSpacing = t.CellVSpacing = 0;
    t.SetCellPadding(0);
    t.CellBorderWidth = 0;
}

// Fills the cell with n one-line paragraphs "<tag> 1" ... "<tag> n".
void Lines(TDVTableCellData* cell, const std::string& tag, int n) {
    cell->Clear();
    for (int i = 1; i <= n; ++i) cell->AddTextItem(tag + " " + std::to_string(i), 0, TDVTag{}, 0);
}

struct Printed {
    Doc doc;
    std::unique_ptr<PrintDoc> print;
    TDVTableItemInfo* table = nullptr;

    Printed(int rows, int cols, int width = 300) : doc(width) {
        table = AddTable(*doc.data, rows, cols);
        Bare(*table);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) Lines(table->GetCell(r, c), "r" + std::to_string(r), 1);
    }
    // Lays the document out for the printer; answers the table's draw item.
    TDVTablePrintInfo& Format(int dpi = 96, int width = 300) { return FormatForPrinter(doc, print, dpi, width); }
};

const int kLine = 15;  // one line of the test font

// The rows of each slice: first row, last row, whether the last is cut.
struct SliceRows {
    int first, last;
    bool cut;
    bool operator==(const SliceRows&) const = default;
};
std::vector<SliceRows> Rows(const TDVTablePrintInfo& info) {
    std::vector<SliceRows> out;
    for (int i = 0; i < info.SliceCount(); ++i) {
        const TDVTablePrintPart& p = *info.Slice(i);
        out.push_back({p.FirstRow(), (*p.RowIndex)[p.RowCount() - 1], !p.LastRowComplete});
    }
    return out;
}

// How many times each draw line of the cell's printable content is shown
// over all slices.
std::vector<int> TimesShown(const TDVTablePrintInfo& info, int row, int col) {
    TCellPtblDVData* content = info.Content(row, col);
    std::vector<int> shown(static_cast<size_t>(content->DrawLines.Count()), 0);
    for (int i = 0; i < info.SliceCount(); ++i) {
        const int page = info.CellPage(*info.Slice(i), row, col);
        if (page == 0) continue;
        int first = 0, last = 0;
        content->GetPageDrawRange(page, first, last);
        for (int l = std::max(first, 0); l <= last; ++l) ++shown[static_cast<size_t>(l)];
    }
    return shown;
}

void ExpectEachLineOnce(const TDVTablePrintInfo& info, int row, int col) {
    const std::vector<int> shown = TimesShown(info, row, col);
    ASSERT_FALSE(shown.empty());
    for (size_t l = 0; l < shown.size(); ++l) EXPECT_EQ(shown[l], 1) << "line " << l;
}

TEST(TablePrint, PrintLayoutIsItsOwn) {
    // The screen document is narrow, the page wide: the print layout has
    // other line breaks, and the screen's record and stored width stay.
    Printed p(1, 1, 60);
    Lines(p.table->GetCell(0, 0), "word word word word", 1);
    p.doc.Format();
    const int screenHeight = p.table->FormattingInfo().TableHeight;
    const int storedWidth = p.table->StoredWidth;
    const int cellWidth = p.table->GetCell(0, 0)->Width;
    TDVTablePrintInfo& info = p.Format(96, 400);
    EXPECT_EQ(info.Width, 400);
    EXPECT_EQ(info.Height, kLine);
    EXPECT_GT(screenHeight, kLine);
    EXPECT_EQ(p.table->FormattingInfo().TableHeight, screenHeight);
    EXPECT_EQ(p.table->StoredWidth, storedWidth);
    EXPECT_EQ(p.table->GetCell(0, 0)->Width, cellWidth);
}

TEST(TablePrint, TextAfterATableStartsBelowItsPrintedSize) {
    // On the screen the table wraps its text over several lines; printed
    // at the page's width it takes one. The paragraph after it follows the
    // printed table, also with the printer at the screen's resolution.
    for (int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        Printed p(2, 1, 60);
        Lines(p.table->GetCell(0, 0), "word word word word", 1);
        p.doc.Text("after");
        TDVTablePrintInfo& info = p.Format(dpi, 400);
        const TDVDrawLineInfo* after = p.print->DrawLines.Items(p.print->DrawLines.Count() - 1);
        EXPECT_EQ(info.Height, info.PrintHeight());
        EXPECT_EQ(after->Top, info.Top + info.PrintHeight());
        EXPECT_NE(p.table->FormattingInfo().TableHeight, info.PrintHeight());
    }
}

TEST(TablePrint, WhenATableIsCut) {
    struct Case {
        const char* name;
        uint8_t printOptions;
        int pageBreakRow;  // -1: none
        int headingRows;
        bool cut;
    };
    const Case cases[] = {
        {"rows may be cut", dvtoRowsSplit, -1, 0, true},
        {"without dvtoRowsSplit the table is one piece", 0, -1, 0, false},
        {"a page break before a body row cuts it anyway", 0, 2, 0, true},
        {"a page break on the row right after the heading rows does not", 0, 1, 1, false},
        {"heading rows counted past the rows leave nothing to cut", dvtoRowsSplit, -1, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printed p(4, 1);
        p.table->PrintOptions = c.printOptions;
        p.table->HeadingRowCount = c.headingRows;
        if (c.pageBreakRow >= 0) p.table->Rows().Items(c.pageBreakRow)->PageBreakBefore = true;
        TDVTablePrintInfo& info = p.Format();
        EXPECT_EQ(info.InitSplit(info.Res), c.cut);
        EXPECT_EQ(info.PartsList.size(), c.cut ? 1u : 0u);
    }
}

TEST(TablePrint, HeadingRowsRepeatUnlessACellSpansBelowThem) {
    struct Case {
        const char* name;
        int headingRows;
        bool spanBelow;
        int hr;
    };
    const Case cases[] = {
        {"two heading rows", 2, false, 2},
        {"a heading cell spanning into row 3", 2, true, 0},
        {"a negative count", -3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printed p(6, 2);
        p.table->HeadingRowCount = c.headingRows;
        if (c.spanBelow) {
            ASSERT_TRUE(p.table->MergeCells(1, 0, 1, 2));
        }
        TDVTablePrintInfo& info = p.Format();
        ASSERT_TRUE(info.InitSplit(info.Res));
        EXPECT_EQ(info.HR, c.hr);
        // Three rows a page: the heading rows stand above every slice.
        Paginate(info, 3 * kLine);
        for (int i = 0; i < info.SliceCount(); ++i) {
            EXPECT_EQ((*info.Slice(i)->RowTops)[0], c.hr * kLine);
            EXPECT_GE(info.Slice(i)->FirstRow(), c.hr);
        }
    }
}

TEST(TablePrint, SlicesOfRows) {
    struct Case {
        const char* name;
        int pageBreakRow;
        int pageHeight;
        std::vector<SliceRows> slices;
    };
    const Case cases[] = {
        // Six one-line rows, room for four a page (a row needs its line and
        // must end above the room's last pixel).
        {"rows that fit", -1, 4 * kLine + 1, {{0, 3, false}, {4, 5, false}}},
        {"a page break before row 2 starts a slice though it would fit", 2, 10 * kLine, {{0, 1, false}, {2, 5, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printed p(6, 1);
        if (c.pageBreakRow >= 0) p.table->Rows().Items(c.pageBreakRow)->PageBreakBefore = true;
        TDVTablePrintInfo& info = p.Format();
        Paginate(info, c.pageHeight);
        EXPECT_EQ(Rows(info), c.slices);
        EXPECT_TRUE(info.PartsList.empty() || info.PartsList.back() != nullptr);
    }
}

TEST(TablePrint, ARowTallerThanAPageIsCutAndEveryLineShownOnce) {
    Printed p(2, 2);
    Lines(p.table->GetCell(0, 0), "long", 10);
    TDVTablePrintInfo& info = p.Format();
    Paginate(info, 4 * kLine);
    const std::vector<SliceRows> rows = Rows(info);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], (SliceRows{0, 0, true}));
    EXPECT_EQ(rows[1].first, 0);
    EXPECT_EQ(info.CellPage(*info.Slice(1), 0, 0), 2);
    // The short cell beside it ended on the first page.
    EXPECT_EQ(info.CellPage(*info.Slice(1), 0, 1), 0);
    ExpectEachLineOnce(info, 0, 0);
    ExpectEachLineOnce(info, 0, 1);
    ExpectEachLineOnce(info, 1, 0);
    EXPECT_EQ(rows.back().last, 1);
}

TEST(TablePrint, ALongCellBesideAnUncuttableRowPrintsEveryLineOnce) {
    // The long cell spans rows 0 and 1; row 1's other cell has a fixed
    // height that fits a page but not below row 0's other cell: the first
    // slice ends within the long cell, and row 1 must still come.
    Printed p(3, 2);
    ASSERT_TRUE(p.table->MergeCells(0, 0, 1, 2));
    Lines(p.table->GetCell(0, 0), "long", 12);
    p.table->GetCell(1, 1)->BestHeight = 4 * kLine - 5;
    TDVTablePrintInfo& info = p.Format();
    Paginate(info, 4 * kLine + 1);
    ASSERT_GE(info.SliceCount(), 3);
    ExpectEachLineOnce(info, 0, 0);
    ExpectEachLineOnce(info, 0, 1);
    ExpectEachLineOnce(info, 1, 1);
    ExpectEachLineOnce(info, 2, 0);
}

TEST(TablePrint, HeadingsTallerThanThePageAreNotRepeated) {
    Printed p(5, 1);
    p.table->HeadingRowCount = 1;
    Lines(p.table->GetCell(0, 0), "heading", 4);
    TDVTablePrintInfo& info = p.Format();
    ASSERT_TRUE(info.InitSplit(info.Res));
    EXPECT_EQ(info.HR, 1);
    // The heading takes the whole page: repeated, each page would hold it
    // and a line at most.
    Paginate(info, 4 * kLine + 1);
    EXPECT_EQ(info.HR, 0);
    ASSERT_GE(info.SliceCount(), 2);
    EXPECT_EQ(info.Slice(0)->FirstRow(), 0);
    ExpectEachLineOnce(info, 0, 0);
    for (int r = 1; r < 5; ++r) ExpectEachLineOnce(info, r, 0);
}

TEST(TablePrint, FixedHeightsWhenContentHeightIsIgnored) {
    Printed p(2, 1);
    p.table->Options |= dvtoIgnoreContentHeight;
    Lines(p.table->GetCell(0, 0), "many", 6);
    p.table->GetCell(0, 0)->BestHeight = 20;
    for (int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        TDVTablePrintInfo& info = p.Format(dpi);
        EXPECT_EQ(info.PrintLayout.RowHeights[0], 20 * dpi / 96);
        // In a slice the row is its fixed height (plus the row's overhead less one).
        Paginate(info, 400);
        ASSERT_EQ(info.SliceCount(), 1);
        EXPECT_EQ((*info.Slice(0)->RowTops)[1] - (*info.Slice(0)->RowTops)[0], 20 * dpi / 96 - 1);
    }
}

TEST(TablePrint, TakingBackSlicesLeavesTheCellsAsBefore) {
    // Cutting again after taking the slices back gives the same slices.
    Printed p(3, 2);
    Lines(p.table->GetCell(0, 0), "long", 9);
    Lines(p.table->GetCell(1, 1), "next", 5);
    TDVTablePrintInfo& info = p.Format();
    Paginate(info, 4 * kLine);
    const std::vector<SliceRows> once = Rows(info);
    ASSERT_GE(once.size(), 3u);
    // Take back the last two slices, then cut on.
    const int n = info.SliceCount();
    info.UndoLastPart();
    info.UndoLastPart();
    EXPECT_EQ(info.SliceCount(), n - 2);
    while (info.SplitAt(4 * kLine, true)) {
    }
    EXPECT_EQ(Rows(info), once);
    ExpectEachLineOnce(info, 0, 0);
    ExpectEachLineOnce(info, 1, 1);
    // Taking back a first slice whose first row began afresh leaves its
    // cells without pages.
    while (info.SliceCount() > 0) info.UndoLastPart();
    EXPECT_FALSE(info.Content(0, 0)->HasPages());
    EXPECT_FALSE(info.Content(1, 1)->HasPages());
    while (info.SplitAt(4 * kLine, true)) {
    }
    EXPECT_EQ(Rows(info), once);
}

TEST(TablePrint, ANestedTableInACellIsCutOverPages) {
    Printed p(1, 1);
    TDVTableCellData* cell = p.table->GetCell(0, 0);
    cell->Clear();
    TDVTableItemInfo* inner = AddTable(*cell, 12, 1);
    Bare(*inner);
    for (int r = 0; r < 12; ++r) Lines(inner->GetCell(r, 0), "inner " + std::to_string(r), 1);
    TDVTablePrintInfo& info = p.Format();
    ASSERT_EQ(info.Height, 12 * kLine);
    Paginate(info, 5 * kLine);
    ASSERT_GE(info.SliceCount(), 3);
    // The inner table's slices together hold every row once.
    TCellPtblDVData* content = info.Content(0, 0);
    auto* nested = dynamic_cast<TDVTablePrintInfo*>(content->DrawLines.Items(0));
    ASSERT_NE(nested, nullptr);
    std::vector<int> seen(12, 0);
    for (int i = 0; i < nested->SliceCount(); ++i) {
        const TDVTablePrintPart& s = *nested->Slice(i);
        for (int k = 0; k < s.RowCount(); ++k) ++seen[static_cast<size_t>((*s.RowIndex)[k])];
    }
    for (int r = 0; r < 12; ++r) EXPECT_EQ(seen[static_cast<size_t>(r)], 1) << "row " << r;
    // Every outer slice fits its page.
    for (int i = 0; i < info.SliceCount(); ++i) EXPECT_LE(info.Slice(i)->Height, 5 * kLine);
}

TEST(TablePrint, EachPageShowsOnlyItsSlice) {
    // Every row has its own colour; a heading row in grey.
    const TColor colours[] = {0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    Printed p(7, 1);
    p.table->HeadingRowCount = 1;
    p.table->Color = platform::clNone;
    for (int r = 0; r < 7; ++r) p.table->GetCell(r, 0)->Color = colours[r];
    TDVTablePrintInfo& info = p.Format();
    Paginate(info, 3 * kLine + 1);
    ASSERT_EQ(info.SliceCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TDVTablePrintPart& s = *info.Slice(i);
        TBitmap page(300, 4 * kLine);
        page.Canvas().Brush().Color = platform::clWhite;
        page.Canvas().FillRect(TRect(0, 0, 300, 4 * kLine));
        info.DrawSlice(page.Canvas(), i, 0, 0, TRect(0, 0, 300, 4 * kLine));
        std::set<TColor> shown;
        for (int y = 0; y < 4 * kLine; ++y) shown.insert(page.Canvas().Pixels(150, y));
        std::set<TColor> expected = {platform::ColorToRGB(colours[0])};
        for (int k = 0; k < s.RowCount(); ++k) expected.insert(platform::ColorToRGB(colours[(*s.RowIndex)[k]]));
        if (s.Height < 4 * kLine) expected.insert(platform::ColorToRGB(platform::clWhite));
        EXPECT_EQ(shown, expected);
        // Nothing below the slice.
        EXPECT_EQ(page.Canvas().Pixels(150, std::min(s.Height, 4 * kLine - 1)),
                  s.Height < 4 * kLine ? platform::ColorToRGB(platform::clWhite)
                                       : page.Canvas().Pixels(150, 4 * kLine - 1));
    }
}

}  // namespace

namespace {

// The text of every item of the cell, one string.
std::string CellText(TDVTableCellData* cell) {
    std::string s;
    for (int i = 0; i < cell->ItemListCount(); ++i) s += (i > 0 ? "|" : "") + cell->GetItemRawText(i);
    return s;
}

// Writes slice index of the table as a table record and reads it back.
std::unique_ptr<TDVTableItemInfo> SliceRecord(Printed& p, const TDVTablePrintInfo& info, int index) {
    platform::TMemoryStream ms;
    p.table->WriteDVFPrintedPart(ms, p.doc.data.get(), 0, "", info, index, false);
    std::vector<std::string> lines;
    const std::string text = ms.AsString();
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    auto back = std::make_unique<TDVTableItemInfo>(p.doc.data.get());
    back->BeginDVFRead(0);
    const int n = static_cast<int>(lines.size()) - 1;
    for (int i = 0; i < n; ++i)
        if (!back->ReadDVFLine(lines[static_cast<size_t>(i) + 1], p.doc.data.get(), i, n)) return nullptr;
    return back;
}

TEST(TablePrint, APrintedSliceIsStoredAsTheHeadingRowsAndItsOwnRows) {
    Printed p(7, 2);
    p.table->HeadingRowCount = 1;
    Lines(p.table->GetCell(0, 0), "head", 1);
    // Row 4's first cell is cut over two pages.
    Lines(p.table->GetCell(4, 0), "long", 4);
    TDVTablePrintInfo& info = p.Format();
    Paginate(info, 4 * kLine + 1);
    ASSERT_EQ(Rows(info), (std::vector<SliceRows>{{1, 3, false}, {4, 4, true}, {4, 6, false}}));
    struct Case {
        int slice;
        std::vector<std::string> firstColumn;
    };
    const Case cases[] = {
        {0, {"head 1", "r1 1", "r2 1", "r3 1"}},
        // The cut row keeps the lines of its own page only; the cell beside
        // it, ended on the page before, is stored empty.
        {1, {"head 1", "long 1|long 2|long 3"}},
        {2, {"head 1", "long 4", "r5 1", "r6 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice);
        auto back = SliceRecord(p, info, c.slice);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->RowCount(), static_cast<int>(c.firstColumn.size()));
        ASSERT_EQ(back->ColCount(), 2);
        for (int r = 0; r < back->RowCount(); ++r)
            EXPECT_EQ(CellText(back->GetCell(r, 0)), c.firstColumn[static_cast<size_t>(r)]) << "row " << r;
    }
    auto second = SliceRecord(p, info, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CellText(second->GetCell(1, 1)), "");
    EXPECT_EQ(CellText(second->GetCell(2, 1)), "r5 1");
}

}  // namespace

namespace {

TEST(TablePrint, EveryPageHeightEndsAndShowsEveryLineOnce) {
    // Tables of a few shapes cut at many page heights: pagination ends and
    // every body cell's lines are shown exactly once.
    struct Shape {
        const char* name;
        void (*build)(TDVTableItemInfo&);
    };
    const Shape shapes[] = {
        {"lines of different lengths",
         [](TDVTableItemInfo& t) {
             for (int r = 0; r < t.RowCount(); ++r) Lines(t.GetCell(r, 0), "a" + std::to_string(r), 1 + r % 4);
         }},
        {"a cell spanning three rows",
         [](TDVTableItemInfo& t) {
             ASSERT_TRUE(t.MergeCells(1, 1, 1, 3));
             Lines(t.GetCell(1, 1), "span", 7);
         }},
        {"fixed heights and a heading row",
         [](TDVTableItemInfo& t) {
             t.HeadingRowCount = 1;
             t.GetCell(2, 0)->BestHeight = 2 * kLine;
             Lines(t.GetCell(3, 1), "b", 5);
         }},
        {"paddings, spacings and borders",
         [](TDVTableItemInfo& t) {
             t.CellVPadding = 2;
             t.CellVSpacing = 3;
             t.CellBorderWidth = 1;
             t.BorderWidth = 2;
             t.BorderVSpacing = 1;
             Lines(t.GetCell(0, 0), "c", 6);
         }},
    };
    for (const Shape& shape : shapes) {
        for (int pageHeight : {kLine + 1, 2 * kLine, 3 * kLine + 7, 5 * kLine, 11 * kLine}) {
            SCOPED_TRACE(testing::Message() << shape.name << ", page " << pageHeight);
            Printed p(6, 2);
            shape.build(*p.table);
            TDVTablePrintInfo& info = p.Format();
            Paginate(info, pageHeight);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 2; ++c)
                    if (r >= info.HR && p.table->GetCell(r, c) != nullptr) {
                        SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
                        ExpectEachLineOnce(info, r, c);
                    }
        }
    }
}

}  // namespace
