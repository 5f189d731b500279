// The repaint services of a formatted document: a hyperlink's pieces
// invalidated, the hovered hyperlink cleared, item hints.
#include <string>
#include <vector>

#include "test_paint_support.h"

using namespace painttest;

namespace {

// "plain " then a hyperlink that wraps into two pieces at 80 pixels.
struct LinkDoc : Doc {
    int jump = -1;
    LinkDoc() : Doc(80) {
        const int link = AddTextStyle();
        style.TextStyles().Items(link).Jump = true;
        Text("plain");
        Text("linked words", 0, link);
        Format();
        // Draw items exist only once Format has run. Item 1 is the hyperlink, item 0 being
        // "plain".
        jump = data->GetItem(1)->JumpID;
    }
};

TEST(PaintServices, InvalidateJumpRectGrowsEachPieceAndFollowsTheScroll) {
    LinkDoc doc;
    ASSERT_GE(doc.jump, 0);
    std::vector<TRect> expected;
    // Worked out before the scroll offsets are set: each piece's rectangle grows by 5 pixels on
    // every side, then moves by the scroll, 3 left and 20 up. A piece with Left 40 gives 40 - 5 -
    // 3 = 32.
    for (const auto& j : doc.data->Jumps)
        if (j->Id == doc.jump) expected.push_back(TRect(j->Left - 5 - 3, j->Top - 5 - 20, j->Left + j->Width + 5 - 3,
                                                         j->Top + j->Height + 5 - 20));
    ASSERT_EQ(expected.size(), 2u);  // the hyperlink wraps
    doc.data->HScrollOffset = 3;
    doc.data->VScrollOffset = 20;
    doc.data->InvalidateJumpRect(doc.jump);
    EXPECT_EQ(doc.data->Invalidated, expected);
    EXPECT_EQ(doc.data->WholeInvalidations, 0);
    // Two rectangles, yet a single update: it comes once per call, not once per piece.
    EXPECT_EQ(doc.data->Updates, 1);
}

TEST(PaintServices, InvalidateJumpRectWithFullRedrawOrWithoutWindow) {
    LinkDoc doc;
    doc.style.FullRedraw = true;
    doc.data->InvalidateJumpRect(doc.jump);
    EXPECT_TRUE(doc.data->Invalidated.empty());
    EXPECT_EQ(doc.data->WholeInvalidations, 1);
    EXPECT_EQ(doc.data->Updates, 1);

    // FullRedraw is still on and the counters still hold 1 from the call above, so unchanged
    // values mean this call did nothing at all.
    doc.data->HasWindow = false;
    doc.data->InvalidateJumpRect(doc.jump);
    EXPECT_EQ(doc.data->WholeInvalidations, 1);
    EXPECT_EQ(doc.data->Updates, 1);
}

TEST(PaintServices, RepaintHoveredJumpClearsTheHover) {
    LinkDoc doc;
    // The hover is two things, the id and the state flag, and both must be gone after the call.
    doc.data->HoveredJump = doc.jump;
    doc.data->SetState(dvfsJumpHovered);
    doc.data->RepaintHoveredJump();
    EXPECT_EQ(doc.data->HoveredJump, -1);
    EXPECT_FALSE(doc.data->HasState(dvfsJumpHovered));
    EXPECT_EQ(doc.data->Invalidated.size(), 2u);
    // Nothing hovered: nothing to repaint.
    doc.data->Invalidated.clear();
    // The call above left HoveredJump at -1, and the list was emptied, so a rectangle found now
    // could come only from this call.
    doc.data->RepaintHoveredJump();
    EXPECT_TRUE(doc.data->Invalidated.empty());
}

TEST(PaintServices, ItemHintOnlyWithTheOption) {
    LinkDoc doc;
    doc.data->GetItem(1)->Hint = "go there";
    // An index of pieces, not of items: piece 0 is "plain", and pieces 1 and 2 both belong to item
    // 1, which holds the hint.
    doc.data->DrawItemUnderMouse = 2;  // the hyperlink's second piece
    doc.data->ShowItemHint();
    EXPECT_TRUE(doc.data->Hints.empty());
    doc.data->Options = dvoShowItemHints;
    doc.data->ShowItemHint();
    EXPECT_EQ(doc.data->Hints, (std::vector<std::string>{"go there"}));
    doc.data->DrawItemUnderMouse = 99;  // stale: the hint is cleared
    doc.data->ShowItemHint();
    // The empty text is really passed on: had the call been skipped, the last entry would still be
    // "go there".
    EXPECT_EQ(doc.data->Hints.back(), "");
}

}  // namespace
