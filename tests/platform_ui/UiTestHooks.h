// Recording hooks for the window tests: what a user would have seen, and
// the answers a test gives.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

namespace uitest {

// Questions and plain messages go into the same list, so a test sees them in the order the user
// would have.
class RecordingUserHook : public platform::TUserHook {
public:
    std::vector<std::string> messages;
    std::vector<platform::TFileDialogRequest> fileRequests;
    // Answers are used up from the front, one for each request; an empty queue counts as a
    // cancelled dialog. A queued nullopt cancels one request in the middle of a series.
    std::deque<std::optional<std::string>> fileAnswers;
    platform::TModalResult answer = platform::TModalResult::mrYes;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    platform::TModalResult Ask(const std::string& text, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>&) override {
        messages.push_back(text);
        return answer;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) return std::nullopt;
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    // Throwing keeps the promise not to return while leaving the test process alive; the test
    // catches EProgramHalt to see the exit code.
    [[noreturn]] void Halt(int exitCode) override { throw platform::EProgramHalt{exitCode}; }
};

class RecordingUiHook : public platform::TUiHook {
public:
    std::vector<std::string> shellOpened;
    int printDialogs = 0;
    bool printAnswer = true;
    int beeps = 0;
    std::vector<std::string> modalCaptions;
    // Answers a modal form; by default it is cancelled.
    std::function<platform::TModalResult(platform::TForm&)> onModal;

    bool PrintDialog(platform::TPrinter&) override {
        ++printDialogs;
        return printAnswer;
    }
    bool ShellOpen(const std::string& path, const std::string& verb) override {
        // Verb and path are joined with a blank, so opening a.txt with the verb open is recorded
        // as "open a.txt".
        shellOpened.push_back(verb + " " + path);
        return true;
    }
    platform::TModalResult ShowModal(platform::TForm& form) override {
        modalCaptions.push_back(form.Caption());
        // No modal loop runs: the callback plays the whole dialog and its return value becomes the
        // answer.
        return onModal ? onModal(form) : platform::TModalResult::mrCancel;
    }
    void Beep() override { ++beeps; }

    // Pop-up menus opened: the menu, the screen position and the control it opened for.
    struct PopupRecord {
        // Plain pointers to the test's own objects: compare them or use them while the menu and
        // the control still exist.
        platform::TPopupMenu* menu;
        int x, y;
        platform::TControl* component;
    };
    std::vector<PopupRecord> popups;
    void Popup(platform::TPopupMenu& menu, int x, int y) override {
        popups.push_back({&menu, x, y, menu.PopupComponent()});
    }
};

// Installs both hooks for the life of a test.
class HookScope {
public:
    // Create the scope before the forms of a test. Locals go in reverse order, so the forms are
    // then destroyed while the recording hooks are still installed.
    HookScope() {
        platform::Application().RequireToolkit();
        prevUser_ = platform::SetUserHook(&user);
        prevUi_ = platform::SetUiHook(&ui);
    }
    // The body runs before the members are destroyed, so the former hooks are back in place before
    // user and ui disappear.
    ~HookScope() {
        platform::SetUserHook(prevUser_);
        platform::SetUiHook(prevUi_);
    }
    RecordingUserHook user;
    RecordingUiHook ui;

private:
    platform::TUserHook* prevUser_;
    platform::TUiHook* prevUi_;
};

}  // namespace uitest
