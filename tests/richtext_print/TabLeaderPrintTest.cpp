// Tab leaders on paper: a document read from RTF with dotted and hyphened
// stops prints the leaders between the text and the tab's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../support/Golden.h"
#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "platform/rtl/PropStream.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"

using namespace richtext;

namespace {

// The tab pieces of a layout, in order.
std::vector<const TDVTabDrawLineInfo*> TabPieces(const TCustomDVFormattedData& d) {
    std::vector<const TDVTabDrawLineInfo*> out;
    for (int i = 0; i < d.DrawLines.Count(); ++i)
        if (d.GetItem(d.DrawLines[i]->ItemNo)->StyleNo == dvsTab) {
            const auto* piece = dynamic_cast<const TDVTabDrawLineInfo*>(d.DrawLines[i]);
            EXPECT_NE(piece, nullptr) << "draw item " << i;
            if (piece != nullptr) out.push_back(piece);
        }
    return out;
}

struct LeaderPrintJob : printtest::PdfPrintJob {
    explicit LeaderPrintJob(const std::string& name) : PdfPrintJob(name) {}
    void Load(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 " + body + "}";
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        source->RTFReadProperties()->ParaStyleMode = dvrsAddIfNeeded;  // the stops come with the text
        ASSERT_TRUE(source->AppendRTF(ms));
        source->Format();
    }
    std::string PrintPage() {
        print->SetSource(source.get());
        EXPECT_EQ(print->Paginate(), 1);
        print->Print("Guias", 1, false);
        return testsupport::PdfPageText(pdf, 1);
    }
};

TEST(TabLeaderPrint, DotsAndHyphensBetweenTheTextAndTheTabText) {
    LeaderPrintJob job("quorva_print_tab_leaders");
    job.Load("\\pard\\tldot\\tx4000 Nombre\\tab Valor\\par"
             "\\pard\\tqr\\tlhyph\\tx6000 Total\\tab 123\\par"
             "\\pard\\tx4000 Vacio\\tab Nada\\par");
    const std::string text = job.PrintPage();
    EXPECT_TRUE(std::regex_search(text, std::regex("Nombre *\\.{8,} *Valor"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Total *-{8,} *123"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Vacio +Nada"))) << text;  // no leader: blank

    // The right tab's text ends at its stop: 6000 twips = 300 points from
    // the left margin (20 mm).
    const testsupport::PdfBoxes boxes = testsupport::PdfWordBoxes(job.pdf);
    bool found = false;
    for (const testsupport::PdfWord& w : boxes.words)
        if (w.text == "123") {
            found = true;
            EXPECT_NEAR(w.xMax, 20.0 / 25.4 * 72.0 + 300.0, 2.0);
        }
    EXPECT_TRUE(found);
}

TEST(TabLeaderPrint, HostileLeadersAndStopsPrintInBoundedTime) {
    // A stop far past the page, and a leader of thousands of characters
    // (wider than its tab): the page prints at once, every leader keeps to
    // its tab's line and the page, and the text around the tabs prints.
    LeaderPrintJob job("quorva_print_tab_far");
    job.Load("\\pard\\tldot\\tx30000000 Lejos\\tab Fin\\par"
             "\\pard\\tqr\\tlhyph\\tx4000 Derecha\\tab Fin2\\par");
    for (int i = 0; i < job.style.ParaStyles().Count(); ++i) {
        TDVTabInfos& tabs = job.style.ParaStyles().Items(i).Tabs;
        if (tabs.Count() > 0 && tabs.Items(0).Leader == "-") tabs.Items(0).Leader = std::string(5000, '-');
    }
    job.source->Format();
    const std::string text = job.PrintPage();
    EXPECT_TRUE(std::regex_search(text, std::regex("Derecha +Fin2"))) << text;
    EXPECT_EQ(text.find('-'), std::string::npos) << text;

    const testsupport::PdfBoxes boxes = testsupport::PdfWordBoxes(job.pdf);
    double textTop[2] = {-1, -1}, dotsTop = -1;
    for (const testsupport::PdfWord& w : boxes.words) {
        EXPECT_LT(w.xMin, boxes.pageWidth) << w.text;
        if (w.text == "Lejos") textTop[0] = w.yMin;
        else if (w.text == "Fin") textTop[1] = w.yMin;
        else if (w.text.find("....") != std::string::npos) {
            EXPECT_EQ(w.text.find_first_not_of('.'), std::string::npos) << w.text;
            dotsTop = w.yMin;
        }
    }
    // The tab goes to a line of its own, between its text's.
    EXPECT_GT(dotsTop, textTop[0]);
    EXPECT_LT(dotsTop, textTop[1]);
}

TEST(TabLeaderPrint, ScreenAndPaperKeepTheLeadersOfTheirOwnLines) {
    // A page's worth of paragraphs of nine words and a tab, with a dotted
    // stop at 2 inches and a hyphened one at 5. The window is narrow: the
    // words wrap and each tab, on a short last line, reaches the dotted
    // stop. The page is wide: the words fill one line past 2 inches and the
    // tab reaches the hyphened stop. The two layouts share the tab items;
    // neither may take the other's leaders, in whichever order they run.
    constexpr int kParas = 40;
    LeaderPrintJob job("quorva_print_tab_own_leaders");
    job.form.SetBounds(0, 0, 260, 300);
    job.source->SetAlign(platform::TAlign::alClient);
    job.form.Show();
    std::string body;
    for (int i = 0; i < kParas; ++i)
        body += "\\pard\\tldot\\tx2880\\tlhyph\\tx7200 "
                "Alfa Beta Gama Delta Eco Foxtrot Golf Hotel Indio\\tab Fin\\par ";
    job.Load(body);
    auto leaders = [](const TCustomDVFormattedData& d) {
        std::string out;
        for (const TDVTabDrawLineInfo* piece : TabPieces(d)) out += piece->Leader.empty() ? "0" : piece->Leader;
        return out;
    };
    ASSERT_EQ(leaders(job.source->DVData()), std::string(kParas, '.'))
        << "the window must be narrow enough for the words to wrap";
    const TDVTabDrawLineInfo& first = *TabPieces(job.source->DVData()).at(0);
    const platform::TRect tabOnScreen = platform::Bounds(first.Left, first.Top, first.Width, first.Height);
    const platform::TBitmap before = job.source->ClientSnapshot();

    // Paginating lays the shared items out for the paper.
    job.print->SetSource(job.source.get());
    const int pages = job.print->Paginate();
    ASSERT_GE(pages, 1);
    EXPECT_EQ(leaders(job.print->PrintableView()->PrintableData()), std::string(kParas, '-'));

    // The window still draws its dots, and exports them.
    EXPECT_EQ(leaders(job.source->DVData()), std::string(kParas, '.'));
    platform::TBitmap after = job.source->ClientSnapshot();
    EXPECT_EQ(testsupport::ComparePictures(after, before).DifferingPixels, 0);
    std::string exported;
    for (int i = 0; i < job.source->DVData().ItemListCount(); ++i)
        if (const auto* tab = dynamic_cast<const TDVTabItemInfo*>(job.source->DVData().GetItem(i)))
            exported += tab->Leader;
    EXPECT_EQ(exported, std::string(kParas, '.'));
    // (The dots are there: the first tab's rectangle holds ink.)
    int ink = 0;
    for (int y = tabOnScreen.Top; y < std::min(tabOnScreen.Bottom, after.Height()); ++y)
        for (int x = tabOnScreen.Left; x < std::min(tabOnScreen.Right, after.Width()); ++x)
            ink += after.Canvas().Pixels(x, y) != platform::clWhite;
    EXPECT_GT(ink, 0);

    // The window lays the document out again (as any change makes it do)
    // before the pages go to the printer: the paper keeps its hyphens.
    job.source->Format();
    job.print->Print("Guias", 1, false);
    int printed = 0;
    const std::regex hyphened("Indio *-{8,} *Fin");
    for (int page = 1; page <= pages; ++page) {
        const std::string text = testsupport::PdfPageText(job.pdf, page);
        printed += static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), hyphened),
                                                  std::sregex_iterator()));
        EXPECT_EQ(text.find(".."), std::string::npos) << text;
    }
    EXPECT_EQ(printed, kParas);
}

}  // namespace
