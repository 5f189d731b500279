// Painting one screen: N paragraphs of the layout benchmark's text in "Arial"
// 10 pt laid out at 600 pixels, scrolled to the middle, an 800 x 600 clip
// painted (background colour and draw lines) into a bitmap. The time of a
// screen must not grow with the document (complexity fit), and neither may
// what a paint allocates. The toolkit's text document draws the same text,
// width, font, position and clip into an image beside it.
#include <benchmark/benchmark.h>

#include "AllocCount.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;

// Times repainting one fixed clip of an already laid-out document, once through our canvas data
// and once through QTextDocument, at the same three paragraph counts. Both benchmarks build, lay
// out and find the middle before the timed loop, so an iteration holds only the background fill,
// the drawing and the allocation readings. The shared sizes and strings keep the two documents
// comparable, so a change to the text, fonts or bold pattern of one has to be made in the other.
constexpr int kWidth = 600;
constexpr int kScreenW = 800, kScreenH = 600;

const std::string kHead = "Riesgo moderado en el factor ";
const std::string kTail = "de carga mental, con respuestas que piden revisar la tarea y sus pausas.";

// Changes text styles 0 and 1 in place and adds none, so the style must already hold both. Build
// refers to them by index: 0 is plain, 1 is bold.
void Setup(TDVStyle& style) {
    platform::EnsureGuiApplication();
    for (int i = 0; i < 2; ++i) {
        style.TextStyles().Items(i).FontName = "Arial";
        style.TextStyles().Items(i).Size = 10;
    }
    style.TextStyles().Items(1).Style = platform::TFontStyles{platform::fsBold};
}

// Every third paragraph is made of two items, the second with -1 to continue the line of text
// begun by the first. Ten paragraphs give 14 items, since 0, 3, 6 and 9 are split.
void Build(TDVCanvasFormattedData& data, int paragraphs) {
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 3 == 0) {
            data.AddTextItem(kHead, 1, TDVTag{}, 0);
            data.AddTextItem(kTail, 0, TDVTag{}, -1);
        } else {
            data.AddTextItem(kHead + kTail, 0, TDVTag{}, 0);
        }
    }
}

void BM_PaintScreen(benchmark::State& state) {
    TDVStyle style;
    Setup(style);
    TDVCanvasFormattedData data(&style);
    data.AreaWidth = kWidth;
    data.AreaHeight = kScreenH;
    const int paragraphs = static_cast<int>(state.range(0));
    Build(data, paragraphs);
    data.Format();
    // Has to follow Format, which lays out the text this height measures.
    data.VScrollOffset = data.DocumentHeight / 2;
    platform::TBitmap bitmap(kScreenW, kScreenH);
    platform::TCanvas& canvas = bitmap.Canvas();
    const platform::TRect clip(0, 0, kScreenW, kScreenH);
    int64_t transient = 0;
    for (auto _ : state) {
        // The live bytes are subtracted so that the document itself does not count. Each pass
        // overwrites the result, so the counter shows the last paint.
        const int64_t before = benchalloc::LiveBytes();
        benchalloc::ResetPeak();
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = platform::clWhite;
        canvas.FillRect(clip);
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
        // A new QTextDocument already has one empty block, which takes the first paragraph.
        if (i > 0) cursor.insertBlock();
        if (i % 3 == 0) {
            cursor.insertText(head, bold);
            cursor.insertText(tail, plain);
        } else {
            cursor.insertText(head + tail, plain);
        }
    }
    // Asking for the size makes Qt finish the layout here, outside the timing.
    const qreal middle = doc.size().height() / 2;
    QImage image(kScreenW, kScreenH, QImage::Format_RGB32);
    int64_t transient = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        benchalloc::ResetPeak();
        image.fill(Qt::white);
        QPainter painter(&image);
        // The clip is in document coordinates: with middle at 9000, rows 9000 to 9600 land on
        // image rows 0 to 600.
        painter.translate(0, -middle);
        doc.drawContents(&painter, QRectF(0, middle, kScreenW, kScreenH));
        painter.end();
        transient = benchalloc::PeakBytes() - before;
    }
    state.counters["peak_bytes_per_paint"] = static_cast<double>(transient);
    state.SetComplexityN(paragraphs);
}
BENCHMARK(BM_QTextDocumentDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
