/*
 * Drives top-level windows and the program's message loop on top of Qt. A form pairs a control
 * with a window widget that holds the menu bar and a client widget below it; the window's close
 * and resize events come back through CallFromToolkit into Close and ApplyGeometry. Run and
 * RunModalLoop spin event loops listed in gLoops and test their own end condition again when exec
 * returns, so Terminate first sets its flag and then quits the listed loops. ShowModal leaves the
 * waiting to the user-interface hook. The QApplication must exist before the first widget is made.
 */
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QScreen>
#include <QTranslator>

#include <cstdlib>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/MenusPrivate.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// The event loops running now (the message loop and modal loops), innermost last.
std::vector<QEventLoop*> gLoops;

// Lists a loop for as long as the scope lives, so that QuitEventLoops can reach it. Loops are
// locals of nested calls, so the last entry is the one whose scope is ending.
struct LoopScope {
    explicit LoopScope(QEventLoop* loop) { gLoops.push_back(loop); }
    ~LoopScope() { std::erase(gLoops, gLoops.back()); }
};

}  // namespace

// An outer loop returns only after the loops nested in it have returned, so all of them are told
// to quit. Quitting just wakes the callers: one whose end condition does not hold starts its loop
// again.
void QuitEventLoops() {
    for (QEventLoop* l : gLoops) l->quit();
}

// ---------------------------------------------------------------------------
// TForm

struct TFormPrivate {
    QPointer<QWidget> client;
    // Not owned. The order of registration decides which button answers first in DialogKey.
    std::vector<TControl*> registered;
    // The loop that SetModalResult quits; null until RunModalLoop sets it, so a hook that answers
    // the dialog without a loop leaves it null.
    QEventLoop* loop = nullptr;
};

namespace {

class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TForm* form) : form_(form) {}
    TForm* form_;
    std::function<void()> onResize;

protected:
    void closeEvent(QCloseEvent* e) override {
        // The form decides (close queries, modal results); the widget is
        // hidden through it when the form does close.
        e->ignore();
        if (form_) CallFromToolkit([this] { form_->Close(); });
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (onResize) onResize();
    }
};

}  // namespace

TForm::TForm() : TWinControl(nullptr), f_(std::make_unique<TFormPrivate>()) {
    d_->form = this;
    d_->visible = false;
    auto* w = new TFormWidget(this);  // owned by the control (see ~TControl)
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget(w);
    f_->client = client;
    d_->client = client;
    d_->Attach(w);
    w->onResize = [this] { CallFromToolkit([this] { ApplyGeometry(); }); };
    w->resize(320, 240);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // made by hand.
    ApplyGeometry();
}

TForm::~TForm() {
    // The widget outlives this body, so its links to the form are cut first; a late close or
    // resize event then finds nothing to call.
    if (auto* w = static_cast<TFormWidget*>(d_->widget.data())) {
        w->onResize = nullptr;
        w->form_ = nullptr;
    }
    for (TControl* c : f_->registered) c->Private().form = nullptr;
    if (menu_) {
        // The menu is not owned by the form. Without a parent, its bar is not deleted along with
        // the window.
        if (QMenuBar* bar = menu_->Private().bar.data()) bar->setParent(nullptr);
    }
}

void TForm::Register(TControl* control) { f_->registered.push_back(control); }

void TForm::Unregister(TControl* control) { std::erase(f_->registered, control); }

void TForm::ControlGone(TWinControl* control) {
    // No OnExit and no new focus here: the form only forgets a pointer that is about to dangle.
    if (active_ == control) active_ = nullptr;
}

// Puts the menu bar across the top and gives the rest to the client widget. In a 320 by 240 window
// a bar 24 high leaves a client of 320 by 216 at y 24; a window lower than its bar gets a client
// of height 0. Realign comes last because the client then has its new size.
void TForm::ApplyGeometry() {
    QWidget* w = d_->widget.data();
    if (!w) return;
    int menuHeight = 0;
    if (menu_) {
        if (QMenuBar* bar = menu_->Private().bar.data()) {
            menuHeight = bar->sizeHint().height();
            bar->setGeometry(0, 0, w->width(), menuHeight);
        }
    }
    if (f_->client) f_->client->setGeometry(0, menuHeight, w->width(), std::max(0, w->height() - menuHeight));
    Realign();
}

void TForm::SetBounds(int left, int top, int width, int height) {
    QWidget* w = d_->widget.data();
    if (!w) return;
    const QSize old = w->size();
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    // A hidden window gets its resize event only when shown, so the layout cannot wait for
    // onResize. Resize below is called when the size really changed, not for a plain move.
    ApplyGeometry();
    if (old != w->size()) Resize();
}

void TForm::SetClientWidth(int cw) { SetBounds(Left(), Top(), cw, Height()); }

// The difference between window and client height is the room the menu bar takes. With a height of
// 240 and a client height of 216, asking for 300 sets the window to 324.
void TForm::SetClientHeight(int ch) { SetBounds(Left(), Top(), Width(), ch + (Height() - ClientHeight())); }

void TForm::SetBorderStyle(TFormBorderStyle s) {
    borderStyle_ = s;
    QWidget* w = d_->widget.data();
    if (!w) return;
    // setWindowFlags hides a visible window, so its state is noted here and the window is shown
    // again at the end.
    const bool shown = w->isVisible();
    switch (s) {
    case TFormBorderStyle::bsDialog:
        w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        break;
    case TFormBorderStyle::bsNone:
        w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        break;
    default:
        w->setWindowFlags(Qt::Window);
        break;
    }
    if (shown) w->show();
}

void TForm::SetMenu(TMainMenu* menu) {
    if (menu_) {
        if (QMenuBar* bar = menu_->Private().bar.data()) {
            bar->hide();
            bar->setParent(nullptr);
        }
    }
    menu_ = menu;
    if (menu_) {
        if (QMenuBar* bar = menu_->Private().bar.data()) {
            bar->setParent(d_->widget.data());
            // Qt hides a widget when its parent changes, so the bar has to be shown explicitly.
            // The layout follows because the top of the client area moves.
            bar->show();
        }
    }
    ApplyGeometry();
}

void TForm::TextChanged() {
    if (d_->widget) d_->widget->setWindowTitle(QStr(Caption()));
}

namespace {

// The first control in creation order that can take the focus.
TWinControl* FirstFocusable(const TWinControl& parent) {
    for (TControl* c : parent.Controls()) {
        auto* w = dynamic_cast<TWinControl*>(c);
        // A control that cannot take the focus is skipped with everything inside it, while one
        // that merely has no TabStop is searched for a focusable child.
        if (!w || !w->CanFocus()) continue;
        if (w->TabStop()) return w;
        if (TWinControl* inner = FirstFocusable(*w)) return inner;
    }
    return nullptr;
}

}  // namespace

void TForm::SetVisible(bool visible) {
    QWidget* w = d_->widget.data();
    // Returns only when the recorded state and the real window agree; with no widget left, the
    // record alone counts.
    if (d_->visible == visible && (!w || w->isVisible() == visible)) return;
    d_->visible = visible;
    if (visible) {
        // Fires before the window appears, so the handler can still fill controls or choose the
        // active one.
        if (OnShow) OnShow(this);
        if (!w) return;
        if (position_ == TPosition::poScreenCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // On a screen area of 1920 by 1080 at (0, 0), QRect gives the centre (959, 539),
                // so a form of 320 by 240 moves to (799, 419).
                w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
            }
        }
        w->show();
        if (!active_) {
            if (TWinControl* first = FirstFocusable(*this)) SetActiveControl(first);
        } else if (QWidget* aw = WidgetOf(*active_)) {
            // The control became active while the window was hidden, so it only needs the
            // toolkit's focus now; OnEnter is not fired again.
            aw->setFocus(Qt::OtherFocusReason);
        }
    } else {
        if (w) w->hide();
        if (OnHide) OnHide(this);
    }
}

void TForm::SetActiveControl(TWinControl* control) {
    if (control == active_) {
        if (control) {
            QWidget* cw = WidgetOf(*control);
            if (cw && cw->isVisible() && !cw->hasFocus()) cw->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    TWinControl* old = active_;
    // Set before the handlers run, so that they see the new control and a nested call for the same
    // control takes the short branch above, without firing events twice.
    active_ = control;
    if (old && old->OnExit) old->OnExit(old);
    if (active_ != control || !control) return;  // the exit handler moved the focus
    if (control->OnEnter) control->OnEnter(control);
    QWidget* cw = WidgetOf(*control);
    // In a hidden window the focus is left alone; SetVisible hands it to the active control once
    // the window is shown.
    if (cw && cw->isVisible() && !cw->hasFocus()) cw->setFocus(Qt::OtherFocusReason);
}

bool TForm::SelectNext(TWinControl* from, bool forward) {
    QWidget* formWidget = d_->widget.data();
    if (!formWidget) return false;
    // The controls of this form by widget: a widget of the chain belongs to
    // the nearest control among it and its parents.
    QHash<QWidget*, TWinControl*> byWidget;
    for (TControl* c : f_->registered) {
        auto* win = dynamic_cast<TWinControl*>(c);
        if (QWidget* w = win ? WidgetOf(*win) : nullptr) byWidget.insert(w, win);
    }
    auto owner = [&](QWidget* w) -> TWinControl* {
        // Stops at the form's own widget, so parts that belong to no registered control, such as
        // the menu bar, have no owner and are passed over.
        for (; w && w != formWidget; w = w->parentWidget())
            if (TWinControl* c = byWidget.value(w, nullptr)) return c;
        return nullptr;
    };
    QWidget* fromWidget = from ? WidgetOf(*from) : nullptr;
    QWidget* start = fromWidget ? fromWidget : formWidget;
    QWidget* w = start;
    // The chain is a ring through every widget of the window.
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Back at the start means the whole ring was tried. With controls A, B and C, going
        // forward from C passes the form and reaches A; if only C qualifies, the walk returns to C
        // and gives up.
        if (!w || w == start) return false;
        if (fromWidget && fromWidget->isAncestorOf(w)) continue;
        TWinControl* c = owner(w);
        if (!c || c == from || c == this || !c->TabStop() || !c->CanFocus()) continue;
        c->SetFocus();
        return true;
    }
}

void TForm::SendKeyToActive(uint16_t key, TShiftState shift) {
    TWinControl* target = active_ ? active_ : this;
    target->SendKey(key, shift);
}

void TForm::SendCharToActive(char ch) {
    TWinControl* target = active_ ? active_ : this;
    target->SendChar(ch);
}

bool TForm::DialogKey(uint16_t key) {
    if (key != VK_RETURN && key != VK_ESCAPE) return false;
    for (TControl* c : f_->registered) {
        auto* b = dynamic_cast<TButton*>(c);
        if (!b || !b->CanFocus()) continue;
        if ((key == VK_RETURN && b->Default()) || (key == VK_ESCAPE && b->Cancel())) {
            b->Click();
            // Leaves at once because Click runs program code that may add or remove controls and
            // so change the list being walked.
            return true;
        }
    }
    return false;
}

void TForm::SetModalResult(TModalResult r) {
    modalResult_ = r;
    // Without a running loop the result is just stored, and RunModalLoop or ShowModal reads it
    // later. Setting mrNone does not end the loop.
    if (modal_ && r != TModalResult::mrNone && f_->loop) f_->loop->quit();
}

void TForm::Close() {
    // A modal form skips OnCloseQuery, and its OnClose fires from ShowModal once the waiting is
    // over.
    if (modal_) {
        SetModalResult(TModalResult::mrCancel);
        return;
    }
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) return;
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::caNone) return;
    if (Application().MainForm() == this)
        Application().Terminate();
    else
        SetVisible(false);
}

TModalResult TForm::ShowModal() {
    if (Visible() && d_->widget && d_->widget->isVisible())
        throw Exception("Cannot make a visible window modal");
    modal_ = true;
    modalResult_ = TModalResult::mrNone;
    // Undoes the modal state on every way out, exceptions included. It runs after OnClose, so that
    // handler still finds the form modal, while OnHide finds Modal() false.
    struct Reset {
        TForm* f;
        ~Reset() {
            f->modal_ = false;
            f->SetVisible(false);
            if (QWidget* w = f->d_->widget.data()) w->setWindowModality(Qt::NonModal);
        }
    } reset{this};
    // Qt applies a change of modality only when a window is shown, so this has to come before
    // SetVisible.
    if (QWidget* w = d_->widget.data()) w->setWindowModality(Qt::ApplicationModal);
    SetVisible(true);
    TModalResult r = UiHook().ShowModal(*this);
    // The hook's answer comes first, then a result set on the form, then mrCancel, so the caller
    // does not get mrNone.
    if (r == TModalResult::mrNone) r = modalResult_ != TModalResult::mrNone ? modalResult_ : TModalResult::mrCancel;
    modalResult_ = r;
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    return r;
}

TModalResult RunModalLoop(TForm& form, TFormPrivate& f) {
    QEventLoop loop;
    LoopScope scope(&loop);
    f.loop = &loop;
    // Tested before the first exec, because an OnShow handler may already have set a result while
    // there was no loop to quit.
    while (form.ModalResult() == TModalResult::mrNone && !Application().Terminated()) {
        loop.exec();
        // A window hidden or destroyed without a result would leave the user nothing to answer, so
        // the wait ends and counts as mrCancel.
        if (QWidget* w = WidgetOf(form); !w || !w->isVisible()) break;
        RethrowPendingError();
    }
    f.loop = nullptr;
    RethrowPendingError();
    return form.ModalResult() != TModalResult::mrNone ? form.ModalResult() : TModalResult::mrCancel;
}

TModalResult RunModalLoop(TForm& form) { return RunModalLoop(form, form.FormPrivate()); }

// ---------------------------------------------------------------------------
// TApplication

TApplication& Application() {
    // Lives until the process ends: the toolkit must not be torn down among
    // other static objects at exit.
    static TApplication* app = new TApplication();
    return *app;
}

namespace {

// The graphics layer starts a widget-less application the first time text
// is measured, and widgets cannot be made after that; so a program that
// contains windows starts the window toolkit before anything else runs.
const bool gToolkitAtStart = [] {
    Application().RequireToolkit();
    return true;
}();

}  // namespace

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

bool TApplication::Initialized() const { return initialized_; }

namespace {

// The toolkit's own texts (file and print dialogs, standard buttons) in
// Spanish, as the rest of the programs speak; loaded before any window exists.
void LoadToolkitTranslations(QApplication& app) {
    // QApplication keeps a pointer without taking ownership, so the translator has to last as long
    // as the application. If the file does not load, Qt's built-in texts remain.
    static QTranslator translator;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator.load(QStringLiteral("qtbase_es"), folder)) app.installTranslator(&translator);
}

}  // namespace

void TApplication::EnsureToolkit() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QCoreApplication::instance())
        throw Exception("The window toolkit must start before the graphics classes are used: "
                        "call Application().RequireToolkit() first");
    if (args_.empty()) args_.push_back("quorva");
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    // With no platform chosen and no display to connect to, Qt is told to draw off screen instead
    // of failing to start. It must be set before QApplication is constructed, which reads it.
    if ((platformName == nullptr || *platformName == '\0') && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so both are static. The pointers lead into
    // the strings of args_, which must not change from here on; Initialize replaces them only
    // while no application exists.
    static int argc = 0;
    static std::vector<char*> argv;
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    argc = static_cast<int>(args_.size());
    static QApplication* qapp = new QApplication(argc, argv.data());  // lives until the process ends
    // Hiding the last window must not end the loops, since a program may hide one form before
    // showing the next; Terminate decides that.
    qapp->setQuitOnLastWindowClosed(false);
    EnsureGuiApplication();  // the graphics layer's own settings (font substitutes)
    LoadToolkitTranslations(*qapp);
}

void TApplication::Initialize(int argc, char** argv) {
    if (!QCoreApplication::instance()) {
        args_.clear();
        for (int i = 0; i < argc && argv && argv[i]; ++i) args_.emplace_back(argv[i]);
    }
    EnsureToolkit();
    initialized_ = true;
    InstallInteractiveHooks();
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    TForm* raw = form.get();
    // Stored before OnCreate fires, so the handler finds the form in Forms() and, if it is the
    // first, as MainForm().
    forms_.push_back(std::move(form));
    if (!mainForm_) mainForm_ = raw;
    if (raw->OnCreate) raw->OnCreate(raw);
}

int TApplication::Run() {
    EnsureToolkit();
    if (mainForm_ && !terminated_) mainForm_->Show();
    // A loop that was quit for another reason than Terminate is followed by a new one. If
    // Terminate was called before Run, the main form is not shown and the forms are freed straight
    // away.
    while (!terminated_) {
        QEventLoop loop;
        LoopScope scope(&loop);
        loop.exec();
        RethrowPendingError();
    }
    while (!forms_.empty()) forms_.pop_back();  // newest first
    mainForm_ = nullptr;
    terminated_ = false;  // a later Run starts afresh
    return 0;
}

void TApplication::ProcessMessages() {
    EnsureToolkit();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RethrowPendingError();
}

void TApplication::Terminate() {
    // Set before the loops are quit, because they test it as soon as they wake.
    terminated_ = true;
    QuitEventLoops();
}

std::string TApplication::ExeName() const { return ParamStr0(); }

void TApplication::SetTitle(const std::string& title) {
    title_ = title;  // a window's title stays its own caption
}

void TApplication::RunAsEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

void TApplication::HandleException(const std::exception& e) {
    if (OnException)
        OnException(e);
    else
        ShowMessage(e.what());
}

}  // namespace platform
