// Enter and the soft line break at the caret: the caret's text item split,
// the next item started on a new paragraph or line, or an empty paragraph
// added at a boundary; list markers carried over to the new paragraph.
// One undo step each; a refusal beeps and leaves no step.
#include <algorithm>
#include <memory>
#include <string>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace edv;

bool TDVEditDVData::NotifyItemTextEdit(const std::string& oldText, int itemNo) {
    if (!HasOnItemTextEdit()) return false;
    TCustomDVItemInfo* item = GetItem(itemNo);
    TDVTag tag = item->Tag;
    int32_t styleNo = item->StyleNo;
    DoItemTextEdit(oldText, itemNo, tag, styleNo);
    bool changed = false;
    if (!(tag == item->Tag)) {
        Do_Tag(itemNo, tag, true);
        changed = true;
    }
    // A style outside the text styles is not taken.
    TDVStyle* style = GetDVStyle();
    if (styleNo == item->StyleNo || style == nullptr || styleNo < 0 || styleNo >= style->TextStyles().Count())
        return changed;
    // Do_StyleNo moves the option bit only when the two styles' encodings
    // differ; the text goes over to the encoding the bit will have: to
    // UTF-16 with the old style's code page, to 8 bits with the new one's.
    const int32_t oldStyleNo = item->StyleNo;
    const bool oldUnicode = IsUnicodeTextStyle(oldStyleNo, item->ParaNo);
    const bool newUnicode = IsUnicodeTextStyle(styleNo, item->ParaNo);
    const bool nowUnicode = (item->ItemOptions & dvioUnicodeText) != 0;
    const bool thenUnicode = newUnicode == oldUnicode ? nowUnicode : newUnicode;
    const int32_t paraNo = ValidParaStyleNo(item->ParaNo);
    if (thenUnicode && !nowUnicode) {
        // The UTF-16 bytes fit the 8-bit item's units; the style follows.
        Do_ChangeText(itemNo, ConvertToUnicodeText(GetStyleCodePage(ResolveStyleNo(oldStyleNo, paraNo)),
                                                   GetItemRawText(itemNo)));
        Do_StyleNo(itemNo, styleNo);
    } else if (!thenUnicode && nowUnicode) {
        // The item becomes 8-bit first, so that its new text of any length fits.
        const std::string converted =
            ConvertFromUnicodeText(GetStyleCodePage(ResolveStyleNo(styleNo, paraNo)), GetItemRawText(itemNo));
        Do_StyleNo(itemNo, styleNo);
        Do_ChangeText(itemNo, converted);
    } else {
        Do_StyleNo(itemNo, styleNo);
    }
    return true;
}

bool TDVEditDVData::CopyListMarker(int fromItemNo, int toItemNo, bool undoable, bool& fullReformat) {
    fullReformat = false;
    const int first = GetFirstParaItem(fromItemNo);
    auto* marker = dynamic_cast<TDVMarkerItemInfo*>(GetItem(first));
    if (marker == nullptr) return false;
    std::unique_ptr<TCustomDVItemInfo> copy = DuplicateItem(*marker, this, false);
    if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(copy.get())) m->Reset = false;
    copy->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR | dvioPageBreakBefore));
    std::string text = GetItemRawText(first);
    if (undoable) {
        Do_InsertItem(toItemNo, text, std::move(copy), false, fullReformat);
    } else {
        InsertItemAt(toItemNo, text, std::move(copy));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Breaks inside a paragraph

bool TDVEditDVData::BreakBeforeItem(int itemNo, bool softBreak, int& itemsAdded, int& caretItemNo) {
    // Before the first item there is nothing: the first item stands in.
    const int before = std::max(itemNo - 1, 0);
    if (ItemHasProtection(itemNo, TDVProtectOption::dvprParaStartProtect) ||
        IsInsertionBlockedAfter(itemNo - 1, true)) {
        Beep();
        return false;
    }
    bool fr = false;
    caretItemNo = itemNo;
    if (softBreak) {
        Do_NewLine(itemNo, false, fr, -1);
        Do_BR(itemNo, true, fr);
    } else if (HeadedByListMarker(*this, before) && CopyListMarker(before, itemNo, true, fr)) {
        ++itemsAdded;
        caretItemNo = itemNo + 1;
    } else {
        Do_NewLine(itemNo, false, fr, -1);
    }
    return true;
}

bool TDVEditDVData::BreakAfterItem(int itemNo, bool softBreak, int& itemsAdded, int& caretItemNo) {
    if (itemNo + 1 >= ItemListCount() || IsInsertionBlockedAfter(itemNo, true)) {
        Beep();
        return false;
    }
    return BreakBeforeItem(itemNo + 1, softBreak, itemsAdded, caretItemNo);
}

bool TDVEditDVData::SplitTextItem(int itemNo, int offs, bool softBreak, int& itemsAdded, int& caretItemNo) {
    if (ItemHasProtection(itemNo, TDVProtectOption::dvprParaStartProtect) ||
        ItemHasProtection(itemNo, TDVProtectOption::dvprModifyProtect)) {
        Beep();
        return false;
    }
    TCustomDVItemInfo* item = GetItem(itemNo);
    const size_t bpc = (item->ItemOptions & dvioUnicodeText) ? 2 : 1;
    // Only a text edit handler is shown the old text.
    std::string old;
    if (HasOnItemTextEdit()) old = GetItemRawText(itemNo);
    std::string tail = GetItemRawText(itemNo).substr(static_cast<size_t>(offs - 1) * bpc);
    // The tail is in the item's style and encoding as they are now: the
    // handler told of the first half may give that half another style.
    const std::unique_ptr<TCustomDVItemInfo> source = MakeTextItemCopy(item->Tag, *item, softBreak, false);
    source->ItemOptions = (source->ItemOptions & ~dvioUnicodeText) | (item->ItemOptions & dvioUnicodeText);
    Do_DeleteSubstring(itemNo, offs, -1);
    item->ClearLiveSpellingResult();
    NotifyItemTextEdit(old, itemNo);
    bool fr = false;
    int at = itemNo + 1;
    bool continues = false;
    if (!softBreak && HeadedByListMarker(*this, itemNo) && CopyListMarker(itemNo, at, true, fr)) {
        ++itemsAdded;
        ++at;
        continues = true;
    }
    InsertTextItemCopy(at, std::move(tail), softBreak, continues, *source, GetItem(itemNo)->Tag, fr);
    ++itemsAdded;
    NotifyItemTextEdit(std::string(), at);
    caretItemNo = at;
    return true;
}

// ---------------------------------------------------------------------------
// At a paragraph or line boundary

bool TDVEditDVData::InsertEmptyParagraph(int itemNo, bool softBreak, bool repeated, int& itemsAdded,
                                         int& caretItemNo) {
    const bool firstStop = CaretOffs == 0;
    const bool lastStop = CaretOffs == CharEnds.Count() - 1;
    bool blocked = false;
    if (!firstStop) blocked = IsInsertionBlockedAfter(itemNo, true);
    else if (CharEnds.Count() > 1) blocked = IsInsertionBlockedAfter(itemNo - 1, true);
    else blocked = IsInsertionBlockedAfter(itemNo, true);
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (ItemHasProtection(itemNo, TDVProtectOption::dvprParaStartProtect) || blocked) {
        Beep();
        return false;
    }
    TDVStyle* style = GetDVStyle();
    // Enter on an empty list item ends the list: Backspace takes the marker
    // and the break is made again without it (InsertParaBreak does both).
    // The item is empty when its marker is followed by an empty text item
    // on its line and nothing else in the paragraph, or by nothing in its
    // paragraph (an empty item of the paragraph after a lone marker is not
    // the marker's; one with a picture after it is not an empty list item).
    const bool emptyAfterMarker = IsEmptyTextAt(*this, itemNo) && FollowsListMarker(*this, itemNo) &&
                                  !StartsNewLine(itemNo) &&
                                  (itemNo + 1 >= ItemListCount() || StartsParagraph(itemNo + 1));
    const bool loneMarker =
        IsListMarkerAt(*this, itemNo) && (itemNo + 1 >= ItemListCount() || StartsParagraph(itemNo + 1));
    if (!softBreak && !repeated && !KeepEmptyListItemOnEnter && (emptyAfterMarker || loneMarker)) {
        caretItemNo = -1;
        return true;
    }
    // The styles of the new item.
    if (style != nullptr && lastStop && item->StyleNo == CurTextStyleNo && CurTextStyleNo >= 0 &&
        CurTextStyleNo < style->TextStyles().Count()) {
        const int32_t next = style->TextStyles().Items(CurTextStyleNo).NextStyleNo;
        if (next >= 0 && next < style->TextStyles().Count() && next != CurTextStyleNo) {
            CurTextStyleNo = next;
            CurTextStyleChanged();
        }
    }
    const bool nextHasBR = itemNo + 1 < ItemListCount() && GetItem(itemNo + 1)->GetLineBreakBefore();
    if (!softBreak && style != nullptr && !nextHasBR && (!IsItemParaReadOnly(itemNo) || lastStop)) {
        const int32_t paraNo = ValidParaStyleNo(item->ParaNo);
        if (paraNo < style->ParaStyles().Count()) {
            const int32_t next = style->ParaStyles().Items(paraNo).NextParaNo;
            if (next != -1) {
                const int32_t use = next < 0 ? 0 : next;
                if (use != CurParaStyleNo) {
                    CurParaStyleNo = use;
                    CurParaStyleChanged();
                }
            }
        }
    }
    int32_t styleNo = ValidTextStyleNo(CurTextStyleNo, CurParaStyleNo);
    if (ItemHasProtection(itemNo, TDVProtectOption::dvprModifyProtect) && styleNo == item->StyleNo) styleNo = 0;
    if (style != nullptr && styleNo >= 0 && styleNo < style->TextStyles().Count() &&
        (style->TextStyles().Items(styleNo).Protection & dvprModifyProtect))
        styleNo = 0;
    int32_t paraNo = softBreak ? item->ParaNo : ValidParaStyleNo(CurParaStyleNo);
    const TDVTag tag = styleNo == item->StyleNo ? item->Tag : TDVTag();
    bool fr = false;
    int at = itemNo;
    bool br = false, continues = false;
    if (!lastStop) {
        // Before the item: the new item takes its place at the line start.
        const bool afterMarker = FollowsListMarker(*this, itemNo) && !StartsNewLine(itemNo);
        if (softBreak) {
            br = item->GetLineBreakBefore();
            continues = afterMarker;
            TCustomDVItemInfo* added = InsertEmptyTextItem(at, br, continues, styleNo, paraNo, tag, fr);
            if (added != nullptr && styleNo == item->StyleNo) added->Hint = item->Hint;
            ++itemsAdded;
            if (afterMarker) Do_NewLine(itemNo + 1, false, fr, -1);
            Do_BR(itemNo + 1, true, fr);
            // The page starts with the paragraph, not with its second line.
            if (!afterMarker && item->GetPageBreakBefore()) {
                Do_PageBreak(at + 1, false);
                Do_PageBreak(at, true);
            }
        } else if (afterMarker) {
            paraNo = item->ParaNo;
            TCustomDVItemInfo* added = InsertEmptyTextItem(at, false, true, styleNo, paraNo, tag, fr);
            if (added != nullptr && styleNo == item->StyleNo) added->Hint = item->Hint;
            ++itemsAdded;
            if (CopyListMarker(at, at + 1, true, fr)) ++itemsAdded;
        } else {
            TCustomDVItemInfo* added = InsertEmptyTextItem(at, false, false, styleNo, paraNo, tag, fr);
            if (added != nullptr && styleNo == item->StyleNo) added->Hint = item->Hint;
            ++itemsAdded;
            if (item->GetPageBreakBefore()) {
                Do_PageBreak(at + 1, false);
                Do_PageBreak(at, true);
            }
        }
        // The caret stays with the content it stood before (past a marker
        // copy), now on the line below the new one.
        caretItemNo = at + 1;
    } else {
        at = itemNo + 1;
        if (softBreak) {
            br = true;
        } else if (paraNo == item->ParaNo && HeadedByListMarker(*this, itemNo) && CopyListMarker(itemNo, at, true, fr)) {
            ++itemsAdded;
            ++at;
            continues = true;
        }
        TCustomDVItemInfo* added = InsertEmptyTextItem(at, br, continues, styleNo, paraNo, tag, fr);
        if (added != nullptr && styleNo == item->StyleNo) added->Hint = item->Hint;
        ++itemsAdded;
        caretItemNo = at;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Enter

bool TDVEditDVData::InsertParaBreak(bool softBreak, bool repeated) {
    if (!CheckCaret()) return false;
    const int itemNo = CaretItemNo(), offs = CaretOffsInItem();
    TCustomDVItemInfo* item = GetItem(itemNo);
    const bool readOnly = IsItemParaReadOnly(itemNo);
    if (ParaHasOption(item->ParaNo, TDVParaOption::dvpaoDoNotWantReturns) || (softBreak && readOnly) ||
        !CanChange()) {
        Beep();
        return false;
    }
    const int count = ItemListCount();
    const bool afterMarker = FollowsListMarker(*this, itemNo) && !StartsNewLine(itemNo);
    const bool atLineStart =
        CaretOffs == 0 && offs <= ItemStartOffset(itemNo) && (StartsNewLine(itemNo) || afterMarker);
    const bool atLineEnd = CaretOffs == CharEnds.Count() - 1 && offs >= ItemEndOffset(itemNo) &&
                           (itemNo + 1 >= count || StartsNewLine(itemNo + 1));
    const bool atParaStart = atLineStart && (StartsParagraph(itemNo) || afterMarker);
    const bool atParaEnd = atLineEnd && (itemNo + 1 >= count || StartsParagraph(itemNo + 1));
    const bool boundary = atLineStart || atLineEnd;
    if (readOnly && (!boundary || !(atParaStart || atParaEnd))) {
        Beep();
        return false;
    }
    BeginUndoSequence(4, true);
    // The widths decide on a full format: a paragraph as wide as the
    // document (a no-wrap one above all) makes one.
    const TEditRange range = BeginEditRange(itemNo, itemNo);
    // A marker carried over to the new paragraph renumbers the list after it.
    const bool inList = HeadedByListMarker(*this, itemNo);
    TNumberingSnapshot numbering;
    if (inList) numbering = SnapshotNumbering(itemNo);
    int added = 0, caretItem = -1;
    bool ok = false;
    if (boundary) {
        ok = InsertEmptyParagraph(itemNo, softBreak, repeated, added, caretItem);
        if (ok && caretItem < 0) {
            // The marker goes by Backspace, then the break is made again in
            // the plain paragraph: one key, one step.
            SetUndoGroupMode(true);
            bool done = false;
            try {
                // After the marker itself when it stands alone.
                SetCaretAt(itemNo, IsListMarkerAt(*this, itemNo) ? ItemEndOffset(itemNo) : ItemStartOffset(itemNo));
                done = BackspaceAtCaret(false, false, false);
                if (done) InsertParaBreak(softBreak, true);
            } catch (...) {
                SetUndoGroupMode(false);
                throw;
            }
            SetUndoGroupMode(false);
            if (done) return true;
            UndoList().RemoveEmptyLastUnlessGrouped();
            return false;
        }
    } else if (!IsTextItem(item) ? offs == 0 : offs <= ItemStartOffset(itemNo)) {
        ok = BreakBeforeItem(itemNo, softBreak, added, caretItem);
    } else if (IsTextItem(item) && offs < ItemEndOffset(itemNo)) {
        ok = SplitTextItem(itemNo, offs, softBreak, added, caretItem);
    } else {
        ok = BreakAfterItem(itemNo, softBreak, added, caretItem);
    }
    if (!ok) {
        DropEmptyStep(*this);
        return false;
    }
    LiveSpellingRestartAt(this, itemNo);
    if (!ReformatAfterEdit(range, false) && inList) ReformatRenumbered(numbering);
    if (IsListMarkerAt(*this, caretItem) && caretItem + 1 < ItemListCount()) ++caretItem;
    SetCaretAt(caretItem, ItemStartOffset(caretItem));
    DropEmptyStep(*this);
    return true;
}

}  // namespace richtext
