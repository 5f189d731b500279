// Documents for the document-data tests: a root that answers settings and
// events from fields and records which document answered, and nested
// documents (a cell inside a document, an in-place editor's document
// crossing to the cell it edits).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

namespace datatest {

using namespace richtext;

// The document that last answered each routed operation, by its name.
inline std::map<std::string, const TCustomDVData*> answeredBy;

// The data of a control: it answers its settings from fields, and its
// events and document-wide values too while it is the outermost document.
// Every answer is noted in answeredBy.
class TRoot : public TDVRootData {
public:
    std::string name = "root";
    std::vector<std::string> events;  // "<answering>:<event>"
    bool wordWrap = false;
    int maxLength = 0;
    const std::u16string* delimiters = nullptr;  // nullptr: the default ones

    // Settings of this control.
    TDVStyle* GetDVStyle() override { Answer("GetDVStyle"); return Style; }
    TDVOptions GetOptions() override { Answer("GetOptions"); return Options; }
    uint16_t GetDVFOptions() override { Answer("GetDVFOptions"); return DVFOptions; }
    uint32_t GetRTFOptions() override { Answer("GetRTFOptions"); return RTFOptions; }
    void SetDVFLoadFlags(uint8_t v) override {
        Answer("SetDVFLoadFlags");
        DVFLoadFlags = v;
    }
    const std::u16string* GetDelimiters() override { Answer("GetDelimiters"); return delimiters; }

    // Events and document-wide values: of the outermost document.
    bool GetWordWrap() override {
        if (!Outermost()) return TCustomDVData::GetWordWrap();
        Answer("GetWordWrap");
        return wordWrap;
    }
    int GetMaxLength() override {
        if (!Outermost()) return TCustomDVData::GetMaxLength();
        Answer("GetMaxLength");
        return maxLength;
    }
    std::string GetNoteText() override {
        if (!Outermost()) return TCustomDVData::GetNoteText();
        Answer("GetNoteText");
        return name;
    }
    bool GetOverwriteHTMLImages() override {
        if (!Outermost()) return TCustomDVData::GetOverwriteHTMLImages();
        Answer("GetOverwriteHTMLImages");
        return OverwriteHTMLImages;
    }
    TDVMarkerList* GetMarkerList(bool allowCreate) override {
        if (Outermost()) Answer("GetMarkerList");
        return TCustomDVData::GetMarkerList(allowCreate);
    }
    bool DoSaveComponentToFile(platform::TDocControl* control, TDVSaveFormat format, std::string& text) override {
        if (!Outermost()) return TCustomDVData::DoSaveComponentToFile(control, format, text);
        Answer("DoSaveComponentToFile");
        events.push_back(name + ":component");
        text = format == TDVSaveFormat::dvsfHTML ? "<b>ctl</b>" : "ctl";
        return true;
    }
    void DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                         platform::TDocControl* control) override {
        if (!Outermost()) return TCustomDVData::DoControlAction(action, itemNo, item, control);
        Answer("DoControlAction");
        events.push_back(name + ":control" + std::to_string(static_cast<int>(action)));
    }
    void DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info, std::string& fileName,
                      bool& doDefault) override {
        if (!Outermost()) return TCustomDVData::DoSaveImage2(graphic, info, fileName, doDefault);
        Answer("DoSaveImage2");
    }
    std::string MakeImageFileName(const std::string& path, const std::string& imagesPrefix, int& imageCounter,
                                  const std::string& ext, bool overwrite) override {
        if (Outermost()) Answer("MakeImageFileName");
        return TCustomDVData::MakeImageFileName(path, imagesPrefix, imageCounter, ext, overwrite);
    }

private:
    void Answer(const char* operation) const { answeredBy[operation] = this; }
    bool Outermost() { return GetOutermostData() == this; }
};

// A document held by item itemNo of parent in the same control (a cell).
class TNested : public TCustomDVData {
public:
    TNested(TCustomDVData* parent, int itemNo) : parent_(parent), itemNo_(itemNo) {}
    bool allowsPageBreaks = false;

    TCustomDVData* GetEnclosingData() override { return parent_; }
    TCustomDVData* GetOuterEnclosingData() override { return parent_; }
    void GetParentItemPosition(TCustomDVData*& data, int& itemNo) override {
        data = parent_;
        itemNo = itemNo_;
    }
    bool AllowsPageBreaks() override { return allowsPageBreaks; }

private:
    TCustomDVData* parent_;
    int itemNo_;
};

// The document of an in-place editor of a cell: the data of a control of its
// own (its settings are that control's) crossing to the cell it edits for
// events and document-wide values.
class TEditorDoc : public TRoot {
public:
    explicit TEditorDoc(TCustomDVData* edited) : edited_(edited) { name = "editor"; }
    TCustomDVData* GetOuterEnclosingData() override { return edited_; }

private:
    TCustomDVData* edited_;
};

// A control that is only data: the model's tests need no widgets.
class TFakeControl : public platform::TDocControl {
public:
    TFakeControl(int w, int h) : width(w), height(h) {}
    int left = 0, top = 0, width, height;
    intptr_t tag = 0;
    bool visible = true;
    void* parent = nullptr;

    std::string ClassName() const override { return "TFakeControl"; }
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetLeft(int v) override { left = v; }
    void SetTop(int v) override { top = v; }
    void SetWidth(int v) override { width = v; }
    void SetHeight(int v) override { height = v; }
    intptr_t Tag() const override { return tag; }
    void SetTag(intptr_t v) override { tag = v; }
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    void SetParentView(void* v) override { parent = v; }
    void* ParentView() const override { return parent; }
    bool IsWindowed() const override { return true; }
    bool CanFocus() const override { return true; }
    void SetFocus() override {}
    std::unique_ptr<platform::TBitmap> DrawImage() const override {
        auto b = std::make_unique<platform::TBitmap>(width, height);
        b->Canvas().Brush().Color = platform::clRed;
        b->Canvas().FillRect(platform::TRect(0, 0, width, height));
        return b;
    }
};

// A style sheet with three text styles, and list styles:
// 0: decimal levels "%0:s." and "%0:s.%1:s." with level reset on level 1;
// 1: the same without level reset; 2: one Symbol-font bullet level.
inline void SetUpStyle(TDVStyle& style) {
    while (style.TextStyles().Count() < 3) style.TextStyles().Add();
    for (int l = 0; l < 2; ++l) {
        TDVListInfo& list = style.ListStyles().Add();
        TDVListLevel& a = list.Levels.Add();
        a.ListType = TDVListType::dvlstDecimal;
        a.FormatString = "%0:s.";
        a.Options = dvloLevelReset;
        TDVListLevel& b = list.Levels.Add();
        b.ListType = TDVListType::dvlstDecimal;
        b.FormatString = "%0:s.%1:s.";
        b.Options = l == 0 ? uint32_t{dvloLevelReset} : uint32_t{0};
    }
    TDVListInfo& bullets = style.ListStyles().Add();
    TDVListLevel& b = bullets.Levels.Add();
    b.ListType = TDVListType::dvlstBullet;
    b.FormatString = "\xB7";
    b.Font().Name = "Symbol";
}

}  // namespace datatest
