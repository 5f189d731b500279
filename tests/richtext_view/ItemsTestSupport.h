// Documents for the item services: links among texts on the fixed-metric
// canvas of the layout tests, a picture-like item whose inner behaviour a
// test scripts, and a beep counter installed as the UI hook.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "LayoutTestSupport.h"
#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItemGraphic.h"

namespace itemstest {

using namespace richtext;
using layouttest::Doc;

// A non-text item (a 20 x 20 picture) standing for an item that holds
// documents of its own, such as a table: what it answers is set by the test.
struct ScriptedItem : TDVGraphicItemInfo {
    explicit ScriptedItem(TDVDocumentHooks* data)
        : TDVGraphicItemInfo(data, std::make_unique<platform::TBitmap>(20, 20), 0) {}

    bool holdsDocument = false;  // answers a sub-document
    bool focusable = false;      // the keyboard-focusable query
    bool moveFocusAnswer = false;
    int innerJumps = 0;          // jumps its inner documents add
    int32_t associatedStyle = -1;
    int moveFocusCalls = 0, clearFocusCalls = 0, clearSelectionCalls = 0;
    TDVRootData inner;

    bool GetStyledBoolProperty(int code, TDVStyle& style) const override {
        if (code == 3) return focusable;
        return TDVGraphicItemInfo::GetStyledBoolProperty(code, style);
    }
    TDVDocumentHooks* GetSubData(void*& position, int code) override {
        position = nullptr;
        return holdsDocument && code == 0 ? &inner : nullptr;
    }
    bool MoveFocus(bool) override {
        ++moveFocusCalls;
        return moveFocusAnswer;
    }
    void ClearInnerFocus() override { ++clearFocusCalls; }
    void ClearInnerSelection() override { ++clearSelectionCalls; }
    int BuildJumps(int, int, int jumpNo) override { return jumpNo + innerJumps; }
    int32_t GetAssociatedTextStyleNo() const override { return associatedStyle; }
};

inline ScriptedItem* AddScripted(Doc& doc, int paraNo = 0) {
    auto item = std::make_unique<ScriptedItem>(doc.data.get());
    item->ParaNo = paraNo;
    ScriptedItem* raw = item.get();
    doc.data->AddItem("", std::move(item));
    return raw;
}

using testsupport::BeepCounter;

}  // namespace itemstest
