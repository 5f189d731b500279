// Keyboard focus over the document's hyperlinks: Tab into the first link,
// from link to link, out to the next control and back with Shift+Tab; a
// focus given by the mouse moves no item focus; Enter activates; the focus
// rectangle is an XOR drawing; focus changes repaint only when the two
// selection colours differ.
#include "DocViewTestSupport.h"

#include "platform/ui/DocControls.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/model/DVItemGraphic.h"

using namespace docviewtest;
using platform::TToolkitMouse;

namespace {

constexpr int kToolkitKeyTab = 0x01000001;
constexpr int kToolkitKeyBacktab = 0x01000002;
constexpr int kToolkitKeyReturn = 0x01000004;

// An edit, the view with two links among texts, another edit.
struct TabForm {
    TDVStyle style;
    platform::TForm form;
    platform::TEdit before{&form};
    TDocView view{&form};
    platform::TEdit after{&form};
    std::vector<int> jumps;

    TabForm() {
        MakeSheet(style);
        form.SetBounds(0, 0, 420, 300);
        before.SetName("before");
        view.SetName("view");
        after.SetName("after");
        before.SetBounds(5, 5, 100, 24);
        view.SetBounds(5, 35, 400, 200);
        after.SetBounds(5, 240, 100, 24);
        view.SetStyle(&style);
        view.OnJump = [this](TCustomDocView*, int id) { jumps.push_back(id); };
        view.AddStyledText("Read ", 0, 0);
        view.AddStyledText("one", 1, -1);  // item 1
        view.AddStyledText(" or ", 0, -1);
        view.AddStyledText("two", 1, -1);  // item 3
        view.AddStyledText(" now.", 0, -1);
        form.Show();
        Pump();
        view.Format();
        Pump();
    }
    ~TabForm() {
        platform::SetSimulatedInputState(0);
        form.Hide();
    }
    std::string Active() const { return form.ActiveControl() ? form.ActiveControl()->Name() : "none"; }
    int Focused() { return view.DVData().FocusedItem; }
    void Key(platform::TWinControl& c, int key, platform::TShiftState shift = 0) {
        // Shift held as the desktop would report it.
        platform::SetSimulatedInputState(shift);
        platform::SendToolkitKey(c, key, key == kToolkitKeyTab ? "\t" : "", shift);
        Pump();
        platform::SetSimulatedInputState(0);
    }
};

}  // namespace

TEST(DocViewFocus, TabWalksTheLinksBetweenTheFormsControls) {
    TabForm f;
    f.before.SetFocus();
    Pump();
    ASSERT_EQ(f.Active(), "before");
    f.Key(f.before, kToolkitKeyTab);
    EXPECT_EQ(f.Active(), "view");
    EXPECT_EQ(f.Focused(), 1);
    EXPECT_TRUE(f.view.DVData().FocusRectShown());
    f.Key(f.view, kToolkitKeyTab);
    EXPECT_EQ(f.Focused(), 3);
    f.Key(f.view, kToolkitKeyTab);
    EXPECT_EQ(f.Active(), "after");
    EXPECT_EQ(f.Focused(), -1);
    EXPECT_FALSE(f.view.DVData().FocusRectShown());
    // Back into the last link.
    f.Key(f.after, kToolkitKeyBacktab, platform::ssShift);
    EXPECT_EQ(f.Active(), "view");
    EXPECT_EQ(f.Focused(), 3);
    f.Key(f.view, kToolkitKeyBacktab, platform::ssShift);
    EXPECT_EQ(f.Focused(), 1);
    f.Key(f.view, kToolkitKeyBacktab, platform::ssShift);
    EXPECT_EQ(f.Active(), "before");
    EXPECT_TRUE(f.jumps.empty());
}

// Tab inside a control placed in the document goes to the view, which
// moves on from that control's item to the next link.
TEST(DocViewFocus, TabInAnInsertedControlMovesOnItemByItem) {
    TabForm f;
    f.view.Clear();
    f.view.AddStyledText("one", 1, 0);  // item 0
    auto edit = std::make_unique<platform::TEdit>(&f.view);
    edit->SetName("inserted");
    edit->SetBounds(0, 0, 60, 22);
    platform::TEdit* inserted = edit.get();
    f.view.AddItem("edit", std::make_unique<TDVControlItemInfo>(
                               &f.view.DVData(), std::make_unique<platform::TWidgetDocControl>(std::move(edit), "TEdit"),
                               0));  // item 1
    f.view.AddStyledText(" then ", 0, -1);
    f.view.AddStyledText("two", 1, -1);  // item 3
    f.view.Format();
    Pump();
    inserted->SetFocus();
    Pump();
    ASSERT_EQ(f.Active(), "inserted");
    f.Key(*inserted, kToolkitKeyTab);
    EXPECT_EQ(f.Active(), "view");
    EXPECT_EQ(f.Focused(), 3);
}

TEST(DocViewFocus, EnterActivatesTheFocusedLink) {
    TabForm f;
    f.view.SetFirstJumpNo(7);
    f.before.SetFocus();
    Pump();
    f.Key(f.before, kToolkitKeyTab);
    f.Key(f.view, kToolkitKeyTab);
    ASSERT_EQ(f.Focused(), 3);
    f.Key(f.view, kToolkitKeyReturn);
    EXPECT_EQ(f.jumps, (std::vector<int>{8}));
}

TEST(DocViewFocus, AFocusThatCameByMouseMovesNoItemFocus) {
    TabForm f;
    f.before.SetFocus();
    Pump();
    // A click on plain text focuses the view, not a link.
    platform::SendToolkitMouse(f.view, TToolkitMouse::Press, platform::TMouseButton::mbLeft, 350, 150);
    platform::SendToolkitMouse(f.view, TToolkitMouse::Release, platform::TMouseButton::mbLeft, 350, 150);
    Pump();
    EXPECT_EQ(f.Active(), "view");
    EXPECT_EQ(f.Focused(), -1);
    // The next Tab starts from the first link.
    f.Key(f.view, kToolkitKeyTab);
    EXPECT_EQ(f.Focused(), 1);
}

TEST(DocViewFocus, NothingFocusableLeavesAtOnceAndTheFocusStaysWithoutOtherControls) {
    {
        TabForm f;
        f.view.Clear();
        f.view.AddStyledText("no links here", 0, 0);
        f.view.Format();
        f.before.SetFocus();
        Pump();
        f.Key(f.before, kToolkitKeyTab);
        f.Key(f.view, kToolkitKeyTab);
        EXPECT_EQ(f.Active(), "after");
    }
    {
        // The view alone on its form: Tab wraps round the links once and
        // then keeps the focus where it is.
        ViewForm f;
        f.view->AddStyledText("only", 1, 0);
        f.Show();
        f.view->Format();
        f.view->SetFocus();
        Pump();
        f.Data().TabKey(false);
        EXPECT_EQ(f.Data().FocusedItem, 0);
        f.Data().TabKey(false);  // past the end: round to the link again
        EXPECT_EQ(f.Data().FocusedItem, 0);
        EXPECT_EQ(f.form.ActiveControl(), f.view.get());
        f.view->Clear();
        f.Data().TabKey(false);  // nothing at all: no endless search
        EXPECT_EQ(f.Data().FocusedItem, -1);
        EXPECT_EQ(f.form.ActiveControl(), f.view.get());
    }
}

TEST(DocViewFocus, TheFocusRectangleIsAnXorDrawing) {
    TabForm f;
    f.view.SetFocus();
    Pump();
    f.view.DVData().HideFocusRect();
    f.view.DVData().SetFocusedSubItem(1, &f.view.DVData());
    f.view.Repaint();
    Pump();
    platform::TBitmap plain = f.view.ClientSnapshot();
    f.view.DVData().ToggleFocusRect();
    Pump();
    platform::TBitmap framed = f.view.ClientSnapshot();
    f.view.DVData().ToggleFocusRect();
    Pump();
    platform::TBitmap again = f.view.ClientSnapshot();
    int changed = 0, restored = 0;
    for (int y = 0; y < plain.Height(); ++y)
        for (int x = 0; x < plain.Width(); ++x) {
            if (plain.Canvas().Pixels(x, y) != framed.Canvas().Pixels(x, y)) ++changed;
            if (plain.Canvas().Pixels(x, y) != again.Canvas().Pixels(x, y)) ++restored;
        }
    EXPECT_GT(changed, 10);
    EXPECT_EQ(restored, 0);
}

TEST(DocViewFocus, FocusChangesRepaintOnlyWhenTheSelectionColoursDiffer) {
    for (bool differ : {false, true}) {
        SCOPED_TRACE(differ);
        TabForm f;
        f.view.SetTabNavigation(TDVTabNavigationType::dvtnNone);
        f.style.InactiveSelColor = differ ? 0xC0C0C0 : f.style.SelColor;
        int repaints = 0;
        f.view.OnRepaint = [&](TCustomDocView*, int, int) { ++repaints; };
        f.before.SetFocus();
        Pump();
        repaints = 0;
        f.view.SetFocus();
        Pump();
        const int onEnter = repaints;
        f.after.SetFocus();
        Pump();
        const int onLeave = repaints - onEnter;
        EXPECT_EQ(onEnter > 0, differ);
        EXPECT_EQ(onLeave > 0, differ);
    }
}
