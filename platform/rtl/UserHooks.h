// Ready-made user hooks for programs that run without a person: fuzz targets
// and tests. Both end "the program" by throwing EProgramHalt.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace platform {

// Shows nothing, cancels every question and file dialog.
class TSilentUserHook : public TUserHook {
public:
    void ShowMessage(const std::string&) override {}
    TModalResult Ask(const std::string&, TMsgDlgType, const std::vector<TModalResult>&) override {
        return TModalResult::mrCancel;
    }
    std::optional<std::string> ChooseFile(const TFileDialogRequest&) override { return std::nullopt; }
    [[noreturn]] void Halt(int exitCode) override { throw EProgramHalt{exitCode}; }
};

// Records what a person would have seen and answers from queues: questions
// with `answers` (then `defaultAnswer`), file dialogs with `files` (then cancel).
class TRecordingUserHook : public TUserHook {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::vector<TModalResult>> questionButtons;
    // The box's kind and title; a titled box has no icon (mtCustom).
    std::vector<TMsgDlgType> questionTypes;
    std::vector<std::string> questionTitles;
    std::vector<TFileDialogRequest> fileRequests;
    std::deque<TModalResult> answers;
    TModalResult defaultAnswer = TModalResult::mrCancel;
    std::deque<std::optional<std::string>> files;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    TModalResult AskTitled(const std::string& title, const std::string& text,
                           const std::vector<TModalResult>& buttons) override {
        const TModalResult a = Ask(text, TMsgDlgType::mtCustom, buttons);
        questionTitles.back() = title;
        return a;
    }
    TModalResult Ask(const std::string& text, TMsgDlgType type, const std::vector<TModalResult>& buttons) override {
        questions.push_back(text);
        questionButtons.push_back(buttons);
        questionTypes.push_back(type);
        questionTitles.emplace_back();
        if (answers.empty()) return defaultAnswer;
        const TModalResult a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseFile(const TFileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    [[noreturn]] void Halt(int exitCode) override { throw EProgramHalt{exitCode}; }
};

// Installs a hook for the scope's lifetime and puts the previous one back.
class TUserHookScope {
public:
    explicit TUserHookScope(TUserHook& hook) : previous_(SetUserHook(&hook)) {}
    ~TUserHookScope() { SetUserHook(previous_); }
    TUserHookScope(const TUserHookScope&) = delete;
    TUserHookScope& operator=(const TUserHookScope&) = delete;

private:
    TUserHook* previous_;
};

}  // namespace platform
