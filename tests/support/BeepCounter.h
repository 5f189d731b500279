// A UI hook that counts the beeps made while it lives and answers every
// dialog as cancelled; the hook it replaced comes back when it ends.
#pragma once

#include <string>

#include "platform/ui/Dialogs.h"

namespace testsupport {

class BeepCounter : public platform::TUiHook {
public:
    BeepCounter() { previous_ = platform::SetUiHook(this); }
    ~BeepCounter() override { platform::SetUiHook(previous_); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    int beeps = 0;
    bool PrintDialog(platform::TPrinter&) override { return false; }
    bool ShellOpen(const std::string&, const std::string&) override { return false; }
    platform::TModalResult ShowModal(platform::TForm&) override { return platform::TModalResult::mrCancel; }
    void Beep() override { ++beeps; }

private:
    platform::TUiHook* previous_ = nullptr;
};

}  // namespace testsupport
