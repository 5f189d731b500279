#include "richtext/edit/DVUndo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"

namespace richtext {

namespace {

[[noreturn]] void UndoError() { throw EDocViewError(dverr::UndoError); }

}  // namespace

TDVEditDVData* TDVUndoInfo::GetDVData() const { return List != nullptr ? List->DVData : nullptr; }

bool MinWidthChangeNeedsFullFormat(int itemNo, int oldMinWidth, TDVEditDVData& data) {
    const int now = data.ParaMinWidthOf(itemNo);
    if (now == oldMinWidth) return false;
    const int doc = data.DocMinWidth();
    if (oldMinWidth < doc && doc >= now) return false;
    return true;
}

void FreeUndoItem(std::unique_ptr<TCustomDVItemInfo> item, TDVEditDVData* data) {
    if (!item) return;
    if (data != nullptr && !data->IsDestroying()) {
        std::string empty;
        data->DoItemAction(TDVItemAction::dviaRemoving, item.get(), empty);
    }
    item->Checkpoint.reset();
    item.reset();
}

// ---------------------------------------------------------------------------
// Records

void TDVUndoItemNoInfo::SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData&) {
    if (ItemNo < 0) return;
    startItemNo = ItemNo;
    endItemNo = LastAffectedItemNo >= 0 ? LastAffectedItemNo : ItemNo;
}

void TDVUndoReformateRange::Undo(TDVEditDVData& data) {
    data.Do_ReformateRange(ItemNo, LastAffectedItemNo, ReformatOutermost);
}

void TDVUndoResizeInfo::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_Resize(ItemNo, Width, false, Height);
}

bool TDVUndoResizeInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

void TDVUndoChangeTextInfo::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_ChangeText(ItemNo, S);
}

bool TDVUndoChangeTextInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

void TDVUndoDeleteSubstringInfo::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_InsertSubstring(ItemNo, Offs, S);
}

bool TDVUndoDeleteSubstringInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

void TDVRedoTypingInfo::Undo(TDVEditDVData& data) {
    data.CheckTextItem(ItemNo);
    const bool unicode = (data.GetItem(ItemNo)->ItemOptions & dvioUnicodeText) != 0;
    const size_t bpc = unicode ? 2 : 1;
    if (S.empty() || S.size() % bpc != 0 || unicode != Unicode) UndoError();
    const int n = static_cast<int>(S.size() / bpc);
    const int at = Offs - n;
    data.CheckCaretOffs(ItemNo, at);
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    std::string text = data.GetItemRawText(ItemNo);
    text.insert(static_cast<size_t>(at - 1) * bpc, S.substr(S.size() - bpc));
    S.resize(S.size() - bpc);
    data.DoItemAction(TDVItemAction::dviaTextModifying, data.GetItem(ItemNo), text);
    data.SetItemRawText(ItemNo, std::move(text));
    data.UndoList().AddTyping(ItemNo, at, unicode);
}

bool TDVRedoTypingInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

TDVUndoItemInfo::~TDVUndoItemInfo() { FreeUndoItem(std::move(Item), GetDVData()); }

void TDVUndoDeleteItemInfo::Undo(TDVEditDVData& data) {
    if (!Item || ItemNo < 0 || ItemNo > data.ItemListCount()) UndoError();
    // The record is spent once its item is back: the text goes with it.
    std::string s = std::move(S);
    bool fr = false;
    data.Do_InsertItem(ItemNo, s, std::move(Item), true, fr);
    FullReformat = fr;
}

bool TDVUndoDeleteItemInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return FullReformat || data.ParaMinWidthOf(ItemNo) > data.DocMinWidth();
}

TDVUndoStringItemListInfo::~TDVUndoStringItemListInfo() {
    TDVEditDVData* data = GetDVData();
    for (TDVItemEntry& e : Items) FreeUndoItem(std::move(e.Item), data);
}

void TDVUndoItemRangeInfo::SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData&) {
    startItemNo = StartItemNo;
    endItemNo = LastAffectedItemNo >= 0 ? LastAffectedItemNo : StartItemNo + static_cast<int>(Items.size());
}

void TDVUndoDeleteItemsInfo::Undo(TDVEditDVData& data) {
    LastItemNo = StartItemNo + static_cast<int>(Items.size()) - 1;
    bool fr = false;
    data.Do_InsertItems(StartItemNo, Items, fr, true);
    FullReformat = fr;
}

bool TDVUndoDeleteItemsInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return FullReformat || data.RangeMinWidthOf(StartItemNo, LastItemNo) > data.DocMinWidth();
}

void TDVUndoParaListInfo::Undo(TDVEditDVData& data) {
    bool fr = false;
    data.Do_ParaList(FirstItemNo, List, fr);
    FullReformat = fr;
}

void TDVUndoParaListInfo::SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData&) {
    startItemNo = FirstItemNo;
    endItemNo = FirstItemNo + List.Count();
}

void TDVUndoStyleNoInfo::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_StyleNo(ItemNo, StyleNo);
}

bool TDVUndoStyleNoInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

void TDVUndoAssociatedTextStyleNoInfo::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_AssociatedTextStyleNo(ItemNo, StyleNo);
}

void TDVUndoNewLineInfo::Undo(TDVEditDVData& data) {
    bool fr = false;
    // No paragraph style: the styles Do_NewLine changed have come back
    // through their own records, and giving the item's old style to the
    // whole paragraph (or, rejoining, the style of the paragraph before)
    // would overwrite them (or change styles that joining at the first item
    // never touched).
    data.Do_NewLine(ItemNo, OldContinuesPara, fr, -1, false);
    FullReformat = fr;
}

void TDVUndoBRInfo::Undo(TDVEditDVData& data) {
    bool fr = false;
    data.Do_BR(ItemNo, OldBR, fr);
}

void TDVUndoPageBreakInfo::Undo(TDVEditDVData& data) { data.Do_ItemPageBreak(ItemNo, OldPageBreak); }

void TDVUndoExtraIntProperty::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_ExtraIntProperty(ItemNo, Prop, OldValue);
}

bool TDVUndoExtraIntProperty::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

void TDVUndoExtraStrProperty::Undo(TDVEditDVData& data) { data.Do_ExtraStrProperty(ItemNo, Prop, OldValue); }

void TDVUndoInsertSubstringInfo::Undo(TDVEditDVData& data) {
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    data.Do_DeleteSubstring(ItemNo, Offs, Length);
}

bool TDVUndoInsertSubstringInfo::RequiresFullReformatAfter(TDVEditDVData& data) {
    return MinWidthChangeNeedsFullFormat(ItemNo, OldMinWidth, data);
}

void TDVUndoTypingInfo::Undo(TDVEditDVData& data) {
    data.CheckTextItem(ItemNo);
    const bool unicode = (data.GetItem(ItemNo)->ItemOptions & dvioUnicodeText) != 0;
    if (Length <= 0 || unicode != Unicode) UndoError();
    const int at = Offs + Length - 1;
    data.CheckCaretOffs(ItemNo, at);
    if (at > data.ItemLength(ItemNo)) UndoError();
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    const size_t bpc = unicode ? 2 : 1;
    std::string text = data.GetItemRawText(ItemNo);
    const std::string removed = text.substr(static_cast<size_t>(at - 1) * bpc, bpc);
    text.erase(static_cast<size_t>(at - 1) * bpc, bpc);
    --Length;
    data.DoItemAction(TDVItemAction::dviaTextModifying, data.GetItem(ItemNo), text);
    data.SetItemRawText(ItemNo, std::move(text));
    data.RedoList().AddRedoTyping(removed, ItemNo, Offs + Length + 1);
}

void TDVUndoInsertItemsInfo::Undo(TDVEditDVData& data) {
    bool fr = false;
    data.Do_DeleteItems(ItemNo, ItemNo + Count - 1, fr);
    FullReformat = fr;
}

bool TDVUndoInsertItemsInfo::RequiresFullReformatBefore(TDVEditDVData& data) {
    return data.RangeMinWidthOf(ItemNo, ItemNo + Count - 1) >= data.DocMinWidth();
}

void TDVUndoInsertItemInfo::Undo(TDVEditDVData& data) {
    bool fr = false;
    data.Do_DeleteItem(ItemNo, fr);
    FullReformat = fr;
}

bool TDVUndoInsertItemInfo::RequiresFullReformatBefore(TDVEditDVData& data) {
    return data.ParaMinWidthOf(ItemNo) >= data.DocMinWidth();
}

void TDVUndoTagInfo::Undo(TDVEditDVData& data) { data.Do_Tag(ItemNo, OldTag, false); }

void TDVUndoAddCPInfo::Undo(TDVEditDVData& data) { data.Do_DeleteCP(ItemNo); }

void TDVUndoDeleteCPInfo::Undo(TDVEditDVData& data) {
    if (!Checkpoint) UndoError();
    data.Do_AddCP(ItemNo, std::move(Checkpoint));
}

bool TDVUndoModifyItemProps::RequiresFullReformatBefore(TDVEditDVData& data) {
    if (!(AffectsWidth && RequiresReformat)) return false;
    OldMinWidth = data.ParaMinWidthOf(ItemNo);
    return OldMinWidth >= data.DocMinWidth();
}

bool TDVUndoModifyItemProps::RequiresFullReformatAfter(TDVEditDVData& data) {
    if (!(AffectsWidth && RequiresReformat)) return false;
    const int now = data.ParaMinWidthOf(ItemNo);
    return now != OldMinWidth && now > data.DocMinWidth();
}

void TDVUndoModifyItemTerminator::Undo(TDVEditDVData& data) { data.Do_ModifyItemTerminator(ItemNo, !Opening); }

void TDVUndoModifyItemIntProperty::Undo(TDVEditDVData& data) {
    if (TDVUndoModifyItemProps* r = data.Do_ModifyItemIntProperty(ItemNo, SubObject, GetOppositeClass(), AffectsWidth,
                                                                  RequiresReformat, OldValue, PropName))
        SetOppositeUndoInfoProps(r);
}

void TDVUndoModifyItemStrProperty::Undo(TDVEditDVData& data) {
    if (TDVUndoModifyItemProps* r = data.Do_ModifyItemStrProperty(ItemNo, SubObject, GetOppositeClass(), OldValue,
                                                                  PropName))
        SetOppositeUndoInfoProps(r);
}

void TDVUndoModifyItemIntProperties::Undo(TDVEditDVData& data) {
    if (TDVUndoModifyItemProps* r = data.Do_ModifyItemIntProperties(ItemNo, SubObject, GetOppositeClass(),
                                                                    AffectsWidth, RequiresReformat, PropList))
        SetOppositeUndoInfoProps(r);
}

TDVCompositeUndo::TDVCompositeUndo(uint8_t action, TDVEditDVData* data)
    : TDVUndoInfo(action), UndoList(std::make_unique<TDVUndoList>(data)) {}

void TDVCompositeUndo::Undo(TDVEditDVData& data) {
    if (UndoList->Count() > 0) UndoList->Undo(data);
}

// ---------------------------------------------------------------------------
// Groups

void TDVUndoInfos::Undo(TDVEditDVData& data, bool reformat) {
    data.BeginRedoItem(UndoType, Caption);
    PerformUndo(data, reformat);
}

void TDVUndoInfos::Redo(TDVEditDVData& data, bool reformat) {
    data.BeginNamedUndoSequence(UndoType, Caption, true);
    PerformUndo(data, reformat);
}

bool TDVUndoInfos::IsExhausted() const {
    const TDVUndoInfo* first = First();
    if (first == nullptr) return true;
    if (auto* t = dynamic_cast<const TDVUndoTypingInfo*>(first)) return t->Length <= 0;
    if (auto* r = dynamic_cast<const TDVRedoTypingInfo*>(first)) return r->S.empty();
    if (auto* c = dynamic_cast<const TDVCompositeUndo*>(first)) return c->UndoList->Count() == 0;
    return true;
}

void TDVUndoInfos::PerformUndo(TDVEditDVData& data, bool reformat) {
    if (Records.empty()) return;
    data.Deselect(nullptr, false);
    // The items the group touches, in the numbering before the undo: the
    // draw items still carry those numbers. Each record names its items in
    // the numbering left by the records undone before it, so the range is
    // kept in both numberings: items before its start are never renumbered,
    // and an item after its end in the current numbering is that number less
    // the items added so far in the old one.
    bool needFormat = false, needOutermost = false;
    bool any = false;
    int startItemNo = 0, endItemNo = 0, added = 0;  // endItemNo: old numbering
    for (auto it = Records.rbegin(); it != Records.rend(); ++it) {
        TDVUndoInfo* rec = it->get();
        needFormat = needFormat || rec->RequiresFormat();
        needOutermost = needOutermost || rec->RequiresFormatOfOutermost();
        constexpr int kNone = std::numeric_limits<int>::min();
        int a = kNone, b = kNone;
        rec->SetItemsRange(a, b, data);
        const int n = rec->ItemsAdded();
        if (a != kNone) {
            if (b == kNone || b < a) b = a;
            // The items touched before this record runs: an insertion names
            // its new items (they push the later ones down), a deletion the
            // items it removes.
            int64_t hi = b;
            if (n > 0) hi = std::max<int64_t>(a, int64_t{b} - n);
            else if (n < 0) hi = std::max<int64_t>(b, int64_t{a} - n - 1);
            const int64_t oldHi = hi - added;
            if (!any) {
                startItemNo = a;
                endItemNo = static_cast<int>(std::clamp<int64_t>(oldHi, a, std::numeric_limits<int>::max()));
                any = true;
            } else {
                startItemNo = std::min(startItemNo, a);
                if (hi > int64_t{endItemNo} + added)
                    endItemNo = static_cast<int>(std::min<int64_t>(oldHi, std::numeric_limits<int>::max()));
            }
        }
        added += n;
    }
    const int oldCount = data.ItemListCount();
    if (!any) {
        startItemNo = 0;
        endItemNo = oldCount - 1;
    }
    startItemNo = std::clamp(startItemNo, 0, std::max(oldCount - 1, 0));
    endItemNo = std::clamp(endItemNo, startItemNo, std::max(oldCount - 1, 0));
    // Read before the undo renumbers anything. After an edit laid out as
    // the editor lays it out this is the item's own draw-item number; the
    // search (by halves) serves only primitives run without a layout, where
    // the item at startItemNo may be one the layout has not seen.
    int firstDrawItemNo = 0, lastDrawItemNo = data.DrawLines.Count() - 1;
    if (data.DrawLines.Count() > 0 && oldCount > 0) {
        const int f = data.FindFirstDrawItemOfItem(startItemNo);
        firstDrawItemNo = f >= 0 ? f : 0;
        const int l = data.ItemToLastDrawItem(endItemNo);
        if (l >= 0) lastDrawItemNo = l;
    }

    // Items that come or go may be list markers or sequence items: the
    // numbers after them change, and their paragraphs are laid out again.
    bool itemsComeOrGo = false;
    for (const auto& rec : Records) itemsComeOrGo = itemsComeOrGo || rec->ItemsAdded() != 0;
    const TDVMarkerList* markers = data.GetMarkerList(false);
    const TDVSeqList* seqs = data.GetSeqList(false);
    const bool renumber = reformat && itemsComeOrGo &&
                          ((markers != nullptr && markers->Count() > 0) || (seqs != nullptr && seqs->Count() > 0));
    TDVEditDVData::TNumberingSnapshot numbering;
    if (renumber) numbering = data.SnapshotNumbering(startItemNo);

    // The undo, with the width decision outside brackets of property changes.
    bool fullFormat = false;
    int depth = 0, savedWidth = 0;
    for (auto it = Records.rbegin(); it != Records.rend(); ++it) {
        TDVUndoInfo* rec = it->get();
        if (depth == 0) fullFormat = needFormat && (fullFormat || rec->RequiresFullReformatBefore(data));
        if (auto* t = dynamic_cast<TDVUndoModifyItemTerminator*>(rec)) {
            if (!t->Opening) {
                if (depth == 0) savedWidth = t->OldMinWidth;
                ++depth;
            } else if (depth > 0 && --depth == 0) {
                t->OldMinWidth = savedWidth;
            }
        }
        if (rec->RequiresFullFormatNow()) {
            data.FormatInPlaceOfReformat();
            needFormat = false;
        }
        rec->Undo(data);
        if (depth == 0) fullFormat = needFormat && (fullFormat || rec->RequiresFullReformatAfter(data));
    }

    // Live spelling starts again over the touched lines.
    const int count = data.ItemListCount();
    if (count > 0) {
        int first = std::clamp(startItemNo, 0, count - 1);
        int last = static_cast<int>(std::clamp<int64_t>(int64_t{endItemNo} + added, first, count - 1));
        data.ExpandToLines(first, last);
        for (int i = first; i <= last; ++i) data.GetItem(i)->ClearLiveSpellingResult();
        data.LiveSpellingRestartAt(&data, first);
    }

    if (reformat && needFormat) {
        bool formatted = true;
        if (count == 0 || data.DrawLines.Count() == 0) {
            data.FormatInPlaceOfReformat();
        } else if (fullFormat && data.RemeasureDocMinWidth()) {
            data.FormatInPlaceOfReformat();
        } else {
            data.ReformatTouched(firstDrawItemNo, lastDrawItemNo, added);
            formatted = false;
        }
        if (renumber && !formatted) data.ReformatRenumbered(numbering);
    }
    data.SetCaretPosition(CaretItemNo, CaretItemOffs);
    data.Invalidate();
    if (needOutermost) {
        if (auto* outer = dynamic_cast<TCustomDVFormattedData*>(data.GetOutermostData())) outer->Format();
    }
}

// ---------------------------------------------------------------------------
// Lists

TDVUndoList::~TDVUndoList() { Clear(); }

void TDVUndoList::Clear() {
    // Newest first, so that records go in the reverse order of their making.
    while (!groups_.empty()) PopLast();
}

void TDVUndoList::PopLast() {
    std::unique_ptr<TDVUndoInfos> group = std::move(groups_.back());
    groups_.pop_back();
    Retire(std::move(group));
}

void TDVUndoList::Retire(std::unique_ptr<TDVUndoInfos> group) {
    group->Records.clear();
    if (!spareGroup_) spareGroup_ = std::move(group);
}

std::unique_ptr<TDVUndoInfos> TDVUndoList::NewGroup() {
    if (spareGroup_) return std::move(spareGroup_);
    return std::make_unique<TDVUndoInfos>();
}

void TDVUndoList::DeleteGroup(size_t index) {
    if (index == 0) {
        // The records go while the group is still counted, as the group's own
        // destruction in place would let them.
        groups_.front()->Records.clear();
        std::unique_ptr<TDVUndoInfos> group = std::move(groups_.front());
        groups_.pop_front();
        Retire(std::move(group));
    } else {
        groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

bool TDVUndoList::BeginItem(uint8_t undoType, const std::string& caption, int caretItemOffs, int caretItemNo) {
    if (Limit == 0) return false;
    if (GroupModeCount > 0 && !groups_.empty() && !Last()->IsPureTyping()) return true;
    std::string cap = caption;
    if (!groups_.empty() && Last()->Records.empty()) {
        // A step that recorded nothing: the new one takes its place.
        caretItemNo = Last()->CaretItemNo;
        caretItemOffs = Last()->CaretItemOffs;
        cap = Last()->Caption;
        PopLast();
    }
    // The oldest step makes room only once the new one records something
    // (AddInfo): a step that ends empty takes nothing with it.
    // Every field is set: a reused group carries nothing over.
    std::unique_ptr<TDVUndoInfos> group = NewGroup();
    group->UndoType = undoType;
    group->Caption = std::move(cap);
    group->CaretItemNo = caretItemNo;
    group->CaretItemOffs = caretItemOffs;
    groups_.push_back(std::move(group));
    return true;
}

void TDVUndoList::BeginOwnGroup(uint8_t undoType, int caretItemOffs, int caretItemNo) {
    // In group mode BeginItem would let the record join the group before
    // (the step of an earlier key): a typing record goes alone.
    const int mode = GroupModeCount;
    GroupModeCount = 0;
    BeginItem(undoType, std::string(), caretItemOffs, caretItemNo);
    GroupModeCount = mode;
}

void TDVUndoList::CheckCanAdd() const {
    if (groups_.empty()) throw EDocViewError(dverr::UndoListEmptyGroup);
    if (Last()->IsPureTyping()) throw EDocViewError(dverr::UndoIncorrectAdding);
}

void TDVUndoList::AddInfo(std::unique_ptr<TDVUndoInfo> info) {
    CheckCanAdd();
    if (Last()->Records.empty())
        while (Limit > 0 && Count() > Limit) DeleteGroup(0);
    info->List = this;
    Last()->Records.push_back(std::move(info));
}

void TDVUndoList::AddInfos(std::unique_ptr<TDVUndoInfos> group) {
    for (auto& r : group->Records) r->List = this;
    groups_.push_back(std::move(group));
}

void TDVUndoList::AddTyping(int itemNo, int offs, bool unicode) {
    if (Limit == 0) return;
    if (!groups_.empty() && Last()->Records.empty()) PopLast();
    if (!groups_.empty()) {
        auto* t = dynamic_cast<TDVUndoTypingInfo*>(Last()->First());
        if (t != nullptr && t->ItemNo == itemNo && t->Offs + t->Length == offs) {
            ++t->Length;
            ++Last()->CaretItemOffs;
            return;
        }
    }
    BeginOwnGroup(dvutTyping, offs, itemNo);
    auto rec = std::make_unique<TDVUndoTypingInfo>();
    rec->ItemNo = itemNo;
    rec->Offs = offs;
    rec->Length = 1;
    rec->Unicode = unicode;
    AddInfo(std::move(rec));
}

void TDVUndoList::AddRedoTyping(const std::string& s, int itemNo, int offs) {
    if (Limit == 0) return;
    if (!groups_.empty() && Last()->Records.empty()) PopLast();
    if (!groups_.empty()) {
        auto* r = dynamic_cast<TDVRedoTypingInfo*>(Last()->First());
        if (r != nullptr && r->ItemNo == itemNo) {
            const int n = static_cast<int>(r->S.size() / (s.size() > 1 ? 2 : 1));
            if (r->Offs - n == offs) {
                r->S += s;
                --Last()->CaretItemOffs;
                return;
            }
        }
    }
    BeginOwnGroup(dvutTyping, offs, itemNo);
    auto rec = std::make_unique<TDVRedoTypingInfo>();
    rec->ItemNo = itemNo;
    rec->Offs = offs;
    rec->S = s;
    rec->Unicode = s.size() > 1;
    AddInfo(std::move(rec));
}

std::unique_ptr<TDVUndoInfos> TDVUndoList::TakeLast() {
    if (groups_.empty()) return nullptr;
    std::unique_ptr<TDVUndoInfos> group = std::move(groups_.back());
    groups_.pop_back();
    return group;
}

void TDVUndoList::RemoveEmptyLast() {
    if (!groups_.empty() && Last()->Records.empty()) PopLast();
}

void TDVUndoList::RemoveEmptyLastUnlessGrouped() {
    if (GroupModeCount <= 0) RemoveEmptyLast();
}

uint8_t TDVUndoList::CurrentUndoType() const { return groups_.empty() ? uint8_t{dvutNone} : Last()->UndoType; }

void TDVUndoList::Undo(TDVEditDVData& data) { Replay(data, false); }

void TDVUndoList::Redo(TDVEditDVData& data) { Replay(data, true); }

void TDVUndoList::Replay(TDVEditDVData& data, bool redo) {
    if (groups_.empty()) throw EDocViewError(dverr::UndoEmpty);
    TDVUndoInfos* group = Last();
    // The replay opens a step of its own in the other list (Undo and Redo of
    // the group); it ends with the replay, however that ends. Left open, the
    // next edit would record into the replayed group (into a typing run
    // there, which takes no other record, and fail). A replay inside another
    // one (a nested list's) gives the outer replay its step back.
    struct TReplaying {
        TDVEditDVData& d;
        const uint8_t dest;
        explicit TReplaying(TDVEditDVData& data) : d(data), dest(data.UndoDest) { ++d.ReplayDepth; }
        ~TReplaying() {
            --d.ReplayDepth;
            d.UndoDest = d.ReplayDepth > 0 ? dest : uint8_t{dvudNowhere};
        }
        TReplaying(const TReplaying&) = delete;
        TReplaying& operator=(const TReplaying&) = delete;
    } replaying(data);
    try {
        if (redo) group->Redo(data, true);
        else group->Undo(data, true);
    } catch (...) {
        // A group that failed half way cannot be replayed again: both lists go
        // and the document is laid out from scratch. A nested list leaves this
        // to the list that holds the record being replayed.
        if (this == &data.UndoList() || this == &data.RedoList()) {
            data.UndoList().Clear();
            data.RedoList().Clear();
            data.Format();
        }
        throw;
    }
    AfterUndoRedo();
}

void TDVUndoList::AfterUndoRedo() {
    if (groups_.empty()) return;
    TDVUndoInfos* group = Last();
    if (group->IsExhausted()) {
        PopLast();
    } else if (dynamic_cast<TDVUndoTypingInfo*>(group->First()) != nullptr) {
        --group->CaretItemOffs;
    } else {
        ++group->CaretItemOffs;
    }
}

}  // namespace richtext
