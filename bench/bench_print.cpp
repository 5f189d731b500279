// Pagination and printing of a report of the workbench's kind: blocks of a
// heading, three body paragraphs (two text styles) and a table of eleven
// columns with one heading row, as many blocks as make about N pages of A4
// at 600 dpi. BM_Paginate is SetSource + Paginate, BM_PrintToPdf adds Print
// into a PDF file; BM_QTextDocumentPrint prints the same content (tables
// with one header row) through QTextDocument::print to a PDF QPrinter at
// 600 dpi. Each reports pages as a rate (pages per second); the engine's
// also the bytes held per page record and the peak bytes while printing.
// BM_PaginateTableNotes and BM_PaginateParagraphNotes paginate a list with
// a one-line footnote on each item, as table rows and as paragraphs.
// The same content is written as RTF (bench_print.rtf, and one page of it
// in bench_print_1.rtf) for an office suite's own PDF conversion; these and
// the PDF files go to the program's temporary folder (BenchTempDir.h).
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "BenchTempDir.h"
#include "NotesList.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"

namespace {

using namespace richtext;

constexpr int kCols = 11;
constexpr int kRows = 12;  // body rows of each table
// Blocks per page, measured once (about 2.3 blocks fill an A4 page).
constexpr double kBlocksPerPage = 2.3;

const char* const kBody =
    "Resultado del factor carga mental por encima del percentil 75 en el departamento de administracion, "
    "con la distribucion de respuestas de cada pregunta y la comparacion con el estudio anterior.";

std::string Cell(int row, int col) {
    if (row == 0) return col == 0 ? "Nombre" : "Factor " + std::to_string(col);
    if (col == 0) return "Fila " + std::to_string(row);
    return std::to_string((row * 7 + col * 13) % 100);
}

int BlocksFor(int pages) { return static_cast<int>(pages * kBlocksPerPage + 0.5); }

struct EngineReport {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;

    explicit EngineReport(int blocks) {
        platform::Application().RequireToolkit();
        style.TextStyles().Items(0).FontName = "Liberation Sans";
        style.TextStyles().Items(0).Size = 10;
        TFontInfo& heading = style.TextStyles().Add();
        heading.FontName = "Liberation Sans";
        heading.Size = 14;
        heading.Style = platform::TFontStyles{platform::fsBold};
        // The sheet comes with styles of its own: the heading is the one added.
        const int headingNo = style.TextStyles().Count() - 1;
        view = std::make_unique<TDocView>(&form);
        view->SetStyle(&style);
        for (int b = 0; b < blocks; ++b) {
            view->AddStyledText("Departamento " + std::to_string(b + 1), headingNo, 0);
            for (int p = 0; p < 3; ++p) view->AddStyledText(kBody, 0, 0);
            auto t = TDVTableItemInfo::CreateWithSize(kRows + 1, kCols, &view->DVData());
            for (int r = 0; r <= kRows; ++r)
                for (int c = 0; c < kCols; ++c) t->GetCell(r, c)->AddStyledText(Cell(r, c), 0, -1);
            t->BorderWidth = 1;
            t->CellBorderWidth = 1;
            t->HeadingRowCount = 1;
            view->AddItem("", std::move(t));
        }
        view->Format();
    }
};

// A list with a one-line footnote on each item (NotesList.h), as table
// rows or as paragraphs, laid out.
struct NotesList : benchnotes::NotesView<TDocView> {
    NotesList(int rows, bool asTable) {
        AddList(rows, asTable);
        view->Format();
    }
};

// A document with a 600 dpi printer into a PDF file and a print component
// over both.
template <class Doc>
struct Job {
    Doc doc;
    platform::TPrinter printer;
    TDVPrint print;

    template <class... Args>
    explicit Job(Args... args) : doc(args...), print(&doc.form) {
        printer.SetResolution(600);
        printer.SetFileName(benchtemp::BenchTempFile("bench_print_engine.pdf"));
        print.SetPrinter(&printer);
    }
};
using EngineJob = Job<EngineReport>;

// The timed loop of the pagination cases: SetSource + Paginate; the last
// page count.
template <class J>
int PaginateEach(benchmark::State& state, J& job) {
    int pages = 0;
    for (auto _ : state) {
        job.print.SetSource(job.doc.view.get());
        pages = job.print.Paginate();
        benchmark::DoNotOptimize(pages);
    }
    return pages;
}

void BM_Paginate(benchmark::State& state) {
    EngineJob job(BlocksFor(static_cast<int>(state.range(0))));
    const int pages = PaginateEach(state, job);
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["page_count"] = pages;
    state.counters["bytes_per_page_record"] = static_cast<double>(sizeof(TDVPageInfo));
}
BENCHMARK(BM_Paginate)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// SetSource + Paginate of N items with a note each: as table rows
// (BM_PaginateTableNotes) and as paragraphs (BM_PaginateParagraphNotes).
// The table should stay within twice the paragraphs' time and grow
// linearly with the rows.
void PaginateNotes(benchmark::State& state, bool asTable) {
    Job<NotesList> job(static_cast<int>(state.range(0)), asTable);
    // What a pagination keeps per row until the next one (the printable
    // copies, their lines and the footnotes' documents).
    const int64_t before = benchalloc::LiveBytes();
    job.print.SetSource(job.doc.view.get());
    job.print.Paginate();
    state.counters["kept_bytes_per_row"] =
        static_cast<double>(benchalloc::LiveBytes() - before) / static_cast<double>(state.range(0));
    state.counters["page_count"] = PaginateEach(state, job);
    state.counters["rows"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
void BM_PaginateTableNotes(benchmark::State& state) { PaginateNotes(state, true); }
void BM_PaginateParagraphNotes(benchmark::State& state) { PaginateNotes(state, false); }
BENCHMARK(BM_PaginateTableNotes)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaginateParagraphNotes)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintToPdf(benchmark::State& state) {
    EngineJob job(BlocksFor(static_cast<int>(state.range(0))));
    TDVPrint& print = job.print;
    int pages = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        print.SetSource(job.doc.view.get());
        pages = print.Paginate();
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        print.Print("Informe QUORVA 3.1", 1, false);
        peak = benchalloc::PeakBytes() - before;
    }
    std::remove(benchtemp::BenchTempFile("bench_print_engine.pdf").c_str());
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["page_count"] = pages;
    state.counters["print_peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_PrintToPdf)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BuildQtReport(QTextDocument& doc, int blocks) {
    QTextCursor cursor(&doc);
    QTextCharFormat normal, heading;
    QFont body("Liberation Sans", 10);
    normal.setFont(body);
    QFont big("Liberation Sans", 14);
    big.setBold(true);
    heading.setFont(big);
    QTextTableFormat tf;
    tf.setHeaderRowCount(1);
    tf.setBorder(1);
    tf.setCellPadding(1);
    tf.setCellSpacing(0);
    for (int b = 0; b < blocks; ++b) {
        if (b > 0) cursor.insertBlock();
        cursor.insertText(QString::fromStdString("Departamento " + std::to_string(b + 1)), heading);
        for (int p = 0; p < 3; ++p) {
            cursor.insertBlock();
            cursor.insertText(QString::fromUtf8(kBody), normal);
        }
        cursor.insertBlock();
        QTextTable* table = cursor.insertTable(kRows + 1, kCols, tf);
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(QString::fromStdString(Cell(r, c)), normal);
        cursor.movePosition(QTextCursor::End);
    }
}

void BM_QTextDocumentPrint(benchmark::State& state) {
    platform::Application().RequireToolkit();
    QTextDocument doc;
    BuildQtReport(doc, BlocksFor(static_cast<int>(state.range(0))));
    int pages = 0;
    {
        // Its own pagination at the printer's page size, outside the timing.
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        std::unique_ptr<QTextDocument> copy(doc.clone());
        copy->setPageSize(printer.pageRect(QPrinter::Point).size());
        pages = copy->pageCount();
    }
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(600);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(benchtemp::BenchTempFile("bench_print_qt.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        doc.print(&printer);
    }
    std::remove(benchtemp::BenchTempFile("bench_print_qt.pdf").c_str());
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["page_count"] = pages;
}
BENCHMARK(BM_QTextDocumentPrint)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same content as RTF for the office suite: blocks, or one page of them.
void WriteRtf(const std::string& path, int blocks) {
    std::ofstream out(path, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838"
           "\\margl1134\\margr1134\\margt1134\\margb1134\n";
    const int cellW = 9638 / kCols;
    for (int b = 0; b < blocks; ++b) {
        out << "\\pard\\plain\\f0\\fs28\\b Departamento " << b + 1 << "\\par\n";
        for (int p = 0; p < 3; ++p) out << "\\pard\\plain\\f0\\fs20 " << kBody << "\\par\n";
        for (int r = 0; r <= kRows; ++r) {
            out << "\\trowd" << (r == 0 ? "\\trhdr" : "");
            for (int c = 0; c < kCols; ++c)
                out << "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" << cellW * (c + 1);
            out << "\n";
            for (int c = 0; c < kCols; ++c) out << "\\pard\\intbl\\plain\\f0\\fs20 " << Cell(r, c) << "\\cell";
            out << "\\row\n";
        }
    }
    out << "\\pard\\par}\n";
}

struct RtfFiles {
    RtfFiles() {
        WriteRtf(benchtemp::BenchTempFile("bench_print.rtf"), BlocksFor(500));
        WriteRtf(benchtemp::BenchTempFile("bench_print_1.rtf"), 4);
    }
} rtfFiles;

}  // namespace

BENCHMARK_MAIN();
