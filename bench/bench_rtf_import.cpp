// RTF import into a document: the reader benchmark's 10 MB document (the
// file written by bench_rtf with QUORVA_BENCH_RTF_OUT set, read from the same
// variable here) appended to a fresh document with styles added as needed
// and mixed Unicode text: MB/s, items/s and bytes held per item (picture
// pixels aside). A flood of differently formatted runs shows, through the
// complexity fit, that choosing styles stays linear; the same file inserted
// into the middle of a 100,000-paragraph document compares with the append.
#include <benchmark/benchmark.h>

#include "AllocCount.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

const std::string* TheFile(benchmark::State& state) {
    static std::string bytes;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (const char* path = std::getenv("QUORVA_BENCH_RTF_OUT")) {
            std::ifstream f(path, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            bytes = ss.str();
        }
    }
    if (bytes.empty()) {
        state.SkipWithError("QUORVA_BENCH_RTF_OUT does not name the file bench_rtf writes");
        return nullptr;
    }
    return &bytes;
}

struct TDoc {
    TDVStyle style;
    TDVRTFReaderProperties props;
    TDVRootData data;
    TDoc() {
        DVScreenPixelsPerInchOverride = 96;
        data.Style = &style;
        data.RTFReadProperties = &props;
        props.TextStyleMode = dvrsAddIfNeeded;
        props.ParaStyleMode = dvrsAddIfNeeded;
        props.UnicodeMode = dvruMixed;
    }
};

// Bytes of pixels the document's pictures hold.
int64_t PictureBytes(TCustomDVData& d) {
    int64_t n = 0;
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (const platform::TGraphic* g = d.GetItem(i)->GetGraphic()) n += int64_t{g->Width()} * g->Height() * 4;
    return n;
}

void BM_ImportRtf10MB(benchmark::State& state) {
    const std::string* file = TheFile(state);
    if (file == nullptr) return;
    int64_t items = 0;
    double bytesPerItem = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<TDoc>();
        const int64_t before = benchalloc::LiveBytes();
        platform::TMemoryStream ms(std::vector<uint8_t>(file->begin(), file->end()));
        const int64_t streamBytes = benchalloc::LiveBytes() - before;
        if (doc->data.AppendRTF(ms) != 0) state.SkipWithError("import failed");
        state.PauseTiming();
        items = doc->data.ItemListCount();
        bytesPerItem =
            static_cast<double>(benchalloc::LiveBytes() - before - streamBytes - PictureBytes(doc->data)) / items;
        // Freeing the document is not the import.
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file->size()));
    state.counters["items"] = static_cast<double>(items);
    state.counters["items_per_s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_item"] = bytesPerItem;
}
BENCHMARK(BM_ImportRtf10MB)->Unit(benchmark::kMillisecond);

// The whole import as a program does it, once: the file read and appended.
void BM_ImportRtfFileOnce(benchmark::State& state) {
    const char* path = std::getenv("QUORVA_BENCH_RTF_OUT");
    if (path == nullptr || TheFile(state) == nullptr) return;
    for (auto _ : state) {
        std::ifstream f(path, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> bytes(static_cast<size_t>(f.tellg()));
        f.seekg(0);
        f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto doc = std::make_unique<TDoc>();
        platform::TMemoryStream ms(std::move(bytes));
        benchmark::DoNotOptimize(doc->data.AppendRTF(ms));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportRtfFileOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

// n runs, each of another size and indent: n text and paragraph styles
// wanted, at most the caps added.
void BM_ImportStyleFlood(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}";
    for (int i = 0; i < n; ++i)
        rtf += "\\pard\\li" + std::to_string(i * 15) + "\\fs" + std::to_string(2 * (i + 1)) + " run\\par";
    rtf += "}";
    for (auto _ : state) {
        auto doc = std::make_unique<TDoc>();
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        benchmark::DoNotOptimize(doc->data.AppendRTF(ms));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportStyleFlood)->Arg(12500)->Arg(25000)->Arg(50000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The 10 MB file inserted into the middle of a 100,000-paragraph document.
void BM_InsertRtf10MBIntoMiddle(benchmark::State& state) {
    const std::string* file = TheFile(state);
    if (file == nullptr) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>();
        for (int i = 0; i < 100000; ++i) doc->data.AddStyledText("Un p\xE1rrafo de la parte existente.", 0, 0);
        platform::TMemoryStream ms(std::vector<uint8_t>(file->begin(), file->end()));
        state.ResumeTiming();
        int index = 50000;
        if (doc->props.InsertFromStream(ms, &doc->data, index) != 0) state.SkipWithError("import failed");
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file->size()));
}
BENCHMARK(BM_InsertRtf10MBIntoMiddle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
