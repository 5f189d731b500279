// Cursors, hints, pointer and key state and context menus, driven through
// the toolkit's own events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UiTestHooks.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiTesting.h"

using namespace platform;

// Each row is checked twice: CursorInfo must map the number to the shape, and a real control must
// show that shape once it is given the number. An unregistered number is still kept by Cursor() as
// it was set; only the shape falls back to the default.
TEST(CursorTable, NumbersMapToShapes) {
    struct Case {
        TCursor cursor;
        TCursorShape shape;
    };
    const Case cases[] = {
        {crDefault, TCursorShape::csDefault},     {crArrow, TCursorShape::csArrow},
        {crCross, TCursorShape::csCross},         {crIBeam, TCursorShape::csIBeam},
        {crHandPoint, TCursorShape::csPointingHand}, {crJump, TCursorShape::csPointingHand},
        {crLineSelect, TCursorShape::csBitmap},
        {crSizeNESW, TCursorShape::csSizeNESW},   {crSizeNS, TCursorShape::csSizeNS},
        {crSizeNWSE, TCursorShape::csSizeNWSE},   {crSizeWE, TCursorShape::csSizeWE},
        {crHSplit, TCursorShape::csHSplit},       {crVSplit, TCursorShape::csVSplit},
        {-1234, TCursorShape::csDefault},  // never registered: the default pointer
        {777, TCursorShape::csDefault},
    };
    TForm form;
    TCustomControl view(&form);
    for (const Case& c : cases) {
        // Puts the cursor number into any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.cursor);
        EXPECT_EQ(CursorInfo(c.cursor).shape, c.shape);
        view.SetCursor(c.cursor);
        EXPECT_EQ(view.Cursor(), c.cursor);
        EXPECT_EQ(ShownCursorShape(view), c.shape);  // what the widget shows
    }
}

TEST(CursorTable, LineSelectIsAnArrowPointingRight) {
    const TCursorInfo info = CursorInfo(crLineSelect);
    ASSERT_EQ(info.shape, TCursorShape::csBitmap);
    const TBitmap& img = info.image;
    ASSERT_GT(img.Width(), 0);
    // A pixel holds its alpha in the top byte, so the shift by 24 leaves just the alpha; any value
    // but zero counts as opaque.
    auto opaque = [&](int x, int y) { return (img.ScanLine(y)[x] >> 24) != 0; };
    // The hot spot is the tip: opaque, at the top, and nothing lies right of it.
    EXPECT_TRUE(opaque(info.hotX, info.hotY));
    EXPECT_EQ(info.hotY, 0);
    // Both bounds start past the opposite edge, so the first opaque pixel sets them both. With no
    // opaque pixel rightmost would stay at -1.
    int leftmost = img.Width(), rightmost = -1;
    for (int y = 0; y < img.Height(); ++y) {
        for (int x = 0; x < img.Width(); ++x) {
            if (!opaque(x, y)) continue;
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
        }
    }
    EXPECT_EQ(rightmost, info.hotX);
    EXPECT_LT(leftmost, info.hotX - 5);  // the body trails off to the left
    // Drawn once: every query answers the same picture.
    const TCursorInfo again = CursorInfo(crLineSelect);
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) ASSERT_EQ(again.image.ScanLine(y)[x], img.ScanLine(y)[x]);
}

TEST(CursorTable, RegisteredBitmapReplacesAndReachesShownControls) {
    TForm form;
    TCustomControl view(&form);
    constexpr TCursor kRowSelect = 1104;
    // The control takes the number before a picture exists for it. SetCursor is not called again
    // after RegisterCursor, so the later csBitmap check shows that registering updates a control
    // that already uses the number.
    view.SetCursor(kRowSelect);
    EXPECT_EQ(ShownCursorShape(view), TCursorShape::csDefault);  // unknown yet

    TBitmap pic(8, 6);  // pf24bit, white
    pic.Canvas().Brush().Color = clRed;
    // The left four columns turn red and the right four stay white, so of the pixels sampled below
    // x = 1 is in the red half and x = 6 in the white one.
    pic.Canvas().FillRect(TRect(0, 0, 4, 6));
    pic.Transparent = true;
    pic.SetTransparentColor(clWhite);
    RegisterCursor(kRowSelect, pic, 2, 40);  // a hot spot outside is pulled inside

    TCursorInfo info = CursorInfo(kRowSelect);
    EXPECT_EQ(info.shape, TCursorShape::csBitmap);
    EXPECT_EQ(info.hotX, 2);
    // The picture is 6 rows high, so the requested 40 becomes the last row, 5; the requested x of
    // 2 already lies within the 8 columns and stays.
    EXPECT_EQ(info.hotY, 5);
    ASSERT_EQ(info.image.Width(), 8);
    EXPECT_EQ(info.image.ScanLine(1)[1] >> 24, 0xFFu);  // red stays
    EXPECT_EQ(info.image.ScanLine(1)[6] >> 24, 0u);     // the transparent colour is left out
    EXPECT_EQ(ShownCursorShape(view), TCursorShape::csBitmap);

    view.SetCursor(crDefault);
    EXPECT_EQ(ShownCursorShape(view), TCursorShape::csDefault);
}

TEST(Hints, ShownAtThePointerAndHiddenByEmptyText) {
    TForm form;
    form.SetBounds(0, 0, 200, 150);
    TCustomControl view(&form);
    view.SetBounds(0, 0, 200, 150);
    form.Show();
    SendToolkitMouse(view, TToolkitMouse::Move, TMouseButton::mbLeft, 30, 40);
    view.ActivateHint("Nota del reactivo");
    EXPECT_EQ(ShownHintText(), "Nota del reactivo");
    // A second text replaces the first without hiding the hint in between.
    view.ActivateHint("Otra");
    EXPECT_EQ(ShownHintText(), "Otra");
    view.ActivateHint("");
    // Events are processed before the hidden hint is read; the two text changes above are read
    // straight away.
    Application().ProcessMessages();
    EXPECT_EQ(ShownHintText(), "");
    form.Hide();
}

TEST(PointerState, LastPositionSeenByTheControl) {
    TForm form;
    form.SetBounds(0, 0, 200, 150);
    TCustomControl view(&form);
    view.SetBounds(10, 10, 100, 100);
    // A marker value: before the first mouse event LastMousePos returns false and must leave the
    // caller's point untouched.
    TPoint p(-7, -7);
    EXPECT_FALSE(view.LastMousePos(p));
    EXPECT_EQ(p, TPoint(-7, -7));

    struct Step {
        TToolkitMouse kind;
        int x, y;
    };
    // The view is 100 by 100, so the move to (150, -20) shows that a drag reports positions beyond
    // the edges, negative ones included, without clamping them.
    const Step steps[] = {{TToolkitMouse::Press, 5, 6}, {TToolkitMouse::Move, 150, -20},  // dragged outside
                          {TToolkitMouse::Release, 40, 50}, {TToolkitMouse::DblClick, 1, 2}};
    for (const Step& s : steps) {
        SendToolkitMouse(view, s.kind, TMouseButton::mbLeft, s.x, s.y);
        ASSERT_TRUE(view.LastMousePos(p));
        EXPECT_EQ(p, TPoint(s.x, s.y));
    }
    SendToolkitMouse(view, TToolkitMouse::Release, TMouseButton::mbLeft, 1, 2);
    // The wheel turns at a place no earlier event used, so (60, 70) can only have come from the
    // wheel event itself.
    SendToolkitWheel(view, -120, 60, 70);
    ASSERT_TRUE(view.LastMousePos(p));
    EXPECT_EQ(p, TPoint(60, 70));

    // Screen and client coordinates convert both ways.
    const TPoint s = view.ClientToScreen(TPoint(3, 4));
    EXPECT_EQ(view.ScreenToClient(s), TPoint(3, 4));
    // The view sits at (10, 10) in the form, so its client point (3, 4) is the form's (13, 14).
    EXPECT_EQ(form.ScreenToClient(s), TPoint(13, 14));
}

TEST(PointerState, ButtonsFollowPressAndRelease) {
    TForm form;
    TCustomControl view(&form);
    // The input state is not tied to a control, so it is cleared first to give the checks a known
    // start.
    SetSimulatedInputState(0);
    EXPECT_EQ(InputState() & ssLeft, 0u);
    SendToolkitMouse(view, TToolkitMouse::Press, TMouseButton::mbLeft, 1, 1);
    EXPECT_NE(InputState() & ssLeft, 0u);
    SendToolkitMouse(view, TToolkitMouse::Press, TMouseButton::mbRight, 1, 1);
    SendToolkitMouse(view, TToolkitMouse::Release, TMouseButton::mbLeft, 1, 1);
    // Left is released while right is still held: a release clears its own button only.
    EXPECT_EQ(InputState() & (ssLeft | ssRight), ssRight);
    SendToolkitMouse(view, TToolkitMouse::Release, TMouseButton::mbRight, 1, 1);
    EXPECT_EQ(InputState() & (ssLeft | ssRight), 0u);

    SetSimulatedInputState(ssShift | ssCtrl);
    // ssAlt is in the mask so that the check also proves Alt is not reported.
    EXPECT_EQ(InputState() & (ssShift | ssCtrl | ssAlt), ssShift | ssCtrl);
    // Leaves no simulated keys held for the tests that follow.
    SetSimulatedInputState(0);
}

namespace {

// A control that opens its menu itself and refuses the toolkit's request
// unless it came from the keyboard.
class OwnMenuView : public TCustomControl {
public:
    explicit OwnMenuView(TWinControl* parent) : TCustomControl(parent) {}
    int requests = 0;
    bool ContextMenuRequest(int x, int y, bool byKeyboard) override {
        ++requests;
        // The count goes up even for a refused request. A mouse request returns false before the
        // base class is reached, so the assigned menu does not open; a keyboard request is passed
        // on.
        return byKeyboard && TCustomControl::ContextMenuRequest(x, y, byKeyboard);
    }
};

}  // namespace

TEST(ContextMenus, MouseAndKeyboardRequestsOpenThePopupForTheControl) {
    uitest::HookScope hooks;
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    TPopupMenu menu;
    menu.Items().Add("Imprimir");
    TCustomControl view(&form);
    view.SetBounds(20, 30, 100, 80);
    TCustomControl plain(&form);  // no menu: nothing opens
    view.SetPopupMenu(&menu);

    SendToolkitContextMenu(view, false, 10, 15);
    const TPoint at = view.ClientToScreen(TPoint(10, 15));
    // The hook records each popup with its menu, control and position, so the test follows the
    // count. ASSERT stops here if none was recorded, before the entry is indexed.
    ASSERT_EQ(hooks.ui.popups.size(), 1u);
    EXPECT_EQ(hooks.ui.popups[0].menu, &menu);
    EXPECT_EQ(hooks.ui.popups[0].component, &view);
    EXPECT_EQ(TPoint(hooks.ui.popups[0].x, hooks.ui.popups[0].y), at);

    // The menu key has no position: the menu opens at the control's corner.
    SendToolkitContextMenu(view, true);
    ASSERT_EQ(hooks.ui.popups.size(), 2u);
    EXPECT_EQ(TPoint(hooks.ui.popups[1].x, hooks.ui.popups[1].y), view.ClientToScreen(TPoint(0, 0)));

    // Opened directly, the menu serves a control it was never assigned to; the keyboard position
    // again means that control's own corner.
    menu.PopupFor(&plain, kKeyboardPopupPos, kKeyboardPopupPos);
    ASSERT_EQ(hooks.ui.popups.size(), 3u);
    EXPECT_EQ(hooks.ui.popups[2].component, &plain);
    EXPECT_EQ(TPoint(hooks.ui.popups[2].x, hooks.ui.popups[2].y), plain.ClientToScreen(TPoint(0, 0)));

    SendToolkitContextMenu(plain, false, 5, 5);
    EXPECT_EQ(hooks.ui.popups.size(), 3u);

    OwnMenuView own(&form);
    // The control does have a menu, so the unchanged count after the mouse request comes from its
    // refusal.
    own.SetPopupMenu(&menu);
    SendToolkitContextMenu(own, false, 5, 5);
    EXPECT_EQ(hooks.ui.popups.size(), 3u);
    SendToolkitContextMenu(own, true);
    EXPECT_EQ(hooks.ui.popups.size(), 4u);
    EXPECT_EQ(own.requests, 2);
}
