// Base classes of the window controls: components with a name, controls with
// bounds, alignment, captions and mouse events, and windowed controls that
// take the focus and keys.
//
// Every control wraps one toolkit widget; this header shows none of it. A
// control is owned by the code that creates it (usually as a member of its
// form) and is placed inside the parent given to its constructor. Events are
// plain std::function members and fire synchronously, whether the user acted
// or a test called Click(), SendKey() and the like.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/SysUtils.h"

namespace platform {

class TControl;
class TWinControl;
class TDataObject;
class TForm;
class TPopupMenu;
struct TControlPrivate;

// Virtual key codes of the key-down and key-up events.
constexpr uint16_t VK_BACK = 8;
constexpr uint16_t VK_TAB = 9;
constexpr uint16_t VK_RETURN = 13;
constexpr uint16_t VK_SHIFT = 16;
constexpr uint16_t VK_CONTROL = 17;
constexpr uint16_t VK_MENU = 18;
constexpr uint16_t VK_ESCAPE = 27;
constexpr uint16_t VK_SPACE = 32;
constexpr uint16_t VK_PRIOR = 33;
constexpr uint16_t VK_NEXT = 34;
constexpr uint16_t VK_END = 35;
constexpr uint16_t VK_HOME = 36;
constexpr uint16_t VK_LEFT = 37;
constexpr uint16_t VK_UP = 38;
constexpr uint16_t VK_RIGHT = 39;
constexpr uint16_t VK_DOWN = 40;
constexpr uint16_t VK_INSERT = 45;
constexpr uint16_t VK_DELETE = 46;
constexpr uint16_t VK_F1 = 112;  // VK_F1 + n - 1 is Fn, up to F12
// Digits and letters use their upper-case ASCII codes ('0'..'9', 'A'..'Z').

// Modifier keys and mouse buttons held during an event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// How a control fills its parent: alTop, alBottom, alLeft and alRight take a
// strip of the remaining client area in that order, alClient what is left.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Mouse cursors by number, as the program-wide cursor table knows them.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;      // the widget's usual pointer
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;     // a two-headed arrow from bottom left to top right
constexpr TCursor crSizeNS = -7;       // a two-headed arrow up and down
constexpr TCursor crSizeNWSE = -8;     // a two-headed arrow from top left to bottom right
constexpr TCursor crSizeWE = -9;       // a two-headed arrow left and right
constexpr TCursor crHSplit = -14;      // a splitter moved left and right (a column border)
constexpr TCursor crVSplit = -15;      // a splitter moved up and down (a row border)
constexpr TCursor crHandPoint = -21;
constexpr TCursor crJump = 101;        // over hyperlinks: the pointing hand
constexpr TCursor crSelectRow = 104;   // left of a table row: a small arrow pointing right
constexpr TCursor crSelectCol = 105;   // above a table column: a small arrow pointing down
constexpr TCursor crLineSelect = 106;  // left margin of documents: an arrow pointing right

// What a cursor number shows.
enum class TCursorShape {
    csDefault, csArrow, csCross, csIBeam, csPointingHand, csBitmap,
    csSizeNESW, csSizeNS, csSizeNWSE, csSizeWE, csHSplit, csVSplit
};

struct TCursorInfo {
    TCursorShape shape = TCursorShape::csDefault;
    TBitmap image;     // csBitmap: the picture (pf32bit, alpha 0 where transparent)
    int hotX = 0;      // csBitmap: the point of the picture that is the pointer's position
    int hotY = 0;
};

// Registers (or replaces) a cursor drawn from a bitmap. A pf32bit bitmap
// keeps its alpha; in a pf24bit one marked Transparent the pixels of its
// transparent colour are left out. Controls showing that number take the
// new picture.
void RegisterCursor(TCursor cursor, const TBitmap& image, int hotX, int hotY);
// The table's entry; numbers that were never registered show the default pointer.
TCursorInfo CursorInfo(TCursor cursor);

// Modifier keys held and mouse buttons down right now (ssShift, ssAlt,
// ssCtrl, ssLeft, ssRight, ssMiddle), as the desktop reports them.
TShiftState InputState();

// Base of everything placed on a form: a name (for lookups by tests and
// code) and a free integer tag.
class TComponent {
public:
    virtual ~TComponent() = default;
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t tag) { tag_ = tag; }

private:
    std::string name_;
    intptr_t tag_ = 0;
};

using TNotifyEvent = std::function<void(TComponent* sender)>;
using TKeyEvent = std::function<void(TComponent* sender, uint16_t& key, TShiftState shift)>;
// key is a Windows-1252 byte; setting it to 0 drops the key, changing it types another.
using TKeyPressEvent = std::function<void(TComponent* sender, char& key)>;
using TMouseEvent = std::function<void(TComponent* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TComponent* sender, TShiftState shift, int x, int y)>;
// delta in the toolkit's units (120 per notch, positive away from the user).
using TMouseWheelEvent = std::function<void(TComponent* sender, TShiftState shift, int delta, int x, int y, bool& handled)>;

// What an input method hands a control that takes its events whole: the
// text being composed (shown at the cursor, not typed yet), the text
// committed now, and the part of the surrounding text the commit replaces
// (start relative to the cursor; UTF-16 units, as the control's
// InputMethodState counts them).
struct TInputMethodInput {
    std::u16string Preedit;
    std::u16string Commit;
    int ReplacementStart = 0;
    int ReplacementLength = 0;
};

// A control's answers to an input method's questions.
struct TInputMethodState {
    TRect CursorRect;                // the text cursor, client coordinates
    TFont Font;                      // of the text at the cursor
    std::u16string SurroundingText;  // the text around the cursor (its paragraph, say)
    int CursorPosition = 0;          // in SurroundingText, UTF-16 units
    int AnchorPosition = 0;          // the selection's other end (the cursor when none)
    bool MultiLine = true;
};

class TControl : public TComponent {
public:
    // parent may be nullptr only for forms.
    explicit TControl(TWinControl* parent);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TWinControl* Parent() const;
    // The form this control lies on (itself for a form); nullptr when none.
    TForm* ParentForm() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;

    // The control's own visibility flag (true although its form is not shown yet).
    bool Visible() const;
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up to a shown form.
    bool Showing() const;

    bool Enabled() const;
    virtual void SetEnabled(bool enabled);

    // Caption (labels, buttons, panels, forms) or text (edits); UTF-8.
    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& text);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text) { SetCaption(text); }

    TFont& Font();
    const TFont& Font() const;
    // Applies changes made through Font() to the screen. Child controls
    // whose font was never changed take the new font too.
    void FontChanged();
    void SetFont(const TFont& font) {
        Font().Assign(font);
        FontChanged();
    }

    TAlign Align() const;
    void SetAlign(TAlign align);

    const std::string& Hint() const;
    void SetHint(const std::string& hint);

    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* menu);

    // The mouse cursor shown over the control (crDefault: the widget's own).
    TCursor Cursor() const;
    void SetCursor(TCursor cursor);

    // Whether the client area hears the pointer moving with no button held
    // (off by default; views that react to hovering turn it on).
    void SetMouseTracking(bool on);

    // Shows text in a hint bubble at the pointer (the last position this
    // control saw, else the desktop's pointer); an empty text hides the bubble.
    void ActivateHint(const std::string& text);

    // Client coordinates of the pointer in the last mouse event (press,
    // release, move, double click or wheel) the control received; false
    // (and p untouched) before the first.
    bool LastMousePos(TPoint& p) const;
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    // A context menu asked for, by the mouse at screen position (x, y) or by
    // the keyboard. The default opens PopupMenu for this control (through
    // TPopupMenu::PopupFor, the keyboard case with kKeyboardPopupPos) and
    // answers whether there was one; controls that open their menu
    // themselves override it.
    virtual bool ContextMenuRequest(int x, int y, bool byKeyboard);

    void Invalidate();
    // Marks a rectangle of the client area (client coordinates) for painting.
    void InvalidateRect(const TRect& r);
    void Repaint();
    // What the control shows on the screen now, children included, as a
    // bitmap of its size (the form need not be shown).
    TBitmap Snapshot() const;
    void Refresh() { Repaint(); }

    // Runs the click (or double-click) behaviour as if the user had clicked.
    virtual void Click();
    virtual void DblClick();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;

    // Mouse entry points, called by the toolkit or by tests; the defaults
    // fire the events above.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual bool MouseWheel(TShiftState shift, int delta, int x, int y);
    // The pointer left the control's client area (nothing by default).
    virtual void MouseLeft() {}
    virtual void Resize();

    // The private state behind the control; only the platform sees inside.
    TControlPrivate& Private() const { return *d_; }

protected:
    // Called when the caption changes, to show it.
    virtual void TextChanged() {}
    void ApplyFont();
    // Sets the text without calling TextChanged (for controls whose widget changed it).
    void StoreText(std::string text) { text_ = std::move(text); }

    std::unique_ptr<TControlPrivate> d_;

private:
    std::string text_;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    // The controls placed directly in this one, in creation order.
    const std::vector<TControl*>& Controls() const { return controls_; }
    // The control of that name among all controls inside this one; nullptr when none.
    TControl* FindChild(const std::string& name) const;
    template <class T>
    T* FindChildAs(const std::string& name) const { return dynamic_cast<T*>(FindChild(name)); }

    // Focus is tracked per form: SetFocus makes this the form's active
    // control, firing OnExit of the previous one and OnEnter of this one.
    void SetFocus();
    bool Focused() const;
    // Visible and enabled, and so are its parents up to (not including) the form.
    virtual bool CanFocus() const;
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // A key stroke as the user would type it: key-down, then (for keys that
    // produce a character) key-press, then key-up. Letters are lower case
    // unless ssShift is given.
    void SendKey(uint16_t key, TShiftState shift = 0);
    // A character typed (Windows-1252 byte): key-down with its key code, key-press, key-up.
    void SendChar(char ch);

    // Key entry points: fire the events, then the control's own behaviour
    // unless the handler set the key to 0.
    void DoKeyDown(uint16_t& key, TShiftState shift);
    void DoKeyPress(char& key);
    void DoKeyUp(uint16_t& key, TShiftState shift);
    // The whole text a key or a committed input typed (UTF-16), after its
    // key-down: a single character with a Windows-1252 form goes to
    // OnKeyPress first, which may clear it (nothing more happens) or change
    // it; then KeyPressW. Control characters other than Backspace, Tab,
    // Enter and Escape type nothing.
    void DoKeyPressW(std::u16string text);
    // The events alone, without the control's own behaviour.
    void FireKeyDown(uint16_t& key, TShiftState shift);
    void FireKeyPress(char& key);

    // True when Enter (or Esc) belongs to this control rather than to the
    // form's default (or cancel) button.
    virtual bool WantsDialogKey(uint16_t key) const { (void)key; return false; }
    // True when the toolkit widget should not see key strokes itself because
    // KeyDown/KeyPress below do the work.
    virtual bool HandlesKeysItself() const { return false; }
    // Whether the control keeps its text in the ANSI code page, so that a
    // typed character outside it cannot be taken.
    virtual bool HoldsAnsiText() const { return false; }
    // Whether the control's text takes no typing (a read-only edit or memo):
    // what an input method commits is dropped, as typed keys are.
    virtual bool RefusesTyping() const { return false; }

    // --- Input methods ---
    // Whether the control's widget takes input from input methods
    // (composing and committing text); widgets of the toolkit's own text
    // fields decide for themselves, custom controls start without.
    void SetInputMethodEnabled(bool on);
    bool InputMethodEnabled() const;
    // True when the control takes input methods' events whole through
    // InputMethodInput (it shows the text being composed itself); otherwise
    // committed text goes one Windows-1252 character at a time through the
    // key-press handlers, as typed characters do.
    virtual bool TakesInputMethodInput() const { return false; }
    virtual void InputMethodInput(const TInputMethodInput& input) { (void)input; }
    // Fills the answers to an input method's questions; false leaves them to
    // the widget.
    virtual bool InputMethodState(TInputMethodState& state) {
        (void)state;
        return false;
    }
    // Tells the input method that the answers changed (the cursor moved).
    void InputMethodStateChanged();
    // The input method's language changed while the control (with input
    // methods enabled) has the focus: languageId is the Windows language
    // identifier of the new locale (0 when it has none).
    virtual void InputLanguageChanged(uint16_t languageId) { (void)languageId; }
    // The Windows language identifier of a locale name ("ru_RU", "zh-TW"):
    // the language with the territory's sublanguage where one is known,
    // else the default one; 0 for a language without an identifier here.
    static uint16_t LanguageIdOfLocale(const std::string& localeName);

    // Lays out aligned children again (called on resizes and changes).
    void Realign();

    // --- Drops from the desktop (DragDrop.h) ---
    // The control takes drops only after SetAcceptDrops(true).
    void SetAcceptDrops(bool accept);
    bool AcceptDrops() const;
    // Client coordinates, MK_* key state, the DROPEFFECT_* bits the source
    // allows; DragEnter, DragOver and Drop answer the effect chosen
    // (DROPEFFECT_NONE refuses).
    virtual int DragEnter(const TDataObject& data, int keyState, int x, int y, int allowedEffects) {
        (void)data, (void)keyState, (void)x, (void)y, (void)allowedEffects;
        return 0;
    }
    virtual int DragOver(int keyState, int x, int y, int allowedEffects) {
        (void)keyState, (void)x, (void)y, (void)allowedEffects;
        return 0;
    }
    virtual void DragLeave() {}
    virtual int Drop(const TDataObject& data, int keyState, int x, int y, int allowedEffects) {
        (void)data, (void)keyState, (void)x, (void)y, (void)allowedEffects;
        return 0;
    }

    // Tab and Shift+Tab typed in a control placed inside this one go to
    // TabFromChild first, before that control or the focus chain sees them;
    // the key is taken when it answers true. Ends with either control.
    void CatchTabOf(TWinControl& inserted);
    void ReleaseTabOf(TWinControl& inserted);

    // Children register themselves here; not for program code.
    void AddChild(TControl* child);
    void RemoveChild(TControl* child);

protected:
    // The control's own reaction to keys after the events (navigation, typing).
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);
    // The text of a key after OnKeyPress (see DoKeyPressW). By default a
    // single character with a Windows-1252 form goes to KeyPress; other
    // text is dropped. A control that types any character overrides it.
    virtual void KeyPressW(std::u16string& text);
    // The control's own reaction to a released key after OnKeyUp.
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    // Tab (forward) or Shift+Tab in a control given to CatchTabOf.
    virtual bool TabFromChild(TWinControl& child, bool forward) {
        (void)child;
        (void)forward;
        return false;
    }

    friend struct TControlPrivate;
    friend class TTabCatcher;

private:
    std::vector<TControl*> controls_;
    bool tabStop_ = true;
};

// The key code of a character (upper-case letters, digits, space, Enter...); 0 if none.
uint16_t KeyCodeOfChar(char ch);

}  // namespace platform
