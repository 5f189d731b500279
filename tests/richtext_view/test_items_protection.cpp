// Whether text may be inserted at a position: read-only paragraphs,
// modify-protected text and items that stick together, with the beep.
#include "ItemsTestSupport.h"

using namespace itemstest;

namespace {

using P = TDVProtectOption;

// An enumerator is a bit number here, not a mask: the value 3 gives 1 << 3 = 8. A style's
// Protection is an OR of such bits, so a bare enumerator must not be assigned to it.
uint32_t Bit(P o) { return uint32_t{1} << static_cast<int>(o); }

// Item 0 "top" sticks to the top, 1 and 2 stick together, 3 is
// modify-protected, 4 is in a read-only paragraph, 5 sticks to the bottom.
struct ProtDoc : Doc {
    // Style numbers filled in by the constructor, and the paragraph style's number. Tests use them
    // to change a style after the items exist, which affects the answers at once because
    // protection is looked up in the sheet.
    int top, sticky, locked, bottom, readOnlyPara;
    ProtDoc() : Doc(400) {
        top = AddTextStyle();
        sticky = AddTextStyle();
        locked = AddTextStyle();
        bottom = AddTextStyle();
        style.TextStyles().Items(top).Protection = Bit(P::dvprStickToTop);
        style.TextStyles().Items(sticky).Protection = Bit(P::dvprSticking2);
        style.TextStyles().Items(locked).Protection = Bit(P::dvprModifyProtect) | Bit(P::dvprDeleteProtect);
        style.TextStyles().Items(bottom).Protection = Bit(P::dvprStickToBottom);
        AddPara(readOnlyPara).Options = dvpaoReadOnly;
        Text("top", 0, top);
        Text("one", 0, sticky);
        // Paragraph number -1 continues the paragraph of "one", so items 1 and 2 stand side by
        // side with nothing but their sticking to keep text out.
        Text("two", -1, sticky);
        Text("lock", 0, locked);
        Text("ro", readOnlyPara);
        Text("end", 0, bottom);
    }
};

// Offsets count from 1: offset 1 is before the first character and length + 1 is after the last.
// For "one", 4 is its end, which is the same place as offset 1 of "two", so both spellings must
// give the same answer.
TEST(ItemsProtection, CanInsertAtTable) {
    struct Case {
        int itemNo, offset;
        bool can;
        const char* why;
    };
    // Item 3 shows that modify protection covers only the inside of a text: "lock" has offsets 1
    // to 5, both ends are open and 2 is refused. The read-only paragraph refuses its edge as well.
    const Case cases[] = {
        {0, 0, false, "before the first item, which sticks to the top"},
        {0, 1, false, "at the first item's start"},
        {0, 2, true, "inside an unprotected item"},
        {0, 4, true, "after the first item: item 1 does not stick to it"},
        {1, 4, false, "between two items sticking together"},
        {2, 1, false, "the same place from the second item"},
        {2, 2, true, "inside the second item"},
        {3, 2, false, "inside modify-protected text"},
        {3, 1, true, "at the start of modify-protected text"},
        {3, 5, true, "at the end of modify-protected text"},
        {4, 1, false, "a read-only paragraph"},
        {4, 2, false, "inside a read-only paragraph"},
        {5, 1, true, "before the last item"},
        {5, 4, false, "after the last item, which sticks to the bottom"},
        {6, 0, false, "no such item"},
        {-1, 0, false, "no such item"},
    };
    ProtDoc doc;
    // Counts beeps only while it lives, so it has to exist before the first call that might beep.
    BeepCounter sound;
    for (const Case& c : cases) EXPECT_EQ(doc.data->CanInsertAt(c.itemNo, c.offset), c.can) << c.why;
    EXPECT_EQ(sound.beeps, 0) << "the position tests are silent";
}

// The number names the item before the gap: -1 is the place before item 0, 1 the gap between items
// 1 and 2, and 5 the end of the document. The second argument set to true keeps the call silent
// without changing its answer.
TEST(ItemsProtection, BlockingBeepsOnlyWhenAskedAndWithSound) {
    ProtDoc doc;
    BeepCounter sound;
    EXPECT_TRUE(doc.data->IsInsertionBlockedAfter(-1, true));
    EXPECT_TRUE(doc.data->IsInsertionBlockedAfter(1, true));
    EXPECT_TRUE(doc.data->IsInsertionBlockedAfter(5, true));
    EXPECT_EQ(sound.beeps, 0);
    EXPECT_TRUE(doc.data->IsInsertionBlockedAfter(1, false));
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_FALSE(doc.data->IsInsertionBlockedAfter(0, false));  // not blocked: no beep
    EXPECT_EQ(sound.beeps, 1);
    // With the sheet's sound off the place is still blocked, and the count stays at 1 although the
    // call asks for a beep.
    doc.style.UseSound = false;
    EXPECT_TRUE(doc.data->IsInsertionBlockedAfter(-1, false));
    EXPECT_EQ(sound.beeps, 1);
}

TEST(ItemsProtection, EmptyDocumentBlocksNothing) {
    Doc doc(400);
    const int s = doc.AddTextStyle();
    // Were item 0 read, this style would block.
    doc.style.TextStyles().Items(0).Protection = Bit(P::dvprStickToTop) | Bit(P::dvprStickToBottom);
    doc.style.TextStyles().Items(s).Protection = Bit(P::dvprStickToTop);
    BeepCounter sound;
    // With no items, neither the place before the list nor the one after item 0 has a neighbour to
    // stick to, so both are free and silent.
    EXPECT_FALSE(doc.data->IsInsertionBlockedAfter(-1, false));
    EXPECT_FALSE(doc.data->IsInsertionBlockedAfter(0, false));
    EXPECT_TRUE(doc.data->CanInsertAt(0, 0));
    EXPECT_TRUE(doc.data->CanInsertAt(-1, 0));
    EXPECT_EQ(sound.beeps, 0);
}

TEST(ItemsProtection, ProtectionAndParagraphOptionsOfItems) {
    ProtDoc doc;
    EXPECT_TRUE(doc.data->ItemHasProtection(3, P::dvprModifyProtect));
    EXPECT_FALSE(doc.data->ItemHasProtection(3, P::dvprSticking));
    // Options outside the sets are false for every item, whatever the bits.
    doc.style.TextStyles().Items(doc.locked).Protection = 0xFFFFFFFFu;
    // All 32 bits of item 3's style are set, so bits 16 and 31 would read as true there. The false
    // answers can only come from a range check made before the shift, which also keeps -1 from
    // becoming an undefined shift.
    for (int i = 0; i < doc.data->ItemListCount(); ++i) {
        EXPECT_FALSE(doc.data->ItemHasProtection(i, static_cast<P>(16)));
        EXPECT_FALSE(doc.data->ItemHasProtection(i, static_cast<P>(31)));
        EXPECT_FALSE(doc.data->ItemHasProtection(i, static_cast<P>(-1)));
    }
    // 15 is the last protection option accepted, so the limit lies exactly between 15 and 16.
    EXPECT_TRUE(doc.data->ItemHasProtection(3, static_cast<P>(15)));
    doc.style.ParaStyles().Items(doc.readOnlyPara).Options = 0xFF;
    EXPECT_TRUE(doc.data->ParaHasOption(doc.readOnlyPara, static_cast<TDVParaOption>(7)));
    EXPECT_FALSE(doc.data->ParaHasOption(doc.readOnlyPara, static_cast<TDVParaOption>(8)));
    // A paragraph style number beyond the sheet answers false instead of reading past its end, and
    // so does item 40 below.
    EXPECT_FALSE(doc.data->ParaHasOption(99, TDVParaOption::dvpaoReadOnly));
    EXPECT_TRUE(doc.data->IsItemParaReadOnly(4));
    EXPECT_FALSE(doc.data->IsItemParaReadOnly(0));
    EXPECT_FALSE(doc.data->IsItemParaReadOnly(40));
}

// An item that is not text has no text style of its own. Its protection is read through the
// associated style's number, which the test changes step by step on the same item.
TEST(ItemsProtection, NonTextItemsUseTheirAssociatedStyle) {
    ProtDoc doc;
    ScriptedItem* item = AddScripted(doc);
    const int n = doc.data->ItemListCount() - 1;
    EXPECT_FALSE(doc.data->ItemHasProtection(n, P::dvprModifyProtect));  // no associated style
    EXPECT_FALSE(doc.data->ItemHasProtection(n, P::dvprDeleteProtect));
    item->associatedStyle = doc.locked;
    EXPECT_TRUE(doc.data->ItemHasProtection(n, P::dvprModifyProtect));
    // A number outside the sheet counts as no style, so the protection just seen through the
    // locked style is gone again.
    item->associatedStyle = 500;  // not in the sheet
    EXPECT_FALSE(doc.data->ItemHasProtection(n, P::dvprModifyProtect));
    item->associatedStyle = -1;
    item->Unremovable = true;  // its own flag counts for deletion only
    EXPECT_TRUE(doc.data->ItemHasProtection(n, P::dvprDeleteProtect));
    EXPECT_FALSE(doc.data->ItemHasProtection(n, P::dvprModifyProtect));
}

}  // namespace
