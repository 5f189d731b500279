// Inserting one item at the caret, and the small operations that make and
// insert text items for the editing operations.
#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <memory>
#include <string>
#include <utility>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVUni.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "platform/rtl/CodePages.h"

namespace richtext {

using namespace edv;

// ---------------------------------------------------------------------------
// Text items

int32_t TDVEditDVData::ValidParaStyleNo(int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || paraNo < 0 || paraNo >= style->ParaStyles().Count()) return 0;
    return paraNo;
}

int32_t TDVEditDVData::ValidTextStyleNo(int32_t styleNo, int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return styleNo < 0 ? 0 : styleNo;
    const int count = style->TextStyles().Count();
    if (styleNo == dvsDefStyle || (styleNo >= 0 && styleNo < count)) return styleNo;
    const int32_t def = style->ParaStyles().Count() > 0
                            ? style->ParaStyles().Items(ValidParaStyleNo(paraNo)).DefStyleNo
                            : -1;
    return def >= 0 && def < count ? def : 0;
}

bool TDVEditDVData::IsUnicodeTextStyle(int32_t styleNo, int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return false;
    const int32_t resolved = ResolveStyleNo(styleNo, ValidParaStyleNo(paraNo));
    return resolved >= 0 && resolved < style->TextStyles().Count() && style->TextStyles().Items(resolved).Unicode;
}

namespace {

void SetTextItemFlags(TCustomDVItemInfo& item, bool br, bool continuesPara, bool unicode) {
    item.ItemOptions = unicode ? dvioUnicodeText : 0;
    if (continuesPara) item.SetContinuesPara(true);
    else if (br) item.SetLineBreakBefore(true);
}

}  // namespace

std::unique_ptr<TCustomDVItemInfo> TDVEditDVData::MakeTextItem(const TDVTag& tag, int32_t paraNo, bool br,
                                                               bool continuesPara, int32_t styleNo) {
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(this);
    item->StyleNo = styleNo;
    item->ParaNo = paraNo;
    SetTextItemFlags(*item, br, continuesPara, IsUnicodeTextStyle(styleNo, paraNo));
    item->Tag = tag;
    return item;
}

std::unique_ptr<TCustomDVItemInfo> TDVEditDVData::MakeTextItemCopy(const TDVTag& tag, const TCustomDVItemInfo& source,
                                                                   bool br, bool continuesPara) {
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(this);
    item->CopyItemFields(source);
    item->StyleNo = source.StyleNo;
    item->ItemState = 0;
    SetTextItemFlags(*item, br, continuesPara, IsUnicodeTextStyle(item->StyleNo, item->ParaNo));
    item->Tag = tag;
    return item;
}

TCustomDVItemInfo* TDVEditDVData::InsertNewTextItem(int itemNo, std::string text, bool br, bool continuesPara,
                                                    int32_t styleNo, int32_t paraNo, const TDVTag& tag,
                                                    bool& fullReformat) {
    std::unique_ptr<TCustomDVItemInfo> item = MakeTextItem(tag, paraNo, br, continuesPara, styleNo);
    TCustomDVItemInfo* raw = item.get();
    Do_InsertItem(itemNo, text, std::move(item), false, fullReformat);
    return raw;
}

TCustomDVItemInfo* TDVEditDVData::InsertTextItemCopy(int itemNo, std::string text, bool br, bool continuesPara,
                                                     const TCustomDVItemInfo& source, const TDVTag& tag,
                                                     bool& fullReformat) {
    std::unique_ptr<TCustomDVItemInfo> item = MakeTextItemCopy(tag, source, br, continuesPara);
    // The text comes in the source's encoding; a copy whose style disagrees
    // with the source's option bit takes the style's.
    const bool fromUnicode = IsUnicodeItemText(source.ItemOptions);
    const bool toUnicode = IsUnicodeItemText(item->ItemOptions);
    if (fromUnicode != toUnicode) {
        const unsigned cp = GetStyleCodePage(ResolveStyleNo(item->StyleNo, ValidParaStyleNo(item->ParaNo)));
        text = toUnicode ? ConvertToUnicodeText(cp, text) : ConvertFromUnicodeText(cp, text);
    }
    TCustomDVItemInfo* raw = item.get();
    Do_InsertItem(itemNo, text, std::move(item), false, fullReformat);
    return raw;
}

TCustomDVItemInfo* TDVEditDVData::InsertEmptyTextItem(int itemNo, bool br, bool continuesPara, int32_t styleNo,
                                                      int32_t paraNo, const TDVTag& tag, bool& fullReformat) {
    return InsertNewTextItem(itemNo, std::string(), br, continuesPara, styleNo, paraNo, tag, fullReformat);
}

// ---------------------------------------------------------------------------
// Checkpoints and the layout of an edit

bool TDVEditDVData::HasPersistentCP(const TCustomDVItemInfo* item) {
    return item != nullptr && item->Checkpoint && item->Checkpoint->Persistent;
}

bool TDVEditDVData::ParaHasPersistentCP(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return false;
    const int first = GetFirstParaItem(itemNo), last = GetLastItemOfPara(itemNo);
    for (int i = first; i <= last; ++i)
        if (HasPersistentCP(GetItem(i))) return true;
    return false;
}

TDVEditDVData::TEditRange TDVEditDVData::BeginEditRange() {
    if (DrawLines.Count() == 0 || ItemListCount() == 0) return BeginEditRange(0, -1);
    int d = CaretDrawItemNo;
    if (d < 0 || d >= DrawLines.Count()) d = 0;
    const int itemNo = DrawLines.Items(d)->ItemNo;
    return BeginEditRange(itemNo, itemNo);
}

TDVEditDVData::TEditRange TDVEditDVData::BeginEditRange(int firstItemNo, int lastItemNo) {
    TEditRange r;
    r.ItemCount = ItemListCount();
    if (DrawLines.Count() == 0 || r.ItemCount == 0 || lastItemNo < 0) return r;
    firstItemNo = std::clamp(firstItemNo, 0, r.ItemCount - 1);
    lastItemNo = std::clamp(lastItemNo, firstItemNo, r.ItemCount - 1);
    const int f = FindFirstDrawItemOfItem(firstItemNo), l = ItemToLastDrawItem(lastItemNo);
    if (f < 0 || l < 0) return r;
    ExpandToParaDrawItems(f, std::max(f, l), r.FirstDrawItemNo, r.LastDrawItemNo);
    const int a = DrawLines.Items(r.FirstDrawItemNo)->ItemNo, b = DrawLines.Items(r.LastDrawItemNo)->ItemNo;
    r.OldMinWidth = RangeMinWidthOf(a, b);
    return r;
}

bool TDVEditDVData::ReformatAfterEdit(const TEditRange& range, bool fullReformat) {
    // The selection's draw items may name items that went: the caret
    // placed after the layout sets it again.
    FirstDrawItemNo = LastDrawItemNo = -1;
    FirstDrawItemOffs = LastDrawItemOffs = 0;
    const int added = ItemListCount() - range.ItemCount;
    const int doc = DocMinWidth();
    bool full = fullReformat || range.FirstDrawItemNo < 0 || ItemListCount() == 0 || range.OldMinWidth >= doc;
    if (!full) {
        const int a = DrawLines.Items(range.FirstDrawItemNo)->ItemNo;
        const int b = DrawLines.Items(range.LastDrawItemNo)->ItemNo + added;
        full = b < a || RangeMinWidthOf(a, std::min(b, ItemListCount() - 1)) > doc;
    }
    if (full) {
        FormatInPlaceOfReformat();
        // Every line may have moved.
        Invalidate();
        return true;
    }
    ReformatTouched(range.FirstDrawItemNo, range.LastDrawItemNo, added);
    return false;
}

// ---------------------------------------------------------------------------
// One item at the caret

namespace {

// Places one item: the steps of an insertion at the caret share the caret
// item, the insertion index and the paragraph style to restore.
class TItemPlacer {
public:
    TItemPlacer(TDVEditDVData& d, std::unique_ptr<TCustomDVItemInfo> item, std::string& text, bool takeTag)
        : d_(d), item_(std::move(item)), text_(text), takeTag_(takeTag) {}

    enum class TResult { Refused, Dropped, Placed };
    int Index = -1;
    bool FullReformat = false;

    TResult InsertItemCore();

private:
    TResult PlaceAtNonText(int n, int offs);
    TResult PlaceInText(int t, int offs);
    TResult ReplaceEmptyText(int e);
    void InheritTag(int neighbour);
    void InheritCurrentTag();
    void TakePlaceOf(int n);
    bool BothPersistent(int other) const {
        return TDVEditDVData::HasPersistentCP(item_.get()) && TDVEditDVData::HasPersistentCP(d_.GetItem(other));
    }
    void Full(bool f) { FullReformat = FullReformat || f; }

    TDVEditDVData& d_;
    std::unique_ptr<TCustomDVItemInfo> item_;
    std::string& text_;
    bool takeTag_;
    int32_t oldParaNo_ = -1;
    // A checkpoint of a replaced empty item that the new item cannot take.
    std::unique_ptr<TDVCPInfo> pendingCP_;
};

void TItemPlacer::InheritTag(int neighbour) {
    if (!takeTag_ || !item_->Tag.IsEmpty() || !IsTextItem(item_.get())) return;
    const TCustomDVItemInfo* n = d_.GetItem(neighbour);
    if (n->StyleNo == item_->StyleNo) item_->Tag = n->Tag;
}

void TItemPlacer::InheritCurrentTag() {
    if (!takeTag_ || !item_->Tag.IsEmpty() || !IsTextItem(item_.get())) return;
    if (item_->StyleNo == d_.CurTextStyleNo) item_->Tag = d_.CurTextTag;
}

// The item takes item n's paragraph or line start, and n continues the item's
// paragraph (a whole-line item leaves n's start as it is).
void TItemPlacer::TakePlaceOf(int n) {
    const TCustomDVItemInfo* old = d_.GetItem(n);
    const bool br = old->GetLineBreakBefore(), page = old->GetPageBreakBefore();
    item_->SetContinuesPara(false);
    item_->ParaNo = old->ParaNo;
    if (br) {
        item_->SetLineBreakBefore(true);
        oldParaNo_ = -1;
    }
    if (page) item_->SetPageBreakBefore(true);
    if (FillsLine(item_.get())) return;
    bool fr = false;
    d_.Do_NewLine(n, true, fr, -1);
    Full(fr);
}

TItemPlacer::TResult TItemPlacer::PlaceAtNonText(int n, int offs) {
    if (IsListMarker(item_.get())) return TResult::Dropped;
    const bool fills = FillsLine(item_.get());
    if (offs >= 1) {
        if (d_.IsInsertionBlockedAfter(n, true)) return TResult::Refused;
        Index = n + 1;
        oldParaNo_ = -1;
        if (FillsLine(d_.GetItem(n))) {
            item_->SetContinuesPara(false);
            item_->ParaNo = d_.ValidParaStyleNo(d_.CurParaStyleNo);
        } else if (IsListMarker(d_.GetItem(n)) && (fills || BothPersistent(n))) {
            // Right after a list marker, as before the item after it: the
            // marker keeps an empty item, and a whole-line item goes after
            // it in a paragraph of its own, not on the marker's line.
            bool fr = false;
            d_.InsertEmptyTextItem(n + 1, false, true, d_.ValidTextStyleNo(d_.CurTextStyleNo, d_.GetItem(n)->ParaNo),
                                   d_.GetItem(n)->ParaNo, TDVTag(), fr);
            Full(fr);
            ++Index;
        }
        return TResult::Placed;
    }
    if (d_.IsInsertionBlockedAfter(n - 1, true)) return TResult::Refused;
    Index = n;
    if (d_.GetItem(n)->GetContinuesPara()) {
        oldParaNo_ = -1;
        if (n > 0 && IsListMarker(d_.GetItem(n - 1)) && (fills || BothPersistent(n - 1))) {
            bool fr = false;
            d_.InsertEmptyTextItem(n, false, true, d_.ValidTextStyleNo(d_.CurTextStyleNo, d_.GetItem(n)->ParaNo),
                                   d_.GetItem(n)->ParaNo, TDVTag(), fr);
            Full(fr);
            ++Index;
        }
    } else if (!fills) {
        TakePlaceOf(n);
    }
    return TResult::Placed;
}

TItemPlacer::TResult TItemPlacer::PlaceInText(int t, int offs) {
    if (IsListMarker(item_.get())) return TResult::Dropped;
    const bool fills = FillsLine(item_.get());
    if (offs <= d_.ItemStartOffset(t)) {
        // (Only an item on the marker's line: a paragraph after a lone
        // marker's is not that marker's.)
        if (!(t > 0 && IsListMarker(d_.GetItem(t - 1)) && d_.GetItem(t)->GetContinuesPara() &&
              (fills || BothPersistent(t - 1)))) {
            if (d_.IsInsertionBlockedAfter(t - 1, true)) return TResult::Refused;
            Index = t;
            if (!fills && !d_.GetItem(t)->GetContinuesPara()) TakePlaceOf(t);
            else oldParaNo_ = -1;
            InheritTag(t);
            return TResult::Placed;
        }
        // After a list marker a whole-line item goes after the text.
        offs = d_.ItemEndOffset(t);
    }
    if (offs < d_.ItemEndOffset(t)) {
        if (d_.ItemHasProtection(t, TDVProtectOption::dvprModifyProtect)) return TResult::Refused;
        const TCustomDVItemInfo* src = d_.GetItem(t);
        const unsigned opts = src->ItemOptions;
        const std::string old = d_.GetItemRawText(t);
        const std::string tail = ItemTextCopy(old, offs, d_.ItemLength(t) - offs + 1, opts);
        d_.Do_DeleteSubstring(t, offs, -1);
        bool fr = false;
        // The tail keeps the item's own encoding (its bytes are copied).
        auto copy = d_.MakeTextItemCopy(src->Tag, *src, false, true);
        copy->ItemOptions = static_cast<uint8_t>((copy->ItemOptions & ~dvioUnicodeText) | (opts & dvioUnicodeText));
        std::string tailText = tail;
        d_.NotifyItemTextEdit(old, t);
        d_.Do_InsertItem(t + 1, tailText, std::move(copy), false, fr);
        Full(fr);
        d_.NotifyItemTextEdit(std::string(), t + 1);
        Index = t + 1;
        oldParaNo_ = -1;
        return TResult::Placed;
    }
    if (d_.IsInsertionBlockedAfter(t, true)) return TResult::Refused;
    Index = t + 1;
    oldParaNo_ = -1;
    InheritTag(t);
    return TResult::Placed;
}

TItemPlacer::TResult TItemPlacer::ReplaceEmptyText(int e) {
    if (d_.IsInsertionBlockedAfter(e - 1, true) || d_.IsInsertionBlockedAfter(e, true)) return TResult::Refused;
    const TCustomDVItemInfo* empty = d_.GetItem(e);
    // Only an item on the marker's line is the marker's: one that starts a
    // paragraph after a lone marker is not.
    const bool afterMarker = e > 0 && IsListMarker(d_.GetItem(e - 1)) && empty->GetContinuesPara();
    // A marker heads a paragraph: in an empty item that starts none (a line
    // inside a paragraph, or after other items) it is dropped, as in text.
    if (IsListMarker(item_.get()) && !afterMarker && !d_.StartsParagraph(e)) return TResult::Dropped;
    // The empty item's checkpoint goes to the new item, or, when that has
    // one of its own, to the item after; with no free item after, the empty
    // item stays and keeps it.
    const bool cpHasNoPlace = empty->Checkpoint && item_->Checkpoint &&
                              (e + 1 >= d_.ItemListCount() || d_.GetItem(e + 1)->Checkpoint);
    if ((afterMarker && FillsLine(item_.get())) || cpHasNoPlace ||
        (TDVEditDVData::HasPersistentCP(item_.get()) && d_.ParaHasPersistentCP(e))) {
        Index = e + 1;
        oldParaNo_ = -1;
        return TResult::Placed;
    }
    // The item takes the empty item's place in its paragraph and line.
    if (!empty->GetContinuesPara()) {
        item_->SetContinuesPara(false);
        if (empty->GetLineBreakBefore()) item_->SetLineBreakBefore(true);
        if (empty->GetPageBreakBefore()) item_->SetPageBreakBefore(true);
    } else {
        item_->SetContinuesPara(true);
    }
    std::unique_ptr<TDVCPInfo> cp;
    if (empty->Checkpoint) {
        cp = empty->Checkpoint->MakeCopy();
        d_.Do_DeleteCP(e);
    }
    bool fr = false;
    d_.Do_DeleteItem(e, fr);
    Full(fr);
    item_->ParaNo = d_.ValidParaStyleNo(d_.CurParaStyleNo);
    Index = e;
    if (cp) {
        if (!item_->Checkpoint) item_->Checkpoint = std::move(cp);
        else pendingCP_ = std::move(cp);
    }
    if (IsListMarker(item_.get()) && afterMarker) {
        // The new marker heads the paragraph in the old one's place.
        const TCustomDVItemInfo* old = d_.GetItem(e - 1);
        item_->SetContinuesPara(old->GetContinuesPara());
        item_->SetLineBreakBefore(old->GetLineBreakBefore());
        item_->SetPageBreakBefore(old->GetPageBreakBefore());
        d_.Do_DeleteItem(e - 1, fr);
        Full(fr);
        Index = e - 1;
    }
    return TResult::Placed;
}

TItemPlacer::TResult TItemPlacer::InsertItemCore() {
    TCustomDVItemInfo* item = item_.get();
    const int32_t curPara = d_.ValidParaStyleNo(d_.CurParaStyleNo);
    oldParaNo_ = -1;
    if (item->StartsParagraph() && item->ParaNo >= 0 && d_.GetDVStyle() != nullptr &&
        item->ParaNo < d_.GetDVStyle()->ParaStyles().Count())
        oldParaNo_ = item->ParaNo;
    const int count = d_.ItemListCount();
    const int caretItem = count > 0 ? d_.CaretItemNo() : -1;
    const int caretOffs = count > 0 ? d_.CaretOffsInItem() : 0;
    const int caretParaStart = caretItem >= 0 ? d_.GetFirstParaItem(caretItem) : -1;
    if (count == 0 || caretItem < 0 || FillsLine(item) || TDVEditDVData::HasPersistentCP(item) || IsListMarker(item)) {
        item->SetContinuesPara(false);
        item->ParaNo = curPara;
    } else {
        item->SetContinuesPara(true);
        item->ParaNo = d_.GetItem(caretItem)->ParaNo;
    }
    if (IsParaStyleReadOnly(d_, curPara)) return TResult::Refused;
    InheritCurrentTag();
    TResult r = TResult::Placed;
    if (count == 0 || caretItem < 0) {
        Index = count;
    } else if (!IsTextItem(d_.GetItem(caretItem))) {
        r = PlaceAtNonText(caretItem, caretOffs);
    } else if (d_.ItemLength(caretItem) > 0) {
        r = PlaceInText(caretItem, caretOffs);
    } else {
        r = ReplaceEmptyText(caretItem);
    }
    if (r != TResult::Placed) return r;

    // After the list marker of the caret's paragraph (not one heading the
    // paragraph before the caret's) the item continues its paragraph; one
    // that took an empty item's line break keeps its line.
    if (Index > 0 && Index - 1 == caretParaStart && IsListMarker(d_.GetItem(Index - 1)) && !IsListMarker(item) &&
        !item->GetLineBreakBefore() && !FillsLine(item)) {
        item->SetContinuesPara(true);
        item->ParaNo = d_.GetItem(Index - 1)->ParaNo;
    }
    bool fr = false;
    if (FillsLine(item) && Index < d_.ItemListCount() && !d_.GetItem(Index)->StartsParagraph()) {
        d_.Do_NewLine(Index, false, fr, -1);
        Full(fr);
        d_.Do_BR(Index, false, fr);
        Full(fr);
    }
    if (item->StyleNo == dvsBreak) item->ParaNo = 0;
    const bool isBreak = item->StyleNo == dvsBreak;
    d_.Do_InsertItem(Index, text_, std::move(item_), false, fr);
    Full(fr);
    if (oldParaNo_ >= 0 && oldParaNo_ != item->ParaNo && !isBreak) {
        d_.Do_Para(d_.GetFirstParaItem(Index), d_.GetLastItemOfPara(Index), fr, oldParaNo_);
        Full(fr);
    }
    const int next = Index + 1;
    if (next < d_.ItemListCount()) {
        if (pendingCP_ && !d_.GetItem(next)->Checkpoint) d_.Do_AddCP(next, std::move(pendingCP_));
        if (d_.GetItem(next)->GetContinuesPara() && TDVEditDVData::HasPersistentCP(d_.GetItem(next))) {
            d_.Do_NewLine(next, false, fr, -1);
            Full(fr);
        }
    }
    return TResult::Placed;
}

}  // namespace

int TDVEditDVData::PlaceItemAtCaret(std::unique_ptr<TCustomDVItemInfo> item, std::string& text, bool takeTag,
                                    bool& fullReformat) {
    fullReformat = false;
    if (!item) return kPlaceRefused;
    if (ItemListCount() > 0 && !CheckCaret()) return kPlaceRefused;
    if (item->StyleNo != dvsBreak && !HasPersistentCP(item.get())) item->ParaNo = ValidParaStyleNo(CurParaStyleNo);
    if (PartialSelectedItem != nullptr) {
        Beep();
        return kPlaceRefused;
    }
    TItemPlacer placer(*this, std::move(item), text, takeTag);
    const TItemPlacer::TResult r = placer.InsertItemCore();
    fullReformat = placer.FullReformat;
    switch (r) {
        case TItemPlacer::TResult::Refused: Beep(); return kPlaceRefused;
        case TItemPlacer::TResult::Dropped: return kPlaceDropped;
        case TItemPlacer::TResult::Placed: break;
    }
    return placer.Index;
}

bool TDVEditDVData::InsertItemAtCaret(std::unique_ptr<TCustomDVItemInfo> item, std::string& text, bool takeTag,
                                      bool caretBefore) {
    if (!item) return false;
    if (ItemListCount() > 0 && !CheckCaret()) return false;
    const TEditRange range = BeginEditRange();
    const bool isText = IsTextItem(item.get());
    // A marker or sequence item renumbers the ones after it (and a marker
    // that replaces an empty item after another marker removes that one).
    const bool numbered = IsNumberingItem(item.get());
    TNumberingSnapshot numbering;
    if (numbered) numbering = SnapshotNumbering(CaretItemNo() - 1);
    bool full = false;
    const int at = PlaceItemAtCaret(std::move(item), text, takeTag, full);
    if (at == kPlaceRefused) return false;
    if (at == kPlaceDropped) return true;
    if (!ReformatAfterEdit(range, full) && numbered) ReformatRenumbered(numbering);
    int offs = caretBefore ? (isText ? 1 : 0) : ItemEndOffset(at);
    SetCaretAt(at, offs);
    return true;
}

// ---------------------------------------------------------------------------
// Completing an insertion

TDVEditDVData::TNumberingSnapshot TDVEditDVData::SnapshotNumbering(int fromItemNo) {
    TNumberingSnapshot snap;
    snap.FromItemNo = std::max(fromItemNo, 0);
    if (TDVMarkerList* markers = GetMarkerList(false))
        for (int i = 0; i < markers->Count(); ++i)
            snap.Texts.emplace_back(markers->Items(i), markers->Items(i)->DisplayString);
    if (TDVSeqList* seqs = GetSeqList(false))
        for (int i = 0; i < seqs->Count(); ++i)
            snap.Texts.emplace_back(seqs->Items(i), seqs->Items(i)->GetNumberText(seqs->Items(i)->Counter));
    return snap;
}

bool TDVEditDVData::ReformatRenumbered(const TNumberingSnapshot& before) {
    std::unordered_map<const TCustomDVItemInfo*, const std::string*> old;
    for (const auto& [item, text] : before.Texts) old.emplace(item, &text);
    // Only items that were there before: new ones lie in the touched range.
    std::unordered_set<const TCustomDVItemInfo*> changed;
    auto check = [&](const TCustomDVItemInfo* item, const std::string& text) {
        auto it = old.find(item);
        if (it != old.end() && *it->second != text) changed.insert(item);
    };
    if (TDVMarkerList* markers = GetMarkerList(false))
        for (int i = 0; i < markers->Count(); ++i) check(markers->Items(i), markers->Items(i)->DisplayString);
    if (TDVSeqList* seqs = GetSeqList(false))
        for (int i = 0; i < seqs->Count(); ++i)
            check(seqs->Items(i), seqs->Items(i)->GetNumberText(seqs->Items(i)->Counter));
    if (changed.empty() || DrawLines.Count() == 0) return false;
    // A number depends on the items before it only: the changed ones stand
    // after the edit. The walk ends at the last of them (the items before
    // the edit are looked at only when one was not found after it).
    const int count = ItemListCount();
    const int from = std::clamp(before.FromItemNo, 0, count);
    std::vector<std::pair<int, int>> ranges;  // draw items of the paragraphs, in document order
    auto take = [&](int i) {
        if (changed.erase(GetItem(i)) == 0) return;
        const int d = FindFirstDrawItemOfItem(i);
        if (d < 0) return;
        int a = d, b = d;
        ExpandToParaDrawItems(d, d, a, b);
        ranges.emplace_back(a, b);
    };
    for (int i = from; i < count && !changed.empty(); ++i) take(i);
    for (int i = 0; i < from && !changed.empty(); ++i) take(i);
    if (ranges.empty()) return false;
    std::sort(ranges.begin(), ranges.end());
    // Overlapping or touching ranges are laid out together, from the last
    // one back, so that the draw-item numbers of those before stay valid.
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) ReformatTouched(it->first, it->second, 0);
    return true;
}

void TDVEditDVData::CompleteInsertion(int first, int last, bool caretToStart, int caretOffs, const TEditRange& range,
                                      bool fullReformat, bool stream, const TNumberingSnapshot* numbering) {
    bool full = fullReformat, fr = false;
    last = std::min(last, ItemListCount() - 1);
    first = std::clamp(first, 0, std::max(0, last));
    int caretItem = caretToStart ? first : last;
    int offs = caretToStart ? caretOffs : (last >= 0 ? ItemEndOffset(last) : 0);
    if (last >= 0 && first <= last) {
        // The last item and the item after.
        if (last + 1 < ItemListCount()) {
            if (IsTextItem(GetItem(last)) && CanMergeItems(last, false)) {
                Do_Concate(last);
            } else if (FillsLine(GetItem(last)) && GetItem(last + 1)->GetContinuesPara()) {
                Do_NewLine(last + 1, false, fr, -1);
                full = full || fr;
            }
        }
        // The inserted items with each other, backwards.
        if (stream) {
            MergeItemsInSubData(first, last);
            for (int k = last - 1; k >= first; --k) {
                if (!IsTextItem(GetItem(k)) || !CanMergeItems(k, false)) continue;
                const int len = ItemLength(k);
                Do_Concate(k);
                if (caretItem == k + 1) {
                    caretItem = k;
                    offs += len;
                } else if (caretItem > k + 1) {
                    --caretItem;
                }
                --last;
            }
        }
        // The first item and the item before.
        if (first > 0 && IsTextItem(GetItem(first)) && IsTextItem(GetItem(first - 1)) &&
            CanMergeItems(first - 1, false)) {
            const int len = ItemLength(first - 1);
            Do_Concate(first - 1);
            if (caretItem == first) offs += len;
            --caretItem;
            --first;
            --last;
        } else if (stream && first > 0 && first < ItemListCount() && IsEmptyTextAt(*this, first) &&
                   GetItem(first)->GetContinuesPara() && !FollowsListMarker(*this, first)) {
            Do_DeleteItem(first, fr);
            full = full || fr;
            if (caretItem == first) offs = ItemEndOffset(first - 1);
            --caretItem;
            --last;
        }
    }
    // The paragraphs the insertion joined at its two ends keep one
    // paragraph style each: their first item's.
    if (last >= 0 && first <= last && last < ItemListCount()) {
        JoinedParaTakesStyle(*this, first, full);
        if (GetFirstParaItem(last) != GetFirstParaItem(first)) JoinedParaTakesStyle(*this, last, full);
    }
    const bool formatted = ReformatAfterEdit(range, full);
    if (numbering != nullptr && !formatted) ReformatRenumbered(*numbering);
    if (ItemListCount() > 0) SetCaretAt(std::clamp(caretItem, 0, ItemListCount() - 1), offs);
    CaretMoved();
}

// ---------------------------------------------------------------------------
// Streams at the caret

bool TDVEditDVData::InsertStreamAtCaret(const std::function<bool(int index)>& read, bool linkCheckpoints) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || HasState(dvfsNoInsertion) || PartialSelectedItem != nullptr) {
        Beep();
        return false;
    }
    const int count0 = ItemListCount();
    int c = -1, o = 0;
    if (count0 > 0) {
        if (!CheckCaret()) return false;
        c = CaretItemNo();
        o = CaretOffsInItem();
        if (c < 0 || IsItemParaReadOnly(c) || !CanInsertAt(c, o)) {
            Beep();
            return false;
        }
    }
    // The insertion index; a caret inside a word splits it there (after a
    // successful read, so that a failed one leaves nothing to take back).
    int index = count0, split = -1;
    if (c >= 0 && !StreamInsertionIndex(c, o, index, split)) return false;
    const int texts0 = style->TextStyles().Count(), paras0 = style->ParaStyles().Count(),
              lists0 = style->ListStyles().Count();
    const TNumberingSnapshot numbering = SnapshotNumbering(index - 1);
    const TEditRange range = BeginEditRange();
    const bool opened = UndoDest != dvudUndo && BeginUndoSequence(kUndoKindInsert, true);
    auto dropStep = [&] {
        DropEmptyStep(*this);
        if (opened) UndoDest = dvudNowhere;
    };
    // The text styles as they are: a stream with a style sheet may replace
    // them, and the measured fonts then go with them.
    std::vector<const TFontInfo*> fonts0(static_cast<size_t>(texts0));
    for (int i = 0; i < texts0; ++i) fonts0[static_cast<size_t>(i)] = &style->TextStyles().Items(i);
    bool ok = false;
    try {
        ok = read(index);
    } catch (const std::exception&) {
        ok = false;
    }
    bool fontsReplaced = style->TextStyles().Count() < texts0;
    for (int i = 0; i < texts0 && !fontsReplaced; ++i)
        fontsReplaced = fonts0[static_cast<size_t>(i)] != &style->TextStyles().Items(i);
    if (fontsReplaced) ForgetFontInfoCache();
    const int added = ItemListCount() - count0;
    // Styles a read added are kept only for items it inserted.
    auto dropAddedStyles = [&] {
        const bool any = style->TextStyles().Count() > texts0;
        while (style->ListStyles().Count() > lists0) style->ListStyles().Delete(style->ListStyles().Count() - 1);
        while (style->ParaStyles().Count() > paras0) style->ParaStyles().Delete(style->ParaStyles().Count() - 1);
        while (style->TextStyles().Count() > texts0) style->TextStyles().Delete(style->TextStyles().Count() - 1);
        if (any) ForgetFontInfoCache();
    };
    if (!ok) {
        // What a failed read inserted and the styles it added go.
        if (added > 0) DeleteItems(index, added);
        dropAddedStyles();
        dropStep();
        FormatInPlaceOfReformat();
        if (c >= 0) SetCaretAt(c, o);
        Beep();
        return false;
    }
    if (added <= 0) {
        dropAddedStyles();
        dropStep();
        return true;
    }
    const bool atParaStart = JoinStreamContent(index, added, c, split);
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoInsertItemsInfo>();
        rec->ItemNo = index;
        rec->Count = added;
        list->AddInfo(std::move(rec));
    }
    bool full = style->TextStyles().Count() != texts0 || style->ParaStyles().Count() != paras0 ||
                style->ListStyles().Count() != lists0;
    const int after = index + added;
    FitStreamContent(index, after, c, split, atParaStart, linkCheckpoints, full);
    CompleteInsertion(index, after - 1, false, 0, range, full, true, &numbering);
    if (opened) UndoDest = dvudNowhere;
    return true;
}

// Where the content goes: before, after or inside the caret item.
bool TDVEditDVData::StreamInsertionIndex(int c, int o, int& index, int& split) {
    if (!IsTextItem(GetItem(c))) {
        index = o >= 1 ? c + 1 : c;
    } else if (o <= ItemStartOffset(c)) {
        index = c;
    } else if (o >= ItemEndOffset(c)) {
        index = c + 1;
    } else {
        if (ItemHasProtection(c, TDVProtectOption::dvprModifyProtect)) {
            Beep();
            return false;
        }
        index = c + 1;
        split = o;
    }
    return true;
}

// Inside a paragraph or at its end the content's first paragraph
// continues it.
bool TDVEditDVData::JoinStreamContent(int index, int added, int c, int split) {
    const bool atParaStart = c >= 0 && index == c && GetItem(index + added)->StartsParagraph();
    const bool joinBefore =
        index > 0 && (split >= 0 || index == c + 1 || GetItem(index + added)->GetContinuesPara());
    if (joinBefore && !FillsLine(GetItem(index)) && !FillsLine(GetItem(index - 1))) {
        TCustomDVItemInfo* firstItem = GetItem(index);
        firstItem->ItemOptions &= static_cast<uint8_t>(~(dvioBR | dvioPageBreakBefore));
        firstItem->SetContinuesPara(true);
    } else if (atParaStart && index > 0 && GetItem(index)->GetContinuesPara()) {
        // At a paragraph start the content never continues the paragraph
        // above: its first paragraph takes the caret paragraph's place and
        // style.
        const int32_t para = GetItem(index + added)->ParaNo;
        GetItem(index)->SetContinuesPara(false);
        for (int i = index; i < index + added && (i == index || GetItem(i)->GetContinuesPara()); ++i)
            GetItem(i)->ParaNo = para;
    }
    return atParaStart;
}

// The recorded content fits in: its checkpoints linked, its paragraphs' styles,
// a split word's tail after it and the paragraph ends around it.
void TDVEditDVData::FitStreamContent(int index, int after, int c, int split, bool atParaStart,
                                     bool linkCheckpoints, bool& full) {
    bool fr = false;
    // Checkpoints the reader only attached are linked undoably.
    for (int i = index; linkCheckpoints && i < after; ++i) {
        TCustomDVItemInfo* item = GetItem(i);
        if (!item->Checkpoint) continue;
        std::unique_ptr<TDVCPInfo> cp = std::move(item->Checkpoint);
        Do_AddCP(i, std::move(cp));
    }
    // Items continuing the paragraph before take its style.
    if (index > 0 && GetItem(index)->GetContinuesPara()) {
        int end = index;
        while (end + 1 < after && !GetItem(end + 1)->StartsParagraph()) ++end;
        const int32_t para = GetItem(index - 1)->ParaNo;
        for (int i = index; i <= end; ++i)
            if (GetItem(i)->ParaNo != para) {
                Do_Para(index, end, fr, para);
                full = full || fr;
                break;
            }
    }
    if (split >= 0) {
        // Split as Enter splits a word: the item-text handler hears of both
        // halves (the tail keeps the word's style and encoding as they were).
        const TCustomDVItemInfo* src = GetItem(c);
        const unsigned opts = src->ItemOptions;
        const std::string oldText = GetItemRawText(c);
        std::string tail = ItemTextCopy(oldText, split, ItemLength(c) - split + 1, opts);
        auto copy = MakeTextItemCopy(src->Tag, *src, false, true);
        copy->ItemOptions = static_cast<uint8_t>((copy->ItemOptions & ~dvioUnicodeText) | (opts & dvioUnicodeText));
        Do_DeleteSubstring(c, split, -1);
        NotifyItemTextEdit(oldText, c);
        Do_InsertItem(after, tail, std::move(copy), false, fr);
        full = full || fr;
        NotifyItemTextEdit(std::string(), after);
    }
    // At a paragraph start the caret's paragraph ends the last inserted one
    // (the caret paragraph's page break goes to the content's start).
    if (atParaStart && after < ItemListCount() && !FillsLine(GetItem(after)) && !FillsLine(GetItem(after - 1)) &&
        !IsListMarker(GetItem(after)) && !HasPersistentCP(GetItem(after))) {
        if (GetItem(after)->GetPageBreakBefore() && GetItem(index)->StartsParagraph())
            GetItem(index)->ItemOptions |= dvioPageBreakBefore;
        Do_NewLine(after, true, fr, -1, true);
        full = full || fr;
    }
    // What followed the caret ends the last inserted paragraph.
    if (after < ItemListCount() && GetItem(after)->GetContinuesPara() && !FillsLine(GetItem(after - 1)) &&
        GetItem(after)->ParaNo != GetItem(after - 1)->ParaNo) {
        Do_Para(after, GetLastItemOfPara(after), fr, GetItem(after - 1)->ParaNo);
        full = full || fr;
    }
}

bool TDVEditDVData::InsertDVFAtCaret(platform::TStream& stream) {
    return InsertStreamAtCaret([&](int index) {
        int at = index;
        return ReadDVF(stream, at, nullptr, nullptr, nullptr, false, 0, true);
    }, true);
}

bool TDVEditDVData::InsertRTFAtCaret(platform::TStream& stream) {
    TDVRTFReaderProperties* props = GetRTFReadProperties();
    TDVRTFReaderProperties local;
    if (props == nullptr) props = &local;
    return InsertStreamAtCaret([&](int index) {
        int at = index;
        return props->InsertFromStream(stream, this, at) == rtf_err_OK;
    }, false);
}

bool TDVEditDVData::InsertTextFromStream(platform::TStream& stream, bool oem, bool caretToStart) {
    std::string text;
    char buf[4096];
    for (;;) {
        const int64_t n = stream.Read(buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    std::replace(text.begin(), text.end(), '\0', '?');
    if (oem) {
        // The OEM page's glyphs stand for characters from 128 on; control
        // characters (line breaks, tabs, form feeds) stay what they are.
        std::string wide = ConvertToUnicodeText(platform::kOemCodePage, text);
        for (size_t i = 0; i < text.size() && i * 2 + 1 < wide.size(); ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x20 || b == 0x7F) {
                wide[i * 2] = static_cast<char>(b);
                wide[i * 2 + 1] = 0;
            }
        }
        return InsertTextAtCaretW(wide, caretToStart);
    }
    return InsertTextAtCaretA(text, caretToStart);
}

bool TDVEditDVData::InsertTextFromFile(const std::string& fileName, bool oem, bool caretToStart) {
    std::unique_ptr<platform::TFileStream> file;
    try {
        file = std::make_unique<platform::TFileStream>(fileName, platform::TFileMode::fmOpenRead);
    } catch (const std::exception&) {
        Beep();
        return false;
    }
    return InsertTextFromStream(*file, oem, caretToStart);
}

}  // namespace richtext
