// The editing data's item resizer: which selection gets one, the handles'
// cursors under the mouse, the drag of a handle from press to release and
// the size it ends with, and Escape during the drag.
#include <cstdint>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVResize.h"
#include "richtext/edit/DVTableEdit.h"

namespace richtext {

int TDVEditDVData::GetSingleSelectedItem() {
    if (!HasSelection(false, false)) return -1;
    int si = -1, so = 0, ei = -1, eo = 0;
    DoGetSelBounds(si, so, ei, eo, true);
    const int n = ItemListCount();
    if (si < 0 || ei < 0 || si >= n || ei >= n) return -1;
    // A start at the end of its item begins with the next one; an end at the
    // start of its item ends with the previous one.
    if (so >= ItemEndOffset(si)) {
        if (si + 1 >= n) return -1;
        ++si;
        so = ItemStartOffset(si);
    }
    if (eo <= ItemStartOffset(ei)) {
        if (ei == 0) return -1;
        --ei;
        eo = ItemEndOffset(ei);
    }
    if (si != ei || so != ItemStartOffset(si) || eo != ItemEndOffset(ei)) return -1;
    return si;
}

void TDVEditDVData::UpdateResizer() {
    if (StyleReformatting || itemResizing_ || IsDestroying()) return;
    ItemResizer.reset();
    auto* root = dynamic_cast<TCustomDVFormattedData*>(GetOutermostData());
    const uint16_t rootFlags = (root != nullptr ? root : this)->GetStateFlags();
    const bool mayEdit = !ControlReadOnly() || (rootFlags & 0x0200) != 0;
    if (!mayEdit || (GetOptions() & dvoNoImageResize) != 0) return;
    const int itemNo = GetSingleSelectedItem();
    if (itemNo < 0) return;
    ItemResizer = TDVItemResizer::CreateForItem(*this, itemNo);
}

bool TDVEditDVData::CancelItemResizing() {
    if (!itemResizing_ || !ItemResizer || !ItemResizer->Dragging) return false;
    ItemResizer->Cancel();
    ItemResizer->HideFrame();
    SetControlCursor(GetControlCursor());
    Invalidate();
    return true;
}

void TDVEditDVData::SelectionMouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
    CloseChildEditorOutside(button, x, y);
    if (button == platform::TMouseButton::mbLeft && (shift & platform::ssDouble) == 0 && ItemResizer &&
        !itemResizing_ && ItemResizer->MouseDown(x, y, GetHorzScrollOffset(), GetVertScrollOffset())) {
        itemResizing_ = true;
        SetControlFocus();
        ItemResizer->ShowFrame();
        SetControlCursor(platform::crCross);
        return;
    }
    TDocViewDVData::SelectionMouseDown(button, shift, x, y);
}

void TDVEditDVData::SelectionMouseMove(platform::TShiftState shift, int x, int y) {
    if (itemResizing_) {
        if (ItemResizer && ItemResizer->Dragging) {
            ItemResizer->MouseMove(shift, x, y, GetHorzScrollOffset(), GetVertScrollOffset());
            ItemResizer->InvalidateFrame();
        }
        return;
    }
    int handle = -1;
    if (ItemResizer && ItemResizer->GetHandleAt(x, y, handle, GetHorzScrollOffset(), GetVertScrollOffset())) {
        SetControlCursor(TDVItemResizer::GetCursor(handle));
        return;
    }
    TDocViewDVData::SelectionMouseMove(shift, x, y);
}

void TDVEditDVData::SelectionMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
    if (!itemResizing_) {
        TDocViewDVData::SelectionMouseUp(button, shift, x, y);
        return;
    }
    if (button != platform::TMouseButton::mbLeft) return;
    itemResizing_ = false;
    if (!ItemResizer) return;
    ItemResizer->HideFrame();
    const bool cancelled = ItemResizer->Cancelled || !ItemResizer->Dragging;
    ItemResizer->MouseUp();
    SetControlCursor(GetControlCursor());
    Invalidate();
    if (cancelled) return;
    const int itemNo = ItemResizer->ItemNo;
    // A refusal (read-only, a veto) beeps and keeps the size.
    if (!CanChange()) {
        Beep();
        UpdateResizer();
        return;
    }
    if (!ApplyItemResize(*this, *ItemResizer)) {
        UpdateResizer();
        return;
    }
    // The resizer takes the size the item has now.
    UpdateResizer();
    ItemResized(itemNo);
}

// A press on anything but the item edited in place (the text around a
// table whose cell is open, say) ends that editing before the press is
// taken: the editor's steps join this editor's and the press places the
// caret here. Presses on the edited item are its own: a table closes or
// moves its editor itself.
void TDVEditDVData::CloseChildEditorOutside(platform::TMouseButton button, int x, int y) {
    auto* control = dynamic_cast<TCustomDocView*>(Control());
    TDVScroller* editor = control != nullptr ? control->GetChildEditor() : nullptr;
    if (editor == nullptr || CapturedItem != nullptr || DrawLines.Count() == 0) return;
    UpdateDrawItemUnderMouse(SatCoord(int64_t{x} + GetHorzScrollOffset()),
                             SatCoord(int64_t{y} + GetVertScrollOffset()));
    const int d = DrawItemUnderMouse;
    const int itemNo = d >= 0 && d < DrawLines.Count() ? DrawLines.Items(d)->ItemNo : -1;
    if (itemNo >= 0 && itemNo < ItemListCount() && GetItem(itemNo) == control->InplaceEditedItem()) return;
    auto* cell = dynamic_cast<TDVTableInplaceEdit*>(editor);
    // The caret was the editor's. The left button selects from the press
    // point; any other press selects nothing: the caret goes to the press
    // point all the same, and the view stays where it is.
    const bool placeCaret = button != platform::TMouseButton::mbLeft;
    if (cell == nullptr || cell->Table == nullptr) {
        DestroyChildEditor();
        if (placeCaret) PlaceCaretAtPoint(x, y);
        return;
    }
    // The button went up since any press of the editor's own: it is idle.
    // It is freed only once the messages before its release are handled: a
    // press that ends the editor's own menu arrives while its handler runs.
    cell->Busy = false;
    try {
        cell->Table->CloseInplaceEditor();
    } catch (const std::exception&) {
        // The editor stays; the press goes on in this document.
        return;
    }
    if (placeCaret) PlaceCaretAtPoint(x, y);
}

void TDVEditDVData::PlaceCaretAtPoint(int x, int y) {
    if (DrawLines.Count() == 0) return;
    int d = -1, o = 0;
    FindDrawItemAtPoint(SatCoord(int64_t{x} + GetHorzScrollOffset()), SatCoord(int64_t{y} + GetVertScrollOffset()),
                        false, d, o);
    if (d < 0) return;
    FirstDrawItemNo = LastDrawItemNo = d;
    FirstDrawItemOffs = LastDrawItemOffs = o;
    AfterSelectionChange(false);
}

}  // namespace richtext
