// The jump list rebuilt from a layout: one area per draw item of a link,
// one number per link, the running number and the cursors.
#include "ItemsTestSupport.h"

using namespace itemstest;

namespace {

struct Area {
    int32_t left, top, width, height, id, drawItemNo;
    int16_t cursor;
    bool operator==(const Area&) const = default;
};

std::vector<Area> Areas(const TDVJumpList& list) {
    std::vector<Area> out;
    for (const auto& j : list) out.push_back({j->Left, j->Top, j->Width, j->Height, j->Id, j->DrawItemNo, j->Cursor});
    return out;
}

TEST(ItemsJumps, WrappedLinkGivesTwoAreasWithOneIndexAsTheLayoutBuiltThem) {
    Doc doc(80);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.style.TextStyles().Items(link).JumpCursor = 77;
    doc.Text("aaaa bbbb cccc", 0, link);
    doc.Format();
    const std::vector<Area> fromLayout = Areas(doc.data->Jumps);
    ASSERT_EQ(fromLayout.size(), 2u);

    int count = 0;
    doc.data->BuildJumpList(count);
    const std::vector<Area> rebuilt = Areas(doc.data->Jumps);
    EXPECT_EQ(rebuilt, fromLayout);
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[0].id, 0);
    EXPECT_EQ(rebuilt[1].id, 0);
    EXPECT_EQ(rebuilt[0].drawItemNo, 0);
    EXPECT_EQ(rebuilt[1].drawItemNo, 1);
    EXPECT_EQ(rebuilt[0].cursor, 77);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(doc.data->JumpCount, 1);
    EXPECT_EQ(doc.data->GetItem(0)->JumpID, 0);

    // Built again: the own list is replaced, not extended.
    count = 0;
    doc.data->BuildJumpList(count);
    EXPECT_EQ(Areas(doc.data->Jumps), fromLayout);
}

TEST(ItemsJumps, LinksAmongTextsAndItemsAreNumberedInOrder) {
    // text, link (wrapped), empty link, text, hot picture, holder whose cells add two
    // jumps, link: numbers 0, 1, then 2 and 3 inside the holder, then 4.
    Doc doc(80);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.style.JumpCursor = 55;
    doc.Text("plain");
    doc.Text("aaaa bbbb cccc", 0, link);
    doc.Text("", 0, link);  // an empty link: nothing to click, no number
    doc.Text("more");
    auto hot = std::make_unique<TDVHotGraphicItemInfo>(doc.data.get(), std::make_unique<platform::TBitmap>(16, 16), 0);
    doc.data->AddItem("", std::move(hot));
    ScriptedItem* holder = AddScripted(doc);
    holder->innerJumps = 2;
    doc.Text("tail", 0, link);
    doc.Format();
    const std::vector<Area> fromLayout = Areas(doc.data->Jumps);

    int count = 0;
    doc.data->BuildJumpList(count);
    const std::vector<Area> rebuilt = Areas(doc.data->Jumps);
    EXPECT_EQ(rebuilt, fromLayout);
    std::vector<int> ids;
    for (const Area& a : rebuilt) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 0, 1, 4}));
    EXPECT_EQ(rebuilt[2].cursor, 55);  // the item's own cursor: the sheet's
    EXPECT_EQ(count, 5);
    EXPECT_EQ(doc.data->GetItem(1)->JumpID, 0);
    EXPECT_EQ(doc.data->GetItem(2)->JumpID, -3);
    EXPECT_EQ(doc.data->GetItem(4)->JumpID, 1);
    EXPECT_EQ(doc.data->GetItem(6)->JumpID, 4);
}

TEST(ItemsJumps, IntoAnotherListFromARunningNumber) {
    // A nested document adds its areas to its holder's list after the
    // holder's own numbers; its own list stays as it is.
    Doc doc(80);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.Text("aaaa bbbb cccc", 0, link);
    doc.Text("x", 0, link);
    doc.Format();
    const size_t own = doc.data->Jumps.size();

    TDVJumpList outer;
    outer.push_back(std::make_unique<TDVJumpInfo>());
    int count = 7;
    doc.data->BuildJumpList(count, &outer);
    ASSERT_EQ(outer.size(), 4u);
    EXPECT_EQ(outer[1]->Id, 7);
    EXPECT_EQ(outer[2]->Id, 7);
    EXPECT_EQ(outer[3]->Id, 8);
    EXPECT_EQ(outer[3]->DVData, doc.data.get());
    EXPECT_EQ(count, 9);
    EXPECT_EQ(doc.data->Jumps.size(), own);
}

TEST(ItemsJumps, NothingLaidOutOrNoSheetGivesNoAreas) {
    Doc doc(80);
    const int link = doc.AddTextStyle();
    doc.style.TextStyles().Items(link).Jump = true;
    doc.Text("link", 0, link);
    int count = 3;
    doc.data->BuildJumpList(count);  // before the first layout
    EXPECT_TRUE(doc.data->Jumps.empty());
    EXPECT_EQ(count, 3);

    doc.Format();
    doc.data->Style = nullptr;
    count = 0;
    doc.data->BuildJumpList(count);
    EXPECT_TRUE(doc.data->Jumps.empty());
    EXPECT_EQ(count, 0);
}

}  // namespace
