// Positions of items in the layout and the item that captured the mouse,
// also when the layout the items remember is gone.
#include "ItemsTestSupport.h"

using namespace itemstest;

namespace {

// Three paragraphs at 80 px (10 characters a line): "aaaa bbbb cccc" takes
// two lines, so the picture item 2 starts the fourth line.
struct PosDoc : Doc {
    ScriptedItem* picture = nullptr;
    PosDoc() : Doc(80) {
        Text("first");
        Text("aaaa bbbb cccc");
        picture = AddScripted(*this);
        Format();
    }
};

TEST(ItemsPositions, ItemsAreFoundAtTheirFirstDrawItem) {
    PosDoc doc;
    int left = -1, top = -1;
    ASSERT_TRUE(doc.data->ItemDocumentPosition(1, left, top));
    EXPECT_EQ(left, doc.D(1).Left);
    EXPECT_EQ(top, doc.D(1).Top);
    ASSERT_TRUE(doc.data->ItemDocumentPosition(2, left, top));
    const int pic = doc.data->ItemToFirstDrawItem(2);
    ASSERT_EQ(pic, 3);
    EXPECT_EQ(top, doc.D(pic).Top);

    int x = 100, y = top + 5;
    ASSERT_TRUE(doc.data->ToItemCoords(2, x, y));
    EXPECT_EQ(x, 100 - doc.D(pic).Left);
    EXPECT_EQ(y, 5);
}

TEST(ItemsPositions, CapturedItemIsFollowedThroughANewLayout) {
    PosDoc doc;
    int left = -1, top = -1;
    ASSERT_TRUE(doc.data->SetCapturedItem(doc.picture, left, top));
    EXPECT_EQ(doc.data->CapturedItem, doc.picture);
    EXPECT_EQ(doc.data->DrawItemUnderMouse, 3);
    EXPECT_EQ(top, doc.D(3).Top);

    // Wider: the long paragraph takes one line, the picture moves up a draw
    // item; the cached number no longer names it and is looked up again.
    doc.data->AreaWidth = 400;
    doc.Format();
    doc.data->CapturedItem = doc.picture;  // captured again with the old cache
    EXPECT_EQ(doc.data->CapturedItemDrawItem(), 2);
    ASSERT_TRUE(doc.data->SetCapturedItem(doc.picture, left, top));
    EXPECT_EQ(top, doc.D(2).Top);
    EXPECT_EQ(doc.data->DrawItemUnderMouse, 2);

    // Another item's release leaves the capture; the item's own ends it.
    doc.data->ReleaseCapturedItem(doc.data->GetItem(0));
    EXPECT_EQ(doc.data->CapturedItem, doc.picture);
    doc.data->ReleaseCapturedItem(doc.picture);
    EXPECT_EQ(doc.data->CapturedItem, nullptr);
    EXPECT_EQ(doc.data->CapturedItemDrawItem(), -1);
}

TEST(ItemsPositions, FreeingTheCapturedItemForgetsIt) {
    PosDoc doc;
    int left = 0, top = 0;
    ASSERT_TRUE(doc.data->SetCapturedItem(doc.picture, left, top));
    doc.data->ChosenItem = doc.picture;
    doc.data->DeleteItems(2, 1);
    EXPECT_EQ(doc.data->CapturedItem, nullptr);
    EXPECT_EQ(doc.data->ChosenItem, nullptr);
    EXPECT_EQ(doc.data->CapturedItemDrawItem(), -1);
}

// Whatever the items remember of an earlier layout, no draw item is read
// that is not theirs: each case answers "no draw item".
TEST(ItemsPositions, NoDrawItemWithoutACurrentLayout) {
    struct Case {
        const char* name;
        void (*prepare)(PosDoc&);
        int itemNo;
    };
    const Case cases[] = {
        {"draw lines cleared", [](PosDoc& d) { d.data->ClearDrawLines(); }, 2},
        {"cleared and refilled, before the first layout",
         [](PosDoc& d) {
             d.data->Clear();
             d.Text("first");
             d.Text("aaaa bbbb cccc");
             d.picture = AddScripted(d);
         },
         2},
        {"cleared", [](PosDoc& d) { d.data->Clear(); }, 2},
        {"items removed before the layout follows",
         [](PosDoc& d) { d.data->DeleteItems(0, 2); },  // the picture, now item 0, remembers draw item 3
         0},
        {"item number outside the list", [](PosDoc&) {}, 9},
        {"negative item number", [](PosDoc&) {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosDoc doc;
        c.prepare(doc);
        EXPECT_EQ(doc.data->ItemToFirstDrawItem(c.itemNo), -1);
        int left = 11, top = 12;
        EXPECT_FALSE(doc.data->ItemDocumentPosition(c.itemNo, left, top));
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
        int x = 30, y = 40;
        EXPECT_FALSE(doc.data->ToItemCoords(c.itemNo, x, y));
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 40);
        if (c.itemNo >= 0 && c.itemNo < doc.data->ItemListCount()) {
            TCustomDVItemInfo* item = doc.data->GetItem(c.itemNo);
            const int under = doc.data->DrawItemUnderMouse;
            EXPECT_FALSE(doc.data->SetCapturedItem(item, left, top));
            EXPECT_EQ(doc.data->CapturedItem, nullptr);
            EXPECT_EQ(doc.data->DrawItemUnderMouse, under);
        }
    }
}

TEST(ItemsPositions, AnItemOfAnotherDocumentIsNotCaptured) {
    PosDoc doc;
    PosDoc other;
    int left = 0, top = 0;
    EXPECT_FALSE(doc.data->SetCapturedItem(other.picture, left, top));
    EXPECT_EQ(doc.data->CapturedItem, nullptr);
    EXPECT_FALSE(doc.data->SetCapturedItem(nullptr, left, top));
}

}  // namespace
