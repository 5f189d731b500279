// A document to import RTF into: a root data with a small style sheet and
// its own import properties, hooks that record what the import hands them,
// and the document's text read back item by item.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/PropStream.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace importtest {

using namespace richtext;

struct TLink {
    std::string Target, Extra;
};

class THookRoot : public TDVRootData {
public:
    std::vector<TLink> links;
    int addedStyles = 0;
    bool refuseInsert = false;
    bool throwOnLink = false;
    TDVDocParameters* docParams = nullptr;

    void DoReadHyperlink(const std::string& target, const std::string& extra, TDVLoadFormat, int32_t&,
                         TDVTag& tag) override {
        if (throwOnLink) throw std::runtime_error("hook");
        links.push_back({target, extra});
        tag = TDVTag::FromString(target);
    }
    int raiseOnStyle = -1;  // the number of the added style that raises
    std::vector<int> progress;
    bool hasProgress = false;
    void DoAddStyle(TCustomDVInfo*) override {
        if (addedStyles++ == raiseOnStyle) throw std::runtime_error("style hook");
    }
    bool HasOnProgress() override { return hasProgress; }
    std::vector<std::string> imported;
    std::unique_ptr<platform::TGraphic> DoImportPicture(const std::string& location) override {
        imported.push_back(location);
        auto bmp = std::make_unique<platform::TBitmap>();
        bmp->SetSize(5, 7);
        return bmp;
    }
    void DoProgress(int percent) override { progress.push_back(percent); }
    TDVDocParameters* GetDocParameters() override { return docParams; }
    using TDVRootData::InsertItemAt;
    bool InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                      TInsertMode mode) override {
        if (refuseInsert) return false;
        return TDVRootData::InsertItemAt(index, text, std::move(item), mode);
    }
};

// Pins the screen at 96 pixels per inch for the life of a test.
class TPinnedScreen {
public:
    TPinnedScreen() : old_(DVScreenPixelsPerInchOverride) { DVScreenPixelsPerInchOverride = 96; }
    ~TPinnedScreen() { DVScreenPixelsPerInchOverride = old_; }

private:
    int old_;
};

class TImportDoc {
public:
    TPinnedScreen screen;
    TDVStyle style;
    TDVRTFReaderProperties props;
    THookRoot data;

    // Two text and two paragraph styles.
    TImportDoc() {
        while (style.TextStyles().Count() > 2) style.TextStyles().Delete(style.TextStyles().Count() - 1);
        while (style.ParaStyles().Count() > 2) style.ParaStyles().Delete(style.ParaStyles().Count() - 1);
        style.ListStyles().Clear();
        data.Style = &style;
        data.RTFReadProperties = &props;
    }

    uint8_t Append(const std::string& rtf) {
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        return data.AppendRTF(ms);
    }
    uint8_t Insert(const std::string& rtf, int& index) {
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        return props.InsertFromStream(ms, &data, index);
    }
};

// An item's text in UTF-8.
inline std::string ItemUtf8(TCustomDVData& d, int i) {
    TCustomDVItemInfo* item = d.GetItem(i);
    const std::string& raw = d.GetItemRawText(i);
    if (item->ItemOptions & dvioUnicodeText) return platform::Utf16ToUtf8(CopyBytesToWideString(raw));
    unsigned cp = 1252;
    if (TDVStyle* s = d.GetDVStyle(); s && item->StyleNo >= 0 && item->StyleNo < s->TextStyles().Count())
        cp = CharsetToStyleCodePage(s->TextStyles().Items(item->StyleNo).Charset, 1252);
    auto w = platform::MultiByteToWideChar(cp, 0, raw);
    return platform::Utf16ToUtf8(w ? *w : std::u16string());
}

// Each paragraph on a line, line breaks as new lines, tab items as TAB, a
// note and a note reference as its number; markers and pictures give nothing.
inline std::string DocText(TCustomDVData& d) {
    std::string out;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (i > 0 && !item->GetContinuesPara()) out += '\n';
        if (item->StyleNo >= 0) out += ItemUtf8(d, i);
        else if (item->StyleNo == dvsTab) out += '\t';
        else if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(item)) out += note->Text;
        else if (auto* ref = dynamic_cast<TDVNoteReferenceItemInfo*>(item)) out += ref->Text;
    }
    return out;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline int CountStyle(TCustomDVData& d, int32_t styleNo) {
    int n = 0;
    for (int i = 0; i < d.ItemListCount(); ++i) n += d.GetItem(i)->StyleNo == styleNo;
    return n;
}

}  // namespace importtest
