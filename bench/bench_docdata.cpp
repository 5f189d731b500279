// Building a document paragraph by paragraph with AddStyledText, then
// clearing it: items per second, bytes held per item, and (through the
// complexity fit over several sizes) that appending stays linear. Also one
// entry inserted into and erased from the middle of a long item list, beside
// a plain vector of the same entries.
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

// Inserts one entry in the middle of range(0) entries and erases it again;
// successive edits alternate between two places range(1) entries apart.
template <class List>
void EditInMiddle(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const auto apart = static_cast<std::ptrdiff_t>(state.range(1));
    List items;
    items.reserve(count + 1);
    for (size_t i = 0; i < count; ++i)
        items.push_back(richtext::TDVItemEntry{"texto", std::make_unique<richtext::TCustomDVItemInfo>()});
    richtext::TDVItemEntry entry{"nuevo", std::make_unique<richtext::TCustomDVItemInfo>()};
    const auto mid = static_cast<std::ptrdiff_t>(count / 2);
    bool far = false;
    for (auto _ : state) {
        const std::ptrdiff_t at = far ? mid + apart : mid;
        far = !far;
        items.insert(items.begin() + at, std::move(entry));
        entry = std::move(items[static_cast<size_t>(at)]);
        items.erase(items.begin() + at);
        benchmark::DoNotOptimize(items.size());
    }
}
void ItemListEditInMiddle(benchmark::State& state) { EditInMiddle<richtext::TDVItemList>(state); }
void VectorEditInMiddlePeer(benchmark::State& state) { EditInMiddle<std::vector<richtext::TDVItemEntry>>(state); }

}  // namespace

BENCHMARK(ItemListEditInMiddle)->Args({300000, 0})->Args({300000, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorEditInMiddlePeer)->Args({300000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainVectorPeer)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndClear)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
