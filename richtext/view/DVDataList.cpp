/*
 * Connects a nested document to its surroundings: flags and parent come from the list holding it,
 * while cursor and rectangle requests go straight to the top document.
 */
#include "richtext/view/DVDataList.h"

namespace richtext {

TDVItemFormattedData::TDVItemFormattedData(TDVDataList* dataList) : dataList_(dataList) {}

uint16_t TDVItemFormattedData::GetStateFlags() {
    return dataList_ != nullptr ? dataList_->StateFlags : TDVDataList::kInitialStateFlags;
}

void TDVItemFormattedData::SetStateFlags(uint16_t) { throw EDocViewError(dverr::NotSupportedInItemData); }

TCustomDVData* TDVItemFormattedData::GetEnclosingData() {
    return dataList_ != nullptr ? dataList_->GetOwnerDVData() : nullptr;
}

TCustomDVData* TDVItemFormattedData::GetOuterEnclosingData() {
    return dataList_ != nullptr ? dataList_->GetOwnerDVData() : nullptr;
}

int16_t TDVItemFormattedData::GetControlCursor() {
    TCustomDVData* top = GetTopData();
    // Without a list the document is its own top, and forwarding would call this method again
    // without end.
    if (top == this) return 0;
    auto* f = dynamic_cast<TCustomDVFormattedData*>(top);
    return f != nullptr ? f->GetControlCursor() : 0;
}

void TDVItemFormattedData::ShowRectangle(int x, int y, int width, int height) {
    TCustomDVData* top = GetTopData();
    if (top == this) return;
    auto* f = dynamic_cast<TCustomDVFormattedData*>(top);
    if (f == nullptr) return;
    int ox = 0, oy = 0;
    GetOrigin(ox, oy);
    // Width and height pass unchanged; the sums are 64-bit so they cannot overflow before
    // SatCoord: x 10 with origin 200 gives 210.
    f->ShowRectangle(SatCoord(int64_t{x} + ox), SatCoord(int64_t{y} + oy), width, height);
}

}  // namespace richtext
