/*
 * Gives a document held by an item its place in the surrounding document. Questions about the top
 * or outermost document are passed on through mainData_, and the sub-document answers with itself
 * when it has none. Its position is found through the label item that owns it, and the undo-list
 * methods pass the move on to each item in order. Loading and saving use the general document
 * stream routines with fixed arguments.
 */
#include "richtext/model/DVSubData.h"

#include "richtext/model/DVLabelItem.h"

namespace richtext {

TDVSubData::TDVSubData(TCustomDVItemInfo* ownerItem, TCustomDVData* mainData)
    : ownerItem_(ownerItem), mainData_(mainData) {}

// Gives null without a main document. If the main document names no outermost one, it counts as
// the outermost itself.
TCustomDVData* TDVSubData::Outermost() const {
    if (mainData_ == nullptr) return nullptr;
    TCustomDVData* outer = mainData_->GetOutermostData();
    return outer != nullptr ? outer : mainData_;
}

TCustomDVData* TDVSubData::GetTopData() {
    TCustomDVData* outer = Outermost();
    return outer != nullptr ? outer : this;
}

TCustomDVData* TDVSubData::GetOutermostData() {
    TCustomDVData* outer = Outermost();
    return outer != nullptr ? outer : this;
}

// Leaves null and -1 unless the owner is a label item whose holding document really lists it.
void TDVSubData::GetParentItemPosition(TCustomDVData*& data, int& itemNo) {
    data = nullptr;
    itemNo = -1;
    auto* label = dynamic_cast<TDVLabelItemInfo*>(ownerItem_);
    auto* holder = label != nullptr ? dynamic_cast<TCustomDVData*>(label->OwnerData) : nullptr;
    // A holder equal to this document is refused, so a caller climbing from document to document
    // cannot stay on the same one.
    if (holder == nullptr || holder == this) return;
    const int index = holder->IndexOfItem(ownerItem_);
    if (index < 0) return;
    data = holder;
    itemNo = index;
}

void TDVSubData::ItemsMovingToUndoList() {
    for (int i = 0; i < ItemListCount(); ++i) GetItem(i)->MovingToUndoList(i, this);
}

void TDVSubData::ItemsMovingFromUndoList() {
    for (int i = 0; i < ItemListCount(); ++i) GetItem(i)->MovingFromUndoList(i, this);
}

bool TDVSubData::LoadDVFFromStream(TStream& stream) { return LoadDVF(stream, nullptr, nullptr, nullptr); }

void TDVSubData::SaveDVFToStream(TStream& stream) { WriteDVF(stream, dvfsWhole, platform::clNone, nullptr, nullptr); }

}  // namespace richtext
