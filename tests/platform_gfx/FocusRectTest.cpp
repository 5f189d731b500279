// The focus rectangle: a dotted frame drawn by inverting, so that a second
// drawing takes it away again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/Graphics.h"

using namespace platform;

namespace {

// A bitmap with a different colour in every pixel, so that any pixel left
// changed shows.
TBitmap Noise(int w, int h) {
    TBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.Canvas().SetPixel(x, y, RGB((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y + 7) & 0xFF));
    return bmp;
}

std::vector<TColor> PixelsOf(TBitmap& bmp) {
    std::vector<TColor> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Canvas().Pixels(x, y));
    return out;
}

TColor Inverted(TColor c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

}  // namespace

TEST(FocusRect, InvertsEveryOtherFramePixel) {
    TBitmap bmp = Noise(20, 16);
    const std::vector<TColor> before = PixelsOf(bmp);
    const TRect r(3, 2, 13, 9);  // frame on x 3..12, y 2..8
    bmp.Canvas().Pen().Mode = TPenMode::pmCopy;  // pen and brush play no part
    bmp.Canvas().Brush().Color = clRed;
    bmp.Canvas().DrawFocusRect(r);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool onFrame = x >= 3 && x <= 12 && y >= 2 && y <= 8 && (x == 3 || x == 12 || y == 2 || y == 8);
            const bool dotted = onFrame && (x + y) % 2 == 0;
            const TColor old = before[static_cast<size_t>(y * 20 + x)];
            ASSERT_EQ(bmp.Canvas().Pixels(x, y), dotted ? Inverted(old) : old) << x << "," << y;
        }
    }
}

TEST(FocusRect, TwiceRestoresThePixels) {
    // Thin rectangles have coinciding edges: each pixel must still be
    // inverted once per drawing, or the second drawing cannot undo the first.
    const TRect cases[] = {
        TRect(3, 2, 13, 9), TRect(4, 4, 5, 12), TRect(2, 6, 15, 7), TRect(7, 7, 8, 8),
        TRect(4, 3, 6, 5),
        TRect(-5, -5, 10, 30),  // only the right edge lies on the surface
    };
    for (const TRect& r : cases) {
        SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                     std::to_string(r.Bottom));
        TBitmap bmp = Noise(20, 16);
        const std::vector<TColor> before = PixelsOf(bmp);
        bmp.Canvas().DrawFocusRect(r);
        EXPECT_NE(PixelsOf(bmp), before);
        bmp.Canvas().DrawFocusRect(r);
        EXPECT_EQ(PixelsOf(bmp), before);
    }
}

TEST(FocusRect, EmptyDrawsNothingAndClipHolds) {
    TBitmap bmp = Noise(20, 16);
    const std::vector<TColor> before = PixelsOf(bmp);
    bmp.Canvas().DrawFocusRect(TRect(5, 5, 5, 10));
    bmp.Canvas().DrawFocusRect(TRect(8, 5, 4, 10));
    EXPECT_EQ(PixelsOf(bmp), before);

    bmp.Canvas().SetClipRect(TRect(0, 0, 6, 16));
    bmp.Canvas().DrawFocusRect(TRect(2, 2, 12, 12));
    bmp.Canvas().ResetClip();
    const std::vector<TColor> after = PixelsOf(bmp);
    for (int y = 0; y < 16; ++y)
        for (int x = 6; x < 20; ++x) EXPECT_EQ(after[static_cast<size_t>(y * 20 + x)], before[static_cast<size_t>(y * 20 + x)]);
    EXPECT_NE(after[static_cast<size_t>(2 * 20 + 2)], before[static_cast<size_t>(2 * 20 + 2)]);
}
