#include "richtext/model/DVBack.h"

#include <algorithm>

namespace richtext {

TDVBackground::TDVBackground(bool createImage) {
    if (createImage) image_ = std::make_unique<platform::TBitmap>();
}

TDVBackground::~TDVBackground() = default;

void TDVBackground::AssignImage(std::unique_ptr<platform::TGraphic> graphic) {
    // Handing over the image the background already owns keeps it.
    if (graphic && graphic.get() == image_.get()) {
        (void)graphic.release();
        return;
    }
    image_ = std::move(graphic);
}

void TDVBackground::AssignImage(const platform::TGraphic* graphic) {
    if (graphic == image_.get()) return;
    image_ = graphic != nullptr ? graphic->Clone() : nullptr;
}

bool TDVBackground::IsEmpty() const {
    return Style == TBackgroundStyle::bsNoBitmap && (!image_ || image_->Empty());
}

bool TDVBackground::HasImage() const {
    return Style != TBackgroundStyle::bsNoBitmap && image_ && !image_->Empty();
}

}  // namespace richtext

// ---------------------------------------------------------------------------
// Styles of tables and cells

namespace richtext {

TDVItemBackgroundStyle ToItemBackgroundStyle(TBackgroundStyle style) {
    switch (style) {
        case TBackgroundStyle::bsNoBitmap: return TDVItemBackgroundStyle::dvbsNone;
        case TBackgroundStyle::bsStretched: return TDVItemBackgroundStyle::dvbsStretched;
        case TBackgroundStyle::bsTiled:
        case TBackgroundStyle::bsTiledAndScrolled: return TDVItemBackgroundStyle::dvbsTiled;
        default: return TDVItemBackgroundStyle::dvbsCentered;
    }
}

TBackgroundStyle FromItemBackgroundStyle(int value) {
    switch (value) {
        case 0: return TBackgroundStyle::bsNoBitmap;
        case 1: return TBackgroundStyle::bsStretched;
        case 3: return TBackgroundStyle::bsCentered;
        default: return TBackgroundStyle::bsTiled;
    }
}

// ---------------------------------------------------------------------------
// Painting

namespace {

using platform::TBitmap;
using platform::TCanvas;
using platform::TColor;
using platform::TGraphic;
using platform::TPoint;
using platform::TRect;
using platform::TSize;

// Positions and sizes worked out from a document's numbers stay within this
// bound, so that the canvas's 32-bit arithmetic never overflows.
constexpr int64_t kCoordLimit = int64_t{1} << 28;
int Sat(int64_t v) { return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// A rectangle from a caller brought within the bound, so that its width and
// height can be taken.
TRect SatRect(const TRect& r) { return TRect(Sat(r.Left), Sat(r.Top), Sat(r.Right), Sat(r.Bottom)); }

bool IsPositioned(TBackgroundStyle s) {
    return s >= TBackgroundStyle::bsCentered && s <= TBackgroundStyle::bsBottomRight;
}

bool IsKnownStyle(TBackgroundStyle s) { return s <= TBackgroundStyle::bsBottomRight; }

// Where a positioned image of w x h lies in an area of width x height.
void PlaceInArea(TBackgroundStyle s, int64_t width, int64_t height, int64_t w, int64_t h, int64_t& x, int64_t& y) {
    switch (s) {
        case TBackgroundStyle::bsCentered:
            x = (width - w) / 2;  // halves toward zero
            y = (height - h) / 2;
            break;
        case TBackgroundStyle::bsTopRight: x = width - w; y = 0; break;
        case TBackgroundStyle::bsBottomLeft: x = 0; y = height - h; break;
        case TBackgroundStyle::bsBottomRight: x = width - w; y = height - h; break;
        default: x = 0; y = 0; break;
    }
}

// Draws the graphic at its own size at (x, y), or stretched into r: a
// bitmap is copied, anything else draws itself; for printing through the
// device-independent routine, a non-bitmap first becomes a bitmap.
void DrawCopy(TCanvas& canvas, const TGraphic& graphic, const TRect& r, bool useGraphicDraw) {
    if (!useGraphicDraw) {
        canvas.StretchDraw(r, graphic);
        return;
    }
    if (dynamic_cast<const TBitmap*>(&graphic) != nullptr) {
        DrawGraphicToDevice(canvas, r.Left, r.Top, true, graphic, nullptr, r.Width(), r.Height());
        return;
    }
    const int64_t pixels = int64_t{graphic.Width()} * graphic.Height();
    if (graphic.Width() > platform::kMaxImageDimension || graphic.Height() > platform::kMaxImageDimension ||
        pixels > platform::kMaxImagePixels)
        return;
    TBitmap bmp(graphic.Width(), graphic.Height());
    graphic.Draw(bmp.Canvas(), platform::Bounds(0, 0, graphic.Width(), graphic.Height()));
    DrawGraphicToDevice(canvas, r.Left, r.Top, true, bmp, nullptr, r.Width(), r.Height());
}

// Keeps the canvas's clip and narrows it to r for as long as it lives.
class TClipScope {
public:
    TClipScope(TCanvas& canvas, const TRect& r) : canvas_(canvas), had_(canvas.HasClip()), old_(canvas.ClipRect()) {
        canvas.SetClipRect(had_ ? platform::IntersectRect(old_, r) : r);
    }
    ~TClipScope() {
        if (had_)
            canvas_.SetClipRect(old_);
        else
            canvas_.ResetClip();
    }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    TCanvas& canvas_;
    bool had_;
    TRect old_;
};

void FillColor(TCanvas& canvas, const TRect& r, TColor color) {
    canvas.Brush().Color = color;
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    canvas.FillRect(r);
}

}  // namespace

bool TDVBackground::IsSemiTransparent() const {
    if (!image_ || image_->Empty()) return false;
    return IsTransparentGraphic(*image_) || IsPositioned(Style);
}

bool TDVBackground::IsFixedToWindow() const {
    if (!image_ || image_->Empty()) return false;
    return Style != TBackgroundStyle::bsNoBitmap && Style != TBackgroundStyle::bsTiledAndScrolled &&
           IsKnownStyle(Style);
}

void TDVBackground::Draw(TCanvas& canvas, const TRect& rect, bool shiftOrigin, TColor color, int width, int height,
                         int hOffs, int vOffs, int tileXOffs, int tileYOffs, bool useGraphicDraw) const {
    const TRect r = SatRect(rect);
    if (r.IsEmpty()) return;
    // The painted rectangle on the canvas, and where the area's origin lies on it.
    const TRect target = shiftOrigin ? r : platform::Bounds(0, 0, r.Width(), r.Height());
    const int64_t areaX = int64_t{target.Left} - (int64_t{r.Left} - hOffs);
    const int64_t areaY = int64_t{target.Top} - (int64_t{r.Top} - vOffs);
    const int64_t areaW = std::max(0, width), areaH = std::max(0, height);
    const TGraphic* image = (image_ && !image_->Empty() && IsKnownStyle(Style)) ? image_.get() : nullptr;
    const bool shown = image != nullptr && Style != TBackgroundStyle::bsNoBitmap;
    TClipScope clip(canvas, target);

    // The colour, unless an opaque image covers the whole rectangle.
    const bool covers = shown && !IsTransparentGraphic(*image) && !IsPositioned(Style) &&
                        (Style != TBackgroundStyle::bsStretched || (areaW > 0 && areaH > 0));
    if (color != platform::clNone && !covers) FillColor(canvas, target, color);
    if (!shown) return;

    const int64_t w = image->Width(), h = image->Height();
    switch (Style) {
        case TBackgroundStyle::bsStretched:
            if (areaW > 0 && areaH > 0)
                DrawCopy(canvas, *image, platform::Bounds(Sat(areaX), Sat(areaY), Sat(areaW), Sat(areaH)),
                         useGraphicDraw);
            break;
        case TBackgroundStyle::bsTiled:
            canvas.TiledDraw(target, *image, TPoint(Sat(areaX), Sat(areaY)));
            break;
        case TBackgroundStyle::bsTiledAndScrolled:
            // Only the grid's phase matters: the offsets are taken modulo the tile.
            canvas.TiledDraw(target, *image,
                             TPoint(Sat(areaX - (int64_t{tileXOffs} % w)), Sat(areaY - (int64_t{tileYOffs} % h))));
            break;
        default: {
            int64_t x = 0, y = 0;
            PlaceInArea(Style, areaW, areaH, w, h, x, y);
            DrawCopy(canvas, *image, platform::Bounds(Sat(areaX + x), Sat(areaY + y), Sat(w), Sat(h)),
                     useGraphicDraw);
            break;
        }
    }
}

void TDVBackground::DrawItemBackground(TCanvas& canvas, const TRect& item, const TRect& clipRect, bool printing,
                                       TColor color, const TDVResolutionInfo& res) const {
    const TRect itemRect = SatRect(item);
    const TRect part = platform::IntersectRect(itemRect, SatRect(clipRect));
    if (part.IsEmpty()) return;
    const TGraphic* image = (image_ && !image_->Empty() && IsKnownStyle(Style)) ? image_.get() : nullptr;
    const bool shown = image != nullptr && Style != TBackgroundStyle::bsNoBitmap;
    TClipScope clip(canvas, part);

    // The colour goes beneath unless an opaque image covers the item; beneath
    // a transparent one it shows through, as it would in a composed tile.
    const bool whole = shown && (Style == TBackgroundStyle::bsStretched || Style == TBackgroundStyle::bsTiled ||
                                 Style == TBackgroundStyle::bsTiledAndScrolled);
    if (color != platform::clNone && !(whole && !IsTransparentGraphic(*image))) FillColor(canvas, part, color);
    if (!shown) return;

    // The tile in device pixels, at least one each way.
    const int tw = std::max(1, Sat(ScreenToDeviceX(image->Width(), res)));
    const int th = std::max(1, Sat(ScreenToDeviceY(image->Height(), res)));
    switch (Style) {
        case TBackgroundStyle::bsStretched:
            DrawCopy(canvas, *image, itemRect, printing);
            break;
        case TBackgroundStyle::bsTiled:
        case TBackgroundStyle::bsTiledAndScrolled:
            canvas.TiledDraw(part, *image, TPoint(itemRect.Left, itemRect.Top), TSize(tw, th));
            break;
        default: {
            int64_t x = 0, y = 0;
            PlaceInArea(Style, itemRect.Width(), itemRect.Height(), tw, th, x, y);
            DrawCopy(canvas, *image,
                     platform::Bounds(Sat(int64_t{itemRect.Left} + x), Sat(int64_t{itemRect.Top} + y), tw, th),
                     printing);
            break;
        }
    }
}

}  // namespace richtext
