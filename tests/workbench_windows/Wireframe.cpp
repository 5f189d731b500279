/*
 * Paints a form's layout from control properties alone, without asking the controls to paint
 * themselves. RenderWireframe prepares the bitmap and menu strip, then hands each top-level
 * control to Draw, which paints it by type and calls itself for its children. Text, Frame and Fill
 * set the colours they need on the shared canvas, so no drawing step relies on the brush colour
 * left by an earlier one.
 */
#include "Wireframe.h"

#include <algorithm>
#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace wbtest {

using namespace platform;

namespace {

constexpr int kMenuHeight = 20;
const TColor kFace = RGB(236, 233, 216);

// System colours are drawn as black. The brush is cleared so that the text leaves the fill behind
// it visible, then made solid again for later fills.
void Text(TCanvas& c, const TFont& font, const TRect& r, int x, int y, const std::string& text) {
    c.Font().Assign(font);
    if (c.Font().Color == clWindowText || IsSystemColor(c.Font().Color)) c.Font().Color = clBlack;
    c.Brush().Style = TBrushStyle::bsClear;
    c.TextRect(r, x, y, text);
    c.Brush().Style = TBrushStyle::bsSolid;
}

void Frame(TCanvas& c, const TRect& r, TColor color) {
    c.Brush().Color = color;
    c.FrameRect(r);
}

void Fill(TCanvas& c, const TRect& r, TColor color) {
    c.Brush().Color = color;
    c.FillRect(r);
}

// ox and oy are the parent's origin on the bitmap, since Left and Top are relative to the parent.
// With oy at 20, a panel at (10, 20) is drawn at (10, 40) and its child at (5, 5) lands on (15,
// 45). A hidden control returns at once, which leaves out its children too.
void Draw(TCanvas& c, TControl& control, int ox, int oy) {
    if (!control.Visible()) return;
    const int x = ox + control.Left(), y = oy + control.Top();
    const TRect r(x, y, x + control.Width(), y + control.Height());
    // The first matching type wins, so a class derived from another one tested here must come
    // before it. A type without a branch paints nothing itself, but its children are still
    // visited.
    if (auto* panel = dynamic_cast<TPanel*>(&control)) {
        Fill(c, r, IsSystemColor(panel->Color()) ? kFace : panel->Color());
        if (panel->BevelOuter() != TBevelCut::bvNone) Frame(c, r, RGB(160, 160, 160));
        if (!panel->Caption().empty()) {
            // The font has to be set before measuring, because Text assigns it only later. A
            // caption 40 wide in a 100 wide panel starts 30 pixels in.
            c.Font().Assign(panel->Font());
            const TSize s = c.TextExtent(panel->Caption());
            Text(c, panel->Font(), r, x + (r.Width() - s.cx) / 2, y + (r.Height() - s.cy) / 2, panel->Caption());
        }
    } else if (auto* image = dynamic_cast<TImage*>(&control)) {
        if (const TGraphic* g = image->Picture().Graphic()) {
            // DestRect is relative to the image control, so it is shifted to bitmap coordinates.
            TRect d = image->DestRect();
            OffsetRect(d, x, y);
            g->Draw(c, d);
        }
    } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
        Text(c, label->Font(), r, x, y, label->Caption());
    } else if (auto* button = dynamic_cast<TButton*>(&control)) {
        Fill(c, r, kFace);
        Frame(c, r, button->Default() ? clBlack : RGB(120, 120, 120));
        c.Font().Assign(button->Font());
        const TSize s = c.TextExtent(button->Caption());
        Text(c, button->Font(), r, x + (r.Width() - s.cx) / 2, y + (r.Height() - s.cy) / 2, button->Caption());
    } else if (auto* list = dynamic_cast<TListBox*>(&control)) {
        Fill(c, r, clWhite);
        Frame(c, r, RGB(120, 120, 120));
        for (int i = 0; i < list->Count(); ++i) {
            // Rows are 14 pixels high and start at item 0; one that would not fit whole ends the
            // list. A box 50 high at y 0 shows three rows, at 2, 16 and 30.
            const int ty = y + 2 + i * 14;
            if (ty + 14 > r.Bottom) break;
            if (i == list->ItemIndex()) Fill(c, TRect(x + 1, ty, r.Right - 1, ty + 14), RGB(200, 215, 240));
            Text(c, list->Font(), TRect(x + 1, ty, r.Right - 1, ty + 14), x + 3, ty, list->Items(i));
        }
    } else if (auto* grid = dynamic_cast<TStringGrid*>(&control)) {
        Fill(c, r, clWhite);
        int ty = y + 1;
        for (int row = 0; row < grid->RowCount() && ty < r.Bottom; ++row) {
            int tx = x + 1;
            const int h = grid->RowHeights(row);
            for (int col = 0; col < grid->ColCount(); ++col) {
                const int w = grid->ColWidths(col);
                const TRect cell(tx, ty, std::min<int>(tx + w, r.Right), std::min<int>(ty + h, r.Bottom));
                if (col < grid->FixedCols() || row < grid->FixedRows()) Fill(c, cell, kFace);
                if (col == grid->Col() && row == grid->Row() && grid->Focused()) Fill(c, cell, RGB(200, 215, 240));
                // The extra pixel puts the right and bottom lines into the one-pixel gap that the
                // + 1 steps leave between cells.
                Frame(c, TRect(cell.Left, cell.Top, cell.Right + 1, cell.Bottom + 1), RGB(190, 190, 190));
                Text(c, grid->Font(), cell, tx + 2, ty + (h - 13) / 2, grid->Cells(col, row));
                tx += w + 1;
            }
            ty += h + 1;
        }
        // Drawn last, because cells cut off at the grid's edge paint over its border pixels.
        Frame(c, r, RGB(120, 120, 120));
    } else if (auto* memo = dynamic_cast<TMemo*>(&control)) {
        Fill(c, r, clWhite);
        Frame(c, r, RGB(120, 120, 120));
        const TStringList lines = memo->Lines();
        c.Font().Assign(memo->Font());
        // The sample has an accented capital and a descender; its height in the memo's font sets
        // the line spacing.
        const int lh = c.TextHeight("Ág");
        for (int i = 0; i < lines.Count(); ++i) {
            const int ty = y + 2 + i * lh;
            if (ty + lh > r.Bottom) break;
            Text(c, memo->Font(), TRect(x + 1, ty, r.Right - 1, ty + lh), x + 3, ty, lines[i]);
        }
    } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
        Fill(c, r, clWhite);
        Frame(c, r, RGB(120, 120, 120));
        Text(c, edit->Font(), r, x + 3, y + 3, edit->Text());
    } else if (auto* bar = dynamic_cast<TStatusBar*>(&control)) {
        Fill(c, r, kFace);
        Fill(c, TRect(r.Left, r.Top, r.Right, r.Top + 1), RGB(160, 160, 160));
        Text(c, bar->Font(), r, x + 4, y + 3, bar->ShownText());
    }
    // Children come after their parent's own fill, which would otherwise cover them.
    if (auto* win = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : win->Controls()) Draw(c, *child, x, y);
}

}  // namespace

// The bitmap is kMenuHeight taller than the client area even for a form without a menu, so a
// control at client y 0 is always drawn at y 20.
TBitmap RenderWireframe(TForm& form) {
    const int w = form.ClientWidth(), h = form.ClientHeight();
    TBitmap bmp(w, h + kMenuHeight);
    TCanvas& c = bmp.Canvas();
    Fill(c, TRect(0, 0, w, h + kMenuHeight), kFace);
    if (TMainMenu* menu = form.Menu()) {
        Fill(c, TRect(0, 0, w, kMenuHeight), RGB(245, 245, 245));
        int x = 6;
        TFont font = form.Font();
        for (int i = 0; i < menu->Items().Count(); ++i) {
            const std::string caption = StripHotkey(menu->Items().Items(i).Caption());
            Text(c, font, TRect(0, 0, w, kMenuHeight), x, 3, caption);
            c.Font().Assign(font);
            // Leaves 14 pixels between captions: one 40 wide at x 6 puts the next at 60.
            x += c.TextWidth(caption) + 14;
        }
        Fill(c, TRect(0, kMenuHeight - 1, w, kMenuHeight), RGB(190, 190, 190));
    }
    for (TControl* child : form.Controls()) Draw(c, *child, 0, kMenuHeight);
    return bmp;
}

}  // namespace wbtest
