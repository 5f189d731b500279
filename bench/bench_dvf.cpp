// Saving and loading a report-like document of many paragraphs (with
// footnotes and sequence items) as DVF in text and in binary form, and
// inserting it into the middle of another document, beside the toolkit's
// own rich-text document saving (toHtml) and loading (setHtml) the same
// paragraphs. The complexity fits show that time stays linear; the memory
// counters compare the bytes held per item by a loaded and a built document.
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

#include "ReportDoc.h"
#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace {

using namespace richtext;


// The writers' report paragraphs, with a footnote every 100 paragraphs and a
// sequence item every 100 (offset by 50).
void Build(TDVRootData& doc, int paragraphs) {
    // The callback adds the extra items by index: i = 0, 100, 200 take a note and i = 50, 150, 250
    // a sequence item, so the two never fall on the same paragraph.
    benchdoc::BuildReport(doc, paragraphs, [&doc](int i) {
        if (i % 100 == 0) {
            auto note = std::make_unique<TDVFootnoteItemInfo>(&doc, 0, 0, false);
            note->ParaNo = 0;
            // The item continues the current paragraph instead of opening one, so the extra items
            // do not raise the paragraph count.
            note->SetContinuesPara(true);
            // The note carries a document of its own. It has to be filled before the move below,
            // which hands the note to doc and leaves this pointer null.
            note->Document->AddTextItem("Nota al pie del informe.", 0, {}, 0);
            doc.AddItem("", std::move(note));
        } else if (i % 100 == 50) {
            auto seq = std::make_unique<TDVSeqItemInfo>(&doc, "Figura", TDVSeqType::dvseqDecimal, 0, 0, false);
            seq->ParaNo = 0;
            seq->SetContinuesPara(true);
            doc.AddItem("", std::move(seq));
        }
    });
}

// A style sheet and the document that points to it. The style is declared first, so it is
// destroyed last and outlives the document's use of it. As doc.Style points into the same object,
// a TDvfDoc must stay where it was made, which is why the loops below hold it through a
// unique_ptr.
struct TDvfDoc {
    TDVStyle style;
    TDVRootData doc;
    explicit TDvfDoc(uint16_t options) {
        benchdoc::SetUpReportSheet(style);
        doc.Style = &style;
        doc.DVFOptions = options;
    }
};

// Writes the whole document in the form its DVFOptions select. The string is only a byte container
// and outlives the local stream.
std::string Save(TDVRootData& doc) {
    platform::TMemoryStream ms;
    doc.WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr);
    return ms.AsString();
}

void DvfSave(benchmark::State& state, uint16_t options) {
    RegisterStandardItemTypes();
    TDvfDoc d(options);
    // Building happens ahead of the loop and is not timed; each round writes this same document.
    Build(d.doc, static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new stream each round makes Size() the length of one save, not a running total. Its
        // growth is part of the measured time.
        platform::TMemoryStream ms;
        if (!d.doc.WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr)) state.SkipWithError("not written");
        bytes = ms.Size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

void DvfLoad(benchmark::State& state, uint16_t options) {
    // Registration comes before the first byte reading, so whatever it allocates stays out of the
    // per-item figures.
    RegisterStandardItemTypes();
    const int64_t before = benchalloc::LiveBytes();
    std::string bytes;
    double builtPerItem = 0;
    {
        TDvfDoc d(options);
        // Read after the empty document and its styles exist, so only what Build adds is counted.
        const int64_t start = benchalloc::LiveBytes();
        Build(d.doc, static_cast<int>(state.range(0)));
        // Taken before Save, so the saved bytes do not count. Growth of 6,000,000 bytes over
        // 50,000 items would give 120 per item.
        builtPerItem = static_cast<double>(benchalloc::LiveBytes() - start) / d.doc.ItemListCount();
        // Only these bytes leave the block; the built document is destroyed at its end, before
        // loading is measured.
        bytes = Save(d.doc);
    }
    (void)before;
    double loadedPerItem = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<TDvfDoc>(options);
        // The stream gets its own copy of the bytes each round, starting from the beginning. It is
        // made before the next reading, so it is in neither the time nor the memory figure.
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const int64_t start = benchalloc::LiveBytes();
        state.ResumeTiming();
        if (!d->doc.LoadDVF(ms, nullptr, nullptr, nullptr)) state.SkipWithError("not read");
        state.PauseTiming();
        // Must be read while the loaded document is still alive, and uses the same divisor as the
        // built figure so that the two compare directly.
        loadedPerItem = static_cast<double>(benchalloc::LiveBytes() - start) / d->doc.ItemListCount();
        // Freed by hand while the clock is stopped, so tearing down a large document does not
        // count as loading.
        d.reset();
        state.ResumeTiming();
    }
    state.counters["built_bytes_per_item"] = builtPerItem;
    state.counters["loaded_bytes_per_item"] = loadedPerItem;
    state.SetComplexityN(state.range(0));
}

// The stream inserted at the end of a document of the same size, or in its middle.
void DvfInsert(benchmark::State& state, bool middle) {
    RegisterStandardItemTypes();
    const int n = static_cast<int>(state.range(0));
    std::string bytes;
    {
        // The stream comes from a separate document with the same content as the target, so an
        // insertion doubles the paragraphs.
        TDvfDoc d(dvfoSaveBinary | dvfoSavePicturesBody);
        Build(d.doc, n);
        bytes = Save(d.doc);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<TDvfDoc>(dvfoSaveBinary | dvfoSavePicturesBody);
        // The target is rebuilt every round because inserting changes it; reusing it would make
        // each round work on a longer document.
        Build(d->doc, n);
        // The middle item may lie inside a paragraph, so the position is moved back to that
        // paragraph's first item: with 60 items the middle is item 30, and if its paragraph starts
        // at item 28, at is 28. The item count itself is the position past the last item.
        const int at = middle ? d->doc.GetFirstParaItem(d->doc.ItemListCount() / 2) : d->doc.ItemListCount();
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        state.ResumeTiming();
        if (!d->doc.InsertDVF(ms, at, nullptr, nullptr, nullptr, false)) state.SkipWithError("not read");
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void QtToHtml(benchmark::State& state) {
    QTextDocument doc;
    benchdoc::BuildQtReport(doc, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QString html = doc.toHtml();
        benchmark::DoNotOptimize(html.size());
    }
}

// The HTML is produced once, untimed. Unlike in DvfLoad, creating and destroying the document is
// inside the measured time.
void QtSetHtml(benchmark::State& state) {
    QTextDocument source;
    benchdoc::BuildQtReport(source, static_cast<int>(state.range(0)));
    const QString html = source.toHtml();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.blockCount());
    }
}

}  // namespace

// Range adds powers of the multiplier between its two ends, so the sizes are 25000, 32768, 65536
// and 100000. Complexity() without an argument picks the best fitting curve.
BENCHMARK_CAPTURE(DvfSave, text, dvfoSavePicturesBody)->RangeMultiplier(2)->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(DvfSave, binary, dvfoSaveBinary | dvfoSavePicturesBody)->RangeMultiplier(2)->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(DvfLoad, text, dvfoSavePicturesBody)->RangeMultiplier(2)->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(DvfLoad, binary, dvfoSaveBinary | dvfoSavePicturesBody)->RangeMultiplier(2)->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(DvfInsert, at_end, false)->RangeMultiplier(2)->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(DvfInsert, in_middle, true)->RangeMultiplier(2)->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)->Complexity();
// A single size, equal to the largest one above, so there is no complexity fit for the toolkit.
BENCHMARK(QtToHtml)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(QtSetHtml)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Has to be set before the application object is built, which reads it to choose its platform
    // plugin. A value already in the environment is kept; an unset or empty one becomes offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Takes the benchmark flags out of argv, after the application has taken its own. Whatever
    // remains is reported as unrecognized and ends the program with 1 before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
