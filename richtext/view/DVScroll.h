// The scrolling window under every rich-text control: scroll positions and
// ranges, the bars, moving the window's pixels and the child controls placed
// in the document, the scroll keys and the wheel, the border and bar side,
// the themed frame, and the in-place editor open inside the document.
//
// The vertical position counts vertical units of VSmallStep pixels; the
// horizontal one counts pixels. Child controls keep their wanted top (which
// may lie far outside the window) in their Tag; their real Top is that value
// bounded to -10000 .. 10000.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/DragDrop.h"
#include "platform/ui/ScrollCtrl.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

class TCustomDVItemInfo;
class TDVDropTarget;

enum class TBorderStyle { bsNone, bsSingle };

// What a control does with pictures' palettes on palette-based screens.
// Screens here never are: the value is kept and has no effect.
enum class TDVPaletteAction { dvpaDoNothing, dvpaAssignAsIs, dvpaCreateCopies, dvpaCreateCopiesEx };

inline constexpr int kDVChildTopLimit = 10000;

// The wanted top bounded to what a window coordinate may hold.
int GetClampedControlTop(intptr_t wantedTop);
// Sets the control's Top from the wanted top kept in its Tag.
void UpdateControlTop(platform::TControl& control);

class TDVScroller : public platform::TScrollingControl {
public:
    explicit TDVScroller(platform::TWinControl* parent);
    ~TDVScroller() override;

    // --- Positions and ranges ---
    int HPos() const { return hPos_; }
    int VPos() const { return vPos_; }
    int VSmallStep() const { return vSmallStep_; }
    // Units one arrow of a bar moves (vertical units; the horizontal arrow
    // moves VSmallStep pixels per unit).
    int LineStep() const { return lineStep_; }
    void SetLineStep(int step);
    int HScrollMax() const { return hScrollMax_; }
    int VScrollMax() const { return vScrollMax_; }

    virtual void SetVPos(int pos, bool redraw);
    virtual void SetHPos(int pos);
    // A refused step (below 1) changes nothing.
    virtual void SetVSmallStep(int step);
    void ScrollToVPos(int pos) { SetVPos(pos, true); }
    // Scrolls to a pixel position (divided by VSmallStep).
    void ScrollToPixel(int y, bool redraw);

    // xSize: document width in pixels; ySize: document height in vertical
    // units. keepVBar keeps the vertical bar shown disabled when it is not
    // needed, if KeepVScrollBar is set too.
    void UpdateScrollBars(int xSize, int ySize, bool keepVBar, bool updateH);

    // Runs a scroll code as the bars report them.
    void VScroll(platform::TScrollCode code, int64_t pos);
    void HScroll(platform::TScrollCode code, int64_t pos);

    // --- Published properties ---
    bool VScrollVisible() const { return vScrollVisible_; }
    void SetVScrollVisible(bool visible);
    bool HScrollVisible() const { return hScrollVisible_; }
    void SetHScrollVisible(bool visible);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TDVBiDiMode BiDiMode() const { return biDiMode_; }
    virtual void SetBiDiMode(TDVBiDiMode mode);
    int WheelStep() const { return wheelStep_; }
    void SetWheelStep(int step) { wheelStep_ = step; }
    bool UseXPThemes() const { return useXPThemes_; }
    void SetUseXPThemes(bool use);
    TDVPaletteAction DoInPaletteMode() const { return doInPaletteMode_; }
    void SetDoInPaletteMode(TDVPaletteAction action);
    bool KeyboardScrolling() const { return keyboardScrolling_; }
    void SetKeyboardScrolling(bool on) { keyboardScrolling_ = on; }
    // Scrolling repaints the window instead of moving its pixels (a
    // background fixed to the window).
    bool FullRedraw() const { return fullRedraw_; }
    void SetFullRedraw(bool on) { fullRedraw_ = on; }
    // The vertical bar is disabled rather than hidden when not needed;
    // cleared whenever the window is created.
    bool KeepVScrollBar() const { return keepVScrollBar_; }
    void SetKeepVScrollBar(bool keep) { keepVScrollBar_ = keep; }
    // While loading, changes of the bars' visibility keep the vertical bar.
    bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }

    platform::TNotifyEvent OnVScrolled;
    platform::TNotifyEvent OnHScrolled;

    // --- Visual style ---
    virtual void OpenTheme();
    virtual void CloseTheme();
    bool ThemeOpen() const { return themeOpen_; }

    // --- In-place editor ---
    // Takes ownership of editor (a control placed in this one) editing item.
    // The previous editor is closed and destroyed first; setting the editor
    // that is already set changes nothing. nullptr closes the editor.
    void SetInplaceEditor(TDVScroller* editor, TCustomDVItemInfo* item);
    TDVScroller* GetChildEditor() const { return editor_.get(); }
    TCustomDVItemInfo* InplaceEditedItem() const { return editedItem_; }
    void DestroyChildEditor() { SetInplaceEditor(nullptr, nullptr); }
    // Gives the editor up without closing it: hidden at once, freed once the
    // messages posted before are handled (never inside its own handlers) or
    // with this control.
    void ReleaseChildEditorLater();
    // This control or an in-place editor nested in it at any depth has the focus.
    bool HasFocusInChain() const;
    // Makes this control the active control of its form, when it can take the focus.
    void MakeActiveControl();
    bool Destroying() const { return destroying_; }

    // --- Child controls ---
    // Moves every child control: dy is added to its wanted top, dx to its Left.
    void ScrollChildren(int64_t dx, int64_t dy);

    // --- Drops ---
    // Takes drops from the desktop from now on, through its drop target
    // (the editor, once its window exists); Revoke stops that.
    void RegisterDropTarget();
    void RevokeDropTarget();
    TDVDropTarget* DropTarget() const { return dropTarget_.get(); }
    // The window's drop events go to the drop target.
    int DragEnter(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects) override;
    int DragOver(int keyState, int x, int y, int allowedEffects) override;
    void DragLeave() override;
    int Drop(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects) override;

    // --- The drop target's hooks (defaults refuse and do nothing) ---
    // Whether the control takes data of the clipboard format.
    virtual bool OleCanAcceptFormat(platform::TClipboardFormat format);
    // Whether the drag carrying data began in this control.
    virtual bool OleDragStartedHere(const platform::TDataObject& data);
    // A drag enters (client point, MK_* keys, the source's effects);
    // effect comes in as the target's choice and may be changed (0 refuses
    // the drag).
    virtual void OleDragEnter(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects,
                              int& effect);
    // Whether a drop may land at the client point.
    virtual bool OleCanDropAtPos(int x, int y);
    virtual void OleDragOver(int keyState, int x, int y, int allowedEffects, int& effect);
    virtual void OleDragLeave();
    // The drop at the client point: move tells that the drag began here as
    // a move; effect is the target's choice. Answers the effect performed.
    virtual int OleDrop(const platform::TDataObject& data, bool move, int keyState, int x, int y,
                        int allowedEffects, int effect);
    // The drop target goes away.
    virtual void OleDropTargetGone() {}
    // Drag source hooks.
    virtual int OleGiveFeedback(int effect);
    virtual int OleQueryContinueDrag(bool escapePressed, int keyState);

protected:
    virtual void DoVScrolled();
    virtual void DoHScrolled();
    // Called before the view moves (the editor closes what must close).
    virtual void BeforeScroll() {}
    // Window creation hooks: positions back to 0, the bars laid out for the
    // client size, the step of a new window.
    virtual void ResetPositionsOnCreate();
    virtual void LayoutOnCreate();
    virtual int GetDefaultVSmallStep() { return 10; }
    // Runs on a palette mode change; screens are never palette-based here.
    virtual void UpdatePalette() {}
    // The editor being replaced: its data is deselected unless destroying,
    // and the item it edited learns that editing ended (the view does this).
    virtual void InplaceEditorClosing(TDVScroller& /*editor*/, TCustomDVItemInfo* /*item*/, bool /*destroying*/) {}

    void CreateWnd() override;
    void DestroyWnd() override;
    void ScrollBarAction(platform::TScrollBarKind kind, platform::TScrollCode code, int64_t pos) override;
    void StyleChanged() override;
    void FocusEntered() override;
    void KeyDown(uint16_t& key, platform::TShiftState shift) override;

public:
    bool MouseWheel(platform::TShiftState shift, int delta, int x, int y) override;

private:
    void ApplyFrame();
    // Closes and opens the theme again, then frames and repaints the window.
    void ReopenTheme();
    // Moves one axis to pos (within its range) and scrolls the picture and
    // the children by what it moved; false when the position stays.
    bool MoveAxis(platform::TScrollBarKind kind, int pos, bool redraw);
    // Where a scroll-bar action leads from position at; false for a drag
    // while the bar does not track.
    bool ScrollTarget(platform::TScrollCode code, int64_t pos, int64_t at, int64_t line, int64_t page, int64_t max,
                      int64_t& to);
    int VPage() const;
    bool DestroyingChain() const;

    int hPos_ = 0;
    int vPos_ = 0;
    int vSmallStep_ = 1;
    int lineStep_ = 1;
    int hScrollMax_ = 0;
    int vScrollMax_ = 0;
    bool vScrollVisible_ = true;
    bool hScrollVisible_ = true;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    int wheelStep_ = 2;
    int wheelRest_ = 0;  // the part of a notch not scrolled yet (fine wheels)
    bool useXPThemes_ = true;
    TDVPaletteAction doInPaletteMode_ = TDVPaletteAction::dvpaCreateCopies;
    TDVBiDiMode biDiMode_ = TDVBiDiMode::dvbdUnspecified;
    bool keyboardScrolling_ = true;
    bool fullRedraw_ = false;
    bool keepVScrollBar_ = false;
    bool loading_ = false;
    bool updatingBars_ = false;
    bool themeOpen_ = false;
    bool destroying_ = false;
    std::unique_ptr<TDVScroller> editor_;
    TCustomDVItemInfo* editedItem_ = nullptr;
    std::unique_ptr<TDVDropTarget> dropTarget_;
    // Editors given up and not yet freed; the token tells their release
    // messages whether this control still exists.
    std::vector<std::unique_ptr<TDVScroller>> released_;
    std::shared_ptr<TDVScroller*> alive_ = std::make_shared<TDVScroller*>(this);
    void FreeReleased(TDVScroller* editor);
    friend class TDVReleasedEditor;
};

}  // namespace richtext
