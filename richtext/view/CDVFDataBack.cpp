// The formatted data's background: the host's background painted into a
// rectangle, and the buffer behind an item that draws itself transparently.
#include <algorithm>

#include "richtext/model/DVBack.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

using platform::TBitmap;
using platform::TCanvas;
using platform::TColor;
using platform::TRect;

// Paints the host's background for a rectangle of the visible area, and prepares a bitmap holding
// the piece of it that lies behind one item. The buffer routine settles on a colour first, and
// goes on to a bitmap only when a background picture may show through. It then clips the item to
// the scrolled view and calls the painting routine on the bitmap's canvas. With no background
// object, painting is a solid fill placed at the canvas origin, using just the size of the
// rectangle.
void TCustomDVFormattedData::DrawBackground(TCanvas& canvas, const TRect& r) {
    if (r.IsEmpty()) return;
    const TColor color = GetColor();
    TDVBackground* back = GetBackground();
    if (back == nullptr) {
        if (color == platform::clNone) return;
        canvas.Brush().Color = color;
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.FillRect(platform::Bounds(0, 0, r.Width(), r.Height()));
        return;
    }
    int ox = 0, oy = 0;
    GetOrigin(ox, oy);
    back->Draw(canvas, r, false, color, GetAreaWidth(), GetAreaHeight(), ox, oy, GetHorzScrollOffset(),
               GetVertScrollOffset(), false);
}

void TCustomDVFormattedData::PaintToBuffer(int itemNo, TRect& r, bool& useBitmap, std::unique_ptr<TBitmap>& bitmap,
                                           TColor& color, bool computeRect) {
    // Set before the early returns, so the caller then gets a usable colour, no buffer and an
    // unchanged rectangle.
    useBitmap = false;
    color = GetColor();
    if (itemNo < 0 || itemNo >= ItemListCount()) return;
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (TDVStyle* style = GetDVStyle()) {
        const TColor paraColor = style->ParaStyles()[item->ParaNo].Background.Color;
        // A paragraph colour hides the host's background, so the colour alone is enough.
        if (paraColor != platform::clNone) {
            color = paraColor;
            return;
        }
    }
    TDVBackground* back = GetBackground();
    if (back == nullptr || back->Style == TBackgroundStyle::bsNoBitmap) return;
    const int drawItemNo = ItemToFirstDrawItem(itemNo);
    if (drawItemNo < 0) return;

    // The rectangle in document coordinates, in 64 bits.
    int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    // The incoming rectangle is ignored here. Without a style the size is zero, which leads to the
    // empty result below.
    if (computeRect) {
        TDVStyle* style = GetDVStyle();
        const TDVDrawLineInfo& di = *DrawLines.Items(drawItemNo);
        left = int64_t{di.Left} + item->GetHSpacing();
        top = int64_t{di.Top} + item->GetVSpacing();
        right = left + (style != nullptr ? std::max(0, item->GetImageWidth(*style)) : 0);
        bottom = top + (style != nullptr ? std::max(0, item->GetImageHeight(*style)) : 0);
    }
    // Only the part inside the visible area is buffered: a picture may claim
    // any size, the window shows a few hundred pixels of it.
    const int64_t hs = GetHorzScrollOffset(), vs = GetVertScrollOffset();
    // With a scroll offset of 100 and an area 300 wide, an item spanning 50 to 1000 is cut to 100
    // to 400, giving w = 300.
    const int64_t visLeft = std::max(left, hs), visTop = std::max(top, vs);
    const int64_t visRight = std::min(right, hs + std::max(0, GetAreaWidth()));
    const int64_t visBottom = std::min(bottom, vs + std::max(0, GetAreaHeight()));
    const int64_t w = visRight - visLeft, h = visBottom - visTop;
    // Both sides are checked before they are multiplied, which bounds the product.
    if (w <= 0 || h <= 0 || w > platform::kMaxImageDimension || h > platform::kMaxImageDimension ||
        w * h > platform::kMaxImagePixels) {
        // Nothing of the item shows (or no buffer could hold what does).
        r = platform::Bounds(SatCoord(left), SatCoord(top), 0, 0);
        return;
    }
    r = TRect(SatCoord(visLeft), SatCoord(visTop), SatCoord(visRight), SatCoord(visBottom));
    // A bitmap passed in by the caller is reused and resized.
    if (!bitmap) bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(static_cast<int>(w), static_cast<int>(h));
    TCanvas& canvas = bitmap->Canvas();
    if (color != platform::clNone) {
        canvas.Brush().Color = color;
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.FillRect(platform::Bounds(0, 0, static_cast<int>(w), static_cast<int>(h)));
    }
    // Subtracting the scroll offsets turns document coordinates into view coordinates: 100 to 400
    // becomes 0 to 300.
    DrawBackground(canvas, TRect(SatCoord(visLeft - hs), SatCoord(visTop - vs), SatCoord(visRight - hs),
                                 SatCoord(visBottom - vs)));
    useBitmap = true;
}

}  // namespace richtext
