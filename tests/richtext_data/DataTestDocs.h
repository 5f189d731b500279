// Documents for the document-data tests: a root that answers settings and
// events from fields and records which document answered, and nested
// documents (a cell inside a document, an in-place editor crossing to the
// document it edits).
#pragma once

#include <string>
#include <vector>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

namespace datatest {

using namespace richtext;

class TRoot : public TDVRootData {
public:
    std::string name = "root";
    std::vector<std::string> events;  // "<answering>:<event>"
    bool wordWrap = false;
    int maxLength = 0;

    bool GetWordWrap() override { return wordWrap; }
    int GetMaxLength() override { return maxLength; }
    bool DoSaveComponentToFile(platform::TDocControl*, TDVSaveFormat format, std::string& text) override {
        events.push_back(name + ":component");
        text = format == TDVSaveFormat::dvsfHTML ? "<b>ctl</b>" : "ctl";
        return true;
    }
    void DoControlAction(TDVControlAction action, int, TCustomDVItemInfo*, platform::TDocControl*) override {
        events.push_back(name + ":control" + std::to_string(static_cast<int>(action)));
    }
    std::string GetNoteText() override { return name; }
};

// A document held by item itemNo of parent, in the same control (a cell)
// or, with crossEditor, the document of an in-place editor of that cell.
class TNested : public TCustomDVData {
public:
    TNested(TCustomDVData* parent, int itemNo, bool crossEditor = false)
        : parent_(parent), itemNo_(itemNo), crossEditor_(crossEditor) {}
    bool allowsPageBreaks = false;

    TCustomDVData* GetEnclosingData() override { return crossEditor_ ? nullptr : parent_; }
    TCustomDVData* GetOuterEnclosingData() override { return parent_; }
    void GetParentItemPosition(TCustomDVData*& data, int& itemNo) override {
        data = parent_;
        itemNo = itemNo_;
    }
    bool AllowsPageBreaks() override { return allowsPageBreaks; }
    // An editor's document has a style sheet of its own control.
    TDVStyle* editorStyle = nullptr;
    TDVStyle* GetDVStyle() override {
        if (crossEditor_) return editorStyle;
        return TCustomDVData::GetDVStyle();
    }

private:
    TCustomDVData* parent_;
    int itemNo_;
    bool crossEditor_;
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
