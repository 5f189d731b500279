// The one-million-line answers file of the workbench benchmarks: the example
// study's four questions and pseudo-random valid answers, generated once per
// run into a folder under /tmp (kept when QUORVA_BENCH_KEEP is set).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchTempDir.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/UserHooks.h"
#include "workbench/UTodo.h"

namespace benchanswers {

constexpr int kLines = 1'000'000;

class QuietHook : public platform::TUserHook {
public:
    void ShowMessage(const std::string&) override {}
    platform::TModalResult Ask(const std::string&, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>&) override {
        return platform::TModalResult::mrCancel;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest&) override { return std::nullopt; }
    [[noreturn]] void Halt(int exitCode) override { std::exit(exitCode); }
};

// The program's temporary folder holding the generated file; "salida.txt"
// is written there too. It is removed when the benchmark ends, unless
// QUORVA_BENCH_KEEP is set (to time other programs on the same file).
inline const std::string& BenchDir() {
    static const std::string dir = benchtemp::BenchTempDir("answers").Path();
    return dir;
}

// The example study: four questions with 6, 2, 3 and 3 answers; one million
// answer lines with pseudo-random valid answers.
inline const std::string& AnswersFile() {
    static const std::string path = [] {
        static QuietHook hook;
        platform::SetUserHook(&hook);
        quorva::SplitItemBank();
        std::string text = platform::Utf8ToCp1252(
            "a. ¿Qué edad tienes?\r\n>16-24 años\r\n>25-34 años\r\n>35-44 años\r\n>45-54 años\r\n>55-64 años\r\n"
            ">65 o más años\r\nb. Sexo\r\n>Hombre\r\n>Mujer\r\nc. Ocupación\r\n>Maquinista\r\n>Auxiliar\r\n"
            ">Oficinista\r\nd. Tu horario es:\r\n>Horario fijo de entrada y salida del trabajo\r\n"
            ">Una parte fija obligatoria y una parte flexible\r\n"
            ">Tengo libertad para adaptar el horario de trabajo\r\n");
        text += std::string(40, '*') + "\r\n";
        text.reserve(static_cast<size_t>(kLines) * 125);
        const int answers[4] = {6, 2, 3, 3};
        uint32_t x = 2024;
        auto next = [&x](uint32_t n) {
            x = x * 1664525u + 1013904223u;
            return (x >> 8) % n;
        };
        char id[32];
        for (int i = 0; i < kLines; ++i) {
            std::snprintf(id, sizeof id, "%02u/%02u/2024 %02u:%02u:%02u", 1 + next(28), 1 + next(12), next(24),
                          next(60), next(60));
            text += '"';
            text += id;
            text += "\",\"";
            for (int q : answers) text += static_cast<char>('1' + next(static_cast<uint32_t>(q)));
            text += "\",\"";
            for (int item = 1; item <= quorva::kItemCount; ++item)
                text += static_cast<char>('1' + next(static_cast<uint32_t>(quorva::ItemOptionCount(item))));
            text += "\"\r\n";
        }
        const std::string file = BenchDir() + "/respuestas.txt";
        platform::AtomicReplaceFile(file, text);
        std::filesystem::current_path(BenchDir());
        std::fprintf(stderr, "answers file: %s (%ju bytes)\n", file.c_str(),
                     static_cast<uintmax_t>(std::filesystem::file_size(file)));
        return file;
    }();
    return path;
}

}  // namespace benchanswers
