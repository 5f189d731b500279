// Building a document paragraph by paragraph with AddStyledText, then
// clearing it: items per second, bytes held per item, and (through the
// complexity fit over several sizes) that appending stays linear.
#include <benchmark/benchmark.h>

#include "AllocCount.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVStyle.h"

namespace {

void BuildAndClear(benchmark::State& state) {
    richtext::TDVStyle style;
    richtext::TDVRootData doc;
    doc.Style = &style;
    const int paragraphs = static_cast<int>(state.range(0));
    const std::string text = "Riesgo moderado en el factor de carga mental";
    double bytesPerItem = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        for (int i = 0; i < paragraphs; ++i) doc.AddStyledText(text, i % 3 == 0 ? 1 : 0, 0);
        bytesPerItem = static_cast<double>(benchalloc::LiveBytes() - before) / paragraphs;
        benchmark::DoNotOptimize(doc.ItemListCount());
        doc.Clear();
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
    state.counters["bytes_per_item"] = bytesPerItem;
    state.SetComplexityN(paragraphs);
}

// The floor to compare with: the same texts with a style number and a
// paragraph flag each, kept in a plain vector and cleared.
void PlainVectorPeer(benchmark::State& state) {
    struct Para {
        std::string text;
        int style;
        bool newPara;
    };
    const int paragraphs = static_cast<int>(state.range(0));
    const std::string text = "Riesgo moderado en el factor de carga mental";
    std::vector<Para> paras;
    double bytesPerItem = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        for (int i = 0; i < paragraphs; ++i) paras.push_back({text, i % 3 == 0 ? 1 : 0, true});
        bytesPerItem = static_cast<double>(benchalloc::LiveBytes() - before) / paragraphs;
        benchmark::DoNotOptimize(paras.data());
        paras.clear();
        paras.shrink_to_fit();
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
    state.counters["bytes_per_item"] = bytesPerItem;
}

}  // namespace

BENCHMARK(PlainVectorPeer)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndClear)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
