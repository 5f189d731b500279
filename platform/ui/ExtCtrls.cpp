/*
 * Puts a panel, an image, a radio group, a timer and a custom-drawn control with a caret on top of
 * Qt widgets and timers. The controls keep the state (colour, chosen index, caret, timers by
 * number) and push changes to the widget held in d_, while toolkit events travel the other way
 * through paintEvent overrides, signal handlers and posted events. Handlers that run control code
 * from signals go through CallFromToolkit. A widget has to be attached before setters can reach
 * it, and a caret has to be created and then shown before it is painted.
 */
#include "platform/ui/ExtCtrls.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

class TPanelWidget : public QFrame {
public:
    std::string caption;

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (caption.empty()) return;
        QPainter p(this);
        // contentsRect() leaves out the frame, so the caption is centred inside the bevel.
        p.drawText(contentsRect(), Qt::AlignCenter, QStr(caption));
    }
};

class TImageWidget : public QWidget {
public:
    explicit TImageWidget(TImage* image) : image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        TPainterCanvas canvas(&p);
        image_->Paint(canvas);
    }

private:
    TImage* image_;
};

class TCustomWidget : public QWidget {
public:
    explicit TCustomWidget(TCustomControl* control) : control_(control) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        {
            // The inner scope ends the canvas before the caret is drawn with the same painter.
            TPainterCanvas canvas(&p);
            CallFromToolkit([&] { control_->Paint(canvas); });
        }
        // Drawn last, because the caret inverts the pixels that Paint has just left.
        PaintCaretOver(*control_, p);
    }

private:
    TCustomControl* control_;
};

// A message posted to a custom control's widget, with its payload.
class TPostedMessageEvent : public QEvent {
public:
    TPostedMessageEvent() : QEvent(PostedMessageEventType()) {}
    // Moved in by PostMessage and owned by the event, so the payload lasts as long as the event
    // does.
    TPostedMessage message;
};

void SetBackground(QWidget* w, TColor c) {
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(ColorToRGB(c)));
    w->setPalette(pal);
    // Qt paints the Window colour of the palette behind a child widget only when this is set.
    w->setAutoFillBackground(true);
}

}  // namespace

// ---------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TWinControl* parent) : TWinControl(parent) {
    auto* w = new TPanelWidget();
    d_->clicksFromMouse = true;
    d_->Attach(w);
    SetTabStop(false);
    // The bevel and the colour are applied to the widget through d_, so these calls have to follow
    // Attach; earlier they would only set the fields.
    SetBevelOuter(TBevelCut::bvRaised);
    SetColor(clBtnFace);
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    if (auto* w = d_->As<TPanelWidget>()) {
        w->setFrameShape(b == TBevelCut::bvNone ? QFrame::NoFrame : QFrame::Panel);
        // Every style but bvLowered is set as raised; under NoFrame the shadow has no effect.
        w->setFrameShadow(b == TBevelCut::bvLowered ? QFrame::Sunken : QFrame::Raised);
    }
}

void TPanel::SetColor(TColor c) {
    color_ = c;
    SetBackground(d_->widget.data(), c);
}

void TPanel::TextChanged() {
    if (auto* w = d_->As<TPanelWidget>()) {
        w->caption = Caption();
        w->update();
    }
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TWinControl* parent) : TControl(parent) {
    auto* w = new TImageWidget(this);
    d_->clicksFromMouse = true;
    d_->Attach(w);
    w->resize(105, 105);
}

void TImage::PictureChanged() { Invalidate(); }

// Gives a canvas on the picture's bitmap, making the bitmap first when there is no picture. An
// existing bitmap keeps its own size, whatever the control's size is now; any other kind of
// graphic raises an Exception and is left as it was.
TCanvas& TImage::Canvas() {
    TGraphic* g = picture_.Graphic();
    if (!g) {
        // At least 1 by 1, so that a control without width or height still gets a bitmap that can
        // be drawn on.
        picture_.SetGraphic(std::make_unique<TBitmap>(std::max(1, Width()), std::max(1, Height())));
    } else if (!dynamic_cast<TBitmap*>(g)) {
        throw Exception("Can only modify an image if it contains a bitmap");
    }
    Invalidate();  // shows the drawing once the message loop runs
    return picture_.Bitmap().Canvas();
}

void TImage::SetStretch(bool s) {
    stretch_ = s;
    Invalidate();
}
void TImage::SetCenter(bool c) {
    center_ = c;
    Invalidate();
}
void TImage::SetProportional(bool p) {
    proportional_ = p;
    Invalidate();
}

// Where the picture lands, in client coordinates. Stretch alone fills the control and ignores the
// aspect ratio; proportional alone only shrinks a picture that is too large; both together also
// enlarge a small one. For example, a 200 by 100 picture in a 105 by 105 control, proportional and
// centred, gets width 105 and height 100 * 105 / 200 = 52, then y = (105 - 52) / 2 = 26, which
// gives (0, 26, 105, 78).
TRect TImage::DestRect() const {
    const int cw = Width(), ch = Height();
    int w = picture_.Width(), h = picture_.Height();
    if (w <= 0 || h <= 0) return TRect(0, 0, 0, 0);
    if (stretch_ && !proportional_) return TRect(0, 0, cw, ch);
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        // Scale to fit, keeping the aspect ratio.
        if (static_cast<int64_t>(cw) * h < static_cast<int64_t>(ch) * w) {
            // The product is taken in 64 bits because two large ints could overflow. The division
            // rounds down, so the scaled side never exceeds the control.
            h = static_cast<int>(static_cast<int64_t>(h) * cw / w);
            w = cw;
        } else {
            w = static_cast<int>(static_cast<int64_t>(w) * ch / h);
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (center_) {
        // Negative when an unscaled picture is wider than the control: 200 in 105 gives -47, so it
        // is cut on both sides.
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return TRect(x, y, x + w, y + h);
}

void TImage::Paint(TCanvas& canvas) {
    const TGraphic* g = picture_.Graphic();
    if (!g || g->Empty()) return;
    const TRect r = DestRect();
    // Serves the unscaled case too, since the rectangle then has the picture's own size.
    canvas.StretchDraw(r, *g);
}

// ---------------------------------------------------------------------------
// TRadioGroup

struct TRadioGroupBits {
    QButtonGroup* group = nullptr;
    // In item order, so a position here equals the item index and the button's id in the group.
    std::vector<QPointer<QRadioButton>> buttons;
};

namespace {

class TRadioGroupWidget : public QGroupBox {
public:
    TRadioGroupBits bits;
};

}  // namespace

// Keys on the group's buttons, as every desktop's radio group takes them:
// the arrows choose the previous or next option (the focused one while
// nothing is chosen, as the group's own keys do), Space the focused one, and
// Tab leaves the group.
class TRadioKeys : public QObject {
public:
    explicit TRadioKeys(TRadioGroup* group) : group_(group) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* button = qobject_cast<QRadioButton*>(watched);
        if (!button) return false;
        const auto* ke = static_cast<QKeyEvent*>(event);
        // Shift is let through, since Shift+Tab arrives as Key_Backtab and is handled below.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        const int n = static_cast<int>(group_->Items().size());
        int at = -1;
        // id() answers -1 for a button that is not in the group, and the key is then left alone.
        if (auto* box = static_cast<TRadioGroupWidget*>(WidgetOf(*group_))) at = box->bits.group->id(button);
        if (at < 0 || n == 0) return false;
        // With nothing chosen the step is 0, so an arrow picks the focused option itself.
        // Otherwise it moves by one and stops at the ends: with three options and the focus on
        // index 1, Down gives 2, and Down again stays at 2.
        const int step = group_->ItemIndex() < 0 ? 0 : 1;
        switch (ke->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: Choose(std::max(0, at - step)); return true;
        case Qt::Key_Down:
        case Qt::Key_Right: Choose(std::min(n - 1, at + step)); return true;
        case Qt::Key_Space: Choose(at); return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: LeaveGroup(ke->key() == Qt::Key_Tab); return true;
        default: return false;
        }
    }

private:
    // Chooses through ClickItem, so a key takes the same path as a mouse click, then moves the
    // focus along. The button is looked up after the click, so the focus goes to the one that
    // holds the index by then.
    void Choose(int index) {
        group_->ClickItem(index);
        if (auto* box = static_cast<TRadioGroupWidget*>(WidgetOf(*group_)))
            if (QAbstractButton* b = box->bits.group->button(index)) b->setFocus(Qt::OtherFocusReason);
    }
    // Walks the toolkit's focus chain, which is a ring, until it finds a widget to take the focus
    // or comes back to the box. When there is none the focus stays where it is, and the key counts
    // as handled all the same.
    void LeaveGroup(bool forward) {
        QWidget* box = WidgetOf(*group_);
        if (!box) return;
        QWidget* w = box;
        // The first widget that takes Tab and lies outside the group.
        for (int guard = 0; guard < 10000; ++guard) {
            w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            if (!w || w == box) return;
            if (!box->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
                w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
        }
    }
    TRadioGroup* group_;
};

TRadioGroup::TRadioGroup(TWinControl* parent) : TWinControl(parent) {
    auto* w = new TRadioGroupWidget();
    w->bits.group = new QButtonGroup(w);  // a child of the box
    w->bits.group->setExclusive(true);
    new QGridLayout(w);                    // installed on the box
    // idClicked comes from a user's click or from click(), not from setChecked, so SetItemIndex
    // and Rebuild do not arrive here. A click on the option already chosen is dropped and raises
    // no second Click. The index is stored before Click, so a handler reads the new choice.
    QObject::connect(w->bits.group, &QButtonGroup::idClicked, d_->bridge.get(), [this](int id) {
        if (updating_ || id == itemIndex_) return;
        CallFromToolkit([&] {
            itemIndex_ = id;
            Click();
        });
    });
    d_->Attach(w);
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::TextChanged() {
    if (auto* w = d_->As<QGroupBox>()) w->setTitle(QStr(Caption()));
}

// Items fill one column after another, with the count per column rounded up. Seven items in three
// columns give (7 + 2) / 3 = 3 per column, so index 5 stands in column 1, row 2, and index 6 alone
// in column 2. The lower bound of 1 avoids a division by zero when there are no items.
int TRadioGroup::ItemColumn(int index) const {
    const int n = static_cast<int>(items_.size());
    const int cols = std::max(1, columns_);
    const int perCol = std::max(1, (n + cols - 1) / cols);
    return index / perCol;
}

// Needs the same count per column as ItemColumn, or two items could land in one cell.
int TRadioGroup::ItemRow(int index) const {
    const int n = static_cast<int>(items_.size());
    const int cols = std::max(1, columns_);
    const int perCol = std::max(1, (n + cols - 1) / cols);
    return index % perCol;
}

// Makes all the buttons anew from items_, columns_ and itemIndex_. It raises no Click; updating_
// makes the idClicked handler ignore anything that comes in meanwhile.
void TRadioGroup::Rebuild() {
    auto* w = d_->As<TRadioGroupWidget>();
    if (!w) return;
    updating_ = true;
    for (QPointer<QRadioButton>& b : w->bits.buttons) {
        if (QRadioButton* raw = b.data()) {
            w->bits.group->removeButton(raw);
            // Deletes the button at once; deletion also takes it out of the box and its layout.
            std::unique_ptr<QRadioButton> gone(raw);
        }
    }
    w->bits.buttons.clear();
    auto* grid = static_cast<QGridLayout*>(w->layout());
    // A QGridLayout never gives up rows, so a stretch left from a longer list would keep empty
    // rows taking up space.
    for (int r = 0; r < grid->rowCount(); ++r) grid->setRowStretch(r, 0);
    for (size_t i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(QStr(items_[i]), w);
        // One filter serves every button and is kept across rebuilds.
        if (!keys_) keys_ = std::make_unique<TRadioKeys>(this);
        b->installEventFilter(keys_.get());
        const int idx = static_cast<int>(i);
        // The id is the item index; the click handler, ClickItem and the key filter all rely on
        // this.
        w->bits.group->addButton(b, idx);
        w->bits.buttons.emplace_back(b);
        grid->addWidget(b, ItemRow(idx), ItemColumn(idx));
        grid->setRowStretch(ItemRow(idx), 1);
        // Restores the choice after AddItem or SetColumns; an index of -1 matches no button.
        b->setChecked(idx == itemIndex_);
        // A child added to a box that is already visible stays hidden until it is shown.
        b->show();
    }
    updating_ = false;
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    // The old index means nothing in the new list. The choice is cleared without a Click.
    itemIndex_ = -1;
    Rebuild();
}

void TRadioGroup::AddItem(const std::string& item) {
    items_.push_back(item);
    Rebuild();
}

void TRadioGroup::SetColumns(int n) {
    columns_ = std::clamp(n, 1, 16);
    Rebuild();
}

// Clicks the button as a user would, so Click is raised by the idClicked handler, and a disabled
// button does nothing. Without a button for the index it falls back to SetItemIndex, which treats
// an index out of range as no choice.
void TRadioGroup::ClickItem(int index) {
    auto* w = d_->As<TRadioGroupWidget>();
    QAbstractButton* b = w ? w->bits.group->button(index) : nullptr;
    if (b)
        b->click();
    else
        SetItemIndex(index);
}

// Any index out of range becomes -1, no choice. Click is raised when the choice changes to an
// item, also when the program makes the change, but not when the choice is cleared or stays the
// same.
void TRadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (auto* w = d_->As<TRadioGroupWidget>()) {
        updating_ = true;
        if (index < 0) {
            // An exclusive group does not let its checked button be unchecked, so the rule is
            // lifted while the choice is cleared.
            w->bits.group->setExclusive(false);
            for (auto& b : w->bits.buttons) {
                if (b) b->setChecked(false);
            }
            w->bits.group->setExclusive(true);
        } else if (QAbstractButton* b = w->bits.group->button(index)) {
            b->setChecked(true);
        }
        updating_ = false;
    }
    if (index >= 0) Click();
}

// Arrow keys that reach the group itself rather than a button. With nothing chosen either
// direction picks item 0; at the ends the choice stays put without a Click, because SetItemIndex
// ignores an unchanged index.
void TRadioGroup::KeyDown(uint16_t& key, TShiftState) {
    const int n = static_cast<int>(items_.size());
    if (n == 0) return;
    if (key == VK_UP || key == VK_LEFT)
        SetItemIndex(itemIndex_ <= 0 ? 0 : itemIndex_ - 1);
    else if (key == VK_DOWN || key == VK_RIGHT)
        SetItemIndex(std::min(n - 1, itemIndex_ + 1));
}

// ---------------------------------------------------------------------------
// TTimer

struct TTimer::Impl {
    std::unique_ptr<QTimer> timer;
};

TTimer::TTimer() : d_(std::make_unique<Impl>()) {
    // Comes before the QTimer is made, since Qt timers need the toolkit to run.
    Application().RequireToolkit();
    d_->timer = std::make_unique<QTimer>();
    d_->timer->setInterval(interval_);
    QObject::connect(d_->timer.get(), &QTimer::timeout, d_->timer.get(), [this] { CallFromToolkit([this] { Fire(); }); });
    // The timer runs from construction on, before OnTimer can have been set; Fire skips an empty
    // handler.
    d_->timer->start();
}

// Defined here because Impl is a complete type only in this file. Deleting the QTimer ends its
// ticks and the connection that holds this.
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool e) {
    enabled_ = e;
    // An interval of 0 means no ticks, even when enabled. start() on a running timer begins the
    // period again.
    if (e && interval_ > 0)
        d_->timer->start(interval_);
    else
        d_->timer->stop();
}

void TTimer::SetInterval(int ms) {
    interval_ = std::max(0, ms);
    // enabled_ is kept when the interval is 0, so setting a positive interval later starts the
    // ticks again.
    SetEnabled(enabled_);
}

void TTimer::Fire() {
    if (OnTimer) OnTimer(this);
}

// ---------------------------------------------------------------------------
// The system caret

namespace {
// Empty means the toolkit's own time is used.
std::optional<int> caretFlashOverride;
}  // namespace

// A whole blink, on and off together; 0 means a steady caret. An override is answered without
// needing the toolkit.
int CaretFlashTime() {
    if (caretFlashOverride) return *caretFlashOverride;
    Application().RequireToolkit();
    return std::max(0, QGuiApplication::styleHints()->cursorFlashTime());
}

std::chrono::milliseconds DoubleClickInterval() {
    Application().RequireToolkit();
    return std::chrono::milliseconds(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

// A negative value drops the override. A caret already blinking keeps its pace until CaretChanged
// next starts its timer.
void SetCaretFlashTime(int ms) {
    if (ms < 0) caretFlashOverride.reset();
    else caretFlashOverride = ms;
}

void PaintCaretOver(const TCustomControl& control, QPainter& p) {
    TRect r;
    if (!control.CaretDrawn(r)) return;
    p.save();
    p.setClipping(false);
    // XOR with white inverts each pixel, so the caret shows on any background: 0x102030 becomes
    // 0xEFDFCF. Clipping is turned off first, as the control's Paint may have left a clip on the
    // painter.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::white);
    p.restore();
}

struct TCustomControl::TCaret {
    // False after DestroyCaret, although the object and its timer are kept for the next
    // CreateCaret.
    bool exists = false;
    bool shown = false;
    // The blink phase, which is apart from shown: a shown caret is off for half of each blink.
    bool on = true;
    TRect rect;
    // A child of the widget; the pointer turns null when the widget is deleted.
    QPointer<QTimer> timer;
};

bool TCustomControl::CaretExists() const { return caret_ && caret_->exists; }
bool TCustomControl::CaretShown() const { return CaretExists() && caret_->shown; }
bool TCustomControl::CaretBlinkOn() const { return CaretExists() && caret_->on; }
TRect TCustomControl::CaretBounds() const { return CaretExists() ? caret_->rect : TRect(); }

// Decides whether the caret is painted at this moment. r is written only when the answer is true.
bool TCustomControl::CaretDrawn(TRect& r) const {
    if (!CaretShown() || !caret_->on || caret_->rect.IsEmpty() || !Visible() || !Focused()) return false;
    r = caret_->rect;
    return true;
}

// Replaces any caret there is. The new one starts hidden at (0, 0) and needs ShowCaret; a negative
// size becomes 0, and an empty caret is not drawn. Fails without a widget.
bool TCustomControl::CreateCaret(int width, int height) {
    if (!d_->widget) return false;
    if (!caret_) caret_ = std::make_unique<TCaret>();
    // Taken before the fields are overwritten, so that the area of the old caret is repainted.
    const TRect old = CaretShown() ? caret_->rect : TRect();
    caret_->exists = true;
    caret_->shown = false;
    caret_->on = true;
    caret_->rect = TRect(0, 0, std::max(0, width), std::max(0, height));
    CaretChanged(old, false);
    return true;
}

// Moves the caret and keeps its size, also while it is hidden. Each call puts it back in the on
// phase, so it stays visible while the user types.
bool TCustomControl::SetCaretPos(int x, int y) {
    if (!CaretExists()) return false;
    const TRect old = caret_->shown ? caret_->rect : TRect();
    caret_->rect = TRect(x, y, x + caret_->rect.Width(), y + caret_->rect.Height());
    caret_->on = true;
    CaretChanged(old, true);
    return true;
}

// Calls are not counted: showing a shown caret changes nothing, and a single HideCaret hides it.
bool TCustomControl::ShowCaret() {
    if (!CaretExists()) return false;
    if (caret_->shown) return true;
    caret_->shown = true;
    caret_->on = true;
    CaretChanged(TRect(), true);
    return true;
}

bool TCustomControl::HideCaret() {
    if (!CaretExists()) return false;
    if (!caret_->shown) return true;
    caret_->shown = false;
    CaretChanged(caret_->rect, false);
    return true;
}

bool TCustomControl::DestroyCaret() {
    if (!CaretExists()) return false;
    const TRect old = caret_->shown ? caret_->rect : TRect();
    caret_->exists = false;
    caret_->shown = false;
    caret_->rect = TRect();
    CaretChanged(old, false);
    return true;
}

// Follows every change to the caret: repaints the area it left and the one it takes, then restarts
// or stops the blinking. old is empty when nothing was on show before; moved says that the input
// method should hear of the position.
void TCustomControl::CaretChanged(const TRect& old, bool moved) {
    if (!old.IsEmpty()) InvalidateRect(old);
    if (CaretShown() && !caret_->rect.IsEmpty()) InvalidateRect(caret_->rect);
    // Blinking starts again from the on phase; only a shown caret of a
    // focused control blinks.
    const int half = CaretShown() && Focused() ? CaretFlashTime() / 2 : 0;
    // A flash time of 1000 gives a tick every 500 ms. With 0 the timer stops and the caret stays
    // on.
    if (half > 0) {
        if (!caret_->timer) {
            QWidget* w = d_->widget.data();
            if (w == nullptr) return;
            caret_->timer = new QTimer(w);
            QObject::connect(caret_->timer.data(), &QTimer::timeout, caret_->timer.data(),
                             [this] { CallFromToolkit([this] { CaretTick(); }); });
        }
        caret_->timer->start(half);
    } else if (caret_->timer) {
        caret_->timer->stop();
    }
    if (moved && CaretShown() && qApp != nullptr) {
        // Lets the input method ask for the cursor rectangle again, so that its own window can
        // follow the caret.
        if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImCursorRectangle);
    }
}

// Flips the phase and asks for a repaint; the inverting itself happens in PaintCaretOver. Once the
// caret is hidden or the focus lost, the tick stops the timer and sets the phase back to on, so
// the caret is visible at once when it returns.
void TCustomControl::CaretTick() {
    if (!CaretShown() || !Focused()) {
        if (caret_ && caret_->timer) caret_->timer->stop();
        if (caret_ && !caret_->on) {
            caret_->on = true;
            if (CaretShown()) InvalidateRect(caret_->rect);
        }
        return;
    }
    caret_->on = !caret_->on;
    InvalidateRect(caret_->rect);
}

// ---------------------------------------------------------------------------
// TCustomControl

QEvent::Type PostedMessageEventType() {
    // Registered once, on the first call, so every posted event carries the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void DeliverPostedMessage(TControl* control, QEvent* event) {
    auto* custom = dynamic_cast<TCustomControl*>(control);
    if (!custom) return;
    // The cast holds only for events of PostedMessageEventType(), which the caller has to make
    // sure of. The message is passed by reference, and what is left in it goes with the event.
    TPostedMessage& message = static_cast<TPostedMessageEvent*>(event)->message;
    CallFromToolkit([&] { custom->DeliverMessage(message); });
}

// Timers of a custom control: QTimers that are children of its widget, kept
// by number once made.
struct TCustomControl::TTimers {
    std::map<unsigned, QPointer<QTimer>> byId;
};

TCustomControl::TCustomControl(TWinControl* parent) : TWinControl(parent), timers_(std::make_unique<TTimers>()) {
    auto* w = new TCustomWidget(this);
    w->setFocusPolicy(Qt::StrongFocus);
    d_->clicksFromMouse = true;
    d_->Attach(w);
    w->resize(105, 105);
}

// Attaches no widget. Until one is attached, SetTimer, PostMessage and CreateCaret do nothing.
TCustomControl::TCustomControl(TWinControl* parent, TOwnWidget)
    : TWinControl(parent), timers_(std::make_unique<TTimers>()) {}

TCustomControl::~TCustomControl() {
    // No tick may reach the control once its destruction has begun; the
    // timers themselves go with the widget.
    if (caret_ && caret_->timer) {
        caret_->timer->stop();
        QObject::disconnect(caret_->timer.data(), &QTimer::timeout, nullptr, nullptr);
    }
    for (auto& [id, timer] : timers_->byId) {
        // Null when the widget was deleted before the control.
        if (!timer) continue;
        timer->stop();
        QObject::disconnect(timer.data(), &QTimer::timeout, nullptr, nullptr);
    }
    timers_->byId.clear();
}

// Starts timer id, or restarts it with the new interval if it exists; the QTimer is made on first
// use and reused after KillTimer. Without a widget nothing is started.
void TCustomControl::SetTimer(unsigned id, int ms) {
    QWidget* w = d_->widget.data();
    if (!w) return;
    QPointer<QTimer>& slot = timers_->byId[id];
    if (!slot) {
        slot = new QTimer(w);
        QObject::connect(slot.data(), &QTimer::timeout, slot.data(), [this, id] {
            CallFromToolkit([this, id] { TimerTick(id); });
        });
    }
    slot->start(std::max(1, ms));  // a zero interval would spin the message loop
}

void TCustomControl::KillTimer(unsigned id) {
    // Stopped, not deleted: a tick may kill its own timer.
    auto it = timers_->byId.find(id);
    if (it != timers_->byId.end() && it->second) it->second->stop();
}

bool TCustomControl::TimerRunning(unsigned id) const {
    auto it = timers_->byId.find(id);
    return it != timers_->byId.end() && it->second && it->second->isActive();
}

int TCustomControl::TimerInterval(unsigned id) const {
    // TimerRunning has found the entry, so at() cannot throw. 0 means not running.
    return TimerRunning(id) ? timers_->byId.at(id)->interval() : 0;
}

void TCustomControl::SetColor(TColor c) {
    color_ = c;
    Invalidate();
}

void TCustomControl::Paint(TCanvas& canvas) {
    // With clNone nothing is filled, and OnPaint draws over whatever the widget shows.
    if (color_ != clNone) {
        canvas.Brush().Color = color_;
        canvas.Brush().Style = TBrushStyle::bsSolid;
        canvas.FillRect(TRect(0, 0, Width(), Height()));
    }
    if (OnPaint) OnPaint(this, canvas);
}

void TCustomControl::PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    PostMessage(msg, nullptr, wParam, lParam);
}

void TCustomControl::PostMessage(uint32_t msg, std::unique_ptr<TMessagePayload> payload, intptr_t wParam,
                                 intptr_t lParam) {
    QWidget* w = d_->widget.data();
    if (!w) return;  // the payload ends here
    // Posted to the widget: the toolkit deletes the events still waiting for
    // a widget that is deleted, and the payload with them.
    auto* event = new TPostedMessageEvent();
    event->message.Msg = msg;
    event->message.WParam = wParam;
    event->message.LParam = lParam;
    event->message.Payload = std::move(payload);
    // The event queue takes ownership, so the event has to come from new and is not touched
    // afterwards. The call returns at once; delivery waits for the message loop.
    QCoreApplication::postEvent(w, event);
}

// Passes on only the number and the two parameters; the payload stays in the message and ends with
// the event.
void TCustomControl::DeliverMessage(TPostedMessage& message) {
    HandleMessage(message.Msg, message.WParam, message.LParam);
}

void TCustomControl::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (OnMessage) OnMessage(this, msg, wParam, lParam);
}

}  // namespace platform
