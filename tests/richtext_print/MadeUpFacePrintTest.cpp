// Text in a face its family does not have (an italic slanted or a bold
// overstruck from the regular glyphs, as a symbol font gets them) printed
// in a table cell: its glyphs reach further than the regular ones measure,
// and the printed page must still cut them at the cell's edge. The PDF is
// rendered back and the paper past the cell's border read pixel by pixel.
#ifdef QUORVA_PRINT_TABLES

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"
#include "richtext/model/DVFuncs.h"

using namespace richtext;

namespace {

// The pinned family without an italic or a bold face of its own.
constexpr const char* kOneFaceFamily = "DejaVu Math TeX Gyre";
// What the page is read back at.
constexpr int kRenderDpi = 200;

// A box on the paper, in points.
struct TEdges {
    double left, top, right, bottom;
};

struct MadeUpFaceJob : printtest::PdfPrintJob {
    MadeUpFaceJob(const std::string& name, int dpi) : PdfPrintJob(name) { printer.SetResolution(dpi); }

    TDVTablePrintInfo* Table() {
        TPrintableDVData& d = Data();
        for (int i = 0; i < d.DrawLines.Count(); ++i)
            if (auto* info = dynamic_cast<TDVTablePrintInfo*>(d.DrawLines.Items(i))) return info;
        return nullptr;
    }
    double ToPoints(int64_t devicePixels) { return devicePixels * 72.0 / Data().PrnRes.DeviceX; }
    // The place of cell (row, col) on the paper: the rectangle its text is
    // cut to (the margins are measured from the paper's edge).
    TEdges Cell(TDVTablePrintInfo& info, int row, int col) {
        const platform::TRect& r = info.PrintLayout.CellRects[static_cast<size_t>(row * info.Table->ColCount() + col)];
        const double left = print->LeftMarginMM() * 72.0 / 25.4 + ToPoints(info.Left);
        const double top = print->TopMarginMM() * 72.0 / 25.4 + ToPoints(info.Top);
        return {left + ToPoints(r.Left), top + ToPoints(r.Top), left + ToPoints(r.Right), top + ToPoints(r.Bottom)};
    }
};

bool Inked(const unsigned char* px) { return px[0] < 200 || px[1] < 200 || px[2] < 200; }

}  // namespace

TEST(PrintTables, TextInAMadeUpFaceIsCutAtItsCellsEdge) {
    // One row of two bordered cells; the text stands in one of them against
    // the other (right-aligned in the first, left-aligned in the second),
    // and the other is empty. A slanted glyph leans out at the top right
    // and, below the baseline, at the bottom left; an overstruck one reaches
    // out to the left. The regular glyphs' ink lies inside the cell: with
    // room to spare in a padded cell for the slant, which reaches further.
    struct Case {
        const char* name;
        platform::TFontStyles style;
        int size;  // points
        int dpi;   // the printer's
        std::string text;
        int column;     // the text's; the other one is left empty
        int padding;    // the cells', screen pixels
        int cellWidth;  // the text's cell, screen pixels (0: as the table gives it)
    };
    using platform::fsBold;
    using platform::fsItalic;
    const Case cases[] = {
        {"italic", fsItalic, 72, 600, "f", 0, 20, 0},
        {"bold", fsBold, 72, 600, "A", 1, 1, 0},
        {"bold italic", fsBold | fsItalic, 72, 600, "Hdf", 0, 20, 0},
        // Hostile: glyphs as tall as a third of the page in cells as
        // narrow as they let them be.
        {"italic 400 pt", fsItalic, 400, 600, "H", 0, 40, 560},
        {"bold 400 pt", fsBold, 400, 600, "T", 1, 1, 380},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MadeUpFaceJob job("quorva_made_up_face", k.dpi);
        TFontInfo& font = job.style.TextStyles().Add();
        font.FontName = kOneFaceFamily;
        font.Size = k.size;
        font.Style = k.style;
        const int textStyle = job.style.TextStyles().Count() - 1;
        TParaInfo& para = job.style.ParaStyles().Add();
        para.Alignment = k.column == 0 ? TDVAlignment::dvaRight : TDVAlignment::dvaLeft;
        const int paraStyle = job.style.ParaStyles().Count() - 1;

        auto owned = TDVTableItemInfo::CreateWithSize(1, 2, &job.source->DVData());
        TDVTableItemInfo* t = owned.get();
        t->CellBorderWidth = 1;
        t->CellBorderStyle = TDVTableBorderStyle::dvtbColor;
        t->CellHPadding = t->CellVPadding = k.padding;
        TDVTableCellData& cell = *t->GetCell(0, k.column);
        cell.Clear();
        cell.AddTextItem(k.text, textStyle, TDVTag{}, paraStyle);
        if (k.cellWidth > 0) cell.BestWidth = k.cellWidth;
        t->GetCell(0, 1 - k.column)->Clear();
        t->GetCell(0, 1 - k.column)->AddTextItem("", 0, TDVTag{}, 0);
        job.source->AddItem("", std::move(owned));
        ASSERT_EQ(job.Paginate(), 1);
        TDVTablePrintInfo* info = job.Table();
        ASSERT_NE(info, nullptr);
        const TEdges text = job.Cell(*info, 0, k.column), other = job.Cell(*info, 0, 1 - k.column);
        const double border = job.ToPoints(ScreenToDeviceX(t->CellBorderWidth, job.Data().PrnRes));
        job.print->Print("Celda", 1, false);

        // The row read back, with room around it (cut at the paper's edge).
        const double scale = kRenderDpi / 72.0;
        const double margin = 10 + 0.2 * k.size;
        const int x0 = std::max(0, static_cast<int>((std::min(text.left, other.left) - margin) * scale));
        const int y0 = std::max(0, static_cast<int>((text.top - margin) * scale));
        const int x1 = static_cast<int>((std::max(text.right, other.right) + margin) * scale);
        const int y1 = static_cast<int>((text.bottom + margin) * scale);
        const testsupport::PdfRaster row =
            testsupport::PdfPageRaster(job.pdf, 1, kRenderDpi, x0, y0, x1 - x0, y1 - y0);
        ASSERT_GT(row.width, 0);
        auto px = [&](double xPt) { return static_cast<int>(std::floor(xPt * scale)) - x0; };
        auto py = [&](double yPt) { return static_cast<int>(std::floor(yPt * scale)) - y0; };
        auto inked = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < row.width && y < row.height && Inked(row.At(x, y));
        };

        // The empty cell's own borders above and below its middle bound
        // the rows read.
        const int mx = px((other.left + other.right) / 2), my = py((text.top + text.bottom) / 2);
        int top = my, bottom = my;
        while (top > 0 && !inked(mx, top)) --top;
        while (bottom < row.height - 1 && !inked(mx, bottom)) ++bottom;
        ASSERT_TRUE(inked(mx, top) && inked(mx, bottom)) << "the row's borders";
        // Both borders between the cells are where the layout put them.
        const double textBorder = k.column == 0 ? text.right + border / 2 : text.left - border / 2;
        const double otherBorder = k.column == 0 ? other.left - border / 2 : other.right + border / 2;
        EXPECT_TRUE(inked(px(textBorder), my)) << "the text's cell border";
        EXPECT_TRUE(inked(px(otherBorder), my)) << "the empty cell's border";

        // Past the text cell's border: the space between the cells and the
        // empty cell, its border left out.
        const int from = k.column == 0 ? px(text.right + border) + 1 : px(other.left) + 1;
        const int to = k.column == 0 ? px(other.right) - 1 : px(text.left - border) - 1;
        const int skipFrom = px(otherBorder - border / 2) - 1, skipTo = px(otherBorder + border / 2) + 1;
        int past = 0, firstX = -1, firstY = -1;
        for (int y = top + 2; y < bottom - 1; ++y)
            for (int x = from; x < to; ++x)
                if ((x < skipFrom || x > skipTo) && inked(x, y) && past++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(past, 0) << "ink past the cell's border, the first at (" << firstX << ", " << firstY
                           << ") of the row read from (" << x0 << ", " << y0 << ") at " << kRenderDpi << " dpi";
        int inside = 0;
        for (int y = top + 2; y < bottom - 1; ++y)
            for (int x = px(text.left) + 1; x < px(text.right) - 1; ++x) inside += inked(x, y);
        EXPECT_GT(inside, 0) << "the text was printed";
    }
}

#endif
