// The states the painter hands to the style and to items: piece and item
// starts and ends, hover, focus, and the space shown at a wrap.
#include <string>
#include <vector>

#include "test_paint_support.h"

using namespace painttest;

namespace {

constexpr uint32_t kEdges = dvtsItemStart | dvtsItemEnd | dvtsDrawItemStart | dvtsDrawItemEnd;

TEST(PaintStates, StartsAndEndsOfItemsAndPieces) {
    Doc doc(40);  // five characters a line
    doc.Text("aaaa bbbb cccc");
    doc.Format();
    ASSERT_EQ(doc.Count(), 3);
    doc.Select(1, 2, 1, 4);  // "bb" inside the middle piece
    doc.Paint();
    std::vector<uint32_t> edges;
    for (const TextCall& t : doc.rec.texts) edges.push_back(t.state & kEdges);
    const std::vector<uint32_t> expected = {
        dvtsItemStart | dvtsDrawItemStart | dvtsDrawItemEnd,  // "aaaa"
        dvtsDrawItemStart | dvtsDrawItemEnd,                  // "bbbb", unselected
        0,                                                    // "bb", selected, neither start nor end
        dvtsDrawItemStart | dvtsDrawItemEnd | dvtsItemEnd,    // "cccc"
    };
    EXPECT_EQ(edges, expected);
}

TEST(PaintStates, EdgesOnlyWithTheTextEvent) {
    Doc doc(40, false);
    doc.Text("aaaa bbbb");
    doc.Format();
    std::vector<uint32_t> states;
    doc.style.OnApplyStyleColor = [&](TDVStyle&, platform::TCanvas&, int, uint32_t s, bool&) { states.push_back(s); };
    doc.Paint();
    ASSERT_EQ(states.size(), 2u);
    for (uint32_t s : states) EXPECT_EQ(s & kEdges, 0u);
}

TEST(PaintStates, HoverAndFocus) {
    Doc doc;
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.Text("plain");
    doc.Text("link", -1, link);
    TRecordingPicture* pic = doc.Picture();
    doc.Format();
    TCustomDVItemInfo* linkItem = doc.data->GetItem(1);
    ASSERT_GE(linkItem->JumpID, 0);

    struct Case {
        const char* name;
        bool hovered, focused;
    };
    for (const Case c : {Case{"idle", false, false}, Case{"hovered", true, false}, Case{"focused", false, true},
                         Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        doc.rec.Clear();
        pic->States.clear();
        doc.data->Focused = c.focused;
        doc.data->HoveredJump = c.hovered ? linkItem->JumpID : -1;
        if (c.hovered) doc.data->SetState(dvfsJumpHovered);
        else doc.data->ClearState(dvfsJumpHovered);
        doc.Paint();
        ASSERT_EQ(doc.rec.texts.size(), 2u);
        EXPECT_EQ(doc.rec.texts[0].state & dvtsHover, 0u);  // not a hyperlink
        EXPECT_EQ((doc.rec.texts[1].state & dvtsHover) != 0, c.hovered);
        for (const TextCall& t : doc.rec.texts) EXPECT_EQ((t.state & dvtsControlFocused) != 0, c.focused);
        ASSERT_EQ(pic->States.size(), 1u);
        EXPECT_EQ((pic->States[0] & dvidsControlFocused) != 0, c.focused);
        EXPECT_EQ(pic->States[0] & dvidsHover, 0u);  // a picture that is no hyperlink
    }
}

TEST(PaintStates, ItemStatesFromTheDocument) {
    Doc doc;
    doc.Text("x");
    TRecordingPicture* pic = doc.Picture();
    doc.Format();
    doc.data->Options = dvoShowSpecialCharacters;
    doc.data->StateFlags |= TCustomDVFormattedData::kStateSpecialDrawing;
    doc.data->CurrentItem = pic;
    platform::TBitmap bmp(100, 40);
    doc.data->PaintDrawLines(bmp.Canvas(), TRect(0, 0, 100, 40), 0, 0, true, false, false, false);
    ASSERT_EQ(pic->States.size(), 1u);
    const uint32_t s = pic->States[0];
    EXPECT_NE(s & dvidsCurrent, 0u);
    EXPECT_NE(s & dvidsPrinting, 0u);
    EXPECT_NE(s & dvidsShowSpecialCharacters, 0u);
    EXPECT_NE(s & TCustomDVFormattedData::kDrawStateCellFlagA, 0u);
    EXPECT_EQ(s & TCustomDVFormattedData::kDrawStateCellFlagB, 0u);
    EXPECT_EQ(s & TCustomDVFormattedData::kDrawStateRightToLeft, 0u);
}

// With special characters shown, a piece that ends where its line was
// wrapped at a space shows that space; other pieces do not get one.
TEST(PaintStates, SpaceShownAtAWrap) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        int width;
        bool selectFirstPiece;
        std::string firstText;
    };
    const Case cases[] = {
        {"wrapped at a space", {"aaaa bbbb"}, 40, false, "aaaa "},
        {"cut inside a word", {"aaaaaaaaaa"}, 40, false, "aaaaa"},
        {"item ends", {"ab", "cd"}, 200, false, "ab"},
        {"last selected piece", {"aaaa bbbb"}, 40, true, "aaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.width);
        doc.Text(c.items[0]);
        for (size_t k = 1; k < c.items.size(); ++k) doc.Text(c.items[k], -1);
        doc.data->Options = dvoShowSpecialCharacters;
        doc.Format();
        if (c.selectFirstPiece) doc.Select(0, 1, 0, doc.D(0).Length + 1);
        doc.Paint();
        ASSERT_FALSE(doc.rec.texts.empty());
        EXPECT_EQ(doc.rec.texts[0].text, c.firstText);
        EXPECT_NE(doc.rec.texts[0].state & dvtsSpecialCharacters, 0u);
    }
}

TEST(PaintStates, DrawingContextNamesTheItem) {
    Doc doc;
    doc.Text("one");
    doc.Text("two");
    doc.Format();
    doc.Paint();
    ASSERT_EQ(doc.rec.texts.size(), 2u);
    EXPECT_EQ(doc.rec.texts[0].itemNo, 0);
    EXPECT_EQ(doc.rec.texts[1].itemNo, 1);
    // Only while the events run.
    EXPECT_EQ(doc.style.DrawingItemNo, -1);
    EXPECT_EQ(doc.style.DrawingData, nullptr);
}

}  // namespace

namespace {

// With cell flag B a picture is drawn through a bitmap of its image; a
// picture whose size is too large for a buffer is painted directly.
TEST(PaintStates, CellFlagBDrawsPicturesThroughABitmap) {
    Doc doc(300, false);
    doc.Text("x");
    TRecordingPicture* small = doc.Picture(-1, 20, 12);
    TRecordingPicture* huge = doc.Picture(-1, 20, 12);
    huge->ImageWidth = 30000;  // claimed by the file
    huge->ImageHeight = 30000;
    doc.Format();
    platform::TBitmap bmp(300, 100);
    doc.data->PaintDrawLines(bmp.Canvas(), TRect(0, 0, 300, 100), 0, 0, false, true, false, false);
    EXPECT_TRUE(small->States.empty());
    ASSERT_EQ(huge->States.size(), 1u);
    EXPECT_NE(huge->States[0] & TCustomDVFormattedData::kDrawStateCellFlagB, 0u);
}

}  // namespace
