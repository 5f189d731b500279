// The application object with its message loop, and forms (top-level windows).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Controls.h"

namespace platform {

class TMainMenu;
struct TFormPrivate;

enum class TPosition { poDesigned, poScreenCenter };
enum class TFormBorderStyle { bsSizeable, bsDialog, bsSingle, bsNone };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TComponent* sender, bool& canClose)>;

// A top-level window. Its children are placed in the client area below the menu bar.
class TForm : public TWinControl {
public:
    TForm();
    ~TForm() override;

    void SetBounds(int left, int top, int width, int height) override;
    // The client area (below the menu bar); setting it sizes the window.
    void SetClientWidth(int w);
    void SetClientHeight(int h);

    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s);

    // The menu bar shown at the top; nullptr removes it. Not owned.
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);

    void SetVisible(bool visible) override;
    // Closes the form: OnCloseQuery may refuse, OnClose decides (caNone keeps
    // it open); a modal form just gets the result mrCancel. Closing the main
    // form ends the message loop.
    void Close();
    // Shows the form modally and returns how it was closed. The dialog runs
    // through the user-interface hook (see Dialogs.h), so tests answer it.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    // Setting a result other than mrNone on a modal form ends its modal loop.
    void SetModalResult(TModalResult r);

    // The control that has (or gets when shown) the keyboard focus.
    TWinControl* ActiveControl() const { return active_; }
    void SetActiveControl(TWinControl* control);
    // A key stroke sent to the active control (or the form), with the
    // default (Enter) and cancel (Esc) buttons answering as in a dialog.
    void SendKeyToActive(uint16_t key, TShiftState shift = 0);
    void SendCharToActive(char ch);
    // Focuses the control that follows `from` (precedes it when forward is
    // false) in the form's tab chain, going round the end, skipping `from`
    // itself, the controls inside it and every control that cannot take the
    // focus or has no TabStop. From nullptr the walk starts at the chain's
    // start. False, and the focus stays, when no control qualifies.
    bool SelectNext(TWinControl* from, bool forward);

    // Fired by TApplication::CreateForm after the form is built.
    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // Bookkeeping of the controls on the form; not for program code.
    void Register(TControl* control);
    void Unregister(TControl* control);
    void ControlGone(TWinControl* control);
    // Internal: Esc/Enter handling of dialogs; true when a button answered.
    bool DialogKey(uint16_t key);
    TFormPrivate& FormPrivate() const { return *f_; }

private:
    friend struct TFormPrivate;
    void TextChanged() override;
    void ApplyGeometry();
    std::unique_ptr<TFormPrivate> f_;
    TPosition position_ = TPosition::poDesigned;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TMainMenu* menu_ = nullptr;
    TWinControl* active_ = nullptr;
    bool modal_ = false;
    TModalResult modalResult_ = TModalResult::mrNone;
};

// The one application object. Programs call Initialize first; code that
// builds controls without it (tests) gets an application created on demand,
// which keeps the console user hook (no dialogs appear).
class TApplication {
public:
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Starts the toolkit with the program's arguments and installs the
    // interactive user hooks, unless hooks of the caller are already set.
    void Initialize(int argc, char** argv);
    bool Initialized() const;

    // Creates a form owned by the application; the first one becomes the
    // main form. OnCreate fires once it is built.
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = form.get();
        Adopt(std::move(form));
        return raw;
    }
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // Shows the main form and runs the message loop until Terminate (or the
    // main form closes); then frees the forms the application owns and
    // returns the exit code (0).
    int Run();
    // Handles the events waiting now, then returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }

    std::string ExeName() const;
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // An error raised by an event handler that the message loop called:
    // OnException if set, else the error's message in a message box.
    void HandleException(const std::exception& e);
    std::function<void(const std::exception&)> OnException;
    // Runs code the way the message loop runs an event handler (a user's
    // click, say): an error it raises goes to HandleException and no
    // further. Tests use it to take the user's road: RunAsEvent([&] { item.Click(); }).
    void RunAsEvent(const std::function<void()>& handler);

    // Owned forms, in creation order.
    const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }

private:
    friend TApplication& Application();
    TApplication();
    void Adopt(std::unique_ptr<TForm> form);
    void EnsureToolkit();
    friend struct TControlPrivate;
    friend class TControl;

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool initialized_ = false;
    std::string title_;
    std::vector<std::string> args_;

public:
    // Makes sure the toolkit runs (widgets need it); not for program code.
    void RequireToolkit() { EnsureToolkit(); }
};

TApplication& Application();

}  // namespace platform
