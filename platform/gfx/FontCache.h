// Realised fonts, shared by the canvases of one thread (never included
// outside platform/gfx). Realising a font description asks the toolkit for a
// font and its metrics; a canvas whose text switches between a few styles
// would otherwise do that at every switch, and ask again for the advance of
// every character it measures. A realised font keeps the toolkit font, its
// metrics and an advance table filled as characters are first measured.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <array>
#include <cassert>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Graphics.h"

class QPaintDevice;

namespace platform {

// True when two descriptions realise the same toolkit font (the colour plays no part).
bool SameRealisation(const TFont& a, const TFont& b);

// A font description realised for devices of one resolution.
class TRealisedFont {
public:
    TRealisedFont(const TFont& font, const QPaintDevice* device);
    TRealisedFont(const TRealisedFont&) = delete;
    TRealisedFont& operator=(const TRealisedFont&) = delete;

    const QFont& Font() const { return font_; }
    const QFontMetrics& Metrics() const { return metrics_; }
    int Height() const { return height_; }
    // The font's own tables and glyphs, made on first use.
    const QRawFont& Raw();
    // Whole-pixel advance of one UTF-16 unit, as the metrics give it for the unit alone.
    int Advance(char16_t unit) {
        int* page = pages_[unit >> 8].get();
        if (page != nullptr) {
            const int a = page[unit & 0xFF];
            if (a != kUnknown) return a;
        }
        return Fill(unit);
    }
    // Whole-pixel advance of the character a surrogate pair encodes, as the
    // metrics give it for the two units together.
    int PairAdvance(char16_t high, char16_t low);
    // The average character width (tmAveCharWidth), worked out once.
    int AverageCharWidth();
    // Where a character's ink lies, from its pen position on the baseline
    // (right and bottom exclusive), as the metrics give it for the
    // character alone. Kept for units below kInkUnits: Latin text, drawn
    // without reordering or marks placed by the shaper.
    struct TInk {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    static constexpr char16_t kInkUnits = 0x300;
    // unit must be below kInkUnits.
    const TInk& Ink(char16_t unit) {
        assert(unit < kInkUnits);
        if (ink_ != nullptr && inkKnown_[unit]) return ink_[unit];
        return FillInk(unit);
    }
    // Whether the face drawn is the italic or bold one asked for, not one
    // the font engine makes up by slanting or thickening the regular glyphs
    // (a family without such a face, a symbol font say). A made-up face's
    // glyphs reach past the ink boxes above, which are the regular ones'.
    bool FaceAsAsked() {
        if (faceAsAsked_ == kUnknownFace) faceAsAsked_ = LookAtFace();
        return faceAsAsked_ == kFaceAsAsked;
    }

private:
    static constexpr int kUnknown = INT_MIN;
    int Fill(char16_t unit);
    const TInk& FillInk(char16_t unit);
    enum : signed char { kUnknownFace = -1, kMadeUpFace = 0, kFaceAsAsked = 1 };
    signed char LookAtFace();

    QFont font_;
    QFontMetrics metrics_;
    int height_ = 0;
    std::unique_ptr<QRawFont> raw_;
    // Advances of UTF-16 units in pages of 256, a page made when one of its
    // units is first measured; kUnknown marks units not measured yet.
    std::array<std::unique_ptr<int[]>, 256> pages_;
    std::unordered_map<char32_t, int> pairs_;
    int average_ = kUnknown;
    // kInkUnits boxes, made when the first is measured.
    std::unique_ptr<TInk[]> ink_;
    std::unique_ptr<bool[]> inkKnown_;
    signed char faceAsAsked_ = kUnknownFace;
};

// The realised fonts of one thread: at most kCapacity, the least recently
// asked for giving way to a new one. A canvas holds on to the font it uses,
// so a font pushed out stays valid for the canvases still drawing with it.
class TFontCache {
public:
    static constexpr size_t kCapacity = 64;

    // The cache of the calling thread.
    static TFontCache& ForThisThread();

    // The font realised for the description on devices of the device's
    // resolution (dpi, the device's logical vertical resolution, which is
    // all that the toolkit's metrics take from a device).
    std::shared_ptr<TRealisedFont> Get(const TFont& font, const QPaintDevice* device, int dpi);

private:
    struct Entry {
        TFont font;
        int dpi = 0;
        uint64_t used = 0;
        std::shared_ptr<TRealisedFont> realised;
    };
    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
};

}  // namespace platform
