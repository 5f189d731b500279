// The scrolling custom control as the toolkit drives it: paint events with
// their rectangles, pixels moved by a scroll, rectangle invalidation, wheel
// events over the viewport, bar actions reported as codes.
#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/ScrollCtrl.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiTesting.h"

using namespace platform;

namespace {

// Every overridden hook writes down what the toolkit passed it, and the tests read the records
// afterwards. The vectors only grow, so a test clears the one it is about to examine before it
// triggers anything.
class Recorder : public TScrollingControl {
public:
    using TScrollingControl::TScrollingControl;
    std::vector<TRect> clips;
    std::vector<int> wheels;
    struct Action {
        TScrollBarKind kind;
        TScrollCode code;
        int64_t pos;
    };
    std::vector<Action> actions;
    int styleChanges = 0;

    void Paint(TCanvas& canvas) override {
        // The clip is recorded before drawing. The fill below asks for the whole client area, so
        // it is the canvas clip alone that limits a partial repaint.
        clips.push_back(canvas.ClipRect());
        canvas.Brush().Color = clLime;
        canvas.FillRect(TRect(0, 0, ClientWidth(), ClientHeight()));
    }
    bool MouseWheel(TShiftState shift, int delta, int x, int y) override {
        wheels.push_back(delta);
        // The base class still gets the event after it is recorded, so the wheel test sees the
        // inherited handling and not a handler that swallows everything.
        return TScrollingControl::MouseWheel(shift, delta, x, y);
    }

protected:
    void StyleChanged() override { ++styleChanges; }
    void ScrollBarAction(TScrollBarKind kind, TScrollCode code, int64_t pos) override {
        // The base class is not called and no new position is set, so a bar that moves during a
        // test was moved by the toolkit side.
        actions.push_back({kind, code, pos});
    }
};

class ScrollingControlTest : public ::testing::Test {
protected:
    TForm form;
    // Declared after the form, so the parent exists when the control is built and is still there
    // when the control is destroyed.
    Recorder control{&form};
    void SetUp() override {
        form.SetBounds(0, 0, 300, 240);
        control.SetBounds(10, 10, 200, 150);
        form.Show();
        Application().ProcessMessages();
        // Showing the form causes paints of its own. They are pumped out and forgotten here, so a
        // test finds only the paints it caused.
        control.clips.clear();
    }
    void TearDown() override { form.Hide(); }
};

// What the view asks for after a selection changes: the whole control
// again, later or at once. Both reach the client area, which the scroll
// area's own frame would otherwise keep from being drawn.
TEST_F(ScrollingControlTest, InvalidateAndRefreshRepaintTheClientArea) {
    control.Invalidate();
    Application().ProcessMessages();
    ASSERT_FALSE(control.clips.empty());
    // The last paint is compared because the loop may deliver more than one.
    EXPECT_EQ(control.clips.back(), TRect(0, 0, control.ClientWidth(), control.ClientHeight()));

    control.clips.clear();
    control.Refresh();  // painted before it returns
    ASSERT_FALSE(control.clips.empty());
    EXPECT_EQ(control.clips.back(), TRect(0, 0, control.ClientWidth(), control.ClientHeight()));
}

TEST_F(ScrollingControlTest, PaintsThroughTheCanvasClippedToTheEvent) {
    EXPECT_TRUE(control.HandleAllocated());  // showing created the window
    // Rectangles are left, top, right, bottom, so this asks for an area 40 pixels wide and 20
    // high, and Paint must see exactly that clip.
    control.InvalidateRect(TRect(20, 30, 60, 50));
    Application().ProcessMessages();
    ASSERT_FALSE(control.clips.empty());
    EXPECT_EQ(control.clips.back(), TRect(20, 30, 60, 50));

    // A scroll repaints only the strip it uncovers; children stay put.
    TButton child(&control);
    child.SetBounds(5, 5, 40, 20);
    // The paints caused by adding the button are flushed first, otherwise they would come before
    // the strip that front() is meant to pick up.
    Application().ProcessMessages();
    control.clips.clear();
    // A negative distance moves the picture up, so the lowest 12 rows are uncovered. With a client
    // height of 150, for example, the strip would run from 138 to 150.
    control.ScrollClient(0, -12);
    control.UpdateClient();
    Application().ProcessMessages();
    ASSERT_FALSE(control.clips.empty());
    const TRect strip = control.clips.front();
    EXPECT_EQ(strip.Top, control.ClientHeight() - 12);
    EXPECT_EQ(strip.Bottom, control.ClientHeight());
    // Had the button moved along with the pixels, its top would be -7.
    EXPECT_EQ(child.Top(), 5);

    // What the viewport shows is what Paint draws.
    TBitmap shot = control.ClientSnapshot();
    EXPECT_EQ(shot.Width(), control.ClientWidth());
    // The point lies clear of the button, which covers 5 to 45 across and 5 to 25 down. Both
    // colours go through ColorToRGB so that they are compared in the same form.
    EXPECT_EQ(ColorToRGB(shot.Canvas().Pixels(100, 100)), ColorToRGB(clLime));
}

TEST_F(ScrollingControlTest, WheelOverTheViewportReachesTheControlOnly) {
    // The bar gets a size of 1000, a page of 100 and the position 200. That is away from both
    // ends, so a scroll in either direction would show.
    control.SetScrollBar(TScrollBarKind::sbVertical, 1000, 100, 200, false);
    SendToolkitWheel(control, -kWheelDelta, 20, 20);
    ASSERT_EQ(control.wheels.size(), 1u);
    EXPECT_EQ(control.wheels[0], -kWheelDelta);
    EXPECT_EQ(control.ScrollPos(TScrollBarKind::sbVertical), 200);  // the area did not scroll itself
}

TEST_F(ScrollingControlTest, BarActionsComeBackAsCodesAndMoveNothing) {
    // Position 500 leaves room both ways, so each vertical action in the table would change it if
    // the bar moved by itself. The horizontal bar stands at 0 and is therefore only asked to go
    // forward.
    control.SetScrollBar(TScrollBarKind::sbVertical, 100000, 100, 500, false);
    control.SetScrollBar(TScrollBarKind::sbHorizontal, 1000, 50, 0, false);
    struct Case {
        TScrollBarKind kind;
        TScrollCode code;
    };
    const Case cases[] = {
        {TScrollBarKind::sbVertical, TScrollCode::scLineDown}, {TScrollBarKind::sbVertical, TScrollCode::scLineUp},
        {TScrollBarKind::sbVertical, TScrollCode::scPageDown}, {TScrollBarKind::sbVertical, TScrollCode::scPageUp},
        {TScrollBarKind::sbVertical, TScrollCode::scTop},      {TScrollBarKind::sbVertical, TScrollCode::scBottom},
        {TScrollBarKind::sbHorizontal, TScrollCode::scLineDown},
    };
    for (const Case& c : cases) {
        control.actions.clear();
        const int64_t before = control.ScrollPos(c.kind);
        control.TriggerScrollAction(c.kind, c.code);
        ASSERT_EQ(control.actions.size(), 1u);
        EXPECT_EQ(control.actions[0].kind, c.kind);
        EXPECT_EQ(control.actions[0].code, c.code);
        EXPECT_EQ(control.ScrollPos(c.kind), before) << "the control decides where the bar goes";
    }
    // The thumb: tracked while dragged, its position on release, full values.
    control.actions.clear();
    // 77777 does not fit in 16 bits; a position cut to that width would come back as 12241.
    control.DragThumb(TScrollBarKind::sbVertical, 77777, true);
    ASSERT_GE(control.actions.size(), 2u);
    EXPECT_EQ(control.actions[0].code, TScrollCode::scTrack);
    EXPECT_EQ(control.actions[0].pos, 77777);
    EXPECT_EQ(control.actions.back().code, TScrollCode::scPosition);
    EXPECT_EQ(control.actions.back().pos, 77777);
    control.SetTracking(false);
    control.actions.clear();
    // With tracking off and false as the last argument, neither scTrack nor scPosition is
    // reported.
    control.DragThumb(TScrollBarKind::sbVertical, 1234, false);
    EXPECT_TRUE(control.actions.empty());
}

TEST_F(ScrollingControlTest, BarsShownHiddenOrDisabled) {
    struct Case {
        int64_t size;
        int page;
        bool keep;
        bool shown, enabled;
        int max;
    };
    // The maximum is the size less one page: 1000 - 100 gives 900. When all fits on one page the
    // bar is hidden, or with keep set shown but disabled. For a size of 2^40 the difference
    // exceeds an int and stops at INT32_MAX.
    const Case cases[] = {
        {1000, 100, false, true, true, 900},
        {100, 100, false, false, true, 0},
        {50, 100, true, true, false, 0},
        {int64_t{1} << 40, 100, false, true, true, INT32_MAX},  // far beyond the bar: bounded
    };
    for (const Case& c : cases) {
        control.SetScrollBar(TScrollBarKind::sbVertical, c.size, c.page, 0, c.keep);
        const TScrollBarState s = control.ScrollBarState(TScrollBarKind::sbVertical);
        EXPECT_EQ(s.Shown, c.shown) << c.size;
        EXPECT_EQ(s.Enabled, c.enabled) << c.size;
        EXPECT_EQ(s.Max, c.max) << c.size;
    }
    // The last table row left the bar shown, so this call really has something to hide.
    control.HideScrollBar(TScrollBarKind::sbVertical);
    EXPECT_FALSE(control.ScrollBarState(TScrollBarKind::sbVertical).Shown);
}

TEST_F(ScrollingControlTest, StyleChangeIsReported) {
    // The style belongs to the whole application, so it stays in force for tests that run later in
    // the same process. The count is a lower bound because one change may be reported more than
    // once.
    QApplication::setStyle(QStringLiteral("Fusion"));
    EXPECT_GE(control.styleChanges, 1);
}

TEST_F(ScrollingControlTest, FrameKinds) {
    control.SetFrame(TScrollFrame::sfClientEdge);
    EXPECT_EQ(control.FrameWidth(), 2);
    EXPECT_EQ(control.ClientBounds().Left, 2);
    control.SetFrame(TScrollFrame::sfStyled);
    // Only a positive width is required here, while the client edge is a fixed 2 pixels that also
    // shifts the client area.
    EXPECT_GT(control.FrameWidth(), 0);
    control.SetFrame(TScrollFrame::sfNone);
    EXPECT_EQ(control.FrameWidth(), 0);
    EXPECT_EQ(control.ClientBounds().Left, 0);
}

}  // namespace
