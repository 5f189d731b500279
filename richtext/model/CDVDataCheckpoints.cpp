// Document data: checkpoints linked to items, numbered and unlinked, and
// the layout a document takes from its saved description.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "richtext/model/CDVDataImpl.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

using namespace cdvdata;

// ---------------------------------------------------------------------------
// Checkpoints

void TCustomDVData::RenumberCheckpoints() {
    // Inserting and deleting items shifts their positions, so the stored numbers are refreshed
    // from the list before use. The scan ends once cpCount_ checkpoints are found, so that count
    // must be right.
    int found = 0;
    for (int i = 0; i < ItemListCount() && found < cpCount_; ++i)
        if (TDVCPInfo* cp = (*items_)[static_cast<size_t>(i)].Item->Checkpoint.get()) {
            cp->ItemNo = i;
            ++found;
        }
}

// The chain runs in item order, so the last match is the nearest. The test is strict: with
// checkpoints on items 2, 5 and 9, asking for 5 gives the one on 2.
TDVCPInfo* TCustomDVData::FindCheckpointBefore(int itemNo) {
    RenumberCheckpoints();
    TDVCPInfo* result = nullptr;
    for (TDVCPInfo* cp = firstCP_; cp != nullptr; cp = cp->Next)
        if (cp->ItemNo < itemNo) result = cp;
    return result;
}

// Inserts into the doubly linked chain so that it stays in item order. The chain does not own the
// checkpoint; its item does.
void TCustomDVData::LinkCheckpoint(TDVCPInfo* cp, int itemNo) {
    if (cp == nullptr || itemNo < 0) return;
    RenumberCheckpoints();
    cp->ItemNo = itemNo;
    TDVCPInfo* after = nullptr;
    for (TDVCPInfo* c = firstCP_; c != nullptr; c = c->Next)
        if (c != cp && c->ItemNo < itemNo) after = c;
    cp->Prev = after;
    // With no earlier checkpoint the new one goes in front of the old first.
    cp->Next = after != nullptr ? after->Next : firstCP_;
    if (cp->Next != nullptr) cp->Next->Prev = cp;
    else lastCP_ = cp;
    if (after != nullptr) after->Next = cp;
    else firstCP_ = cp;
}

void TCustomDVData::AddItemCheckpoint(int itemNo, std::unique_ptr<TDVCPInfo> cp) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    // An item keeps the checkpoint it has, and the new one is dropped.
    if (!cp || item->Checkpoint) return;
    cp->ItemInfo = item;
    TDVCPInfo* raw = cp.get();
    item->Checkpoint = std::move(cp);
    // Counted first: the renumbering inside the linking stops after as many
    // checkpoints as the count, and must reach every one.
    ++cpCount_;
    LinkCheckpoint(raw, itemNo);
}

// Takes the checkpoint out of the chain without freeing it.
void TCustomDVData::UnlinkCheckpoint(TDVCPInfo* cp, bool decreaseCount) {
    if (cp == nullptr) return;
    // The first and last pointers move only if they point to this checkpoint, so one that was
    // never linked leaves the chain intact.
    if (cp->Prev != nullptr) cp->Prev->Next = cp->Next;
    else if (firstCP_ == cp) firstCP_ = cp->Next;
    if (cp->Next != nullptr) cp->Next->Prev = cp->Prev;
    else if (lastCP_ == cp) lastCP_ = cp->Prev;
    cp->Next = cp->Prev = nullptr;
    cp->ItemInfo = nullptr;
    if (decreaseCount && cpCount_ > 0) --cpCount_;
}

// Takes over only the paragraph state at both ends; margins and widths are not read here. Without
// a paragraph begun earlier, the marker fields go back to -1, as in Clear.
void TCustomDVData::ApplyLayoutInfo(const TDVLayoutInfo& layout) {
    if (layout.StartsMidParagraph != 0) {
        Flags |= dvdfStartsMidParagraph;
        StartMarkerListNo = layout.StartMarkerListNo;
        StartMarkerLevel = layout.StartMarkerLevel;
    } else {
        Flags &= static_cast<uint8_t>(~dvdfStartsMidParagraph);
        StartMarkerListNo = StartMarkerLevel = -1;
    }
    if (layout.EndsMidParagraph != 0) Flags |= dvdfEndsMidParagraph;
    else Flags &= static_cast<uint8_t>(~dvdfEndsMidParagraph);
}

}  // namespace richtext
