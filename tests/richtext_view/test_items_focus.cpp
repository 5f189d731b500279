// The search for the next item that takes the keyboard focus, and the
// inner focus of items.
#include "ItemsTestSupport.h"

using namespace itemstest;

namespace {

// text, link, text, link, text
struct LinkDoc : Doc {
    LinkDoc() : Doc(400) {
        const int link = AddTextStyle();
        style.TextStyles().Items(link).Jump = true;
        Text("a");
        Text("link one", 0, link);
        Text("b");
        Text("link two", 0, link);
        Text("c");
    }
};

TEST(ItemsFocus, FindFocusableItemTable) {
    struct Case {
        int start;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {-1, true, 1},  {0, true, 1},   {1, true, 3},   {2, true, 3},  {3, true, -1}, {4, true, -1},
        {-1, false, 3}, {4, false, 3},  {3, false, 1},  {2, false, 1}, {1, false, -1}, {0, false, -1},
        // A start outside -1..count-1 counts as no start (count itself too:
        // going backwards it must not be read as an item).
        {5, false, 3},  {5, true, 1},   {99, true, 1},  {-7, false, 3},
    };
    LinkDoc doc;
    for (const Case& c : cases) {
        TCustomDVFormattedData* data = nullptr;
        EXPECT_EQ(doc.data->FindFocusableItem(c.start, c.forward, data), c.expected)
            << "start " << c.start << (c.forward ? " forward" : " backward");
        EXPECT_EQ(data, c.expected >= 0 ? doc.data.get() : nullptr);
    }
}

TEST(ItemsFocus, NothingToFocus) {
    Doc doc(400);
    TCustomDVFormattedData* data = nullptr;
    for (bool forward : {true, false}) {
        EXPECT_EQ(doc.data->FindFocusableItem(-1, forward, data), -1);  // empty document
        EXPECT_EQ(doc.data->FindFocusableItem(0, forward, data), -1);
    }
    doc.Text("a");
    doc.Text("b");
    for (int start : {-1, 0, 1, 2})
        for (bool forward : {true, false}) EXPECT_EQ(doc.data->FindFocusableItem(start, forward, data), -1);
    EXPECT_EQ(data, nullptr);
}

TEST(ItemsFocus, OutOfRangeFocusedItemIsDropped) {
    LinkDoc doc;
    doc.data->FocusedItemNo = 12;
    TCustomDVFormattedData* data = nullptr;
    doc.data->FindFocusableItem(-1, true, data);
    EXPECT_EQ(doc.data->FocusedItemNo, -1);
    doc.data->FocusedItemNo = 3;
    doc.data->FindFocusableItem(-1, true, data);
    EXPECT_EQ(doc.data->FocusedItemNo, 3);
}

TEST(ItemsFocus, ItemsHoldingDocumentsAreSearchedInside) {
    // a, holder, b: a holder is a result when a place inside it takes the
    // focus; as the start it is asked first and, with nothing more inside,
    // the search goes on past it, even when it is focusable itself.
    Doc doc(400);
    doc.Text("a");
    ScriptedItem* holder = AddScripted(doc);
    holder->holdsDocument = true;
    holder->focusable = true;
    doc.Text("b");
    TCustomDVFormattedData* data = nullptr;

    holder->moveFocusAnswer = true;
    EXPECT_EQ(doc.data->FindFocusableItem(1, true, data), 1);  // the next cell
    EXPECT_EQ(data, doc.data.get());
    EXPECT_EQ(doc.data->FindFocusableItem(1, false, data), 1);

    holder->moveFocusAnswer = false;
    EXPECT_EQ(doc.data->FindFocusableItem(1, true, data), -1);
    EXPECT_EQ(doc.data->FindFocusableItem(1, false, data), -1);
    // Reached from outside: focusable as an item.
    EXPECT_EQ(doc.data->FindFocusableItem(0, true, data), 1);

    holder->focusable = false;
    holder->moveFocusAnswer = true;
    holder->moveFocusCalls = 0;
    EXPECT_EQ(doc.data->FindFocusableItem(2, false, data), 1);
    EXPECT_EQ(holder->moveFocusCalls, 1);
}

TEST(ItemsFocus, ClearFocusInSubItemTellsTheFocusedItemOnly) {
    Doc doc(400);
    doc.Text("a");
    ScriptedItem* holder = AddScripted(doc);
    doc.data->FocusedItemNo = 1;
    doc.data->ClearFocusInSubItem();
    EXPECT_EQ(holder->clearFocusCalls, 1);
    doc.data->FocusedItemNo = 2;  // outside the list: dropped, nobody told
    doc.data->ClearFocusInSubItem();
    EXPECT_EQ(doc.data->FocusedItemNo, -1);
    EXPECT_EQ(holder->clearFocusCalls, 1);
    doc.data->SetFocusedSubItem(1, doc.data.get());
    EXPECT_EQ(doc.data->FocusedItemNo, 1);
}

}  // namespace
