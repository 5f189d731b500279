// Writing a report-like document of many paragraphs as RTF, into memory and
// into a file through the atomic file stream, beside the toolkit's own
// rich-text document writing the same paragraphs as HTML. The complexity
// fit over several sizes shows that time stays linear in paragraphs; the
// file write reports the peak of memory allocated while writing.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "BenchTempDir.h"

#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "ReportDoc.h"
#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/FileIO.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace {

using namespace richtext;

// The document keeps a pointer to the style, so the style is declared first and outlives it.
struct TReport {
    TDVStyle style;
    TDVRootData doc;

    explicit TReport(int paragraphs) {
        doc.Style = &style;
        doc.RTFOptions = dvrtfDuplicateUnicode;
        benchdoc::SetUpReportSheet(style);
        benchdoc::BuildReport(doc, paragraphs);
    }
    // Writes the whole document, from the start of item 0 to the end of item n - 1. It needs at
    // least one item: with n = 0 the last index would be -1.
    bool Write(platform::TStream& stream) {
        const int n = doc.ItemListCount();
        return doc.WriteRTF(stream, "", 0, doc.ItemStartOffset(0), n - 1, doc.ItemEndOffset(n - 1), false, 0,
                            platform::clNone, nullptr);
    }
};

void RtfToMemory(benchmark::State& state) {
    DVScreenPixelsPerInchOverride = 96;
    TReport report(static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        // A fresh stream for each iteration, so the growth of its memory is part of the time.
        platform::TMemoryStream ms;
        if (!report.Write(ms)) state.SkipWithError("not written");
        bytes = ms.Size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

void RtfToFile(benchmark::State& state) {
    DVScreenPixelsPerInchOverride = 96;
    TReport report(static_cast<int>(state.range(0)));
    const std::string path = benchtemp::BenchTempFile("bench_writers.rtf");
    int64_t extra = 0;
    for (auto _ : state) {
        // The report is already live here, so subtracting this baseline leaves what the write
        // added: 40 MB before and a peak of 41 MB count as 1 MB.
        const int64_t before = benchalloc::LiveBytes();
        benchalloc::ResetPeak();
        {
            platform::TAtomicFileStream file(path);
            // Commit is reached only if the write succeeded.
            if (!report.Write(file) || !file.Commit()) state.SkipWithError("not written");
        }
        // Keeps the largest figure over all iterations, not the last one.
        extra = std::max(extra, benchalloc::PeakBytes() - before);
    }
    ::unlink(path.c_str());
    state.counters["peak_extra_bytes"] = static_cast<double>(extra);
    state.SetComplexityN(state.range(0));
}

void QtToHtml(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    benchdoc::BuildQtReport(doc, paragraphs);
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html = doc.toHtml();
        // QString counts UTF-16 units, hence a counter named for chars and not bytes.
        size = html.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["chars"] = static_cast<double>(size);
    state.SetComplexityN(state.range(0));
}

}  // namespace

// Range adds the powers of two between its ends, so the sizes are 12500, 16384, 32768, 65536 and
// 100000. Complexity without an argument lets the library choose the best-fitting curve.
BENCHMARK(RtfToMemory)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(RtfToFile)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(QtToHtml)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already set by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Qt has taken its own options out of argv by now and this call takes the benchmark ones;
    // whatever is left over ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
