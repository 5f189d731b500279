// Laying a document out: N paragraphs of about 100 bytes in "Arial" 10 pt at
// 600 pixels, a third of them in two styles, formatted whole. Reports
// paragraphs per second, draw items and the bytes a draw item holds, and
// (through the complexity fit) that the layout stays linear in N; one
// paragraph of N characters must be linear too. The toolkit's own text
// layouts run beside it on the same text, width and font.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "BenchText.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;

using namespace benchtext;

void BM_Format(benchmark::State& state) {
    TDVStyle style;
    Setup(style);
    TDVCanvasFormattedData data(&style);
    data.AreaWidth = kWidth;
    const int paragraphs = static_cast<int>(state.range(0));
    Build(data, paragraphs);
    double bytesPerDrawItem = 0;
    for (auto _ : state) {
        data.ClearDrawLines();
        const int64_t before = benchalloc::LiveBytes();
        data.Format();
        bytesPerDrawItem = static_cast<double>(benchalloc::LiveBytes() - before) / data.DrawLines.Count();
        benchmark::DoNotOptimize(data.DocumentHeight);
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
    state.counters["draw_items"] = data.DrawLines.Count();
    state.counters["bytes_per_draw_item"] = bytesPerDrawItem;
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_Format)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

// The same text justified, a hyperlink in each paragraph: the layout keeps
// an area per link, and each line's last space, a piece of its own in a
// justified line, is given up with its area.
void BM_FormatJustifiedLinks(benchmark::State& state) {
    TDVStyle style;
    Setup(style);
    while (style.TextStyles().Count() < 3) style.TextStyles().Add();
    style.TextStyles().Items(2).FontName = "Arial";
    style.TextStyles().Items(2).Size = 10;
    style.TextStyles().Items(2).Jump = true;
    while (style.ParaStyles().Count() < 2) style.ParaStyles().Add();
    style.ParaStyles().Items(1).Alignment = TDVAlignment::dvaJustify;
    TDVCanvasFormattedData data(&style);
    data.AreaWidth = kWidth;
    const int paragraphs = static_cast<int>(state.range(0));
    for (int i = 0; i < paragraphs; ++i) {
        data.AddTextItem(kHead + kTail + " " + kHead, 0, TDVTag{}, 1);
        data.AddTextItem("enlace al informe", 2, TDVTag{}, -1);
        data.AddTextItem(" " + kTail + " " + kTail, 0, TDVTag{}, -1);
    }
    for (auto _ : state) {
        data.ClearDrawLines();
        data.Format();
        benchmark::DoNotOptimize(data.DocumentHeight);
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
    state.counters["areas"] = static_cast<double>(data.Jumps.size());
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_FormatJustifiedLinks)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FormatOneParagraph(benchmark::State& state) {
    TDVStyle style;
    Setup(style);
    TDVCanvasFormattedData data(&style);
    data.AreaWidth = kWidth;
    const int chars = static_cast<int>(state.range(0));
    std::string text;
    while (static_cast<int>(text.size()) < chars) text += kHead + kTail + " ";
    text.resize(static_cast<size_t>(chars));
    data.AddTextItem(text, 0, TDVTag{}, 0);
    for (auto _ : state) {
        data.Format();
        benchmark::DoNotOptimize(data.DocumentHeight);
    }
    state.SetBytesProcessed(state.iterations() * chars);
    state.counters["draw_items"] = data.DrawLines.Count();
    state.SetComplexityN(chars);
}
BENCHMARK(BM_FormatOneParagraph)
    ->Arg(1 << 16)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);  // the RMS tells how well a straight line fits

QFont PeerFont() {
    QFont f("Arial");
    f.setPointSize(10);
    return f;
}

QString PeerParagraph(int i) { return QString::fromStdString(i % 3 == 0 ? kHead + kTail : kHead + kTail); }

void BM_QTextDocument(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) text += QChar('\n');
        text += PeerParagraph(i);
    }
    for (auto _ : state) {
        QTextDocument doc;
        doc.setDefaultFont(PeerFont());
        doc.setDocumentMargin(0);
        doc.setPlainText(text);
        doc.setTextWidth(kWidth);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
}
BENCHMARK(BM_QTextDocument)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_QTextLayout(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    std::vector<QString> texts;
    for (int i = 0; i < paragraphs; ++i) texts.push_back(PeerParagraph(i));
    const QFont font = PeerFont();
    for (auto _ : state) {
        qreal height = 0;
        for (const QString& t : texts) {
            QTextLayout layout(t, font);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(kWidth);
                line.setPosition(QPointF(0, height));
                height += line.height();
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations() * paragraphs);
}
BENCHMARK(BM_QTextLayout)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
