// Documents and helpers of the RTF writer tests: a root that answers the
// hyperlink, extra-code and item-save requests, nested documents held by an
// item that writes them as a table does, and a read-back through our own
// reader.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../richtext_rtf/RtfRecorder.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTF.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace rtfwrite {

using namespace richtext;

// A hyperlink's target is its item's string tag.
class TWriterDoc : public TDVRootData {
public:
    std::function<std::string(TDVRTFSaveArea, int, bool)> Extra;
    std::function<bool(TCustomDVItemInfo*, std::string&)> SaveItem;
    std::string LinkExtra;

    void WriteHyperlink(int, TCustomDVData* data, int itemNo, TDVSaveFormat, std::string& target,
                        std::string& extra) override {
        target = data->GetItem(itemNo)->Tag.AsString();
        extra = LinkExtra;
    }
    std::string DoSaveRTFExtra(TDVRTFSaveArea area, const void*, int index, int, bool inStyleSheet) override {
        return Extra ? Extra(area, index, inStyleSheet) : std::string();
    }
    bool DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) override {
        return format == TDVSaveFormat::dvsfRTF && SaveItem && SaveItem(item, text);
    }
};

// A document held by an item of another one.
class TSubDoc : public TCustomDVData {
public:
    TSubDoc(TCustomDVData* parent, int itemNo) : parent_(parent), itemNo_(itemNo) {}
    TCustomDVData* GetEnclosingData() override { return parent_; }
    TCustomDVData* GetOuterEnclosingData() override { return parent_; }
    void GetParentItemPosition(TCustomDVData*& data, int& itemNo) override {
        data = parent_;
        itemNo = itemNo_;
    }

private:
    TCustomDVData* parent_;
    int itemNo_;
};

// Writes its nested document one table level deeper (as a table writes its
// cells), or, with Group, inside a group at the same level (as a note).
class THolderItem : public TDVRectItemInfo {
public:
    explicit THolderItem(TDVDocumentHooks* data = nullptr) : TDVRectItemInfo(data) { StyleNo = -70; }
    DV_ITEM_CLASS(THolderItem)
    TCustomDVData* Sub = nullptr;
    bool Group = false;

    TDVDocumentHooks* GetSubData(void*& position, int code) override {
        position = nullptr;
        return code == 0 ? Sub : nullptr;
    }
    void WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo& info) override {
        if (Sub == nullptr) return;
        const int n = Sub->ItemListCount();
        if (Group) stream.WriteString("{");
        Sub->WriteRTF(stream, "", 0, n > 0 ? Sub->ItemStartOffset(0) : 0, n - 1,
                      n > 0 ? Sub->ItemEndOffset(n - 1) : 0, false, info.Level + (Group ? 0 : 1), platform::clNone,
                      &info);
        if (Group) stream.WriteString("}");
    }
};

// The whole document, or a range of it with selectionOnly.
inline std::string WriteRtf(TCustomDVData& doc, bool selectionOnly = false, int first = -1, int firstOffs = 0,
                            int last = -1, int lastOffs = 0, bool* result = nullptr) {
    const int n = doc.ItemListCount();
    if (!selectionOnly) {
        first = 0;
        firstOffs = n > 0 ? doc.ItemStartOffset(0) : 0;
        last = n - 1;
        lastOffs = n > 0 ? doc.ItemEndOffset(n - 1) : 0;
    }
    platform::TMemoryStream ms;
    const bool ok = doc.WriteRTF(ms, "", first, firstOffs, last, lastOffs, selectionOnly, 0, platform::clNone, nullptr);
    if (result != nullptr) *result = ok;
    return ms.AsString();
}

// A marker starting a paragraph, registered in the document's marker list.
inline TDVMarkerItemInfo* InsertMarker(TCustomDVData& doc, int32_t listNo, int32_t level, bool reset = false,
                                       int32_t startFrom = 1) {
    auto m = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, level, startFrom, reset);
    m->ParaNo = 0;
    TDVMarkerItemInfo* raw = m.get();
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(m));
    return raw;
}

// The RTF read back by our reader.
struct TReadBack {
    TDVRTFReader reader;
    std::unique_ptr<rtftest::Recorder> rec;
    TDVRTFErrorCode code = rtf_err_OK;

    explicit TReadBack(const std::string& rtf) {
        rtftest::Options o;
        o.unicode = true;
        o.headerFooter = true;
        o.supportHeaderFooter = false;
        rec = std::make_unique<rtftest::Recorder>(reader, o);
        code = rtftest::Parse(reader, rtf);
    }
    // The text events as paragraphs of UTF-16 text; 8-bit text decoded
    // through the code page the reader held for it.
    std::vector<std::u16string> Paragraphs() const {
        std::vector<std::u16string> paras;
        for (const rtftest::Event& e : rec->events) {
            if (e.kind != "text" && e.kind != "utext") continue;
            if (e.destination != rtf_dest_Normal) continue;
            if (paras.empty() || e.position == rtf_ts_NewPara) paras.emplace_back();
            if (e.kind == "utext") paras.back() += e.wtext;
            else paras.back() += CopyBytesToWideString(ConvertToUnicodeText(e.codePage, e.text));
        }
        return paras;
    }
};

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// The source of list identifiers and the screen resolution, fixed for a test.
class TFixedWriterSettings {
public:
    explicit TFixedWriterSettings(uint32_t seed = 7) : random_(seed) {
        previous_ = SetDVRandomSource(&random_);
        ppi_ = DVScreenPixelsPerInchOverride;
        DVScreenPixelsPerInchOverride = 96;
    }
    ~TFixedWriterSettings() {
        SetDVRandomSource(previous_);
        DVScreenPixelsPerInchOverride = ppi_;
    }

private:
    TDVLinearRandom random_;
    TDVRandomSource* previous_ = nullptr;
    int ppi_ = 0;
};

}  // namespace rtfwrite
