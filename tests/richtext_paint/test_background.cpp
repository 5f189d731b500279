// The background of documents, tables and cells: the nine layouts checked
// pixel by pixel against a plain model of where each image pixel belongs,
// the table and cell variant at printer and tiny resolutions, and the
// tiled fill that covers a large area in one call.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVBack.h"

namespace {

using namespace richtext;
using platform::TBitmap;
using platform::TColor;
using platform::TRect;

// Paints backgrounds onto small bitmaps prefilled with a marker colour and reads the pixels back,
// so that both a wrong colour and a stray write are seen. For the main table, CheckCase draws a
// case and Expected works out each pixel again from the same numbers, without calling the drawing
// code. The later tests probe chosen pixels instead, or ask the background about its state, its
// style conversions and the number of drawing calls. Each test builds its own backgrounds and
// canvases, so the order in which they run does not matter. The marker must differ from every
// colour a test paints, or a painted pixel would pass for one left alone.
constexpr TColor kUntouched = platform::RGB(1, 2, 3);
constexpr TColor kFill = platform::RGB(0, 128, 0);
constexpr TColor kKey = platform::RGB(255, 0, 255);  // the transparent colour of the test image

// A 4 x 3 image whose every pixel has its own colour; with a key, the pixels
// of column 1 carry the transparent colour.
std::unique_ptr<TBitmap> Image(bool transparent = false, int w = 4, int h = 3) {
    auto bmp = std::make_unique<TBitmap>(w, h);
    // Blue is 200 in every ordinary pixel, so none can equal kFill, kKey or kUntouched. Red and
    // green tell the column and row: (0,0) is (20,20,200) and (3,2) is (140,120,200). The channels
    // stay within 255 up to a width of 6 and a height of 5.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->Canvas().SetPixel(x, y, transparent && x == 1 ? kKey : platform::RGB(20 + x * 40, 20 + y * 50, 200));
    if (transparent) {
        bmp->Transparent = true;
        bmp->SetTransparentColor(kKey);
    }
    return bmp;
}

TBitmap Canvas(int w, int h) {
    TBitmap c(w, h);
    c.Canvas().Brush().Color = kUntouched;
    c.Canvas().FillRect(platform::Rect(0, 0, w, h));
    return c;
}

// The remainder that is never negative, for b above zero. C++ rounds division toward zero, so -7 %
// 4 is -3; adding 4 gives 1, which is the tile column that lies 7 pixels left of the origin.
int64_t Mod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

// One row of the table. It is filled by position, so the order of the fields is the order of the
// values in each row, and a new field belongs at the end with a default.
struct DrawCase {
    const char* name;
    TBackgroundStyle style;
    TRect r;
    // True paints the rectangle where it lies on the canvas; false moves its corner to (0,0), as
    // for a buffer that holds just that rectangle.
    bool shiftOrigin;
    // The first pair moves the origin of the whole area; the second shifts only the pattern, and
    // the model reads it for bsTiledAndScrolled alone.
    int hOffs, vOffs, tileX, tileY;
    TColor color;
    bool transparent;
    // The area in which the image is placed or stretched. It is separate from r, which only limits
    // what gets painted.
    int areaW = 20, areaH = 15;
};

// What a canvas pixel must show, worked out pixel by pixel.
TColor Expected(const DrawCase& c, const TBitmap& img, int cx, int cy) {
    const TRect target = c.shiftOrigin ? c.r : platform::Bounds(0, 0, c.r.Width(), c.r.Height());
    if (!target.Contains(platform::Point(cx, cy))) return kUntouched;
    // What shows wherever the image has no pixel: the fill colour, or the old canvas content when
    // there is no colour.
    const TColor below = c.color == platform::clNone ? kUntouched : c.color;
    // Turns a canvas pixel into a position in the background area. With r starting at (6,5) and no
    // shift of origin, canvas pixel (0,0) is area position (6,5), which on a 4 x 3 tile is image
    // pixel (2,2).
    const int64_t ax = int64_t{cx} - target.Left + c.r.Left - c.hOffs;
    const int64_t ay = int64_t{cy} - target.Top + c.r.Top - c.vOffs;
    const int w = img.Width(), h = img.Height();
    int64_t ix = -1, iy = -1;
    switch (c.style) {
        case TBackgroundStyle::bsNoBitmap: return below;
        case TBackgroundStyle::bsStretched:  // the cases stretch by exactly 2 or 5
            if (ax < 0 || ay < 0 || ax >= c.areaW || ay >= c.areaH) return below;
            // Multiplying before dividing keeps the fraction: at ax 19 in an area of 20, 19 * 4 /
            // 20 gives column 3. Because the factors are whole, each image pixel becomes an even
            // block and no rounding at its edges can differ.
            ix = ax * w / c.areaW;
            iy = ay * h / c.areaH;
            break;
        case TBackgroundStyle::bsTiled: ix = Mod(ax, w); iy = Mod(ay, h); break;
        // The scroll is added before the wrap, so negative sums work too: ax -3 with tileX -5
        // gives -8, which is column 0.
        case TBackgroundStyle::bsTiledAndScrolled: ix = Mod(ax + c.tileX, w); iy = Mod(ay + c.tileY, h); break;
        default: {
            // Zero for both is the top left layout, which is why that style has no line of its own
            // below.
            int64_t px = 0, py = 0;
            // The division rounds toward zero. An area of 19 x 12 puts the image at (7,4), while
            // an area of 3 x 2, smaller than the image, gives -1 / 2 = 0, so the image starts at
            // the corner and not one pixel before it.
            if (c.style == TBackgroundStyle::bsCentered) { px = (c.areaW - w) / 2; py = (c.areaH - h) / 2; }
            if (c.style == TBackgroundStyle::bsTopRight || c.style == TBackgroundStyle::bsBottomRight) px = c.areaW - w;
            if (c.style == TBackgroundStyle::bsBottomLeft || c.style == TBackgroundStyle::bsBottomRight) py = c.areaH - h;
            ix = ax - px;
            iy = ay - py;
            if (ix < 0 || iy < 0 || ix >= w || iy >= h) return below;
        }
    }
    // The cast is there only to reach the canvas of a const bitmap; the pixel is read and nothing
    // is written.
    const TColor p = const_cast<TBitmap&>(img).Canvas().Pixels(static_cast<int>(ix), static_cast<int>(iy));
    return (c.transparent && p == kKey) ? below : p;
}

std::string Hex(TColor c) {
    char b[16];
    // The mask leaves at most six digits, so the text fits the buffer whatever the colour's upper
    // bits hold.
    std::snprintf(b, sizeof b, "%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
    return b;
}

// Draws the case on a 40 x 30 canvas and compares every pixel.
void CheckCase(const DrawCase& c) {
    SCOPED_TRACE(c.name);
    TDVBackground back;
    back.Style = c.style;
    back.AssignImage(std::unique_ptr<platform::TGraphic>(Image(c.transparent)));
    TBitmap canvas = Canvas(40, 30);
    back.Draw(canvas.Canvas(), c.r, c.shiftOrigin, c.color, c.areaW, c.areaH, c.hOffs, c.vOffs, c.tileX, c.tileY,
              false);
    // The expected pixels come from the image the background holds, not from a second copy. The
    // cast relies on that image being a TBitmap, as the one assigned above is.
    const TBitmap& img = static_cast<const TBitmap&>(*back.GetImage());
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor want = Expected(c, img, x, y), got = canvas.Canvas().Pixels(x, y);
            // The counter rises only on a mismatch, because the comparison is tested first. Every
            // mismatch is counted but only three are printed, as a misplaced image could otherwise
            // give up to 1200 messages; the check after the loops reports the total.
            if (want != got && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << "," << y << "): want " << Hex(want) << ", got " << Hex(got);
        }
    EXPECT_EQ(wrong, 0);
}

using S = TBackgroundStyle;
constexpr TColor kNone = platform::clNone;

TEST(BackgroundDraw, NineStylesOverClipRectangles) {
    // Offsets and clips are chosen so that a slip of one pixel shows. In the centred buffer case
    // the image lies at (7,4) of the area and r starts at (4,3), so it appears at (3,1) of the
    // canvas. In the bottom left case the offsets -2 and -1 push the first two image columns off
    // the canvas and raise the image to row 11.
    const DrawCase cases[] = {
        // name, style, r, shiftOrigin, hOffs, vOffs, tileX, tileY, colour, transparent
        {"no bitmap: colour only", S::bsNoBitmap, {2, 3, 22, 18}, true, 0, 0, 0, 0, kFill, false},
        {"no bitmap, clNone: nothing", S::bsNoBitmap, {2, 3, 22, 18}, true, 0, 0, 0, 0, kNone, false},
        {"stretched twice over the area", S::bsStretched, {0, 0, 8, 6}, true, 0, 0, 0, 0, kFill, false, 8, 6},
        {"stretched, clip inside the area", S::bsStretched, {3, 1, 19, 14}, true, 0, 0, 0, 0, kFill, false, 20, 15},
        {"tiled from the origin", S::bsTiled, {0, 0, 20, 15}, true, 0, 0, 0, 0, kFill, false},
        {"tiled, clip begun inside a tile", S::bsTiled, {5, 4, 27, 21}, true, 0, 0, 0, 0, kFill, false},
        {"tiled, clip above and left of the origin", S::bsTiled, {0, 0, 23, 17}, true, 7, 5, 0, 0, kFill, false},
        {"tiled into a buffer of the clip", S::bsTiled, {6, 5, 30, 25}, false, 0, 0, 0, 0, kFill, false},
        {"tiled and scrolled", S::bsTiledAndScrolled, {1, 2, 25, 20}, true, 0, 0, 13, 7, kFill, false},
        {"tiled and scrolled, negative offsets", S::bsTiledAndScrolled, {0, 0, 25, 20}, true, 3, 2, -5, -11, kFill,
         false},
        {"centred", S::bsCentered, {0, 0, 20, 15}, true, 0, 0, 0, 0, kFill, false},
        {"centred, image larger than the area", S::bsCentered, {0, 0, 3, 2}, true, 0, 0, 0, 0, kFill, false, 3, 2},
        {"centred, odd remainder in a buffer", S::bsCentered, {4, 3, 21, 16}, false, 0, 0, 0, 0, kFill, false, 19,
         12},
        {"top left, clNone leaves the rest", S::bsTopLeft, {0, 0, 20, 15}, true, 0, 0, 0, 0, kNone, false},
        {"top right", S::bsTopRight, {1, 1, 21, 16}, true, 0, 0, 0, 0, kFill, false},
        {"bottom left", S::bsBottomLeft, {0, 0, 20, 15}, true, -2, -1, 0, 0, kFill, false},
        {"bottom right, clip of its corner", S::bsBottomRight, {15, 10, 20, 15}, true, 0, 0, 0, 0, kFill, false},
        {"transparent bitmap tiled over a colour", S::bsTiled, {0, 0, 20, 15}, true, 0, 0, 0, 0, kFill, true},
        {"transparent bitmap tiled without a colour", S::bsTiled, {2, 2, 18, 12}, true, 0, 0, 0, 0, kNone, true},
        {"transparent bitmap stretched over a colour", S::bsStretched, {0, 0, 20, 15}, true, 0, 0, 0, 0, kFill, true,
         20, 15},
    };
    for (const DrawCase& c : cases) CheckCase(c);
}

TEST(BackgroundDraw, KeepsTheCanvasClip) {
    TDVBackground back;
    back.Style = S::bsTiled;
    back.AssignImage(std::unique_ptr<platform::TGraphic>(Image()));
    TBitmap canvas = Canvas(40, 30);
    // Overlaps the painted rectangle only from (5,5) to (10,10). Pixel (6,6) lies in both and must
    // be painted, while (12,12) lies in the rectangle alone.
    canvas.Canvas().SetClipRect(platform::Rect(0, 0, 10, 10));
    back.Draw(canvas.Canvas(), platform::Rect(5, 5, 30, 25), true, kFill, 20, 15, 0, 0, 0, 0, false);
    EXPECT_TRUE(canvas.Canvas().HasClip());
    EXPECT_EQ(canvas.Canvas().ClipRect(), platform::Rect(0, 0, 10, 10));
    EXPECT_NE(canvas.Canvas().Pixels(6, 6), kUntouched);
    EXPECT_EQ(canvas.Canvas().Pixels(12, 12), kUntouched);  // outside the canvas's own clip

    // The other starting state: a canvas that had no clip must not be left with one.
    TBitmap free = Canvas(40, 30);
    back.Draw(free.Canvas(), platform::Rect(5, 5, 30, 25), true, kFill, 20, 15, 0, 0, 0, 0, false);
    EXPECT_FALSE(free.Canvas().HasClip());
}

TEST(BackgroundDraw, ImagesWithoutPixelsPaintOnlyTheColour) {
    // Nothing can be tiled or scaled if either side is zero, so each of the three ways to be empty
    // is tried.
    const std::pair<int, int> sizes[] = {{0, 0}, {0, 5}, {5, 0}};
    for (auto [w, h] : sizes)
        for (int s = 0; s <= 8; ++s) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " style " + std::to_string(s));
            TDVBackground back;
            back.Style = static_cast<S>(s);
            back.AssignImage(std::make_unique<TBitmap>(w, h));
            EXPECT_FALSE(back.IsSemiTransparent());
            EXPECT_FALSE(back.IsFixedToWindow());
            // An image object was assigned, but without pixels it counts as no image. The two
            // checks above follow from this for every style, even the centred one.
            EXPECT_FALSE(back.HasImage());
            TBitmap canvas = Canvas(20, 20);
            back.Draw(canvas.Canvas(), platform::Rect(0, 0, 20, 20), true, kFill, 20, 20, -3, -3, 5, 5, false);
            EXPECT_EQ(canvas.Canvas().Pixels(0, 0), kFill);
            EXPECT_EQ(canvas.Canvas().Pixels(19, 19), kFill);
            TBitmap cell = Canvas(20, 20);
            TDVResolutionInfo res;
            res.DeviceX = res.DeviceY = 600;
            // The item begins at (2,2) inside a larger clip, so the colour must start there and
            // leave (1,1) alone.
            back.DrawItemBackground(cell.Canvas(), platform::Rect(2, 2, 18, 18), platform::Rect(0, 0, 20, 20), false,
                                    kFill, res);
            EXPECT_EQ(cell.Canvas().Pixels(2, 2), kFill);
            EXPECT_EQ(cell.Canvas().Pixels(1, 1), kUntouched);
        }
}

TEST(BackgroundDraw, ZeroSizedAreaStretchedPaintsTheColour) {
    TDVBackground back;
    back.Style = S::bsStretched;
    back.AssignImage(std::unique_ptr<platform::TGraphic>(Image()));
    TBitmap canvas = Canvas(10, 10);
    // The rectangle has pixels but the area to stretch into has none, so there is no scale to
    // compute and the colour must still fill the rectangle.
    back.Draw(canvas.Canvas(), platform::Rect(0, 0, 10, 10), true, kFill, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(canvas.Canvas().Pixels(5, 5), kFill);
}

TEST(BackgroundDraw, ExtremeSizesAndOffsetsStayInRange) {
    // Sizes and offsets from a document may be anything: every style paints
    // inside the rectangle, with no overflow on the way.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Numbers {
        int width, height, hOffs, vOffs, tileX, tileY;
    };
    // These values leave the range of int as soon as they are combined. With the rectangle
    // starting at 4 and an offset of kMin, 4 - kMin is 2147483652, five more than kMax.
    const Numbers numbers[] = {
        {kMax, kMax, kMin, kMin, kMin, kMin},
        {kMax, kMax, kMax, kMax, kMax, kMax},
        {kMin, kMin, 0, 0, kMin, kMax},
        {1, 1, kMin + 1, kMax - 1, -1, 1},
    };
    for (int s = 0; s <= 8; ++s)
        for (const Numbers& n : numbers) {
            TDVBackground back;
            back.Style = static_cast<S>(s);
            // Even style numbers get an image with a transparent colour and odd ones a plain
            // image, so both kinds meet the extreme numbers.
            back.AssignImage(std::unique_ptr<platform::TGraphic>(Image(s % 2 == 0)));
            TBitmap canvas = Canvas(16, 16);
            back.Draw(canvas.Canvas(), platform::Rect(4, 4, 12, 12), true, kFill, n.width, n.height, n.hOffs, n.vOffs,
                      n.tileX, n.tileY, false);
            // Only pixels just outside the rectangle are checked: (3,3) before its first corner,
            // and (12,12) at its right and bottom limits, which do not belong to it. What appears
            // inside at such numbers is left open.
            EXPECT_EQ(canvas.Canvas().Pixels(3, 3), kUntouched) << s;
            EXPECT_EQ(canvas.Canvas().Pixels(12, 12), kUntouched) << s;
            TDVResolutionInfo res;
            res.DeviceX = res.DeviceY = kMax;
            // The width of this item, kMax - kMin, is 4294967295 and does not fit an int. Only the
            // clip keeps the painting on the canvas.
            back.DrawItemBackground(canvas.Canvas(), platform::Rect(kMin, kMin, kMax, kMax),
                                    platform::Rect(4, 4, 12, 12), false, kFill, res);
            EXPECT_EQ(canvas.Canvas().Pixels(3, 3), kUntouched) << s;
        }
}

TEST(BackgroundState, TransparencyAndFixedToWindowByStyle) {
    struct Row {
        S style;
        bool transparent;
        bool semi, fixed;
    };
    // An image is semi-transparent if it has a transparent colour or if its style can leave part
    // of the area bare, as the centred and corner styles do. With an image, every style but the
    // one that scrolls with the document is fixed to the window, unless the style shows no bitmap
    // at all.
    const Row rows[] = {
        {S::bsNoBitmap, false, false, false},        {S::bsStretched, false, false, true},
        {S::bsTiled, false, false, true},            {S::bsTiledAndScrolled, false, false, false},
        {S::bsCentered, false, true, true},          {S::bsTopLeft, false, true, true},
        {S::bsTopRight, false, true, true},          {S::bsBottomLeft, false, true, true},
        {S::bsBottomRight, false, true, true},       {S::bsTiled, true, true, true},
        {S::bsTiledAndScrolled, true, true, false},  {S::bsStretched, true, true, true},
    };
    for (const Row& r : rows) {
        // The last digit of the trace number is the transparency flag and the digits before it are
        // the style.
        SCOPED_TRACE(static_cast<int>(r.style) * 10 + r.transparent);
        TDVBackground back;
        back.Style = r.style;
        back.AssignImage(std::unique_ptr<platform::TGraphic>(Image(r.transparent)));
        EXPECT_EQ(back.IsSemiTransparent(), r.semi);
        EXPECT_EQ(back.IsFixedToWindow(), r.fixed);
    }
    // The same style gives true for both in the table; without an image both are false.
    TDVBackground none;
    none.Style = S::bsCentered;
    EXPECT_FALSE(none.IsSemiTransparent());
    EXPECT_FALSE(none.IsFixedToWindow());
}

TEST(BackgroundState, FourValuedStyleOfTablesAndCellsBothWays) {
    // Nine styles go into four, so the way there loses detail: a corner style becomes centred and
    // the scrolled tiling becomes plain tiling. Converting back cannot restore either.
    const std::pair<S, TDVItemBackgroundStyle> to[] = {
        {S::bsNoBitmap, TDVItemBackgroundStyle::dvbsNone},
        {S::bsStretched, TDVItemBackgroundStyle::dvbsStretched},
        {S::bsTiled, TDVItemBackgroundStyle::dvbsTiled},
        {S::bsTiledAndScrolled, TDVItemBackgroundStyle::dvbsTiled},
        {S::bsCentered, TDVItemBackgroundStyle::dvbsCentered},
        {S::bsTopLeft, TDVItemBackgroundStyle::dvbsCentered},
        {S::bsTopRight, TDVItemBackgroundStyle::dvbsCentered},
        {S::bsBottomLeft, TDVItemBackgroundStyle::dvbsCentered},
        {S::bsBottomRight, TDVItemBackgroundStyle::dvbsCentered},
    };
    for (auto [from, want] : to) EXPECT_EQ(ToItemBackgroundStyle(from), want) << static_cast<int>(from);
    // The way back takes a plain number, so it can meet values that name no style. The ones tried
    // here, 4, 255 and -1, all give tiling.
    const std::pair<int, S> back[] = {{0, S::bsNoBitmap}, {1, S::bsStretched}, {2, S::bsTiled},
                                      {3, S::bsCentered}, {4, S::bsTiled},     {255, S::bsTiled},
                                      {-1, S::bsTiled}};
    for (auto [from, want] : back) EXPECT_EQ(FromItemBackgroundStyle(from), want) << from;
}

// ---------------------------------------------------------------------------
// Tables and cells

struct ItemPaint {
    TBitmap canvas = Canvas(120, 90);
    TDVResolutionInfo res;
    ItemPaint(int dpi) { res.DeviceX = res.DeviceY = dpi; }
};

TEST(BackgroundItem, TilesScaledTo600DpiFromTheItemCorner) {
    // Two columns of colour: a 2 x 1 tile at 600 dpi is 13 x 6 device pixels.
    auto img = std::make_unique<TBitmap>(2, 1);
    img->Canvas().SetPixel(0, 0, platform::clRed);
    img->Canvas().SetPixel(1, 0, platform::clBlue);
    TDVBackground back;
    back.Style = S::bsTiled;
    back.AssignImage(std::move(img));
    // At 600 dpi a pixel of a 96 dpi image is 6.25 device pixels. The width of 2 gives 12.5,
    // rounded to 13, and the height of 1 gives 6.25, rounded to 6.
    ItemPaint p(600);
    const TRect item(7, 5, 100, 80), clip(20, 0, 110, 60);
    back.DrawItemBackground(p.canvas.Canvas(), item, clip, false, kFill, p.res);
    platform::TCanvas& c = p.canvas.Canvas();
    // Painting is limited to where item and clip overlap, from (20,5) to (100,60). The first two
    // probes lie inside the item but outside the clip, the third inside the clip but outside the
    // item.
    EXPECT_EQ(c.Pixels(19, 10), kUntouched);   // left of the clip
    EXPECT_EQ(c.Pixels(50, 70), kUntouched);   // below the clip
    EXPECT_EQ(c.Pixels(100, 10), kUntouched);  // right of the item
    for (int x = 20; x < 100; ++x) {
        // Tiles are counted from the item's left edge at 7, so x = 20 is 13 pixels in and begins
        // the second tile.
        const int inTile = (x - item.Left) % 13;
        // Half of 13 is 6.5, so column 6 straddles the two colours and may show either. It is
        // compared with itself, which always passes; columns 0 to 5 must be red and 7 to 12 blue.
        const TColor want = inTile < 6 ? platform::clRed : (inTile > 6 ? platform::clBlue : c.Pixels(x, 30));
        ASSERT_EQ(c.Pixels(x, 30), want) << x;
        ASSERT_EQ(c.Pixels(x, 5), c.Pixels(x, 5 + 6 * 5)) << x;  // rows repeat every 6 pixels
    }
    EXPECT_FALSE(c.HasClip());
}

TEST(BackgroundItem, TinyTilesAt30DpiStillCover) {
    // 1 px at 30 dpi converts to 0 device pixels: the tile stays one pixel.
    auto img = std::make_unique<TBitmap>(1, 1);
    img->Canvas().SetPixel(0, 0, platform::clRed);
    for (S style : {S::bsTiled, S::bsTiledAndScrolled, S::bsCentered, S::bsBottomRight, S::bsStretched}) {
        SCOPED_TRACE(static_cast<int>(style));
        TDVBackground back;
        back.Style = style;
        // The raw pointer leaves the bitmap owned by this test, so one image serves all five
        // styles.
        back.AssignImage(img.get());
        ItemPaint p(30);
        back.DrawItemBackground(p.canvas.Canvas(), platform::Rect(0, 0, 60, 40), platform::Rect(0, 0, 120, 90), false,
                                kFill, p.res);
        // These three styles cover the whole item, so both of its opposite corners must show the
        // image.
        if (style == S::bsTiled || style == S::bsTiledAndScrolled || style == S::bsStretched) {
            EXPECT_EQ(p.canvas.Canvas().Pixels(0, 0), platform::clRed);
            EXPECT_EQ(p.canvas.Canvas().Pixels(59, 39), platform::clRed);
        } else {
            EXPECT_EQ(p.canvas.Canvas().Pixels(0, 0), kFill);
            // The one-pixel image sits at (60 - 1) / 2 = 29 and (40 - 1) / 2 = 19 when centred,
            // and on the item's last pixel, (59,39), at the bottom right.
            const int x = style == S::bsCentered ? 29 : 59, y = style == S::bsCentered ? 19 : 39;
            EXPECT_EQ(p.canvas.Canvas().Pixels(x, y), platform::clRed);
        }
        EXPECT_EQ(p.canvas.Canvas().Pixels(60, 40), kUntouched);
    }
}

TEST(BackgroundItem, PositionedImageAndColourBeneathATransparentTile) {
    TDVBackground back;
    back.Style = S::bsBottomRight;
    back.AssignImage(std::unique_ptr<platform::TGraphic>(Image()));
    ItemPaint p(96);
    // At 96 dpi the image keeps its size of 4 x 3, so in an item ending at (30,25) it starts at
    // (26,22) and ends with pixel (29,24).
    back.DrawItemBackground(p.canvas.Canvas(), platform::Rect(10, 10, 30, 25), platform::Rect(0, 0, 120, 90), false,
                            kFill, p.res);
    EXPECT_EQ(p.canvas.Canvas().Pixels(10, 10), kFill);
    EXPECT_EQ(p.canvas.Canvas().Pixels(26, 22), platform::RGB(20, 20, 200));   // the image's first pixel
    EXPECT_EQ(p.canvas.Canvas().Pixels(29, 24), platform::RGB(140, 120, 200));  // its last

    TDVBackground clear;
    clear.Style = S::bsTiled;
    clear.AssignImage(std::unique_ptr<platform::TGraphic>(Image(true)));
    ItemPaint q(96);
    clear.DrawItemBackground(q.canvas.Canvas(), platform::Rect(0, 0, 40, 30), platform::Rect(0, 0, 40, 30), false,
                             kFill, q.res);
    EXPECT_EQ(q.canvas.Canvas().Pixels(1, 0), kFill);  // the key colour shows the colour beneath
    // Column 1 of the next tile, 1 + 4: the key colour has to be left out in every copy, not just
    // the first.
    EXPECT_EQ(q.canvas.Canvas().Pixels(5, 0), kFill);
    EXPECT_EQ(q.canvas.Canvas().Pixels(0, 0), platform::RGB(20, 20, 200));
    // A fresh canvas is needed, because the one above already carries the fill. With no colour
    // given, the transparent column must show what was there before.
    ItemPaint r(96);
    clear.DrawItemBackground(r.canvas.Canvas(), platform::Rect(0, 0, 40, 30), platform::Rect(0, 0, 40, 30), false,
                             kNone, r.res);
    EXPECT_EQ(r.canvas.Canvas().Pixels(1, 0), kUntouched);
}

// ---------------------------------------------------------------------------
// Cost: a tiny tile over a large area is one fill, not a copy per tile.

TEST(BackgroundCost, OnePixelTileOver2000SquareIsOneTiledFill) {
    auto one = std::make_unique<TBitmap>(1, 1);
    one->Canvas().SetPixel(0, 0, platform::clRed);
    for (S style : {S::bsTiled, S::bsTiledAndScrolled}) {
        TDVBackground back;
        back.Style = style;
        back.AssignImage(one.get());
        // A new bitmap for each style, so that the counts below belong to one Draw call.
        TBitmap screen(2000, 2000);
        back.Draw(screen.Canvas(), platform::Rect(0, 0, 2000, 2000), true, kFill, 2000, 2000, 0, 0, 17, 23, false);
        // Copying the tile one by one would take 2000 * 2000 = 4,000,000 copies. The two counts
        // together require a single fill that covers them all, and the corner pixels confirm that
        // it reaches both ends.
        EXPECT_EQ(screen.Canvas().DrawCounts().TiledFills, 1);
        EXPECT_EQ(screen.Canvas().DrawCounts().GraphicCopies, 0);
        EXPECT_EQ(screen.Canvas().Pixels(0, 0), platform::clRed);
        EXPECT_EQ(screen.Canvas().Pixels(1999, 1999), platform::clRed);
    }
    TDVBackground cell;
    cell.Style = S::bsTiled;
    cell.AssignImage(one.get());
    TBitmap screen(2000, 2000);
    TDVResolutionInfo res;
    // The table and cell path has to meet the same limit, here with the resolution left at its
    // default values.
    cell.DrawItemBackground(screen.Canvas(), platform::Rect(0, 0, 2000, 2000), platform::Rect(0, 0, 2000, 2000), false,
                            kFill, res);
    EXPECT_EQ(screen.Canvas().DrawCounts().TiledFills, 1);
    EXPECT_EQ(screen.Canvas().DrawCounts().GraphicCopies, 0);
    EXPECT_EQ(screen.Canvas().Pixels(1999, 0), platform::clRed);
}

}  // namespace
