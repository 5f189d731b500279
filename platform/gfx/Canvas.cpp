// TCanvas: GDI drawing rules on a QPainter.
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPixmap>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

#include "platform/gfx/CanvasImpl.h"
#include "platform/gfx/QtBridge.h"

namespace platform {

// ---------------------------------------------------------------------------
// TCanvasImpl

const QImage& ScreenMeasureImage() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        SetScreenResolution(i);
        return i;
    }();
    return image;
}

void SetScreenResolution(QImage& image) {
    // 96 dpi in dots per metre, rounded so that Qt reports exactly 96.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
}

QPainter* TCanvasImpl::Painter() {
    if (external != nullptr) return external;
    if (image == nullptr || image->isNull()) return nullptr;
    if (!own) {
        own = std::make_unique<QPainter>(image);
        own->setRenderHint(QPainter::Antialiasing, false);
        own->setRenderHint(QPainter::SmoothPixmapTransform, false);
        ApplyClip(*own);
    }
    return own.get();
}

void TCanvasImpl::End() {
    if (own) {
        own->end();
        own.reset();
    }
}

void TCanvasImpl::ApplyClip(QPainter& p) {
    if (hasClip)
        p.setClipRect(QRect(clip.Left, clip.Top, std::max(0, clip.Width()), std::max(0, clip.Height())));
    else
        p.setClipping(false);
}

TRect TCanvasImpl::Surface() const {
    const QPaintDevice* dev = nullptr;
    if (external != nullptr)
        dev = external->device();
    else if (image != nullptr)
        dev = image;
    if (dev == nullptr) return TRect();
    return TRect(0, 0, dev->width(), dev->height());
}

const QPaintDevice* TCanvasImpl::MeasureDevice() const {
    if (external != nullptr && external->device() != nullptr) return external->device();
    if (image != nullptr && !image->isNull()) return image;
    return &ScreenMeasureImage();
}

TRealisedFont& TCanvasImpl::Realised() {
    const QPaintDevice* dev = MeasureDevice();
    const int dpi = dev->logicalDpiY();
    const std::thread::id thread = std::this_thread::get_id();
    if (current != nullptr && current->dpi == dpi && realisedOn == thread && SameRealisation(current->font, font))
        return *current->realised;
    // A realised font is only ever used by the thread whose cache made it.
    if (realisedOn != thread) {
        ForgetFonts();
        realisedOn = thread;
    }
    TRealisation* slot = nullptr;
    for (TRealisation& r : recent) {
        if (r.realised && r.dpi == dpi && SameRealisation(r.font, font)) {
            slot = &r;
            break;
        }
    }
    if (slot == nullptr) {
        slot = &*std::min_element(recent.begin(), recent.end(),
                                  [](const TRealisation& a, const TRealisation& b) { return a.used < b.used; });
        slot->realised = TFontCache::ForThisThread().Get(font, dev, dpi);
        slot->font = font;
        slot->dpi = dpi;
    }
    slot->used = ++realiseClock;
    current = slot;
    return *slot->realised;
}

void TCanvasImpl::ForgetFonts() {
    for (TRealisation& r : recent) {
        r.realised.reset();
        r.used = 0;
    }
    current = nullptr;
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

QRect ToQRect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

void Normalize(int& l, int& t, int& r, int& b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
}

// Sets the composition for the pen mode; false when nothing is to be drawn.
bool SetMode(QPainter& p, TPenMode mode, QColor& color) {
    switch (mode) {
        case TPenMode::pmCopy:
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            return true;
        case TPenMode::pmNot:
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            return true;
        case TPenMode::pmXor:
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            return true;
        case TPenMode::pmNotXor:
            p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
            return true;
        case TPenMode::pmBlack:
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            color = Qt::black;
            return true;
        case TPenMode::pmWhite:
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            color = Qt::white;
            return true;
        case TPenMode::pmNop:
            return false;
    }
    return false;
}

// Dash patterns of one-pixel pens: lengths of on and off stretches.
const std::vector<int>& Pattern(TPenStyle s) {
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (s) {
        case TPenStyle::psDash: return dash;
        case TPenStyle::psDot: return dot;
        case TPenStyle::psDashDot: return dashDot;
        case TPenStyle::psDashDotDot: return dashDotDot;
        default: return solid;
    }
}

bool PatternOn(const std::vector<int>& pattern, int pos) {
    if (pattern.empty()) return true;
    int total = 0;
    for (int n : pattern) total += n;
    pos %= total;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pos < pattern[i]) return i % 2 == 0;
        pos -= pattern[i];
    }
    return true;
}

// Collects pixels into horizontal runs and fills them.
class SpanWriter {
public:
    SpanWriter(QPainter& p, const QColor& c) : p_(p), c_(c) {}
    ~SpanWriter() { Flush(); }
    void Plot(int x, int y) {
        if (open_ && y == y_ && x == x1_ + 1) {
            x1_ = x;
            return;
        }
        if (open_ && y == y_ && x == x0_ - 1) {
            x0_ = x;
            return;
        }
        Flush();
        open_ = true;
        x0_ = x1_ = x;
        y_ = y;
    }
    void Flush() {
        if (open_) p_.fillRect(QRect(x0_, y_, x1_ - x0_ + 1, 1), c_);
        open_ = false;
    }

private:
    QPainter& p_;
    QColor c_;
    bool open_ = false;
    int x0_ = 0, x1_ = 0, y_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas() : impl_(std::make_unique<TCanvasImpl>()) {}
TCanvas::~TCanvas() = default;

TFont& TCanvas::Font() { return impl_->font; }
TBrush& TCanvas::Brush() { return impl_->brush; }
TPen& TCanvas::Pen() { return impl_->pen; }
const TFont& TCanvas::Font() const { return impl_->font; }
const TBrush& TCanvas::Brush() const { return impl_->brush; }
const TPen& TCanvas::Pen() const { return impl_->pen; }
TPoint TCanvas::PenPos() const { return impl_->penPos; }
void TCanvas::SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
int TCanvas::PixelsPerInch() const { return impl_->ppi; }

TColor TCanvas::Pixels(int x, int y) {
    const QImage* img = impl_->image;
    if (impl_->external != nullptr) {
        QPaintDevice* dev = impl_->external->device();
        img = (dev != nullptr && dev->devType() == QInternal::Image) ? static_cast<const QImage*>(dev) : nullptr;
    }
    if (img == nullptr || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return clNone;
    return FromQColor(QColor::fromRgb(img->pixel(x, y)));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    QPainter* p = impl_->Painter();
    if (p == nullptr) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void TCanvas::MoveTo(int x, int y) {
    impl_->penPos = TPoint(x, y);
    impl_->patternPos = 0;
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = impl_->penPos;
    impl_->penPos = TPoint(x, y);
    QPainter* p = impl_->Painter();
    const TPen& pen = impl_->pen;
    if (p == nullptr || pen.Style == TPenStyle::psClear) return;
    QColor color = ToQColor(pen.Color);
    if (!SetMode(*p, pen.Mode, color)) return;

    if (pen.Width > 1) {
        QPen qp(color, pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(qp);
        p->setBrush(Qt::NoBrush);
        p->drawLine(from.X, from.Y, x, y);
        return;
    }
    // Bresenham from the start pixel up to, not including, the end pixel.
    const std::vector<int>& pattern = Pattern(pen.Style);
    SpanWriter out(*p, color);
    int x0 = from.X, y0 = from.Y;
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        if (PatternOn(pattern, impl_->patternPos++)) out.Plot(x0, y0);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    MoveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    Normalize(l, t, r, b);
    QPainter* p = impl_->Painter();
    if (p == nullptr || r - l < 1 || b - t < 1) return;
    const TPen& pen = impl_->pen;
    const bool penShown = pen.Style != TPenStyle::psClear;
    QColor penColor = ToQColor(pen.Color);
    QColor brushColor = ToQColor(impl_->brush.Color);
    if (!SetMode(*p, pen.Mode, brushColor)) return;
    SetMode(*p, pen.Mode, penColor);
    const int w = penShown ? std::max(1, pen.Width) : 0;

    if (impl_->brush.Style == TBrushStyle::bsSolid) {
        // Without a pen the filled area is one pixel smaller each way.
        QRect inside = penShown ? ToQRect(l + w, t + w, r - w, b - w) : ToQRect(l, t, r - 1, b - 1);
        if (penShown && w > 1) inside = ToQRect(l + w / 2, t + w / 2, r - w / 2, b - w / 2);
        if (inside.width() > 0 && inside.height() > 0) p->fillRect(inside, brushColor);
    }
    if (!penShown) return;
    if (w == 1 && pen.Style != TPenStyle::psSolid && pen.Style != TPenStyle::psInsideFrame) {
        const TPoint keep = impl_->penPos;
        Polyline({TPoint(l, t), TPoint(r - 1, t), TPoint(r - 1, b - 1), TPoint(l, b - 1), TPoint(l, t)});
        impl_->penPos = keep;
        return;
    }
    if (w == 1) {
        // Each frame pixel exactly once, so that XOR frames undo themselves.
        p->fillRect(ToQRect(l, t, r, t + 1), penColor);
        if (b - 1 > t) p->fillRect(ToQRect(l, b - 1, r, b), penColor);
        if (b - 1 > t + 1) {
            p->fillRect(ToQRect(l, t + 1, l + 1, b - 1), penColor);
            if (r - 1 > l) p->fillRect(ToQRect(r - 1, t + 1, r, b - 1), penColor);
        }
        return;
    }
    QPen qp(penColor, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p->setPen(qp);
    p->setBrush(Qt::NoBrush);
    if (pen.Style == TPenStyle::psInsideFrame)
        p->drawRect(QRectF(l + w / 2.0, t + w / 2.0, r - l - w, b - t - w));
    else
        p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    Normalize(l, t, r, b);
    QPainter* p = impl_->Painter();
    if (p == nullptr || r - l < 1 || b - t < 1) return;
    const TPen& pen = impl_->pen;
    QColor penColor = ToQColor(pen.Color);
    QColor brushColor = ToQColor(impl_->brush.Color);
    if (!SetMode(*p, pen.Mode, penColor)) return;
    SetMode(*p, pen.Mode, brushColor);
    p->setBrush(impl_->brush.Style == TBrushStyle::bsSolid ? QBrush(brushColor) : QBrush(Qt::NoBrush));
    if (pen.Style == TPenStyle::psClear) {
        p->setPen(Qt::NoPen);
        p->drawEllipse(QRectF(l, t, r - l - 1, b - t - 1));
    } else {
        const int w = std::max(1, pen.Width);
        p->setPen(QPen(penColor, w));
        if (w == 1)
            p->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
        else
            p->drawEllipse(QRectF(l + w / 2.0, t + w / 2.0, r - l - w, b - t - w));
    }
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    QPainter* p = impl_->Painter();
    if (p == nullptr || points.size() < 2) return;
    const TPen& pen = impl_->pen;
    if (impl_->brush.Style == TBrushStyle::bsSolid) {
        QColor brushColor = ToQColor(impl_->brush.Color);
        if (!SetMode(*p, pen.Mode, brushColor)) return;
        QPolygon poly;
        for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
        p->setBrush(QBrush(brushColor));
        p->setPen(Qt::NoPen);
        p->drawPolygon(poly, Qt::OddEvenFill);
    }
    // The outline closes on the first point, so every vertex is drawn.
    const TPoint keep = impl_->penPos;
    std::vector<TPoint> outline(points);
    outline.push_back(points.front());
    Polyline(outline);
    impl_->penPos = keep;
}

void TCanvas::FillRect(const TRect& rc) {
    QPainter* p = impl_->Painter();
    if (p == nullptr || rc.IsEmpty() || impl_->brush.Style == TBrushStyle::bsClear) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(ToQRect(rc.Left, rc.Top, rc.Right, rc.Bottom), ToQColor(impl_->brush.Color));
}

void TCanvas::FrameRect(const TRect& rc) {
    QPainter* p = impl_->Painter();
    if (p == nullptr || rc.IsEmpty() || impl_->brush.Style == TBrushStyle::bsClear) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor c = ToQColor(impl_->brush.Color);
    const int l = rc.Left, t = rc.Top, r = rc.Right, b = rc.Bottom;
    p->fillRect(ToQRect(l, t, r, t + 1), c);
    p->fillRect(ToQRect(l, b - 1, r, b), c);
    p->fillRect(ToQRect(l, t, l + 1, b), c);
    p->fillRect(ToQRect(r - 1, t, r, b), c);
}

void TCanvas::DrawFocusRect(const TRect& rc) {
    QPainter* p = impl_->Painter();
    if (p == nullptr || rc.IsEmpty()) return;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    const QColor c(Qt::black);  // the source plays no part in this mode
    // Every frame pixel is visited once (a one-pixel-wide rectangle's edges
    // coincide), so that the second drawing undoes the first.
    const int l = rc.Left, t = rc.Top, r = rc.Right - 1, b = rc.Bottom - 1;
    // Only the part on the surface (and inside the clip) is walked.
    TRect vis = impl_->Surface();
    if (impl_->hasClip) vis = TRect(std::max(vis.Left, impl_->clip.Left), std::max(vis.Top, impl_->clip.Top),
                                    std::min(vis.Right, impl_->clip.Right), std::min(vis.Bottom, impl_->clip.Bottom));
    if (vis.IsEmpty()) return;
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0) p->fillRect(QRect(x, y, 1, 1), c);
    };
    const int x0 = std::max(l, vis.Left), x1 = std::min(r, vis.Right - 1);
    for (int x = x0; x <= x1; ++x) {
        if (t >= vis.Top && t < vis.Bottom) dot(x, t);
        if (b != t && b >= vis.Top && b < vis.Bottom) dot(x, b);
    }
    const int y0 = std::max(t + 1, vis.Top), y1 = std::min(b - 1, vis.Bottom - 1);
    for (int y = y0; y <= y1; ++y) {
        if (l >= vis.Left && l < vis.Right) dot(l, y);
        if (r != l && r >= vis.Left && r < vis.Right) dot(r, y);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---------------------------------------------------------------------------
// Graphics, copying, clipping

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
    ++impl_->counts.GraphicCopies;
    graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) {
    ++impl_->counts.GraphicCopies;
    graphic.Draw(*this, r);
}

const TCanvas::TDrawCounts& TCanvas::DrawCounts() const { return impl_->counts; }

namespace {

// The graphic as an image of its own size; a transparent bitmap's key colour
// becomes fully transparent. A null image when the graphic shows nothing.
QImage TileImage(const TGraphic& graphic) {
    if (graphic.Empty()) return QImage();
    if (const auto* bmp = dynamic_cast<const TBitmap*>(&graphic)) {
        const QImage& img = BitmapImage(*bmp);
        if (!bmp->Transparent) return img;
        const QRgb key = ToQColor(bmp->TransparentColor()).rgb() & 0xFFFFFFu;
        QImage out = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
        }
        return out;
    }
    const int64_t pixels = int64_t{graphic.Width()} * graphic.Height();
    if (graphic.Width() > kMaxImageDimension || graphic.Height() > kMaxImageDimension || pixels > kMaxImagePixels)
        return QImage();
    // Any other graphic draws itself once into a transparent image.
    QImage out(graphic.Width(), graphic.Height(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    SetScreenResolution(out);
    {
        QPainter p(&out);
        TPainterCanvas c(&p);
        graphic.Draw(c, Bounds(0, 0, out.width(), out.height()));
    }
    return out;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

void TCanvas::TiledDraw(const TRect& dest, const TGraphic& graphic, TPoint origin, TSize tile) {
    if (dest.IsEmpty() || graphic.Empty()) return;
    // Only the part of dest that can show is filled.
    TRect area = IntersectRect(dest, impl_->Surface());
    if (impl_->hasClip) area = IntersectRect(area, impl_->clip);
    if (area.IsEmpty()) return;
    const int tw = tile.cx > 0 ? tile.cx : graphic.Width();
    const int th = tile.cy > 0 ? tile.cy : graphic.Height();
    // The tile is taken before painting begins (reading a bitmap ends its
    // painter), and copied when it is this canvas's own bitmap.
    QImage src = TileImage(graphic);
    if (src.isNull()) return;
    if (impl_->image != nullptr && src.cacheKey() == impl_->image->cacheKey()) src = src.copy();
    QPainter* p = impl_->Painter();
    if (p == nullptr) return;
    ++impl_->counts.TiledFills;
    const bool blend = src.hasAlphaChannel();
    p->setCompositionMode(blend ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    // Where the grid meets the area's corner, inside the tile.
    const int64_t fx = int64_t{area.Left} - origin.X, fy = int64_t{area.Top} - origin.Y;
    const int64_t offX = fx - FloorDiv(fx, tw) * tw, offY = fy - FloorDiv(fy, th) * th;
    const QRect target(area.Left, area.Top, area.Width(), area.Height());
    const int64_t tilePixels = int64_t{tw} * th;
    if (tw <= kMaxImageDimension && th <= kMaxImageDimension && tilePixels <= kMaxImagePixels / 4) {
        EnsureGuiApplication();
        QImage scaled = (tw == src.width() && th == src.height()) ? src : src.scaled(tw, th);
        // A small tile is first laid out into a block of at least 64 x 64
        // pixels: filling with a block runs whole rows instead of fetching
        // one or two pixels at a time. The block keeps the grid's phase.
        constexpr int kBlock = 64;
        if (tw < kBlock || th < kBlock) {
            const int bw = tw * ((kBlock + tw - 1) / tw), bh = th * ((kBlock + th - 1) / th);
            QImage block(bw, bh, scaled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            if (!block.isNull()) {
                block.fill(Qt::transparent);
                QPainter bp(&block);
                bp.setCompositionMode(QPainter::CompositionMode_Source);
                bp.drawTiledPixmap(QRect(0, 0, bw, bh), QPixmap::fromImage(scaled));
                bp.end();
                scaled = std::move(block);
            }
        }
        p->drawTiledPixmap(target, QPixmap::fromImage(scaled), QPointF(static_cast<double>(offX), static_cast<double>(offY)));
        return;
    }
    // A tile too large to scale in memory: few copies cover the area, each
    // scaled while drawn.
    p->save();
    p->setClipRect(target, Qt::IntersectClip);
    for (int64_t y = int64_t{area.Top} - offY; y < area.Bottom; y += th)
        for (int64_t x = int64_t{area.Left} - offX; x < area.Right; x += tw)
            p->drawImage(QRectF(static_cast<double>(x), static_cast<double>(y), tw, th), src);
    p->restore();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
    ++impl_->counts.GraphicCopies;
    if (source.impl_->image == nullptr || source.impl_->image->isNull()) return;
    // Copy first: the source may be this very canvas.
    const QImage part = source.impl_->image->copy(ToQRect(src.Left, src.Top, src.Right, src.Bottom));
    QPainter* p = impl_->Painter();
    if (p == nullptr) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(ToQRect(dest.Left, dest.Top, dest.Right, dest.Bottom), part);
}

void TCanvas::SetClipRect(const TRect& r) {
    // The same clip again changes nothing; a vector device would record
    // a new graphics state for it.
    if (impl_->hasClip && impl_->clip == r) return;
    impl_->hasClip = true;
    impl_->clip = r;
    if (impl_->external != nullptr) impl_->ApplyClip(*impl_->external);
    if (impl_->own) impl_->ApplyClip(*impl_->own);
}

void TCanvas::ResetClip() {
    if (!impl_->hasClip) return;
    impl_->hasClip = false;
    if (impl_->external != nullptr) impl_->ApplyClip(*impl_->external);
    if (impl_->own) impl_->ApplyClip(*impl_->own);
}

bool TCanvas::HasClip() const { return impl_->hasClip; }

TRect TCanvas::ClipRect() const {
    if (impl_->hasClip) return impl_->clip;
    return impl_->Surface();
}

// ---------------------------------------------------------------------------
// Painters owned by others

void AttachCanvas(TCanvas& canvas, QPainter* painter, int pixelsPerInch) {
    TCanvasImpl& impl = canvas.Impl();
    impl.End();  // a bitmap canvas keeps its image and draws on it again once detached
    impl.external = painter;
    impl.ppi = pixelsPerInch > 0 ? pixelsPerInch : kScreenPixelsPerInch;
    impl.font.SetPixelsPerInch(impl.ppi);
    impl.ForgetFonts();
    if (painter != nullptr) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        if (impl.hasClip) impl.ApplyClip(*painter);
    }
}

void DetachCanvas(TCanvas& canvas) {
    canvas.Impl().external = nullptr;
    canvas.Impl().ForgetFonts();
}

}  // namespace platform
