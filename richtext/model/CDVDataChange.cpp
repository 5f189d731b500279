// Document data: inserting, deleting and merging items, with the markers
// of lists found, registered and released on the way.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "richtext/model/CDVDataImpl.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace cdvdata;

// ---------------------------------------------------------------------------
// Changing and removing

bool TCustomDVData::InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                                 TInsertMode /*mode*/) {
    if (!item) return false;
    // An index outside the list moves to the nearest end: with 3 items, 10 becomes 3 and appends,
    // and -1 becomes 0.
    index = std::clamp(index, 0, ItemListCount());
    std::string t = text;
    // The item gets the copy t, and what t holds after this call is what the list stores.
    item->Inserting(this, t, false);
    // The entry takes over ownership below, so a plain pointer is kept for the calls that follow
    // the move.
    TCustomDVItemInfo* raw = item.get();
    items_->insert(items_->begin() + index, TDVItemEntry{std::move(t), std::move(item)});
    NoteItemsChanged();
    raw->Inserted(this, index);
    // Registering waits until the item stands in the list, because the search for the previous
    // marker runs backwards from its index.
    if (auto* marker = dynamic_cast<TDVMarkerItemInfo*>(raw)) RegisterMarker(index, marker);
    if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(raw)) RegisterSeqItem(index, seq);
    RegisterNumberedIn(raw, 0);
    return true;
}

// Searches backwards from the item before beforeItemNo, going down into sub-documents by calling
// itself. Nesting deeper than kMaxNesting is not searched, and null means that nothing was found.
TDVMarkerItemInfo* TCustomDVData::LastMarkerIn(TCustomDVData* data, int beforeItemNo, int depth) {
    if (data == nullptr || depth > kMaxNesting) return nullptr;
    // The bound is exclusive and may exceed the count: 5 in a document of 3 items starts at item
    // 2, and 0 searches nothing.
    for (int i = std::min(beforeItemNo, data->ItemListCount()) - 1; i >= 0; --i) {
        TCustomDVItemInfo* item = data->GetItem(i);
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item)) return m;
        // The last marker of the item's sub-documents, the last one first.
        const std::vector<TCustomDVData*> subs = SubDocumentsOf(item);
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (TDVMarkerItemInfo* m = LastMarkerIn(*it, (*it)->ItemListCount(), depth + 1)) return m;
    }
    return nullptr;
}

// Looks for the nearest marker earlier in reading order: first among this document's own items,
// then in the earlier sub-documents of the item that holds it, then in the parent before that
// item, and so on upwards.
TDVMarkerItemInfo* TCustomDVData::FindPreviousMarker(int itemNo, int depth) {
    if (TDVMarkerItemInfo* m = LastMarkerIn(this, itemNo, depth)) return m;
    TCustomDVData* parent = nullptr;
    int parentItem = -1;
    GetParentItemPosition(parent, parentItem);
    // A document that is its own parent would make the climb endless, and the depth limit stops
    // longer loops.
    if (parent == nullptr || parent == this || depth > kMaxNesting) return nullptr;
    // The cells before this one come before it.
    if (TDVMarkerItemInfo* m = FindInEarlierSiblings<TDVMarkerItemInfo>(
            parent, parentItem, this,
            [&](TCustomDVData* sibling) { return LastMarkerIn(sibling, sibling->ItemListCount(), depth + 1); }))
        return m;
    // The bound is exclusive here too, so the parent item, whose earlier cells were just searched,
    // is not entered again.
    return parent->FindPreviousMarker(parentItem, depth + 1);
}

// Puts the marker into the list at its place in reading order, found by FindPreviousMarker, then
// counts again.
void TCustomDVData::RegisterMarker(int itemNo, TDVMarkerItemInfo* marker) {
    TDVMarkerList* list = GetMarkerList(true);
    // A marker already in this list stays where it is, so registering twice adds no second entry.
    if (list == nullptr || marker->RegisteredList() == list) return;
    list->InsertAfter(marker, FindPreviousMarker(itemNo, 0));
    // A new marker shifts the numbers after it, so counting restarts at its own index and is
    // limited to its list number.
    if (TDVStyle* style = GetDVStyle()) list->RecalcCountersOfList(marker->IndexInList, marker->ListNo, *style);
}

void TCustomDVData::UnregisterMarker(TDVMarkerItemInfo* marker) {
    TDVMarkerList* list = marker->RegisteredList();
    if (list == nullptr) return;
    list->Remove(marker, GetDVStyle());
    // The list can belong to another document, so it is destroyed only when it is both empty and
    // this document's own.
    if (list->Count() == 0 && list == GetMarkerList(false)) DestroyMarkerList();
}

// Collects just the markers standing directly in these items; those inside sub-documents are not
// gathered here.
void TCustomDVData::ReleaseMarkers(const TDVItemList& items) {
    std::vector<TDVMarkerItemInfo*> markers;
    for (const TDVItemEntry& e : items)
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(e.Item.get())) markers.push_back(m);
    ReleaseMarkers(markers);
}

void TCustomDVData::ReleaseMarkers(const std::vector<TDVMarkerItemInfo*>& markers) {
    // Per list left: where the first marker went and the list numbers to
    // count again from there.
    // Markers leave their list in one pass per list, so that releasing many
    // costs what the list holds, not that times the markers.
    struct TLeft {
        TDVMarkerList* List;
        int From;
        std::vector<int32_t> ListNos;
        std::vector<TDVMarkerItemInfo*> Gone;
    };
    std::vector<TLeft> left;
    for (TDVMarkerItemInfo* m : markers) {
        if (m == nullptr || m->RegisteredList() == nullptr) continue;
        TDVMarkerList* list = m->RegisteredList();
        // An index of -1 becomes 0, which means counting again from the start of the list.
        const int index = std::max(0, m->GetIndexInList(list));
        auto it = std::find_if(left.begin(), left.end(), [&](const TLeft& l) { return l.List == list; });
        if (it == left.end()) it = left.insert(left.end(), TLeft{list, index, {}, {}});
        // Keeps the lowest index that loses a marker. If 4, 2 and 7 go, From is 2: entries 0 and 1
        // keep their places, and counting resumes at whatever then stands at 2.
        it->From = std::min(it->From, index);
        it->Gone.push_back(m);
        // Several markers may share a list number, which needs only one recount.
        if (std::find(it->ListNos.begin(), it->ListNos.end(), m->ListNo) == it->ListNos.end())
            it->ListNos.push_back(m->ListNo);
    }
    if (left.empty()) return;
    // The indexes above were read while the lists were still whole, so removal starts only after
    // the grouping is complete.
    for (TLeft& l : left) l.List->RemoveMany(l.Gone);
    TDVStyle* style = GetDVStyle();
    TDVMarkerList* own = GetMarkerList(false);
    for (const TLeft& l : left) {
        if (l.List->Count() == 0) {
            if (l.List == own) DestroyMarkerList();
        } else if (style != nullptr) {
            for (const int32_t listNo : l.ListNos) l.List->RecalcCountersOfList(l.From, listNo, *style);
        }
    }
}

// Leaves an entry without an item in the list. The caller must erase that entry or clear the list
// afterwards, as DeleteItems, Clear and MergeItems do.
void TCustomDVData::DestroyItem(int itemNo) {
    TDVItemEntry& e = (*items_)[static_cast<size_t>(itemNo)];
    // The removal is announced while the item and its text are both still there.
    DoItemAction(TDVItemAction::dviaRemoving, e.Item.get(), e.Text);
    FreeItem(std::move(e.Item));
}

// Takes the item out of the structures that point to it before deleting it, since they hold plain
// pointers.
void TCustomDVData::FreeItem(std::unique_ptr<TCustomDVItemInfo> item) {
    if (!item) return;
    if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item.get())) UnregisterMarker(m);
    if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(item.get())) UnregisterSeqItem(seq);
    if (item->Checkpoint) {
        // Unlinking writes to the checkpoint and its neighbours, so it must come before the reset
        // that frees it.
        UnlinkCheckpoint(item->Checkpoint.get(), true);
        item->Checkpoint.reset();
    }
    item.reset();
}

// Does nothing on a shared list or a start outside the list, and shortens a count that runs past
// the end: first 3 and count 10 in 5 items deletes 2.
void TCustomDVData::DeleteItems(int firstItemNo, int count) {
    if (IsItemListShared() || firstItemNo < 0 || count <= 0 || firstItemNo >= ItemListCount()) return;
    count = std::min(count, ItemListCount() - firstItemNo);
    const TDVNumberingHold hold(*this);
    // Items are destroyed in place and the entries erased together afterwards, so the indexes hold
    // still during the loop.
    for (int i = firstItemNo; i < firstItemNo + count; ++i) DestroyItem(i);
    items_->erase(items_->begin() + firstItemNo, items_->begin() + firstItemNo + count);
    NoteItemsChanged();
}

void TCustomDVData::Clear() {
    const uint8_t oldFlags = Flags;
    Flags |= dvdfClearing;
    Flags &= static_cast<uint8_t>(~(dvdfStartsMidParagraph | dvdfEndsMidParagraph));
    StartMarkerListNo = -1;
    StartMarkerLevel = -1;
    // Shared items belong to another document and are left alone; only this document's own state
    // is reset.
    if (!IsItemListShared()) {
        // The markers leave together, and the markers of other documents
        // in the same list are counted once afterwards; so do the notes
        // and other sequence items, those of tables and notes inside too.
        const TDVNumberingHold hold(*this);
        ReleaseMarkers(*items_);
        for (int i = 0; i < ItemListCount(); ++i) DestroyItem(i);
        items_->clear();
        NoteItemsChanged();
    }
    notAddedCP_.reset();
    // The items owned their checkpoints and freed them above, so here only the chain's ends are
    // emptied.
    firstCP_ = lastCP_ = nullptr;
    cpCount_ = 0;
    if (platform::TStringList* lines = GetPropertyLines()) lines->Clear();
    // Puts the clearing bit back as it was on entry, so a call made while it was already set does
    // not switch it off.
    Flags = static_cast<uint8_t>((Flags & ~dvdfClearing) | (oldFlags & dvdfClearing));
}

// Clearing comes first, while items_ still points to the old list. Afterwards both documents use
// one list through a plain pointer, so its owner must outlive the sharing.
void TCustomDVData::ShareItemsFrom(TCustomDVData& source) {
    Clear();
    items_ = source.items_;
}

void TCustomDVData::ShareItemsFromNew(TCustomDVData& source) {
    // A document that holds items, or shares them, is cleared as ever.
    if (IsItemListShared() || ItemListCount() > 0) Clear();
    items_ = source.items_;
}

void TCustomDVData::StopSharingItems() {
    if (!IsItemListShared()) return;
    // The pointer returns to the own list before Clear, which would otherwise see a shared list
    // and skip the items.
    items_ = &ownItems_;
    Clear();
}

// Tells whether the item and the one after it can become one without losing anything that sets
// them apart. With ignoreContinues the paragraph test is left out.
bool TCustomDVData::CanMergeItems(int itemNo1, bool ignoreContinues) const {
    if (itemNo1 < 0 || itemNo1 + 1 >= ItemListCount()) return false;
    const TDVItemEntry& a = (*items_)[static_cast<size_t>(itemNo1)];
    const TDVItemEntry& b = (*items_)[static_cast<size_t>(itemNo1) + 1];
    if (!IsTextItem(a.Item.get()) || !IsTextItem(b.Item.get())) return false;
    // Never across a paragraph or line start, and never dropping a checkpoint.
    if (!ignoreContinues && !b.Item->GetContinuesPara()) return false;
    if (b.Item->Checkpoint) return false;
    // Two text items merge freely when one is empty, whatever their styles, tags or hints.
    if (a.Text.empty() || b.Text.empty()) return true;
    if (a.Item->StyleNo != b.Item->StyleNo) return false;
    // Code page bytes and two-byte Unicode text cannot stand in one string.
    if ((a.Item->ItemOptions & dvioUnicodeText) != (b.Item->ItemOptions & dvioUnicodeText)) return false;
    if (a.Item->Hint != b.Item->Hint || !(a.Item->Tag == b.Item->Tag)) return false;
    if (TDVStyle* style = const_cast<TCustomDVData*>(this)->GetDVStyle()) {
        const int32_t s = ItemStyleNo(itemNo1);
        if (s >= 0 && s < style->TextStyles().Count()) {
            const auto& font = static_cast<TFontInfo&>(style->TextStyles().Item(s));
            if (font.Protection & (dvprModifyProtect | dvprConcateProtect)) return false;
        }
    }
    return true;
}

// Expects a pair that CanMergeItems accepted; the indexes are not checked here.
void TCustomDVData::MergeItems(int itemNo1) {
    TDVItemEntry& a = (*items_)[static_cast<size_t>(itemNo1)];
    TDVItemEntry& b = (*items_)[static_cast<size_t>(itemNo1) + 1];
    // An empty first item takes the style and Unicode bit of the second, so that the text appended
    // next is read in its own encoding.
    if (a.Text.empty()) {
        a.Item->StyleNo = b.Item->StyleNo;
        a.Item->ItemOptions = static_cast<uint8_t>((a.Item->ItemOptions & ~dvioUnicodeText) |
                                                   (b.Item->ItemOptions & dvioUnicodeText));
    }
    if (!b.Text.empty() && (a.Item->ItemOptions & dvioUnicodeText) == (b.Item->ItemOptions & dvioUnicodeText))
        a.Text += b.Text;
    DestroyItem(itemNo1 + 1);
    items_->erase(items_->begin() + itemNo1 + 1);
    NoteItemsChanged();
}

void TCustomDVData::MergeItemsInRange(int first, int last) {
    if (ItemListCount() == 0) return;
    ClampItemNo(first);
    ClampItemNo(last);
    // Goes from the end so that erasing an item does not move pairs still to be tested: for 0 to 3
    // the pairs are 2-3, 1-2, 0-1.
    for (int i = last; i > first; --i)
        if (CanMergeItems(i - 1, false)) MergeItems(i - 1);
    // Merging may have shortened the list, so the end is limited again.
    MergeItemsInSubData(first, std::min(last, ItemListCount() - 1));
}

// Calls MergeItemsInRange on the sub-documents, which comes back here for theirs, until no deeper
// ones remain.
void TCustomDVData::MergeItemsInSubData(int first, int last) {
    for (int i = std::max(0, first); i <= last && i < ItemListCount(); ++i) {
        for (TCustomDVData* d : SubDocumentsOf(GetItem(i), this)) d->MergeItemsInRange(0, d->ItemListCount() - 1);
    }
}

}  // namespace richtext
