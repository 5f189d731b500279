// Timer 1 (scrolling while the left button is held outside the window),
// the notifications nested editors post, and a view taken down with its
// document: no handler hears of it and nothing pending outlives it.
#include "DocViewTestSupport.h"

using namespace docviewtest;
using platform::TMouseButton;
using platform::TToolkitMouse;

namespace {

// Two hundred lines make the document much taller than the window, so there is room to scroll.
struct LongForm : ViewForm {
    LongForm() {
        for (int i = 0; i < 200; ++i) view->AddStyledText("Line " + std::to_string(i), 0, 0);
        Show();
        view->Format();
    }
};

}  // namespace

TEST(DocViewTimers, PendingStepsFollowThePointer) {
    LongForm f;
    const int h = f.view->ClientHeight(), w = f.view->ClientWidth();
    struct Case {
        int coord, step;
    };
    // Up to 20 pixels outside gives a step of 1, anything further 10, with a minus sign above the
    // window. So h + 20 gives 1 and h + 21 gives 10, while -20 gives -1 and -21 gives -10. Both 0
    // and h itself still count as inside.
    const Case cases[] = {{-25, -10}, {-21, -10}, {-20, -1}, {-15, -1}, {-1, -1}, {0, 0},
                          {h, 0},     {h + 1, 1}, {h + 15, 1}, {h + 20, 1}, {h + 21, 10}, {h + 25, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coord);
        // Calls the handler directly; this sets the pending step, and scrolling is left to the
        // timer tick.
        f.view->MouseMove(platform::ssLeft, 10, c.coord);
        EXPECT_EQ(f.view->PendingScrollY(), c.step);
        EXPECT_EQ(f.view->PendingScrollX(), 0);
    }
    // The last case left a vertical step of 10. Coming back to y = 10 must clear it, since both
    // directions are worked out anew on each move.
    f.view->MouseMove(platform::ssLeft, w + 25, 10);
    EXPECT_EQ(f.view->PendingScrollX(), 10);
    EXPECT_EQ(f.view->PendingScrollY(), 0);
    f.view->MouseMove(platform::ssLeft, -15, 10);
    EXPECT_EQ(f.view->PendingScrollX(), -1);
}

TEST(DocViewTimers, ALeftPressStartsTheTimerUnlessSwitchedOff) {
    LongForm f;
    f.Mouse(TToolkitMouse::Press, 50, 50);
    EXPECT_TRUE(f.view->ScrollTimerActive());
    // A press starts the timer at 100 ms, whereas StartScrollTimer(true) below uses 300. The two
    // values let the test see which call set the interval.
    EXPECT_EQ(f.view->TimerInterval(1), 100);
    f.Mouse(TToolkitMouse::Release, 50, 50);
    EXPECT_FALSE(f.view->ScrollTimerActive());
    EXPECT_FALSE(f.view->TimerRunning(1));
    f.view->StartScrollTimer(true);
    EXPECT_EQ(f.view->TimerInterval(1), 300);
    f.view->StartScrollTimer(false);  // running: left alone
    EXPECT_EQ(f.view->TimerInterval(1), 300);
    // Stopped by hand, as a timer still running would spoil the next checks.
    f.view->StopScrollTimer();
    // The right button starts nothing; nor does anything with the global switch off.
    f.Mouse(TToolkitMouse::Press, 50, 50, TMouseButton::mbRight);
    EXPECT_FALSE(f.view->TimerRunning(1));
    f.Mouse(TToolkitMouse::Release, 50, 50, TMouseButton::mbRight);
    // The switch is static and so shared by all views; it is set back at the end of the test so
    // that later tests find it on.
    TCustomDocView::AutoScrollWhileSelecting = false;
    f.Mouse(TToolkitMouse::Press, 50, 50);
    EXPECT_FALSE(f.view->TimerRunning(1));
    f.Mouse(TToolkitMouse::Release, 50, 50);
    TCustomDocView::AutoScrollWhileSelecting = true;
}

// Ticks are fired by hand, so nothing depends on real time. Each one applies the step that the
// last MouseMove left pending.
TEST(DocViewTimers, TicksScrollByTheStepWhileTheButtonIsDown) {
    LongForm f;
    const int h = f.view->ClientHeight();
    // The tick looks at the state of the buttons itself, so the left button has to be simulated as
    // held in addition to the flag given to MouseMove.
    platform::SetSimulatedInputState(platform::ssLeft);
    f.view->StartScrollTimer(false);
    // 25 pixels below the window is past the limit of 20, hence a step of 10 and VPos 10.
    f.view->MouseMove(platform::ssLeft, 10, h + 25);
    f.view->TimerTick(1);
    EXPECT_EQ(f.view->VPos(), 10);
    f.view->MouseMove(platform::ssLeft, 10, h + 5);
    f.view->TimerTick(1);
    // 5 pixels below gives a step of 1, so 10 becomes 11; 5 pixels above then takes it back to 10.
    EXPECT_EQ(f.view->VPos(), 11);
    f.view->MouseMove(platform::ssLeft, 10, -5);
    f.view->TimerTick(1);
    EXPECT_EQ(f.view->VPos(), 10);
    f.view->MouseMove(platform::ssLeft, 10, 10);  // inside: nothing to do
    f.view->TimerTick(1);
    EXPECT_EQ(f.view->VPos(), 10);
    // A step of 0 does not end the timer: the pointer may leave the window again while the button
    // is held.
    EXPECT_TRUE(f.view->TimerRunning(1));
    // The release was missed (a popup took it): the next tick stops the timer.
    platform::SetSimulatedInputState(0);
    // The pointer is put where a held button would scroll by 10, so an unchanged VPos shows that
    // the tick checked the button first.
    f.view->MouseMove(0, 10, h + 25);
    f.view->TimerTick(1);
    EXPECT_EQ(f.view->VPos(), 10);
    EXPECT_FALSE(f.view->TimerRunning(1));
    EXPECT_FALSE(f.view->ScrollTimerActive());
}

// Resetting drops the draw lines, so the timer has to stop with them and not scroll a document
// that has no layout.
TEST(DocViewTimers, ResetLayoutStopsTheTimer) {
    LongForm f;
    f.view->StartScrollTimer(false);
    f.view->ResetLayout();
    EXPECT_FALSE(f.view->TimerRunning(1));
    EXPECT_EQ(f.Data().DrawLines.Count(), 0);
}

namespace {

// A view that records what the notifications reach.
class RecordingView : public TDocView {
public:
    using TDocView::TDocView;
    // Public so that the test's own handlers can append to it too; a single log shows the order
    // across overrides and events.
    std::vector<std::string> log;
    // The source is logged as a number and not dereferenced, which lets the test pass a made-up
    // pointer.
    void DragOverFromEditor(void* source, int x, int y, int /*keyState*/) override {
        log.push_back("dragover " + std::to_string(reinterpret_cast<intptr_t>(source)) + " " + std::to_string(x) +
                      "," + std::to_string(y));
    }
    void DragDropFromEditor(void* source, int x, int y, int /*keyState*/) override {
        log.push_back("dragdrop " + std::to_string(reinterpret_cast<intptr_t>(source)) + " " + std::to_string(x) +
                      "," + std::to_string(y));
    }
};

// Counts the payloads freed.
int gFreed = 0;
// Wraps any payload type and counts its destruction. The override on the destructor compiles just
// when T has a virtual one, which deletion through a base pointer depends on.
template <class T>
struct Counted : T {
    ~Counted() override { ++gFreed; }
};

}  // namespace

// Posts ten payloads and expects nine log entries, in the order of posting.
TEST(DocViewMessages, EachKindReachesItsHookAndEveryPayloadIsFreed) {
    TDVStyle style;
    MakeSheet(style);
    platform::TForm form;
    RecordingView v(&form);
    v.SetStyle(&style);
    std::vector<std::string>& log = v.log;
    v.OnDVDblClick = [&](TCustomDocView*, const std::string& w, int s) { log.push_back("dbl " + w + " " + std::to_string(s)); };
    v.OnJump = [&](TCustomDocView*, int id) { log.push_back("jump " + std::to_string(id)); };
    v.OnDVMouseUp = [&](TCustomDocView*, TMouseButton b, platform::TShiftState, int item, int x, int y) {
        log.push_back("up " + std::to_string(int(b)) + " " + std::to_string(item) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    v.OnDVMouseDown = [&](TCustomDocView*, TMouseButton b, platform::TShiftState, int item, int x, int y) {
        log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(item) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    v.OnClick = [&](platform::TComponent*) { log.push_back("click"); };
    v.OnDblClick = [&](platform::TComponent*) { log.push_back("dblclick"); };
    v.OnMouseMove = [&](platform::TComponent*, platform::TShiftState, int x, int y) {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    // The counter is global and shared with other tests, so it starts from zero here.
    gFreed = 0;
    {
        auto m = std::make_unique<Counted<TDVDblClickMessageData>>();
        m->ClickedWord = "word";
        m->StyleNo = 2;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    {
        auto m = std::make_unique<Counted<TDVJumpMessageData>>();
        m->ID = 12;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    // One payload type serves both events and Kind tells them apart: 2 is logged as up, 3 as down.
    for (uint8_t kind : {uint8_t(2), uint8_t(3)}) {
        auto m = std::make_unique<Counted<TDVMouseUpDownMessageData>>();
        m->Kind = kind;
        m->Button = TMouseButton::mbRight;
        m->ItemNo = 4;
        m->X = 5;
        m->Y = 6;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    v.PostMessage(WM_DVEVENT, std::make_unique<Counted<TDVClickMessageData>>());
    {
        auto m = std::make_unique<Counted<TDVMessageData>>();
        // A double click of the control carries no data, so the base payload with its Kind is
        // enough.
        m->Kind = 5;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    {
        auto m = std::make_unique<Counted<TDVMouseMoveMessageData>>();
        m->X = 7;
        m->Y = 8;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    // Kind 7 arrives as a drag over the view, 8 as a drop.
    for (uint8_t kind : {uint8_t(7), uint8_t(8)}) {
        auto m = std::make_unique<Counted<TDVDNDMessageData>>();
        m->Kind = kind;
        // Not a real object; it shows up as the 3 in the log.
        m->Obj = reinterpret_cast<void*>(intptr_t{3});
        m->X = 9;
        m->Y = 10;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    {
        auto m = std::make_unique<Counted<TDVMessageData>>();
        // No handler here answers kind 9: it adds nothing to the log, but its payload must be
        // freed like the others.
        m->Kind = 9;
        v.PostMessage(WM_DVEVENT, std::move(m));
    }
    // Posting just queues the messages; the handlers run here.
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"dbl word 2", "jump 12", "up 1 4 5,6", "down 1 4 5,6", "click",
                                              "dblclick", "move 7,8", "dragover 3 9,10", "dragdrop 3 9,10"}));
    // All ten, including the one that reached no handler.
    EXPECT_EQ(gFreed, 10);
}

TEST(DocViewMessages, APayloadForAViewGoneBeforeDeliveryIsFreed) {
    gFreed = 0;
    platform::TForm form;
    // Held by pointer so that the view can be destroyed before its form and before the queue is
    // emptied.
    auto v = std::make_unique<TDocView>(&form);
    bool jumped = false;
    v->OnJump = [&](TCustomDocView*, int) { jumped = true; };
    v->PostMessage(WM_DVEVENT, std::make_unique<Counted<TDVJumpMessageData>>());
    v.reset();
    // The message would be delivered here if it were still bound to the view; instead the handler
    // stays silent and the payload is freed once.
    Pump();
    EXPECT_FALSE(jumped);
    EXPECT_EQ(gFreed, 1);
}

// Sets up everything that teardown could report: a hovered link, items to delete and a running
// timer.
TEST(DocViewLifetime, DestroyingTheViewFiresNothing) {
    std::vector<std::string> log;
    {
        ViewForm f;
        f.view->AddStyledText("text", 0, 0);
        f.view->AddStyledText("link", 1, -1);
        f.Show();
        f.view->Format();
        const platform::TRect r = f.JumpRect(0);
        f.Mouse(TToolkitMouse::Move, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);  // hovered
        ASSERT_EQ(f.moves.size(), 1u);
        // The handlers are attached after the setup, so whatever reaches the log comes from the
        // destruction.
        f.view->OnItemAction = [&](TCustomDocView*, TDVItemAction, TCustomDVItemInfo*, std::string&) {
            log.push_back("item action");
        };
        f.view->OnControlAction = [&](TCustomDocView*, TDVControlAction, int, platform::TDocControl*) {
            log.push_back("control action");
        };
        // Replaces the fixture's recorder; ending the hover during teardown would otherwise be the
        // likeliest event to slip through.
        f.view->OnDVMouseMove = [&](TCustomDocView*, int id) { log.push_back("move " + std::to_string(id)); };
        f.view->OnSelect = [&](platform::TComponent*) { log.push_back("select"); };
        f.view->StartScrollTimer(false);
        // Destroys the view while its form and style still exist, as an application may do.
        f.view.reset();
    }
    EXPECT_TRUE(log.empty());
    // Clearing a live view does report.
    ViewForm g;
    g.view->OnItemAction = [&](TCustomDocView*, TDVItemAction, TCustomDVItemInfo*, std::string&) {
        log.push_back("item action");
    };
    g.view->AddStyledText("text", 0, 0);
    // Drops whatever adding the item reported, so that the next check sees Clear alone.
    log.clear();
    g.view->Clear();
    // Shows that the event does fire for a live view, which gives the empty log above its meaning.
    EXPECT_FALSE(log.empty());
}
