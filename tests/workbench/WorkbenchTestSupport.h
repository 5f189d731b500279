// Shared helpers of the workbench domain tests: a recording user hook, a
// temporary folder, answer-line builders.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"
#include "workbench/UTodo.h"

namespace wbtest {

// Records every message; a program exit becomes platform::EProgramHalt.
using RecordingHook = platform::TRecordingUserHook;

// Installs a recording hook for its lifetime; splits the item bank first.
class HookScope {
public:
    HookScope() {
        static const bool split = (quorva::SplitItemBank(), true);
        (void)split;
        previous_ = platform::SetUserHook(&hook);
    }
    ~HookScope() { platform::SetUserHook(previous_); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

    std::vector<std::string>& Messages() { return hook.messages; }
    RecordingHook hook;

private:
    platform::TUserHook* previous_ = nullptr;
};

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorva-wb-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = File(name);
        platform::AtomicReplaceFile(p, bytes);
        return p;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Changes the current folder for its lifetime.
class CwdScope {
public:
    explicit CwdScope(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CwdScope() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

private:
    std::filesystem::path old_;
};

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
}

// 89 answer characters, all "1" (the first option) but for the given items.
inline std::string Items(const std::map<int, char>& changes = {}) {
    std::string items(89, '1');
    for (const auto& [item, c] : changes) items[static_cast<size_t>(item - 1)] = c;
    return items;
}

inline std::string AnswerLine(const std::string& codes, const std::string& items = Items(),
                              const std::string& id = "12/03/2024 10:15:00") {
    return "\"" + id + "\",\"" + codes + "\",\"" + items + "\"";
}

// Windows-1252 bytes of UTF-8 source text.
inline std::string Ansi(const std::string& utf8) { return platform::Utf8ToCp1252(utf8); }

}  // namespace wbtest
