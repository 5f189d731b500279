// A user-interface hook for window tests: records shell requests and beeps,
// hands modal forms to the test.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace wbtest {

class RecordingUi : public platform::TUiHook {
public:
    RecordingUi() { previous_ = platform::SetUiHook(this); }
    ~RecordingUi() override { platform::SetUiHook(previous_); }

    bool PrintDialog(platform::TPrinter&) override { return false; }
    bool ShellOpen(const std::string& path, const std::string& verb) override {
        shellOpens.emplace_back(path, verb);
        return true;
    }
    // Gives the form to onModal (which may click its buttons); without it
    // the form is answered "cancel".
    platform::TModalResult ShowModal(platform::TForm& form) override {
        ++modalCount;
        if (!onModal) return platform::TModalResult::mrCancel;
        return onModal(form);
    }
    void Beep() override { ++beeps; }

    std::vector<std::pair<std::string, std::string>> shellOpens;
    std::function<platform::TModalResult(platform::TForm&)> onModal;
    int modalCount = 0;
    int beeps = 0;

private:
    platform::TUiHook* previous_ = nullptr;
};

}  // namespace wbtest
