// The scrolling window: positions, bars, scroll codes from the bars, keys and
// the wheel, child controls carried along, frames, bar side and the in-place
// editor.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/view/DVScroll.h"

using namespace platform;
using richtext::TBorderStyle;
using richtext::TDVBiDiMode;
using richtext::TDVScroller;

namespace {

// Records how the window was brought up to date after each move.
class RecordingScroller : public TDVScroller {
public:
    using TDVScroller::TDVScroller;
    // Pairs of dx and dy as passed to ScrollClient; a move that repaints everything adds no entry
    // here but raises invalidated.
    std::vector<std::pair<int, int>> scrolled;  // pixels moved
    int invalidated = 0;
    int vScrolled = 0;
    int closings = 0;
    // Points to a flag outside the object, since the object cannot be asked once it is gone. Null
    // when the test does not care.
    bool* destroyedFlag = nullptr;

    ~RecordingScroller() override {
        if (destroyedFlag) *destroyedFlag = true;
    }
    // Notes the call and then passes it on, so the scroller under test behaves as it would without
    // the recording.
    void ScrollClient(int dx, int dy) override {
        scrolled.emplace_back(dx, dy);
        TDVScroller::ScrollClient(dx, dy);
    }
    void InvalidateClient() override {
        ++invalidated;
        TDVScroller::InvalidateClient();
    }
    // Clears the two redraw records only; vScrolled and closings go on counting.
    void ForgetRedraws() {
        scrolled.clear();
        invalidated = 0;
    }

protected:
    void DoVScrolled() override {
        ++vScrolled;
        TDVScroller::DoVScrolled();
    }
    // Called on the scroller that hosts the editor, not on the editor, so closings is read from
    // the host.
    void InplaceEditorClosing(TDVScroller&, richtext::TCustomDVItemInfo*, bool) override { ++closings; }
};

// The form is declared before the scroller, so it is built first and destroyed last, outliving the
// control placed on it.
class ScrollerTest : public ::testing::Test {
protected:
    TForm form;
    RecordingScroller scroller{&form};

    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        scroller.SetBounds(0, 0, 300, 200);
        // The window must exist before the tests set positions: without it, sizes and moves are
        // ignored, as ScrollerDefaults shows.
        scroller.HandleNeeded();
    }
    // Whole units that fit in the client area: 200 px at a step of 10 give 20. Worked out on each
    // call, so it follows the present height and step.
    int Page() const { return scroller.ClientHeight() / scroller.VSmallStep(); }
};

TEST(ScrollerDefaults, FieldsBeforeAndAfterTheWindowIsCreated) {
    TForm form;
    TDVScroller s(&form);
    EXPECT_EQ(s.VSmallStep(), 1);
    EXPECT_EQ(s.HPos(), 0);
    EXPECT_EQ(s.VPos(), 0);
    EXPECT_EQ(s.LineStep(), 1);
    EXPECT_EQ(s.HScrollMax(), 0);
    EXPECT_EQ(s.VScrollMax(), 0);
    EXPECT_TRUE(s.Tracking());
    EXPECT_TRUE(s.VScrollVisible());
    EXPECT_TRUE(s.HScrollVisible());
    EXPECT_EQ(s.BorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(s.WheelStep(), 2);
    EXPECT_TRUE(s.UseXPThemes());
    EXPECT_EQ(s.DoInPaletteMode(), richtext::TDVPaletteAction::dvpaCreateCopies);
    EXPECT_EQ(s.BiDiMode(), TDVBiDiMode::dvbdUnspecified);
    EXPECT_TRUE(s.KeyboardScrolling());
    EXPECT_FALSE(s.FullRedraw());
    EXPECT_FALSE(s.KeepVScrollBar());
    EXPECT_TRUE(s.TabStop());
    EXPECT_FALSE(s.ThemeOpen());
    EXPECT_EQ(s.GetChildEditor(), nullptr);

    // Without a window nothing moves.
    s.UpdateScrollBars(1000, 1000, false, true);
    s.SetVPos(5, true);
    s.SetHPos(5);
    // The document size given without a window is dropped, so the range stays 0 and both moves
    // have nowhere to go.
    EXPECT_EQ(s.VScrollMax(), 0);
    EXPECT_EQ(s.VPos(), 0);
    EXPECT_EQ(s.HPos(), 0);

    s.HandleNeeded();
    // Creating the window raises the step from 1 to 10, so code that multiplies by the step must
    // read it after this point.
    EXPECT_EQ(s.VSmallStep(), 10);
    EXPECT_TRUE(s.ThemeOpen());
}

TEST_F(ScrollerTest, PositionsClampedWithAndWithoutBars) {
    scroller.UpdateScrollBars(100, 1000, false, true);
    // The highest position shows the last page, not the last unit: with a page of 20 it is 980.
    const int last = 1000 - Page();
    struct Case {
        bool visible;
        int wanted, expected;
    };
    const Case cases[] = {
        {true, 500, 500}, {true, 5000, last}, {true, -7, 0},
        {false, 500, 500}, {false, 5000, last}, {false, -7, 0}, {false, INT_MAX, last}, {false, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        // Hiding the bar must not lift the limits, so the same clamping is checked with it off,
        // there also with the extreme int values.
        scroller.SetVScrollVisible(c.visible);
        scroller.SetVPos(c.wanted, true);
        EXPECT_EQ(scroller.VPos(), c.expected) << "visible " << c.visible << " wanted " << c.wanted;
    }
}

TEST_F(ScrollerTest, DocumentSmallerThanTheWindow) {
    scroller.SetVPos(3, true);
    scroller.UpdateScrollBars(100, 5, false, true);
    // Proves the case is the intended one: the five units really are fewer than a page.
    ASSERT_GT(Page(), 5);
    EXPECT_EQ(scroller.VPos(), 0);
    const TScrollBarState v = scroller.ScrollBarState(TScrollBarKind::sbVertical);
    EXPECT_FALSE(v.Shown);
    EXPECT_EQ(v.Position, 0);
    EXPECT_EQ(v.Page, Page());
    scroller.SetVPos(3, true);
    EXPECT_EQ(scroller.VPos(), 0);
}

TEST_F(ScrollerTest, BarsFollowTheDocumentSize) {
    scroller.UpdateScrollBars(1000, 1000, false, true);
    const TScrollBarState v = scroller.ScrollBarState(TScrollBarKind::sbVertical);
    const TScrollBarState h = scroller.ScrollBarState(TScrollBarKind::sbHorizontal);
    EXPECT_TRUE(v.Shown);
    EXPECT_TRUE(v.Enabled);
    EXPECT_EQ(v.Page, Page());
    // Max is the last position that can be reached, not the document size, so the page is already
    // taken off.
    EXPECT_EQ(v.Max, 1000 - Page());
    EXPECT_TRUE(h.Shown);
    EXPECT_EQ(h.Page, scroller.ClientWidth());
    EXPECT_EQ(h.Max, 1000 - scroller.ClientWidth());

    // Hidden bars: the flag off hides the bar whatever the size.
    scroller.SetHScrollVisible(false);
    // The document is still wider than the window here; the flag alone decides.
    EXPECT_FALSE(scroller.ScrollBarState(TScrollBarKind::sbHorizontal).Shown);
    scroller.SetVScrollVisible(false);
    EXPECT_FALSE(scroller.ScrollBarState(TScrollBarKind::sbVertical).Shown);
    scroller.SetHScrollVisible(true);
    EXPECT_TRUE(scroller.ScrollBarState(TScrollBarKind::sbHorizontal).Shown);
}

TEST_F(ScrollerTest, KeepVerticalBarShowsItDisabled) {
    scroller.SetKeepVScrollBar(true);
    // The bar is kept only when both agree: the flag set above and the third argument here. Five
    // units fit in the window, so it has nothing to scroll and is disabled.
    scroller.UpdateScrollBars(10, 5, true, true);
    TScrollBarState v = scroller.ScrollBarState(TScrollBarKind::sbVertical);
    EXPECT_TRUE(v.Shown);
    EXPECT_FALSE(v.Enabled);
    // Without the request (or without the flag) the bar hides.
    scroller.UpdateScrollBars(10, 5, false, true);
    EXPECT_FALSE(scroller.ScrollBarState(TScrollBarKind::sbVertical).Shown);
    // Switching the bar on again with the flag set shows it disabled.
    scroller.SetVScrollVisible(false);
    scroller.SetVScrollVisible(true);
    v = scroller.ScrollBarState(TScrollBarKind::sbVertical);
    EXPECT_TRUE(v.Shown);
    EXPECT_FALSE(v.Enabled);
    // While loading, a visibility change keeps the bar too.
    scroller.SetVScrollVisible(false);
    // The loading state covers just the visibility change and is ended before the bar is read.
    scroller.SetLoading(true);
    scroller.SetVScrollVisible(true);
    scroller.SetLoading(false);
    v = scroller.ScrollBarState(TScrollBarKind::sbVertical);
    EXPECT_TRUE(v.Shown);
    EXPECT_FALSE(v.Enabled);
    // A new window clears the flag.
    scroller.RecreateWnd();
    // Recreating the window resets the flag, so a caller who wants the bar kept has to set it
    // again. The request below, with its third argument true, is no longer enough by itself.
    EXPECT_FALSE(scroller.KeepVScrollBar());
    scroller.UpdateScrollBars(10, 5, true, true);
    EXPECT_FALSE(scroller.ScrollBarState(TScrollBarKind::sbVertical).Shown);
}

TEST_F(ScrollerTest, PixelPositionsDivideByTheStep) {
    scroller.UpdateScrollBars(100, 1000, false, true);
    scroller.ScrollToPixel(255, true);
    // The division drops the remainder: 255 / 10 gives 25 and, below, 9 / 10 gives 0, so the unit
    // holding the pixel comes to the top.
    EXPECT_EQ(scroller.VPos(), 25);
    scroller.ScrollToPixel(9, false);
    EXPECT_EQ(scroller.VPos(), 0);
}

TEST_F(ScrollerTest, ScrollCodesFromTheBars) {
    scroller.SetHScrollVisible(true);
    scroller.UpdateScrollBars(3000, 3000, false, true);
    // Read after the bars are set up, since a bar that appears can take room from the client area.
    // Vertical moves count units; horizontal ones count pixels, with the client width as the page
    // and the step as the line.
    const int page = Page(), width = scroller.ClientWidth(), step = scroller.VSmallStep();
    struct Case {
        TScrollBarKind bar;
        TScrollCode code;
        int from, expected;
    };
    const auto V = TScrollBarKind::sbVertical;
    const auto H = TScrollBarKind::sbHorizontal;
    const Case cases[] = {
        {V, TScrollCode::scLineDown, 100, 101},
        {V, TScrollCode::scLineUp, 100, 99},
        {V, TScrollCode::scLineUp, 0, 0},
        {V, TScrollCode::scPageDown, 100, 100 + page},
        {V, TScrollCode::scPageUp, 100, 100 - page},
        {V, TScrollCode::scTop, 100, 0},
        {V, TScrollCode::scBottom, 100, 3000 - page},
        {H, TScrollCode::scLineDown, 100, 100 + step},
        {H, TScrollCode::scLineUp, 100, 100 - step},
        {H, TScrollCode::scPageDown, 100, 100 + width},
        {H, TScrollCode::scPageUp, 1000, 1000 - width},
        {H, TScrollCode::scTop, 100, 0},
        {H, TScrollCode::scBottom, 100, 3000 - width},
    };
    for (const Case& c : cases) {
        // Each case sets its own starting position, so none depends on where the one before ended.
        if (c.bar == V) scroller.SetVPos(c.from, true);
        else scroller.SetHPos(c.from);
        scroller.TriggerScrollAction(c.bar, c.code);
        const int got = c.bar == V ? scroller.VPos() : scroller.HPos();
        EXPECT_EQ(got, c.expected) << (c.bar == V ? "vertical" : "horizontal") << " code "
                                   << static_cast<int>(c.code) << " from " << c.from;
        // The bar shows what the scroller holds.
        EXPECT_EQ(scroller.ScrollBarState(c.bar).Position, got);
    }
}

TEST_F(ScrollerTest, LineStepMovesArrowsByUnits) {
    scroller.UpdateScrollBars(3000, 3000, false, true);
    scroller.SetLineStep(4);
    scroller.SetVPos(100, true);
    scroller.TriggerScrollAction(TScrollBarKind::sbVertical, TScrollCode::scLineDown);
    EXPECT_EQ(scroller.VPos(), 104);
    scroller.SetHPos(200);
    scroller.TriggerScrollAction(TScrollBarKind::sbHorizontal, TScrollCode::scLineUp);
    // The line step multiplies the arrow move in both directions: 4 units down, and 4 * 10 = 40 px
    // sideways, from 200 to 160.
    EXPECT_EQ(scroller.HPos(), 200 - 4 * scroller.VSmallStep());
}

TEST_F(ScrollerTest, ThumbReachesAMillionUnitDocument) {
    // The positions used here do not fit in 16 bits. If one were cut to that size, 70000 would
    // arrive as 70000 - 65536 = 4464.
    scroller.UpdateScrollBars(100, 1000000, false, true);
    scroller.DragThumb(TScrollBarKind::sbVertical, 900000, false);
    EXPECT_EQ(scroller.VPos(), 900000);  // followed while dragging
    scroller.DragThumb(TScrollBarKind::sbVertical, 70000, true);
    EXPECT_EQ(scroller.VPos(), 70000);

    // Without tracking the view waits for the thumb to be let go.
    scroller.SetTracking(false);
    // The last argument tells whether the thumb was let go. While it is still held and tracking is
    // off, the view stays where it was.
    scroller.DragThumb(TScrollBarKind::sbVertical, 123456, false);
    EXPECT_EQ(scroller.VPos(), 70000);
    scroller.DragThumb(TScrollBarKind::sbVertical, 654321, true);
    EXPECT_EQ(scroller.VPos(), 654321);
    scroller.VScroll(TScrollCode::scTrack, 5);
    // A track code sent directly is ignored as well while tracking is off.
    EXPECT_EQ(scroller.VPos(), 654321);
}

TEST_F(ScrollerTest, ScrollKeys) {
    scroller.UpdateScrollBars(3000, 3000, false, true);
    const int page = Page(), step = scroller.VSmallStep();
    struct Case {
        uint16_t key;
        int vFrom, hFrom, vExpected, hExpected;
    };
    const Case cases[] = {
        {VK_NEXT, 100, 50, 100 + page, 50},
        {VK_PRIOR, 100, 50, 100 - page, 50},
        {VK_HOME, 100, 50, 0, 50},
        {VK_END, 100, 50, 3000 - page, 50},
        {VK_DOWN, 100, 50, 101, 50},
        {VK_UP, 100, 50, 99, 50},
        {VK_RIGHT, 100, 50, 100, 50 + step},
        {VK_LEFT, 100, 50, 100, 50 - step},
    };
    for (const Case& c : cases) {
        // Both positions are set before each key, so a key that also moved the other direction
        // would be caught.
        scroller.SetVPos(c.vFrom, true);
        scroller.SetHPos(c.hFrom);
        scroller.SendKey(c.key);
        EXPECT_EQ(scroller.VPos(), c.vExpected) << "key " << c.key;
        EXPECT_EQ(scroller.HPos(), c.hExpected) << "key " << c.key;
    }
    scroller.SetKeyboardScrolling(false);
    scroller.SetVPos(100, true);
    scroller.SendKey(VK_NEXT);
    // With keyboard scrolling off the key leaves the position alone, although there is plenty of
    // document below.
    EXPECT_EQ(scroller.VPos(), 100);
}

// The wheel line count is shared by the whole program. The guard puts the old value back at the
// end of its scope, so that one case does not change the next, nor one test another.
class WheelLines {
public:
    explicit WheelLines(int lines) : saved_(WheelScrollLines()) { SetWheelScrollLines(lines); }
    ~WheelLines() { SetWheelScrollLines(saved_); }

private:
    int saved_;
};

// The move per notch is lines * wheel step / 3, rounded: 3 * 2 / 3 = 2, 6 * 5 / 3 = 10, and 1 * 2
// / 3 becomes 1. A negative delta scrolls down.
TEST_F(ScrollerTest, WheelNotches) {
    scroller.UpdateScrollBars(100, 100000, false, true);
    struct Case {
        int lines, wheelStep, delta, expectedMove;
        bool handled;
    };
    const Case cases[] = {
        {3, 2, -kWheelDelta, 2, true},        // one notch down
        {3, 2, kWheelDelta, -2, true},        // one notch up
        {3, 2, -3 * kWheelDelta, 6, true},    // three notches at once
        {1, 2, -kWheelDelta, 1, true},        // 2/3 rounds to 1
        {1, 1, -kWheelDelta, 0, true},        // 1/3 rounds to 0
        {6, 5, -kWheelDelta, 10, true},
        {-1, 2, -kWheelDelta, -1, true},      // page scrolling (move filled in below)
        {3, 0, -kWheelDelta, 0, false},       // no wheel step: not handled
        {3, INT_MAX, -kWheelDelta, INT_MAX, true},  // far past the end, no overflow
    };
    for (const Case& c : cases) {
        WheelLines lines(c.lines);
        scroller.SetWheelStep(c.wheelStep);
        // Starts in the middle of the document, so ordinary moves meet neither end and are not
        // clamped.
        scroller.SetVPos(50000, true);
        const bool handled = scroller.MouseWheel(0, c.delta, 10, 10);
        // A notch that rounds to no move still counts as handled; only a wheel step of 0 leaves
        // the wheel to others.
        EXPECT_EQ(handled, c.handled);
        int expected = 0;
        // Two rows cannot state their move as a constant: a negative line count moves by one page,
        // and INT_MAX stands for stopping at the last position.
        if (c.lines < 0) expected = 50000 + Page();
        else if (c.expectedMove == INT_MAX) expected = 100000 - Page();
        else expected = 50000 + c.expectedMove;
        EXPECT_EQ(scroller.VPos(), expected) << "lines " << c.lines << " step " << c.wheelStep;
    }
}

TEST_F(ScrollerTest, WheelHandlerThatTakesTheWheelStopsScrolling) {
    scroller.UpdateScrollBars(100, 1000, false, true);
    scroller.SetVPos(100, true);
    scroller.OnMouseWheel = [](TComponent*, TShiftState, int, int, int, bool& handled) { handled = true; };
    EXPECT_TRUE(scroller.MouseWheel(0, -kWheelDelta, 0, 0));
    // The call reports the wheel as handled, yet the position shows that the scroller's own move
    // was skipped.
    EXPECT_EQ(scroller.VPos(), 100);
}

TEST_F(ScrollerTest, SmallMovesShiftPixelsLargeOnesRepaint) {
    scroller.UpdateScrollBars(100, 100000, false, true);
    const int h = scroller.ClientHeight(), step = scroller.VSmallStep();
    scroller.SetVPos(100, true);
    scroller.ForgetRedraws();
    scroller.SetVPos(103, true);
    ASSERT_EQ(scroller.scrolled.size(), 1u);
    // Pixels move against the position: 3 units down at a step of 10 shift the picture by -30 px.
    EXPECT_EQ(scroller.scrolled[0], std::make_pair(0, -3 * step));
    EXPECT_EQ(scroller.invalidated, 0);

    scroller.ForgetRedraws();
    // One unit more than fits, so no pixel on screen could be used again: at a height of 200 and a
    // step of 10 this is 21 units, or 210 px.
    scroller.SetVPos(103 + h / step + 1, true);  // more than a window
    EXPECT_TRUE(scroller.scrolled.empty());
    EXPECT_EQ(scroller.invalidated, 1);

    scroller.ForgetRedraws();
    scroller.SetFullRedraw(true);
    scroller.SetVPos(100, true);  // a small move, yet all painted again
    EXPECT_TRUE(scroller.scrolled.empty());
    EXPECT_EQ(scroller.invalidated, 1);

    // Without redraw nothing is painted.
    scroller.ForgetRedraws();
    scroller.SetVPos(10, false);
    EXPECT_TRUE(scroller.scrolled.empty());
    EXPECT_EQ(scroller.invalidated, 0);
    // The redraw argument holds back the painting only; the position changes all the same.
    EXPECT_EQ(scroller.VPos(), 10);

    // Horizontally the same in pixels.
    scroller.SetFullRedraw(false);
    // Until now the document was 100 px wide, narrower than the window, so there was no horizontal
    // range to move in.
    scroller.UpdateScrollBars(100000, 100000, false, true);
    // Forgets whatever the new size itself caused, leaving only the move below on record.
    scroller.ForgetRedraws();
    scroller.SetHPos(7);
    ASSERT_EQ(scroller.scrolled.size(), 1u);
    EXPECT_EQ(scroller.scrolled[0], std::make_pair(-7, 0));
    scroller.ForgetRedraws();
    scroller.SetHPos(50000);
    EXPECT_TRUE(scroller.scrolled.empty());
    EXPECT_EQ(scroller.invalidated, 1);
}

TEST_F(ScrollerTest, VScrolledFiresOnlyOnChange) {
    scroller.UpdateScrollBars(100, 1000, false, true);
    int fired = 0;
    scroller.OnVScrolled = [&](TComponent*) { ++fired; };
    scroller.SetVPos(10, true);
    scroller.SetVPos(10, true);
    scroller.SetVPos(-5, true);
    scroller.SetVPos(0, true);
    // Moving to 10 fires once, and -5 is clamped to 0 and fires again. The repeated 10 and the
    // final 0 change nothing, because the test is on the clamped position.
    EXPECT_EQ(fired, 2);
}

TEST_F(ScrollerTest, HugeStepProductsDoNotWrap) {
    // 300,000 units of 20,000 px: the moves are far beyond 32 bits.
    scroller.SetVSmallStep(20000);
    scroller.UpdateScrollBars(100, 300000, false, true);
    TEdit child(&scroller);
    // A child's Tag holds its true top in document terms, so it starts equal to Top while the
    // scroller is at position 0.
    child.SetTag(40);
    child.SetTop(40);
    scroller.ForgetRedraws();
    scroller.SetVPos(250000, true);
    EXPECT_TRUE(scroller.scrolled.empty());
    EXPECT_EQ(scroller.invalidated, 1);
    // 250,000 * 20,000 is 5,000,000,000, more than 32 bits hold, so the product is formed as
    // intptr_t. Tag becomes -4,999,999,960 while Top stops at -10000.
    EXPECT_EQ(child.Tag(), 40 - intptr_t{250000} * 20000);
    EXPECT_EQ(child.Top(), -10000);
    scroller.SetVPos(0, true);
    EXPECT_EQ(child.Tag(), 40);
    // Top can return to 40 because it is worked out from Tag; the clamped -10000 no longer says
    // where the child belongs.
    EXPECT_EQ(child.Top(), 40);
}

// The step is a divisor, as in Page(), so zero must never be stored. A refused value leaves the
// old step in place.
TEST_F(ScrollerTest, SmallStepBelowOneIsRefused) {
    for (int refused : {0, -1, INT_MIN}) {
        scroller.SetVSmallStep(refused);
        EXPECT_EQ(scroller.VSmallStep(), 10);
    }
    scroller.SetVSmallStep(3);
    EXPECT_EQ(scroller.VSmallStep(), 3);
}

TEST_F(ScrollerTest, ChildControlFarAboveIsClampedAndComesBack) {
    // With a step of 1, units are pixels, and the expected tops can be read straight from the
    // positions.
    scroller.SetVSmallStep(1);
    scroller.UpdateScrollBars(100, 200000, false, true);
    TButton button(&scroller);
    button.SetBounds(20, 30, 60, 20);
    button.SetTag(30);
    scroller.SetVPos(50000, true);
    EXPECT_EQ(button.Top(), -10000);
    // The tag keeps -49970, well beyond the clamped Top, and is what brings the button back to 30
    // later.
    EXPECT_EQ(button.Tag(), 30 - 50000);
    EXPECT_EQ(button.Left(), 20);
    scroller.SetVPos(0, true);
    EXPECT_EQ(button.Top(), 30);

    // Horizontal moves shift Left.
    scroller.UpdateScrollBars(5000, 200000, false, true);
    scroller.SetHPos(15);
    // 20 - 15 = 5: the child moves left as the view moves right.
    EXPECT_EQ(button.Left(), 5);
    scroller.SetHPos(0);
    EXPECT_EQ(button.Left(), 20);
}

TEST(ScrollerFrame, BorderStyleAndThemes) {
    struct Case {
        TBorderStyle border;
        bool themes;
        TScrollFrame frame;
    };
    const Case cases[] = {
        {TBorderStyle::bsNone, true, TScrollFrame::sfNone},
        {TBorderStyle::bsNone, false, TScrollFrame::sfNone},
        {TBorderStyle::bsSingle, true, TScrollFrame::sfStyled},
        {TBorderStyle::bsSingle, false, TScrollFrame::sfClientEdge},
    };
    // The styled case below expects sfStyled, which needs styled frames on this platform; stopping
    // here gives a clearer failure than a wrong frame.
    ASSERT_TRUE(StyledFramesAvailable());
    for (const Case& c : cases) {
        TForm form;
        TDVScroller s(&form);
        s.SetBounds(0, 0, 200, 100);
        s.HandleNeeded();
        s.SetBorderStyle(c.border);
        s.SetUseXPThemes(c.themes);
        EXPECT_EQ(s.Frame(), c.frame) << static_cast<int>(c.border) << " " << c.themes;
        // The theme follows the themes setting alone and is open even when there is no border to
        // draw.
        EXPECT_EQ(s.ThemeOpen(), c.themes);
        if (c.frame == TScrollFrame::sfNone) {
            EXPECT_EQ(s.FrameWidth(), 0);
        } else if (c.frame == TScrollFrame::sfClientEdge) {
            EXPECT_EQ(s.FrameWidth(), 2);
        } else {
            // The styled width depends on the theme in use, so no exact number is expected, unlike
            // the fixed 2 of the client edge.
            EXPECT_GT(s.FrameWidth(), 0);
        }
        // The same frame before the window exists and after it is created.
        TDVScroller t(&form);
        t.SetBorderStyle(c.border);
        t.SetUseXPThemes(c.themes);
        t.HandleNeeded();
        EXPECT_EQ(t.Frame(), c.frame);
    }
}

TEST(ScrollerFrame, RightToLeftPutsTheVerticalBarOnTheLeft) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    TDVScroller s(&form);
    s.SetBounds(0, 0, 300, 200);
    s.HandleNeeded();
    s.UpdateScrollBars(1000, 1000, false, true);
    form.Show();
    // Pending messages are handled before the bounds are read, so that the layout of the shown
    // window has taken effect.
    Application().ProcessMessages();
    TRect bar = s.ScrollBarBounds(TScrollBarKind::sbVertical);
    EXPECT_GE(bar.Left, s.ClientBounds().Right);

    s.SetBiDiMode(TDVBiDiMode::dvbdRightToLeft);
    s.UpdateScrollBars(1000, 1000, false, true);
    Application().ProcessMessages();
    EXPECT_TRUE(s.LeftScrollBar());
    bar = s.ScrollBarBounds(TScrollBarKind::sbVertical);
    // The bar now ends where the client area begins, so the client area no longer starts at the
    // control's left edge.
    EXPECT_LE(bar.Right, s.ClientBounds().Left);
    // Document x does not flip: the horizontal bar still starts at the left.
    s.SetHPos(0);
    s.TriggerScrollAction(TScrollBarKind::sbHorizontal, TScrollCode::scLineDown);
    // A line down still adds to the position, even with the reading direction reversed.
    EXPECT_EQ(s.HPos(), s.VSmallStep());

    s.SetBiDiMode(TDVBiDiMode::dvbdLeftToRight);
    EXPECT_FALSE(s.LeftScrollBar());
    form.Hide();
}

TEST_F(ScrollerTest, InplaceEditorBookkeeping) {
    bool firstGone = false, secondGone = false;
    // Made with plain new because the host takes over its life through SetInplaceEditor; the test
    // must not delete it.
    auto* first = new RecordingScroller(&scroller);
    first->destroyedFlag = &firstGone;
    first->SetBounds(10, 40, 50, 20);
    scroller.SetInplaceEditor(first, nullptr);
    EXPECT_EQ(scroller.GetChildEditor(), first);
    // The editor is treated like any child control: its top is stored in Tag, so scrolling can
    // carry it along.
    EXPECT_EQ(first->Tag(), 40);

    // The same editor again: kept alive, nothing closed.
    scroller.SetInplaceEditor(first, nullptr);
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(scroller.closings, 0);
    EXPECT_EQ(scroller.GetChildEditor(), first);
    first->SetBounds(10, 41, 50, 20);  // still a live control

    // Another editor replaces it: the old one is closed and destroyed.
    auto* second = new RecordingScroller(&scroller);
    second->destroyedFlag = &secondGone;
    scroller.SetInplaceEditor(second, nullptr);
    // The old editor is destroyed inside the call, so first must not be used from here on.
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(scroller.closings, 1);
    EXPECT_EQ(scroller.GetChildEditor(), second);

    scroller.DestroyChildEditor();
    EXPECT_TRUE(secondGone);
    // Destroying the editor directly announces the closing just as a replacement does, and leaves
    // no child editor behind.
    EXPECT_EQ(scroller.closings, 2);
    EXPECT_EQ(scroller.GetChildEditor(), nullptr);
}

TEST_F(ScrollerTest, FocusInTheEditorChain) {
    TEdit other(&form);
    // The form is shown first, since focus needs a visible window.
    form.Show();
    auto* editor = new RecordingScroller(&scroller);
    scroller.SetInplaceEditor(editor, nullptr);
    other.SetFocus();
    // The other control sits on the form beside the scroller, so its focus does not count for the
    // chain.
    EXPECT_FALSE(scroller.HasFocusInChain());
    editor->SetFocus();
    // The host counts as focused while its in-place editor has the focus, though the host itself
    // does not hold it.
    EXPECT_TRUE(scroller.HasFocusInChain());
    EXPECT_FALSE(editor->GetChildEditor());
    scroller.MakeActiveControl();
    // The focus goes from the editor to the scroller itself, which is also part of its own chain.
    EXPECT_TRUE(scroller.Focused());
    EXPECT_TRUE(scroller.HasFocusInChain());
    form.Hide();
}

}  // namespace
