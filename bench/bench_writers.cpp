// Writing a report-like document of many paragraphs as RTF, into memory and
// into a file through the atomic file stream, beside the toolkit's own
// rich-text document writing the same paragraphs as HTML. The complexity
// fit over several sizes shows that time stays linear in paragraphs; the
// file write reports the peak of memory allocated while writing.
#include <benchmark/benchmark.h>

#include "AllocCount.h"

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

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/FileIO.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace {

using namespace richtext;

const char* const kRuns[3] = {"Resultado del factor ", "carga mental", " por encima del percentil 75."};

struct TReport {
    TDVStyle style;
    TDVRootData doc;

    explicit TReport(int paragraphs) {
        doc.Style = &style;
        doc.RTFOptions = dvrtfDuplicateUnicode;
        style.TextStyles().Items(3).Unicode = true;
        TDVListLevel& lvl = style.ListStyles().Add().Levels.Add();
        lvl.ListType = TDVListType::dvlstDecimal;
        lvl.FormatString = "%0:s.";
        const std::string unicode = CopyWideStringToBytes(u"\u0420\u0435\u0437\u0443\u043B\u044C\u0442\u0430\u0442 \u8ABF\u67FB \u20AC");
        for (int i = 0; i < paragraphs; ++i) {
            if (i % 1000 == 999) {
                doc.AddPicture("chart", std::make_unique<platform::TBitmap>(16, 16), 0, 0);
                continue;
            }
            if (i % 10 == 0) {
                auto m = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, i % 50 == 0);
                m->ParaNo = 0;
                doc.AddItem("", std::move(m));
            }
            if (i % 5 == 4) {
                doc.AddTextItem(unicode, 3, {}, i % 10 == 0 ? -1 : 0);
                continue;
            }
            doc.AddTextItem(kRuns[0], 0, {}, i % 10 == 0 ? -1 : 0);
            doc.AddTextItem(kRuns[1], 1, {}, -1);
            doc.AddTextItem(kRuns[2], 2, {}, -1);
        }
    }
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
    const std::string path = "/tmp/quorva_bench_writers_" + std::to_string(::getpid()) + ".rtf";
    int64_t extra = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        benchalloc::ResetPeak();
        {
            platform::TAtomicFileStream file(path);
            if (!report.Write(file) || !file.Commit()) state.SkipWithError("not written");
        }
        extra = std::max(extra, benchalloc::PeakBytes() - before);
    }
    ::unlink(path.c_str());
    state.counters["peak_extra_bytes"] = static_cast<double>(extra);
    state.SetComplexityN(state.range(0));
}

void QtToHtml(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat normal, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    const QString unicode = QString::fromUtf16(u"\u0420\u0435\u0437\u0443\u043B\u044C\u0442\u0430\u0442 \u8ABF\u67FB \u20AC");
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) cursor.insertBlock();
        if (i % 5 == 4) {
            cursor.insertText(unicode, normal);
            continue;
        }
        cursor.insertText(QString::fromUtf8(kRuns[0]), normal);
        cursor.insertText(QString::fromUtf8(kRuns[1]), bold);
        cursor.insertText(QString::fromUtf8(kRuns[2]), italic);
    }
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html = doc.toHtml();
        size = html.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["chars"] = static_cast<double>(size);
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(RtfToMemory)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(RtfToFile)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(QtToHtml)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
