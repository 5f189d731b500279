// Documents that live inside an item of another document (above all the
// cells of a table) and the lists that hold them (a table row). Such a
// document has no control of its own: everything document-wide (options,
// styles, events, scrolling, the cursor) is asked of the document that holds
// the list, reached through the list's owner.
#pragma once

#include <cstdint>

#include "richtext/view/CDVFData.h"

namespace richtext {

class TDVDataList;

namespace dverr {
inline constexpr const char* NotSupportedInItemData = "This method is not supported for TDVItemFormattedData";
}

class TDVItemFormattedData : public TCustomDVFormattedData {
public:
    explicit TDVItemFormattedData(TDVDataList* dataList);

    // The list that holds this document (a cell's row); nullptr once taken out.
    TDVDataList* DataList() const { return dataList_; }
    void SetDataList(TDVDataList* list) { dataList_ = list; }

    // The list's flags word; setting it is refused.
    uint16_t GetStateFlags() override;
    void SetStateFlags(uint16_t value) override;
    // Both ways up lead to the list's owner; without one the document is its
    // own top and outermost data and answers neutral settings.
    TCustomDVData* GetEnclosingData() override;
    TCustomDVData* GetOuterEnclosingData() override;

    int GetHScrollMax() override { return 0; }
    int GetVScrollMax() override { return 0; }
    int GetLeftMargin() override { return 0; }
    int GetRightMargin() override { return 0; }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    int GetMinTextWidth() override { return 0; }
    int GetMaxTextWidth() override { return 0; }
    // The holder of the document gives it its area (a table its cells').
    int GetAreaWidth() override { return 0; }
    int GetAreaHeight() override { return 0; }
    void SetDocumentSize(int, int) override {}
    void UpdateVScrollBar() override {}
    void ScrollToY(int) override {}
    void ScrollToX(int) override {}
    int GetVSmallStep() override { return 0; }
    TDVBackground* GetBackground() override { return nullptr; }

    bool HasOnDVMouseUp() override { return false; }
    bool HasOnDVMouseDown() override { return false; }
    bool HasOnDVRightClick() override { return false; }
    bool HasOnJump() override { return false; }
    bool HasOnDVDblClick() override { return false; }
    bool HasOnCheckpointVisible() override { return false; }
    void DoDVMouseUp(int, int, int, int, int) override {}
    void DoDVMouseDown(int, int, int, int, int) override {}
    void DoDVRightClick(const std::string&, int, int, int) override {}
    void DoJump(int32_t) override {}
    void DoDVMouseMove(int) override {}
    void DoDVDblClick(const std::string&, int) override {}
    void DoSelect() override {}
    void DoCheckpointVisible(TDVCPInfo*) override {}
    // The top data's cursor.
    int16_t GetControlCursor() override;
    // Forwarded to the top data, moved by this document's origin.
    void ShowRectangle(int x, int y, int width, int height) override;
    int GetFirstVisibleItemNo() override { return 0; }
    int GetLastVisibleItemNo() override { return ItemListCount() - 1; }

private:
    TDVDataList* dataList_;
};

// An owning list of nested documents with the flags word they share.
class TDVDataList : public TDVList<TDVItemFormattedData> {
public:
    // The flags word of a new list (the start value of sub-documents).
    static constexpr uint16_t kInitialStateFlags = 0x0412;

    TDVDataList() = default;

    uint16_t StateFlags = kInitialStateFlags;

    // The document data that owns the list; none here.
    virtual TCustomDVData* GetOwnerDVData() { return nullptr; }
};

}  // namespace richtext
