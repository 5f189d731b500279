// Tables in a printed document: the text after a table stands below its
// printed rows, and a long table goes on over pages with every draw line
// on some page.
#ifdef QUORVA_PRINT_TABLES

#include "PrintTestSupport.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"

using namespace printtest;

namespace {

TDVTableItemInfo* AddTable(PrintDoc& doc, int rows, int cols, int heading) {
    auto table = TDVTableItemInfo::CreateWithSize(rows, cols, &doc.Source());
    TDVTableItemInfo* t = table.get();
    t->HeadingRowCount = heading;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            t->GetCell(r, c)->Clear();
            t->GetCell(r, c)->AddTextItem(c == 0 ? "Fila " + std::to_string(r) : "celda con algo de texto", 0,
                                          TDVTag{}, 0);
        }
    doc.Source().AddItem("", std::move(table));
    return t;
}

}  // namespace

TEST(PrintTables, TextAfterATableStandsBelowItsPrintedRows) {
    // At 96 and at 300 dpi: the screen layout scaled up is not the print one.
    for (int dpi : {96, 300}) {
        SCOPED_TRACE(dpi);
        PrintDoc doc(dpi, dpi * 3, dpi * 4);
        doc.Para("Informe:");
        AddTable(doc, 30, 3, 1);
        doc.Para("despues de la tabla");
        const int pages = doc.Paginate();
        ExpectPagesCoverLines(doc.Data());
        EXPECT_GE(pages, 2);
        const int tableLine = doc.LineOfItem(1), after = doc.LineOfItem(2);
        auto* info = dynamic_cast<TDVTablePrintInfo*>(doc.Data().DrawLines.Items(tableLine));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(doc.Line(tableLine).Height, info->PrintHeight());
        EXPECT_GE(doc.Line(after).Top, doc.Line(tableLine).Top + info->PrintHeight());
        // Every page but the first shows a slice of the table or the text after it.
        for (int p = 2; p <= pages; ++p) {
            const TDVPageInfo& page = doc.Data().Pages.Page(p);
            EXPECT_TRUE(page.StartDrawItemNo == tableLine || page.StartDrawItemNo == after) << p;
        }
        // Each page draws on a bitmap without trouble.
        platform::TBitmap bmp(dpi * 3, dpi * 4);
        for (int p = 1; p <= pages; ++p) doc.Data().DrawPage(p, bmp.Canvas(), false, false);
    }
}

TEST(PrintTables, CellTextMeasuresAtThePrinterResolution) {
    // The source shown on the screen first: its fonts are realised for the
    // screen, and a printed cell measured with them would get rows a sixth
    // of their height at 600 dpi, drawn over each other.
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        PrintDoc doc(dpi, dpi * 6, dpi * 8);
        doc.Para("Fila 0");
        AddTable(doc, 3, 2, 1);
        doc.source->Format();
        ASSERT_GE(doc.Paginate(), 1);
        const int32_t lineHeight = doc.Line(doc.LineOfItem(0)).Height;
        auto* info = dynamic_cast<TDVTablePrintInfo*>(doc.Data().DrawLines.Items(doc.LineOfItem(1)));
        ASSERT_NE(info, nullptr);
        for (int r = 0; r < 3; ++r) {
            ASSERT_NE(info->Content(r, 0), nullptr);
            // "Fila r" in the same text style as the paragraph: the same line.
            EXPECT_NEAR(info->Content(r, 0)->ContentHeight(), lineHeight, lineHeight / 10 + 1) << r;
        }
        EXPECT_GE(info->PrintHeight(), 3 * lineHeight);
    }
}

#endif
