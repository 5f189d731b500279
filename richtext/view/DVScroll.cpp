/*
 * Turns bar, key and wheel input into moves of one scroll position per axis. Bar and key codes
 * become a target position, the wheel computes its own, and both end in SetVPos or SetHPos, where
 * MoveAxis bounds the position and shifts pixels and child controls before the scrolled event
 * fires. UpdateScrollBars sets the ranges and needs an existing window. The control also owns its
 * in-place editor, keeps given-up editors alive until a posted message frees them, and forwards
 * drops to a target that exists only between registering and revoking.
 */
#include "richtext/view/DVScroll.h"

#include <algorithm>
#include <climits>

#include "platform/ui/Forms.h"
#include "richtext/view/DVDragDrop.h"

namespace richtext {

using platform::TScrollBarKind;
using platform::TScrollCode;

namespace {

// Positions are computed in 64 bits and narrowed here, so an oversized result sticks at the int
// limit instead of wrapping to the other sign.
int ClampInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// A wanted top or left moved by d, kept inside what a tag holds.
intptr_t SatAdd(intptr_t v, int64_t d) {
    // The bounds are the narrower of the two types, so a 32-bit intptr_t is respected too.
    const int64_t lo = static_cast<int64_t>(INTPTR_MIN < INT64_MIN ? INT64_MIN : INTPTR_MIN);
    const int64_t hi = static_cast<int64_t>(INTPTR_MAX > INT64_MAX ? INT64_MAX : INTPTR_MAX);
    const int64_t a = static_cast<int64_t>(v);
    // The test subtracts from the limit because a + d itself could overflow. With a 32-bit tag, a
    // = 2147483600 and d = 100 give hi - d = 2147483547, which is below a, so the result is hi.
    if (d > 0 && a > hi - d) return static_cast<intptr_t>(hi);
    if (d < 0 && a < lo - d) return static_cast<intptr_t>(lo);
    return static_cast<intptr_t>(a + d);
}

}  // namespace

// The comparison is made at full width before the cast, so a wanted top beyond int is bounded, not
// cut off: 25000 gives 10000.
int GetClampedControlTop(intptr_t wantedTop) {
    if (wantedTop < -kDVChildTopLimit) return -kDVChildTopLimit;
    if (wantedTop > kDVChildTopLimit) return kDVChildTopLimit;
    return static_cast<int>(wantedTop);
}

// The Tag is read and never changed here, so a child far outside the window returns to its exact
// place: Tag 15000 shows as Top 10000, and after a move by -9000 both are 6000.
void UpdateControlTop(platform::TControl& control) {
    control.SetTop(GetClampedControlTop(control.Tag()));
}

TDVScroller::TDVScroller(platform::TWinControl* parent) : platform::TScrollingControl(parent) {
    SetTabStop(true);
}

// The token goes first, so release messages dropped from now on no longer call back into this
// object; released_ frees those editors itself. destroying_ is set before the editor dies, so
// focus coming back here is not passed on to it. The handle is destroyed while the members of this
// class still exist.
TDVScroller::~TDVScroller() {
    alive_.reset();
    destroying_ = true;
    dropTarget_.reset();
    editor_.reset();
    DestroyHandle();
}

// ---------------------------------------------------------------------------
// The window

void TDVScroller::CreateWnd() {
    // Window parameters: the border, the bar side; the keep-bar flag is cleared.
    keepVScrollBar_ = false;
    SetLeftScrollBar(biDiMode_ == TDVBiDiMode::dvbdRightToLeft);
    platform::TScrollingControl::CreateWnd();
    // The step divides in VPage, ScrollToPixel and LayoutOnCreate, so it must be at least 1 before
    // any of them runs.
    vSmallStep_ = std::max(1, GetDefaultVSmallStep());
    ResetPositionsOnCreate();
    // ApplyFrame reads the flag that OpenTheme sets, so the theme comes first.
    OpenTheme();
    ApplyFrame();
    LayoutOnCreate();
}

void TDVScroller::DestroyWnd() {
    platform::TScrollingControl::DestroyWnd();
    CloseTheme();
}

void TDVScroller::ResetPositionsOnCreate() {
    hPos_ = 0;
    vPos_ = 0;
}

void TDVScroller::LayoutOnCreate() {
    // The document is taken to be exactly as large as the client area, which leaves nothing to
    // scroll until a real size is given.
    UpdateScrollBars(ClientWidth(), ClientHeight() / vSmallStep_, true, true);
}

void TDVScroller::OpenTheme() {
    themeOpen_ = useXPThemes_ && platform::StyledFramesAvailable();
}

void TDVScroller::CloseTheme() { themeOpen_ = false; }

void TDVScroller::ReopenTheme() {
    CloseTheme();
    OpenTheme();
    ApplyFrame();
    Invalidate();
}

void TDVScroller::ApplyFrame() {
    using platform::TScrollFrame;
    // No border wins over the theme; the themed frame only replaces the client edge.
    if (borderStyle_ == TBorderStyle::bsNone) SetFrame(TScrollFrame::sfNone);
    else SetFrame(themeOpen_ ? TScrollFrame::sfStyled : TScrollFrame::sfClientEdge);
}

void TDVScroller::StyleChanged() {
    // Without a window there is nothing to refresh: CreateWnd opens the theme and sets the frame
    // itself.
    if (!HandleAllocated()) return;
    ReopenTheme();
}

void TDVScroller::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    RecreateWnd();
}

// CreateWnd is the only place here that applies the bar side, hence the new window. By default a
// window made there starts at position 0, with the keep-bar flag cleared.
void TDVScroller::SetBiDiMode(TDVBiDiMode mode) {
    if (mode == biDiMode_) return;
    biDiMode_ = mode;
    RecreateWnd();
}

void TDVScroller::SetUseXPThemes(bool use) {
    if (use == useXPThemes_) return;
    useXPThemes_ = use;
    if (!HandleAllocated()) return;
    ReopenTheme();
}

void TDVScroller::SetDoInPaletteMode(TDVPaletteAction action) {
    if (action == doInPaletteMode_) return;
    doInPaletteMode_ = action;
    UpdatePalette();
}

// ---------------------------------------------------------------------------
// Bars and positions

int TDVScroller::VPage() const { return ClientHeight() / vSmallStep_; }

void TDVScroller::SetLineStep(int step) {
    lineStep_ = std::max(step, 1);
    platform::TScrollingControl::SetLineStep(TScrollBarKind::sbVertical, lineStep_);
    // The horizontal axis counts pixels, so the step is converted: 3 units of 10 pixels make 30.
    platform::TScrollingControl::SetLineStep(TScrollBarKind::sbHorizontal, ClampInt(int64_t{lineStep_} * vSmallStep_));
}

// Position and range are not rescaled. They stay counts of units, so position 5 means pixel 50 at
// step 10 and pixel 100 at step 20.
void TDVScroller::SetVSmallStep(int step) {
    if (step < 1) return;
    vSmallStep_ = step;
}

void TDVScroller::UpdateScrollBars(int xSize, int ySize, bool keepVBar, bool updateH) {
    // Showing or hiding a bar can resize the client area and lead back here; the flag stops that
    // nested call.
    if (!HandleAllocated() || updatingBars_) return;
    updatingBars_ = true;
    if (updateH) {
        hScrollMax_ = xSize;
        const int page = ClientWidth();
        if (hScrollVisible_) {
            // The lower bound is applied last, so a document narrower than the page ends at 0:
            // width 300 with page 500 gives -200, then 0. The position the bar answers is the one
            // kept.
            hPos_ = ClampInt(std::max<int64_t>(0, std::min<int64_t>(hPos_, int64_t{xSize} - page)));
            hPos_ = ClampInt(SetScrollBar(TScrollBarKind::sbHorizontal, xSize, page, hPos_, false));
        } else {
            HideScrollBar(TScrollBarKind::sbHorizontal);
        }
    }
    vScrollMax_ = ySize;
    // Read only after the horizontal bar is settled, since that bar can change the client height.
    const int page = VPage();
    vPos_ = ClampInt(std::max<int64_t>(0, std::min<int64_t>(vPos_, int64_t{ySize} - page)));
    if (vScrollVisible_) {
        vPos_ = ClampInt(SetScrollBar(TScrollBarKind::sbVertical, ySize, page, vPos_, keepVBar && keepVScrollBar_));
    } else {
        HideScrollBar(TScrollBarKind::sbVertical);
    }
    // Cleared before OnResize, so a handler may update the bars again.
    updatingBars_ = false;
    if (OnResize) OnResize(this);
}

void TDVScroller::SetVScrollVisible(bool visible) {
    const bool was = vScrollVisible_;
    vScrollVisible_ = visible;
    if (!HandleAllocated()) return;
    if (loading_) {
        UpdateScrollBars(hScrollMax_, vScrollMax_, true, true);
        return;
    }
    // The ranges are first laid out without keeping the bar. Only a bar that was off and is now
    // on, with the keep flag set, gets the second pass and is shown explicitly.
    UpdateScrollBars(hScrollMax_, vScrollMax_, false, true);
    if (visible && !was && keepVScrollBar_) {
        UpdateScrollBars(hScrollMax_, vScrollMax_, true, true);
        ShowScrollBar(TScrollBarKind::sbVertical);
    }
}

void TDVScroller::SetHScrollVisible(bool visible) {
    hScrollVisible_ = visible;
    UpdateScrollBars(hScrollMax_, vScrollMax_, false, true);
}

// The scrolled event fires only when the position really changed, so setting the current position
// again is silent.
void TDVScroller::SetVPos(int pos, bool redraw) {
    if (!HandleAllocated()) return;
    if (MoveAxis(TScrollBarKind::sbVertical, pos, redraw)) DoVScrolled();
}

void TDVScroller::SetHPos(int pos) {
    if (!HandleAllocated()) return;
    if (MoveAxis(TScrollBarKind::sbHorizontal, pos, true)) DoHScrolled();
}

bool TDVScroller::MoveAxis(TScrollBarKind kind, int pos, bool redraw) {
    const bool vertical = kind == TScrollBarKind::sbVertical;
    int& at = vertical ? vPos_ : hPos_;
    const int old = at;
    if (vertical ? vScrollVisible_ : hScrollVisible_) {
        at = ClampInt(SetScrollPos(kind, pos));
    } else {
        // With the bar hidden the range is enforced here: a maximum of 100 with a page of 30
        // allows at most 70, so 90 becomes 70.
        const int64_t last = vertical ? int64_t{vScrollMax_} - VPage() : int64_t{hScrollMax_} - ClientWidth();
        at = ClampInt(std::max<int64_t>(0, std::min<int64_t>(pos, last)));
    }
    if (at == old) return false;
    // The position member already holds the new value here, but neither pixels nor children have
    // moved yet. An override that reads VPos or HPos sees the target.
    BeforeScroll();
    // Pixels the picture moves: a vertical unit is VSmallStep pixels.
    const int64_t by = (int64_t{old} - at) * (vertical ? vSmallStep_ : 1);
    // The picture moves against the position: going from 5 to 8 at step 10 gives dy = -30, so the
    // content rises.
    const int64_t dx = vertical ? 0 : by, dy = vertical ? by : 0;
    if (redraw) {
        const int64_t extent = vertical ? ClientHeight() : ClientWidth();
        if (fullRedraw_ || by <= -extent || by >= extent) {
            // Nothing of the old picture stays in view (or the background is
            // fixed to the window): paint it all again.
            ScrollChildren(dx, dy);
            InvalidateClient();
        } else {
            // The casts lose nothing, because by is smaller than the client extent in this branch.
            ScrollClient(static_cast<int>(dx), static_cast<int>(dy));
            ScrollChildren(dx, dy);
        }
        UpdateClient();
    } else {
        // Children follow the document even without a redraw; the pixels are left as they are.
        ScrollChildren(dx, dy);
    }
    return true;
}

// The division drops the rest, so pixel 57 at step 10 goes to unit 5.
void TDVScroller::ScrollToPixel(int y, bool redraw) { SetVPos(y / vSmallStep_, redraw); }

void TDVScroller::DoVScrolled() {
    if (OnVScrolled) OnVScrolled(this);
}

void TDVScroller::DoHScrolled() {
    if (OnHScrolled) OnHScrolled(this);
}

void TDVScroller::ScrollChildren(int64_t dx, int64_t dy) {
    if (dx == 0 && dy == 0) return;
    // A copy: moving a control may make a handler add or remove children.
    const std::vector<platform::TControl*> children = Controls();
    for (platform::TControl* c : children) {
        if (dy != 0) {
            // The step is added to the unbounded wanted top, and Top is then derived from it.
            // Adding to Top directly would lose distance at the limit.
            c->SetTag(SatAdd(c->Tag(), dy));
            UpdateControlTop(*c);
        }
        // Left has no wanted value behind it and moves directly. Top is read again here, so it
        // already includes the vertical move.
        if (dx != 0) c->SetBounds(ClampInt(c->Left() + dx), c->Top(), c->Width(), c->Height());
    }
}

bool TDVScroller::ScrollTarget(TScrollCode code, int64_t pos, int64_t at, int64_t line, int64_t page, int64_t max,
                               int64_t& to) {
    // A code not handled below leaves the target at the current position, which MoveAxis treats as
    // no move. Targets are not bounded here; scBottom aims at max, beyond the last full page, and
    // relies on MoveAxis to pull it back.
    to = at;
    switch (code) {
    case TScrollCode::scLineUp: to = at - line; break;
    case TScrollCode::scLineDown: to = at + line; break;
    case TScrollCode::scPageUp: to = at - page; break;
    case TScrollCode::scPageDown: to = at + page; break;
    case TScrollCode::scPosition: to = pos; break;
    case TScrollCode::scTrack:
        if (!Tracking()) return false;
        to = pos;
        break;
    case TScrollCode::scTop: to = 0; break;
    case TScrollCode::scBottom: to = max; break;
    }
    return true;
}

void TDVScroller::VScroll(TScrollCode code, int64_t pos) {
    int64_t to = 0;
    if (ScrollTarget(code, pos, vPos_, lineStep_, VPage(), vScrollMax_, to)) ScrollToVPos(ClampInt(to));
}

void TDVScroller::HScroll(TScrollCode code, int64_t pos) {
    int64_t to = 0;
    // A horizontal line is as many pixels as a vertical one: small step 10 and line step 3 give
    // 30.
    if (ScrollTarget(code, pos, hPos_, int64_t{vSmallStep_} * lineStep_, ClientWidth(), hScrollMax_, to))
        SetHPos(ClampInt(to));
}

void TDVScroller::ScrollBarAction(TScrollBarKind kind, TScrollCode code, int64_t pos) {
    if (kind == TScrollBarKind::sbVertical) VScroll(code, pos);
    else HScroll(code, pos);
}

void TDVScroller::KeyDown(uint16_t& key, platform::TShiftState shift) {
    // The base class runs first and gets key by reference, so the switch acts on whatever value it
    // leaves there.
    platform::TScrollingControl::KeyDown(key, shift);
    if (!keyboardScrolling_) return;
    switch (key) {
    // These codes do not use the position argument, so 0 is only a filler.
    case platform::VK_PRIOR: VScroll(TScrollCode::scPageUp, 0); break;
    case platform::VK_NEXT: VScroll(TScrollCode::scPageDown, 0); break;
    case platform::VK_HOME: VScroll(TScrollCode::scTop, 0); break;
    case platform::VK_END: VScroll(TScrollCode::scBottom, 0); break;
    case platform::VK_UP: VScroll(TScrollCode::scLineUp, 0); break;
    case platform::VK_DOWN: VScroll(TScrollCode::scLineDown, 0); break;
    case platform::VK_LEFT: HScroll(TScrollCode::scLineUp, 0); break;
    case platform::VK_RIGHT: HScroll(TScrollCode::scLineDown, 0); break;
    default: break;
    }
}

bool TDVScroller::MouseWheel(platform::TShiftState shift, int delta, int x, int y) {
    if (platform::TScrollingControl::MouseWheel(shift, delta, x, y)) return true;
    if (wheelStep_ == 0) return false;
    // Whole notches scroll; what is left of a fine wheel's turn waits for more.
    const int64_t total = int64_t{wheelRest_} + delta;
    // Division truncates towards zero and the remainder keeps the sign, so both directions add up
    // alike. If a notch is 120, a rest of 80 plus a delta of 50 gives one notch and leaves 10.
    const int64_t notches = total / platform::kWheelDelta;
    wheelRest_ = static_cast<int>(total % platform::kWheelDelta);
    // A partial notch counts as handled although nothing moves yet.
    if (notches == 0) return true;
    const int lines = platform::WheelScrollLines();
    int64_t units;
    if (lines >= 0) {
        // round(WheelStep * lines / 3): a third never ties.
        const int64_t p = int64_t{wheelStep_} * lines;
        // Adding 1 before dividing rounds to the nearest whole: a product of 2 gives 1, 4 gives 1
        // and 6 gives 2. Negative products are mirrored, so a negative wheel step reverses the
        // direction evenly.
        units = p >= 0 ? (p + 1) / 3 : -((-p + 1) / 3);
    } else {
        // A negative line count selects a page per notch.
        units = VPage();
    }
    // Positive deltas turn the wheel away from the user: up.
    const int64_t move = std::clamp<int64_t>(-notches * units, INT_MIN, INT_MAX);
    ScrollToVPos(ClampInt(int64_t{vPos_} + move));
    return true;
}

// ---------------------------------------------------------------------------
// Focus and the in-place editor

bool TDVScroller::DestroyingChain() const {
    // The walk starts at this control and climbs through all parents, passing over those that are
    // not scrollers, so a nested editor also notices an outer control being destroyed.
    for (const platform::TControl* c = this; c; c = c->Parent()) {
        if (const auto* s = dynamic_cast<const TDVScroller*>(c); s && s->destroying_) return true;
    }
    return false;
}

void TDVScroller::FocusEntered() {
    if (DestroyingChain() || !editor_) return;
    // Focus is handed down one level; a nested editor with an editor of its own does the same when
    // focus reaches it.
    editor_->SetFocus();
}

void TDVScroller::SetInplaceEditor(TDVScroller* editor, TCustomDVItemInfo* item) {
    if (editor != nullptr && editor == editor_.get()) return;
    if (editor_) {
        // The hook runs while the old editor and its item are still set, so it can use both. The
        // item pointer is cleared only after the editor is gone.
        InplaceEditorClosing(*editor_, editedItem_, destroying_);
        editor_.reset();
        editedItem_ = nullptr;
    }
    if (!editor) return;
    editor_.reset(editor);
    editedItem_ = item;
    // ScrollChildren derives Top from the Tag, so the editor must be placed before this call; its
    // current Top becomes the wanted one.
    editor->SetTag(editor->Top());
}

// Frees a given-up editor when its message is handled (or dropped with the
// queue), unless the control that kept it is gone: it freed it itself.
class TDVReleasedEditor : public platform::TMessagePayload {
public:
    TDVReleasedEditor(std::weak_ptr<TDVScroller*> owner, TDVScroller* editor) : owner_(std::move(owner)), editor_(editor) {}
    ~TDVReleasedEditor() override {
        // Working from the destructor covers handled and discarded messages alike. The lock fails
        // once the owner has reset its token, and then the editor pointer is not used.
        if (std::shared_ptr<TDVScroller*> owner = owner_.lock()) (*owner)->FreeReleased(editor_);
    }

private:
    std::weak_ptr<TDVScroller*> owner_;
    TDVScroller* editor_;
};

namespace {
// A private message whose payload does the work.
constexpr uint32_t kReleaseEditorMessage = 0x0400 + 17;
}  // namespace

void TDVScroller::ReleaseChildEditorLater() {
    if (!editor_) return;
    editedItem_ = nullptr;
    // The raw pointer is taken before the move, which leaves editor_ empty. From then on
    // GetChildEditor answers null, while the object lives on in released_ for any of its handlers
    // still running. InplaceEditorClosing is not called on this path.
    TDVScroller* editor = editor_.get();
    editor->SetVisible(false);
    released_.push_back(std::move(editor_));
    PostMessage(kReleaseEditorMessage, std::make_unique<TDVReleasedEditor>(alive_, editor));
}

void TDVScroller::FreeReleased(TDVScroller* editor) {
    auto it = std::find_if(released_.begin(), released_.end(), [editor](const auto& p) { return p.get() == editor; });
    if (it == released_.end()) return;
    // The editor is taken out of the list first and destroyed on return, so its destructor runs
    // when released_ no longer contains it. An editor not in the list is ignored.
    std::unique_ptr<TDVScroller> gone = std::move(*it);
    released_.erase(it);
}

bool TDVScroller::HasFocusInChain() const {
    if (Focused()) return true;
    // Each editor asks its own editor in turn, so the search ends at the innermost one.
    return editor_ && editor_->HasFocusInChain();
}

void TDVScroller::MakeActiveControl() {
    if (!CanFocus()) return;
    if (platform::TForm* form = ParentForm(); form && form != static_cast<platform::TControl*>(this))
        form->SetActiveControl(this);
}

// ---------------------------------------------------------------------------
// Drag and drop hooks

void TDVScroller::RegisterDropTarget() {
    // A repeated call keeps the existing target.
    if (!dropTarget_) dropTarget_ = std::make_unique<TDVDropTarget>(*this);
    SetAcceptDrops(true);
}

void TDVScroller::RevokeDropTarget() {
    // Drops are switched off before the target is freed; the forwarding methods below refuse or
    // ignore events once it is gone.
    SetAcceptDrops(false);
    dropTarget_.reset();
}

int TDVScroller::DragEnter(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects) {
    return dropTarget_ ? dropTarget_->DragEnter(data, keyState, x, y, allowedEffects) : platform::DROPEFFECT_NONE;
}

int TDVScroller::DragOver(int keyState, int x, int y, int allowedEffects) {
    return dropTarget_ ? dropTarget_->DragOver(keyState, x, y, allowedEffects) : platform::DROPEFFECT_NONE;
}

void TDVScroller::DragLeave() {
    if (dropTarget_) dropTarget_->DragLeave();
}

int TDVScroller::Drop(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects) {
    return dropTarget_ ? dropTarget_->Drop(data, keyState, x, y, allowedEffects) : platform::DROPEFFECT_NONE;
}

bool TDVScroller::OleCanAcceptFormat(platform::TClipboardFormat) { return false; }
bool TDVScroller::OleDragStartedHere(const platform::TDataObject&) { return false; }
void TDVScroller::OleDragEnter(const platform::TDataObject&, int, int, int, int, int& effect) {
    effect = platform::DROPEFFECT_NONE;
}
bool TDVScroller::OleCanDropAtPos(int, int) { return false; }
// Leaves effect as the caller passed it, unlike OleDragEnter, which refuses by default.
void TDVScroller::OleDragOver(int, int, int, int, int&) {}
void TDVScroller::OleDragLeave() {}
int TDVScroller::OleDrop(const platform::TDataObject&, bool, int, int, int, int, int) {
    return platform::DROPEFFECT_NONE;
}
int TDVScroller::OleGiveFeedback(int) { return 0; }
int TDVScroller::OleQueryContinueDrag(bool, int) { return 0; }

}  // namespace richtext
