// Reading, writing and appending to answers files, plain and enciphered.
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "client/UAES.h"
#include "client/UArchivo.h"
#include "client/base64.h"

extern char** environ;

namespace quorva {
namespace {

using test::ReadFile;
using test::TScratchDir;
using test::WriteFile;

const platform::TStringList kHeader = {"a. ¿Edad?", ">16-24", ">25-40", "****************************************"};

TEST(AnswersFileName, CipherExtensionIsCaseSensitive) {
    struct Case {
        const char* name;
        bool cipher;
    };
    for (Case c : {Case{"datos.cif", true}, Case{"/dir/x.y/datos.cif", true}, Case{"datos.CIF", false},
                   Case{"datos.Cif", false}, Case{"datos.cif.txt", false}, Case{"dir.cif/datos", false},
                   Case{"datoscif", false}, Case{"Respuestas.txt", false}})
        EXPECT_EQ(IsCipherFileName(c.name), c.cipher) << c.name;
}

TEST(CipherFile, WrittenAndReadBackWithTheAppendedLineLast) {
    TScratchDir dir;
    std::string file = dir / "datos.cif";
    ASSERT_TRUE(WriteCipherFile(kHeader, file));
    std::string onDisk = ReadFile(file);
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(onDisk.back(), '\0');
    EXPECT_EQ(ReadCipherFile(file), kHeader.Text());

    ASSERT_TRUE(AppendAnswerLine(file, "\"1/2/2024 10:00:00\",\"2\",\"111\"").Ok());
    platform::TStringList back;
    back.SetText(ReadCipherFile(file));
    ASSERT_EQ(back.Count(), kHeader.Count() + 1);
    EXPECT_EQ(back[back.Count() - 1], "\"1/2/2024 10:00:00\",\"2\",\"111\"");
    EXPECT_EQ(back[0], kHeader[0]);

    EXPECT_EQ(ReadCipherFileChecked(dir / "none.cif").status, TCipherStatus::csMissing);
    EXPECT_EQ(ReadCipherFile(dir / "none.cif"), "");
}

TEST(CipherFile, AppendedTextHasEveryLineEndingInCrLf) {
    // Texts written by other means may end lines in LF or CR alone, or lack
    // the last line break; the rewritten file ends every line in CR LF.
    struct Case {
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a\r\n*\r\n", "a\r\n*\r\nL\r\n"},
        {"a\n*\n", "a\r\n*\r\nL\r\n"},
        {"a\r\n*", "a\r\n*\r\nL\r\n"},
        {"a\r\nb\rc\r\n", "a\r\nb\r\nc\r\nL\r\n"},
        {"a\r\n\r\n*\r\n", "a\r\n\r\n*\r\nL\r\n"},
        {"a\r\r\n", "a\r\n\r\nL\r\n"},
    };
    TScratchDir dir;
    std::string file = dir / "datos.cif";
    for (const Case& c : cases) {
        WriteFile(file, EncryptString(c.before, kKeyText));
        ASSERT_TRUE(AppendAnswerLine(file, "L").Ok());
        EXPECT_EQ(ReadCipherFile(file), c.after);
    }
}

TEST(PlainFile, LineAppendedWithCrLf) {
    TScratchDir dir;
    std::string file = dir / "Respuestas.txt";
    WriteFile(file, kHeader.Text());
    ASSERT_TRUE(AppendAnswerLine(file, "\"x\",\"1\",\"2\"").Ok());
    EXPECT_EQ(ReadFile(file), kHeader.Text() + "\"x\",\"1\",\"2\"\r\n");
}

TEST(AppendAnswerLine, UnusableFilesAreLeftUntouched) {
    TScratchDir dir;
    const std::string line = "\"x\",\"1\",\"2\"";

    // A plain file that vanished is not recreated without its header.
    TAppendResult r = AppendAnswerLine(dir / "gone.txt", line);
    EXPECT_EQ(r.status, TAppendStatus::asMissing);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.txt"));
    EXPECT_NE(AppendFailureMessage("gone.txt", r).find("gone.txt"), std::string::npos);

    r = AppendAnswerLine(dir / "gone.cif", line);
    EXPECT_EQ(r.status, TAppendStatus::asMissing);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.cif"));

    auto textOf = [](const std::string& bytes) {
        return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    std::string valid = EncryptString(kHeader.Text(), kKeyText);
    struct Case {
        const char* what;
        std::string content;
    };
    std::vector<Case> damaged = {
        {"empty file", ""},
        {"not base64", "no es un archivo cifrado\r\n"},
        {"empty text", EncryptString("", kKeyText)},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"length beyond the blocks", textOf(std::string("\x40\0\0\0", 4) + std::string(32, 'q'))},
        {"negative length", textOf(std::string("\xF0\xFF\xFF\xFF", 4) + std::string(32, 'q'))},
    };
    for (const Case& c : damaged) {
        std::string file = dir / "datos.cif";
        WriteFile(file, c.content);
        r = AppendAnswerLine(file, line);
        EXPECT_EQ(r.status, TAppendStatus::asDamaged) << c.what;
        EXPECT_EQ(ReadFile(file), c.content) << c.what;
        EXPECT_EQ(AppendFailureMessage("datos.cif", r),
                  "El archivo datos.cif no se puede leer o está dañado. No se ha guardado la respuesta.");
    }
}

TEST(AppendAnswerLine, ReadOnlyLockFileLeftByAnotherAccountStillLocks) {
    // Respondents under other accounts share the folder: the lock file one of
    // them created may not be writable for the next.
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    TScratchDir dir;
    std::string file = dir / "datos.cif";
    ASSERT_TRUE(WriteCipherFile(kHeader, file));
    WriteFile(file + ".lock", "");
    std::filesystem::permissions(file + ".lock", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    TAppendResult r = AppendAnswerLine(file, "L");
    ASSERT_TRUE(r.Ok()) << r.reason;
    EXPECT_EQ(ReadCipherFile(file), kHeader.Text() + "L\r\n");
}

std::string HelperLine(int i) { return "\"proceso " + std::to_string(i) + "\",\"1\",\"" + std::string(89, '1') + "\""; }

// Starts n helpers, each appending its own line, holds them all at a start line
// (their standard input is one pipe) until the last one is running, releases
// them at once by closing the pipe, and waits for all.
void RunConcurrentAppends(const std::string& file, int n) {
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> args = {CLIENT_APPEND_HELPER, file, HelperLine(i), "--wait"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, CLIENT_APPEND_HELPER, &actions, nullptr, argv.data(), environ) != 0) break;
        pids.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(gate[0]);
    // Give the last helpers time to reach the start line, then open the gate.
    ::usleep(200 * 1000);
    ::close(gate[1]);
    EXPECT_EQ(static_cast<int>(pids.size()), n);
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The text holds the header, the earlier lines in order, and then each
// helper's line exactly once.
void ExpectAllLines(const std::string& text, const platform::TStringList& before, int n) {
    platform::TStringList lines;
    lines.SetText(text);
    ASSERT_EQ(lines.Count(), before.Count() + n);
    for (int i = 0; i < before.Count(); ++i) ASSERT_EQ(lines[i], before[i]);
    std::set<std::string> seen;
    for (int i = before.Count(); i < lines.Count(); ++i) seen.insert(lines[i]);
    for (int i = 0; i < n; ++i) EXPECT_EQ(seen.count(HelperLine(i)), 1u) << "line of process " << i;
}

TEST(AppendAnswerLine, TwentyClientsFinishingAtOnceKeepEveryLine) {
    TScratchDir dir;
    constexpr int kClients = 20;
    // Earlier answers make each read-modify-write of the ".cif" file take a
    // while, so that the released helpers overlap in it.
    platform::TStringList before = kHeader;
    for (int i = 0; i < 3000; ++i) before.Add("\"anterior " + std::to_string(i) + "\",\"2\",\"" + std::string(89, '3') + "\"");

    std::string plain = dir / "Respuestas.txt";
    WriteFile(plain, before.Text());
    RunConcurrentAppends(plain, kClients);
    ExpectAllLines(ReadFile(plain), before, kClients);

    std::string cipher = dir / "Respuestas.cif";
    ASSERT_TRUE(WriteCipherFile(before, cipher));
    RunConcurrentAppends(cipher, kClients);
    TCipherText back = ReadCipherFileChecked(cipher);
    ASSERT_EQ(back.status, TCipherStatus::csOk);
    ExpectAllLines(back.text, before, kClients);
}

}  // namespace
}  // namespace quorva
