// Painting of a laid-out document: the draw items meeting one clip
// rectangle become pixels on a canvas, with paragraph backgrounds, the
// selection, the hovered hyperlink, marks and word painters. Also the small
// repaint services of the formatted data.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "richtext/model/DVItem.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/DVDrawingContext.h"

namespace richtext {

namespace {

using platform::TRect;

// Compares ASCII letters without regard to case and stops at the end of the shorter string. The
// final test accepts only strings that ended together, so "Symbol" matches "SYMBOL" but not
// "Symbols".
bool SameTextCI(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

int32_t Sat(int64_t v) { return SatCoord(v); }

// Callers compute in 64 bits and narrow only here, so a document position far from the clip is not
// wrapped around by 32-bit arithmetic on the way.
TRect MakeRect(int64_t l, int64_t t, int64_t r, int64_t b) { return TRect(Sat(l), Sat(t), Sat(r), Sat(b)); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }


}  // namespace

// One paint: the state the steps share.
struct TDVPaintPass {
    TCustomDVFormattedData& d;
    platform::TCanvas& canvas;
    TDVStyle& style;
    // The canvas the layout measured on. MeasureWidth uses it instead of the painting canvas when
    // cellFlagA is set.
    platform::TCanvas* fmtCanvas = nullptr;
    int64_t x0 = 0, y0 = 0;  // document position of the canvas's (0,0)
    int64_t clipW = 0, clipH = 0;
    TRect clip;  // the clip moved to (0,0)
    // cellFlagA sends text measuring to fmtCanvas, cellFlagB lets PaintNonText draw suitable items
    // through a bitmap, and completeLinesOnly leaves out pieces whose bottom lies below the clip.
    bool cellFlagA = false, cellFlagB = false, completeLinesOnly = false;
    bool showSpecial = false, focused = false, selWhole = false;
    uint32_t itemStatesBase = 0, textStatesBase = 0;
    TDVDrawItemSelection sel;  // normalised and clamped to the pieces; StartNo -1: none
    bool selEmpty = true;
    int hoverJump = -1;
    // The text style whose settings the canvas is known to hold, or -1 when that is not known.
    // PaintText skips ApplyStyle when the number matches, so a step that may leave another font on
    // the canvas has to set this to -1, or the next piece of the same style is drawn with the
    // wrong font.
    int appliedStyle = -1;
    int64_t lineTop = 0, lineBottom = 0;  // the selection band of the current line
    // Both ends are inclusive. An empty range is first 0 with last -1, which makes the loops over
    // the range do nothing.
    int first = 0, last = -1;
    int count = 0;
    // A fixed range of draw lines (rangeFirst -1: the lines the clip meets).
    int rangeFirst = -1, rangeLast = -1;

    TDVPaintPass(TCustomDVFormattedData& data, platform::TCanvas& c, TDVStyle& s) : d(data), canvas(c), style(s) {}

    TDVDrawLineInfo* DI(int i) const { return d.DrawLines.Items(i); }
    TCustomDVItemInfo* ItemOf(int i) const { return d.GetItem(DI(i)->ItemNo); }
    bool IsText(int i) const { return ItemOf(i)->StyleNo >= 0; }
    TParaInfo& ParaOfItem(int itemNo) { return style.ParaStyles().Items(d.GetItem(itemNo)->ParaNo); }

    // The piece begins its paragraph: its item starts one and it is the item's first piece.
    bool StartsParaAt(int i) const {
        // Piece 0 counts as a paragraph start whatever its item says, so walking back in search of
        // a start ends there at the latest.
        if (i == 0) return true;
        return DI(i)->ItemNo != DI(i - 1)->ItemNo && d.GetItem(DI(i)->ItemNo)->StartsParagraph();
    }
    bool IsLastLineOfPara(int lineFirst) const {
        // Skips the rest of this line. The piece found is the start of the next line, and the line
        // is the paragraph's last if there is no such piece or if a new paragraph begins with it.
        int j = lineFirst + 1;
        while (j < count && !DI(j)->FromNewLine) ++j;
        return j >= count || StartsParaAt(j);
    }

    void PrepareSelection();
    void ComputeRange(bool startAtLine);
    TRect ClipForFrame(const TRect& r, const TDVBorder& border) const;
    void PaintParaBackgrounds();
    void PaintTextBackgrounds();
    void DrawSoftPageBreaks();
    void ComputeLineBand(int i);
    bool NonTextSelected(int i) const;
    int TextSelection(int i) const;  // 0 outside, 1 wholly inside, 2 partly
    bool LineStyleSelection(int i) const;
    void PaintNonText(int i);
    void PaintText(int i);
    std::string PreparedText(int i, int from, int len, bool atLineEnd);
    int MeasureWidth(const std::string& text, unsigned options);
    void PaintTextFragment(int i, int64_t x, int from, int to, bool selected, int width);
    void DrawLineEndMark(int i);
    void PaintWordPainters();
    void Run(bool startAtLine);
};

// Needs count to be set, as the bounds are checked against it. Afterwards sel either has StartNo
// -1 or names existing pieces with offsets those pieces have, which the selection tests below rely
// on.
void TDVPaintPass::PrepareSelection() {
    selWhole = d.HasState(TCustomDVFormattedData::kSelectedAsWhole);
    sel = d.GetDrawItemSelectionBounds(true);
    // A selection left behind by a change of the pieces is clamped to them.
    if (sel.StartNo < 0 || sel.EndNo < 0 || sel.StartNo >= count) {
        sel = TDVDrawItemSelection{};
    } else {
        // An end past the last piece becomes the end of the last piece: with 10 pieces and EndNo
        // 12 the selection ends at piece 9, at its end offset.
        if (sel.EndNo >= count) {
            sel.EndNo = count - 1;
            sel.EndOffs = d.DrawItemEndOffset(sel.EndNo);
        }
        auto clampOffs = [&](int no, int& offs) {
            const int lo = d.DrawItemStartOffset(no), hi = d.DrawItemEndOffset(no);
            offs = std::clamp(offs, lo, hi);
        };
        clampOffs(sel.StartNo, sel.StartOffs);
        clampOffs(sel.EndNo, sel.EndOffs);
    }
    // A selection of the document as a whole is not counted here, so selEmpty may be true while
    // selWhole is set. Code that asks whether anything is selected has to look at both.
    selEmpty = sel.StartNo < 0 || (sel.StartNo == sel.EndNo && sel.StartOffs == sel.EndOffs);
}

// Tells whether the selection at this piece is filled as a band of the line's full height. Run
// computes the band only where this is true, and pieces whose item has a bidirectional mode never
// use it.
bool TDVPaintPass::LineStyleSelection(int i) const {
    if (selEmpty && !selWhole) return false;
    if (style.SelectionStyle != TDVSelectionStyle::dvssLines) return false;
    return d.GetItemBiDiMode(DI(i)->ItemNo) == TDVBiDiMode::dvbdUnspecified;
}

// A non-text piece has offset 0 before it and 1 after it. A selection that ends at 0 or starts at
// 1 only touches its edge and does not include it.
bool TDVPaintPass::NonTextSelected(int i) const {
    if (selWhole) return true;
    if (sel.StartNo < 0 || i < sel.StartNo || i > sel.EndNo) return false;
    if (i == sel.EndNo && sel.EndOffs == 0) return false;
    if (i == sel.StartNo && sel.StartOffs == 1) return false;
    return true;
}

// Offsets are caret positions from 1, so a piece of 5 characters has 1 to 6. Selected from 1 to 6
// it gives 1, from 3 to 6 it gives 2. An empty selection inside the piece also gives 2, and
// PaintText then finds no characters to draw as selected.
int TDVPaintPass::TextSelection(int i) const {
    if (selWhole) return 1;
    if (sel.StartNo < 0 || i < sel.StartNo || i > sel.EndNo) return 0;
    const int len = DI(i)->Length;
    if ((i > sel.StartNo || sel.StartOffs < 2) && (i < sel.EndNo || sel.EndOffs > len)) return 1;
    return 2;
}

void TDVPaintPass::ComputeRange(bool startAtLine) {
    // A range given by the caller replaces the search by position. Its ends are cut to the
    // existing pieces, and a reversed range becomes the empty one.
    if (rangeFirst >= 0) {
        first = std::min(rangeFirst, count - 1);
        last = std::min(rangeLast, count - 1);
        if (last < first) {
            first = 0;
            last = -1;
        }
        return;
    }
    first = std::clamp(d.FindDrawItemAtY(Sat(y0), 1), 0, count - 1);
    if (startAtLine) {
        // The start of the line that holds the first visible piece.
        bool passed = false;
        // The start moves on from line to line until a piece at or below the clip's top has been
        // met. With y0 at 100 and lines at 80, 100 and 120, first ends on the line at 100: the
        // line at 120 finds passed set and stops the loop.
        for (int i = first; i < count; ++i) {
            if (DI(i)->FromNewLine) {
                if (passed) break;
                first = i;
            }
            if (DI(i)->Top >= y0) passed = true;
        }
    }
    // Down to the first line start after a piece below the clip; the line
    // before it is the last one painted.
    last = count - 1;
    const int64_t bottom = y0 + clipH;
    bool passed = false;
    // The line-start test comes before the position test, so the line that sets passed is still
    // included. With bottom at 200 and lines at 180, 200 and 220, the line at 220 ends the loop
    // and the line at 200 is the last one.
    for (int i = first; i < count; ++i) {
        if (i > first && DI(i)->FromNewLine && passed) {
            last = i - 1;
            break;
        }
        if (DI(i)->Top >= bottom) passed = true;
    }
}

// A paragraph may be far taller or wider than the canvas (pictures of any
// size): the frame is drawn around the rectangle cut to the visible area,
// its cut sides kept far enough outside that none of its lines shows.
TRect TDVPaintPass::ClipForFrame(const TRect& r, const TDVBorder& border) const {
    const TDVRect& o = border.BorderOffsets;
    // The margin covers the largest offset plus the room the border's own lines can take. Offsets
    // of 5 with both widths 1 give 5 + 6 + 2 + 2 = 15.
    int64_t margin = std::max({Abs64(o.Left), Abs64(o.Top), Abs64(o.Right), Abs64(o.Bottom)}) +
                     3 * (Abs64(border.InternalWidth) + 1) + 2 * Abs64(border.Width) + 2;
    // Limits the margin to 16384, so extreme border settings cannot bring back the huge
    // coordinates this method removes.
    margin = std::min<int64_t>(margin, 1 << 14);
    // A side inside the visible area or within the margin stays where it is. With a margin of 15
    // and a clip 800 wide, a right side at 100000 moves to 815.
    auto cut = [margin](int64_t v, int64_t size) { return Sat(std::clamp<int64_t>(v, -margin, size + margin)); };
    return TRect(cut(r.Left, clipW), cut(r.Top, clipH), cut(r.Right, clipW), cut(r.Bottom, clipH));
}

void TDVPaintPass::PaintParaBackgrounds() {
    // The range may begin in the middle of a paragraph. Going back to its start lets the rectangle
    // cover the whole paragraph, so the top of its frame is not drawn at the first visible piece.
    int i = first;
    while (i > 0 && !StartsParaAt(i)) --i;
    const bool hasEvent = static_cast<bool>(style.OnDrawParaBack);
    const uint16_t options = d.GetOptions();
    const int64_t lm = d.GetLeftMargin(), rm = d.GetRightMargin();
    while (i <= last) {
        int j = i + 1;
        while (j < count && !StartsParaAt(j)) ++j;
        const int itemNo = DI(i)->ItemNo;
        TCustomDVItemInfo* item = d.GetItem(itemNo);
        TParaInfo& para = style.ParaStyles().Items(item->ParaNo);
        // A handler may paint something even where the paragraph has neither border nor background
        // colour, so its presence alone keeps the paragraph in.
        const bool skip = item->StyleNo == dvsBreak ||
                          (para.Border.Style == TDVBorderStyle::dvbNone &&
                           para.Background.Color == platform::clNone && !hasEvent);
        if (!skip) {
            // A negative first-line indent moves the left side out to take in the hanging first
            // line: a left indent of 40 with a first indent of -30 starts at 10 past the margin. A
            // positive one is ignored, as the other lines begin further left.
            int64_t left = lm + para.LeftIndent + std::min<int32_t>(para.FirstIndent, 0);
            int64_t right;
            if (options & dvoClientTextWidth) right = int64_t{d.GetAreaWidth()} - (rm + para.RightIndent);
            else if (d.GetMaxTextWidth() > 0) right = lm + d.GetMaxTextWidth() - para.RightIndent;
            else right = int64_t{d.TextWidth} + lm + rm - (rm + para.RightIndent);
            int64_t top = INT64_MAX, bottom = INT64_MIN;
            // Covers the paragraph's pieces even beyond last, so the bottom side is the real one.
            // A piece wider than the text area pushes the right side out with it.
            for (int k = i; k < j; ++k) {
                const TDVDrawLineInfo* di = DI(k);
                right = std::max<int64_t>(right, int64_t{di->Left} + di->Width);
                top = std::min<int64_t>(top, int64_t{di->Top} - di->SpaceAbove);
                bottom = std::max<int64_t>(bottom, int64_t{di->Top} + di->Height + di->SpaceBelow);
            }
            const TRect base = MakeRect(left - x0, top - y0, right - x0, bottom - y0);
            // The background grows by its own offsets on a copy, because the border is drawn from
            // the rectangle without them.
            TRect r = base;
            para.Background.InflateByOffsets(r);
            {
                TDVStyleDrawingContext context(style, itemNo, &d);
                style.DrawParaBack(canvas, item->ParaNo, r, TDVColorMode::dvcmColor, false);
            }
            if (para.Border.Style != TDVBorderStyle::dvbNone)
                para.Border.Draw(ClipForFrame(base, para.Border), canvas);
        }
        i = j;
    }
}

// Runs over the whole range before any text is drawn, so the background of one piece cannot cover
// the characters of its neighbour. Without a handler there is nothing to do.
void TDVPaintPass::PaintTextBackgrounds() {
    if (!style.OnDrawTextBack) return;
    for (int i = first; i <= last; ++i) {
        TCustomDVItemInfo* item = ItemOf(i);
        if (item->StyleNo < 0) continue;
        const TDVDrawLineInfo* di = DI(i);
        const int ts = item->ResolveStyleNo(style);
        uint32_t state = 0;
        if (hoverJump >= 0 && item->JumpID == hoverJump && style.TextStyles().Items(ts).Jump) state |= dvtsHover;
        const TRect r = MakeRect(int64_t{di->Left} - x0, int64_t{di->Top} - y0, int64_t{di->Left} + di->Width - x0,
                                 int64_t{di->Top} + di->Height - y0);
        TDVStyleDrawingContext context(style, di->ItemNo, &d);
        style.DrawTextBack(canvas, ts, r, state);
    }
}

// Relies on the document order AddSoftPageBreak keeps: entries of items before the first painted
// one are skipped, and the first entry past the range ends the loop.
void TDVPaintPass::DrawSoftPageBreaks() {
    TDVSoftPageBreakList* list = d.GetSoftPageBreakList();
    if (list == nullptr || list->empty() || last < first) return;
    const int firstItem = DI(first)->ItemNo;
    const int itemCount = d.ItemListCount();
    size_t k = 0;
    while (k < list->size() && (*list)[k].ItemNo < firstItem) ++k;
    for (; k < list->size(); ++k) {
        const TDVSoftPageBreakInfo& e = (*list)[k];
        // An entry naming an item the document no longer has ends the list.
        if (e.ItemNo < 0 || e.ItemNo >= itemCount) break;
        TCustomDVItemInfo* item = d.GetItem(e.ItemNo);
        // True for a break that falls inside a non-text item rather than before it. Such a break
        // gets its height from the item, the others from the line they precede.
        const bool hasPart = item->StyleNo < 0 && e.Offset >= 0 && item->GetBoolProperty(0) && e.ExtraData >= 0;
        int drawNo = 0, drawOffs = 0;
        d.ItemToDrawItem(e.ItemNo, item->StyleNo < 0 ? 0 : std::max(1, e.Offset), drawNo, drawOffs);
        if (drawNo < 0 || drawNo >= count) continue;
        if (drawNo > last) break;
        // A break before the very first piece of the document separates nothing and is not drawn;
        // one inside that first item is.
        if (drawNo == 0 && !hasPart) continue;
        int64_t y;
        if (hasPart) {
            y = int64_t{item->GetSoftPageBreakDY(e.Offset)} + DI(drawNo)->Top;
        } else {
            int lf = 0, ll = 0;
            d.GetLineDrawItemRange(drawNo, lf, ll);
            y = INT64_MAX;
            // Pieces of one line may start at different heights, so the highest one counts. With
            // tops of 100 and 108 the break goes to 99, one pixel above the line.
            for (int m = lf; m <= ll && m < count; ++m) y = std::min<int64_t>(y, DI(m)->Top);
        }
        style.DrawPageBreak(canvas, Sat(y - y0 - 1), Sat(x0), TDVPageBreakType::dvpbSoftPageBreak, d.GetAreaWidth());
        appliedStyle = -1;
    }
}

// Expects the first piece of a line and leaves the band in document coordinates. Pieces at 100
// with height 20 and at 104 with height 12, both with 2 below, give 100 to 122; a paragraph's
// first line with 6 before it starts at 94. Taking in the paragraph spacing leaves no gap there
// between selected lines.
void TDVPaintPass::ComputeLineBand(int i) {
    int j = i;
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    do {
        const TDVDrawLineInfo* di = DI(j);
        top = std::min<int64_t>(top, di->Top);
        bottom = std::max<int64_t>(bottom, int64_t{di->Top} + di->Height + di->SpaceBelow);
        ++j;
    } while (j < count && !DI(j)->FromNewLine);
    if (StartsParaAt(i)) top -= ParaOfItem(DI(i)->ItemNo).SpaceBefore;
    if (IsLastLineOfPara(i)) bottom += ParaOfItem(DI(j - 1)->ItemNo).SpaceAfter;
    lineTop = top;
    lineBottom = bottom;
}

// Items that answer false to property 0 are painted at their own position, the others across the
// text width through PaintFullWidth. For the latter the selection is passed only as a state and no
// band is filled here.
void TDVPaintPass::PaintNonText(int i) {
    const TDVDrawLineInfo* di = DI(i);
    TCustomDVItemInfo* item = ItemOf(i);
    uint32_t states = itemStatesBase;
    const bool selected = NonTextSelected(i);
    if (selected) states |= dvidsSelected;
    if (d.CurrentItem != nullptr && d.CurrentItem == item) states |= dvidsCurrent;
    if (hoverJump >= 0 && item->JumpID == hoverJump && item->GetStyledBoolProperty(4, style)) states |= dvidsHover;
    if (d.GetParaBiDiMode(item->ParaNo) == TDVBiDiMode::dvbdRightToLeft)
        states |= TCustomDVFormattedData::kDrawStateRightToLeft;
    const int64_t x = int64_t{di->Left} - x0, y = int64_t{di->Top} - y0;
    if (!item->GetBoolProperty(0)) {
        // The band is filled before the item is painted, so it lies behind the item and shows
        // above and below it. List markers get no band.
        if (selected && LineStyleSelection(i) && item->StyleNo != dvsListMarker) {
            const platform::TColor c = focused ? style.SelColor : style.InactiveSelColor;
            if (c != platform::clNone) {
                canvas.Brush().Style = platform::TBrushStyle::bsSolid;
                canvas.Brush().Color = c;
                canvas.FillRect(MakeRect(x, lineTop - y0, x + di->Width, lineBottom - y0));
            }
            canvas.Brush().Style = platform::TBrushStyle::bsClear;
        }
        // Stays false if the item is too large, out of view or fails to print to the bitmap, and
        // the direct Paint below then does the work.
        bool drawn = false;
        if (cellFlagB && item->GetStyledBoolProperty(1, style)) {
            // Through a bitmap of the image's size. Sizes come from files: an
            // image of more than a million pixels, or one outside the clip,
            // is painted directly rather than buffered.
            constexpr int64_t kMaxPixels = 1 << 20;
            const int64_t w = item->GetImageWidth(style), h = item->GetImageHeight(style);
            const bool visible = x < clipW && y < clipH && x + di->Width > 0 && y + di->Height > 0;
            // The product is taken in 64 bits, so large sizes cannot overflow and pass. An image
            // of 1024 by 1024 is just allowed; 1025 by 1024 is painted directly.
            if (visible && w > 0 && h > 0 && w * h <= kMaxPixels) {
                platform::TBitmap bmp(static_cast<int>(w), static_cast<int>(h));
                if (item->PrintToBitmap(bmp, false, &d, di, -1, TDVColorMode::dvcmColor)) {
                    // The bitmap has the size of the image alone, while x and y are the corner of
                    // the piece, so the item's spacing is added to place it.
                    const int64_t bx = x + item->GetHSpacing(), by = y + item->GetVSpacing();
                    canvas.Draw(Sat(bx), Sat(by), bmp);
                    drawn = true;
                }
            }
            appliedStyle = -1;
        }
        if (!drawn) item->Paint(Sat(x), Sat(y), canvas, states, style, di);
        // Items draw with fonts of their own (markers, labels).
        appliedStyle = -1;
    } else {
        const int64_t lm = d.GetLeftMargin(), rm = d.GetRightMargin();
        int64_t width = (d.GetOptions() & dvoClientTextWidth) ? int64_t{d.GetAreaWidth()}
                                                              : int64_t{d.TextWidth} + lm + rm;
        // A maximum text width can only narrow the item. With a text width of 500, margins of 10
        // and a maximum of 400, the smaller of 520 and 420 is taken and the right side falls at
        // 410 before the shift by x0.
        if (d.GetMaxTextWidth() > 0) width = std::min<int64_t>(width, int64_t{d.GetMaxTextWidth()} + lm + rm);
        item->PaintFullWidth(Sat(lm - x0), Sat(width - rm - x0), Sat(y), canvas, states, style, clip, di);
        appliedStyle = -1;
    }
}

// Gives characters of a piece in the form they are displayed in, for drawing and measuring alike.
// from counts from 1 within the piece and Offs from 1 within the item, so from 3 in a piece at
// Offs 11 begins at character 13 of the item.
std::string TDVPaintPass::PreparedText(int i, int from, int len, bool atLineEnd) {
    const TDVDrawLineInfo* di = DI(i);
    TCustomDVItemInfo* item = ItemOf(i);
    const int ts = item->ResolveStyleNo(style);
    const std::string raw = ItemTextCopy(d.GetItemRawText(di->ItemNo), di->Offs + from - 1, len, item->ItemOptions);
    std::string out;
    const bool allCaps = (style.TextStyles().Items(ts).StyleEx & dvfsAllCaps) != 0;
    const bool softHyphens = showSpecial && (DVVisibleSpecialCharacters & dvscSoftHyphen) != 0;
    PrepareDisplayText(raw, item->ItemOptions, allCaps, d.GetStyleCodePage(ts), atLineEnd, out, false, softHyphens);
    return out;
}

int TDVPaintPass::MeasureWidth(const std::string& text, unsigned options) {
    if (text.empty()) return 0;
    if (cellFlagA && fmtCanvas != nullptr && fmtCanvas != &canvas) {
        // Measured where the layout measured, with the painting canvas's settings.
        platform::TFont saved;
        // The layout's canvas is borrowed: it gets the painting font for this one measurement and
        // its own font back afterwards, so later layout does not measure with the font of this
        // piece.
        saved.Assign(fmtCanvas->Font());
        fmtCanvas->TakeTextSettings(canvas);
        fmtCanvas->Font().Assign(canvas.Font());
        const int w = GetItemTextWidth(text, *fmtCanvas, options);
        fmtCanvas->Font().Assign(saved);
        return w;
    }
    return GetItemTextWidth(text, canvas, options);
}

// Draws characters from to to of the piece, both counted from 1 and inclusive, at x on the canvas.
// PaintText calls it once for a piece in a single state and a second time for the selected part of
// a mixed one.
void TDVPaintPass::PaintTextFragment(int i, int64_t x, int from, int to, bool selected, int width) {
    const TDVDrawLineInfo* di = DI(i);
    TCustomDVItemInfo* item = ItemOf(i);
    const int ts = item->ResolveStyleNo(style);
    const bool unicode = (item->ItemOptions & dvioUnicodeText) != 0;
    const bool startsPiece = from <= 1, endsPiece = to >= di->Length;
    uint32_t states = textStatesBase;
    if (selected) states |= dvtsSelected;
    if (hoverJump >= 0 && item->JumpID == hoverJump && style.TextStyles().Items(ts).Jump) states |= dvtsHover;
    // The start and end states are worked out only when a handler is there to receive them. A
    // piece at Offs 11 with 5 characters ends its item if the item has 15.
    if (style.OnDrawStyleText) {
        if (startsPiece) {
            states |= dvtsDrawItemStart;
            if (di->Offs <= 1) states |= dvtsItemStart;
        }
        if (endsPiece) {
            states |= dvtsDrawItemEnd;
            if (int64_t{di->Offs} + di->Length - 1 >= d.ItemLength(di->ItemNo)) states |= dvtsItemEnd;
        }
    }
    // The wrap flag: the fragment reaches the end of a piece that ends a wrapped line.
    const bool wrapped = i + 1 < count && DI(i + 1)->ItemNo == di->ItemNo && DI(i + 1)->FromNewLine;
    std::string text = to >= from ? PreparedText(i, from, to - from + 1, endsPiece && wrapped) : std::string();
    // Has to come before the band is filled below, as FillRect uses the brush this leaves on the
    // canvas.
    style.ApplyStyleColor(canvas, ts, states, false, TDVColorMode::dvcmColor);
    if (showSpecial) {
        states |= dvtsSpecialCharacters;
        // Finds a space the wrap left out of both pieces. If a piece holds characters 1 to 5 and
        // the next begins at 7, character 6 is in neither, and a space is appended so that its
        // mark can be shown. Where the selection ends in this piece it is left out.
        const bool stopsInside = int64_t{di->Offs} + di->Length - 1 < d.ItemLength(di->ItemNo);
        const bool nextContinues = i + 1 < count && DI(i + 1)->ItemNo == di->ItemNo &&
                                   DI(i + 1)->Offs == di->Offs + di->Length;
        const bool lastSelected = selected && !selWhole && i == sel.EndNo;
        if ((DVVisibleSpecialCharacters & dvscSpace) && endsPiece && stopsInside && !nextContinues && !lastSelected) {
            // In two-byte text a space is 20 00. The length is given because the literal would
            // otherwise end at its zero byte.
            if (unicode) text.append(std::string("\x20\x00", 2));
            else text.push_back(' ');
        }
    }
    const int64_t top = int64_t{di->Top} - y0;
    if (selected && style.SelectionStyle == TDVSelectionStyle::dvssLines && to - from + 1 >= 1 &&
        d.GetItemBiDiMode(di->ItemNo) == TDVBiDiMode::dvbdUnspecified) {
        // x is already a canvas coordinate while the band is in document coordinates, hence y0 on
        // the vertical sides only. The extra pixel on either side closes gaps between neighbouring
        // fragments.
        canvas.FillRect(MakeRect(x - 1, lineTop - y0, x + width + 1, lineBottom - y0));
    }
    TDVDrawTextParams p;
    p.Rect = MakeRect(x, top, x + width, top + di->Height);
    p.DrawState = states;
    p.Unicode = unicode;
    p.DefBiDiMode = d.GetItemBiDiMode(di->ItemNo);
    TDVStyleDrawingContext context(style, di->ItemNo, &d);
    style.DrawStyleText(text, canvas, ts, p);
}

// A piece wholly in or out of the selection is drawn once. A partly selected one is drawn
// unselected in full, then its selected characters are drawn over it at the measured width of the
// text before them.
void TDVPaintPass::PaintText(int i) {
    const TDVDrawLineInfo* di = DI(i);
    TCustomDVItemInfo* item = ItemOf(i);
    const int ts = item->ResolveStyleNo(style);
    const TDVBiDiMode biDi = d.GetItemBiDiMode(di->ItemNo);
    if (ts != appliedStyle) {
        style.ApplyStyle(canvas, ts, false, 0, false, biDi);
        appliedStyle = ts;
    }
    // A justified piece's text starts after its extra width, before its leading space.
    const int64_t left = int64_t{di->Left} + di->ExtraWidth - x0;
    const int pieceWidth = std::max(0, di->Width - di->ExtraWidth);
    switch (TextSelection(i)) {
        case 0: PaintTextFragment(i, left, 1, di->Length, false, pieceWidth); break;
        case 1: PaintTextFragment(i, left, 1, di->Length, true, pieceWidth); break;
        default: {
            PaintTextFragment(i, left, 1, di->Length, false, pieceWidth);
            const int from = (i == sel.StartNo && sel.StartOffs > 1) ? sel.StartOffs : 1;
            // EndOffs is the position after the last selected character. Offsets 4 to 8 select
            // characters 4 to 7, and the prefix is measured over 1 to 3.
            const int to = (i == sel.EndNo && sel.EndOffs <= di->Length) ? sel.EndOffs - 1 : di->Length;
            // The selection only touches this piece with an end, as when it stops at offset 1, so
            // the unselected drawing stands.
            if (to < from) break;
            // DrawStyleText changed the canvas; measure in the piece's style.
            style.ApplyStyle(canvas, ts, false, 0, false, biDi);
            const unsigned options = item->ItemOptions;
            const int prefix = from > 1 ? MeasureWidth(PreparedText(i, 1, from - 1, false), options) : 0;
            const int width = MeasureWidth(PreparedText(i, from, to - from + 1, false), options);
            PaintTextFragment(i, left + prefix, from, to, true, width);
            break;
        }
    }
}

// Marks the end of an item that is followed by an item on a new line, and the end of the document.
// A line that merely wraps within an item gets no mark.
void TDVPaintPass::DrawLineEndMark(int i) {
    const TDVDrawLineInfo* di = DI(i);
    const bool lastPiece = i + 1 >= count;
    if (!lastPiece) {
        const int nextItem = DI(i + 1)->ItemNo;
        if (nextItem == di->ItemNo) return;
        if (!d.StartsNewLine(nextItem)) return;
    }
    TCustomDVItemInfo* item = ItemOf(i);
    const TDVBiDiMode paraBiDi = d.GetParaBiDiMode(item->ParaNo);
    // The mark takes the style last applied. If none is known, style 0 is used, so the font is
    // defined in any case.
    const int s = appliedStyle >= 0 ? appliedStyle : 0;
    style.ApplyStyle(canvas, s, false, 0, false, paraBiDi);
    style.ApplyStyleColor(canvas, s, 0, false, TDVColorMode::dvcmColor);
    appliedStyle = s;
    platform::TFont& font = canvas.Font();
    // These fonts show other signs at the codes of the marks, so a text font takes their place.
    // The canvas then no longer holds style s, which the reset of appliedStyle records.
    if (font.Charset == platform::SYMBOL_CHARSET || SameTextCI(font.Name, "Symbol") ||
        SameTextCI(font.Name, "Wingdings")) {
        font.Name = "Arial";
        font.Charset = platform::DEFAULT_CHARSET;
        appliedStyle = -1;
    }
    const bool paraEnd = lastPiece || d.GetItem(DI(i + 1)->ItemNo)->StartsParagraph();
    std::u16string mark;
    if (paraEnd) {
        mark = u"\u00B6";
    } else {
        // No symbol font here: the return arrow of the text font.
        font.Name = "Arial";
        font.Charset = platform::DEFAULT_CHARSET;
        mark = u"\u21B5";
        appliedStyle = -1;
    }
    const platform::TSize size = canvas.TextExtent(mark);
    // The mark stands on the bottom of the piece. In a right-to-left paragraph it goes to the left
    // of the piece, where the line ends.
    const int64_t y = int64_t{di->Top} + di->Height - y0 - size.cy;
    const int64_t x = paraBiDi == TDVBiDiMode::dvbdRightToLeft ? int64_t{di->Left} - size.cx - x0
                                                               : int64_t{di->Left} + di->Width - x0;
    canvas.TextOut(Sat(x), Sat(y), mark);
}

// Runs after all pieces of the range are drawn, so what the painters add lies on top of the text.
// The style is applied first because GetWordPainterRect measures with the font on the canvas.
void TDVPaintPass::PaintWordPainters() {
    for (int i = first; i <= last; ++i) {
        const TDVDrawLineInfo* di = DI(i);
        if (completeLinesOnly && int64_t{di->Top} + di->Height > y0 + clipH) break;
        TCustomDVItemInfo* item = ItemOf(i);
        if (!item->WordPainters || item->StyleNo < 0) continue;
        const int ts = item->ResolveStyleNo(style);
        if (ts != appliedStyle) {
            style.ApplyStyle(canvas, ts, false, 0, false, d.GetItemBiDiMode(di->ItemNo));
            appliedStyle = ts;
        }
        TDVWordPainterList& list = *item->WordPainters;
        for (int k = 0; k < list.Count(); ++k) {
            TDVWordPainter* painter = list.GetItem(k);
            if (painter == nullptr) continue;
            TRect r;
            // False where the painter's characters are not in this piece. A painter whose word is
            // split by a wrap is therefore painted once in each visible piece that holds part of
            // it.
            if (!d.GetWordPainterRect(canvas, i, *painter, r)) continue;
            r.Left = Sat(int64_t{r.Left} - x0);
            r.Right = Sat(int64_t{r.Right} - x0);
            // The rectangle comes with document coordinates across but with heights counted from
            // the top of the piece, so only the vertical sides get Top added.
            r.Top = Sat(int64_t{r.Top} + di->Top - y0);
            r.Bottom = Sat(int64_t{r.Bottom} + di->Top - y0);
            painter->Paint(canvas, r, style, di);
        }
    }
}

// The order decides what covers what: paragraph backgrounds, text backgrounds, soft page breaks,
// the pieces with their marks, word painters, and the item resizer on top. ComputeRange goes first
// because the other steps work on first and last.
void TDVPaintPass::Run(bool startAtLine) {
    ComputeRange(startAtLine);
    PaintParaBackgrounds();
    PaintTextBackgrounds();
    const uint16_t options = d.GetOptions();
    if (options & dvoShowPageBreaks) DrawSoftPageBreaks();
    const bool paraMarks = showSpecial && (DVVisibleSpecialCharacters & dvscParagraph) != 0;
    // The loop computes the band at line starts only. When the range begins in the middle of a
    // line, the band is computed here from that line's real first piece, or the first pieces would
    // be filled with an unset band.
    if (first < count && !DI(first)->FromNewLine && LineStyleSelection(first)) {
        int lf = 0, ll = 0;
        d.GetLineDrawItemRange(first, lf, ll);
        ComputeLineBand(lf);
    }
    for (int i = first; i <= last; ++i) {
        const TDVDrawLineInfo* di = DI(i);
        if (completeLinesOnly && int64_t{di->Top} + di->Height > y0 + clipH) continue;
        TCustomDVItemInfo* item = ItemOf(i);
        if (di->FromNewLine && LineStyleSelection(i)) ComputeLineBand(i);
        // An item may be laid out in several pieces. Its page break and checkpoint belong to the
        // first one, so they are not repeated on its wrapped lines.
        const bool firstPieceOfItem = i == 0 || DI(i - 1)->ItemNo != di->ItemNo;
        if (item->GetPageBreakBefore() && (options & dvoShowPageBreaks) && firstPieceOfItem) {
            int lf = 0, ll = 0;
            d.GetLineDrawItemRange(i, lf, ll);
            int64_t top = INT64_MAX;
            for (int m = lf; m <= ll && m < count; ++m) top = std::min<int64_t>(top, DI(m)->Top);
            style.DrawPageBreak(canvas, Sat(top - y0 - 1), Sat(x0), TDVPageBreakType::dvpbPageBreak,
                                d.GetAreaWidth());
            appliedStyle = -1;
        }
        if (item->Checkpoint && (options & dvoShowCheckpoints) && firstPieceOfItem) {
            style.DrawCheckpoint(canvas, Sat(int64_t{di->Left} - x0), Sat(int64_t{di->Top} - y0), d.GetAreaWidth(),
                                 di->ItemNo, Sat(x0), item->Checkpoint->RaiseEvent);
            appliedStyle = -1;
        }
        if (item->StyleNo < 0) PaintNonText(i);
        else PaintText(i);
        if (paraMarks) DrawLineEndMark(i);
    }
    PaintWordPainters();
    // A checkpoint not yet attached to an item is drawn at the end of the document's content,
    // above the bottom margin, with -1 as its item number.
    if (TDVCPInfo* cp = d.NotAddedCP(); cp != nullptr && (options & dvoShowCheckpoints)) {
        const int64_t y = int64_t{d.DocumentHeight} - y0 - d.GetBottomMargin();
        style.DrawCheckpoint(canvas, 0, Sat(y), d.GetAreaWidth(), -1, Sat(x0), cp->RaiseEvent);
    }
    d.DrawItemResizer(canvas, Sat(x0), Sat(y0));
}

void TCustomDVFormattedData::PaintDrawLines(platform::TCanvas& canvas, const platform::TRect& clip, int xShift,
                                            int yShift, bool cellFlagA, bool cellFlagB, bool completeLinesOnly,
                                            bool startAtLine, int firstLine, int lastLine) {
    TDVStyle* style = GetDVStyle();
    // A layout with an open hole is not complete: nothing is painted from it.
    if (style == nullptr || DrawLines.Count() == 0 || DrawLines.HoleCount > 0) return;
    TDVPaintPass p(*this, canvas, *style);
    p.count = DrawLines.Count();
    p.fmtCanvas = GetFormatCanvasFor(&canvas);
    // Turns the clip into document coordinates. With a vertical scroll of 300, a clip top of 50
    // and no shift, y0 is 350, and a piece at 360 is painted at row 10 of the canvas.
    p.x0 = int64_t{GetHorzScrollOffset()} + clip.Left + xShift;
    p.y0 = int64_t{GetVertScrollOffset()} + clip.Top + yShift;
    // A reversed clip counts as empty, so the sizes used in the range and frame calculations are
    // not negative.
    p.clipW = std::max<int64_t>(0, int64_t{clip.Right} - clip.Left);
    p.clipH = std::max<int64_t>(0, int64_t{clip.Bottom} - clip.Top);
    p.clip = TRect(0, 0, Sat(p.clipW), Sat(p.clipH));
    p.cellFlagA = cellFlagA;
    p.cellFlagB = cellFlagB;
    p.completeLinesOnly = completeLinesOnly;
    if (firstLine >= 0) {
        p.rangeFirst = firstLine;
        p.rangeLast = lastLine;
    }
    p.showSpecial = (GetOptions() & dvoShowSpecialCharacters) != 0;
    p.focused = HasFocusInChain();
    if (p.focused) {
        p.itemStatesBase |= dvidsControlFocused;
        p.textStatesBase |= dvtsControlFocused;
    }
    if (GetStateFlags() & kStateSpecialDrawing) p.itemStatesBase |= dvidsPrinting;
    if (p.showSpecial) p.itemStatesBase |= dvidsShowSpecialCharacters;
    if (cellFlagA) p.itemStatesBase |= kDrawStateCellFlagA;
    if (cellFlagB) p.itemStatesBase |= kDrawStateCellFlagB;
    // The stored index counts only while the hover state is set; without it no item is painted as
    // hovered.
    p.hoverJump = HasState(dvfsJumpHovered) ? HoveredJump : -1;
    // Comes after count and the focus state are filled in and before Run, whose steps read the
    // selection without checking it again.
    p.PrepareSelection();
    p.Run(startAtLine);
}

// Gives the part of the painter's rectangle that lies in one piece, and false if there is none.
// The caller must have applied the piece's style to the canvas, as the widths are measured with
// it.
bool TCustomDVFormattedData::GetWordPainterRect(platform::TCanvas& canvas, int drawItemNo,
                                                const TDVWordPainter& painter, platform::TRect& r) {
    if (drawItemNo < 0 || drawItemNo >= DrawLines.Count()) return false;
    const TDVDrawLineInfo* di = DrawLines.Items(drawItemNo);
    if (di == nullptr || di->ItemNo < 0 || di->ItemNo >= ItemListCount()) return false;
    TCustomDVItemInfo* item = GetItem(di->ItemNo);
    TDVStyle* style = GetDVStyle();
    if (item->StyleNo < 0 || style == nullptr || painter.Length <= 0) return false;
    // The painter covers item characters start .. start+length-1; the piece offs .. offs+length-1.
    const int64_t pStart = painter.StartOffs, pEnd = int64_t{painter.StartOffs} + painter.Length - 1;
    const int64_t dStart = di->Offs, dEnd = int64_t{di->Offs} + di->Length - 1;
    if (pEnd < dStart || pStart > dEnd || di->Length <= 0) return false;
    // The part's characters in the piece (from 1), never past the piece's text.
    const int from = static_cast<int>(std::max<int64_t>(1, pStart - dStart + 1));
    const int to = static_cast<int>(std::min<int64_t>(pEnd - dStart + 1, di->Length));
    if (to < from) return false;
    const int ts = item->ResolveStyleNo(*style);
    const bool allCaps = (style->TextStyles().Items(ts).StyleEx & dvfsAllCaps) != 0;
    // Prepares the text as for painting, capitals included, because widths of the raw text would
    // put the rectangle beside the drawn word.
    auto prepared = [&](int f, int len) {
        std::string out;
        const std::string raw = ItemTextCopy(GetItemRawText(di->ItemNo), di->Offs + f - 1, len, item->ItemOptions);
        PrepareDisplayText(raw, item->ItemOptions, allCaps, GetStyleCodePage(ts), false, out, false, false);
        return out;
    };
    const int before = from > 1 ? GetItemTextWidth(prepared(1, from - 1), canvas, item->ItemOptions) : 0;
    const int width = GetItemTextWidth(prepared(from, to - from + 1), canvas, item->ItemOptions);
    const int64_t left = int64_t{di->Left} + di->ExtraWidth + before;
    r = TRect(SatCoord(left), 0, SatCoord(left + width), di->Height);
    return true;
}

// --- Repaint services ---

bool TCustomDVFormattedData::HasFocusInChain() {
    TCustomDVData* top = GetTopData();
    if (top != this)
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) return f->HasFocusInChain();
    return false;
}

bool TCustomDVFormattedData::HasControlWindow() {
    TCustomDVData* top = GetTopData();
    if (top != this)
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) return f->HasControlWindow();
    return false;
}

// Passed to the top document as in HasFocusInChain. When this body runs for the top document
// itself, it does nothing; the same goes for Refresh and Update.
void TCustomDVFormattedData::Invalidate() {
    TCustomDVData* top = GetTopData();
    if (top != this)
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) f->Invalidate();
}

void TCustomDVFormattedData::Refresh() {
    TCustomDVData* top = GetTopData();
    if (top != this)
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) f->Refresh();
}

void TCustomDVFormattedData::Update() {
    TCustomDVData* top = GetTopData();
    if (top != this)
        if (auto* f = dynamic_cast<TCustomDVFormattedData*>(top)) f->Update();
}

void TCustomDVFormattedData::InvalidateJumpRect(int jumpIndex) {
    if (!HasControlWindow()) return;
    TDVStyle* style = GetDVStyle();
    if (style != nullptr && style->FullRedraw) {
        Invalidate();
    } else {
        const int64_t sx = GetHorzScrollOffset(), sy = GetVertScrollOffset();
        // The loop goes on after a match because several rectangles may carry the same Id. Each is
        // widened by 5 pixels on all sides: Left 100 and Width 40 at a scroll of 20 give 75 to
        // 125.
        for (const auto& j : Jumps) {
            if (!j || j->Id != jumpIndex) continue;
            const int64_t l = int64_t{j->Left} - 5 - sx, t = int64_t{j->Top} - 5 - sy;
            InvalidateRect(MakeRect(l, t, l + int64_t{j->Width} + 10, t + int64_t{j->Height} + 10));
        }
    }
    Update();
}

// Ends the hover and repaints the link without it. The index is read before the state is cleared,
// and the state is cleared before InvalidateJumpRect, whose Update may paint at once and would
// otherwise still find the link hovered.
void TCustomDVFormattedData::RepaintHoveredJump() {
    if (!(GetStateFlags() & dvstCollectJumps)) return;
    TCustomDVFormattedData* holder = CaptureMouseData != nullptr ? CaptureMouseData : this;
    const int jump = holder->HasState(dvfsJumpHovered) ? holder->HoveredJump : -1;
    holder->ClearState(dvfsJumpHovered);
    holder->HoveredJump = -1;
    // When the hover is held by the document that captured the mouse, this document's own state is
    // cleared too, so that neither keeps a hovered link.
    if (holder != this) {
        ClearState(dvfsJumpHovered);
        HoveredJump = -1;
    }
    if (jump >= 0) InvalidateJumpRect(jump);
}

void TCustomDVFormattedData::ShowItemHint() {
    if (!(GetOptions() & dvoShowItemHints)) return;
    // With no piece under the mouse an empty text is passed on, so that the hint of the item last
    // pointed at does not remain.
    if (DrawItemUnderMouse < 0 || DrawItemUnderMouse >= DrawLines.Count()) {
        ShowHintText(std::string());
        return;
    }
    const TDVDrawLineInfo* di = DrawLines.Items(DrawItemUnderMouse);
    if (di == nullptr || di->ItemNo < 0 || di->ItemNo >= ItemListCount()) return;
    TCustomDVData* outer = GetOutermostData();
    if (outer == nullptr) outer = this;
    // The outermost document has the last word on the text: it receives the item's own hint
    // together with the document and item it belongs to, and what it returns is shown.
    const std::string hint = outer->DoItemHint(this, di->ItemNo, GetItem(di->ItemNo)->Hint);
    ShowHintText(hint);
}

}  // namespace richtext
