// Painting and printing of breaks, tabs and bullets on bitmap canvases, and
// the image list they draw from.
#include <gtest/gtest.h>

#include <climits>

#include "ItemTestDoc.h"

using namespace itemtest;
using platform::TBitmap;
using platform::TCanvas;
using platform::TRect;

namespace {

// Paints items onto in-memory bitmaps and reads pixels back, so that places, thicknesses and
// colours are checked without stored pictures. A test changes the shared style, fills a draw-line
// record with the item's size, calls a paint or print method and compares pixels inside and just
// outside the expected area. The style is a member, and the test framework builds a new fixture
// for each test, so changes to it do not carry over.
class PaintTest : public ::testing::Test {
protected:
    // The three colours differ from each other and from the red most breaks use, so a pixel tells
    // which source was taken: text style 0, the focused selection or the unfocused one.
    void SetUp() override {
        platform::EnsureGuiApplication();
        style.TextStyles().Items(0).Color = platform::clGreen;
        style.SelColor = platform::clBlue;
        style.InactiveSelColor = platform::clYellow;
    }
    // On a white ground, a pixel of another colour must have been painted.
    static TBitmap White(int w, int h) { return SolidBitmap(w, h, platform::clWhite); }
    // Counts matching pixels in one column, which for a solid horizontal line is its thickness.
    // The rows need not be adjacent, so a gap would not show here.
    static int CountRows(TCanvas& c, int x, int h, TColor color) {
        int n = 0;
        for (int y = 0; y < h; ++y)
            if (c.Pixels(x, y) == color) ++n;
        return n;
    }
    TDVStyle style;
};

// Resolves system colours such as clBtnShadow to plain RGB, the form in which pixels are compared.
TColor Rgb(TColor c) { return platform::ColorToRGB(c); }

}  // namespace

TEST_F(PaintTest, BreakLines) {
    struct Row {
        const char* what;
        int lineWidth, brStyle;
        TColor color;
        uint32_t state;
        TColor lineColor;   // at (50, 10)
        int rowsAt50;       // rows of lineColor in column 50
        TColor frameColor;  // at (3, y0 - 2), clWhite: no frame
    };
    const Row rows[] = {
        {"solid, 3 thick", 3, 0, platform::clRed, 0, platform::clRed, 3, platform::clWhite},
        {"no colour: text style 0", 1, 0, platform::clNone, 0, platform::clGreen, 1, platform::clWhite},
        {"stored 0 draws 1", 0, 0, platform::clRed, 0, platform::clRed, 1, platform::clWhite},
        {"unknown style draws solid", 2, 9, platform::clRed, 0, platform::clRed, 2, platform::clWhite},
        {"selected, focused", 3, 0, platform::clRed, dvidsSelected | dvidsControlFocused, platform::clRed, 3,
         platform::clBlue},
        {"selected, not focused", 3, 0, platform::clRed, dvidsSelected, platform::clRed, 3, platform::clYellow},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new bitmap for each row, so that a frame or a thicker line from the row before cannot
        // satisfy the checks.
        TBitmap bmp = White(100, 20);
        TCanvas& c = bmp.Canvas();
        TDVBreakItemInfo br;
        br.LineWidth = static_cast<uint8_t>(r.lineWidth);
        br.Style = static_cast<uint8_t>(r.brStyle);
        br.Color = r.color;
        TDVDrawLineInfo dli(0, 0, 100, 20, 0, true);
        br.PaintFullWidth(0, 100, 0, c, r.state, style, TRect(0, 0, 100, 20), &dli);
        EXPECT_EQ(c.Pixels(50, 10), r.lineColor);
        EXPECT_EQ(CountRows(c, 50, 20, r.lineColor), r.rowsAt50);
        // 5 pixels free at each end.
        EXPECT_EQ(c.Pixels(4, 10), platform::clWhite);
        // The line covers columns 5 to 94, which is 100 - 2 x 5 = 90 pixels.
        EXPECT_EQ(c.Pixels(5, 10), r.lineColor);
        EXPECT_EQ(c.Pixels(94, 10), r.lineColor);
        EXPECT_EQ(c.Pixels(95, 10), platform::clWhite);
        // A stored width of 0 is drawn as 1, so the frame's place has to be worked out from 1 as
        // well.
        const int lw = std::max(1, r.lineWidth);
        EXPECT_EQ(c.Pixels(3, 10 - lw / 2 - 2), r.frameColor);
    }
    // No selection colour: no frame.
    style.SelColor = platform::clNone;
    TBitmap bmp = White(100, 20);
    TDVBreakItemInfo br;
    br.Color = platform::clRed;
    TDVDrawLineInfo dli(0, 0, 100, 20, 0, true);
    br.PaintFullWidth(0, 100, 0, bmp.Canvas(), dvidsSelected | dvidsControlFocused, style, TRect(), &dli);
    EXPECT_EQ(bmp.Canvas().Pixels(3, 8), platform::clWhite);
}

TEST_F(PaintTest, BreakShapes) {
    TDVDrawLineInfo dli(0, 0, 100, 20, 0, true);
    {
        TBitmap bmp = White(100, 20);
        TDVBreakItemInfo br;
        br.Style = 1;  // rectangle outline 3 high: rows 9 and 11, row 10 open
        br.LineWidth = 3;
        br.Color = platform::clRed;
        // The rectangle passed here is empty, and the break is still expected to be drawn: the
        // area comes from the left and right arguments and the draw-line record.
        br.PaintFullWidth(0, 100, 0, bmp.Canvas(), 0, style, TRect(), &dli);
        EXPECT_EQ(bmp.Canvas().Pixels(50, 9), platform::clRed);
        EXPECT_EQ(bmp.Canvas().Pixels(50, 10), platform::clWhite);
        EXPECT_EQ(bmp.Canvas().Pixels(50, 11), platform::clRed);
        // Row 10 is open in the middle but inked at column 5, so the outline is closed on its left
        // side, at the same 5 pixel margin as a solid line.
        EXPECT_EQ(bmp.Canvas().Pixels(5, 10), platform::clRed);
    }
    {
        TBitmap bmp = White(100, 20);
        TDVBreakItemInfo br;
        br.Style = 2;  // bevel: dark on top, light at the bottom
        br.LineWidth = 4;
        // No colour is set: the bevel takes its two tones from the system colours. With a width of
        // 4 it fills rows 10 - 2 = 8 to 11, so row 12 stays white.
        br.PaintFullWidth(0, 100, 0, bmp.Canvas(), 0, style, TRect(), &dli);
        EXPECT_EQ(bmp.Canvas().Pixels(50, 8), Rgb(platform::clBtnShadow));
        EXPECT_EQ(bmp.Canvas().Pixels(50, 11), Rgb(platform::clBtnFace));
        EXPECT_EQ(bmp.Canvas().Pixels(50, 12), platform::clWhite);
    }
    for (int s : {3, 4}) {  // dotted and dashed: broken lines
        TBitmap bmp = White(100, 20);
        TDVBreakItemInfo br;
        br.Style = static_cast<uint8_t>(s);
        br.Color = platform::clRed;
        br.PaintFullWidth(0, 100, 0, bmp.Canvas(), 0, style, TRect(), &dli);
        int red = 0, white = 0;
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // lands in red or white. The range is the 90 columns between the margins.
        for (int x = 5; x < 95; ++x) (bmp.Canvas().Pixels(x, 10) == platform::clRed ? red : white)++;
        // The limits are loose on purpose of the check: more than 10 inked and 10 blank columns
        // prove a broken line without fixing the pattern. The style number is printed on failure.
        EXPECT_GT(red, 10) << s;
        EXPECT_GT(white, 10) << s;
    }
}

TEST_F(PaintTest, BreakPrintsScaledToTheDevice) {
    TDVResolutionInfo r;
    r.ScreenX = r.ScreenY = 96;
    // The device has 600 / 96 = 6.25 pixels for one screen pixel, and both the thickness and the
    // margins are scaled by it.
    r.DeviceX = r.DeviceY = 600;
    TBitmap bmp = White(400, 60);
    TCanvas& c = bmp.Canvas();
    TDVBreakItemInfo br;
    br.LineWidth = 2;
    br.Color = platform::clRed;
    TDVDrawLineInfo dli(0, 0, 400, 60, 0, true);
    br.Print(c, 0, 0, 400, false, false, r, style, &dli, TDVColorMode::dvcmColor, nullptr);
    EXPECT_EQ(CountRows(c, 200, 60, platform::clRed), 13);  // 2 x 600 / 96 = 12.5, halves up
    EXPECT_EQ(c.Pixels(30, 30), platform::clWhite);         // margin 5 -> 31
    EXPECT_EQ(c.Pixels(31, 30), platform::clRed);
    // The right margin is scaled like the left: 400 - 31 = 369 is the first free column, so 368 is
    // the last inked one.
    EXPECT_EQ(c.Pixels(368, 30), platform::clRed);
    EXPECT_EQ(c.Pixels(369, 30), platform::clWhite);

    TBitmap bw = White(400, 60);
    // The same break, still red, must come out black: the colour mode overrides the item's own
    // colour.
    br.Print(bw.Canvas(), 0, 0, 400, false, false, r, style, &dli, TDVColorMode::dvcmBlackAndWhite, nullptr);
    EXPECT_EQ(bw.Canvas().Pixels(200, 30), platform::clBlack);
}

TEST_F(PaintTest, BulletImages) {
    // The bullets below keep a plain pointer to this list, so it is declared before them and
    // outlives them.
    platform::TCustomImageList list(8, 8);
    TBitmap red = SolidBitmap(8, 8, platform::clRed);
    red.Canvas().SetPixel(0, 0, platform::clWhite);  // masked out below
    // White is the transparent colour here, so image 0 is red with a hole at its top left corner.
    // Image 1 is added without a mask and is blue all over.
    list.AddMasked(red, platform::clWhite);
    list.Add(SolidBitmap(8, 8, platform::clBlue));
    style.CurrentItemColor = platform::clLime;

    struct Row {
        const char* what;
        bool hotspot;
        int index;
        uint32_t state;
        TColor at12;     // inside the image
        TColor corner;   // the masked pixel at (11, 11)
        TColor frame;    // (10, 10)
    };
    // Gray is used by no image, frame or selection, so a gray pixel means nothing was drawn there.
    const TColor bg = platform::clGray;
    // Blending takes half of each colour: red (255, 0, 0) with blue (0, 0, 255) gives (127, 0,
    // 127), and with yellow (255, 255, 0) gives (255, 127, 0). The masked corner keeps the
    // background even when selected. An index of 2 is one past the two images: no image appears,
    // but the current item's frame still does.
    const Row rows[] = {
        {"plain", false, 0, 0, platform::clRed, bg, bg},
        {"selected, focused: blended with SelColor", false, 0, dvidsSelected | dvidsControlFocused,
         platform::RGB(127, 0, 127), bg, bg},
        {"selected, unfocused: InactiveSelColor", false, 0, dvidsSelected, platform::RGB(255, 127, 0), bg, bg},
        {"current item framed", false, 0, dvidsCurrent, platform::clRed, bg, platform::clLime},
        {"hotspot under the pointer", true, 0, dvidsHover, platform::clBlue, platform::clBlue, bg},
        {"hotspot not hovered", true, 0, 0, platform::clRed, bg, bg},
        {"index too large", false, 2, dvidsCurrent, bg, bg, platform::clLime},
        {"negative index", false, -1, 0, bg, bg, bg},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TBitmap bmp = SolidBitmap(40, 40, bg);
        std::unique_ptr<TDVBulletItemInfo> b;
        if (r.hotspot) {
            // The hot image can only be set through the derived type. After the move the item is
            // held by its base type, so the Paint call below has to reach the hotspot's own
            // behaviour.
            auto h = std::make_unique<TDVHotspotItemInfo>();
            h->HotImageIndex = 1;
            b = std::move(h);
        } else {
            b = std::make_unique<TDVBulletItemInfo>();
        }
        b->ImageList = &list;
        b->ImageIndex = r.index;
        // The item is painted at (10, 10) with a border one pixel wide around the 8 x 8 image: the
        // image covers 11 to 18 and the frame runs along 10 and 19. Pixel (20, 20) is therefore
        // the first one outside.
        b->Paint(10, 10, bmp.Canvas(), r.state, style, nullptr);
        EXPECT_EQ(bmp.Canvas().Pixels(12, 12), r.at12);
        EXPECT_EQ(bmp.Canvas().Pixels(11, 11), r.corner);
        EXPECT_EQ(bmp.Canvas().Pixels(10, 10), r.frame);
        EXPECT_EQ(bmp.Canvas().Pixels(19, 19), r.frame);
        EXPECT_EQ(bmp.Canvas().Pixels(20, 20), bg);
    }
    // Without a list nothing is drawn, not even the frame.
    TBitmap bmp = SolidBitmap(40, 40, bg);
    TDVBulletItemInfo none;
    // Both states that would add a frame or a blend are set, so an untouched bitmap shows that the
    // missing list stops the whole painting.
    none.Paint(10, 10, bmp.Canvas(), dvidsCurrent | dvidsSelected, style, nullptr);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(bmp.Canvas().Pixels(x, y), bg);
    TBitmap target = SolidBitmap(8, 8, platform::clWhite);
    // The return value tells whether there was an image to print; without a list it is false.
    EXPECT_FALSE(none.PrintToBitmap(target, false, nullptr, nullptr, 0, TDVColorMode::dvcmColor));
    TDVBulletItemInfo b;
    b.ImageList = &list;
    b.ImageIndex = 1;
    EXPECT_TRUE(b.PrintToBitmap(target, false, nullptr, nullptr, 0, TDVColorMode::dvcmColor));
    // Unlike Paint, printing to a bitmap leaves no border: the image starts at (0, 0).
    EXPECT_EQ(target.Canvas().Pixels(0, 0), platform::clBlue);
}

TEST_F(PaintTest, TabDrawsBackgroundLeaderAndArrow) {
    TFontInfo& ts = style.TextStyles().Items(0);
    ts.Color = platform::clBlack;
    ts.Size = 10;
    style.SelTextColor = platform::clWhite;
    TDVTabDrawLineInfo dli(0, 0, 100, 20, 0, true);

    TBitmap sel = White(120, 30);
    TDVTabItemInfo tab;
    // The place comes from the arguments and the size from the draw-line record: 100 x 20 at (10,
    // 5) covers columns 10 to 109 and rows 5 to 24. The checks read the two opposite corners and
    // the pixels just beside them.
    tab.Paint(10, 5, sel.Canvas(), dvidsSelected | dvidsControlFocused, style, &dli);
    EXPECT_EQ(sel.Canvas().Pixels(10, 5), platform::clBlue);
    EXPECT_EQ(sel.Canvas().Pixels(109, 24), platform::clBlue);
    EXPECT_EQ(sel.Canvas().Pixels(110, 24), platform::clWhite);
    EXPECT_EQ(sel.Canvas().Pixels(9, 5), platform::clWhite);

    TBitmap plain = White(120, 30);
    tab.Paint(10, 5, plain.Canvas(), 0, style, &dli);  // no background colour: nothing
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(plain.Canvas().Pixels(x, y), platform::clWhite);

    TBitmap dots = White(120, 30);
    dli.Leader = ".";
    tab.Paint(10, 5, dots.Canvas(), 0, style, &dli);
    // Measured after the painting on the same canvas, so the font in effect there gives the
    // leader's width.
    const int lw = dots.Canvas().TextExtentAnsi(".").cx;
    ASSERT_GT(lw, 0);
    int firstInk = -1, lastInk = -1;
    // Columns are the outer loop, so the first ink met is the leftmost and the last one met the
    // rightmost. A firstInk still at -1 means that no leader was drawn.
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 30; ++y)
            if (dots.Canvas().Pixels(x, y) != platform::clWhite) {
                if (firstInk < 0) firstInk = x;
                lastInk = x;
            }
    ASSERT_GE(firstInk, 0);
    EXPECT_GE(firstInk, 10 + lw);  // the first copy starts one leader width in
    EXPECT_LT(lastInk, 110 - lw);  // and the last ends one leader width before the edge

    TBitmap arrow = White(120, 30);
    // Without a leader, the arrow is the only ink in the tab.
    dli.Leader.clear();
    tab.Paint(10, 5, arrow.Canvas(), dvidsShowSpecialCharacters, style, &dli);
    // The arrow is centred in the tab: 10 + 100 / 2 = 60 and 5 + 20 / 2 = 15.
    EXPECT_EQ(arrow.Canvas().Pixels(60, 15), platform::clBlack);
    int ink = 0;
    for (int x = 50; x < 70; ++x)
        if (arrow.Canvas().Pixels(x, 15) == platform::clBlack) ++ink;
    EXPECT_EQ(ink, 10);  // the arrow is 10 pixels long

    TBitmap underline = White(120, 30);
    ts.Style = platform::fsUnderline;
    // The special characters are off again, so the ink in column 60 can only be the underline. A
    // white top row rules out a filled tab.
    tab.Paint(10, 5, underline.Canvas(), 0, style, &dli);
    int inkRows = 0;
    for (int y = 5; y < 25; ++y)
        if (underline.Canvas().Pixels(60, y) == platform::clBlack) ++inkRows;
    EXPECT_GE(inkRows, 1);
    EXPECT_EQ(underline.Canvas().Pixels(60, 5), platform::clWhite);
}

TEST_F(PaintTest, TabLeaderNarrowerThanAPixelEnds) {
    // The style's character spacing takes the leader's whole width away (or
    // more), so that it measures 0 or less whatever the font.
    TFontInfo& ts = style.TextStyles().Items(0);
    ts.Size = 10;
    ts.Color = platform::clBlack;
    TBitmap probe = White(10, 10);
    style.ApplyStyle(probe.Canvas(), 0, false, 0, false, TDVBiDiMode::dvbdUnspecified);
    // ApplyStyle may have set extra spacing on the canvas; it is put to 0 to get the width of the
    // glyph alone.
    probe.Canvas().SetTextCharacterExtra(0);
    const int natural = probe.Canvas().TextExtentAnsi(".").cx;
    ASSERT_GT(natural, 0);
    for (int less : {0, 3}) {
        SCOPED_TRACE(less);
        // If the dot were 8 wide, the spacing would be -8 or -11 and the measured width 0 or -3.
        ts.CharSpacing = -natural - less;
        TBitmap bmp = White(200, 30);
        TCanvas& c = bmp.Canvas();
        style.ApplyStyle(c, 0, false, 0, false, TDVBiDiMode::dvbdUnspecified);
        // Confirms the setup before painting: with a positive width the case would not be
        // exercised at all.
        ASSERT_EQ(c.TextExtentAnsi(".").cx, -less);
        TDVTabItemInfo tab;
        TDVTabDrawLineInfo dli(0, 0, 150, 20, 0, true);
        dli.Leader = ".";
        tab.Paint(10, 5, c, 0, style, &dli);  // returns: the loop cannot advance
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x) ASSERT_EQ(c.Pixels(x, y), platform::clWhite) << x << "," << y;
    }
}

TEST_F(PaintTest, TabLeaderStaysInsideTheTab) {
    // A tab lower than its font (the leader's glyphs reach below it) on a
    // canvas with and without a clip of its own: the leader is cut at the
    // tab's edges, and the canvas keeps its clip.
    TFontInfo& ts = style.TextStyles().Items(0);
    ts.Color = platform::clBlack;
    ts.Size = 20;
    TDVTabItemInfo tab;
    // The tab is 8 pixels high against a font of size 20, so an uncut "W" would reach outside it.
    TDVTabDrawLineInfo dli(0, 0, 150, 8, 0, true);
    dli.Leader = "W";
    for (bool clipped : {false, true}) {
        SCOPED_TRACE(clipped);
        TBitmap bmp = White(200, 60);
        TCanvas& c = bmp.Canvas();
        const platform::TRect clip(0, 0, 120, 60);
        if (clipped) c.SetClipRect(clip);
        tab.Paint(10, 20, c, 0, style, &dli);
        // Painting has to leave the canvas as it found it: no clip where there was none, and
        // otherwise the same rectangle.
        EXPECT_EQ(c.HasClip(), clipped);
        if (clipped) {
            EXPECT_EQ(c.ClipRect(), clip);
        }
        int inside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                // The tab covers columns 10 to 159 and rows 20 to 27. With the canvas's own clip
                // the right edge is the smaller of 160 and 120, so the leader's clip must be
                // intersected with it, not replace it.
                const bool in = x >= 10 && x < (clipped ? 120 : 160) && y >= 20 && y < 28;
                if (in) inside += c.Pixels(x, y) != platform::clWhite;
                else ASSERT_EQ(c.Pixels(x, y), platform::clWhite) << x << "," << y;
            }
        // Without this, a tab that drew no leader at all would pass.
        EXPECT_GT(inside, 0);
    }
}

TEST_F(PaintTest, TabOfTheLargestWidthPaintsWhatShowsAsANarrowOneWould) {
    // A tab hundreds of millions of pixels wide, with a leader, a dashed
    // underline, an overline and a strike-out, starting far to the left a
    // whole number of leader widths and dash periods before a narrow one:
    // painting ends at once (it used to step along the whole width), and
    // the pixels in sight are the narrow tab's.
    TFontInfo& ts = style.TextStyles().Items(0);
    ts.Color = platform::clBlack;
    ts.Size = 10;
    ts.Style = platform::fsUnderline | platform::fsStrikeOut;
    ts.StyleEx = dvfsOverline;
    ts.UnderlineType = TDVUnderlineType::dvutDashed;
    TBitmap probe = White(10, 10);
    style.ApplyStyle(probe.Canvas(), 0, false, 0, false, TDVBiDiMode::dvbdUnspecified);
    const int lw = probe.Canvas().TextExtentAnsi(".").cx;
    // Follows the thickness of the dashed line, one fifteenth of the font height. A font lower
    // than 15 would give 0, so at least 1 is taken, which also keeps the division below from
    // dividing by zero.
    const int t = std::max(1, probe.Canvas().GetTextMetrics().tmHeight / 15);
    ASSERT_GT(lw, 0);
    // Rounds 2^28 down to a multiple of lw x 2t, so that leader copies and dashes fall on the same
    // columns in both tabs. With lw 3 and t 1 the period is 6, and 268435456 becomes 268435452.
    const int shift = lw * 2 * t * ((1 << 28) / (lw * 2 * t));

    TDVTabItemInfo tab;
    TBitmap narrow = White(200, 30), wide = White(200, 30);
    // Both tabs end far right of the 200 pixel bitmap, so neither right edge can make a
    // difference.
    TDVTabDrawLineInfo narrowLine(0, 0, 1000, 20, 0, true), wideLine(0, 0, INT_MAX / 2, 20, 0, true);
    narrowLine.Leader = wideLine.Leader = ".";
    tab.Paint(10, 5, narrow.Canvas(), 0, style, &narrowLine);
    tab.Paint(10 - shift, 5, wide.Canvas(), 0, style, &wideLine);
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 10 + 3 * lw; x < 200; ++x) {
            ASSERT_EQ(wide.Canvas().Pixels(x, y), narrow.Canvas().Pixels(x, y)) << x << "," << y;
            ink += narrow.Canvas().Pixels(x, y) != platform::clWhite;
        }
    EXPECT_GT(ink, 200);  // leader, lines and all

    // At the far end of the coordinates: nothing shows, nothing overflows.
    TBitmap far = White(200, 30);
    // Left plus width would exceed the int range here. In the next call the tab ends at INT_MIN +
    // INT_MAX / 2, still far left of the bitmap.
    tab.Paint(INT_MAX - 5, INT_MAX - 5, far.Canvas(), dvidsShowSpecialCharacters, style, &wideLine);
    tab.Paint(INT_MIN, INT_MIN, far.Canvas(), dvidsShowSpecialCharacters, style, &wideLine);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(far.Canvas().Pixels(x, y), platform::clWhite) << x << "," << y;
}

TEST_F(PaintTest, TabWithAStyleNumberOutOfRangeUsesStyle0) {
    TFontInfo& ts = style.TextStyles().Items(0);
    ts.Color = platform::clBlack;
    ts.Size = 10;
    std::vector<int> applied;
    // The hook notes each style number that is applied. It refers to a local while the style
    // outlives the test body, so no style may be applied after the body ends.
    style.OnApplyStyle = [&](TDVStyle&, TCanvas&, int styleNo, bool&) { applied.push_back(styleNo); };
    TDVTabDrawLineInfo dli(0, 0, 100, 20, 0, true);
    TCanvas measure;
    int descent0 = 0, height0 = 0;
    TDVTabItemInfo tab0;
    tab0.TextStyleNo = 0;
    // Style 0 measured through a valid number gives the descent and height that the invalid
    // numbers must match.
    tab0.AdjustToDocWidth(measure, style, 500, nullptr, nullptr, false, false, descent0, height0);
    ASSERT_GT(height0, 0);

    for (int32_t styleNo : {7, -1, -5}) {
        SCOPED_TRACE(styleNo);
        // Drops the numbers noted by the measurement above or by the previous round.
        applied.clear();
        TDVTabItemInfo tab;
        tab.TextStyleNo = styleNo;
        // Drawn as style 0, which has no background: nothing but the selection.
        TBitmap plain = White(120, 30);
        tab.Paint(10, 5, plain.Canvas(), 0, style, &dli);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x) ASSERT_EQ(plain.Canvas().Pixels(x, y), platform::clWhite);
        TBitmap sel = White(120, 30);
        tab.Paint(10, 5, sel.Canvas(), dvidsSelected | dvidsControlFocused, style, &dli);
        EXPECT_EQ(sel.Canvas().Pixels(10, 5), platform::clBlue);
        // Started at -1, a value no font gives for its height, so outputs left unset would be
        // noticed.
        int descent = -1, height = -1;
        TCanvas canvas;
        tab.AdjustToDocWidth(canvas, style, 500, nullptr, nullptr, false, false, descent, height);
        EXPECT_EQ(descent, descent0);
        EXPECT_EQ(height, height0);
        // Two paintings and one measurement, each applying a style once, and each time number 0
        // instead of the invalid one.
        EXPECT_EQ(applied, (std::vector<int>{0, 0, 0}));
    }

    // No text styles at all: nothing to draw with and no size.
    style.TextStyles().Clear();
    applied.clear();
    TDVTabItemInfo tab;
    TBitmap sel = White(120, 30);
    dli.Leader = "-";
    // Selection, leader and arrow are all asked for, and with no style to resolve to none of them
    // may appear.
    tab.Paint(10, 5, sel.Canvas(), dvidsSelected | dvidsControlFocused | dvidsShowSpecialCharacters, style, &dli);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(sel.Canvas().Pixels(x, y), platform::clWhite);
    int descent = -1, height = -1;
    TCanvas canvas;
    // The size starts at 55 x 55, so the zeros expected below must have been written by the call.
    TDVDrawLineInfo print(0, 0, 55, 55, 0, true);
    tab.AdjustToDocWidth(canvas, style, 500, nullptr, &print, false, true, descent, height);
    EXPECT_EQ(descent, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(print.Width, 0);
    EXPECT_EQ(print.Height, 0);
    EXPECT_TRUE(applied.empty());
}

TEST_F(PaintTest, TabPrintsWithoutStateAndSizesToTheFont) {
    TBitmap bmp = White(120, 30);
    TDVTabItemInfo tab;
    TDVTabDrawLineInfo dli(0, 0, 100, 20, 0, true);
    dli.Leader = "-";
    TDVResolutionInfo r;
    tab.Print(bmp.Canvas(), 10, 5, 110, false, false, r, style, &dli, TDVColorMode::dvcmBlackAndWhite, nullptr);
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (bmp.Canvas().Pixels(x, y) == platform::clBlack) ++black;
    // Style 0 is still green from SetUp, so black pixels can only come from the colour mode.
    EXPECT_GT(black, 0);  // the leader, in black under black-and-white

    TCanvas canvas;
    int descent = 0, height = 0;
    TDVDrawLineInfo print(0, 0, 55, 55, 0, true);
    tab.AdjustToDocWidth(canvas, style, 500, nullptr, &print, false, true, descent, height);
    // Read from the canvas that was just used for measuring, so the values belong to the font
    // applied there.
    const platform::TTextMetric tm = canvas.GetTextMetrics();
    EXPECT_EQ(descent, tm.tmDescent);
    EXPECT_EQ(height, tm.tmHeight);
    EXPECT_GT(height, 0);
    // The preset 55 is replaced in both directions: the width becomes 0 and the height becomes the
    // font's.
    EXPECT_EQ(print.Width, 0);
    EXPECT_EQ(print.Height, height);
}

// ---------------------------------------------------------------------------
// Image list

TEST(ImageList, AddDrawAndLimits) {
    platform::EnsureGuiApplication();
    // Width and height differ, so mixing them up would show.
    platform::TCustomImageList list(4, 3);
    EXPECT_EQ(list.Width(), 4);
    EXPECT_EQ(list.Height(), 3);
    EXPECT_EQ(list.Count(), 0);
    // Larger images are cut, smaller ones padded with transparency.
    EXPECT_EQ(list.Add(SolidBitmap(10, 10, platform::clRed)), 0);
    EXPECT_EQ(list.Add(SolidBitmap(2, 2, platform::clBlue)), 1);
    TBitmap mask = SolidBitmap(4, 3, platform::clBlack);
    // White in the mask means transparent and black means drawn, so the third image has a single
    // hole at (1, 1).
    mask.Canvas().SetPixel(1, 1, platform::clWhite);
    EXPECT_EQ(list.Add(SolidBitmap(4, 3, platform::clLime), &mask), 2);
    EXPECT_EQ(list.Count(), 3);

    TBitmap bmp = SolidBitmap(20, 10, platform::clGray);
    TCanvas& c = bmp.Canvas();
    // The images are 4 wide and drawn 5 apart, which leaves a gray column between them to show any
    // overrun.
    list.Draw(c, 0, 0, 0);
    list.Draw(c, 5, 0, 1);
    list.Draw(c, 10, 0, 2);
    list.Draw(c, 15, 0, 3);   // beyond the list
    list.Draw(c, 15, 0, -1);
    EXPECT_EQ(c.Pixels(3, 2), platform::clRed);
    EXPECT_EQ(c.Pixels(4, 2), platform::clGray);
    EXPECT_EQ(c.Pixels(0, 3), platform::clGray);
    // The 2 x 2 image drawn at column 5 covers columns 5 and 6 and rows 0 and 1; the rest of its 4
    // x 3 cell is padding.
    EXPECT_EQ(c.Pixels(6, 1), platform::clBlue);
    EXPECT_EQ(c.Pixels(7, 2), platform::clGray);  // padding is transparent
    EXPECT_EQ(c.Pixels(10, 0), platform::clLime);
    EXPECT_EQ(c.Pixels(11, 1), platform::clGray);  // masked
    EXPECT_EQ(c.Pixels(15, 0), platform::clGray);

    TBitmap out;
    EXPECT_TRUE(list.GetBitmap(1, out));
    // The bitmap gets the list's cell width, not the 2 pixels of the image that was added.
    EXPECT_EQ(out.Width(), 4);
    EXPECT_EQ(out.PixelFormat(), platform::TPixelFormat::pf32bit);
    EXPECT_FALSE(list.GetBitmap(7, out));

    platform::TCustomImageList copy(list);
    copy.Tag = 9;
    EXPECT_EQ(copy.Count(), 3);
    list.Delete(0);
    // An index outside the list is ignored, so only the deletion before it changes the count.
    list.Delete(99);
    EXPECT_EQ(list.Count(), 2);
    // The copy has its own images: deleting from the original does not reach it.
    EXPECT_EQ(copy.Count(), 3);
    list.SetSize(8, 8);
    // A new size empties the list, since the stored images have the old one.
    EXPECT_EQ(list.Count(), 0);
    list.Clear();

    // Drawing on a canvas without a surface does nothing.
    TCanvas nowhere;
    copy.Draw(nowhere, 0, 0, 0);
    copy.DrawBlended(nowhere, 0, 0, 0, platform::clBlue);
}

TEST(ImageList, BlendHalvesTowardsTheColour) {
    platform::EnsureGuiApplication();
    platform::TCustomImageList list(2, 2);
    list.Add(SolidBitmap(2, 2, platform::RGB(200, 100, 0)));
    TBitmap bmp = SolidBitmap(4, 4, platform::clWhite);
    list.DrawBlended(bmp.Canvas(), 1, 1, 0, platform::RGB(0, 100, 200));
    // Each channel is the mean of image and colour: (200 + 0) / 2, (100 + 100) / 2 and (0 + 200) /
    // 2 are all 100.
    EXPECT_EQ(bmp.Canvas().Pixels(1, 1), platform::RGB(100, 100, 100));
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), platform::clWhite);
    list.DrawBlended(bmp.Canvas(), 1, 1, 0, platform::clHighlight);  // system colours resolve first
    EXPECT_NE(bmp.Canvas().Pixels(1, 1), platform::RGB(100, 100, 100));
}
