// Font information per text style for measuring: each entry has a canvas
// with the style selected, the style's metrics, its vertical shift and the
// size of a hyphen. Two kinds: the fast one keeps a canvas per style (the
// font realised once), the low-resource one selects styles into the one
// measuring canvas when they change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

class TCustomDVFormattedData;

class TDVFontInfoCacheItem {
public:
    bool Flag = false;                        // the flag the style was last selected with
    platform::TCanvas* Canvas = nullptr;      // measures with the style selected
    platform::TTextMetric TextMetric;
    TFontInfo* FontInfo = nullptr;
    int VerticalShift = 0;                    // pixels up (sub/superscript and the style's VShift)
    int HyphenHeight = 0;
    int HyphenWidth = 0;
    int ScriptHeight = 0;                     // the reduced height of sub/superscript, 0 otherwise
    TDVBiDiMode BiDiMode = TDVBiDiMode::dvbdUnspecified;  // the direction it was selected with
};

class TDVFontInfoCache {
public:
    TDVFontInfoCache(TCustomDVFormattedData* data, platform::TCanvas* canvas, platform::TCanvas* controlCanvas,
                     TDVStyle* style, bool stateFlag);
    virtual ~TDVFontInfoCache();
    TDVFontInfoCache(const TDVFontInfoCache&) = delete;
    TDVFontInfoCache& operator=(const TDVFontInfoCache&) = delete;

    platform::TCanvas* Canvas = nullptr;         // the measuring canvas
    platform::TCanvas* ControlCanvas = nullptr;  // the control's own canvas
    TDVStyle* Style = nullptr;
    bool StateFlag = false;
    TCustomDVFormattedData* Owner = nullptr;
    bool UserFlag = false;  // set by the cache's user; an entry selected with another value reselects
    int LastStyleNo = -1;

    // The entry of styleNo, its style selected into its canvas. An index
    // outside the text styles gets the entry of the invalid-style object.
    TDVFontInfoCacheItem& GetItem(int styleNo, TDVBiDiMode biDiMode = TDVBiDiMode::dvbdUnspecified);
    int Count() const { return static_cast<int>(items_.size()); }
    // Something else has selected a font into the measuring canvas (an
    // item laid out on it, as a table laying out its cells): the next entry
    // asked for selects its style again before it measures.
    virtual void CanvasTouched() { LastStyleNo = -1; }

protected:
    // Selects the style into the entry's canvas (when the kind needs it).
    virtual void Select(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode, int height) = 0;
    virtual platform::TCanvas* CanvasFor(int slot) = 0;
    virtual void Reselect(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode) = 0;
    void Measure(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode);
    // Slot of styleNo; the last slot is the invalid style's.
    size_t SlotOf(int styleNo);

    std::vector<std::unique_ptr<TDVFontInfoCacheItem>> items_;
    std::unique_ptr<TDVFontInfoCacheItem> invalid_;
};

// A canvas of its own per style: the style is selected once.
class TDVFontInfoCacheFast : public TDVFontInfoCache {
public:
    using TDVFontInfoCache::TDVFontInfoCache;

protected:
    void Select(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode, int height) override;
    platform::TCanvas* CanvasFor(int slot) override;
    void Reselect(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode) override;

private:
    std::vector<std::unique_ptr<platform::TCanvas>> canvases_;
    std::unique_ptr<platform::TCanvas> invalidCanvas_;
};

// Every entry measures with the measuring canvas; a style is selected again
// unless it was the last one selected.
class TDVFontInfoCacheLowResource : public TDVFontInfoCache {
public:
    using TDVFontInfoCache::TDVFontInfoCache;
    // Keeps the measured entries but forgets what the canvas has selected:
    // the next entry asked for is selected again, as in a new cache. Lets
    // one cache serve many small documents formatted on one canvas in turn.
    void ForgetSelection() {
        CanvasTouched();
        UserFlag = false;
    }
    void CanvasTouched() override {
        selected_ = -2;
        LastStyleNo = -1;
    }

protected:
    void Select(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode, int height) override;
    platform::TCanvas* CanvasFor(int) override { return Canvas; }
    void Reselect(TDVFontInfoCacheItem& item, int styleNo, TDVBiDiMode biDiMode) override;

private:
    int selected_ = -2;
    bool selectedFlag_ = false;
    int selectedHeight_ = 0;
    TDVBiDiMode selectedBiDi_ = TDVBiDiMode::dvbdUnspecified;
};

}  // namespace richtext
