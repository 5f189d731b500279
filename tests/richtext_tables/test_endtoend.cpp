// The descriptive tables of the workbench, built the way the workbench
// builds them (sized constructor before any document holds the table, text
// through each cell, border widths, then into the document), formatted in a
// view 800 pixels wide and painted; the picture is written for a person to
// look at, and the formatting record is checked against the pixels.
#include "TableTestSupport.h"

#include "PngWriter.h"
#include "platform/gfx/Graphics.h"

using namespace tabletest;
using platform::TBitmap;
using platform::TColor;
using platform::TRect;

namespace {

// The view and the bitmap share this width, so a document x coordinate is also a pixel column in
// the checks.
constexpr int kViewWidth = 800;

// The table has 11 columns, and text must hold at least as many entries as there are rows, because
// its index is not checked. A shorter entry is padded with empty strings: {"Total", "120"} fills
// columns 0 and 1 and leaves 2 to 10 blank.
TDVTableItemInfo* AddDescriptiveTable(TCustomDVData& doc, int rows, const std::vector<std::vector<std::string>>& text) {
    std::unique_ptr<TDVTableItemInfo> t = TDVTableItemInfo::CreateWithSize(rows, 11, &doc);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 11; ++c) {
            const std::vector<std::string>& row = text[static_cast<size_t>(r)];
            t->GetCell(r, c)->AddStyledText(c < static_cast<int>(row.size()) ? row[static_cast<size_t>(c)] : "", 0,
                                            -1);
        }
    t->BorderWidth = 1;
    t->CellBorderWidth = 1;
    // The pointer is taken before the move, which leaves t null. The document holds the table from
    // then on, so callers must not delete it.
    TDVTableItemInfo* p = t.get();
    doc.AddItem("", std::move(t));
    return p;
}

// All three colour bytes must be below 0x60 (96), so a grey of 0x40 counts as dark while one of
// 0x80 does not.
bool Dark(TColor c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60; }

TEST(TableEndToEnd, DescriptiveTables) {
    Doc doc(kViewWidth);
    doc.style.TextStyles().Items(0).FontName = "Arial";
    doc.style.TextStyles().Items(0).Size = 8;
    doc.data->AreaHeight = 600;
    doc.data->AddStyledText("Datos descriptivos", 0, 0);

    const std::vector<std::string> factors = {"Tiempo de trabajo", "Autonomia", "Carga de trabajo",
                                              "Demandas psicologicas", "Variedad/contenido", "Participacion/supervision",
                                              "Interes por el trabajador", "Desempeno de rol", "Relaciones y apoyo social"};
    // The space after \xBA ends the hex escape; a c straight after it would be read as one more
    // hex digit.
    std::vector<std::string> heading = {"Nombre", "N\xBA casos"};
    // Two fixed headings and nine factors make the 11 columns. Cutting to ten characters turns
    // "Tiempo de trabajo" into "Tiempo de ", while "Autonomia", with nine, stays whole.
    for (const std::string& f : factors) heading.push_back(f.substr(0, 10));
    std::vector<std::string> bands = {"", ""};
    for (size_t i = 0; i < factors.size(); ++i) bands.push_back("SA RM RE ME");
    std::vector<std::string> all = {"Todos los cuestionarios", "120"};
    for (size_t i = 0; i < factors.size(); ++i) all.push_back("  25  25  25  25");
    TDVTableItemInfo* summary = AddDescriptiveTable(*doc.data, 3, {heading, bands, all});

    doc.data->AddStyledText("Pregunta 1", 0, 0);
    std::vector<std::string> answers = {"Respuesta", "N\xBA casos", "a", "b", "c", "d (nadie)"};
    std::vector<std::string> counts = {"", "", "40", "50", "30", "0"};
    TDVTableItemInfo* question = AddDescriptiveTable(*doc.data, 4, {answers, counts, {"Total", "120"}, {}});
    // The bottom right cell gets the nested table, so content too large for it would show up
    // against the table's outer edges.
    TDVTableCellData* last = question->GetCell(3, 10);
    TDVTableItemInfo* nested = AddTable(*last, 2, 2);
    nested->BorderWidth = 1;
    nested->CellBorderWidth = 1;
    nested->GetCell(0, 0)->AddStyledText("x", 0, -1);
    nested->GetCell(1, 1)->AddStyledText("y", 0, -1);

    doc.Format();
    // The height is read after Format, which lays the document out. Cutting it at 2000 bounds the
    // bitmap, and the pixel scan below stops at the same height.
    const int height = std::min(doc.data->DocumentHeight, 2000);
    TBitmap bmp(kViewWidth, height);
    // A white ground keeps unpainted pixels from passing as dark ones.
    bmp.Canvas().Brush().Color = platform::clWhite;
    bmp.Canvas().FillRect(TRect(0, 0, kViewWidth, height));
    doc.data->PaintDrawLines(bmp.Canvas(), TRect(0, 0, kViewWidth, height), 0, 0, false, false, false, false);
    // The picture is written before the pixel checks, so it is there to look at even when an
    // ASSERT ends the test early.
    EXPECT_TRUE(testsupport::WritePng(bmp, testsupport::TestOutputPath("descriptive_tables.png")));

    for (TDVTableItemInfo* t : {summary, question}) {
        SCOPED_TRACE(t == summary ? "summary" : "question");
        const TDVTableItemFormattingInfo& f = t->FormattingInfo();
        // An automatic table fills the document's width.
        EXPECT_EQ(f.TableWidth, kViewWidth);
        const int x = t->DrawX, y = t->DrawY;
        // The raised outer border: light left and top (the document has no
        // colour of its own), shadow right and bottom.
        EXPECT_EQ(bmp.Canvas().Pixels(x, y + 5), platform::ColorToRGB(platform::clBtnHighlight));
        // The last column of the border is at width minus one: with x = 0 and a width of 800 it is
        // pixel 799. The offset of 5 keeps the sample away from the corner.
        EXPECT_EQ(bmp.Canvas().Pixels(x + f.TableWidth - 1, y + 5), platform::ColorToRGB(platform::clBtnShadow));
        EXPECT_EQ(bmp.Canvas().Pixels(x + 5, y + f.TableHeight - 1), platform::ColorToRGB(platform::clBtnShadow));
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c) {
                SCOPED_TRACE(testing::Message() << r << ", " << c);
                TDVTableCellData* cell = t->GetCell(r, c);
                // Cell positions are relative to the table. The right and bottom edges are
                // exclusive, so they may equal the table's own edges.
                const int cl = x + cell->Left, ct = y + cell->Top, cr = cl + cell->Width, cb = ct + cell->Height;
                ASSERT_LE(cr, x + f.TableWidth);
                ASSERT_LE(cb, y + f.TableHeight);
                // The lowered cell border: shadow left and top.
                EXPECT_EQ(bmp.Canvas().Pixels(cl - 1, ct + 1), platform::ColorToRGB(platform::clBtnShadow));
                EXPECT_EQ(bmp.Canvas().Pixels(cl + 1, ct - 1), platform::ColorToRGB(platform::clBtnShadow));
            }
        // Every text pixel within the table lies inside a cell.
        for (int py = y; py < std::min(height, y + f.TableHeight); ++py)
            for (int px = x; px < x + f.TableWidth; ++px) {
                // Text is recognised by darkness alone, so light and mid-toned pixels are skipped
                // before the costlier search through the cells.
                if (!Dark(bmp.Canvas().Pixels(px, py))) continue;
                bool inside = false;
                for (int r = 0; r < t->RowCount() && !inside; ++r)
                    for (int c = 0; c < t->ColCount() && !inside; ++c) {
                        TDVTableCellData* cell = t->GetCell(r, c);
                        inside = px >= x + cell->Left && px < x + cell->Left + cell->Width &&
                                 py >= y + cell->Top && py < y + cell->Top + cell->Height;
                    }
                // ASSERT stops at the first stray pixel instead of reporting each one.
                ASSERT_TRUE(inside) << px << "," << py;
            }
    }
    // The nested table lies inside its cell.
    const int cl = question->DrawX + last->Left, ct = question->DrawY + last->Top;
    EXPECT_GE(nested->DrawX, cl);
    EXPECT_GE(nested->DrawY, ct);
    EXPECT_LE(nested->DrawX + nested->FormattingInfo().TableWidth, cl + last->Width);
    EXPECT_LE(nested->DrawY + nested->FormattingInfo().TableHeight, ct + last->Height);
    // A table of no width could pass the containment checks above, so its width is checked too.
    EXPECT_GT(nested->FormattingInfo().TableWidth, 0);
}

}  // namespace
