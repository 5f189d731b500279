// The background layouts side by side on one sheet, compared with the
// committed golden picture.
#include <gtest/gtest.h>

#include <memory>

#include "Golden.h"
#include "platform/gfx/Graphics.h"
#include "richtext/model/DVBack.h"

namespace {

using namespace richtext;
using platform::TBitmap;
using platform::TRect;

// A 16 x 16 tile: a light square with a dark diagonal and a red corner.
std::unique_ptr<TBitmap> Tile() {
    auto t = std::make_unique<TBitmap>(16, 16);
    platform::TCanvas& c = t->Canvas();
    c.Brush().Color = platform::RGB(230, 230, 250);
    c.FillRect(platform::Rect(0, 0, 16, 16));
    for (int i = 0; i < 16; ++i) c.SetPixel(i, i, platform::RGB(40, 40, 120));
    c.Brush().Color = platform::clRed;
    c.FillRect(platform::Rect(0, 0, 4, 4));
    return t;
}

// A 48 x 32 picture: horizontal gradient, a frame and a dot.
std::unique_ptr<TBitmap> Picture() {
    auto p = std::make_unique<TBitmap>(48, 32);
    platform::TCanvas& c = p->Canvas();
    for (int x = 0; x < 48; ++x) {
        c.Brush().Color = platform::RGB(255 - x * 5, 120, x * 5);
        c.FillRect(platform::Rect(x, 0, x + 1, 32));
    }
    c.Brush().Color = platform::clBlack;
    c.FrameRect(platform::Rect(0, 0, 48, 32));
    c.Brush().Color = platform::clYellow;
    c.FillRect(platform::Rect(20, 12, 28, 20));
    return p;
}

// A 20 x 20 transparent bitmap: a blue ring on the key colour (white).
std::unique_ptr<TBitmap> Ring() {
    auto r = std::make_unique<TBitmap>(20, 20);
    platform::TCanvas& c = r->Canvas();
    c.Brush().Color = platform::clWhite;
    c.FillRect(platform::Rect(0, 0, 20, 20));
    c.Pen().Color = platform::clBlue;
    c.Pen().Width = 3;
    c.Brush().Style = platform::TBrushStyle::bsClear;
    c.Ellipse(3, 3, 17, 17);
    r->Transparent = true;
    r->SetTransparentColor(platform::clWhite);
    return r;
}

TEST(BackgroundGolden, Sheet) {
    constexpr int kW = 120, kH = 100;
    TBitmap sheet(3 * kW, 2 * kH);
    sheet.Canvas().Brush().Color = platform::clWhite;
    sheet.Canvas().FillRect(platform::Rect(0, 0, sheet.Width(), sheet.Height()));

    auto panel = [&](int col, int row) { return platform::Bounds(col * kW + 2, row * kH + 2, kW - 4, kH - 4); };
    // Each panel is a whole area whose origin lies at the panel's corner
    // moved by (dx, dy).
    auto draw = [&](TBackgroundStyle style, std::unique_ptr<TBitmap> image, const TRect& r, platform::TColor color,
                    int dx, int dy, int tileX, int tileY) {
        TDVBackground back;
        back.Style = style;
        back.AssignImage(std::unique_ptr<platform::TGraphic>(std::move(image)));
        back.Draw(sheet.Canvas(), r, true, color, r.Width(), r.Height(), r.Left + dx, r.Top + dy, tileX, tileY, false);
    };
    // Tiled, the area's origin above and left of the panel (a tile begun inside).
    draw(TBackgroundStyle::bsTiled, Tile(), panel(0, 0), platform::clNone, -5, -9, 0, 0);
    // Centred over a colour.
    draw(TBackgroundStyle::bsCentered, Picture(), panel(1, 0), platform::RGB(200, 240, 200), 0, 0, 0, 0);
    // Stretched over the whole panel.
    draw(TBackgroundStyle::bsStretched, Picture(), panel(2, 0), platform::clNone, 0, 0, 0, 0);
    // A transparent bitmap tiled over a colour.
    draw(TBackgroundStyle::bsTiled, Ring(), panel(0, 1), platform::RGB(255, 230, 160), 0, 0, 0, 0);
    // Tiled and scrolled by (7, 11).
    draw(TBackgroundStyle::bsTiledAndScrolled, Tile(), panel(1, 1), platform::clNone, 0, 0, 7, 11);
    {
        // A table cell printed at 192 dpi: tiles twice as large, from the cell's corner.
        TDVBackground cell;
        cell.Style = TBackgroundStyle::bsTiled;
        cell.AssignImage(std::unique_ptr<platform::TGraphic>(Ring()));
        TDVResolutionInfo res;
        res.DeviceX = res.DeviceY = 192;
        const TRect r = panel(2, 1);
        cell.DrawItemBackground(sheet.Canvas(), r, platform::Rect(r.Left, r.Top + 10, r.Right - 10, r.Bottom), false,
                                platform::RGB(220, 220, 220), res);
    }
    EXPECT_TRUE(testsupport::MatchesGolden(sheet, "background_sheet.png"));
}

}  // namespace
