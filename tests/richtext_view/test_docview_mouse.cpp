// Hyperlinks under real mouse events on the view's widget: the areas the
// formatter collects, the hand cursor and OnDVMouseMove on entering and
// leaving, OnJump for a press and release on the same link, the edges of
// an area, the control's mouse events and the popup menu of a right click.
#include "DocViewTestSupport.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Printers.h"

using namespace docviewtest;
using platform::TCursorShape;
using platform::TMouseButton;
using platform::TToolkitMouse;

namespace {

// "Go to " [first link] " and " [second link] " now." in a 400 x 300 view.
struct LinkForm : ViewForm {
    // Five items form one paragraph: the first is added with 0 as its last argument and the rest
    // with -1, which continues the line. The links are therefore items 1 and 3, while their
    // entries in Jumps are 0 and 1. SetFirstJumpNo(100) shifts the numbers the events report to
    // 100 and 101, so a test can tell a reported number from an index.
    LinkForm() {
        view->SetFirstJumpNo(100);
        view->AddStyledText("Go to ", 0, 0);
        view->AddStyledText("first link", 1, -1);
        view->AddStyledText(" and ", 0, -1);
        view->AddStyledText("second link", 1, -1);
        view->AddStyledText(" now.", 0, -1);
        Show();
        view->Format();
        Pump();
    }
    // Takes an index into Jumps, not an item number or a reported number. The form must have been
    // formatted first, because the areas come out of the layout.
    platform::TPoint Centre(size_t jump) {
        const platform::TRect r = JumpRect(jump);
        return platform::TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

}  // namespace

// The form is 150 wide so that the long link has to wrap; each of its pieces then gets an area of
// its own with the same Id.
TEST(DocViewJumps, TheFormatterCollectsOneAreaPerPieceAndBuildJumpListAgrees) {
    ViewForm f(150, 200);
    f.view->AddStyledText("Start ", 0, 0);
    f.view->AddStyledText("a hyperlink long enough to wrap", 1, -1);
    f.view->AddStyledText(" end", 0, -1);
    f.view->AddStyledText("another", 1, 0);
    f.Show();
    f.view->Format();
    // The entries are copied by value, since BuildJumpList below works on the same list and the
    // comparison needs the state the formatter left.
    std::vector<TDVJumpInfo> collected;
    for (const auto& j : f.Data().Jumps) collected.push_back(*j);
    // Two pieces of the wrapped link and one of "another" make at least three. This has to be an
    // ASSERT because the checks below index entries 0 and 1 and call back().
    ASSERT_GE(collected.size(), 3u);
    // The wrapped link: two entries, one number; the next link the next number.
    EXPECT_EQ(collected[0].Id, 0);
    EXPECT_EQ(collected[1].Id, 0);
    EXPECT_GT(collected[1].Top, collected[0].Top);
    EXPECT_EQ(collected.back().Id, 1);
    int count = 0;
    f.Data().BuildJumpList(count);
    // The count is of links, not of areas: three or more entries still give 2.
    EXPECT_EQ(count, 2);
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(f.Data().Jumps.size(), collected.size());
    for (size_t i = 0; i < collected.size(); ++i) {
        const TDVJumpInfo& a = collected[i];
        const TDVJumpInfo& b = *f.Data().Jumps[i];
        // std::tie compares all six fields in one go, and the streamed index tells which entry
        // differs.
        EXPECT_EQ(std::tie(a.Id, a.Left, a.Top, a.Width, a.Height, a.DrawItemNo),
                  std::tie(b.Id, b.Left, b.Top, b.Width, b.Height, b.DrawItemNo))
            << i;
    }
}

// The handler is told of changes, not of movements: five moves up to the check of f.moves give
// three reports. Going straight from one link to the next reports the new link without a -1 in
// between.
TEST(DocViewJumps, HoverShowsTheHandAndReportsEachEnteredLinkOnce) {
    LinkForm f;
    ASSERT_EQ(f.Data().Jumps.size(), 2u);
    const platform::TPoint a = f.Centre(0), b = f.Centre(1);
    f.Mouse(TToolkitMouse::Move, a.X, a.Y);
    EXPECT_EQ(platform::ShownCursorShape(*f.view), TCursorShape::csPointingHand);
    f.Mouse(TToolkitMouse::Move, a.X + 1, a.Y);  // still the same link
    f.Mouse(TToolkitMouse::Move, b.X, b.Y);      // straight into the next
    f.Mouse(TToolkitMouse::Move, 200, 250);      // nothing under the pointer
    EXPECT_NE(platform::ShownCursorShape(*f.view), TCursorShape::csPointingHand);
    // A second move over empty space must not add another -1.
    f.Mouse(TToolkitMouse::Move, 201, 250);
    // First number 100 plus Id 0, then 100 plus Id 1, then a single -1 for leaving.
    EXPECT_EQ(f.moves, (std::vector<int>{100, 101, -1}));
    EXPECT_TRUE(f.jumps.empty());
    // HoveredJump falls back to -1 too; a value left behind would make a later entry into the same
    // link look like no change.
    EXPECT_EQ(f.Data().HoveredJump, -1);
    // The left margin beside text shows the line-select arrow.
    f.Mouse(TToolkitMouse::Move, 2, a.Y);
    EXPECT_EQ(platform::ShownCursorShape(*f.view), TCursorShape::csBitmap);
    // Below the single line of text neither a link nor the margin applies, so the arrow has to be
    // taken back as well.
    f.Mouse(TToolkitMouse::Move, 200, 250);
    EXPECT_EQ(platform::ShownCursorShape(*f.view), TCursorShape::csDefault);
}

// Leaving the view over a link ends the hover as moving off it does.
TEST(DocViewJumps, LeavingTheViewEndsTheHover) {
    LinkForm f;
    const platform::TPoint a = f.Centre(0);
    f.Mouse(TToolkitMouse::Move, a.X, a.Y);
    ASSERT_EQ(f.moves, (std::vector<int>{100}));
    // No move event goes with the leave, so the view has to end the hover from the leave alone.
    platform::SendToolkitLeave(*f.view);
    EXPECT_EQ(f.Data().HoveredJump, -1);
    EXPECT_EQ(f.moves, (std::vector<int>{100, -1}));
    f.Mouse(TToolkitMouse::Move, a.X, a.Y);  // back over the link: entered again
    EXPECT_EQ(f.moves, (std::vector<int>{100, -1, 100}));
}

// A jump needs the press and the release on the same link. Each case builds its own form, so
// neither a selection nor a recorded jump carries over to the next.
TEST(DocViewJumps, AClickOnOneLinkJumpsOnce) {
    struct Case {
        const char* name;
        int pressOn, releaseOn;  // jump entries; -1: outside every link
        // With everything selected the press lands on selected text, and the click then makes no
        // jump even though both ends are on the link.
        bool selectAllFirst;
        std::vector<int> jumps;
    };
    const Case cases[] = {
        {"same link", 0, 0, false, {100}},
        {"the second", 1, 1, false, {101}},
        {"released on another link", 0, 1, false, {}},
        {"pressed outside", -1, 0, false, {}},
        {"released outside", 0, -1, false, {}},
        {"with a selection", 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkForm f;
        if (c.selectAllFirst) f.view->SelectAll();
        // Maps -1 to a point below the text, where no link lies; other values are indexes into
        // Jumps.
        auto at = [&](int j) { return j < 0 ? platform::TPoint(200, 250) : f.Centre(size_t(j)); };
        f.Mouse(TToolkitMouse::Press, at(c.pressOn).X, at(c.pressOn).Y);
        f.Mouse(TToolkitMouse::Release, at(c.releaseOn).X, at(c.releaseOn).Y);
        EXPECT_EQ(f.jumps, c.jumps);
    }
}

// Moves and presses treat the area as half open, so x == r.Right is outside; the release counts
// that column as inside. With Left 40 and Right 90, for instance, a hover works for 40 to 89 and a
// release still counts at 90.
TEST(DocViewJumps, TheRightEdgeCountsForTheReleaseNotForTheHover) {
    LinkForm f;
    const platform::TRect r = f.JumpRect(0);
    const int y = (r.Top + r.Bottom) / 2;
    f.Mouse(TToolkitMouse::Move, r.Right, y);
    EXPECT_TRUE(f.moves.empty());
    f.Mouse(TToolkitMouse::Move, r.Right - 1, y);
    EXPECT_EQ(f.moves, (std::vector<int>{100}));
    // The press is well inside the area and the release exactly on the edge, so a jump here can
    // come from the wider test at the release alone.
    f.Mouse(TToolkitMouse::Press, r.Left + 1, y);
    f.Mouse(TToolkitMouse::Release, r.Right, y);
    EXPECT_EQ(f.jumps, (std::vector<int>{100}));
    // A press on the edge presses nothing.
    f.Mouse(TToolkitMouse::Press, r.Right, y);
    f.Mouse(TToolkitMouse::Release, r.Right, y);
    // Still the one jump from before: the release on the edge would have counted, but no link was
    // pressed.
    EXPECT_EQ(f.jumps, (std::vector<int>{100}));
}

// Eighty paragraphs push the link below the first screen, so a click finds it only if the scroll
// offset is taken into account.
TEST(DocViewJumps, ScrolledAreasFollowTheDocument) {
    ViewForm f;
    for (int i = 0; i < 80; ++i) f.view->AddStyledText("Paragraph " + std::to_string(i), 0, 0);
    f.view->AddStyledText("far link", 1, 0);
    f.Show();
    f.view->Format();
    ASSERT_EQ(f.Data().Jumps.size(), 1u);
    // Top is in document pixels and SetVPos takes scroll steps, hence the division. Subtracting 2
    // leaves the link a little below the upper edge: with a step of 10, a Top of 1605 gives 160 -
    // 2 = 158.
    f.view->SetVPos(f.Data().Jumps[0]->Top / f.view->VSmallStep() - 2, true);
    const platform::TRect r = f.JumpRect(0);
    // Both bounds are asserted because a click outside the client area would say nothing about the
    // areas.
    ASSERT_GT(r.Top, 0);
    ASSERT_LT(r.Bottom, f.view->ClientHeight());
    f.Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // Without SetFirstJumpNo the numbers start at 0.
    EXPECT_EQ(f.jumps, (std::vector<int>{0}));
}

TEST(DocViewMouse, ControlEventsCarryTheItemAndThePoint) {
    LinkForm f;
    std::vector<std::string> log;
    f.view->OnDVMouseDown = [&](TCustomDocView*, TMouseButton b, platform::TShiftState, int itemNo, int x, int y) {
        log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(itemNo) + " " + std::to_string(x) +
                      "," + std::to_string(y));
    };
    f.view->OnDVMouseUp = [&](TCustomDocView*, TMouseButton b, platform::TShiftState, int itemNo, int x, int y) {
        log.push_back("up " + std::to_string(int(b)) + " " + std::to_string(itemNo) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    // The second link is item 3 of the form, which is the number expected in the log.
    const platform::TPoint p = f.Centre(1);
    f.Click(p.X, p.Y);
    // No item lies at this point, so the handlers get -1 while the coordinates still arrive
    // unchanged.
    f.Click(2, 250);
    const std::string at = std::to_string(p.X) + "," + std::to_string(p.Y);
    // The leading 0 is the left button; each press is logged before its release.
    EXPECT_EQ(log, (std::vector<std::string>{"down 0 3 " + at, "up 0 3 " + at, "down 0 -1 2,250", "up 0 -1 2,250"}));
}

TEST(DocViewMouse, ARightClickPopsTheMenuForTheView) {
    // Declared outside the block below, so the menu outlives the form and the view that refer to
    // it.
    platform::TPopupMenu menu;
    struct Recorder : platform::TUiHook {
        // Installs the recorder while it is being constructed and keeps the hook that was there,
        // which the destructor puts back; otherwise later tests would call into a dead object.
        platform::TUiHook* previous = platform::SetUiHook(this);
        ~Recorder() override { platform::SetUiHook(previous); }
        std::vector<platform::TControl*> components;
        bool PrintDialog(platform::TPrinter&) override { return false; }
        bool ShellOpen(const std::string&, const std::string&) override { return false; }
        platform::TModalResult ShowModal(platform::TForm&) override { return platform::TModalResult::mrCancel; }
        void Beep() override {}
        // Notes the control the menu names at the moment it opens. With a menu taken from the
        // form, this must still be the view that was clicked.
        void Popup(platform::TPopupMenu& m, int, int) override { components.push_back(m.PopupComponent()); }
    } recorder;
    {
        LinkForm f;
        f.form.SetPopupMenu(&menu);  // the nearest parent's menu serves
        f.Click(50, 200, TMouseButton::mbRight);
        ASSERT_EQ(recorder.components.size(), 1u);
        EXPECT_EQ(recorder.components[0], f.view.get());
        f.view->SetPopupMenu(&menu);
        bool handledFirst = true;
        // Captures handledFirst by reference, so the assignment further down changes the answer
        // without a new handler.
        f.view->OnContextPopup = [&](TCustomDocView*, int, int, bool& handled) { handled = handledFirst; };
        f.Click(50, 200, TMouseButton::mbRight);
        EXPECT_EQ(recorder.components.size(), 1u);  // the application took it
        handledFirst = false;
        f.Click(50, 200, TMouseButton::mbRight);
        EXPECT_EQ(recorder.components.size(), 2u);
        // The left button opens nothing; the menu key does.
        f.Click(50, 200, TMouseButton::mbLeft);
        EXPECT_EQ(recorder.components.size(), 2u);
        // handledFirst is still false here, so the handler lets this popup through and the count
        // rises to 3.
        platform::SendToolkitContextMenu(*f.view, true);
        EXPECT_EQ(recorder.components.size(), 3u);
        f.view->SetPopupMenu(nullptr);
        f.form.SetPopupMenu(nullptr);
    }
}

// The view is built by hand and gets no SetStyle call; it must still paint a message in its place
// instead of failing.
TEST(DocViewMouse, WithoutAStyleTheViewShowsWhatIsMissing) {
    platform::TForm form;
    form.SetBounds(0, 0, 400, 200);
    TDocView v(&form);
    v.SetName("DocView1");
    v.SetAlign(platform::TAlign::alClient);
    v.AddStyledText("never shown", 0, 0);
    form.Show();
    Pump();
    v.Format();  // nothing to lay out with
    EXPECT_EQ(v.DVData().DrawLines.Count(), 0);
    platform::TBitmap shot = v.ClientSnapshot();
    ASSERT_GT(shot.Width(), 0);
    // Dark text on the window colour, in the top lines only.
    int dark = 0, darkBelow = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            const platform::TColor c = shot.Canvas().Pixels(x, y);
            // A TColor holds red in the low byte, then green, then blue. Dark means all three are
            // below 100, which leaves out coloured or lightly smoothed pixels.
            const bool isDark = (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
            // The conditional picks which counter to increment: rows 0 to 39 go to dark, the rest
            // to darkBelow.
            if (isDark) (y < 40 ? dark : darkBelow)++;
        }
    // A low bound shows that text was drawn without tying the test to one font.
    EXPECT_GT(dark, 20);
    EXPECT_EQ(darkBelow, 0);
    form.Hide();
}

TEST(DocViewMouse, ItemHintsFollowThePointerAndLeaveTheViewsHint) {
    LinkForm f;
    // Added with OR so that the options already set stay on.
    f.view->SetOptions(f.view->Options() | dvoShowItemHints);
    f.view->SetHint("General");
    // Item 1 is the first link; the second link, item 3, gets no hint of its own.
    f.view->GetItem(1)->Hint = "Goes there";
    const platform::TPoint a = f.Centre(0), b = f.Centre(1);
    f.Mouse(TToolkitMouse::Move, a.X, a.Y);
    EXPECT_EQ(f.Data().ShownHint(), "Goes there");
    f.Mouse(TToolkitMouse::Move, b.X, b.Y);  // a link without a hint: the view's
    EXPECT_EQ(f.Data().ShownHint(), "General");
    f.Mouse(TToolkitMouse::Move, a.X, a.Y);
    EXPECT_EQ(f.Data().ShownHint(), "Goes there");
    f.Mouse(TToolkitMouse::Move, 200, 250);  // nothing under the pointer
    EXPECT_EQ(f.Data().ShownHint(), "");
    // Item hints are worked out apart from the Hint property, which keeps the application's value
    // throughout.
    EXPECT_EQ(f.view->Hint(), "General");
}
