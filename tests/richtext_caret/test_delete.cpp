// Deleting the selection, the Delete key and Enter at the caret: each one
// undo step inside the editor's insertion bracket, undone to the starting
// document and redone to the end one, laid out as a full format would, with
// the caret on a stop; a refusal beeps and leaves no trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "EditDocs.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"

namespace {

using namespace edittest;

using testsupport::BeepCounter;

// Turns an option's ordinal into its bit in a style's Protection mask, so ordinal 3 would give 8.
// The cases assign the result with "=", which leaves that option as the style's whole protection.
constexpr uint32_t ProtBit(TDVProtectOption o) { return 1u << static_cast<int>(o); }

// The document as text: "|" between items of a line, "/" before a line
// break, "¶" before a paragraph; "#" a list marker, "[]" another item;
// checkpoints as {name}.
std::string Shape(TDVEditDVData& d) {
    // Style numbers and paragraph options are left out, so two documents may have the same shape
    // and still differ. Where a case cares about such a property it adds a check of its own, and
    // RunEdit compares the fuller Dump.
    std::string s;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* it = d.GetItem(i);
        // An item that starts a paragraph gets "¶" whatever its line-break flag says, and "|" is
        // what remains for an item continuing the line. The first item has no separator, so its
        // own flags cannot be read from the shape.
        if (i > 0) s += it->StartsParagraph() ? "¶" : it->GetLineBreakBefore() ? "/" : "|";
        // The marker's number is compared first, so that the general test for a negative style,
        // which stands for other non-text items, does not turn it into "[]".
        if (it->StyleNo == dvsListMarker) s += "#";
        else if (it->StyleNo < 0) s += "[]";
        else {
            const std::string& raw = d.GetItemRawText(i);
            const bool wide = (it->ItemOptions & dvioUnicodeText) != 0;
            // Unicode text is held as two bytes per unit, low byte first, and the loop needs both
            // bytes of a pair before it reads them. With "é" the bytes E9 00 give 233, outside 32
            // to 126, hence "~". A surrogate pair, or a double-byte character in an 8-bit item,
            // would show as two signs, as each unit or byte is judged alone.
            for (size_t k = 0; k + (wide ? 1 : 0) < raw.size(); k += wide ? 2 : 1) {
                // The casts to unsigned char prevent sign extension. Without them a low byte of E9
                // could fill the high byte with ones before the two are combined.
                const unsigned c = wide ? (unsigned char)raw[k] | ((unsigned char)raw[k + 1] << 8) : (unsigned char)raw[k];
                s += c >= 32 && c < 127 ? static_cast<char>(c) : '~';
            }
        }
        // Just the name is written, not whether the checkpoint is persistent. An item shows at
        // most one, which is why an occupied item counts as no free place in the cases below.
        if (it->Checkpoint) s += "{" + it->Checkpoint->Name + "}";
    }
    return s;
}

// Attaches a checkpoint to an item that must already be in the document, so the builders call it
// after adding their items. Ownership passes to the document. A persistent one has to survive the
// deletion of its item by moving to another, while an ordinary one goes with it.
void AddCP(EditDoc& doc, int itemNo, const std::string& name, bool persistent) {
    auto cp = std::make_unique<TDVCPInfo>();
    cp->Name = name;
    cp->Persistent = persistent;
    doc.D().AddItemCheckpoint(itemNo, std::move(cp));
}

// Runs one edit inside the insertion bracket and checks what every edit
// must keep; answers whether the edit changed the document.
bool RunEdit(EditDoc& doc, const std::function<void()>& op, bool withBracketDelete = true) {
    // The edit runs through the full sequence a key press would: open a group, delete the
    // selection, run op, close the group, report the change. Afterwards the state is compared with
    // the dumps taken before and after, through one undo and one redo. The document is left in its
    // edited state, so a caller can look at the result or run another edit on it.
    TDVEditDVData& d = doc.D();
    const std::string before = Dump(d);
    const int undoBefore = d.UndoList().Count();
    if (!d.CanChange()) return false;
    // The group is opened before the selection is deleted, so that this deletion and whatever op
    // records end up in the same undo step.
    d.BeginUndoSequence(5, true);
    d.SetUndoGroupMode(true);
    // DeleteSelection answers true when nothing is selected, so op still runs then. When it
    // refuses, op is skipped and the edit must count as no change.
    if (!withBracketDelete || d.DeleteSelection()) op();
    d.SetUndoGroupMode(false);
    // A refused edit has opened a group and recorded nothing in it. Dropping that empty group is
    // what brings the count back to undoBefore, and it can be done once group mode is off.
    d.UndoList().RemoveEmptyLast();
    // Reporting a change empties the redo list, so the Redo further down can replay nothing but
    // the step undone here.
    d.Change(true);
    const std::string after = Dump(d);
    // Whether something changed is decided by comparing dumps, not by an answer from op, so an
    // edit that claims success but does nothing is treated as a refusal.
    if (after == before) {
        EXPECT_EQ(d.UndoList().Count(), undoBefore) << "a refusal leaves no step";
        return false;
    }
    EXPECT_EQ(d.UndoList().Count(), undoBefore + 1) << "one edit, one step";
    // GoogleTest's ASSERT macros need a function returning void, so the caret is expected here and
    // then tested again before its stop index is compared with the stops.
    EXPECT_TRUE(d.HasCaret());
    if (d.HasCaret()) {
        EXPECT_LT(d.CaretOffs, d.CharEnds.Count());
    }
    // The layout left by the edit is recorded before Format replaces it, as otherwise the full
    // layout would be compared with itself.
    const std::string layout = Layout(d);
    // The caret is kept as item and offset, not as a stop index, because those stay meaningful
    // when the lines are built again.
    const int caretItem = d.CaretItemNo(), caretOffs = d.CaretOffsInItem();
    d.Format();
    EXPECT_EQ(layout, Layout(d)) << "the partial layout is a full one";
    // Placed again before the undo, since the redo group takes over the caret as it stands at that
    // moment.
    d.SetCaretAt(caretItem, caretOffs);
    // The layouts undo and redo leave are those of a full format (taken
    // before the full format runs).
    auto laidOutAsAWhole = [&](const char* what) {
        // Besides comparing, this leaves the document fully formatted. The redo therefore starts
        // from a full layout, and a fault in the layout after undo is not carried into the check
        // after redo.
        const std::string partial = Layout(d);
        d.Format();
        EXPECT_EQ(partial, Layout(d)) << what;
    };
    d.UndoList().Undo(d);
    EXPECT_EQ(Dump(d), before) << "undo gives back the start";
    laidOutAsAWhole("after undo");
    d.RedoList().Redo(d);
    EXPECT_EQ(Dump(d), after) << "redo gives the end";
    laidOutAsAWhole("after redo");
    // Puts the caret back where the edit left it, so that a test may run several edits in a row,
    // each starting where the one before ended.
    d.SetCaretAt(caretItem, caretOffs);
    return true;
}

// One row of a table of edits. build fills an empty document before it is formatted, and op then
// runs inside RunEdit's bracket. beeps is read for refused rows and check for rows that give a
// shape; both have defaults, so that most rows can leave them out.
struct Case {
    const char* what;
    std::function<void(EditDoc&)> build;
    std::function<void(TDVEditDVData&)> op;
    const char* expected;  // the shape after; nullptr: refused (a beep, nothing changed)
    bool beeps = true;     // whether a refusal beeps
    std::function<void(TDVEditDVData&)> check = nullptr;  // more about the document after
};

// Selects without deleting. Text offsets count from 1, the place before the first character, so
// (0,2) to (0,5) in "abcdef" covers "bcd" and leaves "aef". For a picture or marker, 0 is before
// it and 1 after it.
void Select(TDVEditDVData& d, int a, int ao, int b, int bo) { d.SelectRange(a, ao, b, bo); }

// Each row gets a document of its own, so styles changed by one builder do not reach the next. The
// caret begins at the document's start with nothing selected, which makes the bracket's own
// DeleteSelection a no-op and leaves the whole edit to the row's op.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        c.build(doc);
        doc.Format();
        // The first item may be a marker and not text, so its start offset is asked for instead of
        // assuming 1.
        doc.D().SetCaretAt(0, doc.D().ItemStartOffset(0));
        const std::string start = Shape(doc.D());
        // Created after building and formatting, so that just the beeps of the edit are counted.
        BeepCounter sound;
        TDVEditDVData& d = doc.D();
        const bool changed = RunEdit(doc, [&] { c.op(d); });
        if (c.expected == nullptr) {
            EXPECT_FALSE(changed);
            // A refusal may beep more than once and still pass, but a row marked as quiet must not
            // beep at all.
            EXPECT_EQ(sound.beeps >= 1, c.beeps);
            EXPECT_EQ(Shape(d), start);
        } else {
            EXPECT_TRUE(changed);
            EXPECT_EQ(sound.beeps, 0);
            EXPECT_EQ(Shape(d), c.expected);
            if (c.check) c.check(d);
        }
    }
}

// Covers what remains when a selection goes: how the rests join, which paragraph style wins, where
// checkpoints move and what makes the deletion refuse as a whole. Rests of the same style merge
// into one item, as in "af", while different styles stay apart, as in "a|f".
TEST(DeleteSelection, Cases) {
    // With this option an item continues the line of the item before it. Without it, or with
    // dvioBR, a text item starts a new paragraph or a new line.
    const uint8_t cont = dvioSameAsPrev;
    auto none = [](TDVEditDVData&) {};
    // Not const, because the last row is taken out of the list before the others are run.
    std::vector<Case> cases = {
        {"inside one item", [](EditDoc& e) { e.Text("abcdef"); },
         [](TDVEditDVData& d) { Select(d, 0, 2, 0, 5); d.DeleteSelection(); }, "aef"},
        {"across items of a line", [&](EditDoc& e) { e.Text("abc"); e.Text("def", 1, 0, cont); },
         [](TDVEditDVData& d) { Select(d, 0, 2, 1, 3); d.DeleteSelection(); }, "a|f"},
        {"across paragraphs joins the rests", [](EditDoc& e) { e.Text("abc"); e.Text("def"); },
         [](TDVEditDVData& d) { Select(d, 0, 2, 1, 3); d.DeleteSelection(); }, "af"},
        {"a whole paragraph leaves an empty one", [](EditDoc& e) { e.Text("abc"); e.Text("def"); e.Text("ghi"); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 1, 4); d.DeleteSelection(); }, "abc¶¶ghi"},
        {"an end at a continuing item's start", [&](EditDoc& e) { e.Text("abc"); e.Text("def", 1, 0, cont); },
         [](TDVEditDVData& d) { Select(d, 0, 2, 1, 1); d.DeleteSelection(); }, "a|def"},
        {"a picture and text", [&](EditDoc& e) { e.Text("ab"); e.Picture(); e.Text("cd", 0, 0, cont); },
         [](TDVEditDVData& d) { Select(d, 0, 2, 2, 2); d.DeleteSelection(); }, "ad"},
        {"a delete-protected item inside refuses",
         [&](EditDoc& e) {
             // Only the middle item is protected, yet the whole deletion must be refused: neither
             // the "bc" before it nor the "d" after it may be cut.
             e.style.TextStyles().Items(1).Protection = ProtBit(TDVProtectOption::dvprDeleteProtect);
             e.Text("abc"); e.Text("X", 1, 0, cont); e.Text("def", 0, 0, cont);
         },
         [](TDVEditDVData& d) { Select(d, 0, 2, 2, 2); d.DeleteSelection(); }, nullptr},
        {"part of a modify-protected item refuses",
         [&](EditDoc& e) { e.style.TextStyles().Items(1).Protection = ProtBit(TDVProtectOption::dvprModifyProtect); e.Text("abcd", 1); },
         [](TDVEditDVData& d) { Select(d, 0, 2, 0, 3); d.DeleteSelection(); }, nullptr},
        {"a modify-protected item whole goes",
         [&](EditDoc& e) { e.style.TextStyles().Items(1).Protection = ProtBit(TDVProtectOption::dvprModifyProtect); e.Text("ab"); e.Text("cd", 1, 0, cont); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 1, 3); d.DeleteSelection(); }, "ab"},
        {"two persistent checkpoints, the first free place after taken",
         [&](EditDoc& e) {
             // Items 1 and 2 go, and both carry persistent checkpoints. p1 looks onward: "yy" is
             // taken by "o", so it lands on "zz". For p2 no place is free after that, so it goes
             // back to "xx". Deleting in another order or moving both to the nearest item would
             // give a different shape.
             e.Text("xx"); e.Text("P", 1, 0, cont); e.Text("Q", 0, 0, cont); e.Text("yy", 1, 0, cont); e.Text("zz", 0, 0, cont);
             AddCP(e, 1, "p1", true); AddCP(e, 2, "p2", true); AddCP(e, 3, "o", false);
         },
         [](TDVEditDVData& d) { Select(d, 1, 1, 2, 2); d.DeleteSelection(); }, "xx{p2}|yy{o}|zz{p1}"},
        {"no free place for a persistent checkpoint refuses",
         [&](EditDoc& e) { e.Text("xx"); e.Text("P", 1, 0, cont); AddCP(e, 0, "o", false); AddCP(e, 1, "p", true); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 1, 2); d.DeleteSelection(); }, nullptr},
        {"an ordinary checkpoint goes with its item",
         [&](EditDoc& e) { e.Text("ab"); e.Text("cd", 1, 0, cont); e.Text("ef", 0, 0, cont); AddCP(e, 1, "o", false); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 1, 3); d.DeleteSelection(); }, "abef"},
        // Undone, the rest gets its own style back; redone, the style it took
        // (a style-protected one too).
        {"a paragraph's rest after whole items takes the first one's style",
         [&](EditDoc& e) {
             // The picture is given the paragraph style of "def" by hand, so that the items of
             // that paragraph agree before the edit. The selection covers "abc", "def" and the
             // picture whole, which leaves "gh" as the rest.
             e.Text("x"); e.Text("abc"); e.Text("def", 0, 1); e.Picture()->ParaNo = 1; e.Text("gh", 0, 1, cont);
         },
         [](TDVEditDVData& d) { Select(d, 1, 1, 3, 1); d.DeleteSelection(); }, "x¶gh"},
        {"a style-protected paragraph's rest after whole items",
         [&](EditDoc& e) {
             // The same selection as in the row before, with paragraph style 2 on the second
             // paragraph, so the rest comes from a differently styled paragraph again.
             e.Text("x"); e.Text("abc"); e.Text("def", 0, 2); e.Picture()->ParaNo = 2; e.Text("gh", 0, 2, cont);
         },
         [](TDVEditDVData& d) { Select(d, 1, 1, 3, 1); d.DeleteSelection(); }, "x¶gh"},
        // Undone, the paragraph split again keeps the styles of its items
        // where they disagree (not the style of the item put back before them).
        {"a paragraph's first item, its other items of different styles",
         [&](EditDoc& e) { e.Text("x"); e.Text("ab"); e.Text("cd", 1, 1, cont); e.Text("ef", 0, 0, cont); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 1, 3); d.DeleteSelection(); }, "x¶cd|ef"},
        {"a paragraph joined to the one before, its items of different styles",
         [&](EditDoc& e) { e.Text("ab"); e.Text("", 0, 1); e.Text("cd", 1, 1, cont); e.Text("ef", 0, 2, cont); },
         [](TDVEditDVData& d) { Select(d, 0, 1, 1, 1); d.DeleteSelection(); }, "cd|ef"},
        {"a paragraph's first line and part of its second: the rest starts the paragraph",
         [](EditDoc& e) { e.Text("x"); e.Text("ab", 0, 1); e.Text("cd", 0, 1, dvioBR); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 2, 2); d.DeleteSelection(); }, "x¶d"},
        {"the document's first item: the next one starts the paragraph",
         [&](EditDoc& e) { e.Text("ab"); e.Picture(); e.Text("cd"); },
         [](TDVEditDVData& d) { Select(d, 0, 1, 0, 3); d.DeleteSelection(); }, "[]¶cd", true,
         [](TDVEditDVData& d) { EXPECT_TRUE(d.GetItem(0)->StartsParagraph()); }},
        {"a whole line after a lone list marker: the rest of the line keeps it",
         [&](EditDoc& e) { e.Text("q"); e.Marker(); e.Text("ab", 0, 0, dvioBR); e.Text("cd", 0, 0, cont); },
         [](TDVEditDVData& d) { Select(d, 2, 1, 2, 3); d.DeleteSelection(); }, "q¶#/cd"},
        {"a later paragraph on a new page joined to the first: no page break",
         [](EditDoc& e) { e.Text("ab"); e.Text("cd", 0, 0, dvioPageBreakBefore); },
         [](TDVEditDVData& d) { Select(d, 0, 1, 1, 2); d.DeleteSelection(); }, "d", true,
         [](TDVEditDVData& d) { EXPECT_FALSE(d.GetItem(0)->GetPageBreakBefore()); }},
        {"from a break's end to the next paragraph's start: nothing to join, no trace",
         [](EditDoc& e) { e.Text("ab"); e.Break(); e.Text("cd"); },
         [](TDVEditDVData& d) { Select(d, 1, 1, 2, 1); d.DeleteSelection(); }, nullptr, false},
        {"nothing selected", [](EditDoc& e) { e.Text("abc"); }, none, nullptr},
    };
    // "nothing selected" changes nothing without a beep.
    Case quiet = cases.back();
    // This row was copied first because removing it destroys the original. It cannot run with the
    // rest: its expected shape is null and its beeps flag is the default, so RunCases would demand
    // a beep.
    cases.pop_back();
    RunCases(cases);
    EditDoc doc;
    quiet.build(doc);
    doc.Format();
    doc.D().SetCaretAt(0, 2);
    BeepCounter sound;
    // Nothing to delete counts as success, not as a refusal. RunEdit depends on that answer when
    // it runs an edit with no selection.
    EXPECT_TRUE(doc.D().DeleteSelection());
    EXPECT_EQ(sound.beeps, 0);
}

// Delete takes the whole character after the caret, or joins what follows when the caret is at an
// end. The cases go on to the document's end, where a different rule holds, and to list markers,
// which may stay, go alone or keep the next paragraph from joining.
TEST(DeleteAtCaret, Cases) {
    const uint8_t cont = dvioSameAsPrev;
    // Builds the op for a row: place the caret, then press Delete without Ctrl. The numbers are
    // captured by value because the op runs long after this call has returned.
    auto at = [](int item, int offs) {
        return [item, offs](TDVEditDVData& d) { d.SetCaretAt(item, offs); d.DeleteAtCaret(false); };
    };
    // In "ab", a picture and "cd", the caret at (0,3) is at the end of "ab". Delete takes the
    // picture, and the two texts of the same style then merge into "abcd". A null shape followed
    // by false means that nothing happens and nothing beeps, unlike the protected cases at the
    // end.
    const std::vector<Case> cases = {
        {"a character", [](EditDoc& e) { e.Text("abc"); }, at(0, 2), "ac"},
        {"Ctrl deletes one character too", [](EditDoc& e) { e.Text("abc def"); },
         [](TDVEditDVData& d) { d.SetCaretAt(0, 1); d.DeleteAtCaret(true); }, "bc def"},
        {"a surrogate pair whole", [](EditDoc& e) { e.UText(u"a\U0001F600b"); }, at(0, 2), "ab"},
        {"a letter with its combining mark", [](EditDoc& e) { e.UText(u"e\u0301x"); }, at(0, 1), "x"},
        {"a double-byte character",
         [](EditDoc& e) { e.style.TextStyles().Items(0).Charset = 128; e.Text("a\x82\xa0" "b"); }, at(0, 2), "ab"},
        {"at a paragraph end joins", [](EditDoc& e) { e.Text("abc"); e.Text("def"); }, at(0, 4), "abcdef"},
        {"joins items of two styles", [](EditDoc& e) { e.Text("abc"); e.Text("def", 1); }, at(0, 4), "abc|def"},
        {"at a line break", [](EditDoc& e) { e.Text("abc"); e.Text("def", 1, 0, dvioBR); }, at(0, 4), "abc|def"},
        {"an empty paragraph after", [](EditDoc& e) { e.Text("abc"); e.Text(""); e.Text("def"); }, at(0, 4), "abc¶def"},
        {"in an empty paragraph", [](EditDoc& e) { e.Text("abc"); e.Text(""); e.Text("def"); }, at(1, 1), "abc¶def"},
        {"the last item of the next item's line", [&](EditDoc& e) { e.Text("ab"); e.Text("c", 1, 0, cont); }, at(0, 3), "ab"},
        {"a picture after the caret", [&](EditDoc& e) { e.Text("ab"); e.Picture(); e.Text("cd", 0, 0, cont); }, at(0, 3), "abcd"},
        // It set the layout's text width: its going narrows every line.
        {"a picture wider than the view", [&](EditDoc& e) { e.Text("ab"); e.Picture(3000); e.Text("cd", 0, 0, cont); },
         at(0, 3), "abcd"},
        {"at the document's end nothing", [](EditDoc& e) { e.Text("abc"); }, at(0, 4), nullptr, false},
        // At the document's end only an empty last text item goes (by
        // Backspace); a marker or page break before it stays, quietly.
        {"an empty last paragraph goes", [](EditDoc& e) { e.Text("abc"); e.Text("", 1, 1); }, at(1, 1), "abc"},
        {"an empty last line goes", [](EditDoc& e) { e.Text("abc"); e.Text("", 0, 0, dvioBR); }, at(1, 1), "abc"},
        {"an empty list item that is the whole document stays",
         [&](EditDoc& e) { e.Marker(); e.Text("", 0, 0, cont); }, at(1, 1), nullptr, false},
        {"an empty last list item stays",
         [&](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("", 0, 0, cont); }, at(2, 1), nullptr, false},
        {"an empty last paragraph on a new page stays",
         [](EditDoc& e) { e.Text("abc"); e.Text("", 0, 0, dvioPageBreakBefore); }, at(1, 1), nullptr, false},
        {"an empty last item after a picture in its line stays",
         [&](EditDoc& e) { e.Text("ab"); e.Picture(); e.Text("", 0, 0, cont); }, at(2, 1), nullptr, false},
        {"an empty paragraph after a lone list marker goes without the marker",
         [](EditDoc& e) { e.Marker(); e.Text(""); e.Text("x"); }, at(0, 1), "#¶x"},
        {"an empty line after a list marker goes, the marker stays",
         [](EditDoc& e) { e.Marker(); e.Text("", 0, 0, dvioBR); e.Text("x"); }, at(0, 1), "#¶x"},
        {"in the empty item after a list marker the next line comes up; the marker stays",
         [&](EditDoc& e) { e.Text("q"); e.Marker(); e.Text("", 0, 0, cont); e.Text("ab", 0, 0, dvioBR); }, at(2, 1),
         "q¶#|ab"},
        {"a lone list marker after the paragraph goes without joining the next paragraph",
         [](EditDoc& e) { e.Text("ab"); e.Marker(); e.Text("cd"); }, at(0, 3), "ab¶cd"},
        {"a line after a deleted list marker stays a line",
         [](EditDoc& e) { e.Text("ab"); e.Marker(); e.Text("cd", 0, 0, dvioBR); }, at(0, 3), "ab/cd"},
        {"in a read-only paragraph",
         [](EditDoc& e) { e.style.ParaStyles().Items(1).Options |= 1u << static_cast<int>(TDVParaOption::dvpaoReadOnly); e.Text("abc", 0, 1); },
         at(0, 2), nullptr},
        {"a delete-protected character",
         [](EditDoc& e) { e.style.TextStyles().Items(1).Protection = ProtBit(TDVProtectOption::dvprModifyProtect); e.Text("abc", 1); },
         at(0, 2), nullptr},
    };
    RunCases(cases);
}

// A hard break splits the item at the caret and, in a list paragraph, repeats the marker for the
// new one. On an empty list item it ends the list instead, and a soft break adds a line without
// any marker.
TEST(InsertParaBreak, Cases) {
    const uint8_t cont = dvioSameAsPrev;
    // Builds the op for a row. Offset 3 in "abcd" is between "b" and "c", so a hard break gives
    // "ab¶cd" and a soft one "ab/cd". The break's own answer is dropped, as RunEdit judges the
    // change from the document.
    auto enter = [](int item, int offs, bool soft = false) {
        return [item, offs, soft](TDVEditDVData& d) { d.SetCaretAt(item, offs); d.InsertParaBreak(soft); };
    };
    // An empty text item leaves nothing between its separators. "#|ab¶#|" thus ends in a marker
    // with an empty item after it, and "x¶¶" in two empty paragraphs.
    const std::vector<Case> cases = {
        {"in the middle of a word", [](EditDoc& e) { e.Text("abcd"); }, enter(0, 3), "ab¶cd"},
        {"in a Unicode word", [](EditDoc& e) { e.UText(u"ab\u00e9d"); }, enter(0, 3), "ab¶~d"},
        {"between two items of a line", [&](EditDoc& e) { e.Text("ab"); e.Text("cd", 1, 0, cont); }, enter(1, 1), "ab¶cd"},
        {"after a picture", [&](EditDoc& e) { e.Text("ab"); e.Picture(); e.Text("cd", 0, 0, cont); }, enter(1, 1), "ab|[]¶cd"},
        {"at a paragraph's start", [](EditDoc& e) { e.Text("abc"); }, enter(0, 1), "¶abc"},
        {"at a paragraph's end", [](EditDoc& e) { e.Text("abc"); e.Text("def"); }, enter(0, 4), "abc¶¶def"},
        {"a soft break mid-word", [](EditDoc& e) { e.Text("abcd"); }, enter(0, 3, true), "ab/cd"},
        {"a soft break in a list paragraph adds no marker",
         [&](EditDoc& e) { e.Marker(); e.Text("abcd", 0, 0, cont); }, enter(1, 3, true), "#|ab/cd"},
        {"in a list paragraph the marker is carried over",
         [&](EditDoc& e) { e.Marker(); e.Text("abcd", 0, 0, cont); }, enter(1, 3), "#|ab¶#|cd"},
        {"at a list paragraph's end", [&](EditDoc& e) { e.Marker(); e.Text("ab", 0, 0, cont); }, enter(1, 3), "#|ab¶#|"},
        {"on an empty list item the list ends",
         [&](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("", 0, 0, cont); }, enter(2, 1), "x¶¶"},
        {"on a lone list marker the list ends", [](EditDoc& e) { e.Text("x"); e.Marker(); }, enter(1, 1), "x¶¶"},
        {"in an empty item before a picture of a list paragraph the list goes on",
         [&](EditDoc& e) { e.Text("x"); e.Marker(); e.Text("", 0, 0, cont); e.Picture(); }, enter(2, 1), "x¶#|¶#||[]"},
        {"in an empty paragraph after a lone list marker the marker stays",
         [](EditDoc& e) { e.Marker(); e.Text(""); }, enter(1, 1), "#¶¶"},
        {"a paragraph that wants no returns",
         [](EditDoc& e) { e.style.ParaStyles().Items(1).Options |= 1u << static_cast<int>(TDVParaOption::dvpaoDoNotWantReturns); e.Text("abc", 0, 1); },
         enter(0, 2), nullptr},
        {"a soft break in a read-only paragraph",
         [](EditDoc& e) { e.style.ParaStyles().Items(1).Options |= 1u << static_cast<int>(TDVParaOption::dvpaoReadOnly); e.Text("abc", 0, 1); },
         enter(0, 2, true), nullptr},
    };
    RunCases(cases);
}

// Enter has three different effects here in turn: it continues the list, ends it on the item left
// empty, and then adds a plain paragraph.
TEST(InsertParaBreak, ThreeTimesInANumberedList) {
    EditDoc doc;
    doc.Marker();
    doc.Text("one", 0, 0, dvioSameAsPrev);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 4);
    BeepCounter sound;
    const std::vector<std::string> shapes = {"#|one¶#|", "#|one¶¶", "#|one¶¶¶"};
    // The caret is not placed between the rounds. Each one relies on RunEdit having put it back
    // where the last break left it, after its undo and redo.
    for (const std::string& shape : shapes) {
        EXPECT_TRUE(RunEdit(doc, [&] { d.InsertParaBreak(false); }));
        EXPECT_EQ(Shape(d), shape);
    }
    EXPECT_EQ(sound.beeps, 0);
}

// The bracket deletes "bcd" before the break is inserted. That leaves "aef" with the caret after
// "a", so the break gives "a¶ef", and RunEdit requires both changes to be a single step.
TEST(InsertParaBreak, OverASelection) {
    EditDoc doc;
    doc.Text("abcdef");
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 1);
    d.SelectRange(0, 2, 0, 5);
    EXPECT_TRUE(RunEdit(doc, [&] { d.InsertParaBreak(false); }));
    EXPECT_EQ(Shape(d), "a¶ef");
}

// An item that is itself partly selected blocks the deletion: the call answers false with a single
// beep, even though the document has no selection of its own.
TEST(DeleteSelection, PartialSelectionOfAnItemBeeps) {
    EditDoc doc;
    doc.Text("abc");
    doc.Picture();
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.PartialSelectedItem = d.GetItem(1);
    BeepCounter sound;
    EXPECT_FALSE(d.DeleteSelection());
    EXPECT_EQ(sound.beeps, 1);
    // The pointer was set by hand to an item owned by the document, so it is taken back before the
    // document is destroyed.
    d.PartialSelectedItem = nullptr;
}

}  // namespace

namespace {

// Outside the insertion bracket too: Delete (through Backspace) and Enter on
// an empty list item (Backspace, then the break again) are one step each; a
// refused Delete leaves the caret where it was and no step.
TEST(DeleteAtCaret, OneKeyOneStepWithoutTheBracket) {
    // These calls bypass RunEdit, so grouping their changes into one step is up to the methods
    // themselves. The items are "x", a marker, its empty text and "abc", numbered 0 to 3.
    EditDoc doc;
    doc.Text("x");
    doc.Marker();
    doc.Text("", 0, 0, dvioSameAsPrev);
    doc.Text("abc");
    doc.Format();
    TDVEditDVData& d = doc.D();
    const std::string start = Dump(d);
    BeepCounter sound;
    d.SetCaretAt(3, 2);
    d.DeleteAtCaret(false);
    EXPECT_EQ(Shape(d), "x¶#|¶ac");
    EXPECT_EQ(d.UndoList().Count(), 1);
    EXPECT_EQ(d.CaretItemNo(), 3);
    EXPECT_EQ(d.CaretOffsInItem(), 2);
    d.SetCaretAt(2, 1);
    // On the empty list item this removes the marker and then breaks the plain paragraph, which is
    // why two empty paragraphs stand between "x" and "ac". The count of 2 shows that both parts
    // went into one step after the Delete.
    EXPECT_TRUE(d.InsertParaBreak(false));
    EXPECT_EQ(Shape(d), "x¶¶¶ac");
    EXPECT_EQ(d.UndoList().Count(), 2);
    EXPECT_EQ(sound.beeps, 0);
    // Undone in reverse order: the Enter first, then the deleted "b". Only both together give back
    // the starting dump.
    d.UndoList().Undo(d);
    d.UndoList().Undo(d);
    EXPECT_EQ(Dump(d), start);

    // At the document's end an empty last paragraph goes by Backspace: one step.
    EditDoc last;
    last.Text("abc");
    last.Text("");
    last.Format();
    const std::string lastStart = Dump(last.D());
    last.D().SetCaretAt(1, 1);
    last.D().DeleteAtCaret(false);
    EXPECT_EQ(Shape(last.D()), "abc");
    EXPECT_EQ(last.D().UndoList().Count(), 1);
    // With the empty paragraph gone the caret stands at the end of "abc", offset 4, the place
    // where that paragraph was joined on.
    EXPECT_EQ(last.D().CaretItemNo(), 0);
    EXPECT_EQ(last.D().CaretOffsInItem(), 4);
    last.D().UndoList().Undo(last.D());
    EXPECT_EQ(Dump(last.D()), lastStart);
    EXPECT_EQ(sound.beeps, 0);

    EditDoc prot;
    prot.style.TextStyles().Items(1).Protection = ProtBit(TDVProtectOption::dvprModifyProtect);
    prot.Text("abc", 1);
    prot.Format();
    prot.D().SetCaretAt(0, 2);
    prot.D().DeleteAtCaret(false);
    // The counter has been running since the first document and stood at 0 until now, so this one
    // beep belongs to the protected item.
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_EQ(prot.D().UndoList().Count(), 0);
    EXPECT_EQ(prot.D().CaretItemNo(), 0);
    EXPECT_EQ(prot.D().CaretOffsInItem(), 2);
}

}  // namespace

namespace {

// Enter on an empty list item works by taking the marker first, so a refusal of that part has to
// stop the break too.
TEST(InsertParaBreak, RefusedMarkerRemovalLeavesNoStep) {
    EditDoc doc;
    // In a read-only paragraph Backspace cannot take the marker: Enter on
    // its empty item beeps.
    doc.style.ParaStyles().Items(1).Options |= 1u << static_cast<int>(TDVParaOption::dvpaoReadOnly);
    doc.Text("x");
    doc.Marker(1);
    doc.Text("", 0, 1, dvioSameAsPrev);
    doc.Format();
    TDVEditDVData& d = doc.D();
    const std::string start = Dump(d);
    BeepCounter sound;
    d.SetCaretAt(2, 1);
    // One beep is expected, not two: the refusal to remove the marker is reported once and Enter
    // adds none of its own. Without the false answer a caller could take the unchanged document
    // for an edited one.
    EXPECT_FALSE(d.InsertParaBreak(false));
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_EQ(Dump(d), start);
    EXPECT_EQ(d.UndoList().Count(), 0);
}

}  // namespace

namespace {

// A document whose drag-and-drop drops inside its own selection.
class DropIntoSelectionData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    // A plain flag, so that a test can have the same document refuse first and accept later.
    bool Inside = true;
    bool DropInsideSelection() const override { return Inside; }
};

// The same selection is tried three times: directly, inside the bracket, and inside the bracket
// with the refusal switched off. EditDoc takes a factory for its document here, so that the
// overridden answer is used.
TEST(DeleteSelection, ADropInsideTheSelectionRefuses) {
    EditDoc doc(400, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
        return std::make_unique<DropIntoSelectionData>(v);
    });
    doc.Text("abcdef");
    doc.Text("ghi");
    doc.Format();
    // The cast is valid because the factory above made an object of this type.
    auto& d = static_cast<DropIntoSelectionData&>(doc.D());
    d.SetCaretAt(0, 1);
    d.SelectRange(0, 2, 1, 2);
    const std::string start = Dump(d);
    BeepCounter sound;
    EXPECT_FALSE(d.DeleteSelection());
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_EQ(Dump(d), start);
    EXPECT_EQ(d.UndoList().Count(), 0);
    // In the insertion bracket: no step either.
    EXPECT_FALSE(RunEdit(doc, [] {}));
    // The edit passed to RunEdit was empty, so the bracket's own DeleteSelection was the thing
    // tested.
    EXPECT_EQ(d.UndoList().Count(), 0);
    d.Inside = false;
    // From offset 2 of "abcdef" to offset 2 of "ghi": "a" and "hi" remain and join as "ahi".
    d.SelectRange(0, 2, 1, 2);
    EXPECT_TRUE(RunEdit(doc, [] {}));
    EXPECT_EQ(Shape(d), "ahi");
}

// A document whose item-text handler records the old texts it is told of.
class DelTextEditData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    // One entry per call, in calling order, made of the text before the cut, "@" and the item's
    // number at that moment. The tests can therefore check order and numbering along with the
    // text.
    std::vector<std::string> Told;
    // Reports that a handler is present, so that text changes are announced through
    // DoItemTextEdit.
    bool HasOnItemTextEdit() override { return true; }
    // The tag and the last argument come by reference and could be altered here. They are left as
    // they are, so that recording does not influence the edit.
    void DoItemTextEdit(const std::string& oldText, int itemNo, TDVTag&, int32_t&) override {
        Told.push_back(oldText + "@" + std::to_string(itemNo));
    }
};

TEST(DeleteSelection, TheItemTextHandlerHearsOfCutItems) {
    struct Row {
        const char* what;
        int a, ao, b, bo;
        const char* shape;
        std::vector<std::string> told;
    };
    // An item is reported when part of it remains, not when it goes whole. In the third row
    // "abcd", "efg" and "hi" disappear unreported, while "jk" loses "j" and is told as number 3,
    // its number before the others were removed. The last row cuts no item, so its list is empty.
    const Row rows[] = {
        {"inside one item", 0, 2, 0, 4, "ad¶efg|hi¶jk", {"abcd@0"}},
        // The last item is cut first, then the first.
        {"from one paragraph into the next", 0, 3, 1, 2, "abfg|hi¶jk", {"efg@1", "abcd@0"}},
        {"up to an item's end and from a start", 0, 1, 3, 2, "k", {"jk@3"}},
        {"whole items only", 1, 1, 2, 3, "abcd¶¶jk", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EditDoc doc(400, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
            return std::make_unique<DelTextEditData>(v);
        });
        doc.Text("abcd");
        doc.Text("efg");
        doc.Text("hi", 1, 0, dvioSameAsPrev);
        doc.Text("jk");
        doc.Format();
        // The cast fits the type that the factory above creates, and gives access to the recorded
        // texts.
        auto& d = static_cast<DelTextEditData&>(doc.D());
        d.SetCaretAt(0, 1);
        d.SelectRange(r.a, r.ao, r.b, r.bo);
        // The op is empty, so the selection is deleted by the bracket alone and the handler hears
        // of one deletion.
        EXPECT_TRUE(RunEdit(doc, [] {}));
        EXPECT_EQ(Shape(d), r.shape);
        // (Undo and redo in RunEdit tell it nothing.)
        EXPECT_EQ(d.Told, r.told);
    }
}

// Sequence items and list markers after a deleted one take new numbers:
// their paragraphs are laid out again (RunEdit compares with a full format).
TEST(DeleteSelection, LaterNumbersAreLaidOutAgain) {
    // Appends a sequence item to the line of the item before it. The flag that it continues the
    // paragraph is needed, as without it each number would begin a paragraph of its own.
    auto seq = [](EditDoc& e) {
        auto s = std::make_unique<TDVSeqItemInfo>(&e.D(), "n", TDVSeqType::dvseqUpperRoman, 0, 0, false);
        s->ParaNo = 0;
        s->SetContinuesPara(true);
        e.D().InsertItemAt(e.D().ItemListCount(), "", std::move(s));
    };
    // Both kinds build eleven paragraphs of two items, 22 in all. In one the number follows the
    // text, in the other the marker comes before it.
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "sequence items" : "list markers");
        EditDoc doc;
        for (int p = 0; p < 11; ++p) {
            if (kind == 0) {
                doc.Text("x");
                seq(doc);
            } else {
                doc.Marker();
                doc.Text("x", 0, 0, dvioSameAsPrev);
            }
        }
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(0, 1);
        // The first two paragraphs' numbers go: VIII becomes VI, 10 becomes 8.
        d.SelectRange(0, 0, 3, 1);
        EXPECT_TRUE(RunEdit(doc, [] {}));
        // Both kinds end with 19 items by different ways. With sequence items, items 0 to 3 go
        // whole and an empty one is left: 22 - 4 + 1. With markers, offset 1 of item 3 is the
        // start of its "x", so items 0 to 2 go and that text stays: 22 - 3.
        EXPECT_EQ(d.ItemListCount(), 19);
    }
}

}  // namespace

namespace {

// Undo and redo of an edit that adds or removes a list marker or a sequence
// item lay out the paragraphs whose numbers change (RunEdit compares each
// with a full format).
TEST(UndoRedo, LaterNumbersAreLaidOutAgain) {
    // sequence chooses the document that is built: text followed by a numbered item, or a marker
    // followed by text. The op has to suit that choice.
    struct Row {
        const char* what;
        bool sequence;
        std::function<void(TDVEditDVData&)> op;
    };
    const Row rows[] = {
        {"Enter in a list paragraph", false, [](TDVEditDVData& d) { d.InsertParaBreak(false); }},
        {"a sequence item inserted", true,
         [](TDVEditDVData& d) {
             // The new item is moved into the document, which owns it from then on. It uses the
             // same list name as the existing ones, so that it takes a number among them.
             auto s = std::make_unique<TDVSeqItemInfo>(&d, "n", TDVSeqType::dvseqUpperRoman, 0, 0, false);
             std::string text;
             d.InsertItemAtCaret(std::move(s), text, false, false);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EditDoc doc;
        for (int p = 0; p < 11; ++p) {
            if (r.sequence) {
                doc.Text("x");
                auto s = std::make_unique<TDVSeqItemInfo>(&doc.D(), "n", TDVSeqType::dvseqUpperRoman, 0, 0, false);
                s->ParaNo = 0;
                s->SetContinuesPara(true);
                doc.D().InsertItemAt(doc.D().ItemListCount(), "", std::move(s));
            } else {
                doc.Marker();
                doc.Text("x", 0, 0, dvioSameAsPrev);
            }
        }
        doc.Format();
        TDVEditDVData& d = doc.D();
        // Both places are just after the "x" of the first paragraph. The new sequence item
        // therefore comes before all eleven others, moving them to 2 to 12. Enter in the list adds
        // a second marker, so the old markers 2 to 11 become 3 to 12.
        d.SetCaretAt(r.sequence ? 0 : 1, 2);
        EXPECT_TRUE(RunEdit(doc, [&] { r.op(d); }));
    }
}

}  // namespace

namespace {

// Notes leaving many at once (a table of them deleted, a cell or the
// document cleared) leave the rest numbered 1, 2, ... in document order,
// the numbers counted once when the last of them has gone.
TDVFootnoteItemInfo* AddNote(TCustomDVData& data) {
    // Appends a note with a short text of its own to a document or a table cell, in the line of
    // the last item. The data takes ownership, and the pointer returned is good for as long as the
    // item exists, be it in the data or in an undo record.
    auto note = std::make_unique<TDVFootnoteItemInfo>(&data, 0, 0, false);
    note->ParaNo = 0;
    note->SetContinuesPara(true);
    note->Document->Clear();
    note->Document->AddTextItem("nota", 0, TDVTag{}, 0);
    TDVFootnoteItemInfo* raw = note.get();
    data.InsertItemAt(data.ItemListCount(), "", std::move(note));
    return raw;
}

// Every registered note's number, in list order.
std::vector<int> Numbers(TCustomDVData& d) {
    // A missing list gives an empty result, equal to OneTo(0), so a document without notes can be
    // compared in the same way. A null entry is reported as a failure and then skipped, so that it
    // does not crash the test.
    std::vector<int> n;
    if (TDVSeqList* list = d.GetSeqList(false))
        for (int i = 0; i < list->Count(); ++i) {
            EXPECT_NE(list->Items(i), nullptr);
            if (list->Items(i) != nullptr) n.push_back(list->Items(i)->Counter);
        }
    return n;
}

// The numbering expected of n notes: OneTo(3) is 1, 2, 3, and OneTo(0) is empty.
std::vector<int> OneTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

// One note per table row. With one before and one after the table, the documents of the next test
// start with 42.
constexpr int kRows = 40;

// The items are "antes", a note, the table, "despues" and the last note, numbered 0 to 4. Each op
// takes notes out in its own way, and the numbering must be right as soon as it returns.
TEST(NotesLeaving, TheRestAreNumberedInOrder) {
    struct Case {
        const char* what;
        std::function<void(EditDoc&, TDVTableItemInfo&)> op;
        int left;  // notes left
    };
    // The expected counts start from 42. Without the table 2 are left, with one cell cleared 41,
    // and with the first note gone too just 1.
    const Case cases[] = {
        {"the table deleted by the editor, without undo",
         [](EditDoc& doc, TDVTableItemInfo&) {
             // With a limit of 0 no undo record is meant to keep the table, in contrast to the
             // test further down, where the table lives on in one.
             doc.D().UndoList().Limit = 0;
             doc.D().SelectRange(2, 0, 2, 1);
             EXPECT_TRUE(doc.D().DeleteSelection());
         },
         2},
        {"the table's item deleted", [](EditDoc& doc, TDVTableItemInfo&) { doc.D().DeleteItems(2, 1); }, 2},
        {"a cell cleared", [](EditDoc&, TDVTableItemInfo& t) { t.GetCell(5, 0)->Clear(); }, kRows + 1},
        {"the first note and the table deleted together",
         [](EditDoc& doc, TDVTableItemInfo&) { doc.D().DeleteItems(1, 2); }, 1},
        {"a note read while others leave",
         [](EditDoc& doc, TDVTableItemInfo& t) {
             // Numbering is put off while this object lives, which is until the end of the lambda.
             // The checks inside see the held state: 42 notes less two give 40 entries. One note
             // then joins and one more leaves, so 40 are numbered once the hold ends.
             const TDVNumberingHold hold(doc.D());
             t.GetCell(0, 0)->Clear();
             t.GetCell(3, 0)->Clear();
             // The list shows no holes meanwhile.
             TDVSeqList* list = doc.D().GetSeqList(false);
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->Count(), kRows);
             for (int i = 0; i < list->Count(); ++i) EXPECT_NE(list->Items(i), nullptr);
             // And one that joins meanwhile finds its place.
             AddNote(*t.GetCell(1, 0));
             t.GetCell(7, 0)->Clear();
         },
         kRows},
        {"the document cleared", [](EditDoc& doc, TDVTableItemInfo&) { doc.D().Clear(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("antes");
        AddNote(doc.D());
        auto owned = TDVTableItemInfo::CreateWithSize(kRows, 1, &doc.D());
        // Kept from before the move so that the cells can be filled. Several of the ops destroy
        // the table, so the pointer is not used after them.
        TDVTableItemInfo* table = owned.get();
        doc.D().InsertItemAt(2, "", std::move(owned));
        for (int r = 0; r < kRows; ++r) AddNote(*table->GetCell(r, 0));
        doc.Text("despues");
        TDVFootnoteItemInfo* last = AddNote(doc.D());
        doc.view->Format();
        // Asserted, so that a wrong numbering at the start is not blamed on the op.
        ASSERT_EQ(Numbers(doc.D()), OneTo(kRows + 2));
        ASSERT_EQ(last->Counter, kRows + 2);
        c.op(doc, *table);
        // No format runs between the op and this check: the op itself has to leave the numbers in
        // order.
        EXPECT_EQ(Numbers(doc.D()), OneTo(c.left));
        // When nothing is left, the last note has been destroyed with the document's contents and
        // must not be read, and the list itself should be gone. Otherwise that note is last in
        // document order, so its number equals the count.
        if (c.left == 0) EXPECT_EQ(doc.D().GetSeqList(false), nullptr);
        else EXPECT_EQ(last->Counter, c.left);
    }
}

// A list paragraph (a marker and its text) added to data.
TDVMarkerItemInfo* AddListPara(TCustomDVData& data) {
    // The marker starts the paragraph and the text is then marked as continuing it, which puts
    // both in one line. The marker is returned because its Counter shows its number in the list.
    auto marker = std::make_unique<TDVMarkerItemInfo>(&data, 0, 0, 1, false);
    marker->StyleNo = dvsListMarker;
    marker->ParaNo = 0;
    TDVMarkerItemInfo* raw = marker.get();
    data.InsertItemAt(data.ItemListCount(), "", std::move(marker));
    data.AddTextItem("punto", 0, TDVTag{}, 0);
    data.GetItem(data.ItemListCount() - 1)->SetContinuesPara(true);
    return raw;
}

// A table deleted in an editor with undo on takes its cells' notes out of
// the numbering, those of tables nested in its cells too; undo brings them
// back in order and redo takes them out again. A thousand notes, so that a
// way of numbering them once per note would show.
TEST(NotesLeaving, ATableDeletedWithUndoTakesItsNotesAlong) {
    // Notes in a cell: one of its own, a list paragraph (lists), then
    // (nesting > 0) a table of two rows, each cell built the same way one
    // level down.
    struct Filler {
        int nesting;
        bool lists;
        // Calls itself for both cells of the inner table until the depth reaches nesting. A cell
        // thus holds 1 note with nesting 0, 3 with nesting 1 and 7 with nesting 2. The inner table
        // is added last, and a later check finds it as the cell's last item.
        void Fill(TCustomDVData& cell, int depth) const {
            AddNote(cell);
            if (lists) AddListPara(cell);
            if (depth >= nesting) return;
            auto owned = TDVTableItemInfo::CreateWithSize(2, 1, &cell);
            TDVTableItemInfo* inner = owned.get();
            // The inner table is inserted before its cells are filled, so notes are added to cells
            // that already have their place in the outer document.
            cell.InsertItemAt(cell.ItemListCount(), "", std::move(owned));
            for (int r = 0; r < 2; ++r) Fill(*inner->GetCell(r, 0), depth + 1);
        }
    };
    struct Case {
        const char* what;
        int rows;
        int nesting;
        int notes;  // in the table
        int after;  // notes in the paragraph after it
        bool withText;  // the text before the table deleted with it
        bool lists;  // a list paragraph in each cell and after the table
    };
    // notes must equal rows times the notes per cell that Filler makes: 334 * 3 = 1002 and 143 * 7
    // = 1001. The other expected numbers are worked out from this column.
    const Case cases[] = {
        {"a table of 1,000 notes", 1000, 0, 1000, 1, false, true},
        {"with the paragraph before it", 1000, 0, 1000, 1, true, false},
        {"with 1,000 notes after it", 1000, 0, 1000, 1000, false, false},
        {"a table nested in each cell", 334, 1, 334 * 3, 1, false, false},
        {"tables nested two deep", 143, 2, 143 * 7, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        TDVEditDVData& d = doc.D();
        doc.Text("antes");
        TDVFootnoteItemInfo* first = AddNote(d);
        auto owned = TDVTableItemInfo::CreateWithSize(c.rows, 1, &d);
        TDVTableItemInfo* table = owned.get();
        d.InsertItemAt(2, "", std::move(owned));
        const Filler filler{c.nesting, c.lists};
        for (int r = 0; r < c.rows; ++r) filler.Fill(*table->GetCell(r, 0), 0);
        doc.Text("despues");
        TDVFootnoteItemInfo* last = nullptr;
        // after is at least 1 in each row, so last is set here and can be read below.
        for (int i = 0; i < c.after; ++i) last = AddNote(d);
        // This marker comes after the table, so its number shows whether the markers inside the
        // cells are being counted.
        TDVMarkerItemInfo* marker = c.lists ? AddListPara(d) : nullptr;
        doc.view->Format();
        const int markers = c.notes;  // one beside each note of the table
        // The table's notes, the one before it and those after it: 1000 + 1 + 1 = 1002 in the
        // first row.
        const int all = c.notes + 1 + c.after;
        ASSERT_EQ(Numbers(d), OneTo(all));
        ASSERT_EQ(last->Text, std::to_string(all));
        // The own note of the last row's cell.
        TDVFootnoteItemInfo* inCell = nullptr;
        // Filler adds a cell's own note first, and notes of nested tables are in the item lists of
        // the inner cells, so the first note found in this list is the right one.
        TDVTableCellData* lastCell = table->GetCell(c.rows - 1, 0);
        for (int i = 0; i < lastCell->ItemListCount() && inCell == nullptr; ++i)
            inCell = dynamic_cast<TDVFootnoteItemInfo*>(lastCell->GetItem(i));
        ASSERT_NE(inCell, nullptr);

        // Starting at item 0 takes the text "antes" and the first note along with the table, which
        // is why left has no extra 1 in that case.
        if (c.withText) d.SelectRange(0, 0, 2, 1);
        else d.SelectRange(2, 0, 2, 1);
        // One step, as the editor's Delete key makes it.
        d.BeginUndoSequence(5, true);
        // The same bracket as in RunEdit, written out because the checks here need the state
        // between the deletion, the undo and the redo.
        d.SetUndoGroupMode(true);
        ASSERT_TRUE(d.DeleteSelection());
        d.SetUndoGroupMode(false);
        d.Change(true);
        ASSERT_EQ(doc.Undo().Count(), 1);
        const int left = c.after + (c.withText ? 0 : 1);
        // Each round checks the deleted state, undoes, checks the restored one and redoes. The
        // second round shows that a redone deletion can be undone just as the first, and the loop
        // ends with the table deleted, as the final part needs.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "deleted" : "redone");
            EXPECT_EQ(Numbers(d), OneTo(left));
            EXPECT_EQ(last->Text, std::to_string(left));
            // The note can still be read because the undo record keeps the deleted table. It must
            // no longer belong to a numbering list.
            EXPECT_EQ(inCell->RegisteredList(), nullptr);
            if (c.withText) {
                EXPECT_EQ(first->RegisteredList(), nullptr);
            }
            if (marker != nullptr) {
                EXPECT_EQ(marker->Counter, 1);
            }

            d.UndoList().Undo(d);
            d.Format();
            EXPECT_EQ(Numbers(d), OneTo(all));
            EXPECT_EQ(last->Text, std::to_string(all));
            // The cell's own note comes before those nested in it, which number 2^(nesting + 1) -
            // 2. With nesting 2 there are 1003 notes in all: less 1 after the table and 6 nested
            // ones, this note is 996. With nesting 0 nothing nested is taken off, giving 1001 of
            // 1002.
            EXPECT_EQ(inCell->Counter, all - c.after - ((1 << (c.nesting + 1)) - 2));
            EXPECT_NE(inCell->OwnerData, nullptr);
            if (marker != nullptr) {
                // Each note in the table has a marker beside it, and all of those come before this
                // one. It is 1001 with the table of 1000 notes in place and 1 without it.
                EXPECT_EQ(marker->Counter, markers + 1);
            }
            // Tables nested in the cells are in the editor again.
            if (c.nesting > 0) {
                // One cell stands for the rest: its inner table must be marked both as attached
                // and as being in the editor, not merely present in the item list.
                TDVTableCellData* cell = table->GetCell(0, 0);
                auto* inner = dynamic_cast<TDVTableItemInfo*>(cell->GetItem(cell->ItemListCount() - 1));
                ASSERT_NE(inner, nullptr);
                EXPECT_NE(inner->State & TDVTableItemInfo::kStateInEditor, 0);
                EXPECT_NE(inner->State & TDVTableItemInfo::kStateAttached, 0);
            }
            ASSERT_EQ(doc.Redo().Count(), 1);
            d.RedoList().Redo(d);
            d.Format();
        }
        // The table's last record goes, and the table with it.
        doc.Undo().Clear();
        // With both lists empty nothing holds the table any more, so table and inCell must not be
        // read from here on, nor first if it was deleted too. The checks that follow use last and
        // marker, which stand outside the table, and expect that its final destruction changes no
        // number again.
        doc.Redo().Clear();
        EXPECT_EQ(Numbers(d), OneTo(left));
        EXPECT_EQ(last->Text, std::to_string(left));
        if (marker != nullptr) {
            EXPECT_EQ(marker->Counter, 1);
        }
    }
}

}  // namespace
