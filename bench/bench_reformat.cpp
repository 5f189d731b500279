// Laying out again after a change: report-like documents of N paragraphs in
// "Liberation Sans" 10 pt at 600 pixels, the change in the middle paragraph.
// BM_ReformatSameHeight types a character and takes it back (the paragraph
// keeps its height): it must not grow with N. BM_ReformatNewLine makes the
// paragraph gain a line and lose it again: only the later draw items move,
// reported per later draw item. BM_HitTest finds the draw item at a random
// point and moves the mouse there. The toolkit's text document does the same
// edit and hit test beside them, on the same paragraphs and font.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "ReportDoc.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <random>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;

constexpr int kWidth = 600;
constexpr const char* kFont = "Liberation Sans";

struct Report {
    TDVStyle style;
    std::unique_ptr<TDVCanvasFormattedData> data;
    int middleItem = 0;  // the first text run of the middle paragraph

    explicit Report(int paragraphs) {
        benchdoc::SetUpReportStyles(style, kFont);
        data = std::make_unique<TDVCanvasFormattedData>(&style);
        data->AreaWidth = kWidth;
        data->AreaHeight = 800;
        benchdoc::BuildReport(*data, paragraphs);
        data->Format();
        // The middle paragraph's first plain run (style 0).
        int item = data->ItemListCount() / 2;
        while (item < data->ItemListCount() &&
               !(data->GetItem(item)->StyleNo == 0 && data->GetItem(item)->StartsParagraph()))
            ++item;
        middleItem = item;
    }
    // The item's text changed: its paragraph is laid out again.
    void Changed() {
        const int d = data->ItemToFirstDrawItem(middleItem);
        data->ReformatParaOfDrawItem(d, d, false, 0);
    }
};

void BM_ReformatSameHeight(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    Report r(paragraphs);
    const std::string base = r.data->GetItemRawText(r.middleItem);
    bool typed = false;
    int64_t allocations = 0;
    for (auto _ : state) {
        typed = !typed;
        const int64_t before = benchalloc::Allocations();
        r.data->SetItemRawText(r.middleItem, typed ? base + "x" : base);
        r.Changed();
        allocations += benchalloc::Allocations() - before;
    }
    state.counters["draw_items"] = r.data->DrawLines.Count();
    state.counters["allocs_per_change"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_ReformatSameHeight)->Arg(50)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_ReformatNewLine(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    Report r(paragraphs);
    const std::string base = r.data->GetItemRawText(r.middleItem);
    const std::string longer = base + std::string(40, 'w') + " " + base + base;
    const int lines = r.data->DrawLines.Count();
    bool grown = false;
    for (auto _ : state) {
        grown = !grown;
        r.data->SetItemRawText(r.middleItem, grown ? longer : base);
        r.Changed();
    }
    const int later = r.data->DrawLines.Count() - r.data->ItemToFirstDrawItem(r.middleItem);
    state.counters["draw_items"] = lines;
    state.counters["later_draw_items"] = later;
    state.counters["ns_per_later_draw_item"] = benchmark::Counter(
        static_cast<double>(later) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_ReformatNewLine)->Arg(50)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    Report r(paragraphs);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xs(0, kWidth), ys(0, std::max(1, r.data->DocumentHeight - 1));
    for (auto _ : state) {
        const int x = xs(rng), y = ys(rng);
        int drawItemNo = -1, offs = 0;
        r.data->FindDrawItemAtPoint(x, y, false, drawItemNo, offs);
        benchmark::DoNotOptimize(drawItemNo);
        r.data->VScrollOffset = std::max(0, y - 400);
        r.data->SelectionMouseMove(0, x, y - r.data->VScrollOffset);
    }
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_HitTest)->Arg(50)->Arg(500)->Arg(5000)->Arg(50000);

// The peer: insertion in the middle block, laid out again through the
// document layout, and the layout's hit test.
void BM_QTextDocumentEdit(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    benchdoc::SetUpQtReport(doc, paragraphs, kFont, kWidth);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    benchmark::DoNotOptimize(layout->documentSize());
    const QTextBlock middle = doc.findBlockByNumber(paragraphs / 2);
    std::mt19937 rng(7);
    const qreal height = layout->documentSize().height();
    std::uniform_real_distribution<qreal> xs(0, kWidth), ys(0, height);
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        QTextCursor cursor(middle);
        if (typed) {
            cursor.insertText(QStringLiteral("x"));
        } else {
            cursor.deleteChar();
        }
        benchmark::DoNotOptimize(layout->documentSize());
        benchmark::DoNotOptimize(layout->hitTest(QPointF(xs(rng), ys(rng)), Qt::FuzzyHit));
    }
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_QTextDocumentEdit)->Arg(50)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
