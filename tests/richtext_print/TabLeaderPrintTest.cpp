// Tab leaders on paper: a document read from RTF with dotted and hyphened
// stops prints the leaders between the text and the tab's text.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "platform/rtl/PropStream.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"

using namespace richtext;

namespace {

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
    const auto start = std::chrono::steady_clock::now();
    const std::string text = job.PrintPage();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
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

}  // namespace
