// Smart popup properties, and pictures of controls drawn for printing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/DocControls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/view/CtrlImg.h"
#include "richtext/view/DVPopup.h"

using namespace platform;
using richtext::TDVSmartPopupPosition;
using richtext::TDVSmartPopupProperties;
using richtext::TDVSmartPopupType;

namespace {

TEST(SmartPopupProperties, Defaults) {
    // The owner is only compared by address, so a plain int can stand for the view.
    int view = 0;
    TDVSmartPopupProperties p(&view);
    EXPECT_EQ(p.ImageIndex(), 0);
    EXPECT_EQ(p.ImageList(), nullptr);
    EXPECT_EQ(p.Color(), clWindow);
    EXPECT_EQ(p.HoverColor(), clInfoBk);
    EXPECT_EQ(p.LineColor(), clHighlight);
    EXPECT_EQ(p.HoverLineColor(), clInfoText);
    EXPECT_EQ(p.Menu(), nullptr);
    EXPECT_EQ(p.Hint(), "");
    EXPECT_FALSE(p.HintStored());
    EXPECT_EQ(p.ShortCut(), 0x6028);
    EXPECT_EQ(p.ButtonType(), TDVSmartPopupType::dvsptDropDown);
    EXPECT_EQ(p.Position(), TDVSmartPopupPosition::dvsppBottomRight);
    EXPECT_EQ(p.Owner(), &view);
    EXPECT_EQ(p.Button(), nullptr);
}

// Each value set on the source differs from the default checked above, so a property that Assign
// skipped would still read as its default and fail here.
TEST(SmartPopupProperties, AssignCopiesEveryPropertyButOwnerAndButton) {
    TForm form;
    TPopupMenu menu;
    TButton shown(&form);
    int viewA = 0, viewB = 0;
    TDVSmartPopupProperties source(&viewA);
    source.SetImageIndex(4);
    source.SetColor(clRed);
    source.SetHoverColor(clBlue);
    source.SetLineColor(clGreen);
    source.SetHoverLineColor(clYellow);
    source.SetMenu(&menu);
    source.SetHint("Opciones");
    source.SetShortCut(0x4041);
    source.SetButtonType(TDVSmartPopupType::dvsptShowDialog);
    source.SetPosition(TDVSmartPopupPosition::dvsppTopLeft);

    TDVSmartPopupProperties target(&viewB);
    // The button is attached before Assign, which lets one call show two things: the target keeps
    // its own button, and the copied hint reaches that button at once.
    target.SetButton(&shown);
    target.Assign(source);
    EXPECT_EQ(target.ImageIndex(), 4);
    EXPECT_EQ(target.Color(), clRed);
    EXPECT_EQ(target.HoverColor(), clBlue);
    EXPECT_EQ(target.LineColor(), clGreen);
    EXPECT_EQ(target.HoverLineColor(), clYellow);
    EXPECT_EQ(target.Menu(), &menu);
    EXPECT_EQ(target.Hint(), "Opciones");
    EXPECT_TRUE(target.HintStored());
    EXPECT_EQ(target.ShortCut(), 0x4041);
    EXPECT_EQ(target.ButtonType(), TDVSmartPopupType::dvsptShowDialog);
    EXPECT_EQ(target.Position(), TDVSmartPopupPosition::dvsppTopLeft);
    EXPECT_EQ(target.Owner(), &viewB);
    EXPECT_EQ(target.Button(), &shown);
    // The shown button takes the hint.
    EXPECT_EQ(shown.Hint(), "Opciones");
    target.SetHint("Otra");
    EXPECT_EQ(shown.Hint(), "Otra");
    // Without a button the setters just store.
    source.SetHint("Sola");
    // The source has no button, so its new hint goes nowhere and the button keeps the last one set
    // through the target.
    EXPECT_EQ(shown.Hint(), "Otra");
}

// Columns holding a pixel clearly darker than the control's background.
struct InkSpan {
    // Both stay at -1 when no column is dark, so callers must check first before they use the
    // span.
    int first = -1, last = -1;
};
// Scans rows top up to but not including bottom. A pixel is dark when its three channels add up to
// less than 200 of 765: black gives 0 and counts, a middle grey of 128 each gives 384 and does
// not.
InkSpan DarkColumns(TBitmap& bmp, int top, int bottom) {
    InkSpan span;
    for (int x = 0; x < bmp.Width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            const TColor c = ColorToRGB(bmp.Canvas().Pixels(x, y));
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            if (r + g + b < 200) {
                if (span.first < 0) span.first = x;
                // Overwritten by each further dark column, so it ends at the rightmost one; gaps
                // between letters lie inside the span.
                span.last = x;
                // Leaves the row loop only: one dark pixel settles the column.
                break;
            }
        }
    }
    return span;
}

TEST(ControlImages, MemoTextFollowsItsAlignment) {
    TForm form;
    auto makeMemo = [&](TAlignment a) {
        auto memo = std::make_unique<TMemo>(&form);
        memo->SetBounds(0, 0, 200, 60);
        // Without bars, the scan sees just the text and the frame.
        memo->SetScrollBars(TScrollStyle::ssNone);
        memo->SetAlignment(a);
        memo->SetText("Texto");
        return memo;
    };
    TWidgetDocControl right(makeMemo(TAlignment::taRightJustify), "TMemo");
    TWidgetDocControl left(makeMemo(TAlignment::taLeftJustify), "TMemo");
    std::unique_ptr<TBitmap> rightImage = richtext::DrawControlImage(right);
    std::unique_ptr<TBitmap> leftImage = richtext::DrawControlImage(left);
    ASSERT_TRUE(rightImage && leftImage);
    EXPECT_EQ(rightImage->Width(), 200);
    EXPECT_EQ(rightImage->Height(), 60);
    // Leave the frame out: the text lies on the first line inside it.
    const InkSpan r = DarkColumns(*rightImage, 4, 30);
    const InkSpan l = DarkColumns(*leftImage, 4, 30);
    ASSERT_GE(r.first, 0);
    // An empty picture would give l.last = -1 and pass the limit of 80 below, so ink must be
    // proved first.
    ASSERT_GE(l.first, 0);
    EXPECT_GT(r.first, 120) << "right-aligned text starts near the right edge";
    EXPECT_LT(r.last, 200 - 2) << "the text stays inside the frame";
    EXPECT_LT(l.last, 80);
}

TEST(ControlImages, ControlWithoutSizeHasNoImage) {
    TForm form;
    auto memo = std::make_unique<TMemo>(&form);
    memo->SetBounds(0, 0, 0, 0);
    TWidgetDocControl empty(std::move(memo), "TMemo");
    // A control of size 0 by 0 gives a null picture, which callers have to expect.
    EXPECT_EQ(richtext::DrawControlImage(empty), nullptr);
    TBitmap bmp(20, 20);
    // The canvas is made white first, so anything DrawControl painted over the middle would show.
    bmp.Canvas().Brush().Color = clWhite;
    bmp.Canvas().FillRect(TRect(0, 0, 20, 20));
    richtext::DrawControl(empty.Control(), bmp.Canvas(), 0, 0);
    EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixels(10, 10)), ColorToRGB(clWhite));
}

TEST(ControlImages, PanelDrawsItsButtonAtItsOwnPosition) {
    TForm form;
    TPanel panel(&form);
    panel.SetBounds(0, 0, 160, 100);
    panel.SetColor(clAqua);
    // With no bevel, the pixel 5 in from the corner is plain panel colour and not an edge line.
    panel.SetBevelOuter(TBevelCut::bvNone);
    TButton button(&panel);
    button.SetBounds(30, 40, 80, 30);
    button.SetCaption("Aceptar");

    // The reference picture: the button drawn by itself at the origin of a bitmap of exactly its
    // size.
    TBitmap alone(80, 30);
    richtext::DrawControl(button, alone.Canvas(), 0, 0);

    // Two different offsets, neither zero, so that a dropped or swapped one shows. The button
    // should land at 15 + 30 = 45 across and 7 + 40 = 47 down.
    const int x = 15, y = 7;
    TBitmap sheet(200, 130);
    sheet.Canvas().Brush().Color = clWhite;
    sheet.Canvas().FillRect(TRect(0, 0, 200, 130));
    richtext::DrawControl(panel, sheet.Canvas(), x, y);

    // The panel's colour around the button, the button's own picture at
    // panel position + button position, white outside the panel.
    EXPECT_EQ(ColorToRGB(sheet.Canvas().Pixels(x + 5, y + 5)), ColorToRGB(clAqua));
    // The panel ends at x + 160 = 175, so this pixel at 180 is outside it but still on the sheet.
    EXPECT_EQ(ColorToRGB(sheet.Canvas().Pixels(x + 165, y + 5)), ColorToRGB(clWhite));
    int same = 0, total = 0;
    for (int by = 0; by < 30; ++by) {
        for (int bx = 0; bx < 80; ++bx) {
            ++total;
            if (ColorToRGB(sheet.Canvas().Pixels(x + 30 + bx, y + 40 + by)) == ColorToRGB(alone.Canvas().Pixels(bx, by)))
                ++same;
        }
    }
    // Of 80 * 30 = 2400 pixels, more than 2280 must agree; the rest is leeway for small drawing
    // differences.
    EXPECT_GT(same, total * 95 / 100);
    // One pixel off would not match: the comparison sees the position.
    int shifted = 0;
    // Compares again with the sheet read three rows lower, at y + 43 instead of y + 40. Plain
    // areas of the button still agree, so the count is not zero, only smaller.
    for (int by = 0; by < 30; ++by)
        for (int bx = 0; bx < 80; ++bx)
            if (ColorToRGB(sheet.Canvas().Pixels(x + 30 + bx, y + 43 + by)) == ColorToRGB(alone.Canvas().Pixels(bx, by)))
                ++shifted;
    EXPECT_LT(shifted, same);
}

}  // namespace
