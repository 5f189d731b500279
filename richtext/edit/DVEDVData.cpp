#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ui/DocControls.h"
#include "richtext/edit/DVResize.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

using namespace edv;

namespace {

int BytesPerChar(const TCustomDVItemInfo* item) { return (item->ItemOptions & dvioUnicodeText) ? 2 : 1; }

[[noreturn]] void UndoError() { throw EDocViewError(dverr::UndoError); }

}  // namespace

TDVEditDVData::TDVEditDVData(TCustomDocView* control) : TDocViewDVData(control) {}

TDVEditDVData::~TDVEditDVData() {
    destroying_ = true;
    ItemResizer.reset();
    undoList_.reset();
    redoList_.reset();
}

TDVEditDVData* TDVEditDVData::OutermostEdit() {
    auto* outer = dynamic_cast<TDVEditDVData*>(GetOutermostData());
    return outer != nullptr ? outer : this;
}

void TDVEditDVData::EnsureLists() {
    if (undoList_) return;
    TDVEditDVData* outer = OutermostEdit();
    undoList_ = std::make_unique<TDVUndoList>(outer);
    redoList_ = std::make_unique<TDVRedoList>(outer);
}

TDVUndoList& TDVEditDVData::UndoList() {
    EnsureLists();
    return *undoList_;
}

TDVRedoList& TDVEditDVData::RedoList() {
    EnsureLists();
    return *redoList_;
}

std::unique_ptr<TDVUndoList> TDVEditDVData::TakeUndoList(bool redo) {
    EnsureLists();
    TDVEditDVData* outer = OutermostEdit();
    std::unique_ptr<TDVUndoList> taken;
    if (redo) {
        auto fresh = std::make_unique<TDVRedoList>(outer);
        fresh->Limit = redoList_->Limit;
        taken = std::move(redoList_);
        redoList_ = std::move(fresh);
    } else {
        auto fresh = std::make_unique<TDVUndoList>(outer);
        fresh->Limit = undoList_->Limit;
        taken = std::move(undoList_);
        undoList_ = std::move(fresh);
    }
    return taken;
}

// ---------------------------------------------------------------------------
// Steps

bool TDVEditDVData::BeginUndoSequence(uint8_t undoType, bool notify) {
    return BeginNamedUndoSequence(undoType, std::string(), notify);
}

bool TDVEditDVData::BeginNamedUndoSequence(uint8_t undoType, const std::string& caption, bool notify) {
    if (notify) NotifyOwnerChanging();
    int itemNo = -1, offs = 0;
    GetCaretPosition(itemNo, offs);
    const bool open = UndoList().BeginItem(undoType, caption, offs, itemNo);
    UndoDest = open ? dvudUndo : dvudNowhere;
    return open;
}

bool TDVEditDVData::BeginRedoItem(uint8_t undoType, const std::string& caption) {
    int itemNo = -1, offs = 0;
    GetCaretPosition(itemNo, offs);
    const bool open = RedoList().BeginItem(undoType, caption, offs, itemNo);
    UndoDest = open ? dvudRedo : dvudNowhere;
    return open;
}

TDVUndoList* TDVEditDVData::GetUndoList() {
    if (UndoDest == dvudUndo && UndoList().Limit != 0) return &UndoList();
    if (UndoDest == dvudRedo) return &RedoList();
    return nullptr;
}

void TDVEditDVData::NotifyOwnerChanging() {
    if (ownerNotified_) return;
    TCustomDVItemInfo* item = PartialSelectedItem;
    if (item == nullptr) return;
    ownerNotified_ = true;
    try {
        item->ContentChanging();
    } catch (...) {
        ownerNotified_ = false;
        throw;
    }
    ownerNotified_ = false;
}

void TDVEditDVData::Clear() {
    // The resizer's item goes with the others.
    ItemResizer.reset();
    TDocViewDVData::Clear();
    if (undoList_) undoList_->Clear();
    if (redoList_) redoList_->Clear();
    CurParaStyleNo = 0;
    CurTextStyleNo = 0;
    docMinWidth_ = -1;
}

void TDVEditDVData::DrawItemResizer(platform::TCanvas& canvas, int xShift, int yShift) {
    if (ItemResizer) ItemResizer->DrawHandles(canvas, xShift, yShift);
}

// ---------------------------------------------------------------------------
// Widths

int TDVEditDVData::ParaMinWidthOf(int itemNo) {
    // The layout keeps every paragraph's width and settles a change of the
    // widest itself: nothing to measure for the decision.
    if (KeepsParaMinWidths()) return 0;
    if (itemNo < 0 || itemNo >= ItemListCount()) return 0;
    return GetItemsMinWidth(itemNo, itemNo);
}

int TDVEditDVData::RangeMinWidthOf(int firstItemNo, int lastItemNo) {
    if (KeepsParaMinWidths()) return 0;
    if (lastItemNo < firstItemNo || ItemListCount() == 0) return 0;
    return GetItemsMinWidth(firstItemNo, lastItemNo);
}

int TDVEditDVData::DocMinWidth() {
    // A layout that keeps the paragraphs' widths lays out in full by itself
    // when an edited paragraph changes the text width or wrap width it
    // takes: no paragraph reaches this width, whatever it measures.
    if (KeepsParaMinWidths()) return std::numeric_limits<int>::max();
    // Laid out otherwise: the text width the layout took, the document's
    // minimal width where that is wider than the area, else the area's (or
    // the set minimum).
    if (TextWidth >= 0 && DrawLines.Count() > 0) return TextWidth;
    if (docMinWidth_ < 0) docMinWidth_ = ItemListCount() > 0 ? GetItemsMinWidth(0, ItemListCount() - 1) : 0;
    return docMinWidth_;
}

bool TDVEditDVData::RemeasureDocMinWidth() {
    // Kept widths: the partial reformat decides (and formats in full when
    // the widest paragraph moves the text width). Laid out without them, a
    // paragraph that reached, passed or left the layout's width may have
    // changed it, which a full format settles.
    if (KeepsParaMinWidths()) return false;
    if (TextWidth >= 0 && DrawLines.Count() > 0) return true;
    const int old = DocMinWidth();
    docMinWidth_ = -1;
    return DocMinWidth() != old;
}

void TDVEditDVData::ReformatTouched(int firstDrawItemNo, int lastDrawItemNo, int itemsAdded) {
    // The band laid out again is painted anew: the window keeps what it
    // showed elsewhere (only the caret's column would change otherwise).
    ReformatParaOfDrawItem(firstDrawItemNo, lastDrawItemNo, true, itemsAdded);
}

// ---------------------------------------------------------------------------
// Checks

void TDVEditDVData::CheckItemNo(int itemNo) const {
    if (itemNo < 0 || itemNo >= ItemListCount()) UndoError();
}

void TDVEditDVData::CheckTextItem(int itemNo) const {
    CheckItemNo(itemNo);
    if (!IsTextItem(GetItem(itemNo))) UndoError();
}

void TDVEditDVData::CheckCaretOffs(int itemNo, int offs) const {
    if (offs < 1 || offs > ItemLength(itemNo) + 1) UndoError();
}

// ---------------------------------------------------------------------------
// Paragraph services

int TDVEditDVData::GetLastItemOfPara(int itemNo) const {
    const int count = ItemListCount();
    int i = itemNo + 1;
    while (i < count && !GetItem(i)->StartsParagraph()) ++i;
    return i - 1;
}

bool TDVEditDVData::SetParaNoInRange(int firstItemNo, int lastItemNo, bool& fullReformat, int32_t paraNo) {
    fullReformat = false;
    TDVStyle* style = GetDVStyle();
    const int paraCount = style != nullptr ? style->ParaStyles().Count() : 0;
    bool needed = false;
    for (int i = firstItemNo; i <= lastItemNo && !needed; ++i) needed = GetItem(i)->ParaNo != paraNo;
    if (!needed) return false;
    const int before = RangeMinWidthOf(firstItemNo, lastItemNo);
    bool changed = false;
    for (int i = firstItemNo; i <= lastItemNo; ++i) {
        TCustomDVItemInfo* item = GetItem(i);
        if (item->ParaNo == paraNo) continue;
        bool protect = false;
        if (item->ParaNo >= 0 && item->ParaNo < paraCount)
            protect = (style->ParaStyles().Items(item->ParaNo).Options & dvpaoStyleProtect) != 0;
        if (protect && !(i >= 1 && !item->StartsParagraph() && GetItem(i - 1)->ParaNo == paraNo)) continue;
        item->ParaNo = paraNo;
        changed = true;
    }
    if (changed) {
        const int after = RangeMinWidthOf(firstItemNo, lastItemNo);
        const int doc = DocMinWidth();
        fullReformat = after > doc || doc <= before;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Primitives

void TDVEditDVData::Do_ReformateRange(int startItemNo, int endItemNo, bool reformatOutermost) {
    if (startItemNo < -1 || startItemNo >= ItemListCount() || endItemNo < -1 || endItemNo >= ItemListCount())
        UndoError();
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoReformateRange>();
        rec->ItemNo = startItemNo;
        rec->LastAffectedItemNo = endItemNo;
        rec->ReformatOutermost = reformatOutermost;
        list->AddInfo(std::move(rec));
    }
}

void TDVEditDVData::Do_DeleteItem(int itemNo, bool& fullReformat) {
    CheckItemNo(itemNo);
    TDVUndoList* list = GetUndoList();
    if (list != nullptr) list->CheckCanAdd();
    fullReformat = ParaMinWidthOf(itemNo) >= DocMinWidth();
    if (ItemCheckpoint(itemNo) != nullptr) Do_DeleteCP(itemNo);
    TDVItemEntry& e = Items()[static_cast<size_t>(itemNo)];
    const TDVNumberingHold hold(*this);
    if (list != nullptr) {
        auto rec = std::make_unique<TDVUndoDeleteItemInfo>();
        TDVUndoDeleteItemInfo* raw = rec.get();
        rec->ItemNo = itemNo;
        rec->S = e.Text;
        list->AddInfo(std::move(rec));
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(e.Item.get())) UnregisterMarker(m);
        if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(e.Item.get())) UnregisterSeqItem(seq);
        e.Item->MovingToUndoList(itemNo, this);
        raw->Item = std::move(e.Item);
    } else {
        DestroyItem(itemNo);
    }
    Items().erase(Items().begin() + itemNo);
}

void TDVEditDVData::Do_DeleteItems(int startItemNo, int endItemNo, bool& fullReformat) {
    fullReformat = false;
    if (endItemNo < startItemNo) return;
    CheckItemNo(startItemNo);
    CheckItemNo(endItemNo);
    TDVUndoList* list = GetUndoList();
    if (list != nullptr) list->CheckCanAdd();
    fullReformat = RangeMinWidthOf(startItemNo, endItemNo) >= DocMinWidth();
    for (int i = startItemNo; i <= endItemNo; ++i)
        if (ItemCheckpoint(i) != nullptr) Do_DeleteCP(i);
    const TDVNumberingHold hold(*this);
    if (list != nullptr) {
        auto rec = std::make_unique<TDVUndoDeleteItemsInfo>();
        TDVUndoDeleteItemsInfo* raw = rec.get();
        rec->StartItemNo = startItemNo;
        rec->LastItemNo = endItemNo;
        list->AddInfo(std::move(rec));
        for (int i = startItemNo; i <= endItemNo; ++i) {
            TDVItemEntry& e = Items()[static_cast<size_t>(i)];
            if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(e.Item.get())) UnregisterMarker(m);
            if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(e.Item.get())) UnregisterSeqItem(seq);
            e.Item->MovingToUndoList(i, this);
            raw->Items.push_back(TDVItemEntry{e.Text, std::move(e.Item)});
        }
    } else {
        for (int i = startItemNo; i <= endItemNo; ++i) DestroyItem(i);
    }
    Items().erase(Items().begin() + startItemNo, Items().begin() + endItemNo + 1);
}

void TDVEditDVData::Do_DeleteSubstring(int itemNo, int offs, int len) {
    CheckTextItem(itemNo);
    CheckCaretOffs(itemNo, offs);
    const int length = ItemLength(itemNo);
    if (len == -1) len = length - offs + 1;
    if (len < 0 || len > length - offs + 1) UndoError();
    if (len == 0) return;
    TDVItemEntry& e = Items()[static_cast<size_t>(itemNo)];
    const size_t bpc = static_cast<size_t>(BytesPerChar(e.Item.get()));
    const size_t at = static_cast<size_t>(offs - 1) * bpc, n = static_cast<size_t>(len) * bpc;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoDeleteSubstringInfo>();
        rec->ItemNo = itemNo;
        rec->Offs = offs;
        rec->S = e.Text.substr(at, n);
        list->AddInfo(std::move(rec));
    }
    std::string text = TakeTextBuffer(itemNo);
    text.erase(at, n);
    DoItemAction(TDVItemAction::dviaTextModifying, e.Item.get(), text);
    StoreEditedText(itemNo, text);
}

void TDVEditDVData::Do_InsertSubstring(int itemNo, int offs, const std::string& s) {
    if (s.empty()) return;
    CheckTextItem(itemNo);
    CheckCaretOffs(itemNo, offs);
    TDVItemEntry& e = Items()[static_cast<size_t>(itemNo)];
    const size_t bpc = static_cast<size_t>(BytesPerChar(e.Item.get()));
    if (s.size() % bpc != 0) UndoError();
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoInsertSubstringInfo>();
        rec->ItemNo = itemNo;
        rec->Offs = offs;
        rec->Length = static_cast<int>(s.size() / bpc);
        list->AddInfo(std::move(rec));
    }
    std::string text = TakeTextBuffer(itemNo);
    text.insert(static_cast<size_t>(offs - 1) * bpc, s);
    DoItemAction(TDVItemAction::dviaTextModifying, e.Item.get(), text);
    StoreEditedText(itemNo, text);
}

std::string TDVEditDVData::TakeTextBuffer(int itemNo) {
    std::string text = std::move(textBuffer_);
    textBuffer_.clear();
    text.assign(GetItemRawText(itemNo));
    return text;
}

void TDVEditDVData::StoreEditedText(int itemNo, std::string& text) {
    Items()[static_cast<size_t>(itemNo)].Text.swap(text);
    text.clear();
    if (text.capacity() > textBuffer_.capacity()) textBuffer_.swap(text);
}

void TDVEditDVData::Do_ChangeText(int itemNo, const std::string& s) {
    CheckTextItem(itemNo);
    TDVItemEntry& e = Items()[static_cast<size_t>(itemNo)];
    if (e.Text == s) return;
    if (s.size() % static_cast<size_t>(BytesPerChar(e.Item.get())) != 0) UndoError();
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoChangeTextInfo>();
        rec->ItemNo = itemNo;
        rec->S = e.Text;
        list->AddInfo(std::move(rec));
    }
    std::string text = s;
    DoItemAction(TDVItemAction::dviaTextModifying, e.Item.get(), text);
    Items()[static_cast<size_t>(itemNo)].Text = std::move(text);
}

void TDVEditDVData::Do_Para(int firstItemNo, int lastItemNo, bool& fullReformat, int32_t paraNo) {
    fullReformat = false;
    if (lastItemNo < firstItemNo) return;
    CheckItemNo(firstItemNo);
    CheckItemNo(lastItemNo);
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoParaListInfo>();
        TDVUndoParaListInfo* raw = rec.get();
        rec->FirstItemNo = firstItemNo;
        rec->List.Reserve(lastItemNo - firstItemNo + 1);
        for (int i = firstItemNo; i <= lastItemNo; ++i) rec->List.Add(GetItem(i)->ParaNo);
        list->AddInfo(std::move(rec));
        SetParaNoInRange(firstItemNo, lastItemNo, fullReformat, paraNo);
        raw->FullReformat = fullReformat;
        return;
    }
    SetParaNoInRange(firstItemNo, lastItemNo, fullReformat, paraNo);
}

void TDVEditDVData::Do_ParaList(int firstItemNo, const TDVIntegerList& paraNos, bool& fullReformat) {
    fullReformat = false;
    const int n = paraNos.Count();
    if (n == 0) return;
    CheckItemNo(firstItemNo);
    if (int64_t{firstItemNo} + n - 1 >= ItemListCount()) UndoError();
    const int last = firstItemNo + n - 1;
    // The styles to give the range back, item by item: one style for the
    // range would, replayed through Do_Para, let a style-protected item keep
    // a style that it had taken (or take one that it had kept).
    TDVUndoParaListInfo* raw = nullptr;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoParaListInfo>();
        raw = rec.get();
        rec->FirstItemNo = firstItemNo;
        rec->List.Reserve(n);
        for (int i = firstItemNo; i <= last; ++i) rec->List.Add(GetItem(i)->ParaNo);
        list->AddInfo(std::move(rec));
    }
    const int before = RangeMinWidthOf(firstItemNo, last);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        TCustomDVItemInfo* item = GetItem(firstItemNo + i);
        if (item->ParaNo != paraNos[i]) {
            item->ParaNo = paraNos[i];
            changed = true;
        }
    }
    if (changed) {
        const int after = RangeMinWidthOf(firstItemNo, last);
        const int doc = DocMinWidth();
        fullReformat = after != before && (after > doc || before >= doc);
    }
    if (raw != nullptr) raw->FullReformat = fullReformat;
}

void TDVEditDVData::Do_StyleNo(int itemNo, int32_t styleNo) {
    CheckTextItem(itemNo);
    TDVStyle* style = GetDVStyle();
    // The default style (the paragraph's own) is a style like the others.
    if (style == nullptr || (styleNo != dvsDefStyle && (styleNo < 0 || styleNo >= style->TextStyles().Count())))
        UndoError();
    TCustomDVItemInfo* item = GetItem(itemNo);
    const int32_t old = item->StyleNo;
    if (old == styleNo) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoStyleNoInfo>();
        rec->ItemNo = itemNo;
        rec->StyleNo = old;
        list->AddInfo(std::move(rec));
    }
    auto unicodeOf = [&](int32_t s) {
        const int32_t r = ResolveStyleNo(s, item->ParaNo);
        return r >= 0 && r < style->TextStyles().Count() && style->TextStyles().Items(r).Unicode;
    };
    const bool newUnicode = unicodeOf(styleNo), oldUnicode = unicodeOf(old);
    if (newUnicode && !oldUnicode) item->ItemOptions |= dvioUnicodeText;
    if (!newUnicode && oldUnicode) item->ItemOptions &= static_cast<uint8_t>(~dvioUnicodeText);
    item->StyleNo = styleNo;
}

void TDVEditDVData::Do_AssociatedTextStyleNo(int itemNo, int32_t styleNo) {
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    const int32_t old = item->GetAssociatedTextStyleNo();
    if (old < 0) UndoError();
    if (old == styleNo) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoAssociatedTextStyleNoInfo>();
        rec->ItemNo = itemNo;
        rec->StyleNo = old;
        list->AddInfo(std::move(rec));
    }
    item->SetAssociatedTextStyleNo(styleNo);
}

void TDVEditDVData::Do_InsertItem(int itemNo, std::string& s, std::unique_ptr<TCustomDVItemInfo> item, bool fromUndo,
                                  bool& fullReformat) {
    fullReformat = false;
    if (!item || itemNo < 0 || itemNo > ItemListCount()) UndoError();
    TDVUndoList* list = GetUndoList();
    if (list != nullptr) list->CheckCanAdd();
    // The paragraph that the new item now begins: its end after the insertion.
    int paraEnd = -1;
    if (item->StartsParagraph() && itemNo < ItemListCount() && !GetItem(itemNo)->StartsParagraph())
        paraEnd = GetLastItemOfPara(itemNo) + 1;
    std::unique_ptr<TDVCPInfo> cp = std::move(item->Checkpoint);
    TDVUndoInsertItemInfo* raw = nullptr;
    if (list != nullptr) {
        auto rec = std::make_unique<TDVUndoInsertItemInfo>();
        raw = rec.get();
        rec->ItemNo = itemNo;
        rec->LastAffectedItemNo = paraEnd;
        list->AddInfo(std::move(rec));
    }
    TCustomDVItemInfo* it = item.get();
    InsertItemAt(itemNo, s, std::move(item));
    if (fromUndo) it->MovingFromUndoList(itemNo, this);
    it->UpdatePaletteInfo();
    // Back from the undo list the item finds the styles it left (a deletion
    // changes none; later changes have come back through their own records):
    // the paragraph it starts again keeps them, also where they disagree.
    if (paraEnd >= 0 && !fromUndo) Do_Para(itemNo + 1, paraEnd, fullReformat, it->ParaNo);
    if (cp) Do_AddCP(itemNo, std::move(cp));
    if (raw != nullptr) raw->FullReformat = fullReformat;
}

void TDVEditDVData::Do_InsertItems(int startItemNo, TDVItemList& items, bool& fullReformat, bool fromUndo) {
    fullReformat = false;
    if (items.empty()) return;
    if (startItemNo < 0 || startItemNo > ItemListCount()) UndoError();
    for (const TDVItemEntry& e : items)
        if (!e.Item) UndoError();
    TDVUndoList* list = GetUndoList();
    TDVUndoInsertItemsInfo* raw = nullptr;
    if (list != nullptr) {
        auto rec = std::make_unique<TDVUndoInsertItemsInfo>();
        raw = rec.get();
        rec->ItemNo = startItemNo;
        rec->Count = static_cast<int>(items.size());
        list->AddInfo(std::move(rec));
    }
    const int n = static_cast<int>(items.size());
    std::vector<std::unique_ptr<TDVCPInfo>> cps(items.size());
    for (int i = 0; i < n; ++i) {
        TDVItemEntry& e = items[static_cast<size_t>(i)];
        cps[static_cast<size_t>(i)] = std::move(e.Item->Checkpoint);
        TCustomDVItemInfo* it = e.Item.get();
        InsertItemAt(startItemNo + i, e.Text, std::move(e.Item));
        if (fromUndo) it->MovingFromUndoList(startItemNo + i, this);
        it->UpdatePaletteInfo();
    }
    items.clear();
    const int after = startItemNo + n;
    if (after < ItemListCount() && !GetItem(after)->StartsParagraph()) {
        const int end = GetLastItemOfPara(after);
        if (raw != nullptr) raw->LastAffectedItemNo = end;
        // Items back from the undo list keep the styles around them (as above).
        if (!fromUndo) Do_Para(after, end, fullReformat, GetItem(after - 1)->ParaNo);
    }
    for (int i = 0; i < n; ++i)
        if (cps[static_cast<size_t>(i)]) Do_AddCP(startItemNo + i, std::move(cps[static_cast<size_t>(i)]));
    if (raw != nullptr) raw->FullReformat = fullReformat;
}

void TDVEditDVData::ResizeControlItem(int itemNo, int width, int height, bool reformat) {
    auto* item = CheckItemClass<TDVControlItemInfo>(itemNo);
    if (!item->Control) return;
    if (item->Control->Width() == width && item->Control->Height() == height) return;
    if (reformat) ItemSizeChanging(itemNo);
    item->Control->SetWidth(width);
    item->Control->SetHeight(height);
    if (reformat) ItemSizeChanged(itemNo);
}

void TDVEditDVData::Do_Resize(int itemNo, int width, bool flag, int height) {
    (void)flag;
    CheckItemNo(itemNo);
    auto* item = dynamic_cast<TDVControlItemInfo*>(GetItem(itemNo));
    if (item == nullptr || !item->Control) UndoError();
    const int oldW = item->Control->Width(), oldH = item->Control->Height();
    if (oldW == width && oldH == height) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoResizeInfo>();
        rec->ItemNo = itemNo;
        rec->Width = oldW;
        rec->Height = oldH;
        list->AddInfo(std::move(rec));
    }
    ResizeControlItem(itemNo, width, height);
}

TDVPropertyObject* TDVEditDVData::PropertyTarget(int itemNo, TDVPropertyObject* subObject) {
    CheckItemNo(itemNo);
    if (subObject != nullptr) return subObject;
    auto* target = dynamic_cast<TDVPropertyObject*>(GetItem(itemNo));
    if (target == nullptr) UndoError();
    return target;
}

namespace {

// One property of an item (or of its sub-object) set to a value, the old one
// recorded first; nothing happens when the value is already there.
template <class Record, class Value, class Fill>
TDVUndoModifyItemProps* SetOneProperty(TDVUndoList* list, TCustomDVItemInfo* item, TDVPropertyObject* target,
                                       std::unique_ptr<TDVUndoModifyItemProps> undoClass, const Value& value,
                                       const std::string& propName, Fill fill) {
    Value old{};
    bool known = false;
    if constexpr (std::is_same_v<Value, std::string>) known = target->ReadStrProperty(propName, old);
    else known = target->ReadIntProperty(propName, old);
    if (!known) UndoError();
    if (old == value) return nullptr;
    Record* raw = nullptr;
    if (list != nullptr) {
        if (!undoClass) undoClass = std::make_unique<Record>();
        raw = dynamic_cast<Record*>(undoClass.get());
        if (raw == nullptr) UndoError();
        raw->PropName = propName;
        raw->OldValue = old;
        fill(*raw);
        list->AddInfo(std::move(undoClass));
    }
    item->BeforePropertyChange();
    if constexpr (std::is_same_v<Value, std::string>) target->WriteStrProperty(propName, value);
    else target->WriteIntProperty(propName, value);
    item->AfterPropertyChange();
    return raw;
}

}  // namespace

TDVUndoModifyItemProps* TDVEditDVData::Do_ModifyItemIntProperty(int itemNo, TDVPropertyObject* subObject,
                                                                std::unique_ptr<TDVUndoModifyItemProps> undoClass,
                                                                bool affectsWidth, bool requiresReformat,
                                                                int32_t value, const std::string& propName) {
    TDVPropertyObject* target = PropertyTarget(itemNo, subObject);
    return SetOneProperty<TDVUndoModifyItemIntProperty>(
        GetUndoList(), GetItem(itemNo), target, std::move(undoClass), value, propName,
        [&](TDVUndoModifyItemIntProperty& r) {
            r.ItemNo = itemNo;
            r.AffectsWidth = affectsWidth;
            r.RequiresReformat = requiresReformat;
            r.SubObject = subObject;
        });
}

TDVUndoModifyItemProps* TDVEditDVData::Do_ModifyItemStrProperty(int itemNo, TDVPropertyObject* subObject,
                                                                std::unique_ptr<TDVUndoModifyItemProps> undoClass,
                                                                const std::string& value,
                                                                const std::string& propName) {
    TDVPropertyObject* target = PropertyTarget(itemNo, subObject);
    return SetOneProperty<TDVUndoModifyItemStrProperty>(GetUndoList(), GetItem(itemNo), target, std::move(undoClass),
                                                        value, propName, [&](TDVUndoModifyItemStrProperty& r) {
                                                            r.ItemNo = itemNo;
                                                            r.SubObject = subObject;
                                                        });
}

TDVUndoModifyItemProps* TDVEditDVData::Do_ModifyItemIntProperties(int itemNo, TDVPropertyObject* subObject,
                                                                  std::unique_ptr<TDVUndoModifyItemProps> undoClass,
                                                                  bool affectsWidth, bool requiresReformat,
                                                                  const TDVIntPropertyList& propList) {
    TDVPropertyObject* target = PropertyTarget(itemNo, subObject);
    // Every name is known and the old values are read before anything changes.
    TDVIntPropertyList changed;
    for (auto it = propList.rbegin(); it != propList.rend(); ++it) {
        int32_t old = 0;
        if (!target->ReadIntProperty(it->Name, old)) UndoError();
        if (old != it->Value &&
            std::none_of(changed.begin(), changed.end(), [&](const TDVIntProperty& p) { return p.Name == it->Name; }))
            changed.push_back(TDVIntProperty{it->Name, old});
    }
    if (changed.empty()) return nullptr;
    TDVUndoModifyItemIntProperties* raw = nullptr;
    if (TDVUndoList* list = GetUndoList()) {
        if (!undoClass) undoClass = std::make_unique<TDVUndoModifyItemIntProperties>();
        raw = dynamic_cast<TDVUndoModifyItemIntProperties*>(undoClass.get());
        if (raw == nullptr) UndoError();
        list->CheckCanAdd();
        raw->ItemNo = itemNo;
        raw->PropList = changed;
        raw->AffectsWidth = affectsWidth;
        raw->RequiresReformat = requiresReformat;
        raw->SubObject = subObject;
        list->AddInfo(std::move(undoClass));
    }
    TCustomDVItemInfo* item = GetItem(itemNo);
    item->BeforePropertyChange();
    for (auto it = propList.rbegin(); it != propList.rend(); ++it) {
        int32_t cur = 0;
        if (target->ReadIntProperty(it->Name, cur) && cur != it->Value) target->WriteIntProperty(it->Name, it->Value);
    }
    item->AfterPropertyChange();
    return raw;
}

void TDVEditDVData::Do_ModifyItemTerminator(int itemNo, bool opening) {
    CheckItemNo(itemNo);
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoModifyItemTerminator>();
        rec->ItemNo = itemNo;
        rec->Opening = opening;
        list->AddInfo(std::move(rec));
    }
}

void TDVEditDVData::Do_NewLine(int itemNo, bool sameLine, bool& fullReformat, int32_t newParaNo,
                               bool takeParaStyle) {
    fullReformat = false;
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (FillsLine(item)) return;
    if (!sameLine && item->StartsParagraph()) return;
    TDVUndoList* list = GetUndoList();
    if (list != nullptr) list->CheckCanAdd();
    bool fr = false;
    if (sameLine) {
        // The item's own breaks go first, each recorded. The page break is
        // the item's own flag even after a list marker: the marker's stays
        // with the paragraph the item joins.
        Do_BR(itemNo, false, fr);
        fullReformat = fr;
        Do_ItemPageBreak(itemNo, false);
    }
    int end = -1;
    if (itemNo + 1 < ItemListCount() && !GetItem(itemNo + 1)->StartsParagraph()) end = GetLastItemOfPara(itemNo + 1);
    TDVUndoNewLineInfo* raw = nullptr;
    if (list != nullptr) {
        auto rec = std::make_unique<TDVUndoNewLineInfo>();
        raw = rec.get();
        rec->ItemNo = itemNo;
        rec->OldContinuesPara = item->GetContinuesPara();
        rec->LastAffectedItemNo = end;
        list->AddInfo(std::move(rec));
    }
    if (end < 0) end = itemNo;
    if (!sameLine && newParaNo != -1) {
        Do_Para(itemNo, end, fr, newParaNo);
        fullReformat = fullReformat || fr;
    } else if (sameLine && itemNo > 0 && takeParaStyle) {
        Do_Para(itemNo, end, fr, GetItem(itemNo - 1)->ParaNo);
        fullReformat = fullReformat || fr;
    }
    item->SetContinuesPara(sameLine);
    if (raw != nullptr) raw->FullReformat = fullReformat;
}

void TDVEditDVData::Do_BR(int itemNo, bool br, bool& fullReformat) {
    fullReformat = false;
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    const bool current = item->GetContinuesPara() || item->GetLineBreakBefore();
    if (current == br) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoBRInfo>();
        rec->ItemNo = itemNo;
        rec->OldBR = item->GetLineBreakBefore();
        list->AddInfo(std::move(rec));
    }
    const int before = ParaMinWidthOf(itemNo);
    item->SetLineBreakBefore(br);
    const int after = ParaMinWidthOf(itemNo);
    const int doc = DocMinWidth();
    fullReformat = after != before && (after > doc || before >= doc);
}

void TDVEditDVData::Do_PageBreak(int itemNo, bool pageBreak) {
    CheckItemNo(itemNo);
    // A list marker before the item carries the flag of its paragraph.
    int target = itemNo;
    if (FollowsListMarker(*this, itemNo)) target = itemNo - 1;
    const TCustomDVItemInfo* item = GetItem(target);
    // An item that continues its paragraph counts as having a page break: the
    // flag is never set on it.
    const bool current = item->GetContinuesPara() || item->GetPageBreakBefore();
    if (current == pageBreak) return;
    Do_ItemPageBreak(target, pageBreak);
}

void TDVEditDVData::Do_ItemPageBreak(int itemNo, bool pageBreak) {
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (item->GetPageBreakBefore() == pageBreak) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoPageBreakInfo>();
        rec->ItemNo = itemNo;
        rec->OldPageBreak = !pageBreak;
        list->AddInfo(std::move(rec));
    }
    // Only the flag changes: a line break before the item stays, so that the
    // undo that sets the flag again gives back the same item.
    if (pageBreak) item->ItemOptions |= dvioPageBreakBefore;
    else item->ItemOptions &= static_cast<uint8_t>(~dvioPageBreakBefore);
}

void TDVEditDVData::Do_ExtraIntProperty(int itemNo, int prop, int32_t value) {
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    int32_t old = 0;
    if (!item->ReadIntAttribute(prop, old) || old == value) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoExtraIntProperty>();
        rec->ItemNo = itemNo;
        rec->Prop = prop;
        rec->OldValue = old;
        list->AddInfo(std::move(rec));
    }
    item->WriteIntAttribute(prop, value);
    if (prop == 3 || prop == 4 || prop == 13) item->UpdateAnimator(nullptr, this);
}

void TDVEditDVData::Do_ExtraStrProperty(int itemNo, int prop, const std::string& value) {
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    std::string old;
    if (!item->ReadStrAttribute(prop, old) || old == value) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoExtraStrProperty>();
        rec->ItemNo = itemNo;
        rec->Prop = prop;
        rec->OldValue = old;
        list->AddInfo(std::move(rec));
    }
    item->WriteStrAttribute(prop, value);
}

void TDVEditDVData::Do_Tag(int itemNo, const TDVTag& newTag, bool alreadyCopied) {
    (void)alreadyCopied;  // tags are values: the item always keeps its own copy
    CheckItemNo(itemNo);
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (item->Tag == newTag) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoTagInfo>();
        rec->ItemNo = itemNo;
        rec->OldTag = item->Tag;
        rec->TagsArePChars = TagsArePChars();
        list->AddInfo(std::move(rec));
    }
    item->Tag = newTag;
}

void TDVEditDVData::Do_AddCP(int itemNo, std::unique_ptr<TDVCPInfo> cp) {
    if (itemNo != -1) CheckItemNo(itemNo);
    const bool taken = itemNo == -1 ? NotAddedCP() != nullptr : ItemCheckpoint(itemNo) != nullptr;
    if (taken) throw EDocViewError(dverr::CheckpointError);
    if (!cp) return;
    if (TDVUndoList* list = GetUndoList()) {
        auto rec = std::make_unique<TDVUndoAddCPInfo>();
        rec->ItemNo = itemNo;
        list->AddInfo(std::move(rec));
    }
    if (itemNo == -1) SetEndCheckpoint(std::move(cp));
    else AddItemCheckpoint(itemNo, std::move(cp));
}

void TDVEditDVData::Do_DeleteCP(int itemNo) {
    if (itemNo != -1) CheckItemNo(itemNo);
    const bool present = itemNo == -1 ? NotAddedCP() != nullptr : ItemCheckpoint(itemNo) != nullptr;
    if (!present) throw EDocViewError(dverr::CheckpointError);
    TDVUndoList* list = GetUndoList();
    if (list != nullptr) list->CheckCanAdd();
    std::unique_ptr<TDVCPInfo> cp;
    if (itemNo == -1) {
        cp = TakeEndCheckpoint();
    } else {
        TCustomDVItemInfo* item = GetItem(itemNo);
        UnlinkCheckpoint(item->Checkpoint.get(), true);
        cp = std::move(item->Checkpoint);
    }
    if (list != nullptr) {
        auto rec = std::make_unique<TDVUndoDeleteCPInfo>();
        rec->ItemNo = itemNo;
        rec->Checkpoint = std::move(cp);
        rec->TagsArePChars = TagsArePChars();
        list->AddInfo(std::move(rec));
    }
}

void TDVEditDVData::Do_MoveCP(int srcItemNo, int destItemNo) {
    CheckItemNo(srcItemNo);
    CheckItemNo(destItemNo);
    if (srcItemNo == destItemNo) return;
    TDVCPInfo* src = ItemCheckpoint(srcItemNo);
    if (src == nullptr) return;
    // The destination's own checkpoint is never lost: an occupied
    // destination takes nothing (callers choose a free one).
    if (ItemCheckpoint(destItemNo) != nullptr) return;
    if (TDVUndoList* list = GetUndoList()) list->CheckCanAdd();
    Do_AddCP(destItemNo, src->MakeCopy());
    Do_DeleteCP(srcItemNo);
}

void TDVEditDVData::Do_Concate(int itemNo) {
    CheckTextItem(itemNo);
    CheckTextItem(itemNo + 1);
    TCustomDVItemInfo* first = GetItem(itemNo);
    TCustomDVItemInfo* second = GetItem(itemNo + 1);
    const bool firstEmpty = GetItemRawText(itemNo).empty(), secondEmpty = GetItemRawText(itemNo + 1).empty();
    const bool encodingsDiffer = (first->ItemOptions & dvioUnicodeText) != (second->ItemOptions & dvioUnicodeText);
    // Two texts of different encodings cannot be joined without a conversion.
    if (encodingsDiffer && !firstEmpty && !secondEmpty) UndoError();
    if (TDVUndoList* list = GetUndoList()) list->CheckCanAdd();
    bool fr = false;
    if (encodingsDiffer && !secondEmpty) {
        // The second item takes over the empty first one's place in the paragraph.
        if (!first->GetContinuesPara()) Do_NewLine(itemNo + 1, false, fr, first->StartsParagraph() ? first->ParaNo : -1);
        if (first->GetLineBreakBefore()) Do_BR(itemNo + 1, true, fr);
        if (first->GetPageBreakBefore()) Do_PageBreak(itemNo + 1, true);
        if (first->Checkpoint && !second->Checkpoint) Do_AddCP(itemNo + 1, first->Checkpoint->MakeCopy());
        Do_DeleteItem(itemNo, fr);
        return;
    }
    bool takeStyle = false;
    int32_t style = 0;
    if (firstEmpty) {
        takeStyle = true;
        style = second->StyleNo;
        Do_Tag(itemNo, second->Tag, false);
    }
    Do_InsertSubstring(itemNo, ItemLength(itemNo) + 1, GetItemRawText(itemNo + 1));
    if (second->Checkpoint && !first->Checkpoint) Do_AddCP(itemNo, second->Checkpoint->MakeCopy());
    Do_DeleteItem(itemNo + 1, fr);
    if (takeStyle) Do_StyleNo(itemNo, style);
}

}  // namespace richtext
