#include "richtext/model/CDVData.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "platform/gfx/Jpeg.h"
#include "platform/rtl/CharProps.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

std::vector<TCustomDVData*> SubDocumentsOf(TCustomDVItemInfo* item, const TCustomDVData* except) {
    std::vector<TCustomDVData*> subs;
    void* pos = nullptr;
    TDVDocumentHooks* sub = item->GetSubData(pos, 0);
    for (int n = 0; sub != nullptr && n < kMaxSubDocumentsPerItem; ++n) {
        if (auto* d = dynamic_cast<TCustomDVData*>(sub); d != nullptr && d != except) subs.push_back(d);
        if (pos == nullptr) break;
        sub = item->GetSubData(pos, 1);
    }
    return subs;
}

namespace {

// Bound of the climb through enclosing documents and of sub-document descent.
constexpr int kMaxNesting = 1000;
// Bound of the search for a free image file name.
constexpr int kMaxImageNameTries = 100000;

bool IsTextItem(const TCustomDVItemInfo* item) { return item->StyleNo >= 0; }

}  // namespace

void ReplaceAllStr(std::string& text, std::string_view oldText, std::string_view newText) {
    ReplaceAll(text, oldText, newText);
}

// ---------------------------------------------------------------------------
// RTF font table

int TDVRTFFontTable::IndexOf(std::string_view fontName, uint8_t charset) const {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < items_.size(); ++i) {
        const TDVRTFFontTableItem& e = items_[i];
        if (e.Charset != charset || e.FontName.size() != fontName.size()) continue;
        if (std::equal(fontName.begin(), fontName.end(), e.FontName.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return static_cast<int>(i);
    }
    return -1;
}

int TDVRTFFontTable::Add(std::string_view fontName, uint8_t charset) {
    const int i = IndexOf(fontName, charset);
    if (i >= 0) return i;
    items_.push_back({std::string(fontName), charset});
    return Count() - 1;
}

const TDVRTFFontTableItem& TDVRTFFontTable::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Construction

TCustomDVData::TCustomDVData() = default;

TCustomDVData::~TCustomDVData() {
    // Clear is virtual; the base's runs here, where the ways up no longer
    // reach the derived document. Markers leave the list they are registered
    // in, which needs no way up.
    TCustomDVData::Clear();
}

size_t TCustomDVData::CheckIndex(int itemNo) const {
    if (itemNo < 0 || itemNo >= ItemListCount()) throw EDocViewError(dverr::ItemIndexOutOfBounds);
    return static_cast<size_t>(itemNo);
}

// ---------------------------------------------------------------------------
// Building

void TCustomDVData::AddItem(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item) {
    if (!item) return;
    TDVItemList& items = *items_;
    if (item->ParaNo == -1 && !items.empty() && !items.back().Item->GetBoolProperty(0)) {
        item->SetContinuesPara(true);
        item->ParaNo = items.back().Item->ParaNo;
    } else {
        if (!items.empty() && items.back().Item->StyleNo == dvsListMarker) AddStyledText("", 0, -1);
        const bool hadBR = item->GetLineBreakBefore() || !NewItemsStartParagraphs;
        item->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR));
        if (hadBR && !item->GetBoolProperty(0) && !items_->empty()) item->SetLineBreakBefore(true);
        if (item->ParaNo == -1) item->ParaNo = 0;
    }
    AddItemAsIs(text, std::move(item));
}

void TCustomDVData::AddItemAsIs(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item) {
    if (!item) return;
    if (item->Checkpoint) {
        // The carried record becomes the pending checkpoint as it is (its
        // Persistent flag kept); a checkpoint already pending wins.
        std::unique_ptr<TDVCPInfo> cp = std::move(item->Checkpoint);
        cp->Next = cp->Prev = nullptr;
        cp->ItemInfo = nullptr;
        if (!notAddedCP_) {
            notAddedCP_ = std::move(cp);
            ++cpCount_;
        }
    }
    AttachPendingCheckpoint(*item);
    std::string t = text;
    item->Inserting(this, t, false);
    items_->push_back({std::move(t), std::move(item)});
    NoteItemsChanged();
    const int index = ItemListCount() - 1;
    (*items_)[static_cast<size_t>(index)].Item->Inserted(this, index);
}

void TCustomDVData::AttachPendingCheckpoint(TCustomDVItemInfo& item) {
    if (!notAddedCP_) return;
    TDVCPInfo* cp = notAddedCP_.get();
    cp->Prev = lastCP_;
    cp->Next = nullptr;
    if (lastCP_ != nullptr) lastCP_->Next = cp;
    else firstCP_ = cp;
    lastCP_ = cp;
    cp->ItemInfo = &item;
    item.Checkpoint = std::move(notAddedCP_);
}

std::unique_ptr<TDVCPInfo> TCustomDVData::TakeEndCheckpoint() {
    if (notAddedCP_ && cpCount_ > 0) --cpCount_;
    return std::move(notAddedCP_);
}

void TCustomDVData::SetEndCheckpoint(std::unique_ptr<TDVCPInfo> cp) {
    if (!cp || notAddedCP_) return;
    cp->ItemInfo = nullptr;
    cp->Next = cp->Prev = nullptr;
    notAddedCP_ = std::move(cp);
    ++cpCount_;
}

int TCustomDVData::AddCheckpoint(const std::string& name, bool raiseEvent, const TDVTag& tag) {
    if (notAddedCP_) return cpCount_ - 1;
    notAddedCP_ = std::make_unique<TDVCPInfo>();
    notAddedCP_->Name = name;
    notAddedCP_->RaiseEvent = raiseEvent;
    notAddedCP_->Tag = tag;
    return cpCount_++;
}

std::string TCustomDVData::ReplaceTabsForStyle(const std::string& text, int32_t, int32_t, bool unicode) {
    if (text.find('\t') == std::string::npos && !unicode) return text;
    TDVStyle* style = GetDVStyle();
    const int spaces = style != nullptr ? style->SpacesInTab : 8;
    return unicode ? ReplaceTabsW(text, spaces) : ReplaceTabs(text, spaces);
}

void TCustomDVData::AddTextItemRaw(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo) {
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(this);
    item->StyleNo = styleNo < 0 ? dvsDefStyle : styleNo;
    item->ParaNo = paraNo;
    item->Tag = tag;
    if (TDVStyle* style = GetDVStyle()) {
        const int32_t resolved = ResolveStyleNo(item->StyleNo, paraNo < 0 && ItemListCount() > 0
                                                                   ? (*items_).back().Item->ParaNo
                                                                   : paraNo);
        if (resolved >= 0 && resolved < style->TextStyles().Count() &&
            static_cast<TFontInfo&>(style->TextStyles().Item(resolved)).Unicode)
            item->ItemOptions |= dvioUnicodeText;
    }
    AddItem(text, std::move(item));
}

void TCustomDVData::AddTextItem(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo) {
    const int32_t s = styleNo < 0 ? dvsDefStyle : styleNo;
    bool unicode = false;
    if (TDVStyle* style = GetDVStyle()) {
        const int32_t resolved =
            ResolveStyleNo(s, paraNo < 0 && ItemListCount() > 0 ? items_->back().Item->ParaNo : paraNo);
        unicode = resolved >= 0 && resolved < style->TextStyles().Count() &&
                  static_cast<TFontInfo&>(style->TextStyles().Item(resolved)).Unicode;
    }
    const bool hasTab = text.find('\t') != std::string::npos ||
                        (unicode && text.find(std::string("\t\0", 2)) != std::string::npos);
    AddTextItemRaw(hasTab ? ReplaceTabsForStyle(text, s, paraNo, unicode) : text, styleNo, tag, paraNo);
}

std::string TCustomDVData::AnsiToItemText(const std::string& text, int32_t& styleNo, int32_t paraNo) {
    if (styleNo < 0) styleNo = dvsDefStyle;
    // A paragraph that continues resolves the default style through the
    // last item's paragraph; the item itself still continues it.
    const int32_t resolvePara = paraNo == -1 ? (ItemListCount() > 0 ? items_->back().Item->ParaNo : 0) : paraNo;
    TDVStyle* style = GetDVStyle();
    const int32_t resolved = ResolveStyleNo(styleNo, resolvePara);
    if (style != nullptr && resolved >= 0 && resolved < style->TextStyles().Count() &&
        static_cast<TFontInfo&>(style->TextStyles().Item(resolved)).Unicode)
        return ConvertToUnicodeText(GetStyleCodePage(resolved), text);
    return text;
}

void TCustomDVData::AddTextItemRawA(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo) {
    const std::string t = AnsiToItemText(text, styleNo, paraNo);
    AddTextItemRaw(t, styleNo, tag, paraNo);
}

void TCustomDVData::AddTextItemA(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo) {
    const std::string t = AnsiToItemText(text, styleNo, paraNo);
    AddTextItem(t, styleNo, tag, paraNo);
}

void TCustomDVData::AddStyledText(const std::string& text, int32_t styleNo, int32_t paraNo) {
    AddTextItem(text, styleNo, TDVTag{}, paraNo);
}

void TCustomDVData::AddMultilineText(const std::string& text, int32_t styleNo, int32_t firstParaNo,
                                     int32_t otherParaNo, const TDVTag& tag) {
    AddTextBlock(text, styleNo, firstParaNo, otherParaNo, tag, false);
}

void TCustomDVData::AddMultilineTextA(const std::string& text, int32_t styleNo, int32_t firstParaNo,
                                      int32_t otherParaNo, const TDVTag& tag) {
    AddTextBlock(text, styleNo, firstParaNo, otherParaNo, tag, true);
}

void TCustomDVData::AddTextBlock(const std::string& text, int32_t styleNo, int32_t firstParaNo,
                                 int32_t otherParaNo, const TDVTag& tag, bool ansi) {
    TDVStyle* style = GetDVStyle();
    const bool tabItems = style != nullptr && style->SpacesInTab <= 0;
    int32_t paraNo = firstParaNo;
    bool newPara = firstParaNo >= 0;
    bool pageBreak = false;
    auto flush = [&](size_t from, size_t to) {
        const std::string piece = text.substr(from, to - from);
        if (piece.empty() && !newPara) return;
        const int32_t p = (newPara || pageBreak) ? paraNo : -1;
        if (tabItems) {
            if (ansi) AddTextItemRawA(piece, styleNo, tag, p);
            else AddTextItemRaw(piece, styleNo, tag, p);
        } else {
            if (ansi) AddTextItemA(piece, styleNo, tag, p);
            else AddTextItem(piece, styleNo, tag, p);
        }
        newPara = false;
        if (pageBreak) {
            items_->back().Item->SetPageBreakBefore(true);
            pageBreak = false;
        }
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r' && c != '\f' && !(c == '\t' && tabItems)) continue;
        flush(start, i);
        if (c == '\t') {
            auto tab = std::make_unique<TDVTabItemInfo>(this);
            tab->StyleNo = dvsTab;
            tab->TextStyleNo = styleNo < 0 ? dvsDefStyle : styleNo;
            tab->ParaNo = newPara ? paraNo : -1;
            tab->Tag = tag;
            AddItem("", std::move(tab));
            newPara = false;
        } else {
            newPara = true;
            paraNo = otherParaNo;
            if ((c == '\r' || c == '\n') && i + 1 < text.size()) {
                const char d = text[i + 1];
                if ((c == '\r' && d == '\n') || (c == '\n' && d == '\r')) ++i;
            }
            if (c == '\f' && AllowsPageBreaks()) pageBreak = true;
        }
        start = i + 1;
    }
    flush(start, text.size());
}

void TCustomDVData::AddPicture(const std::string& name, std::unique_ptr<platform::TGraphic> graphic, int32_t paraNo,
                               uint8_t vAlign, const TDVTag& tag) {
    auto item = std::make_unique<TDVGraphicItemInfo>(this, std::move(graphic), vAlign);
    item->ParaNo = paraNo;
    item->Tag = tag;
    AddItem(name, std::move(item));
}

void TCustomDVData::TakeItemsFrom(TCustomDVData* source) {
    if (source == nullptr || source == this) return;
    if (source->TagsArePChars() != TagsArePChars()) throw EDocViewError(dverr::TagsTypesMismatch);
    // The source's checkpoint list is dropped first: the records travel with
    // their items and are linked here.
    TDVItemList moved = std::move(*source->items_);
    source->items_->clear();
    source->NoteItemsChanged();
    NoteItemsChanged();
    source->firstCP_ = source->lastCP_ = nullptr;
    std::unique_ptr<TDVCPInfo> pending = std::move(source->notAddedCP_);
    source->cpCount_ = 0;
    source->ReleaseMarkers(moved);
    for (auto& e : moved) {
        if (e.Item->GetContinuesPara()) e.Item->ParaNo = -1;
        AddItem(e.Text, std::move(e.Item));
    }
    if (pending) {
        if (!notAddedCP_) {
            pending->Next = pending->Prev = nullptr;
            pending->ItemInfo = nullptr;
            notAddedCP_ = std::move(pending);
            ++cpCount_;
        }
    }
    source->Flags |= dvdfItemsHandedOver;
    source->Clear();
    source->Flags &= static_cast<uint8_t>(~dvdfItemsHandedOver);
}

// ---------------------------------------------------------------------------
// Reading

TCustomDVItemInfo* TCustomDVData::GetItem(int itemNo) const { return (*items_)[CheckIndex(itemNo)].Item.get(); }

int TCustomDVData::IndexOfItem(const TCustomDVItemInfo* item) const {
    for (size_t i = 0; i < items_->size(); ++i)
        if ((*items_)[i].Item.get() == item) return static_cast<int>(i);
    return -1;
}

int32_t TCustomDVData::ResolveStyleNo(int32_t styleNo, int32_t paraNo) const {
    if (styleNo != dvsDefStyle) return styleNo;
    TDVStyle* style = const_cast<TCustomDVData*>(this)->GetDVStyle();
    if (style == nullptr || paraNo < 0 || paraNo >= style->ParaStyles().Count()) return 0;
    const int32_t def = static_cast<TParaInfo&>(style->ParaStyles().Item(paraNo)).DefStyleNo;
    return def < 0 ? 0 : def;
}

int32_t TCustomDVData::ItemStyleNo(int itemNo) const {
    const TCustomDVItemInfo* item = GetItem(itemNo);
    return ResolveStyleNo(item->StyleNo, item->ParaNo);
}

const std::string& TCustomDVData::GetItemRawText(int itemNo) const { return (*items_)[CheckIndex(itemNo)].Text; }

void TCustomDVData::SetItemRawText(int itemNo, std::string text) { (*items_)[CheckIndex(itemNo)].Text = std::move(text); }

std::string TCustomDVData::GetItemTextR(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return {};
    return (*items_)[static_cast<size_t>(itemNo)].Text;
}

std::string TCustomDVData::ItemTextAnsi(int itemNo) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!(e.Item->ItemOptions & dvioUnicodeText)) return e.Text;
    return ConvertFromUnicodeText(const_cast<TCustomDVData*>(this)->GetStyleCodePage(ItemStyleNo(itemNo)), e.Text);
}

int TCustomDVData::ItemLength(int itemNo) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!IsTextItem(e.Item.get())) return 1;
    return (e.Item->ItemOptions & dvioUnicodeText) ? static_cast<int>(e.Text.size() / 2)
                                                    : static_cast<int>(e.Text.size());
}

int TCustomDVData::ItemStartOffset(int itemNo) const { return IsTextItem(GetItem(itemNo)) ? 1 : 0; }

int TCustomDVData::ItemEndOffset(int itemNo) const {
    return IsTextItem(GetItem(itemNo)) ? ItemLength(itemNo) + 1 : 1;
}

bool TCustomDVData::StartsNewLine(int itemNo) const { return itemNo == 0 || !GetItem(itemNo)->GetContinuesPara(); }

bool TCustomDVData::StartsParagraph(int itemNo) const { return itemNo == 0 || GetItem(itemNo)->StartsParagraph(); }

bool TCustomDVData::GetPageBreakBefore(int itemNo) const { return GetItem(itemNo)->GetPageBreakBefore(); }

void TCustomDVData::SetPageBreakBefore(int itemNo, bool value) {
    CheckIndex(itemNo);
    if (itemNo > 0 && GetItem(itemNo - 1)->StyleNo == dvsListMarker) --itemNo;
    GetItem(itemNo)->SetPageBreakBefore(value);
}

int TCustomDVData::GetFirstParaItem(int itemNo) const {
    CheckIndex(itemNo);
    while (itemNo > 0 && !StartsParagraph(itemNo)) --itemNo;
    return itemNo;
}

int TCustomDVData::GetFirstLineItem(int itemNo) const {
    CheckIndex(itemNo);
    while (itemNo > 0 && !StartsNewLine(itemNo)) --itemNo;
    return itemNo;
}

void TCustomDVData::ExpandToParagraphs(int& first, int& last) const {
    if (ItemListCount() == 0) return;
    ClampItemNo(first);
    ClampItemNo(last);
    first = GetFirstParaItem(first);
    while (last + 1 < ItemListCount() && !StartsParagraph(last + 1)) ++last;
}

void TCustomDVData::ExpandToLines(int& first, int& last) const {
    if (ItemListCount() == 0) return;
    ClampItemNo(first);
    ClampItemNo(last);
    first = GetFirstLineItem(first);
    while (last + 1 < ItemListCount() && !StartsNewLine(last + 1)) ++last;
}

void TCustomDVData::ClampItemNo(int& itemNo) const {
    if (itemNo >= ItemListCount()) itemNo = ItemListCount() - 1;
    if (itemNo < 0) itemNo = 0;
}

int TCustomDVData::FindControlItemNo(const void* control) const {
    for (size_t i = 0; i < items_->size(); ++i)
        if ((*items_)[i].Item->OwnsControl(control)) return static_cast<int>(i);
    return -1;
}

unsigned TCustomDVData::GetStyleCodePage(int32_t styleNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return 0;
    if (styleNo < 0 || styleNo >= style->TextStyles().Count()) return style->DefCodePage;
    const auto& font = static_cast<TFontInfo&>(style->TextStyles().Item(styleNo));
    if (font.Charset == platform::DEFAULT_CHARSET) return style->DefCodePage;
    return CharsetToStyleCodePage(static_cast<uint8_t>(font.Charset), style->DefCodePage);
}

void TCustomDVData::SyncParagraphParaNo(int itemNo) {
    const int first = GetFirstParaItem(itemNo);
    const int32_t paraNo = GetItem(first)->ParaNo;
    for (int i = first + 1; i < ItemListCount() && !StartsParagraph(i); ++i) GetItem(i)->ParaNo = paraNo;
}

void TCustomDVData::CheckUnicodeLength(const std::string& utf16Bytes) {
    if (utf16Bytes.size() % 2 != 0) throw EDocViewError(dverr::UnicodeOperation);
}

int TCustomDVData::CompareDocPositions(TCustomDVData* data1, int itemNo1, TCustomDVData* data2, int itemNo2) {
    // The chain of (document, item) pairs from data1 up to its root.
    std::vector<std::pair<TCustomDVData*, int>> chain;
    for (int n = 0; data1 != nullptr && n < kMaxNesting; ++n) {
        chain.push_back({data1, itemNo1});
        TCustomDVData* up = nullptr;
        int upItem = -1;
        data1->GetParentItemPosition(up, upItem);
        data1 = up;
        itemNo1 = upItem;
    }
    for (int n = 0; data2 != nullptr && n < kMaxNesting; ++n) {
        for (const auto& [d, i] : chain)
            if (d == data2) return i - itemNo2;
        TCustomDVData* up = nullptr;
        int upItem = -1;
        data2->GetParentItemPosition(up, upItem);
        data2 = up;
        itemNo2 = upItem;
    }
    throw EDocViewError(dverr::ComparePositions);
}

// ---------------------------------------------------------------------------
// Further reading

bool TCustomDVData::ReadItemIntAttribute(int itemNo, int number, int32_t& value) const {
    return GetItem(itemNo)->ReadIntAttribute(number, value);
}

bool TCustomDVData::ReadItemStrAttribute(int itemNo, int number, std::string& text) const {
    return GetItem(itemNo)->ReadStrAttribute(number, text);
}

bool TCustomDVData::IsDelimiterAtPos(int itemNo, int pos) {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (pos < 1) return false;
    char16_t ch = 0;
    if (e.Item->ItemOptions & dvioUnicodeText) {
        const size_t at = static_cast<size_t>(pos - 1) * 2;
        if (at + 1 >= e.Text.size()) return false;
        ch = static_cast<char16_t>(static_cast<uint8_t>(e.Text[at]) | (static_cast<uint8_t>(e.Text[at + 1]) << 8));
    } else {
        if (static_cast<size_t>(pos) > e.Text.size()) return false;
        ch = static_cast<uint8_t>(e.Text[static_cast<size_t>(pos - 1)]);
    }
    if (const std::u16string* delimiters = GetDelimiters()) return delimiters->find(ch) != std::u16string::npos;
    return IsDelimiter(ch);
}

namespace {

// Up to count UTF-16 units of an item's text from unit index first (from 0).
std::u16string UnitWindow(const std::string& text, int first, int count) {
    std::u16string w;
    w.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = first; i < first + count; ++i) {
        const size_t at = static_cast<size_t>(i) * 2;
        if (i < 0 || at + 1 >= text.size()) break;
        w.push_back(static_cast<char16_t>(static_cast<uint8_t>(text[at]) | (static_cast<uint8_t>(text[at + 1]) << 8)));
    }
    return w;
}

constexpr int kClusterWindow = 128;

}  // namespace

// Caret offsets stop only at the boundaries of user-perceived characters
// (surrogate pairs, combining marks and joined sequences move as one), the
// same boundaries at which the layout cuts a line.
unsigned TCustomDVData::DoubleBytePageOf(int itemNo) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (e.Item->StyleNo < 0 || (e.Item->ItemOptions & dvioUnicodeText)) return 0;
    const unsigned page = const_cast<TCustomDVData*>(this)->GetStyleCodePage(e.Item->StyleNo);
    return platform::IsDoubleBytePage(page) ? page : 0;
}

int TCustomDVData::NextCharOffset(int itemNo, int offset) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!(e.Item->ItemOptions & dvioUnicodeText)) {
        // A lead and a trail byte of a double-byte page are one character.
        const unsigned page = DoubleBytePageOf(itemNo);
        if (page == 0 || offset < 1 || offset > static_cast<int>(e.Text.size())) return offset + 1;
        return offset + static_cast<int>(platform::CharSequenceLength(page, e.Text, static_cast<size_t>(offset - 1)));
    }
    const int length = static_cast<int>(e.Text.size() / 2);
    if (offset < 1 || offset > length) return offset + 1;
    const std::u16string w = UnitWindow(e.Text, offset - 1, std::min(kClusterWindow, length - offset + 1));
    return offset + std::max(1, platform::NextClusterBoundary(w, 0));
}

int TCustomDVData::PrevCharOffset(int itemNo, int offset) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!(e.Item->ItemOptions & dvioUnicodeText)) {
        const unsigned page = DoubleBytePageOf(itemNo);
        if (page == 0 || offset <= 2 || offset > static_cast<int>(e.Text.size()) + 1) return offset - 1;
        // Pairs are framed from the start of the text: the start of the
        // character that holds the byte before offset.
        size_t at = 0, start = 0;
        const size_t target = static_cast<size_t>(offset - 1);
        while (at < target) {
            start = at;
            at += std::max<size_t>(1, platform::CharSequenceLength(page, e.Text, at));
        }
        return static_cast<int>(start) + 1;
    }
    const int length = static_cast<int>(e.Text.size() / 2);
    if (offset <= 2 || offset > length + 1) return offset - 1;
    const int first = std::max(0, offset - 1 - kClusterWindow);
    const std::u16string w = UnitWindow(e.Text, first, offset - 1 - first);
    return first + platform::ClusterStartAtOrBefore(w, static_cast<int>(w.size()) - 1) + 1;
}

bool TCustomDVData::EnumItems(const TDVEnumItemsProc& proc, int& userValue1, void* userValue2) {
    return EnumItemsIn(this, proc, userValue1, userValue2, 0);
}

bool TCustomDVData::EnumItemsIn(TCustomDVData* data, const TDVEnumItemsProc& proc, int& userValue1,
                                void* userValue2, int depth) {
    if (depth > kMaxNesting) return true;
    for (int i = 0; i < data->ItemListCount(); ++i) {
        bool cont = true;
        proc(data, i, cont, userValue1, userValue2);
        if (!cont) return false;
        for (TCustomDVData* d : SubDocumentsOf(data->GetItem(i), data))
            if (!EnumItemsIn(d, proc, userValue1, userValue2, depth + 1)) return false;
    }
    return true;
}

int TCustomDVData::FindItemOrOwner(const TCustomDVItemInfo* item, int fromItemNo) {
    for (int i = std::max(0, fromItemNo); i < ItemListCount(); ++i) {
        TCustomDVItemInfo* candidate = GetItem(i);
        if (candidate == item) return i;
        for (TCustomDVData* d : SubDocumentsOf(candidate, this))
            if (d->FindItemOrOwner(item, 0) >= 0) return i;
    }
    return -1;
}

void TCustomDVData::MarkItemsStyles(TDVUsedStyles& used) {
    for (auto& e : *items_) e.Item->MarkUsedStyles(used);
}

void TCustomDVData::RenumberItemsStyles(TDVUsedStyles& used) {
    for (auto& e : *items_) e.Item->RenumberStyles(used);
}

void TCustomDVData::AssignItemsList(TCustomDVData& source) { items_ = source.items_; }

// ---------------------------------------------------------------------------
// Changing and removing

bool TCustomDVData::InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                                 TInsertMode /*mode*/) {
    if (!item) return false;
    index = std::clamp(index, 0, ItemListCount());
    std::string t = text;
    item->Inserting(this, t, false);
    TCustomDVItemInfo* raw = item.get();
    items_->insert(items_->begin() + index, TDVItemEntry{std::move(t), std::move(item)});
    NoteItemsChanged();
    raw->Inserted(this, index);
    if (auto* marker = dynamic_cast<TDVMarkerItemInfo*>(raw)) RegisterMarker(index, marker);
    if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(raw)) RegisterSeqItem(index, seq);
    RegisterNumberedIn(raw, 0);
    return true;
}

TDVMarkerItemInfo* TCustomDVData::LastMarkerIn(TCustomDVData* data, int beforeItemNo, int depth) {
    if (data == nullptr || depth > kMaxNesting) return nullptr;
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

namespace {

// The documents that the item holding d holds before d (for a table, the
// cells before d's cell in row order), the nearest first.
std::vector<TCustomDVData*> EarlierSiblings(TCustomDVData* parent, int parentItem, const TCustomDVData* d) {
    std::vector<TCustomDVData*> before;
    if (parentItem < 0 || parentItem >= parent->ItemListCount()) return before;
    for (TCustomDVData* sub : SubDocumentsOf(parent->GetItem(parentItem))) {
        if (sub == d) {
            std::reverse(before.begin(), before.end());
            return before;
        }
        before.push_back(sub);
    }
    return {};  // d is not among them: nothing is known to come before it
}

}  // namespace

TDVMarkerItemInfo* TCustomDVData::FindPreviousMarker(int itemNo, int depth) {
    if (TDVMarkerItemInfo* m = LastMarkerIn(this, itemNo, depth)) return m;
    TCustomDVData* parent = nullptr;
    int parentItem = -1;
    GetParentItemPosition(parent, parentItem);
    if (parent == nullptr || parent == this || depth > kMaxNesting) return nullptr;
    // The cells before this one come before it.
    for (TCustomDVData* sibling : EarlierSiblings(parent, parentItem, this))
        if (TDVMarkerItemInfo* m = LastMarkerIn(sibling, sibling->ItemListCount(), depth + 1)) return m;
    return parent->FindPreviousMarker(parentItem, depth + 1);
}

void TCustomDVData::RegisterMarker(int itemNo, TDVMarkerItemInfo* marker) {
    TDVMarkerList* list = GetMarkerList(true);
    if (list == nullptr || marker->RegisteredList() == list) return;
    list->InsertAfter(marker, FindPreviousMarker(itemNo, 0));
    if (TDVStyle* style = GetDVStyle()) list->RecalcCountersOfList(marker->IndexInList, marker->ListNo, *style);
}

void TCustomDVData::UnregisterMarker(TDVMarkerItemInfo* marker) {
    TDVMarkerList* list = marker->RegisteredList();
    if (list == nullptr) return;
    list->Remove(marker, GetDVStyle());
    if (list->Count() == 0 && list == GetMarkerList(false)) DestroyMarkerList();
}

void TCustomDVData::ReleaseMarkers(const TDVItemList& items) {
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
    for (const TDVItemEntry& e : items) {
        auto* m = dynamic_cast<TDVMarkerItemInfo*>(e.Item.get());
        if (m == nullptr || m->RegisteredList() == nullptr) continue;
        TDVMarkerList* list = m->RegisteredList();
        const int index = std::max(0, m->GetIndexInList(list));
        auto it = std::find_if(left.begin(), left.end(), [&](const TLeft& l) { return l.List == list; });
        if (it == left.end()) it = left.insert(left.end(), TLeft{list, index, {}, {}});
        it->From = std::min(it->From, index);
        it->Gone.push_back(m);
        if (std::find(it->ListNos.begin(), it->ListNos.end(), m->ListNo) == it->ListNos.end())
            it->ListNos.push_back(m->ListNo);
    }
    if (left.empty()) return;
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

void TCustomDVData::DestroyItem(int itemNo) {
    TDVItemEntry& e = (*items_)[static_cast<size_t>(itemNo)];
    DoItemAction(TDVItemAction::dviaRemoving, e.Item.get(), e.Text);
    FreeItem(std::move(e.Item));
}

void TCustomDVData::FreeItem(std::unique_ptr<TCustomDVItemInfo> item) {
    if (!item) return;
    if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item.get())) UnregisterMarker(m);
    if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(item.get())) UnregisterSeqItem(seq);
    if (item->Checkpoint) {
        UnlinkCheckpoint(item->Checkpoint.get(), true);
        item->Checkpoint.reset();
    }
    item.reset();
}

void TCustomDVData::DeleteItems(int firstItemNo, int count) {
    if (IsItemListShared() || firstItemNo < 0 || count <= 0 || firstItemNo >= ItemListCount()) return;
    count = std::min(count, ItemListCount() - firstItemNo);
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
    if (!IsItemListShared()) {
        // The markers leave together, and the markers of other documents
        // in the same list are counted once afterwards.
        ReleaseMarkers(*items_);
        for (int i = 0; i < ItemListCount(); ++i) DestroyItem(i);
        items_->clear();
        NoteItemsChanged();
    }
    notAddedCP_.reset();
    firstCP_ = lastCP_ = nullptr;
    cpCount_ = 0;
    if (platform::TStringList* lines = GetPropertyLines()) lines->Clear();
    Flags = static_cast<uint8_t>((Flags & ~dvdfClearing) | (oldFlags & dvdfClearing));
}

void TCustomDVData::ShareItemsFrom(TCustomDVData& source) {
    Clear();
    items_ = source.items_;
}

void TCustomDVData::StopSharingItems() {
    if (!IsItemListShared()) return;
    items_ = &ownItems_;
    Clear();
}

bool TCustomDVData::CanMergeItems(int itemNo1, bool ignoreContinues) const {
    if (itemNo1 < 0 || itemNo1 + 1 >= ItemListCount()) return false;
    const TDVItemEntry& a = (*items_)[static_cast<size_t>(itemNo1)];
    const TDVItemEntry& b = (*items_)[static_cast<size_t>(itemNo1) + 1];
    if (!IsTextItem(a.Item.get()) || !IsTextItem(b.Item.get())) return false;
    // Never across a paragraph or line start, and never dropping a checkpoint.
    if (!ignoreContinues && !b.Item->GetContinuesPara()) return false;
    if (b.Item->Checkpoint) return false;
    if (a.Text.empty() || b.Text.empty()) return true;
    if (a.Item->StyleNo != b.Item->StyleNo) return false;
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

void TCustomDVData::MergeItems(int itemNo1) {
    TDVItemEntry& a = (*items_)[static_cast<size_t>(itemNo1)];
    TDVItemEntry& b = (*items_)[static_cast<size_t>(itemNo1) + 1];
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
    for (int i = last; i > first; --i)
        if (CanMergeItems(i - 1, false)) MergeItems(i - 1);
    MergeItemsInSubData(first, std::min(last, ItemListCount() - 1));
}

void TCustomDVData::MergeItemsInSubData(int first, int last) {
    for (int i = std::max(0, first); i <= last && i < ItemListCount(); ++i) {
        for (TCustomDVData* d : SubDocumentsOf(GetItem(i), this)) d->MergeItemsInRange(0, d->ItemListCount() - 1);
    }
}

// ---------------------------------------------------------------------------
// Checkpoints

void TCustomDVData::RenumberCheckpoints() {
    int found = 0;
    for (int i = 0; i < ItemListCount() && found < cpCount_; ++i)
        if (TDVCPInfo* cp = (*items_)[static_cast<size_t>(i)].Item->Checkpoint.get()) {
            cp->ItemNo = i;
            ++found;
        }
}

TDVCPInfo* TCustomDVData::FindCheckpointBefore(int itemNo) {
    RenumberCheckpoints();
    TDVCPInfo* result = nullptr;
    for (TDVCPInfo* cp = firstCP_; cp != nullptr; cp = cp->Next)
        if (cp->ItemNo < itemNo) result = cp;
    return result;
}

void TCustomDVData::LinkCheckpoint(TDVCPInfo* cp, int itemNo) {
    if (cp == nullptr || itemNo < 0) return;
    RenumberCheckpoints();
    cp->ItemNo = itemNo;
    TDVCPInfo* after = nullptr;
    for (TDVCPInfo* c = firstCP_; c != nullptr; c = c->Next)
        if (c != cp && c->ItemNo < itemNo) after = c;
    cp->Prev = after;
    cp->Next = after != nullptr ? after->Next : firstCP_;
    if (cp->Next != nullptr) cp->Next->Prev = cp;
    else lastCP_ = cp;
    if (after != nullptr) after->Next = cp;
    else firstCP_ = cp;
}

void TCustomDVData::AddItemCheckpoint(int itemNo, std::unique_ptr<TDVCPInfo> cp) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (!cp || item->Checkpoint) return;
    cp->ItemInfo = item;
    TDVCPInfo* raw = cp.get();
    item->Checkpoint = std::move(cp);
    // Counted first: the renumbering inside the linking stops after as many
    // checkpoints as the count, and must reach every one.
    ++cpCount_;
    LinkCheckpoint(raw, itemNo);
}

void TCustomDVData::UnlinkCheckpoint(TDVCPInfo* cp, bool decreaseCount) {
    if (cp == nullptr) return;
    if (cp->Prev != nullptr) cp->Prev->Next = cp->Next;
    else if (firstCP_ == cp) firstCP_ = cp->Next;
    if (cp->Next != nullptr) cp->Next->Prev = cp->Prev;
    else if (lastCP_ == cp) lastCP_ = cp->Prev;
    cp->Next = cp->Prev = nullptr;
    cp->ItemInfo = nullptr;
    if (decreaseCount && cpCount_ > 0) --cpCount_;
}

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

// ---------------------------------------------------------------------------
// Ways up and routing. Each operation asks the top or outermost data when
// that is another document; the root itself answers a neutral value.

TCustomDVData* TCustomDVData::GetTopData() {
    TCustomDVData* d = this;
    for (int n = 0; n < kMaxNesting; ++n) {
        TCustomDVData* up = d->GetEnclosingData();
        if (up == nullptr || up == d) break;
        d = up;
    }
    return d;
}

TCustomDVData* TCustomDVData::GetOutermostData() {
    TCustomDVData* d = this;
    for (int n = 0; n < kMaxNesting; ++n) {
        TCustomDVData* up = d->GetOuterEnclosingData();
        if (up == nullptr || up == d) break;
        d = up;
    }
    return d;
}

#define DV_ASK(way, call, neutral)          \
    do {                                    \
        TCustomDVData* root_ = way();       \
        if (root_ != this) return root_->call; \
        return neutral;                     \
    } while (0)
#define DV_TELL(way, call)                  \
    do {                                    \
        TCustomDVData* root_ = way();       \
        if (root_ != this) root_->call;     \
    } while (0)

bool TCustomDVData::GetWordWrap() { DV_ASK(GetOutermostData, GetWordWrap(), true); }
TDVOptions TCustomDVData::GetOptions() { DV_ASK(GetTopData, GetOptions(), 0); }
void TCustomDVData::SetOptions(TDVOptions value) { DV_TELL(GetTopData, SetOptions(value)); }
uint16_t TCustomDVData::GetDVFOptions() { DV_ASK(GetTopData, GetDVFOptions(), 0); }
void TCustomDVData::SetDVFOptions(uint16_t value) { DV_TELL(GetTopData, SetDVFOptions(value)); }
uint32_t TCustomDVData::GetRTFOptions() { DV_ASK(GetTopData, GetRTFOptions(), 0); }
void TCustomDVData::SetRTFOptions(uint32_t value) { DV_TELL(GetTopData, SetRTFOptions(value)); }
uint8_t TCustomDVData::GetDVFLoadFlags() { DV_ASK(GetTopData, GetDVFLoadFlags(), 0); }
void TCustomDVData::SetDVFLoadFlags(uint8_t value) { DV_TELL(GetTopData, SetDVFLoadFlags(value)); }
int TCustomDVData::GetDVFTextStylesReadMode() { DV_ASK(GetTopData, GetDVFTextStylesReadMode(), 0); }
int TCustomDVData::GetDVFParaStylesReadMode() { DV_ASK(GetTopData, GetDVFParaStylesReadMode(), 0); }
uint16_t TCustomDVData::GetStateFlags() { DV_ASK(GetTopData, GetStateFlags(), 0); }
void TCustomDVData::SetStateFlags(uint16_t value) { DV_TELL(GetTopData, SetStateFlags(value)); }
int TCustomDVData::GetMaxLength() { DV_ASK(GetOutermostData, GetMaxLength(), 0); }
int TCustomDVData::GetDoInPaletteMode() { DV_ASK(GetTopData, GetDoInPaletteMode(), 0); }
uint8_t TCustomDVData::GetBiDiMode() { DV_ASK(GetTopData, GetBiDiMode(), 0); }

TDVBiDiMode TCustomDVData::GetParaBiDiMode(int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    TDVBiDiMode mode = style != nullptr ? style->ParaStyles().Items(paraNo).BiDiMode : TDVBiDiMode::dvbdUnspecified;
    if (mode == TDVBiDiMode::dvbdUnspecified) {
        const uint8_t doc = GetBiDiMode();
        if (doc <= static_cast<uint8_t>(TDVBiDiMode::dvbdRightToLeft)) mode = static_cast<TDVBiDiMode>(doc);
    }
    return mode;
}

TDVBiDiMode TCustomDVData::GetItemBiDiMode(int itemNo) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    TDVStyle* style = GetDVStyle();
    if (style != nullptr && item->StyleNo >= 0) {
        const TDVBiDiMode mode = style->TextStyles().Items(item->StyleNo).BiDiMode;
        if (mode != TDVBiDiMode::dvbdUnspecified) return mode;
    }
    return GetParaBiDiMode(item->ParaNo);
}
const std::u16string* TCustomDVData::GetDelimiters() { DV_ASK(GetTopData, GetDelimiters(), nullptr); }
TDVRTFReaderProperties* TCustomDVData::GetRTFReadProperties() { DV_ASK(GetTopData, GetRTFReadProperties(), nullptr); }
void* TCustomDVData::GetControl() { DV_ASK(GetTopData, GetControl(), nullptr); }
TDVDocParameters* TCustomDVData::GetDocParameters() { DV_ASK(GetTopData, GetDocParameters(), nullptr); }
bool TCustomDVData::GetAnimationMode() { DV_ASK(GetTopData, GetAnimationMode(), false); }
bool TCustomDVData::GetOverwriteHTMLImages() { DV_ASK(GetOutermostData, GetOverwriteHTMLImages(), false); }
std::string TCustomDVData::GetNoteText() { DV_ASK(GetOutermostData, GetNoteText(), std::string()); }
bool TCustomDVData::HasOnProgress() { DV_ASK(GetOutermostData, HasOnProgress(), false); }
void TCustomDVData::DoProgress(int percent) { DV_TELL(GetOutermostData, DoProgress(percent)); }

TDVStyle* TCustomDVData::GetDVStyle() {
    TCustomDVData* up = GetEnclosingData();
    return up != nullptr && up != this ? up->GetDVStyle() : nullptr;
}

TDVSelectionRange TCustomDVData::ReadSelectionRange() {
    TDVSelectionRange r;
    if (ItemListCount() == 0) return r;  // an empty range
    r.StartItemNo = 0;
    r.StartOffs = ItemStartOffset(0);
    r.EndItemNo = ItemListCount() - 1;
    r.EndOffs = ItemEndOffset(r.EndItemNo);
    return r;
}

bool TCustomDVData::DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) {
    DV_ASK(GetOutermostData, DoSaveItemToFile(format, item, text), false);
}

bool TCustomDVData::DoSaveComponentToFile(platform::TDocControl* control, TDVSaveFormat format, std::string& text) {
    DV_ASK(GetOutermostData, DoSaveComponentToFile(control, format, text), false);
}

void TCustomDVData::DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                                    platform::TDocControl* control) {
    DV_TELL(GetOutermostData, DoControlAction(action, itemNo, item, control));
}

void TCustomDVData::NotifyControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item) {
    auto* ci = dynamic_cast<TDVControlItemInfo*>(item);
    if (ci == nullptr) return;
    GetOutermostData()->DoControlAction(action, itemNo, item, ci->Control.get());
}

uint8_t TCustomDVData::AppendRTF(platform::TStream& stream) {
    TDVRTFReaderProperties* props = GetRTFReadProperties();
    if (props == nullptr) return rtf_err_Assertion;
    const int oldCount = ItemListCount();
    const uint8_t result = props->ReadFromStream(stream, this);
    if (ItemListCount() > 0) MergeItemsInRange(std::max(oldCount - 1, 0), ItemListCount() - 1);
    return result;
}

void TCustomDVData::DoReadHyperlink(const std::string& target, const std::string& extra, TDVLoadFormat format,
                                    int32_t& styleNo, TDVTag& tag) {
    DV_TELL(GetOutermostData, DoReadHyperlink(target, extra, format, styleNo, tag));
}

std::unique_ptr<platform::TGraphic> TCustomDVData::DoImportPicture(const std::string& location) {
    DV_ASK(GetOutermostData, DoImportPicture(location), nullptr);
}

void TCustomDVData::DoAddStyle(TCustomDVInfo* style) { DV_TELL(GetOutermostData, DoAddStyle(style)); }

std::unique_ptr<platform::TGraphic> TCustomDVData::DoDVFPictureNeeded(const std::string& name, const TDVTag& tag) {
    DV_ASK(GetOutermostData, DoDVFPictureNeeded(name, tag), nullptr);
}

std::unique_ptr<platform::TDocControl> TCustomDVData::DoDVFControlNeeded(const std::string& name,
                                                                          const TDVTag& tag) {
    DV_ASK(GetOutermostData, DoDVFControlNeeded(name, tag), nullptr);
}

platform::TCustomImageList* TCustomDVData::DoDVFImageListNeeded(int32_t tag) {
    DV_ASK(GetOutermostData, DoDVFImageListNeeded(tag), nullptr);
}

void TCustomDVData::DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo& info, std::string& location,
                                    bool& doDefault) {
    DV_TELL(GetOutermostData, DoHTMLSaveImage(itemNo, info, location, doDefault));
}

void TCustomDVData::DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info, std::string& fileName,
                                 bool& doDefault) {
    DV_TELL(GetOutermostData, DoSaveImage2(graphic, info, fileName, doDefault));
}

std::string TCustomDVData::DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) {
    DV_ASK(GetOutermostData, DoItemHint(data, itemNo, hint), hint);
}

TDVMarkerList* TCustomDVData::GetMarkerList(bool allowCreate) {
    TCustomDVData* root = GetOutermostData();
    if (root != this) return root->GetMarkerList(allowCreate);
    if (!markerList_ && allowCreate) {
        markerList_ = std::make_unique<TDVMarkerList>();
        markerList_->PrevMarkerList = numberingState_.get();
    }
    return markerList_.get();
}

TDVMarkerList* TCustomDVData::GetNumberingState() {
    TCustomDVData* root = GetOutermostData();
    if (root != this) return root->GetNumberingState();
    return numberingState_.get();
}

void TCustomDVData::RegisterNumberedItems(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return;
    RegisterNumberedIn(GetItem(itemNo), 0);
}

void TCustomDVData::UnregisterNumberedIn(TCustomDVItemInfo* item, int depth) {
    if (depth > kMaxNesting) return;
    for (TCustomDVData* d : SubDocumentsOf(item))
        for (int i = 0; i < d->ItemListCount(); ++i) {
            TCustomDVItemInfo* inner = d->GetItem(i);
            if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(inner)) d->UnregisterMarker(m);
            if (auto* q = dynamic_cast<TDVSeqItemInfo*>(inner)) d->UnregisterSeqItem(q);
            d->UnregisterNumberedIn(inner, depth + 1);
        }
}

void TCustomDVData::RegisterNumberedIn(TCustomDVItemInfo* item, int depth) {
    if (depth > kMaxNesting) return;
    // Items registered while their document was elsewhere (a cell of a
    // table being built) stand at the wrong place of the list: they all
    // leave, then join again one by one, each after the one before it.
    if (depth == 0) UnregisterNumberedIn(item, 0);
    for (TCustomDVData* d : SubDocumentsOf(item))
        for (int i = 0; i < d->ItemListCount(); ++i) {
            TCustomDVItemInfo* inner = d->GetItem(i);
            if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(inner)) d->RegisterMarker(i, m);
            if (auto* q = dynamic_cast<TDVSeqItemInfo*>(inner)) d->RegisterSeqItem(i, q);
            d->RegisterNumberedIn(inner, depth + 1);
        }
}

TDVSeqList* TCustomDVData::GetSeqList(bool allowCreate) {
    TCustomDVData* root = GetOutermostData();
    if (root != this) return root->GetSeqList(allowCreate);
    if (!seqList_ && allowCreate) seqList_ = std::make_unique<TDVSeqList>();
    return seqList_.get();
}

void TCustomDVData::DestroySeqList() {
    TCustomDVData* root = GetOutermostData();
    if (root != this) {
        root->DestroySeqList();
        return;
    }
    seqList_.reset();
}

TDVSeqItemInfo* TCustomDVData::LastSeqItemIn(TCustomDVData* data, int beforeItemNo, int depth) {
    if (data == nullptr || depth > kMaxNesting) return nullptr;
    for (int i = std::min(beforeItemNo, data->ItemListCount()) - 1; i >= 0; --i) {
        TCustomDVItemInfo* item = data->GetItem(i);
        // The sub-documents of an item come after the item itself.
        const std::vector<TCustomDVData*> subs = SubDocumentsOf(item);
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (TDVSeqItemInfo* s = LastSeqItemIn(*it, (*it)->ItemListCount(), depth + 1)) return s;
        if (auto* s = dynamic_cast<TDVSeqItemInfo*>(item); s != nullptr && s->RegisteredList() != nullptr) return s;
    }
    return nullptr;
}

TDVSeqItemInfo* TCustomDVData::FindPreviousSeqItem(int itemNo, int depth) {
    if (TDVSeqItemInfo* s = LastSeqItemIn(this, itemNo, depth)) return s;
    TCustomDVData* parent = nullptr;
    int parentItem = -1;
    GetParentItemPosition(parent, parentItem);
    if (parent == nullptr || parent == this || depth > kMaxNesting) return nullptr;
    // The cells before this one come before it.
    for (TCustomDVData* sibling : EarlierSiblings(parent, parentItem, this))
        if (TDVSeqItemInfo* s = LastSeqItemIn(sibling, sibling->ItemListCount(), depth + 1)) return s;
    // The item holding this document comes before what it holds.
    if (parentItem >= 0 && parentItem < parent->ItemListCount())
        if (auto* s = dynamic_cast<TDVSeqItemInfo*>(parent->GetItem(parentItem));
            s != nullptr && s->RegisteredList() != nullptr)
            return s;
    return parent->FindPreviousSeqItem(parentItem, depth + 1);
}

void TCustomDVData::RegisterSeqItem(int itemNo, TDVSeqItemInfo* item) {
    TDVSeqList* list = GetSeqList(true);
    if (list == nullptr || item->RegisteredList() == list) return;
    list->InsertAfter(item, FindPreviousSeqItem(itemNo, 0));
    list->RecalcCounters(item->IndexInList);
}

void TCustomDVData::UnregisterSeqItem(TDVSeqItemInfo* item) {
    TDVSeqList* list = item->RegisteredList();
    if (list == nullptr) return;
    const int at = item->GetIndexInList(list);
    const std::string name = item->SeqName;
    list->Remove(item);
    if (list->Count() == 0) {
        if (list == GetSeqList(false)) DestroySeqList();
        return;
    }
    // The document that keeps the list, being cleared, takes every item with
    // it: nothing is left to number again.
    if ((Flags & dvdfClearing) != 0 && list == seqList_.get()) return;
    // The rest of the name counts again from where the item was.
    for (int i = std::max(0, at); i < list->Count(); ++i)
        if (SameSeqName(list->Items(i)->SeqName, name)) {
            list->RecalcCounters(i);
            break;
        }
}

void TCustomDVData::DestroyMarkerList() {
    TCustomDVData* root = GetOutermostData();
    if (root != this) {
        root->DestroyMarkerList();
        return;
    }
    markerList_.reset();
}

#undef DV_ASK
#undef DV_TELL

// ---------------------------------------------------------------------------
// Images saved beside HTML

std::string TCustomDVData::MakeImageFileName(const std::string& path, const std::string& imagesPrefix,
                                             int& imageCounter, const std::string& ext, bool overwrite) {
    if (TCustomDVData* root = GetOutermostData(); root != this)
        return root->MakeImageFileName(path, imagesPrefix, imageCounter, ext, overwrite);
    std::string base = imagesPrefix;
    const bool absolute = imagesPrefix.find(':') != std::string::npos ||
                          (!imagesPrefix.empty() && (imagesPrefix[0] == '/' || imagesPrefix[0] == '\\'));
    if (!absolute) {
        const size_t slash = path.find_last_of("/\\");
        base = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + imagesPrefix;
    }
    for (int tries = 0; tries < kMaxImageNameTries && imageCounter < std::numeric_limits<int>::max(); ++tries) {
        ++imageCounter;
        const std::string name = base + std::to_string(imageCounter) + ext;
        if (overwrite) {
            if (!platform::FileExists(name)) return name;
            if (FILE* f = std::fopen(name.c_str(), "r+b")) {
                std::fclose(f);
                return name;
            }
            continue;
        }
        // Reserved by creating it: another writer cannot take the same name.
        if (FILE* f = std::fopen(name.c_str(), "wbx")) {
            std::fclose(f);
            return name;
        }
    }
    return {};
}

std::string TCustomDVData::SaveImageForHTML(const platform::TGraphic& graphic, TColor backColor,
                                            TDVHTMLSaveInfo& info) {
    std::string fileName;
    bool doDefault = true;
    DoSaveImage2(graphic, info, fileName, doDefault);
    if (!doDefault) return fileName;
    const bool jpeg = (info.SaveOptions & dvsoHtmlJpeg) != 0;
    const std::string name =
        MakeImageFileName(info.Path, info.ImagesPrefix, info.ImageCounter, jpeg ? ".jpg" : ".bmp",
                          GetOverwriteHTMLImages());
    if (name.empty()) return {};
    platform::TMemoryStream ms;
    if (jpeg && graphic.ClassName() == "TJPEGImage") {
        graphic.SaveToStream(ms);
    } else {
        const int w = std::max(1, graphic.Width()), h = std::max(1, graphic.Height());
        platform::TBitmap bmp(w, h, platform::TPixelFormat::pf32bit);
        platform::TCanvas& c = bmp.Canvas();
        c.Brush().Style = platform::TBrushStyle::bsSolid;
        c.Brush().Color = backColor == platform::clNone ? platform::clWhite : backColor;
        c.FillRect(platform::TRect(0, 0, w, h));
        c.Draw(0, 0, graphic);
        if (jpeg) {
            platform::TJPEGImage jpg;
            jpg.Assign(bmp);
            jpg.SaveToStream(ms);
        } else {
            bmp.SaveToStream(ms);
        }
    }
    const std::string_view bytes(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
    if (!platform::AtomicReplaceFile(name, bytes)) return {};
    return name;
}

}  // namespace richtext
