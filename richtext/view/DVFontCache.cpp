/*
 * Measures text styles on first use and hands out the results with the style selected into a
 * canvas, ready for measuring text. GetItem finds or creates the entry of a style number; a new
 * entry is measured, a known one is only reselected where needed. The subclasses decide where the
 * canvas comes from: one keeps a canvas per style, the other selects styles in turn into a shared
 * canvas and so remembers what that canvas holds. UserFlag is part of both checks, so changing it
 * makes an entry select its style again when next asked for.
 */
#include "richtext/view/DVFontCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/gfx/Graphics.h"

namespace richtext {

// Only empty slots are made here. Measuring calls CanvasFor and Select, which are virtual and
// cannot reach the subclass while the base is being constructed.
TDVFontInfoCache::TDVFontInfoCache(TCustomDVFormattedData* data, platform::TCanvas* canvas,
                                   platform::TCanvas* controlCanvas, TDVStyle* style, bool stateFlag)
    : Canvas(canvas), ControlCanvas(controlCanvas), Style(style), StateFlag(stateFlag), Owner(data) {
    if (Style != nullptr) items_.resize(static_cast<size_t>(Style->TextStyles().Count()));
}

TDVFontInfoCache::~TDVFontInfoCache() = default;

// SIZE_MAX marks a number outside the styles and sends GetItem to invalid_. Growing the table
// moves the pointers, not the entries, so references handed out earlier stay valid.
size_t TDVFontInfoCache::SlotOf(int styleNo) {
    const int count = Style != nullptr ? Style->TextStyles().Count() : 0;
    if (styleNo < 0 || styleNo >= count) return SIZE_MAX;
    // Styles added after the cache was made get slots on demand.
    if (static_cast<size_t>(count) > items_.size()) items_.resize(static_cast<size_t>(count));
    return static_cast<size_t>(styleNo);
}

TDVFontInfoCacheItem& TDVFontInfoCache::GetItem(int styleNo, TDVBiDiMode biDiMode) {
    // The slot must be found before entry is bound, because SlotOf may resize items_ and leave a
    // reference into it dangling.
    const size_t slot = SlotOf(styleNo);
    std::unique_ptr<TDVFontInfoCacheItem>& entry = slot == SIZE_MAX ? invalid_ : items_[slot];
    if (!entry) {
        entry = std::make_unique<TDVFontInfoCacheItem>();
        entry->Canvas = CanvasFor(slot == SIZE_MAX ? -1 : static_cast<int>(slot));
        Measure(*entry, styleNo, biDiMode);
    } else {
        Reselect(*entry, styleNo, biDiMode);
    }
    LastStyleNo = styleNo;
    return *entry;
}

void TDVFontInfoCache::Measure(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode) {
    platform::TCanvas& c = *item.Canvas;
    TFontInfo& fi = Style->TextStyles().Items(styleNo);
    item.FontInfo = &fi;
    item.ScriptHeight = 0;
    // The script size and shift below are read from the font selected here, before the reduced one
    // replaces it.
    Select(item, styleNo, biDiMode, 0);
    int shift = 0;
    if (fi.SubSuperScriptType != TDVSubSuperScriptType::dvsssNormal) {
        const bool sub = fi.SubSuperScriptType == TDVSubSuperScriptType::dvsssSubscript;
        platform::TOutlineTextMetric otm;
        int height;
        if (c.GetOutlineTextMetrics(otm)) {
            if (sub) {
                height = otm.subscriptSize.cy;
                shift = -otm.subscriptOffset.Y;
            } else {
                height = otm.superscriptSize.cy;
                shift = otm.tm.tmAscent - otm.superscriptOffset.Y;
            }
        } else {
            // Without outline metrics both values are estimated from the font height, whatever its
            // sign: a Height of -12 gives a script height of 8 and a shift of -3 for subscript or
            // 5 for superscript.
            const double fh = c.Font().Height();
            height = static_cast<int>(std::lround(std::abs(fh * 2 / 3)));
            shift = sub ? -std::abs(static_cast<int>(std::lround(fh * 0.25)))
                        : std::abs(static_cast<int>(std::lround(fh * 0.45)));
        }
        // At least 1, because a ScriptHeight of 0 stands for text that is not sub- or superscript.
        item.ScriptHeight = std::max(1, std::abs(height));
        Select(item, styleNo, biDiMode, item.ScriptHeight);
    }
    item.TextMetric = c.GetTextMetrics();
    // VShift is a percentage of the height of the font now selected: a tmHeight of 20 and a VShift
    // of 50 add 10 pixels. The 64-bit product cannot overflow before the clamp.
    shift = static_cast<int>(std::clamp<int64_t>(
        int64_t{shift} + int64_t{item.TextMetric.tmHeight} * fi.VShift / 100, -(1 << 28), 1 << 28));
    item.VerticalShift = shift;
    const platform::TSize hyphen = c.TextExtent(std::string_view("-"));
    item.HyphenHeight = hyphen.cy;
    item.HyphenWidth = hyphen.cx;
}

// --- Fast ---

platform::TCanvas* TDVFontInfoCacheFast::CanvasFor(int slot) {
    auto make = [this] {
        auto c = std::make_unique<platform::TCanvas>();
        if (Canvas != nullptr) {
            c->Font().SetPixelsPerInch(Canvas->Font().PixelsPerInch());
            c->TakeTextSettings(*Canvas);
        }
        return c;
    };
    if (slot < 0) {
        if (!invalidCanvas_) invalidCanvas_ = make();
        return invalidCanvas_.get();
    }
    // SlotOf has already grown items_ to cover this slot. Canvases are held by pointer, so the
    // addresses stored in entries survive the resize.
    if (canvases_.size() < items_.size()) canvases_.resize(items_.size());
    auto& c = canvases_[static_cast<size_t>(slot)];
    if (!c) c = make();
    return c.get();
}

void TDVFontInfoCacheFast::Select(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode, int height) {
    Style->ApplyStyle(*item.Canvas, styleNo, false, height, false, biDiMode);
    item.Flag = UserFlag;
    item.BiDiMode = biDiMode;
}

void TDVFontInfoCacheFast::Reselect(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode) {
    // Passing the stored ScriptHeight brings sub- and superscript back at the reduced size without
    // measuring again.
    if (item.Flag != UserFlag || item.BiDiMode != biDiMode) Select(item, styleNo, biDiMode, item.ScriptHeight);
}

// --- Low resource ---

void TDVFontInfoCacheLowResource::Select(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode,
                                         int height) {
    Style->ApplyStyle(*Canvas, styleNo, false, height, false, biDiMode);
    item.Flag = UserFlag;
    selected_ = styleNo;
    selectedFlag_ = UserFlag;
    selectedHeight_ = height;
    selectedBiDi_ = biDiMode;
}

void TDVFontInfoCacheLowResource::Reselect(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode) {
    // The shared canvas may hold another entry's style, so the check is against what was last
    // selected, not against the entry's flag. After CanvasTouched selected_ is -2, which no valid
    // style number matches.
    if (selected_ != styleNo || selectedFlag_ != UserFlag || selectedHeight_ != item.ScriptHeight ||
        selectedBiDi_ != biDiMode)
        Select(item, styleNo, biDiMode, item.ScriptHeight);
}

}  // namespace richtext
