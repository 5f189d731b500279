/*
 * Puts an ordinary platform control behind the abstract document control, so that a rich-text
 * document can place, draw, focus and stream it without knowing about widgets. Geometry, tag and
 * visibility calls go straight to the owned control, while SetParentView carries its widget into
 * and out of the client area of the view that shows the document. The factories registered at the
 * end let documents create such controls by name. The component image is built on first use and
 * reads and writes the live control through a reference to its document control.
 */
#include "platform/ui/DocControls.h"

#include <map>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/QtBridge.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

TWidgetDocControl::TWidgetDocControl(std::unique_ptr<TControl> control, std::string className)
    : control_(std::move(control)), className_(std::move(className)) {}

// Defined here because the header only declares TControl, and unique_ptr needs the complete type
// to delete it.
TWidgetDocControl::~TWidgetDocControl() = default;

std::string TWidgetDocControl::ClassName() const { return className_; }
int TWidgetDocControl::Left() const { return control_->Left(); }
int TWidgetDocControl::Top() const { return control_->Top(); }
int TWidgetDocControl::Width() const { return control_->Width(); }
int TWidgetDocControl::Height() const { return control_->Height(); }
void TWidgetDocControl::SetLeft(int value) { control_->SetLeft(value); }
void TWidgetDocControl::SetTop(int value) { control_->SetTop(value); }
// A negative size becomes 0: a layout that arrives at -5 sets a width of 0.
void TWidgetDocControl::SetWidth(int value) { control_->SetWidth(value < 0 ? 0 : value); }
void TWidgetDocControl::SetHeight(int value) { control_->SetHeight(value < 0 ? 0 : value); }
intptr_t TWidgetDocControl::Tag() const { return control_->Tag(); }
void TWidgetDocControl::SetTag(intptr_t value) { control_->SetTag(value); }
bool TWidgetDocControl::Visible() const { return control_->Visible(); }
void TWidgetDocControl::SetVisible(bool value) { control_->SetVisible(value); }

// The cast from void* is unchecked, so callers must pass a pointer already converted to
// TWinControl*; ParentView hands back that same pointer.
void TWidgetDocControl::SetParentView(void* view) {
    auto* next = static_cast<TWinControl*>(view);
    // Tab and Shift+Tab inside the control go to the view first, which moves
    // on item by item.
    if (auto* win = dynamic_cast<TWinControl*>(control_.get()); win != nullptr && next != view_) {
        // The old view lets go before the new one takes over, and only when the view really
        // changes, so setting the same view twice does not catch the keys twice.
        if (view_ != nullptr) view_->ReleaseTabOf(*win);
        if (next != nullptr) next->CatchTabOf(*win);
    }
    view_ = next;
    QWidget* w = WidgetOf(*control_);
    if (w == nullptr) return;
    // Both are read before the move, because QWidget::setParent hides the widget and resets its
    // position; they are put back afterwards.
    const QRect geometry = w->geometry();
    const bool shown = control_->Visible();
    QWidget* target = view_ != nullptr ? view_->Private().ClientWidget() : nullptr;
    // A detached widget must not become a top-level window.
    if (target == nullptr) w->hide();
    w->setParent(target);
    w->setGeometry(geometry);
    if (target != nullptr && shown) w->show();
}

// Being windowed means deriving from TWinControl; for other controls CanFocus answers false and
// SetFocus does nothing.
bool TWidgetDocControl::IsWindowed() const { return dynamic_cast<TWinControl*>(control_.get()) != nullptr; }

bool TWidgetDocControl::CanFocus() const {
    auto* win = dynamic_cast<TWinControl*>(control_.get());
    return win != nullptr && win->CanFocus();
}

void TWidgetDocControl::SetFocus() {
    if (auto* win = dynamic_cast<TWinControl*>(control_.get())) win->SetFocus();
}

std::unique_ptr<TBitmap> TWidgetDocControl::DrawImage() const {
    QWidget* w = WidgetOf(*control_);
    const int width = control_->Width(), height = control_->Height();
    if (w == nullptr || width <= 0 || height <= 0) return nullptr;
    QImage image = w->grab().toImage();
    if (image.isNull()) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    SetBitmapImage(*bitmap, image.convertToFormat(QImage::Format_RGB32));
    // The grab may have more pixels than the control has units: with a device pixel ratio of 2, a
    // 75 x 25 control can give 150 x 50. Stretching it keeps the promise that the bitmap has the
    // control's size.
    if (bitmap->Width() != width || bitmap->Height() != height) {
        auto sized = std::make_unique<TBitmap>(width, height);
        sized->Canvas().StretchDraw(TRect(0, 0, width, height), *bitmap);
        return sized;
    }
    return bitmap;
}

// ---------------------------------------------------------------------------
// Component images and the class registry

namespace {

// The properties of a widget control as its component image.
class TWidgetControlProps : public TPropObject {
public:
    TWidgetControlProps(TWidgetDocControl& owner, bool text) : owner_(owner), text_(text) {}
    const TPropClass& PropClass() const override { return text_ ? TextClass() : CaptionClass(); }

private:
    static TPropClass MakeClass(const char* name, const char* textName) {
        TPropClassOf<TWidgetControlProps> c(name);
        // Stream values are 64 bits wide and pass through Clamp before they narrow to int: 100000
        // arrives as 32767 and -40000 as -32768.
        c.Integer("Left", [](const TWidgetControlProps& o) { return o.owner_.Left(); },
                  [](TWidgetControlProps& o, int64_t v) { o.owner_.Control().SetLeft(Clamp(v)); });
        c.Integer("Top", [](const TWidgetControlProps& o) { return o.owner_.Top(); },
                  [](TWidgetControlProps& o, int64_t v) { o.owner_.Control().SetTop(Clamp(v)); });
        c.Integer("Width", [](const TWidgetControlProps& o) { return o.owner_.Width(); },
                  [](TWidgetControlProps& o, int64_t v) { o.owner_.Control().SetWidth(Clamp(v)); });
        c.Integer("Height", [](const TWidgetControlProps& o) { return o.owner_.Height(); },
                  [](TWidgetControlProps& o, int64_t v) { o.owner_.Control().SetHeight(Clamp(v)); });
        c.String(textName, [](const TWidgetControlProps& o) { return o.owner_.Control().Caption(); },
                 [](TWidgetControlProps& o, const std::string& v) { o.owner_.Control().SetCaption(v); });
        c.Boolean("Enabled", [](const TWidgetControlProps& o) { return o.owner_.Control().Enabled(); },
                  [](TWidgetControlProps& o, int64_t v) { o.owner_.Control().SetEnabled(v != 0); }, true);
        c.Boolean("Visible", [](const TWidgetControlProps& o) { return o.owner_.Visible(); },
                  [](TWidgetControlProps& o, int64_t v) { o.owner_.SetVisible(v != 0); }, true);
        return TPropClass(c);
    }
    static const TPropClass& CaptionClass() {
        static const TPropClass cls = MakeClass("TWidgetControl", "Caption");
        return cls;
    }
    static const TPropClass& TextClass() {
        static const TPropClass cls = MakeClass("TWidgetEdit", "Text");
        return cls;
    }
    // Sizes from a stream stay within what a window can take.
    static int Clamp(int64_t v) { return static_cast<int>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

    // A plain reference is enough, since the document control owns this object through props_.
    TWidgetDocControl& owner_;
    bool text_;
};

template <class T>
TDocControlFactory WidgetFactory(const char* name) {
    // The lambda keeps only the pointer to the name, so the name must outlive the registered
    // factory, as a string literal does. The control gets no owner, which leaves the unique_ptr as
    // the one that deletes it.
    return [name] { return std::make_unique<TWidgetDocControl>(std::make_unique<T>(nullptr), name); };
}

}  // namespace

TPropObject* TWidgetDocControl::Properties() {
    // The choice between Text and Caption follows the registered class name, not the control's
    // real type. The object stays owned here, so callers must not delete it.
    if (!props_) props_ = std::make_unique<TWidgetControlProps>(*this, className_ == "TEdit" || className_ == "TMemo");
    return props_.get();
}

void RegisterStandardDocControls() {
    // Each name is given twice, as the registry key and as what ClassName reports; they must match
    // for a control to be created again under its reported name.
    RegisterDocControlClass("TButton", WidgetFactory<TButton>("TButton"));
    RegisterDocControlClass("TEdit", WidgetFactory<TEdit>("TEdit"));
    RegisterDocControlClass("TLabel", WidgetFactory<TLabel>("TLabel"));
    RegisterDocControlClass("TMemo", WidgetFactory<TMemo>("TMemo"));
    RegisterDocControlClass("TPanel", WidgetFactory<TPanel>("TPanel"));
}

}  // namespace platform
