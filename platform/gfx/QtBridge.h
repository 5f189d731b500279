// Private to platform/: the Qt side of the graphics classes, for the ui layer
// (widgets, clipboard, printer). Nothing outside platform/ includes this.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "platform/gfx/Graphics.h"

namespace platform {

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
// A QRect as a TRect (right and bottom exclusive).
TRect FromQRect(const QRect& r);
// The QFont for a font on a device of the given resolution (pixel sizes).
QFont ToQFont(const TFont& font);

// Attaches a canvas to a painter owned by the caller (widget painting,
// printing): the canvas draws through it until detached. pixelsPerInch sets
// the resolution of font sizes (the printer's, or 96). Detaching restores
// nothing on the painter; the caller ends it. A bitmap's canvas draws on its
// bitmap again once detached.
// While attached, the painter's clip is the canvas's: its owner neither sets
// it nor attaches a second canvas (a canvas on a printer hands its clip on
// only when drawing needs it, knowing what it gave the painter last).
void AttachCanvas(TCanvas& canvas, QPainter* painter, int pixelsPerInch = kScreenPixelsPerInch);
void DetachCanvas(TCanvas& canvas);

// A canvas that draws on a painter for as long as it lives.
class TPainterCanvas : public TCanvas {
public:
    explicit TPainterCanvas(QPainter* painter, int pixelsPerInch = kScreenPixelsPerInch) {
        AttachCanvas(*this, painter, pixelsPerInch);
    }
    ~TPainterCanvas() { DetachCanvas(*this); }
};

// The bitmap's image (any painting on its canvas is finished first).
const QImage& BitmapImage(const TBitmap& bitmap);
// Replaces the bitmap's pixels; the format becomes pf32bit when the image
// has alpha, pf24bit otherwise.
void SetBitmapImage(TBitmap& bitmap, const QImage& image);

// Decodes a DIB (BITMAPINFOHEADER and what follows, no file header) as in
// a BMP file; raises EInvalidGraphic. The icon reader and the clipboard use it.
QImage DecodeDib(const uint8_t* data, size_t size, bool iconMask);
// A BMP file's bytes to an image; raises EInvalidGraphic.
QImage DecodeBmp(const uint8_t* data, size_t size);

}  // namespace platform
