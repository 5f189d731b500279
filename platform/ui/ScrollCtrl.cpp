/*
 * A custom control is put on top of a Qt scroll area here: the viewport's events are handed to the
 * control, and the two scroll bars are turned into reports. An action on a bar goes from Qt's
 * actionTriggered, sliderPressed and sliderReleased signals to the virtual ScrollBarAction, and
 * the bar is put back to its old value before the report. The derived class then answers by
 * setting the bar itself, through SetScrollBar or SetScrollPos. The "window" is just the flag
 * handleAllocated_; the Qt widget lives from the constructor on, so CreateWnd and DestroyWnd can
 * run repeatedly without losing bar or frame settings.
 */
#include "platform/ui/ScrollCtrl.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/gfx/QtBridge.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// Brings a 64-bit document measure into the int range of a QScrollBar. A document of 100 units
// with a page of 300 gives -200, which becomes 0; anything beyond INT_MAX stops at INT_MAX.
int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX));
}

}  // namespace

// The widget: a scroll area whose viewport paints through the control and
// whose input goes to the control's handlers in viewport coordinates.
class TScrollAreaWidget : public QAbstractScrollArea {
public:
    // With WA_OpaquePaintEvent Qt does not erase the viewport before a paint event, so Paint has
    // to cover every pixel of the clip rectangle or old contents stay visible.
    explicit TScrollAreaWidget(TScrollingControl* control) : control_(control) {
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Set by the control's constructor and cleared in its destructor together with control_; the
    // handlers test both, since events can still arrive in between or afterwards.
    TEventBridge* bridge = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!control_) return;
        QPainter p(viewport());
        {
            TPainterCanvas canvas(&p);
            const QRect r = e->rect();
            // QRect's right() and bottom() name the last pixel inside, so one is added for the
            // outer edge: a strip 10 pixels wide from x = 0 has right() 9 and is clipped to 0..10.
            canvas.SetClipRect(TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
            CallFromToolkit([&] { control_->Paint(canvas); });
        }
        // The caret goes on after the canvas has left its scope, directly with the painter and
        // above what Paint drew. control_ is tested again because Paint runs code of derived
        // classes, and the control's destructor clears the pointer.
        if (control_) PaintCaretOver(*control_, p);
    }

    bool viewportEvent(QEvent* e) override {
        if (!control_) return QAbstractScrollArea::viewportEvent(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Leave:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            // The control's handlers see client coordinates; the area's own
            // reactions (wheel scrolling the bars) do not run.
            if (bridge) bridge->eventFilter(this, e);
            // The event counts as handled whatever the bridge answers. Passing it on to
            // QAbstractScrollArea would let a wheel turn move the bars behind the control's back.
            e->accept();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            // The control's drop hooks answer whether the drag is taken.
            if (!bridge) e->ignore();
            else bridge->eventFilter(this, e);
            return true;
        case QEvent::Resize: {
            const bool r = QAbstractScrollArea::viewportEvent(e);
            // The base class handles the event first, and the control hears of it afterwards.
            // While inSetBounds is set, Resize is not called from here.
            if (!control_->Private().inSetBounds) CallFromToolkit([&] { control_->Resize(); });
            return r;
        }
        default:
            return QAbstractScrollArea::viewportEvent(e);
        }
    }

    // Positions belong to the control: a bar's value moving scrolls nothing.
    void scrollContentsBy(int, int) override {}

    void changeEvent(QEvent* e) override {
        QAbstractScrollArea::changeEvent(e);
        if (control_ && e->type() == QEvent::StyleChange) CallFromToolkit([&] { control_->StyleChanged(); });
    }

    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        if (control_) CallFromToolkit([&] { control_->FocusEntered(); });
    }

    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        if (control_) CallFromToolkit([&] { control_->FocusLeft(); });
    }

    // The first showing creates the window if nobody asked for it earlier. Later showings change
    // nothing, because HandleNeeded tests the flag.
    void showEvent(QShowEvent* e) override {
        QAbstractScrollArea::showEvent(e);
        if (control_) CallFromToolkit([&] { control_->HandleNeeded(); });
    }

private:
    friend class TScrollingControl;
    TScrollingControl* control_;
};

// Links the control to its scroll area and keeps state for each bar. The arrays are indexed by
// Index(): 0 for the horizontal bar, 1 for the vertical one.
struct TScrollingControlPrivate {
    TScrollAreaWidget* area = nullptr;
    bool shown[2] = {false, false};
    // Where the thumb was last dragged to since it was pressed (the bar's
    // own position goes back to the value the control keeps).
    bool dragged[2] = {false, false};
    // Valid only while the matching dragged flag is true; a press of the thumb clears that flag,
    // so a position from an earlier drag is not used again.
    int dragPos[2] = {0, 0};

    // Answers null when there is no area, which the callers take as "no bar". SetShown does not
    // test the area itself, so call it only after Bar() gave a bar.
    QScrollBar* Bar(TScrollBarKind kind) const {
        if (!area) return nullptr;
        return kind == TScrollBarKind::sbVertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    }
    static int Index(TScrollBarKind kind) { return kind == TScrollBarKind::sbVertical ? 1 : 0; }
    void SetShown(TScrollBarKind kind, bool show) {
        // Remembers what was asked for, independent of whether the bar is on the screen at the
        // moment: a bar of a control not yet shown still counts as shown in ScrollBarState.
        shown[Index(kind)] = show;
        const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (kind == TScrollBarKind::sbVertical) area->setVerticalScrollBarPolicy(policy);
        else area->setHorizontalScrollBarPolicy(policy);
    }
};

// RequireToolkit comes first, since the style belongs to the running QApplication.
bool StyledFramesAvailable() {
    Application().RequireToolkit();
    return QApplication::style() != nullptr;
}

namespace {
// A setting made by the application; the style hints keep only positive ones.
std::optional<int> wheelLinesOverride;
}  // namespace

// An override wins even when it is 0 or negative, and is answered without touching the toolkit.
// Without one, the system's present setting is read on every call, so a change there is seen at
// once.
int WheelScrollLines() {
    if (wheelLinesOverride) return *wheelLinesOverride;
    Application().RequireToolkit();
    return QGuiApplication::styleHints()->wheelScrollLines();
}

void SetWheelScrollLines(int lines) {
    wheelLinesOverride = lines;
}

// Builds the area, makes its viewport the client widget and connects the bars. The bridge serves
// as context object of the connections, so they end when it is destroyed. Both bars start hidden
// with the range 0..0.
TScrollingControl::TScrollingControl(TWinControl* parent)
    : TCustomControl(parent, TOwnWidget{}), sd_(std::make_unique<TScrollingControlPrivate>()) {
    auto* area = new TScrollAreaWidget(this);
    sd_->area = area;
    area->bridge = d_->bridge.get();
    area->setFocusPolicy(Qt::StrongFocus);
    area->setFrameStyle(QFrame::NoFrame);
    d_->clicksFromMouse = true;
    d_->client = area->viewport();
    d_->Attach(area);
    area->resize(105, 105);
    for (TScrollBarKind kind : {TScrollBarKind::sbHorizontal, TScrollBarKind::sbVertical}) {
        QScrollBar* bar = sd_->Bar(kind);
        bar->setRange(0, 0);
        sd_->SetShown(kind, false);
        // Qt emits this signal after it has moved the slider position but before it has taken that
        // over as the value, which is the moment when the move can still be undone.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, d_->bridge.get(), [this, kind, bar](int action) {
            TScrollCode code;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::scLineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::scPageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = TScrollCode::scPageUp; break;
            case QAbstractSlider::SliderToMinimum: code = TScrollCode::scTop; break;
            case QAbstractSlider::SliderToMaximum: code = TScrollCode::scBottom; break;
            case QAbstractSlider::SliderMove: code = TScrollCode::scTrack; break;
            default: return;
            }
            const int proposed = bar->sliderPosition();
            // A move counts as a drag only while the thumb is held. The position is kept aside
            // because the next statement takes it off the bar, and the release needs it.
            if (code == TScrollCode::scTrack && bar->isSliderDown()) {
                sd_->dragged[TScrollingControlPrivate::Index(kind)] = true;
                sd_->dragPos[TScrollingControlPrivate::Index(kind)] = proposed;
            }
            // The bar moves only when the control sets its value.
            bar->setSliderPosition(bar->value());
            CallFromToolkit([&] {
                ScrollBarAction(kind, code, code == TScrollCode::scTrack ? proposed : bar->value());
            });
        });
        // A new press forgets the previous drag, so a click on the thumb without moving it reports
        // the bar's own position on release.
        QObject::connect(bar, &QAbstractSlider::sliderPressed, d_->bridge.get(),
                         [this, kind] { sd_->dragged[TScrollingControlPrivate::Index(kind)] = false; });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, d_->bridge.get(), [this, kind, bar] {
            const int i = TScrollingControlPrivate::Index(kind);
            // With tracking on, the moves during the drag were undone one by one, so the
            // remembered position is the only record of where the user let go. With tracking off
            // no move was reported, and the bar still holds the dragged position itself.
            const int pos = sd_->dragged[i] ? sd_->dragPos[i] : bar->sliderPosition();
            sd_->dragged[i] = false;
            CallFromToolkit([&] { ScrollBarAction(kind, TScrollCode::scPosition, pos); });
        });
    }
    // The viewport and the horizontal bar never follow a right-to-left
    // direction of the area (only the vertical bar changes sides).
    area->viewport()->setLayoutDirection(Qt::LeftToRight);
    area->horizontalScrollBar()->setLayoutDirection(Qt::LeftToRight);
}

TScrollingControl::~TScrollingControl() {
    // By now the parts of derived classes are gone, so a DestroyWnd of theirs cannot run from
    // here; such a class calls DestroyHandle in its own destructor. This second call then finds
    // the flag cleared and does nothing.
    DestroyHandle();
    // The widget outlives this part of the control by a little: nothing may reach it.
    if (sd_->area) {
        sd_->area->control_ = nullptr;
        sd_->area->bridge = nullptr;
    }
}

// CreateWnd is virtual. An override has to call the inherited one, since handleAllocated_ is
// private and is set only there; otherwise each call would create the window again.
void TScrollingControl::HandleNeeded() {
    if (!handleAllocated_) CreateWnd();
}

void TScrollingControl::RecreateWnd() {
    if (!handleAllocated_) return;
    DestroyWnd();
    CreateWnd();
}

void TScrollingControl::CreateWnd() { handleAllocated_ = true; }
void TScrollingControl::DestroyWnd() { handleAllocated_ = false; }

void TScrollingControl::DestroyHandle() {
    if (handleAllocated_) DestroyWnd();
}

// Sets range, page and thumb in one go. With size 1000, page 300 and pos 900 the range becomes
// 0..700 and the answer is 700. With size 200 and page 300 the range is 0..0, the answer is 0, and
// keepDisabled decides between a disabled and a hidden bar.
int64_t TScrollingControl::SetScrollBar(TScrollBarKind kind, int64_t size, int page, int64_t pos, bool keepDisabled) {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return 0;
    page = std::max(page, 0);
    const int max = ClampToInt(size - page);
    // The range is set before the value, because the bar clamps a value to the range it has at
    // that moment. Setting values from code does not emit actionTriggered, so ScrollBarAction is
    // not called for it.
    bar->setRange(0, max);
    bar->setPageStep(page);
    bar->setValue(ClampToInt(pos));
    bar->setSliderPosition(bar->value());
    if (max > 0) {
        bar->setEnabled(true);
        sd_->SetShown(kind, true);
    } else if (keepDisabled) {
        bar->setEnabled(false);
        sd_->SetShown(kind, true);
    } else {
        bar->setEnabled(true);
        sd_->SetShown(kind, false);
    }
    return bar->value();
}

// The range 0..0 also pulls the value to 0. The old range is lost, so ShowScrollBar right after
// this shows a disabled bar until SetScrollBar gives it a range again.
void TScrollingControl::HideScrollBar(TScrollBarKind kind) {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return;
    bar->setRange(0, 0);
    bar->setPageStep(0);
    sd_->SetShown(kind, false);
}

void TScrollingControl::ShowScrollBar(TScrollBarKind kind) {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return;
    bar->setEnabled(bar->maximum() > bar->minimum());
    sd_->SetShown(kind, true);
}

// The position is clamped twice: to 0..INT_MAX here and to the present range by the bar. In a
// range of 0..700, 900 answers 700 and -5 answers 0.
int64_t TScrollingControl::SetScrollPos(TScrollBarKind kind, int64_t pos) {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return 0;
    bar->setValue(ClampToInt(pos));
    bar->setSliderPosition(bar->value());
    return bar->value();
}

int64_t TScrollingControl::ScrollPos(TScrollBarKind kind) const {
    QScrollBar* bar = sd_->Bar(kind);
    return bar ? bar->value() : 0;
}

TScrollBarState TScrollingControl::ScrollBarState(TScrollBarKind kind) const {
    TScrollBarState s;
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return s;
    s.Shown = sd_->shown[TScrollingControlPrivate::Index(kind)];
    s.Enabled = bar->isEnabled();
    s.Max = bar->maximum();
    s.Page = bar->pageStep();
    s.Position = bar->value();
    s.Tracking = bar->hasTracking();
    return s;
}

// A step of 0 or less becomes 1. How far the content scrolls does not depend on it, as the bar's
// own step is undone before the control is told.
void TScrollingControl::SetLineStep(TScrollBarKind kind, int step) {
    if (QScrollBar* bar = sd_->Bar(kind)) bar->setSingleStep(std::max(step, 1));
}

void TScrollingControl::SetTracking(bool tracking) {
    for (TScrollBarKind kind : {TScrollBarKind::sbHorizontal, TScrollBarKind::sbVertical})
        if (QScrollBar* bar = sd_->Bar(kind)) bar->setTracking(tracking);
}

// SetTracking gives both bars the same setting, so asking the vertical one is enough.
bool TScrollingControl::Tracking() const {
    QScrollBar* bar = sd_->Bar(TScrollBarKind::sbVertical);
    return bar ? bar->hasTracking() : true;
}

// Goes the way of a real click: Qt runs the action, the handler connected in the constructor
// undoes the move and calls ScrollBarAction before triggerAction returns. The codes scTrack and
// scPosition are ignored.
void TScrollingControl::TriggerScrollAction(TScrollBarKind kind, TScrollCode code) {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return;
    QAbstractSlider::SliderAction action;
    switch (code) {
    case TScrollCode::scLineUp: action = QAbstractSlider::SliderSingleStepSub; break;
    case TScrollCode::scLineDown: action = QAbstractSlider::SliderSingleStepAdd; break;
    case TScrollCode::scPageUp: action = QAbstractSlider::SliderPageStepSub; break;
    case TScrollCode::scPageDown: action = QAbstractSlider::SliderPageStepAdd; break;
    case TScrollCode::scTop: action = QAbstractSlider::SliderToMinimum; break;
    case TScrollCode::scBottom: action = QAbstractSlider::SliderToMaximum; break;
    default: return;  // thumb codes come from DragThumb
    }
    bar->triggerAction(action);
    RethrowPendingError();
}

// Plays press, move and release. With tracking on, value 0 and range 0..100, a pos of 50 with
// release reports scTrack 50 and then scPosition 50. Without release the thumb stays held, and the
// next call continues the same drag.
void TScrollingControl::DragThumb(TScrollBarKind kind, int pos, bool release) {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar) return;
    bar->setSliderDown(true);
    bar->setSliderPosition(pos);
    if (release) bar->setSliderDown(false);
    RethrowPendingError();
}

void TScrollingControl::ScrollBarAction(TScrollBarKind, TScrollCode, int64_t) {}

void TScrollingControl::ScrollClient(int dx, int dy) {
    if (!sd_->area) return;
    QWidget* vp = sd_->area->viewport();
    // The overload with a rectangle moves pixels only; the one without it would shift the child
    // widgets too.
    vp->scroll(dx, dy, vp->rect());
}

void TScrollingControl::InvalidateClient() {
    if (sd_->area) sd_->area->viewport()->update();
}

void TScrollingControl::UpdateClient() {
    if (!sd_->area) return;
    // The null receiver stands for all objects, so waiting repaints of other windows are carried
    // out as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    RethrowPendingError();
}

void TScrollingControl::SetFrame(TScrollFrame frame) {
    frame_ = frame;
    if (!sd_->area) return;
    switch (frame) {
    case TScrollFrame::sfNone:
        sd_->area->setFrameStyle(QFrame::NoFrame);
        break;
    case TScrollFrame::sfStyled:
        sd_->area->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        break;
    case TScrollFrame::sfClientEdge:
        sd_->area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A Panel frame is as wide as its line width, hence the explicit 2.
        sd_->area->setLineWidth(2);
        break;
    }
}

void TScrollingControl::SetLeftScrollBar(bool left) {
    leftScrollBar_ = left;
    // Qt places the vertical bar on the left in a right-to-left area. The viewport and the
    // horizontal bar got a direction of their own in the constructor and do not inherit this one.
    if (sd_->area) sd_->area->setLayoutDirection(left ? Qt::RightToLeft : Qt::LeftToRight);
}

int TScrollingControl::FrameWidth() const { return sd_->area ? sd_->area->frameWidth() : 0; }

TRect TScrollingControl::ClientBounds() const {
    if (!sd_->area) return {};
    return FromQRect(sd_->area->viewport()->geometry());
}

TRect TScrollingControl::ScrollBarBounds(TScrollBarKind kind) const {
    QScrollBar* bar = sd_->Bar(kind);
    if (!bar || !sd_->shown[TScrollingControlPrivate::Index(kind)]) return {};
    // The bar lives in a container of the area; map it to the area.
    const QPoint topLeft = bar->mapTo(sd_->area, QPoint(0, 0));
    return FromQRect(QRect(topLeft, bar->size()));
}

// Renders through the normal paint path, so the control's Paint runs during this call. White is
// what remains where nothing is drawn, and a viewport without area gives an empty bitmap.
TBitmap TScrollingControl::ClientSnapshot() const {
    TBitmap bmp;
    if (!sd_->area) return bmp;
    QWidget* vp = sd_->area->viewport();
    if (vp->width() <= 0 || vp->height() <= 0) return bmp;
    QImage image(vp->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    vp->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    RethrowPendingError();
    SetBitmapImage(bmp, image);
    return bmp;
}

}  // namespace platform
