// The workbench's printing road end to end: a report with a long table of
// eleven columns and one heading row, printed landscape on A4 at 600 dpi
// into report_print.pdf ($QUORVA_TEST_OUT, else the working directory) and
// read back page by page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/PdfTools.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"

using namespace richtext;

namespace {

std::string OutDir() {
    const char* dir = std::getenv("QUORVA_TEST_OUT");
    std::string out = dir != nullptr && *dir ? dir : ".";
    if (out.back() != '/') out += '/';
    return out;
}

std::string RowName(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Fila %03d", i);
    return buf;
}

constexpr int kRows = 150;

// Builds the report, prints it and answers the page count of Paginate.
int PrintReport(const std::string& pdf) {
    TDVStyle style;
    style.TextStyles().Items(0).FontName = "Liberation Sans";
    style.TextStyles().Items(0).Size = 10;
    platform::TForm form;
    TDocView view(&form);
    view.SetStyle(&style);
    view.AddStyledText("Informe:", 0, 0);
    for (int i = 0; i < 3; ++i)
        view.AddStyledText("Resultados del estudio de factores psicosociales por departamento y puesto, con la "
                           "distribucion de respuestas de cada factor.",
                           0, 0);
    std::unique_ptr<TDVTableItemInfo> table = TDVTableItemInfo::CreateWithSize(kRows + 1, 11, &view.DVData());
    for (int c = 0; c < 11; ++c)
        table->GetCell(0, c)->AddStyledText(c == 0 ? "Nombre" : "Factor " + std::to_string(c), 0, -1);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 0; c < 11; ++c)
            table->GetCell(r, c)->AddStyledText(c == 0 ? RowName(r) : std::to_string((r * 7 + c * 13) % 100), 0, -1);
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    table->HeadingRowCount = 1;
    view.AddItem("", std::move(table));
    view.AddStyledText("Fin del informe.", 0, 0);
    view.Format();

    platform::TPrinter printer;
    printer.SetOrientation(platform::TPrinterOrientation::poLandscape);
    printer.SetResolution(600);
    std::remove(pdf.c_str());
    printer.SetFileName(pdf);
    TDVPrint print(&form);
    print.SetPrinter(&printer);
    print.SetSource(&view);
    const int pages = print.Paginate();
    print.Print("Informe QUORVA 3.1", 1, false);
    return pages;
}

}  // namespace

// One print of the report (tests run at once must not share its file): the
// title, a landscape page and the paginated count; each page shows only its
// slice of the table, under the repeated heading row.
TEST(ReportPrint, LandscapeReportWithALongTable) {
    const std::string pdf = OutDir() + "report_print.pdf";
    const int pages = PrintReport(pdf);
    ASSERT_GE(pages, 3);
    const auto info = testsupport::PdfInfo(pdf);
    ASSERT_TRUE(info.count("Title"));
    EXPECT_EQ(info.at("Title"), "Informe QUORVA 3.1");
    EXPECT_EQ(info.at("Pages"), std::to_string(pages));
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.at("Page size").c_str(), "%lf x %lf", &w, &h), 2);
    EXPECT_GT(w, h);
    EXPECT_NE(testsupport::PdfPageText(pdf, 1).find("Informe:"), std::string::npos);

    // Every page that shows body rows shows the heading row above them, and
    // every row appears once, in order.
    int next = 1;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const std::string text = testsupport::PdfPageText(pdf, p);
        size_t pos = text.find("Fila ");
        if (pos == std::string::npos) continue;
        const size_t heading = text.find("Nombre");
        EXPECT_NE(heading, std::string::npos);
        EXPECT_LT(heading, pos);
        for (; pos != std::string::npos; pos = text.find("Fila ", pos + 1)) {
            const std::string name = text.substr(pos, 8);
            EXPECT_EQ(name, RowName(next));
            if (name == RowName(next)) ++next;
        }
    }
    EXPECT_EQ(next, kRows + 1);
}
