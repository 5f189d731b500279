/*
 * Connects the document layout with a window. The first class keeps item focus, the focus
 * rectangle and the drop caret, walks the focus with Tab and paints through an off-screen bitmap;
 * the second answers the layout's questions from the view in control_ and passes events to the
 * handlers set there. FocusedItem and FocusedItemData belong together and hold for the present
 * layout, so clearing its draw lines drops them. Several methods of the second class act for the
 * view only when IsRoot is true and otherwise leave the work to the base class.
 */
#include "richtext/view/DVDVData.h"

#include <algorithm>

#include "platform/ui/DocControls.h"
#include "platform/ui/Forms.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/view/DVDragDrop.h"
#include "richtext/view/DocView.h"

namespace richtext {

using platform::TRect;

// ---------------------------------------------------------------------------
// TDVControlData

TDVControlData::TDVControlData() = default;
// Defined here, where TDVDragDropCaretInfo is a complete type, as deleting the drop caret needs
// it.
TDVControlData::~TDVControlData() = default;

// Moves the focus to an item of data, which may be other data than this; a negative itemNo takes
// the focus away and forgets the data as well. The item losing the focus clears its inner focus
// first, unless the focus stays where it is. The range test covers an index left over from a
// longer item list.
void TDVControlData::SetFocusedSubItem(int itemNo, TCustomDVFormattedData* data) {
    if (FocusedItemData != nullptr && FocusedItem >= 0 && FocusedItem < FocusedItemData->ItemListCount() &&
        (FocusedItem != itemNo || FocusedItemData != data))
        FocusedItemData->GetItem(FocusedItem)->ClearInnerFocus();
    FocusedItem = itemNo;
    FocusedItemData = itemNo >= 0 ? data : nullptr;
    TCustomDVFormattedData::SetFocusedSubItem(itemNo, data);
}

// Also drops the item focus. The dvfsDeselecting state turns away a nested call while a
// deselection is under way. The rectangle is hidden first, while FocusedItem still tells where it
// is.
void TDVControlData::Deselect(TCustomDVItemInfo* newPartialSelectedItem, bool redraw) {
    if (HasState(dvfsDeselecting)) return;
    HideFocusRect();
    if (FocusedItemData != nullptr && FocusedItem >= 0 && FocusedItem < FocusedItemData->ItemListCount())
        FocusedItemData->GetItem(FocusedItem)->ClearInnerFocus();
    FocusedItem = -1;
    FocusedItemData = nullptr;
    TCustomDVFormattedData::Deselect(newPartialSelectedItem, redraw);
}

// The rectangle is off while the base class handles the release, and comes back only if an item
// has the focus afterwards.
void TDVControlData::SelectionMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
    HideFocusRect();
    TCustomDVFormattedData::SelectionMouseUp(button, shift, x, y);
    if (FocusedItem >= 0) ShowFocusRect();
}

void TDVControlData::ClearDrawLines() {
    if (DrawLines.Count() > 0) {
        // The rectangle goes with the layout it was drawn from.
        if (focusRectShown_) ToggleFocusRect();
        FocusedItem = -1;
        FocusedItemData = nullptr;
    }
    // Also reached with an empty layout, where the branch above did not run and the flag could
    // still be set.
    focusRectShown_ = false;
    // The drop caret was placed on the layout that goes.
    if (dragCaret_) {
        EraseDragCaret();
        // The caret object stays for the drag in progress but counts as having no position until
        // it is placed on the new layout.
        dragCaret_->Placed = false;
    }
    TCustomDVFormattedData::ClearDrawLines();
}

// Fires the jump in the data that holds the item, which need not be this one. Without a focused
// item, or with an index that no longer fits the item list, nothing happens.
void TDVControlData::ActivateFocusedItem() {
    TCustomDVFormattedData* d = FocusedItemData;
    if (d == nullptr || FocusedItem < 0 || FocusedItem >= d->ItemListCount()) return;
    d->GetItem(FocusedItem)->FireJump(d);
}

// Gives one rectangle for each draw item of the focused item, since an item wrapped over several
// lines has several. ToggleFocusRect invalidates and PaintDocument draws from this same list, so
// the area repainted matches what is drawn. The result is empty without focus or style, or when
// the item's property 5 is off.
std::vector<TRect> TDVControlData::FocusRects() {
    std::vector<TRect> rects;
    TCustomDVFormattedData* d = FocusedItemData;
    TDVStyle* style = GetDVStyle();
    if (d == nullptr || style == nullptr || FocusedItem < 0 || FocusedItem >= d->ItemListCount()) return rects;
    TCustomDVItemInfo* item = d->GetItem(FocusedItem);
    if (!item->GetStyledBoolProperty(5, *style)) return rects;
    // A layout that no longer holds the item draws nothing.
    const int first = d->ItemToFirstDrawItem(FocusedItem);
    if (first < 0) return rects;
    int dox = 0, doy = 0, ox = 0, oy = 0;
    d->GetOrigin(dox, doy);
    GetOrigin(ox, oy);
    // Turns layout coordinates of d into client coordinates of this view. When d is this data
    // itself, the origins and the two shifts cancel out and only the scroll offset is left.
    const int64_t sx = int64_t{dox} - ox - GetHorzScrollOffset();
    const int64_t sy = int64_t{doy} - oy - GetVertScrollOffset() - d->GetVAlignShift() + GetVAlignShift();
    // The draw items of one item follow each other, so the first one with another ItemNo ends the
    // walk.
    for (int i = first; i < d->DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* di = d->DrawLines.Items(i);
        if (di == nullptr || di->ItemNo != FocusedItem) break;
        // One pixel of room on each side: an item at 20, 130 of size 50 x 16, scrolled down by
        // 100, gives 19, 29, 71, 47. The sums are 64-bit and SatCoord brings them back to the
        // range of a coordinate.
        const int64_t l = di->Left + sx - 1, t = di->Top + sy - 1;
        rects.emplace_back(SatCoord(l), SatCoord(t), SatCoord(l + di->Width + 2), SatCoord(t + di->Height + 2));
    }
    return rects;
}

// Flips the flag and asks for a repaint; the drawing itself is done in PaintDocument. With no
// rectangles to show, the flag can be turned off but not on.
void TDVControlData::ToggleFocusRect() {
    const std::vector<TRect> rects = FocusRects();
    if (rects.empty() && !focusRectShown_) return;
    focusRectShown_ = !focusRectShown_;
    for (const TRect& r : rects) InvalidateRect(r);
}

// One step of the Tab walk. It tries the next focusable item, then the form's next control, and at
// last, if the walk began on an item, the document once more from the other end. Returns true when
// an item got the focus, false when the focus went to another control or found no place.
bool TDVControlData::SearchAndMove(bool backwards, bool fromFocused, bool retried) {
    HideFocusRect();
    TCustomDVFormattedData* found = nullptr;
    // Only an item of this data can serve as the starting point; -1 means there is none.
    const int start = FocusedItemData == this ? FocusedItem : -1;
    const int next = FindFocusableItem(start, !backwards, found);
    if (next < 0) SetFocusedSubItem(-1, nullptr);
    else SetFocusedSubItem(next, found != nullptr ? found : this);
    if (FocusedItem >= 0) {
        ShowFocusRect();
        int left = 0, top = 0;
        TCustomDVFormattedData* d = FocusedItemData;
        const int di = d->ItemToFirstDrawItem(FocusedItem);
        if (di >= 0) {
            const TDVDrawLineInfo* p = d->DrawLines.Items(di);
            left = p->Left;
            top = p->Top;
            // ShowRectangle may scroll, and the focus rectangles depend on the scroll offset. So
            // the rectangle is taken off at its old place and put back at the new one.
            HideFocusRect();
            ShowRectangle(left, top, p->Width, p->Height);
            ShowFocusRect();
        }
        return true;
    }
    // Out of the document: the next control of the form in that direction.
    platform::TWinControl* self = ControlWindow();
    if (self != nullptr) {
        if (platform::TForm* form = self->ParentForm(); form != nullptr && form != static_cast<platform::TControl*>(self)) {
            if (form->SelectNext(self, !backwards)) return false;
        }
    }
    // None: once more from the other end, when the walk began on an item.
    if (fromFocused && !retried) return SearchAndMove(backwards, false, true);
    // The retry ends here too, so a document with nothing to focus is searched at most twice.
    return false;
}

// Lets the Tab walk enter the document, or go on from fromControl, a control inserted in it. A
// control on another form is ignored, and without fromControl an item that already has the focus
// keeps it.
void TDVControlData::DoTabNavigation(bool backwards, platform::TWinControl* fromControl) {
    // The state is used up by the call it holds back: this call does nothing more, and the next
    // one navigates again.
    if (HasState(dvfsFocusByMouse)) {
        ClearState(dvfsFocusByMouse);
        return;
    }
    platform::TWinControl* self = ControlWindow();
    if (fromControl != nullptr && self != nullptr && fromControl->ParentForm() != self->ParentForm()) return;
    if (FocusedItem >= 0 && fromControl == nullptr) return;
    if (fromControl != nullptr) {
        const int itemNo = FindControlItemNo(static_cast<const platform::TControl*>(fromControl));
        // The control's own item becomes the focused one first, so that the search in TabKey
        // starts from it and not from an older focus.
        if (itemNo >= 0 && !(FocusedItemData == this && FocusedItem == itemNo)) {
            HideFocusRect();
            TDVStyle* style = GetDVStyle();
            // Property 3 of the item decides whether it takes the focus in full. Otherwise only
            // the two fields are set, as a starting point for the search, and the base class is
            // not told.
            if (style != nullptr && GetItem(itemNo)->GetStyledBoolProperty(3, *style)) SetFocusedSubItem(itemNo, this);
            else {
                FocusedItem = itemNo;
                FocusedItemData = this;
            }
            ShowFocusRect();
        }
    }
    TabKey(backwards);
}

// Whether an item has the focus is read before the search changes it; this is what permits the
// second try from the other end.
void TDVControlData::TabKey(bool backwards) {
    ClearState(dvfsFocusByMouse);
    SearchAndMove(backwards, FocusedItem >= 0, false);
}

// Everything is put together in a bitmap of the clip rectangle's size and copied to the canvas in
// one go, so no half-drawn state shows. The order is back to front: background, draw lines, focus
// rectangles, then the xor drawing and the drop caret.
void TDVControlData::PaintDocument(platform::TCanvas& canvas) {
    if (HasState(dvfsNoPaint)) return;
    // Data inside another document obeys its root as well: while painting is held back there,
    // nothing is painted here.
    if (auto* root = dynamic_cast<TDVControlData*>(GetTopData()); root != nullptr && root != this &&
                                                                  root->HasState(dvfsNoPaint))
        return;
    const TRect clip = canvas.ClipRect();
    if (clip.Width() <= 0 || clip.Height() <= 0) return;
    platform::TBitmap buffer(clip.Width(), clip.Height());
    platform::TCanvas& bc = buffer.Canvas();
    DrawBackground(bc, clip);
    PaintDrawLines(bc, clip, 0, 0, false, false, false, false);
    if (focusRectShown_) {
        for (const TRect& r : FocusRects()) {
            // The buffer starts at the clip's corner, so client coordinates are moved: with a clip
            // from 10, 20, a rectangle at 19, 29 is drawn at 9, 9.
            bc.DrawFocusRect(TRect(r.Left - clip.Left, r.Top - clip.Top, r.Right - clip.Left, r.Bottom - clip.Top));
        }
    }
    PaintXorDrawing(bc, clip, TRect(0, 0, GetAreaWidth(), GetAreaHeight()));
    PaintDragCaret(bc, clip);
    canvas.Draw(clip.Left, clip.Top, buffer);
}

// Calls may nest: the first makes the caret, and each one adds a reference that EndDragCaret has
// to give back.
void TDVControlData::BeginDragCaret() {
    if (!dragCaret_) dragCaret_ = std::make_unique<TDVDragDropCaretInfo>();
    ++dragCaretRefs_;
}

// Earlier calls only lower the count; the one that gives back the last reference erases and frees
// the caret. Without a caret the call does nothing, so the count cannot fall below 0.
void TDVControlData::EndDragCaret() {
    if (!dragCaret_) return;
    if (dragCaretRefs_ > 1) {
        --dragCaretRefs_;
        return;
    }
    dragCaretRefs_ = 0;
    EraseDragCaret();
    dragCaret_.reset();
}

// ---------------------------------------------------------------------------
// TDocViewDVData

TDocViewDVData::TDocViewDVData(TCustomDocView* control) : control_(control) {}

// The clean-up is done here because virtual calls from the base destructor would no longer reach
// this class. The drop source is told first, since a drag may hold it longer than this object
// lives.
TDocViewDVData::~TDocViewDVData() {
    if (dropSource_) dropSource_->ControlDestroyed();
    ClearDrawLines();
    fontCache_.reset();
}

// Read from the view's flags at each call, so a change of the flags takes effect at once in the
// methods that depend on it.
bool TDocViewDVData::IsRoot() { return (control_->Flags() & dvstRoot) != 0; }

platform::TWinControl* TDocViewDVData::ControlWindow() { return control_; }

bool TDocViewDVData::GetWordWrap() { return IsRoot() ? control_->WordWrap() : TDVControlData::GetWordWrap(); }
TDVOptions TDocViewDVData::GetOptions() { return control_->Options(); }
void TDocViewDVData::SetOptions(TDVOptions value) { control_->SetOptions(value); }
uint16_t TDocViewDVData::GetDVFOptions() { return control_->DVFOptions(); }
void TDocViewDVData::SetDVFOptions(uint16_t value) { control_->SetDVFOptions(value); }
uint32_t TDocViewDVData::GetRTFOptions() { return control_->RTFOptions(); }
void TDocViewDVData::SetRTFOptions(uint32_t value) { control_->SetRTFOptions(value); }
uint8_t TDocViewDVData::GetDVFLoadFlags() { return control_->DVFLoadFlags(); }
void TDocViewDVData::SetDVFLoadFlags(uint8_t value) { control_->SetDVFLoadFlags(value); }
int TDocViewDVData::GetDVFTextStylesReadMode() { return control_->DVFTextStylesReadMode(); }
int TDocViewDVData::GetDVFParaStylesReadMode() { return control_->DVFParaStylesReadMode(); }
uint16_t TDocViewDVData::GetStateFlags() { return control_->Flags(); }
void TDocViewDVData::SetStateFlags(uint16_t value) { control_->SetFlags(value); }
int TDocViewDVData::GetMaxLength() { return IsRoot() ? control_->MaxLength() : TDVControlData::GetMaxLength(); }
TDVStyle* TDocViewDVData::GetDVStyle() { return control_->Style(); }
int TDocViewDVData::GetDoInPaletteMode() { return static_cast<int>(control_->DoInPaletteMode()); }
uint8_t TDocViewDVData::GetBiDiMode() { return static_cast<uint8_t>(control_->BiDiMode()); }
TColor TDocViewDVData::GetColor() {
    // The view's own colour comes first. clNone means it has none, and the style's colour is used;
    // without a style the answer is clNone.
    if (control_->Color() != platform::clNone) return control_->Color();
    return control_->Style() != nullptr ? control_->Style()->Color : platform::clNone;
}
const std::u16string* TDocViewDVData::GetDelimiters() { return &control_->Delimiters(); }

bool TDocViewDVData::IsDelimiter(char16_t ch) {
    const std::u16string& d = control_->Delimiters();
    if (d.find(ch) != std::u16string::npos) return true;
    // Unicode text meets the curly quotes as characters, the list holds
    // their Windows-1252 codes.
    char16_t byte = 0;
    // Reached only when the character itself is not in the list. U+2019, for example, becomes 0x92
    // and is a delimiter if the list holds 0x92; a character without a mapping is none.
    switch (ch) {
        case 0x2018: byte = 0x91; break;
        case 0x2019: byte = 0x92; break;
        case 0x201C: byte = 0x93; break;
        case 0x201D: byte = 0x94; break;
        case 0x201E: byte = 0x84; break;
        default: return false;
    }
    return d.find(byte) != std::u16string::npos;
}

TDVRTFReaderProperties* TDocViewDVData::GetRTFReadProperties() { return control_->RTFReadProperties(); }
TDVDocParameters* TDocViewDVData::GetDocParameters() { return control_->DocParameters(); }
// The view as the window control that inserted controls are placed in.
void* TDocViewDVData::GetControl() { return static_cast<platform::TWinControl*>(control_); }
// The result matters to the bitmap animator factory: on false it frees the animator and the
// picture stays still.
bool TDocViewDVData::InsertAnimator(TDVAnimator* animator) {
    if (!IsRoot()) return TDVControlData::InsertAnimator(animator);
    return control_->InsertAnimator(animator);
}

void TDocViewDVData::ResetAnimators() {
    if (!IsRoot()) {
        TDVControlData::ResetAnimators();
        return;
    }
    control_->ResetAnimators();
}

void TDocViewDVData::LiveSpellingRestartAt(TCustomDVData* data, int itemNo) {
    if (!IsRoot()) {
        TDVControlData::LiveSpellingRestartAt(data, itemNo);
        return;
    }
    control_->LiveSpellingRestartAt(data, itemNo);
}

bool TDocViewDVData::GetAnimationMode() {
    // The view's mode is reduced to on or off: every mode but dvaniDisabled counts as on.
    return IsRoot() ? control_->AnimationMode() != TDVAnimationMode::dvaniDisabled : TDVControlData::GetAnimationMode();
}
TDVFStyleMaps* TDocViewDVData::GetDVFStyleMaps() { return TDVControlData::GetDVFStyleMaps(); }
void TDocViewDVData::DoneDVFReading(const TDVFStyleMaps& maps, bool atCaret, bool success) {
    TDVControlData::DoneDVFReading(maps, atCaret, success);
}

// --- Events ---

bool TDocViewDVData::DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) {
    if (!control_->OnSaveItemToFile) return false;
    // The handler answers through this flag. Left true, the item is reported as not handled; set
    // to false, the handler's text is taken as the saved item.
    bool doDefault = true;
    control_->OnSaveItemToFile(control_, format, item, text, doDefault);
    return !doDefault;
}

void TDocViewDVData::DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) {
    // Held back while the view is being destroyed, so the handler does not get a sender that is
    // going away.
    if (control_->OnItemAction && !control_->Destroying()) control_->OnItemAction(control_, action, item, text);
}

bool TDocViewDVData::DoSaveComponentToFile(platform::TDocControl* control, TDVSaveFormat format, std::string& text) {
    // There is no flag here: text left by the handler means that it saved the control, empty text
    // that it did not. Clearing first keeps the caller's old text from counting as an answer.
    text.clear();
    if (!control_->OnSaveComponentToFile) return false;
    control_->OnSaveComponentToFile(control_, control, format, text);
    return !text.empty();
}

void TDocViewDVData::DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* /*item*/,
                                     platform::TDocControl* control) {
    if (IsRoot() && control_->OnControlAction && !control_->Destroying())
        control_->OnControlAction(control_, action, itemNo, control);
}

// The handler fills the pointer and the caller becomes the owner. Null comes back when no handler
// is set or it supplies nothing.
std::unique_ptr<platform::TGraphic> TDocViewDVData::DoDVFPictureNeeded(const std::string& name, const TDVTag& tag) {
    std::unique_ptr<platform::TGraphic> g;
    if (control_->OnDVFPictureNeeded) control_->OnDVFPictureNeeded(control_, name, tag, g);
    return g;
}

std::unique_ptr<platform::TDocControl> TDocViewDVData::DoDVFControlNeeded(const std::string& name, const TDVTag& tag) {
    std::unique_ptr<platform::TDocControl> c;
    if (control_->OnDVFControlNeeded) control_->OnDVFControlNeeded(control_, name, tag, c);
    return c;
}

platform::TCustomImageList* TDocViewDVData::DoDVFImageListNeeded(int32_t tag) {
    platform::TCustomImageList* list = nullptr;
    if (control_->OnDVFImageListNeeded) control_->OnDVFImageListNeeded(control_, tag, list);
    return list;
}

void TDocViewDVData::DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo& info, std::string& location,
                                     bool& doDefault) {
    // Set before the handler runs, so the default saving goes ahead without a handler, or with one
    // that leaves the flag alone.
    doDefault = true;
    if (control_->OnHTMLSaveImage) control_->OnHTMLSaveImage(control_, itemNo, info, location, doDefault);
}

void TDocViewDVData::DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info, std::string& fileName,
                                  bool& doDefault) {
    doDefault = true;
    if (control_->OnSaveImage2) control_->OnSaveImage2(control_, graphic, info, fileName, doDefault);
}

// The handler may replace the item's hint. A negative itemNo or an empty text gives the view's own
// Hint, so clearing the text in the handler does not suppress the hint when the view has one.
std::string TDocViewDVData::DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) {
    std::string text;
    if (itemNo >= 0) {
        text = hint;
        if (control_->OnItemHint) control_->OnItemHint(control_, dynamic_cast<TCustomDVData*>(data), itemNo, text);
    }
    return text.empty() ? control_->Hint() : text;
}

bool TDocViewDVData::HasOnProgress() { return static_cast<bool>(control_->OnProgress); }
void TDocViewDVData::DoProgress(int percent) {
    if (control_->OnProgress) control_->OnProgress(control_, percent);
}

std::string TDocViewDVData::DoSaveRTFExtra(TDVRTFSaveArea area, const void* object, int /*index*/, int /*column*/,
                                           bool /*inStyleSheet*/) {
    std::string code;
    if (control_->OnSaveRTFExtra) control_->OnSaveRTFExtra(control_, area, object, code);
    return code;
}

void TDocViewDVData::DoSaveHTMLExtra(TDVHTMLSaveArea area, bool css, std::string& htmlCode) {
    htmlCode.clear();
    if (control_->OnSaveHTMLExtra) control_->OnSaveHTMLExtra(control_, area, css, htmlCode);
}

void TDocViewDVData::GetParagraphHTMLCode(TCustomDVData* data, int itemNo, bool paraStart, bool css,
                                          std::string& text) {
    text.clear();
    if (control_->OnSaveParaToHTML) control_->OnSaveParaToHTML(control_, data, itemNo, paraStart, css, text);
}

std::string TDocViewDVData::DoURLNeeded(int itemNo) {
    std::string url;
    if (control_->OnURLNeeded) control_->OnURLNeeded(control_, itemNo, url);
    return url;
}

void TDocViewDVData::WriteHyperlink(int jumpNo, TCustomDVData* data, int itemNo, TDVSaveFormat format,
                                    std::string& target, std::string& extra) {
    if (!IsRoot()) {
        TDVControlData::WriteHyperlink(jumpNo, data, itemNo, format, target, extra);
        return;
    }
    // Cleared so that nothing of the caller's old text is written. OnURLNeeded is asked only when
    // OnWriteHyperlink is not set, and extra then stays empty.
    target.clear();
    extra.clear();
    if (control_->OnWriteHyperlink) control_->OnWriteHyperlink(control_, jumpNo, data, itemNo, format, target, extra);
    else target = DoURLNeeded(itemNo);
}

void TDocViewDVData::DoReadHyperlink(const std::string& target, const std::string& extra, TDVLoadFormat format,
                                     int32_t& styleNo, TDVTag& tag) {
    // A bullet read as a link is a hotspot, a picture a hot picture.
    if (styleNo == dvsBullet) styleNo = dvsHotspot;
    else if (styleNo == dvsPicture) styleNo = dvsHotPicture;
    // The handler runs after the change above, so it sees the hotspot style number and not the one
    // that was read.
    if (control_->OnReadHyperlink) control_->OnReadHyperlink(control_, target, extra, format, styleNo, tag);
}

std::unique_ptr<platform::TGraphic> TDocViewDVData::DoImportPicture(const std::string& location) {
    std::unique_ptr<platform::TGraphic> g;
    // The handler can declare the picture invalid through this flag in the view; whatever it
    // supplied is then dropped and the caller gets null. Resetting the flag before and after keeps
    // one import from affecting the next.
    control_->importPictureInvalid_ = false;
    if (control_->OnImportPicture) control_->OnImportPicture(control_, location, g, control_->importPictureInvalid_);
    if (control_->importPictureInvalid_) g.reset();
    control_->importPictureInvalid_ = false;
    return g;
}

void TDocViewDVData::DoAddStyle(TCustomDVInfo* style) {
    if (control_->OnAddStyle) control_->OnAddStyle(control_, style);
}

bool TDocViewDVData::HasOnDVMouseUp() { return static_cast<bool>(control_->OnDVMouseUp); }
bool TDocViewDVData::HasOnDVMouseDown() { return static_cast<bool>(control_->OnDVMouseDown); }
bool TDocViewDVData::HasOnDVRightClick() { return static_cast<bool>(control_->OnDVRightClick); }
bool TDocViewDVData::HasOnJump() { return static_cast<bool>(control_->OnJump); }
bool TDocViewDVData::HasOnDVDblClick() { return static_cast<bool>(control_->OnDVDblClick); }
bool TDocViewDVData::HasOnCheckpointVisible() { return static_cast<bool>(control_->OnCheckpointVisible); }
bool TDocViewDVData::HasOnCopy() { return static_cast<bool>(control_->OnCopy); }
void TDocViewDVData::DoCopy() {
    if (control_->OnCopy) control_->OnCopy(control_);
}
// The base interface passes button and shift as plain integers; they are cast back to the
// toolkit's types for the handler.
void TDocViewDVData::DoDVMouseUp(int button, int shift, int itemNo, int x, int y) {
    if (control_->OnDVMouseUp)
        control_->OnDVMouseUp(control_, static_cast<platform::TMouseButton>(button), static_cast<platform::TShiftState>(shift),
                              itemNo, x, y);
}
void TDocViewDVData::DoDVMouseDown(int button, int shift, int itemNo, int x, int y) {
    if (control_->OnDVMouseDown)
        control_->OnDVMouseDown(control_, static_cast<platform::TMouseButton>(button),
                                static_cast<platform::TShiftState>(shift), itemNo, x, y);
}
void TDocViewDVData::DoDVRightClick(const std::string& clickedWord, int styleNo, int x, int y) {
    if (control_->OnDVRightClick) control_->OnDVRightClick(control_, clickedWord, styleNo, x, y);
}
void TDocViewDVData::DoJump(int32_t jumpNo) {
    if (control_->OnJump && !control_->Destroying()) control_->OnJump(control_, jumpNo);
}
void TDocViewDVData::DoDVMouseMove(int jumpNo) {
    if (control_->OnDVMouseMove && !control_->Destroying()) control_->OnDVMouseMove(control_, jumpNo);
}
void TDocViewDVData::DoDVDblClick(const std::string& clickedWord, int styleNo) {
    if (control_->OnDVDblClick) control_->OnDVDblClick(control_, clickedWord, styleNo);
}
void TDocViewDVData::DoSelect() {
    // A window handle is required as well, so a selection made before the window exists raises no
    // event.
    if (control_->OnSelect && !control_->Destroying() && control_->HandleAllocated()) control_->OnSelect(control_);
}
void TDocViewDVData::DoCheckpointVisible(TDVCPInfo* checkpoint) {
    if (control_->OnCheckpointVisible) control_->OnCheckpointVisible(control_, checkpoint);
}
int16_t TDocViewDVData::GetControlCursor() { return control_->Cursor(); }
TCPEventKind TDocViewDVData::GetCPEventKind() { return control_->CPEventKind(); }
// A press inside the selection may start a drag; without a drop source the
// drag start collapses the selection at the pointer.
bool TDocViewDVData::CanStartDrag() {
    if (!IsRoot()) return TDVControlData::CanStartDrag();
    // A drop source still held belongs to a drag that has not been released, so no second one can
    // start beside it.
    return !control_->Destroying() && (control_->Options() & dvoDisallowDrag) == 0 && !dropSource_;
}
bool TDocViewDVData::IsDragging() {
    if (!IsRoot()) return TDVControlData::IsDragging();
    // The pending state counts too, so the answer is true even before a drop source exists.
    return dropSource_ || HasState(dvfsDragPending) || HasState(dvfsDragOut1) || HasState(dvfsDragOut2);
}
// Makes the source on the first request and hands out the same one until ReleaseDropSource. The
// result is null when dragging is disallowed or the view is being destroyed, unless a source was
// made earlier.
TDVDropSource* TDocViewDVData::GetDropSource() {
    if (!IsRoot()) return TDVControlData::GetDropSource();
    if (!dropSource_ && !control_->Destroying() && (control_->Options() & dvoDisallowDrag) == 0)
        dropSource_ = std::make_shared<TDVDropSource>(control_);
    return dropSource_.get();
}
void TDocViewDVData::ReleaseDropSource() {
    if (!IsRoot()) {
        TDVControlData::ReleaseDropSource();
        return;
    }
    // The drag's data may live on: it renders nothing more from this view.
    if (dropSource_) dropSource_->Detach();
    dropSource_.reset();
}
// Copying is the only effect offered, so a drop does not call for removing the selection here.
int TDocViewDVData::SelectionDragEffects() { return platform::DROPEFFECT_COPY; }
// Runs the drag and returns its effect, or DROPEFFECT_NONE when there is no source or the view is
// being destroyed. An empty result means that the view went away during the drag, and the caller
// must not touch this object any more.
std::optional<int> TDocViewDVData::ExecSelectionDrag() {
    // A reference of its own keeps the source alive even if the view is destroyed inside ExecDrag.
    // After that call only this local may be used until ControlGone has answered.
    std::shared_ptr<TDVDropSource> source = dropSource_;
    if (!source || control_->Destroying()) return platform::DROPEFFECT_NONE;
    // The selection's own scrolling stops; a drag over the view scrolls by
    // the drop side's steps.
    control_->StopScrollTimer();
    platform::TDragRequest request;
    request.Source = control_;
    request.Data = source;
    request.AllowedEffects = SelectionDragEffects();
    const int effect = platform::ExecDrag(request);
    // A view destroyed during the loop told its drop source.
    if (source->ControlGone()) return std::nullopt;
    return effect;
}
// The drag begins from a posted message, so the present mouse handling can return first. When
// nothing can be posted the pending state is cleared, as IsDragging would otherwise stay true.
void TDocViewDVData::PostDragStart() {
    if (!control_->Destroying() && control_->HandleAllocated()) control_->PostMessage(WM_DVDRAGDROP, 0, 0);
    else ClearState(dvfsDragPending);
}
platform::TPoint TDocViewDVData::ClientToScreenPoint(platform::TPoint p) { return control_->ClientToScreen(p); }
platform::TPoint TDocViewDVData::ScreenToClientPoint(platform::TPoint p) { return control_->ScreenToClient(p); }
bool TDocViewDVData::IsControlDestroying() { return control_->Destroying(); }

void TDocViewDVData::ShowHintText(const std::string& hint) {
    if (!IsRoot()) return;
    // The text shown is kept apart from the view's own Hint, which stays the
    // default that an item without a hint of its own shows.
    const std::string previous = shownHint_;
    shownHint_ = hint;
    // A handler takes the place of the built-in hint and is called for repeated texts as well.
    if (control_->OnHint) {
        control_->OnHint(control_, hint);
        return;
    }
    // An empty text is passed on each time. Any other text is passed on only when it differs from
    // the last one, so moving within one item does not activate the same hint again.
    if (hint.empty()) control_->ActivateHint(std::string());
    else if (hint != previous) control_->ActivateHint(hint);
}

void TDocViewDVData::SetControlCursor(int16_t cursor) { control_->SetWidgetCursor(cursor); }

void TDocViewDVData::SetControlFocus() {
    // Nothing is done when the view already has the focus, so no second round of focus changes is
    // started.
    if (control_->CanFocus() && !control_->Focused()) control_->SetFocus();
}

// A handler, if set, takes the place of the last mouse position and its answer counts as known.
// With neither, the result is false and x and y stay as they were.
bool TDocViewDVData::GetPointerPosition(int& x, int& y) {
    if (control_->OnGetPointerPosition) {
        control_->OnGetPointerPosition(control_, x, y);
        return true;
    }
    platform::TPoint p;
    if (!control_->LastMousePos(p)) return false;
    x = p.X;
    y = p.Y;
    return true;
}

void TDocViewDVData::ReleaseChosenData() {
    SetState(dvfsInplaceEditing);
    TDVControlData::ReleaseChosenData();
    ClearState(dvfsInplaceEditing);
}

// A null cell, or a cell without an editor, removes the inplace editor, and the table is then
// passed as null too. The dvfsInplaceEditing state is on only during the change and is cleared
// before an exception goes on to the caller, so it cannot stay behind.
void TDocViewDVData::SetInplaceEditor(TCustomDVFormattedData* cell, TCustomDVItemInfo* table) {
    TDVScroller* editor = cell != nullptr ? cell->GetCellEditor() : nullptr;
    SetState(dvfsInplaceEditing);
    try {
        control_->SetInplaceEditor(editor, editor != nullptr ? table : nullptr);
    } catch (...) {
        ClearState(dvfsInplaceEditing);
        throw;
    }
    ClearState(dvfsInplaceEditing);
}

void TDocViewDVData::DestroyChildEditor() { control_->DestroyChildEditor(); }

// --- Layout slots ---

int TDocViewDVData::GetVAlignShift() {
    // The space left over when the document is shorter than the window: 500 pixels with a document
    // of 300 leave 200, which moves it down by 100 when centred and by 200 at the bottom. A taller
    // document is not moved, so its top can still be reached.
    const int64_t gap = int64_t{control_->ClientHeight()} - DocumentHeight;
    switch (control_->VAlign()) {
        case platform::TTextLayout::tlCenter: return gap > 0 ? static_cast<int>(gap / 2) : 0;
        case platform::TTextLayout::tlBottom: return gap > 0 ? static_cast<int>(gap) : 0;
        default: return 0;
    }
}

void TDocViewDVData::GetOrigin(int& x, int& y) {
    x = 0;
    y = GetVAlignShift();
}

int TDocViewDVData::GetHScrollMax() { return control_->HScrollMax(); }
int TDocViewDVData::GetVScrollMax() { return control_->VScrollMax(); }
int TDocViewDVData::GetLeftMargin() { return control_->LeftMargin(); }
int TDocViewDVData::GetRightMargin() { return control_->RightMargin(); }
int TDocViewDVData::GetTopMargin() { return control_->TopMargin(); }
int TDocViewDVData::GetBottomMargin() { return control_->BottomMargin(); }
int TDocViewDVData::GetMinTextWidth() { return control_->MinTextWidth(); }
int TDocViewDVData::GetMaxTextWidth() { return control_->MaxTextWidth(); }
int TDocViewDVData::GetAreaWidth() { return control_->ClientWidth(); }
int TDocViewDVData::GetAreaHeight() { return control_->ClientHeight(); }

// The height goes to the scroll bar in steps, rounded up so that a last partial step can be
// reached: 1005 pixels with a step of 10 make 101. Negative sizes count as 0, and the step is at
// least 1 because it divides.
void TDocViewDVData::SetDocumentSize(int width, int height) {
    const int step = std::max(1, control_->VSmallStep());
    const int64_t h = std::max(0, height);
    const int64_t units = h / step + (h % step != 0 ? 1 : 0);
    control_->UpdateScrollBars(std::max(0, width), static_cast<int>(units), true, true);
}

// Chooses a step that keeps the document within 32000 scroll units. A step above 10 returns to 10
// once the height allows it: 200000 pixels at step 32 go back to 10, which makes 20000 units.
void TDocViewDVData::UpdateVScrollBar() {
    if (!control_->VScrollVisible()) return;
    const int64_t h = std::max(0, DocumentHeight);
    const int step = std::max(1, control_->VSmallStep());
    int unit = step;
    // For 1000000 pixels and a step of 10, the first guess is 1000000 / 32000 = 31. That still
    // gives 32258 units, so the step becomes 32, which gives 31250.
    if (h / step > 32000) {
        unit = static_cast<int>(h / 32000);
        if (unit < 1) unit = 1;
        if (h / unit > 32000) ++unit;
    } else if (step > 10 && h / 10 <= 32000) {
        unit = 10;
    }
    // The qualified call runs the scroller's own version even if the view overrides it.
    if (unit != step) control_->TDVScroller::SetVSmallStep(unit);
}

int TDocViewDVData::GetHorzScrollOffset() { return control_->HPos(); }
int TDocViewDVData::GetVertScrollOffset() {
    // VPos counts steps: position 12 with a step of 10 is 120 pixels. The alignment shift is taken
    // off, so an unscrolled document moved down by 100 reports -100, and subtracting the offset
    // from a line's Top adds those 100 pixels.
    return SatCoord(int64_t{control_->VPos()} * control_->VSmallStep() - GetVAlignShift());
}
void TDocViewDVData::ScrollToY(int y) {
    // While dvfsNoScroll is set, a request is dropped and not kept for later; ScrollToX does the
    // same.
    if (HasState(dvfsNoScroll)) return;
    control_->ScrollToPixel(y, true);
}
void TDocViewDVData::ScrollToX(int x) {
    if (HasState(dvfsNoScroll)) return;
    control_->SetHPos(x);
}
int TDocViewDVData::GetVSmallStep() { return control_->VSmallStep(); }
TDVBackground* TDocViewDVData::GetBackground() { return &control_->Background(); }
platform::TCanvas* TDocViewDVData::GetCanvas() { return control_->GetFormatCanvas(); }
platform::TCanvas* TDocViewDVData::GetFormatCanvasFor(platform::TCanvas* canvas) {
    return canvas != nullptr ? canvas : control_->GetFormatCanvas();
}

void TDocViewDVData::InvalidateRect(const TRect& r) {
    if (!control_->Destroying()) control_->InvalidateRect(r);
}

bool TDocViewDVData::HasFocusInChain() { return control_->HasFocusInChain(); }
bool TDocViewDVData::HasControlWindow() { return control_->HandleAllocated() && !control_->Destroying(); }
void TDocViewDVData::Invalidate() { control_->Invalidate(); }
void TDocViewDVData::Refresh() {
    if (!control_->Destroying()) control_->Refresh();
}
void TDocViewDVData::Update() { control_->Update(); }

void TDocViewDVData::Clear() {
    // Nothing may read or step the items about to go.
    control_->FinishLiveSpelling();
    control_->DetachAnimators();
    if (control_->AnimationMode() == TDVAnimationMode::dvaniOnFormat) control_->StopAnimation();
    TDVControlData::Clear();
}

// --- Font cache ---

void TDocViewDVData::CreateFontInfoCache(platform::TCanvas* canvas) {
    TDVStyle* style = GetDVStyle();
    const bool flag = (GetStateFlags() & kStateSpecialDrawing) != 0;
    // A cache made for the same canvas, style and flag is used again, which spares each pass from
    // building a new one.
    if (fontCache_ && fontCache_->Canvas == canvas && fontCache_->Style == style && fontCache_->StateFlag == flag)
        return;
    // This platform counts as the NT family: fast formatting alone chooses the fast kind.
    platform::TCanvas* own = control_->GetFormatCanvas();
    if (GetOptions() & dvoFastFormatting)
        fontCache_ = std::make_unique<TDVFontInfoCacheFast>(this, canvas, own, style, flag);
    else
        fontCache_ = std::make_unique<TDVFontInfoCacheLowResource>(this, canvas, own, style, flag);
}

void TDocViewDVData::ReleaseFontInfoCache(TDVFontInfoCache*& cache) {
    // The cache is kept for the next pass; the caller forgets it.
    cache = nullptr;
}

TDVFontInfoCache* TDocViewDVData::GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData*) {
    // Made on first use. An existing cache is returned whatever canvas is passed, as the
    // comparison is made only in CreateFontInfoCache; a pass on another canvas has to call that
    // first.
    if (!fontCache_) CreateFontInfoCache(canvas);
    return fontCache_.get();
}

}  // namespace richtext
