// The editing data's upkeep: the caret kept over a format, the caret
// following a selection set by a program or the mouse, selection bounds at
// the caret, the tag for new text, positions at the document's edges,
// items changing size, insertion by index in editing mode and the current
// styles when unused styles are deleted.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace richtext {

using namespace edv;

// ---------------------------------------------------------------------------
// The caret over a format

bool TDVEditDVData::ReadCaretItemPosition(int& itemNo, int& offs) {
    itemNo = -1;
    offs = 0;
    // HasCaret refuses a stop whose item went; here it is read all the same.
    if (CaretDrawItemNo < 0 || CaretOffs < 0 || CaretOffs >= CharEnds.Count()) return false;
    const TDVCharPos& stop = CharEnds.Items(CaretOffs);
    if (stop.DrawItemNo < 0 || stop.DrawItemNo >= DrawLines.Count()) return false;
    const TDVDrawLineInfo* d = DrawLines.Items(stop.DrawItemNo);
    itemNo = d->ItemNo;
    // The draw item may name an item that model calls removed: its number
    // and offset are kept as they are and clamped when placed again.
    const bool text = itemNo < 0 || itemNo >= ItemListCount() || IsTextItem(GetItem(itemNo));
    offs = text ? SatCoord(int64_t{d->Offs} + stop.Offset - 1) : stop.Offset;
    return true;
}

void TDVEditDVData::PlaceCaretAtFirstStop() {
    CharEnds.Clear();
    CaretOffs = -1;
    if (DrawLines.Count() == 0) {
        CaretDrawItemNo = -1;
        return;
    }
    int d = 0, o = DrawItemStartOffset(0);
    NormalizeDrawItemPos(d, o);
    CaretDrawItemNo = d;
    RebuildCaretLine(o - 2);
}

void TDVEditDVData::PlaceCaret(int itemNo, int offs) {
    const int count = ItemListCount();
    if (count == 0 || DrawLines.Count() == 0) {
        PlaceCaretAtFirstStop();
        return;
    }
    itemNo = std::clamp(itemNo, 0, count - 1);
    offs = std::clamp(offs, ItemStartOffset(itemNo), ItemEndOffset(itemNo));
    int d = -1, o = 0;
    ItemToNormalDrawItem(itemNo, offs, d, o);
    if (d < 0) {
        PlaceCaretAtFirstStop();
        return;
    }
    CaretDrawItemNo = d;
    RebuildCaretLine(o - 2);
    if (!HasCaret()) PlaceCaretAtFirstStop();
}

void TDVEditDVData::FormatDocument(bool keepPosition, bool force, bool noScroll, int depth, platform::TCanvas* canvas,
                                   bool onlyTail, bool noCaching, bool flag2) {
    if (IsDestroying() || IsControlDestroying()) return;
    // Not while an undo or redo step is replayed: it may empty the document
    // on its way and records nothing of an item added.
    if (depth == 0 && ReplayDepth == 0) EnsureItem();
    if (SkipNextFormat) {
        SkipNextFormat = false;
        return;
    }
    if (depth > 0) {
        // The re-run after a scroll bar came or went only lays out.
        TDocViewDVData::FormatDocument(keepPosition, force, noScroll, depth, canvas, onlyTail, noCaching, flag2);
        return;
    }
    // The outermost call ends with KeepScroll cleared, whatever happens.
    struct TKeepScrollReset {
        bool& flag;
        ~TKeepScrollReset() { flag = false; }
    } keepScrollReset{KeepScroll};

    const bool caret = GetDVStyle() != nullptr;
    // A full format standing in for a paragraph's reformat keeps the caret
    // as a reformat does.
    auto* outer = dynamic_cast<TCustomDVFormattedData*>(GetOutermostData());
    const bool reformatting = (outer != nullptr ? outer : this)->HasState(dvfsParaReformatting);
    int keptItemNo = -1, keptOffs = 0;
    const bool kept =
        caret && (keepPosition || onlyTail || reformatting) && ReadCaretItemPosition(keptItemNo, keptOffs);
    TDocViewDVData::FormatDocument(keepPosition, force, noScroll, depth, canvas, onlyTail, noCaching, flag2);
    if (!onlyTail) docMinWidth_ = -1;
    if (!caret) {
        UpdateResizer();
        return;
    }
    if (kept) {
        PlaceCaret(keptItemNo, keptOffs);
    } else if (!keepPosition && !onlyTail && !reformatting) {
        // The selection goes (its bounds are the caret's from now on).
        FirstDrawItemNo = LastDrawItemNo = -1;
        FirstDrawItemOffs = LastDrawItemOffs = 0;
        PlaceCaretAtFirstStop();
    } else if (LastDrawItemNo >= 0 && LastDrawItemNo < DrawLines.Count()) {
        // No caret before: it goes to the end of the selection kept.
        int itemNo = -1, offs = 0;
        DrawItemToItem(LastDrawItemNo, LastDrawItemOffs, itemNo, offs);
        PlaceCaret(itemNo, offs);
    } else {
        PlaceCaretAtFirstStop();
    }
    UpdateResizer();
    if (HasCaret()) ShowCaretAtStop(!KeepScroll && !reformatting, false, reformatting);
    else HideSystemCaret();
}

void TDVEditDVData::FormatInPlaceOfReformat() {
    auto* outer = dynamic_cast<TCustomDVFormattedData*>(GetOutermostData());
    if (outer == nullptr) outer = this;
    const bool was = outer->HasState(dvfsParaReformatting);
    outer->SetState(dvfsParaReformatting);
    try {
        Format();
    } catch (...) {
        if (!was) outer->ClearState(dvfsParaReformatting);
        throw;
    }
    if (!was) outer->ClearState(dvfsParaReformatting);
}

// ---------------------------------------------------------------------------
// The caret following the selection

void TDVEditDVData::AfterSelectionChange(bool updateFirst) {
    const int n = DrawLines.Count();
    if (LastDrawItemNo >= 0 && LastDrawItemNo < n) {
        int d = LastDrawItemNo, o = LastDrawItemOffs;
        if (IsListMarker(GetItem(DrawLines.Items(d)->ItemNo))) {
            // The caret never stands before a list marker: the draw item
            // after it, or the marker's end when nothing follows.
            if (d + 1 < n) {
                ++d;
                o = DrawItemStartOffset(d);
            } else {
                o = DrawItemEndOffset(d);
            }
        }
        CaretDrawItemNo = d;
        RebuildCaretLine(o - 2);
        if (!HasCaret()) PlaceCaretAtFirstStop();
        UpdateResizer();
        if (HasCaret()) ShowCaretAtStop(false, updateFirst, false);
    } else {
        UpdateResizer();
    }
    TDocViewDVData::AfterSelectionChange(updateFirst);
}

void TDVEditDVData::DoGetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs, bool normalize) {
    if (FirstDrawItemNo < 0 && HasCaret()) {
        const int itemNo = CaretItemNo();
        if (itemNo >= 0 && itemNo < ItemListCount()) {
            startItemNo = endItemNo = itemNo;
            startOffs = endOffs = CaretOffsInItem();
            return;
        }
    }
    TDocViewDVData::DoGetSelBounds(startItemNo, startOffs, endItemNo, endOffs, normalize);
}

void TDVEditDVData::UnselectPartialItem(TCustomDVItemInfo* newItem) {
    TCustomDVItemInfo* before = PartialSelectedItem;
    TDocViewDVData::UnselectPartialItem(newItem);
    if (before != nullptr && PartialSelectedItem != before && !IsDestroying() && !IsControlDestroying())
        CaretMoved();
}

void TDVEditDVData::SetPartialSelectedItem(TCustomDVItemInfo* item) {
    TCustomDVItemInfo* before = PartialSelectedItem;
    TDocViewDVData::SetPartialSelectedItem(item);
    // Removing the old one was reported by UnselectPartialItem.
    if (item != nullptr && PartialSelectedItem != before && !IsDestroying() && !IsControlDestroying())
        CaretMoved();
}

// ---------------------------------------------------------------------------
// Small services at the caret

void TDVEditDVData::PrepareTagForNewText() {
    CurTextTag = TDVTag();
    const int itemNo = CaretItemNo();
    if (itemNo < 0 || itemNo >= ItemListCount()) return;
    const TCustomDVItemInfo* item = GetItem(itemNo);
    if (item->StyleNo == CurTextStyleNo) CurTextTag = item->Tag;
}

int TDVEditDVData::GetCaretItemNo() {
    EnsureItem();
    return CaretItemNo();
}

void TDVEditDVData::GetDocumentEdgePosition(bool toStart, bool document, int& itemNo, int& offs) {
    itemNo = -1;
    offs = 0;
    const int count = ItemListCount();
    if (count == 0) return;
    if (document) {
        itemNo = toStart ? 0 : count - 1;
        offs = toStart ? ItemStartOffset(itemNo) : ItemEndOffset(itemNo);
        return;
    }
    itemNo = CaretItemNo();
    offs = CaretOffsInItem();
    if (itemNo < 0 || itemNo >= count) {
        itemNo = -1;
        offs = 0;
        return;
    }
    if (toStart && offs <= ItemStartOffset(itemNo) && itemNo > 0) {
        --itemNo;
        offs = ItemEndOffset(itemNo);
    } else if (!toStart && offs >= ItemEndOffset(itemNo) && itemNo + 1 < count) {
        ++itemNo;
        offs = ItemStartOffset(itemNo);
    }
}

void TDVEditDVData::SelectAtCaret(bool forward, int length) {
    const int itemNo = CaretItemNo();
    if (itemNo < 0 || itemNo >= ItemListCount() || length < 0) return;
    const int offs = CaretOffsInItem();
    if (forward) {
        SelectText(itemNo, offs, true, length);
        return;
    }
    // Backward: the characters before the caret, the anchor at the caret.
    const int from = std::max(ItemStartOffset(itemNo), offs - length);
    SelectText(itemNo, from, false, offs - from);
}

// ---------------------------------------------------------------------------
// Items changing size

void TDVEditDVData::ItemSizeChanging(int itemNo) {
    sizeItemNo_ = -1;
    if (itemNo < 0 || itemNo >= ItemListCount() || DrawLines.Count() == 0) return;
    sizeItemNo_ = itemNo;
    sizeRange_ = BeginEditRange(itemNo, itemNo);
}

void TDVEditDVData::ItemSizeChanged(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return;
    int caretItemNo = -1, caretOffs = 0;
    const bool hadCaret = ReadCaretItemPosition(caretItemNo, caretOffs);
    const TDVSelectionRange sel = ReadSelectionRange(false);
    const TEditRange range = sizeItemNo_ == itemNo ? sizeRange_ : BeginEditRange(itemNo, itemNo);
    sizeItemNo_ = -1;
    ReformatAfterEdit(range, false);
    if (hadCaret) {
        PlaceCaret(caretItemNo, caretOffs);
        if (sel.StartItemNo >= 0 && sel.EndItemNo >= 0)
            StoreSelectionBounds(sel.StartItemNo, sel.StartOffs, sel.EndItemNo, sel.EndOffs);
        UpdateResizer();
        if (HasCaret()) ShowCaretAtStop(false, false, true);
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// Insertion by index

bool TDVEditDVData::InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                                 TInsertMode mode) {
    if (mode == TInsertMode::Plain) return TDocViewDVData::InsertItemAt(index, text, std::move(item), mode);
    if (!item) return false;
    if (ItemListCount() > 0 && !HasCaret()) {
        Beep();
        return false;
    }
    std::string s = text;
    return InsertItemAtCaret(std::move(item), s, false, false);
}

// ---------------------------------------------------------------------------
// Used styles

std::vector<TDVEditDVData*> TDVEditDVData::EditorChain() {
    std::vector<TDVEditDVData*> chain{this};
    TCustomDocView* control = Control();
    for (int depth = 0; control != nullptr && depth < 64; ++depth) {
        auto* child = dynamic_cast<TCustomDocView*>(control->GetChildEditor());
        if (child == nullptr) break;
        if (auto* d = dynamic_cast<TDVEditDVData*>(&child->DVData()); d != nullptr && d != this) chain.push_back(d);
        control = child;
    }
    return chain;
}

void TDVEditDVData::CollectUsedStyles(TDVUsedStyles& used) {
    for (TDVEditDVData* d : EditorChain()) {
        if (d->CurTextStyleNo != -1) {
            // The paragraph's default text style stands for itself.
            d->CurTextStyleNo = d->ResolveStyleNo(d->CurTextStyleNo, d->CurParaStyleNo);
            TDVUsedStyles::Mark(d->CurTextStyleNo, used.TextStyles);
        }
        if (d->CurParaStyleNo != -1) TDVUsedStyles::Mark(d->CurParaStyleNo, used.ParaStyles);
    }
    TDocViewDVData::CollectUsedStyles(used);
}

void TDVEditDVData::RenumberOwnStyles(TDVUsedStyles& used) {
    TDVStyle* style = GetDVStyle();
    const int texts = style != nullptr ? style->TextStyles().Count() : 0;
    for (TDVEditDVData* d : EditorChain()) {
        // The records hold the numbers from before.
        d->UndoList().Clear();
        d->RedoList().Clear();
        TDVUsedStyles::Renumber(d->CurTextStyleNo, used.TextStyles);
        TDVUsedStyles::Renumber(d->CurParaStyleNo, used.ParaStyles);
        if (TDVUsedStyles::WasRemoved(d->LastTextStyleNo, used.TextStyles, texts)) d->LastTextStyleNo = 0;
        else TDVUsedStyles::Renumber(d->LastTextStyleNo, used.TextStyles);
        d->CurTextStyleChanged();
        d->CurParaStyleChanged();
    }
    TDocViewDVData::RenumberOwnStyles(used);
}

}  // namespace richtext
