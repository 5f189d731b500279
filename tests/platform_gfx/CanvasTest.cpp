// Pixel rules of the canvas on a bitmap: what each call covers and leaves out.
#include <gtest/gtest.h>

#include "platform/gfx/Graphics.h"

using namespace platform;

namespace {

struct Box {
    // The bounds start inside out, so the first changed pixel sets all four through min and max.
    // If nothing changed they keep these values, and only count is meaningful.
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;  // inclusive bounds of the changed pixels
    int count = 0;
};

// Pixels that differ from white.
Box Changed(TBitmap& bmp) {
    // White counts as untouched, so a test that paints white, or xors a pixel back to white, sees
    // no change there.
    Box box;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas().Pixels(x, y) != clWhite) {
                box.l = std::min(box.l, x);
                box.t = std::min(box.t, y);
                box.r = std::max(box.r, x);
                box.b = std::max(box.b, y);
                ++box.count;
            }
    return box;
}

}  // namespace

TEST(Colors, ValuesAndSystemTable) {
    // Red is the lowest byte: 1 + 2 * 0x100 + 3 * 0x10000.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
    EXPECT_EQ(clRed, 0x0000FF);
    EXPECT_EQ(clGreen, 0x008000);
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    // A system colour is the top bit plus an index into the table, here 15. ColorToRGB looks such
    // values up and returns ordinary colours like clTeal unchanged.
    EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0x8000000Fu);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 120, 215));
    EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
    EXPECT_EQ(ColorToRGB(clTeal), clTeal);
    EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);  // beyond the table
}

TEST(Canvas, NewBitmapIsWhiteAndResizeKeepsPixels) {
    TBitmap bmp(4, 3);
    EXPECT_EQ(Changed(bmp).count, 0);
    bmp.Canvas().SetPixel(1, 1, clRed);
    bmp.SetSize(6, 5);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 1), clRed);
    EXPECT_EQ(bmp.Canvas().Pixels(5, 4), clWhite);
    // Column 6 is the first one outside a width of 6. Reading outside the bitmap gives clNone and
    // does not throw.
    EXPECT_EQ(bmp.Canvas().Pixels(6, 0), clNone);
    EXPECT_EQ(bmp.Canvas().Pixels(-1, 0), clNone);
    EXPECT_THROW(bmp.SetSize(-1, 5), EInvalidGraphicOperation);
    EXPECT_THROW(bmp.SetSize(kMaxImageDimension + 1, 1), EInvalidGraphicOperation);
}

TEST(Canvas, LinesLeaveOutTheEndPixel) {
    struct Case {
        int x0, y0, x1, y1;
        int pixels;
    } cases[] = {
        {2, 5, 9, 5, 7}, {9, 5, 2, 5, 7}, {4, 1, 4, 10, 9}, {0, 0, 6, 6, 6}, {6, 0, 0, 6, 6}, {1, 1, 11, 4, 10}, {3, 3, 3, 3, 0},
    };
    // The expected count is the longer of the two distances: from (1,1) to (11,4) it is 10, and a
    // line to its own start draws nothing. Each case gets a new bitmap, so no earlier line is
    // counted.
    for (const Case& c : cases) {
        TBitmap bmp(16, 16);
        bmp.Canvas().MoveTo(c.x0, c.y0);
        bmp.Canvas().LineTo(c.x1, c.y1);
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        EXPECT_EQ(Changed(bmp).count, c.pixels);
        EXPECT_EQ(bmp.Canvas().Pixels(c.x1, c.y1), clWhite);
        if (c.pixels > 0) {
            EXPECT_EQ(bmp.Canvas().Pixels(c.x0, c.y0), clBlack);
        }
        // The pen moves to the end point although that pixel is not drawn, so a following LineTo
        // starts by drawing it.
        EXPECT_EQ(bmp.Canvas().PenPos(), TPoint(c.x1, c.y1));
    }
}

TEST(Canvas, PolylineDrawsEachPixelOnceUnderXor) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    c.Pen().Color = clRed;
    c.Pen().Mode = TPenMode::pmXor;
    c.Polyline({{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}});
    const Box box = Changed(bmp);
    // The sides are 8 and 6 steps long, 28 pixels in all. Each segment leaves its end to the next
    // one, and the last leaves (2,2), which the first has drawn.
    EXPECT_EQ(box.count, 2 * 8 + 2 * 6);
    // White 0xFFFFFF xor red 0x0000FF is 0xFFFF00, clAqua. A corner drawn twice would be white
    // again.
    EXPECT_EQ(c.Pixels(10, 2), clAqua);  // corners once: white xor red
    EXPECT_EQ(c.Pixels(2, 2), clAqua);
    // The same outline a second time restores every pixel, which works only if both passes cover
    // exactly the same ones.
    c.Polyline({{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}});
    EXPECT_EQ(Changed(bmp).count, 0);
}

TEST(Canvas, RectangleCoversLeftToRightMinusOne) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    c.Brush().Color = clRed;
    c.Rectangle(2, 3, 10, 8);
    const Box box = Changed(bmp);
    EXPECT_EQ(box.l, 2);
    EXPECT_EQ(box.t, 3);
    EXPECT_EQ(box.r, 9);
    EXPECT_EQ(box.b, 7);
    // Right and bottom are exclusive, so columns 2 to 9 and rows 3 to 7 are covered. The black
    // outline lies within that area and the brush fills what it encloses, from (3,4) to (8,6).
    EXPECT_EQ(box.count, 8 * 5);
    EXPECT_EQ(c.Pixels(2, 3), clBlack);
    EXPECT_EQ(c.Pixels(9, 7), clBlack);
    EXPECT_EQ(c.Pixels(9, 5), clBlack);
    EXPECT_EQ(c.Pixels(3, 4), clRed);
    EXPECT_EQ(c.Pixels(8, 6), clRed);
}

TEST(Canvas, RectangleWithoutPenIsOnePixelSmaller) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    c.Pen().Style = TPenStyle::psClear;
    c.Brush().Color = clBlue;
    c.Rectangle(2, 3, 10, 8);
    const Box box = Changed(bmp);
    EXPECT_EQ(box.l, 2);
    EXPECT_EQ(box.t, 3);
    EXPECT_EQ(box.r, 8);
    EXPECT_EQ(box.b, 6);
    // Without an outline the right column and bottom row are left out as well: columns 2 to 8 and
    // rows 3 to 6.
    EXPECT_EQ(box.count, 7 * 4);
}

TEST(Canvas, RectangleWithClearBrushIsAFrameAndXorUndoesIt) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    // This has to come before the brush is made clear. It leaves the bitmap white, so the counts
    // below are those of the frame alone.
    c.FillRect(Rect(0, 0, 16, 16));
    c.Brush().Style = TBrushStyle::bsClear;
    c.Pen().Mode = TPenMode::pmXor;
    c.Pen().Color = clWhite;
    c.Rectangle(1, 1, 6, 5);
    // The frame is 5 wide and 4 high: two full rows of 5, plus 2 pixels on each side between them.
    EXPECT_EQ(Changed(bmp).count, 5 * 2 + 2 * 2);
    EXPECT_EQ(c.Pixels(5, 4), clBlack);
    EXPECT_EQ(c.Pixels(3, 3), clWhite);
    c.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Changed(bmp).count, 0);
    // Outline and corners fall on one pixel here. Under xor an even number of writes would turn it
    // white again and the count would be 0.
    c.Rectangle(1, 1, 2, 2);  // a single pixel
    EXPECT_EQ(Changed(bmp).count, 1);
}

TEST(Canvas, FillRectAndFrameRect) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    c.Pen().Mode = TPenMode::pmXor;  // plays no part in FillRect
    c.Brush().Color = clGreen;
    c.FillRect(Rect(2, 3, 10, 8));
    Box box = Changed(bmp);
    EXPECT_EQ(box.count, 8 * 5);
    EXPECT_EQ(box.r, 9);
    EXPECT_EQ(box.b, 7);
    // Had the pen's xor been applied, white and clGreen would have given 0xFF7FFF instead.
    EXPECT_EQ(c.Pixels(9, 7), clGreen);

    TBitmap frame(16, 16);
    // FrameRect draws with the brush, not the pen, so only the brush colour is set.
    frame.Canvas().Brush().Color = clNavy;
    frame.Canvas().FrameRect(Rect(2, 3, 10, 8));
    box = Changed(frame);
    // Two rows of 8 and the 3 rows between them with a pixel at each end make 22; the inside stays
    // as it was.
    EXPECT_EQ(box.count, 2 * 8 + 2 * 3);
    EXPECT_EQ(frame.Canvas().Pixels(9, 7), clNavy);
    EXPECT_EQ(frame.Canvas().Pixels(5, 5), clWhite);
}

TEST(Canvas, EllipseStaysInsideItsBox) {
    // The boxes are 10 by 8, the whole bitmap, and 3 by 3. Each ellipse must touch all four sides
    // of its box, with right and bottom exclusive.
    for (const TRect r : {Rect(2, 2, 12, 10), Rect(0, 0, 16, 16), Rect(3, 4, 6, 7)}) {
        TBitmap bmp(16, 16);
        bmp.Canvas().Brush().Color = clYellow;
        bmp.Canvas().Ellipse(r);
        const Box box = Changed(bmp);
        SCOPED_TRACE(testing::Message() << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom);
        EXPECT_EQ(box.l, r.Left);
        EXPECT_EQ(box.t, r.Top);
        EXPECT_EQ(box.r, r.Right - 1);
        EXPECT_EQ(box.b, r.Bottom - 1);
    }
    TBitmap bmp(16, 16);
    bmp.Canvas().Brush().Color = clYellow;
    bmp.Canvas().Ellipse(2, 2, 12, 12);
    EXPECT_EQ(bmp.Canvas().Pixels(7, 7), clYellow);
    EXPECT_EQ(bmp.Canvas().Pixels(2, 2), clWhite);  // corners stay out
}

TEST(Canvas, PenModes) {
    struct Case {
        TPenMode mode;
        TColor pen, before, after;
    } cases[] = {
        {TPenMode::pmCopy, clRed, clWhite, clRed},
        {TPenMode::pmNot, clRed, clWhite, clBlack},
        {TPenMode::pmNot, clRed, clRed, clAqua},
        {TPenMode::pmXor, clRed, clWhite, clAqua},
        {TPenMode::pmXor, clLime, RGB(0x12, 0x34, 0x56), RGB(0x12, 0xCB, 0x56)},
        {TPenMode::pmNotXor, clRed, clWhite, clRed},
        {TPenMode::pmNotXor, clBlack, clWhite, clBlack},
        {TPenMode::pmNop, clRed, clWhite, clWhite},
        {TPenMode::pmBlack, clRed, clWhite, clBlack},
    };
    // In pmNotXor the xor result is inverted: red on white gives 0xFFFF00, and inverted 0x0000FF,
    // red again. In the second pmXor case only green changes, 0x34 to 0xCB, since lime has no
    // other bits.
    for (const Case& k : cases) {
        TBitmap bmp(4, 4);
        TCanvas& c = bmp.Canvas();
        c.SetPixel(1, 1, k.before);
        c.Pen().Color = k.pen;
        c.Pen().Mode = k.mode;
        c.MoveTo(0, 1);
        // The end pixel is left out, so x runs from 0 to 3 and crosses the prepared pixel at
        // (1,1).
        c.LineTo(4, 1);
        SCOPED_TRACE(static_cast<int>(k.mode));
        EXPECT_EQ(c.Pixels(1, 1), k.after);
    }
}

TEST(Canvas, DashedPensLeaveGaps) {
    TBitmap bmp(40, 4);
    TCanvas& c = bmp.Canvas();
    c.Pen().Style = TPenStyle::psDot;
    c.MoveTo(0, 1);
    c.LineTo(36, 1);
    // Half of the 36 pixels are drawn; pixel 0 lies in a dot and pixel 3 in a gap.
    EXPECT_EQ(Changed(bmp).count, 18);
    EXPECT_EQ(c.Pixels(0, 1), clBlack);
    EXPECT_EQ(c.Pixels(3, 1), clWhite);
    c.Pen().Style = TPenStyle::psClear;
    c.MoveTo(0, 2);
    c.LineTo(36, 2);
    // The count is still that of the dotted line, so the clear pen has drawn nothing on row 2.
    EXPECT_EQ(Changed(bmp).count, 18);
}

TEST(Canvas, PolygonCoversItsOutline) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    c.Brush().Color = clRed;
    // Unlike Rectangle, a polygon includes its rightmost and lowest points, hence bounds of 12 and
    // 10. The slanted side passes (11, 9.2) and (3, 2.8), so (11,4) lies inside and (3,9) outside.
    c.Polygon({{2, 2}, {12, 2}, {12, 10}});
    const Box box = Changed(bmp);
    EXPECT_EQ(box.l, 2);
    EXPECT_EQ(box.r, 12);
    EXPECT_EQ(box.b, 10);
    EXPECT_EQ(c.Pixels(11, 4), clRed);
    EXPECT_EQ(c.Pixels(3, 9), clWhite);
}

TEST(Canvas, ClipRectKeepsDrawingInside) {
    TBitmap bmp(16, 16);
    TCanvas& c = bmp.Canvas();
    EXPECT_EQ(c.ClipRect(), Rect(0, 0, 16, 16));
    c.SetClipRect(Rect(4, 4, 8, 8));
    c.Brush().Color = clBlack;
    c.FillRect(Rect(0, 0, 16, 16));
    const Box box = Changed(bmp);
    // The fill asks for the whole bitmap, but only the 4 by 4 clip may change.
    EXPECT_EQ(box.count, 16);
    EXPECT_EQ(box.l, 4);
    EXPECT_EQ(box.r, 7);
    EXPECT_EQ(c.ClipRect(), Rect(4, 4, 8, 8));
    // The clip survives the bitmap being read in between.
    TMemoryStream ms;
    bmp.SaveToStream(ms);
    c.FillRect(Rect(0, 0, 16, 16));
    EXPECT_EQ(Changed(bmp).count, 16);
    c.ResetClip();
    c.FillRect(Rect(0, 0, 16, 16));
    // With the clip gone the same call reaches all 16 * 16 pixels, so the earlier 16 came from the
    // clip and not from the fill.
    EXPECT_EQ(Changed(bmp).count, 256);
}

TEST(Canvas, DrawStretchDrawAndTransparency) {
    TBitmap src(3, 2);
    src.Canvas().SetPixel(0, 0, clRed);
    src.Canvas().SetPixel(2, 1, clBlue);

    TBitmap dst(10, 10);
    // Source pixel (0,0) lands on (4,5) and (2,1) on (6,6).
    dst.Canvas().Draw(4, 5, src);
    EXPECT_EQ(dst.Canvas().Pixels(4, 5), clRed);
    EXPECT_EQ(dst.Canvas().Pixels(6, 6), clBlue);
    EXPECT_EQ(Changed(dst).count, 2);  // the source's white pixels land on white

    TBitmap big(10, 10);
    // Doubling the size turns each source pixel into a 2 by 2 block: blue (2,1) covers columns 4
    // to 5 and rows 2 to 3, and column 6 lies outside the target.
    big.Canvas().StretchDraw(Rect(0, 0, 6, 4), src);
    EXPECT_EQ(big.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(big.Canvas().Pixels(1, 1), clRed);
    EXPECT_EQ(big.Canvas().Pixels(5, 3), clBlue);
    EXPECT_EQ(big.Canvas().Pixels(6, 3), clWhite);

    // Transparent: the bottom-left colour (here white) lets the destination show.
    TBitmap under(3, 2);
    under.Canvas().Brush().Color = clGreen;
    under.Canvas().FillRect(Rect(0, 0, 3, 2));
    // Set only now, so the draws above copied the white pixels as well. The colour comes from
    // pixel (0,1), which was never painted.
    src.Transparent = true;
    EXPECT_EQ(src.TransparentColor(), clWhite);
    under.Canvas().Draw(0, 0, src);
    EXPECT_EQ(under.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(under.Canvas().Pixels(1, 0), clGreen);

    // CopyRect from the same canvas onto itself.
    TBitmap self(6, 2);
    self.Canvas().SetPixel(0, 0, clRed);
    // Source and target share one canvas but do not overlap: columns 0 to 2 are copied to columns
    // 3 to 5.
    self.Canvas().CopyRect(Rect(3, 0, 6, 2), self.Canvas(), Rect(0, 0, 3, 2));
    EXPECT_EQ(self.Canvas().Pixels(3, 0), clRed);
}

TEST(Canvas, CopiesAreIndependent) {
    TBitmap a(4, 4);
    a.Canvas().SetPixel(0, 0, clRed);
    // Both bitmaps are painted after the copy, one each way, so pixels still shared between them
    // would show up in either direction.
    TBitmap b(a);
    b.Canvas().SetPixel(0, 0, clBlue);
    a.Canvas().SetPixel(1, 1, clLime);
    EXPECT_EQ(a.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(b.Canvas().Pixels(0, 0), clBlue);
    EXPECT_EQ(b.Canvas().Pixels(1, 1), clWhite);
}
