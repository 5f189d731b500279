// Tables of N rows x 11 columns holding what the workbench's descriptive
// tables hold (a name, a count, then "  25  25  25  25" in every other
// column), laid out at 1,000 pixels in the style sheet's default text style,
// beside the toolkit's own document with a table of the same content, width
// and font. Formatting excludes building; painting covers the whole table in
// 800-pixel strips through one reused 1,000 x 800 bitmap; one strip in the
// middle shows that finding the first row does not depend on N. Reports
// bytes held per cell, and the complexity fit shows the layout linear in N,
// the case with column 0 one cell spanning every row too.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "TableCells.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;

using benchtable::CellText;
using benchtable::kCols;

constexpr int kWidth = 1000, kStripW = 1000, kStripH = 800;

struct EngineTable {
    TDVStyle style;
    std::unique_ptr<TDVCanvasFormattedData> data;
    TDVTableItemInfo* table = nullptr;
    int64_t bytes = 0;

    EngineTable(int rows, bool merged) {
        platform::EnsureGuiApplication();
        const int64_t before = benchalloc::LiveBytes();
        data = std::make_unique<TDVCanvasFormattedData>(&style);
        data->AreaWidth = kWidth;
        data->AreaHeight = kStripH;
        auto t = TDVTableItemInfo::CreateWithSize(rows, kCols, data.get());
        table = t.get();
        benchtable::FillTable(*table);
        if (merged) {
            table->GetCell(0, 0)->RowSpan = rows;
            for (int r = 1; r < rows; ++r) table->Rows().Items(r)->PutCell(0, nullptr);
        }
        data->AddItem("", std::move(t));
        data->Format();
        bytes = benchalloc::LiveBytes() - before;
    }
};

void Report(benchmark::State& state, const EngineTable& e, int rows) {
    state.counters["bytes_per_cell"] = static_cast<double>(e.bytes) / (int64_t{rows} * kCols);
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetComplexityN(rows);
}

void BM_TableFormat(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    EngineTable e(rows, false);
    for (auto _ : state) {
        e.table->Changed();
        e.data->Format();
        benchmark::DoNotOptimize(e.data->DocumentHeight);
    }
    Report(state, e, rows);
}

void BM_TableFormatMerged(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    EngineTable e(rows, true);
    for (auto _ : state) {
        e.table->Changed();
        e.data->Format();
        benchmark::DoNotOptimize(e.data->DocumentHeight);
    }
    Report(state, e, rows);
}

void BM_TablePaint(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    EngineTable e(rows, false);
    platform::TBitmap bitmap(kStripW, kStripH);
    const platform::TRect clip(0, 0, kStripW, kStripH);
    for (auto _ : state) {
        for (int y = 0; y < e.data->DocumentHeight; y += kStripH) {
            e.data->VScrollOffset = y;
            e.data->PaintDrawLines(bitmap.Canvas(), clip, 0, 0, false, false, false, false);
        }
    }
    Report(state, e, rows);
}

void BM_TablePaintStrip(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    EngineTable e(rows, false);
    platform::TBitmap bitmap(kStripW, kStripH);
    const platform::TRect clip(0, 0, kStripW, kStripH);
    e.data->VScrollOffset = e.data->DocumentHeight / 2;
    for (auto _ : state) e.data->PaintDrawLines(bitmap.Canvas(), clip, 0, 0, false, false, false, false);
    Report(state, e, rows);
}

struct PeerTable {
    QTextDocument doc;

    explicit PeerTable(int rows) {
        platform::EnsureGuiApplication();
        TDVStyle style;
        const TFontInfo& f = style.TextStyles().Items(0);
        QFont font(QString::fromStdString(f.FontName));
        font.setPointSize(f.Size);
        benchtable::BuildPeerTable(doc, rows, font, kWidth);
    }
};

void BM_QTextTableLayout(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PeerTable p(rows);
    for (auto _ : state) {
        p.doc.markContentsDirty(0, p.doc.characterCount());
        benchmark::DoNotOptimize(p.doc.documentLayout()->documentSize());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetComplexityN(rows);
}

void BM_QTextTablePaint(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PeerTable p(rows);
    const qreal height = p.doc.documentLayout()->documentSize().height();
    QImage image(kStripW, kStripH, QImage::Format_RGB32);
    for (auto _ : state) {
        for (qreal y = 0; y < height; y += kStripH) {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(0, -y);
            p.doc.drawContents(&painter, QRectF(0, y, kStripW, kStripH));
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetComplexityN(rows);
}

#define TABLE_SIZES ->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_TableFormat) TABLE_SIZES;
BENCHMARK(BM_QTextTableLayout) TABLE_SIZES;
BENCHMARK(BM_TablePaint) TABLE_SIZES;
BENCHMARK(BM_QTextTablePaint) TABLE_SIZES;
BENCHMARK(BM_TablePaintStrip) TABLE_SIZES;
BENCHMARK(BM_TableFormatMerged) TABLE_SIZES;

}  // namespace

BENCHMARK_MAIN();
