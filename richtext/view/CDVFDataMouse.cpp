// The mouse over a laid-out document: the draw item under the pointer,
// hovering and clicking hyperlinks, handing presses, moves and releases to
// the items, keyboard focus given to an item by a click, and the control's
// mouse events, and the selecting that presses, moves and releases of the
// left button do (the selection operations live in CDVFDataSelect.cpp).
#include <algorithm>
#include <cstdint>

#include "richtext/view/CDVFData.h"

namespace richtext {

namespace {

using platform::TMouseButton;
using platform::TShiftState;

int ButtonCode(TMouseButton b) { return static_cast<int>(b); }

}  // namespace

bool TCustomDVFormattedData::HasSelection(bool /*innerDocuments*/, bool partial) {
    if (partial && PartialSelectedItem != nullptr) return true;
    const int n = DrawLines.Count();
    if (FirstDrawItemNo < 0 || LastDrawItemNo < 0 || FirstDrawItemNo >= n || LastDrawItemNo >= n) return false;
    return FirstDrawItemNo != LastDrawItemNo || FirstDrawItemOffs != LastDrawItemOffs;
}

void TCustomDVFormattedData::UpdateDrawItemUnderMouse(int x, int y) {
    if (CapturedItem != nullptr) {
        DrawItemUnderMouse = CapturedItemDrawItem();
        return;
    }
    const int d = DrawItemUnderMouse;
    if (d >= 0 && d < DrawLines.Count()) {
        const TDVDrawLineInfo* di = DrawLines.Items(d);
        if (di != nullptr && x >= di->Left && int64_t{x} < int64_t{di->Left} + di->Width &&
            int64_t{y} >= int64_t{di->Top} - di->SpaceAbove && int64_t{y} < int64_t{di->Top} + di->Height)
            return;
    }
    DrawItemUnderMouse = DrawLines.Count() > 0 ? FindDrawItemAtPointStrict(x, y) : -1;
    if (DrawItemUnderMouse >= DrawLines.Count()) DrawItemUnderMouse = -1;
}

int TCustomDVFormattedData::FindJumpAt(int x, int y, bool inclusive, int id) {
    for (size_t i = 0; i < Jumps.size(); ++i) {
        const TDVJumpInfo& j = *Jumps[i];
        if (id >= 0 && j.Id != id) continue;
        const int64_t r = int64_t{j.Left} + j.Width, b = int64_t{j.Top} + j.Height;
        const bool inX = x >= j.Left && (inclusive ? x <= r : x < r);
        const bool inY = y >= j.Top && (inclusive ? y <= b : y < b);
        if (inX && inY) return static_cast<int>(i);
    }
    return -1;
}

void TCustomDVFormattedData::SelectionMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return;
    // A drag of the selection that this press may start measures from here.
    if (button == TMouseButton::mbLeft) {
        TPointerState& p = Pointer();
        p.dragOriginX = x;
        p.dragOriginY = y;
    }
    const int dx = SatCoord(int64_t{x} + GetHorzScrollOffset());
    const int dy = SatCoord(int64_t{y} + GetVertScrollOffset());
    UpdateDrawItemUnderMouse(dx, dy);
    PressedDrawItem = DrawItemUnderMouse;
    const int d = DrawItemUnderMouse;
    const TDVDrawLineInfo* di = d >= 0 ? DrawLines.Items(d) : nullptr;
    const int itemNo = di != nullptr && di->ItemNo < ItemListCount() ? di->ItemNo : -1;
    TCustomDVItemInfo* item = itemNo >= 0 ? GetItem(itemNo) : nullptr;
    // The window takes the focus, unless the press goes to the item edited
    // in place or to an inserted control, which keep it.
    if ((shift & platform::ssDouble) == 0 && (item == nullptr || (item != ChosenItem && item->StyleNo != dvsComponent)))
        SetControlFocus();
    if (item != nullptr)
        item->MouseDown(button, shift, SatCoord(int64_t{dx} - di->Left), SatCoord(int64_t{dy} - di->Top), itemNo, this);
    if (HasOnDVMouseDown()) DoDVMouseDown(ButtonCode(button), static_cast<int>(shift), itemNo, x, y);
    PressedJump = -1;
    if (CapturedItem == nullptr && button == TMouseButton::mbLeft) {
        const int j = FindJumpAt(dx, dy, false);
        if (j >= 0) PressedJump = Jumps[static_cast<size_t>(j)]->Id;
    }
    if (CapturedItem != nullptr || button != TMouseButton::mbLeft || HasState(dvfsDblClickHandled) || IsDragging())
        return;
    const TDVOptions options = GetOptions();
    if ((options & dvoSingleClick) && HasOnDVDblClick()) {
        TDVWordAtPoint w;
        if (FindWordAtPoint(dx, dy, w)) DoDVDblClick(w.Word, w.StyleNo);
    }
    if ((options & dvoAllowSelection) == 0 || (shift & platform::ssLeft) == 0) return;
    PressSelecting(shift, dx, dy, *style);
    Invalidate();
}

void TCustomDVFormattedData::PressSelecting(TShiftState shift, int dx, int dy, TDVStyle& style) {
    int d = -1, o = 0, pd = -1, po = 0;
    FindDrawItemAtPoint(dx, dy, false, d, o);
    FindDrawItemAtPoint(dx, dy, true, pd, po);
    const bool shifted = (shift & platform::ssShift) != 0;
    // A press inside the selection offers a drag instead of selecting.
    if (pd >= 0 && !shifted && dx >= GetLeftMargin() && IsDrawItemPosInSelection(pd, po, true) && !IsDragging() &&
        CanStartDrag()) {
        auto* outer = dynamic_cast<TCustomDVFormattedData*>(GetOutermostData());
        (outer != nullptr ? outer : this)->SetState(dvfsDragPending);
        PostDragStart();
        return;
    }
    SelectingInfo.reset();
    // A press off an item whose inside is selected (a table's cells) ends
    // that selection: the selection and the caret are the press's now. The
    // loose hit beside the item (right of a table, on its line) names the
    // item too, so only a press on the item itself keeps its selection.
    if (PartialSelectedItem != nullptr &&
        (pd < 0 || GetItem(DrawLines.Items(pd)->ItemNo) != PartialSelectedItem))
        UnselectPartialItem(nullptr);
    if (d < 0) {
        ClearState(dvfsMouseSelecting);
        return;
    }
    LastDrawItemNo = d;
    LastDrawItemOffs = o;
    if (!shifted || FirstDrawItemNo < 0 || FirstDrawItemNo >= DrawLines.Count()) {
        FirstDrawItemNo = d;
        FirstDrawItemOffs = o;
    }
    SetState(dvfsMouseSelecting);
    const TDVDrawLineInfo* di = DrawLines.Items(d);
    const bool rtl = GetParaBiDiMode(GetItem(di->ItemNo)->ParaNo) == TDVBiDiMode::dvbdRightToLeft;
    if (style.LineSelectCursor != 0 && !rtl && dx < GetLeftMargin() && !shifted) {
        SetState(dvfsLineSelection);
        SelectLines(dx, dy);
        return;
    }
    if (style.SelectionMode == TDVSelectionMode::dvsmChar) return;
    auto info = std::make_unique<TDVSelectingInfo>();
    info->DrawItemSNo = FirstDrawItemNo;
    info->DrawItemSOffs = FirstDrawItemOffs;
    info->DrawItemSWordOffs1 = info->DrawItemSWordOffs2 = FirstDrawItemOffs;
    if (style.SelectionMode == TDVSelectionMode::dvsmParagraph) {
        info->InitE(3);
        SelectingInfo = std::move(info);
        if (shifted) ExtendSelectionTo(dx, dy);
        else ExtendSelectionToParagraphs();
        return;
    }
    // Word mode: the word the anchor lies inside, in the anchor's draw item.
    const TDVDrawLineInfo* ai = DrawLines.Items(FirstDrawItemNo);
    int itemNo = -1, caret = 0, s = 0, e = 0;
    DrawItemToItem(FirstDrawItemNo, FirstDrawItemOffs, itemNo, caret);
    if (itemNo >= 0 && GetItem(itemNo)->StyleNo >= 0 && caret > 1 && caret <= ItemLength(itemNo) &&
        !IsDelimiterAtPos(itemNo, caret - 1) && !IsDelimiterAtPos(itemNo, caret)) {
        s = caret - 1;
        while (s > 1 && !IsDelimiterAtPos(itemNo, s - 1)) --s;
        e = caret + 1;
        while (e <= ItemLength(itemNo) && !IsDelimiterAtPos(itemNo, e)) ++e;
        info->DrawItemSWordOffs1 = std::max(1, s - ai->Offs + 1);
        info->DrawItemSWordOffs2 = std::min(ai->Length + 1, e - ai->Offs + 1);
    }
    info->InitE(0);
    SelectingInfo = std::move(info);
}

// Hands a move to the item under the document point; true when the item
// took it (it set the cursor itself). Over the selection, where a press
// would start a drag, the arrow shows and the move counts as taken.
static bool MoveToItem(TCustomDVFormattedData& data, TShiftState shift, int x, int y) {
    data.UpdateDrawItemUnderMouse(x, y);
    const int d = data.DrawItemUnderMouse;
    if (d < 0) {
        data.ShowItemHint();
        return false;
    }
    const TDVDrawLineInfo* di = data.DrawLines.Items(d);
    if (di == nullptr || di->ItemNo < 0 || di->ItemNo >= data.ItemListCount()) return false;
    if (data.GetItem(di->ItemNo)->MouseMove(shift, SatCoord(int64_t{x} - di->Left), SatCoord(int64_t{y} - di->Top),
                                            di->ItemNo, &data))
        return true;
    if ((shift & platform::ssShift) != 0 || !data.HasSelection(false, false) || !data.CanStartDrag()) return false;
    int pd = -1, po = 0;
    data.FindDrawItemAtPoint(x, y, true, pd, po);
    if (pd < 0 || !data.IsDrawItemPosInSelection(pd, po, true)) return false;
    data.SetControlCursor(platform::crArrow);
    return true;
}

void TCustomDVFormattedData::SelectionMouseMove(TShiftState shift, int x, int y) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return;
    // A release that never arrived: selecting stops here.
    if (HasState(dvfsMouseSelecting) && (shift & platform::ssLeft) == 0) {
        ClearState(dvfsMouseSelecting);
        ClearState(dvfsLineSelection);
        SelectingInfo.reset();
    }
    const int dx = SatCoord(int64_t{x} + GetHorzScrollOffset());
    const int dy = SatCoord(int64_t{y} + GetVertScrollOffset());
    // The overlay follows the mouse: erased here, drawn again at the end.
    const bool overlayShown = ClearXorDrawing();
    if (CapturedItem != nullptr) {
        if (!MoveToItem(*this, shift, dx, dy)) SetControlCursor(GetControlCursor());
    } else {
        if (HasState(dvfsMouseSelecting)) DragSelecting(x, y);
        MouseMoveHover(shift, dx, dy, *style);
    }
    // A hidden overlay stays hidden; its point still follows.
    if (overlayShown) XorDrawAt(x, y);
    else SetXorPoint(x, y);
}

void TCustomDVFormattedData::DragSelecting(int x, int y) {
    if (!HasState(dvfsUnclampedSelecting)) {
        x = std::clamp(x, 0, std::max(0, GetAreaWidth()));
        y = std::clamp(y, 0, std::max(0, GetAreaHeight()));
    }
    const int dx = SatCoord(int64_t{x} + GetHorzScrollOffset());
    const int dy = SatCoord(int64_t{y} + GetVertScrollOffset());
    const bool changed = HasState(dvfsLineSelection) ? SelectLines(dx, dy) : ExtendSelectionTo(dx, dy);
    if (!changed) return;
    DoOnSelection(true);
    Refresh();
}

void TCustomDVFormattedData::MouseMoveHover(TShiftState shift, int dx, int dy, TDVStyle& st) {
    TDVStyle* style = &st;
    const bool inMargin = style->LineSelectCursor != 0 && !HasState(dvfsMouseSelecting) &&
                          static_cast<TDVBiDiMode>(GetBiDiMode()) != TDVBiDiMode::dvbdRightToLeft &&
                          dx < GetLeftMargin() && (GetOptions() & dvoAllowSelection) != 0;
    if (inMargin) {
        SetControlCursor(style->LineSelectCursor);
        return;
    }
    if ((GetStateFlags() & dvstCollectJumps) == 0) {
        if (!MoveToItem(*this, shift, dx, dy)) SetControlCursor(GetControlCursor());
        return;
    }
    const int j = FindJumpAt(dx, dy, false);
    if (j >= 0) {
        const TDVJumpInfo& jump = *Jumps[static_cast<size_t>(j)];
        TCustomDVFormattedData* jd = jump.DVData != nullptr ? jump.DVData : this;
        SetControlCursor(jump.Cursor);
        const bool same = CaptureMouseData == jd && jd->HoveredJump == jump.Id;
        if (!same) {
            if (CaptureMouseData != nullptr && CaptureMouseData->HasState(dvfsJumpHovered)) {
                CaptureMouseData->ClearState(dvfsJumpHovered);
                CaptureMouseData->InvalidateJumpRect(CaptureMouseData->HoveredJump);
            }
            DoDVMouseMove(jump.Id + GetFirstJumpNo());
        }
        jd->HoveredJump = jump.Id;
        CaptureMouseData = jd;
        const TDVDrawLineInfo* di =
            jump.DrawItemNo >= 0 && jump.DrawItemNo < jd->DrawLines.Count() ? jd->DrawLines.Items(jump.DrawItemNo) : nullptr;
        if (di != nullptr && di->ItemNo >= 0 && di->ItemNo < jd->ItemListCount()) {
            TCustomDVItemInfo* item = jd->GetItem(di->ItemNo);
            item->MouseMove(shift, SatCoord(int64_t{dx} - di->Left), SatCoord(int64_t{dy} - di->Top), di->ItemNo, jd);
            if (!jd->HasState(dvfsJumpHovered) && item->GetStyledBoolProperty(4, *style)) {
                jd->SetState(dvfsJumpHovered);
                jd->InvalidateJumpRect(jump.Id);
            }
        }
        return;
    }
    if (CaptureMouseData != nullptr) MouseLeave();
    if (!MoveToItem(*this, shift, dx, dy)) SetControlCursor(GetControlCursor());
}

void TCustomDVFormattedData::MouseLeave() {
    TCustomDVFormattedData* d = CaptureMouseData;
    if (d == nullptr) return;
    const int id = d->HoveredJump;
    if (d->HasState(dvfsJumpHovered)) {
        d->ClearState(dvfsJumpHovered);
        d->InvalidateJumpRect(id);
    }
    d->HoveredJump = -1;
    CaptureMouseData = nullptr;
    DoDVMouseMove(-1);
}

void TCustomDVFormattedData::SelectionMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return;
    const int dx = SatCoord(int64_t{x} + GetHorzScrollOffset());
    const int dy = SatCoord(int64_t{y} + GetVertScrollOffset());
    const bool hadSelection = HasSelection(true, true);
    // The release ends what a double click started.
    ClearState(dvfsDblClickHandled);
    if (HasState(dvfsMouseSelecting) && button == TMouseButton::mbLeft) {
        const int cx = HasState(dvfsUnclampedSelecting) ? x : std::clamp(x, 0, std::max(0, GetAreaWidth()));
        const int cy = HasState(dvfsUnclampedSelecting) ? y : std::clamp(y, 0, std::max(0, GetAreaHeight()));
        const int sx = SatCoord(int64_t{cx} + GetHorzScrollOffset());
        const int sy = SatCoord(int64_t{cy} + GetVertScrollOffset());
        if (HasState(dvfsLineSelection)) {
            SelectLines(sx, sy);
            if (style->SelectionMode == TDVSelectionMode::dvsmParagraph) ExtendSelectionToParagraphs();
        } else {
            ExtendSelectionTo(sx, sy);
        }
        ClearState(dvfsMouseSelecting);
        ClearState(dvfsLineSelection);
        SelectingInfo.reset();
        UpdateDrawItemUnderMouse(dx, dy);
        DoOnSelection(true);
        AfterSelectionChange(true);
        Invalidate();
        DoSelect();
    }
    // A right click outside the selection collapses it there.
    if (button == TMouseButton::mbRight && (GetOptions() & dvoRClickDeselects) != 0) {
        int rd = -1, ro = 0;
        FindDrawItemAtPoint(dx, dy, false, rd, ro);
        // An item holding a selection of its own (a table's cells) answers
        // a right click on it at its own mouse-up.
        const int ri = rd >= 0 ? DrawLines.Items(rd)->ItemNo : -1;
        const bool onPartial = PartialSelectedItem != nullptr && ri >= 0 && ri < ItemListCount() &&
                               GetItem(ri) == PartialSelectedItem;
        if (rd >= 0 && !onPartial && !IsDrawItemPosInSelection(rd, ro, true)) {
            UnselectPartialItem(nullptr);
            FirstDrawItemNo = LastDrawItemNo = rd;
            FirstDrawItemOffs = LastDrawItemOffs = ro;
            DoOnSelection(true);
            Refresh();
            DoSelect();
        }
    }
    UpdateDrawItemUnderMouse(dx, dy);
    const int d = DrawItemUnderMouse;
    const TDVDrawLineInfo* di = d >= 0 ? DrawLines.Items(d) : nullptr;
    const int itemNo = di != nullptr && di->ItemNo < ItemListCount() ? di->ItemNo : -1;
    TCustomDVItemInfo* item = itemNo >= 0 ? GetItem(itemNo) : nullptr;
    if (item != nullptr)
        item->MouseUp(button, shift, SatCoord(int64_t{dx} - di->Left), SatCoord(int64_t{dy} - di->Top), itemNo, this);
    if (CapturedItem != nullptr) return;
    // A click on an item that takes the keyboard focus gives it the focus.
    if (!hadSelection && item != nullptr && (button == TMouseButton::mbLeft || button == TMouseButton::mbRight) &&
        item->GetStyledBoolProperty(3, *style)) {
        auto* top = dynamic_cast<TCustomDVFormattedData*>(GetTopData());
        if (top != nullptr && top->AcceptsItemFocus()) {
            top->SetFocusedSubItem(itemNo, this);
            item->FocusItemControl();
        }
    }
    if (HasOnDVMouseUp()) DoDVMouseUp(ButtonCode(button), static_cast<int>(shift), itemNo, x, y);
    if (button == TMouseButton::mbRight && HasOnDVRightClick()) {
        TDVWordAtPoint w;
        if (!FindWordAtPoint(dx, dy, w)) w.StyleNo = -1;
        const platform::TPoint screen = ClientToScreenPoint(platform::TPoint(x, y));
        DoDVRightClick(w.Word, w.StyleNo, screen.X, screen.Y);
    }
    // A click on a hyperlink: pressed and released on the same one, with no
    // selection made or kept.
    const int pressed = PressedJump;
    PressedJump = -1;
    if (button == TMouseButton::mbLeft && pressed >= 0 && !hadSelection && HasOnJump() &&
        FindJumpAt(dx, dy, true, pressed) >= 0)
        DoJump(pressed + GetFirstJumpNo());
}

}  // namespace richtext
