// Deleting in an editor's document: the selection as one undo step, and the
// Delete key at the caret (a character, an item, the end of a paragraph).
// Each operation either changes the document inside one undo step or beeps
// and leaves document and undo lists as they were.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

using namespace edv;

// ---------------------------------------------------------------------------
// Protection

bool TDVEditDVData::CanDeleteItemPart(int startOffs, int endOffs, int itemNo) {
    const int start = ItemStartOffset(itemNo), end = ItemEndOffset(itemNo);
    if (startOffs == endOffs || endOffs <= start || startOffs >= end) return true;
    if (!IsTextItem(GetItem(itemNo))) return !ItemHasProtection(itemNo, TDVProtectOption::dvprDeleteProtect);
    if (startOffs <= start && endOffs >= end) return !ItemHasProtection(itemNo, TDVProtectOption::dvprDeleteProtect);
    return !ItemHasProtection(itemNo, TDVProtectOption::dvprModifyProtect);
}

void edv::CloseCellEditors(TDVEditDVData& d, int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < d.ItemListCount(); ++i)
        if (auto* table = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i)); table != nullptr && table->InplaceEditor())
            table->CloseInplaceEditor(true);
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
    // Deleted, or replaced by an empty text item.
    bool Removed(int i) const { return Deleted(i) || (i == A && ReplaceA); }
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
    for (int k = p.A + 1; k <= p.B && k < count && !p.CrossLine; ++k)
        if (d.StartsNewLine(k)) p.CrossLine = true;
    p.JoinNext = p.CrossLine && p.Next < count && ((p.Next == p.B && p.B > p.A) || !d.StartsNewLine(p.Next));
    // Nothing joins the line of a break or table that stays.
    if (!p.WholeA && FillsLine(d.GetItem(p.A))) p.JoinNext = false;
    if (p.WholeA) {
        const bool paraStart =
            d.StartsParagraph(p.A) || FollowsListMarker(d, p.A);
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
        if (p.Deleted(i) && TDVEditDVData::HasPersistentCP(d.GetItem(i))) sources.push_back(i);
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

// Whether the plan may be carried out: protection, read-only paragraphs and
// persistent checkpoints; moves receives the places of those checkpoints.
bool PlanAllowed(TDVEditDVData& d, const TDeletePlan& p, std::vector<std::pair<int, int>>& moves) {
    if (p.A < 0) return true;
    const int count = d.ItemListCount();
    // A text item is protected only by its text style: with no style of the
    // sheet protected, only the other items need asking (a long selection
    // is asked at every drag start).
    bool anyStyleProtected = true;
    if (TDVStyle* style = d.GetDVStyle()) {
        anyStyleProtected = false;
        const uint32_t bit = 1u << static_cast<int>(TDVProtectOption::dvprDeleteProtect);
        for (int s = 0; s < style->TextStyles().Count() && !anyStyleProtected; ++s)
            anyStyleProtected = (style->TextStyles().Items(s).Protection & bit) != 0;
    }
    // One pass over the range: the protected items between its ends, and
    // whether it holds a persistent checkpoint at all.
    bool persistentInRange = false;
    for (int i = p.A; i <= p.B && i < count; ++i) {
        const TCustomDVItemInfo* item = d.GetItem(i);
        if (i > p.A && i < p.B && (anyStyleProtected || item->StyleNo < 0) &&
            d.ItemHasProtection(i, TDVProtectOption::dvprDeleteProtect))
            return false;
        if (TDVEditDVData::HasPersistentCP(item)) persistentInRange = true;
    }
    if (p.A == p.B) {
        if (!d.CanDeleteItemPart(p.AOffs, p.BOffs, p.A)) return false;
    } else if (!d.CanDeleteItemPart(p.AOffs, d.ItemEndOffset(p.A), p.A) ||
               !d.CanDeleteItemPart(d.ItemStartOffset(p.B), p.BOffs, p.B)) {
        return false;
    }
    const bool firstRO = d.IsItemParaReadOnly(p.A), lastRO = d.IsItemParaReadOnly(p.B);
    if (firstRO && (!d.StartsParagraph(p.A) || p.AOffs > d.ItemStartOffset(p.A))) return false;
    if (lastRO && (p.BOffs < d.ItemEndOffset(p.B) || (p.B + 1 < count && !d.StartsParagraph(p.B + 1)))) return false;
    if (firstRO && p.A == p.B && p.AOffs == p.BOffs) return false;
    if (IsParaStyleReadOnly(d, d.CurParaStyleNo)) return false;
    // No persistent checkpoint in a paragraph whose start goes.
    int firstStart = -1;
    for (int i = p.A + 1; i <= p.B; ++i)
        if (d.StartsParagraph(i)) {
            firstStart = i;
            break;
        }
    if (firstStart >= 0) {
        for (int i = firstStart; persistentInRange && i <= p.B; ++i)
            if (TDVEditDVData::HasPersistentCP(d.GetItem(i)) && !p.Deleted(i)) return false;
        for (int i = p.B + 1; i < count && !d.StartsParagraph(i); ++i)
            if (TDVEditDVData::HasPersistentCP(d.GetItem(i))) return false;
    }
    return !persistentInRange || PlacePersistentCheckpoints(d, p, moves);
}

}  // namespace

bool TDVEditDVData::CanDeleteSelection() {
    if (PartialSelectedItem != nullptr) return false;
    if (ChosenItem != nullptr) return false;
    std::vector<std::pair<int, int>> moves;
    return PlanAllowed(*this, MakePlan(*this), moves);
}

// ---------------------------------------------------------------------------
// The selection

bool TDVEditDVData::DeleteSelection() {
    if (PartialSelectedItem != nullptr) {
        // A part of an item (cells of a table) is that item's to delete.
        if (auto* table = dynamic_cast<TDVTableItemInfo*>(PartialSelectedItem);
            table != nullptr && (table->State & TDVTableItemInfo::kStateCellsSelected) != 0)
            return table->ClearSelectedCells();
        Beep();
        return false;
    }
    // The plan is made once: the checks and the deletion follow the same.
    const TDeletePlan p = MakePlan(*this);
    if (p.A < 0 || (p.A == p.B && p.AOffs == p.BOffs)) return true;
    std::vector<std::pair<int, int>> moves;
    if (ChosenItem != nullptr || !PlanAllowed(*this, p, moves) || DropInsideSelection()) {
        Beep();
        return false;
    }
    // Paragraphs joined by the deletion take the first one's style.
    const int32_t firstParaNo = GetItem(GetFirstParaItem(p.A))->ParaNo;
    bool crossesPara = false;
    for (int k = p.A + 1; k <= p.B && k < ItemListCount() && !crossesPara; ++k) crossesPara = StartsParagraph(k);
    CloseCellEditors(*this, p.A, p.B);
    BeginUndoSequence(1, true);
    const TEditRange range = BeginEditRange(p.A, std::min(p.Next, ItemListCount() - 1));
    // A marker or sequence item that goes renumbers the ones after it.
    bool renumber = false;
    for (int i = p.A; i <= p.B && !renumber; ++i) renumber = p.Removed(i) && IsNumberingItem(GetItem(i));
    TNumberingSnapshot numbering;
    if (renumber) numbering = SnapshotNumbering(p.A);
    const TDVTag keptTag = ItemStyleNo(p.A) == CurTextStyleNo ? GetItem(p.A)->Tag : TDVTag();
    bool full = false, fr = false;
    for (const auto& [src, dest] : moves) Do_MoveCP(src, dest);

    // The last item and those between.
    if (p.B > p.A) {
        if (!p.WholeB && IsTextItem(GetItem(p.B))) {
            const int start = ItemStartOffset(p.B);
            const std::string oldText = GetItemRawText(p.B);
            Do_DeleteSubstring(p.B, start, p.BOffs - start);
            GetItem(p.B)->ClearLiveSpellingResult();
            NotifyItemTextEdit(oldText, p.B);
        }
        const int last = p.WholeB ? p.B : p.B - 1;
        if (last > p.A) {
            Do_DeleteItems(p.A + 1, last, fr);
            full = full || fr;
        }
    }
    // Now the survivor after the deleted part, if any, is item A + 1.
    const int count = ItemListCount();
    int caretItem = p.A, caretOffs = p.AOffs;
    TCustomDVItemInfo* a = GetItem(p.A);
    if (!p.WholeA) {
        if (IsTextItem(a)) {
            const int end = p.A == p.B ? p.BOffs : ItemEndOffset(p.A);
            const std::string oldText = GetItemRawText(p.A);
            Do_DeleteSubstring(p.A, p.AOffs, end - p.AOffs);
            a->ClearLiveSpellingResult();
            NotifyItemTextEdit(oldText, p.A);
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
        const bool afterMarker = FollowsListMarker(*this, p.A);
        // An item on a line of its own after a lone marker starts that line.
        const bool startedLine = StartsNewLine(p.A) && !(afterMarker && a->GetContinuesPara());
        const bool br = a->GetLineBreakBefore(), pageBreak = a->GetPageBreakBefore();
        const int32_t paraNo = a->ParaNo;
        Do_DeleteItem(p.A, fr);
        full = full || fr;
        const bool hasNext = p.A < ItemListCount();
        // (The flag, not the position: the document's first item may not be
        // left continuing a paragraph.)
        if (hasNext && startedLine && (p.JoinNext || (!p.CrossLine && GetItem(p.A)->GetContinuesPara()))) {
            // The next item takes the deleted one's place at the line start.
            Do_NewLine(p.A, false, fr, br ? -1 : paraNo);
            full = full || fr;
            // The line break the next item had is the deleted one's now: a
            // paragraph start for a paragraph start.
            if (br || GetItem(p.A)->GetLineBreakBefore()) Do_BR(p.A, br, fr);
            full = full || fr;
            // The page break the deleted start had (or had not): a later
            // paragraph's joins without its own.
            Do_PageBreak(p.A, pageBreak);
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
        if (!StartsNewLine(k) && (FillsLine(GetItem(k)) || FillsLine(GetItem(k - 1)))) {
            Do_NewLine(k, false, fr, -1);
            full = full || fr;
        }
    if (crossesPara) JoinedParaTakesStyle(*this, std::min(caretItem, ItemListCount() - 1), full, firstParaNo);
    // Two text items that now meet become one.
    if (CanMergeItems(caretItem, false)) {
        Do_Concate(caretItem);
    } else if (caretOffs <= ItemStartOffset(caretItem) && caretItem > 0 && CanMergeItems(caretItem - 1, false)) {
        --caretItem;
        caretOffs = ItemEndOffset(caretItem);
        Do_Concate(caretItem);
    }
    LiveSpellingRestartAt(this, caretItem);
    if (!ReformatAfterEdit(range, full) && renumber) ReformatRenumbered(numbering);
    SetCaretAt(caretItem, caretOffs);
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
           !FillsLine(GetItem(itemNo)) && !FillsLine(GetItem(itemNo + 1))) {
        if (IsEmptyTextAt(*this, itemNo + 1) && itemNo + 2 < count && !StartsNewLine(itemNo + 2)) {
            // An empty item inside a line: it goes first.
            break;
        }
        ++itemNo;
        offs = ItemStartOffset(itemNo);
    }
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (offs >= ItemEndOffset(itemNo)) {
        if (itemNo + 1 >= count) {
            // The document's end: nothing, except that an empty last text
            // item that begins its line goes, by Backspace from its place
            // (one key, one step). Backspace would take a list marker or a
            // page break before it, or what stands before it in its line:
            // those stay.
            if (itemNo > 0 && IsEmptyTextAt(*this, itemNo) && StartsNewLine(itemNo) &&
                !FollowsListMarker(*this, itemNo) && !item->GetPageBreakBefore()) {
                SetCaretAt(itemNo, offs);
                BackspaceAtCaret(false, false, false);
            }
            return;
        }
        if (!StartsNewLine(itemNo + 1) && IsEmptyTextAt(*this, itemNo + 1)) {
            DeleteEmptyItem(itemNo + 1, false);
            return;
        }
        const bool emptyText = IsEmptyTextAt(*this, itemNo);
        if (FillsLine(item) || (FillsLine(GetItem(itemNo + 1)) && !emptyText)) {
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
    const int next = IsTextItem(item) ? NextCharOffset(itemNo, offs) : 1;
    if (next <= offs) return;
    CloseCellEditors(*this, itemNo, itemNo);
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
    if (IsEmptyTextAt(*this, itemNo)) return DeleteEmptyItem(itemNo, true);
    if (IsEmptyTextAt(*this, next)) return DeleteEmptyItem(next, false);
    if (CanMergeItems(itemNo, true)) return JoinWithNext(itemNo);
    return RemoveParaBreakAfter(itemNo);
}


bool TDVEditDVData::DeleteEmptyItem(int itemNo, bool forward) {
    // The marker goes with an item on its line only: the empty paragraph or
    // line after a lone marker is not the marker's item.
    const bool afterMarker = FollowsListMarker(*this, itemNo) && !StartsNewLine(itemNo);
    if (!CanChange() || ItemHasProtection(itemNo, TDVProtectOption::dvprDeleteProtect) ||
        IsItemParaReadOnly(itemNo) || ParaHasPersistentCP(itemNo) ||
        (afterMarker && ItemHasProtection(itemNo - 1, TDVProtectOption::dvprDeleteProtect)) ||
        ItemListCount() <= (afterMarker ? 2 : 1)) {
        // (The document keeps at least one item.)
        Beep();
        return false;
    }
    BeginUndoSequence(1, true);
    const TEditRange range = BeginEditRange(itemNo - 1, itemNo + 1);
    bool full = false, fr = false;
    // Delete in the empty item after a marker with more of the paragraph
    // after it: what follows comes up to the marker's line; the marker
    // (before the caret) stays.
    if (afterMarker && forward && itemNo + 1 < ItemListCount() && !StartsParagraph(itemNo + 1) &&
        !FillsLine(GetItem(itemNo + 1))) {
        Do_NewLine(itemNo + 1, true, fr, -1);
        full = full || fr;
        Do_DeleteItem(itemNo, fr);
        full = full || fr;
        LiveSpellingRestartAt(this, itemNo);
        ReformatAfterEdit(range, full);
        SetCaretAt(itemNo, ItemStartOffset(itemNo));
        return true;
    }
    // The marker before goes with the item: the list after it renumbers.
    TNumberingSnapshot numbering;
    if (afterMarker) numbering = SnapshotNumbering(itemNo - 1);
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
        at = itemNo - 1;
    } else {
        Do_DeleteItem(itemNo, fr);
        full = full || fr;
    }
    // An item that continued the deleted one's line starts it now (Delete
    // in the empty item); Delete before it joins that line to the caret's.
    if (forward && startsLine && at < ItemListCount() && !StartsNewLine(at) && at > 0) {
        Do_NewLine(at, false, fr, -1);
        full = full || fr;
    }
    int caretItem = 0, caretOffs = 0;
    if (forward && at < ItemListCount()) {
        caretItem = at;
        if (IsListMarker(GetItem(at)) && at + 1 < ItemListCount()) ++caretItem;
        caretOffs = ItemStartOffset(caretItem);
    } else {
        caretItem = std::max(at - 1, 0);
        caretOffs = ItemEndOffset(caretItem);
        // The rest of the emptied item's paragraph joins the caret's.
        if (!forward) JoinedParaTakesStyle(*this, caretItem, full);
    }
    LiveSpellingRestartAt(this, caretItem);
    if (!ReformatAfterEdit(range, full) && afterMarker) ReformatRenumbered(numbering);
    SetCaretAt(caretItem, caretOffs);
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
    // Joined as wide as the document or wider: the widths ask for a full format.
    const TEditRange range = BeginEditRange(itemNo, next);
    bool full = false;
    const int caretOffs = ItemEndOffset(itemNo);
    const std::string oldText = GetItemRawText(itemNo);
    Do_Concate(itemNo);
    NotifyItemTextEdit(oldText, itemNo);
    JoinedParaTakesStyle(*this, itemNo, full);
    LiveSpellingRestartAt(this, itemNo);
    ReformatAfterEdit(range, full);
    SetCaretAt(itemNo, caretOffs);
    return true;
}

bool TDVEditDVData::RemoveParaBreakAfter(int itemNo) {
    const int next = itemNo + 1;
    const bool nextIsMarker = IsListMarker(GetItem(next));
    if (!CanChange() || IsItemParaReadOnly(itemNo) || IsItemParaReadOnly(next) ||
        ItemHasProtection(next, TDVProtectOption::dvprParaStartProtect) || ParaHasPersistentCP(next) ||
        (nextIsMarker && ItemHasProtection(next, TDVProtectOption::dvprDeleteProtect))) {
        Beep();
        return false;
    }
    BeginUndoSequence(1, true);
    const TEditRange range = BeginEditRange(itemNo, next);
    TNumberingSnapshot numbering;
    if (nextIsMarker) numbering = SnapshotNumbering(next);
    bool full = false, fr = false;
    if (nextIsMarker) {
        // The marker goes; what stood on its line joins this one, a line
        // after it stays a line of the joined paragraph (whose own page
        // break stays: the joined paragraph's has no start to stand at), and
        // after a lone marker the next paragraph stays a paragraph.
        Do_DeleteItem(next, fr);
        full = full || fr;
    } else if (next < ItemListCount()) {
        Do_NewLine(next, true, fr, -1);
        full = full || fr;
    }
    const int caretOffs = ItemEndOffset(itemNo);
    if (CanMergeItems(itemNo, false)) Do_Concate(itemNo);
    JoinedParaTakesStyle(*this, itemNo, full);
    LiveSpellingRestartAt(this, itemNo);
    if (!ReformatAfterEdit(range, full) && nextIsMarker) ReformatRenumbered(numbering);
    SetCaretAt(itemNo, caretOffs);
    return true;
}

}  // namespace richtext
