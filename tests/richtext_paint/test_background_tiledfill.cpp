// The canvas's tiled fill under the background: the grid's phase for any
// origin, scaled tiles, clipping, transparency, graphics that are not
// bitmaps, and tiles too large to scale in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"

namespace {

using platform::TBitmap;
using platform::TColor;
using platform::TRect;

constexpr TColor kUntouched = platform::RGB(1, 2, 3);

TColor Source(int x, int y) { return platform::RGB(20 + x * 60, 20 + y * 60, 150); }

// 3 x 2, every pixel its own colour.
TBitmap Tile() {
    TBitmap t(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) t.Canvas().SetPixel(x, y, Source(x, y));
    return t;
}

TBitmap Screen(int w, int h) {
    TBitmap s(w, h);
    s.Canvas().Brush().Color = kUntouched;
    s.Canvas().FillRect(platform::Rect(0, 0, w, h));
    return s;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

TEST(TiledFill, GridRunsThroughTheOriginWithScaledTiles) {
    struct Case {
        const char* name;
        TRect dest;
        platform::TPoint origin;
        int scale;  // tile = 3*scale x 2*scale
        TRect clip;  // empty: none
    };
    const Case cases[] = {
        {"origin at the corner", {0, 0, 30, 20}, {0, 0}, 1, {}},
        {"origin inside", {0, 0, 30, 20}, {7, 5}, 1, {}},
        {"origin above and left", {2, 3, 30, 20}, {-13, -7}, 1, {}},
        {"origin far below and right", {0, 0, 30, 20}, {1000001, 999999}, 1, {}},
        {"doubled tiles", {1, 1, 29, 19}, {-4, 3}, 2, {}},
        {"tripled tiles, clipped", {0, 0, 30, 20}, {5, -2}, 3, {4, 6, 25, 15}},
        {"dest beyond the surface", {-50, -40, 80, 70}, {-50, -40}, 1, {}},
    };
    TBitmap tile = Tile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap screen = Screen(30, 20);
        if (!c.clip.IsEmpty()) screen.Canvas().SetClipRect(c.clip);
        screen.Canvas().TiledDraw(c.dest, tile, c.origin, platform::TSize(3 * c.scale, 2 * c.scale));
        TRect shown = platform::IntersectRect(c.dest, platform::Rect(0, 0, 30, 20));
        if (!c.clip.IsEmpty()) shown = platform::IntersectRect(shown, c.clip);
        int wrong = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                TColor want = kUntouched;
                if (shown.Contains(platform::Point(x, y))) {
                    const int64_t dx = x - int64_t{c.origin.X}, dy = y - int64_t{c.origin.Y};
                    const int64_t tx = dx - FloorDiv(dx, 3 * c.scale) * 3 * c.scale;
                    const int64_t ty = dy - FloorDiv(dy, 2 * c.scale) * 2 * c.scale;
                    want = Source(static_cast<int>(tx / c.scale), static_cast<int>(ty / c.scale));
                }
                if (screen.Canvas().Pixels(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ")";
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(screen.Canvas().DrawCounts().TiledFills, shown.IsEmpty() ? 0 : 1);
    }
}

TEST(TiledFill, TransparentKeyLetsTheSurfaceShow) {
    TBitmap tile = Tile();
    tile.Transparent = true;
    tile.SetTransparentColor(Source(1, 0));
    TBitmap screen = Screen(12, 6);
    screen.Canvas().TiledDraw(platform::Rect(0, 0, 12, 6), tile, platform::Point(0, 0));
    EXPECT_EQ(screen.Canvas().Pixels(1, 0), kUntouched);
    EXPECT_EQ(screen.Canvas().Pixels(4, 2), kUntouched);
    EXPECT_EQ(screen.Canvas().Pixels(0, 0), Source(0, 0));
    EXPECT_EQ(screen.Canvas().Pixels(1, 1), Source(1, 1));
}

// A graphic that is not a bitmap: it draws a red square in its top-left
// quarter and nothing elsewhere.
class TQuarter : public platform::TGraphic {
public:
    std::string ClassName() const override { return "TQuarter"; }
    int Width() const override { return 4; }
    int Height() const override { return 4; }
    void LoadFromStream(platform::TStream&) override {}
    void SaveToStream(platform::TStream&) const override {}
    void Draw(platform::TCanvas& canvas, const TRect& r) const override {
        canvas.Brush().Color = platform::clRed;
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.FillRect(platform::Rect(r.Left, r.Top, r.Left + r.Width() / 2, r.Top + r.Height() / 2));
    }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TQuarter>(); }
};

TEST(TiledFill, OtherGraphicsDrawOnceIntoTheTile) {
    TQuarter quarter;
    TBitmap screen = Screen(16, 16);
    screen.Canvas().TiledDraw(platform::Rect(0, 0, 16, 16), quarter, platform::Point(0, 0));
    EXPECT_EQ(screen.Canvas().Pixels(0, 0), platform::clRed);
    EXPECT_EQ(screen.Canvas().Pixels(5, 1), platform::clRed);
    EXPECT_EQ(screen.Canvas().Pixels(2, 2), kUntouched);  // the part it leaves out shows what was there
    EXPECT_EQ(screen.Canvas().Pixels(15, 15), kUntouched);
    EXPECT_EQ(screen.Canvas().DrawCounts().TiledFills, 1);
}

TEST(TiledFill, EmptyGraphicsAndHugeTiles) {
    TBitmap screen = Screen(40, 40);
    TBitmap empty(0, 7);
    screen.Canvas().TiledDraw(platform::Rect(0, 0, 40, 40), empty, platform::Point(0, 0));
    EXPECT_EQ(screen.Canvas().Pixels(0, 0), kUntouched);
    EXPECT_EQ(screen.Canvas().DrawCounts().TiledFills, 0);

    // A 3 x 2 picture scaled to 30,000 x 20,000 pixels is never scaled in
    // memory: the copies are scaled as they are drawn, from the right phase.
    TBitmap tile = Tile();
    screen.Canvas().TiledDraw(platform::Rect(0, 0, 40, 40), tile, platform::Point(-10015, -5), platform::TSize(30000, 20000));
    // x: 10015 .. 10054 into the tile is its column 1; y 5 .. 44 its row 0.
    EXPECT_EQ(screen.Canvas().Pixels(0, 0), Source(1, 0));
    EXPECT_EQ(screen.Canvas().Pixels(39, 39), Source(1, 0));
    screen.Canvas().TiledDraw(platform::Rect(0, 0, 40, 40), tile, platform::Point(-29990, 20), platform::TSize(30000, 20000));
    EXPECT_EQ(screen.Canvas().Pixels(5, 25), Source(2, 0));   // last column of the tile
    EXPECT_EQ(screen.Canvas().Pixels(15, 25), Source(0, 0));  // the next tile begins at x 10
    EXPECT_EQ(screen.Canvas().Pixels(15, 10), Source(0, 1));  // the row above is the previous tile's last row
}

}  // namespace
