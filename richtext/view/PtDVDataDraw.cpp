// Drawing one page of printable data: the page background, paragraph
// backgrounds over the page's part of each paragraph, then the draw lines
// of the page (a multi-part item shows the part the page holds).
#include <algorithm>
#include <climits>

#include "richtext/model/DVBack.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/DVDrawingContext.h"
#include "richtext/view/PtDVData.h"

namespace richtext {

using platform::TCanvas;
using platform::TRect;

namespace {

// Coordinates are added in int64_t and narrowed only here, so a sum of two large 32-bit values
// cannot wrap before it becomes a canvas coordinate.
int32_t Sat(int64_t v) { return SatCoord(v); }

// The largest buffer an item printed through a bitmap gets; a larger
// visible part prints itself straight onto the canvas.
constexpr int64_t kMaxPrintBitmapPixels = int64_t{1} << 24;

// The canvas's pen, brush and font as a fresh device has them.
void ResetCanvasState(TCanvas& canvas) {
    // DrawPage calls this before the background and again after the postpaint hook, so neither the
    // page nor whatever uses the canvas next inherits a pen, brush or font left by an item.
    canvas.Pen().Color = platform::clBlack;
    canvas.Pen().Style = platform::TPenStyle::psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Color = platform::clWhite;
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    platform::TFont plain;
    canvas.Font().Assign(plain);
}

// The height a draw line takes on a page: a multi-part item only its part.
int64_t HeightOnPage(const TDVDrawLineInfo* di, int part) {
    // The part is a zero-based index into PartsList. An index outside the list, such as the -1
    // used for ordinary lines, falls through to the full height of the draw line.
    if (auto* m = dynamic_cast<const TDVMultiDrawItemInfo*>(di)) {
        if (part >= 0 && part < m->PartCount()) return m->PartsList[static_cast<size_t>(part)]->Height;
    }
    return di->Height;
}

}  // namespace

// A negative area size counts as zero, so the result is then empty rather than inverted: left 100
// with width -5 gives right 100, and DrawPageBackground returns at once for it.
TRect TCustomPrintableDVData::GetPrintAreaRect(int pageNo) {
    const int64_t left = GetPrintAreaLeft(pageNo), top = GetPrintAreaTop();
    return TRect(Sat(left), Sat(top), Sat(left + std::max(0, GetAreaWidth())),
                 Sat(top + std::max(0, GetAreaHeight())));
}

// A usable picture takes precedence over the plain color, which is then not filled here. The color
// is the fallback for a missing background, the style without bitmap, or an absent or empty image.
void TCustomPrintableDVData::DrawPageBackground(TCanvas& canvas, const TRect& printArea) {
    if (printArea.Right <= printArea.Left || printArea.Bottom <= printArea.Top) return;
    TDVBackground* back = GetBackground();
    if (back != nullptr && back->Style != TBackgroundStyle::bsNoBitmap && back->GetImage() != nullptr &&
        !back->GetImage()->Empty()) {
        // Straight onto the page, tiled or placed inside the print area: a
        // page-sized buffer at printer resolution would be tens of megapixels.
        back->DrawItemBackground(canvas, printArea, printArea, true, platform::clNone, PrnRes);
        return;
    }
    // Note data may show a picture, handled above, but gets no color fill from here, even when its
    // GetColor returns a color.
    if (IsNoteData()) return;
    const TColor color = GetColor();
    if (color == platform::clNone) return;
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    canvas.Brush().Color = BackColorForColorMode(color, GetColorMode());
    canvas.FillRect(printArea);
}

// The order is the stacking order: page background, prepaint hook, all paragraph backgrounds, the
// lines, postpaint hook. A background drawn later would cover what is already on the page.
void TCustomPrintableDVData::DrawPage(int pageNo, TCanvas& canvas, bool preview, bool correction) {
    DrawCanvas = &canvas;
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) throw EDocViewError(dverr::PrintStyleNotAssigned);
    // Must come before any drawing: the screen-to-device conversions of the steps below read
    // PrnRes.
    FillResolutionInfo(nullptr, PrnRes);
    ResetCanvasState(canvas);
    DrawPageBackground(canvas, GetPrintAreaRect(pageNo));
    DoPagePrepaint(canvas, pageNo, preview, correction);
    // A page that does not exist still gets its background, and the postpaint hook still follows
    // the prepaint hook; only the body is left out.
    if (!PageExists(pageNo)) {
        DoPagePostpaint(canvas, pageNo, preview);
        return;
    }
    // These defaults describe an empty range, and the clamping below keeps the range inside
    // DrawLines, so a document without draw lines draws no body.
    int first = 0, firstPart = -1, last = -1;
    GetPageDrawRange(pageNo, first, firstPart, last);
    first = std::max(first, 0);
    last = std::min(last, DrawLines.Count() - 1);
    if (first <= last) {
        DrawParaBackgrounds(canvas, pageNo, first, firstPart, last);
        int32_t originY = GetPageStartY(pageNo);
        for (int i = first; i <= last; ++i) {
            const TDVDrawLineInfo* di = DrawLines.At(i);
            const bool multi = dynamic_cast<const TDVMultiDrawItemInfo*>(di) != nullptr;
            // -1 marks an ordinary line. A multi-part line shows the part the page begins with
            // when it is the continued first line, otherwise its part 0.
            const int part = !multi ? -1 : (i == first && firstPart >= 0 ? firstPart : 0);
            // On such a page GetPageStartY holds the negated page y of the part, not a document y.
            // DrawOneLine subtracts the origin from Top, so Top 5000 and a start of -40 give
            // origin 4960 and y 40. The lines after it have their own origin, GetPageStartY2: with
            // 8200 there, a line at Top 9000 lands at y 800.
            if (i == first && firstPart >= 0 && multi) {
                // The page begins inside the item: its part stands at the top.
                DrawOneLine(canvas, pageNo, i, part, Sat(int64_t{di->Top} + GetPageStartY(pageNo)));
                originY = GetPageStartY2(pageNo);
            } else {
                DrawOneLine(canvas, pageNo, i, part, originY);
            }
        }
    }
    DoPagePostpaint(canvas, pageNo, preview);
    ResetCanvasState(canvas);
    DrawCanvas = nullptr;
}

// Needs first <= last and a style. Lines are grouped by paragraph, and each group gets one
// rectangle around just those of its lines that stand on this page.
void TCustomPrintableDVData::DrawParaBackgrounds(TCanvas& canvas, int pageNo, int first, int firstPart, int last) {
    TDVStyle& style = *GetDVStyle();
    const bool hasEvent = static_cast<bool>(style.OnDrawParaBack);
    const int64_t left0 = GetPrintAreaLeft(pageNo);
    const int64_t lm = ScreenToDeviceX(GetLeftMargin(), PrnRes);
    const int32_t startY = GetPageStartY(pageNo), startY2 = GetPageStartY2(pageNo);
    const bool continued =
        firstPart >= 0 && dynamic_cast<const TDVMultiDrawItemInfo*>(DrawLines.At(first)) != nullptr;
    // Page y of a draw line's top.
    auto lineY = [&](int k) -> int64_t {
        const TDVDrawLineInfo* di = DrawLines.At(k);
        // Has to agree with the origins DrawPage hands to DrawOneLine, or backgrounds and text
        // drift apart on pages that begin inside a multi-part line.
        if (continued && k == first) return -int64_t{startY};
        return int64_t{di->Top} - (continued && k > first ? startY2 : startY);
    };
    int i = first;
    while (i <= last) {
        // j ends one past the paragraph's last line on this page. Line i is taken without a test,
        // so a paragraph continued from the page before forms a group too.
        int j = i + 1;
        while (j <= last && !DrawItemStartsParagraph(j)) ++j;
        const int itemNo = DrawLines.At(i)->ItemNo;
        TCustomDVItemInfo* item = GetItem(itemNo);
        const int32_t paraNo = item->ParaNo;
        if (paraNo >= 0 && paraNo < style.ParaStyles().Count() && item->StyleNo != dvsBreak) {
            TParaInfo& para = style.ParaStyles().Items(paraNo);
            // With an OnDrawParaBack handler even a paragraph without border and color goes on,
            // since the handler may draw something itself.
            const bool skip = para.Border.Style == TDVBorderStyle::dvbNone &&
                              para.Background.Color == platform::clNone && !hasEvent;
            if (!skip) {
                // Only a negative first-line indent moves the left edge: indents 40 and -15 give
                // 25, while 40 and +15 stay at 40, before conversion to device pixels.
                const int64_t left =
                    left0 + lm + ScreenToDeviceX(Sat(int64_t{para.LeftIndent} + std::min<int32_t>(para.FirstIndent, 0)), PrnRes);
                int64_t right = left0 + lm + TextWidth - ScreenToDeviceX(para.RightIndent, PrnRes);
                // The extremes are always replaced, because the group holds at least line i.
                int64_t top = INT64_MAX, bottom = INT64_MIN;
                for (int k = i; k < j; ++k) {
                    const TDVDrawLineInfo* di = DrawLines.At(k);
                    const int part = dynamic_cast<const TDVMultiDrawItemInfo*>(di) == nullptr
                                         ? -1
                                         : (k == first && firstPart >= 0 ? firstPart : 0);
                    const int64_t y = lineY(k);
                    // A line that runs past the right indent widens the rectangle, so the
                    // background still reaches its end.
                    right = std::max<int64_t>(right, left0 + di->Left + di->Width);
                    // Line spacing belongs to the background: y 200, space above 10, height 50 and
                    // space below 6 cover 190 to 256.
                    top = std::min<int64_t>(top, y - di->SpaceAbove);
                    bottom = std::max<int64_t>(bottom, y + HeightOnPage(di, part) + di->SpaceBelow);
                }
                TRect r(Sat(left), Sat(top), Sat(right), Sat(bottom));
                // Kept before the offsets are applied: the background fills the inflated
                // rectangle, the border starts from this one and is drawn afterwards, on top.
                const TRect base = r;
                para.Background.InflateByOffsetsScaled(r, PrnRes);
                {
                    TDVStyleDrawingContext context(style, itemNo, this);
                    style.DrawParaBack(canvas, paraNo, r, GetColorMode(), true);
                }
                if (para.Border.Style != TDVBorderStyle::dvbNone) para.Border.Draw(base, canvas);
            }
        }
        i = j;
    }
}

// The print area's left is added here, but its top is not: the vertical position comes entirely
// from originY.
void TCustomPrintableDVData::DrawOneLine(TCanvas& canvas, int pageNo, int drawItemNo, int part, int32_t originY) {
    TDVStyle& style = *GetDVStyle();
    TDVDrawLineInfo* di = DrawLines.At(drawItemNo);
    TCustomDVItemInfo* item = GetItem(di->ItemNo);
    const TDVColorMode mode = GetColorMode();
    const int64_t left0 = GetPrintAreaLeft(pageNo);
    const int32_t x = Sat(left0 + di->Left);
    const int32_t y = Sat(int64_t{di->Top} - originY);
    auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(di);
    if (multi != nullptr) {
        // Print has no argument for the part, so the part travels in the draw line itself and is
        // set back to -1 after the item is drawn.
        multi->PrintPart = part;
        PaintMultiPartBackground(canvas, drawItemNo, part, x, y);
    }
    // The hook runs for each checkpoint; the visible mark also needs dvoShowCheckpoints. Both come
    // before the item, which is drawn over them.
    if (item->Checkpoint) {
        DrawCheckpointHook(canvas, drawItemNo, x, y);
        if (GetOptions() & dvoShowCheckpoints) style.DrawCheckpoint(canvas, x, y, di->Width, di->ItemNo, 0, false);
    }
    TDVStyleDrawingContext context(style, di->ItemNo, this);
    if (item->StyleNo >= 0) {
        const int ts = item->ResolveStyleNo(style);
        style.ApplyStyleColor(canvas, ts, 0, true, mode);
        style.ApplyStyle(canvas, ts, false, 0, false, GetItemBiDiMode(di->ItemNo));
        const std::string raw = DrawLines.GetSubString(drawItemNo, Items());
        std::string text;
        const bool allCaps = (style.TextStyles().Items(ts).StyleEx & dvfsAllCaps) != 0;
        PrepareDisplayText(raw, item->ItemOptions, allCaps, GetStyleCodePage(ts), IsWrappedLineEnd(drawItemNo), text,
                           false, false);
        TDVDrawTextParams p;
        p.Rect = TRect(x, y, Sat(int64_t{x} + di->Width), Sat(int64_t{y} + di->Height));
        p.OffsetX = di->ExtraWidth;
        p.Unicode = (item->ItemOptions & dvioUnicodeText) != 0;
        p.ColorMode = mode;
        p.Printing = true;
        // When the page is drawn on another canvas than the one used for formatting, the text
        // drawing also gets the formatting canvas as its reference.
        TCanvas* ref = GetFormatCanvas();
        if (ref != nullptr && ref != &canvas) p.RefCanvas = ref;
        p.DefBiDiMode = GetItemBiDiMode(di->ItemNo);
        style.DrawStyleText(text, canvas, ts, p);
        return;
    }
    // Reached only by non-text items, as text has returned above.
    DrawItemHook(canvas, drawItemNo, x, y);
    if (item->GetBoolProperty(0)) {
        // A full-line item gets the text width.
        const int64_t lm = ScreenToDeviceX(GetLeftMargin(), PrnRes);
        item->Print(canvas, Sat(left0 + lm), y, Sat(left0 + lm + TextWidth), false, false, PrnRes, style, di, mode,
                    this);
    } else if (item->GetStyledBoolProperty(1, style)) {
        // Through a bitmap of the image's size, cut to the print area: sizes
        // come from files, and only what the page shows is worth a buffer.
        int64_t w = item->GetImageWidth(style), h = item->GetImageHeight(style);
        // The buffer needs only the height of the part shown. A part that reports no image height
        // keeps that of the whole image.
        if (multi != nullptr && part >= 0 && part < multi->PartCount()) {
            const int64_t ph = multi->PartsList[static_cast<size_t>(part)]->GetImgHeight();
            if (ph > 0) h = ph;
        }
        const int64_t bx = int64_t{x} + ScreenToDeviceX(item->GetHSpacing(), PrnRes);
        const int64_t by = int64_t{y} + ScreenToDeviceY(item->GetVSpacing(), PrnRes);
        // The clip rectangle is the whole surface when the canvas has no clip.
        const TRect area = platform::IntersectRect(GetPrintAreaRect(pageNo), canvas.ClipRect());
        bool drawn = false;
        // An item that starts left of or above the visible area skips the buffer, which is cut
        // only at the right and bottom, and goes to Print below.
        if (w > 0 && h > 0 && bx >= area.Left && by >= area.Top && bx < area.Right && by < area.Bottom) {
            // The buffer is in screen pixels, so the visible rest is converted back, with one
            // pixel more for rounding. At 600 device and 96 screen pixels per inch, 1250 device
            // pixels become 200 + 1, and an image 3000 wide needs a buffer only 201 wide.
            const int64_t visW = DeviceToScreenX(Sat(area.Right - bx), PrnRes) + 1;
            const int64_t visH = DeviceToScreenY(Sat(area.Bottom - by), PrnRes) + 1;
            const int bw = static_cast<int>(std::clamp<int64_t>(std::min(w, visW), 1, 1 << 15));
            const int bh = static_cast<int>(std::clamp<int64_t>(std::min(h, visH), 1, 1 << 15));
            // The product is formed in 64 bits. 4096 by 4096 just fits the limit; 8192 by 4096
            // does not and leaves drawn false, so the item prints directly.
            if (int64_t{bw} * bh <= kMaxPrintBitmapPixels) {
                platform::TBitmap bmp(bw, bh);
                if (item->PrintToBitmap(bmp, false, this, di, part, mode)) {
                    DrawGraphicToDevice(canvas, Sat(bx), Sat(by), true, bmp, &PrnRes, -1, -1);
                }
                // Set even when PrintToBitmap returns false: the item then shows nothing here and
                // is not tried again through Print.
                drawn = true;
            }
        }
        // Past the visible area's right or bottom edge nothing shows; what
        // the buffer could not take prints itself.
        const bool hidden = bx >= area.Right || by >= area.Bottom || area.Right <= area.Left || area.Bottom <= area.Top;
        if (!drawn && !hidden)
            item->Print(canvas, x, y, x, false, false, PrnRes, style, di, mode, this);
    } else {
        item->Print(canvas, x, y, x, false, false, PrnRes, style, di, mode, this);
    }
    if (multi != nullptr) multi->PrintPart = -1;
}

}  // namespace richtext
