// Enciphered answers files: appending one line to a large file, and the raw
// speed of the block cipher.
#include <benchmark/benchmark.h>

#include "BenchTempDir.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "client/AES.h"
#include "client/UAES.h"
#include "client/UArchivo.h"

namespace {

// Every line has the same length, 122 characters, because the minute stays in 10 to 59 and the
// digit before "2(11)" in 1 to 5. For n = 7 the time is 10:17:00, the second field is "32(11)" and
// the 89 items start at '4' and go on 1, 2, 3, 4.
std::string AnswerLine(int n) {
    std::string items;
    for (int i = 0; i < 89; ++i) items.push_back(static_cast<char>('1' + (i + n) % 4));
    return "\"12/03/2024 10:" + std::to_string(10 + n % 50) + ":00\",\"" + std::to_string(1 + n % 5) + "2(11)\",\"" +
           items + "\"";
}

void BM_AppendLineToCifWith10000Lines(benchmark::State& state) {
    std::string file = benchtemp::BenchTempFile("Respuestas.cif");
    platform::TStringList lines = {"a. ¿Qué edad tienes?", ">16-24 años", ">25-40 años", ">más de 40 años",
                                   "b. Sexo", ">Hombre", ">Mujer", std::string(40, '*')};
    for (int i = 0; i < 10000; ++i) lines.Add(AnswerLine(i));
    if (!quorva::WriteCipherFile(lines, file)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    // The file is written once, before timing, and all passes append to it, so file_bytes gives
    // its size before the first append.
    int n = 0;
    for (auto _ : state) {
        quorva::TAppendResult r = quorva::AppendAnswerLine(file, AnswerLine(n++));
        if (!r.Ok()) state.SkipWithError("append failed");
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_AppendLineToCifWith10000Lines)->Unit(benchmark::kMillisecond);

void BM_AesEncrypt(benchmark::State& state) {
    // The key is expanded outside the loop, so the rate covers the block work alone.
    auto w = quorva::aes::ExpandKey(quorva::MakeKeyBuffer(quorva::kKeyText));
    std::string plain(static_cast<size_t>(state.range(0)), 'q');
    std::string out;
    for (auto _ : state) {
        // Emptying the string keeps its capacity, so later passes need not allocate the output
        // again.
        out.clear();
        quorva::aes::EncryptBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), out, w);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AesEncrypt)->Arg(1 << 20);

void BM_AesDecrypt(benchmark::State& state) {
    auto w = quorva::aes::ExpandKey(quorva::MakeKeyBuffer(quorva::kKeyText));
    // This is filler, not real ciphertext: only the time counts and the result is not looked at.
    // The 1 << 20 bytes are 65,536 whole blocks of 16.
    std::string cipher(static_cast<size_t>(state.range(0)), 'q');
    std::string out;
    for (auto _ : state) {
        out.clear();
        quorva::aes::DecryptBytes(reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size(), out, w);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AesDecrypt)->Arg(1 << 20);

void BM_DecryptString(benchmark::State& state) {
    // Encrypted with the same key text, so each pass decrypts well-formed input. The rate below
    // counts the plain characters, not the length of this text.
    std::string text = quorva::EncryptString(std::string(static_cast<size_t>(state.range(0)), 'q'), quorva::kKeyText);
    for (auto _ : state) benchmark::DoNotOptimize(quorva::DecryptString(text, quorva::kKeyText));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecryptString)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
