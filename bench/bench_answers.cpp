// Loading a large answers file (read, parse, score, band, "salida.txt") and
// computing the profile over all of it; memory held per loaded questionnaire.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AnswersFile.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/UDatos.h"
#include "workbench/UTodo.h"

namespace {

using benchanswers::AnswersFile;
using benchanswers::kLines;

// The floor: reading the same file into memory and nothing else, as
// "cat FILE > /dev/null" does.
void BM_ReadFileOnly(benchmark::State& state) {
    const std::string& file = AnswersFile();
    std::vector<char> buf(size_t{1} << 20);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        ssize_t n = 0, total = 0;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadAnswersFile(benchmark::State& state) {
    const std::string& file = AnswersFile();
    quorva::TDatosPerfil data;
    for (auto _ : state) {
        if (!data.ChooseAnswersFile(file)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data.ValidQuestionnaires.size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_LoadAnswersFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeProfile(benchmark::State& state) {
    const std::string& file = AnswersFile();
    quorva::TDatosPerfil data;
    data.ChooseAnswersFile(file);
    data.MoveToRight(1);  // one age band chosen, the rest open: a real filter
    data.MoveToRight(3);
    for (auto _ : state) {
        data.ComputeProfile();
        benchmark::DoNotOptimize(data.Study.Mean(1));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["selected"] = data.Study.SelectedCount();
}
BENCHMARK(BM_ComputeProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Heap in use (small blocks and mapped ones) and the record pool's slabs.
size_t HeldBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + quorva::TCuestionario::PooledBytes();
}

// The whole road the user waits for: load, then "Calcular" over every record.
// Memory: what the loaded study holds afterwards, per questionnaire.
void BM_LoadAndProfile(benchmark::State& state) {
    const std::string& file = AnswersFile();
    double perQuestionnaire = 0;
    for (auto _ : state) {
        const size_t before = HeldBytes();
        auto data = std::make_unique<quorva::TDatosPerfil>();
        data->ChooseAnswersFile(file);
        data->ComputeProfile();
        const size_t after = HeldBytes();
        perQuestionnaire = static_cast<double>(after - before) / static_cast<double>(data->ValidQuestionnaires.size());
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["bytes_per_questionnaire"] = perQuestionnaire;
}
BENCHMARK(BM_LoadAndProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
