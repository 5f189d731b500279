#include "richtext/view/DVCanvasData.h"

namespace richtext {

TDVCanvasFormattedData::TDVCanvasFormattedData(TDVStyle* style, platform::TCanvas* canvas) : Style(style) {
    if (canvas == nullptr) {
        ownCanvas_ = std::make_unique<platform::TCanvas>();
        canvas = ownCanvas_.get();
    }
    canvas_ = canvas;
}

TDVCanvasFormattedData::~TDVCanvasFormattedData() {
    // This host's own state first, while the data is whole.
    ClearDrawLines();
    cache_.reset();
}

void TDVCanvasFormattedData::CreateFontInfoCache(platform::TCanvas* canvas) {
    // The cache lives across passes: styles are realised once. A pass on
    // another canvas makes a new one.
    if (cache_ && cache_->Canvas == canvas && cache_->Style == Style) return;
    cache_ = std::make_unique<TDVFontInfoCacheFast>(this, canvas, canvas_, Style, (StateFlags & 0x0400) != 0);
}

void TDVCanvasFormattedData::ReleaseFontInfoCache(TDVFontInfoCache*& cache) { cache = nullptr; }

TDVFontInfoCache* TDVCanvasFormattedData::GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData*) {
    if (!cache_) CreateFontInfoCache(canvas);
    return cache_.get();
}

}  // namespace richtext
