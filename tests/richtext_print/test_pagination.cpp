// Cutting a laid-out document into pages: breaks that keep lines and
// paragraphs together, page breaks, the strict fit test, margins.
#include <climits>
#include <functional>

#include "PrintTestSupport.h"
#include "richtext/model/DVNote.h"

using namespace printtest;

namespace {

// Item text for the break cases. At 300 pixels wide it has to wrap to at least three draw lines:
// the plain-paragraph case expects a page to start at the paragraph's third line, and others
// measure the bottom of its second. Shortening it would take those lines away.
const std::string kLong =
    "Los factores psicosociales se miden con un cuestionario de preguntas cerradas cuyas respuestas se "
    "agrupan por dimensiones, y cada dimension se compara con la poblacion de referencia para dar un "
    "perfil que el tecnico lee junto con las observaciones del centro de trabajo evaluado en su conjunto.";


}  // namespace

TEST(Pagination, EmptySourceHasNoPages) {
    // The source is left without items on purpose. Pagination must still run through its reports,
    // so a caller that waits for the finished step gets it for an empty document too.
    PrintDoc doc;
    EXPECT_EQ(doc.Paginate(), 0);
    EXPECT_EQ(doc.Data().Pages.Count(), 0);
    // Reported: starting, finished with 0 pages.
    ASSERT_FALSE(doc.host.progress.empty());
    EXPECT_EQ(doc.host.progress.front().second, TDVPrintingStep::dvpsStarting);
    EXPECT_EQ(doc.host.progress.back(), std::make_pair(0, TDVPrintingStep::dvpsFinished));
}

TEST(Pagination, NoPrinterCanvasNoPages) {
    // Declared ahead of doc, so it is destroyed after it and the pointer given to SetPrintHost
    // stays valid for doc's whole life.
    struct NoPrinter : TestHost {
        platform::TCanvas* GetPrinterCanvas() override { return nullptr; }
    } host;
    PrintDoc doc;
    doc.Para("texto");
    doc.Data().SetPrintHost(&host);
    EXPECT_EQ(doc.Paginate(), 0);
    // The missing canvas stops the run before layout, not merely before page cutting: the source
    // has an item, yet no draw line was made.
    EXPECT_EQ(doc.Data().DrawLines.Count(), 0);
}

// Each case builds its document, picks the free height from the laid-out
// draw lines and names the draw lines the pages must start with.
TEST(Pagination, BreaksTable) {
    // One scenario. build fills the source, height runs on the layout of a 5000 pixel page, and
    // starts runs after pagination. Both work in draw line numbers, so items have to be turned
    // into lines with LineOfItem.
    struct Case {
        const char* name;
        std::function<void(PrintDoc&)> build;
        std::function<int(PrintDoc&)> height;  // page height from the layout
        std::function<std::vector<int>(PrintDoc&)> starts;
        // Cases that end in kLong set this to false, since the tail of the paragraph may need
        // further pages whose number depends on the font.
        bool exact = true;  // no pages after those named
    };
    // Adds n one-line paragraphs as items 0 to n - 1, so whatever a case adds next is item n. That
    // is why LineOfItem(3) follows fillers(d, 3).
    auto fillers = [](PrintDoc& d, int n) {
        for (int i = 0; i < n; ++i) d.Para("linea " + std::to_string(i));
    };
    const Case cases[] = {
        {"a line taller than the page stands alone",
         [](PrintDoc& d) {
             d.Para("antes");
             // 2000 pixels against a page of 800. MinHeightOnPage is left alone here, and the
             // picture is expected whole on one page, with the text before and after it on pages
             // of their own.
             d.Source().AddPicture("", std::make_unique<platform::TBitmap>(40, 2000), 0, 0);
             d.Para("despues");
         },
         [](PrintDoc&) { return 800; }, [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(1), d.LineOfItem(2)}; }},
        {"a tall last line adds no page after it",
         [](PrintDoc& d) {
             d.Para("antes");
             // With nothing after the picture, the overflow of the last line must not open a
             // third, empty page.
             d.Source().AddPicture("", std::make_unique<platform::TBitmap>(40, 2000), 0, 0);
         },
         [](PrintDoc&) { return 800; }, [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(1)}; }},
        {"a plain paragraph breaks before the line that does not fit",
         [&](PrintDoc& d) {
             // The paragraph is item 3. The height ends one pixel below its second line, so its
             // third line, LineOfItem(3) + 2, opens page 2.
             fillers(d, 3);
             d.Para(kLong, kPlain);
         },
         [](PrintDoc& d) { return d.Bottom(d.LineOfItem(3) + 1) + 1; },
         [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(3) + 2}; }, false},
        {"keep-lines-together moves the paragraph whole",
         [&](PrintDoc& d) {
             // Same height as the plain case, where two lines of the paragraph would fit. Here
             // they are given up and page 2 starts at the paragraph's first line.
             fillers(d, 3);
             d.Para(kLong, kKeepTogether);
         },
         [](PrintDoc& d) { return d.Bottom(d.LineOfItem(3) + 1) + 1; },
         [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(3)}; }, false},
        {"keep-lines-together that began the page breaks where it must",
         [](PrintDoc& d) { d.Para(kLong, kKeepTogether); },
         [](PrintDoc& d) { return d.Bottom(1) + 1; },
         [](PrintDoc& d) {
             // Moving a paragraph that already starts its page would gain nothing and could repeat
             // forever, so it is cut like a plain one. The height holds two lines, so seven lines,
             // for example, would give pages starting at 0, 2, 4 and 6.
             std::vector<int> s{0};
             for (int i = 2; i < d.Data().DrawLines.Count(); i += 2) s.push_back(i);
             return s;
         }},
        {"a keep-with-next heading goes with the next paragraph",
         [&](PrintDoc& d) {
             // The heading is item 3 and fits with a pixel to spare, but no line of item 4 does.
             // Page 2 therefore starts at the heading, not at the paragraph.
             fillers(d, 3);
             d.Para("Titulo", kKeepWithNext);
             d.Para(kLong, kPlain);
         },
         [](PrintDoc& d) { return d.Bottom(d.LineOfItem(3)) + 1; },
         [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(3)}; }, false},
        {"a heading stays when the next paragraph breaks the page itself",
         [&](PrintDoc& d) {
             fillers(d, 3);
             d.Para("Titulo", kKeepWithNext);
             d.Para(kLong, kPlain);
             // The forced break before item 4 separates the two anyway, so the heading has nothing
             // to follow and page 2 starts at item 4. Otherwise this is the previous case
             // unchanged.
             d.Source().SetPageBreakBefore(4, true);
         },
         [](PrintDoc& d) { return d.Bottom(d.LineOfItem(3)) + 1; },
         [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(4)}; }, false},
        {"page break before an item",
         [&](PrintDoc& d) {
             // Four short lines fit easily in 800 pixels, so the second page can come from nothing
             // but the forced break.
             fillers(d, 4);
             d.Source().SetPageBreakBefore(2, true);
         },
         [](PrintDoc&) { return 800; }, [](PrintDoc& d) { return std::vector<int>{0, d.LineOfItem(2)}; }},
        {"a page break at the very top adds no empty page",
         [&](PrintDoc& d) {
             fillers(d, 2);
             d.Source().SetPageBreakBefore(0, true);
         },
         [](PrintDoc&) { return 800; }, [](PrintDoc&) { return std::vector<int>{0}; }},
        {"a last line whose bottom equals the limit fits",
         [&](PrintDoc& d) { fillers(d, 3); },
         [](PrintDoc& d) { return d.Bottom(2); }, [](PrintDoc&) { return std::vector<int>{0}; }},
        {"one pixel less and it goes on",
         [&](PrintDoc& d) { fillers(d, 3); },
         [](PrintDoc& d) { return d.Bottom(2) - 1; }, [](PrintDoc&) { return std::vector<int>{0, 2}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first layout uses a page tall enough not to interfere, to learn where the lines
        // fall. The width stays 300 when the height changes, so the text wraps the same way and
        // the measured line numbers still hold.
        PrintDoc doc(96, 300, 5000);
        c.build(doc);
        doc.Format();
        ASSERT_GT(doc.Data().DrawLines.Count(), 0);
        const int h = c.height(doc);
        doc.SetPage(300, h);
        const int n = doc.Paginate();
        // The pages the case names come first; a long paragraph may run on.
        const std::vector<int> want = c.starts(doc), got = doc.PageStarts();
        // Has to stop the test on failure: the next check advances an iterator by want.size(),
        // which would run past the end of a shorter got.
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + static_cast<long>(want.size())), want);
        if (c.exact) {
            EXPECT_EQ(got.size(), want.size());
        }
        EXPECT_EQ(n, doc.Data().Pages.Count());
        ExpectPagesCoverLines(doc.Data());
    }
}

// A line whose bottom equals the height is refused here and needs one more pixel, while the
// paginator accepts equality, as the last two rows of BreaksTable show. Code that uses both must
// allow for that pixel.
TEST(Pagination, FitTestIsStrictWhereThePaginatorIsNot) {
    PrintDoc doc(96, 300, 5000);
    doc.Para("uno");
    doc.Para("dos");
    doc.Format();
    const TDVResolutionInfo r = doc.Data().PrnRes;
    const int bottom = doc.Bottom(0);
    struct Row {
        int height;
        bool fits;
    };
    for (const Row& row : {Row{bottom, false}, Row{bottom + 1, true}, Row{bottom - 1, false}}) {
        int32_t h = row.height;
        EXPECT_EQ(TCustomMultiPagePtblDVData::FitDataToPageHeight(doc.Data(), h, false, r, false, false), row.fits)
            << row.height;
    }
    // As the first block of a page: whether the data has more than one line.
    int32_t h = 0;
    // The two paragraphs give two lines, so the answer is true even with a height of 0, where the
    // ordinary test would fail.
    EXPECT_TRUE(TCustomMultiPagePtblDVData::FitDataToPageHeight(doc.Data(), h, true, r, false, false));
}

TEST(Pagination, FitTestKeepsAHeadingWithItsParagraph) {
    PrintDoc doc(96, 300, 5000);
    doc.Para("Titulo", kKeepWithNext);
    doc.Para(kLong);
    doc.Format();
    const TDVResolutionInfo r = doc.Data().PrnRes;
    // Room for the heading only: the block is heading + first line.
    int32_t h = doc.Bottom(0) + 1;
    // By the strict test the heading alone would fit in this height, so the refusal comes from the
    // paragraph line joined to it.
    EXPECT_FALSE(TCustomMultiPagePtblDVData::FitDataToPageHeight(doc.Data(), h, false, r, false, false));
    h = doc.Bottom(1) + 1;
    // One line of the paragraph is enough. The rest of kLong lies below this height and does not
    // count.
    EXPECT_TRUE(TCustomMultiPagePtblDVData::FitDataToPageHeight(doc.Data(), h, false, r, false, false));
}

TEST(Pagination, TallPictureSplitsOverPages) {
    PrintDoc doc(96, 300, 400);
    doc.Para("antes");
    doc.Source().AddPicture("", std::make_unique<platform::TBitmap>(40, 1000), 0, 0);
    auto* pic = dynamic_cast<TDVGraphicItemInfo*>(doc.Source().GetItem(1));
    ASSERT_NE(pic, nullptr);
    // Must be set before Paginate; it lets the picture be cut instead of being moved whole to a
    // page of its own.
    pic->MinHeightOnPage = 20;
    doc.Para("despues");
    const int n = doc.Paginate();
    ExpectPagesCoverLines(doc.Data());
    // 1000 pixels of picture cannot fit on two pages of 400.
    ASSERT_GE(n, 3);
    const int picLine = doc.LineOfItem(1);
    // Page 2 on continue the picture, each with its next part.
    for (int p = 2; p <= n; ++p) {
        const TDVPageInfo& page = doc.Data().Pages.Page(p);
        // Reached when the text after the picture starts a page. Until then part and page numbers
        // agree, because part 1 shares page 1 with the first paragraph and part 2 opens page 2.
        if (page.StartDrawItemNo != picLine) break;
        EXPECT_EQ(page.StartPart, p);
    }
    auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(doc.Data().DrawLines.Items(picLine));
    ASSERT_NE(multi, nullptr);
    int64_t total = 0;
    // Image heights, not printed heights, are added: the parts must cover the picture's 1000 rows
    // with none lost or repeated.
    for (auto& part : multi->PartsList) total += part->GetImgHeight();
    EXPECT_EQ(total, 1000);
}

TEST(Pagination, APicturesPartPrintsNoTallerThanItsRoom) {
    // The picture is cut in screen pixels: the part must not come back to
    // the printer a pixel or more taller than the room it was cut for,
    // whatever the two resolutions.
    TDVGraphicItemInfo pic(nullptr, std::make_unique<platform::TBitmap>(10, 3000), 0);
    pic.MinHeightOnPage = 5;
    pic.Spacing = 2;
    // Covers paper both finer and coarser than the screen, so rounding is tried in both
    // directions.
    const struct {
        int screen, device;
    } resolutions[] = {{96, 600}, {96, 150}, {96, 300}, {120, 96}, {72, 96}};
    for (const auto& [screen, device] : resolutions) {
        SCOPED_TRACE(testing::Message() << screen << " dpi on screen, " << device << " on paper");
        TDVResolutionInfo r;
        r.ScreenX = r.ScreenY = screen;
        r.DeviceX = r.DeviceY = device;
        // Sixty neighbouring heights catch roundings that a single one would miss. At 96 and 600
        // dpi, leaving spacing aside, 101 printer pixels are 16.16 screen pixels: 16 rows print as
        // 100, but 17 would print as 106.25 and overflow.
        for (int32_t room = 100; room < 160; ++room) {
            // A new object each round, since SplitAt adds a part. InitSplit has to come first to
            // set up the part that gets cut.
            TDVMultiImagePrintInfo info(&pic, nullptr, r);
            ASSERT_TRUE(info.InitSplit(r));
            std::unique_ptr<TDVFootnoteRefList> notes;
            int32_t free = 0;
            ASSERT_TRUE(info.CanSplitFirst(room, r, false, false, false)) << room;
            ASSERT_TRUE(info.SplitAt(room, r, false, notes, free, false)) << room;
            // One cut leaves two parts: the piece for this room and the remainder, which a later
            // page would cut again.
            ASSERT_EQ(info.PartCount(), 2);
            EXPECT_LE(info.GetPart(0)->Height, room);
            EXPECT_EQ(info.GetPart(0)->GetImgHeight() + info.GetPart(1)->GetImgHeight(), 3000);
        }
    }
}

namespace {

// A multi-part line that claims to need another page without ever making
// a part: pagination must still end.
class TStubbornPiece : public TDVMultiDrawItemInfo {
public:
    bool InitSplit(const TDVResolutionInfo&) override {
        PartsList.clear();
        PartsList.push_back(std::make_unique<TDVMultiDrawItemPart>());
        return true;
    }
    bool CanSplitFirst(int32_t, const TDVResolutionInfo&, bool, bool, bool) override { return true; }
    // Reports success but leaves PartsList at the single part InitSplit made. A paginator that
    // relied on the part count growing would never leave its loop.
    bool SplitAt(int32_t, const TDVResolutionInfo&, bool, std::unique_ptr<TDVFootnoteRefList>&, int32_t&,
                 bool) override {
        return true;
    }
};

}  // namespace

TEST(Pagination, EndsWhenAPieceNeverMakesAPart) {
    PrintDoc doc(96, 300, 5000);
    for (int i = 0; i < 6; ++i) doc.Para("linea " + std::to_string(i));
    doc.Format();
    // Draw lines 1 and 4 become pieces that never move on.
    for (int k : {1, 4}) {
        // A reference to the line about to be replaced, so its values are copied into the piece
        // before OpenHole touches the list. Keeping position, size and item number leaves the rest
        // of the layout consistent.
        const TDVDrawLineInfo& old = doc.Line(k);
        auto piece = std::make_unique<TStubbornPiece>();
        piece->Left = old.Left;
        piece->Top = old.Top;
        piece->Width = old.Width;
        piece->Height = old.Height;
        piece->ItemNo = old.ItemNo;
        piece->FromNewLine = true;
        piece->Length = old.Length;
        piece->Offs = old.Offs;
        doc.Data().DrawLines.OpenHole(k, k);
        doc.Data().DrawLines.Insert(k, std::move(piece));
        doc.Data().DrawLines.CloseHole();
    }
    // Three lines a page puts the first piece in the middle of page 1, with ordinary lines on both
    // sides.
    doc.SetPage(300, doc.Bottom(2) + 1);
    // Pages over the same layout (no new formatting).
    const int n = doc.Data().FormatPages();
    // Getting here at all is the main check; the page count itself is left open.
    EXPECT_GE(n, 1);
    ExpectPagesCoverLines(doc.Data());
}

TEST(Pagination, ManySplittableItemsOnOnePage) {
    // Thousands of short pictures that could be split, all on few pages:
    // the paginator goes round a loop, not deeper into the stack.
    PrintDoc doc(96, 300, 100000);
    for (int i = 0; i < 3000; ++i) {
        doc.Source().AddPicture("", std::make_unique<platform::TBitmap>(4, 4), 0, 0);
        // Makes every picture a candidate for splitting, which sends each one through the
        // paginator's splitting path.
        static_cast<TDVGraphicItemInfo*>(doc.Source().GetItem(i))->MinHeightOnPage = 1;
    }
    const int n = doc.Paginate();
    EXPECT_GE(n, 1);
    ExpectPagesCoverLines(doc.Data());
}

TEST(Margins, FromMillimetresAndPrinterOffsets) {
    // Margins l, t, r and b are in millimetres; the expected values are printer pixels counted
    // from the edge of the printable area, which is why they can be negative.
    struct Case {
        const char* name;
        int l, t, r, b;
        TDVFixMarginsMode mode;
        int32_t left, top, right, bottom, mirror;
    };
    // 254 dpi: 10 pixels a millimetre. Offsets 30 and 40; unprintable right
    // 70 and bottom 60.
    const auto autoMode = TDVFixMarginsMode::dvfmmAutoCorrect, ignore = TDVFixMarginsMode::dvfmmIgnore;
    // An offset is the margin less the unprintable strip: 20 mm is 200 pixels, less 30 gives left
    // 170, less 70 gives right 130. The mirrored left is the right margin less the left strip, 200
    // - 30 = 170. In the corrected case left is 20 - 30 = -10, so it becomes 0 and right drops
    // from 30 to 20; bottom is already negative and ends at 0. In the last case right becomes 0
    // and left keeps its 70.
    const Case cases[] = {
        {"inside the printable area", 20, 20, 20, 20, autoMode, 170, 160, 130, 140, 170},
        {"the same, ignored", 20, 20, 20, 20, ignore, 170, 160, 130, 140, 170},
        {"negative margins corrected into the opposite side", 2, 3, 10, 5, autoMode, 0, 0, 20, 0, 70},
        {"negative margins kept", 2, 3, 10, 5, ignore, -10, -10, 30, -10, 70},
        {"a negative mirrored margin becomes 0", 10, 10, 1, 10, autoMode, 70, 60, 0, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintDoc doc;
        doc.Para("texto");
        // The unprintable right and bottom strips follow from the sizes: 2100 - 2000 - 30 = 70 and
        // 3100 - 3000 - 40 = 60.
        doc.host.metrics = TDVPrinterMetrics{254, 254, 30, 40, 2100, 3100, 2000, 3000};
        doc.host.left = c.l;
        doc.host.top = c.t;
        doc.host.right = c.r;
        doc.host.bottom = c.b;
        doc.host.fix = c.mode;
        doc.Format();
        TPrintableDVData& d = doc.Data();
        EXPECT_EQ(d.LeftOffs, c.left);
        EXPECT_EQ(d.TopOffs, c.top);
        EXPECT_EQ(d.RightOffs, c.right);
        EXPECT_EQ(d.BottomOffs, c.bottom);
        EXPECT_EQ(d.MirrorLeftOffs, c.mirror);
        // Uses the corrected offsets, so for the first case the width is 2000 - 170 - 130 = 1700.
        EXPECT_EQ(d.PrintAreaWidth, 2000 - c.left - c.right);
        EXPECT_EQ(d.PrintAreaHeight, 3000 - c.top - c.bottom);
        doc.Data().FinishFormatting();
    }
}

TEST(Margins, MirroredOnEvenPages) {
    for (bool mirror : {false, true}) {
        PrintDoc doc;
        doc.Para("texto");
        // No unprintable strips, so the 10 and 30 mm margins appear directly as 100 and 300
        // pixels.
        doc.host.metrics = TDVPrinterMetrics{254, 254, 0, 0, 2000, 3000, 2000, 3000};
        doc.host.left = 10;
        doc.host.right = 30;
        doc.host.mirror = mirror;
        doc.Paginate();
        EXPECT_EQ(doc.Data().GetPrintAreaLeft(1), 100);
        // Even pages take the right margin on the left. The result depends on the page number's
        // parity, so page 3 is back at 100.
        EXPECT_EQ(doc.Data().GetPrintAreaLeft(2), mirror ? 300 : 100);
        EXPECT_EQ(doc.Data().GetPrintAreaLeft(3), 100);
    }
}

TEST(Margins, WiderThanThePageStillEnds) {
    PrintDoc doc;
    for (int i = 0; i < 5; ++i) doc.Para(kLong);
    doc.host.metrics = TDVPrinterMetrics{96, 96, 0, 0, 300, 300, 300, 300};
    // 200 mm at 96 dpi is about 756 pixels a side on a 300 pixel page, so no print area is left.
    // Pagination must still move forward and place every line.
    doc.host.left = doc.host.right = doc.host.top = doc.host.bottom = 200;
    const int n = doc.Paginate();
    EXPECT_GE(n, 1);
    ExpectPagesCoverLines(doc.Data());
}

TEST(Pagination, PageNumbersOutsideThePagesAreRefused) {
    PrintDoc doc;
    doc.Para("texto");
    ASSERT_EQ(doc.Paginate(), 1);
    // Valid numbers run from 1 to the page count. An exception here would fail the test.
    doc.Data().CheckPageNo(1);
    // Zero, one past the last page, and a negative number.
    for (int bad : {0, 2, -1}) {
        try {
            doc.Data().CheckPageNo(bad);
            ADD_FAILURE() << bad;
        } catch (const EDocViewError& e) {
            EXPECT_STREQ(e.what(), "Invalid page number is specified for printing");
        }
    }
}

TEST(Pagination, SourceChangesMoveTheChangeCount) {
    PrintDoc doc;
    doc.Para("uno");
    const uint32_t before = doc.Source().GetChangeCount();
    doc.Paginate();
    // Paginating reads the source without counting as a change, so the count can be used to tell
    // whether existing pages are out of date.
    EXPECT_EQ(doc.Source().GetChangeCount(), before);
    doc.Source().Clear();
    const uint32_t cleared = doc.Source().GetChangeCount();
    EXPECT_NE(cleared, before);
    doc.Para("dos");
    EXPECT_NE(doc.Source().GetChangeCount(), cleared);
}

namespace {

// A source with a footnote reference on a line of its own, after fillers.
TDVFootnoteItemInfo* AddFootnote(PrintDoc& doc, const std::string& text) {
    auto note = std::make_unique<TDVFootnoteItemInfo>(&doc.Source(), 0, 0, false);
    note->ParaNo = 0;
    note->Document->AddTextItem(text, 0, {}, 0);
    // Taken before the move, as the source owns the item from then on. The pointer is good for as
    // long as the item stays in the source.
    TDVFootnoteItemInfo* raw = note.get();
    doc.Source().InsertItemAt(doc.Source().ItemListCount(), "", std::move(note));
    return raw;
}

}  // namespace

TEST(Footnotes, MoveWithTheirReference) {
    PrintDoc doc(96, 300, 5000);
    for (int i = 0; i < 3; ++i) doc.Para("linea " + std::to_string(i));
    TDVFootnoteItemInfo* note = AddFootnote(doc, "nota al pie");
    doc.Para("fin");
    doc.Format();
    auto f = std::make_unique<TDVFootnotePtblDVData>(doc.printView.get(), &doc.Data(), note);
    f->Width = 300;
    // Has to run before NoteHeight, which measures the laid-out note; the width matches the page
    // so the note wraps as it will when printed.
    f->FormatNote();
    const int32_t noteHeight = f->NoteHeight();
    ASSERT_GT(noteHeight, 0);
    doc.host.separator = 5;
    doc.host.footnotes.push_back(std::move(f));
    const int refLine = doc.LineOfItem(3);
    struct Row {
        const char* name;
        int height;
        int pageOfNote;
    };
    // Measured once on the tall layout. The rows change the page height alone, so the value holds
    // for both.
    const int refBottom = doc.Bottom(refLine);
    const Row rows[] = {
        {"room for the reference and its note", refBottom + noteHeight + 5, 1},
        {"room for the reference alone", refBottom + noteHeight + 4, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc.SetPage(300, row.height);
        doc.Paginate();
        ExpectPagesCoverLines(doc.Data());
        for (int p = 1; p <= doc.Data().Pages.Count(); ++p) {
            // A page without notes has a null list, not an empty one.
            const TDVFootnoteRefList* list = doc.Data().Pages.Page(p).FootnoteRefs.get();
            if (p == row.pageOfNote) {
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(list->Count(), 1);
                EXPECT_EQ(list->Items(0)->FootnoteItem, note);
                // Placed at the foot of the page.
                EXPECT_EQ(list->Items(0)->Top, row.height - noteHeight);
            } else {
                EXPECT_EQ(list, nullptr) << "page " << p;
            }
        }
        if (row.pageOfNote == 2) {
            // The reference line would fit on page 1 by itself, but a page must hold the line, the
            // 5 pixel separator and the note together. One pixel short, the line moves to page 2
            // and takes its note along.
            EXPECT_EQ(doc.Data().Pages.Page(2).StartDrawItemNo, refLine);
        }
    }
}
