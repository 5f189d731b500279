// The caret of an editor's document: the stops of the caret's line, the
// caret placed at an item position, the system caret and the current styles
// the caret's item gives the editor.
#include <algorithm>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/DocView.h"

namespace richtext {

using namespace edv;

// ---------------------------------------------------------------------------
// Stops

TDVCharPos& TDVCharPosCollection::Items(int index) {
    if (index < 0 || index >= count_) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

const TDVCharPos& TDVCharPosCollection::Items(int index) const {
    if (index < 0 || index >= count_) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

TDVCharPos& TDVCharPosCollection::Add() {
    if (static_cast<size_t>(count_) == items_.size()) items_.emplace_back();
    TDVCharPos& p = items_[static_cast<size_t>(count_++)];
    p = TDVCharPos();
    return p;
}

// ---------------------------------------------------------------------------
// Caret position

bool TDVEditDVData::CheckCaret() {
    if (HasCaret()) return true;
    Beep();
    return false;
}

int TDVEditDVData::CaretItemNo() {
    if (PartialSelectedItem != nullptr) {
        const int i = FindItemOrOwner(PartialSelectedItem, 0);
        if (i >= 0) return i;
    }
    if (ChosenItem != nullptr) {
        const int i = FindItemOrOwner(ChosenItem, 0);
        if (i >= 0) return i;
    }
    if (!HasCaret()) return -1;
    return DrawLines.Items(CaretStop().DrawItemNo)->ItemNo;
}

int TDVEditDVData::CaretOffsInItem() {
    if ((PartialSelectedItem != nullptr && FindItemOrOwner(PartialSelectedItem, 0) >= 0) ||
        (ChosenItem != nullptr && FindItemOrOwner(ChosenItem, 0) >= 0))
        return 1;
    if (!HasCaret()) return -1;
    const TDVCharPos& stop = CaretStop();
    const TDVDrawLineInfo* d = DrawLines.Items(stop.DrawItemNo);
    if (IsTextItem(GetItem(d->ItemNo))) return d->Offs + stop.Offset - 1;
    return stop.Offset;
}

void TDVEditDVData::GetCaretPosition(int& itemNo, int& offs) {
    itemNo = CaretItemNo();
    offs = CaretOffsInItem();
    if (itemNo < 0) {
        // No caret: the selection's end stands in for it.
        const TDVSelectionRange sel = ReadSelectionRange();
        itemNo = sel.EndItemNo;
        offs = sel.EndOffs;
    }
}

void TDVEditDVData::SetCaretPosition(int itemNo, int offs) { SetCaretAt(itemNo, offs, true); }

void TDVEditDVData::ClearDrawLines() {
    CharEnds.Clear();
    CaretDrawItemNo = -1;
    CaretOffs = -1;
    TDocViewDVData::ClearDrawLines();
}

void TDVEditDVData::Change(bool clearRedo) {
    if (!HasState(dvfsInserting)) CurTextTag = TDVTag();
    ControlChange(clearRedo);
}

void TDVEditDVData::ControlChange(bool clearRedo) {
    if (clearRedo) RedoList().Clear();
}

// ---------------------------------------------------------------------------
// The caret's line

namespace {

// Builds the stops of one draw item into the collection.
struct TLineStops {
    TDVEditDVData& d;
    TDVStyle* style;
    platform::TCanvas* canvas;
    std::vector<int>& pos;  // x of each boundary of the piece's text

    void Add(int drawItemNo, int64_t x, int offset, int moveBy) {
        TDVCharPos& p = d.CharEnds.Add();
        p.X = SatCoord(x);
        p.DrawItemNo = drawItemNo;
        p.Offset = offset;
        p.MoveBy = moveBy;
    }

    // The x of every boundary of a text piece from the text's start (the
    // piece's left plus its justification space): placed in drawing order in
    // a paragraph with a direction, else measured.
    void Measure(const TDVDrawLineInfo* di, TCustomDVItemInfo* item, TDVBiDiMode mode) {
        pos.assign(static_cast<size_t>(di->Length) + 1, 0);
        if (di->Length <= 0 || style == nullptr) return;
        style->ApplyStyle(*canvas, item->ResolveStyleNo(*style), false, 0, false, mode);
        const std::string_view text = PieceText(d.GetItemRawText(di->ItemNo), di->Offs, di->Length, item->ItemOptions);
        if (mode != TDVBiDiMode::dvbdUnspecified &&
            GetCharCaretPositions(*canvas, text, pos, di->Width - di->ExtraWidth, item->ItemOptions) &&
            pos.size() == static_cast<size_t>(di->Length) + 1)
            return;
        // 0, then the partial extents (those the text lacks stay 0).
        pos.assign(static_cast<size_t>(di->Length) + 1, 0);
        platform::TSize size;
        int fit = 0;
        GetTextFitBuf(*canvas, text, di->Length, size, item->ItemOptions, pos.data() + 1, fit,
                      SatCoord(int64_t{di->Width} * 10 + 1000));
    }

    // The characters offs .. offs + length - 1 (1-based) of an item's text,
    // cut to the text as ItemTextCopy cuts them, without a copy.
    static std::string_view PieceText(std::string_view text, int offs, int length, unsigned options) {
        const int64_t unit = IsUnicodeItemText(options) ? 2 : 1;
        int64_t index = unit * offs - (unit - 1), count = unit * length;
        const auto size = static_cast<int64_t>(text.size());
        if (index < 1) index = 1;
        if (index > size || count <= 0) return {};
        count = std::min(count, size - index + 1);
        return text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
    }

    void Build(int drawItemNo, bool lineStart) {
        const TDVDrawLineInfo* di = d.DrawLines.Items(drawItemNo);
        TCustomDVItemInfo* item = d.GetItem(di->ItemNo);
        const TDVBiDiMode mode = d.GetParaBiDiMode(item->ParaNo);
        const bool rtl = mode == TDVBiDiMode::dvbdRightToLeft;
        const int64_t left = di->Left, right = int64_t{di->Left} + di->Width;
        if (!IsTextItem(item)) {
            if (lineStart) Add(drawItemNo, rtl ? right : left, 0, rtl ? 2 : 1);
            Add(drawItemNo, rtl ? left : right, 1, rtl ? 2 : 1);
            return;
        }
        // An empty piece inside a line (a space taken by a wrap) stands where
        // the piece before it ends: that stop is its place.
        if (di->Length == 0 && !lineStart) return;
        const bool placed = mode != TDVBiDiMode::dvbdUnspecified;
        Measure(di, item, mode);
        const int64_t textLeft = left + di->ExtraWidth;
        if (lineStart && di->Length > 0) Add(drawItemNo, placed ? textLeft + pos[0] : left, 1, 1);
        // One stop at each character boundary inside the piece.
        const int end = di->Offs + di->Length;
        int o = di->Offs;
        while (true) {
            const int next = d.NextCharOffset(di->ItemNo, o);
            if (next <= o || next >= end) break;
            o = next;
            Add(drawItemNo, textLeft + pos[static_cast<size_t>(o - di->Offs)], o - di->Offs + 1, 1);
        }
        Add(drawItemNo, placed ? textLeft + pos[static_cast<size_t>(di->Length)] : right, di->Length + 1, 1);
    }
};

}  // namespace

void TDVEditDVData::RebuildCaretLine(int targetOffs) {
    std::optional<platform::TCanvas> own;
    platform::TCanvas* canvas = GetFormatCanvas();
    if (canvas == nullptr) canvas = &own.emplace();
    CharEnds.Clear();
    const int n = DrawLines.Count();
    if (CaretDrawItemNo < 0 || n == 0) {
        CaretDrawItemNo = -1;
        CaretOffs = -1;
        return;
    }
    CaretDrawItemNo = std::min(CaretDrawItemNo, n - 1);
    CaretOffs = kCaretOffsNotFound;
    int first = 0, last = 0;
    GetLineDrawItemRange(CaretDrawItemNo, first, last);
    TLineStops stops{*this, GetDVStyle(), canvas, caretLinePos_};
    int from = first;
    if (IsListMarker(GetItem(DrawLines.Items(first)->ItemNo))) {
        if (first == last) {
            // A marker alone on its line: one stop, its end.
            const TDVDrawLineInfo* di = DrawLines.Items(first);
            stops.Add(first, int64_t{di->Left} + di->Width, 1, 1);
            CaretOffs = 0;
            return;
        }
        // The caret never stands on the marker.
        from = first + 1;
        if (CaretDrawItemNo == first) {
            CaretDrawItemNo = from;
            targetOffs = DrawItemStartOffset(from) - 2;
        }
    }
    int caretFirst = -1, caretLast = -1, prevLast = -1;
    for (int i = from; i <= last; ++i) {
        const int before = CharEnds.Count();
        stops.Build(i, i == from);
        if (i == CaretDrawItemNo) {
            caretFirst = before;
            caretLast = CharEnds.Count() - 1;
            prevLast = before - 1;
        }
    }
    if (caretFirst < 0) return;
    const int want = targetOffs + 2;
    // The stop of that offset; else the stop at the start of the character
    // holding it; else, before the draw item's first stop, the line start or
    // the end of the draw item before.
    int found = -1;
    for (int k = caretFirst; k <= caretLast; ++k) {
        const int o = CharEnds.Items(k).Offset;
        if (o == want) {
            found = k;
            break;
        }
        if (o < want && targetOffs >= 0) found = k;
    }
    if (found < 0) {
        if (targetOffs >= 0 && want >= DrawItemEndOffset(CaretDrawItemNo)) found = caretLast;
        else if (CaretDrawItemNo == from || prevLast < 0) found = caretFirst;
        else found = prevLast;
    }
    CaretOffs = found;
}

// ---------------------------------------------------------------------------
// Placing and showing the caret

void TDVEditDVData::SetCaretAt(int itemNo, int offs, bool collapseSelection) {
    const int count = ItemListCount();
    if (count == 0 || DrawLines.Count() == 0) return;
    itemNo = std::clamp(itemNo, 0, count - 1);
    offs = std::clamp(offs, ItemStartOffset(itemNo), ItemEndOffset(itemNo));
    int d = -1, o = 0;
    ItemToNormalDrawItem(itemNo, offs, d, o);
    if (d < 0) return;
    CaretDrawItemNo = d;
    RebuildCaretLine(o - 2);
    if (collapseSelection && HasCaret()) {
        const TDVCharPos& stop = CaretStop();
        FirstDrawItemNo = LastDrawItemNo = stop.DrawItemNo;
        FirstDrawItemOffs = LastDrawItemOffs = stop.Offset;
    }
    ShowCaretAtStop(true, true, false);
}

void TDVEditDVData::HideSystemCaret() {
    TCustomDocView* control = Control();
    if (control == nullptr || !control->CaretExists()) return;
    control->HideCaret();
    control->DestroyCaret();
}

void TDVEditDVData::ShowCaretAtStop(bool scroll, bool updateFirst, bool keepStyles) {
    if (HasState(dvfsCaretLocked)) return;
    (void)updateFirst;  // the selection is kept settled; the paint follows from the invalidations
    TCustomDocView* control = Control();
    if (PartialSelectedItem != nullptr || ChosenItem != nullptr || HasState(dvfsNoCaret)) {
        HideSystemCaret();
        CaretChanged();
        return;
    }
    TDVDragDropCaretInfo* drag = GetDragDropCaretInfo();
    const bool dragShown = drag != nullptr && drag->Shown;
    if (CaretDrawItemNo < 0 || DrawLines.Count() == 0) {
        HideSystemCaret();
        CaretHeight = 0;
        return;
    }
    if (CaretOffs < 0 || CaretOffs >= CharEnds.Count()) {
        // Back to the document's first stop, so that editing can go on.
        CaretDrawItemNo = 0;
        int d = 0, o = DrawItemStartOffset(0);
        NormalizeDrawItemPos(d, o);
        CaretDrawItemNo = d;
        RebuildCaretLine(o - 2);
        throw EDocViewError(dverr::InvalidCaretPosition);
    }
    const TDVCharPos& stop = CharEnds.Items(CaretOffs);
    CaretDrawItemNo = stop.DrawItemNo;
    const TDVDrawLineInfo* di = DrawLines.Items(CaretDrawItemNo);
    const int height = static_cast<int>(std::min<int64_t>(int64_t{di->Height} + 2, MaxCaretHeight));
    const int64_t x = int64_t{stop.X} - 1 + stop.MoveBy;

    const bool focused = control != nullptr && control->Focused();
    if (focused || dragShown) HideSystemCaret();
    if (height != 0 && !ControlHidesCaret()) {
        CaretRect = CaretRectAtStop(stop);
        if (focused && !dragShown && CustomCaretInterval() <= 0) {
            control->CreateCaret(CaretRect.Width(), CaretRect.Height());
            control->SetCaretPos(CaretRect.Left, CaretRect.Top);
            control->ShowCaret();
        }
    }
    CaretHeight = height;

    AdoptCaretStyles(keepStyles);

    if (scroll && !dragShown) ShowCaretRectangle(stop, x);
    CaretMoved();
}

// Scrolls the caret into the view: the caret as it is drawn (at the foot
// of its item, which may be far taller than the caret, as a long table is),
// with a margin around it. Of a caret taller than half the view that
// scrolls (the outermost editor's, for a cell's caret), the foot is shown,
// where the line goes on.
void TDVEditDVData::ShowCaretRectangle(const TDVCharPos& stop, int64_t x) {
    constexpr int64_t kTallCaretRect = 100;
    const TDVDrawLineInfo* di = DrawLines.Items(stop.DrawItemNo);
    const int64_t height = std::min<int64_t>(int64_t{di->Height} + 2, MaxCaretHeight);
    const int64_t bottom = int64_t{di->Top} + di->Height + 1 + CaretHeightExtra + 5;
    int64_t top = int64_t{di->Top} + di->Height + 1 - CaretHeightExtra - height - 5;
    // Only a tall caret (beside a table) can be taller than half a view:
    // the caret of an ordinary line, shown at every key, skips the walk to
    // the outermost view.
    if (bottom - top > kTallCaretRect) {
        const TCustomDocView* outermost = nullptr;
        for (platform::TControl* c = Control(); c != nullptr; c = c->Parent())
            if (auto* v = dynamic_cast<TCustomDocView*>(c)) outermost = v;
        const int64_t half = (outermost != nullptr ? int64_t{outermost->ClientHeight()} : GetAreaHeight()) / 2;
        if (half > 0 && bottom - top > half) top = bottom - half;
    }
    ShowRectangle(SatCoord(x - 5), SatCoord(top), CaretWidth + 10, SatCoord(bottom - top));
}

platform::TRect TDVEditDVData::CaretRectAtStop(const TDVCharPos& stop) {
    // A caret wide, over the line's height and a pixel above and below, at
    // the stop, in client coordinates at the present scroll.
    const TDVDrawLineInfo* di = DrawLines.Items(stop.DrawItemNo);
    const int64_t height = std::min<int64_t>(int64_t{di->Height} + 2, MaxCaretHeight);
    const int64_t x = int64_t{stop.X} - 1 + stop.MoveBy;
    const int64_t y = int64_t{di->Top} - 1;
    const int64_t cw = CaretWidth, ch = height + 2 * int64_t{CaretHeightExtra};
    const int64_t l = x - GetHorzScrollOffset() - cw / 2;
    const int64_t t = y + 1 - GetVertScrollOffset() + di->Height + 1 - CaretHeightExtra - height;
    return platform::TRect(SatCoord(l), SatCoord(t), SatCoord(l + cw), SatCoord(t + ch));
}

void TDVEditDVData::AdoptCaretStyles(bool keepStyles) {
    if (!HasCaret()) return;
    const TDVCharPos& stop = CaretStop();
    const TDVDrawLineInfo* di = DrawLines.Items(stop.DrawItemNo);
    int itemNo = di->ItemNo;
    const int itemOffs = IsTextItem(GetItem(itemNo)) ? di->Offs + stop.Offset - 1 : stop.Offset;
    if (itemOffs <= ItemStartOffset(itemNo) && !StartsNewLine(itemNo)) {
        // At the very start of an item that goes on a line: the item before
        // decides (the first item when nothing is before it).
        if (itemNo > 0 && GetItem(itemNo - 1)->StyleNo != dvsListMarker) --itemNo;
    } else if (stop.DrawItemNo + 1 < DrawLines.Count() && stop.Offset == DrawItemEndOffset(stop.DrawItemNo)) {
        // At a line's end, a next line that goes on with the paragraph decides.
        int first = 0, last = 0;
        GetLineDrawItemRange(stop.DrawItemNo, first, last);
        const TDVDrawLineInfo* next = DrawLines.Items(last + 1 < DrawLines.Count() ? last + 1 : last);
        if (stop.DrawItemNo == last && last + 1 < DrawLines.Count() && !GetItem(next->ItemNo)->StartsParagraph() &&
            next->ItemNo != itemNo && next->Offs <= 1)
            itemNo = next->ItemNo;
    }
    TCustomDVItemInfo* item = GetItem(itemNo);
    TDVStyle* style = GetDVStyle();
    if (!keepStyles && item->ParaNo != CurParaStyleNo) {
        CurParaStyleNo = item->ParaNo;
        CurParaStyleChanged();
    }
    const int32_t ts = IsTextItem(item) ? item->StyleNo : item->GetAssociatedTextStyleNo();
    if (ts < 0 || style == nullptr || ts >= style->TextStyles().Count()) return;
    int32_t adopt = ts;
    const uint32_t noSwitch = 1u << static_cast<int>(TDVProtectOption::dvprDoNotAutoSwitch);
    if ((style->TextStyles().Items(ts).Protection & noSwitch) != 0) {
        adopt = LastTextStyleNo >= 0 && LastTextStyleNo < style->TextStyles().Count() ? LastTextStyleNo : CurTextStyleNo;
    } else {
        LastTextStyleNo = ts;
    }
    if (adopt != CurTextStyleNo) {
        CurTextStyleNo = adopt;
        CurTextStyleChanged();
    }
}

}  // namespace richtext
