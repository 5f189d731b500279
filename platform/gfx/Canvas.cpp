// TCanvas: GDI drawing rules on a QPainter.
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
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

QPainter* TCanvasImpl::Current() {
    if (external != nullptr) return external;
    if (image == nullptr || image->isNull()) return nullptr;
    if (!own) {
        own = std::make_unique<QPainter>(image);
        own->setRenderHint(QPainter::Antialiasing, false);
        own->setRenderHint(QPainter::SmoothPixmapTransform, false);
        NewPainter(false);
    }
    return own.get();
}

QPainter* TCanvasImpl::Painter() {
    QPainter* p = Current();
    if (p != nullptr && clipPending) ApplyClip(*p);
    return p;
}

QPainter* TCanvasImpl::PainterFor(const TRect& part) {
    QPainter* p = Current();
    if (p == nullptr || !clipPending) return p;
    // The part lies inside the clip; a painter whose own clip does not cut
    // it fills it just the same.
    if (painterClipKnown && (!painterHasClip || (part.Left >= painterClip.Left && part.Top >= painterClip.Top &&
                                                 part.Right <= painterClip.Right && part.Bottom <= painterClip.Bottom)))
        return p;
    ApplyClip(*p);
    return p;
}

void TCanvasImpl::ClipChanged() {
    clipPending = true;
    if (deferClip) return;
    if (QPainter* p = external != nullptr ? external : own.get()) ApplyClip(*p);
}

void TCanvasImpl::NewPainter(bool keepOwnersClip) {
    // A new painter of our own has no clip; one handed to us keeps its
    // owner's until the canvas has a clip to give it.
    painterClipKnown = !keepOwnersClip;
    painterHasClip = false;
    clipPending = hasClip;
    QPainter* p = external != nullptr ? external : own.get();
    deferClip = p != nullptr && p->paintEngine() != nullptr && !p->paintEngine()->isExtended();
    if (clipPending && !deferClip && p != nullptr) ApplyClip(*p);
}

void TCanvasImpl::End() {
    if (own) {
        own->end();
        own.reset();
    }
}

void TCanvasImpl::ApplyClip(QPainter& p) {
    clipPending = false;
    if (hasClip) {
        // Cut to the device first: a clip from a document may span the int range.
        const TRect v = Visible();
        // Back to the clip the painter has: nothing to record.
        if (painterClipKnown && painterHasClip && painterClip == v) return;
        p.setClipRect(QRect(v.Left, v.Top, std::max(0, v.Width()), std::max(0, v.Height())));
        painterClip = v;
    } else {
        if (painterClipKnown && !painterHasClip) return;
        p.setClipping(false);
    }
    painterClipKnown = true;
    painterHasClip = hasClip;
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

TRect TCanvasImpl::Visible() const {
    const QPaintDevice* dev = nullptr;
    if (external != nullptr)
        dev = external->device();
    else if (image != nullptr && !image->isNull())
        dev = image;
    if (dev == nullptr) return TRect();
    TRect area(0, 0, dev->width(), dev->height());
    switch (dev->devType()) {
        case QInternal::Image:
        case QInternal::Pixmap:
        case QInternal::Widget:
            break;
        default:
            if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(dev)) {
                // A page is painted from the corner of its printable part,
                // and what lies in the margins is printed too.
                const int dpi = dev->logicalDpiX();
                const QPageLayout layout = paged->pageLayout();
                const QRect full = layout.fullRectPixels(dpi), inner = layout.paintRectPixels(dpi);
                const int l = full.left() - inner.left(), t = full.top() - inner.top();
                area = UnionRect(area, Bounds(l, t, full.width(), full.height()));
            } else {
                // A device of some other kind: room of its own size around it.
                const int m = std::max(area.Right, area.Bottom);
                InflateRect(area, m, m);
            }
            break;
    }
    if (hasClip) area = IntersectRect(area, clip);
    return area;
}

QRect VisiblePart(const TBox& box, const TRect& area) {
    const int64_t l = std::max<int64_t>(box.l, area.Left), t = std::max<int64_t>(box.t, area.Top);
    const int64_t r = std::min<int64_t>(box.r, area.Right), b = std::min<int64_t>(box.b, area.Bottom);
    if (r <= l || b <= t) return QRect();
    return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
}

void FillVisible(QPainter& p, const TRect& area, const TBox& box, const QColor& c) {
    const QRect r = VisiblePart(box, area);
    if (!r.isEmpty()) p.fillRect(r, c);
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

QRect ToQRect(int l, int t, int r, int b) {
    return QRect(l, t, SaturateInt(int64_t{r} - l), SaturateInt(int64_t{b} - t));
}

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

// Every pattern's length divides this: a position inside the pattern is kept
// modulo it.
constexpr int kPatternCycle = 24;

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

// A one-pixel line covers the pixels of a Bresenham walk from its start up
// to, not including, its end: one pixel for each step along the major axis,
// the minor coordinate of pixel k advanced by the steps of
// floor((2 * minorLen * k + majorLen) / (2 * majorLen)). The walk starts at
// any k from that closed form, so that only the steps inside the visible
// area are taken.
class LineWalk {
public:
    LineWalk(int64_t majorLen, int64_t minorLen, int64_t k) : step_(2 * minorLen), den_(2 * majorLen) {
        using Wide = unsigned __int128;
        const Wide num = Wide(static_cast<uint64_t>(step_)) * static_cast<uint64_t>(k) + static_cast<uint64_t>(majorLen);
        minor_ = static_cast<int64_t>(num / static_cast<uint64_t>(den_));
        rem_ = static_cast<int64_t>(num % static_cast<uint64_t>(den_));
    }
    // Minor steps taken by the current pixel.
    int64_t Minor() const { return minor_; }
    void Next() {
        rem_ += step_;  // step_ <= den_: at most one minor step at a time
        if (rem_ >= den_) {
            rem_ -= den_;
            ++minor_;
        }
    }

private:
    int64_t step_, den_, minor_ = 0, rem_ = 0;
};

// A line wider than one pixel, with round caps. One reaching far out of
// the visible area is first cut to the area grown by its width, so that the
// cut ends stay out of sight.
void DrawWideLine(QPainter& p, TPoint a, TPoint b, const QColor& color, int width, const TRect& area) {
    const TBox box{std::min(a.X, b.X), std::min(a.Y, b.Y), int64_t{std::max(a.X, b.X)} + 1, int64_t{std::max(a.Y, b.Y)} + 1};
    if (area.IsEmpty() || !box.Grown(width).Meets(area)) return;
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (box.Within(TBox::Of(area).Grown(kNearMargin))) {
        p.drawLine(a.X, a.Y, b.X, b.Y);
        return;
    }
    const TBox room = TBox::Of(area).Grown(int64_t{width} + 2);
    if (a.Y == b.Y || a.X == b.X) {
        // Along an axis the cut ends stay whole pixels.
        auto cut = [](int64_t v, int64_t lo, int64_t hi) { return static_cast<int>(std::clamp(v, lo, hi)); };
        p.drawLine(cut(a.X, room.l, room.r), cut(a.Y, room.t, room.b), cut(b.X, room.l, room.r), cut(b.Y, room.t, room.b));
        return;
    }
    // The part of the segment inside room (Liang-Barsky).
    const double x0 = a.X, y0 = a.Y, dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    double t0 = 0, t1 = 1;
    auto edge = [&](double q, double d) {  // keeps q + t * d >= 0
        if (d == 0) return q >= 0;
        const double t = -q / d;
        if (d > 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!edge(x0 - double(room.l), dx) || !edge(double(room.r) - x0, -dx) || !edge(y0 - double(room.t), dy) ||
        !edge(double(room.b) - y0, -dy))
        return;
    p.drawLine(QLineF(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy));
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
    if (p == nullptr || !impl_->Visible().Contains(TPoint(x, y))) return;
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

    const TRect area = impl_->Visible();
    if (pen.Width > 1) {
        DrawWideLine(*p, from, TPoint(x, y), color, pen.Width, area);
        return;
    }
    // The walk (LineWalk), over the steps whose pixels lie in the area; the
    // pattern runs on from the line before.
    const std::vector<int>& pattern = Pattern(pen.Style);
    const int64_t dx = std::abs(int64_t{x} - from.X), dy = std::abs(int64_t{y} - from.Y);
    const int64_t steps = std::max(dx, dy);
    const int64_t phase = impl_->patternPos;
    impl_->patternPos = static_cast<int>((phase + steps) % kPatternCycle);
    if (steps == 0 || area.IsEmpty()) return;
    const bool xMajor = dx >= dy;
    const int64_t major0 = xMajor ? from.X : from.Y, minor0 = xMajor ? from.Y : from.X;
    const int64_t majorDir = (xMajor ? from.X < x : from.Y < y) ? 1 : -1;
    const int64_t minorDir = (xMajor ? from.Y < y : from.X < x) ? 1 : -1;
    const int64_t lo = xMajor ? area.Left : area.Top, hi = xMajor ? area.Right : area.Bottom;
    const int64_t minorLo = xMajor ? area.Top : area.Left, minorHi = xMajor ? area.Bottom : area.Right;
    const int64_t first = std::max<int64_t>(0, majorDir > 0 ? lo - major0 : major0 - (hi - 1));
    const int64_t last = std::min(steps - 1, majorDir > 0 ? hi - 1 - major0 : major0 - lo);
    if (first > last) return;
    SpanWriter out(*p, color);
    LineWalk walk(xMajor ? dx : dy, xMajor ? dy : dx, first);
    for (int64_t k = first; k <= last; ++k, walk.Next()) {
        const int64_t minor = minor0 + minorDir * walk.Minor();
        if (minor < minorLo || minor >= minorHi) continue;
        if (!PatternOn(pattern, static_cast<int>((phase + k) % kPatternCycle))) continue;
        const int major = static_cast<int>(major0 + majorDir * k);
        if (xMajor)
            out.Plot(major, static_cast<int>(minor));
        else
            out.Plot(static_cast<int>(minor), major);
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
    if (p == nullptr || int64_t{r} - l < 1 || int64_t{b} - t < 1) return;
    const TPen& pen = impl_->pen;
    const bool penShown = pen.Style != TPenStyle::psClear;
    QColor penColor = ToQColor(pen.Color);
    QColor brushColor = ToQColor(impl_->brush.Color);
    if (!SetMode(*p, pen.Mode, brushColor)) return;
    SetMode(*p, pen.Mode, penColor);
    const int w = penShown ? std::max(1, pen.Width) : 0;
    const TRect area = impl_->Visible();
    TBox box{l, t, r, b};

    if (impl_->brush.Style == TBrushStyle::bsSolid) {
        // Without a pen the filled area is one pixel smaller each way.
        TBox inside = penShown ? box.Grown(-w) : TBox{box.l, box.t, box.r - 1, box.b - 1};
        if (penShown && w > 1) inside = box.Grown(-(w / 2));
        FillVisible(*p, area, inside, brushColor);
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
        FillVisible(*p, area, TBox{box.l, box.t, box.r, box.t + 1}, penColor);
        if (box.b - 1 > box.t) FillVisible(*p, area, TBox{box.l, box.b - 1, box.r, box.b}, penColor);
        if (box.b - 1 > box.t + 1) {
            FillVisible(*p, area, TBox{box.l, box.t + 1, box.l + 1, box.b - 1}, penColor);
            if (box.r - 1 > box.l) FillVisible(*p, area, TBox{box.r - 1, box.t + 1, box.r, box.b - 1}, penColor);
        }
        return;
    }
    if (area.IsEmpty() || !box.Grown(w).Meets(area)) return;
    if (!box.Within(TBox::Of(area).Grown(kNearMargin))) {
        // Sides far out of sight are brought to the area grown by the pen's
        // width, where they still cannot be seen.
        const TBox room = TBox::Of(area).Grown(int64_t{w} + 2);
        box = TBox{std::max(box.l, room.l), std::max(box.t, room.t), std::min(box.r, room.r), std::min(box.b, room.b)};
    }
    QPen qp(penColor, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p->setPen(qp);
    p->setBrush(Qt::NoBrush);
    const int bl = static_cast<int>(box.l), bt = static_cast<int>(box.t);
    const int bw = static_cast<int>(box.r - box.l), bh = static_cast<int>(box.b - box.t);
    if (pen.Style == TPenStyle::psInsideFrame)
        p->drawRect(QRectF(bl + w / 2.0, bt + w / 2.0, bw - w, bh - w));
    else
        p->drawRect(QRect(bl, bt, bw - 1, bh - 1));
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    Normalize(l, t, r, b);
    QPainter* p = impl_->Painter();
    if (p == nullptr || int64_t{r} - l < 1 || int64_t{b} - t < 1) return;
    const TPen& pen = impl_->pen;
    QColor penColor = ToQColor(pen.Color);
    QColor brushColor = ToQColor(impl_->brush.Color);
    if (!SetMode(*p, pen.Mode, penColor)) return;
    SetMode(*p, pen.Mode, brushColor);
    const int w = pen.Style == TPenStyle::psClear ? 0 : std::max(1, pen.Width);
    const TRect area = impl_->Visible();
    const TBox box{l, t, r, b};
    if (area.IsEmpty() || !box.Grown(int64_t{w} + 1).Meets(area)) return;
    // Sizes in doubles: a box spanning the int range has no int width.
    const double dl = l, dt = t, dw = double(r) - l, dh = double(b) - t;
    p->setBrush(impl_->brush.Style == TBrushStyle::bsSolid ? QBrush(brushColor) : QBrush(Qt::NoBrush));
    if (w == 0) {
        p->setPen(Qt::NoPen);
        p->drawEllipse(QRectF(dl, dt, dw - 1, dh - 1));
    } else {
        p->setPen(QPen(penColor, w));
        if (w > 1)
            p->drawEllipse(QRectF(dl + w / 2.0, dt + w / 2.0, dw - w, dh - w));
        else if (box.Within(TBox::Of(area).Grown(kNearMargin)))
            p->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
        else
            p->drawEllipse(QRectF(dl, dt, dw - 1, dh - 1));
    }
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    QPainter* p = impl_->Painter();
    if (p == nullptr || points.size() < 2) return;
    const TPen& pen = impl_->pen;
    TBox bounds{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& pt : points)
        bounds = TBox{std::min<int64_t>(bounds.l, pt.X), std::min<int64_t>(bounds.t, pt.Y),
                      std::max<int64_t>(bounds.r, pt.X), std::max<int64_t>(bounds.b, pt.Y)};
    if (impl_->brush.Style == TBrushStyle::bsSolid && bounds.Grown(1).Meets(impl_->Visible())) {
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

// The rectangles' parts are cut to the visible area here, so the painter's
// clip matters only where it would cut them further (PainterFor).
void TCanvas::FillRect(const TRect& rc) {
    if (rc.IsEmpty() || impl_->brush.Style == TBrushStyle::bsClear) return;
    const QRect r = VisiblePart(TBox::Of(rc), impl_->Visible());
    if (r.isEmpty()) return;
    QPainter* p = impl_->PainterFor(FromQRect(r));
    if (p == nullptr) return;
    ++impl_->counts.RectFills;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(r, ToQColor(impl_->brush.Color));
}

void TCanvas::FillRects(const std::vector<TRect>& rects) {
    if (rects.empty() || impl_->brush.Style == TBrushStyle::bsClear) return;
    const TRect area = impl_->Visible();
    const QColor c = ToQColor(impl_->brush.Color);
    if (!impl_->deferClip) {
        // The raster engines fill each rectangle directly.
        QPainter* p = impl_->Painter();
        if (p == nullptr) return;
        ++impl_->counts.RectFills;
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const TRect& rc : rects)
            if (!rc.IsEmpty()) FillVisible(*p, area, TBox::Of(rc), c);
        return;
    }
    std::vector<QRect> parts;
    parts.reserve(rects.size());
    TRect bounds;
    for (const TRect& rc : rects) {
        if (rc.IsEmpty()) continue;
        const QRect r = VisiblePart(TBox::Of(rc), area);
        if (r.isEmpty()) continue;
        const TRect t = FromQRect(r);
        bounds = parts.empty() ? t : UnionRect(bounds, t);
        parts.push_back(r);
    }
    if (parts.empty()) return;
    QPainter* p = impl_->PainterFor(bounds);
    if (p == nullptr) return;
    ++impl_->counts.RectFills;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // What QPainter::fillRect does for such an engine, once for all.
    const QPen oldPen = p->pen();
    const QBrush oldBrush = p->brush();
    p->setPen(Qt::NoPen);
    p->setBrush(c);
    p->drawRects(parts.data(), static_cast<int>(parts.size()));
    p->setBrush(oldBrush);
    p->setPen(oldPen);
}

void TCanvas::FrameRect(const TRect& rc) {
    if (rc.IsEmpty() || impl_->brush.Style == TBrushStyle::bsClear) return;
    const TRect area = impl_->Visible();
    const QRect within = VisiblePart(TBox::Of(rc), area);
    if (within.isEmpty()) return;
    QPainter* p = impl_->PainterFor(FromQRect(within));
    if (p == nullptr) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor c = ToQColor(impl_->brush.Color);
    const int64_t l = rc.Left, t = rc.Top, r = rc.Right, b = rc.Bottom;
    FillVisible(*p, area, TBox{l, t, r, t + 1}, c);
    FillVisible(*p, area, TBox{l, b - 1, r, b}, c);
    FillVisible(*p, area, TBox{l, t, l + 1, b}, c);
    FillVisible(*p, area, TBox{r - 1, t, r, b}, c);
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
    const int y0 = static_cast<int>(std::max<int64_t>(int64_t{t} + 1, vis.Top));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{b} - 1, vis.Bottom - 1));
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
    impl_->ClipChanged();
}

void TCanvas::ResetClip() {
    if (!impl_->hasClip) return;
    impl_->hasClip = false;
    impl_->ClipChanged();
}

bool TCanvas::HasClip() const { return impl_->hasClip; }

TRect TCanvas::ClipRect() const {
    if (impl_->hasClip) return impl_->clip;
    return impl_->Surface();
}

TRect TCanvas::VisibleRect() const { return impl_->Visible(); }

// ---------------------------------------------------------------------------
// Painters owned by others

void AttachCanvas(TCanvas& canvas, QPainter* painter, int pixelsPerInch) {
    TCanvasImpl& impl = canvas.Impl();
    impl.End();  // a bitmap canvas keeps its image and draws on it again once detached
    impl.external = painter;
    impl.ppi = pixelsPerInch > 0 ? pixelsPerInch : kScreenPixelsPerInch;
    impl.font.SetPixelsPerInch(impl.ppi);
    impl.ForgetFonts();
    impl.NewPainter(true);
    if (painter != nullptr) painter->setRenderHint(QPainter::Antialiasing, false);
}

void DetachCanvas(TCanvas& canvas) {
    // The owner goes on with the clip the canvas set last.
    if (canvas.Impl().external != nullptr && canvas.Impl().clipPending) canvas.Impl().ApplyClip(*canvas.Impl().external);
    canvas.Impl().external = nullptr;
    canvas.Impl().deferClip = false;
    canvas.Impl().ForgetFonts();
}

}  // namespace platform
