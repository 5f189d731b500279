// A custom control with scroll bars: its client area (the viewport) paints
// through a canvas, each axis has a bar of its own (range, page, position;
// shown, hidden or shown disabled), the viewport's pixels can be moved, and
// the user's actions on the bars come back as scroll codes. The control never
// moves its content by itself: whoever derives from it keeps the positions
// and sets the bars.
//
// The "window" of the control exists from HandleNeeded() (or the first time
// it is shown) until it is destroyed; CreateWnd/DestroyWnd are the hooks
// around that, and RecreateWnd runs them again after a change of the window
// parameters (frame, bar side).
#pragma once

#include <cstdint>

#include "platform/ui/ExtCtrls.h"

namespace platform {

struct TScrollingControlPrivate;
class TScrollAreaWidget;

enum class TScrollBarKind { sbHorizontal, sbVertical };

// What the user did with a bar.
enum class TScrollCode {
    scLineUp,    // arrow up / left
    scLineDown,  // arrow down / right
    scPageUp,    // click in the trough above / left of the thumb
    scPageDown,
    scPosition,  // thumb released at Pos
    scTrack,     // thumb dragged to Pos (only while tracking is on)
    scTop,
    scBottom
};

// The frame around the viewport.
enum class TScrollFrame {
    sfNone,       // no frame
    sfStyled,     // the style's own frame of an edit field, sunken
    sfClientEdge  // a plain sunken panel two pixels wide
};

// One bar as the screen shows it. The bar's values run 0 .. Max, where Max
// is the document size less the page (0 when everything fits).
struct TScrollBarState {
    bool Shown = false;
    bool Enabled = false;
    int Max = 0;
    int Page = 0;
    int Position = 0;
    bool Tracking = true;
};

// True when the style can draw the themed frame of an edit field (always
// here: the toolkit's styles all can).
bool StyledFramesAvailable();

// Lines the system scrolls per wheel notch (a negative value asks for a page).
int WheelScrollLines();
// Sets the lines per notch this application uses in place of the system's
// (a negative value scrolls by pages).
void SetWheelScrollLines(int lines);

// One notch of a mouse wheel in the toolkit's units.
constexpr int kWheelDelta = 120;

class TScrollingControl : public TCustomControl {
public:
    explicit TScrollingControl(TWinControl* parent);
    ~TScrollingControl() override;

    // --- The window ---
    bool HandleAllocated() const { return handleAllocated_; }
    // Creates the window when it does not exist yet.
    void HandleNeeded();
    // Destroys the window and creates it again (nothing when none exists).
    void RecreateWnd();

    // --- Bars ---
    // Sets a bar from a document size in units, the page in units and a
    // position; answers the position the bar took (clamped to
    // 0 .. size - page). When the document fits, the bar is hidden, or shown
    // disabled with keepDisabled.
    int64_t SetScrollBar(TScrollBarKind kind, int64_t size, int page, int64_t pos, bool keepDisabled);
    // Hides the bar and sets it to 0.
    void HideScrollBar(TScrollBarKind kind);
    // Shows the bar (enabled or not as its range says), as after a hide.
    void ShowScrollBar(TScrollBarKind kind);
    // Moves the bar's thumb; answers where it went (the bar's clamping).
    int64_t SetScrollPos(TScrollBarKind kind, int64_t pos);
    int64_t ScrollPos(TScrollBarKind kind) const;
    TScrollBarState ScrollBarState(TScrollBarKind kind) const;
    // Units a bar's arrow moves (cosmetic: scroll codes report the action only).
    void SetLineStep(TScrollBarKind kind, int step);
    // Thumb drags report scTrack while dragging only with tracking on.
    void SetTracking(bool tracking);
    bool Tracking() const;

    // Runs a bar's action as the user's click on it does (tests, keyboard).
    void TriggerScrollAction(TScrollBarKind kind, TScrollCode code);
    // Drags the thumb to pos and, with release, lets it go, as the mouse does.
    void DragThumb(TScrollBarKind kind, int pos, bool release);

    // --- Viewport ---
    // Moves the viewport's pixels by dx, dy; the strip uncovered is painted
    // again. Child controls stay where they are.
    virtual void ScrollClient(int dx, int dy);
    // Marks the whole viewport for painting.
    virtual void InvalidateClient();
    // Paints what is waiting to be painted now.
    void UpdateClient();

    // --- Window parameters ---
    TScrollFrame Frame() const { return frame_; }
    void SetFrame(TScrollFrame frame);
    // The vertical bar on the left (right-to-left windows); the viewport and
    // the horizontal bar keep left-to-right.
    bool LeftScrollBar() const { return leftScrollBar_; }
    void SetLeftScrollBar(bool left);

    // Pixels of the frame on each side.
    int FrameWidth() const;
    // Where the viewport and a bar lie in the control (an empty rectangle for
    // a hidden bar).
    TRect ClientBounds() const;
    TRect ScrollBarBounds(TScrollBarKind kind) const;

    // What the viewport shows now, as a bitmap of the client size.
    TBitmap ClientSnapshot() const;

protected:
    // The user acted on a bar; pos is the thumb's position for scTrack and
    // scPosition (the bar's full value), else the bar's current position.
    virtual void ScrollBarAction(TScrollBarKind kind, TScrollCode code, int64_t pos);
    // The style of the application changed (frames should be set again).
    virtual void StyleChanged() {}
    // The control's widget received the keyboard focus.
    virtual void FocusEntered() {}
    // The control's widget lost the keyboard focus.
    virtual void FocusLeft() {}
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Only to be called from a destructor of a class that overrides
    // DestroyWnd: runs DestroyWnd while the object is still whole.
    void DestroyHandle();

private:
    friend struct TScrollingControlPrivate;
    friend class TScrollAreaWidget;
    std::unique_ptr<TScrollingControlPrivate> sd_;
    bool handleAllocated_ = false;
    TScrollFrame frame_ = TScrollFrame::sfNone;
    bool leftScrollBar_ = false;
};

}  // namespace platform
