// A small document that answers the hooks items call and records what they
// report, for the item tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/ImgList.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVStyle.h"

namespace itemtest {

using namespace richtext;

// Documents nest through outer_: the style, the hint switch and the top and outermost data are
// asked up that chain, while the other answers come from this object's own fields. A test
// therefore sets the shared settings on the root, and reads a record from the document the item
// actually called.
class TTestDoc : public TDVDocumentHooks {
public:
    // Both pointers are borrowed and must outlive this object. A style passed together with an
    // outer document is ignored, because GetDVStyle then asks the outer one.
    explicit TTestDoc(TDVStyle* style = nullptr, TTestDoc* outer = nullptr) : style_(style), outer_(outer) {}

    // Settings.
    bool tagsArePChars = false;
    bool showItemHints = false;
    uint16_t dvfOptions = 0;
    uint8_t loadFlags = 0;
    bool formatted = false;
    int32_t firstJumpNo = 0;
    std::map<int32_t, platform::TCustomImageList*> imageLists;
    std::map<int, std::string> itemTexts;
    // What the items reported.
    struct Action {
        TDVItemAction action;
        // Borrowed, for identity checks only; it dangles once the item is gone.
        TCustomDVItemInfo* item;
        std::string text;
    };
    std::vector<Action> actions;
    std::vector<int32_t> jumps;
    std::vector<std::string> hints;
    std::vector<std::string> hintRequests;  // asked of this document
    std::vector<std::string> savedImages;   // names handed out by SaveImageForHTML
    int conversionShift = 0;                // added by the root's style conversion when set
    bool convertStyles = false;

    TDVStyle* GetDVStyle() override { return outer_ != nullptr ? outer_->GetDVStyle() : style_; }
    bool TagsArePChars() override { return tagsArePChars; }
    bool ShowItemHints() override { return outer_ != nullptr ? outer_->ShowItemHints() : showItemHints; }
    uint16_t GetDVFOptions() override { return dvfOptions; }
    uint8_t GetDVFLoadFlags() override { return loadFlags; }
    void SetDVFLoadFlags(uint8_t f) override { loadFlags = f; }
    TDVDocumentHooks* GetTopData() override { return outer_ != nullptr ? outer_->GetTopData() : this; }
    TDVDocumentHooks* GetOutermostData() override { return outer_ != nullptr ? outer_->GetOutermostData() : this; }
    // An unknown number yields an empty string, and operator[] also leaves an entry for it in the
    // map.
    std::string GetItemTextR(int itemNo) override { return itemTexts[itemNo]; }
    void DoItemAction(TDVItemAction a, TCustomDVItemInfo* item, std::string& text) override {
        // The text is copied at the moment of the call, so later changes by the caller don't alter
        // the record. The caller's string is left as it was.
        actions.push_back({a, item, text});
    }
    std::string DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) override {
        hintRequests.push_back(hint);
        return TDVDocumentHooks::DoItemHint(data, itemNo, hint);
    }
    bool IsFormattedData() override { return formatted; }
    int32_t GetFirstJumpNo() override { return firstJumpNo; }
    void DoJump(int32_t jumpNo) override { jumps.push_back(jumpNo); }
    void ShowHintText(const std::string& hint) override { hints.push_back(hint); }
    int32_t DoStyleConversion(int32_t styleNo, int32_t paraNo, int32_t request) override {
        // The shift replaces the inherited answer, whatever the paragraph and request: style 2
        // with a shift of 5 gives 7.
        if (convertStyles) return styleNo + conversionShift;
        return TDVDocumentHooks::DoStyleConversion(styleNo, paraNo, request);
    }
    platform::TCustomImageList* DoDVFImageListNeeded(int32_t tag) override {
        // find() is used so that asking for an unknown tag adds no null list to the map.
        auto it = imageLists.find(tag);
        return it == imageLists.end() ? nullptr : it->second;
    }
    std::string SaveImageForHTML(const platform::TGraphic& graphic, platform::TColor, TDVHTMLSaveInfo& info) override {
        // The counter lives in the caller's info and is raised before use, so numbering runs on
        // across calls: from 0 with prefix "p", the names are p1.bmp, then p2.bmp. No image data
        // is written.
        ++info.ImageCounter;
        std::string name = info.ImagesPrefix + std::to_string(info.ImageCounter) + ".bmp";
        savedImages.push_back(name);
        lastSavedWidth = graphic.Width();
        return name;
    }
    int lastSavedWidth = 0;

private:
    TDVStyle* style_;
    TTestDoc* outer_;
};

// A solid image of the given colour, w x h.
inline platform::TBitmap SolidBitmap(int w, int h, platform::TColor color) {
    platform::TBitmap bmp(w, h);
    bmp.Canvas().Brush().Color = color;
    // FillRect paints with the current brush, so the colour has to be set first.
    bmp.Canvas().FillRect(platform::TRect(0, 0, w, h));
    return bmp;
}

inline std::string StreamText(platform::TMemoryStream& ms) {
    std::string s(static_cast<size_t>(ms.Size()), '\0');
    // Rewinding first makes the result the whole stream, wherever writing left the position.
    ms.SetPosition(0);
    if (!s.empty()) ms.Read(s.data(), static_cast<int64_t>(s.size()));
    return s;
}

}  // namespace itemtest
