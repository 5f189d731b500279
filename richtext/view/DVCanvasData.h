// A root formatted data that lays a document out for a canvas, without a
// window: tests, fuzzing, benchmarks and tools set its area, margins and
// options as fields and read the result from the draw lines.
#pragma once

#include <memory>

#include "richtext/view/CDVFData.h"
#include "richtext/view/DVFontCache.h"

namespace richtext {

// The layout's questions are answered from plain fields, so a changed field takes effect when the
// layout next asks for it. SetDocumentSize is the way back, by which the layout reports its
// result.
class TDVCanvasFormattedData : public TCustomDVFormattedData {
public:
    // canvas: where text is measured (nullptr: an unattached canvas of its own, 96 dpi).
    explicit TDVCanvasFormattedData(TDVStyle* style, platform::TCanvas* canvas = nullptr);
    ~TDVCanvasFormattedData() override;

    // Not owned; it has to outlive the font cache made with it.
    TDVStyle* Style = nullptr;
    int AreaWidth = 0, AreaHeight = 0;
    int LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    int MinTextWidth = 0, MaxTextWidth = 0;
    TDVOptions Options = 0;
    bool WordWrap = true;
    int MaxLength = 0;
    uint16_t StateFlags = dvstCollectJumps | dvstSkipSpaceAtWrap | dvstRoot;
    uint8_t BiDiMode = 0;
    int HScrollOffset = 0, VScrollOffset = 0;
    // What the last layout reported.
    int DocWidth = 0, DocHeight = 0;

    TDVStyle* GetDVStyle() override { return Style; }
    TDVOptions GetOptions() override { return Options; }
    void SetOptions(TDVOptions v) override { Options = v; }
    bool GetWordWrap() override { return WordWrap; }
    int GetMaxLength() override { return MaxLength; }
    uint16_t GetStateFlags() override { return StateFlags; }
    void SetStateFlags(uint16_t v) override { StateFlags = v; }
    uint8_t GetBiDiMode() override { return BiDiMode; }

    // The full document size serves as the scroll range, with the area not taken off.
    int GetHScrollMax() override { return DocWidth; }
    int GetVScrollMax() override { return DocHeight; }
    int GetLeftMargin() override { return LeftMargin; }
    int GetRightMargin() override { return RightMargin; }
    int GetTopMargin() override { return TopMargin; }
    int GetBottomMargin() override { return BottomMargin; }
    int GetMinTextWidth() override { return MinTextWidth; }
    int GetMaxTextWidth() override { return MaxTextWidth; }
    int GetAreaWidth() override { return AreaWidth; }
    int GetAreaHeight() override { return AreaHeight; }
    void SetDocumentSize(int width, int height) override {
        DocWidth = width;
        DocHeight = height;
    }
    void UpdateVScrollBar() override {}
    int GetHorzScrollOffset() override { return HScrollOffset; }
    int GetVertScrollOffset() override { return VScrollOffset; }
    // Stores the offset as given, with no limit at 0 or at the document's end.
    void ScrollToY(int y) override { VScrollOffset = y; }
    void ScrollToX(int x) override { HScrollOffset = x; }
    int GetVSmallStep() override { return 10; }
    TDVBackground* GetBackground() override { return nullptr; }
    // The caller's canvas or the one in ownCanvas_; the constructor sees to it that it is not
    // null.
    platform::TCanvas* GetCanvas() override { return canvas_; }

    void CreateFontInfoCache(platform::TCanvas* canvas) override;
    // Only the caller's pointer becomes null; the cache stays for the next pass.
    void ReleaseFontInfoCache(TDVFontInfoCache*& cache) override;
    TDVFontInfoCache* GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) override;
    // Null until a cache has been made. The pointer goes stale when the cache is remade for
    // another canvas or style.
    TDVFontInfoCache* FontCache() const { return cache_.get(); }

private:
    // Filled only when the constructor got no canvas; canvas_ then points to it.
    std::unique_ptr<platform::TCanvas> ownCanvas_;
    platform::TCanvas* canvas_ = nullptr;
    // Made with pointers to the canvas and the style, so the destructor drops it before the canvas
    // goes.
    std::unique_ptr<TDVFontInfoCache> cache_;
};

}  // namespace richtext
