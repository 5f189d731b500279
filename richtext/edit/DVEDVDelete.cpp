// Deleting in an editor's document: the selection as one undo step, and the
// Delete key at the caret (a character, an item, the end of a paragraph).
// Each operation either changes the document inside one undo step or beeps
// and leaves document and undo lists as they were.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

namespace {

bool DelIsText(const TCustomDVItemInfo* item) { return item->StyleNo >= 0; }
bool DelFillsLine(const TCustomDVItemInfo* item) { return item->GetBoolProperty(0); }
bool IsPersistentCP(const TCustomDVItemInfo* item) { return item->Checkpoint && item->Checkpoint->Persistent; }

}  // namespace

// ---------------------------------------------------------------------------
// Layout after an edit

void TDVEditDVData::EditDrawRange(int firstItemNo, int lastItemNo, int& firstDrawItemNo, int& lastDrawItemNo) {
    const int n = DrawLines.Count();
    firstDrawItemNo = 0;
    lastDrawItemNo = n - 1;
    const int count = ItemListCount();
    if (n == 0 || count == 0) return;
    firstItemNo = std::clamp(firstItemNo, 0, count - 1);
    lastItemNo = std::clamp(lastItemNo, firstItemNo, count - 1);
    const int f = FindFirstDrawItemOfItem(GetFirstParaItem(firstItemNo));
    const int l = ItemToLastDrawItem(GetLastItemOfPara(lastItemNo));
    if (f >= 0) firstDrawItemNo = f;
    if (l >= 0) lastDrawItemNo = std::max(l, firstDrawItemNo);
}

void TDVEditDVData::ReformatAfterEdit(bool fullReformat, int firstDrawItemNo, int itemsAdded, int lastDrawItemNo) {
    // The selection's draw items may name items that went: the caret
    // placed after the layout sets it again.
    FirstDrawItemNo = LastDrawItemNo = -1;
    FirstDrawItemOffs = LastDrawItemOffs = 0;
    if (ItemListCount() == 0 || DrawLines.Count() == 0) {
        Format();
        return;
    }
    if (fullReformat && RemeasureDocMinWidth()) {
        Format();
        Invalidate();
        return;
    }
    ReformatTouched(firstDrawItemNo, lastDrawItemNo, itemsAdded);
}

// ---------------------------------------------------------------------------
// List numbering

void TDVEditDVData::SaveMarkerTexts() {
    markerTexts_.clear();
    markerCount_ = -1;
    TDVMarkerList* list = GetMarkerList(false);
    if (list == nullptr) return;
    markerCount_ = list->Count();
    for (int i = 0; i < list->Count(); ++i) markerTexts_.emplace_back(list->Items(i), list->Items(i)->DisplayString);
}

void TDVEditDVData::UpdateChangedMarkers() {
    TDVMarkerList* list = GetMarkerList(false);
    const int count = list != nullptr ? list->Count() : 0;
    // Counters change only when markers came or went.
    bool cameOrWent = count != std::max(markerCount_, 0);
    for (int i = 0; i < count && !cameOrWent; ++i)
        cameOrWent = markerTexts_[static_cast<size_t>(i)].first != list->Items(i);
    if (cameOrWent && DrawLines.Count() > 0) {
        // Only the paragraphs whose counter text is now another.
        for (int i = 0; i < count; ++i) {
            TDVMarkerItemInfo* m = list->Items(i);
            auto it = std::find_if(markerTexts_.begin(), markerTexts_.end(),
                                   [&](const auto& e) { return e.first == m; });
            if (it == markerTexts_.end() || it->second == m->DisplayString) continue;
            const int itemNo = IndexOfItem(m);
            if (itemNo < 0) continue;
            const int f = FindFirstDrawItemOfItem(itemNo);
            if (f < 0) continue;
            const int l = ItemToLastDrawItem(GetLastItemOfPara(itemNo));
            ReformatTouched(f, std::max(f, l), 0);
        }
    }
    markerTexts_.clear();
    markerCount_ = -1;
}

// ---------------------------------------------------------------------------
// Protection

bool TDVEditDVData::CanDeleteItemPart(int startOffs, int endOffs, int itemNo) {
    const int start = ItemStartOffset(itemNo), end = ItemEndOffset(itemNo);
    if (startOffs == endOffs || endOffs <= start || startOffs >= end) return true;
    if (!DelIsText(GetItem(itemNo))) return !ItemHasProtection(itemNo, TDVProtectOption::dvprDeleteProtect);
    if (startOffs <= start && endOffs >= end) return !ItemHasProtection(itemNo, TDVProtectOption::dvprDeleteProtect);
    return !ItemHasProtection(itemNo, TDVProtectOption::dvprModifyProtect);
}

namespace {

// What deleting a normalised selection does to the items.
struct TDeletePlan {
    int A = -1, AOffs = 0, B = -1, BOffs = 0;
    bool WholeA = false, WholeB = false;
    // Whether the first item is replaced by an empty text item.
    bool ReplaceA = false;
    // The first item after the deleted part that survives (original numbers;
    // count when none) and whether the selection removes a line start
    // before it (it then joins the first item's line).
    int Next = 0;
    bool CrossLine = false;
    // Whether that survivor joins the first item's line.
    bool JoinNext = false;
    bool Deleted(int i) const {
        if (i == A) return WholeA && !ReplaceA;
        if (i > A && i < B) return true;
        return i == B && B != A && WholeB;
    }
};

TDeletePlan MakePlan(TDVEditDVData& d) {
    TDeletePlan p;
    d.GetSelBounds(p.A, p.AOffs, p.B, p.BOffs, true);
    if (p.A < 0 || p.B < 0) return p;
    // An end at the very start of an item that continues its paragraph is
    // the end of the item before.
    if (p.B > p.A && p.BOffs <= d.ItemStartOffset(p.B) && !d.StartsNewLine(p.B)) {
        --p.B;
        p.BOffs = d.ItemEndOffset(p.B);
    }
    const int count = d.ItemListCount();
    p.WholeA = p.AOffs <= d.ItemStartOffset(p.A) && (p.B > p.A || p.BOffs >= d.ItemEndOffset(p.A));
    p.WholeB = p.B > p.A && p.BOffs >= d.ItemEndOffset(p.B);
    p.Next = (p.B > p.A && !p.WholeB) ? p.B : p.B + 1;
    for (int k = p.A + 1; k <= p.B && k < count; ++k)
        if (d.StartsNewLine(k)) p.CrossLine = true;
    p.JoinNext = p.CrossLine && p.Next < count && ((p.Next == p.B && p.B > p.A) || !d.StartsNewLine(p.Next));
    if (p.WholeA) {
        const bool paraStart =
            d.StartsParagraph(p.A) || (p.A > 0 && d.GetItem(p.A - 1)->StyleNo == dvsListMarker);
        const bool nothingFollows = p.Next >= count || (!p.JoinNext && d.StartsNewLine(p.Next));
        p.ReplaceA = paraStart && nothingFollows;
    }
    return p;
}

// Free places for the persistent checkpoints of deleted items: the first
// survivors without a checkpoint after the deleted part, then before it.
bool PlacePersistentCheckpoints(TDVEditDVData& d, const TDeletePlan& p, std::vector<std::pair<int, int>>& moves) {
    const int count = d.ItemListCount();
    std::vector<int> sources;
    for (int i = p.A; i <= p.B && i < count; ++i)
        if (p.Deleted(i) && IsPersistentCP(d.GetItem(i))) sources.push_back(i);
    if (sources.empty()) return true;
    std::vector<int> free;
    for (int i = p.B + 1; i < count && free.size() < sources.size(); ++i)
        if (!p.Deleted(i) && !d.GetItem(i)->Checkpoint) free.push_back(i);
    if (p.B > p.A && !p.WholeB && !d.GetItem(p.B)->Checkpoint && free.size() < sources.size())
        free.insert(free.begin(), p.B);
    for (int i = p.A; i >= 0 && free.size() < sources.size(); --i) {
        if (p.Deleted(i) || d.GetItem(i)->Checkpoint) continue;
        if (i == p.A && p.ReplaceA) continue;
        free.push_back(i);
    }
    if (free.size() < sources.size()) return false;
    for (size_t k = 0; k < sources.size(); ++k) moves.emplace_back(sources[k], free[k]);
    return true;
}

}  // namespace

bool TDVEditDVData::CanDeleteSelection() {
    if (PartialSelectedItem != nullptr) return false;
    if (ChosenItem != nullptr) return false;
    const TDeletePlan p = MakePlan(*this);
    if (p.A < 0) return true;
    const int count = ItemListCount();
    for (int i = p.A + 1; i < p.B; ++i)
        if (ItemHasProtection(i, TDVProtectOption::dvprDeleteProtect)) return false;
    if (p.A == p.B) {
        if (!CanDeleteItemPart(p.AOffs, p.BOffs, p.A)) return false;
    } else if (!CanDeleteItemPart(p.AOffs, ItemEndOffset(p.A), p.A) ||
               !CanDeleteItemPart(ItemStartOffset(p.B), p.BOffs, p.B)) {
        return false;
    }
    const bool firstRO = IsItemParaReadOnly(p.A), lastRO = IsItemParaReadOnly(p.B);
    if (firstRO && (!StartsParagraph(p.A) || p.AOffs > ItemStartOffset(p.A))) return false;
    if (lastRO && (p.BOffs < ItemEndOffset(p.B) || (p.B + 1 < count && !StartsParagraph(p.B + 1)))) return false;
    if (firstRO && p.A == p.B && p.AOffs == p.BOffs) return false;
    if (ParaHasOption(CurParaStyleNo, TDVParaOption::dvpaoReadOnly)) return false;
    // No persistent checkpoint in a paragraph whose start goes.
    int firstStart = -1;
    for (int i = p.A + 1; i <= p.B; ++i)
        if (StartsParagraph(i)) {
            firstStart = i;
            break;
        }
    if (firstStart >= 0) {
        for (int i = firstStart; i <= p.B; ++i)
            if (IsPersistentCP(GetItem(i)) && !p.Deleted(i)) return false;
        for (int i = p.B + 1; i < count && !StartsParagraph(i); ++i)
            if (IsPersistentCP(GetItem(i))) return false;
    }
    std::vector<std::pair<int, int>> moves;
    return PlacePersistentCheckpoints(*this, p, moves);
}

// ---------------------------------------------------------------------------
// The selection

// A paragraph joined to the one before takes its paragraph style.
static void JoinedParaTakesStyle(TDVEditDVData& d, int itemNo, bool& full, int32_t paraNo = -1) {
    const int first = d.GetFirstParaItem(itemNo), last = d.GetLastItemOfPara(itemNo);
    if (paraNo < 0) paraNo = d.GetItem(first)->ParaNo;
    for (int k = first; k <= last; ++k)
        if (d.GetItem(k)->ParaNo != paraNo) {
            bool fr = false;
            d.Do_Para(first, last, fr, paraNo);
            full = full || fr;
            return;
        }
}

bool TDVEditDVData::DeleteSelection() {
    if (PartialSelectedItem != nullptr) {
        // A part of an item (cells of a table) is that item's to delete.
        Beep();
        return false;
    }
    TDeletePlan p = MakePlan(*this);
    if (p.A < 0 || (p.A == p.B && p.AOffs == p.BOffs)) return true;
    if (!CanDeleteSelection() || ChosenItem != nullptr) {
        Beep();
        return false;
    }
    std::vector<std::pair<int, int>> moves;
    PlacePersistentCheckpoints(*this, p, moves);
    // Paragraphs joined by the deletion take the first one's style.
    const int32_t firstParaNo = GetItem(GetFirstParaItem(p.A))->ParaNo;
    bool crossesPara = false;
    for (int k = p.A + 1; k <= p.B && k < ItemListCount() && !crossesPara; ++k) crossesPara = StartsParagraph(k);
    BeginUndoSequence(1, true);
    int firstDraw = 0, lastDraw = 0;
    EditDrawRange(p.A, std::min(p.Next, ItemListCount() - 1), firstDraw, lastDraw);
    SaveMarkerTexts();
    const TDVTag keptTag = ItemStyleNo(p.A) == CurTextStyleNo ? GetItem(p.A)->Tag : TDVTag();
    bool full = false, fr = false;
    int added = 0;
    for (const auto& [src, dest] : moves) Do_MoveCP(src, dest);

    // The last item and those between.
    if (p.B > p.A) {
        if (!p.WholeB && DelIsText(GetItem(p.B))) {
            const int start = ItemStartOffset(p.B);
            Do_DeleteSubstring(p.B, start, p.BOffs - start);
            GetItem(p.B)->ClearLiveSpellingResult();
        }
        const int last = p.WholeB ? p.B : p.B - 1;
        if (last > p.A) {
            Do_DeleteItems(p.A + 1, last, fr);
            full = full || fr;
            added -= last - p.A;
        }
    }
    // Now the survivor after the deleted part, if any, is item A + 1.
    const int count = ItemListCount();
    int caretItem = p.A, caretOffs = p.AOffs;
    TCustomDVItemInfo* a = GetItem(p.A);
    if (!p.WholeA) {
        if (DelIsText(a)) {
            const int end = p.A == p.B ? p.BOffs : ItemEndOffset(p.A);
            Do_DeleteSubstring(p.A, p.AOffs, end - p.AOffs);
            a->ClearLiveSpellingResult();
        }
        if (p.JoinNext && p.A + 1 < count) {
            Do_NewLine(p.A + 1, true, fr, -1);
            full = full || fr;
        }
    } else if (p.ReplaceA) {
        // The paragraph keeps one empty item in the current text style.
        TDVStyle* style = GetDVStyle();
        int32_t styleNo = CurTextStyleNo;
        if (style == nullptr || styleNo < 0 || styleNo >= style->TextStyles().Count()) styleNo = 0;
        auto item = CreateItemByStyleNo(styleNo, this);
        item->StyleNo = styleNo;
        item->ParaNo = a->ParaNo;
        item->ItemOptions = static_cast<uint8_t>(a->ItemOptions & (dvioSameAsPrev | dvioBR | dvioPageBreakBefore));
        if (style != nullptr && styleNo < style->TextStyles().Count() && style->TextStyles().Items(styleNo).Unicode)
            item->ItemOptions |= dvioUnicodeText;
        item->Tag = keptTag;
        std::string empty;
        Do_InsertItem(p.A + 1, empty, std::move(item), false, fr);
        full = full || fr;
        if (a->Checkpoint) Do_MoveCP(p.A, p.A + 1);
        Do_DeleteItem(p.A, fr);
        full = full || fr;
        caretOffs = 1;
    } else {
        const bool startedLine = StartsNewLine(p.A) && !(p.A > 0 && GetItem(p.A - 1)->StyleNo == dvsListMarker);
        const bool br = a->GetLineBreakBefore(), pageBreak = a->GetPageBreakBefore();
        const int32_t paraNo = a->ParaNo;
        const bool afterMarker = p.A > 0 && GetItem(p.A - 1)->StyleNo == dvsListMarker;
        Do_DeleteItem(p.A, fr);
        full = full || fr;
        --added;
        const bool hasNext = p.A < ItemListCount();
        if (hasNext && startedLine && (p.JoinNext || (!p.CrossLine && !StartsNewLine(p.A)))) {
            // The next item takes the deleted one's place at the line start.
            Do_NewLine(p.A, false, fr, br ? -1 : paraNo);
            full = full || fr;
            if (br) Do_BR(p.A, true, fr);
            if (pageBreak) Do_PageBreak(p.A, true);
            caretItem = p.A;
            caretOffs = ItemStartOffset(p.A);
        } else {
            if (hasNext && p.JoinNext) {
                Do_NewLine(p.A, true, fr, -1);
                full = full || fr;
            }
            if (p.A > 0 && !(afterMarker && hasNext)) {
                caretItem = p.A - 1;
                caretOffs = ItemEndOffset(p.A - 1);
            } else {
                caretItem = std::min(p.A, ItemListCount() - 1);
                caretOffs = ItemStartOffset(caretItem);
            }
        }
    }
    // A line that a break or a table fills is not joined to another.
    for (int k = std::max(caretItem, 1); k <= caretItem + 1 && k < ItemListCount(); ++k)
        if (!StartsNewLine(k) && (DelFillsLine(GetItem(k)) || DelFillsLine(GetItem(k - 1)))) {
            Do_NewLine(k, false, fr, -1);
            full = full || fr;
        }
    if (crossesPara) JoinedParaTakesStyle(*this, std::min(caretItem, ItemListCount() - 1), full, firstParaNo);
    // Two text items that now meet become one.
    if (CanMergeItems(caretItem, false)) {
        Do_Concate(caretItem);
        --added;
    } else if (caretOffs <= ItemStartOffset(caretItem) && caretItem > 0 && CanMergeItems(caretItem - 1, false)) {
        --caretItem;
        caretOffs = ItemEndOffset(caretItem);
        Do_Concate(caretItem);
        --added;
    }
    LiveSpellingRestartAt(this, caretItem);
    ReformatAfterEdit(full, firstDraw, added, lastDraw);
    SetCaretAt(caretItem, caretOffs);
    UpdateChangedMarkers();
    return true;
}

// ---------------------------------------------------------------------------
// The Delete key

void TDVEditDVData::DeleteAtCaret(bool wholeWord) {
    (void)wholeWord;  // Ctrl+Delete deletes as Delete does
    if (!CheckCaret()) return;
    int itemNo = CaretItemNo(), offs = CaretOffsInItem();
    if (IsItemParaReadOnly(itemNo)) {
        Beep();
        return;
    }
    const int count = ItemListCount();
    // Over the ends of items that go on in the same line (a loop: empty
    // items may follow one another).
    while (offs >= ItemEndOffset(itemNo) && itemNo + 1 < count && !StartsNewLine(itemNo + 1) &&
           !DelFillsLine(GetItem(itemNo)) && !DelFillsLine(GetItem(itemNo + 1))) {
        if (DelIsText(GetItem(itemNo + 1)) && ItemLength(itemNo + 1) == 0 && itemNo + 2 < count &&
            !StartsNewLine(itemNo + 2)) {
            // An empty item inside a line: it goes first.
            break;
        }
        ++itemNo;
        offs = ItemStartOffset(itemNo);
    }
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (offs >= ItemEndOffset(itemNo)) {
        if (itemNo + 1 >= count) {
            // The document's end: an empty last item goes.
            if (DelIsText(item) && ItemLength(itemNo) == 0 && itemNo > 0) DeleteEmptyItem(itemNo, false);
            return;
        }
        if (!StartsNewLine(itemNo + 1) && DelIsText(GetItem(itemNo + 1)) && ItemLength(itemNo + 1) == 0) {
            DeleteEmptyItem(itemNo + 1, false);
            return;
        }
        const bool emptyText = DelIsText(item) && ItemLength(itemNo) == 0;
        if (DelFillsLine(item) || (DelFillsLine(GetItem(itemNo + 1)) && !emptyText)) {
            // Nothing to join: the caret moves on.
            SetCaretAt(itemNo + 1, ItemStartOffset(itemNo + 1));
            return;
        }
        DeleteAtParaEnd(itemNo);
        return;
    }
    // Inside a line: one stop to the right, and Backspace takes the whole
    // character or the item now before the caret; one key, one step.
    if (!CanChange()) {
        Beep();
        return;
    }
    const int next = DelIsText(item) ? NextCharOffset(itemNo, offs) : 1;
    if (next <= offs) return;
    BeginUndoSequence(1, true);
    SetCaretAt(itemNo, next);
    SetUndoGroupMode(true);
    bool done = false;
    try {
        done = BackspaceAtCaret(false, true, false);
    } catch (...) {
        SetUndoGroupMode(false);
        throw;
    }
    SetUndoGroupMode(false);
    if (!done) {
        // Refused: the caret goes back where the key found it (Backspace
        // closed the step, which is left empty).
        UndoList().RemoveEmptyLastUnlessGrouped();
        SetCaretAt(itemNo, offs);
    }
}

bool TDVEditDVData::DeleteAtParaEnd(int itemNo) {
    const int next = itemNo + 1;
    if (DelIsText(GetItem(itemNo)) && ItemLength(itemNo) == 0) return DeleteEmptyItem(itemNo, true);
    if (DelIsText(GetItem(next)) && ItemLength(next) == 0) return DeleteEmptyItem(next, false);
    if (CanMergeItems(itemNo, true)) return JoinWithNext(itemNo);
    return RemoveParaBreakAfter(itemNo);
}


bool TDVEditDVData::DeleteEmptyItem(int itemNo, bool forward) {
    const bool afterMarker = itemNo > 0 && GetItem(itemNo - 1)->StyleNo == dvsListMarker;
    if (!CanChange() || ItemHasProtection(itemNo, TDVProtectOption::dvprDeleteProtect) ||
        IsItemParaReadOnly(itemNo) || ParaHasPersistentCP(itemNo) ||
        (afterMarker && ItemHasProtection(itemNo - 1, TDVProtectOption::dvprDeleteProtect)) ||
        ItemListCount() <= (afterMarker ? 2 : 1)) {
        // (The document keeps at least one item.)
        Beep();
        return false;
    }
    BeginUndoSequence(1, true);
    int firstDraw = 0, lastDraw = 0;
    EditDrawRange(std::max(itemNo - 1, 0), std::min(itemNo + 1, ItemListCount() - 1), firstDraw, lastDraw);
    SaveMarkerTexts();
    bool full = false, fr = false;
    int added = 0;
    TCustomDVItemInfo* item = GetItem(itemNo);
    const bool startsLine = StartsNewLine(itemNo) || afterMarker;
    if (forward && itemNo + 1 < ItemListCount() && !item->GetLineBreakBefore() && GetItem(itemNo + 1)->GetLineBreakBefore()) {
        Do_BR(itemNo + 1, false, fr);
        full = full || fr;
    }
    int at = itemNo;
    if (afterMarker) {
        Do_DeleteItem(itemNo, fr);
        full = full || fr;
        Do_DeleteItem(itemNo - 1, fr);
        full = full || fr;
        added -= 2;
        at = itemNo - 1;
    } else {
        Do_DeleteItem(itemNo, fr);
        full = full || fr;
        --added;
    }
    // An item that continued the deleted one's line starts it now.
    if (startsLine && at < ItemListCount() && !StartsNewLine(at) && at > 0) {
        Do_NewLine(at, false, fr, -1);
        full = full || fr;
    }
    int caretItem = 0, caretOffs = 0;
    if (forward && at < ItemListCount()) {
        caretItem = at;
        if (GetItem(at)->StyleNo == dvsListMarker && at + 1 < ItemListCount()) ++caretItem;
        caretOffs = ItemStartOffset(caretItem);
    } else {
        caretItem = std::max(at - 1, 0);
        caretOffs = ItemEndOffset(caretItem);
        // The rest of the emptied item's paragraph joins the caret's.
        if (!forward) JoinedParaTakesStyle(*this, caretItem, full);
    }
    LiveSpellingRestartAt(this, caretItem);
    ReformatAfterEdit(full, firstDraw, added, lastDraw);
    SetCaretAt(caretItem, caretOffs);
    UpdateChangedMarkers();
    return true;
}

bool TDVEditDVData::JoinWithNext(int itemNo) {
    const int next = itemNo + 1;
    if (!CanChange() || IsItemParaReadOnly(itemNo) || IsItemParaReadOnly(next) ||
        ItemHasProtection(next, TDVProtectOption::dvprParaStartProtect) || ParaHasPersistentCP(next)) {
        Beep();
        return false;
    }
    BeginUndoSequence(1, true);
    int firstDraw = 0, lastDraw = 0;
    EditDrawRange(itemNo, next, firstDraw, lastDraw);
    bool full = ParaMinWidthOf(itemNo) >= DocMinWidth();
    const int caretOffs = ItemEndOffset(itemNo);
    const std::string oldText = GetItemRawText(itemNo);
    Do_Concate(itemNo);
    NotifyItemTextEdit(oldText, itemNo);
    JoinedParaTakesStyle(*this, itemNo, full);
    LiveSpellingRestartAt(this, itemNo);
    ReformatAfterEdit(full, firstDraw, -1, lastDraw);
    SetCaretAt(itemNo, caretOffs);
    return true;
}

bool TDVEditDVData::RemoveParaBreakAfter(int itemNo) {
    const int next = itemNo + 1;
    const bool nextIsMarker = GetItem(next)->StyleNo == dvsListMarker;
    if (!CanChange() || IsItemParaReadOnly(itemNo) || IsItemParaReadOnly(next) ||
        ItemHasProtection(next, TDVProtectOption::dvprParaStartProtect) || ParaHasPersistentCP(next) ||
        (nextIsMarker && ItemHasProtection(next, TDVProtectOption::dvprDeleteProtect))) {
        Beep();
        return false;
    }
    BeginUndoSequence(1, true);
    int firstDraw = 0, lastDraw = 0;
    EditDrawRange(itemNo, next, firstDraw, lastDraw);
    SaveMarkerTexts();
    bool full = false, fr = false;
    int added = 0;
    if (nextIsMarker) {
        // The marker goes; the item after it joins this paragraph (whose own
        // page break stays: the joined paragraph's has no start to stand at).
        Do_DeleteItem(next, fr);
        full = full || fr;
        --added;
    }
    if (next < ItemListCount()) {
        Do_NewLine(next, true, fr, -1);
        full = full || fr;
    }
    const int caretOffs = ItemEndOffset(itemNo);
    if (CanMergeItems(itemNo, false)) {
        Do_Concate(itemNo);
        --added;
    }
    JoinedParaTakesStyle(*this, itemNo, full);
    LiveSpellingRestartAt(this, itemNo);
    ReformatAfterEdit(full, firstDraw, added, lastDraw);
    SetCaretAt(itemNo, caretOffs);
    UpdateChangedMarkers();
    return true;
}

}  // namespace richtext
