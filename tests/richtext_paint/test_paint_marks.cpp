// Line-end marks, the visible range of a long document and word painters.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "test_paint_support.h"

using namespace painttest;

namespace {

bool SameRegion(platform::TBitmap& a, platform::TBitmap& b, const TRect& r) {
    for (int y = std::max(0, r.Top); y < std::min(a.Height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(a.Width(), r.Right); ++x)
            if (a.Canvas().Pixels(x, y) != b.Canvas().Pixels(x, y)) return false;
    return true;
}

bool HasInk(platform::TBitmap& a, const TRect& r) {
    for (int y = std::max(0, r.Top); y < std::min(a.Height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(a.Width(), r.Right); ++x)
            if (a.Canvas().Pixels(x, y) != platform::clWhite) return true;
    return false;
}

// The mark expected after a piece: the character in the piece's text size
// and the given font, its bottom on the piece's bottom.
void DrawExpectedMark(platform::TBitmap& bmp, const TDVDrawLineInfo& d, const std::string& font,
                      const std::u16string& mark) {
    platform::TCanvas& c = bmp.Canvas();
    c.Font().Name = font;
    c.Font().Charset = platform::DEFAULT_CHARSET;
    c.Font().SetSize(10);
    c.Font().Style = platform::TFontStyles();
    c.Font().Color = platform::clWindowText;
    c.Brush().Style = platform::TBrushStyle::bsClear;
    const platform::TSize s = c.TextExtent(mark);
    c.TextOut(d.Left + d.Width, d.Top + d.Height - s.cy, mark);
}

TEST(PaintMarks, LineEndMarks) {
    struct Case {
        const char* name;
        const char* font;
        bool lineBreak;  // the second item starts a new line inside the paragraph
    };
    for (const Case c : {Case{"paragraph end", "Courier New", false}, Case{"line break", "Courier New", true},
                         Case{"paragraph end in a Symbol style", "Symbol", false},
                         Case{"line break in a Wingdings style", "Wingdings", true}}) {
        SCOPED_TRACE(c.name);
        Doc doc(300, false);
        const int s = doc.AddTextStyle(c.font);
        doc.Text("abc", 0, s);
        doc.Text("de", -1, s);  // continues the line: no mark between the items
        doc.Text("fgh", 0, s);
        if (c.lineBreak) doc.data->GetItem(2)->SetLineBreakBefore(true);
        doc.Format();
        ASSERT_EQ(doc.Count(), 3);
        platform::TBitmap plain(300, 60), marked(300, 60), expected(300, 60);
        doc.Paint(plain);
        doc.Paint(expected);
        // The pilcrow in the text's font, unless that is a symbol font; the
        // return arrow of a line break in "Arial".
        const bool symbol = std::string(c.font) != "Courier New";
        const std::string paraFont = symbol ? "Arial" : c.font;
        if (c.lineBreak) DrawExpectedMark(expected, doc.D(1), "Arial", u"\u21B5");
        else DrawExpectedMark(expected, doc.D(1), paraFont, u"\u00B6");
        DrawExpectedMark(expected, doc.D(2), paraFont, u"\u00B6");
        // Without the special characters shown, no marks.
        EXPECT_FALSE(HasInk(plain, TRect(doc.D(1).Left + doc.D(1).Width, 0, 300, 60)));
        doc.data->Options = dvoShowSpecialCharacters;
        DVVisibleSpecialCharacters = dvscParagraph;  // no space marks in the texts
        doc.Paint(marked);
        DVVisibleSpecialCharacters = dvscSpace | dvscNBSP | dvscParagraph | dvscSoftHyphen;
        EXPECT_TRUE(SameRegion(marked, expected, TRect(0, 0, 300, 60)));
        // Nothing between the two items of the first line.
        EXPECT_TRUE(SameRegion(marked, plain,
                               TRect(0, 0, doc.D(1).Left + doc.D(1).Width, doc.D(1).Top + doc.D(1).Height)));
        if (symbol) {
            // The font of the symbol style was replaced for the mark.
            EXPECT_EQ(marked.Canvas().Font().Name, "Arial");
        }
    }
}

// Painting a 100-pixel clip in the middle of 10,000 paragraphs visits the
// lines meeting the clip and one line on either side, nothing else.
TEST(PaintMarks, VisibleRangeOfALongDocument) {
    Doc doc(300);
    doc.rec.drawDefault = false;
    for (int i = 0; i < 10000; ++i) doc.Text("Paragraph " + std::to_string(i));
    doc.Format();
    ASSERT_EQ(doc.Count(), 10000);
    const int y0 = doc.data->DocumentHeight / 2 + 7;
    platform::TBitmap bmp(300, 100);
    doc.Paint(bmp, y0);
    std::set<int> painted;
    for (const TextCall& t : doc.rec.texts) painted.insert(t.itemNo);
    std::set<int> meeting;
    for (int i = 0; i < doc.Count(); ++i) {
        const TDVDrawLineInfo& d = doc.D(i);
        if (d.Top < y0 + 100 && d.Top + d.Height > y0) meeting.insert(i);
    }
    ASSERT_FALSE(meeting.empty());
    // Every line meeting the clip, and at most one more on either side.
    for (int i : meeting) EXPECT_EQ(painted.count(i), 1u) << i;
    for (int i : painted) EXPECT_TRUE(i >= *meeting.begin() - 1 && i <= *meeting.rbegin() + 1) << i;
    EXPECT_EQ(doc.rec.texts.size(), painted.size());  // each once
}

TEST(PaintMarks, VisibleRangeStartsAtALineTop) {
    Doc doc(300);
    doc.rec.drawDefault = false;
    for (int i = 0; i < 100; ++i) doc.Text("Paragraph " + std::to_string(i));
    doc.Format();
    // A clip beginning exactly at a line's top and ending at another's.
    const int y0 = doc.D(50).Top, y1 = doc.D(53).Top;
    platform::TBitmap bmp(300, y1 - y0);
    doc.Paint(bmp, y0);
    std::set<int> painted;
    for (const TextCall& t : doc.rec.texts) painted.insert(t.itemNo);
    EXPECT_EQ(painted, (std::set<int>{49, 50, 51, 52, 53}));
}

class TRecordingPainter : public TDVWordPainter {
public:
    using TDVWordPainter::TDVWordPainter;
    std::vector<TRect> Rects;
    void Paint(platform::TCanvas&, const TRect& rect, const TDVStyle&, const TDVDrawLineInfo*) override {
        Rects.push_back(rect);
    }
};

TEST(PaintMarks, WordPainters) {
    struct Case {
        const char* name;
        int start, length;
        std::vector<TRect> rects;  // in pieces' coordinates: from each piece's left, over its height
    };
    // "aaaa bbbb" at 40 pixels: "aaaa" (characters 1..4) and "bbbb" (6..9).
    const Case cases[] = {
        {"part of a piece", 2, 2, {TRect(8, 0, 24, 15)}},
        {"over two pieces", 3, 6, {TRect(16, 0, 32, 15), TRect(0, 0, 24, 15)}},
        {"past the text", 8, 100, {TRect(16, 0, 32, 15)}},
        {"beyond the item", 40, 3, {}},
        {"empty", 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(40, false);
        doc.Text("aaaa bbbb");
        doc.Format();
        ASSERT_EQ(doc.Count(), 2);
        auto owned = std::make_unique<TRecordingPainter>(c.start, c.length);
        TRecordingPainter* painter = owned.get();
        doc.data->GetItem(0)->WordPainters = std::make_unique<TDVWordPainterList>();
        doc.data->GetItem(0)->WordPainters->Add(std::move(owned));
        doc.Paint(60, 60);
        ASSERT_EQ(painter->Rects.size(), c.rects.size());
        for (size_t k = 0; k < c.rects.size(); ++k) {
            const TDVDrawLineInfo& d = doc.D(c.rects.size() == 1 && c.start >= 6 ? 1 : static_cast<int>(k));
            EXPECT_EQ(painter->Rects[k], TRect(d.Left + c.rects[k].Left, d.Top, d.Left + c.rects[k].Right,
                                               d.Top + d.Height));
        }
    }
}

TEST(PaintMarks, MisspellingWaveDrawnUnderTheWord) {
    Doc doc(200, false);
    doc.style.LiveSpellingColor = 0x0000FF;
    doc.Text("a wrongg word");
    doc.Format();
    doc.data->GetItem(0)->WordPainters = std::make_unique<TDVWordPainterList>();
    doc.data->GetItem(0)->WordPainters->Add(std::make_unique<TDVWordMisspellPainter>(3, 6));
    platform::TBitmap bmp(200, 40);
    doc.Paint(bmp);
    int left = 1000, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (bmp.Canvas().Pixels(x, y) == platform::TColor(0x0000FF)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GE(left, 16);
    EXPECT_LE(right, 16 + 48);
    EXPECT_GT(right - left, 30);
}

}  // namespace
