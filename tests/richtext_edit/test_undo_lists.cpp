// Undo and redo lists: groups, limits, typing runs and the errors of the lists.
#include <algorithm>
#include <functional>

#include "EditTestSupport.h"

namespace edittest {
namespace {

// Types one character as the editor does: into the text, then recorded.
void Type(EditDoc& doc, int itemNo, int offs, const std::string& ch) {
    // Offsets start at 1: "a" typed at offset 2 of "xy" gives "xay". In a Unicode text the same
    // offset is byte 2, since each character takes two bytes.
    std::string text = doc.RawText(itemNo);
    const bool unicode = (doc.D().GetItem(itemNo)->ItemOptions & dvioUnicodeText) != 0;
    text.insert(static_cast<size_t>(offs - 1) * (unicode ? 2 : 1), ch);
    doc.D().SetItemRawText(itemNo, text);
    doc.Undo().AddTyping(itemNo, offs, unicode);
}

// Takes the end of the selection as the caret. The offset starts at 1, so 4 means behind the third
// character.
int CaretOffs(EditDoc& doc) { return doc.D().ReadSelectionRange().EndOffs; }

// Letters typed at offsets 2, 3 and 4 turn "xy" into "xabcy". Each one starts where the last
// ended, so there is one group with one record of length 3. An undo shortens that record by one
// character, and the group goes with the last of them.
TEST(UndoTyping, RunIsOneGroupUndoneAndRedoneOneCharacterPerCall) {
    struct Case {
        const char* name;
        bool unicode;
    };
    for (const Case& c : {Case{"8-bit", false}, Case{"Unicode", true}}) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        auto ch = [&](char x) { return c.unicode ? Wide(std::u16string(1, char16_t(x))) : std::string(1, x); };
        // The raw text differs between the two cases while offsets and lengths stay the same,
        // because they count characters and not bytes.
        const std::string start = c.unicode ? Wide(u"xy") : "xy";
        doc.Text(start, c.unicode ? 2 : 0);
        doc.Format();
        Type(doc, 0, 2, ch('a'));
        Type(doc, 0, 3, ch('b'));
        Type(doc, 0, 4, ch('c'));
        ASSERT_EQ(doc.Undo().Count(), 1);
        ASSERT_EQ(doc.Undo().Last()->Count(), 1);
        auto* typing = dynamic_cast<TDVUndoTypingInfo*>(doc.Undo().Last()->First());
        ASSERT_NE(typing, nullptr);
        EXPECT_EQ(typing->Length, 3);
        EXPECT_EQ(doc.Undo().CurrentUndoType(), dvutTyping);
        const std::string typed = doc.RawText(0);

        const struct {
            const char* text;
            int caret;
            int groupsLeft;
        } undos[] = {{"xaby", 4, 1}, {"xay", 3, 1}, {"xy", 2, 0}};
        // The caret returns to the place of the character removed: 4 for c, 3 for b, 2 for a. The
        // group stays in the list until its third undo.
        for (const auto& u : undos) {
            doc.Undo().Undo(doc.D());
            // The expected text is plain ASCII, so each char widens to exactly one UTF-16 unit
            // before Wide() makes the bytes.
            EXPECT_EQ(doc.RawText(0), c.unicode ? Wide(std::u16string(u.text, u.text + std::char_traits<char>::length(u.text)))
                                                : std::string(u.text));
            EXPECT_EQ(CaretOffs(doc), u.caret);
            EXPECT_EQ(doc.Undo().Count(), u.groupsLeft);
        }
        // Three undo calls leave one redo group, not three, and it gives the characters back one
        // per call in the order they were typed.
        ASSERT_EQ(doc.Redo().Count(), 1);
        const struct {
            const char* text;
            int caret;
        } redos[] = {{"xay", 3}, {"xaby", 4}, {"xabcy", 5}};
        for (const auto& r : redos) {
            doc.Redo().Redo(doc.D());
            EXPECT_EQ(doc.RawText(0), c.unicode ? Wide(std::u16string(r.text, r.text + std::char_traits<char>::length(r.text)))
                                                : std::string(r.text));
            EXPECT_EQ(CaretOffs(doc), r.caret);
        }
        EXPECT_EQ(doc.RawText(0), typed);
        EXPECT_EQ(doc.Redo().Count(), 0);
        // The redone characters are one run again.
        ASSERT_EQ(doc.Undo().Count(), 1);
        EXPECT_EQ(dynamic_cast<TDVUndoTypingInfo*>(doc.Undo().Last()->First())->Length, 3);
    }
}

// The first letter goes in at offset 2, so the run can only go on at offset 3 of the same item.
// Any other place opens a second group.
TEST(UndoTyping, RunEndsWhereTheCaretLeavesIt) {
    struct Case {
        const char* name;
        int secondItem, secondOffs;
        int groups;
    };
    const Case cases[] = {
        {"right behind the run", 0, 3, 1},
        {"elsewhere in the item", 0, 1, 2},
        {"in another item", 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("abc");
        doc.Text("def", 0, 0, dvioSameAsPrev);
        Type(doc, 0, 2, "x");
        Type(doc, c.secondItem, c.secondOffs, "y");
        EXPECT_EQ(doc.Undo().Count(), c.groups);
    }
}

// Group mode would gather the new step into the group before it, but that group is a typing run,
// which must hold nothing else. The step therefore gets a group of its own.
TEST(UndoTyping, ANewStepEndsTheRunAndGroupModeNeverExtendsATypingGroup) {
    EditDoc doc;
    doc.Text("abc");
    Type(doc, 0, 2, "x");
    doc.D().SetUndoGroupMode(true);
    doc.Step();
    doc.D().Do_InsertSubstring(0, 1, "q");
    doc.D().SetUndoGroupMode(false);
    ASSERT_EQ(doc.Undo().Count(), 2);
    EXPECT_EQ(doc.Undo().Items(0)->Count(), 1);
    EXPECT_TRUE(doc.Undo().Items(0)->IsPureTyping());
    // Typing after the step opens a run of its own.
    Type(doc, 0, 4, "y");
    // The text is now "qaxbc", so offset 4 is right behind the x typed first. The letter still
    // does not join that run, because the inserted q has a group in between.
    EXPECT_EQ(doc.Undo().Count(), 3);
}

// The limit is applied when a step is recorded and not when it is set. Ten groups under a new
// limit of 3 stay ten until the next step, which brings them down to three.
TEST(UndoLists, LimitsBoundTheNumberOfGroups) {
    struct Case {
        const char* name;
        int before;      // groups made with no limit
        int limit;
        int after;       // groups made with the limit
        int expected;
    };
    const Case cases[] = {
        {"limit 3, a fourth step drops the oldest", 0, 3, 4, 3},
        {"lowered below the count: the next step trims to the limit", 10, 3, 1, 3},
        {"limit 0 records nothing", 0, 0, 5, 0},
        {"no limit", 0, -1, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("abc");
        int n = 0;
        // Step number n sets the tag to n, so the record it leaves holds n - 1. That tells which
        // steps are still in the list.
        auto step = [&] {
            doc.Step();
            doc.D().Do_Tag(0, TDVTag::FromInt(++n), false);
        };
        for (int i = 0; i < c.before; ++i) step();
        doc.Undo().Limit = c.limit;
        EXPECT_EQ(doc.Undo().Count(), c.before) << "setting the limit trims nothing";
        for (int i = 0; i < c.after; ++i) step();
        EXPECT_EQ(doc.Undo().Count(), c.expected);
        if (c.expected > 0) {
            // The newest steps are kept.
            auto* tag = dynamic_cast<TDVUndoTagInfo*>(doc.Undo().Last()->First());
            ASSERT_NE(tag, nullptr);
            // In the first case four steps are made, and the last record holds 3. In the second
            // there are eleven, and it holds 10.
            EXPECT_EQ(tag->OldTag.AsInteger(), n - 1);
        } else {
            EXPECT_EQ(doc.Undo().CurrentUndoType(), dvutNone);
        }
    }
}

// With a limit of 0 the changes are still made, but no record keeps what they take out. The
// deleted item is freed at once, and the view hears of it as the last action.
TEST(UndoLists, LimitZeroDestroysAndFreesAtOnce) {
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def", 0, 0, dvioSameAsPrev);
    doc.D().AddItemCheckpoint(0, std::make_unique<TDVCPInfo>());
    std::vector<TDVItemAction> actions;
    doc.view->OnItemAction = [&](TCustomDocView*, TDVItemAction a, TCustomDVItemInfo*, std::string&) {
        actions.push_back(a);
    };
    doc.Undo().Limit = 0;
    // The false result says that nothing will be recorded. The calls below must work all the same.
    EXPECT_FALSE(doc.D().BeginUndoSequence(1, true));
    Type(doc, 0, 1, "x");
    doc.D().Do_DeleteCP(0);
    bool fr = false;
    doc.D().Do_DeleteItem(1, fr);
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.Undo().CurrentUndoType(), dvutNone);
    EXPECT_EQ(doc.D().CPCount(), 0);
    EXPECT_EQ(doc.D().ItemListCount(), 1);
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back(), TDVItemAction::dviaRemoving);
}

// At the limit the oldest step goes when the new one records its first
// record; a step that ends empty (a failed edit) takes nothing with it.
TEST(UndoLists, TheLimitCutsOnlyForAStepThatRecords) {
    EditDoc doc;
    doc.Text("abc");
    doc.Undo().Limit = 2;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(doc.Undo().BeginItem(3, "", 0, 0));
        doc.Undo().AddInfo(std::make_unique<TDVUndoTagInfo>());
    }
    // Kept only to compare addresses. Once the limit has cut this group the pointer must not be
    // followed.
    const TDVUndoInfos* oldest = doc.Undo().Items(0);
    // The list is full at two groups, yet beginning a third cuts nothing. RemoveEmptyLast() then
    // takes the empty group away, and both older ones are still there.
    ASSERT_TRUE(doc.Undo().BeginItem(4, "", 0, 0));
    doc.Undo().RemoveEmptyLast();
    ASSERT_EQ(doc.Undo().Count(), 2);
    EXPECT_EQ(doc.Undo().Items(0), oldest);
    ASSERT_TRUE(doc.Undo().BeginItem(4, "", 0, 0));
    // The first record of the new group is what pushes the oldest one out.
    doc.Undo().AddInfo(std::make_unique<TDVUndoTagInfo>());
    ASSERT_EQ(doc.Undo().Count(), 2);
    EXPECT_NE(doc.Undo().Items(0), oldest);
    EXPECT_EQ(doc.Undo().Last()->UndoType, 4);
}

TEST(UndoLists, EmptyGroupIsReplacedKeepingItsCaretAndCaption) {
    EditDoc doc;
    doc.Text("abc");
    // The caret's offset comes before its item number in this call, so 2, 0 means offset 2 in item
    // 0.
    doc.Undo().BeginItem(3, "first", 2, 0);
    // The first group has no record yet, so this call replaces it instead of adding another. The
    // caption and the caret of the first call stay, and only the type becomes that of the second.
    doc.Undo().BeginItem(4, "second", 1, 0);
    ASSERT_EQ(doc.Undo().Count(), 1);
    EXPECT_EQ(doc.Undo().Last()->Caption, "first");
    EXPECT_EQ(doc.Undo().Last()->CaretItemOffs, 2);
    EXPECT_EQ(doc.Undo().Last()->UndoType, 4);
    doc.Undo().RemoveEmptyLast();
    EXPECT_EQ(doc.Undo().Count(), 0);
}

// A group that leaves the list (cut by the limit, undone, cleared, or
// replaced while empty) frees what its records hold as it goes, and the next
// group begun starts with nothing of it: no caption, type, caret or record.
TEST(UndoLists, AGroupThatGoesFreesItsRecordsThenAndLeavesNothingToTheNext) {
    struct Case {
        const char* name;
        std::function<void(EditDoc&)> drop;
        // False for the undone case, because the item goes back into the document and so is not
        // freed.
        bool freesItem;  // the deleted item goes with the group
    };
    const Case cases[] = {
        {"cut by the limit", [](EditDoc& d) {
             // With room for one group, the first record of the new group drops the one that holds
             // the deleted item.
             d.Undo().Limit = 1;
             d.Undo().BeginItem(2, "", 0, 0);
             d.Undo().AddInfo(std::make_unique<TDVUndoTagInfo>());
         }, true},
        {"undone", [](EditDoc& d) { d.Undo().Undo(d.D()); }, false},
        {"cleared", [](EditDoc& d) { d.Undo().Clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("abc");
        doc.Text("def", 1);
        doc.Format();
        std::vector<TDVItemAction> actions;
        doc.view->OnItemAction = [&](TCustomDocView*, TDVItemAction a, TCustomDVItemInfo*, std::string&) {
            actions.push_back(a);
        };
        // The type and the caption are set to values of their own, so anything left over would
        // show in the checks on the next group.
        ASSERT_TRUE(doc.D().BeginNamedUndoSequence(5, "Borrar", true));
        bool fr = false;
        doc.D().Do_DeleteItem(1, fr);
        ASSERT_EQ(doc.Undo().Last()->Count(), 1);
        // The deletion itself may report actions. Clearing them here leaves only what dropping the
        // group causes.
        actions.clear();
        c.drop(doc);
        EXPECT_EQ(std::count(actions.begin(), actions.end(), TDVItemAction::dviaRemoving), c.freesItem ? 1 : 0);

        // The first case lowered the limit to 1, so it is lifted again. An empty group also has to
        // go before the next one is begun, because a replaced empty group hands on its caption and
        // caret.
        doc.Undo().Limit = -1;
        doc.Undo().RemoveEmptyLast();
        ASSERT_TRUE(doc.Undo().BeginItem(7, "", 1, 0));
        TDVUndoInfos* g = doc.Undo().Last();
        EXPECT_EQ(g->Caption, "");
        EXPECT_EQ(g->UndoType, 7);
        EXPECT_EQ(g->CaretItemNo, 0);
        EXPECT_EQ(g->CaretItemOffs, 1);
        EXPECT_EQ(g->Count(), 0);
        // The record must land in the group begun above, so the pointer taken before is checked
        // again.
        doc.Undo().AddInfo(std::make_unique<TDVUndoTagInfo>());
        ASSERT_EQ(g->Count(), 1);
        EXPECT_NE(dynamic_cast<TDVUndoTagInfo*>(g->First()), nullptr);
    }
}

// The outer group holds one record that has an undo list of its own. Each undo replays only the
// newest nested group, so the tag becomes 2 and then 1. The outer group leaves the list when the
// second call has used up the last nested one.
TEST(UndoLists, CompositeGroupLosesOneNestedGroupPerUndo) {
    EditDoc doc;
    doc.Text("abc");
    doc.Format();
    doc.Undo().BeginItem(9, "table", 1, 0);
    auto composite = std::make_unique<TDVCompositeUndo>(dvuaModify, &doc.D());
    // Taken before the move, since the nested groups are added after the outer list has become the
    // owner.
    TDVCompositeUndo* raw = composite.get();
    doc.Undo().AddInfo(std::move(composite));
    for (int i = 1; i <= 2; ++i) {
        raw->UndoList->BeginItem(1, "", 1, 0);
        auto tag = std::make_unique<TDVUndoTagInfo>();
        tag->ItemNo = 0;
        tag->OldTag = TDVTag::FromInt(i);
        raw->UndoList->AddInfo(std::move(tag));
    }
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(doc.D().ItemTagValue(0).AsInteger(), 2);
    EXPECT_EQ(doc.Undo().Count(), 1);
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(doc.D().ItemTagValue(0).AsInteger(), 1);
    EXPECT_EQ(doc.Undo().Count(), 0);
}

// Undo and redo of a group open a step of their own in the other list and
// end it with the replay: typing after it goes on a run of its own (or on
// the run just redone) instead of recording into the group replayed, which
// a typing run refuses.
TEST(UndoLists, AReplayEndsTheStepItOpens) {
    // The last letter joins the redone run if the group was typing, which leaves one group. Behind
    // a step of another kind it opens a second.
    struct Case {
        const char* name;
        bool typingRun;
        int groups;  // after the letter typed at the end
    };
    for (const Case& c : {Case{"a typing run", true, 1}, Case{"a step of another kind", false, 2}}) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("abc");
        doc.Format();
        if (c.typingRun) {
            Type(doc, 0, 4, "x");
            Type(doc, 0, 5, "y");
        } else {
            doc.Step();
            doc.D().Do_InsertSubstring(0, 4, "xy");
            // A primitive records wherever UndoDest points. Setting it by hand ends the step here,
            // as the replays are expected to do themselves.
            doc.D().UndoDest = dvudNowhere;
        }
        doc.D().SetCaretAt(0, 6);
        // Undo and redo are each made twice and the round ends with a redo, so the text is "abcxy"
        // again when the letter is typed.
        for (const bool redo : {false, true, false, true}) {
            if (redo) doc.Redo().Redo(doc.D());
            else doc.Undo().Undo(doc.D());
            EXPECT_EQ(int{doc.D().UndoDest}, int{dvudNowhere}) << (redo ? "after a redo" : "after an undo");
        }
        ASSERT_EQ(doc.RawText(0), "abcxy");
        // The replays move the caret, so it is put back behind the fifth character before typing.
        doc.D().SetCaretAt(0, 6);
        EXPECT_TRUE(doc.D().TypeText(u"z"));
        EXPECT_EQ(doc.RawText(0), "abcxyz");
        EXPECT_EQ(doc.Undo().Count(), c.groups);
        doc.Undo().Undo(doc.D());
        EXPECT_EQ(doc.RawText(0), "abcxy") << "the letter typed goes back alone";
    }
}

// The deleted item is held by the undo list and the insertion is undone, so both lists have a
// group when the document is cleared.
TEST(UndoLists, ClearingTheDocumentEmptiesBothListsAndTheCurrentStyles) {
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def");
    doc.Format();
    doc.Step();
    bool fr = false;
    doc.D().Do_DeleteItem(1, fr);
    doc.Step();
    doc.D().Do_InsertSubstring(0, 1, "x");
    doc.Undo().Undo(doc.D());
    doc.D().CurTextStyleNo = 2;
    doc.D().CurParaStyleNo = 1;
    std::vector<TDVItemAction> actions;
    doc.view->OnItemAction = [&](TCustomDocView*, TDVItemAction a, TCustomDVItemInfo*, std::string&) {
        actions.push_back(a);
    };
    // At least two removals are expected from this call: "abc", still in the document, and "def",
    // which only the undo list holds.
    doc.D().Clear();
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.Redo().Count(), 0);
    EXPECT_EQ(doc.D().CurTextStyleNo, 0);
    EXPECT_EQ(doc.D().CurParaStyleNo, 0);
    // The item the undo list held is freed and heard of.
    EXPECT_GE(std::count(actions.begin(), actions.end(), TDVItemAction::dviaRemoving), 2);
}

// An empty redo list reports the same message as an empty undo list. Adding a record fails both
// when no group has been begun and when the last group is a typing run.
TEST(UndoLists, ErrorsOfTheLists) {
    EditDoc doc;
    doc.Text("abc");
    ExpectThrows([&] { doc.Undo().Undo(doc.D()); }, "Undo buffer is empty");
    ExpectThrows([&] { doc.Redo().Redo(doc.D()); }, "Undo buffer is empty");
    ExpectThrows([&] { doc.Undo().AddInfo(std::make_unique<TDVUndoTagInfo>()); }, "Can't modify empty undo list");
    Type(doc, 0, 1, "x");
    ExpectThrows([&] { doc.Undo().AddInfo(std::make_unique<TDVUndoTagInfo>()); }, "Incorrect adding into undo list");
    // The refused record leaves the typing group as it was, with its one record.
    EXPECT_EQ(doc.Undo().Last()->Count(), 1);
}

TEST(UndoLists, RefusedRecordLeavesTheDocumentAndOwnershipIntact) {
    // A typing group open with UndoDest still on the undo list: every
    // primitive must refuse before changing anything.
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def", 0, 0, dvioSameAsPrev);
    doc.D().AddItemCheckpoint(1, std::make_unique<TDVCPInfo>());
    doc.Format();
    // Directs the records to the undo list. The letter typed next then makes the last group a
    // typing run, which takes no record of another kind.
    doc.Step();
    Type(doc, 0, 1, "x");
    // Compared after every call, so each primitive starts from the same document and their order
    // in the table does not matter.
    const std::string before = Dump(doc.D());
    bool fr = false;
    TDVItemList items;
    items.push_back(TDVItemEntry{"new", std::make_unique<TDVTextItemInfo>(&doc.D())});
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"DeleteItem", [&] { doc.D().Do_DeleteItem(1, fr); }},
        {"DeleteItems", [&] { doc.D().Do_DeleteItems(0, 1, fr); }},
        {"InsertItems", [&] { doc.D().Do_InsertItems(0, items, fr, false); }},
        {"InsertItem", [&] {
             std::string s = "n";
             doc.D().Do_InsertItem(0, s, std::make_unique<TDVTextItemInfo>(&doc.D()), false, fr);
         }},
        {"DeleteCP", [&] { doc.D().Do_DeleteCP(1); }},
        {"Concate", [&] { doc.D().Do_Concate(0); }},
        {"NewLine", [&] { doc.D().Do_NewLine(1, false, fr, 1); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // A primitive has to offer its record before it touches the document. If it made the
        // change first, the dump would differ after the error.
        ExpectThrows(call, "Incorrect adding into undo list");
        EXPECT_EQ(Dump(doc.D()), before);
    }
}

TEST(UndoLists, AnErrorInTheMiddleOfAnUndoEmptiesBothLists) {
    EditDoc doc;
    doc.Text("abcdef");
    doc.Format();
    doc.Step();
    // Undone at once, so that the redo list is not empty either and the test can see both being
    // cleared.
    doc.D().Do_Tag(0, TDVTag::FromInt(7), false);
    doc.Undo().Undo(doc.D());
    ASSERT_EQ(doc.Redo().Count(), 1);
    doc.Step();
    // Takes "cd" out of "abcdef". Together with the tag change it forms one group of two records.
    doc.D().Do_DeleteSubstring(0, 3, 2);
    doc.D().Do_Tag(0, TDVTag::FromInt(8), false);
    // A change the lists do not know of: the deletion no longer fits the text.
    doc.D().SetItemRawText(0, "a");
    // The deletion was at offset 3, but the text is now "a", where the last possible place is
    // offset 2. The undo can't be completed, and since the remaining records no longer match the
    // document, both lists are emptied.
    ExpectThrows([&] { doc.Undo().Undo(doc.D()); }, "Undo error");
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.Redo().Count(), 0);
    EXPECT_EQ(doc.RawText(0), "a");
    // The document must still have draw items after the error, and the next undo must report an
    // empty list instead of failing halfway again.
    EXPECT_GT(doc.D().DrawLines.Count(), 0);
    ExpectThrows([&] { doc.Undo().Undo(doc.D()); }, "Undo buffer is empty");
}

}  // namespace
}  // namespace edittest
