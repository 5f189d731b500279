// The editing data's upkeep: the caret over a format, the caret following a
// selection set by a program or the mouse, selection bounds at the caret,
// positions at the document's edges, selecting at the caret, the tag for new
// text, insertion by index in editing mode, items changing size, and the
// current styles when unused styles are deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BeepCounter.h"
#include "EditDocs.h"
#include "platform/ui/DocControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiTesting.h"

namespace edittest {
namespace {

using namespace richtext;

// Editing data that counts what it reports to its control.
class TUpkeepData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    // Tests compare these with a count taken just before the step under test, since building and
    // formatting the document may already have raised them.
    int CaretMoves = 0, TextStyleEvents = 0, ParaStyleEvents = 0;
    void CaretMoved() override { ++CaretMoves; }
    void CurTextStyleChanged() override { ++TextStyleEvents; }
    void CurParaStyleChanged() override { ++ParaStyleEvents; }
};

// A document whose view gets its editing data from the factory passed here, so the counting class
// above stands in for the plain one.
struct UpkeepDoc : EditDoc {
    explicit UpkeepDoc(int width = 400)
        : EditDoc(width, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
              return std::make_unique<TUpkeepData>(v);
          }) {}
    // The cast is unchecked. It holds because the factory in the constructor makes a TUpkeepData
    // and nothing else.
    TUpkeepData& C() { return static_cast<TUpkeepData&>(D()); }
};

// A caret position in the model. Text offsets start at 1 before the first character and end at
// length + 1, so "ab" runs from 1 to 3. A picture, break or control has 0 before it and 1 after
// it.
struct UpkeepPos {
    int itemNo, offs;
};

UpkeepPos CaretPos(TDVEditDVData& d) { return {d.CaretItemNo(), d.CaretOffsInItem()}; }

// Handling a message may post another one, so a few rounds are run to let such follow-ups arrive
// before a test reads the result.
void UpkeepPump() {
    for (int i = 0; i < 3; ++i) platform::Application().ProcessMessages();
}

// ---------------------------------------------------------------------------
// The caret over a format

TEST(UpkeepFormat, CaretOverTheKindsOfFormat) {
    // "ab" "cd" (continuing) "efgh" (a paragraph of its own); the caret in
    // the third item with "cd" selected before the format.
    struct Case {
        const char* what;
        std::function<void(EditDoc&)> format;
        UpkeepPos caret;
        bool selectionKept;
    };
    // Appends a fourth item and then formats. Items 0 to 2 keep their numbers, so the caret at {2,
    // 3} still names a place that exists.
    auto tail = [](EditDoc& doc) {
        doc.Text("ij");
        doc.D().FormatDocument(false, false, false, 0, nullptr, true, false, false);
    };
    const Case cases[] = {
        {"keep position: same item and offset", [](EditDoc& doc) { doc.view->Reformat(); }, {2, 3}, true},
        {"tail: same item and offset", tail, {2, 3}, true},
        {"full format: the document's first position", [](EditDoc& doc) { doc.Format(); }, {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("ab");
        doc.Text("cd", 0, 0, dvioSameAsPrev);
        doc.Text("efgh");
        doc.Format();
        TDVEditDVData& d = doc.D();
        // The order matters: SelectRange moves the caret itself, so the caret is placed
        // afterwards. Passing false to SetCaretAt leaves the selection standing, which the
        // selectionKept cases depend on.
        d.SelectRange(1, 1, 1, 3);
        d.SetCaretAt(2, 3, false);
        c.format(doc);
        ASSERT_TRUE(d.HasCaret());
        EXPECT_EQ(CaretPos(d).itemNo, c.caret.itemNo);
        EXPECT_EQ(CaretPos(d).offs, c.caret.offs);
        EXPECT_EQ(d.HasSelection(), c.selectionKept);
        EXPECT_FALSE(d.KeepScroll);
    }
}

// Formatting a document without items adds one empty text item in the current text style. Its
// start and end are the same place, offset 1, and the caret goes there.
TEST(UpkeepFormat, EmptyDocumentGetsAnItemAndTheCaret) {
    EditDoc doc;
    doc.Format();
    TDVEditDVData& d = doc.D();
    ASSERT_EQ(d.ItemListCount(), 1);
    EXPECT_EQ(ShownText(d, 0), "");
    EXPECT_EQ(d.GetItem(0)->StyleNo, d.CurTextStyleNo);
    ASSERT_TRUE(d.HasCaret());
    EXPECT_EQ(CaretPos(d).itemNo, 0);
    EXPECT_EQ(CaretPos(d).offs, 1);
}

TEST(UpkeepFormat, StaleCaretIsClampedToTheDocument) {
    // Model calls shorten the document under the caret: the kept position
    // names an item that went and is clamped as SetCaretAt clamps.
    struct Case {
        const char* what;
        int deleteFrom, deleteCount;
        UpkeepPos caret;
    };
    // The caret was at {2, 4}. Deleting items 1 and 2 leaves "ab", so the item number drops to 0
    // and the offset to that text's end, 3. Deleting item 2 alone leaves "cd" as the last item,
    // hence {1, 3}.
    const Case cases[] = {
        {"the caret's item and the one before it went", 1, 2, {0, 3}},
        {"only the caret's item went", 2, 1, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("ab");
        doc.Text("cd");
        doc.Text("efgh");
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(2, 4);
        // The deletion goes straight to the model with no format after it, so the caret stop
        // refers to an item that is gone until Reformat runs.
        d.DeleteItems(c.deleteFrom, c.deleteCount);
        EXPECT_FALSE(d.HasCaret()) << "a stop of an item that went is no caret";
        doc.view->Reformat();
        ASSERT_TRUE(d.HasCaret());
        EXPECT_EQ(CaretPos(d).itemNo, c.caret.itemNo);
        EXPECT_EQ(CaretPos(d).offs, c.caret.offs);
    }
}

TEST(UpkeepFormat, SkipFlagAndKeepScroll) {
    EditDoc doc;
    // Sixty lines make the document taller than the view, so that the scroll offsets compared
    // below can differ from zero.
    for (int i = 0; i < 60; ++i) doc.Text("line " + std::to_string(i));
    doc.form.Show();
    doc.Format();
    TDVEditDVData& d = doc.D();
    // The skip flag: the next format only clears it.
    d.SetCaretAt(30, 2);
    // A format that really ran would send the caret to {0, 1}. An unchanged layout together with a
    // caret still in item 30 shows that the call did nothing but clear the flag.
    const std::string layout = Layout(d);
    d.SkipNextFormat = true;
    doc.Format();
    EXPECT_FALSE(d.SkipNextFormat);
    EXPECT_EQ(CaretPos(d).itemNo, 30);
    EXPECT_EQ(Layout(d), layout);
    // The caret at the start is scrolled into view unless KeepScroll.
    d.SetCaretAt(59, 2);
    // Placing the caret in the last line scrolls the view down. Without an offset above zero, the
    // two scroll checks that follow could not tell a kept position from a reset one.
    const int bottom = d.GetVertScrollOffset();
    ASSERT_GT(bottom, 0);
    // The flag serves one format: it is cleared by that call, and the caret still moves to item 0
    // while the view stays where it was.
    d.KeepScroll = true;
    doc.Format();
    EXPECT_FALSE(d.KeepScroll);
    EXPECT_EQ(CaretPos(d).itemNo, 0);
    EXPECT_EQ(d.GetVertScrollOffset(), bottom);
    // Same starting point as before, but the flag is now clear, so this format scrolls the view
    // back to the top along with the caret.
    d.SetCaretAt(59, 2);
    doc.Format();
    EXPECT_EQ(d.GetVertScrollOffset(), 0);
}

// ---------------------------------------------------------------------------
// The caret following the selection

TEST(UpkeepSelection, ProgramSelectionMovesTheCaret) {
    struct Case {
        const char* what;
        // The selection runs from item a, offset ao, to item b, offset bo. The caret follows b,
        // also when b lies before a.
        int a, ao, b, bo;
        int caretDrawItemNo, caretDrawOffs;
        UpkeepPos caret;
    };
    // Draw items: 0 "ab", 1 "cd" on the same line, 2 the marker, 3 "ef".
    const Case cases[] = {
        {"empty selection at an item's start inside a line: the end of the draw item before", 1, 1, 1, 1, 0, 3,
         {0, 3}},
        {"a selection's end", 0, 2, 1, 2, 1, 2, {1, 2}},
        {"a backward selection: its end is the caret", 1, 2, 0, 2, 0, 2, {0, 2}},
        {"an end on a list marker: the draw item after it", 0, 1, 2, 1, 3, 1, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("ab");
        doc.Text("cd", 0, 0, dvioSameAsPrev);
        doc.Marker();
        doc.Text("ef", 0, 0, dvioSameAsPrev);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SelectRange(c.a, c.ao, c.b, c.bo);
        ASSERT_TRUE(d.HasCaret());
        // The stop is checked in draw items and again in items. The texts are short enough that
        // the two numberings agree here. In the first case {1, 1} and {0, 3} are the same place on
        // the line, and the caret takes the end of "ab". In the marker case the selection ends
        // behind draw item 2, so the caret goes on to the start of "ef".
        EXPECT_EQ(d.CaretStop().DrawItemNo, c.caretDrawItemNo);
        EXPECT_EQ(d.CaretStop().Offset, c.caretDrawOffs);
        EXPECT_EQ(CaretPos(d).itemNo, c.caret.itemNo);
        EXPECT_EQ(CaretPos(d).offs, c.caret.offs);
    }
}

// Elsewhere a selection ending on a marker puts the caret in the draw item after it. With no such
// draw item, the caret has to stay on the marker, at offset 1, which is its end.
TEST(UpkeepSelection, ListMarkerThatIsTheLastDrawItemKeepsTheCaretAtItsEnd) {
    EditDoc doc;
    doc.Text("ab");
    doc.Marker();
    doc.Format();
    TDVEditDVData& d = doc.D();
    const int last = d.DrawLines.Count() - 1;
    // Guards the premise of the test: if the layout ended in some other draw item, the checks
    // below would pass or fail for the wrong reason.
    ASSERT_EQ(d.GetItem(d.DrawLines.Items(last)->ItemNo)->StyleNo, dvsListMarker);
    d.SelectRange(0, 1, 1, 1);
    ASSERT_TRUE(d.HasCaret());
    EXPECT_EQ(d.CaretStop().DrawItemNo, last);
    EXPECT_EQ(d.CaretStop().Offset, 1);
}

TEST(UpkeepSelection, MouseSelectionMovesTheCaretToItsEnd) {
    EditDoc doc;
    doc.Text("abcdef");
    doc.Text("ghijkl");
    doc.form.Show();
    doc.Format();
    UpkeepPump();
    TDVEditDVData& d = doc.D();
    // Turns a draw item into a mouse point in the view. Document coordinates less the scroll
    // offset give client ones, and the point lies one pixel inside the left or right edge at half
    // height, so it hits the item itself. With Left 5 and Width 40, unscrolled, X is 6 or 44.
    auto client = [&](int drawItemNo, bool right) {
        const TDVDrawLineInfo* di = d.DrawLines.Items(drawItemNo);
        return platform::TPoint(di->Left + (right ? di->Width - 1 : 1) - d.GetHorzScrollOffset(),
                                di->Top + di->Height / 2 - d.GetVertScrollOffset());
    };
    const platform::TPoint from = client(0, false), to = client(1, true);
    using platform::TToolkitMouse;
    // A drag needs this order: press on the first line, move with the left button reported as
    // held, then release at the same end point.
    platform::SendToolkitMouse(*doc.view, TToolkitMouse::Press, platform::TMouseButton::mbLeft, from.X, from.Y);
    platform::SendToolkitMouse(*doc.view, TToolkitMouse::Move, platform::TMouseButton::mbLeft, to.X, to.Y,
                               platform::ssLeft);
    platform::SendToolkitMouse(*doc.view, TToolkitMouse::Release, platform::TMouseButton::mbLeft, to.X, to.Y);
    UpkeepPump();
    ASSERT_TRUE(d.HasSelection());
    int si = -1, so = -1, ei = -1, eo = -1;
    d.GetSelBounds(si, so, ei, eo, false);
    // The drag goes downwards, so the end of the selection is also the end that the mouse moved,
    // and the caret must agree with it.
    ASSERT_EQ(ei, 1);
    EXPECT_EQ(CaretPos(d).itemNo, ei);
    EXPECT_EQ(CaretPos(d).offs, eo);
}

TEST(UpkeepSelection, SelectionBetweenItemEdgesGetsTheResizer) {
    // From the end of "ab" to the start of "cd": exactly the picture.
    EditDoc doc;
    doc.Text("ab");
    doc.Picture();
    doc.Text("cd", 0, 0, dvioSameAsPrev);
    doc.Format();
    TDVEditDVData& d = doc.D();
    // Offset 3 lies behind "b" and offset 1 before "c", so item 1 is all that the range covers,
    // although both ends are in text items. Starting at offset 2 adds the "b", and the resizer
    // must go.
    d.SelectRange(0, 3, 2, 1);
    EXPECT_NE(d.ItemResizer, nullptr);
    d.SelectRange(0, 2, 2, 1);
    EXPECT_EQ(d.ItemResizer, nullptr) << "a character beside the picture";
}

TEST(UpkeepSelection, BoundsWithoutASelectionAreTheCaret) {
    EditDoc doc;
    doc.Text("ab");
    doc.Text("cdef");
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(1, 3);
    // Removes a selection without moving the caret, so the bounds asked for below have nothing but
    // the caret position to report.
    d.Deselect(nullptr, false);
    ASSERT_FALSE(d.HasSelection());
    // Starting from -1, which is no valid position, shows up a result that the call left unset.
    int si = -1, so = -1, ei = -1, eo = -1;
    d.DoGetSelBounds(si, so, ei, eo, true);
    EXPECT_EQ(si, 1);
    EXPECT_EQ(so, 3);
    EXPECT_EQ(ei, 1);
    EXPECT_EQ(eo, 3);
    // A selection answers for itself.
    d.SelectRange(0, 2, 1, 2);
    d.DoGetSelBounds(si, so, ei, eo, true);
    EXPECT_EQ(si, 0);
    EXPECT_EQ(so, 2);
    EXPECT_EQ(ei, 1);
    EXPECT_EQ(eo, 2);
}

TEST(UpkeepSelection, PartialSelectedItemChangesAreCaretMoves) {
    UpkeepDoc doc;
    doc.Text("ab");
    TCustomDVItemInfo* pic = doc.Picture();
    doc.Format();
    TUpkeepData& d = doc.C();
    // The count is taken after the format, so that just the changes of the partially selected item
    // are measured: nothing to picture is one move, picture to picture none, and picture to
    // nothing another.
    const int before = d.CaretMoves;
    d.SetPartialSelectedItem(pic);
    EXPECT_EQ(d.CaretMoves, before + 1);
    d.SetPartialSelectedItem(pic);
    EXPECT_EQ(d.CaretMoves, before + 1) << "the same item again";
    d.UnselectPartialItem(nullptr);
    EXPECT_EQ(d.PartialSelectedItem, nullptr);
    EXPECT_EQ(d.CaretMoves, before + 2);
}

// ---------------------------------------------------------------------------
// Positions and small services at the caret

TEST(UpkeepCaret, DocumentEdgePositions) {
    // "ab" "cd" (a paragraph each) and a picture continuing "cd".
    struct Case {
        const char* what;
        UpkeepPos caret;
        // With document set, toStart picks the start or end of the whole document. Otherwise it
        // gives the direction in which a caret at an item's edge steps over to the neighbouring
        // item.
        bool toStart, document;
        UpkeepPos expected;
    };
    // A step over an edge stays at the same place and changes its name: {1, 3} behind "cd" becomes
    // {2, 0} before the picture. At the document's outer edges there is no neighbour, so the
    // caret's own position comes back.
    const Case cases[] = {
        {"document start", {1, 2}, true, true, {0, 1}},
        {"document end: the last item's end offset", {1, 2}, false, true, {2, 1}},
        {"inside an item: the caret", {1, 2}, false, false, {1, 2}},
        {"at an item's end, forward: the next item's start", {1, 3}, false, false, {2, 0}},
        {"at an item's start, backward: the previous item's end", {1, 1}, true, false, {0, 3}},
        {"at the first item's start, backward: stays", {0, 1}, true, false, {0, 1}},
        {"at the last item's end, forward: stays", {2, 1}, false, false, {2, 1}},
    };
    EditDoc doc;
    doc.Text("ab");
    doc.Text("cd");
    doc.Picture();
    doc.Format();
    TDVEditDVData& d = doc.D();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One document serves the whole table, so the caret is placed anew in every pass and no
        // case depends on the one before.
        d.SetCaretAt(c.caret.itemNo, c.caret.offs);
        int itemNo = -1, offs = -1;
        d.GetDocumentEdgePosition(c.toStart, c.document, itemNo, offs);
        EXPECT_EQ(itemNo, c.expected.itemNo);
        EXPECT_EQ(offs, c.expected.offs);
    }
}

TEST(UpkeepCaret, SelectAtCaretForwardAndBackward) {
    EditDoc doc;
    doc.Text("abcdef");
    doc.Format();
    TDVEditDVData& d = doc.D();
    struct Case {
        bool forward;
        int length;
        int startOffs, endOffs;  // normalised, then the caret at the end away from the anchor
        int caretOffs;
    };
    // From offset 3, two characters forward give 3 to 5 with the caret at 5, and two backward give
    // 1 to 3 with the caret at 1. Nine backward finds just two characters before the caret and
    // stops at offset 1.
    const Case cases[] = {{true, 2, 3, 5, 5}, {false, 2, 1, 3, 1}, {false, 9, 1, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forward ? "forward " : "backward ") + std::to_string(c.length));
        d.SetCaretAt(0, 3);
        d.SelectAtCaret(c.forward, c.length);
        int si = -1, so = -1, ei = -1, eo = -1;
        d.GetSelBounds(si, so, ei, eo, true);
        EXPECT_EQ(so, c.startOffs);
        EXPECT_EQ(eo, c.endOffs);
        EXPECT_EQ(d.CaretOffsInItem(), c.caretOffs);
    }
}

TEST(UpkeepCaret, TagForNewText) {
    EditDoc doc;
    TCustomDVItemInfo* tagged = doc.Text("ab", 1);
    tagged->Tag = TDVTag::FromInt(7);
    doc.Text("cd", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    // The caret is placed before the current style is set by hand, because moving the caret can
    // itself change the current text style.
    d.SetCaretAt(0, 2);
    // The caret item's tag only when its style is the current text style.
    d.CurTextStyleNo = 0;
    d.PrepareTagForNewText();
    EXPECT_TRUE(d.CurTextTag.IsEmpty());
    d.CurTextStyleNo = 1;
    d.PrepareTagForNewText();
    EXPECT_EQ(d.CurTextTag.AsInteger(), 7);
    // A change keeps it while an insertion is under way, else drops it.
    d.SetState(dvfsInserting);
    // The same call is made with and without the inserting state. The state is cleared in between,
    // so it alone accounts for the different outcome.
    d.Change(true);
    EXPECT_EQ(d.CurTextTag.AsInteger(), 7);
    d.ClearState(dvfsInserting);
    d.Change(true);
    EXPECT_TRUE(d.CurTextTag.IsEmpty());
}

TEST(UpkeepCaret, InsertionByIndexInEditingMode) {
    EditDoc doc;
    doc.Text("abcd");
    doc.Format();
    TDVEditDVData& d = doc.D();
    // Plain: at the index, nothing recorded.
    d.InsertItemAt(1, "picture", std::make_unique<TDVBreakItemInfo>(&d));
    EXPECT_EQ(d.ItemListCount(), 2);
    EXPECT_EQ(doc.Undo().Count(), 0);
    // The plain insertion changed the model, so the layout is brought up to date before a caret is
    // placed in it.
    doc.Format();
    // Editing: at the caret (the index is not used), in the open step.
    d.SetCaretAt(0, 3);
    // Opens the undo step that the editing insertion records into. The undo count is therefore 1
    // afterwards, although the insertion both splits a text and adds an item.
    doc.Step(TDVEditDVData::kUndoKindInsert);
    auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(10, 10), 0);
    pic->StyleNo = dvsPicture;
    // Index 99 is far outside the document, which shows that it is ignored. The caret at offset 3
    // splits "abcd" into "ab" and "cd". With the picture between them and the break behind, two
    // items become four.
    ASSERT_TRUE(d.InsertItemAt(99, "picture", std::move(pic), TCustomDVData::TInsertMode::Editing));
    ASSERT_EQ(d.ItemListCount(), 4);
    EXPECT_EQ(ShownText(d, 0), "ab");
    EXPECT_EQ(d.GetItem(1)->StyleNo, dvsPicture);
    EXPECT_EQ(ShownText(d, 2), "cd");
    EXPECT_EQ(CaretPos(d).itemNo, 1);
    EXPECT_EQ(CaretPos(d).offs, 1);
    EXPECT_EQ(doc.Undo().Count(), 1);
    // A single undo takes the picture out and joins the halves again, which brings the count back
    // to 2.
    doc.Undo().Undo(d);
    EXPECT_EQ(d.ItemListCount(), 2);
    // A read-only paragraph refuses with a beep.
    doc.style.ParaStyles().Items(0).Options |= 1u << static_cast<int>(TDVParaOption::dvpaoReadOnly);
    d.SetCaretAt(0, 3);
    // Created just before the refused insertion, so that the one beep counted belongs to it.
    testsupport::BeepCounter sound;
    doc.Step(TDVEditDVData::kUndoKindInsert);
    EXPECT_FALSE(d.InsertItemAt(0, "", std::make_unique<TDVBreakItemInfo>(&d), TCustomDVData::TInsertMode::Editing));
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_EQ(d.ItemListCount(), 2);
}

TEST(UpkeepCaret, ItemSizeChangeLaysOutLikeAFullFormat) {
    EditDoc doc;
    doc.Text("ab");
    auto* pic = static_cast<TDVGraphicItemInfo*>(doc.Picture(30, 20));
    doc.Text("cdef");
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(2, 3);
    // The two calls bracket the change: the first comes while the picture still has its old size,
    // the second once the new one is set.
    d.ItemSizeChanging(1);
    // Going from 30 by 20 to 200 by 90 makes the picture's line much taller, so the text below has
    // to move for the layouts to match.
    static_cast<platform::TBitmap*>(pic->Image.get())->SetSize(200, 90);
    d.ItemSizeChanged(1);
    // Layout and caret are read before the full format, which would replace the layout and send
    // the caret to the document's start.
    const std::string after = Layout(d);
    EXPECT_EQ(CaretPos(d).itemNo, 2);
    EXPECT_EQ(CaretPos(d).offs, 3);
    doc.Format();
    EXPECT_EQ(after, Layout(d));
}

TEST(UpkeepCaret, ResizingAControlItemLaysItsParagraphOut) {
    EditDoc doc;
    doc.Text("ab");
    // Ownership passes from the edit box to its wrapper, then to the item and at last to the
    // document.
    auto edit = std::make_unique<platform::TEdit>(doc.view.get());
    edit->SetBounds(0, 0, 80, 22);
    auto item = std::make_unique<TDVControlItemInfo>(
        &doc.D(), std::make_unique<platform::TWidgetDocControl>(std::move(edit), "TEdit"), 0);
    item->StyleNo = dvsComponent;
    item->ItemOptions = dvioSameAsPrev;
    // A plain pointer is taken before the item is moved into the document. It stays usable while
    // the document holds the item.
    TDVControlItemInfo* ctl = item.get();
    doc.D().InsertItemAt(1, "edit", std::move(item));
    doc.Text("cdef");
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(2, 3);
    // The control grows from 22 to 30 high in the first call, yet this height must stay the same
    // because no layout is asked for. Only the second call, with reformat set, lets a height of
    // 120 reach the document.
    const int heightBefore = d.DocumentHeight;

    // Without reformat only the control's size changes.
    d.ResizeControlItem(1, 90, 30);
    EXPECT_EQ(ctl->Control->Width(), 90);
    EXPECT_EQ(d.DocumentHeight, heightBefore);

    d.ResizeControlItem(1, 100, 120, true);
    EXPECT_EQ(ctl->Control->Width(), 100);
    EXPECT_EQ(ctl->Control->Height(), 120);
    EXPECT_GT(d.DocumentHeight, heightBefore);
    EXPECT_EQ(CaretPos(d).itemNo, 2);
    EXPECT_EQ(CaretPos(d).offs, 3);
    const std::string after = Layout(d);
    doc.Format();
    EXPECT_EQ(after, Layout(d));

    // Only control items have a control to resize.
    EXPECT_THROW(d.ResizeControlItem(0, 10, 10, true), EDocViewError);
}

// ---------------------------------------------------------------------------
// Used styles

TEST(UpkeepStyles, DeletingUnusedStylesKeepsAndRenumbersTheCurrentStyles) {
    UpkeepDoc doc;
    TDVStyle& s = doc.style;
    // With the standard mark cleared on the styles, what is deleted below depends on use alone.
    for (int i = 0; i < s.TextStyles().Count(); ++i) s.TextStyles().Items(i).SetStandard(false);
    for (int i = 0; i < s.ParaStyles().Count(); ++i) s.ParaStyles().Items(i).SetStandard(false);
    // Paragraph style 1 names text style 1 its default.
    s.ParaStyles().Items(1).DefStyleNo = 1;
    doc.Text("ab", 0);
    // Text styles 0 and 3 are now used by items. Style 3 sits behind the one that will go, so this
    // item shows whether item style numbers are shifted.
    TCustomDVItemInfo* cd = doc.UText(u"cd", 3);
    doc.Format();
    TUpkeepData& d = doc.C();
    // One step to undo and one to redo.
    d.SetCaretAt(0, 1);
    doc.Step();
    d.Do_InsertSubstring(0, 1, "x");
    doc.Step();
    d.Do_InsertSubstring(0, 1, "y");
    // Undoing "y" leaves the text as "xab" with one step on each side, so the later checks can
    // show that both lists are emptied.
    doc.Undo().Undo(d);
    ASSERT_EQ(doc.Undo().Count(), 1);
    ASSERT_EQ(doc.Redo().Count(), 1);
    // The current paragraph style 1 is used by no item, nor its default
    // text style, which the current text style resolves to; text style 2 was
    // adopted last and nothing uses it.
    d.CurParaStyleNo = 1;
    d.CurTextStyleNo = dvsDefStyle;
    d.LastTextStyleNo = 2;
    const int textEvents = d.TextStyleEvents, paraEvents = d.ParaStyleEvents;

    // Text styles 0, 1 and 3 stay and become 0, 1 and 2, so "cd" changes from 3 to 2. The current
    // text style turns from dvsDefStyle into 1, the number it resolved to through paragraph style
    // 1. The last style, 2, was deleted and falls back to 0.
    ASSERT_TRUE(d.DeleteUnusedStyles(true, true, false));
    EXPECT_EQ(s.TextStyles().Count(), 3) << "text style 2 went";
    EXPECT_EQ(s.ParaStyles().Count(), 2) << "paragraph style 2 went";
    EXPECT_EQ(cd->StyleNo, 2);
    EXPECT_EQ(d.CurTextStyleNo, 1);
    EXPECT_EQ(d.CurParaStyleNo, 1);
    EXPECT_EQ(d.LastTextStyleNo, 0);
    EXPECT_EQ(s.ParaStyles().Items(1).DefStyleNo, 1);
    // Recorded steps can hold style numbers from before the renumbering, so neither list may
    // outlive it.
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.Redo().Count(), 0);
    EXPECT_EQ(d.TextStyleEvents, textEvents + 1);
    // The current paragraph style is reported once even though its number is still 1.
    EXPECT_EQ(d.ParaStyleEvents, paraEvents + 1);
    // Nothing more to delete.
    EXPECT_FALSE(d.DeleteUnusedStyles(true, true, false));
    doc.Format();
    // The text from the first step remains: emptying the undo list drops the record, not the edit.
    EXPECT_EQ(ShownText(d, 0), "xab");
    EXPECT_EQ(d.GetItem(0)->StyleNo, 0);
    EXPECT_EQ(ShownText(d, 1), "cd");
}

TEST(UpkeepStyles, ChainsKeepTheirStylesAndFollowTheRenumbering) {
    EditDoc doc;
    TDVStyle& s = doc.style;
    for (int i = 0; i < s.TextStyles().Count(); ++i) s.TextStyles().Items(i).SetStandard(false);
    // Only text style 3 is used; its next style is 2; 0 and 1 go.
    s.TextStyles().Items(3).NextStyleNo = 2;
    // Styles 2 and 3 now name each other as next, so following the chain has to end at a style
    // already seen. Both must be kept, although no item uses style 2.
    s.TextStyles().Items(2).NextStyleNo = 3;
    doc.Text("ab", 3);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 2);
    // The current style is that of the caret's item, so it has to be renumbered along with the
    // item.
    ASSERT_EQ(d.CurTextStyleNo, 3);
    ASSERT_TRUE(d.DeleteUnusedStyles(true, false, false));
    ASSERT_EQ(s.TextStyles().Count(), 2);
    EXPECT_EQ(d.GetItem(0)->StyleNo, 1);
    // Old style 2 is now 0 and old style 3 is now 1, so the links must be swapped to match: 1
    // points to 0 and 0 points to 1.
    EXPECT_EQ(s.TextStyles().Items(1).NextStyleNo, 0);
    EXPECT_EQ(s.TextStyles().Items(0).NextStyleNo, 1);
    EXPECT_EQ(d.CurTextStyleNo, 1);
    EXPECT_EQ(s.ParaStyles().Count(), 3) << "paragraph styles not asked for";
}

}  // namespace
}  // namespace edittest
