// Edits laid out in part, and the mouse over the result: the input gives a
// width, a small document (words in several fonts, pictures, breaks, line
// breaks, paragraph styles), then a script of steps. A step is either an
// edit (characters typed or deleted, items split, joined, inserted or
// deleted, paragraph flags and styles changed), after which only the
// changed paragraphs are laid out again and the result must be exactly what
// a full format of a twin document gives (the edited copy is never laid out
// in full, so the moves it leaves pending below its edits pile up from step
// to step; it is compared in full now and then, else through the reads
// that settle nothing); or a mouse event (down, move, up, double click) at
// any point, negative and far outside included, after which the selection
// must lie inside the document. No widget: a formatted data on a bitmap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/richtext_select/RandomDoc.h"
#include "platform/gfx/Graphics.h"
#include "platform/ui/Controls.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

#include "FuzzInput.h"

using namespace richtext;

namespace {

constexpr int kMaxSteps = 64;
constexpr int kMaxParagraphs = 24;

// Choices read from the input, and points for the mouse.
struct ByteChoices : FuzzInput {
    int Coord() {
        // Mostly on the document, sometimes far outside either way.
        const int16_t v = static_cast<int16_t>(uint16_t{Byte()} | uint16_t{Byte()} << 8);
        return (Byte() & 7) == 0 ? int{v} * 4096 : int{v} % 1200;
    }
};

struct Layout {
    struct Piece {
        int32_t v[11];
        bool nl;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces;
    std::vector<int> firsts;
    std::vector<int32_t> jumps;
    int height = 0, width = 0, jumpCount = 0;
    bool operator==(const Layout&) const = default;
};

Layout Take(TCustomDVFormattedData& d) {
    Layout l;
    for (int i = 0; i < d.DrawLines.Count(); ++i) {
        const TDVDrawLineInfo& p = *d.DrawLines.Items(i);
        l.pieces.push_back({{p.ExtraWidth, p.Left, p.Top, p.Width, p.Height, p.ItemNo, p.Offs, p.Length, p.SpaceBelow,
                             p.SpaceAbove, p.ParaStartY},
                            p.FromNewLine});
    }
    for (int i = 0; i < d.ItemListCount(); ++i) l.firsts.push_back(d.GetItem(i)->DrawItemNo);
    for (auto& j : d.Jumps)
        for (int32_t v : {j->Left, j->Top, j->Width, j->Height, j->Id, j->DrawItemNo, int32_t{j->Cursor}})
            l.jumps.push_back(v);
    l.height = d.DocumentHeight;
    l.width = d.TextWidth;
    l.jumpCount = d.JumpCount;
    return l;
}

// The lazily moved layout against the full one, read without settling.
bool SameUnsettled(const TCustomDVFormattedData& a, const TCustomDVFormattedData& b) {
    const TDVDrawLines &x = a.DrawLines, &y = b.DrawLines;
    if (x.Count() != y.Count() || a.Jumps.size() != b.Jumps.size() || a.DocumentHeight != b.DocumentHeight ||
        a.TextWidth != b.TextWidth || a.JumpCount != b.JumpCount)
        return false;
    for (int i = 0; i < x.Count(); ++i)
        if (x.TopOf(i) != y.TopOf(i) || x.ParaStartYOf(i) != y.ParaStartYOf(i) || x.ItemNoOf(i) != y.ItemNoOf(i))
            return false;
    for (size_t k = 0; k < a.Jumps.size(); ++k)
        if (a.Jumps.DrawItemNoOf(k) != b.Jumps.DrawItemNoOf(k) || a.Jumps.IdOf(k) != b.Jumps.IdOf(k)) return false;
    return true;
}

void Edit(TDVCanvasFormattedData& d, TDVCanvasFormattedData& full, ByteChoices& in) {
    // What each item's draw items were before the edit.
    const int n = d.ItemListCount();
    std::vector<int> first(static_cast<size_t>(n), -1), last(static_cast<size_t>(n), -1);
    for (int i = 0; i < d.DrawLines.Count(); ++i) {
        const int item = d.DrawLines.ItemNoOf(i);
        if (item < 0 || item >= n) __builtin_trap();
        if (first[static_cast<size_t>(item)] < 0) first[static_cast<size_t>(item)] = i;
        last[static_cast<size_t>(item)] = i;
    }
    platform::TCanvas* canvas = d.GetFormatCanvas();
    const int minBefore = d.GetDocumentMinWidth(0, nullptr, canvas);
    randomdoc::Change c, twinChange;
    ByteChoices twin = in;
    if (!randomdoc::RandomChange(d, in, c)) return;
    randomdoc::RandomChange(full, twin, twinChange);
    if (d.GetDocumentMinWidth(0, nullptr, canvas) != minBefore) {
        d.Format();
        full.Format();
        return;
    }
    int a = -1, b = -1;
    if (n > 0) {
        const int fi = std::clamp(c.firstItem, 0, n - 1), li = std::clamp(c.lastItem, fi, n - 1);
        a = first[static_cast<size_t>(fi)];
        b = last[static_cast<size_t>(li)];
    }
    d.ReformatParaOfDrawItem(a, b, false, c.itemsAdded);
    if (d.DrawItemUnderMouse != -1 || d.PressedDrawItem != -1) __builtin_trap();
    full.Format();
    if (!SameUnsettled(d, full)) __builtin_trap();
    if ((in.Byte() & 3) == 0 && !(Take(d) == Take(full))) __builtin_trap();
}

void CheckSelection(TDVCanvasFormattedData& d) {
    const int n = d.DrawLines.Count();
    for (int no : {d.FirstDrawItemNo, d.LastDrawItemNo})
        if (no < -1 || no >= n) __builtin_trap();
    const TDVSelectionRange r = d.ReadSelectionRange(false);
    for (int item : {r.StartItemNo, r.EndItemNo})
        if (item < -1 || item >= d.ItemListCount()) __builtin_trap();
}

void Mouse(TDVCanvasFormattedData& d, ByteChoices& in) {
    const int kind = in.Byte() % 4;
    const int x = in.Coord(), y = in.Coord();
    using platform::TMouseButton;
    switch (kind) {
        case 0: d.SelectionMouseDown(TMouseButton::mbLeft, platform::ssLeft, x, y); break;
        case 1: d.SelectionMouseMove((in.Byte() & 1) ? platform::ssLeft : 0, x, y); break;
        case 2: d.SelectionMouseUp(TMouseButton::mbLeft, 0, x, y); break;
        default:  // a double click: the second press carries the double flag
            d.SelectionMouseDown(TMouseButton::mbLeft, platform::ssLeft | platform::ssDouble, x, y);
            d.SelectionMouseUp(TMouseButton::mbLeft, 0, x, y);
            break;
    }
    CheckSelection(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteChoices in{{data, size}};
    TDVStyle style;
    randomdoc::SetUpSheet(style, in);
    TDVCanvasFormattedData d(&style);
    d.AreaWidth = 120 + in.Below(600);
    d.AreaHeight = 300;
    d.LeftMargin = in.Below(20);
    d.RightMargin = in.Below(20);
    d.TopMargin = in.Below(20);
    d.BottomMargin = in.Below(20);
    d.Options |= dvoAllowSelection;
    TDVCanvasFormattedData full(&style);
    full.AreaWidth = d.AreaWidth;
    full.AreaHeight = d.AreaHeight;
    full.LeftMargin = d.LeftMargin;
    full.RightMargin = d.RightMargin;
    full.TopMargin = d.TopMargin;
    full.BottomMargin = d.BottomMargin;
    full.Options = d.Options;
    ByteChoices twin = in;
    randomdoc::BuildDocument(d, in, 1 + in.Below(kMaxParagraphs));
    randomdoc::BuildDocument(full, twin, 1 + twin.Below(kMaxParagraphs));
    d.Format();
    full.Format();
    for (int step = 0; step < kMaxSteps && in.left > 0; ++step) {
        if (in.Byte() % 3 == 0) Mouse(d, in);
        else Edit(d, full, in);
    }
    if (!(Take(d) == Take(full))) __builtin_trap();
    return 0;
}
