// Image lists: images kept as ARGB32 pictures of the list's size.
#include "platform/gfx/ImgList.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "platform/gfx/CanvasImpl.h"
#include "platform/gfx/QtBridge.h"

namespace platform {

// Keeps a list of equally sized pictures and paints them onto a canvas. Both ways of adding go
// through FitImage, so the vector holds ARGB32 pictures already cut or padded, and transparency is
// settled once, on entry, by clearing pixels to zero. Drawing only reads the stored pictures and
// tints a copy. Positions in the vector are the indexes callers use, so removing a picture shifts
// the later ones down and changing the size empties the list.
struct TCustomImageList::Impl {
    std::vector<QImage> images;
};

namespace {

// Negative sides become 0 instead of raising an error, so a list may have an empty size;
// DrawBlended then paints nothing.
int ClampSide(int v) { return std::clamp(v, 0, kMaxImageDimension); }

// The image cut or padded (transparent) to width x height, as ARGB32.
QImage FitImage(const QImage& source, int width, int height) {
    // At least 1 x 1, because a QImage without area is null and has no rows to write.
    QImage result(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    if (width <= 0 || height <= 0) return result;
    QImage src = source.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(width, src.width()), h = std::min(height, src.height());
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        std::copy(in, in + w, out);
    }
    return result;
}

}  // namespace

TCustomImageList::TCustomImageList(int width, int height)
    : width_(ClampSide(width)), height_(ClampSide(height)), impl_(std::make_unique<Impl>()) {}

// QImage shares its pixels until one side writes, so copying a list is cheap and the two lists
// still change independently.
TCustomImageList::TCustomImageList(const TCustomImageList& other)
    : Tag(other.Tag), width_(other.width_), height_(other.height_), impl_(std::make_unique<Impl>(*other.impl_)) {}

TCustomImageList& TCustomImageList::operator=(const TCustomImageList& other) {
    if (this != &other) {
        Tag = other.Tag;
        width_ = other.width_;
        height_ = other.height_;
        *impl_ = *other.impl_;
    }
    return *this;
}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::SetSize(int width, int height) {
    width_ = ClampSide(width);
    height_ = ClampSide(height);
    // The stored pictures were fitted to the old size.
    impl_->images.clear();
}

int TCustomImageList::Count() const { return static_cast<int>(impl_->images.size()); }

int TCustomImageList::Add(const TBitmap& image, const TBitmap* mask) {
    QImage img = FitImage(BitmapImage(image), width_, height_);
    // A pf24bit picture carries no alpha, so it is set to 255 here. Only the bitmap's own area is
    // covered: a 10 x 10 bitmap in a 16 x 16 list keeps rows and columns 10 to 15 transparent.
    if (image.PixelFormat() == TPixelFormat::pf24bit) {
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const int w = std::min(img.width(), image.Width());
            if (y >= image.Height()) break;
            for (int x = 0; x < w; ++x) line[x] |= 0xFF000000u;
        }
    }
    if (mask != nullptr) {
        const QImage m = BitmapImage(*mask).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < img.height() && y < m.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const auto* mline = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            // Only the colour bits count, not the mask's top byte; pixels beyond the edge of a
            // smaller mask stay as they are.
            for (int x = 0; x < img.width() && x < m.width(); ++x)
                if ((mline[x] & 0x00FFFFFFu) != 0) line[x] = 0;
        }
    }
    impl_->images.push_back(std::move(img));
    return Count() - 1;
}

int TCustomImageList::AddMasked(const TBitmap& image, TColor maskColor) {
    int index = Add(image);
    const TColor rgb = ColorToRGB(maskColor);
    const QRgb key = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)) & 0x00FFFFFFu;
    // Add has just appended this picture, so back() is the one at index.
    QImage& img = impl_->images.back();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Only fully opaque pixels are matched; partly transparent ones of the same colour keep
        // their alpha.
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) == 255 && (line[x] & 0x00FFFFFFu) == key) line[x] = 0;
    }
    return index;
}

void TCustomImageList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    impl_->images.erase(impl_->images.begin() + index);
}

void TCustomImageList::Clear() { impl_->images.clear(); }

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
    DrawBlended(canvas, x, y, index, clNone);
}

void TCustomImageList::DrawBlended(TCanvas& canvas, int x, int y, int index, TColor blendColor) const {
    if (index < 0 || index >= Count() || width_ <= 0 || height_ <= 0) return;
    const QImage& stored = impl_->images[static_cast<size_t>(index)];
    // Summed in 64 bits, since an x near the top of int would overflow: 2147483640 + 16 gives
    // 2147483656.
    const TBox box{x, y, int64_t{x} + stored.width(), int64_t{y} + stored.height()};
    if (!box.Meets(canvas.VisibleRect())) return;
    QPainter* p = canvas.Impl().Painter();
    if (p == nullptr) return;
    // Shares the stored pixels until scanLine detaches it, so tinting leaves the list unchanged.
    QImage img = stored;
    if (blendColor != clNone) {
        const TColor rgb = ColorToRGB(blendColor);
        const int br = GetRValue(rgb), bg = GetGValue(rgb), bb = GetBValue(rgb);
        for (int yy = 0; yy < img.height(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
            for (int xx = 0; xx < img.width(); ++xx) {
                const QRgb c = line[xx];
                if (qAlpha(c) == 0) continue;
                // ARGB32 is not premultiplied, so colours can be averaged directly and alpha kept:
                // red 200 with blend red 100 gives 150.
                line[xx] = qRgba((qRed(c) + br) / 2, (qGreen(c) + bg) / 2, (qBlue(c) + bb) / 2, qAlpha(c));
            }
        }
    }
    const QPainter::CompositionMode old = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(x, y, img);
    p->setCompositionMode(old);
}

bool TCustomImageList::GetBitmap(int index, TBitmap& bitmap) const {
    if (index < 0 || index >= Count()) return false;
    SetBitmapImage(bitmap, impl_->images[static_cast<size_t>(index)]);
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    return true;
}

}  // namespace platform
