// Realised fonts and the cache of one thread.
#include "platform/gfx/FontCache.h"

#include <QPaintDevice>
#include <QString>

#include <algorithm>

#include "platform/gfx/CanvasImpl.h"
#include "platform/gfx/QtBridge.h"

namespace platform {

bool SameRealisation(const TFont& a, const TFont& b) {
    return a.Height() == b.Height() && a.Width() == b.Width() && a.PixelsPerInch() == b.PixelsPerInch() &&
           a.Style == b.Style && a.Charset == b.Charset && a.Pitch == b.Pitch && a.Name == b.Name;
}

// ---------------------------------------------------------------------------
// TRealisedFont

// The metrics are measured on the device itself, so that a printer's are its
// own; they keep only the device's resolution, never the device.
TRealisedFont::TRealisedFont(const TFont& font, const QPaintDevice* device)
    : font_(ToQFont(font)), metrics_(font_, const_cast<QPaintDevice*>(device)), height_(metrics_.height()) {}

const QRawFont& TRealisedFont::Raw() {
    if (!raw_) raw_ = std::make_unique<QRawFont>(QRawFont::fromFont(font_));
    return *raw_;
}

int TRealisedFont::Fill(char16_t unit) {
    std::unique_ptr<int[]>& page = pages_[unit >> 8];
    if (!page) {
        page = std::make_unique<int[]>(256);
        std::fill_n(page.get(), 256, kUnknown);
    }
    const int a = metrics_.horizontalAdvance(QChar(unit));
    page[unit & 0xFF] = a;
    return a;
}

int TRealisedFont::PairAdvance(char16_t high, char16_t low) {
    const char32_t cp = QChar::surrogateToUcs4(high, low);
    const auto found = pairs_.find(cp);
    if (found != pairs_.end()) return found->second;
    const QChar pair[2] = {QChar(high), QChar(low)};
    const int a = metrics_.horizontalAdvance(QString(pair, 2));
    pairs_.emplace(cp, a);
    return a;
}

const TRealisedFont::TInk& TRealisedFont::FillInk(char16_t unit) {
    if (ink_ == nullptr) {
        ink_ = std::make_unique<TInk[]>(kInkUnits);
        inkKnown_ = std::make_unique<bool[]>(kInkUnits);
    }
    const QRect b = metrics_.boundingRect(QChar(unit));
    ink_[unit] = TInk{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    inkKnown_[unit] = true;
    return ink_[unit];
}

// The face's own style, as its tables declare it and as font engines read
// it: the OS/2 table's selection flags (italic, oblique, bold) and weight
// class, or without that table the header's Macintosh style bits. The
// engine slants or thickens the glyphs of a face that lacks the italic or
// bold asked for. A face without such tables (not an OpenType one) is taken
// for made up whenever it is asked to be italic or bold.
signed char TRealisedFont::LookAtFace() {
    const bool italic = font_.style() != QFont::StyleNormal, bold = font_.bold();
    if (!italic && !bold) return kFaceAsAsked;
    auto u16 = [](const QByteArray& t, qsizetype at) {
        return static_cast<unsigned>(static_cast<unsigned char>(t[at])) << 8 | static_cast<unsigned char>(t[at + 1]);
    };
    bool isItalic = false, isBold = false;
    const QByteArray os2 = Raw().fontTable("OS/2");
    if (os2.size() >= 64) {
        const unsigned selection = u16(os2, 62);
        isItalic = (selection & (1u | 1u << 9)) != 0;
        // A bold flag on a face whose weight class says regular is
        // thickened all the same by some engines.
        isBold = (selection & 1u << 5) != 0 && u16(os2, 4) >= 600;
    } else {
        const QByteArray head = Raw().fontTable("head");
        if (head.size() < 46) return kMadeUpFace;
        const unsigned macStyle = u16(head, 44);
        isItalic = (macStyle & 2u) != 0;
        isBold = (macStyle & 1u) != 0;
    }
    return (italic && !isItalic) || (bold && !isBold) ? kMadeUpFace : kFaceAsAsked;
}

int TRealisedFont::AverageCharWidth() {
    if (average_ == kUnknown) average_ = platform::AverageCharWidth(metrics_);
    return average_;
}

// ---------------------------------------------------------------------------
// TFontCache

TFontCache& TFontCache::ForThisThread() {
    thread_local TFontCache cache;
    return cache;
}

std::shared_ptr<TRealisedFont> TFontCache::Get(const TFont& font, const QPaintDevice* device, int dpi) {
    ++clock_;
    for (Entry& e : entries_) {
        if (e.dpi == dpi && SameRealisation(e.font, font)) {
            e.used = clock_;
            return e.realised;
        }
    }
    auto realised = std::make_shared<TRealisedFont>(font, device);
    Entry* slot = nullptr;
    if (entries_.size() < kCapacity) {
        slot = &entries_.emplace_back();
    } else {
        slot = &*std::min_element(entries_.begin(), entries_.end(),
                                  [](const Entry& a, const Entry& b) { return a.used < b.used; });
    }
    slot->font = font;
    slot->dpi = dpi;
    slot->used = clock_;
    slot->realised = realised;
    return realised;
}

}  // namespace platform
