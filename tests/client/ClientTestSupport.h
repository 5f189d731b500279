// Shared pieces of the client tests: a user hook that records what a
// respondent would have seen, and a scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

namespace quorva::test {

// Constructing the hook passes it to SetUserHook and keeps the returned pointer, which the
// destructor hands back, so nested hooks must be destroyed in reverse order. While it is
// installed, texts shown and questions asked land in one list in call order. The scratch folder
// turns names into full paths as strings, which the file helpers below take and treat as raw
// bytes.
class TRecordingHook : public platform::TUserHook {
public:
    TRecordingHook() { previous_ = platform::SetUserHook(this); }
    ~TRecordingHook() override { platform::SetUserHook(previous_); }

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    platform::TModalResult Ask(const std::string& text, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>&) override {
        // The reply is mrOk even when the offered buttons do not include it.
        messages.push_back(text);
        return platform::TModalResult::mrOk;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest&) override { return std::nullopt; }
    // Throwing satisfies noreturn and unwinds to the test, which can then check the exit code.
    [[noreturn]] void Halt(int exitCode) override { throw platform::EProgramHalt{exitCode}; }

    std::vector<std::string> messages;

private:
    platform::TUserHook* previous_ = nullptr;
};

// A fresh folder under the temporary directory, removed at the end.
class TScratchDir {
public:
    TScratchDir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorva_client_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TScratchDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes when this statement ends, so a reader opened afterwards sees all
    // the bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A settings file naming the answers file.
inline std::string WriteSettings(const TScratchDir& dir, const std::string& answersFile) {
    std::string ini = dir / "QUORVA31Cliente.INI";
    WriteFile(ini, "[Archivos]\r\nArchivo=" + answersFile + "\r\n");
    return ini;
}

}  // namespace quorva::test
