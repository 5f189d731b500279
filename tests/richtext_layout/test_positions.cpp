// Item and draw-item coordinates, points, lines and minimal widths.
#include <memory>

#include "LayoutTestSupport.h"
#include "richtext/model/DVMarker.h"

using namespace layouttest;

namespace {

// Checks how a formatted document maps item offsets, draw-item offsets, points and lines onto one
// another, and how it works out minimal widths. The fixture wraps one 14-character text at 80
// pixels. The expected numbers fit characters 8 pixels wide, so the ten characters "aaaa bbbb " go
// to draw item 0 and "cccc" to draw item 1. Offsets count from 1 and name the gap before a
// character. The position tests format their document before they ask it anything, since the draw
// items come from that step.
struct Wrapped : ::testing::Test {
    Doc doc{80};
    void SetUp() override {
        doc.Text("aaaa bbbb cccc");
        doc.Format();
        ASSERT_EQ(doc.Count(), 2);
    }
};

TEST_F(Wrapped, ItemOffsetsToDrawItemsAndBack) {
    // Item offset 11 is both the end of the first piece and the start of the second. The start is
    // expected, so 11 gives draw item 1, offset 1, and 15 gives 15 - 10 = 5.
    struct Case {
        int itemOffs, drawItemNo, drawItemOffs;
    } cases[] = {{1, 0, 1}, {10, 0, 10}, {11, 1, 1}, {15, 1, 5}};
    for (const Case& c : cases) {
        // -2 is neither a valid result nor the -1 used for failure, so an output left unwritten
        // shows up.
        int d = -2, o = -2;
        doc.data->ItemToDrawItem(0, c.itemOffs, d, o);
        EXPECT_EQ(d, c.drawItemNo) << c.itemOffs;
        EXPECT_EQ(o, c.drawItemOffs) << c.itemOffs;
        int item = -2, offs = -2;
        doc.data->DrawItemToItem(c.drawItemNo, c.drawItemOffs, item, offs);
        EXPECT_EQ(item, 0);
        EXPECT_EQ(offs, c.itemOffs);
    }
}

TEST_F(Wrapped, ItemPositionsOutsideTheLayout) {
    int d = 0, o = 0;
    doc.data->ItemToDrawItem(5, 1, d, o);  // no such item
    EXPECT_EQ(d, -1);
    doc.data->ItemToDrawItem(-1, 1, d, o);
    EXPECT_EQ(d, -1);
    doc.data->ItemToDrawItem(0, 99, d, o);  // clamped to the item's end
    EXPECT_EQ(d, 1);
    EXPECT_EQ(o, 5);
    doc.data->ItemToDrawItem(0, -4, d, o);  // and to its start
    EXPECT_EQ(d, 0);
    EXPECT_EQ(o, 1);
    // Only two draw items exist, so 7 must be refused. The change stays in the item, which is why
    // the ItemToDrawItem calls that expect a real answer come before it.
    doc.data->GetItem(0)->DrawItemNo = 7;  // a stale record
    doc.data->ItemToDrawItem(0, 1, d, o);
    EXPECT_EQ(d, -1);
    int item = 0, offs = 0;
    for (int bad : {-1, -5, 2, 100}) {
        doc.data->DrawItemToItem(bad, 1, item, offs);
        EXPECT_EQ(item, -1) << bad;
    }
}

TEST_F(Wrapped, PointsOnAndBesideLines) {
    struct Case {
        int x, y, drawItemNo, offs;
    } cases[] = {
        {-5, 20, 1, 1},   // left of line 2: its start
        {200, 5, 0, 10},  // right of line 1: its end
        {27, 5, 0, 4},    // nearest boundary
        {29, 5, 0, 5},
    };
    for (const Case& c : cases) {
        int d = -2, o = -2;
        doc.data->FindDrawItemAtPoint(c.x, c.y, false, d, o);
        EXPECT_EQ(d, c.drawItemNo) << c.x << "," << c.y;
        EXPECT_EQ(o, c.offs) << c.x << "," << c.y;
    }
    int d = 0, o = 0;
    // The same point gave draw item 0 in the table above; with true, a point beside the text finds
    // nothing.
    doc.data->FindDrawItemAtPoint(200, 5, true, d, o);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(doc.data->FindDrawItemAtPointStrict(3, 17), 1);
    EXPECT_EQ(doc.data->FindDrawItemAtPointStrict(79, 17), -1);
}

TEST_F(Wrapped, LineRangeAndSelectionRoundTrip) {
    int first = -1, last = -1;
    doc.data->GetLineDrawItemRange(1, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    // Stored backwards, from 12 to 3. The raw bounds keep that order, and 12 becomes offset 12 -
    // 10 = 2 of draw item 1; passing true puts the smaller position first.
    doc.data->StoreSelectionBounds(0, 12, 0, 3);
    const TDVDrawItemSelection raw = doc.data->GetDrawItemSelectionBounds(false);
    EXPECT_EQ(raw.StartNo, 1);
    EXPECT_EQ(raw.StartOffs, 2);
    const TDVDrawItemSelection norm = doc.data->GetDrawItemSelectionBounds(true);
    EXPECT_EQ(norm.StartNo, 0);
    EXPECT_EQ(norm.StartOffs, 3);
    const TDVSelectionRange r = doc.data->ReadSelectionRange(true);
    EXPECT_EQ(r.StartOffs, 3);
    EXPECT_EQ(r.EndOffs, 12);
}

TEST(Positions, PointOnAListMarkerGoesToTheTextStart) {
    Doc doc(200);
    TDVListLevel& level = doc.style.ListStyles().Add().Levels.Add();
    level.LeftIndent = 30;
    level.MarkerIndent = 0;
    auto marker = std::make_unique<TDVMarkerItemInfo>(doc.data.get(), 0, 0, 1, false);
    doc.data->AddItem("", std::move(marker));
    doc.Text("abc", -1);
    doc.Format();
    ASSERT_EQ(doc.Count(), 2);
    int d = -1, o = -1;
    doc.data->FindDrawItemAtPoint(doc.D(0).Left + 1, 5, false, d, o);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(o, 1);
}

TEST(Positions, FindDrawItemAtY) {
    Doc doc(80);
    doc.Text("aaaa bbbb cccc dddd eeee");
    doc.Format();
    ASSERT_EQ(doc.Count(), 3);  // tops 0, 15, 30
    EXPECT_EQ(doc.data->FindDrawItemAtY(-3, 0), 0);
    EXPECT_EQ(doc.data->FindDrawItemAtY(31, 1), 1);  // the line above the one found
    EXPECT_EQ(doc.data->FindDrawItemAtY(100, 3), 2);
    EXPECT_EQ(doc.data->FindDrawItemAtY(16, 0), 2);  // the first piece whose top is at least y
    Doc one(80);
    one.Text("a");
    one.Format();
    EXPECT_EQ(one.data->FindDrawItemAtY(50, 1), 0);
    EXPECT_EQ(one.data->GetFirstVisibleItemNo(), 0);
    EXPECT_EQ(one.data->GetLastVisibleItemNo(), 0);
}

TEST(Positions, MinimalWidths) {
    Doc doc(400);
    int wrapP, noWrapP;
    TParaInfo& wrap = doc.AddPara(wrapP);
    wrap.LeftIndent = 10;
    wrap.RightIndent = 5;
    wrap.FirstIndent = 3;
    TParaInfo& noWrap = doc.AddPara(noWrapP);
    noWrap.LeftIndent = 10;
    noWrap.RightIndent = 5;
    noWrap.FirstIndent = 3;
    noWrap.Options = dvpaoNoWrap;
    doc.Text("aaaa bbbb", wrapP);
    doc.Text("abcd", noWrapP);
    doc.Text("ef", -1);
    EXPECT_EQ(doc.data->GetParaMinWidth(0), 20 + 18);      // a text item's own minimum and the indents
    // Item 2 is only "ef", yet the answer covers the whole paragraph it continues: six characters
    // at 8 pixels make 48.
    EXPECT_EQ(doc.data->GetParaMinWidth(2), 48 + 18);      // all of it on one line
    // The widest paragraph decides, here the larger of 38 and 66.
    EXPECT_EQ(doc.data->GetItemsMinWidth(0, 2), 48 + 18);
    EXPECT_EQ(doc.data->GetItemRangeMinWidth(2, 1), 0);
}

}  // namespace
