// Document data: building it item by item (text, pictures, checkpoints
// before an item) and taking the items of another document.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/CDVDataImpl.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace cdvdata;

// ---------------------------------------------------------------------------
// Building

void TCustomDVData::AddItem(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item) {
    // The item joins the last paragraph only when ParaNo is -1, an item exists and that item's
    // bool property 0 is false. Otherwise it starts a paragraph or a line. Null items are ignored.
    if (!item) return;
    TDVItemList& items = *items_;
    if (item->ParaNo == -1 && !items.empty() && !items.back().Item->GetBoolProperty(0)) {
        item->SetContinuesPara(true);
        item->ParaNo = items.back().Item->ParaNo;
    } else {
        // A list marker at the end gets an empty text item before the next paragraph starts. That
        // call passes -1, so it comes back through AddItem and normally takes the joining branch
        // above.
        if (!items.empty() && items.back().Item->StyleNo == dvsListMarker) AddStyledText("", 0, -1);
        // The line break state has to be read before the next statement clears dvioBR, or the
        // request would be lost.
        const bool hadBR = item->GetLineBreakBefore() || !NewItemsStartParagraphs;
        item->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR));
        // The first item of a document never gets a line break, as there is nothing before it to
        // break from.
        if (hadBR && !item->GetBoolProperty(0) && !items_->empty()) item->SetLineBreakBefore(true);
        // A -1 that could not join anything falls back to paragraph style 0, as happens for the
        // first item of an empty document.
        if (item->ParaNo == -1) item->ParaNo = 0;
    }
    AddItemAsIs(text, std::move(item));
}

void TCustomDVData::AddItemAsIs(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item) {
    // Appends without touching paragraph numbers or options, so the caller must have settled them.
    // The checkpoint is linked first, then Inserting runs before the item is in the list and
    // Inserted once its index exists.
    if (!item) return;
    if (item->Checkpoint) {
        // The carried record becomes the pending checkpoint as it is (its
        // Persistent flag kept); a checkpoint already pending wins.
        std::unique_ptr<TDVCPInfo> cp = std::move(item->Checkpoint);
        cp->Next = cp->Prev = nullptr;
        cp->ItemInfo = nullptr;
        if (!notAddedCP_) {
            notAddedCP_ = std::move(cp);
            // The count covers the pending record too, so attaching it to an item later leaves
            // cpCount_ unchanged.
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
    // Links the pending record at the tail of the checkpoint list and hands its ownership to the
    // item. The list pointers are plain links; the owner is notAddedCP_ before this call and the
    // item after it.
    if (!notAddedCP_) return;
    TDVCPInfo* cp = notAddedCP_.get();
    cp->Prev = lastCP_;
    cp->Next = nullptr;
    if (lastCP_ != nullptr) lastCP_->Next = cp;
    else firstCP_ = cp;
    lastCP_ = cp;
    // The item must live on the heap under its own pointer, since this address has to stay valid
    // when that pointer moves into the item list.
    cp->ItemInfo = &item;
    item.Checkpoint = std::move(notAddedCP_);
}

std::unique_ptr<TDVCPInfo> TCustomDVData::TakeEndCheckpoint() {
    // The pending record is counted, so taking it away lowers the count. With nothing pending the
    // result is null and the count stays.
    if (notAddedCP_ && cpCount_ > 0) --cpCount_;
    return std::move(notAddedCP_);
}

void TCustomDVData::SetEndCheckpoint(std::unique_ptr<TDVCPInfo> cp) {
    // An end checkpoint already pending is kept, and the one passed in is then destroyed on
    // return.
    if (!cp || notAddedCP_) return;
    cp->ItemInfo = nullptr;
    cp->Next = cp->Prev = nullptr;
    notAddedCP_ = std::move(cp);
    ++cpCount_;
}

int TCustomDVData::AddCheckpoint(const std::string& name, bool raiseEvent, const TDVTag& tag) {
    // Only one checkpoint can wait for the next item, so a second call drops its arguments and
    // returns the index of the waiting one. With two records counted, the first call returns 2 and
    // raises the count to 3; a repeat returns 3 - 1 = 2.
    if (notAddedCP_) return cpCount_ - 1;
    notAddedCP_ = std::make_unique<TDVCPInfo>();
    notAddedCP_->Name = name;
    notAddedCP_->RaiseEvent = raiseEvent;
    notAddedCP_->Tag = tag;
    return cpCount_++;
}

std::string TCustomDVData::ReplaceTabsForStyle(const std::string& text, int32_t, int32_t, bool unicode) {
    // The shortcut is for single-byte text only; unicode text goes to ReplaceTabsW even when no
    // tab byte is found.
    if (text.find('\t') == std::string::npos && !unicode) return text;
    TDVStyle* style = GetDVStyle();
    // Without a style object a tab counts as 8 spaces.
    const int spaces = style != nullptr ? style->SpacesInTab : 8;
    return unicode ? ReplaceTabsW(text, spaces) : ReplaceTabs(text, spaces);
}

void TCustomDVData::AddTextItemRaw(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo) {
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(this);
    // The item keeps the unresolved style number; the resolved one below serves only to look up
    // the Unicode setting.
    item->StyleNo = styleNo < 0 ? dvsDefStyle : styleNo;
    item->ParaNo = paraNo;
    item->Tag = tag;
    if (TDVStyle* style = GetDVStyle()) {
        // With a negative paraNo the item will continue the last paragraph, so the style is
        // resolved through that paragraph.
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
    // Works out whether the style is Unicode the same way AddTextItemRaw does, because tabs must
    // be expanded in the matching form before the text is stored.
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
    // styleNo is a reference: callers get the normalised number back and pass it on with the text.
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
    // Conversion comes before tab expansion, so AddTextItem sees the text in its stored form. The
    // original paraNo is passed on, so -1 still continues the paragraph.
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
    // Splits the text at CR, LF and form feed, and at tabs too when SpacesInTab is zero or less,
    // adding each piece as an item. newPara and pageBreak carry what the last separator asked for
    // to the next flush.
    TDVStyle* style = GetDVStyle();
    const bool tabItems = style != nullptr && style->SpacesInTab <= 0;
    int32_t paraNo = firstParaNo;
    bool newPara = firstParaNo >= 0;
    bool pageBreak = false;
    auto flush = [&](size_t from, size_t to) {
        const std::string piece = text.substr(from, to - from);
        // An empty piece is dropped inside a paragraph but kept at the start of one, so blank
        // lines survive as empty items.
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
            // The piece just added is the last item, so the page break lands on the paragraph
            // after the form feed.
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
            // A tab at the start of a paragraph follows the empty text item that flush has just
            // added, and so continues that paragraph.
            tab->ParaNo = newPara ? paraNo : -1;
            tab->Tag = tag;
            AddItem("", std::move(tab));
            newPara = false;
        } else {
            newPara = true;
            paraNo = otherParaNo;
            if ((c == '\r' || c == '\n') && i + 1 < text.size()) {
                const char d = text[i + 1];
                // CR LF and LF CR count as one break, two equal characters as two. "a\r\n\r\nb"
                // gives "a", an empty item and "b".
                if ((c == '\r' && d == '\n') || (c == '\n' && d == '\r')) ++i;
            }
            // Where page breaks are not allowed, a form feed still starts a new paragraph.
            if (c == '\f' && AllowsPageBreaks()) pageBreak = true;
        }
        start = i + 1;
    }
    // Text ending in a break leaves a final empty item. Empty text adds one item if firstParaNo is
    // 0 or more, and none if it is negative.
    flush(start, text.size());
}

void TCustomDVData::AddPicture(const std::string& name, std::unique_ptr<platform::TGraphic> graphic, int32_t paraNo,
                               uint8_t vAlign, const TDVTag& tag) {
    auto item = std::make_unique<TDVGraphicItemInfo>(this, std::move(graphic), vAlign);
    item->ParaNo = paraNo;
    item->Tag = tag;
    // The picture's name is stored as the item text.
    AddItem(name, std::move(item));
}

void TCustomDVData::TakeItemsFrom(TCustomDVData* source) {
    if (source == nullptr || source == this) return;
    // The check comes before anything is moved, so on a mismatch both documents keep their items.
    if (source->TagsArePChars() != TagsArePChars()) throw EDocViewError(dverr::TagsTypesMismatch);
    // The source's checkpoint list is dropped first: the records travel with
    // their items and are linked here.
    TDVItemList moved = std::move(*source->items_);
    source->items_->clear();
    source->NoteItemsChanged();
    NoteItemsChanged();
    source->firstCP_ = source->lastCP_ = nullptr;
    // The end checkpoint belongs to no item, so it is taken out separately and placed after the
    // items.
    std::unique_ptr<TDVCPInfo> pending = std::move(source->notAddedCP_);
    source->cpCount_ = 0;
    source->ReleaseMarkers(moved);
    for (auto& e : moved) {
        // AddItem reads -1 as a request to continue, so continuing items rejoin the one before
        // them while the others keep their paragraph number.
        if (e.Item->GetContinuesPara()) e.Item->ParaNo = -1;
        AddItem(e.Text, std::move(e.Item));
    }
    if (pending) {
        // A checkpoint waiting here attaches to the first item taken, so the two can collide only
        // when the source had no items; the one already here then stays.
        if (!notAddedCP_) {
            pending->Next = pending->Prev = nullptr;
            pending->ItemInfo = nullptr;
            notAddedCP_ = std::move(pending);
            ++cpCount_;
        }
    }
    // The flag is raised only for the Clear call, and the mask afterwards leaves the other flag
    // bits as they are.
    source->Flags |= dvdfItemsHandedOver;
    source->Clear();
    source->Flags &= static_cast<uint8_t>(~dvdfItemsHandedOver);
}

}  // namespace richtext
