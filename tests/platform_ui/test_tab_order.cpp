// Tab order: the form's walk to the next control, a control that keeps Tab
// while it wants it, and a container that takes Tab from controls placed
// inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiTesting.h"

using namespace platform;

namespace {

constexpr int kToolkitKeyBacktab = 0x01000002;

// A view with Tab of its own while wantTab is set, which also takes Tab
// from the controls inserted in it.
class TabView : public TCustomControl {
public:
    explicit TabView(TWinControl* parent) : TCustomControl(parent) {}
    bool wantTab = false;
    bool takeChildTab = true;
    std::vector<std::string> log;
    bool WantsDialogKey(uint16_t key) const override {
        return (key == VK_TAB && wantTab) || TCustomControl::WantsDialogKey(key);
    }
    bool TabFromChild(TWinControl& child, bool forward) override {
        log.push_back("child " + child.Name() + (forward ? " fwd" : " back"));
        return takeChildTab;
    }

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override {
        if (key == VK_TAB) log.push_back((shift & ssShift) ? "tab back" : "tab");
    }
};

// edit1, a panel (no tab stop) holding edit2 and a disabled edit3, the view
// with an edit inserted in it, a hidden edit4, edit5 without TabStop, edit6.
class TabForm : public TForm {
public:
    TEdit edit1{this};
    TPanel panel{this};
    TEdit edit2{&panel};
    TEdit edit3{&panel};
    TabView view{this};
    TEdit inner{&view};
    TEdit edit4{this};
    TEdit edit5{this};
    TEdit edit6{this};

    TabForm() {
        SetBounds(0, 0, 400, 300);
        int i = 0;
        for (TControl* c : std::vector<TControl*>{&edit1, &panel, &edit2, &edit3, &view, &inner, &edit4, &edit5, &edit6}) {
            c->SetBounds(5, 5 + 30 * i++, 80, 25);
        }
        edit1.SetName("edit1");
        edit2.SetName("edit2");
        edit3.SetName("edit3");
        view.SetName("view");
        inner.SetName("inner");
        edit4.SetName("edit4");
        edit5.SetName("edit5");
        edit6.SetName("edit6");
        edit3.SetEnabled(false);
        edit4.Hide();
        edit5.SetTabStop(false);
    }
    std::string Active() const { return ActiveControl() ? ActiveControl()->Name() : "none"; }
};

}  // namespace

TEST(TabOrder, SelectNextSkipsWhatCannotTakeTheFocus) {
    TabForm f;
    struct Case {
        TWinControl* from;
        bool forward;
        std::string expected;
    };
    const Case cases[] = {
        {&f.edit1, true, "edit2"},   // into the panel; the panel itself has no tab stop
        {&f.edit2, true, "view"},    // edit3 is disabled
        {&f.view, true, "edit6"},    // the inserted edit, hidden edit4 and edit5 skipped
        {&f.edit6, true, "edit1"},   // round the end
        {&f.edit1, false, "edit6"},  // and back round the start
        {&f.edit6, false, "inner"},  // the chain reaches the view's inserted edit first
        {&f.inner, false, "view"},
        {&f.view, false, "edit2"},
        {&f.inner, true, "edit6"},   // from inside the view: on past it
        {nullptr, true, "edit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from ? c.from->Name() : std::string("none")) + (c.forward ? " fwd" : " back"));
        EXPECT_TRUE(f.SelectNext(c.from, c.forward));
        EXPECT_EQ(f.Active(), c.expected);
    }
}

TEST(TabOrder, NothingToSelectKeepsTheFocus) {
    TForm f;
    TabView view(&f);
    TEdit inner(&view);
    TEdit off(&f);
    off.SetEnabled(false);
    view.SetName("view");
    view.SetFocus();
    EXPECT_FALSE(f.SelectNext(&view, true));
    EXPECT_FALSE(f.SelectNext(&view, false));
    EXPECT_EQ(f.ActiveControl(), &view);
}

TEST(TabOrder, ControlKeepsTabWhileItWantsIt) {
    TabForm f;
    f.Show();
    f.view.SetFocus();
    Application().ProcessMessages();
    f.view.wantTab = true;
    SendToolkitKey(f.view, kToolkitKeyTab, "\t");
    SendToolkitKey(f.view, kToolkitKeyBacktab, "", ssShift);
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"tab", "tab back"}));
    EXPECT_EQ(f.Active(), "view");

    // No longer wanted: the toolkit moves the focus on.
    f.view.wantTab = false;
    f.view.log.clear();
    SendToolkitKey(f.view, kToolkitKeyTab, "\t");
    Application().ProcessMessages();
    EXPECT_TRUE(f.view.log.empty());
    EXPECT_NE(f.Active(), "view");
    f.Hide();
}

TEST(TabOrder, ContainerTakesTabFromInsertedControls) {
    TabForm f;
    f.Show();
    f.view.CatchTabOf(f.inner);
    f.inner.SetFocus();
    Application().ProcessMessages();
    SendToolkitKey(f.inner, kToolkitKeyTab, "\t");
    SendToolkitKey(f.inner, kToolkitKeyBacktab, "", ssShift);
    SendToolkitKey(f.inner, kToolkitKeyTab, "\t", ssShift);
    SendToolkitKey(f.inner, kToolkitKeyTab, "\t", ssCtrl);  // not a navigation key: left alone
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"child inner fwd", "child inner back", "child inner back"}));
    EXPECT_EQ(f.Active(), "inner");

    // Declined, and after release, Tab goes the usual way.
    f.view.takeChildTab = false;
    f.view.log.clear();
    SendToolkitKey(f.inner, kToolkitKeyTab, "\t");
    Application().ProcessMessages();
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"child inner fwd"}));
    EXPECT_NE(f.Active(), "inner");

    f.view.takeChildTab = true;
    f.view.ReleaseTabOf(f.inner);
    f.inner.SetFocus();
    Application().ProcessMessages();
    f.view.log.clear();
    SendToolkitKey(f.inner, kToolkitKeyTab, "\t");
    EXPECT_TRUE(f.view.log.empty());
    f.Hide();
}

TEST(TabOrder, InsertedControlMayOutliveTheCatch) {
    TForm f;
    auto view = std::make_unique<TabView>(&f);
    TEdit outside(&f);
    view->CatchTabOf(outside);
    view.reset();  // the catcher goes with the view
    SendToolkitKey(outside, kToolkitKeyTab, "\t");  // must not reach the freed view (ASan)
    SUCCEED();
}
