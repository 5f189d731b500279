// Which pieces the painter draws selected, and where a selected fragment goes.
#include <string>
#include <utility>
#include <vector>

#include "test_paint_support.h"

using namespace painttest;

namespace {

// "Hello", a picture and "World" on one line: pieces 0, 1 and 2.
struct SelDoc : Doc {
    TRecordingPicture* pic = nullptr;
    SelDoc() {
        Text("Hello");
        pic = Picture();
        Text("World", -1);
        Format();
    }
};

struct SelCase {
    const char* name;
    int sNo, sOffs, eNo, eOffs;
    // Selected fragments: text and the character (from 0) of its piece where it starts.
    std::vector<std::pair<std::string, int>> fragments;
    std::vector<int> fragmentPieces;
    bool pictureSelected;
};

TEST(PaintSelection, RuleTable) {
    const SelCase cases[] = {
        {"starts after the last character", 0, 6, 2, 3, {{"Wo", 0}}, {2}, true},
        {"ends before the first character", 0, 2, 2, 1, {{"ello", 1}}, {0}, true},
        {"picture at the end, end offset 0", 0, 1, 1, 0, {{"Hello", 0}}, {0}, false},
        {"picture at the end, end offset 1", 0, 1, 1, 1, {{"Hello", 0}}, {0}, true},
        {"picture at the start, start offset 1", 1, 1, 2, 6, {{"World", 0}}, {2}, false},
        {"picture at the start, start offset 0", 1, 0, 2, 2, {{"W", 0}}, {2}, true},
        {"inside one piece", 0, 2, 0, 4, {{"el", 1}}, {0}, false},
        {"empty inside one piece", 0, 3, 0, 3, {}, {}, false},
        {"ends given in reverse", 2, 3, 0, 2, {{"ello", 1}, {"Wo", 0}}, {0, 2}, true},
        {"stale: pieces past the end", 0, 4, 40, 99, {{"lo", 3}, {"World", 0}}, {0, 2}, true},
    };
    for (const SelCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelDoc doc;
        ASSERT_EQ(doc.Count(), 3);
        doc.Select(c.sNo, c.sOffs, c.eNo, c.eOffs);
        doc.Paint();
        const std::vector<TextCall> sel = doc.rec.Selected();
        ASSERT_EQ(sel.size(), c.fragments.size());
        for (size_t k = 0; k < sel.size(); ++k) {
            const TDVDrawLineInfo& d = doc.D(c.fragmentPieces[k]);
            EXPECT_EQ(sel[k].text, c.fragments[k].first);
            // Placed at the width of the characters before it, and as wide as its own.
            EXPECT_EQ(sel[k].rect.Left, d.Left + 8 * c.fragments[k].second);
            EXPECT_EQ(sel[k].rect.Right - sel[k].rect.Left, 8 * static_cast<int>(c.fragments[k].first.size()));
            EXPECT_EQ(sel[k].rect.Top, d.Top);
        }
        ASSERT_EQ(doc.pic->States.size(), 1u);
        EXPECT_EQ((doc.pic->States[0] & dvidsSelected) != 0, c.pictureSelected);
    }
}

TEST(PaintSelection, PartlySelectedPieceIsDrawnWholeFirst) {
    SelDoc doc;
    doc.Select(0, 2, 0, 4);
    doc.Paint();
    // "Hello" unselected, then "el" over it; the other pieces once each.
    ASSERT_EQ(doc.rec.texts.size(), 3u);
    EXPECT_EQ(doc.rec.texts[0].text, "Hello");
    EXPECT_EQ(doc.rec.texts[0].state & dvtsSelected, 0u);
    EXPECT_EQ(doc.rec.texts[1].text, "el");
    EXPECT_NE(doc.rec.texts[1].state & dvtsSelected, 0u);
    EXPECT_EQ(doc.rec.texts[2].text, "World");
}

TEST(PaintSelection, DataSelectedAsWholePaintsEverythingSelected) {
    SelDoc doc;
    doc.data->SetState(TCustomDVFormattedData::kSelectedAsWhole);
    doc.Paint();
    ASSERT_EQ(doc.rec.texts.size(), 2u);
    for (const TextCall& t : doc.rec.texts) EXPECT_NE(t.state & dvtsSelected, 0u) << t.text;
    ASSERT_EQ(doc.pic->States.size(), 1u);
    EXPECT_NE(doc.pic->States[0] & dvidsSelected, 0u);
}

TEST(PaintSelection, SelectedFragmentDrawnInSelectionColours) {
    SelDoc doc;
    doc.rec.drawDefault = true;
    doc.style.SelColor = 0x00FF00;
    doc.style.InactiveSelColor = 0x00FF00;
    doc.Select(0, 2, 0, 4);
    platform::TBitmap bmp(120, 30);
    doc.Paint(bmp);
    // The fragment's cell (characters 2 and 3) is filled, the rest of "Hello" is not.
    const int y = doc.D(0).Top + doc.D(0).Height - 2;  // below the letters, no descenders
    EXPECT_EQ(bmp.Canvas().Pixels(8, y), platform::TColor(0x00FF00));
    EXPECT_EQ(bmp.Canvas().Pixels(23, y), platform::TColor(0x00FF00));
    EXPECT_EQ(bmp.Canvas().Pixels(3, y), platform::clWhite);
    EXPECT_EQ(bmp.Canvas().Pixels(26, y), platform::clWhite);
}

}  // namespace

namespace {

// A justified piece carries its share of the line's slack before its leading
// space: its text, and a fragment selected in it, start after that share.
TEST(PaintSelection, JustifiedPieceStartsAfterItsExtraWidth) {
    Doc doc(100);
    int p;
    doc.AddPara(p).Alignment = TDVAlignment::dvaJustify;
    doc.Text("aa bb cc dd ee", p);
    doc.Format();
    int spaced = -1;
    for (int i = 0; i < doc.Count(); ++i)
        if (doc.D(i).ExtraWidth > 0) {
            spaced = i;
            break;
        }
    ASSERT_GE(spaced, 0);
    const TDVDrawLineInfo& d = doc.D(spaced);
    doc.Select(spaced, 3, spaced, 4);  // the second character after the space
    doc.Paint();
    const std::vector<TextCall> sel = doc.rec.Selected();
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].rect.Left, d.Left + d.ExtraWidth + 2 * 8);
    bool wholeSeen = false;
    for (const TextCall& t : doc.rec.texts)
        if (!(t.state & dvtsSelected) && t.itemNo == d.ItemNo && t.rect.Left == d.Left + d.ExtraWidth) wholeSeen = true;
    EXPECT_TRUE(wholeSeen);
}

}  // namespace
