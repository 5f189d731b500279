// Typing, inserting text at the caret, and Backspace.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace edv;

// ---------------------------------------------------------------------------
// Typing

void TDVEditDVData::EnsureItem() {
    if (ItemListCount() > 0 || GetDVStyle() == nullptr) return;
    const int32_t para = ValidParaStyleNo(CurParaStyleNo);
    auto item = MakeTextItem(TDVTag(), para, false, false, ValidTextStyleNo(CurTextStyleNo, para));
    InsertItemAt(0, std::string(), std::move(item));
    Format();
    SetCaretAt(0, 1);
}

bool TDVEditDVData::TypeText(std::u16string_view text) {
    if (text.empty()) return true;
    if (GetDVStyle() == nullptr || HasState(dvfsNoInsertion) || !CheckCaret()) {
        if (GetDVStyle() == nullptr || HasState(dvfsNoInsertion)) Beep();
        return false;
    }
    int itemNo = CaretItemNo(), offs = CaretOffsInItem();
    if (itemNo < 0 || !CanInsertAt(itemNo, offs) || IsItemParaReadOnly(itemNo)) {
        Beep();
        return false;
    }
    const int32_t para = GetItem(itemNo)->ParaNo;
    // Characters the current 8-bit style's code page lacks go in its Unicode twin.
    AdoptUnicodeTwinFor(para, CopyWideStringToBytes(text));
    const int32_t cur = ValidTextStyleNo(CurTextStyleNo, para);
    auto ofCurrentStyle = [&](int i) { return IsTextItem(GetItem(i)) && GetItem(i)->StyleNo == cur; };
    bool newItem = false;
    if (!ofCurrentStyle(itemNo)) {
        const bool atEnd = offs >= ItemEndOffset(itemNo);
        if (atEnd && itemNo + 1 < ItemListCount() && GetItem(itemNo + 1)->GetContinuesPara() &&
            ofCurrentStyle(itemNo + 1)) {
            ++itemNo;
            offs = 1;
        } else {
            newItem = true;
        }
    }
    if (!newItem) {
        if (ItemHasProtection(itemNo, TDVProtectOption::dvprConcateProtect) && ItemLength(itemNo) > 0) {
            newItem = true;
        } else if (ItemHasProtection(itemNo, TDVProtectOption::dvprModifyProtect)) {
            if (offs > 1 && offs < ItemEndOffset(itemNo)) {
                Beep();
                return false;
            }
            newItem = true;
        }
    }
    const std::string wide = CopyWideStringToBytes(text);
    if (newItem) {
        const bool opened = UndoDest != dvudUndo && BeginUndoSequence(kUndoKindInsert, true);
        const bool unicode = IsUnicodeTextStyle(cur, para);
        std::string s = unicode ? wide : ConvertFromUnicodeText(GetStyleCodePage(ResolveStyleNo(cur, para)), wide);
        const bool ok = InsertItemAtCaret(MakeTextItem(TDVTag(), para, false, true, cur), s, true, false);
        if (!ok) DropEmptyStep(*this);
        if (opened) UndoDest = dvudNowhere;
        if (ok) CaretMoved();
        return ok;
    }
    // Into the item, in its own encoding.
    TCustomDVItemInfo* item = GetItem(itemNo);
    const bool unicode = IsUnicodeItemText(item->ItemOptions);
    const std::string s = unicode ? wide : ConvertFromUnicodeText(GetStyleCodePage(ResolveStyleNo(cur, para)), wide);
    const int chars = ItemTextLength(s, item->ItemOptions);
    const TEditRange range = BeginEditRange();
    bool full = false;
    if (ItemLength(itemNo) == 0) {
        // An empty item takes the current paragraph style: its whole paragraph.
        const int32_t curPara = ValidParaStyleNo(CurParaStyleNo);
        if (GetItem(GetFirstParaItem(itemNo))->ParaNo != curPara) {
            if (UndoDest != dvudUndo) BeginUndoSequence(kUndoKindInsert, true);
            Do_Para(GetFirstParaItem(itemNo), GetLastItemOfPara(itemNo), full, curPara);
        }
    }
    const bool coalesce = chars == 1 && (UndoDest != dvudUndo || UndoList().Last() == nullptr ||
                                         UndoList().Last()->Records.empty());
    if (coalesce) {
        UndoList().AddTyping(itemNo, offs, unicode);
        std::string t = TakeTextBuffer(itemNo);
        ItemTextInsert(s, t, offs, item->ItemOptions);
        DoItemAction(TDVItemAction::dviaTextModifying, item, t);
        StoreEditedText(itemNo, t);
        UndoDest = dvudNowhere;
    } else {
        if (UndoDest != dvudUndo) BeginUndoSequence(kUndoKindInsert, true);
        Do_InsertSubstring(itemNo, offs, s);
    }
    ReformatAfterEdit(range, full);
    SetCaretAt(itemNo, offs + chars);
    CaretMoved();
    return true;
}

// ---------------------------------------------------------------------------
// Text at the caret

bool TDVEditDVData::InsertTextAtCaretA(const std::string& text, bool caretToStart) {
    TDVStyle* style = GetDVStyle();
    const unsigned cp = style != nullptr ? style->DefCodePage : 0;
    return InsertTextAtCaretW(ConvertToUnicodeText(cp, text), caretToStart);
}

bool TDVEditDVData::InsertTextAtCaretW(const std::string& utf16Bytes, bool caretToStart) {
    CheckUnicodeLength(utf16Bytes);
    if (utf16Bytes.empty()) return true;
    if (ItemListCount() == 0) EnsureItem();
    if (!CheckCaret()) return false;
    std::u16string text = CopyBytesToWideString(utf16Bytes);
    if (!text.empty() && (text[0] == 0xFEFF)) text.erase(0, 1);
    TDVStyle* style = GetDVStyle();
    const bool tabItems = style != nullptr && style->SpacesInTab < 1;
    const std::u16string tabSpaces(style != nullptr ? static_cast<size_t>(std::max(0, style->SpacesInTab)) : 0, u' ');
    int itemNo = CaretItemNo();
    const int32_t para = itemNo >= 0 ? GetItem(itemNo)->ParaNo : 0;
    AdoptUnicodeTwinFor(para, CopyWideStringToBytes(text));
    const int32_t cur = ValidTextStyleNo(CurTextStyleNo, para);
    const int32_t curPara = ValidParaStyleNo(CurParaStyleNo);
    const bool unicode = IsUnicodeTextStyle(cur, para);
    const unsigned cp = GetStyleCodePage(ResolveStyleNo(cur, para));

    struct Piece {
        bool Tab = false, NewPara = false, PageBreak = false;
        std::string Text;
    };
    std::vector<Piece> pieces;
    std::u16string run;
    bool newPara = false, pageBreak = false;
    auto flush = [&](bool always) {
        if (run.empty() && !always && !newPara) return;
        Piece p;
        p.NewPara = newPara;
        p.PageBreak = pageBreak;
        const std::string w = CopyWideStringToBytes(run);
        p.Text = unicode ? w : ConvertFromUnicodeText(cp, w);
        pieces.push_back(std::move(p));
        run.clear();
        newPara = pageBreak = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) ++i;
            flush(pieces.empty());
            newPara = true;
        } else if (c == u'\f') {
            flush(pieces.empty());
            newPara = true;
            pageBreak = AllowsPageBreaks();
        } else if (c == u'\t' && tabItems) {
            flush(false);
            Piece p;
            p.Tab = true;
            p.NewPara = newPara;
            p.PageBreak = pageBreak;
            newPara = pageBreak = false;
            pieces.push_back(std::move(p));
        } else if (c == u'\t') {
            run += tabSpaces;
        } else {
            run += c;
        }
    }
    flush(newPara);
    if (pieces.empty()) return true;

    const bool opened = UndoDest != dvudUndo && BeginUndoSequence(kUndoKindInsert, true);
    auto makePiece = [&](Piece& p, bool continues, bool pageBreak) {
        std::unique_ptr<TCustomDVItemInfo> item;
        if (p.Tab) {
            item = CreateItemByStyleNo(dvsTab, this);
            item->ParaNo = curPara;
            item->SetAssociatedTextStyleNo(cur);
            if (continues) item->SetContinuesPara(true);
        } else {
            item = MakeTextItem(CurTextTag, curPara, false, continues, cur);
        }
        if (pageBreak) item->SetPageBreakBefore(true);
        return item;
    };
    // The first piece goes in at the caret (splitting its item); nothing is
    // laid out before all pieces are in.
    const TEditRange range = BeginEditRange();
    // New paragraphs in a list paragraph bring markers: the counters before,
    // so that only paragraphs whose numbers change are laid out again.
    const bool newParas = std::any_of(pieces.begin() + 1, pieces.end(), [](const Piece& p) { return p.NewPara; });
    TNumberingSnapshot numbering;
    if (newParas) numbering = SnapshotNumbering(itemNo);
    std::string firstText = pieces[0].Text;
    bool full = false;
    const int first = PlaceItemAtCaret(makePiece(pieces[0], true, false), firstText, true, full);
    if (first == kPlaceRefused) {
        DropEmptyStep(*this);
        if (opened) UndoDest = dvudNowhere;
        return false;
    }
    if (first == kPlaceDropped) {
        if (opened) UndoDest = dvudNowhere;
        return true;
    }
    int last = first;
    const int32_t paraOfFirst = GetItem(first)->ParaNo;
    const int head = GetFirstParaItem(first);
    const bool inList = IsListMarker(GetItem(head));
    bool markersAdded = false;
    for (size_t k = 1; k < pieces.size(); ++k) {
        Piece& p = pieces[k];
        bool fr = false;
        // In a list every new paragraph begins with a copy of the marker
        // (which carries a page break) and its item continues it.
        const bool marker = p.NewPara && inList && CopyListMarker(head, last + 1, true, fr);
        full = full || fr;
        if (marker) {
            ++last;
            markersAdded = true;
        }
        auto item = makePiece(p, !p.NewPara || marker, p.PageBreak && !marker);
        if (!p.NewPara) item->ParaNo = paraOfFirst;
        if (marker) item->ParaNo = GetItem(last)->ParaNo;
        std::string s = p.Text;
        Do_InsertItem(last + 1, s, std::move(item), false, fr);
        full = full || fr;
        ++last;
        if (marker && p.PageBreak) Do_PageBreak(last, true);
    }
    // The item after the new ones takes the last one's paragraph: what
    // followed the caret now ends the last new paragraph.
    if (last + 1 < ItemListCount() && GetItem(last + 1)->GetContinuesPara() &&
        GetItem(last + 1)->ParaNo != GetItem(last)->ParaNo) {
        bool fr = false;
        Do_Para(last + 1, GetLastItemOfPara(last + 1), fr, GetItem(last)->ParaNo);
        full = full || fr;
    }
    CompleteInsertion(first, last, caretToStart, ItemStartOffset(first), range, full, false,
                      markersAdded ? &numbering : nullptr);
    if (opened) UndoDest = dvudNowhere;
    return true;
}

// ---------------------------------------------------------------------------
// Backspace

int TDVEditDVData::CharsToDeleteBack(int itemNo, int pos, bool wholeWord, bool wholeCharacter) {
    const std::string& text = GetItemRawText(itemNo);
    const unsigned opts = GetItem(itemNo)->ItemOptions;
    if (pos < 1) return 0;
    if (wholeWord) {
        int n = 1;
        for (int j = pos - 1; j >= 1; --j) {
            const bool dj = IsDelimiterAtPos(itemNo, j), dj1 = IsDelimiterAtPos(itemNo, j + 1);
            if (dj && !dj1) break;
            if (!dj && dj1 && !IsItemTextSpaceAt(text, j + 1, opts)) break;
            ++n;
        }
        return n;
    }
    // A whole character, and a double-byte one in an 8-bit item of its page.
    if (wholeCharacter || (!IsUnicodeItemText(opts) && DoubleBytePageOf(itemNo) != 0))
        return std::max(1, pos + 1 - PrevCharOffset(itemNo, pos + 1));
    if (IsUnicodeItemText(opts)) {
        // One code point: a surrogate pair whole.
        auto unit = [&](int i) {
            const size_t b = static_cast<size_t>(i - 1) * 2;
            return static_cast<char16_t>(static_cast<unsigned char>(text[b]) |
                                         (static_cast<unsigned char>(text[b + 1]) << 8));
        };
        if (pos >= 2 && unit(pos) >= 0xDC00 && unit(pos) <= 0xDFFF && unit(pos - 1) >= 0xD800 && unit(pos - 1) <= 0xDBFF)
            return 2;
        return 1;
    }
    return 1;
}

// What the steps of one backspace share: the caret item, what is laid out
// again, where the caret goes and the paragraph style it ends in.
struct TDVEditDVData::TBackspace {
    TDVEditDVData& d;
    const int i;
    const int offs;
    TCustomDVItemInfo* const item;
    bool full = false, fr = false;
    int caretItem, caretOffs;
    int32_t paraStyle = -1;  // applied to the caret's paragraph after a boundary case
    // A marker or sequence item that goes renumbers the ones after it: their
    // counter texts before, so that only the paragraphs whose numbers
    // changed are laid out again.
    TNumberingSnapshot numbering;
    bool renumber = false;

    TBackspace(TDVEditDVData& data, int itemNo, int offset)
        : d(data), i(itemNo), offs(offset), item(data.GetItem(itemNo)), caretItem(itemNo), caretOffs(offset) {}
    void BeforeNumberingChange() {
        numbering = d.SnapshotNumbering(i - 1);
        renumber = true;
    }
    bool DeleteProtected(int n) const { return d.ItemHasProtection(n, TDVProtectOption::dvprDeleteProtect); }
};

bool TDVEditDVData::RefuseBackspace() {
    DropEmptyStep(*this);
    UndoDest = dvudNowhere;
    Beep();
    return false;
}

bool TDVEditDVData::BackspaceAtCaret(bool wholeWord, bool wholeCharacter, bool repeated) {
    (void)repeated;
    if (!CheckCaret()) return false;
    const int i = CaretItemNo();
    int offs = CaretOffsInItem();
    if (i < 0) return false;
    if (IsItemParaReadOnly(i)) {
        Beep();
        return false;
    }
    TCustomDVItemInfo* item = GetItem(i);
    const bool atStart = offs <= ItemStartOffset(i);
    const bool lineStart = atStart && (i == 0 || !item->GetContinuesPara() || FollowsListMarker(*this, i));
    if (atStart && i == 0 && !(lineStart && item->GetPageBreakBefore())) return false;
    if (atStart && i > 0 && !lineStart) {
        // Between two items of one line: the end of the item before.
        SetCaretAt(i - 1, ItemEndOffset(i - 1));
        return BackspaceAtCaret(wholeWord, wholeCharacter, true);
    }
    if (lineStart && i > 0 &&
        (FillsLine(item) || (FillsLine(GetItem(i - 1)) && !IsEmptyTextAt(*this, i)))) {
        SetCaretAt(i - 1, ItemEndOffset(i - 1));
        return false;
    }
    const uint8_t kind = lineStart && i == 0 ? kUndoKindPageBreak : kUndoKindDelete;
    // Backspace after a table takes it: its cell editor closes first.
    if (!atStart) CloseCellEditors(*this, i, i);
    BeginUndoSequence(kind, true);
    const TEditRange range = BeginEditRange();
    TBackspace s(*this, i, offs);
    // Inside a text item the characters go unless they are all of it.
    const bool inText = !lineStart && IsTextItem(item) && offs > 1;
    const int n = inText ? CharsToDeleteBack(i, offs - 1, wholeWord, wholeCharacter) : 0;
    bool done;
    if (lineStart)
        done = BackspaceAtLineStart(s);
    else if (inText && n < ItemLength(i))
        done = BackspaceChars(s, n);
    else
        done = BackspaceWholeItem(s);
    if (!done) return false;
    const int caretItem = s.caretItem, caretOffs = s.caretOffs;
    const int32_t paraStyle = s.paraStyle;
    bool& full = s.full;
    bool& fr = s.fr;
    if (paraStyle >= 0 && caretItem >= 0 && caretItem < ItemListCount()) {
        const int a = GetFirstParaItem(caretItem), b = GetLastItemOfPara(caretItem);
        for (int k = a; k <= b; ++k)
            if (GetItem(k)->ParaNo != paraStyle) {
                Do_Para(a, b, fr, paraStyle);
                full = full || fr;
                break;
            }
    }
    DropEmptyStep(*this);
    UndoDest = dvudNowhere;
    if (!ReformatAfterEdit(range, full) && s.renumber) ReformatRenumbered(s.numbering);
    SetCaretAt(std::clamp(caretItem, 0, std::max(0, ItemListCount() - 1)), caretOffs);
    CaretMoved();
    return true;
}

// At a line's start: a page break goes (a), a lone marker's paragraph takes
// the line (b), an empty line goes (c, d), or the paragraph joins the one
// before (e, f).
bool TDVEditDVData::BackspaceAtLineStart(TBackspace& s) {
    const int i = s.i;
    TCustomDVItemInfo* item = s.item;
    bool& full = s.full;
    bool& fr = s.fr;
    int& caretItem = s.caretItem;
    int& caretOffs = s.caretOffs;
    auto readOnly = [&](int n) { return IsItemParaReadOnly(n); };
    if (!CanChange()) return RefuseBackspace();
    TCustomDVItemInfo* p = i > 0 ? GetItem(i - 1) : nullptr;
    if (item->GetPageBreakBefore() ||
        (p != nullptr && IsListMarker(p) && !item->StartsParagraph() && p->GetPageBreakBefore())) {
        Do_PageBreak(i, false);                                   // a
    } else if (p != nullptr && IsListMarker(p) && !item->StartsParagraph()) {  // b
        // (A paragraph after a lone marker's paragraph is not that
        // marker's item: it joins the marker's paragraph below.)
        if (s.DeleteProtected(i - 1)) return RefuseBackspace();
        // A persistent checkpoint of the marker stays: on the first item
        // after it without a checkpoint, else the nearest one before.
        int cpPlace = -1;
        if (HasPersistentCP(p)) {
            for (int k = i; k < ItemListCount() && cpPlace < 0; ++k)
                if (!GetItem(k)->Checkpoint) cpPlace = k;
            for (int k = i - 2; k >= 0 && cpPlace < 0; --k)
                if (!GetItem(k)->Checkpoint) cpPlace = k;
            if (cpPlace < 0) return RefuseBackspace();
        }
        const bool br = p->GetLineBreakBefore();
        s.BeforeNumberingChange();
        if (cpPlace >= 0) Do_MoveCP(i - 1, cpPlace);
        Do_DeleteItem(i - 1, fr);
        full = full || fr;
        Do_NewLine(i - 1, false, fr, -1);
        full = full || fr;
        // The item starts the line the marker started (a paragraph
        // start stays one, though the item had a line break).
        if (br || GetItem(i - 1)->GetLineBreakBefore()) Do_BR(i - 1, br, fr);
        caretItem = i - 1;
        caretOffs = ItemStartOffset(i - 1);
    } else if (IsEmptyTextAt(*this, i)) {  // c
        if (s.DeleteProtected(i) || HasPersistentCP(item)) return RefuseBackspace();
        Do_DeleteItem(i, fr);
        full = full || fr;
        caretItem = i - 1;
        caretOffs = ItemEndOffset(i - 1);
        s.paraStyle = GetItem(i - 1)->ParaNo;
    } else if (IsEmptyTextAt(*this, i - 1)) {  // d
        if (s.DeleteProtected(i - 1) || readOnly(i - 1) || ParaHasPersistentCP(i - 1)) return RefuseBackspace();
        const bool pStarts = !p->GetContinuesPara() && !p->GetLineBreakBefore();
        const int32_t pPara = p->ParaNo;
        // I starting P's paragraph in its place keeps the paragraph's page.
        const bool keepPage = pStarts && p->GetPageBreakBefore() && item->GetLineBreakBefore();
        // I takes P's place: it continues P's line (after a marker,
        // the marker's) when P did.
        if (!p->GetLineBreakBefore() && p->GetContinuesPara()) Do_NewLine(i, true, fr, -1);
        else if (!p->GetLineBreakBefore()) Do_BR(i, false, fr);
        if (pStarts) Do_NewLine(i, false, fr, pPara);
        Do_DeleteItem(i - 1, fr);
        full = full || fr;
        if (keepPage) Do_PageBreak(i - 1, true);
        caretItem = i - 1;
        caretOffs = ItemStartOffset(i - 1);
    } else {
        if (readOnly(i - 1) || ItemHasProtection(i, TDVProtectOption::dvprParaStartProtect) ||
            ParaHasPersistentCP(i))
            return RefuseBackspace();
        s.paraStyle = p->ParaNo;
        if (CanMergeItems(i - 1, true)) {  // e
            const int oldLen = ItemLength(i - 1);
            const std::string oldText = GetItemRawText(i - 1);
            Do_NewLine(i, true, fr, -1);
            full = full || fr;
            Do_Concate(i - 1);
            NotifyItemTextEdit(oldText, i - 1);
            caretItem = i - 1;
            caretOffs = oldLen + 1;
        } else {  // f
            Do_NewLine(i, true, fr, -1);
            full = full || fr;
            caretItem = i;
            caretOffs = ItemStartOffset(i);
        }
    }
    return true;
}

// The n characters before the caret go from its text item.
bool TDVEditDVData::BackspaceChars(TBackspace& s, int n) {
    const int i = s.i, offs = s.offs;
    if (!CanChange()) return RefuseBackspace();
    if (ItemHasProtection(i, TDVProtectOption::dvprModifyProtect)) return RefuseBackspace();
    // Only a text edit handler is shown the old text.
    std::string oldText;
    if (HasOnItemTextEdit()) oldText = GetItemRawText(i);
    Do_DeleteSubstring(i, offs - n, n);
    NotifyItemTextEdit(oldText, i);
    s.caretOffs = offs - n;
    return true;
}

// The item before the caret goes whole; a line it stood alone in keeps an
// empty text item.
bool TDVEditDVData::BackspaceWholeItem(TBackspace& s) {
    if (!CanChange()) return RefuseBackspace();
    const int i = s.i;
    TCustomDVItemInfo* item = s.item;
    bool& full = s.full;
    bool& fr = s.fr;
    if (s.DeleteProtected(i) || IsItemParaReadOnly(i)) return RefuseBackspace();
    if (IsNumberingItem(item)) s.BeforeNumberingChange();
    const bool alone = (i == 0 || !item->GetContinuesPara() || FollowsListMarker(*this, i)) &&
                       (i + 1 >= ItemListCount() || !GetItem(i + 1)->GetContinuesPara());
    if (alone) {
        // The line keeps an empty text item in the current styles; a
        // line inside a paragraph keeps the paragraph's style.
        const int32_t curPara = item->StartsParagraph() || i == 0 ? ValidParaStyleNo(CurParaStyleNo)
                                                                   : GetItem(i - 1)->ParaNo;
        auto empty = MakeTextItem(TDVTag(), curPara, item->GetLineBreakBefore(), item->GetContinuesPara(),
                                  ValidTextStyleNo(CurTextStyleNo, curPara));
        // A page that starts with the line still starts with it.
        if (item->GetPageBreakBefore()) empty->SetPageBreakBefore(true);
        if (item->Checkpoint) {
            empty->Checkpoint = item->Checkpoint->MakeCopy();
            Do_DeleteCP(i);
        }
        const bool wasText = IsTextItem(item);
        const std::string oldText = wasText ? GetItemRawText(i) : std::string();
        Do_DeleteItem(i, fr);
        full = full || fr;
        std::string none;
        Do_InsertItem(i, none, std::move(empty), false, fr);
        full = full || fr;
        if (wasText) NotifyItemTextEdit(oldText, i);
        s.caretItem = i;
        s.caretOffs = 1;
    } else {
        if (HasPersistentCP(item)) {
            const bool nextFree = i + 1 < ItemListCount() && !StartsParagraph(i + 1) &&
                                  !GetItem(i + 1)->Checkpoint;
            const bool prevFree = i > 0 && !StartsParagraph(i) && !GetItem(i - 1)->Checkpoint;
            if (nextFree) Do_MoveCP(i, i + 1);
            else if (prevFree) Do_MoveCP(i, i - 1);
            else return RefuseBackspace();
        }
        const bool startsLine = i == 0 || !item->GetContinuesPara();
        const bool br = item->GetLineBreakBefore(), page = item->GetPageBreakBefore();
        s.caretItem = i - 1;
        s.caretOffs = i > 0 ? ItemEndOffset(i - 1) : 0;
        Do_DeleteItem(i, fr);
        full = full || fr;
        if (i < ItemListCount() && GetItem(i)->GetContinuesPara()) {
            if (startsLine) {
                Do_NewLine(i, false, fr, -1);
                full = full || fr;
                if (br) Do_BR(i, true, fr);
                if (page) Do_PageBreak(i, true);
                s.caretItem = i;
                s.caretOffs = ItemStartOffset(i);
            } else if (CanMergeItems(i - 1, false)) {
                Do_Concate(i - 1);
            }
        }
    }
    return true;
}

}  // namespace richtext
