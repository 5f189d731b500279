// Documents held by an item rather than by a control (the documents of
// notes). They keep no settings: every setting, style sheet and event is
// that of the outermost document the holding item lives in.
#pragma once

#include "richtext/model/CDVData.h"

namespace richtext {

class TDVSubData : public TCustomDVData {
public:
    // State flags of a new sub-document.
    static constexpr uint16_t kInitialStateFlags = 0x0412;

    TDVSubData(TCustomDVItemInfo* ownerItem, TCustomDVData* mainData);

    TCustomDVItemInfo* OwnerItem() const { return ownerItem_; }
    // Another item takes the document over (a footnote turned endnote).
    void SetOwnerItem(TCustomDVItemInfo* item) { ownerItem_ = item; }
    TCustomDVData* MainData() const { return mainData_; }
    // The document the owner item now lives in (its outermost data is asked).
    void SetMainData(TCustomDVData* data) { mainData_ = data; }

    TCustomDVData* GetEnclosingData() override { return Outermost(); }
    TCustomDVData* GetOuterEnclosingData() override { return Outermost(); }
    TCustomDVData* GetTopData() override;
    TCustomDVData* GetOutermostData() override;
    uint16_t GetStateFlags() override { return stateFlags_; }
    void SetStateFlags(uint16_t value) override { stateFlags_ = value; }
    // The document that holds the owner item and the item's index there.
    void GetParentItemPosition(TCustomDVData*& data, int& itemNo) override;
    void DoControlAction(TDVControlAction, int, TCustomDVItemInfo*, platform::TDocControl*) override {}

    void ItemsMovingToUndoList();
    void ItemsMovingFromUndoList();
    // Clears the document and reads the stream into it.
    bool LoadDVFFromStream(TStream& stream);
    // The whole document without colour, background or layout.
    void SaveDVFToStream(TStream& stream);

private:
    TCustomDVData* Outermost() const;

    uint16_t stateFlags_ = kInitialStateFlags;
    TCustomDVItemInfo* ownerItem_;
    TCustomDVData* mainData_;
};

}  // namespace richtext
