// Inside of the window controls: the toolkit widgets behind them and the
// glue between toolkit events and control events. Included only by the
// platform's own source files.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/QtBridge.h"
#include "platform/ui/Controls.h"

namespace platform {

inline QString QStr(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
inline std::string StdStr(const QString& s) { return s.toUtf8().toStdString(); }

// Routes toolkit events of one widget to its control.
class TEventBridge : public QObject {
public:
    explicit TEventBridge(TControl* control) : control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TControl* control_;
};

struct TControlPrivate {
    TControl* self = nullptr;
    TWinControl* parent = nullptr;
    QPointer<QWidget> widget;   // the control's widget; deleted with the control
    QPointer<QWidget> client;   // where children go (the widget itself unless a form)
    std::unique_ptr<TEventBridge> bridge;  // event filter, and context of signal connections
    std::unique_ptr<TFont> font;
    TAlign align = TAlign::alNone;
    bool visible = true;
    bool enabled = true;
    std::string hint;
    TPopupMenu* popup = nullptr;
    TForm* form = nullptr;          // the form the control lies on (itself for a form)
    bool parentFont = true;         // the font follows the parent's until changed
    bool clicksFromMouse = false;   // mouse releases and double clicks raise Click/DblClick
    bool sendingToWidget = false;   // a key event re-sent to the widget passes the bridge
    bool inSetBounds = false;
    bool aligning = false;
    TCursor cursor = crDefault;
    bool mouseSeen = false;        // lastMouse holds the last mouse event's position
    QPoint lastMouse;
    std::unique_ptr<QObject> tabCatcher;  // filter on controls given to CatchTabOf
    bool watchesInputLocale = false;      // told of the input method's language changes
    // The data of the drag over the control, from its entering to its drop
    // or leaving, and the toolkit data it reads.
    std::shared_ptr<TDataObject> dragData;
    QPointer<const QObject> dragMime;
    // While set (tests), the rectangles marked for painting are kept.
    bool recordInvalidations = false;
    std::vector<TRect> invalidated;

    // Attaches the widget the control wraps: parents it, installs the bridge.
    void Attach(QWidget* w);
    // The toolkit parent for a child control of this one.
    QWidget* ClientWidget() const { return client ? client.data() : widget.data(); }
    // Moves the widget without realigning the parent.
    void PlaceRaw(int left, int top, int width, int height);
    template <class W>
    W* As() const { return static_cast<W*>(widget.data()); }
};

// Widget of a control (nullptr once the widget is gone).
inline QWidget* WidgetOf(const TControl& c) { return c.Private().widget.data(); }

// Runs code that the toolkit called (a signal or an event): errors go to the
// application's error handler as in a message loop; anything else is kept
// and rethrown when control returns from the toolkit.
void CallFromToolkit(const std::function<void()>& fn);
class TCustomControl;
// Inverts the control's caret over what its paint drew, when it is drawn now.
void PaintCaretOver(const TCustomControl& control, QPainter& p);
// Rethrows what CallFromToolkit kept, if anything.
void RethrowPendingError();

// Quits the running event loops (they check why they were woken).
void QuitEventLoops();
// Runs a modal loop for a shown modal form until it has a result.
TModalResult RunModalLoop(TForm& form);

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);
// Shows the table's cursor for that number on a widget.
void ApplyCursor(QWidget* w, TCursor cursor);
// The event type of messages posted to custom controls, and their delivery
// (called by the event bridge for events of that type).
QEvent::Type PostedMessageEventType();
void DeliverPostedMessage(TControl* control, QEvent* event);
// Input state added by tests to the desktop's (UiTesting.h).
TShiftState& SimulatedInputState();
uint16_t KeyCodeOf(int qtKey);
// The width of a window title's text as title bars draw it (bold).
int TitleTextWidth(const QString& title);

}  // namespace platform
