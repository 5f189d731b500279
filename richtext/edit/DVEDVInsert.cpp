// Inserting one item at the caret, and the small operations that make and
// insert text items for the editing operations.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVUni.h"

namespace richtext {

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
    TEditRange r;
    r.ItemCount = ItemListCount();
    if (DrawLines.Count() == 0 || r.ItemCount == 0) return r;
    int d = CaretDrawItemNo;
    if (d < 0 || d >= DrawLines.Count()) d = 0;
    ExpandToParaDrawItems(d, d, r.FirstDrawItemNo, r.LastDrawItemNo);
    const int a = DrawLines.Items(r.FirstDrawItemNo)->ItemNo, b = DrawLines.Items(r.LastDrawItemNo)->ItemNo;
    r.OldMinWidth = RangeMinWidthOf(a, b);
    return r;
}

void TDVEditDVData::EndEditRange(const TEditRange& range, bool fullReformat) {
    const int added = ItemListCount() - range.ItemCount;
    const int doc = DocMinWidth();
    bool full = fullReformat || range.FirstDrawItemNo < 0 || ItemListCount() == 0 || range.OldMinWidth >= doc;
    if (!full) {
        const int a = DrawLines.Items(range.FirstDrawItemNo)->ItemNo;
        const int b = DrawLines.Items(range.LastDrawItemNo)->ItemNo + added;
        full = b < a || RangeMinWidthOf(a, std::min(b, ItemListCount() - 1)) > doc;
    }
    if (full) {
        Format();
        return;
    }
    ReformatTouched(range.FirstDrawItemNo, range.LastDrawItemNo, added);
}

// ---------------------------------------------------------------------------
// One item at the caret

namespace {

bool TakesWholeLine(const TCustomDVItemInfo* item) { return item->GetBoolProperty(0); }
bool IsListMarkerItem(const TCustomDVItemInfo* item) { return item->StyleNo == dvsListMarker; }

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
    if (!takeTag_ || !item_->Tag.IsEmpty() || item_->StyleNo < 0) return;
    const TCustomDVItemInfo* n = d_.GetItem(neighbour);
    if (n->StyleNo == item_->StyleNo) item_->Tag = n->Tag;
}

void TItemPlacer::InheritCurrentTag() {
    if (!takeTag_ || !item_->Tag.IsEmpty() || item_->StyleNo < 0) return;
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
    if (TakesWholeLine(item_.get())) return;
    bool fr = false;
    d_.Do_NewLine(n, true, fr, -1);
    Full(fr);
}

TItemPlacer::TResult TItemPlacer::PlaceAtNonText(int n, int offs) {
    if (IsListMarkerItem(item_.get())) return TResult::Dropped;
    const bool fills = TakesWholeLine(item_.get());
    if (offs >= 1) {
        Index = n + 1;
        oldParaNo_ = -1;
        if (TakesWholeLine(d_.GetItem(n))) {
            item_->SetContinuesPara(false);
            item_->ParaNo = d_.ValidParaStyleNo(d_.CurParaStyleNo);
        }
        return d_.IsInsertionBlockedAfter(n, true) ? TResult::Refused : TResult::Placed;
    }
    if (d_.IsInsertionBlockedAfter(n - 1, true)) return TResult::Refused;
    Index = n;
    if (d_.GetItem(n)->GetContinuesPara()) {
        oldParaNo_ = -1;
        if (n > 0 && IsListMarkerItem(d_.GetItem(n - 1)) && (fills || BothPersistent(n - 1))) {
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
    if (IsListMarkerItem(item_.get())) return TResult::Dropped;
    const bool fills = TakesWholeLine(item_.get());
    if (offs <= d_.ItemStartOffset(t)) {
        if (!(t > 0 && IsListMarkerItem(d_.GetItem(t - 1)) && (fills || BothPersistent(t - 1)))) {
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
        const std::string tail = ItemTextCopy(d_.GetItemRawText(t), offs, d_.ItemLength(t) - offs + 1, opts);
        d_.Do_DeleteSubstring(t, offs, -1);
        bool fr = false;
        // The tail keeps the item's own encoding (its bytes are copied).
        auto copy = d_.MakeTextItemCopy(src->Tag, *src, false, true);
        copy->ItemOptions = static_cast<uint8_t>((copy->ItemOptions & ~dvioUnicodeText) | (opts & dvioUnicodeText));
        std::string tailText = tail;
        d_.Do_InsertItem(t + 1, tailText, std::move(copy), false, fr);
        Full(fr);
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
    const bool afterMarker = e > 0 && IsListMarkerItem(d_.GetItem(e - 1));
    if ((afterMarker && TakesWholeLine(item_.get())) ||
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
    // A checkpoint of the empty item goes to the new item when it has none,
    // else to the item after.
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
    if (IsListMarkerItem(item_.get()) && afterMarker) {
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
    if (count == 0 || caretItem < 0 || TakesWholeLine(item) || TDVEditDVData::HasPersistentCP(item) || IsListMarkerItem(item)) {
        item->SetContinuesPara(false);
        item->ParaNo = curPara;
    } else {
        item->SetContinuesPara(true);
        item->ParaNo = d_.GetItem(caretItem)->ParaNo;
    }
    if (d_.ParaHasOption(curPara, TDVParaOption::dvpaoReadOnly)) return TResult::Refused;
    InheritCurrentTag();
    TResult r = TResult::Placed;
    if (count == 0 || caretItem < 0) {
        Index = count;
    } else if (d_.GetItem(caretItem)->StyleNo < 0) {
        r = PlaceAtNonText(caretItem, caretOffs);
    } else if (d_.ItemLength(caretItem) > 0) {
        r = PlaceInText(caretItem, caretOffs);
    } else {
        r = ReplaceEmptyText(caretItem);
    }
    if (r != TResult::Placed) return r;

    if (Index > 0 && IsListMarkerItem(d_.GetItem(Index - 1)) && !IsListMarkerItem(item)) {
        item->SetContinuesPara(true);
        item->ParaNo = d_.GetItem(Index - 1)->ParaNo;
    }
    bool fr = false;
    if (TakesWholeLine(item) && Index < d_.ItemListCount() && !d_.GetItem(Index)->StartsParagraph()) {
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

bool TDVEditDVData::InsertItemAtCaret(std::unique_ptr<TCustomDVItemInfo> item, std::string& text, bool takeTag,
                                      bool caretBefore) {
    if (!item) return false;
    if (ItemListCount() > 0 && !CheckCaret()) return false;
    if (item->StyleNo != dvsBreak && !HasPersistentCP(item.get())) item->ParaNo = ValidParaStyleNo(CurParaStyleNo);
    if (PartialSelectedItem != nullptr) {
        Beep();
        return false;
    }
    const TEditRange range = BeginEditRange();
    const bool isText = item->StyleNo >= 0;
    TItemPlacer placer(*this, std::move(item), text, takeTag);
    switch (placer.InsertItemCore()) {
        case TItemPlacer::TResult::Refused: Beep(); return false;
        case TItemPlacer::TResult::Dropped: return true;
        case TItemPlacer::TResult::Placed: break;
    }
    EndEditRange(range, placer.FullReformat);
    const int at = placer.Index;
    int offs = caretBefore ? (isText ? 1 : 0) : ItemEndOffset(at);
    SetCaretAt(at, offs);
    return true;
}

}  // namespace richtext
