// Panels, pictures, radio groups, timers and controls that paint themselves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/ui/Controls.h"

namespace platform {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A container with an optional bevel and a centred caption.
class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

private:
    void TextChanged() override;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
    TColor color_ = clBtnFace;
};

// Shows a picture. Canvas() draws on the picture's bitmap (made at the
// control's size when the picture holds no bitmap yet) and the control
// repaints itself after each change made through it.
class TImage : public TControl {
public:
    explicit TImage(TWinControl* parent);
    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    // Call after changing Picture() directly, to show the change.
    void PictureChanged();
    TCanvas& Canvas();
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);
    bool Center() const { return center_; }
    void SetCenter(bool c);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool p);
    // Where the picture lands inside the control.
    TRect DestRect() const;
    void Paint(TCanvas& canvas);

private:
    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
};

// Single choice among items shown as radio buttons in Columns columns,
// filled column by column. ItemIndex is -1 when nothing is chosen; any change
// to a chosen item (by the user, by code, or by ClickItem) fires OnClick.
class TRadioKeys;

class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TWinControl* parent);
    ~TRadioGroup() override;
    const std::vector<std::string>& Items() const { return items_; }
    // Replaces the items; nothing is chosen afterwards.
    void SetItems(const std::vector<std::string>& items);
    void AddItem(const std::string& item);
    void ClearItems() { SetItems({}); }
    int Columns() const { return columns_; }
    void SetColumns(int n);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // Chooses an item as a user's mouse does: the toolkit's own radio button
    // is clicked and its signal updates ItemIndex and fires OnClick.
    void ClickItem(int index);
    // The column and row where item i stands.
    int ItemColumn(int index) const;
    int ItemRow(int index) const;

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override;

private:
    void TextChanged() override;
    void Rebuild();
    std::vector<std::string> items_;
    int columns_ = 1;
    int itemIndex_ = -1;
    bool updating_ = false;
    std::unique_ptr<TRadioKeys> keys_;
};

// Fires OnTimer every Interval milliseconds while enabled and the message loop runs.
class TTimer : public TComponent {
public:
    TTimer();
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TNotifyEvent OnTimer;
    // Runs the timer's event now (as when it elapses).
    void Fire();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool enabled_ = true;
    int interval_ = 1000;
};

using TPaintEvent = std::function<void(TComponent* sender, TCanvas& canvas)>;

// Data carried by a posted message, owned by the message: freed after
// delivery unless the receiver takes it, and freed undelivered when the
// receiver is gone first.
class TMessagePayload {
public:
    virtual ~TMessagePayload() = default;
};

// A posted message as the receiver gets it.
struct TPostedMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    std::unique_ptr<TMessagePayload> Payload;
};

// A control that paints itself through a canvas and takes mouse, wheel and
// key input: the base of custom views. Paint() runs when the toolkit asks
// for it; PaintTo draws the same on any canvas (a bitmap in tests).
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TWinControl* parent);
    ~TCustomControl() override;
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // Enter goes to the control rather than to the form's default button.
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool w) { wantReturns_ = w; }
    bool WantsDialogKey(uint16_t key) const override { return key == VK_RETURN && wantReturns_; }
    bool HandlesKeysItself() const override { return true; }

    // Fills the background with Color, then fires OnPaint.
    virtual void Paint(TCanvas& canvas);
    void PaintTo(TCanvas& canvas) { Paint(canvas); }
    TPaintEvent OnPaint;

    // A private message delivered later by the message loop to
    // DeliverMessage, unless the control is gone by then. Messages arrive in
    // the order they were posted, with or without payload.
    void PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam);
    void PostMessage(uint32_t msg, std::unique_ptr<TMessagePayload> payload, intptr_t wParam = 0, intptr_t lParam = 0);
    // Receives every posted message; the default passes the numbers to
    // HandleMessage (the payload is then freed).
    virtual void DeliverMessage(TPostedMessage& message);
    virtual void HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam);
    std::function<void(TComponent* sender, uint32_t msg, intptr_t wParam, intptr_t lParam)> OnMessage;

    // Window timers by number: SetTimer starts timer id (or restarts it with
    // the new interval), TimerTick(id) runs every ms milliseconds while the
    // message loop runs (at least 1 ms apart), until KillTimer(id) or the
    // control is destroyed.
    void SetTimer(unsigned id, int ms);
    void KillTimer(unsigned id);
    bool TimerRunning(unsigned id) const;
    // The interval of a running timer; 0 when it is not running.
    int TimerInterval(unsigned id) const;
    virtual void TimerTick(unsigned id) { (void)id; }

    // --- The system caret ---
    // One caret per control: a rectangle of the client area (the viewport
    // of a scrolling control) that the control's paint inverts after Paint
    // while the caret is shown, in its on phase, and the control is focused
    // and visible. Any change repaints the old and the new rectangle. It
    // blinks at half the cursor flash time (steady when that is 0); each
    // move starts the on phase again and tells the input method that the
    // cursor rectangle moved. False when there is no caret (or no widget).
    // CreateCaret replaces any caret with a hidden one at (0, 0).
    bool CreateCaret(int width, int height);
    bool SetCaretPos(int x, int y);
    bool ShowCaret();
    bool HideCaret();
    bool DestroyCaret();
    bool CaretExists() const;
    bool CaretShown() const;
    // The on phase of the blink (true while steady).
    bool CaretBlinkOn() const;
    // The caret's rectangle in client coordinates (empty without a caret).
    TRect CaretBounds() const;
    // Whether the paint inverts the caret now, and where.
    bool CaretDrawn(TRect& r) const;

protected:
    // For custom controls that bring a widget of their own: nothing is
    // attached here, the derived constructor attaches its widget.
    struct TOwnWidget {};
    TCustomControl(TWinControl* parent, TOwnWidget);

private:
    struct TTimers;
    struct TCaret;
    void CaretChanged(const TRect& old, bool moved);
    void CaretTick();
    std::unique_ptr<TCaret> caret_;
    TColor color_ = clBtnFace;
    bool wantReturns_ = true;
    std::unique_ptr<TTimers> timers_;
};

// The cursor flash time carets blink by (a full on-off period, ms): the
// desktop's unless set; 0 keeps carets steady. A negative value goes back to
// the desktop's.
int CaretFlashTime();
void SetCaretFlashTime(int ms);
// The longest time between the two presses of a double click: the
// desktop's.
std::chrono::milliseconds DoubleClickInterval();

class TPaintBox : public TCustomControl {
public:
    explicit TPaintBox(TWinControl* parent) : TCustomControl(parent) { SetTabStop(false); }
};

}  // namespace platform
