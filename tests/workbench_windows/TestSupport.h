// Shared helpers of the workbench window tests: a recording user hook, a
// scratch folder and answers-file fixtures.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"

namespace wbtest {

// Records every message and question and answers from queues (see
// TRecordingUserHook); installed for its own lifetime.
class RecordingHook : public platform::TRecordingUserHook {
public:
    RecordingHook() : scope_(*this) {}

    // The messages so far, then forgets them.
    std::vector<std::string> Take() {
        auto m = std::move(messages);
        messages.clear();
        return m;
    }

private:
    platform::TUserHookScope scope_;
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
