// Pointer and keyboard services of the controls: the cursor table, hint
// bubbles, pointer and key state, context-menu requests and Tab caught by a
// container.
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QToolTip>

#include <algorithm>
#include <map>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

// ---------------------------------------------------------------------------
// Cursor table

namespace {

// Key of the dynamic property that holds a widget's cursor number. ApplyCursor writes it and
// RegisterCursor reads it back, so both have to go through this one name.
const char* const kCursorProperty = "quorvaCursor";

// The two halves describe the same cursor: info is what CursorInfo hands to callers, cursor is
// what ApplyCursor puts on a widget. For drawn cursors the hot spot in both must agree.
struct TCursorEntry {
    TCursorInfo info;
    QCursor cursor;
};

// The line-selection cursor: the usual arrow mirrored so that it points up
// and to the right, black outline on white, drawn once.
TCursorEntry MakeLineSelectCursor() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is copied below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QPoint arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
        QPolygon mirrored;
        // Taking x from 15 mirrors the arrow: the tip (0,0) lands on (15,0), which is the hot spot
        // set below, and (11,11) lands on (4,11).
        for (const QPoint& pt : arrow) mirrored << QPoint(15 - pt.x(), pt.y());
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(mirrored);
    }
    TCursorEntry e;
    e.info.shape = TCursorShape::csBitmap;
    SetBitmapImage(e.info.image, image);
    e.info.hotX = 15;
    e.info.hotY = 0;
    e.cursor = QCursor(QPixmap::fromImage(image), e.info.hotX, e.info.hotY);
    return e;
}

// The row and column selection cursors of tables: a small solid black arrow
// pointing right (rows) or down (columns), hot at its tip, drawn once.
TCursorEntry MakeSmallArrowCursor(bool down) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QPoint right[] = {{2, 6}, {8, 6}, {8, 3}, {13, 8}, {8, 13}, {8, 10}, {2, 10}};
    QPolygon arrow;
    // Swapping x and y turns the right arrow into the down arrow: the tip (13,8) becomes (8,13).
    // The hot spot below is swapped in the same way.
    for (const QPoint& pt : right) arrow << (down ? QPoint(pt.y(), pt.x()) : pt);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
    }
    TCursorEntry e;
    e.info.shape = TCursorShape::csBitmap;
    SetBitmapImage(e.info.image, image);
    e.info.hotX = down ? 8 : 13;
    e.info.hotY = down ? 13 : 8;
    e.cursor = QCursor(QPixmap::fromImage(image), e.info.hotX, e.info.hotY);
    return e;
}

TCursorEntry ShapeEntry(TCursorShape shape, Qt::CursorShape qt) {
    TCursorEntry e;
    e.info.shape = shape;
    e.cursor = QCursor(qt);
    return e;
}

// The table is built on first use and then lives as long as the process. It is returned by
// reference because RegisterCursor adds and replaces entries in it.
std::map<TCursor, TCursorEntry>& CursorTable() {
    static std::map<TCursor, TCursorEntry> table = [] {
        // Cursors and pixmaps need a running toolkit application, so this has to come before the
        // first entry is made.
        Application().RequireToolkit();
        std::map<TCursor, TCursorEntry> t;
        // This entry has to stay in the table: CursorInfo falls back on it with at(), which throws
        // when the key is missing.
        t.emplace(crDefault, ShapeEntry(TCursorShape::csDefault, Qt::ArrowCursor));
        t.emplace(crArrow, ShapeEntry(TCursorShape::csArrow, Qt::ArrowCursor));
        t.emplace(crCross, ShapeEntry(TCursorShape::csCross, Qt::CrossCursor));
        t.emplace(crIBeam, ShapeEntry(TCursorShape::csIBeam, Qt::IBeamCursor));
        t.emplace(crSizeNESW, ShapeEntry(TCursorShape::csSizeNESW, Qt::SizeBDiagCursor));
        t.emplace(crSizeNS, ShapeEntry(TCursorShape::csSizeNS, Qt::SizeVerCursor));
        t.emplace(crSizeNWSE, ShapeEntry(TCursorShape::csSizeNWSE, Qt::SizeFDiagCursor));
        t.emplace(crSizeWE, ShapeEntry(TCursorShape::csSizeWE, Qt::SizeHorCursor));
        t.emplace(crHSplit, ShapeEntry(TCursorShape::csHSplit, Qt::SplitHCursor));
        t.emplace(crVSplit, ShapeEntry(TCursorShape::csVSplit, Qt::SplitVCursor));
        t.emplace(crHandPoint, ShapeEntry(TCursorShape::csPointingHand, Qt::PointingHandCursor));
        t.emplace(crJump, ShapeEntry(TCursorShape::csPointingHand, Qt::PointingHandCursor));
        t.emplace(crLineSelect, MakeLineSelectCursor());
        t.emplace(crSelectRow, MakeSmallArrowCursor(false));
        t.emplace(crSelectCol, MakeSmallArrowCursor(true));
        return t;
    }();
    return table;
}

}  // namespace

// Adds a picture cursor under a number, or replaces the one already there. A null picture still
// makes an entry, which shows the plain arrow with its hot spot at 0,0.
void RegisterCursor(TCursor cursor, const TBitmap& image, int hotX, int hotY) {
    Application().RequireToolkit();
    // The loop below reads each scan line as 32-bit pixels, which holds only in this format.
    QImage picture = BitmapImage(image).convertToFormat(QImage::Format_ARGB32);
    if (image.PixelFormat() == TPixelFormat::pf24bit && image.Transparent && !picture.isNull()) {
        // Alpha is masked off on both sides, so only the colour decides. With a key of FF00FF, an
        // opaque pixel FFFF00FF matches and becomes 0, fully transparent.
        const QRgb key = ToQColor(ColorToRGB(image.TransparentColor())).rgb() & 0xFFFFFFu;
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
        }
    }
    TCursorEntry e;
    e.info.shape = TCursorShape::csBitmap;
    SetBitmapImage(e.info.image, picture);
    // The hot spot is kept inside the picture: with a width of 32, a hotX of 40 becomes 31. A null
    // picture is tested first because its width of 0 would give clamp an upper bound of -1, below
    // the lower one.
    e.info.hotX = picture.isNull() ? 0 : std::clamp(hotX, 0, picture.width() - 1);
    e.info.hotY = picture.isNull() ? 0 : std::clamp(hotY, 0, picture.height() - 1);
    e.cursor = picture.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(QPixmap::fromImage(picture), e.info.hotX, e.info.hotY);
    // The entry must be stored before the loop, since ApplyCursor looks the number up in the table
    // again.
    CursorTable()[cursor] = std::move(e);
    // Widgets that show this number take the new picture.
    for (QWidget* w : QApplication::allWidgets()) {
        // A widget without the property gives an invalid value, which toInt would turn into 0. The
        // validity test keeps such widgets from being taken for cursor number 0.
        const QVariant v = w->property(kCursorProperty);
        if (v.isValid() && v.toInt() == cursor) ApplyCursor(w, cursor);
    }
}

// Returns a copy; a number that is not in the table gets the description of the default cursor.
TCursorInfo CursorInfo(TCursor cursor) {
    auto& table = CursorTable();
    auto it = table.find(cursor);
    return it != table.end() ? it->second.info : table.at(crDefault).info;
}

// Puts a cursor on a widget and notes its number there. A number not yet registered is noted too:
// the widget shows its inherited cursor until RegisterCursor finds the number and calls back here.
void ApplyCursor(QWidget* w, TCursor cursor) {
    if (!w) return;
    auto& table = CursorTable();
    auto it = table.find(cursor);
    // The number stays with the widget, so that a later registration reaches it.
    w->setProperty(kCursorProperty, cursor == crDefault ? QVariant() : QVariant(static_cast<int>(cursor)));
    // Unsetting, rather than setting an arrow, lets the widget take the cursor of its parent
    // again.
    if (cursor == crDefault || it == table.end())
        w->unsetCursor();
    else
        w->setCursor(it->second.cursor);
}

TCursor TControl::Cursor() const { return d_->cursor; }

// The number is kept even when there is no widget, because ApplyCursor ignores null.
void TControl::SetCursor(TCursor cursor) {
    if (d_->cursor == cursor) return;
    d_->cursor = cursor;
    ApplyCursor(d_->widget.data(), cursor);
}

// ---------------------------------------------------------------------------
// Pointer, keys and hints

TShiftState& SimulatedInputState() {
    // Starts empty and is handed out by reference, so that callers can set bits which InputState
    // then reports as if they were held.
    static TShiftState state = 0;
    return state;
}

TShiftState InputState() {
    Application().RequireToolkit();
    // The simulated bits are joined by OR, so they can add a key or button to the real state but
    // not hide one.
    return ShiftOf(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons()) | SimulatedInputState();
}

void TControl::SetMouseTracking(bool on) {
    if (QWidget* w = d_->ClientWidget()) w->setMouseTracking(on);
}

// Until the pointer has been seen the answer is false and p is left as it was.
bool TControl::LastMousePos(TPoint& p) const {
    if (!d_->mouseSeen) return false;
    p = TPoint(d_->lastMouse.x(), d_->lastMouse.y());
    return true;
}

// With no widget to map through, the point comes back unchanged; ScreenToClient does the same in
// the other direction.
TPoint TControl::ClientToScreen(TPoint p) const {
    QWidget* w = d_->ClientWidget();
    if (!w) return p;
    const QPoint g = w->mapToGlobal(QPoint(p.X, p.Y));
    return TPoint(g.x(), g.y());
}

TPoint TControl::ScreenToClient(TPoint p) const {
    QWidget* w = d_->ClientWidget();
    if (!w) return p;
    const QPoint c = w->mapFromGlobal(QPoint(p.X, p.Y));
    return TPoint(c.x(), c.y());
}

void TControl::ActivateHint(const std::string& text) {
    QWidget* w = d_->widget.data();
    if (text.empty() || !w) {
        QToolTip::hideText();
        return;
    }
    // The bubble appears where the control last saw the pointer, or at the pointer's present place
    // if it has seen none.
    const QPoint at = d_->mouseSeen ? w->mapToGlobal(d_->lastMouse) : QCursor::pos();
    QToolTip::showText(at, QStr(text), w);
}

// The result tells whether there was a menu to show. A request from the keyboard has no pointer
// place, so both coordinates are replaced by the marker value, whatever was passed in.
bool TControl::ContextMenuRequest(int x, int y, bool byKeyboard) {
    TPopupMenu* menu = d_->popup;
    if (!menu) return false;
    if (byKeyboard) x = y = kKeyboardPopupPos;
    menu->PopupFor(this, x, y);
    return true;
}

// ---------------------------------------------------------------------------
// Tab caught by a container

class TTabCatcher : public QObject {
public:
    explicit TTabCatcher(TWinControl* container) : container_(container) {}

    // Filters the control's widget and the descendants that exist at this moment. Widgets created
    // inside it later are not covered until Watch is called again.
    void Watch(TWinControl& child) {
        QWidget* w = WidgetOf(child);
        if (!w) return;
        Add(w, &child);
        // The focus may rest on a widget inside the control (a combo box's edit).
        for (QWidget* inner : w->findChildren<QWidget*>()) Add(inner, &child);
    }

    void Unwatch(TWinControl& child) {
        // One control may stand behind several widgets, so the whole table is walked by value.
        // Erasing returns the next position, which is why only the other branch steps forward.
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (it.value() == &child) {
                it.key()->removeEventFilter(this);
                it = watched_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Returning true swallows the key, while false lets the toolkit handle it as usual, including
    // its own focus move.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab) return false;
        // Combinations with Ctrl or Alt are left to others; Shift passes because it only gives the
        // direction.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        TWinControl* child = watched_.value(watched, nullptr);
        if (!child) return false;
        // Shift+Tab may come as Backtab or as Tab with Shift held, and both count as backward.
        // Plain Tab is the only forward case.
        const bool forward = ke->key() == Qt::Key_Tab && !(ke->modifiers() & Qt::ShiftModifier);
        bool taken = false;
        // The container decides through TabFromChild; taken starts as false, so the key goes on
        // unless the container claims it.
        CallFromToolkit([&] { taken = container_->TabFromChild(*child, forward); });
        return taken;
    }

private:
    // The filter and the connection are made once per widget. Watching it again only changes which
    // control it stands for.
    void Add(QWidget* w, TWinControl* child) {
        if (!watched_.contains(w)) {
            w->installEventFilter(this);
            // A destroyed widget leaves the table by itself, so Unwatch does not touch a dead
            // pointer.
            connect(w, &QObject::destroyed, this, [this](QObject* gone) { watched_.remove(gone); });
        }
        watched_.insert(w, child);
    }

    TWinControl* container_;
    // Keys are the filtered widgets, inner ones included; values are the controls that the
    // container is told about.
    QHash<QObject*, TWinControl*> watched_;
};

// The catcher is made with the first control to be watched. The cast holds because a TTabCatcher
// is what is stored here.
void TWinControl::CatchTabOf(TWinControl& inserted) {
    if (!d_->tabCatcher) d_->tabCatcher = std::make_unique<TTabCatcher>(this);
    static_cast<TTabCatcher*>(d_->tabCatcher.get())->Watch(inserted);
}

void TWinControl::ReleaseTabOf(TWinControl& inserted) {
    if (d_->tabCatcher) static_cast<TTabCatcher*>(d_->tabCatcher.get())->Unwatch(inserted);
}

}  // namespace platform
