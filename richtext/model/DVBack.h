// The background of a document, a table or a cell: a style and an optional
// image. The colour is not kept here: whoever paints or writes the
// background passes it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVFuncs.h"

namespace richtext {

// How the image covers the area (the values are stored as a byte).
enum class TBackgroundStyle : uint8_t {
    bsNoBitmap = 0,
    bsStretched = 1,
    bsTiled = 2,
    bsTiledAndScrolled = 3,
    bsCentered = 4,
    bsTopLeft = 5,
    bsTopRight = 6,
    bsBottomLeft = 7,
    bsBottomRight = 8
};

// The four-valued background style of tables and cells.
enum class TDVItemBackgroundStyle : uint8_t { dvbsNone = 0, dvbsStretched = 1, dvbsTiled = 2, dvbsCentered = 3 };

// Both tiled styles become tiled, every positioned style centred.
TDVItemBackgroundStyle ToItemBackgroundStyle(TBackgroundStyle style);
// From a stored value of a table's or cell's style: 0 none, 1 stretched,
// 3 centred, anything else tiled.
TBackgroundStyle FromItemBackgroundStyle(int value);

class TDVBackground {
public:
    // With createImage the image starts as an empty bitmap (so that a
    // bitmap can be assigned into it); otherwise there is none.
    explicit TDVBackground(bool createImage = false);
    ~TDVBackground();
    TDVBackground(const TDVBackground&) = delete;
    TDVBackground& operator=(const TDVBackground&) = delete;

    TBackgroundStyle Style = TBackgroundStyle::bsNoBitmap;

    // The image, or nullptr when there is none.
    platform::TGraphic* GetImage() const noexcept { return image_.get(); }
    // The graphic itself becomes the image; nullptr removes it.
    void AssignImage(std::unique_ptr<platform::TGraphic> graphic);
    // The image becomes a copy of graphic (a graphic of the same class);
    // nullptr removes it. Assigning the current image changes nothing.
    void AssignImage(const platform::TGraphic* graphic);
    // No style and no image that shows anything.
    bool IsEmpty() const;
    // A style and an image that is not empty: there is a picture to show.
    bool HasImage() const;

    // Screens are never palette-based here: there is no palette copy to
    // make, and painting always uses the image itself. Kept so that the
    // callers that change the image or the palette settings have their call.
    void UpdatePaletteCopy(int /*paletteMode*/, const void* /*logPalette*/) {}
    // The colour must be painted beneath: a non-empty image that is
    // transparent, or one placed in a corner or the centre.
    bool IsSemiTransparent() const;
    // A non-empty image that stays where the window is while the document
    // scrolls (every style but none and tiled-and-scrolled).
    bool IsFixedToWindow() const;

    // Paints the part r of an area of width x height. Without shiftOrigin
    // the canvas's (0,0) is r's top-left corner (a buffer of r); with it r
    // is where to paint on the canvas. hOffs and vOffs give the area's
    // origin in r's coordinates (area point = r point - offs), tileXOffs and
    // tileYOffs move the grid of bsTiledAndScrolled (the scroll offsets).
    // color clNone paints no colour. useGraphicDraw draws through the
    // device-independent routine (printing). Painting stays inside r.
    void Draw(platform::TCanvas& canvas, const platform::TRect& r, bool shiftOrigin, platform::TColor color,
              int width, int height, int hOffs, int vOffs, int tileXOffs, int tileYOffs,
              bool useGraphicDraw) const;
    // The background of a table or a cell at itemRect, painted only inside
    // clipRect (both in canvas coordinates): the image's size is taken as
    // screen pixels and converted to the device's through res (a side never
    // below one pixel); tiles run from the item's corner.
    void DrawItemBackground(platform::TCanvas& canvas, const platform::TRect& itemRect,
                            const platform::TRect& clipRect, bool printing, platform::TColor color,
                            const TDVResolutionInfo& res) const;

private:
    std::unique_ptr<platform::TGraphic> image_;
};

}  // namespace richtext
