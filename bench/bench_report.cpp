// The workbench's report over one million questionnaires: "Informe" (chart,
// headings, reading and filling the template, RTF import, tables, layout)
// and "Datos descriptivos" (counting every questionnaire, the tables,
// layout), timed to the formatted view. Loading and "Calcular" are outside
// the timing. Beside them, Qt's QTextDocument laying out the plain text of
// the same report at the view's width and font.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QString>
#include <QTextDocument>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AnswersFile.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/FileIO.h"
#include "platform/ui/Printers.h"
#include "platform/ui/Forms.h"
#include "workbench/UArranque.h"
#include "workbench/UMainP.h"

namespace {

size_t HeldBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The main window with the whole file loaded and the profile computed.
quorva::TfrmMain& Window() {
    static quorva::TfrmMain* win = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string& file = benchanswers::AnswersFile();
        platform::Application().RequireToolkit();
        quorva::RegisterDocumentClasses();
        auto* w = new quorva::TfrmMain();
        w->FormCreate();
        w->Realign();
        quorva::DocsFolder = std::string(QUORVA_SOURCE_DIR) + "/Docus/";
        w->Data.ChooseAnswersFile(file);
        w->Data.MoveToRight(1);
        w->Data.ComputeProfile();
        return w;
    }();
    return *win;
}

void BM_Informe(benchmark::State& state) {
    quorva::TfrmMain& win = Window();
    double bytesPerItem = 0;
    for (auto _ : state) {
        win.DVE.Clear();
        const size_t before = HeldBytes();
        win.Informe1Click();
        bytesPerItem = static_cast<double>(HeldBytes() - before) / win.DVE.ItemCount();
    }
    state.counters["items"] = win.DVE.ItemCount();
    state.counters["bytes_per_item"] = bytesPerItem;
    state.counters["height"] = win.DVE.GetDocumentHeight();
}
BENCHMARK(BM_Informe)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DatosDescriptivos(benchmark::State& state) {
    quorva::TfrmMain& win = Window();
    for (auto _ : state) win.Informerpido1Click();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(win.Data.ValidQuestionnaires.size()));
    state.counters["items"] = win.DVE.ItemCount();
}
BENCHMARK(BM_DatosDescriptivos)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Imprimir" of the report into a PDF: pagination at 600 dpi, landscape A4,
// and every page sent. Beside it, LibreOffice converting the same report's
// RTF (informe.rtf, written here) to PDF, timed as a whole process.
void BM_PrintInformeToPdf(benchmark::State& state) {
    quorva::TfrmMain& win = Window();
    win.Informe1Click();
    const std::string dir = benchanswers::BenchDir();
    {
        platform::TAtomicFileStream rtf(dir + "/informe.rtf");
        win.DVE.WriteRTF(rtf, false);
        rtf.Commit();
    }
    platform::TPrinter& printer = platform::Printer();
    printer.SetOrientation(platform::TPrinterOrientation::poLandscape);
    printer.SetResolution(600);
    printer.SetFileName(dir + "/informe.pdf");
    int pages = 0;
    double bytesPerPage = 0;
    for (auto _ : state) {
        win.DVPrint1.SetSource(&win.DVE);
        const size_t before = HeldBytes();
        pages = win.DVPrint1.Paginate();
        bytesPerPage = pages > 0 ? static_cast<double>(HeldBytes() - before) / pages : 0;
        win.DVPrint1.Print("Informe QUORVA 3.1", 1, false);
        win.DVPrint1.Clear();
    }
    printer.SetFileName("");
    state.counters["pages"] = pages;
    state.counters["paginated_bytes_per_page"] = bytesPerPage;
}
BENCHMARK(BM_PrintInformeToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's layout of the report's plain text at the view's width, in the view's
// font: the floor for laying out this much text.
void BM_QTextDocumentLayoutOfTheReportText(benchmark::State& state) {
    quorva::TfrmMain& win = Window();
    win.Informe1Click();
    platform::TMemoryStream out;
    win.DVE.WriteText(out, 0, false, true);
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(out.Memory()), static_cast<int>(out.Size()));
    QFont font("Arial");
    font.setPointSize(9);
    const qreal width = win.DVE.ClientWidth();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        doc.setTextWidth(width);
        doc.setPlainText(text);
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize().height());
    }
    state.counters["bytes"] = static_cast<double>(out.Size());
}
BENCHMARK(BM_QTextDocumentLayoutOfTheReportText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
