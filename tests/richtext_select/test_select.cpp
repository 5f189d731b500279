// The selection operations of a laid-out document without a window: ranges
// and text selected with bad input, the bounds, the word under a point, the
// picture a selection names, where a search starts, paragraph tests, and
// deleting items under a selection. Text style 0 is a fixed-pitch font (8
// pixels a character), no margins.
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "LayoutTestSupport.h"

using namespace layouttest;

namespace {

using Bounds = std::tuple<int, int, int, int>;  // start item, offset, end item, offset

// Packs the four out-parameters of GetSelBounds into one tuple, so a single EXPECT_EQ compares
// both ends. With normalize false the ends come back in the order the selection was made; with
// true the earlier position comes first.
Bounds Sel(TCustomDVFormattedData& d, bool normalize = false) {
    int si = 0, so = 0, ei = 0, eo = 0;
    d.GetSelBounds(si, so, ei, eo, normalize);
    return {si, so, ei, eo};
}

// "Hello world" | a 40 x 20 picture | "tail" — three paragraphs.
struct ThreeItems : Doc {
    // At 400 pixels the 11 characters of "Hello world" take 88, so no text wraps and draw item
    // numbers equal item numbers. Text offsets count from 1 to one past the last character, 1 to
    // 12 and 1 to 5 here, while the picture has 0 before it and 1 after it. Passing false leaves
    // the document without a layout.
    explicit ThreeItems(bool format = true) : Doc(400) {
        Text("Hello world");
        data->AddPicture("pic", std::make_unique<platform::TBitmap>(40, 20), 0, 0);
        Text("tail");
        if (format) Format();
    }
};

}  // namespace

TEST(SelectRange, BadEndsAreClampedOrDeselectNeverHalfStored) {
    struct Case {
        const char* name;
        int si, so, ei, eo;
        Bounds expected;
    };
    // A negative item at either end deselects, while an item past the list becomes the last one,
    // 2. Offsets are then held to the item's range: 40 and 50 both become 12 in "Hello world", and
    // -5 becomes 1.
    const Case cases[] = {
        {"in range", 0, 2, 2, 3, {0, 2, 2, 3}},
        {"start item -1", -1, 0, 2, 3, {-1, 0, -1, 0}},
        {"end item -1", 0, 2, -1, 0, {-1, 0, -1, 0}},
        {"item beyond the list", 0, 2, 99, 1, {0, 2, 2, 1}},
        {"start item beyond", 7, 1, 7, 3, {2, 1, 2, 3}},
        {"text offset beyond its item", 0, 40, 0, 50, {0, 12, 0, 12}},
        {"offset before the start", 0, -5, 0, 0, {0, 1, 0, 1}},
        {"picture offset beyond", 1, 0, 1, 9, {1, 0, 1, 1}},
        {"backwards kept as given", 2, 4, 0, 3, {2, 4, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeItems doc;
        // Without this selection the cases that expect -1 would pass even if the rejected call
        // left the old state alone.
        doc.data->SelectRange(0, 1, 0, 3);  // a live selection first
        doc.data->SelectRange(c.si, c.so, c.ei, c.eo);
        EXPECT_EQ(Sel(*doc.data), c.expected);
        // The selection is kept as two draw items, and -1 means none, so one end may not be
        // negative while the other is set.
        const TDVDrawItemSelection s = doc.data->GetDrawItemSelectionBounds(false);
        EXPECT_EQ(s.StartNo < 0, s.EndNo < 0) << "half a selection stored";
    }
}

TEST(SelectRange, WithoutALayoutNothingIsStored) {
    ThreeItems doc(false);
    doc.data->SelectRange(0, 1, 2, 2);
    EXPECT_EQ(doc.data->FirstDrawItemNo, -1);
    EXPECT_EQ(doc.data->LastDrawItemNo, -1);
    EXPECT_FALSE(doc.data->HasSelection());
    // The second way to have nothing to select: this document is formatted but holds no items.
    Doc empty;
    empty.Format();
    empty.data->SelectRange(0, 0, 0, 1);
    EXPECT_EQ(Sel(*empty.data), (Bounds{-1, 0, -1, 0}));
}

TEST(SelectText, OffsetAndLengthAreClampedToTheItem) {
    struct Case {
        const char* name;
        int itemNo, offs;
        bool forward;
        int length;
        Bounds expected;
        // A collapsed range still has bounds, such as 0,12 to 0,12, but HasSelection must answer
        // false for it.
        bool selected;
    };
    // The offset is clamped before the length is counted from it: -4 becomes 1, and two characters
    // on gives 3. Backward puts the anchor at the far end, so offset 2 with length 3 reads 5 to 2.
    // A negative length counts as zero.
    const Case cases[] = {
        {"forward", 0, 2, true, 3, {0, 2, 0, 5}, true},
        {"backward", 0, 2, false, 3, {0, 5, 0, 2}, true},
        {"offset beyond", 0, 50, true, 3, {0, 12, 0, 12}, false},
        {"length beyond", 0, 9, true, 50, {0, 9, 0, 12}, true},
        {"negative length", 0, 3, true, -2, {0, 3, 0, 3}, false},
        {"negative offset", 0, -4, true, 2, {0, 1, 0, 3}, true},
        {"the picture", 1, 0, true, 1, {1, 0, 1, 1}, true},
        {"picture offset beyond", 1, 5, true, 1, {1, 1, 1, 1}, false},
        {"item beyond the list", 9, 1, true, 1, {-1, 0, -1, 0}, false},
        {"item -1", -1, 1, true, 1, {-1, 0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeItems doc;
        doc.data->SelectText(c.itemNo, c.offs, c.forward, c.length);
        EXPECT_EQ(Sel(*doc.data), c.expected);
        EXPECT_EQ(doc.data->HasSelection(), c.selected);
    }
}

TEST(SelectionBounds, NormalisedBoundsAndPositionTests) {
    ThreeItems doc;
    TCustomDVFormattedData& d = *doc.data;
    EXPECT_FALSE(d.IsPositionInSelection(0, 3, true)) << "no selection";
    d.SelectRange(2, 3, 0, 4);  // backwards: the anchor after the end
    EXPECT_EQ(Sel(d), (Bounds{2, 3, 0, 4}));
    EXPECT_EQ(Sel(d, true), (Bounds{0, 4, 2, 3}));
    int drawItemNo = -1, offs = -1;
    // The start reported here is the anchor, not the earlier position, so the backwards selection
    // gives item 2 at offset 3.
    d.GetSelectionStart(drawItemNo, offs);
    EXPECT_EQ(drawItemNo, 2);
    EXPECT_EQ(offs, 3);
    struct Case {
        int itemNo, offs;
        bool inclusive, expected;
    };
    // The selection runs from 0,4 to 2,3. The two end positions belong to it only when inclusive
    // is true; positions strictly between, such as 0,8 or the picture's 1,0, belong to it either
    // way.
    const Case cases[] = {
        {0, 3, true, false},  {0, 4, false, false}, {0, 4, true, true},  {0, 8, false, true},
        {1, 0, false, true},  {2, 3, false, false}, {2, 3, true, true},  {2, 4, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.IsPositionInSelection(c.itemNo, c.offs, c.inclusive), c.expected)
            << c.itemNo << "," << c.offs << " inclusive " << c.inclusive;
        // The same position expressed as a draw item and offset must get the same answer as the
        // item form.
        int dn = -1, dof = 0;
        d.ItemToDrawItem(c.itemNo, c.offs, dn, dof);
        EXPECT_EQ(d.IsDrawItemPosInSelection(dn, dof, c.inclusive), c.expected);
    }
    // A collapsed selection holds no position.
    d.SelectRange(0, 4, 0, 4);
    // Even the inclusive test, which would accept either end of a real range, must refuse the one
    // point of a collapsed one. The next check asks about a draw item number past the layout.
    EXPECT_FALSE(d.IsPositionInSelection(0, 4, true));
    EXPECT_FALSE(d.IsDrawItemPosInSelection(99, 1, true));
}

TEST(SelectedImage, ThePictureAloneOrWithTheEdgesOfItsNeighbours) {
    struct Case {
        const char* name;
        int si, so, ei, eo;
        bool picture;
    };
    // "see " | picture | " here", one paragraph.
    const Case cases[] = {
        {"the picture", 1, 0, 1, 1, true},
        {"the picture backwards", 1, 1, 1, 0, true},
        {"end of the text before to start of the text after", 0, 5, 2, 1, true},
        {"the same, backwards", 2, 1, 0, 5, true},
        {"end of the text before to the picture's end", 0, 5, 1, 1, true},
        {"the picture and one character after", 1, 0, 2, 2, false},
        {"one character before and the picture", 0, 4, 1, 1, false},
        {"half the picture", 1, 0, 1, 0, false},
        {"text only", 0, 1, 0, 5, false},
        {"everything", 0, 1, 2, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(400);
        doc.Text("see ");
        auto bitmap = std::make_unique<platform::TBitmap>(30, 10);
        // The raw pointer is taken before the bitmap is moved into the document, because the check
        // below is on identity: the very object handed over must come back.
        const platform::TGraphic* picture = bitmap.get();
        doc.data->AddPicture("pic", std::move(bitmap), -1, 0);
        doc.data->AddTextItem(" here", 0, TDVTag{}, -1);
        doc.Format();
        // "see " ends at offset 5 and " here" starts at 1, so a range from 0,5 to 2,1 covers no
        // character besides the picture. Starting at 0,4 or ending at 2,2 takes in one character,
        // and then no picture is named.
        doc.data->SelectRange(c.si, c.so, c.ei, c.eo);
        EXPECT_EQ(doc.data->GetSelectedImage(), c.picture ? picture : nullptr);
    }
}

TEST(WordAtPoint, WordsDelimitersPicturesAndEmptyText) {
    // "Hello, big world" | an empty text | a picture: three paragraphs.
    Doc doc(400);
    doc.Text("Hello, big world");
    doc.Text("");
    doc.data->AddPicture("pic", std::make_unique<platform::TBitmap>(40, 20), 0, 0);
    doc.Format();
    ASSERT_EQ(doc.Count(), 3);
    // An empty piece has no width to point at; a justified or indented line
    // can give it some, and then it answers like any other text.
    ASSERT_EQ(doc.D(1).Length, 0);
    // Sixteen pixels are given by hand after the format, so that the point at x 1 falls inside the
    // empty piece. A later Format would lay the piece out again.
    doc.D(1).Width = 16;
    const int y0 = doc.D(0).Top + 2, y1 = doc.D(1).Top + 2, y2 = doc.D(2).Top + 2;
    struct Case {
        const char* name;
        int x, y;
        bool found;
        std::string word;
        int itemNo, offs, styleNo;
    };
    // The expected offset is where the word starts, not the character hit: x 68 lies on the "i" of
    // "big", offset 9, and the answer is 8. On the comma the word is empty and the offset is the
    // comma's own, 6. At x 300 the point is past the 128 pixels of text.
    const Case cases[] = {
        {"inside a word", 8 * 8 + 4, y0, true, "big", 0, 8, 0},
        {"the first character", 1, y0, true, "Hello", 0, 1, 0},
        {"on a delimiter", 5 * 8 + 4, y0, true, "", 0, 6, 0},
        {"the last character", 15 * 8 + 4, y0, true, "world", 0, 12, 0},
        {"empty text", 1, y1, true, "", 1, 1, 0},
        {"a picture: its text", doc.D(2).Left + 5, y2, true, "pic", 2, 0, dvsPicture},
        {"beside the text", 300, y0, false, "", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomDVFormattedData::TDVWordAtPoint w;
        EXPECT_EQ(doc.data->FindWordAtPoint(c.x, c.y, w), c.found);
        // When nothing is found, the contents of the result are not part of what is tested.
        if (!c.found) continue;
        EXPECT_EQ(w.Word, c.word);
        EXPECT_EQ(w.ItemNo, c.itemNo);
        EXPECT_EQ(w.Offs, c.offs);
        EXPECT_EQ(w.StyleNo, c.styleNo);
        EXPECT_EQ(w.Data, doc.data.get());
    }
}

TEST(SearchStart, BothDirectionsWithAndWithoutSelection) {
    struct Case {
        const char* name;
        bool select, down, fromStart;
        int itemNo, offs;
    };
    // The selection is made backwards, from 2,3 to 0,4, so the last two cases show that the search
    // goes by document order: down starts at the later end, up at the earlier. Searching up from
    // the document's end gives 2,5, one past "tail".
    const Case cases[] = {
        {"from the start, down", true, true, true, 0, 1},
        {"from the start, up", true, false, true, 2, 5},
        {"no selection, down: the first item shown", false, true, false, 0, 1},
        {"no selection, up: the last item shown", false, false, false, 2, 5},
        {"selection, down: its end", true, true, false, 2, 3},
        {"selection, up: its start", true, false, false, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeItems doc;
        if (c.select) doc.data->SelectRange(2, 3, 0, 4);
        // No case expects -9, so a result that was not written shows up as a failure.
        int itemNo = -9, offs = -9;
        doc.data->GetSearchStart(c.down, c.fromStart, itemNo, offs);
        EXPECT_EQ(itemNo, c.itemNo);
        EXPECT_EQ(offs, c.offs);
    }
    Doc empty;
    empty.Format();
    for (bool down : {true, false})
        for (bool fromStart : {true, false}) {
            // Starting from 0 means that the -1 expected below has to be written by the call.
            int itemNo = 0, offs = 0;
            empty.data->GetSearchStart(down, fromStart, itemNo, offs);
            EXPECT_EQ(itemNo, -1) << down << fromStart;
        }
}

TEST(SelectionParagraphs, StartsWrapsSpansAndWholeParagraphs) {
    // 80 pixels: ten characters a line; the first paragraph wraps.
    Doc doc(80);
    doc.Text("aaaa bbbb cccc dddd");
    doc.Text("eeee");
    doc.data->AddTextItem("ffff", 0, TDVTag{}, -1);
    doc.Format();
    TCustomDVFormattedData& d = *doc.data;
    // The first text breaks after "aaaa bbbb ", giving draw items 0 and 1; "eeee" is 2, and
    // "ffff", added with -1, continues its paragraph as 3.
    ASSERT_EQ(doc.Count(), 4);
    EXPECT_TRUE(d.DrawItemStartsParagraph(0));
    EXPECT_FALSE(d.DrawItemStartsParagraph(1));
    EXPECT_TRUE(d.DrawItemStartsParagraph(2));
    EXPECT_FALSE(d.DrawItemStartsParagraph(3));
    EXPECT_FALSE(d.DrawItemStartsParagraph(9));
    // Draw item 0 ends where its paragraph goes on to another line; 1 and 3 end their paragraphs.
    EXPECT_TRUE(d.IsWrappedLineEnd(0));
    EXPECT_FALSE(d.IsWrappedLineEnd(1));
    EXPECT_FALSE(d.IsWrappedLineEnd(3));
    EXPECT_EQ(d.GetDrawItemStyle(2), 0);
    EXPECT_EQ(d.GetDrawItemStyle(-1), -1);
    // Offset 12 lies on the second line, which starts at 11, so this range crosses a line break
    // but stays within one paragraph.
    d.SelectRange(0, 3, 0, 12);
    EXPECT_FALSE(d.SelectionSpansParagraphs());
    d.SelectRange(0, 3, 1, 2);
    EXPECT_TRUE(d.SelectionSpansParagraphs());
    // Whole paragraphs, the direction kept.
    d.SelectRange(2, 2, 0, 12);
    EXPECT_TRUE(d.ExtendSelectionToParagraphs());
    // The anchor moves to the end of its paragraph, offset 5 after "ffff", and the other end to
    // the start of the first paragraph. The second call finds whole paragraphs already selected
    // and returns false.
    EXPECT_EQ(Sel(d), (Bounds{2, 5, 0, 1}));
    EXPECT_FALSE(d.ExtendSelectionToParagraphs());
}

TEST(SelectionDeleteItems, DeletingItemsDropsTheSelectionFirst) {
    ThreeItems doc;
    doc.data->SelectRange(0, 2, 2, 3);
    ASSERT_TRUE(doc.data->HasSelection());
    // There is no reformat after this, so the checks see what DeleteItems itself leaves behind.
    doc.data->DeleteItems(1, 1);
    EXPECT_FALSE(doc.data->HasSelection());
    EXPECT_EQ(doc.data->FirstDrawItemNo, -1);
    EXPECT_EQ(doc.data->ItemListCount(), 2);
}

// The handlers meet any coordinates the window system delivers (a grab
// reports points far outside the window): the selection stays inside the
// document whatever the points.
TEST(SelectionMouse, FarAndExtremePointsKeepTheSelectionInsideTheDocument) {
    // The extremes matter because of the scroll offsets set below: INT32_MAX plus 3 does not fit
    // in 32 bits. The values between them fall before, inside and past the 400 pixel area.
    const int far[] = {INT32_MIN, -1000000, -1, 0, 7, 45, 399, 100000, INT32_MAX};
    ThreeItems doc;
    TDVCanvasFormattedData& d = *doc.data;
    d.Options = dvoAllowSelection | dvoDblClickSelectsWord | dvoRClickDeselects;
    d.HScrollOffset = 3;
    d.VScrollOffset = 2;
    // An ASSERT that fails here leaves the lambda, not the test, so the remaining points are still
    // tried. Having no selection is a valid outcome. The draw item numbers are checked against the
    // count first, since the offset limits are then asked for by those numbers.
    auto check = [&](const char* what, int x, int y) {
        const TDVDrawItemSelection s = d.GetDrawItemSelectionBounds(false);
        const int n = d.DrawLines.Count();
        ASSERT_EQ(s.StartNo < 0, s.EndNo < 0) << what << " " << x << "," << y;
        if (s.StartNo < 0) return;
        ASSERT_LT(s.StartNo, n);
        ASSERT_LT(s.EndNo, n);
        EXPECT_GE(s.StartOffs, d.DrawItemStartOffset(s.StartNo)) << what << " " << x << "," << y;
        EXPECT_LE(s.StartOffs, d.DrawItemEndOffset(s.StartNo)) << what << " " << x << "," << y;
        EXPECT_GE(s.EndOffs, d.DrawItemStartOffset(s.EndNo)) << what << " " << x << "," << y;
        EXPECT_LE(s.EndOffs, d.DrawItemEndOffset(s.EndNo)) << what << " " << x << "," << y;
    };
    // One document serves all the rounds, so each press meets whatever selection the round before
    // left.
    for (TDVSelectionMode mode : {TDVSelectionMode::dvsmChar, TDVSelectionMode::dvsmWord, TDVSelectionMode::dvsmParagraph})
        for (int x : far)
            for (int y : far) {
                doc.style.SelectionMode = mode;
                d.SelectionMouseDown(platform::TMouseButton::mbLeft, platform::ssLeft, x, y);
                check("down", x, y);
                // Swapping x and y makes the drag end at another point than the press, except
                // where the two are equal.
                d.SelectionMouseMove(platform::ssLeft, y, x);
                check("move", y, x);
                d.SelectionMouseUp(platform::TMouseButton::mbLeft, 0, x, y);
                check("up", x, y);
                d.DblClickAt(x, y);
                check("double click", x, y);
                // With dvoRClickDeselects set, a right click may clear the selection, which check
                // accepts.
                d.SelectionMouseUp(platform::TMouseButton::mbRight, 0, y, x);
                check("right", y, x);
            }
}
