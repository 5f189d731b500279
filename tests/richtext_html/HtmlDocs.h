// Documents for the HTML body tests: a root whose hyperlink, paragraph-code
// and item-save requests are set by the test, and the two bodies written
// into a string.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

namespace htmltest {

using namespace richtext;

class THtmlDoc : public TDVRootData {
public:
    // Targets and attribute texts of hyperlinks by jump number.
    std::map<int, std::pair<std::string, std::string>> Links;
    std::function<void(int itemNo, bool start, bool css, std::string&)> ParaCode;
    std::function<bool(TCustomDVItemInfo*, std::string&)> SaveItem;

    void WriteHyperlink(int jumpNo, TCustomDVData*, int, TDVSaveFormat, std::string& target,
                        std::string& extra) override {
        target.clear();
        extra.clear();
        auto it = Links.find(jumpNo);
        if (it == Links.end()) return;
        target = it->second.first;
        extra = it->second.second;
    }
    void GetParagraphHTMLCode(TCustomDVData*, int itemNo, bool paraStart, bool css, std::string& text) override {
        text.clear();
        if (ParaCode) ParaCode(itemNo, paraStart, css, text);
    }
    bool DoSaveItemToFile(TDVSaveFormat, TCustomDVItemInfo* item, std::string& text) override {
        return SaveItem && SaveItem(item, text);
    }
};

inline std::string ClassicBody(TCustomDVData& doc, THTMLWriteOptions options, TColor color = platform::clNone) {
    platform::TMemoryStream ms;
    int counter = 0;
    TDVHTMLImageCache* cache = nullptr;
    doc.WriteHTMLBody(ms, "", "img", options, color, counter, cache);
    return ms.AsString();
}

inline std::string CSSBody(TCustomDVData& doc, THTMLWriteOptions options, TColor color = platform::clNone) {
    platform::TMemoryStream ms;
    int counter = 0;
    TDVHTMLImageCache* cache = nullptr;
    TColor current = color;
    doc.WriteCSSHTMLBody(ms, "", "img", "", options, color, current, counter, cache);
    return ms.AsString();
}

// A list marker at level 0 of list listNo, numbered in the document.
inline void AddMarker(TCustomDVData& doc, int32_t listNo, int32_t paraNo = 0) {
    auto marker = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, 0, 1, false);
    marker->ParaNo = paraNo;
    TDVMarkerItemInfo* m = marker.get();
    doc.AddItem("", std::move(marker));
    doc.RegisterMarker(doc.ItemListCount() - 1, m);
}

}  // namespace htmltest
