// The item resizer over a picture of an editor's document laid out in an
// offscreen view: handles and their cursors, the drag and its constraints,
// the frame and the handles on the painted view, the draw item read again
// after a reformat, the coordinate limit, and the undoable size change.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "EditDocs.h"
#include "platform/ui/DocControls.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/edit/DVResize.h"

namespace {

using namespace richtext;
using platform::TRect;

// Comparing rectangles as text makes a failed EXPECT_EQ print the four edges of both sides, for
// example (0,0,90,60) against (0,0,60,60).
std::string ShowRect(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")";
}

// "ab" and a picture (item 1) of the given size and border spacing.
struct PictureDoc : edittest::EditDoc {
    TDVGraphicItemInfo* pic;
    // The spacing has to be set before Format, because the layout adds it on both sides of the
    // picture: 60 by 40 with spacing 5 gives a draw item 70 wide.
    explicit PictureDoc(int w = 60, int h = 40, int spacing = 0, int viewWidth = 400) : EditDoc(viewWidth) {
        Text("ab");
        pic = static_cast<TDVGraphicItemInfo*>(Picture(w, h));
        pic->Spacing = spacing;
        Format();
    }
    // Finds the picture by its pointer on each call, so the answer stays right after items are
    // inserted before it. The returned pointer belongs to the present layout and must be fetched
    // again after a format.
    const TDVDrawLineInfo* PicDrawItem() { return D().DrawLines.Items(D().FindFirstDrawItemOfItem(D().IndexOfItem(pic))); }
    // The item number is worked out from the picture's pointer at the time of the call. The caller
    // owns the resizer until it moves it into the document's ItemResizer.
    std::unique_ptr<TDVItemResizer> Resizer() {
        auto r = TDVItemResizer::CreateForItem(D(), D().IndexOfItem(pic));
        EXPECT_NE(r, nullptr);
        return r;
    }
    // The view painted into a bitmap of its client size.
    std::unique_ptr<platform::TBitmap> Grab() {
        // Two grabs can be compared pixel by pixel as long as the view keeps its client size
        // between them.
        auto bmp = std::make_unique<platform::TBitmap>(view->ClientWidth(), view->ClientHeight());
        view->PaintTo(bmp->Canvas());
        return bmp;
    }
};

// Reads row by row, so pixel (x, y) lands at index y * Width + x. FrameDrawnTwiceLeavesTheGrab
// counts on this order when it looks up a single pixel.
std::vector<platform::TColor> GrabPixels(platform::TBitmap& bmp) {
    std::vector<platform::TColor> v;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) v.push_back(bmp.Canvas().Pixels(x, y));
    return v;
}

// Sets the program-wide proportional corner setting for one case.
struct CornerSetting {
    // This initializer runs before the constructor's body, so it holds the value from before the
    // change. The destructor puts that value back even when a failed ASSERT leaves the test early.
    bool old = TDVItemResizer::ProportionalCornerResize;
    explicit CornerSetting(bool on) { TDVItemResizer::ProportionalCornerResize = on; }
    ~CornerSetting() { TDVItemResizer::ProportionalCornerResize = old; }
};

TEST(ItemResizer, MadeOnlyForALaidOutResizableItem) {
    PictureDoc doc;
    EXPECT_EQ(TDVItemResizer::CreateForItem(doc.D(), 0), nullptr) << "a text item";
    // The document has items 0 and 1, so 2 is the first number past the end.
    EXPECT_EQ(TDVItemResizer::CreateForItem(doc.D(), 2), nullptr) << "past the items";
    auto r = doc.Resizer();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ItemNo, 1);
    EXPECT_EQ(r->Width, 60);
    EXPECT_EQ(r->Height, 40);
    EXPECT_EQ(r->HandlesPosition, 0);
    EXPECT_FALSE(r->Dragging);
    doc.pic->Resizable = false;
    EXPECT_EQ(TDVItemResizer::CreateForItem(doc.D(), 1), nullptr) << "not resizable";
    // Made resizable again so that the refusal below can come from the paragraph alone.
    doc.pic->Resizable = true;
    doc.style.ParaStyles().Items(1).Options |= dvpaoReadOnly;
    // Both items share one paragraph, so both get the read-only style. No format follows: the
    // refusal must come from the style the item names now, not from the layout.
    doc.pic->ParaNo = 1;
    doc.D().GetItem(0)->ParaNo = 1;
    EXPECT_EQ(TDVItemResizer::CreateForItem(doc.D(), 1), nullptr) << "a read-only paragraph";
}

// Which handle a point hits, by the handles' position setting and the
// item's size; points are relative to the item's top-left corner.
TEST(ItemResizer, HandleHitTest) {
    struct Case {
        const char* name;
        int w, h;
        uint8_t position;
        int x, y;
        int handle;  // -1: none
    };
    // Handles 0 to 3 are the corners clockwise from the top left, 4 to 7 the middles of the top,
    // right, bottom and left sides. Position 0 puts the centres 3 pixels inside, 1 puts them 3
    // outside and 2 on the edge; a point hits up to 3 pixels off both ways. So with a centre at
    // (3,3), (6,6) hits and (7,3) misses. In the 10 wide case the point (7,3) is the inside place
    // of the top right handle, 10 - 3, and must miss. At 6 by 6 the point (0,0) is within reach of
    // handles 0, 4 and 7, and the lowest number is the answer.
    const Case cases[] = {
        {"inside: top left 3 in", 60, 40, 0, 3, 3, 0},
        {"inside: 3 off both ways still hits", 60, 40, 0, 6, 6, 0},
        {"inside: 4 off misses", 60, 40, 0, 7, 3, -1},
        {"inside: 4 off vertically misses", 60, 40, 0, 3, -1, -1},
        {"inside: top right", 60, 40, 0, 57, 3, 1},
        {"inside: bottom right", 60, 40, 0, 57, 37, 2},
        {"inside: bottom left", 60, 40, 0, 3, 37, 3},
        {"inside: top middle", 60, 40, 0, 30, 3, 4},
        {"inside: right middle", 60, 40, 0, 57, 20, 5},
        {"inside: bottom middle", 60, 40, 0, 30, 37, 6},
        {"inside: left middle", 60, 40, 0, 3, 20, 7},
        {"inside: the middle of the item", 60, 40, 0, 30, 20, -1},
        {"outside: top left", 60, 40, 1, -3, -3, 0},
        {"outside: the inside place misses", 60, 40, 1, 4, 4, -1},
        {"outside: bottom right", 60, 40, 1, 63, 43, 2},
        {"on the edge: top left", 60, 40, 2, 0, 0, 0},
        {"on the edge: right middle", 60, 40, 2, 60, 20, 5},
        {"odd sizes halve down", 61, 41, 2, 30, 20, -1},
        {"odd sizes: the middles", 61, 41, 2, 30, 0, 4},
        {"10 wide: outside although set inside", 10, 40, 0, -3, -3, 0},
        {"10 wide: the inside place misses", 10, 40, 0, 3 + 4, 3, -1},
        {"10 high: outside", 60, 10, 0, 63, 13, 2},
        {"12 wide: inside as set", 12, 40, 0, 3, 3, 0},
        {"first handle wins where three meet", 6, 6, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureDoc doc(c.w, c.h);
        auto r = doc.Resizer();
        r->HandlesPosition = c.position;
        const TDVDrawLineInfo* di = doc.PicDrawItem();
        // Scrolled by (5, 7): the item lies 5 and 7 pixels up and left.
        int handle = -1;
        // The scroll offset is passed apart from the point, so the point has to be given as seen
        // on the scrolled view, with 5 and 7 already taken off.
        const bool hit = r->GetHandleAt(di->Left - 5 + c.x, di->Top - 7 + c.y, handle, 5, 7);
        // On a miss just the return value counts; what GetHandleAt leaves in handle is not looked
        // at.
        EXPECT_EQ(hit ? handle : -1, c.handle);
    }
}

TEST(ItemResizer, CursorsOfTheHandles) {
    using namespace platform;
    // Opposite handles share a cursor: corners 0 and 2 lie on one diagonal, 1 and 3 on the other,
    // 4 and 6 move up and down, 5 and 7 sideways.
    const TCursor expected[8] = {crSizeNWSE, crSizeNESW, crSizeNWSE, crSizeNESW, crSizeNS, crSizeWE, crSizeNS, crSizeWE};
    for (int h = 0; h < 8; ++h) EXPECT_EQ(TDVItemResizer::GetCursor(h), expected[h]) << h;
    // The numbers on either side of the range 0 to 7 must give the default cursor rather than read
    // past a table.
    EXPECT_EQ(TDVItemResizer::GetCursor(8), crDefault);
    EXPECT_EQ(TDVItemResizer::GetCursor(-1), crDefault);
}

// A drag of one handle from its centre (the item at the layout's place, no
// scroll) by (dx, dy), with the keys held: the frame it leaves.
TEST(ItemResizer, DragConstraints) {
    struct Case {
        const char* name;
        int w, h, spacing;
        int handle;
        int dx, dy;
        platform::TShiftState shift;
        bool proportionalCorners;
        TRect frame;
    };
    using platform::ssCtrl;
    using platform::ssShift;
    // The frame is relative to the item's top-left corner, so edges moved left or up turn
    // negative. An edge dragged past its opposite stops 2 pixels before it: 60 - 100 becomes 2,
    // and a left edge at 100 becomes 58. In proportional drags the larger factor wins: (30,5)
    // gives 90/60 = 1.5 against 45/40, so the height becomes 60. With Ctrl the opposite edge
    // mirrors the move: 10 down makes the height 60, and the width 90 spreads around the centre
    // 30, from -15 to 75. The ratio is the picture's own: 40:20 turns height 40 into width 80,
    // while the spaced 50:30 would give 67. Height 35 at 3:2 gives 52.5, rounded to 52, and height
    // 37 gives 55.5, rounded to 56.
    const Case cases[] = {
        {"right edge past the left edge: 2 wide", 60, 40, 0, 5, -100, 0, 0, true, TRect(0, 0, 2, 40)},
        {"right edge onto the left edge + 1: 2 wide", 60, 40, 0, 5, -59, 0, 0, true, TRect(0, 0, 2, 40)},
        {"left edge past the right edge", 60, 40, 0, 7, 100, 0, 0, true, TRect(58, 0, 60, 40)},
        {"bottom past the top: 2 high", 60, 40, 0, 6, 0, -80, 0, true, TRect(0, 0, 60, 2)},
        {"top past the bottom", 60, 40, 0, 4, 0, 80, 0, true, TRect(0, 38, 60, 40)},
        {"corner 1.5 times as high: 1.5 times as wide", 60, 40, 0, 2, 0, 20, 0, true, TRect(0, 0, 90, 60)},
        {"corner: the wider way wins", 60, 40, 0, 2, 30, 5, 0, true, TRect(0, 0, 90, 60)},
        {"corner without the setting: free", 60, 40, 0, 2, 0, 20, 0, false, TRect(0, 0, 60, 60)},
        {"corner, Shift without the setting", 60, 40, 0, 2, 0, 20, ssShift, false, TRect(0, 0, 90, 60)},
        {"side: free", 60, 40, 0, 6, 0, 20, 0, true, TRect(0, 0, 60, 60)},
        {"side with Shift: proportional", 60, 40, 0, 6, 0, 20, ssShift, true, TRect(0, 0, 90, 60)},
        {"top left corner: the left edge follows", 60, 40, 0, 0, 0, -20, 0, true, TRect(-30, -20, 60, 40)},
        {"bottom left wider: the bottom follows", 60, 40, 0, 3, -30, 0, 0, true, TRect(-30, 0, 60, 60)},
        {"top right wider: the top follows", 60, 40, 0, 1, 30, 0, 0, true, TRect(0, -20, 90, 40)},
        {"Ctrl: left 10 in, right 10 in", 60, 40, 0, 7, 10, 0, ssCtrl, true, TRect(10, 0, 50, 40)},
        {"Ctrl: bottom 10 out, top 10 out", 60, 40, 0, 6, 0, 10, ssCtrl, true, TRect(0, -10, 60, 50)},
        {"Ctrl on a corner: mirrored and proportional", 60, 40, 0, 2, 0, 10, ssCtrl, true, TRect(-15, -10, 75, 50)},
        {"spacing left out of the proportions", 40, 20, 5, 2, 0, 10, 0, true, TRect(0, 0, 80, 40)},
        {"ties round to even", 48, 32, 0, 2, 0, 3, 0, true, TRect(0, 0, 52, 35)},
        {"ties round to even, upwards", 48, 32, 0, 2, 0, 5, 0, true, TRect(0, 0, 56, 37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be in place before the drag starts and lasts until the end of this turn of the
        // loop, so one case cannot change the next.
        CornerSetting setting(c.proportionalCorners);
        PictureDoc doc(c.w, c.h, c.spacing);
        auto r = doc.Resizer();
        r->HandlesPosition = 2;  // centres on the edges
        const TDVDrawLineInfo* di = doc.PicDrawItem();
        // Taken from the draw item and not from the case, because the handles sit on the size with
        // spacing: 40 by 20 with spacing 5 is 50 by 30 here.
        const int w = di->Width, h = di->Height;
        const int cx[8] = {0, w, w, 0, w / 2, w, w / 2, 0}, cy[8] = {0, 0, h, h, 0, h / 2, h, h / 2};
        const int x = di->Left + cx[c.handle], y = di->Top + cy[c.handle];
        // Pressing one pixel right of and one above the centre shows that the resizer remembers
        // where the handle was gripped. Without DeltaX and DeltaY the edge would jump by that
        // pixel on the first move.
        ASSERT_TRUE(r->MouseDown(x + 1, y - 1, 0, 0));
        EXPECT_TRUE(r->Dragging);
        EXPECT_EQ(r->Handle, c.handle);
        EXPECT_EQ(r->DeltaX, 1);
        EXPECT_EQ(r->DeltaY, -1);
        EXPECT_EQ(ShowRect(r->Frame), ShowRect(TRect(0, 0, w, h)));
        // Carries the same grip offset as the press, so the edge travels by exactly dx and dy.
        r->MouseMove(c.shift, x + 1 + c.dx, y - 1 + c.dy, 0, 0);
        EXPECT_EQ(ShowRect(r->Frame), ShowRect(c.frame));
        r->MouseUp();
        EXPECT_FALSE(r->Dragging);
        // The size is taken over from the frame on MouseUp; with a left edge at -30 and a right
        // one at 60 the width is 90.
        EXPECT_EQ(r->Width, c.frame.Right - c.frame.Left);
        EXPECT_EQ(r->Height, c.frame.Bottom - c.frame.Top);
    }
}

TEST(ItemResizer, MouseDownAwayFromTheHandlesChangesNothing) {
    PictureDoc doc;
    auto r = doc.Resizer();
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    // A marker value: a press that hit a handle would overwrite it, so finding 77 afterwards shows
    // that the miss wrote nothing.
    r->DeltaX = 77;
    EXPECT_FALSE(r->MouseDown(di->Left + 30, di->Top + 20, 0, 0));
    EXPECT_FALSE(r->Dragging);
    EXPECT_EQ(r->DeltaX, 77);
    r->MouseMove(0, di->Left + 200, di->Top + 200, 0, 0);  // not dragging: ignored
    // Still the empty rectangle the resizer started with, since no press has set a frame.
    EXPECT_EQ(ShowRect(r->Frame), ShowRect(TRect()));
}

TEST(ItemResizer, CancelKeepsTheSize) {
    PictureDoc doc;
    auto r = doc.Resizer();
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    const int x = di->Left + 57, y = di->Top + 37;  // handle 2, inside
    ASSERT_TRUE(r->MouseDown(x, y, 0, 0));
    // The moves of 30 and 20 keep the picture's 3:2 shape, so the frame is 90 by 60 whether
    // proportional corners are set or not.
    r->MouseMove(0, x + 30, y + 20, 0, 0);
    r->Cancel();
    EXPECT_FALSE(r->Dragging);
    EXPECT_TRUE(r->Cancelled);
    // The button is still down after a cancel, so its release arrives later. It must leave the
    // size alone and clear Cancelled, or the next drag would start as a cancelled one.
    r->MouseUp();
    EXPECT_EQ(r->Width, 60);
    EXPECT_EQ(r->Height, 40);
    EXPECT_FALSE(r->Cancelled);
    // The next drag takes its size again.
    ASSERT_TRUE(r->MouseDown(x, y, 0, 0));
    EXPECT_FALSE(r->Cancelled);
    r->MouseMove(0, x + 30, y + 20, 0, 0);
    r->MouseUp();
    EXPECT_EQ(r->Width, 90);
    EXPECT_EQ(r->Height, 60);
}

// The handles on the painted view: black squares over the white page with
// the handles outside; nothing once the resizer is gone.
TEST(ItemResizer, HandlesOnThePaintedView) {
    PictureDoc doc;
    auto before = doc.Grab();
    // The document owns the resizer from here on and paints its handles with the page.
    doc.D().ItemResizer = doc.Resizer();
    doc.D().ItemResizer->HandlesPosition = 1;
    auto with = doc.Grab();
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    const int l = di->Left - doc.D().GetHorzScrollOffset(), t = di->Top - doc.D().GetVertScrollOffset();
    // The centres lie 3 pixels outside a 60 by 40 item: left at -3, right at 63, bottom at 43,
    // with the middles at 30 and 20.
    const int cx[8] = {-3, 63, 63, -3, 30, 63, 30, -3}, cy[8] = {-3, -3, 43, 43, -3, 20, 43, 20};
    for (int h = 0; h < 8; ++h) {
        SCOPED_TRACE(h);
        const int x = l + cx[h], y = t + cy[h];
        // A painted handle is 6 pixels wide and high, from 3 before its centre to 2 after it,
        // slightly less than the reach of the hit test.
        for (int dy = -3; dy <= 2; ++dy)
            for (int dx = -3; dx <= 2; ++dx) {
                // Black is expected just where the page was white before; a pixel that already had
                // another colour, as text beside the picture may give, is not judged.
                if (before->Canvas().Pixels(x + dx, y + dy) != platform::clWhite) continue;
                EXPECT_EQ(with->Canvas().Pixels(x + dx, y + dy), platform::clBlack) << dx << ',' << dy;
            }
        EXPECT_EQ(with->Canvas().Pixels(x + 4, y - 4), before->Canvas().Pixels(x + 4, y - 4));
    }
    // Destroying the resizer must be enough: the next paint has to match the grab made before it
    // existed.
    doc.D().ItemResizer.reset();
    EXPECT_EQ(GrabPixels(*doc.Grab()), GrabPixels(*before));
}

// The dotted frame lies on the frame's outline only, moved to the item's
// place on the canvas; drawing it again restores every pixel.
TEST(ItemResizer, FrameDrawnTwiceLeavesTheGrab) {
    PictureDoc doc;
    auto r = doc.Resizer();
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    const int x = di->Left + 57, y = di->Top + 37;
    ASSERT_TRUE(r->MouseDown(x, y, 0, 0));
    r->MouseMove(0, x + 30, y + 20, 0, 0);
    ASSERT_EQ(ShowRect(r->Frame), ShowRect(TRect(0, 0, 90, 60)));
    auto grab = doc.Grab();
    // Copied before the frame is drawn, because DrawFrame changes the grab in place.
    const std::vector<platform::TColor> clean = GrabPixels(*grab);
    const int xs = doc.D().GetHorzScrollOffset(), ys = doc.D().GetVertScrollOffset();
    r->DrawFrame(grab->Canvas(), xs, ys);
    const int l = di->Left - xs, t = di->Top - ys;
    int changed = 0, off = 0;
    for (int py = 0; py < grab->Height(); ++py)
        for (int px = 0; px < grab->Width(); ++px) {
            if (grab->Canvas().Pixels(px, py) == clean[static_cast<size_t>(py * grab->Width() + px)]) continue;
            ++changed;
            // The frame's right and bottom edges are exclusive: 90 by 60 from (l, t) has its last
            // column at l + 89 and its last row at t + 59.
            const bool onOutline = ((px == l || px == l + 89) && py >= t && py <= t + 59) ||
                                   ((py == t || py == t + 59) && px >= l && px <= l + 89);
            if (!onOutline) ++off;
        }
    EXPECT_GT(changed, 100) << "a dotted outline of 90 x 60";
    EXPECT_LT(changed, 2 * (90 + 60)) << "dotted, not solid";
    EXPECT_EQ(off, 0);
    r->DrawFrame(grab->Canvas(), xs, ys);
    EXPECT_EQ(GrabPixels(*grab), clean);
    // The pen has to be back in copy mode, or whatever is drawn next on this canvas would still
    // combine with the pixels beneath it.
    EXPECT_EQ(grab->Canvas().Pen().Mode, platform::TPenMode::pmCopy);
}

// The frame as the document's overlay: each paint draws it while shown.
TEST(ItemResizer, FrameAsTheOverlay) {
    PictureDoc doc;
    doc.D().ItemResizer = doc.Resizer();
    // A reference into the document's resizer, valid until the reset at the end of the test.
    TDVItemResizer& r = *doc.D().ItemResizer;
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    const int x = di->Left + 57, y = di->Top + 37;
    ASSERT_TRUE(r.MouseDown(x, y, 0, 0));
    r.MouseMove(0, x + 30, y + 20, 0, 0);
    // Grabbed in the middle of the drag but before ShowFrame, so it differs from the next grab by
    // the frame alone.
    auto plain = doc.Grab();
    r.ShowFrame();
    EXPECT_TRUE(r.FrameShown());
    auto shown = doc.Grab();
    r.DrawFrame(plain->Canvas(), doc.D().GetHorzScrollOffset(), doc.D().GetVertScrollOffset());
    EXPECT_EQ(GrabPixels(*shown), GrabPixels(*plain)) << "the paint's frame lies where DrawFrame puts it";
    r.HideFrame();
    EXPECT_FALSE(r.FrameShown());
    // The second draw cancels the one above, which makes plain a picture without the frame again,
    // fit to compare with a paint after HideFrame.
    r.DrawFrame(plain->Canvas(), doc.D().GetHorzScrollOffset(), doc.D().GetVertScrollOffset());
    EXPECT_EQ(GrabPixels(*doc.Grab()), GrabPixels(*plain));
    // Shown once more so that the reset below has an overlay to remove.
    r.ShowFrame();
    doc.D().ItemResizer.reset();  // takes its overlay with it
    EXPECT_FALSE(doc.D().XorDrawingShown());
}

// The layout is made again between two moves of a drag: the resizer reads
// the new draw item (the old one is freed; under ASan a read of it fails).
TEST(ItemResizer, ReformatBetweenMovesReadsTheNewDrawItem) {
    PictureDoc doc;
    auto r = doc.Resizer();
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    // The left edge is kept as a number, because the draw item it came from does not outlive the
    // next format.
    const int x = di->Left + 57, y = di->Top + 37, oldLeft = di->Left;
    di = nullptr;  // freed by the next format
    ASSERT_TRUE(r->MouseDown(x, y, 0, 0));
    r->MouseMove(0, x + 30, y + 20, 0, 0);
    EXPECT_EQ(ShowRect(r->Frame), ShowRect(TRect(0, 0, 90, 60)));

    // The same layout made again: every draw item freed and new.
    doc.Format();
    r->MouseMove(0, x + 60, y + 40, 0, 0);
    EXPECT_EQ(ShowRect(r->Frame), ShowRect(TRect(0, 0, 120, 80)));

    // Text before the picture: the item and its draw item have new numbers
    // and the picture moved right.
    auto text = std::make_unique<TDVTextItemInfo>(&doc.D());
    text->StyleNo = 0;
    text->ItemOptions = dvioSameAsPrev;
    // Inserting at 1 turns the picture from item 1 into item 2, while the resizer still holds the
    // old number until its next call.
    doc.D().InsertItemAt(1, "0123456789", std::move(text));
    doc.Format();
    const TDVDrawLineInfo* moved = doc.PicDrawItem();
    ASSERT_GT(moved->Left, oldLeft);
    // The picture has moved right, so the pointer is worked out from its new place: the grip at 57
    // and 37 plus 30 and 20 gives 90 by 60 again.
    r->MouseMove(0, moved->Left + 57 + 30, moved->Top + 37 + 20, 0, 0);
    EXPECT_EQ(r->ItemNo, 2);
    EXPECT_EQ(r->DrawItemNo, doc.D().FindFirstDrawItemOfItem(2));
    EXPECT_EQ(ShowRect(r->Frame), ShowRect(TRect(0, 0, 90, 60)));
    r->MouseUp();
    EXPECT_EQ(r->Width, 90);

    // A narrower page: the picture goes below the text.
    doc.form.SetBounds(0, 0, 90, 300);
    doc.Format();
    int handle = -1;
    const TDVDrawLineInfo* below = doc.PicDrawItem();
    const int bx = below->Left + 3, by = below->Top + 3;
    EXPECT_TRUE(r->GetHandleAt(bx, by, handle, 0, 0));
    EXPECT_EQ(handle, 0);

    // The picture deleted: the resizer has nothing to draw or drag.
    ASSERT_TRUE(r->MouseDown(bx, by, 0, 0));
    doc.D().DeleteItems(2, 1);
    doc.Format();
    EXPECT_FALSE(r->IsValid());
    // With its item gone, the drag cannot go on: the move ends it as cancelled instead of leaving
    // it open.
    r->MouseMove(0, 10, 10, 0, 0);
    EXPECT_FALSE(r->Dragging);
    EXPECT_TRUE(r->Cancelled);
    EXPECT_FALSE(r->GetHandleAt(bx, by, handle, 0, 0));
    platform::TBitmap bmp(50, 50);
    r->DrawHandles(bmp.Canvas(), 0, 0);
    r->DrawFrame(bmp.Canvas(), 0, 0);
    EXPECT_FALSE(ApplyItemResize(doc.D(), *r));
}

// The layout is gone (cleared draw items): nothing is read.
TEST(ItemResizer, WithoutALayoutDoesNothing) {
    PictureDoc doc;
    auto r = doc.Resizer();
    const TDVDrawLineInfo* di = doc.PicDrawItem();
    // Worked out before the draw items are cleared, since di must not be read after that.
    const int x = di->Left + 3, y = di->Top + 3;
    doc.D().ClearDrawLines();
    int handle = -1;
    EXPECT_FALSE(r->GetHandleAt(x, y, handle, 0, 0));
    EXPECT_FALSE(r->MouseDown(x, y, 0, 0));
    doc.Format();
    // The same document formats to the same places, so the point that missed without a layout hits
    // again.
    EXPECT_TRUE(r->MouseDown(x, y, 0, 0));
}

// Points far outside and huge drags: the frame and the size stay within the
// layout's coordinate limit.
TEST(ItemResizer, HugeDragsStayWithinTheLimit) {
    struct Case {
        const char* name;
        int handle;
        int x, y;
        platform::TShiftState shift;
    };
    // The extreme values are there for the arithmetic: the picture stands right of the text, so
    // INT_MIN less its Left would already overflow an int, and proportions multiply such distances
    // further.
    const Case cases[] = {
        {"bottom right to the far corner", 2, INT_MAX, INT_MAX, 0},
        {"bottom right far right, proportional", 2, INT_MAX, 0, 0},
        {"bottom right far down, Ctrl", 2, 0, INT_MAX, platform::ssCtrl},
        {"top left to the far corner", 0, INT_MIN, INT_MIN, 0},
        {"left far out with Shift", 7, INT_MIN, 0, platform::ssShift},
        {"right far out with Shift and Ctrl", 5, INT_MAX, 0, platform::ssShift | platform::ssCtrl},
        {"top far down", 4, 0, INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureDoc doc;
        auto r = doc.Resizer();
        r->HandlesPosition = 2;
        const TDVDrawLineInfo* di = doc.PicDrawItem();
        const int cx[8] = {0, 60, 60, 0, 30, 60, 30, 0}, cy[8] = {0, 0, 40, 40, 0, 20, 40, 20};
        ASSERT_TRUE(r->MouseDown(di->Left + cx[c.handle], di->Top + cy[c.handle], 0, 0));
        r->MouseMove(c.shift, c.x, c.y, 0, 0);
        for (int v : {r->Frame.Left, r->Frame.Top, r->Frame.Right, r->Frame.Bottom}) {
            EXPECT_LE(v, kDVCoordLimit);
            EXPECT_GE(v, -kDVCoordLimit);
        }
        r->MouseUp();
        // Checked apart from the edges: two edges within the limit on opposite sides, as Ctrl can
        // make them, may still be up to twice the limit apart.
        EXPECT_LE(r->Width, kDVCoordLimit);
        EXPECT_LE(r->Height, kDVCoordLimit);
        EXPECT_GE(r->Width, 2);
        EXPECT_GE(r->Height, 2);
        ASSERT_TRUE(ApplyItemResize(doc.D(), *r));
        EXPECT_LE(doc.pic->ImageWidth, kDVCoordLimit);
        EXPECT_LE(doc.pic->ImageHeight, kDVCoordLimit);
        EXPECT_GE(doc.pic->ImageWidth, 1);
        EXPECT_GE(doc.pic->ImageHeight, 1);
        // Fetched after ApplyItemResize, which lays the document out again.
        const TDVDrawLineInfo* after = doc.PicDrawItem();
        EXPECT_LE(after->Width, kDVCoordLimit);
        EXPECT_LE(after->Height, kDVCoordLimit);
    }
}

// The size a drag ends with, applied: the spacing taken off, at least 1,
// one undo step that undo takes back; a control through Do_Resize.
TEST(ItemResizer, ApplyingTheSize) {
    PictureDoc doc(60, 40, 5);
    const std::string before = edittest::Dump(doc.D());
    // Selected beforehand so that the test can tell whether the resize keeps a selection.
    doc.D().SelectAll();
    // The size given includes the spacing on both sides: 110 - 2 * 5 = 100 and 60 - 2 * 5 = 50
    // reach the picture.
    ASSERT_TRUE(ApplyItemResize(doc.D(), 1, 110, 60));
    EXPECT_EQ(doc.pic->ImageWidth, 100);
    EXPECT_EQ(doc.pic->ImageHeight, 50);
    EXPECT_EQ(doc.PicDrawItem()->Width, 110);
    EXPECT_EQ(doc.PicDrawItem()->Height, 60);
    EXPECT_EQ(doc.Undo().Count(), 1);
    EXPECT_EQ(doc.Undo().Last()->UndoType, 13);
    // No undo group may stay open and the undo destination must be idle again, or later changes
    // would be recorded into the wrong place.
    EXPECT_EQ(doc.Undo().GroupModeCount, 0);
    EXPECT_EQ(doc.D().UndoDest, dvudNowhere);
    EXPECT_TRUE(doc.D().HasSelection()) << "the selection stays";
    EXPECT_FALSE(ApplyItemResize(doc.D(), 1, 110, 60)) << "the same size again";
    EXPECT_EQ(doc.Undo().Count(), 1);
    // 4 - 10 is negative, so the picture's size is raised to 1 instead.
    ASSERT_TRUE(ApplyItemResize(doc.D(), 1, 4, 4));
    EXPECT_EQ(doc.pic->ImageWidth, 1) << "smaller than the spacing";
    EXPECT_EQ(doc.pic->ImageHeight, 1);
    EXPECT_EQ(doc.Undo().Count(), 2);
    doc.Undo().Undo(doc.D());
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(edittest::Dump(doc.D()), before);
    // Undo restores the layout too, not just the stored size: 60 + 2 * 5 is 70.
    EXPECT_EQ(doc.PicDrawItem()->Width, 70);
    EXPECT_FALSE(ApplyItemResize(doc.D(), 0, 10, 10)) << "a text item";
    EXPECT_FALSE(ApplyItemResize(doc.D(), 7, 10, 10)) << "no item";

    TDVControlItemInfo* ctl = doc.EditBox(80, 22, 2);
    ctl->Resizable = true;
    ctl->Spacing = 2;
    doc.Format();
    auto r = TDVItemResizer::CreateForItem(doc.D(), 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->HandlesPosition, 1) << "a control asks for its handles outside";
    const int undoBefore = doc.Undo().Count();
    // 124 and 44 less 2 pixels of spacing on both sides are 120 and 40, and the live control must
    // take that size, not just its item.
    ASSERT_TRUE(ApplyItemResize(doc.D(), 2, 124, 44));
    EXPECT_EQ(ctl->Control->Width(), 120);
    EXPECT_EQ(ctl->Control->Height(), 40);
    EXPECT_EQ(doc.Undo().Count(), undoBefore + 1);
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(ctl->Control->Width(), 80);
    EXPECT_EQ(ctl->Control->Height(), 22);
}

// CanChange refuses: nothing changes and no step is left.
TEST(ItemResizer, ApplyingRefused) {
    struct Refusing : TDVEditDVData {
        using TDVEditDVData::TDVEditDVData;
        bool CanChange() override { return false; }
    };
    // The document data has to be chosen while the view is built, hence the factory. PictureDoc
    // builds the usual data, so the picture is added by hand here.
    edittest::EditDoc doc(400, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
        return std::make_unique<Refusing>(v);
    });
    doc.Text("ab");
    doc.Picture(60, 40);
    doc.Format();
    const std::string before = edittest::Dump(doc.D());
    // The size differs from the present one, so the refusal cannot be the answer for an unchanged
    // size.
    EXPECT_FALSE(ApplyItemResize(doc.D(), 1, 100, 100));
    EXPECT_EQ(edittest::Dump(doc.D()), before);
    EXPECT_EQ(doc.Undo().Count(), 0);
}

}  // namespace
