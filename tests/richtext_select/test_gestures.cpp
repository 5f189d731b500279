// Selecting with the mouse on a view's widget, through the toolkit's own
// events: dragging by characters, words and paragraphs, Shift, the left
// margin's lines, double clicks, right clicks, a press inside the selection
// (the drag start that collapses it without a drop source), releases outside
// the window or never seen, dragging past the window's edge; and the
// checkpoints reported as the view scrolls.
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DocViewTestSupport.h"

using namespace docviewtest;
using platform::TMouseButton;
using platform::TPoint;
using platform::TShiftState;
using platform::TToolkitMouse;

namespace {

using Bounds = std::tuple<int, int, int, int>;  // anchor item, offset, moving end item, offset

// Draw-item geometry read back from the layout, in client coordinates.
struct Geometry {
    // Held by reference, and the layout and scroll offset are read afresh at each call, so a
    // Geometry taken before a scroll or a new format still gives current points.
    TDocViewDVData& d;
    int Scroll() const { return d.GetVertScrollOffset(); }
    // The point whose loose hit is the caret (itemNo, offs), on its line.
    TPoint At(int itemNo, int offs) const {
        // Works backwards from the hit test: the caret becomes a draw item and an offset in it,
        // then each x along the middle of that line is hit-tested and the middle of the matching
        // run is returned. Tests thus depend on no font widths.
        int dn = -1, o = 0;
        d.ItemToDrawItem(itemNo, offs, dn, o);
        EXPECT_GE(dn, 0);
        const TDVDrawLineInfo& di = *d.DrawLines.Items(dn);
        const int y = di.Top + di.Height / 2;
        int first = -1, last = -1;
        // Starts and ends two pixels outside the draw item, so that the carets before its first
        // and after its last character find matching points too. These x values are document
        // coordinates, and the scroll offsets come off at the return.
        for (int x = di.Left - 2; x <= di.Left + di.Width + 2; ++x) {
            int hd = -1, ho = 0;
            d.FindDrawItemAtPoint(x, y, false, hd, ho);
            if (hd == dn && ho == o) {
                if (first < 0) first = x;
                last = x;
            }
        }
        // EXPECT does not stop the test, so a caret without a point is reported here and the
        // gesture goes on with a meaningless x.
        EXPECT_GE(first, 0) << "no point for " << itemNo << "," << offs;
        return TPoint((first + last) / 2 - d.GetHorzScrollOffset(), y - Scroll());
    }
    // The middle of character k (from 1) of a text item.
    TPoint InChar(int itemNo, int k) const {
        // Caret k stands before character k, so the middle of carets k and k + 1 lies in the
        // character. In "The quick brown fox" character 12 is the "r" of "brown", between carets
        // 12 and 13. The line is taken from the first caret, so both should be on the same line.
        const TPoint a = At(itemNo, k), b = At(itemNo, k + 1);
        return TPoint((a.X + b.X) / 2, a.Y);
    }
    TPoint Centre(int itemNo) const {
        const TDVDrawLineInfo& di = *d.DrawLines.Items(d.ItemToFirstDrawItem(itemNo));
        return TPoint(di.Left + di.Width / 2, di.Top + di.Height / 2 - Scroll());
    }
    // The left margin beside draw item dn.
    TPoint Margin(int dn) const {
        const TDVDrawLineInfo& di = *d.DrawLines.Items(dn);
        // x is a client coordinate, two pixels from the window's left edge and so left of the
        // text; just the height depends on the draw item.
        return TPoint(2, di.Top + di.Height / 2 - Scroll());
    }
    // The item position of a draw item's start or end.
    std::pair<int, int> Edge(int dn, bool end) const {
        // A wrapped item has several draw items, each with offsets of its own. Converting through
        // DrawItemToItem gives the item offset at which a line starts or ends, which is what the
        // selection bounds are written in.
        int itemNo = -1, offs = 0;
        d.DrawItemToItem(dn, end ? d.DrawItemEndOffset(dn) : d.DrawItemStartOffset(dn), itemNo, offs);
        return {itemNo, offs};
    }
};

// Item 0 "The quick brown fox"; item 1 a paragraph that wraps; items 2-4
// "see " + a picture + " here" in one paragraph.
struct SelectForm : ViewForm {
    // Counts OnSelect calls; a test compares it before and after a release.
    int selects = 0;
    // The 240 pixel width makes item 1 wrap, and the margin cases need at least two lines of it.
    explicit SelectForm(TDVSelectionMode mode = TDVSelectionMode::dvsmWord) : ViewForm(240, 300) {
        style.SelectionMode = mode;
        view->AddStyledText("The quick brown fox", 0, 0);
        view->AddStyledText("jumps over the lazy dog and runs far away into the dark woods", 0, 0);
        view->AddStyledText("see ", 0, 0);
        // The -1 for the paragraph continues the one begun by "see ", here and for " here" below;
        // a style number of 0 or more would start a new paragraph.
        view->AddPicture("pic", std::make_unique<platform::TBitmap>(30, 20), -1, 0);
        view->AddStyledText(" here", 0, -1);
        // The handler captures this, so the form has to stay where it was built; copying or moving
        // it would leave the count going to the old object.
        view->OnSelect = [this](platform::TComponent*) { ++selects; };
        Show();
        view->Format();
        Pump();
    }
    Geometry G() { return Geometry{Data()}; }
    Bounds Sel() {
        int si = 0, so = 0, ei = 0, eo = 0;
        // The last argument asks for the bounds as they were made, not sorted: a backward drag has
        // its anchor after its moving end, as in {0, 16, 0, 5}.
        Data().GetSelBounds(si, so, ei, eo, false);
        return {si, so, ei, eo};
    }
    void Send(TToolkitMouse kind, TPoint p, TMouseButton b = TMouseButton::mbLeft, TShiftState shift = 0) {
        platform::SendToolkitMouse(*view, kind, b, p.X, p.Y, shift);
    }
};

// One mouse event of a gesture. The place is a function, not a point, because the tables are
// written before the form exists and has a layout to ask.
struct Step {
    TToolkitMouse kind;
    std::function<TPoint(Geometry&)> where;
    TMouseButton button = TMouseButton::mbLeft;
    TShiftState shift = 0;
};

// Shift is given for the press alone; the releases built below carry no shift state, as if the key
// were let go before the button.
Step Press(std::function<TPoint(Geometry&)> w, TShiftState shift = 0) {
    return {TToolkitMouse::Press, std::move(w), TMouseButton::mbLeft, shift};
}
Step Move(std::function<TPoint(Geometry&)> w) { return {TToolkitMouse::Move, std::move(w)}; }
Step Release(std::function<TPoint(Geometry&)> w) { return {TToolkitMouse::Release, std::move(w)}; }
Step Dbl(std::function<TPoint(Geometry&)> w) { return {TToolkitMouse::DblClick, std::move(w)}; }
// Builds one half of a right click, so a full click takes two steps: first with press true, then
// with false.
Step RightClick(std::function<TPoint(Geometry&)> w, bool press) {
    return {press ? TToolkitMouse::Press : TToolkitMouse::Release, std::move(w), TMouseButton::mbRight};
}
// Captures item and offset by value, since the returned function is run long after this call has
// ended.
std::function<TPoint(Geometry&)> Caret(int itemNo, int offs) {
    return [=](Geometry& g) { return g.At(itemNo, offs); };
}
std::function<TPoint(Geometry&)> Char(int itemNo, int k) {
    return [=](Geometry& g) { return g.InChar(itemNo, k); };
}
// The left margin beside the first draw item of an item, plus a line.
std::function<TPoint(Geometry&)> MarginOf(int itemNo, int line) {
    // Adding the line number to the first draw item works because a plain text item that wraps has
    // its draw items in succession, one a line.
    return [=](Geometry& g) { return g.Margin(g.d.ItemToFirstDrawItem(itemNo) + line); };
}

}  // namespace

TEST(SelectGestures, GestureToSelection) {
    using M = TDVSelectionMode;
    // Item 1's lines, read from the layout.
    auto lineEnd = [](SelectForm& f, int line) { return f.G().Edge(f.Data().ItemToFirstDrawItem(1) + line, true); };
    // A row of the table. A null before means no preparation; expected is a function because some
    // bounds, such as the end of a wrapped line, are known only from the form's layout.
    struct Case {
        const char* name;
        M mode;
        std::function<void(SelectForm&)> before;
        std::vector<Step> steps;
        std::function<Bounds(SelectForm&)> expected;
    };
    // Wraps constant bounds for the rows whose answer does not depend on where lines wrap.
    auto fixed = [](Bounds b) { return [b](SelectForm&) { return b; }; };
    // Offsets count from 1 in "The quick brown fox": "quick" lies between carets 5 and 10, "brown"
    // between 11 and 16, and the end is 20. In word mode a press at 6 moved to 13 leaves the
    // anchor word, so both words are taken whole, 5 to 16; moved back to 8 it is inside the anchor
    // word again and the bounds return to 6 and 8. Going backwards, from 13 to 7, the anchor jumps
    // to the far end of "brown", 16, and the moving end to 5.
    const Case cases[] = {
        {"char mode: a drag inside a word", M::dvsmChar, nullptr,
         {Press(Caret(0, 6)), Move(Caret(0, 7)), Move(Caret(0, 8)), Release(Caret(0, 8))}, fixed({0, 6, 0, 8})},
        {"char mode: across words stays by characters", M::dvsmChar, nullptr,
         {Press(Caret(0, 6)), Move(Caret(0, 13)), Release(Caret(0, 13))}, fixed({0, 6, 0, 13})},
        {"word mode: within the anchor word, characters", M::dvsmWord, nullptr,
         {Press(Caret(0, 6)), Move(Caret(0, 8)), Release(Caret(0, 8))}, fixed({0, 6, 0, 8})},
        {"word mode: into the next word, both whole", M::dvsmWord, nullptr,
         {Press(Caret(0, 6)), Move(Caret(0, 13)), Release(Caret(0, 13))}, fixed({0, 5, 0, 16})},
        {"word mode: and back into the anchor word", M::dvsmWord, nullptr,
         {Press(Caret(0, 6)), Move(Caret(0, 13)), Move(Caret(0, 8)), Release(Caret(0, 8))}, fixed({0, 6, 0, 8})},
        {"word mode: backwards into the word before", M::dvsmWord, nullptr,
         {Press(Caret(0, 13)), Move(Caret(0, 7)), Release(Caret(0, 7))}, fixed({0, 16, 0, 5})},
        {"word mode: a press between words anchors there", M::dvsmWord, nullptr,
         {Press(Caret(0, 10)), Move(Caret(0, 13)), Release(Caret(0, 13))}, fixed({0, 10, 0, 16})},
        {"paragraph mode: a click takes the paragraph", M::dvsmParagraph, nullptr,
         {Press(Caret(0, 6)), Release(Caret(0, 6))}, fixed({0, 1, 0, 20})},
        {"paragraph mode: a drag into the next paragraph", M::dvsmParagraph, nullptr,
         {Press(Caret(0, 6)), Move(Caret(1, 3)), Release(Caret(1, 3))},
         [](SelectForm& f) { return Bounds{0, 1, 1, f.Data().ItemEndOffset(1)}; }},
        {"Shift+click extends from the anchor", M::dvsmChar, nullptr,
         {Press(Caret(0, 6)), Release(Caret(0, 6)), Press(Caret(0, 13), platform::ssShift),
          Release(Caret(0, 13))},
         fixed({0, 6, 0, 13})},
        {"Shift+click in word mode extends by words", M::dvsmWord, nullptr,
         {Press(Caret(0, 6)), Release(Caret(0, 6)), Press(Caret(0, 13), platform::ssShift),
          Release(Caret(0, 13))},
         fixed({0, 5, 0, 16})},
        {"Shift+click without an anchor anchors at the press", M::dvsmChar,
         [](SelectForm& f) { f.view->Deselect(); },
         {Press(Caret(0, 13), platform::ssShift), Release(Caret(0, 13))}, fixed({0, 13, 0, 13})},
        {"a left-margin press takes the whole line", M::dvsmWord, nullptr,
         {Press(MarginOf(1, 0)), Release(MarginOf(1, 0))},
         [&](SelectForm& f) {
             // The end of the first line is read from the layout, as where item 1 wraps depends on
             // the font.
             const auto e = lineEnd(f, 0);
             return Bounds{1, 1, e.first, e.second};
         }},
        {"a drag down the margin takes lines", M::dvsmWord, nullptr,
         {Press(MarginOf(1, 0)), Move(MarginOf(1, 1)), Release(MarginOf(1, 1))},
         [&](SelectForm& f) {
             // The drag ended beside the second line, so the selection runs from the start of the
             // item to the end of that line.
             const auto e = lineEnd(f, 1);
             return Bounds{1, 1, e.first, e.second};
         }},
        {"a drag up the margin takes lines backwards", M::dvsmWord, nullptr,
         {Press(MarginOf(1, 1)), Move(MarginOf(0, 0)), Release(MarginOf(0, 0))},
         [&](SelectForm& f) {
             // Dragging up turns the direction round: the anchor moves to the end of the line
             // pressed, so that this line stays whole, and the moving end is the start of the line
             // reached.
             const auto e = lineEnd(f, 1);
             return Bounds{e.first, e.second, 0, 1};
         }},
        {"double click on a word", M::dvsmWord, nullptr,
         {Press(Char(0, 12)), Release(Char(0, 12)), Dbl(Char(0, 12)), Release(Char(0, 12))}, fixed({0, 11, 0, 16})},
        {"double click on a delimiter: the empty word", M::dvsmWord, nullptr,
         {Press(Char(0, 10)), Release(Char(0, 10)), Dbl(Char(0, 10)), Release(Char(0, 10))}, fixed({0, 10, 0, 10})},
        {"double click on a picture", M::dvsmWord, nullptr,
         {Press([](Geometry& g) { return g.Centre(3); }), Release([](Geometry& g) { return g.Centre(3); }),
          Dbl([](Geometry& g) { return g.Centre(3); }), Release([](Geometry& g) { return g.Centre(3); })},
         fixed({3, 0, 3, 1})},
        {"the press after a double click selects nothing before the release", M::dvsmChar, nullptr,
         {Press(Char(0, 12)), Release(Char(0, 12)), Dbl(Char(0, 12)), Move(Caret(0, 3)), Move(Caret(0, 18)),
          Release(Caret(0, 18))},
         fixed({0, 11, 0, 16})},
        {"a right click outside the selection collapses it", M::dvsmWord,
         [](SelectForm& f) { f.view->SelectRange(0, 5, 0, 10); },
         {RightClick(Caret(0, 13), true), RightClick(Caret(0, 13), false)}, fixed({0, 13, 0, 13})},
        {"a right click inside the selection keeps it", M::dvsmWord,
         [](SelectForm& f) { f.view->SelectRange(0, 5, 0, 10); },
         {RightClick(Caret(0, 7), true), RightClick(Caret(0, 7), false)}, fixed({0, 5, 0, 10})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row, so that no selection, anchor or state flag carries over from
        // the row before.
        SelectForm f(c.mode);
        if (c.before) c.before(f);
        Geometry g = f.G();
        // The point is worked out just before its event is sent, so a step sees whatever the
        // earlier steps did to the view.
        for (const Step& s : c.steps) f.Send(s.kind, s.where(g), s.button, s.shift);
        EXPECT_EQ(f.Sel(), c.expected(f));
        // Whatever the gesture was, its last release must leave no selecting state behind; a
        // leftover flag or SelectingInfo would change how the next press or move is taken.
        EXPECT_FALSE(f.Data().HasState(dvfsMouseSelecting));
        EXPECT_FALSE(f.Data().HasState(dvfsDblClickHandled));
        EXPECT_EQ(f.Data().SelectingInfo, nullptr);
    }
}

TEST(SelectGestures, OnSelectFiresForAReleaseAndARightClickOutsideOnly) {
    SelectForm f(TDVSelectionMode::dvsmChar);
    Geometry g = f.G();
    f.Send(TToolkitMouse::Press, g.At(0, 6));
    f.Send(TToolkitMouse::Move, g.At(0, 9));
    // The selection has already changed during the move, but the event waits for the button to
    // come up.
    EXPECT_EQ(f.selects, 0);
    f.Send(TToolkitMouse::Release, g.At(0, 9));
    EXPECT_EQ(f.selects, 1);
    // Offset 7 lies inside the selection from 6 to 9, offset 15 further down lies outside it. The
    // second click collapses the selection to 15, and that change is what raises the count to 2.
    f.Send(TToolkitMouse::Press, g.At(0, 7), TMouseButton::mbRight);
    f.Send(TToolkitMouse::Release, g.At(0, 7), TMouseButton::mbRight);
    EXPECT_EQ(f.selects, 1) << "inside: kept, not reported";
    f.Send(TToolkitMouse::Press, g.At(0, 15), TMouseButton::mbRight);
    f.Send(TToolkitMouse::Release, g.At(0, 15), TMouseButton::mbRight);
    EXPECT_EQ(f.selects, 2);
    EXPECT_EQ(f.Sel(), (Bounds{0, 15, 0, 15}));
}

TEST(SelectGestures, NoLineSelectionInARightToLeftParagraph) {
    SelectForm f(TDVSelectionMode::dvsmChar);
    TParaInfo& rtl = f.style.ParaStyles().Add();
    rtl.BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    // The form starts with items 0 to 4, so this text becomes item 5, in the paragraph style just
    // added.
    f.view->AddStyledText("right to left words here", 0, f.style.ParaStyles().Count() - 1);
    f.view->Format();
    Geometry g = f.G();
    // Taken from the end of the draw items because the text may wrap; the assertion below makes
    // sure the line pressed belongs to the right-to-left item.
    const int last = f.Data().DrawLines.Count() - 1;
    ASSERT_EQ(f.Data().DrawLines.Items(last)->ItemNo, 5);
    f.Send(TToolkitMouse::Press, g.Margin(last));
    // The press still begins an ordinary selection by characters. With no move before the release
    // it has no extent, hence no selection at the end.
    EXPECT_TRUE(f.Data().HasState(dvfsMouseSelecting));
    EXPECT_FALSE(f.Data().HasState(dvfsLineSelection));
    f.Send(TToolkitMouse::Release, g.Margin(last));
    EXPECT_FALSE(f.view->HasSelection());
    // The same press beside a left-to-right line takes the line.
    f.Send(TToolkitMouse::Press, g.Margin(0));
    EXPECT_TRUE(f.Data().HasState(dvfsLineSelection));
    f.Send(TToolkitMouse::Release, g.Margin(0));
    EXPECT_EQ(f.Sel(), (Bounds{0, 1, 0, 20}));
}

// A press inside the selection offers a drag; without a drop source the
// posted drag start makes the click a collapsed selection at the pointer.
TEST(SelectGestures, APressInsideTheSelectionCollapsesItAfterThePostedDragStart) {
    SelectForm f(TDVSelectionMode::dvsmWord);
    // Selects "quick brown", so the press at 8 falls inside.
    f.view->SelectRange(0, 5, 0, 16);
    Geometry g = f.G();
    f.Send(TToolkitMouse::Press, g.At(0, 8));
    EXPECT_TRUE(f.Data().IsDragging());
    EXPECT_FALSE(f.Data().HasState(dvfsMouseSelecting));
    // The button comes up before the posted message has been handled, which shows that the
    // collapse comes from the message and not from the release.
    f.Send(TToolkitMouse::Release, g.At(0, 8));
    EXPECT_EQ(f.Sel(), (Bounds{0, 5, 0, 16})) << "nothing happens before the message";
    // Delivers the posted drag start. With no drop source it ends the drag and puts both ends of
    // the selection at offset 8.
    Pump();
    EXPECT_EQ(f.Sel(), (Bounds{0, 8, 0, 8}));
    EXPECT_FALSE(f.Data().IsDragging());
    EXPECT_FALSE(f.Data().HasState(dvfsDragOut1) || f.Data().HasState(dvfsDragOut2));
    // With Shift held the press extends instead.
    f.view->SelectRange(0, 5, 0, 16);
    f.Send(TToolkitMouse::Press, g.At(0, 8), TMouseButton::mbLeft, platform::ssShift);
    EXPECT_FALSE(f.Data().IsDragging());
    f.Send(TToolkitMouse::Release, g.At(0, 8));
    // Just the anchor is checked: it has to stay at the start of the old selection, and where the
    // moving end lands is left open.
    EXPECT_EQ(std::get<0>(f.Sel()), 0);
    EXPECT_EQ(std::get<1>(f.Sel()), 5);
}

TEST(SelectGestures, TheArrowShowsOverTheSelection) {
    SelectForm f(TDVSelectionMode::dvsmWord);
    f.view->SelectRange(0, 5, 0, 16);
    Geometry g = f.G();
    // Character 7 is inside the selection from 5 to 16, character 2 is in "The", outside it. The
    // second check asks for any shape but the arrow, so that it does not depend on which one text
    // uses.
    f.Send(TToolkitMouse::Move, g.InChar(0, 7));
    EXPECT_EQ(platform::ShownCursorShape(*f.view), platform::TCursorShape::csArrow);
    f.Send(TToolkitMouse::Move, g.InChar(0, 2));
    EXPECT_NE(platform::ShownCursorShape(*f.view), platform::TCursorShape::csArrow);
}

namespace {

// 200 lines in a 240 x 300 view.
struct LongSelectForm : SelectForm {
    // Character mode keeps the moving end exactly at the hit position, so it can be compared with
    // HitAt without words being rounded out.
    LongSelectForm() : SelectForm(TDVSelectionMode::dvsmChar) {
        for (int i = 0; i < 200; ++i) view->AddStyledText("Line " + std::to_string(i), 0, 0);
        view->Format();
        Pump();
    }
    // The item position of the loose hit at a client point.
    std::pair<int, int> HitAt(int x, int y) {
        // The hit test takes document coordinates, so the current scroll offsets are added to the
        // client point. Call it after the scroll under test, since the same client point means
        // another position before it.
        int d = -1, o = 0, itemNo = -1, offs = 0;
        Data().FindDrawItemAtPoint(x + Data().GetHorzScrollOffset(), y + Data().GetVertScrollOffset(), false, d, o);
        Data().DrawItemToItem(d, o, itemNo, offs);
        return {itemNo, offs};
    }
    // The moving end as a pair; pairs compare by item first and then by offset, so a greater pair
    // is further on in the document.
    std::pair<int, int> End() { return {std::get<2>(Sel()), std::get<3>(Sel())}; }
};

}  // namespace

TEST(SelectGestures, AReleaseOutsideTheWindowIsClampedToIt) {
    LongSelectForm f;
    Geometry g = f.G();
    const int w = f.view->ClientWidth(), h = f.view->ClientHeight();
    f.Send(TToolkitMouse::Press, g.At(0, 6));
    // No move comes before this release, so the release itself has to bring the end to the clamped
    // point.
    f.Send(TToolkitMouse::Release, TPoint(w + 100, h + 100));
    // If both points hit the same position, the next check would pass with or without clamping, so
    // the test stops here in that case.
    ASSERT_NE(f.HitAt(w, h), f.HitAt(w + 100, h + 100)) << "the fixture must tell the two apart";
    EXPECT_EQ(f.End(), f.HitAt(w, h));
    EXPECT_EQ(std::get<0>(f.Sel()), 0);
    EXPECT_EQ(std::get<1>(f.Sel()), 6);
    f.view->Deselect();  // a press inside the selection would offer a drag
    f.Send(TToolkitMouse::Press, g.At(1, 3));
    // Both coordinates are negative, so this tries the other two edges: the point is clamped to 0,
    // 0.
    f.Send(TToolkitMouse::Release, TPoint(-40, -60));
    EXPECT_EQ(f.End(), f.HitAt(0, 0));
}

TEST(SelectGestures, AMissedReleaseEndsSelectingAtTheNextMove) {
    SelectForm f(TDVSelectionMode::dvsmChar);
    Geometry g = f.G();
    f.Send(TToolkitMouse::Press, g.At(0, 6));
    f.Send(TToolkitMouse::Move, g.At(0, 8));
    // Makes the toolkit report no button held. The next move finds that out and ends the selecting
    // without taking its own position, so the end stays at 8 and not 13.
    platform::SetSimulatedInputState(0);  // the release went elsewhere
    f.Send(TToolkitMouse::Move, g.At(0, 13));
    EXPECT_FALSE(f.Data().HasState(dvfsMouseSelecting));
    // A further move after the selecting has ended must not bring it back to life.
    f.Send(TToolkitMouse::Move, g.At(0, 16));
    EXPECT_EQ(f.Sel(), (Bounds{0, 6, 0, 8}));
}

TEST(SelectGestures, DraggingBelowTheWindowScrollsAndTheEndFollows) {
    LongSelectForm f;
    Geometry g = f.G();
    const int h = f.view->ClientHeight();
    f.Send(TToolkitMouse::Press, g.At(0, 6));
    struct Case {
        // How far below the window the pointer is, in pixels, and how much the scroll position
        // should grow at one timer tick.
        int below, step;
    };
    // Further out scrolls faster: 15 pixels give a step of 1, 25 pixels a step of 10. Each
    // distance is tried twice to show that the step repeats, for 22 steps in all.
    const Case cases[] = {{15, 1}, {15, 1}, {25, 10}, {25, 10}};
    int vpos = f.view->VPos();
    std::pair<int, int> previous = f.End();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        f.Send(TToolkitMouse::Move, TPoint(20, h + c.below));
        // The tick is made by hand, so the test waits for no real timer and gets exactly one step
        // for each move.
        f.view->TimerTick(1);
        vpos += c.step;
        EXPECT_EQ(f.view->VPos(), vpos);
        // The pointer is below the window, yet the end is the hit at its bottom edge, measured
        // after the scroll. It therefore moves on with each tick although the clamped point stays
        // the same.
        EXPECT_EQ(f.End(), f.HitAt(20, h));
        EXPECT_GT(f.End(), previous);
        previous = f.End();
    }
    f.Send(TToolkitMouse::Release, TPoint(20, h + 25));
    EXPECT_EQ(f.End(), f.HitAt(20, h));
    EXPECT_EQ(std::get<0>(f.Sel()), 0);
}

TEST(SelectGestures, DoubleClickAtTheCursorUsesTheLastPointerPosition) {
    SelectForm f(TDVSelectionMode::dvsmWord);
    Geometry g = f.G();
    // No button is pressed; the move merely leaves a last pointer position, which the call below
    // uses as it takes no point of its own.
    f.Send(TToolkitMouse::Move, g.InChar(0, 2));
    f.Data().DblClickAtCursor();
    EXPECT_EQ(f.Sel(), (Bounds{0, 1, 0, 4}));
    // No real double click came in, but the handled flag is set as if one had, and it stays until
    // the release clears it.
    EXPECT_TRUE(f.Data().HasState(dvfsDblClickHandled));
    f.Send(TToolkitMouse::Release, g.InChar(0, 2));
    EXPECT_FALSE(f.Data().HasState(dvfsDblClickHandled));
}

TEST(SelectGestures, DoubleClickEventsCarryTheWordAndItsStyle) {
    SelectForm f(TDVSelectionMode::dvsmWord);
    std::vector<std::string> log;
    f.view->OnDVDblClick = [&](TCustomDocView*, const std::string& w, int s) {
        log.push_back(w + " " + std::to_string(s));
    };
    f.view->OnDblClick = [&](platform::TComponent*) { log.push_back("dblclick"); };
    Geometry g = f.G();
    const TPoint p = g.InChar(0, 12);
    f.Send(TToolkitMouse::Press, p);
    f.Send(TToolkitMouse::Release, p);
    f.Send(TToolkitMouse::DblClick, p);
    f.Send(TToolkitMouse::Release, p);
    // Comparing the whole log also fixes the order, the toolkit's event before the one with the
    // word, and shows that the plain press and releases report nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"dblclick", "brown 0"}));
    // Without word selection the event still fires and nothing is selected.
    f.view->Deselect();
    // Clears just this one option bit and leaves the form's other options as they were.
    f.view->SetOptions(f.view->Options() & ~dvoDblClickSelectsWord);
    f.Send(TToolkitMouse::Press, g.InChar(0, 2));
    f.Send(TToolkitMouse::Release, g.InChar(0, 2));
    f.Send(TToolkitMouse::DblClick, g.InChar(0, 2));
    f.Send(TToolkitMouse::Release, g.InChar(0, 2));
    EXPECT_EQ(log.back(), "The 0");
    EXPECT_FALSE(f.view->HasSelection());
}

TEST(SelectGestures, ViewFacadeSelectsAndNamesThePicture) {
    SelectForm f;
    // "see " has four characters, so offset 5 is its end, and offset 1 of item 4 is the start of "
    // here". The range thus covers the picture and no text.
    f.view->SelectRange(2, 5, 4, 1);
    ASSERT_NE(f.view->GetSelectedImage(), nullptr);
    // Compares pointers: the view has to name the item's own graphic, not a copy of it.
    EXPECT_EQ(f.view->GetSelectedImage(), f.view->GetItem(3)->GetGraphic());
    EXPECT_TRUE(f.view->HasSelection());
    // An item number of -1 is no position, and selecting with it clears the selection instead of
    // keeping the old one.
    f.view->SelectRange(-1, 0, 4, 1);
    EXPECT_FALSE(f.view->HasSelection());
    EXPECT_EQ(f.view->GetSelectedImage(), nullptr);
}

// --- Checkpoints reported while scrolling ---

namespace {

// Pictures 100 pixels tall, one a paragraph; checkpoints on the items at
// about y 0, 500 and 1,500, and one at the end; a view 600 pixels tall.
struct CheckpointForm : ViewForm {
    // Names in the order reported; "none" stands for a null checkpoint, meaning that the view has
    // none to show.
    std::vector<std::string> reports;
    TDVCPInfo* at[3] = {};
    explicit CheckpointForm(TCPEventKind kind, int pictures = 30, bool itemCheckpoints = true) : ViewForm(300, 600) {
        for (int i = 0; i < pictures; ++i) view->AddPicture("p", std::make_unique<platform::TBitmap>(20, 100), 0, 0);
        // Added after the pictures with no item following, so it marks the end of the document.
        view->DVData().AddCheckpoint("end", true, TDVTag{});
        view->SetCPEventKind(kind);
        Show();
        view->Format();
        // Height of the view's area made 600 exactly.
        form.SetBounds(0, 0, 300, 600 + (600 - view->ClientHeight()));
        // Lets the new size reach the view before the second Format, because the tops read below
        // have to come from the final layout.
        Pump();
        view->Format();
        const int targets[3] = {0, 500, 1500};
        // With itemCheckpoints false the loop does not run and "end" stays the sole checkpoint.
        for (int k = 0; k < 3 && itemCheckpoints; ++k) {
            int best = 0;
            for (int i = 0; i < view->ItemCount(); ++i) {
                const int top = Data().DrawLines.Items(Data().ItemToFirstDrawItem(i))->Top;
                const int bestTop = Data().DrawLines.Items(Data().ItemToFirstDrawItem(best))->Top;
                // Keeps the item whose top is nearest to the target; the strict comparison lets
                // the earlier item win a tie. The spacing between paragraphs need not be known,
                // which is why the names give the target and not the exact top.
                if (std::abs(top - targets[k]) < std::abs(bestTop - targets[k])) best = i;
            }
            auto cp = std::make_unique<TDVCPInfo>();
            cp->Name = "y" + std::to_string(targets[k]);
            cp->RaiseEvent = true;
            // The pointer is taken before the move below hands the checkpoint over to the
            // document.
            at[k] = cp.get();
            Data().AddItemCheckpoint(best, std::move(cp));
        }
        // Set last, so the formats above run without a handler and a test starts with an empty
        // list.
        view->OnCheckpointVisible = [this](TCustomDocView*, TDVCPInfo* cp) {
            reports.push_back(cp != nullptr ? cp->Name : "none");
        };
    }
    void ScrollTo(int y) { view->ScrollToPixel(y, true); }
    void ScrollToEnd() { view->SetVPos(view->VScrollMax(), true); }
};

}  // namespace

TEST(CheckpointVisibility, ReportedAsTheViewScrollsNeverTwiceInARow) {
    struct Case {
        TCPEventKind kind;
        std::vector<std::string> expected;
    };
    // The end of the document lies at the bottom of the view scrolled to
    // the end, not above it: the last checkpoint stays the one reported.
    const Case cases[] = {
        {TCPEventKind::cpeAsSectionStart, {"y0", "y500", "y1500", "y500", "y0"}},
        {TCPEventKind::cpeWhenVisible, {"y0", "y500", "y1500", "none", "y0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CheckpointForm f(c.kind);
        ASSERT_EQ(f.view->ClientHeight(), 600);
        // With a view of 600 and more than 2200 in all, the end position is past 1600, so the
        // checkpoint near 1500 is then above the view.
        ASSERT_GT(f.Data().DocumentHeight, 2200);
        f.ScrollTo(0);
        f.Data().CheckCheckpointVisibility();  // at the top: no scroll happens
        f.Data().CheckCheckpointVisibility();  // the same checkpoint again: not reported
        f.ScrollTo(400);
        f.ScrollTo(1200);
        f.ScrollToEnd();
        f.ScrollTo(1200);
        f.ScrollTo(600);  // y500 above, y1500 below the view
        f.ScrollTo(0);
        EXPECT_EQ(f.reports, c.expected);
    }
}

TEST(CheckpointVisibility, TheEndOfAShortDocumentIsReportedOnce) {
    for (TCPEventKind kind : {TCPEventKind::cpeAsSectionStart, TCPEventKind::cpeWhenVisible}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Three pictures make about 300 pixels, so everything fits in the 600 pixel view and no
        // scrolling is possible; the report has to come from the check itself.
        CheckpointForm f(kind, 3, false);
        ASSERT_LT(f.Data().DocumentHeight, f.view->ClientHeight());
        f.Data().CheckCheckpointVisibility();
        f.Data().CheckCheckpointVisibility();
        // A new layout of the same items does not report it again.
        f.view->Format();
        EXPECT_EQ(f.reports, (std::vector<std::string>{"end"}));
    }
}

TEST(CheckpointVisibility, NothingWithoutAHandlerOrWithoutEvents) {
    CheckpointForm f(TCPEventKind::cpeNone);
    // A handler is set here but the kind asks for no events, so the scroll adds nothing.
    f.ScrollTo(400);
    EXPECT_TRUE(f.reports.empty());
    f.view->SetCPEventKind(TCPEventKind::cpeWhenVisible);
    // The opposite half: events are asked for and nobody listens.
    f.view->OnCheckpointVisible = nullptr;
    f.ScrollTo(1200);
    // Without a handler the checkpoint must not be noted as reported, otherwise a handler set
    // later would miss it as a repeat.
    EXPECT_EQ(f.Data().LastReportedCheckpoint, nullptr);
    // A format reports what it shows.
    std::vector<std::string> seen;
    f.view->OnCheckpointVisible = [&](TCustomDocView*, TDVCPInfo* cp) { seen.push_back(cp ? cp->Name : "none"); };
    f.view->Format();
    // The view still stands at 1200 and covers up to 1800, so y1500 is the checkpoint in sight.
    EXPECT_EQ(seen, (std::vector<std::string>{"y1500"}));
}

TEST(SelectGestures, RightClickAndSingleClickReportTheWordUnderThePointer) {
    SelectForm f(TDVSelectionMode::dvsmWord);
    std::vector<std::string> log;
    f.view->OnDVRightClick = [&](TCustomDocView*, const std::string& w, int s, int x, int y) {
        log.push_back("right " + w + " " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    f.view->OnDVDblClick = [&](TCustomDocView*, const std::string& w, int s) {
        log.push_back("dbl " + w + " " + std::to_string(s));
    };
    Geometry g = f.G();
    // Character 17 is the "f" of "fox".
    const TPoint p = g.InChar(0, 17);
    // The event gives screen coordinates, so the expected text is built from the converted point.
    const TPoint screen = f.view->ClientToScreen(p);
    f.Send(TToolkitMouse::Press, p, TMouseButton::mbRight);
    f.Send(TToolkitMouse::Release, p, TMouseButton::mbRight);
    // Beside every draw item: no word, no style.
    f.Send(TToolkitMouse::Press, TPoint(230, 5), TMouseButton::mbRight);
    f.Send(TToolkitMouse::Release, TPoint(230, 5), TMouseButton::mbRight);
    const TPoint beside = f.view->ClientToScreen(TPoint(230, 5));
    // One entry for each press and release pair, so a right click is reported once. In the second
    // entry the word is empty, which leaves two spaces before the -1.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "right fox 0 " + std::to_string(screen.X) + "," + std::to_string(screen.Y),
                       "right  -1 " + std::to_string(beside.X) + "," + std::to_string(beside.Y)}));
    // Single-click mode: a press reports the word as a double click would,
    // and still selects.
    log.clear();
    f.view->SetSingleClick(true);
    f.Send(TToolkitMouse::Press, g.InChar(0, 6));
    f.Send(TToolkitMouse::Release, g.InChar(0, 6));
    // "quick" holds character 6. The single entry shows that the press reports and the release
    // does not report again.
    EXPECT_EQ(log, (std::vector<std::string>{"dbl quick 0"}));
}
