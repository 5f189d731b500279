// Tables in a printed document: the text after a table stands below its
// printed rows, and a long table goes on over pages with every draw line
// on some page.
#ifdef QUORVA_PRINT_TABLES

#include <map>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "PrintTestSupport.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"
#include "richtext/model/DVLabelItem.h"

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

TEST(PrintTables, ACellsMinimumWidthFollowsItsContentFromOneLayoutToTheNext) {
    // The cells' minimal widths measured for the document's paragraph widths
    // serve the table's print layout of the same pagination only: a cell
    // given a wide label between two paginations widens its column in the
    // second as in a document printed afresh, and narrows it again.
    auto columns = [](PrintDoc& doc) {
        std::vector<int> widths;
        auto* info = dynamic_cast<TDVTablePrintInfo*>(doc.Data().DrawLines.Items(doc.LineOfItem(1)));
        EXPECT_NE(info, nullptr);
        if (info == nullptr) return widths;
        for (int c = 0; c < info->PrintLayout.ColWidths.Count(); ++c) widths.push_back(info->PrintLayout.ColWidths[c]);
        return widths;
    };
    // Cell (2, 1) holds text, or text and a label at least minWidth wide.
    auto setCell = [](TDVTableItemInfo* t, int minWidth) {
        TDVTableCellData& cell = *t->GetCell(2, 1);
        cell.Clear();
        cell.AddTextItem("celda", 0, TDVTag{}, 0);
        if (minWidth <= 0) return;
        auto label = std::make_unique<TDVLabelItemInfo>(&cell, "etiqueta", 0);
        label->MinWidth = minWidth;
        label->ParaNo = 0;
        label->SetContinuesPara(true);
        cell.InsertItemAt(cell.ItemListCount(), "", std::move(label));
    };
    PrintDoc doc(300, 900, 1200);
    doc.Para("Antes");
    TDVTableItemInfo* t = AddTable(doc, 4, 3, 0);
    setCell(t, 0);
    ASSERT_GE(doc.Paginate(), 1);
    const std::vector<int> before = columns(doc);
    ASSERT_EQ(before.size(), 3u);
    setCell(t, 150);
    ASSERT_GE(doc.Paginate(), 1);
    const std::vector<int> after = columns(doc);

    PrintDoc fresh(300, 900, 1200);
    fresh.Para("Antes");
    setCell(AddTable(fresh, 4, 3, 0), 150);
    ASSERT_GE(fresh.Paginate(), 1);
    EXPECT_EQ(after, columns(fresh));
    EXPECT_GT(after[1], before[1]);

    setCell(t, 0);
    ASSERT_GE(doc.Paginate(), 1);
    EXPECT_EQ(columns(doc), before);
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

// A printed table fills its cells' borders after the cells, a colour at a
// time, where the spacing keeps them apart; cells whose borders meet or
// overlap are drawn one after another as on the screen. Either way the
// page holds the pixels the cells drawn one by one give: the same table
// printed with a border handler that leaves the drawing as it is (and so
// draws each border in its turn) is the reference. The cells' own colours
// differ from their neighbours', so an order that changed would show. A
// table nested in a cell draws its own border before its cells, which
// overlap it, whatever the table around it gathers.
TEST(PrintTables, CellBordersPrintAsDrawnCellByCell) {
    using S = TDVTableBorderStyle;
    constexpr int kDpi = 300, kPageW = 1000, kPageH = 1500;
    for (S style : {S::dvtbRaisedColor, S::dvtbLowered, S::dvtbColor})
        for (int spacing : {-3, -1, 0, 1, 2, 5})
            for (int width : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "style " << static_cast<int>(style) << ", spacing " << spacing
                                                << ", width " << width);
                std::vector<uint32_t> pages[2];
                int64_t fills[2] = {0, 0};
                for (int handled = 0; handled < 2; ++handled) {
                    PrintDoc doc(kDpi, kPageW, kPageH);
                    doc.Para("Antes de la tabla");
                    TDVTableItemInfo* t = AddTable(doc, 6, 4, 1);
                    t->CellBorderWidth = width;
                    t->BorderWidth = 2;
                    t->CellHSpacing = t->CellVSpacing = spacing;
                    t->CellBorderStyle = style;
                    for (int r = 0; r < 6; ++r)
                        for (int c = 0; c < 4; ++c) {
                            TDVTableCellData* cell = t->GetCell(r, c);
                            cell->BorderColor = (r + c) % 2 != 0 ? platform::clRed : platform::clNavy;
                            cell->BorderLightColor = (r + c) % 3 != 0 ? platform::clLime : platform::clYellow;
                            if (r == 2 && c == 1) cell->Color = platform::clAqua;
                        }
                    ASSERT_TRUE(t->MergeCells(3, 1, 2, 2));
                    TDVTableCellData* holder = t->GetCell(1, 2);
                    auto inner = TDVTableItemInfo::CreateWithSize(2, 2, holder);
                    inner->BorderWidth = 3;
                    inner->BorderStyle = S::dvtbRaisedColor;
                    inner->BorderColor = platform::clPurple;
                    inner->BorderLightColor = platform::clOlive;
                    inner->BorderHSpacing = inner->BorderVSpacing = -2;
                    inner->CellBorderWidth = 1;
                    inner->CellBorderColor = platform::clTeal;
                    for (int r = 0; r < 2; ++r)
                        for (int c = 0; c < 2; ++c) inner->GetCell(r, c)->AddTextItem("x", 0, TDVTag{}, 0);
                    TDVTableItemInfo* nested = inner.get();
                    holder->AddItem("", std::move(inner));
                    if (handled != 0)
                        for (TDVTableItemInfo* each : {t, nested})
                            each->OnDrawBorder = [](TDVTableItemInfo*, platform::TCanvas&, int, int, int, int, int,
                                                    TColor, TColor, TColor, TDVTableBorderStyle, bool,
                                                    const TDVBooleanRect&, int, int,
                                                    bool& doDefault) { doDefault = true; };
                    doc.source->Format();
                    ASSERT_EQ(doc.Paginate(), 1);
                    platform::TBitmap page(kPageW, kPageH);
                    page.Canvas().Brush().Color = platform::clWhite;
                    page.Canvas().FillRect(platform::TRect(0, 0, kPageW, kPageH));
                    doc.Data().DrawPage(1, page.Canvas(), false, false);
                    fills[handled] = page.Canvas().DrawCounts().RectFills;
                    for (int y = 0; y < kPageH; ++y) {
                        const uint32_t* line = page.ScanLine(y);
                        pages[handled].insert(pages[handled].end(), line, line + kPageW);
                    }
                }
                int off = 0;
                for (size_t i = 0; i < pages[0].size(); ++i)
                    if (pages[0][i] != pages[1][i] && ++off <= 3)
                        ADD_FAILURE() << "pixel (" << i % kPageW << ", " << i / kPageW << ")";
                EXPECT_EQ(off, 0);
                // Cells kept apart by their spacing are gathered: fewer fills.
                if (spacing > 0) {
                    EXPECT_LT(fills[0], fills[1]);
                }
            }
}

// The same over a long table cut into pages: a heading row repeated on
// each, rows cut at the page ends, a merged cell across a page break. Every
// page holds the pixels of the table drawn border by border.
TEST(PrintTables, CellBordersOfALongTablePrintAsDrawnCellByCell) {
    constexpr int kDpi = 150, kPageW = 700, kPageH = 900, kRows = 90;
    std::vector<std::vector<uint32_t>> pages[2];
    for (int handled = 0; handled < 2; ++handled) {
        PrintDoc doc(kDpi, kPageW, kPageH);
        doc.Para("Antes de la tabla");
        TDVTableItemInfo* t = AddTable(doc, kRows, 3, 1);
        t->CellBorderWidth = 1;
        t->BorderWidth = 1;
        t->CellBorderStyle = TDVTableBorderStyle::dvtbRaisedColor;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 3; ++c) {
                t->GetCell(r, c)->BorderColor = (r + c) % 2 != 0 ? platform::clRed : platform::clNavy;
                t->GetCell(r, c)->BorderLightColor = platform::clLime;
            }
        ASSERT_TRUE(t->MergeCells(20, 1, 1, 30));
        if (handled != 0)
            t->OnDrawBorder = [](TDVTableItemInfo*, platform::TCanvas&, int, int, int, int, int, TColor, TColor,
                                 TColor, TDVTableBorderStyle, bool, const TDVBooleanRect&, int, int,
                                 bool& doDefault) { doDefault = true; };
        doc.source->Format();
        const int n = doc.Paginate();
        ASSERT_GE(n, 3);
        for (int p = 1; p <= n; ++p) {
            platform::TBitmap page(kPageW, kPageH);
            page.Canvas().Brush().Color = platform::clWhite;
            page.Canvas().FillRect(platform::TRect(0, 0, kPageW, kPageH));
            doc.Data().DrawPage(p, page.Canvas(), false, false);
            std::vector<uint32_t>& pixels = pages[handled].emplace_back();
            for (int y = 0; y < kPageH; ++y) {
                const uint32_t* line = page.ScanLine(y);
                pixels.insert(pixels.end(), line, line + kPageW);
            }
        }
    }
    ASSERT_EQ(pages[0].size(), pages[1].size());
    for (size_t p = 0; p < pages[0].size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        int off = 0;
        for (size_t i = 0; i < pages[0][p].size(); ++i)
            if (pages[0][p][i] != pages[1][p][i] && ++off <= 3)
                ADD_FAILURE() << "pixel (" << i % kPageW << ", " << i / kPageW << ")";
        EXPECT_EQ(off, 0);
    }
}

TEST(PrintTables, PrintingLeavesTheScreensLinkAreasAlone) {
    // Links in cells and in the text around, the table over several pages:
    // the screen's hyperlink areas after a layout are the same after any
    // number of paginations (the print layout of a table must not add its
    // screen cells' areas again).
    PrintDoc doc(300, 900, 1200);
    TFontInfo& link = doc.style.TextStyles().Add();
    link.Jump = true;
    const int linkStyle = doc.style.TextStyles().Count() - 1;
    doc.Source().AddTextItem("enlace", linkStyle, TDVTag(), kPlain);
    constexpr int kRows = 80;
    TDVTableItemInfo* t = AddTable(doc, kRows, 2, 0);
    for (int r = 0; r < kRows; ++r) t->GetCell(r, 1)->AddTextItem("enlace de la celda", linkStyle, TDVTag{}, -1);
    doc.source->Format();
    const size_t areas = doc.Source().Jumps.size();
    ASSERT_EQ(areas, size_t{kRows} + 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(doc.Paginate(), 2);
        EXPECT_EQ(doc.Source().Jumps.size(), areas) << i;
    }
}

TEST(PrintTables, CellsAfterANestedTableMeasureInTheirOwnFont) {
    // A table's cells are laid out one after another on the printer's canvas;
    // a nested table in the first selects its own, large font there, and the
    // cells after it still measure in the font of their text.
    PrintDoc doc(300, 300 * 6, 300 * 8);
    TFontInfo& big = doc.style.TextStyles().Add();
    big.FontName = "Arial";
    big.Size = 40;
    doc.Para("Fila 1");
    TDVTableItemInfo* t = AddTable(doc, 3, 1, 0);
    TDVTableCellData* first = t->GetCell(0, 0);
    first->Clear();
    first->AddTextItem("Fila 0", 0, TDVTag{}, 0);
    auto inner = TDVTableItemInfo::CreateWithSize(1, 1, first);
    inner->GetCell(0, 0)->Clear();
    inner->GetCell(0, 0)->AddTextItem("grande", 1, TDVTag{}, 0);
    first->AddItem("", std::move(inner));
    // Shown on the screen first: the screen's fonts are not the printer's.
    doc.source->Format();
    ASSERT_GE(doc.Paginate(), 1);
    const TDVDrawLineInfo& para = doc.Line(doc.LineOfItem(0));
    auto* info = dynamic_cast<TDVTablePrintInfo*>(doc.Data().DrawLines.Items(doc.LineOfItem(1)));
    ASSERT_NE(info, nullptr);
    TCellPtblDVData* withNested = info->Content(0, 0);
    ASSERT_NE(withNested, nullptr);
    EXPECT_GT(withNested->ContentHeight(), 3 * para.Height);
    for (int r = 1; r < 3; ++r) {
        SCOPED_TRACE(r);
        TCellPtblDVData* content = info->Content(r, 0);
        ASSERT_NE(content, nullptr);
        ASSERT_EQ(content->DrawLines.Count(), 1);
        EXPECT_EQ(content->DrawLines.Items(0)->Height, para.Height);
        // "Fila 1": the paragraph's text in the paragraph's font.
        if (r == 1) {
            EXPECT_EQ(content->DrawLines.Items(0)->Width, para.Width);
        }
    }
}

namespace {

// A table shaped as the workbench's descriptive tables: eleven columns, a
// name of two words that wrap, a count and nine band shares that wrap in
// their narrow columns, borders of one pixel and the default print options
// (rows may be cut). Each cell keeps the empty paragraph it is made with,
// as the workbench's cells do.
std::string AnswerName(int row) { return "A" + std::to_string(100 + row); }
std::string AnswerMore(int row) { return "B" + std::to_string(100 + row); }
std::string AnswerCount(int row) { return "N" + std::to_string(500 + row); }

std::unique_ptr<TDVTableItemInfo> DescriptiveTable(TCustomDVData& data, int rows) {
    auto table = TDVTableItemInfo::CreateWithSize(rows, 11, &data);
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    auto put = [&](int r, int c, const std::string& text) { table->GetCell(r, c)->AddStyledText(text, 0, 0); };
    for (int r = 0; r < rows; ++r) {
        put(r, 0, AnswerName(r) + " " + AnswerMore(r));
        put(r, 1, AnswerCount(r));
        for (int c = 2; c < 11; ++c) put(r, c, "   25  25  25  25");
    }
    return table;
}

struct DescriptivePrint : printtest::PdfPrintJob {
    explicit DescriptivePrint(const std::string& name) : PdfPrintJob(name) {
        // Paragraph style 1 puts room above the first paragraph.
        style.ParaStyles().Add();
    }
    // A heading whose space before moves the table down by offset (screen
    // pixels), then the table and a closing line; answers the page count.
    int Build(int offset, int rows) {
        source->Clear();
        style.ParaStyles().Items(1).SpaceBefore = offset;
        source->AddStyledText("Datos descriptivos", 0, 1);
        source->AddItem("Spreadsheet", DescriptiveTable(source->DVData(), rows));
        source->AddStyledText("Fin de las tablas", 0, 0);
        source->Format();
        print->SetSource(source.get());
        return print->Paginate();
    }
    TDVTablePrintInfo* Table() {
        TPrintableDVData& d = print->PrintableView()->PrintableData();
        for (int i = 0; i < d.DrawLines.Count(); ++i)
            if (auto* info = dynamic_cast<TDVTablePrintInfo*>(d.DrawLines.Items(i))) return info;
        return nullptr;
    }
};

// Whether some cell of the slice's cut last row shows text on the slice's page.
bool CutRowShowsText(const TDVTablePrintInfo& info, const TDVTablePrintPart& slice) {
    const int row = (*slice.RowIndex)[slice.RowCount() - 1];
    for (int c = 0; c < info.Table->ColCount(); ++c) {
        TCellPtblDVData* content = info.Content(row, c);
        const int page = content != nullptr ? info.CellPage(slice, row, c) : 0;
        if (page == 0) continue;
        int first = 0, last = 0;
        content->GetPageDrawRange(page, first, last);
        for (int l = std::max(first, 0); l <= last; ++l)
            if (content->DrawLines.At(l)->Length > 0) return true;
    }
    return false;
}

}  // namespace

TEST(PrintTables, APageEndingInAPieceCountsWhatItPrints) {
    // A table and a tall picture, each in a paragraph with space before and
    // after, go on over pages below a line of text. A page that shows a
    // part of one that goes on counts, as its text, the part and the
    // paragraph's spacing as the paginator fitted them: never more than its
    // room (the notes at its foot are placed below that height).
    for (bool picture : {false, true}) {
        for (int dpi : {96, 150, 600}) {
            SCOPED_TRACE(testing::Message() << (picture ? "picture" : "table") << " at " << dpi << " dpi");
            PrintDoc doc(dpi, dpi * 3, dpi * 4);
            TParaInfo& spaced = doc.style.ParaStyles().Add();
            spaced.SpaceBefore = 6;
            spaced.SpaceAfter = 4;
            const int para = doc.style.ParaStyles().Count() - 1;
            doc.Para("antes");
            if (picture) {
                doc.Source().AddPicture("", std::make_unique<platform::TBitmap>(40, 1500), para, 0);
                static_cast<TDVGraphicItemInfo*>(doc.Source().GetItem(1))->MinHeightOnPage = 20;
            } else {
                AddTable(doc, 80, 2, 0)->ParaNo = para;
            }
            doc.Para("despues");
            const int pages = doc.Paginate();
            ExpectPagesCoverLines(doc.Data());
            ASSERT_GE(pages, 3);
            TPrintableDVData& d = doc.Data();
            const int line = doc.LineOfItem(1);
            const auto* item = dynamic_cast<TDVMultiDrawItemInfo*>(d.DrawLines.Items(line));
            ASSERT_NE(item, nullptr);
            const int32_t sb = ScreenToDeviceY(6, d.PrnRes), sa = ScreenToDeviceY(4, d.PrnRes);
            const int64_t room = int64_t{d.PrintAreaHeight} - d.TopMarginPix - d.BottomMarginPix;
            int checked = 0;
            for (int p = 1; p < pages; ++p) {
                SCOPED_TRACE(testing::Message() << "page " << p);
                const TDVPageInfo& page = d.Pages.Page(p);
                const TDVPageInfo& next = d.Pages.Page(p + 1);
                if (next.StartDrawItemNo != line || next.StartPart < 2) continue;
                const int32_t part = item->GetPart(next.StartPart - 2)->Height;
                if (page.StartDrawItemNo == line) {
                    EXPECT_EQ(page.UsedHeight, int64_t{sb} + part + sa);
                } else {
                    EXPECT_EQ(int64_t{page.StartY} + page.UsedHeight, int64_t{item->Top} + part + sa);
                }
                EXPECT_LE(page.UsedHeight, room);
                ++checked;
            }
            EXPECT_GE(checked, 2);
        }
    }
}

TEST(PrintTables, ATableEndingOnItsFirstPageCountsItsSlice) {
    // A table that begins below text and ends on the same page shows one
    // slice, whose measured height differs from the table's layout by a few
    // pixels. With the table the page's last line, the page's text (below
    // which its notes are placed) ends where that slice does.
    for (int heading : {0, 1, 6}) {
        SCOPED_TRACE(testing::Message() << heading << " heading rows");
        PrintDoc doc(96, 300, 2000);
        TParaInfo& spaced = doc.style.ParaStyles().Add();
        spaced.SpaceBefore = 6;
        spaced.SpaceAfter = 4;
        doc.Para("antes");
        TDVTableItemInfo* t = AddTable(doc, 7, 3, heading);
        t->ParaNo = doc.style.ParaStyles().Count() - 1;
        for (int i = 0; i < 6; ++i) t->GetCell(2, 2)->AddTextItem("mas " + std::to_string(i), 0, TDVTag{}, 0);
        ASSERT_EQ(doc.Paginate(), 1);
        TPrintableDVData& d = doc.Data();
        const auto* info = dynamic_cast<TDVTablePrintInfo*>(d.DrawLines.Items(doc.LineOfItem(1)));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->PartCount(), 1);
        const int32_t slice = info->GetPart(0)->Height;
        EXPECT_NE(slice, info->Height) << "the slice and the layout agree: nothing is shown";
        const TDVPageInfo& page = d.Pages.Page(1);
        EXPECT_EQ(int64_t{page.StartY} + page.UsedHeight,
                  int64_t{info->Top} + slice + ScreenToDeviceY(4, d.PrnRes));
    }
}

TEST(PrintTables, ARowAtThePageEndPrintsOnce) {
    // The table's last row meets the end of page 1 at every offset from 0 to
    // one row height. Its text is printed once: the row moves whole to the
    // next page, or its first lines show on page 1 and the rest on page 2.
    // No line of another page is drawn hidden under a clip, no page ends
    // with a row that shows nothing, and nothing lies below the text area.
    DescriptivePrint job("quorva_descriptive_row");
    // The row that reaches the end of page 1 with no offset becomes the
    // table's last one.
    const int probeRows = 60;
    ASSERT_GE(job.Build(0, probeRows), 2);
    TDVTablePrintInfo* probe = job.Table();
    ASSERT_NE(probe, nullptr);
    ASSERT_GE(probe->SliceCount(), 2);
    const TDVTablePrintPart& first = *probe->Slice(0);
    const int atEnd = (*first.RowIndex)[first.RowCount() - 1] + (first.LastRowComplete ? 1 : 0);
    ASSERT_LT(atEnd, probeRows);
    const int rows = atEnd + 1;
    const int rowHeight = probe->PrintLayout.RowHeights[atEnd];
    const int screenRow = static_cast<int>(int64_t{rowHeight} * probe->Res.ScreenY / probe->Res.DeviceY) + 1;
    int cut = 0, moved = 0;
    for (int offset = 0; offset <= screenRow; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        ASSERT_GE(job.Build(offset, rows), 1);
        TDVTablePrintInfo* info = job.Table();
        ASSERT_NE(info, nullptr);
        for (int i = 0; i < info->SliceCount(); ++i) {
            if (info->Slice(i)->LastRowComplete) continue;
            ++cut;
            EXPECT_TRUE(CutRowShowsText(*info, *info->Slice(i))) << i;
        }
        if (info->SliceCount() > 1 && info->Slice(0)->LastRowComplete) ++moved;
        job.print->Print("Tablas", 1, false);
        const testsupport::PdfBoxes boxes = testsupport::PdfWordBoxes(job.pdf);
        std::map<std::string, int> words;
        const double bottom = boxes.pageHeight - job.print->BottomMarginMM() * 72.0 / 25.4;
        for (const testsupport::PdfWord& w : boxes.words) {
            ++words[w.text];
            EXPECT_LE(w.yMax, bottom + 1) << "page " << w.page << ": " << w.text;
        }
        for (int r = 0; r < rows; ++r)
            for (const std::string& text : {AnswerName(r), AnswerMore(r), AnswerCount(r)})
                EXPECT_EQ(words[text], 1) << text;
        EXPECT_EQ(words["Fin"], 1);
    }
    // Both ways of leaving the page were met.
    EXPECT_GT(cut, 0);
    EXPECT_GT(moved, 0);
}

#endif
