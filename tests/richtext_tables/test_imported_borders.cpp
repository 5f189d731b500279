// Tables read from RTF whose cells carry their own borders: every visible
// side of every cell is drawn, the table's outer edges too, on the screen
// (in a viewer and in an editor, whose grid lines must not stand in their
// place) and on every printed page, also after the table was written as RTF
// and read back.
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "PrintTestSupport.h"
#include "TableTestSupport.h"

#include "platform/gfx/Graphics.h"

using namespace tabletest;
using platform::TBitmap;
using platform::TColor;
using platform::TRect;

namespace {

constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kPaper = 0xFFFFFF;
constexpr TColor kNoEdge = platform::clNone;  // the outer edges are not the cells'

// Each side of a cell bordered by a red single line of 10 twips (one pixel).
const std::string kFourSides = "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrs\\brdrw10\\brdrcf1"
                               "\\clbrdrb\\brdrs\\brdrw10\\brdrcf1\\clbrdrr\\brdrs\\brdrw10\\brdrcf1";

// An RTF table of rows x cols cells 1500 twips wide, each with cellWords
// (by default bordered on all four sides); rowWords go into every row's
// definition. Colour 1 of the file is red, colour 2 blue.
std::string RtfTable(int rows, int cols, const std::string& rowWords,
                     const std::string& cellWords = kFourSides) {
    std::string rtf = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    for (int r = 0; r < rows; ++r) {
        rtf += "\\trowd" + rowWords;
        for (int c = 0; c < cols; ++c) rtf += cellWords + "\\cellx" + std::to_string(1500 * (c + 1));
        rtf += "\\intbl ";
        for (int c = 0; c < cols; ++c) rtf += "r" + std::to_string(r) + "c" + std::to_string(c) + "\\cell ";
        rtf += "\\row ";
    }
    return rtf + "\\pard x\\par}";
}

std::string TableBorder(int twips) {
    std::string s;
    for (const char* side : {"t", "l", "b", "r"})
        s += std::string("\\trbrdr") + side + "\\brdrs\\brdrw" + std::to_string(twips) + "\\brdrcf2";
    return s;
}

TBitmap Paper(int w, int h) {
    TBitmap b(w, h);
    b.Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
    b.Canvas().Brush().Color = kPaper;
    b.Canvas().FillRect(TRect(0, 0, w, h));
    return b;
}

// Counts the pixels of the line from (x1, y1) to (x2, y2) (one of them
// fixed) that are not in colour; reports the first few.
int OffColour(TBitmap& bmp, int x1, int y1, int x2, int y2, TColor colour, const char* what) {
    int off = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (bmp.Canvas().Pixels(x, y) != platform::ColorToRGB(colour) && ++off <= 3)
                ADD_FAILURE() << what << ": (" << x << ", " << y << ") is " << std::hex
                              << bmp.Canvas().Pixels(x, y);
    return off;
}

// The four outer edges of the table's rectangle drawn at (x, y), width w,
// height h, wholly in colour.
void ExpectFrame(TBitmap& bmp, int x, int y, int w, int h, TColor colour) {
    EXPECT_EQ(OffColour(bmp, x, y, x + w - 1, y, colour, "top edge"), 0);
    EXPECT_EQ(OffColour(bmp, x, y + h - 1, x + w - 1, y + h - 1, colour, "bottom edge"), 0);
    EXPECT_EQ(OffColour(bmp, x, y, x, y + h - 1, colour, "left edge"), 0);
    EXPECT_EQ(OffColour(bmp, x + w - 1, y, x + w - 1, y + h - 1, colour, "right edge"), 0);
}

struct Case {
    const char* name;
    std::string rowWords;
    TColor edge;  // the colour of the table's outer edges, or kNoEdge
};

const Case kCases[] = {
    {"cells bordered on all sides, no table border", "", kRed},
    {"a table border as wide as the cells' borders", TableBorder(10), kRed},
    // The cells' outer lines lie over the inner pixel of the table's border.
    {"a table border wider than the cells' borders", TableBorder(30), kBlue},
    // Spacing above and below the rows, none at the sides.
    {"spacing between the rows, no table border", "\\trspdt30\\trspdft3\\trspdb30\\trspdfb3", kNoEdge},
};

constexpr int kRows = 60, kCols = 3;  // more than a screen page, several printed ones

// Each cell's visible sides are all on, its border (its rectangle grown by
// the cell border width) lies inside the table, and each side's line shows
// in red on the screen, where the table was painted at (x, y).
void ExpectCellBorders(TDVTableItemInfo& t, TBitmap& bmp, int x, int y) {
    const int cbw = t.CellBorderWidth;
    const TDVTableItemFormattingInfo& f = t.FormattingInfo();
    ASSERT_EQ(cbw, 1);
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
            TDVTableCellData* cell = t.GetCell(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->VisibleBorders.IsAllEqual(true));
            const int left = cell->Left - cbw, top = cell->Top - cbw;
            const int right = cell->Left + cell->Width + cbw - 1, bottom = cell->Top + cell->Height + cbw - 1;
            EXPECT_GE(left, 0);
            EXPECT_GE(top, 0);
            EXPECT_LT(right, f.TableWidth);
            EXPECT_LT(bottom, f.TableHeight);
            const int midX = x + (left + right) / 2, midY = y + (top + bottom) / 2;
            EXPECT_EQ(bmp.Canvas().Pixels(x + left, midY), platform::ColorToRGB(kRed)) << "left";
            EXPECT_EQ(bmp.Canvas().Pixels(x + right, midY), platform::ColorToRGB(kRed)) << "right";
            EXPECT_EQ(bmp.Canvas().Pixels(midX, y + top), platform::ColorToRGB(kRed)) << "top";
            EXPECT_EQ(bmp.Canvas().Pixels(midX, y + bottom), platform::ColorToRGB(kRed)) << "bottom";
        }
}

TEST(ImportedTableBorders, EveryCellSideIsDrawnOnTheScreen) {
    for (const Case& k : kCases) {
        for (const bool editor : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.name << (editor ? ", in an editor" : ", in a viewer"));
            Imported im(RtfTable(kRows, kCols, k.rowWords), [&](TDVRTFReaderProperties&, Doc& doc) {
                if (editor) doc.data = std::make_unique<EditorDoc>(&doc.style);
                doc.data->AreaWidth = 600;
            });
            ASSERT_EQ(im.tables.size(), 1u);
            TDVTableItemInfo& t = im.Table();
            ASSERT_EQ(t.RowCount(), kRows);
            im.doc.Format();
            const TDVTableItemFormattingInfo& f = t.FormattingInfo();
            const int x = 10, y = 10;
            TBitmap bmp = Paper(f.TableWidth + 20, f.TableHeight + 20);
            t.PaintTo(bmp.Canvas(), x, y, TRect(0, 0, bmp.Width(), bmp.Height()), f);
            ExpectCellBorders(t, bmp, x, y);
            if (k.edge != kNoEdge) ExpectFrame(bmp, x, y, f.TableWidth, f.TableHeight, k.edge);
            // Nothing outside the table.
            EXPECT_EQ(OffColour(bmp, 0, y - 1, bmp.Width() - 1, y - 1, kPaper, "above"), 0);
            EXPECT_EQ(OffColour(bmp, x - 1, 0, x - 1, bmp.Height() - 1, kPaper, "left of it"), 0);
        }
    }
}

TEST(ImportedTableBorders, EveryPrintedPageShowsTheFrame) {
    for (const Case& k : kCases) {
        if (k.edge == kNoEdge) continue;
        for (const int dpi : {96, 300, 600}) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << dpi << " dpi");
            Imported im(RtfTable(kRows, kCols, k.rowWords));
            ASSERT_EQ(im.tables.size(), 1u);
            std::unique_ptr<PrintDoc> print;
            TDVTablePrintInfo& info = FormatForPrinter(im.doc, print, dpi, dpi * 7);
            // Pages of about 20 rows.
            const int pageHeight = info.Height / 3 + 7;
            ASSERT_GE(Paginate(info, pageHeight), 3);
            for (int i = 0; i < info.SliceCount(); ++i) {
                SCOPED_TRACE(testing::Message() << "page " << i + 1);
                const TDVTablePrintPart& s = *info.Slice(i);
                const int x = 5, y = 5;
                TBitmap page = Paper(info.Width + 10, s.Height + 10);
                info.DrawSlice(page.Canvas(), i, x, y, TRect(0, 0, page.Width(), page.Height()));
                // The cells' lines are as thick as the printer makes a pixel
                // of the screen; the layout's rounding may leave a device
                // pixel beside them at the right: their middles are checked.
                // A table border lies on the table's very edges.
                const int d = k.edge == kBlue ? 0 : ScreenToDeviceY(1, info.Res) / 2;
                ExpectFrame(page, x + d, y + d, info.PrintLayout.TableWidth - 2 * d, s.Height - 2 * d, k.edge);
            }
        }
    }
}

TEST(ImportedTableBorders, TheFrameSurvivesOurOwnRtf) {
    // Written as RTF and read back, twice: the same borders, the same place.
    Imported first(RtfTable(kRows, kCols, ""));
    ASSERT_EQ(first.tables.size(), 1u);
    first.doc.Format();
    Imported second(WholeRtf(*first.doc.data));
    ASSERT_EQ(second.tables.size(), 1u);
    second.doc.Format();
    Imported third(WholeRtf(*second.doc.data));
    ASSERT_EQ(third.tables.size(), 1u);
    third.doc.Format();
    for (Imported* im : {&second, &third}) {
        TDVTableItemInfo& a = first.Table();
        TDVTableItemInfo& b = im->Table();
        EXPECT_EQ(b.CellBorderWidth, a.CellBorderWidth);
        EXPECT_EQ(b.BorderWidth, a.BorderWidth);
        EXPECT_EQ(b.BorderHSpacing, a.BorderHSpacing);
        EXPECT_EQ(b.BorderVSpacing, a.BorderVSpacing);
        EXPECT_EQ(b.FormattingInfo().TableWidth, a.FormattingInfo().TableWidth);
        EXPECT_EQ(b.FormattingInfo().TableHeight, a.FormattingInfo().TableHeight);
        const TDVTableItemFormattingInfo& f = b.FormattingInfo();
        TBitmap bmp = Paper(f.TableWidth, f.TableHeight);
        b.PaintTo(bmp.Canvas(), 0, 0, TRect(0, 0, bmp.Width(), bmp.Height()), f);
        ExpectCellBorders(b, bmp, 0, 0);
        ExpectFrame(bmp, 0, 0, f.TableWidth, f.TableHeight, kRed);
    }
}


TEST(ImportedTableBorders, GridLinesStayOnTheScreen) {
    // Cells without borders in an editor: dotted grid lines stand in for
    // their borders on the screen, never on paper (whole or in slices).
    // They are looked for on the table's right edge, where no text reaches.
    auto grid = [](TBitmap& bmp) {
        int n = 0;
        for (int y = 0; y < bmp.Height(); ++y)
            n += bmp.Canvas().Pixels(bmp.Width() - 1, y) == platform::ColorToRGB(platform::clBtnFace);
        return n;
    };
    Imported im(RtfTable(kRows, kCols, "", ""), [](TDVRTFReaderProperties&, Doc& doc) {
        doc.data = std::make_unique<EditorDoc>(&doc.style);
        doc.data->AreaWidth = 600;
    });
    ASSERT_EQ(im.tables.size(), 1u);
    TDVTableItemInfo& t = im.Table();
    im.doc.Format();
    const TDVTableItemFormattingInfo& f = t.FormattingInfo();
    TBitmap screen = Paper(f.TableWidth, f.TableHeight);
    t.PaintTo(screen.Canvas(), 0, 0, TRect(0, 0, screen.Width(), screen.Height()), f);
    EXPECT_GT(grid(screen), 0);
    std::unique_ptr<PrintDoc> print;
    TDVTablePrintInfo& info = FormatForPrinter(im.doc, print, 96, 672);
    TBitmap whole = Paper(info.Width, info.Height);
    info.DrawSlice(whole.Canvas(), 0, 0, 0, TRect(0, 0, whole.Width(), whole.Height()));
    EXPECT_EQ(grid(whole), 0);
    ASSERT_GE(Paginate(info, info.Height / 3 + 7), 3);
    for (int i = 0; i < info.SliceCount(); ++i) {
        TBitmap page = Paper(info.Width, info.Slice(i)->Height);
        info.DrawSlice(page.Canvas(), i, 0, 0, TRect(0, 0, page.Width(), page.Height()));
        EXPECT_EQ(grid(page), 0) << "page " << i + 1;
    }
}

}  // namespace
