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

    // The painter to draw with, or nullptr when there is no surface.
    QPainter* Painter();
    // Ends the own painter (the image is then safe to read, copy or resize).
    void End();
    void ApplyClip(QPainter& p);
    // The surface's size (an empty rectangle when unknown).
    TRect Surface() const;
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

// The average character width as fonts have long defined it: lower-case
// letters and the space weighted by their frequency in English text.
int AverageCharWidth(const QFontMetrics& fm);

// A 1x1 image at 96 dpi, the device of canvases without a surface.
const QImage& ScreenMeasureImage();
// New images carry 96 dpi.
void SetScreenResolution(QImage& image);

}  // namespace platform
