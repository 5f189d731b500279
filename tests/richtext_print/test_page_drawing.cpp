// Drawing pages on bitmap canvases: the page background, clipping to the
// print area, paragraph backgrounds continued over a page break, the parts
// of a split picture.
#include "PrintTestSupport.h"

using namespace printtest;

namespace {

const std::string kLong =
    "Cada dimension del perfil se compara con la poblacion de referencia y el informe recoge las "
    "puntuaciones, los percentiles y las observaciones del tecnico sobre el centro de trabajo evaluado, "
    "de modo que el lector encuentra juntas las cifras y su lectura en el contexto de la empresa.";

constexpr int kW = 300, kH = 400;

// A white page at the printer's size.
std::unique_ptr<platform::TBitmap> WhitePage() {
    auto bmp = std::make_unique<platform::TBitmap>(kW, kH);
    bmp->Canvas().Brush().Color = platform::clWhite;
    bmp->Canvas().FillRect(platform::TRect(0, 0, kW, kH));
    return bmp;
}

bool IsWhite(platform::TCanvas& c, int x, int y) { return (c.Pixels(x, y) & 0xFFFFFF) == platform::clWhite; }

// 10 mm margins at 96 dpi: 37 pixels a side.
void TenMillimetres(PrintDoc& doc) { doc.host.left = doc.host.right = doc.host.top = doc.host.bottom = 10; }

}  // namespace

TEST(PageDrawing, BackgroundFilledUnlessTransparent) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        PrintDoc doc(96, kW, kH);
        TenMillimetres(doc);
        doc.printView->SetColor(platform::clYellow);
        doc.Para("texto");
        doc.Data().TransparentBackground = transparent;
        ASSERT_EQ(doc.Paginate(), 1);
        auto page = WhitePage();
        doc.Data().DrawPage(1, page->Canvas(), false, false);
        const platform::TRect area = doc.Data().PrintAreaRect(1);
        // Inside the print area, below the text; and outside it.
        EXPECT_EQ(IsWhite(page->Canvas(), area.Left + 2, area.Bottom - 2), transparent);
        EXPECT_TRUE(IsWhite(page->Canvas(), area.Left - 2, area.Bottom - 2));
        EXPECT_TRUE(IsWhite(page->Canvas(), 1, 1));
    }
}

TEST(PageDrawing, ClipMarginsKeepsEverythingInsideThePrintArea) {
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip);
        PrintDoc doc(96, kW, kH);
        TenMillimetres(doc);
        doc.host.clip = clip;
        // Lines laid out wider than the print area run past its right edge.
        doc.printView->SetMinTextWidth(600);
        doc.Para(std::string(80, 'W'));
        ASSERT_GE(doc.Paginate(), 1);
        auto page = WhitePage();
        doc.Data().DrawPage(1, page->Canvas(), false, false);
        const platform::TRect area = doc.Data().PrintAreaRect(1);
        bool outside = false;
        for (int y = 0; y < kH && !outside; y += 2)
            for (int x = 0; x < kW && !outside; x += 2)
                if ((x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom) &&
                    !IsWhite(page->Canvas(), x, y))
                    outside = true;
        EXPECT_EQ(outside, !clip);

        // The canvas's clipping is given back.
        EXPECT_FALSE(page->Canvas().HasClip());
    }
}

TEST(PageDrawing, ParagraphBackgroundContinuesOverThePageBreak) {
    PrintDoc doc(96, kW, kH);
    TenMillimetres(doc);
    doc.Para(kLong, kShaded);
    doc.Para(kLong, kShaded);
    doc.Format();
    // Room for a few lines: the shaded paragraphs go on over pages.
    doc.SetPage(kW, doc.Bottom(2) + 1 + 2 * 37);
    const int pages = doc.Paginate();
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        platform::TBitmap bmp(kW, doc.host.metrics.PageHeight);
        bmp.Canvas().Brush().Color = platform::clWhite;
        bmp.Canvas().FillRect(platform::TRect(0, 0, kW, doc.host.metrics.PageHeight));
        doc.Data().DrawPage(p, bmp.Canvas(), false, false);
        const platform::TRect area = doc.Data().PrintAreaRect(p);
        // The right end of the text area, just below the print area's top:
        // the background of the paragraph that the page continues.
        EXPECT_EQ(bmp.Canvas().Pixels(area.Right - 2, area.Top + 1) & 0xFFFFFF, platform::clRed);
    }
}

TEST(PageDrawing, NoStyleIsRefused) {
    PrintDoc doc(96, kW, kH);
    doc.Para("texto");
    ASSERT_EQ(doc.Paginate(), 1);
    doc.printView->SetStyle(nullptr);
    auto page = WhitePage();
    try {
        doc.Data().DrawPage(1, page->Canvas(), false, false);
        ADD_FAILURE() << "drawn";
    } catch (const EDocViewError& e) {
        EXPECT_STREQ(e.what(), "Style of printable TDocView component is not assigned");
    }
    doc.printView->SetStyle(&doc.style);
}

TEST(PageDrawing, SplitPictureShowsItsPartOnEachPage) {
    PrintDoc doc(96, kW, kH);
    // Top half blue, bottom half green.
    auto pic = std::make_unique<platform::TBitmap>(40, 600);
    pic->Canvas().Brush().Color = platform::clBlue;
    pic->Canvas().FillRect(platform::TRect(0, 0, 40, 300));
    pic->Canvas().Brush().Color = platform::clLime;
    pic->Canvas().FillRect(platform::TRect(0, 300, 40, 600));
    doc.Source().AddPicture("", std::move(pic), 0, 0);
    static_cast<TDVGraphicItemInfo*>(doc.Source().GetItem(0))->MinHeightOnPage = 10;
    ASSERT_EQ(doc.Paginate(), 2);
    const TDVDrawLineInfo& line = doc.Line(0);
    auto first = WhitePage(), second = WhitePage();
    doc.Data().DrawPage(1, first->Canvas(), false, false);
    doc.Data().DrawPage(2, second->Canvas(), false, false);
    const int x = line.Left + 20;
    EXPECT_EQ(first->Canvas().Pixels(x, 10) & 0xFFFFFF, platform::clBlue);
    // Page 2 begins with the rest of the picture: green from its top.
    EXPECT_EQ(second->Canvas().Pixels(x, 10) & 0xFFFFFF, platform::clLime);
    EXPECT_EQ(doc.Data().Pages.Page(2).StartPart, 2);
}
