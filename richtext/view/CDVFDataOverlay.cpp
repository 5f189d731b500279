// What is drawn over a laid-out document besides its content: an overlay
// drawn by a callback (a guide line while a border is dragged, a resize
// frame) and the caret of a drag passing over the control; the control's
// drag source, asked of the outermost document; the soft page breaks that
// pagination records. Overlay and caret are state of the document: drawing
// or erasing one changes whether it is shown and asks for a repaint of its
// area, and every paint of the control draws what is shown, inverting, on
// top of the document.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

using platform::TCanvas;
using platform::TRect;

namespace {

TCustomDVFormattedData* Formatted(TCustomDVData* d) { return dynamic_cast<TCustomDVFormattedData*>(d); }

TRect SatRect(int64_t l, int64_t t, int64_t r, int64_t b) { return TRect(SatCoord(l), SatCoord(t), SatCoord(r), SatCoord(b)); }

}  // namespace

// ---------------------------------------------------------------------------
// The overlay drawn by a callback

void TCustomDVFormattedData::XorDraw() {
    if (pointer_ == nullptr || pointer_->xorProc == nullptr) return;
    pointer_->xorShown = !pointer_->xorShown;
    // The callback may draw anywhere: the whole viewport is repainted.
    Invalidate();
}

void TCustomDVFormattedData::XorDrawAt(int x, int y) {
    SetXorPoint(x, y);
    XorDraw();
}

void TCustomDVFormattedData::AssignXorDrawing(TDVXorDrawProc proc, void* data) {
    TPointerState& p = Pointer();
    if (p.xorShown) XorDraw();
    p.xorShown = false;
    p.xorProc = proc;
    p.xorData = data;
}

void TCustomDVFormattedData::UnassignXorDrawing(TDVXorDrawProc proc, void* data) {
    if (proc == nullptr || pointer_ == nullptr || proc != pointer_->xorProc || data != pointer_->xorData) return;
    TPointerState& p = *pointer_;
    // A control being taken down repaints nothing.
    if (p.xorShown && !IsControlDestroying()) XorDraw();
    p.xorShown = false;
    p.xorProc = nullptr;
    p.xorData = nullptr;
}

bool TCustomDVFormattedData::ClearXorDrawing() {
    if (!XorDrawingShown()) return false;
    XorDraw();
    return true;
}

void TCustomDVFormattedData::PaintXorDrawing(TCanvas& canvas, const TRect& clip, const TRect& viewport) {
    if (!XorDrawingShown() || pointer_->xorProc == nullptr) return;
    const TPointerState& p = *pointer_;
    const TRect shifted = SatRect(int64_t{viewport.Left} - clip.Left, int64_t{viewport.Top} - clip.Top,
                                  int64_t{viewport.Right} - clip.Left, int64_t{viewport.Bottom} - clip.Top);
    p.xorProc(p.xorData, this, 0, SatCoord(int64_t{p.xorX} - clip.Left), SatCoord(int64_t{p.xorY} - clip.Top), canvas,
              shifted);
    // What the callback left in the canvas is not for the next drawing.
    canvas.Pen().Mode = platform::TPenMode::pmCopy;
    canvas.Pen().Style = platform::TPenStyle::psSolid;
}

// ---------------------------------------------------------------------------
// The drop caret

TDVDragDropCaretInfo* TCustomDVFormattedData::GetDragDropCaretInfo() {
    TCustomDVFormattedData* outer = Formatted(GetOutermostData());
    return outer != nullptr && outer != this ? outer->GetDragDropCaretInfo() : nullptr;
}

bool TCustomDVFormattedData::GetDragCaretClientRect(TRect& r) {
    TDVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (info == nullptr || !info->Placed || info->DVData == nullptr) return false;
    TCustomDVFormattedData* d = info->DVData;
    TCustomDVFormattedData* top = Formatted(d->GetTopData());
    if (top == nullptr) top = d;
    int ox = 0, oy = 0;
    d->GetOrigin(ox, oy);
    const int64_t x = int64_t{info->X} + ox - top->GetHorzScrollOffset();
    const int64_t y = int64_t{info->Y} + oy - d->GetVAlignShift() - top->GetVertScrollOffset();
    // Two pixels wide, rows top .. top + height.
    r = SatRect(x, y, x + 2, y + int64_t{std::max(0, info->Height)} + 1);
    return true;
}

// Asks the control to repaint the caret's rectangle.
static void InvalidateDragCaret(TCustomDVFormattedData& data) {
    TRect r;
    if (!data.GetDragCaretClientRect(r)) return;
    TDVDragDropCaretInfo* info = data.GetDragDropCaretInfo();
    TCustomDVFormattedData* top = dynamic_cast<TCustomDVFormattedData*>(info->DVData->GetTopData());
    (top != nullptr ? top : info->DVData)->InvalidateRect(r);
}

void TCustomDVFormattedData::SetDragCaret(int itemNo, int offs) {
    TDVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (info == nullptr) return;
    // A caret shown elsewhere goes from there.
    if (info->Shown) InvalidateDragCaret(*this);
    info->DVData = this;
    info->ItemNo = itemNo;
    // A drop inserts at the offset kept here: one the item has.
    if (itemNo >= 0 && itemNo < ItemListCount())
        offs = std::clamp(offs, ItemStartOffset(itemNo), ItemEndOffset(itemNo));
    info->ItemOffs = offs;
    info->Placed = false;
    int d = -1, o = 0;
    ItemToDrawItem(itemNo, offs, d, o);
    const TDVDrawLineInfo* di = d >= 0 && d < DrawLines.Count() ? DrawLines.Items(d) : nullptr;
    if (di == nullptr) {
        // No draw item at the position (a document not laid out, an item
        // the layout does not hold): no caret to draw.
        info->Shown = false;
        return;
    }
    TCustomDVItemInfo* item = GetItem(di->ItemNo);
    info->Y = di->Top;
    info->Height = di->Height;
    int64_t x = di->Left;
    TDVStyle* style = GetDVStyle();
    if (item->StyleNo < 0 || di->Length <= 0 || style == nullptr) {
        int ii = -1, io = 0;
        DrawItemToItem(d, o, ii, io);
        if (io > ItemStartOffset(di->ItemNo)) x += di->Width;
    } else if (o > 1) {
        // Text is drawn after the piece's justification space.
        x += di->ExtraWidth;
        const TDVBiDiMode mode = GetParaBiDiMode(item->ParaNo);
        TCanvas own;
        TCanvas* canvas = GetFormatCanvas();
        if (canvas == nullptr) canvas = &own;
        style->ApplyStyle(*canvas, item->ResolveStyleNo(*style), false, 0, false, mode);
        const std::string text = ItemTextCopy(GetItemRawText(di->ItemNo), di->Offs, di->Length, item->ItemOptions);
        const int before = std::min(o - 1, di->Length);
        std::vector<int> pos;
        if (mode != TDVBiDiMode::dvbdUnspecified &&
            GetCharCaretPositions(*canvas, text, pos, di->Width - di->ExtraWidth, item->ItemOptions) &&
            static_cast<size_t>(before) < pos.size()) {
            x += pos[static_cast<size_t>(before)];
        } else {
            std::vector<int> ext(static_cast<size_t>(di->Length), 0);
            platform::TSize size;
            int fit = 0;
            GetTextFitBuf(*canvas, text, di->Length, size, item->ItemOptions, ext.data(), fit,
                          SatCoord(int64_t{di->Width} * 10 + 1000));
            x += ext[static_cast<size_t>(before - 1)];
        }
    } else {
        x += di->ExtraWidth;
    }
    info->X = SatCoord(x);
    info->Placed = true;
    if (info->Shown) InvalidateDragCaret(*this);
}

void TCustomDVFormattedData::DrawDragCaret() {
    TDVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (info == nullptr || !info->Placed) return;
    info->Shown = !info->Shown;
    InvalidateDragCaret(*this);
}

void TCustomDVFormattedData::EraseDragCaret() {
    TDVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (info == nullptr || !info->Shown) return;
    InvalidateDragCaret(*this);
    info->Shown = false;
}

void TCustomDVFormattedData::MoveDragCaret(int x, int y) {
    TDVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (info == nullptr) return;
    EraseDragCaret();
    // The innermost document under the point, and the item and offset there.
    TCustomDVFormattedData* d = this;
    int dx = SatCoord(int64_t{x} + GetHorzScrollOffset());
    int dy = SatCoord(int64_t{y} + GetVertScrollOffset());
    int drawNo = -1, drawOffs = 0;
    for (int depth = 0; depth < 64; ++depth) {
        d->FindDrawItemAtPoint(dx, dy, false, drawNo, drawOffs);
        if (drawNo < 0) break;
        const TDVDrawLineInfo* di = d->DrawLines.Items(drawNo);
        TCustomDVItemInfo* item = d->GetItem(di->ItemNo);
        if (item->StyleNo >= 0) break;
        TCustomDVFormattedData* inner = Formatted(
            dynamic_cast<TCustomDVData*>(item->GetSubDataAt(SatCoord(int64_t{dx} - di->Left), SatCoord(int64_t{dy} - di->Top))));
        if (inner == nullptr || inner == d) break;
        // Into the inner document's coordinates through both origins.
        int ox = 0, oy = 0, ix = 0, iy = 0;
        d->GetOrigin(ox, oy);
        inner->GetOrigin(ix, iy);
        dx = SatCoord(int64_t{dx} + ox - ix);
        dy = SatCoord(int64_t{dy} + oy - iy);
        d = inner;
    }
    if (drawNo < 0) {
        // Nothing laid out under the point: no caret, nothing to scroll to.
        info->DVData = d;
        info->ItemNo = -1;
        info->Placed = false;
        info->Shown = false;
        return;
    }
    int itemNo = -1, itemOffs = 0;
    d->DrawItemToItem(drawNo, drawOffs, itemNo, itemOffs);
    d->SetDragCaret(itemNo, itemOffs);
    d->DrawDragCaret();
    if (!info->Placed) return;
    TCustomDVItemInfo* item = itemNo >= 0 && itemNo < d->ItemListCount() ? d->GetItem(itemNo) : nullptr;
    if (item != nullptr && item->GetBoolProperty(kItemHandlesDrop)) return;
    d->ShowRectangle(info->X, info->Y, 1, info->Height);
}

void TCustomDVFormattedData::PaintDragCaret(TCanvas& canvas, const TRect& clip) {
    TDVDragDropCaretInfo* info = GetDragDropCaretInfo();
    TRect r;
    if (info == nullptr || !info->Shown || !GetDragCaretClientRect(r)) return;
    platform::TPen& pen = canvas.Pen();
    pen.Mode = platform::TPenMode::pmNot;
    pen.Width = 1;
    pen.Style = platform::TPenStyle::psDot;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    // Every even row of the caret, two pixels each.
    const int64_t left = int64_t{r.Left} - clip.Left;
    const int64_t first = std::max<int64_t>(r.Top, clip.Top), last = std::min<int64_t>(r.Bottom - 1, clip.Bottom - 1);
    for (int64_t y = first; y <= last; ++y) {
        if ((y & 1) != 0) continue;
        canvas.MoveTo(SatCoord(left), SatCoord(y - clip.Top));
        canvas.LineTo(SatCoord(left + 2), SatCoord(y - clip.Top));
    }
    pen.Style = platform::TPenStyle::psSolid;
    pen.Mode = platform::TPenMode::pmCopy;
}

// ---------------------------------------------------------------------------
// The drag source

TDVDropSource* TCustomDVFormattedData::GetDropSource() {
    TCustomDVFormattedData* outer = Formatted(GetOutermostData());
    return outer != nullptr && outer != this ? outer->GetDropSource() : nullptr;
}

void TCustomDVFormattedData::ReleaseDropSource() {
    TCustomDVFormattedData* outer = Formatted(GetOutermostData());
    if (outer != nullptr && outer != this) outer->ReleaseDropSource();
}


// ---------------------------------------------------------------------------
// Soft page breaks

void TCustomDVFormattedData::AddSoftPageBreak(const TDVSoftPageBreakInfo& page) {
    if (!SoftPageBreaks) SoftPageBreaks = std::make_unique<TDVSoftPageBreakList>();
    TDVSoftPageBreakList& list = *SoftPageBreaks;
    // Kept in document order, as painting reads it; one entry a page start.
    const auto before = [](const TDVSoftPageBreakInfo& a, const TDVSoftPageBreakInfo& b) {
        return a.ItemNo != b.ItemNo ? a.ItemNo < b.ItemNo : a.Offset < b.Offset;
    };
    auto it = std::lower_bound(list.begin(), list.end(), page, before);
    if (it != list.end() && it->ItemNo == page.ItemNo && it->Offset == page.Offset) *it = page;
    else list.insert(it, page);
}

}  // namespace richtext
