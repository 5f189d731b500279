// What the two HTML bodies of a document share: how an item is looked at
// (its text style, whether it is HTML, its hint), items that write
// themselves, the host's paragraph code, and the image cache a body makes
// for its run when it is given none.
#pragma once

#include <memory>
#include <string>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVStyle.h"

namespace richtext::htmlbody {

inline void Write(TStream& stream, const std::string& text) {
    if (!text.empty()) stream.WriteString(text);
}

// The style sheet's text style, or nullptr outside its range.
TFontInfo* TextStyleOf(TDVStyle& style, int32_t styleNo);
// The text style that governs item itemNo: the resolved style of text, the
// associated style of other items, -1 when it has neither.
int32_t ItemTextStyleNo(TCustomDVData& data, int itemNo);
// Text whose style is RTF code and not HTML code writes nothing in HTML.
bool IsNotHTML(const TCustomDVFontInfo* style);
// The hint of item itemNo as a title attribute ("" when none), under UTF-8
// converted from the sheet's default code page.
std::string ItemHintAttr(TCustomDVData& data, int itemNo, THTMLWriteOptions options);
// The host's text for a paragraph start or end.
std::string ParagraphCode(TCustomDVData& data, int itemNo, bool paraStart, bool css);
// An item that is not text, or the content of an item with a text style:
// the host's text when it supplies one, else the item's own HTML.
void WriteItemSelf(TCustomDVData& data, TStream& stream, int itemNo, const std::string& path,
                   const std::string& imagesPrefix, int& imageCounter, TColor backColor, THTMLWriteOptions options,
                   bool css, TDVHTMLImageCache* imageCache);
// Text the item-save request supplied, under UTF-8 taken as UTF-16 and encoded.
std::string SavedItemText(const std::string& text, THTMLWriteOptions options);

// The image cache of one body write: the caller's, or one made here that
// lives for the body's run. The caller's parameter points at the made one
// while the body runs (so nested writes share it) and is none afterwards.
class TBodyImageCache {
public:
    explicit TBodyImageCache(TDVHTMLImageCache*& param) : param_(param) {
        if (param_ == nullptr) {
            owned_ = std::make_unique<TDVHTMLImageCache>();
            param_ = owned_.get();
        }
    }
    ~TBodyImageCache() {
        if (owned_) param_ = nullptr;
    }
    TBodyImageCache(const TBodyImageCache&) = delete;
    TBodyImageCache& operator=(const TBodyImageCache&) = delete;
    TDVHTMLImageCache* Get() const { return param_; }

private:
    TDVHTMLImageCache*& param_;
    std::unique_ptr<TDVHTMLImageCache> owned_;
};

}  // namespace richtext::htmlbody
