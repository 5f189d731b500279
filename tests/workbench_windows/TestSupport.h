// Shared helpers of the workbench window tests: a recording user hook, a
// scratch folder and answers-file fixtures.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace wbtest {

// Records every message and question; answers questions and file choices
// from queues (cancel when empty); Halt throws EProgramHalt.
class RecordingHook : public platform::TUserHook {
public:
    RecordingHook() { previous_ = platform::SetUserHook(this); }
    ~RecordingHook() override { platform::SetUserHook(previous_); }

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    platform::TModalResult Ask(const std::string& text, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>& buttons) override {
        questions.push_back(text);
        questionButtons.push_back(buttons);
        if (answers.empty()) return platform::TModalResult::mrCancel;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    [[noreturn]] void Halt(int exitCode) override { throw platform::EProgramHalt{exitCode}; }

    // The messages so far, then forgets them.
    std::vector<std::string> Take() {
        auto m = std::move(messages);
        messages.clear();
        return m;
    }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::vector<platform::TModalResult>> questionButtons;
    std::deque<platform::TModalResult> answers;
    std::vector<platform::TFileDialogRequest> fileRequests;
    std::deque<std::optional<std::string>> files;

private:
    platform::TUserHook* previous_ = nullptr;
};

// A fresh folder under the build tree's temporary area, removed afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    std::string Path(const std::string& file) const { return (dir_ / file).string(); }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The example header of a new study as the workbench writes it (Windows-1252).
std::string ExampleHeaderFile();
// A valid answer line for the example header: codes and the 89 item answers.
std::string AnswerLine(const std::string& id, const std::string& codes = "1111", char item = '1');

}  // namespace wbtest
