// Inside of TCanvas, shared by the graphics units (never included outside platform/gfx).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/gfx/FontCache.h"
#include "platform/gfx/Graphics.h"

namespace platform {

struct TCanvasImpl {
    TFont font;
    TBrush brush;
    TPen pen;
    TPoint penPos;
    int patternPos = 0;  // position inside the pen's dash pattern
    int ppi = kScreenPixelsPerInch;

    // A bitmap canvas paints on image with a painter of its own, begun on the
    // first drawing call and ended whenever the bitmap itself is used.
    QImage* image = nullptr;
    std::unique_ptr<QPainter> own;
    // A canvas attached to a painter owned by someone else.
    QPainter* external = nullptr;

    bool hasClip = false;
    TRect clip;
    // The clip reaches the painter only when drawing needs it: a vector
    // device records every change as a new graphics state, and a clip set
    // and replaced with nothing drawn in between would be recorded for
    // nothing. clipPending: the painter has not yet been given the clip
    // above. painterClipKnown: the painter's clip is the one this canvas
    // gave it last (painterHasClip, painterClip, in device pixels).
    bool clipPending = false;
    // Whether the painter records its states (a printer, a PDF file): only
    // then is the clip held back. A raster painter takes it at once.
    bool deferClip = false;
    bool painterClipKnown = false;
    bool painterHasClip = false;
    TRect painterClip;

    TCanvas::TDrawCounts counts;

    // Text settings.
    unsigned textAlign = TA_LEFT;
    int charExtra = 0;

    // The fonts this canvas realised last, from its thread's cache, and what
    // each was realised for: text that switches between a few styles finds
    // its font here. current is the one for the present TFont.
    struct TRealisation {
        TFont font;
        int dpi = 0;
        uint64_t used = 0;
        std::shared_ptr<TRealisedFont> realised;
    };
    std::array<TRealisation, 4> recent;
    TRealisation* current = nullptr;
    std::thread::id realisedOn;
    uint64_t realiseClock = 0;

    // The painter to draw with, its clip that of the canvas, or nullptr
    // when there is no surface.
    QPainter* Painter();
    // The painter as it is, its clip whatever it was given last.
    QPainter* Current();
    // The painter for filling part, already cut to Visible(): the clip is
    // handed on only when the painter's present one would cut part.
    QPainter* PainterFor(const TRect& part);
    // Marks the clip as changed: the painter gets it before the next drawing.
    void ClipChanged();
    // The painter has changed or is new: its clip is its owner's.
    void NewPainter(bool keepOwnersClip);
    // Ends the own painter (the image is then safe to read, copy or resize).
    void End();
    // Gives the painter the canvas's clip now.
    void ApplyClip(QPainter& p);
    // The surface's size (an empty rectangle when unknown).
    TRect Surface() const;
    // What drawing can change (TCanvas::VisibleRect).
    TRect Visible() const;
    // The device that measures text.
    const QPaintDevice* MeasureDevice() const;
    // The realised font for the current TFont on the measuring device.
    TRealisedFont& Realised();
    // Lets go of the fonts held in recent.
    void ForgetFonts();
    const QFont& RealisedFont() { return Realised().Font(); }
    const QFontMetrics& Metrics() { return Realised().Metrics(); }
    // The realised font's own tables and glyphs.
    const QRawFont& RawFont() { return Realised().Raw(); }
};

// Coordinates from documents reach the canvas saturated at the ends of the
// int range: drawing sums them in 64 bits and hands the painter only what
// lies in (or near) the visible area, so that nothing overflows and no work
// is spent far outside it.

// A box of 64-bit coordinates, right and bottom exclusive.
struct TBox {
    int64_t l = 0, t = 0, r = 0, b = 0;
    bool Empty() const { return r <= l || b <= t; }
    // The box grown by m on every side.
    TBox Grown(int64_t m) const { return TBox{l - m, t - m, r + m, b + m}; }
    bool Meets(const TRect& a) const { return l < a.Right && r > a.Left && t < a.Bottom && b > a.Top; }
    bool Within(const TBox& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
    static TBox Of(const TRect& a) { return TBox{a.Left, a.Top, a.Right, a.Bottom}; }
};

// How far outside the visible area a shape may reach and still be drawn
// exactly as given; one reaching further is cut down to this margin first.
constexpr int64_t kNearMargin = int64_t{1} << 16;

// The part of box inside area; an empty QRect when they do not meet.
QRect VisiblePart(const TBox& box, const TRect& area);
// Fills the part of box inside area.
void FillVisible(QPainter& p, const TRect& area, const TBox& box, const QColor& c);

// The average character width as fonts have long defined it: lower-case
// letters and the space weighted by their frequency in English text.
int AverageCharWidth(const QFontMetrics& fm);

// A 1x1 image at 96 dpi, the device of canvases without a surface.
const QImage& ScreenMeasureImage();
// New images carry 96 dpi.
void SetScreenResolution(QImage& image);

}  // namespace platform
