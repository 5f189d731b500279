// A source view with a small style sheet and a printable data over it,
// formatted on a printer's measuring canvas. The host answers the page
// metrics and margins each test sets, and records the progress reports.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/PlainSheet.h"
#include "platform/gfx/Graphics.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtDVData.h"

namespace printtest {

using namespace richtext;

// Paragraph styles of the sheet.
enum : int { kPlain = 0, kKeepTogether = 1, kKeepWithNext = 2, kShaded = 3 };

// The order of the Add calls gives the styles their indexes, so it must match the constants above;
// they also count on the plain sheet bringing exactly one paragraph style, index 0.
inline void MakeSheet(TDVStyle& style) {
    testsupport::MakePlainSheet(style);
    TParaInfo& together = style.ParaStyles().Add();
    // Options is a bit set and the enumerator is the bit's position, hence the shift.
    together.Options |= 1u << static_cast<int>(TDVParaOption::dvpaoKeepLinesTogether);
    TParaInfo& withNext = style.ParaStyles().Add();
    withNext.Options |= 1u << static_cast<int>(TDVParaOption::dvpaoKeepWithNext);
    TParaInfo& shaded = style.ParaStyles().Add();
    shaded.Background.Color = platform::clRed;
}

// Each override answers from a plain field, so a test changes the page by assigning to the field
// before it formats.
struct TestHost : TDVPrintHost {
    platform::TPrinter printer;
    TDVPrinterMetrics metrics;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool mirror = false, clip = false;
    TDVFixMarginsMode fix = TDVFixMarginsMode::dvfmmAutoCorrect;
    std::vector<std::pair<int, TDVPrintingStep>> progress;
    // The host owns the notes, while the layout gets bare pointers to them from
    // GetFootnoteForItem; see the order of clearing in ~PrintDoc.
    std::vector<std::unique_ptr<TDVFootnotePtblDVData>> footnotes;
    int32_t separator = 0;

    platform::TCanvas* GetPrinterCanvas() override { return &printer.MeasureCanvas(); }
    TDVPrinterMetrics GetPrinterMetrics() override { return metrics; }
    int32_t LeftMarginMM() override { return left; }
    int32_t RightMarginMM() override { return right; }
    int32_t TopMarginMM() override { return top; }
    int32_t BottomMarginMM() override { return bottom; }
    bool MirrorMargins() override { return mirror; }
    TDVFixMarginsMode FixMarginsMode() override { return fix; }
    bool ClipMargins() override { return clip; }
    void DoFormatting(int page, TDVPrintingStep step) override { progress.emplace_back(page, step); }
    // Matches by the item's address, not its content; nullptr means the item has no footnote.
    TDVFootnotePtblDVData* GetFootnoteForItem(const TCustomDVItemInfo* item) override {
        for (auto& f : footnotes)
            if (f->FootnoteItem == item) return f.get();
        return nullptr;
    }
    int32_t GetNoteSeparatorHeight() override { return separator; }
    // Stacks the notes upwards from the page's lower edge, the last one lowest. On a page 800
    // high, notes of 30 and 20 get the tops 750 and 780. The sum runs in 64 bits and is narrowed
    // only when stored.
    void PlacePageFootnotes(int, TDVFootnoteRefList& list) override {
        int64_t y = int64_t{metrics.PageHeight};
        for (int i = list.Count() - 1; i >= 0; --i) {
            y -= list.Items(i)->NoteHeight();
            list.Items(i)->Top = static_cast<int32_t>(y);
        }
    }
};

struct PrintDoc {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> source;
    std::unique_ptr<TDocView> printView;
    TestHost host;

    // dpi: the printer's resolution; the page is width x height device pixels
    // with no unprintable border.
    explicit PrintDoc(int dpi = 96, int width = 600, int height = 800) {
        MakeSheet(style);
        form.SetBounds(0, 0, 400, 300);
        source = std::make_unique<TDocView>(&form);
        source->SetStyle(&style);
        source->SetLeftMargin(0);
        source->SetRightMargin(0);
        // The factory gives this view a TPrintableDVData in place of the usual data, and the
        // static_cast in Data relies on it.
        printView = std::make_unique<TDocView>(
            &form, [](TCustomDocView* v) { return std::make_unique<TPrintableDVData>(v); });
        printView->SetStyle(&style);
        printView->SetLeftMargin(0);
        printView->SetRightMargin(0);
        printView->SetTopMargin(0);
        printView->SetBottomMargin(0);
        Data().SetPrintHost(&host);
        // Must come before SetPage, which copies the printer's resolution into the metrics.
        host.printer.SetResolution(dpi);
        SetPage(width, height);
    }
    ~PrintDoc() {
        // The host is the last member and so is destroyed before the views. The layout is cleared
        // here while the host still lives, and before the footnotes it may point to are freed.
        Data().Clear();
        host.footnotes.clear();
    }
    // Offsets of 0 and equal physical and printable sizes make the whole sheet printable. After a
    // change of the printer's resolution this has to be called again, or the metrics keep the old
    // one.
    void SetPage(int width, int height) {
        host.metrics.ResolutionX = host.metrics.ResolutionY = host.printer.Resolution();
        host.metrics.OffsetX = host.metrics.OffsetY = 0;
        host.metrics.PageWidth = host.metrics.PhysicalWidth = width;
        host.metrics.PageHeight = host.metrics.PhysicalHeight = height;
    }
    TPrintableDVData& Data() { return static_cast<TPrintableDVData&>(printView->DVData()); }
    TDocViewDVData& Source() { return source->DVData(); }

    // Adds to the source alone; the printable data sees the paragraph after the next Format.
    void Para(const std::string& text, int paraNo = kPlain) { Source().AddTextItem(text, 0, TDVTag(), paraNo); }
    // Lays the shared items out at the printer's resolution (no pages yet).
    void Format() {
        Data().ShareItemsFrom(Source());
        Data().StartFormatting();
    }
    // The three steps go in this order: Format shares the items and starts the layout, FormatPages
    // cuts it into pages, and FinishFormatting closes it. A test that needs just the draw lines
    // can stop after Format.
    int Paginate() {
        Format();
        const int n = Data().FormatPages();
        Data().FinishFormatting();
        return n;
    }
    // Draw line indexes from 0, one for each page in page order.
    std::vector<int> PageStarts() {
        std::vector<int> starts;
        for (int i = 0; i < Data().Pages.Count(); ++i) starts.push_back(Data().Pages.Items(i).StartDrawItemNo);
        return starts;
    }
    // The first draw line of each item.
    int LineOfItem(int itemNo) { return Data().FindFirstDrawItemOfItem(itemNo); }
    const TDVDrawLineInfo& Line(int drawItemNo) { return *Data().DrawLines.Items(drawItemNo); }
    // The bottom of a draw line with its paragraph's space after.
    int Bottom(int drawItemNo) { return Data().LineBottom(drawItemNo); }
};

// Pages start in document order, never before the previous page, and every
// draw line lies on some page.
inline void ExpectPagesCoverLines(TPrintableDVData& data) {
    const int pages = data.Pages.Count(), lines = data.DrawLines.Count();
    if (lines == 0) {
        EXPECT_EQ(pages, 0);
        return;
    }
    // A failed ASSERT leaves this function only; the calling test runs on.
    ASSERT_GE(pages, 1);
    std::set<int> covered;
    int prev = -1;
    // GetPageDrawRange counts pages from 1, whereas Pages.Items counts from 0.
    for (int p = 1; p <= pages; ++p) {
        int first = 0, part = -1, last = 0;
        data.GetPageDrawRange(p, first, part, last);
        // Equal starts pass, so a draw line that goes on over several pages may open more than one
        // of them.
        EXPECT_GE(first, prev) << "page " << p;
        prev = first;
        // The range includes last. A set is used because a line may lie on two pages and still
        // counts once.
        for (int i = first; i <= last; ++i) covered.insert(i);
    }
    for (int i = 0; i < lines; ++i) EXPECT_TRUE(covered.count(i)) << "draw line " << i << " on no page";
}

}  // namespace printtest
