/*
 * Plays the user for the controls by sending synthetic Qt events to the widgets behind them, and
 * reads back what is shown: cursor, hint, dialog, title, pasted text. A sender looks up the
 * control's widget, does nothing when there is none, and delivers through QApplication::sendEvent,
 * so the handlers have run when it returns. Where RethrowPendingError follows, an error kept while
 * the toolkit was on the stack surfaces in the caller. Mouse buttons stay held in
 * SimulatedInputState between calls, and wheel events report them too. Modal dialogs block their
 * caller, so steps against them are scheduled beforehand with RunFromEventLoop.
 */
#include "platform/ui/UiTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QMimeData>

#include "platform/ui/DragDropPrivate.h"
#include "platform/ui/PrintersPrivate.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// Picks the widget that would get the keys: the focus widget if it lies in the control, else a
// checked button inside it, else the control's own widget. Null when the widget is gone.
QWidget* KeyTarget(TWinControl& control) {
    QWidget* w = WidgetOf(control);
    if (!w) return nullptr;
    // isAncestorOf is false for the widget itself, hence the separate comparison.
    if (QWidget* f = QApplication::focusWidget(); f && (f == w || w->isAncestorOf(f))) return f;
    // Without focus, a group of options takes its keys at the checked option, not at the frame
    // around it.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->isChecked()) return b;
    return w;
}

// Drops the ampersands that mark access keys, so "&Save" is reported as "Save".
std::string WithoutMnemonic(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('&'));
    return StdStr(t);
}

// Takes the key bits only. ButtonsOf takes the mouse bits, so one TShiftState can feed both halves
// of an event.
Qt::KeyboardModifiers ToolkitModifiers(TShiftState shift) {
    Qt::KeyboardModifiers mods;
    if (shift & ssShift) mods |= Qt::ShiftModifier;
    if (shift & ssCtrl) mods |= Qt::ControlModifier;
    if (shift & ssAlt) mods |= Qt::AltModifier;
    return mods;
}

}  // namespace

void SendToolkitKey(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    const Qt::KeyboardModifiers mods = ToolkitModifiers(shift);
    // The QPointer turns null if handling the press destroys the widget; the raw target pointer
    // would dangle unnoticed.
    QPointer<QWidget> pressed = target;
    QKeyEvent press(QEvent::KeyPress, toolkitKey, mods, QStr(text));
    QApplication::sendEvent(target, &press);
    // The press may have replaced the widget (a radio group's options, say):
    // the release goes where the keys go now, as the window system's would.
    if (!pressed) target = KeyTarget(control);
    // Null when the press left the control without a widget; the release is then dropped.
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, toolkitKey, mods, QStr(text));
    QApplication::sendEvent(target, &release);
}

namespace {

// Sends one half of a keystroke. The target is looked up on each call, so press and release reach
// different widgets if the focus moves between them.
void SendKeyPhase(TWinControl& control, QEvent::Type type, int toolkitKey, const std::string& text,
                  TShiftState shift) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    const Qt::KeyboardModifiers mods = ToolkitModifiers(shift);
    QKeyEvent event(type, toolkitKey, mods, QStr(text));
    QApplication::sendEvent(target, &event);
    RethrowPendingError();
}

}  // namespace

// No release follows by itself, so a test can look at the control while the key is down or repeat
// the press.
void SendToolkitKeyPress(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift) {
    SendKeyPhase(control, QEvent::KeyPress, toolkitKey, text, shift);
}

void SendToolkitKeyRelease(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift) {
    SendKeyPhase(control, QEvent::KeyRelease, toolkitKey, text, shift);
}

// Calls the control directly instead of sending an event, but only under the conditions checked
// here: the focus is in the control and its widget has input methods enabled. Otherwise the change
// is silently ignored.
void SendInputLanguageChange(TWinControl& control, const std::string& localeName) {
    QWidget* widget = WidgetOf(control);
    QWidget* focus = QApplication::focusWidget();
    if (!widget || !focus || !(focus == widget || widget->isAncestorOf(focus))) return;
    if (!widget->testAttribute(Qt::WA_InputMethodEnabled)) return;
    const uint16_t id = TWinControl::LanguageIdOfLocale(localeName);
    // CallFromToolkit treats exceptions as it does for a real toolkit call; what it keeps is
    // rethrown on the next line.
    CallFromToolkit([&] { control.InputLanguageChanged(id); });
    RethrowPendingError();
}

namespace {


Qt::MouseButtons ButtonsOf(TShiftState shift) {
    Qt::MouseButtons b;
    if (shift & ssLeft) b |= Qt::LeftButton;
    if (shift & ssRight) b |= Qt::RightButton;
    if (shift & ssMiddle) b |= Qt::MiddleButton;
    return b;
}

}  // namespace

// Sends one mouse event and tracks the held buttons across calls. Press left, Move, Release left
// with an empty shift gives events whose buttons are left, left and none. x and y are relative to
// the client widget.
void SendToolkitMouse(TControl& control, TToolkitMouse kind, TMouseButton button, int x, int y, TShiftState shift) {
    // The client area receives the mouse (the viewport of a scrolling control).
    QWidget* w = control.Private().ClientWidget();
    if (!w) return;
    const Qt::MouseButton qb = button == TMouseButton::mbRight    ? Qt::RightButton
                               : button == TMouseButton::mbMiddle ? Qt::MiddleButton
                                                                  : Qt::LeftButton;
    const TShiftState bit = button == TMouseButton::mbRight    ? ssRight
                            : button == TMouseButton::mbMiddle ? ssMiddle
                                                               : ssLeft;
    // A reference to the shared state, so the bits changed below outlast this call. A press
    // without its release leaves the button held for later events.
    TShiftState& held = SimulatedInputState();
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton changed = Qt::NoButton;
    switch (kind) {
    case TToolkitMouse::Press:
        type = QEvent::MouseButtonPress;
        changed = qb;
        held |= bit;
        break;
    case TToolkitMouse::Release:
        type = QEvent::MouseButtonRelease;
        changed = qb;
        // Cleared before the event is built, because Qt reports a release without the released
        // button among those still down.
        held &= ~bit;
        break;
    case TToolkitMouse::DblClick:
        type = QEvent::MouseButtonDblClick;
        changed = qb;
        held |= bit;
        break;
    // The changed button stays NoButton, as Qt has it for moves; held buttons still show in the
    // event's button set.
    case TToolkitMouse::Move:
        break;
    }
    const QPointF local(x, y);
    // Buttons come from the caller and the held state together, but modifier keys from the
    // caller's shift alone.
    QMouseEvent event(type, local, w->mapToGlobal(local), changed, ButtonsOf(shift | held), ToolkitModifiers(shift));
    QApplication::sendEvent(w, &event);
    RethrowPendingError();
}

// Owns the toolkit data. Drag events carry only a bare pointer to it, so the object must live from
// Enter until the Drop or Leave.
struct TToolkitDragData::Impl {
    std::unique_ptr<QMimeData> data;
};

TToolkitDragData::TToolkitDragData(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries)
    : impl_(std::make_unique<Impl>()) {
    impl_->data = std::make_unique<QMimeData>();
    // The QByteArray copies the bytes, so the entries may go afterwards. When a type occurs twice,
    // the later entry replaces the earlier.
    for (const auto& [mime, bytes] : entries)
        impl_->data->setData(QStr(mime), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size())));
}

// Wraps the request's data in the platform's own TDragMimeData, which is what gives Step()
// something to continue. A request without a Source gets a null widget.
TToolkitDragData::TToolkitDragData(const TDragRequest& request) : impl_(std::make_unique<Impl>()) {
    QWidget* widget = request.Source ? WidgetOf(*request.Source) : nullptr;
    impl_->data = std::make_unique<TDragMimeData>(request.Data, widget);
}

TToolkitDragData::~TToolkitDragData() = default;

std::optional<std::vector<uint8_t>> TToolkitDragData::Read(const std::string& mime) const {
    const QString type = QStr(mime);
    // QMimeData::data returns an empty array for a missing type too; the check keeps "absent"
    // (nullopt) apart from "present but empty".
    if (!impl_->data->hasFormat(type)) return std::nullopt;
    const QByteArray b = impl_->data->data(type);
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Data built from plain entries is no TDragMimeData: the cast gives null and only a pending error
// is rethrown.
void TToolkitDragData::Step() const {
    if (const auto* drag = dynamic_cast<const TDragMimeData*>(impl_->data.get())) drag->Continue();
    RethrowPendingError();
}

// Returns the effect the control answered with, or DROPEFFECT_NONE if it refused. A whole drag is
// a series of calls with the same data: Enter, any Moves, then Drop or Leave.
int SendToolkitDrag(TWinControl& control, TToolkitDrag kind, const TToolkitDragData& data, int x, int y,
                    TShiftState shift, int allowedEffects) {
    QWidget* w = DropWidgetOf(control.Private());
    // sendEvent would deliver even to a widget that does not accept drops, so that is checked
    // here.
    if (!w || !w->acceptDrops()) return DROPEFFECT_NONE;
    if (kind == TToolkitDrag::Leave) {
        QDragLeaveEvent event;
        QApplication::sendEvent(w, &event);
        RethrowPendingError();
        return DROPEFFECT_NONE;
    }
    const Qt::DropActions possible = DropActionsOf(allowedEffects);
    const Qt::KeyboardModifiers mods = ToolkitModifiers(shift);
    // The action proposed as the toolkit proposes it from the keys held.
    Qt::DropAction proposed = Qt::CopyAction;
    // Ctrl+Shift proposes a link, Shift alone a move, anything else a copy.
    if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) proposed = Qt::LinkAction;
    else if (mods & Qt::ShiftModifier) proposed = Qt::MoveAction;
    // If the source does not allow the proposed action, the first allowed of copy, move and link
    // is taken. With move and link allowed and no keys held, copy is not possible and move is
    // proposed.
    if (!(possible & proposed))
        proposed = (possible & Qt::CopyAction) ? Qt::CopyAction : (possible & Qt::MoveAction) ? Qt::MoveAction : Qt::LinkAction;
    const QPoint pos(x, y);
    const Qt::MouseButtons buttons = ButtonsOf(shift);
    const QMimeData* mime = data.Private().data.get();
    std::unique_ptr<QDropEvent> event;
    switch (kind) {
    case TToolkitDrag::Enter: event = std::make_unique<QDragEnterEvent>(pos, possible, mime, buttons, mods); break;
    case TToolkitDrag::Move: event = std::make_unique<QDragMoveEvent>(pos, possible, mime, buttons, mods); break;
    default: event = std::make_unique<QDropEvent>(QPointF(pos), possible, mime, buttons, mods); break;
    }
    event->setDropAction(proposed);
    // Starts out refused, so that an accepted event afterwards means a handler accepted it.
    event->ignore();
    QApplication::sendEvent(w, event.get());
    RethrowPendingError();
    return event->isAccepted() ? EffectsOf(event->dropAction()) : DROPEFFECT_NONE;
}

void SendToolkitWheel(TControl& control, int delta, int x, int y, TShiftState shift) {
    QWidget* w = control.Private().ClientWidget();
    if (!w) return;
    const QPointF local(x, y);
    // delta fills the vertical angle, which Qt measures in eighths of a degree: 120 is one notch
    // of an ordinary wheel. The pixel distance stays null.
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), ButtonsOf(shift | SimulatedInputState()),
                      ToolkitModifiers(shift), Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
    RethrowPendingError();
}

void SendToolkitLeave(TControl& control) {
    QWidget* w = control.Private().ClientWidget();
    if (!w) return;
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
    RethrowPendingError();
}

void SendToolkitContextMenu(TControl& control, bool byKeyboard, int x, int y) {
    QWidget* w = control.Private().ClientWidget();
    if (!w) return;
    // From the keyboard x and y are ignored and the middle of the client area is used: (49, 19)
    // for a widget of 100 by 40.
    const QPoint local = byKeyboard ? w->rect().center() : QPoint(x, y);
    QContextMenuEvent event(byKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, local,
                            w->mapToGlobal(local));
    QApplication::sendEvent(w, &event);
    RethrowPendingError();
}

// Replaces the whole state, so an empty value also lets go of buttons that SendToolkitMouse left
// held.
void SetSimulatedInputState(TShiftState state) { SimulatedInputState() = state; }
TShiftState SimulatedInput() { return SimulatedInputState(); }

TCursorShape ShownCursorShape(const TControl& control) {
    QWidget* w = WidgetOf(control);
    // Without a cursor of its own a widget reports its parent's, so the attribute is checked
    // before the shape is read.
    if (!w || !w->testAttribute(Qt::WA_SetCursor)) return TCursorShape::csDefault;
    switch (w->cursor().shape()) {
    case Qt::ArrowCursor: return TCursorShape::csArrow;
    case Qt::CrossCursor: return TCursorShape::csCross;
    case Qt::IBeamCursor: return TCursorShape::csIBeam;
    case Qt::PointingHandCursor: return TCursorShape::csPointingHand;
    case Qt::SizeBDiagCursor: return TCursorShape::csSizeNESW;
    case Qt::SizeVerCursor: return TCursorShape::csSizeNS;
    case Qt::SizeFDiagCursor: return TCursorShape::csSizeNWSE;
    case Qt::SizeHorCursor: return TCursorShape::csSizeWE;
    case Qt::SplitHCursor: return TCursorShape::csHSplit;
    case Qt::SplitVCursor: return TCursorShape::csVSplit;
    case Qt::BitmapCursor: return TCursorShape::csBitmap;
    // Shapes without a counterpart also read as csDefault, so that answer does not prove that no
    // cursor was set.
    default: return TCursorShape::csDefault;
    }
}

void RecordInvalidations(TControl& control, bool on) {
    control.Private().recordInvalidations = on;
    // Cleared both ways: recording starts empty, and switching it off discards what was not taken.
    control.Private().invalidated.clear();
}

std::vector<TRect> TakeInvalidations(TControl& control) {
    std::vector<TRect> kept;
    // The swap hands the rectangles over and leaves the list empty; recording goes on if it was
    // on.
    kept.swap(control.Private().invalidated);
    return kept;
}

std::string ShownHintText() { return QToolTip::isVisible() ? StdStr(QToolTip::text()) : std::string(); }

// Delivers finished text as an input method does, with no key events and no composition before it.
void CommitInputMethodText(TWinControl& control, const std::string& text) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    QInputMethodEvent commit;
    commit.setCommitString(QStr(text));
    QApplication::sendEvent(target, &commit);
}

// replacementStart counts from the cursor: -1 with length 1 replaces the character before it with
// the commit text. Qt applies the commit before showing the new preedit text.
void SendInputMethodEvent(TWinControl& control, const std::string& preedit, const std::string& commit,
                          int replacementStart, int replacementLength) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    const QString composing = QStr(preedit);
    QList<QInputMethodEvent::Attribute> attributes;
    if (!composing.isEmpty()) {
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, static_cast<int>(composing.size()),
                                                   underlined);
    }
    // Puts the cursor behind the composed text; length 1 keeps it visible, 0 would hide it. For a
    // two-character preedit the underline covers 0 to 2 and the cursor is at 2.
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, static_cast<int>(composing.size()), 1);
    QInputMethodEvent event(composing, attributes);
    event.setCommitString(QStr(commit), replacementStart, replacementLength);
    QApplication::sendEvent(target, &event);
    RethrowPendingError();
}

// Asks with a single query event, as an input method would. Properties the widget leaves
// unanswered come back as invalid variants and read as false, 0 or empty.
TInputMethodAnswer QueryInputMethod(TWinControl& control) {
    TInputMethodAnswer a;
    QWidget* target = KeyTarget(control);
    if (!target) return a;
    const Qt::InputMethodQueries asked = Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImFont | Qt::ImSurroundingText |
                                         Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImHints;
    QInputMethodQueryEvent query(asked);
    QApplication::sendEvent(target, &query);
    RethrowPendingError();
    a.Enabled = query.value(Qt::ImEnabled).toBool();
    QRect r = query.value(Qt::ImCursorRectangle).toRect();
    // The answer is in the target's coordinates. If the client area is a viewport at (2, 2) inside
    // the target, a cursor at x 10 becomes 8.
    if (QWidget* client = control.Private().ClientWidget(); client && client != target)
        r.translate(client->mapFrom(target, QPoint(0, 0)));
    // Adds the width instead of using QRect::right(), which is one less: left 10 and width 1 give
    // a right edge of 11.
    a.CursorRect = TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    const QFont font = query.value(Qt::ImFont).value<QFont>();
    a.FontName = StdStr(font.family());
    // A QFont knows its size in one unit only; the other of these two fields is then -1.
    a.FontPixelSize = font.pixelSize();
    a.FontPointSize = font.pointSizeF();
    a.Bold = font.bold();
    a.Italic = font.italic();
    a.SurroundingText = StdStr(query.value(Qt::ImSurroundingText).toString());
    // Qt counts positions in UTF-16 units, while SurroundingText is UTF-8. After one "é" the
    // position is 1, though the text has two bytes.
    a.CursorPosition = query.value(Qt::ImCursorPosition).toInt();
    a.AnchorPosition = query.value(Qt::ImAnchorPosition).toInt();
    a.MultiLine = (query.value(Qt::ImHints).toInt() & Qt::ImhMultiLine) != 0;
    return a;
}

// Has to run while the dialog's loop is running, for instance from RunFromEventLoop. Buttons and
// labels come in widget tree order, which need not be their order on screen.
std::optional<TShownDialog> ActiveModalDialog() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return std::nullopt;
    TShownDialog shown;
    shown.title = StdStr(w->windowTitle());
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible()) shown.buttons.push_back(WithoutMnemonic(b->text()));
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) shown.labels.push_back(WithoutMnemonic(l->text()));
    shown.width = w->width();
    return shown;
}

int ShownTitleTextWidth(const std::string& title) { return TitleTextWidth(QStr(title)); }

void RejectActiveModalDialog() {
    // The cast gives null both without a modal widget and for one that is not a QDialog; nothing
    // happens then.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
}

void AcceptActiveModalDialog() {
    // Ends the dialog as accepted without clicking a button.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
}

void ChooseInPrintDialog(TPrinter& printer, const TPrintDialogChoice& choice) {
    // As the dialog's accept does: output first, then the job's settings.
    QPrinter& p = printer.Private().Device();
    // An output file wins: the printer name is then ignored.
    if (!choice.outputFile.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QStr(choice.outputFile));
    } else {
        // Leaves the PDF format that an earlier choice may have set.
        p.setOutputFormat(QPrinter::NativeFormat);
        if (!choice.printerName.empty()) p.setPrinterName(QStr(choice.printerName));
    }
    p.setCopyCount(choice.copies);
    p.setCollateCopies(choice.collate);
    if (choice.orientation)
        p.setPageOrientation(*choice.orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                     : QPageLayout::Portrait);
}

std::string ShownWindowTitle(const TWinControl& form) {
    QWidget* w = WidgetOf(form);
    if (!w) return {};
    QString title = w->windowTitle();
    // A display name set by the program differs from the plain application
    // name, and the toolkit appends it to titles that do not end with it.
    const QString display = QGuiApplication::applicationDisplayName();
    if (display != QCoreApplication::applicationName() && !title.endsWith(display))
        title += QStringLiteral(" \u2014 ") + display;
    return StdStr(title);
}

void RunFromEventLoop(int delayMs, std::function<void()> fn) {
    // Exceptions must not unwind through Qt's event loop, hence CallFromToolkit. The timer also
    // fires inside a modal loop, which lets fn act on a dialog opened after this call.
    QTimer::singleShot(delayMs, qApp, [fn = std::move(fn)] { CallFromToolkit(fn); });
}

// Pastes the clipboard into a temporary QTextEdit and flattens the result into runs of equal
// format. "ab" with a bold b gives "a", a bold "b" and "\n".
TToolkitTextPaste PasteIntoToolkitTextEdit() {
    // A QWidget cannot be created before the QApplication exists.
    Application().RequireToolkit();
    QTextEdit edit;
    edit.paste();
    const QTextDocument& doc = *edit.document();
    TToolkitTextPaste out;
    out.PlainText = doc.toPlainText().toStdString();
    out.Html = doc.toHtml().toStdString();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            TToolkitTextRun run;
            run.Text = fragment.text().toStdString();
            // Weights below Bold, such as DemiBold, count as not bold.
            run.Bold = format.fontWeight() >= QFont::Bold;
            run.Italic = format.fontItalic();
            // Without an explicit text colour, Color keeps its initial value.
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
                const QColor c = format.foreground().color();
                // Red goes in the low byte: pure red is 255, pure blue 16711680.
                run.Color = c.red() | (c.green() << 8) | (c.blue() << 16);
            }
            out.Runs.push_back(std::move(run));
        }
        // Closes every block, the last one too, so an empty document still gives one "\n" run,
        // while PlainText has no line break at its end.
        TToolkitTextRun end;
        end.Text = "\n";
        out.Runs.push_back(std::move(end));
    }
    return out;
}

}  // namespace platform
