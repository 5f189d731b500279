// Notes in print: footnotes at the foot of their reference's page under a
// short separator and never above the text, endnotes below the text of the
// last page or on pages of their own, and the page numbers that run on
// through the endnote pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "platform/gfx/Graphics.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"

using namespace richtext;

namespace {

constexpr platform::TColor kSeparatorGray = static_cast<platform::TColor>(0x808080);

struct NotesFixture : printtest::PdfPrintJob {
    explicit NotesFixture(const std::string& name) : PdfPrintJob(name) {}

    TCustomPrintableDV& View() { return *print->PrintableView(); }

    void Para(const std::string& text) { source->AddStyledText(text, 0, 0); }

    // A note item after the last item, in its paragraph; its document holds
    // the given paragraphs.
    template <class T>
    T* AddNote(const std::vector<std::string>& paragraphs) {
        TCustomDVData& d = source->DVData();
        auto note = std::make_unique<T>(&d, 0, 0, false);
        note->ParaNo = 0;
        note->SetContinuesPara(true);
        for (const std::string& p : paragraphs) note->Document->AddTextItem(p, 0, {}, 0);
        T* raw = note.get();
        d.InsertItemAt(d.ItemListCount(), "", std::move(note));
        return raw;
    }

    // The room of a page's text (device pixels).
    int32_t FullPage() { return Data().PrintAreaHeight - Data().TopMarginPix - Data().BottomMarginPix; }

    // Adds paragraphs "Linea N" while the body stays on one page, so that
    // its last line ends less than a line above the page's foot.
    void FillFirstPage() {
        for (int i = 0; i < 500; ++i) {
            Para("Linea " + std::to_string(i));
            if (Paginate() > 1) {
                source->DVData().DeleteItems(source->ItemCount() - 1, 1);
                ASSERT_EQ(Paginate(), 1);
                return;
            }
        }
        FAIL() << "the page never filled";
    }

    // The gray separator pixels on row y of page pageNo drawn on a bitmap:
    // the leftmost and the count.
    std::pair<int, int> SeparatorOnRow(int pageNo, int y) {
        platform::TBitmap bmp(printer.PageWidth(), printer.PageHeight());
        bmp.Canvas().Brush().Color = platform::clWhite;
        bmp.Canvas().FillRect(platform::TRect(0, 0, bmp.Width(), bmp.Height()));
        View().DrawPage(pageNo, bmp.Canvas(), false, false);
        int left = -1, count = 0;
        for (int x = 0; x < bmp.Width(); ++x) {
            if ((bmp.Canvas().Pixels(x, y) & 0xFFFFFF) != kSeparatorGray) continue;
            if (left < 0) left = x;
            ++count;
        }
        return {left, count};
    }

    // The separator's length: a third of the text's width unless full.
    int SeparatorLength(bool fullWidth) {
        int width = Data().PrintAreaWidth;
        if (!fullWidth) width /= 3;
        return width - View().NoteSeparatorHeight;
    }

    // The y of a separator drawn for notes starting at top.
    int SeparatorRow(int32_t top) { return top - View().NoteSeparatorHeight / 2; }

    std::string PrintedPage(int page) { return testsupport::PdfPageText(pdf, page); }
};

bool Shows(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Adds at the end of d a footnote whose text opens with the note's own
// number: a reference to it, then text.
void AddNoteShowingItsNumber(TCustomDVData& d, const std::string& text) {
    auto note = std::make_unique<TDVFootnoteItemInfo>(&d, 0, 0, false);
    note->ParaNo = 0;
    note->SetContinuesPara(true);
    auto ref = std::make_unique<TDVNoteReferenceItemInfo>(note->Document.get(), 0);
    ref->ParaNo = 0;
    note->Document->Clear();
    note->Document->InsertItemAt(0, "", std::move(ref));
    note->Document->AddTextItem(text, 0, {}, -1);
    d.InsertItemAt(d.ItemListCount(), "", std::move(note));
}

}  // namespace

TEST(PrintedFootnotes, AtTheFootUnderTheSeparator) {
    NotesFixture f("quorva_notes_foot");
    f.Para("Cuerpo del informe");
    TDVFootnoteItemInfo* note = f.AddNote<TDVFootnoteItemInfo>({"Nota al pie"});
    f.Para("Final");
    ASSERT_EQ(f.Paginate(), 1);
    const TDVFootnoteRefList* list = f.Data().Pages.Page(1).FootnoteRefs.get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    TDVFootnotePtblDVData* printed = list->Items(0);
    EXPECT_EQ(printed->FootnoteItem, note);
    EXPECT_EQ(printed->PageNumber, 1);
    // Stacked on the print area's bottom edge.
    EXPECT_EQ(printed->Top + printed->NoteHeight(), f.printer.PageHeight() - f.Data().BottomOffs);
    ASSERT_GT(f.View().NoteSeparatorHeight, 0);
    const auto [left, count] = f.SeparatorOnRow(1, f.SeparatorRow(printed->Top));
    EXPECT_NEAR(left, f.Data().LeftOffs + f.View().NoteSeparatorHeight / 2, 1);  // the pen's width
    EXPECT_NEAR(count, f.SeparatorLength(false), 2);

    f.print->Print("Notas", 1, false);
    ASSERT_EQ(testsupport::PdfPageCount(f.pdf), 1);
    const std::string page = f.PrintedPage(1);
    ASSERT_TRUE(Shows(page, "Nota al pie")) << page;
    EXPECT_LT(page.find("Final"), page.find("Nota al pie"));
}

TEST(PrintedFootnotes, MovedWithTheirReference) {
    NotesFixture f("quorva_notes_moved");
    f.FillFirstPage();
    // The reference's line would fit on page 1, but not with its note.
    f.source->DVData().DeleteItems(f.source->ItemCount() - 1, 1);
    f.Para("Referencia");
    TDVFootnoteItemInfo* note = f.AddNote<TDVFootnoteItemInfo>({"Nota movida"});
    ASSERT_EQ(f.Paginate(), 2);
    EXPECT_EQ(f.Data().Pages.Page(1).FootnoteRefs, nullptr);
    const TDVFootnoteRefList* list = f.Data().Pages.Page(2).FootnoteRefs.get();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items(0)->FootnoteItem, note);

    f.print->Print("Notas", 1, false);
    ASSERT_EQ(testsupport::PdfPageCount(f.pdf), 2);
    EXPECT_FALSE(Shows(f.PrintedPage(1), "Referencia"));
    EXPECT_FALSE(Shows(f.PrintedPage(1), "Nota movida"));
    EXPECT_TRUE(Shows(f.PrintedPage(2), "Referencia"));
    EXPECT_TRUE(Shows(f.PrintedPage(2), "Nota movida"));
}

TEST(PrintedFootnotes, KeptBelowTheText) {
    NotesFixture f("quorva_notes_below");
    f.Para("Texto");
    // A note taller than the page would start above the text.
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) lines.push_back("renglon " + std::to_string(i));
    f.AddNote<TDVFootnoteItemInfo>(lines);
    f.Para("Otro");
    ASSERT_GE(f.Paginate(), 1);
    const TDVPageInfo& page = f.Data().Pages.Page(1);
    ASSERT_NE(page.FootnoteRefs, nullptr);
    const TDVFootnotePtblDVData* printed = page.FootnoteRefs->Items(0);
    EXPECT_EQ(printed->Top,
              f.Data().TopOffs + f.Data().TopMarginPix + page.UsedHeight + f.View().NoteSeparatorHeight);
}

TEST(PrintedEndnotes, BelowAShortLastPageWithTheShortSeparator) {
    NotesFixture f("quorva_endnotes_short");
    f.Para("Cuerpo");
    f.Para("Segunda linea");
    TDVEndnoteItemInfo* first = f.AddNote<TDVEndnoteItemInfo>({"Nota final uno"});
    f.AddNote<TDVEndnoteItemInfo>({"Nota final dos"});
    ASSERT_EQ(f.Paginate(), 1);
    TCustomPrintableDV& view = f.View();
    ASSERT_NE(view.Endnotes, nullptr);
    ASSERT_EQ(view.Endnotes->Count(), 2);
    ASSERT_EQ(view.Endnotes->Pages.size(), 1u);
    EXPECT_EQ(view.Endnotes->Pages[0].Index, 0);
    EXPECT_EQ(view.Endnotes->Pages[0].Page, 1);
    TDVEndnotePtblDVData* one = view.Endnotes->Items(0);
    TDVEndnotePtblDVData* two = view.Endnotes->Items(1);
    EXPECT_EQ(one->EndnoteItem, first);
    EXPECT_FALSE(one->StartsPage);
    EXPECT_FALSE(two->StartsPage);
    // Below the body text and the separator; the second right below the first.
    const int32_t bodyEnd = f.Data().Pages.Page(1).UsedHeight;
    EXPECT_EQ(one->StartY, bodyEnd + view.NoteSeparatorHeight);
    EXPECT_EQ(two->StartY, one->StartY + one->Pages.Page(1).UsedHeight);
    EXPECT_EQ(f.print->EndnoteStart, two->StartY + two->Pages.Page(1).UsedHeight);

    const auto [left, count] = f.SeparatorOnRow(1, f.SeparatorRow(f.Data().TopOffs + f.Data().TopMarginPix + one->StartY));
    EXPECT_NEAR(left, f.Data().LeftOffs + view.NoteSeparatorHeight / 2, 1);  // the pen's width
    EXPECT_NEAR(count, f.SeparatorLength(false), 2);

    f.print->Print("Notas", 1, false);
    ASSERT_EQ(testsupport::PdfPageCount(f.pdf), 1);
    const std::string page = f.PrintedPage(1);
    ASSERT_TRUE(Shows(page, "Nota final uno") && Shows(page, "Nota final dos")) << page;
    EXPECT_LT(page.find("Segunda linea"), page.find("Nota final uno"));
    EXPECT_LT(page.find("Nota final uno"), page.find("Nota final dos"));
}

TEST(PrintedEndnotes, FromANewPageWithTheFullSeparator) {
    NotesFixture f("quorva_endnotes_new_page");
    f.FillFirstPage();
    f.AddNote<TDVEndnoteItemInfo>({"Nota en pagina nueva"});
    ASSERT_EQ(f.Paginate(), 2);
    TCustomPrintableDV& view = f.View();
    ASSERT_NE(view.Endnotes, nullptr);
    ASSERT_EQ(view.Endnotes->Pages.size(), 2u);
    // Nothing of the notes on the last body page.
    EXPECT_EQ(view.Endnotes->Pages[0].Index, -1);
    EXPECT_EQ(view.Endnotes->Pages[1].Index, 0);
    EXPECT_EQ(view.Endnotes->Pages[1].Page, 1);
    TDVEndnotePtblDVData* note = view.Endnotes->Items(0);
    EXPECT_TRUE(note->StartsPage);
    EXPECT_EQ(note->StartY, view.NoteSeparatorHeight);

    const auto [left, count] = f.SeparatorOnRow(2, f.SeparatorRow(f.Data().TopOffs + f.Data().TopMarginPix + note->StartY));
    EXPECT_NEAR(left, f.Data().LeftOffs + view.NoteSeparatorHeight / 2, 1);  // the pen's width
    EXPECT_NEAR(count, f.SeparatorLength(true), 2);
    // No separator on the body page.
    EXPECT_EQ(f.SeparatorOnRow(1, f.SeparatorRow(f.Data().TopOffs + f.Data().TopMarginPix + f.print->EndnoteStart))
                  .second,
              0);

    f.print->Print("Notas", 1, false);
    ASSERT_EQ(testsupport::PdfPageCount(f.pdf), 2);
    EXPECT_FALSE(Shows(f.PrintedPage(1), "Nota en pagina nueva"));
    EXPECT_TRUE(Shows(f.PrintedPage(2), "Nota en pagina nueva"));
    EXPECT_FALSE(Shows(f.PrintedPage(2), "Linea 0"));
}

TEST(PrintedEndnotes, LongNoteRunsOverPagesAndEveryLinePrintsOnce) {
    NotesFixture f("quorva_endnotes_long");
    f.Para("Cuerpo");
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "Parrafo %03d", i);
        lines.push_back(buf);
    }
    f.AddNote<TDVEndnoteItemInfo>(lines);
    f.Para("Despues");
    const int pages = f.Paginate();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(f.Data().Pages.Count(), 1);
    TCustomPrintableDV& view = f.View();
    ASSERT_NE(view.Endnotes, nullptr);
    TDVEndnotePtblDVData* note = view.Endnotes->Items(0);
    EXPECT_FALSE(note->StartsPage);
    ASSERT_EQ(static_cast<int>(view.Endnotes->Pages.size()), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_EQ(view.Endnotes->Pages[static_cast<size_t>(p)].Index, 0);
        EXPECT_EQ(view.Endnotes->Pages[static_cast<size_t>(p)].Page, p + 1);
    }
    // Page numbers run through the endnote pages; the body data draws only
    // its own.
    EXPECT_NO_THROW(f.Data().CheckPageNo(pages));
    EXPECT_THROW(f.Data().CheckPageNo(pages + 1), EDocViewError);
    EXPECT_THROW(f.Data().CheckPageNo(0), EDocViewError);
    EXPECT_TRUE(f.Data().PageExists(1));
    EXPECT_FALSE(f.Data().PageExists(2));
    platform::TBitmap bmp(f.printer.PageWidth(), f.printer.PageHeight());
    EXPECT_THROW(view.DrawPage(pages + 1, bmp.Canvas(), false, false), EDocViewError);

    f.print->Print("Notas", 1, false);
    ASSERT_EQ(testsupport::PdfPageCount(f.pdf), pages);
    std::string all;
    for (int p = 1; p <= pages; ++p) all += f.PrintedPage(p);
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = all.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        EXPECT_EQ(all.find(line, found + 1), std::string::npos) << line << " printed twice";
        at = found;
    }
}

TEST(PrintedEndnotes, NoneLeavesNoList) {
    NotesFixture f("quorva_endnotes_none");
    f.Para("Solo cuerpo");
    f.AddNote<TDVFootnoteItemInfo>({"Al pie"});
    ASSERT_EQ(f.Paginate(), 1);
    EXPECT_EQ(f.View().Endnotes, nullptr);
    EXPECT_EQ(f.View().EndnotePageCount(), 0);
}

TEST(PrintedEndnotes, StopAboveTheFootnotesOfTheLastPage) {
    NotesFixture f("quorva_endnotes_over_footnotes");
    f.Para("Cuerpo");
    std::vector<std::string> footLines, endLines;
    for (int i = 0; i < 30; ++i) footLines.push_back("pie " + std::to_string(i));
    for (int i = 0; i < 60; ++i) endLines.push_back("final " + std::to_string(i));
    f.AddNote<TDVFootnoteItemInfo>(footLines);
    f.AddNote<TDVEndnoteItemInfo>(endLines);
    const int pages = f.Paginate();
    ASSERT_EQ(f.Data().Pages.Count(), 1);
    ASSERT_GE(pages, 2);
    const TDVFootnoteRefList* footnotes = f.Data().Pages.Page(1).FootnoteRefs.get();
    ASSERT_NE(footnotes, nullptr);
    TCustomPrintableDV& view = f.View();
    ASSERT_NE(view.Endnotes, nullptr);
    TDVEndnotePtblDVData* note = view.Endnotes->Items(0);
    EXPECT_FALSE(note->StartsPage);
    ASSERT_GE(note->Pages.Count(), 2);
    // The endnote's part on the body page ends above the footnotes' separator.
    const int64_t noteBottom =
        int64_t{f.Data().TopOffs} + f.Data().TopMarginPix + note->StartY + note->Pages.Page(1).UsedHeight;
    EXPECT_LE(noteBottom, footnotes->Items(0)->Top - view.NoteSeparatorHeight);
    // The next page has the full room again.
    EXPECT_GT(note->Pages.Page(2).UsedHeight, note->Pages.Page(1).UsedHeight);
}

TEST(PrintedFootnotes, NumberedPerPageWithTheStyleSheet) {
    // Three pages with two footnotes each. With FootnotePageReset every page
    // numbers its footnotes 1 and 2, else they run 1 to 6; on every page
    // the reference in the body and the number in the footnote's text agree.
    const struct {
        bool reset;
        int numbers[3][2];
    } cases[] = {{true, {{1, 2}, {1, 2}, {1, 2}}}, {false, {{1, 2}, {3, 4}, {5, 6}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reset ? "numbered per page" : "numbered through");
        NotesFixture f("quorva_notes_per_page");
        f.style.FootnotePageReset = c.reset;
        TCustomDVData& d = f.source->DVData();
        auto tag = [](int page, int k) { return "p" + std::to_string(page) + (k == 0 ? "a" : "b"); };
        for (int page = 1; page <= 3; ++page)
            for (int k = 0; k < 2; ++k) {
                f.Para("Llamada " + tag(page, k));
                if (page > 1 && k == 0) d.SetPageBreakBefore(d.ItemListCount() - 1, true);
                AddNoteShowingItsNumber(d, " Nota " + tag(page, k));
            }
        ASSERT_EQ(f.Paginate(), 3);
        f.print->Print("Notas", 1, false);
        ASSERT_EQ(testsupport::PdfPageCount(f.pdf), 3);
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(testing::Message() << "page " << page);
            const std::string text = f.PrintedPage(page);
            for (int k = 0; k < 2; ++k) {
                const std::string n = std::to_string(c.numbers[page - 1][k]);
                EXPECT_TRUE(Shows(text, "Llamada " + tag(page, k) + n + "\n")) << text;
                EXPECT_TRUE(Shows(text, n + " Nota " + tag(page, k) + "\n")) << text;
            }
        }
    }
}

TEST(PrintedFootnotes, ReferenceInTheTextMeasuresItsNumberOnThePage) {
    // Twelve footnotes on one page, each opening with its own number: laid
    // out with a number of one digit, the tenth onwards is laid out again
    // when it gets its number on the page, its reference wider than the
    // ninth's and its text further right.
    NotesFixture f("quorva_notes_wider_number");
    TCustomDVData& d = f.source->DVData();
    for (int k = 1; k <= 12; ++k) {
        f.Para("Llamada " + std::to_string(k));
        AddNoteShowingItsNumber(d, " Nota " + std::to_string(k));
    }
    ASSERT_EQ(f.Paginate(), 1);
    const TDVFootnoteRefList* list = f.Data().Pages.Page(1).FootnoteRefs.get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 12);
    // The reference's width and the left of the text after it.
    auto widths = [](TDVFootnotePtblDVData* note) {
        EXPECT_GE(note->DrawLines.Count(), 2);
        return std::make_pair(note->DrawLines.At(0)->Width, note->DrawLines.At(1)->Left);
    };
    TDVFootnotePtblDVData* ninth = list->Items(8);
    TDVFootnotePtblDVData* tenth = list->Items(9);
    EXPECT_EQ(ninth->PageNumber, 9);
    EXPECT_EQ(tenth->PageNumber, 10);
    const auto one = widths(ninth), two = widths(tenth);
    EXPECT_GT(two.first, one.first);
    EXPECT_GT(two.second, one.second);
    EXPECT_EQ(widths(list->Items(0)), one);
    EXPECT_EQ(widths(list->Items(11)), two);

    f.print->Print("Notas", 1, false);
    const std::string page = f.PrintedPage(1);
    EXPECT_TRUE(Shows(page, "9 Nota 9\n")) << page;
    EXPECT_TRUE(Shows(page, "10 Nota 10\n")) << page;
    EXPECT_TRUE(Shows(page, "12 Nota 12\n")) << page;
}

TEST(PrintedFootnotes, MeasuredWithThePrintedDocumentsFontsAndNoneOfTheirOwn) {
    // Forty footnotes in two text styles (12 and 20 points) beside the same
    // texts in the body: each footnote is laid out with the fonts the
    // printed document holds for the printer, keeps no font cache of its
    // own, and its line is exactly as wide as the body's line of the same
    // text and style, before and after a second pagination.
    NotesFixture f("quorva_notes_shared_fonts");
    TFontInfo& big = f.style.TextStyles().Add();
    big.FontName = "Liberation Sans";
    big.Size = 20;
    const int bigNo = f.style.TextStyles().Count() - 1;
    TCustomDVData& d = f.source->DVData();
    auto text = [](int k) { return "Nota de prueba " + std::to_string(k); };
    for (int k = 0; k < 40; ++k) {
        const int styleNo = k % 2 == 0 ? 0 : bigNo;
        f.source->AddStyledText(text(k), styleNo, 0);
        auto note = std::make_unique<TDVFootnoteItemInfo>(&d, 0, 0, false);
        note->ParaNo = 0;
        note->SetContinuesPara(true);
        note->Document->Clear();
        note->Document->AddTextItem(text(k), styleNo, {}, 0);
        d.InsertItemAt(d.ItemListCount(), "", std::move(note));
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "pagination " << round + 1);
        ASSERT_GE(f.Paginate(), 2);
        const TDVFootnoteList* notes = f.View().Footnotes.get();
        ASSERT_NE(notes, nullptr);
        ASSERT_EQ(notes->Count(), 40);
        // The body's line width of each text, by the text.
        TPrintableDVData& body = f.Data();
        std::vector<int> bodyWidths(40, -1);
        for (int i = 0; i < body.DrawLines.Count(); ++i) {
            const TDVDrawLineInfo* line = body.DrawLines.At(i);
            if (body.GetItem(line->ItemNo)->StyleNo < 0) continue;
            const std::string t = body.GetItemTextR(line->ItemNo);
            for (int k = 0; k < 40; ++k)
                if (t == text(k)) bodyWidths[static_cast<size_t>(k)] = line->Width;
        }
        for (int i = 0; i < notes->Count(); ++i) {
            TDVFootnotePtblDVData* note = notes->Items(i);
            EXPECT_EQ(note->FontInfoCache(), nullptr);
            ASSERT_EQ(note->DrawLines.Count(), 1);
            const std::string t = note->GetItemTextR(note->DrawLines.At(0)->ItemNo);
            int k = -1;
            for (int j = 0; j < 40; ++j)
                if (t == text(j)) k = j;
            ASSERT_GE(k, 0) << t;
            EXPECT_GT(note->DrawLines.At(0)->Width, 0);
            EXPECT_EQ(note->DrawLines.At(0)->Width, bodyWidths[static_cast<size_t>(k)]) << t;
        }
    }
}
