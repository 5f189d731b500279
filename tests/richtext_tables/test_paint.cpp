// Table painting, pixel by pixel: borders in their styles, rules, grid lines,
// cells and the bounds that keep hostile lengths inside the table.
#include "TableTestSupport.h"

#include <algorithm>
#include <vector>

#include "PngWriter.h"
#include "platform/gfx/Graphics.h"

using namespace tabletest;
using platform::TBitmap;
using platform::TColor;
using platform::TRect;

namespace {

// A pixel that still has this colour after a paint call counts as untouched. Several tests compare
// Pixels() with it directly, without Rgb(), so it has to stay a plain RGB value and differ from
// each colour expected as paint.
constexpr TColor kMark = 0x00123456;

// Pixels() is compared as plain RGB, while constants such as clBtnFace are system colours and must
// be resolved first. Plain values like 0x0000FF pass through unchanged, so an expected colour of
// either kind can go through here.
TColor Rgb(TColor c) { return platform::ColorToRGB(c); }

TBitmap Marked(int w, int h) {
    TBitmap b(w, h);
    b.Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
    b.Canvas().Brush().Color = kMark;
    b.Canvas().FillRect(TRect(0, 0, w, h));
    return b;
}

struct Pixel {
    int x, y;
    TColor color;
};

// Uses EXPECT, not ASSERT, so one run reports each wrong pixel of a case, with its coordinates
// from the trace. The expected colour is resolved here, so callers may list system colours and
// kMark side by side.
void ExpectPixels(TBitmap& bmp, const std::vector<Pixel>& pixels) {
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        EXPECT_EQ(bmp.Canvas().Pixels(p.x, p.y), Rgb(p.color));
    }
}

// The rectangle (0, 0, 100, 50) excludes its right and bottom edges, so a border of width 2 covers
// columns 0, 1, 98 and 99 and rows 0, 1, 48 and 49. A light side that would have the same RGB
// value as the background is expected in the button face colour instead, so that it stays visible.
TEST(TablePaint, ThreeDimensionalBorders) {
    using S = TDVTableBorderStyle;
    const TColor hi = platform::clBtnHighlight, sh = platform::clBtnShadow, face = platform::clBtnFace;
    struct Case {
        const char* name;
        S style;
        TColor background;
        std::vector<Pixel> pixels;
    };
    // The corner pixels fix the order of drawing: the bottom and right lines come after the top
    // and left ones. So (99, 0) and (98, 1) have the shadow colour, while (98, 0) belongs to the
    // outer top line alone, because the inner right line starts at row 1.
    const Case cases[] = {
        {"raised",
         S::dvtbRaised,
         0x808080,
         {{0, 10, hi},  {1, 10, hi},  {2, 10, kMark}, {10, 0, hi},  {10, 1, hi},  {10, 2, kMark},
          {98, 10, sh}, {99, 10, sh}, {97, 10, kMark}, {10, 48, sh}, {10, 49, sh}, {10, 47, kMark},
          {99, 0, sh},  {98, 1, sh},  {0, 49, sh},    {1, 48, sh},  {98, 0, hi},  {0, 48, hi}}},
        {"raised on a highlight background", S::dvtbRaised, hi, {{0, 10, face}, {10, 0, face}, {99, 10, sh}}},
        // The window colour has the highlight's RGB value.
        {"raised on the window colour", S::dvtbRaised, platform::clWindow, {{0, 10, face}, {99, 10, sh}}},
        {"lowered", S::dvtbLowered, 0x808080, {{0, 10, sh}, {10, 0, sh}, {99, 10, hi}, {10, 49, hi}}},
        {"lowered on the window colour", S::dvtbLowered, platform::clWindow, {{0, 10, sh}, {99, 10, face}}},
        {"raised colour", S::dvtbRaisedColor, platform::clWindow, {{0, 10, 0x0000FF}, {99, 10, 0xFF0000}}},
        {"lowered colour", S::dvtbLoweredColor, platform::clWindow, {{0, 10, 0xFF0000}, {99, 10, 0x0000FF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
        TBitmap bmp = Marked(120, 60);
        // The two colours 0x0000FF and 0xFF0000 show up in the colour styles; the plain raised and
        // lowered styles take system colours. The null pointer for the visible sides stands for
        // all four sides.
        t->DrawBorder(bmp.Canvas(), 0, 0, 100, 50, 2, 0x0000FF, 0xFF0000, c.background, c.style, false, false,
                      false, TRect(0, 0, 120, 60), nullptr, -1, -1);
        ExpectPixels(bmp, c.pixels);
        // The first two points lie just past the excluded right and bottom edges, and the third in
        // the middle: a border must neither spill over nor fill its inside.
        ExpectPixels(bmp, {{100, 10, kMark}, {10, 50, kMark}, {50, 25, kMark}});
    }
}

// A border wider than a pixel (every border printed finer than the screen)
// covers the pixels its rings of lines cover, in their colours: the lines
// as the border's rules give them, drawn here one by one, against what
// DrawBorder paints, pixel for pixel, for widths, shapes too narrow for
// all their rings, hidden sides, clips that cut the rows and every style
// that draws rings.
TEST(TablePaint, WideBordersCoverThePixelsOfTheirRings) {
    using S = TDVTableBorderStyle;
    constexpr int kW = 72, kH = 60;
    constexpr TColor light = 0x00A0C0E0, dark = 0x00203040;
    // The colours expected on each pair of sides. DrawBorder gets the same light and dark
    // arguments for each style, so this table records how a style assigns them: lowered swaps
    // them, and dvtbColor uses the dark one on all sides.
    struct Style {
        S style;
        TColor topLeft, bottomRight;
    };
    const Style styles[] = {{S::dvtbRaisedColor, light, dark}, {S::dvtbLoweredColor, dark, light},
                            {S::dvtbColor, dark, dark}};
    // An ordinary 60 x 40 rectangle, then one 5 pixels wide, one 3 pixels high and one a single
    // pixel wide. In the last three, opposite sides meet or overlap before a border of width 6 has
    // all its rings.
    const TRect shapes[] = {TRect(3, 4, 63, 44), TRect(10, 6, 15, 50), TRect(8, 10, 60, 13), TRect(20, 20, 21, 40)};
    auto sides = [](bool l, bool t, bool r, bool b) {
        TDVBooleanRect v(true);
        v.Left = l, v.Top = t, v.Right = r, v.Bottom = b;
        return v;
    };
    const TDVBooleanRect visibles[] = {sides(true, true, true, true), sides(true, true, false, true),
                                       sides(true, true, false, false), sides(false, false, true, true),
                                       sides(false, true, false, false)};
    const TRect clips[] = {TRect(0, 0, kW, kH), TRect(0, 20, kW, 30), TRect(0, 0, kW, 8)};
    // The loops give 3 x 4 x 4 x 5 x 3 x 2 = 1440 combinations, each with a bitmap of its own,
    // which is why the bitmap is small and the trace spells out the whole combination.
    for (const Style& st : styles)
        for (int width : {1, 2, 3, 6})
            for (const TRect& r : shapes)
                for (const TDVBooleanRect& vis : visibles)
                    for (const TRect& clip : clips)
                        for (bool overlapping : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << "style " << static_cast<int>(st.style) << ", width " << width << ", rect "
                                         << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom
                                         << ", sides " << vis.Left << vis.Top << vis.Right << vis.Bottom << ", clip "
                                         << clip.Top << ".." << clip.Bottom << ", overlapping " << overlapping);
                            // The expected pixels: each ring's lines in order.
                            std::vector<TColor> want(static_cast<size_t>(kW) * kH, Rgb(kMark));
                            // Drops points outside the bitmap, so the line helpers need no bounds
                            // of their own and cannot write past the end of want.
                            auto put = [&](int x, int y, TColor c) {
                                if (x >= 0 && y >= 0 && x < kW && y < kH)
                                    want[static_cast<size_t>(y) * kW + x] = Rgb(c);
                            };
                            // Both ends are included, and the clip is not applied: the top line of
                            // the first shape, at y = 4, is expected even when the clip shows rows
                            // 20 to 29.
                            auto hline = [&](int x1, int x2, int y, TColor c) {
                                for (int x = x1; x <= x2; ++x) put(x, y, c);
                            };
                            // Vertical lines are cut to the clip with one row to spare on each
                            // side. With the clip 20..30 a long line covers rows 19 to 30, so rows
                            // 19 and 30 are expected in colour although the clip excludes them.
                            auto vline = [&](int x, int y1, int y2, TColor c) {
                                y1 = std::max(y1, clip.Top - 1);
                                y2 = std::min(y2, clip.Bottom);
                                for (int y = y1; y <= y2; ++y) put(x, y, c);
                            };
                            // R1 and B1 are the last column and row inside the rectangle, whose
                            // own right and bottom are excluded.
                            const int L = r.Left, T = r.Top, R1 = r.Right - 1, B1 = r.Bottom - 1;
                            const bool all = vis.IsAllEqual(true);
                            // Rings stop where opposite sides meet. For the shape 5 pixels wide,
                            // R1 - L is 4, so at most 4 / 2 + 1 = 3 rings fit, and a width of 6
                            // gives 3. The outer max keeps the count from going negative for an
                            // empty rectangle.
                            const int rings = std::min(width, std::max(0, std::min(R1 - L, B1 - T) / 2 + 1));
                            // A border wholly outside the clip is not drawn.
                            const bool outside = clip.Left > r.Right || clip.Right < r.Left ||
                                                 clip.Top > r.Bottom || clip.Bottom < r.Top;
                            // The branch is empty on purpose: want stays at kMark everywhere. The
                            // comparisons above are strict, so a rectangle that merely touches the
                            // clip still counts as drawn. The shape with top 10 is outside the
                            // clip that ends at 8.
                            if (outside) {
                            } else if (st.style == S::dvtbColor && all) {
                                // A frame in one colour with all its sides has no corners to
                                // divide, so it is four solid bars. Their thickness is limited by
                                // the full smaller side, not by half of it: 5 for the shape 5
                                // pixels wide, where the ring count stops at 3.
                                const int pw = std::min(width, std::max(0, std::min(R1 - L, B1 - T) + 1));
                                for (int i = 0; i < pw; ++i) {
                                    hline(L, R1, T + i, dark);
                                    hline(L, R1, B1 - i, dark);
                                    // The upright bars run the full height here and do not go
                                    // through vline, so the clip does not shorten them, unlike the
                                    // sides of a frame with a hidden side.
                                    for (int y = T; y <= B1; ++y) {
                                        put(L + i, y, dark);
                                        put(R1 - i, y, dark);
                                    }
                                }
                            } else if (st.style == S::dvtbColor) {
                                for (int i = 0; i < rings; ++i) {
                                    // With overlapping corners each line runs the whole length of
                                    // the rectangle; otherwise ring i is shortened by i at both
                                    // ends, even next to a hidden side. For the first shape with
                                    // only its top visible and width 3, the rows are 60, 58 and 56
                                    // pixels long, or 60 each when overlapping.
                                    const int l = overlapping ? L : L + i, t = overlapping ? T : T + i;
                                    const int rr = overlapping ? R1 : R1 - i, b = overlapping ? B1 : B1 - i;
                                    if (vis.Left) vline(L + i, t, b, dark);
                                    if (vis.Right) vline(R1 - i, t, b, dark);
                                    if (vis.Top) hline(l, rr, T + i, dark);
                                    if (vis.Bottom) hline(l, rr, B1 - i, dark);
                                }
                            } else {
                                // The top and left lines of all rings go down before any bottom or
                                // right line, so pixels claimed by both end in the bottom right
                                // colour. In the shape one pixel wide with all sides visible, the
                                // right line covers the left one completely. Merging the two loops
                                // could change who wins where rings meet.
                                for (int i = 0; i < rings; ++i) {
                                    if (vis.Top) hline(L + i, R1 - i, T + i, st.topLeft);
                                    if (vis.Left) vline(L + i, T + i, B1 - i, st.topLeft);
                                }
                                for (int i = 0; i < rings; ++i) {
                                    if (vis.Bottom) hline(L + i, R1 - i, B1 - i, st.bottomRight);
                                    if (vis.Right) vline(R1 - i, T + i, B1 - i, st.bottomRight);
                                }
                            }
                            auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
                            // The raised and lowered branches above do not look at overlapping, so
                            // for those styles the test also requires that this option changes
                            // nothing.
                            if (overlapping) t->Options |= dvtoOverlappingCorners;
                            TBitmap bmp = Marked(kW, kH);
                            t->DrawBorder(bmp.Canvas(), r.Left, r.Top, r.Right, r.Bottom, width, light, dark,
                                          platform::clWindow, st.style, false, false, true, clip, &vis, -1, -1);
                            // Counts all differing pixels but reports the first three, as one
                            // misplaced line would otherwise flood the log.
                            int off = 0;
                            for (int y = 0; y < kH; ++y)
                                for (int x = 0; x < kW; ++x)
                                    if (bmp.Canvas().Pixels(x, y) != want[static_cast<size_t>(y) * kW + x] &&
                                        ++off <= 3)
                                        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                            EXPECT_EQ(off, 0);
                        }
}

// Covers frames in one colour and the dotted lines that show a borderless or hidden side in an
// editor. Each case names columns that must carry a line and neighbours that must stay untouched.
TEST(TablePaint, ColourFramesAndGridLines) {
    const TColor face = platform::clBtnFace, red = 0x0000FF;
    struct Case {
        const char* name;
        TRect r;
        int width;
        TDVBooleanRect visible;
        bool editing;
        // The neighbours pin a line to its exact column. With the right side hidden, the rectangle
        // ends at 41, its solid side would have been column 40, and the grid line is expected at
        // 41, one past it.
        std::vector<int> columnsWith, columnsWithout;  // on row 20
        TColor expected;
    };
    TDVBooleanRect noRight(true);
    noRight.Right = false;
    const Case cases[] = {
        {"frame of a cell at (10, 10), 30 x 20", TRect(9, 9, 41, 31), 1, TDVBooleanRect(true), false, {9, 40},
         {8, 10, 39, 41}, red},
        {"grid outline of a cell without border", TRect(10, 10, 40, 30), 0, TDVBooleanRect(true), true, {10},
         {9, 11, 38, 40}, face},
        {"no grid outside an editor", TRect(10, 10, 40, 30), 0, TDVBooleanRect(true), false, {}, {10, 39}, face},
        {"a hidden right side's grid line lies outside", TRect(9, 9, 41, 31), 1, noRight, true, {9, 41}, {40, 42},
         face},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
        TBitmap bmp = Marked(60, 40);
        t->DrawBorder(bmp.Canvas(), c.r.Left, c.r.Top, c.r.Right, c.r.Bottom, c.width, red, red, platform::clWindow,
                      TDVTableBorderStyle::dvtbColor, true, c.editing, false, TRect(0, 0, 60, 40), &c.visible, -1,
                      -1);
        // Dotted lines: one of two neighbouring rows shows the colour.
        for (int x : c.columnsWith) {
            SCOPED_TRACE(x);
            const bool hit = bmp.Canvas().Pixels(x, 20) != kMark || bmp.Canvas().Pixels(x, 21) != kMark;
            EXPECT_TRUE(hit);
            // The range leaves out the rows near the corners, where horizontal lines cross. Red is
            // allowed beside the expected colour because the last case has both: a solid red side
            // at column 9 and a grid line at column 41.
            for (int y = 12; y < 28; ++y) {
                const TColor p = bmp.Canvas().Pixels(x, y);
                EXPECT_TRUE(p == kMark || p == Rgb(c.expected) || p == Rgb(red)) << y;
            }
        }
        for (int x : c.columnsWithout) {
            SCOPED_TRACE(x);
            EXPECT_EQ(bmp.Canvas().Pixels(x, 20), kMark);
            EXPECT_EQ(bmp.Canvas().Pixels(x, 21), kMark);
        }
        // This compares pointers, which works because c refers to an element of cases. It depends
        // on the hidden side case staying at index 3.
        if (c.name == cases[3].name) {
            EXPECT_EQ(bmp.Canvas().Pixels(40, 20), kMark);
        }
    }
}

// A handler that clears doDefault replaces the whole default drawing, grid lines included. It is
// called even when all four sides are hidden, and receives the width and row as they were passed
// in.
TEST(TablePaint, DrawBorderHandlerMayTakeOver) {
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    int calls = 0;
    int gotWidth = 0, gotRow = 0;
    t->OnDrawBorder = [&](TDVTableItemInfo* sender, platform::TCanvas&, int, int, int, int, int width, TColor, TColor,
                          TColor, TDVTableBorderStyle, bool, const TDVBooleanRect&, int row, int, bool& doDefault) {
        EXPECT_EQ(sender, t.get());
        ++calls;
        gotWidth = width;
        gotRow = row;
        doDefault = false;
    };
    TBitmap bmp = Marked(60, 40);
    TDVBooleanRect hidden(false);
    t->DrawBorder(bmp.Canvas(), 5, 5, 50, 30, 3, 0, 0, 0, TDVTableBorderStyle::dvtbRaised, true, true, false,
                  TRect(0, 0, 60, 40), &hidden, 2, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotWidth, 3);
    EXPECT_EQ(gotRow, 2);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(bmp.Canvas().Pixels(x, y), kMark) << x << "," << y;
    // A rectangle wholly outside the clip is not even offered.
    t->DrawBorder(bmp.Canvas(), 100, 100, 150, 130, 3, 0, 0, 0, TDVTableBorderStyle::dvtbRaised, true, true, false,
                  TRect(0, 0, 60, 40), nullptr, -1, -1);
    EXPECT_EQ(calls, 1);
}

// A rule is centred on its x position and starts at x - width / 2 in integer division. At x = 100,
// width 3 starts at 99 and covers 99 to 101, width 2 also starts at 99 and covers 99 and 100, and
// width 1 covers 100 alone.
TEST(TablePaint, Rules) {
    struct Case {
        int width;
        std::vector<int> covered;
    };
    for (const Case& c : {Case{3, {99, 100, 101}}, Case{2, {99, 100}}, Case{1, {100}}}) {
        SCOPED_TRACE(c.width);
        auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
        t->VRuleColor = 0x00FF00;
        TBitmap bmp = Marked(200, 30);
        t->DrawVRule(bmp.Canvas(), 100, 0, 30, c.width, TRect(0, 0, 200, 30));
        for (int x = 95; x < 106; ++x) {
            const bool want = std::find(c.covered.begin(), c.covered.end(), x) != c.covered.end();
            EXPECT_EQ(bmp.Canvas().Pixels(x, 10), want ? Rgb(0x00FF00) : kMark) << x;
        }
    }
    // An enormous rule draws only what the clip shows.
    auto t = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    TBitmap bmp = Marked(50, 30);
    // The work must depend on the clip's ten columns, not on the width, or this call would hardly
    // end. No rule colour is set here, so the pixel checked below is expected in the window text
    // colour.
    t->DrawVRule(bmp.Canvas(), 25, 0, 30, INT32_MAX, TRect(10, 0, 20, 30));
    t->DrawHRule(bmp.Canvas(), 15, 0, 50, INT32_MAX, TRect(10, 0, 20, 30));
    EXPECT_EQ(bmp.Canvas().Pixels(15, 15), Rgb(platform::clWindowText));
}

// A 1 x 1 table 100 pixels wide at the document's left edge.
struct Painted {
    Doc doc{100};
    TDVTableItemInfo* t;
    TBitmap bmp = Marked(140, 80);
    // Adds the table without formatting, so a test can set its properties first.
    Painted() { t = AddTable(*doc.data, 1, 1); }
    // Formats before painting, because FormattingInfo() has to reflect the properties the test has
    // just set. x and y are where the table's top left corner goes on the bitmap.
    void Paint(int x = 0, int y = 0) {
        doc.Format();
        t->PaintTo(bmp.Canvas(), x, y, TRect(0, 0, 140, 80), t->FormattingInfo());
    }
};

// A rule of width 2 has no middle pixel, so rounding could push the left and right rules the same
// way. The columns are mirror pairs, x and 99 - x: 1 with 98, 2 with 97. They hold only for a
// table exactly 100 pixels wide, hence the ASSERT on the width.
TEST(TablePaint, OuterRulesMirrorEachOther) {
    Painted p;
    p.t->VOutermostRule = true;
    p.t->BorderWidth = 1;
    p.t->BorderHSpacing = 2;
    p.t->VRuleWidth = 2;
    p.t->VRuleColor = 0x00FF00;
    p.Paint();
    ASSERT_EQ(p.t->FormattingInfo().TableWidth, 100);
    for (int x : {1, 2, 97, 98}) EXPECT_EQ(p.bmp.Canvas().Pixels(x, 10), Rgb(0x00FF00)) << x;
    for (int x : {0, 3, 96, 99}) EXPECT_NE(p.bmp.Canvas().Pixels(x, 10), Rgb(0x00FF00)) << x;
}

TEST(TablePaint, GridOnlyInEditors) {
    struct Case {
        const char* name;
        bool editor;
        bool hide;
        bool grid;
    };
    const Case cases[] = {
        {"editor", true, false, true}, {"viewer", false, false, false}, {"hidden in an editor", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Supplies the style only; the document under test is data. It is declared first so that
        // the style outlives data, which was given a pointer to it.
        Doc doc(100);
        std::unique_ptr<TDVCanvasFormattedData> data =
            c.editor ? std::make_unique<EditorDoc>(&doc.style) : std::make_unique<TDVCanvasFormattedData>(&doc.style);
        data->AreaWidth = 100;
        data->AreaHeight = 100;
        TDVTableItemInfo* t = AddTable(*data, 2, 2);
        if (c.hide) t->Options |= dvtoHideGridLines;
        data->Format();
        TBitmap bmp = Marked(120, 100);
        t->PaintTo(bmp.Canvas(), 0, 0, TRect(0, 0, 120, 100), t->FormattingInfo());
        // The button face colour serves as the sign of a grid line, so the table must use it for
        // nothing else: the viewer case expects no such pixel at all.
        int faces = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) faces += bmp.Canvas().Pixels(x, y) == Rgb(platform::clBtnFace);
        EXPECT_EQ(faces > 0, c.grid);
    }
}

TEST(TablePaint, CellsPaintTheirTextInsideThemselves) {
    Painted p;
    p.t->BorderWidth = 1;
    p.t->CellBorderWidth = 1;
    TDVTableCellData* cell = p.t->GetCell(0, 0);
    cell->AddStyledText("XXXX", 0, 0);
    cell->Color = 0xFFFFFF;
    p.Paint(10, 10);
    // Writes the picture out for looking at; no check below reads it.
    testsupport::WritePng(p.bmp, testsupport::TestOutputPath("table_cell_text.png"));
    int ink = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 140; ++x) {
            // The test for dark pixels looks at the low byte, which is red. The low byte of kMark
            // is 0x56, below the limit of 0x60, so untouched pixels must be skipped by name or
            // they would count as text.
            const TColor px = p.bmp.Canvas().Pixels(x, y);
            // Text is dark; borders and backgrounds are light or grey.
            if (px == kMark || (px & 0xFF) > 0x60) continue;
            ++ink;
            EXPECT_GE(x, 10 + cell->Left);
            EXPECT_LT(x, 10 + cell->Left + cell->Width);
            EXPECT_GE(y, 10 + cell->Top);
            EXPECT_LT(y, 10 + cell->Top + cell->Height);
        }
    // Without this, a cell that painted no text would pass the bounds checks above.
    EXPECT_GT(ink, 0);
    // The cell's background and its lowered border.
    EXPECT_EQ(p.bmp.Canvas().Pixels(10 + cell->Left + cell->Width - 1, 10 + cell->Top + 1), Rgb(0xFFFFFF));
    // A cell's border lies outside its own rectangle: at Left - 1 on one side and at Left + Width
    // on the other. Cell positions are relative to the table, so the paint offset of 10 is added.
    EXPECT_EQ(p.bmp.Canvas().Pixels(10 + cell->Left - 1, 10 + cell->Top + 2), Rgb(platform::clBtnShadow));
    // The light side on the white table colour is the button face.
    EXPECT_EQ(p.bmp.Canvas().Pixels(10 + cell->Left + cell->Width, 10 + cell->Top + 2), Rgb(platform::clBtnFace));
}

TEST(TablePaint, AMergedCellIsPaintedOnceFromItsMiddleRow) {
    Doc doc(200);
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
    t->GetCell(0, 0)->RowSpan = 3;
    t->GetCell(0, 0)->ColSpan = 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != 0 || c != 0) {
                // The eight positions under the merged cell hold null, leaving a single cell to
                // paint.
                t->Rows().Items(r)->PutCell(c, nullptr);
            }
    t->GetCell(0, 0)->BestHeight = 150;
    doc.Format();
    int calls = 0;
    // The border handler serves as a counter of painted cells. It leaves doDefault alone, so
    // painting goes on as usual.
    t->OnDrawBorder = [&](TDVTableItemInfo*, platform::TCanvas&, int, int, int, int, int, TColor, TColor, TColor,
                          TDVTableBorderStyle, bool, const TDVBooleanRect&, int row, int col, bool&) {
        if (row == 0 && col == 0) ++calls;
    };
    const TDVTableItemFormattingInfo& f = t->FormattingInfo();
    ASSERT_GT(f.RowStarts[1], 0);
    TBitmap bmp = Marked(220, 200);
    // The clip shows only part of the middle row, while the cell belongs to row 0, above it. The
    // cell must still be found, and not once for each row or column it spans.
    const TRect clip(0, f.RowStarts[1] + 2, 220, f.RowStarts[2]);
    t->PaintTo(bmp.Canvas(), 0, 0, clip, f);
    EXPECT_EQ(calls, 1);
}

// Row ranges outside the grid paint the table's frame and no cell.
TEST(TablePaint, RowRangesPastTheGridPaintNoCells) {
    Doc doc(200);
    TDVTableItemInfo* t = AddTable(*doc.data, 3, 2);
    t->GetCell(0, 0)->RowSpan = 2;
    t->Rows().Items(1)->PutCell(0, nullptr);
    doc.Format();
    const TDVTableItemFormattingInfo& f = t->FormattingInfo();
    struct Case {
        int firstRow, lastRow;
        int cells;
    };
    // A last row of -1 means up to the end, and a negative first row starts at row 0. Rows 1..1
    // give two cells: the one at (1, 1) and the merged cell from row 0 that reaches into row 1. A
    // first row past the last, as in 2..1, gives none.
    const Case cases[] = {{3, -1, 0}, {3, 2, 0}, {1000000, -1, 0}, {INT32_MAX, INT32_MAX, 0}, {2, 1, 0}, {2, -1, 2},
                          {1, 1, 2}, {-5, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.firstRow << ".." << c.lastRow);
        int cells = 0;
        // Set anew in each round because it captures that round's counter. The table's own frame
        // arrives with a negative row and is not counted.
        t->OnDrawBorder = [&](TDVTableItemInfo*, platform::TCanvas&, int, int, int, int, int, TColor, TColor, TColor,
                              TDVTableBorderStyle, bool, const TDVBooleanRect&, int row, int, bool&) {
            if (row >= 0) ++cells;
        };
        TBitmap bmp = Marked(220, 200);
        t->PaintTo(bmp.Canvas(), 0, 0, TRect(0, 0, 220, 200), f, c.firstRow, c.lastRow);
        EXPECT_EQ(cells, c.cells);
    }
}

// Lengths over their whole range paint in bounded time and nothing outside
// the table's rectangle.
TEST(TablePaint, HostileLengthsPaintInsideTheTable) {
    struct Case {
        const char* name;
        // Changes the table after it has its text and before it is formatted, so the extreme value
        // goes through both layout and painting.
        std::function<void(TDVTableItemInfo&)> set;
    };
    const Case cases[] = {
        {"border width", [](TDVTableItemInfo& t) { t.BorderWidth = INT32_MAX; }},
        {"cell border width", [](TDVTableItemInfo& t) { t.CellBorderWidth = INT32_MAX; }},
        {"rules", [](TDVTableItemInfo& t) {
             t.VRuleWidth = INT32_MAX;
             t.HRuleWidth = INT32_MAX;
             t.VOutermostRule = t.HOutermostRule = true;
         }},
        {"best width min", [](TDVTableItemInfo& t) { t.BestWidth = INT32_MIN; }},
        {"best width max", [](TDVTableItemInfo& t) { t.BestWidth = INT32_MAX; }},
        {"cell spacing min", [](TDVTableItemInfo& t) { t.CellHSpacing = INT32_MIN; }},
        {"negative best height", [](TDVTableItemInfo& t) { t.GetCell(0, 0)->BestHeight = -5; }},
        {"colour borders, hidden sides", [](TDVTableItemInfo& t) {
             t.BorderStyle = TDVTableBorderStyle::dvtbColor;
             t.BorderWidth = INT32_MAX;
             t.VisibleBorders.Right = false;
             t.CellBorderStyle = TDVTableBorderStyle::dvtbColor;
             // Twice this value no longer fits in 32 bits, so adding up the borders of both sides
             // of a cell would overflow a plain int.
             t.CellBorderWidth = 1 << 30;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(60);
        TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
        t->GetCell(0, 0)->AddStyledText("text", 0, 0);
        c.set(*t);
        doc.Format();
        const TDVTableItemFormattingInfo& f = t->FormattingInfo();
        TBitmap bmp = Marked(120, 90);
        t->PaintTo(bmp.Canvas(), 10, 10, TRect(0, 0, 120, 90), f);
        // Widened to 64 bits before adding, since a table width near INT32_MAX plus 10 would
        // overflow. When the table reaches past the bitmap, the ten columns on the left and ten
        // rows on top are what remains to check.
        const int64_t right = 10 + int64_t{f.TableWidth}, bottom = 10 + int64_t{f.TableHeight};
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                if (x < 10 || y < 10 || x >= right || y >= bottom) {
                    ASSERT_EQ(bmp.Canvas().Pixels(x, y), kMark) << x << "," << y;
                }
            }
        }
    }
}

// Nests six tables more than kDVTableMaxNesting, each in the first cell of the one before.
// Formatting and painting must come to an end and paint something at (5, 5); whether the innermost
// text shows is not checked.
TEST(TablePaint, DeeplyNestedTablesPaint) {
    Doc doc(300);
    // A document and a cell are both TCustomDVData, so the same loop can add a table to either.
    TCustomDVData* holder = doc.data.get();
    TDVTableItemInfo* outer = nullptr;
    for (int i = 0; i < kDVTableMaxNesting + 6; ++i) {
        TDVTableItemInfo* t = AddTable(*holder, 1, 1);
        if (outer == nullptr) outer = t;
        holder = t->GetCell(0, 0);
    }
    holder->AddStyledText("deep", 0, 0);
    doc.Format();
    TBitmap bmp = Marked(320, 400);
    outer->PaintTo(bmp.Canvas(), 0, 0, TRect(0, 0, 320, 400), outer->FormattingInfo());
    EXPECT_NE(bmp.Canvas().Pixels(5, 5), kMark);
}

// What a cell's PaintToBuffer gives for its item 0 and a 10 x 4 rectangle
// at its document's top left: a picture (useBitmap, buffer) or a colour.
struct Behind {
    bool useBitmap = false;
    std::unique_ptr<TBitmap> buffer;
    TColor color = platform::clNone;
};
// Needs item 0 to exist in the cell. The defaults in Behind are what a test sees for any result
// that PaintToBuffer leaves unset.
Behind BufferBehind(TDVTableCellData& cell) {
    Behind b;
    TRect r(0, 0, 10, 4);
    cell.PaintToBuffer(0, r, b.useBitmap, b.buffer, b.color, false);
    return b;
}

// Behind a transparent picture in a cell: the table's picture, placed
// relative to the table, in a buffer of the asked rectangle only.
TEST(TablePaint, BuffersBehindCellItemsShowTheTablePicture) {
    Doc doc(300);
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    // Makes the cell far taller than the request, so a buffer sized after the cell or table would
    // fail the check for a height of 4.
    t->GetCell(1, 1)->BestHeight = 5000;
    // Two columns of different colours make the tile's phase visible: even table columns show
    // 0x0000FF and odd ones 0x00FF00. Tiling that started at the buffer's own edge would come out
    // swapped whenever tableX is odd.
    TBitmap stripes(2, 1);
    stripes.Canvas().SetPixel(0, 0, 0x0000FF);
    stripes.Canvas().SetPixel(1, 0, 0x00FF00);
    t->SetBackgroundImage(&stripes);
    t->SetBackgroundStyle(TBackgroundStyle::bsTiled);
    doc.Format();
    TDVTableCellData* cell = t->GetCell(1, 1);
    const Behind tiled = BufferBehind(*cell);
    ASSERT_TRUE(tiled.useBitmap);
    ASSERT_NE(tiled.buffer, nullptr);
    EXPECT_EQ(tiled.buffer->Width(), 10);
    EXPECT_EQ(tiled.buffer->Height(), 4);
    // Column 0 of the buffer lies at the table's x = cell left + padding.
    const int tableX = cell->Left + 1;
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(tiled.buffer->Canvas().Pixels(x, 0), (tableX + x) % 2 == 0 ? 0x0000FFu : 0x00FF00u) << x;
    // A colour of the cell's own hides the table's picture.
    cell->Color = 0x808080;
    // The document is not formatted again, so the new colour has to be read at the time of the
    // call.
    const Behind own = BufferBehind(*cell);
    EXPECT_FALSE(own.useBitmap);
    EXPECT_EQ(own.color, 0x808080u);
}

// Behind an item of a selected cell lies the selection colour: while the
// cell's document is selected as a whole (its table inside the document's
// selection) or the cell is one of the table's selected cells. A colour of
// the item's paragraph comes first; a cell not selected keeps its own.
TEST(TablePaint, BuffersBehindItemsOfSelectedCellsTakeTheSelectionColour) {
    constexpr TColor kSel = 0x3C8CF0, kCell = 0x808080, kPara = 0x00FF00;
    Doc doc(300);
    // Both selection colours are the same, so the result does not depend on whether the document
    // counts as active.
    doc.style.SelColor = kSel;
    doc.style.InactiveSelColor = kSel;
    TDVTableItemInfo* t = AddTable(*doc.data, 2, 2);
    doc.Format();
    TDVTableCellData* cell = t->GetCell(0, 1);
    cell->Color = kCell;
    t->GetCell(1, 0)->Color = kCell;
    auto behind = [](TDVTableCellData* c) {
        const Behind b = BufferBehind(*c);
        EXPECT_FALSE(b.useBitmap);
        return b.color;
    };
    EXPECT_EQ(behind(cell), kCell);
    cell->SetState(TCustomDVFormattedData::kSelectedAsWhole);
    EXPECT_EQ(behind(cell), kSel);
    // Cleared so that the next check rests on the table's cell selection alone.
    cell->ClearState(TCustomDVFormattedData::kSelectedAsWhole);
    t->SelectCells(0, 0, 0, 1);
    EXPECT_EQ(behind(cell), kSel);
    EXPECT_EQ(behind(t->GetCell(1, 0)), kCell) << "not among the selected cells";
    int paraNo = 0;
    // AddPara hands back the new style's number through paraNo, and item 0 is then pointed at it.
    // The paragraph colour must win both while the cell is selected and after the selection is
    // gone.
    doc.AddPara(paraNo).Background.Color = kPara;
    cell->GetItem(0)->ParaNo = paraNo;
    EXPECT_EQ(behind(cell), kPara);
    t->DeselectCells();
    EXPECT_EQ(behind(cell), kPara);
}

// FindStartIndex gives the last index whose start is strictly below the value, and 0 if there is
// none. With starts 2, 20, 40 and 60, the value 20 still gives 0 and 21 gives 1, while 1000 stays
// at the last index, 3.
TEST(TablePaint, FindStartIndexAndAlignOffsets) {
    TDVIntegerList starts;
    for (int v : {2, 20, 40, 60}) starts.Add(v);
    struct Case {
        int64_t value;
        int index;
    };
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{20, 0}, Case{21, 1}, Case{59, 2}, Case{1000, 3}})
        EXPECT_EQ(TDVTableItemInfo::FindStartIndex(c.value, starts), c.index) << c.value;
    TDVIntegerList one;
    one.Add(5);
    EXPECT_EQ(TDVTableItemInfo::FindStartIndex(100, one), 0);
    // The free space is 21 - 10 = 11. Mode 1 centres, with the half rounded down to 5; mode 2
    // moves by all 11; mode 0 does not move.
    EXPECT_EQ(TDVTableItemInfo::GetAlignOffset(10, 21, 1), 5);
    EXPECT_EQ(TDVTableItemInfo::GetAlignOffset(10, 21, 2), 11);
    EXPECT_EQ(TDVTableItemInfo::GetAlignOffset(10, 21, 0), 0);
}

}  // namespace
