// Painting one screen: N paragraphs of the layout benchmark's text in "Arial"
// 10 pt laid out at 600 pixels, scrolled to the middle, an 800 x 600 clip
// painted (background colour and draw lines) into a bitmap. The time of a
// screen must not grow with the document (complexity fit), and neither may
// what a paint allocates. The toolkit's text document draws the same text,
// width, font, position and clip into an image beside it. Last, a screen of
// tiled background.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "BenchText.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;

using namespace benchtext;

constexpr int kScreenW = 800, kScreenH = 600;

void BM_PaintScreen(benchmark::State& state) {
    TDVStyle style;
    Setup(style);
    TDVCanvasFormattedData data(&style);
    data.AreaWidth = kWidth;
    data.AreaHeight = kScreenH;
    const int paragraphs = static_cast<int>(state.range(0));
    Build(data, paragraphs);
    data.Format();
    data.VScrollOffset = data.DocumentHeight / 2;
    platform::TBitmap bitmap(kScreenW, kScreenH);
    platform::TCanvas& canvas = bitmap.Canvas();
    const platform::TRect clip(0, 0, kScreenW, kScreenH);
    int64_t transient = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        benchalloc::ResetPeak();
        data.DrawBackground(canvas, clip);
        data.PaintDrawLines(canvas, clip, 0, 0, false, false, false, false);
        transient = benchalloc::PeakBytes() - before;
    }
    state.counters["peak_bytes_per_paint"] = static_cast<double>(transient);
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_PaintScreen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_QTextDocumentDraw(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QFont font("Arial");
    font.setPointSize(10);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(kWidth);
    QTextCursor cursor(&doc);
    QTextCharFormat plain, bold;
    bold.setFontWeight(QFont::Bold);
    const QString head = QString::fromStdString(kHead), tail = QString::fromStdString(kTail);
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) cursor.insertBlock();
        if (i % 3 == 0) {
            cursor.insertText(head, bold);
            cursor.insertText(tail, plain);
        } else {
            cursor.insertText(head + tail, plain);
        }
    }
    const qreal middle = doc.size().height() / 2;
    QImage image(kScreenW, kScreenH, QImage::Format_RGB32);
    int64_t transient = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        benchalloc::ResetPeak();
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(0, -middle);
        doc.drawContents(&painter, QRectF(0, middle, kScreenW, kScreenH));
        painter.end();
        transient = benchalloc::PeakBytes() - before;
    }
    state.counters["peak_bytes_per_paint"] = static_cast<double>(transient);
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_QTextDocumentDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A document background: an 800 x 600 screen filled with a 1 x 1 picture,
// the worst case of tiling (480,000 tiles), time per screen; the fill is one
// tiled call per rectangle. Beside it the same screen filled with a plain
// colour, the floor.
void BM_TiledBackground(benchmark::State& state) {
    platform::EnsureGuiApplication();
    richtext::TDVBackground back;
    back.Style = static_cast<richtext::TBackgroundStyle>(state.range(0));
    auto one = std::make_unique<platform::TBitmap>(1, 1);
    one->Canvas().SetPixel(0, 0, platform::RGB(200, 220, 240));
    back.AssignImage(std::move(one));
    platform::TBitmap screen(kScreenW, kScreenH);
    const platform::TRect all(0, 0, kScreenW, kScreenH);
    int scroll = 0;
    for (auto _ : state) {
        back.Draw(screen.Canvas(), all, false, platform::clWhite, kScreenW, kScreenH, 0, 0, 0, ++scroll, false);
        benchmark::DoNotOptimize(screen.Canvas().Pixels(kScreenW - 1, kScreenH - 1));
    }
}
BENCHMARK(BM_TiledBackground)
    ->Arg(static_cast<int>(richtext::TBackgroundStyle::bsTiled))
    ->Arg(static_cast<int>(richtext::TBackgroundStyle::bsTiledAndScrolled))
    ->Unit(benchmark::kMillisecond);

// The floor: the same screen filled with a colour.
void BM_ColourBackground(benchmark::State& state) {
    platform::EnsureGuiApplication();
    richtext::TDVBackground back;
    platform::TBitmap screen(kScreenW, kScreenH);
    const platform::TRect all(0, 0, kScreenW, kScreenH);
    for (auto _ : state) {
        back.Draw(screen.Canvas(), all, false, platform::clWhite, kScreenW, kScreenH, 0, 0, 0, 0, false);
        benchmark::DoNotOptimize(screen.Canvas().Pixels(kScreenW - 1, kScreenH - 1));
    }
}
BENCHMARK(BM_ColourBackground)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
