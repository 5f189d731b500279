/*
 * Connects toolkit widgets to the program's controls: events go in, and geometry, fonts, focus and
 * painting requests go out. An event filter on each attached widget sorts its events to the
 * Deliver functions, which call the control's handlers inside CallFromToolkit and then decide
 * whether the widget still gets the event. Keys and committed text can be changed or swallowed by
 * handlers, in which case a replacement is sent to the widget under a flag that keeps the filter
 * from handling it twice. Parents keep a list of children and lay out the aligned ones in Realign,
 * which runs again whenever sizes, visibility or alignment change.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/rtl/CodePage.h"
#include "platform/ui/DragDropPrivate.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

// ---------------------------------------------------------------------------
// Toolkit glue.

namespace {
// One slot only: a later error replaces one that nobody has rethrown yet.
std::exception_ptr gPendingError;
}

// Runs program code called from a toolkit callback and lets no exception out, since the toolkit's
// event dispatch cannot be unwound through. Errors derived from std::exception go to the
// application's handler; others wait for RethrowPendingError.
void CallFromToolkit(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        try {
            Application().HandleException(e);
        } catch (...) {
            // The handler itself threw. Its error is kept for later, but the loops are not told to
            // stop here, unlike in the branch below.
            gPendingError = std::current_exception();
        }
    } catch (...) {
        // Not an error of the program (a test's hook ending the run, say):
        // keep it for whoever waits on the toolkit and stop the loops.
        gPendingError = std::current_exception();
        QuitEventLoops();
    }
}

void RethrowPendingError() {
    if (gPendingError) {
        std::exception_ptr e = gPendingError;
        // The slot is emptied before throwing, so the same error is raised once and a later call
        // finds nothing.
        gPendingError = nullptr;
        std::rethrow_exception(e);
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Turns a toolkit key into a virtual key code; 0 means the key has none. DeliverKeyPress relies on
// that 0 to tell a key without a code from one whose code a handler cleared.
uint16_t KeyCodeOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Both ranges run without gaps, so the offset carries over: F5 is four past F1 in each.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<uint16_t>(qtKey);  // the toolkit uses the same ASCII codes
    return 0;
}

// The key that would type a character: 'a' and 'A' both give 65, the code of the A key.
// Punctuation gives 0, and SendChar then sends the character without key-down or key-up.
uint16_t KeyCodeOfChar(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    switch (c) {
    case ' ': return VK_SPACE;
    case 13: return VK_RETURN;
    case 8: return VK_BACK;
    case 9: return VK_TAB;
    case 27: return VK_ESCAPE;
    default: return 0;
    }
}

namespace {

// The character a key stroke types, 0 when none.
char CharOfKey(uint16_t key, TShiftState shift) {
    // With Ctrl or Alt held a stroke is a command, so SendKey raises key-down and key-up but no
    // key press.
    if (shift & (ssCtrl | ssAlt)) return 0;
    switch (key) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    default: break;
    }
    if (key >= '0' && key <= '9') return static_cast<char>(key);
    // Letter codes are the capitals, so without Shift 65 becomes 65 - 65 + 97 = 97, 'a'.
    if (key >= 'A' && key <= 'Z') return static_cast<char>((shift & ssShift) ? key : key - 'A' + 'a');
    return 0;
}

// The character a key or a committed text types, in the ANSI code page.
struct TTypedChar {
    char ch = 0;               // 0: none, or none the page has
    bool outsideAnsi = false;  // a printable character the page lacks
};

// Reduces the text of an event to one ANSI character. When nothing comes out, ch stays 0, and
// outsideAnsi tells a printable character the page lacks from a stroke that types nothing.
TTypedChar TypedCharOf(const QString& text, uint16_t key) {
    TTypedChar t;
    if (text.isEmpty()) {
        if (key == VK_RETURN) t.ch = 13;
        return t;
    }
    // A character above U+FFFF comes as two UTF-16 units, which still count as one typed
    // character.
    const char32_t cp = text.size() == 2 && text[0].isHighSurrogate() ? QChar::surrogateToUcs4(text[0], text[1])
                                                                       : text[0].unicode();
    if (text.size() > (cp > 0xFFFF ? 2 : 1)) return t;  // several characters: not one key's
    // Backspace, Tab, Enter and Escape pass as characters; other control codes, such as the 3 that
    // Ctrl+C produces, type nothing.
    if (cp < 32 && cp != 8 && cp != 9 && cp != 13 && cp != 27) return t;
    if (cp == 0x7F) return t;
    const char b = Cp1252FromUnicode(cp);
    // The conversion answers '?' for what the page lacks, so a question mark really typed has to
    // be told apart by its code point.
    if (b == '?' && cp != U'?') t.outsideAnsi = true;
    else t.ch = b;
    return t;
}

// Buttons other than right and middle come out as left. The click test in DeliverMouseEvent
// therefore compares the toolkit's own button, not this result.
TMouseButton ButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return TMouseButton::mbRight;
    if (b == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

// A key pressed in a control: the form's dialog keys, the control's own
// handling or its key events; false lets the widget have the key.
bool DeliverKeyPress(TWinControl* win, TControlPrivate& d, QKeyEvent* ke) {
    uint16_t key = KeyCodeOf(ke->key());
    // Handlers get key by reference and may set it to 0; the original is needed afterwards to
    // notice that.
    const uint16_t pressed = key;
    const TShiftState shift = ShiftOf(ke->modifiers());
    const TTypedChar typed = TypedCharOf(ke->text(), key);
    char ch = typed.ch;
    // Tab moves the focus unless the control takes it.
    const bool own = win->HandlesKeysItself() && (key != VK_TAB || win->WantsDialogKey(VK_TAB));
    bool consumed = own;
    CallFromToolkit([&] {
        TForm* form = win->ParentForm();
        // The form gets Enter and Escape first, for its default and cancel handling, unless the
        // control wants them. If the form takes the key, no key event of the control is raised.
        if ((key == VK_RETURN || key == VK_ESCAPE) && !win->WantsDialogKey(key) && form && form->DialogKey(key)) {
            consumed = true;
            return;
        }
        if (own) {
            // A control that handles its own keys gets event and built-in handling together, and
            // the widget never sees the stroke because consumed started out true.
            win->DoKeyDown(key, shift);
            // The key's whole text (Enter without text types CR).
            std::u16string text = ke->text().toStdU16String();
            if (text.empty() && pressed == VK_RETURN) text.push_back(u'\r');
            if (!text.empty()) win->DoKeyPressW(std::move(text));
        } else {
            // Only the events are raised here, not KeyDown or KeyPress: the widget does the
            // editing itself unless a handler stops the key.
            win->FireKeyDown(key, shift);
            if (ch) win->FireKeyPress(ch);
            // A handler that cleared the key or the character stops it;
            // a key without a code of its own still types its character.
            if ((pressed != 0 && key == 0) || (typed.ch && ch == 0)) consumed = true;
        }
    });
    // A control that stores ANSI text cannot hold this character, so the widget must not insert it
    // either.
    if (typed.outsideAnsi && win->HoldsAnsiText()) consumed = true;
    if (!consumed && typed.ch && ch != typed.ch) {
        // The handler changed the character: the widget gets the new one.
        QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), QString(QChar(Cp1252ToUnicode(static_cast<unsigned char>(ch)))));
        // sendEvent comes straight back through the event filter. The flag makes the filter pass
        // this event on; without it the handlers would run a second time on their own result. If a
        // handler turned 'a' into 'A', the widget gets "A" and the original stroke is swallowed.
        d.sendingToWidget = true;
        QCoreApplication::sendEvent(d.widget.data(), &changed);
        d.sendingToWidget = false;
        consumed = true;
    }
    return consumed;
}

// Text committed by an input method or a dead key goes through the
// same key-press handlers as typed characters. A read-only text takes
// none of it, nor the text being composed.
bool DeliverInputMethod(TWinControl* win, TControlPrivate& d, QInputMethodEvent* ime) {
    if (win->TakesInputMethodInput()) {
        // The control composes and commits itself.
        TInputMethodInput input;
        input.Preedit = ime->preeditString().toStdU16String();
        input.Commit = ime->commitString().toStdU16String();
        input.ReplacementStart = ime->replacementStart();
        input.ReplacementLength = ime->replacementLength();
        CallFromToolkit([&] { win->InputMethodInput(input); });
        ime->accept();
        return true;
    }
    const QString commit = ime->commitString();
    // Nothing is committed yet, only composed. A control that refuses typing swallows the event,
    // so the composition does not show up in the widget either.
    if (commit.isEmpty()) return win->RefusesTyping();
    QString kept;
    bool changed = false;
    CallFromToolkit([&] {
        for (qsizetype i = 0; i < commit.size(); ++i) {
            // Walks by character, not by UTF-16 unit: a surrogate pair is taken whole, and the
            // index skips its second half.
            const qsizetype len = (commit[i].isHighSurrogate() && i + 1 < commit.size()) ? 2 : 1;
            const QString one = commit.mid(i, len);
            i += len - 1;
            const TTypedChar typed = TypedCharOf(one, 0);
            // Dropped without asking a handler, and changed is set so that the commit is rebuilt
            // without it.
            if (typed.outsideAnsi && win->HoldsAnsiText()) {
                changed = true;
                continue;
            }
            char ch = typed.ch;
            if (ch) {
                if (win->HandlesKeysItself()) win->DoKeyPress(ch);
                else win->FireKeyPress(ch);
            }
            // Also true when both are 0: a character outside the page stays in the text when the
            // control does not hold ANSI text, though no handler was asked about it.
            if (ch == typed.ch) {
                kept += one;
            } else {
                changed = true;
                if (ch) kept += QChar(Cp1252ToUnicode(static_cast<unsigned char>(ch)));
            }
        }
    });
    // Tested after the loop, so the key-press handlers have run even though the text is then
    // thrown away.
    if (win->RefusesTyping()) return true;
    // No handler altered anything, so the original event goes on to the widget as it came.
    if (!changed) return false;
    // Only the committed text differs from the original: composition, attributes and replacement
    // range are carried over. If a handler clears the 'b' of "abc", the widget is given "ac".
    QInputMethodEvent replaced(ime->preeditString(), ime->attributes());
    replaced.setCommitString(kept, ime->replacementStart(), ime->replacementLength());
    d.sendingToWidget = true;
    QCoreApplication::sendEvent(d.widget.data(), &replaced);
    d.sendingToWidget = false;
    return true;
}

// The input method asks where the caret is, in which font and in what text.
bool AnswerInputMethodQuery(TWinControl* win, TControlPrivate& d, QInputMethodQueryEvent* query) {
    TInputMethodState state;
    bool answered = false;
    // A control that returns false leaves the whole query to the widget.
    CallFromToolkit([&] { answered = win->InputMethodState(state); });
    if (!answered) return false;
    // The widget answers what the control does not (enabled, clip...).
    static_cast<QObject*>(d.widget.data())->event(query);
    // The control speaks of its client area, the toolkit of the widget.
    QRect cursor(state.CursorRect.Left, state.CursorRect.Top, state.CursorRect.Width(), state.CursorRect.Height());
    // Example: with the client widget at (2, 2) inside the outer one, a caret at (10, 5) is
    // reported at (12, 7).
    if (QWidget* client = d.ClientWidget(); client && client != d.widget.data())
        cursor.translate(client->mapTo(d.widget.data(), QPoint(0, 0)));
    // The widget has already answered, so the values set from here on replace its answers, and
    // only for the properties asked for.
    const Qt::InputMethodQueries asked = query->queries();
    if (asked & Qt::ImCursorRectangle) query->setValue(Qt::ImCursorRectangle, cursor);
    if (asked & Qt::ImFont) query->setValue(Qt::ImFont, ToQFont(state.Font));
    if (asked & Qt::ImSurroundingText)
        query->setValue(Qt::ImSurroundingText, QString::fromStdU16String(state.SurroundingText));
    if (asked & Qt::ImCursorPosition) query->setValue(Qt::ImCursorPosition, state.CursorPosition);
    if (asked & Qt::ImAnchorPosition) query->setValue(Qt::ImAnchorPosition, state.AnchorPosition);
    if (asked & Qt::ImHints) {
        // Starts from the widget's own hints so that only the multi-line flag is overridden.
        Qt::InputMethodHints hints = d.widget->inputMethodHints();
        hints.setFlag(Qt::ImhMultiLine, state.MultiLine);
        query->setValue(Qt::ImHints, static_cast<int>(hints));
    }
    if (asked & Qt::ImEnabled) query->setValue(Qt::ImEnabled, d.widget->testAttribute(Qt::WA_InputMethodEnabled));
    query->accept();
    return true;
}

// The mouse pressed, released, clicked twice or moved over a control; the
// widget handles the event too.
bool DeliverMouseEvent(TControl* control, TControlPrivate& d, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = me->position().toPoint();
        // Position and flag are stored before the handler runs, so code called from it finds the
        // current position.
        d.mouseSeen = true;
        d.lastMouse = p;
        CallFromToolkit([&] {
            control->MouseDown(ButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        });
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = me->position().toPoint();
        d.mouseSeen = true;
        d.lastMouse = p;
        CallFromToolkit([&] {
            control->MouseUp(ButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
            // A click needs the left button to come up inside the widget: pressing, dragging out
            // and releasing there raises MouseUp but no Click. It follows MouseUp, so a handler of
            // that event runs first.
            if (d.clicksFromMouse && me->button() == Qt::LeftButton && d.widget && d.widget->rect().contains(p))
                control->Click();
        });
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        d.mouseSeen = true;
        d.lastMouse = me->position().toPoint();
        if (d.clicksFromMouse && me->button() == Qt::LeftButton) CallFromToolkit([&] { control->DblClick(); });
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = me->position().toPoint();
        d.mouseSeen = true;
        d.lastMouse = p;
        CallFromToolkit([&] { control->MouseMove(ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y()); });
        return false;
    }
    default:
        return false;
    }
}

// Unlike the other mouse events, a wheel turn the control reports as handled does not reach the
// widget. The delta is the toolkit's vertical angle in eighths of a degree, 120 for a usual notch;
// horizontal turning is not passed on.
bool DeliverWheel(TControl* control, TControlPrivate& d, QWheelEvent* we) {
    const QPoint p = we->position().toPoint();
    d.mouseSeen = true;
    d.lastMouse = p;
    bool handled = false;
    CallFromToolkit([&] {
        handled = control->MouseWheel(ShiftOf(we->modifiers(), we->buttons()), we->angleDelta().y(), p.x(), p.y());
    });
    return handled;
}

}  // namespace

// Entry point for everything the toolkit sends to the control's widget. Returning true swallows
// the event, false lets the widget handle it as well. Controls that are not a TWinControl get
// mouse, wheel, menu and resize events but no keys, input method or drags.
bool TEventBridge::eventFilter(QObject* watched, QEvent* event) {
    TControlPrivate& d = control_->Private();
    // Bounds, flags and mouse positions belong to the outer widget, so events of other objects are
    // left alone.
    if (watched != d.widget.data()) return false;
    auto* win = dynamic_cast<TWinControl*>(control_);
    if (event->type() == PostedMessageEventType()) {
        DeliverPostedMessage(control_, event);
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!win || d.sendingToWidget) return false;
        return DeliverKeyPress(win, d, static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        if (!win || d.sendingToWidget) return false;
        return DeliverInputMethod(win, d, static_cast<QInputMethodEvent*>(event));
    case QEvent::InputMethodQuery:
        if (!win || !d.widget) return false;
        return AnswerInputMethodQuery(win, d, static_cast<QInputMethodQueryEvent*>(event));
    case QEvent::KeyRelease: {
        if (!win || d.sendingToWidget) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        // A held key makes the toolkit send a release with every repeat. They are skipped, so the
        // control sees repeated key-downs and one key-up at the end.
        if (ke->isAutoRepeat()) return false;
        uint16_t key = KeyCodeOf(ke->key());
        CallFromToolkit([&] { win->DoKeyUp(key, ShiftOf(ke->modifiers())); });
        // Follows the rule for presses: a control that handles its own keys keeps the releases
        // too, except Tab when it does not want it.
        return win->HandlesKeysItself() && (key != VK_TAB || win->WantsDialogKey(VK_TAB));
    }
    case QEvent::FocusIn:
        if (win) {
            // Keeps the form's active control in step when the toolkit moves the focus by itself,
            // for instance on a mouse click. A form is not made its own active control.
            if (TForm* form = win->ParentForm(); form && form != win)
                CallFromToolkit([&] { form->SetActiveControl(win); });
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return DeliverMouseEvent(control_, d, event);
    case QEvent::Leave:
        CallFromToolkit([&] { control_->MouseLeft(); });
        return false;
    case QEvent::Wheel:
        return DeliverWheel(control_, d, static_cast<QWheelEvent*>(event));
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        const QPoint g = ce->globalPos();
        const bool byKeyboard = ce->reason() == QContextMenuEvent::Keyboard;
        bool taken = false;
        CallFromToolkit([&] { taken = control_->ContextMenuRequest(g.x(), g.y(), byKeyboard); });
        return taken;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return win && DeliverDragEvent(*win, d, event);
    case QEvent::Resize:
        // During PlaceRaw this event is ignored, because PlaceRaw realigns the children and calls
        // Resize itself; handling both would raise OnResize twice for one change.
        if (!d.inSetBounds) {
            CallFromToolkit([&] {
                if (win) win->Realign();
                control_->Resize();
            });
        }
        return false;
    default:
        return false;
    }
}

// Takes over a newly made widget: places it in the parent's client widget, routes its events
// through the bridge and lets the parent lay it out. It needs the bridge, which the TControl
// constructor creates, so derived constructors call it after the base is built.
void TControlPrivate::Attach(QWidget* w) {
    widget = w;
    if (parent) {
        if (QWidget* host = parent->Private().ClientWidget()) w->setParent(host);
    }
    w->installEventFilter(bridge.get());
    // Without tracking, mouse moves are reported only while a button is held.
    w->setMouseTracking(false);
    if (parent) {
        // Giving a widget a new parent hides it in the toolkit, so the wanted visibility has to be
        // applied again. A control without a parent is not shown here.
        w->setVisible(visible);
        parent->Realign();
    }
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TWinControl* parent) : d_(std::make_unique<TControlPrivate>()) {
    // Has to come first, since no widget can be created before the toolkit's application object
    // exists.
    Application().RequireToolkit();
    d_->self = this;
    d_->parent = parent;
    // The bridge is also the context of the widget's signal connections: they
    // end with it, before the widget goes.
    d_->bridge = std::make_unique<TEventBridge>(this);
    d_->font = std::make_unique<TFont>();
    if (parent) {
        // The font is a copy, not shared with the parent; ApplyFont passes later changes down.
        d_->font->Assign(parent->Font());
        d_->form = parent->ParentForm();
        if (d_->form) d_->form->Register(this);
        // Joining the list does not realign anything: there is no widget yet, and Attach asks for
        // the layout once there is one.
        parent->AddChild(this);
    }
}

// Takes the control apart from the outside in: form, parent, bridge, widget. The bridge must go
// before the widget, or events sent while the widget is destroyed would reach a half-destroyed
// control.
TControl::~TControl() {
    if (d_->form && d_->form != this) d_->form->Unregister(this);
    // The control leaves the list before the parent realigns, so its siblings move into the freed
    // space.
    if (d_->parent) d_->parent->RemoveChild(this);
    d_->bridge.reset();  // no event or signal reaches this control any more
    if (QWidget* w = d_->widget.data()) {
        // The pointer is cleared before the deletion, so that code running meanwhile finds no
        // widget.
        d_->widget.clear();
        std::unique_ptr<QWidget> owned(w);  // the toolkit widget ends with its control
    }
}

TWinControl* TControl::Parent() const { return d_->parent; }
TForm* TControl::ParentForm() const { return d_->form; }

int TControl::Left() const { return d_->widget ? d_->widget->x() : 0; }
int TControl::Top() const { return d_->widget ? d_->widget->y() : 0; }
int TControl::Width() const { return d_->widget ? d_->widget->width() : 0; }
int TControl::Height() const { return d_->widget ? d_->widget->height() : 0; }

// An aligned control keeps only the part of the request its alignment leaves free. In a parent 300
// wide, an alTop control asked for 100 by 20 ends up 300 by 20, because Realign reads just its
// height.
void TControl::SetBounds(int left, int top, int width, int height) {
    d_->PlaceRaw(left, top, width, height);
    if (d_->parent && d_->align != TAlign::alNone) d_->parent->Realign();
}

// Sets the geometry without asking the parent to realign, which lets Realign use it for its
// children. SetBounds adds that request.
void TControlPrivate::PlaceRaw(int left, int top, int width, int height) {
    if (!widget) return;
    const QRect old = widget->geometry();
    inSetBounds = true;
    widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
    inSetBounds = false;
    // A mere move raises nothing. After a change of size the children are laid out first, so an
    // OnResize handler already sees their new places.
    if (old.size() != widget->size()) {
        if (auto* win = dynamic_cast<TWinControl*>(self)) win->Realign();
        self->Resize();
    }
}

int TControl::ClientWidth() const {
    QWidget* c = d_->ClientWidget();
    return c ? c->width() : 0;
}
int TControl::ClientHeight() const {
    QWidget* c = d_->ClientWidget();
    return c ? c->height() : 0;
}

// The control's own setting, true even when a parent is hidden; Showing tells whether the widget
// is really on screen.
bool TControl::Visible() const { return d_->visible; }

void TControl::SetVisible(bool visible) {
    if (d_->visible == visible) return;
    d_->visible = visible;
    if (d_->widget) d_->widget->setVisible(visible);
    // Realign leaves out hidden controls, so hiding one gives its strip to the siblings and
    // showing it takes the strip back.
    if (d_->parent && d_->align != TAlign::alNone) d_->parent->Realign();
}

bool TControl::Showing() const { return d_->widget && d_->widget->isVisible(); }

bool TControl::Enabled() const { return d_->enabled; }
void TControl::SetEnabled(bool enabled) {
    d_->enabled = enabled;
    if (d_->widget) d_->widget->setEnabled(enabled);
}

void TControl::SetCaption(const std::string& text) {
    text_ = text;
    TextChanged();
}

TFont& TControl::Font() { return *d_->font; }
const TFont& TControl::Font() const { return *d_->font; }

// Cuts the tie to the parent: from now on ApplyFont of the parent passes this control by, along
// with the children below it.
void TControl::FontChanged() {
    d_->parentFont = false;
    ApplyFont();
}

void TControl::ApplyFont() {
    if (QWidget* w = d_->widget.data()) {
        w->setFont(ToQFont(*d_->font));
        // A toolkit font carries no colour, so the colour goes into the palette, under the three
        // roles used for label, button and edit text.
        QPalette pal = w->palette();
        const QColor c = ToQColor(ColorToRGB(d_->font->Color));
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::ButtonText, c);
        pal.setColor(QPalette::Text, c);
        w->setPalette(pal);
    }
    TextChanged();
    // Children that never had a font of their own follow this one.
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        for (TControl* c : win->Controls()) {
            // A child with its own font ends the descent. The others get a copy and go on through
            // ApplyFont, not FontChanged, which would mark the font as their own and stop them
            // following.
            if (!c->d_->parentFont) continue;
            c->d_->font->Assign(*d_->font);
            c->ApplyFont();
        }
    }
}

TAlign TControl::Align() const { return d_->align; }
void TControl::SetAlign(TAlign align) {
    d_->align = align;
    if (d_->parent) d_->parent->Realign();
}

const std::string& TControl::Hint() const { return d_->hint; }
void TControl::SetHint(const std::string& hint) {
    d_->hint = hint;
    if (d_->widget) d_->widget->setToolTip(QStr(hint));
}

TPopupMenu* TControl::PopupMenu() const { return d_->popup; }
void TControl::SetPopupMenu(TPopupMenu* menu) { d_->popup = menu; }

// A control drawn in a client widget of its own (the viewport of a scroll
// area) is not drawn again when only its outer widget is: both are asked.
void TControl::Invalidate() {
    // The whole client area is noted as one rectangle, in client coordinates like those of
    // InvalidateRect.
    if (d_->recordInvalidations) d_->invalidated.emplace_back(0, 0, ClientWidth(), ClientHeight());
    if (d_->widget) d_->widget->update();
    if (QWidget* c = d_->ClientWidget(); c && c != d_->widget) c->update();
}
void TControl::InvalidateRect(const TRect& r) {
    if (r.IsEmpty()) return;
    if (d_->recordInvalidations) d_->invalidated.push_back(r);
    if (QWidget* c = d_->ClientWidget()) c->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}
// Paints before it returns, where Invalidate only schedules a paint for the event loop.
void TControl::Repaint() {
    if (d_->widget) d_->widget->repaint();
    if (QWidget* c = d_->ClientWidget(); c && c != d_->widget) c->repaint();
}

// Draws the widget with its children into a new bitmap, which works for one never shown too.
// Without a widget, or with an empty one, the bitmap comes back empty.
TBitmap TControl::Snapshot() const {
    TBitmap bmp;
    QWidget* w = d_->widget.data();
    if (!w || w->width() <= 0 || w->height() <= 0) return bmp;
    QImage image(w->size(), QImage::Format_RGB32);
    // The image starts with undefined pixels, so places the widget does not paint need a defined
    // colour.
    image.fill(Qt::white);
    // A widget that was never shown may not have its style and font applied yet; this does it
    // before drawing.
    w->ensurePolished();
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    SetBitmapImage(bmp, image);
    return bmp;
}

// The handlers from here to Resize do no more than raise their event if one is assigned. An
// override that does not call the inherited one silences the event.
void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
bool TControl::MouseWheel(TShiftState shift, int delta, int x, int y) {
    // Stays false without a handler, so the wheel turn then goes on to the widget.
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, delta, x, y, handled);
    return handled;
}
void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TWinControl* parent) : TControl(parent) {}

TWinControl::~TWinControl() {
    // Done here because the object is still a TWinControl; ~TControl, which runs afterwards, does
    // the general unregistering from form and parent.
    if (d_->form && d_->form != this) d_->form->ControlGone(this);
    // Children that outlive this control lose their parent.
    for (TControl* c : controls_) c->Private().parent = nullptr;
}

void TWinControl::AddChild(TControl* child) { controls_.push_back(child); }

void TWinControl::RemoveChild(TControl* child) {
    std::erase(controls_, child);
    Realign();
}

// Searches depth first: a child, then everything below it, then the next child. With duplicate
// names the first in that order wins. The control itself is not compared, and nullptr means no
// match.
TControl* TWinControl::FindChild(const std::string& name) const {
    for (TControl* c : controls_) {
        if (c->Name() == name) return c;
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            if (TControl* found = w->FindChild(name)) return found;
        }
    }
    return nullptr;
}

void TWinControl::SetFocus() {
    TForm* form = ParentForm();
    // Inside a form the focus goes through SetActiveControl, so the form knows its active control.
    // A form itself, or a control without one, activates its window directly.
    if (form && form != this) {
        form->SetActiveControl(this);
    } else if (d_->widget) {
        d_->widget->activateWindow();
        d_->widget->setFocus(Qt::OtherFocusReason);
    }
}

bool TWinControl::Focused() const {
    TForm* form = ParentForm();
    // Being the form's active control is enough, even while its window is in the background.
    if (form && form != this) return form->ActiveControl() == this;
    return d_->widget && d_->widget->isActiveWindow();
}

bool TWinControl::CanFocus() const {
    // The form's own visibility does not count: a form's controls take the
    // focus before it is shown (and in tests that never show it).
    for (const TControl* c = this; c && c != ParentForm(); c = c->Parent()) {
        if (!c->Visible() || !c->Enabled()) return false;
    }
    return true;
}

void TWinControl::FireKeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::FireKeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

// The event comes first and may change the key or set it to 0, which skips the built-in handling.
// DoKeyPress and DoKeyUp follow the same pattern.
void TWinControl::DoKeyDown(uint16_t& key, TShiftState shift) {
    FireKeyDown(key, shift);
    if (key != 0) KeyDown(key, shift);
}

void TWinControl::DoKeyPress(char& key) {
    FireKeyPress(key);
    if (key != 0) KeyPress(key);
}

void TWinControl::DoKeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
    if (key != 0) KeyUp(key, shift);
}

namespace {

// The one character of text (a surrogate pair counts one); U+FFFFFFFF when
// text holds none or several.
char32_t SingleCharOf(const std::u16string& text) {
    constexpr char32_t kNone = 0xFFFFFFFF;
    if (text.size() == 1) return text[0];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is a
    // text of one unit and was returned as it is above.
    if (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
        return 0x10000 + ((char32_t{text[0]} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00);
    return kNone;
}

// The Windows-1252 byte of a character, 0 when the page lacks it.
char AnsiFormOf(char32_t cp) {
    // Covers the "none or several" mark of SingleCharOf, so callers can pass its result on
    // untested.
    if (cp == 0 || cp == 0xFFFFFFFF) return 0;
    const char b = Cp1252FromUnicode(cp);
    return (b == '?' && cp != U'?') ? 0 : b;
}

}  // namespace

// Takes typed text through OnKeyPress and on to KeyPressW. Only a single character the ANSI page
// has can be shown to that event, as it carries one byte; longer text and other characters go
// straight to KeyPressW.
void TWinControl::DoKeyPressW(std::u16string text) {
    const char32_t one = SingleCharOf(text);
    if (one != 0xFFFFFFFF) {
        // Control characters other than those keys type nothing.
        if ((one < 32 && one != 8 && one != 9 && one != 13 && one != 27) || one == 0x7F) return;
        if (const char ansi = AnsiFormOf(one); ansi != 0) {
            char ch = ansi;
            FireKeyPress(ch);
            if (ch == 0) return;
            // Rewritten only when the handler chose another character; 0 has already ended the
            // stroke above.
            if (ch != ansi) text = std::u16string(1, static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(ch))));
        }
    }
    if (!text.empty()) KeyPressW(text);
}

// The default passes a single ANSI character to KeyPress and ignores everything else. A control
// that takes full Unicode text has to override it.
void TWinControl::KeyPressW(std::u16string& text) {
    const char ansi = AnsiFormOf(SingleCharOf(text));
    if (ansi == 0) return;
    char ch = ansi;
    KeyPress(ch);
}

void TWinControl::SetInputMethodEnabled(bool on) {
    QWidget* w = d_->widget.data();
    // The connection is made once, the first time input is enabled, and ends with the bridge.
    // Switching input off does not undo it.
    if (on && w && !d_->watchesInputLocale && d_->bridge && qApp != nullptr) {
        if (QInputMethod* im = QGuiApplication::inputMethod()) {
            // Told while the control (or a widget inside it) has the focus,
            // as the window with the focus is told of a new input language.
            d_->watchesInputLocale = true;
            QObject::connect(im, &QInputMethod::localeChanged, d_->bridge.get(), [this] {
                QWidget* widget = d_->widget.data();
                QWidget* focus = QApplication::focusWidget();
                if (!widget || !focus || !(focus == widget || widget->isAncestorOf(focus))) return;
                // The connection outlives switching input off, so the current state is checked on
                // each change of language.
                if (!widget->testAttribute(Qt::WA_InputMethodEnabled)) return;
                const std::string name = StdStr(QGuiApplication::inputMethod()->locale().name());
                CallFromToolkit([&] { InputLanguageChanged(LanguageIdOfLocale(name)); });
            });
        }
    }
    // Without a change the attribute is left alone, which spares the input method a needless
    // notice.
    if (!w || w->testAttribute(Qt::WA_InputMethodEnabled) == on) return;
    // The toolkit tells the input method when the widget has the focus.
    w->setAttribute(Qt::WA_InputMethodEnabled, on);
}

bool TWinControl::InputMethodEnabled() const {
    QWidget* w = d_->widget.data();
    return w && w->testAttribute(Qt::WA_InputMethodEnabled);
}

namespace {

// Windows primary language identifiers of the toolkit's languages.
struct TLanguageId {
    QLocale::Language language;
    uint16_t primary;
};
constexpr TLanguageId kLanguageIds[] = {
    {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},  {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},     {QLocale::Greek, 0x08},      {QLocale::English, 0x09},
    {QLocale::Spanish, 0x0A},    {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
    {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},  {QLocale::Icelandic, 0x0F},
    {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
    {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15},
    {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
    {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},     {QLocale::Albanian, 0x1C},
    {QLocale::Swedish, 0x1D},    {QLocale::Thai, 0x1E},       {QLocale::Turkish, 0x1F},
    {QLocale::Urdu, 0x20},       {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
    {QLocale::Belarusian, 0x23}, {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
    {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27}, {QLocale::Persian, 0x29},
    {QLocale::Vietnamese, 0x2A}, {QLocale::Armenian, 0x2B},   {QLocale::Basque, 0x2D},
    {QLocale::Macedonian, 0x2F}, {QLocale::Afrikaans, 0x36},  {QLocale::Georgian, 0x37},
    {QLocale::Hindi, 0x39},      {QLocale::Malay, 0x3E},      {QLocale::Kazakh, 0x3F},
    {QLocale::Swahili, 0x41},    {QLocale::Galician, 0x56},
};

// Sublanguages that differ from the default (1) by territory.
struct TSubLanguage {
    QLocale::Language language;
    QLocale::Territory territory;
    uint16_t sub;
};
constexpr TSubLanguage kSubLanguages[] = {
    {QLocale::Chinese, QLocale::Taiwan, 1},           {QLocale::Chinese, QLocale::China, 2},
    {QLocale::Chinese, QLocale::HongKong, 3},         {QLocale::Chinese, QLocale::Singapore, 4},
    {QLocale::Chinese, QLocale::Macao, 5},            {QLocale::English, QLocale::UnitedKingdom, 2},
    {QLocale::English, QLocale::Australia, 3},        {QLocale::English, QLocale::Canada, 4},
    {QLocale::Spanish, QLocale::Mexico, 2},           {QLocale::Spanish, QLocale::Spain, 3},
    {QLocale::Spanish, QLocale::Argentina, 11},       {QLocale::French, QLocale::Belgium, 2},
    {QLocale::French, QLocale::Canada, 3},            {QLocale::French, QLocale::Switzerland, 4},
    {QLocale::German, QLocale::Switzerland, 2},       {QLocale::German, QLocale::Austria, 3},
    {QLocale::Portuguese, QLocale::Brazil, 1},        {QLocale::Portuguese, QLocale::Portugal, 2},
    {QLocale::Arabic, QLocale::SaudiArabia, 1},       {QLocale::Arabic, QLocale::Egypt, 3},
};

}  // namespace

// Builds a Windows language identifier: the primary language in the low 10 bits, the sublanguage
// above them. "en_GB" gives 0x09 | (2 << 10) = 0x0809, "de_AT" gives 0x07 | (3 << 10) = 0x0C07. A
// language missing from the table gives 0.
uint16_t TWinControl::LanguageIdOfLocale(const std::string& localeName) {
    const QLocale locale(QStr(localeName));
    for (const TLanguageId& l : kLanguageIds) {
        if (l.language != locale.language()) continue;
        uint16_t sub = 1;
        // For Chinese the script decides first, traditional 1 and simplified 2; a territory listed
        // in kSubLanguages then overrides it.
        if (l.language == QLocale::Chinese) sub = locale.script() == QLocale::TraditionalChineseScript ? 1 : 2;
        for (const TSubLanguage& t : kSubLanguages)
            if (t.language == l.language && t.territory == locale.territory()) sub = t.sub;
        return static_cast<uint16_t>(l.primary | (sub << 10));
    }
    return 0;
}

void TWinControl::InputMethodStateChanged() {
    QWidget* w = d_->widget.data();
    // The input method follows only the object with the focus, so changes in other controls need
    // no notice.
    if (!w || qApp == nullptr || QGuiApplication::focusObject() != w) return;
    // Makes the input method query again, which ends in AnswerInputMethodQuery and reads the new
    // state.
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImQueryInput);
}

// Empty defaults for controls without key handling of their own, so overrides need not call them.
void TWinControl::KeyDown(uint16_t&, TShiftState) {}
void TWinControl::KeyPress(char&) {}
void TWinControl::KeyUp(uint16_t&, TShiftState) {}

// Plays a whole stroke without a toolkit event: dialog keys, key-down, key press, key-up. The 'A'
// key with Shift gives down 65, press 'A', up 65. The toolkit widget is not involved, so only the
// control's own handling and events react.
void TWinControl::SendKey(uint16_t key, TShiftState shift) {
    TForm* form = ParentForm();
    if ((key == VK_RETURN || key == VK_ESCAPE) && !WantsDialogKey(key) && form && form->DialogKey(key)) return;
    uint16_t k = key;
    DoKeyDown(k, shift);
    char ch = CharOfKey(key, shift);
    if (ch) DoKeyPress(ch);
    // Key-up starts from the original code again, so a handler that cleared the key on the way
    // down does not suppress it.
    uint16_t up = key;
    DoKeyUp(up, shift);
}

// The counterpart of SendKey that starts from a character. The character itself is always offered
// to DoKeyPress, while key-down and key-up are left out when it has no key code, as for '.'.
void TWinControl::SendChar(char ch) {
    const uint16_t key = KeyCodeOfChar(ch);
    TForm* form = ParentForm();
    if ((key == VK_RETURN || key == VK_ESCAPE) && !WantsDialogKey(key) && form && form->DialogKey(key)) return;
    // Only capitals imply Shift, as the other characters with a key code are typed without it
    // here.
    const TShiftState shift = (ch >= 'A' && ch <= 'Z') ? ssShift : 0;
    uint16_t k = key;
    if (key) DoKeyDown(k, shift);
    char c = ch;
    DoKeyPress(c);
    uint16_t up = key;
    if (key) DoKeyUp(up, shift);
}

// Lays out the aligned children by cutting strips off a shrinking rectangle. With a host of 300 by
// 200, an alTop child 30 high, an alBottom one 19 high and an alLeft one 50 wide, an alClient
// child gets 250 by 151 at (50, 30).
void TWinControl::Realign() {
    // Placing a child can run resize handlers that call back here. Such nested calls are dropped,
    // not queued, which ends the recursion.
    if (d_->aligning) return;
    QWidget* host = d_->ClientWidget();
    if (!host) return;
    d_->aligning = true;
    int left = 0, top = 0, right = host->width(), bottom = host->height();
    // The order of the passes sets the priority: top and bottom strips span the full width, left
    // and right ones fit between them. Within a pass the child added first lies closest to the
    // edge.
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* c : controls_) {
            // Children with alNone match no pass and keep the bounds they were given.
            if (c->Align() != pass || !c->Visible()) continue;
            TControlPrivate& cd = c->Private();
            switch (pass) {
            case TAlign::alTop:
                cd.PlaceRaw(left, top, right - left, c->Height());
                // The height is read again after placing, so the strip cut off is the one the
                // widget really took, for instance when it has a minimum size.
                top += c->Height();
                break;
            case TAlign::alBottom:
                cd.PlaceRaw(left, bottom - c->Height(), right - left, c->Height());
                bottom -= c->Height();
                break;
            case TAlign::alLeft:
                cd.PlaceRaw(left, top, c->Width(), bottom - top);
                left += c->Width();
                break;
            case TAlign::alRight:
                cd.PlaceRaw(right - c->Width(), top, c->Width(), bottom - top);
                right -= c->Width();
                break;
            default:
                // The rectangle is not reduced here, so several alClient children all get the same
                // area and lie on top of each other.
                cd.PlaceRaw(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    d_->aligning = false;
}

}  // namespace platform
