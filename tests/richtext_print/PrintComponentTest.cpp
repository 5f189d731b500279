// The print component: sharing a view's document, pagination, the page
// loop with copies and collation, progress, a page that fails in mid-job,
// a source that changes or goes away, and what reaches the PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"

using namespace richtext;

namespace {

// Two pages: "Primera" and "Segunda", the second after a page break, at a
// low resolution so that the tests stay quick.
struct PrintFixture : printtest::PdfPrintJob {
    // One entry per printing report, such as "start 0" or "page 2", in the order the handler below
    // receives them.
    std::vector<std::string> steps;
    int rightPara = 0;

    // The base constructor has already made the source and the print component, so the style can
    // be added to and the handler hooked here. The handler captures this, which holds because the
    // base deletes copying and the fixture keeps its address.
    explicit PrintFixture(const std::string& name) : PdfPrintJob(name) {
        TParaInfo& right = style.ParaStyles().Add();
        right.Alignment = TDVAlignment::dvaRight;
        // The new style is the last one, so its index is the count less one; another Add before
        // this line would shift it.
        rightPara = style.ParaStyles().Count() - 1;
        print->OnSendingToPrinter = [this](TCustomDocView*, int page, TDVPrintingStep step) {
            // The step's numeric value picks the word, so this order must follow the enumerators,
            // with start as 0, proceeding as 1 and end as 2.
            const char* names[] = {"start", "page", "end"};
            steps.push_back(std::string(names[static_cast<int>(step)]) + " " + std::to_string(page));
        };
    }

    // Appends to whatever the source holds, so a test that refills a used source calls Clear
    // first. The break goes on the last item rather than on item 1, and the closing Format leaves
    // the source laid out for SetSource.
    void TwoPages(const std::string& first = "Primera", const std::string& second = "Segunda") {
        source->AddStyledText(first, 0, 0);
        source->AddStyledText(second, 0, 0);
        source->GetItem(source->ItemCount() - 1)->SetPageBreakBefore(true);
        source->Format();
    }

    // Which of the two pages each PDF page shows: 1, 2, or 0 for neither.
    std::vector<int> PdfPages() {
        // PDF pages count from 1. "Primera" is looked for first, so a page showing both words
        // would answer 1.
        std::vector<int> out;
        const int n = testsupport::PdfPageCount(pdf);
        for (int i = 1; i <= n; ++i) {
            const std::string text = testsupport::PdfPageText(pdf, i);
            out.push_back(text.find("Primera") != std::string::npos   ? 1
                          : text.find("Segunda") != std::string::npos ? 2
                                                                       : 0);
        }
        return out;
    }

    // The base constructor removes any older file of this name, so a file found here was written
    // during the test.
    bool PdfExists() const {
        FILE* f = std::fopen(pdf.c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    }
};

}  // namespace

// A bare component with neither printer nor source: the printable view exists already but is
// hidden, and nothing is ready to print.
TEST(PrintComponent, Defaults) {
    platform::TForm form;
    TDVPrint print(&form);
    EXPECT_TRUE(print.PreviewCorrection);
    EXPECT_EQ(print.ColorMode(), TDVColorMode::dvcmPrinterColor);
    EXPECT_FALSE(print.TransparentBackground());
    EXPECT_FALSE(print.ClipMargins());
    EXPECT_EQ(print.FixMarginsMode(), TDVFixMarginsMode::dvfmmAutoCorrect);
    EXPECT_FALSE(print.MirrorMargins());
    EXPECT_EQ(print.LeftMarginMM(), 20);
    EXPECT_EQ(print.RightMarginMM(), 20);
    EXPECT_EQ(print.TopMarginMM(), 20);
    EXPECT_EQ(print.BottomMarginMM(), 20);
    EXPECT_EQ(print.HeaderYMM(), 10);
    EXPECT_EQ(print.FooterYMM(), 10);
    EXPECT_EQ(print.Source(), nullptr);
    EXPECT_FALSE(print.Ready());
    EXPECT_FALSE(print.PrintableView()->Visible());
}

TEST(PrintComponent, SetSourceSharesTheItemsAndTakesTheSettings) {
    PrintFixture f("quorva_print_share");
    f.source->SetLeftMargin(7);
    f.source->SetTopMargin(9);
    f.TwoPages();
    f.print->SetSource(f.source.get());
    TCustomPrintableDV& view = *f.print->PrintableView();
    EXPECT_EQ(view.ItemCount(), 2);
    EXPECT_EQ(view.GetItem(0), f.source->GetItem(0));  // shared, not copied
    EXPECT_EQ(view.LeftMargin(), 7);
    // The source's top margin of 9 isn't applied to the view; it is kept apart in SourceTopMargin,
    // while the left margin of 7 goes straight across.
    EXPECT_EQ(view.TopMargin(), 0);
    EXPECT_EQ(view.PrintableData().SourceTopMargin, 9);
    EXPECT_EQ(view.Style(), &f.style);

    EXPECT_EQ(f.print->Paginate(), 2);
    EXPECT_TRUE(f.print->Ready());
    // nullptr lets go as Clear does, and leaves the source's items alone.
    f.print->SetSource(nullptr);
    EXPECT_FALSE(f.print->Ready());
    EXPECT_EQ(f.print->Source(), nullptr);
    EXPECT_EQ(view.ItemCount(), 0);
    EXPECT_EQ(f.source->ItemCount(), 2);
}

TEST(PrintComponent, CopiesAndCollation) {
    struct Case {
        // The count asked of Print; the cases with 0 and -4 expect a single copy.
        int copies;
        bool collate;
        bool deviceCopies;
        // The pages expected in the PDF, in the terms of PdfPages: three collated copies read 1,
        // 2, 1, 2, 1, 2 and uncollated ones 1, 1, 1, 2, 2, 2.
        std::vector<int> pages;
        // What the printer's own copy count reads while a page is being sent. It is 3 just in the
        // case where the device multiplies the pages; elsewhere the loop repeats them and the
        // device stays at 1.
        int copiesDuringJob;
    };
    const Case cases[] = {
        {3, true, false, {1, 2, 1, 2, 1, 2}, 1},
        {3, false, false, {1, 1, 1, 2, 2, 2}, 1},
        // The device makes the collated copies: each page once.
        {3, true, true, {1, 2}, 3},
        // Uncollated copies are the page loop's even on such a device.
        {2, false, true, {1, 1, 2, 2}, 1},
        {0, false, false, {1, 2}, 1},
        {-4, true, false, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("copies " + std::to_string(c.copies) + (c.collate ? " collated" : "") +
                     (c.deviceCopies ? " device" : ""));
        // A fresh fixture for each case: its constructor and destructor remove the PDF, so no case
        // reads the pages of the one before.
        PrintFixture f("quorva_print_copies");
        f.TwoPages();
        if (c.deviceCopies) f.printer.SetSupportsCopies(true);
        // No real copy count is -1, so a handler that never ran shows up in the comparison below.
        int copiesSeen = -1;
        // This replaces the fixture's recorder, so steps stays empty in this test.
        f.print->OnSendingToPrinter = [&](TCustomDocView*, int, TDVPrintingStep step) {
            if (step == TDVPrintingStep::dvpsProceeding) copiesSeen = f.printer.Copies();
        };
        f.print->SetSource(f.source.get());
        ASSERT_EQ(f.print->Paginate(), 2);
        f.print->Print("Copias", c.copies, c.collate);
        EXPECT_EQ(f.PdfPages(), c.pages);
        EXPECT_EQ(copiesSeen, c.copiesDuringJob);
        EXPECT_EQ(f.printer.Copies(), 1);  // restored
        EXPECT_FALSE(f.printer.Printing());
    }
}

TEST(PrintComponent, SendingToPrinterSteps) {
    PrintFixture f("quorva_print_steps");
    f.TwoPages();
    f.print->SetSource(f.source.get());
    f.print->Paginate();
    f.print->Print("Pasos", 2, true);
    // Start and end carry page 0. The others carry the document's page number, not a running sheet
    // number, so the second copy begins again at page 1.
    EXPECT_EQ(f.steps, (std::vector<std::string>{"start 0", "page 1", "page 2", "page 1", "page 2", "end 0"}));
    std::vector<std::string> formatting;
    // Hooked after the first Paginate, so the list holds the reports of the second one alone.
    f.print->OnFormatting = [&](TCustomDocView* sender, int page, TDVPrintingStep step) {
        EXPECT_EQ(sender, f.print->PrintableView());
        formatting.push_back(std::to_string(static_cast<int>(step)) + ":" + std::to_string(page));
    };
    f.print->Paginate();
    // The number of reports in between is left open; two are needed for front and back to be
    // different entries.
    ASSERT_GE(formatting.size(), 2u);
    EXPECT_EQ(formatting.front(), "0:0");
    // The closing report is step 2 with page 2, the page count, unlike the end of sending, which
    // carries page 0.
    EXPECT_EQ(formatting.back(), "2:2");
}

TEST(PrintComponent, AFailingPageAbortsTheJobAndTheNextJobPrints) {
    PrintFixture f("quorva_print_fail");
    f.TwoPages();
    // A count other than 1 tells a restored setting from one merely reset to 1, since the job
    // itself asks for one copy.
    f.printer.SetCopies(2);
    f.print->SetSource(f.source.get());
    f.print->Paginate();
    f.print->OnSendingToPrinter = [](TCustomDocView*, int page, TDVPrintingStep step) {
        // Page 1 has gone through by the time this throws, so the job breaks off with output
        // already begun.
        if (step == TDVPrintingStep::dvpsProceeding && page == 2) throw std::runtime_error("sin papel");
    };
    EXPECT_THROW(f.print->Print("Falla", 1, false), std::runtime_error);
    EXPECT_FALSE(f.printer.Printing());
    EXPECT_EQ(f.printer.Copies(), 2);

    // Without this the next job would throw at page 2 as well.
    f.print->OnSendingToPrinter = nullptr;
    // Clears away whatever the aborted job left, so the pages read below come from the second job.
    // That job runs on the pagination made before the failure.
    std::remove(f.pdf.c_str());
    f.print->Print("Siguiente", 1, false);
    EXPECT_EQ(f.PdfPages(), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.printer.Copies(), 2);
}

TEST(PrintComponent, NoPagesNoJob) {
    // An empty source, no Paginate, and a cleared component print nothing.
    PrintFixture f("quorva_print_nothing");
    f.source->Format();
    f.print->SetSource(f.source.get());
    EXPECT_EQ(f.print->Paginate(), 0);
    f.print->Print("Vacio", 1, false);
    EXPECT_FALSE(f.PdfExists());
    // No start step either: with no pages the job isn't begun at all.
    EXPECT_TRUE(f.steps.empty());

    f.TwoPages();
    // A new SetSource without Paginate leaves no pages to print, even though the source now has
    // content.
    f.print->SetSource(f.source.get());
    f.print->Print("Sin paginar", 1, false);
    EXPECT_FALSE(f.PdfExists());

    f.print->Paginate();
    // Clear drops the pages just made but not the source's own items, as the last check shows.
    f.print->Clear();
    f.print->Print("Tras Clear", 1, false);
    EXPECT_FALSE(f.PdfExists());
    EXPECT_TRUE(f.steps.empty());
    EXPECT_EQ(f.source->ItemCount(), 2);
}

TEST(PrintComponent, SourceChangedAfterPaginatePrintsTheNewContent) {
    PrintFixture f("quorva_print_refill");
    f.TwoPages("Viejo", "Anterior");
    f.print->SetSource(f.source.get());
    ASSERT_EQ(f.print->Paginate(), 2);
    // The pages made from "Viejo" and "Anterior" are out of date from here on; Print is called
    // without another Paginate and has to lay out the three new paragraphs itself.
    f.source->Clear();
    f.TwoPages();
    f.source->AddStyledText("Tercera", 0, 0);
    f.source->GetItem(2)->SetPageBreakBefore(true);
    f.source->Format();
    f.print->Print("Nuevo", 1, false);
    ASSERT_EQ(testsupport::PdfPageCount(f.pdf), 3);
    // The third page holds "Tercera", neither of the two words PdfPages knows, hence the 0.
    EXPECT_EQ(f.PdfPages(), (std::vector<int>{1, 2, 0}));
    EXPECT_NE(testsupport::PdfPageText(f.pdf, 3).find("Tercera"), std::string::npos);
    EXPECT_EQ(f.print->PagesCount(), 3);
}

TEST(PrintComponent, DestroyedSourceDetachesItself) {
    PrintFixture f("quorva_print_gone");
    f.TwoPages();
    f.print->SetSource(f.source.get());
    f.print->Paginate();
    // At the end of a test the print component is destroyed before the source, by the order of the
    // members. Here the source goes first, so the component must let go of it and of the shared
    // items.
    f.source.reset();
    EXPECT_EQ(f.print->Source(), nullptr);
    EXPECT_FALSE(f.print->Ready());
    EXPECT_EQ(f.print->PrintableView()->ItemCount(), 0);
    f.print->Print("Nada", 1, false);
    EXPECT_FALSE(f.PdfExists());
}

TEST(PrintComponent, MeasureAndPrintAgree) {
    // A right-aligned line ends at the right margin in the PDF: the layout
    // measured on the printer's measuring canvas and the drawn text agree.
    PrintFixture f("quorva_print_right");
    // Set before Paginate, which measures at this resolution. A device pixel is 72 / 600 = 0.12
    // points here against 0.48 at the fixture's 150, well within the tolerance of 1 point below.
    f.printer.SetResolution(600);
    f.source->AddStyledText("Resultado del factor carga mental por encima del percentil", 0, f.rightPara);
    f.source->Format();
    f.print->SetSource(f.source.get());
    ASSERT_EQ(f.print->Paginate(), 1);
    f.print->Print("Derecha", 1, false);
    const testsupport::PdfBoxes boxes = testsupport::PdfWordBoxes(f.pdf);
    ASSERT_FALSE(boxes.words.empty());
    const testsupport::PdfWord& last = boxes.words.back();
    EXPECT_EQ(last.text, "percentil");
    // The component's default margin of 20 mm is 20 / 25.4 * 72, about 56.7 points, taken off the
    // page width.
    const double rightMargin = boxes.pageWidth - 20.0 / 25.4 * 72.0;
    EXPECT_NEAR(last.xMax, rightMargin, 1.0);
}
