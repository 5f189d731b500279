// The item resizer: handles, hit test, the drag of a handle and its
// constraints, and the undoable size change that ends it.
#include "richtext/edit/DVResize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

using platform::TCanvas;
using platform::TRect;
using platform::TShiftState;

namespace {

// A handle's square reaches this far from its centre; the hit test takes
// the same distance.
constexpr int kHandleHalf = 3;
// Items narrower or lower than this get their handles outside.
constexpr int kSmallItem = 12;

// The centre is kept in half steps of the item's size, so one table serves items of all sizes;
// HandleCentre turns it into pixels. The signs point into the item: a positive edge offset moves a
// handle inwards, a negative one outwards, and a middle handle has 0 along its side and stays
// halfway.
struct THandleInfo {
    int kx, ky;  // the centre: 0, half or whole of the width, the height (0, 1, 2)
    int dx, dy;  // the edge offset's sign for x and y
    platform::TCursor cursor;
};

// The index is the number kept in Handle. The corners come first, so ConstrainFrame can pick them
// out by a number of 3 or less, and kMoves follows the same order: a change to one table needs the
// same change in the other.
constexpr THandleInfo kHandles[8] = {
    {0, 0, +1, +1, platform::crSizeNWSE}, {2, 0, -1, +1, platform::crSizeNESW},
    {2, 2, -1, -1, platform::crSizeNWSE}, {0, 2, +1, -1, platform::crSizeNESW},
    {1, 0, 0, +1, platform::crSizeNS},    {2, 1, -1, 0, platform::crSizeWE},
    {1, 2, 0, -1, platform::crSizeNS},    {0, 1, +1, 0, platform::crSizeWE},
};

// The edges each handle moves: left, top, right, bottom.
constexpr bool kMoves[8][4] = {
    {true, true, false, false}, {false, true, true, false}, {false, false, true, true},
    {true, false, false, true}, {false, true, false, false}, {false, false, true, false},
    {false, false, false, true}, {true, false, false, false},
};

// The range is symmetric because an edge dragged to the left of the item or above it has a
// negative coordinate.
int64_t ClampCoord(int64_t v) { return std::clamp(v, -kDVCoordLimit, kDVCoordLimit); }

// Narrows by saturating: a value beyond 32 bits becomes INT32_MIN or INT32_MAX instead of wrapping
// to the other sign.
int32_t ToInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// round(a × k) - b with ties to even, in 64 bits (far beyond any coordinate
// the layout keeps; the frame is clamped afterwards).
int64_t ScaledMinus(int64_t a, double k, int64_t b) {
    // nearbyint follows the current rounding mode, by default to the nearest with ties to even:
    // 2.5 gives 2 and 3.5 gives 4.
    double v = std::nearbyint(static_cast<double>(a) * k);
    constexpr double kFar = 4.0 * static_cast<double>(kDVCoordLimit);
    // Clamped while still a double, since converting one beyond the range of int64_t is undefined.
    v = std::clamp(v, -kFar, kFar);
    return static_cast<int64_t>(v) - b;
}

// Twice the border spacing of a picture-like item (0 for others).
int64_t DoubleSpacing(const TCustomDVItemInfo* item) {
    // The cast gives null for a null item as well as for an item of another type, so both count as
    // having no spacing.
    const auto* rect = dynamic_cast<const TDVRectItemInfo*>(item);
    return rect != nullptr ? 2 * int64_t{rect->Spacing} : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and finding the draw item

TDVItemResizer::TDVItemResizer(TCustomDVFormattedData& data, int drawItemNo) : data_(data) {
    const TDVDrawLineInfo* di = data.DrawLines.Items(drawItemNo);
    // Refused before a field is filled in, so a resizer that exists began with a real draw item.
    if (di == nullptr) throw EListError("List index out of bounds (" + std::to_string(drawItemNo) + ")");
    DrawItemNo = drawItemNo;
    ItemNo = di->ItemNo;
    Item = data.GetItem(di->ItemNo);
    Width = di->Width;
    Height = di->Height;
}

// The document holds this object's address as the overlay's argument, so the overlay has to go
// before the memory does.
TDVItemResizer::~TDVItemResizer() { HideFrame(); }

std::unique_ptr<TDVItemResizer> TDVItemResizer::CreateForItem(TCustomDVFormattedData& data, int itemNo) {
    if (itemNo < 0 || itemNo >= data.ItemListCount()) return nullptr;
    TCustomDVItemInfo* item = data.GetItem(itemNo);
    // Numbers of 0 and above are text styles; a non-text item has a negative one.
    if (item->StyleNo >= 0 || !item->GetBoolProperty(7)) return nullptr;
    if (data.ParaHasOption(item->ParaNo, TDVParaOption::dvpaoReadOnly)) return nullptr;
    // An item that is not laid out has no draw item, and so no size to start from.
    const int d = data.FindFirstDrawItemOfItem(itemNo);
    if (d < 0) return nullptr;
    auto r = std::make_unique<TDVItemResizer>(data, d);
    if (item->GetBoolProperty(8)) r->HandlesPosition = 1;
    return r;
}

const TDVDrawLineInfo* TDVItemResizer::DrawItem() {
    const TDVDrawLines& lines = data_.DrawLines;
    // The range is tested before GetItem is called, and the item is then compared by address, so a
    // number that has come to name another item is not mistaken for the old one.
    if (ItemNo >= 0 && ItemNo < data_.ItemListCount() && data_.GetItem(ItemNo) == Item && DrawItemNo >= 0 &&
        DrawItemNo < lines.Count()) {
        const TDVDrawLineInfo* di = lines.Items(DrawItemNo);
        // The entry must also be the first of its item. If draw items 4 and 5 both belong to item
        // 2, number 5 fails here because its predecessor has the same ItemNo, and Rebuild finds 4.
        if (di != nullptr && di->ItemNo == ItemNo &&
            (DrawItemNo == 0 || lines.Items(DrawItemNo - 1) == nullptr ||
             lines.Items(DrawItemNo - 1)->ItemNo != ItemNo))
            return di;
    }
    // Rebuild may have changed DrawItemNo, so the number is read afresh after it.
    if (!Rebuild()) return nullptr;
    return lines.Items(DrawItemNo);
}

// The layout (or the item list) changed since the numbers were taken: the
// item is looked for by identity, then its first draw item. The sizes are
// taken again unless a drag is under way (its frame follows the draw item
// at each move anyway).
bool TDVItemResizer::Rebuild() {
    if (Item == nullptr) return false;
    int itemNo = ItemNo;
    // The old number is tried first; the search through the items is needed only when the item has
    // moved.
    if (itemNo < 0 || itemNo >= data_.ItemListCount() || data_.GetItem(itemNo) != Item)
        itemNo = data_.IndexOfItem(Item);
    if (itemNo < 0) return false;
    const TCustomDVItemInfo* item = data_.GetItem(itemNo);
    // Only an address that a new item of another kind took could fail here.
    if (item->StyleNo >= 0 || !item->GetBoolProperty(7)) return false;
    const int d = data_.FindFirstDrawItemOfItem(itemNo);
    // Both tests come before the fields are written, so a failed rebuild leaves the old numbers
    // and a later call can try again.
    if (d < 0 || data_.DrawLines.Items(d) == nullptr) return false;
    ItemNo = itemNo;
    DrawItemNo = d;
    if (!Dragging) {
        const TDVDrawLineInfo* di = data_.DrawLines.Items(d);
        Width = di->Width;
        Height = di->Height;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Handles

int TDVItemResizer::EdgeOffset() const {
    // This overrides HandlesPosition. In a width of 10, handles set inwards would have their
    // centres at 3 and 7, only 4 apart, while each square is 6 wide.
    if (Width < kSmallItem || Height < kSmallItem) return -kHandleHalf;
    // The signs in kHandles give these values their direction: position 0 puts the top left centre
    // at (3, 3), position 1 at (-3, -3).
    switch (HandlesPosition) {
        case 0: return kHandleHalf;
        case 1: return -kHandleHalf;
        default: return 0;
    }
}

// Halves are whole-number divisions, so a width of 101 has its middle at 50. For an item of 100 x
// 60 with its handles inside, handle 2 lies at (100, 60) without the offset and at (97, 57) with
// it.
void TDVItemResizer::HandleCentre(int handle, bool withOffset, int64_t& x, int64_t& y) const {
    const THandleInfo& h = kHandles[handle];
    x = h.kx == 0 ? 0 : (h.kx == 1 ? Width / 2 : int64_t{Width});
    y = h.ky == 0 ? 0 : (h.ky == 1 ? Height / 2 : int64_t{Height});
    if (withOffset) {
        const int d = EdgeOffset();
        x += h.dx * d;
        y += h.dy * d;
    }
}

void TDVItemResizer::DrawHandles(TCanvas& canvas, int xShift, int yShift) {
    const TDVDrawLineInfo* di = DrawItem();
    if (di == nullptr) return;
    const int64_t left = int64_t{di->Left} - xShift, top = int64_t{di->Top} - yShift;
    platform::TPen& pen = canvas.Pen();
    pen.Width = 1;
    pen.Color = platform::clBlack;
    pen.Style = platform::TPenStyle::psSolid;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    for (int h = 0; h < 8; ++h) {
        int64_t cx = 0, cy = 0;
        HandleCentre(h, true, cx, cy);
        cx += left;
        cy += top;
        // Goes from the outside in with squares of 6, 4 and 2 pixels. On a black picture the
        // copied outer outline cannot be seen, but the inverted inner ones turn white there.
        for (int half = kHandleHalf; half >= 1; --half) {
            pen.Mode = half == kHandleHalf ? platform::TPenMode::pmCopy : platform::TPenMode::pmNot;
            canvas.Rectangle(SatCoord(cx - half), SatCoord(cy - half), SatCoord(cx + half), SatCoord(cy + half));
        }
    }
    // The canvas is the caller's, so the mode is put back for whatever is drawn next; the pen's
    // colour and the clear brush stay as set here.
    pen.Mode = platform::TPenMode::pmCopy;
}

bool TDVItemResizer::GetHandleAt(int x, int y, int& index, int xShift, int yShift) {
    const TDVDrawLineInfo* di = DrawItem();
    if (di == nullptr) return false;
    // Brings the point into the item's own coordinates: with Left 50, xShift 20 and x 33 the
    // result is 3.
    const int64_t px = int64_t{x} - (int64_t{di->Left} - xShift);
    const int64_t py = int64_t{y} - (int64_t{di->Top} - yShift);
    for (int h = 0; h < 8; ++h) {
        int64_t cx = 0, cy = 0;
        HandleCentre(h, true, cx, cy);
        // Both ends count, so a handle answers over 7 pixels each way. Where handles overlap on a
        // small item the lower number wins, which puts corners before sides. The index is written
        // only on a hit.
        if (std::llabs(px - cx) <= kHandleHalf && std::llabs(py - cy) <= kHandleHalf) {
            index = h;
            return true;
        }
    }
    return false;
}

platform::TCursor TDVItemResizer::GetCursor(int handle) {
    return handle >= 0 && handle < 8 ? kHandles[handle].cursor : platform::crDefault;
}

// ---------------------------------------------------------------------------
// The drag

bool TDVItemResizer::MouseDown(int x, int y, int xShift, int yShift) {
    int h = 0;
    if (!GetHandleAt(x, y, h, xShift, yShift)) return false;
    // GetHandleAt has just succeeded, so the stored numbers are up to date and the draw item is
    // there.
    const TDVDrawLineInfo* di = DrawItem();
    int64_t cx = 0, cy = 0;
    // Measured from the centre without the edge offset, so the delta absorbs the offset too.
    // Handle 5 of an item 100 wide is drawn at 97; pressed at 98 it gives DeltaX -2, and MouseMove
    // at the same point yields 98 + 2 = 100, so the size does not jump.
    HandleCentre(h, false, cx, cy);
    Dragging = true;
    Handle = static_cast<uint8_t>(h);
    DeltaX = ToInt(int64_t{x} - (int64_t{di->Left} - xShift) - cx);
    DeltaY = ToInt(int64_t{y} - (int64_t{di->Top} - yShift) - cy);
    // Starting from the item's own size lets a click without a move end with that size.
    Frame = TRect(0, 0, di->Width, di->Height);
    Cancelled = false;
    return true;
}

void TDVItemResizer::MouseMove(TShiftState shift, int x, int y, int xShift, int yShift) {
    if (!Dragging) return;
    const TDVDrawLineInfo* di = DrawItem();
    if (di == nullptr) {
        Cancel();
        return;
    }
    const int32_t px = SatCoord(int64_t{x} - DeltaX - (int64_t{di->Left} - xShift));
    const int32_t py = SatCoord(int64_t{y} - DeltaY - (int64_t{di->Top} - yShift));
    // The frame is built anew from the item's size at each move and not from the previous frame,
    // so roundings do not add up and letting go of Ctrl or Shift takes its effect away.
    Frame = TRect(0, 0, di->Width, di->Height);
    // The mask keeps the index within the eight rows whatever the public field Handle holds.
    const bool* moves = kMoves[Handle & 7];
    if (moves[0]) Frame.Left = px;
    if (moves[1]) Frame.Top = py;
    if (moves[2]) Frame.Right = px;
    if (moves[3]) Frame.Bottom = py;
    ConstrainFrame(moves[0], moves[1], moves[2], moves[3], shift);
}

// The order of the steps matters: mirroring comes before the proportions, which then work on the
// mirrored size, and the coordinate limit comes last because scaling can enlarge the frame.
void TDVItemResizer::ConstrainFrame(bool leftMoved, bool topMoved, bool rightMoved, bool bottomMoved,
                                    TShiftState shift) {
    const TDVDrawLineInfo* di = DrawItem();
    if (di == nullptr) return;
    int64_t l = Frame.Left, t = Frame.Top, r = Frame.Right, b = Frame.Bottom;
    const int64_t w0 = di->Width, h0 = di->Height;
    // 1. At least 2 pixels each way.
    if (r - 1 <= l) {
        // The dragged edge gives way and the opposite one stays: a left edge dragged to 105 on an
        // item 100 wide ends at 98.
        if (leftMoved) l = r - 2;
        if (rightMoved) r = l + 2;
    }
    if (b - 1 <= t) {
        if (topMoved) t = b - 2;
        if (bottomMoved) b = t + 2;
    }
    // 2. Ctrl: mirrored about the item's centre.
    const bool ctrl = (shift & platform::ssCtrl) != 0;
    if (ctrl) {
        // Reflects the dragged edge: on an item 100 wide, a left edge at -10 puts the right one at
        // 110, with the centre still at 50.
        if (leftMoved) r = w0 - l;
        if (topMoved) b = h0 - t;
        if (rightMoved) l = w0 - r;
        if (bottomMoved) t = h0 - b;
    }
    // 3, 4. The proportions of the item without its border spacing.
    const bool proportional = (shift & platform::ssShift) != 0 || (ProportionalCornerResize && Handle <= 3);
    if (proportional) {
        const int64_t spacing = DoubleSpacing(data_.GetItem(ItemNo));
        const int64_t pw = w0 - spacing, ph = h0 - spacing;
        // An item no larger than its spacing has no proportions to keep and would lead to a
        // division by zero; its frame stays as dragged.
        if (pw >= 1 && ph >= 1) {
            const double kx = static_cast<double>(r - l) / static_cast<double>(pw);
            const double ky = static_cast<double>(b - t) / static_cast<double>(ph);
            // The side with the smaller factor grows to match the other. An item of 100 x 50
            // without spacing, dragged to 150 x 60, has kx 1.5 and ky 1.2, so the height gains 50
            // × 1.5 - 60 = 15 and becomes 75.
            if (kx <= ky) {
                const int64_t dw = ScaledMinus(pw, ky, r - l);
                if (ctrl) {
                    l -= dw / 2;
                    r += dw / 2;
                } else if (leftMoved) {
                    l -= dw;
                } else {
                    // The middle handles of the top and bottom come here too, since they move
                    // neither side edge: the left edge stays and the width grows to the right.
                    r += dw;
                }
            } else {
                const int64_t dh = ScaledMinus(ph, kx, b - t);
                if (ctrl) {
                    t -= dh / 2;
                    b += dh / 2;
                } else if (topMoved) {
                    t -= dh;
                } else {
                    b += dh;
                }
            }
        }
    }
    // The layout keeps no size beyond its coordinate limit: the moving edge
    // gives way first, then every edge stays within it.
    if (r - l > kDVCoordLimit) {
        if (leftMoved) l = r - kDVCoordLimit;
        else r = l + kDVCoordLimit;
    }
    if (b - t > kDVCoordLimit) {
        if (topMoved) t = b - kDVCoordLimit;
        else b = t + kDVCoordLimit;
    }
    Frame = TRect(static_cast<int32_t>(ClampCoord(l)), static_cast<int32_t>(ClampCoord(t)),
                  static_cast<int32_t>(ClampCoord(r)), static_cast<int32_t>(ClampCoord(b)));
}

void TDVItemResizer::MouseUp() {
    if (!Cancelled) {
        // Only the resizer's own size changes here; the item takes it when ApplyItemResize is
        // called.
        Width = SatCoord(int64_t{Frame.Right} - Frame.Left);
        Height = SatCoord(int64_t{Frame.Bottom} - Frame.Top);
    }
    Dragging = false;
    Cancelled = false;
}

// Clearing Dragging makes further moves do nothing, while Cancelled stays set until MouseUp or the
// next MouseDown resets it.
void TDVItemResizer::Cancel() {
    Dragging = false;
    Cancelled = true;
}

// ---------------------------------------------------------------------------
// The frame

void TDVItemResizer::DrawFrame(TCanvas& canvas, int xShift, int yShift) {
    const TDVDrawLineInfo* di = DrawItem();
    if (di == nullptr) return;
    const int64_t left = int64_t{di->Left} - xShift, top = int64_t{di->Top} - yShift;
    platform::TPen& pen = canvas.Pen();
    pen.Mode = platform::TPenMode::pmNot;
    pen.Width = 1;
    pen.Style = platform::TPenStyle::psDot;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    canvas.Rectangle(SatCoord(left + Frame.Left), SatCoord(top + Frame.Top), SatCoord(left + Frame.Right),
                     SatCoord(top + Frame.Bottom));
    pen.Mode = platform::TPenMode::pmCopy;
    pen.Style = platform::TPenStyle::psSolid;
}

// The overlay point is kept at (0, 0): the point the callback gets is then
// minus the canvas's offset in the area, which turns the scroll offsets
// into the canvas's shifts.
void TDVItemResizer::XorDrawFrame(void* resizer, TCustomDVFormattedData* sender, TShiftState /*shift*/, int x, int y,
                                  TCanvas& canvas, const TRect& /*viewport*/) {
    if (resizer == nullptr || sender == nullptr) return;
    // For a canvas that starts 30 pixels into the area x is -30, and with a scroll offset of 200
    // the shift becomes 230.
    const int xShift = SatCoord(int64_t{sender->GetHorzScrollOffset()} - x);
    const int yShift = SatCoord(int64_t{sender->GetVertScrollOffset()} - y);
    static_cast<TDVItemResizer*>(resizer)->DrawFrame(canvas, xShift, yShift);
}

void TDVItemResizer::ShowFrame() {
    if (FrameShown()) return;
    data_.AssignXorDrawing(&TDVItemResizer::XorDrawFrame, this);
    // This fixes the overlay point at the origin, which the shifts worked out in XorDrawFrame rely
    // on.
    data_.XorDrawAt(0, 0);
}

void TDVItemResizer::HideFrame() { data_.UnassignXorDrawing(&TDVItemResizer::XorDrawFrame, this); }

void TDVItemResizer::InvalidateFrame() {
    if (FrameShown()) data_.Invalidate();
}

bool TDVItemResizer::FrameShown() const {
    return data_.UsesXorDrawing(&TDVItemResizer::XorDrawFrame) && data_.XorDrawingShown();
}

// ---------------------------------------------------------------------------
// Applying the size

bool ApplyItemResize(TDVEditDVData& data, int itemNo, int width, int height) {
    if (itemNo < 0 || itemNo >= data.ItemListCount()) return false;
    TCustomDVItemInfo* item = data.GetItem(itemNo);
    if (item->StyleNo >= 0) return false;
    auto* control = dynamic_cast<TDVControlItemInfo*>(item);
    if (control != nullptr && !control->Control) return false;
    const int64_t spacing = DoubleSpacing(item);
    // The draw item's size includes the spacing, the stored size does not: with a spacing of 5, a
    // width of 120 becomes 110, while 8 would give -2 and becomes 1.
    const int32_t w = static_cast<int32_t>(std::clamp<int64_t>(int64_t{width} - spacing, 1, kDVCoordLimit));
    const int32_t h = static_cast<int32_t>(std::clamp<int64_t>(int64_t{height} - spacing, 1, kDVCoordLimit));
    // A size the item already has changes nothing and leaves no step.
    if (control != nullptr) {
        if (control->Control->Width() == w && control->Control->Height() == h) return false;
    } else {
        int32_t oldW = 0, oldH = 0;
        // An item that cannot tell its image size is refused before anything is touched.
        if (!item->ReadIntAttribute(3, oldW) || !item->ReadIntAttribute(4, oldH)) return false;
        if (oldW == w && oldH == h) return false;
    }
    // Asked only once a real change is certain, and before the undo sequence is opened.
    if (!data.CanChange()) return false;
    const TDVSelectionRange sel = data.ReadSelectionRange(false);
    int caretItemNo = -1, caretOffs = 0;
    data.GetCaretPosition(caretItemNo, caretOffs);
    const TDVEditDVData::TEditRange range = data.BeginEditRange(itemNo, itemNo);
    // The result tells whether this call opened the sequence; only then is UndoDest reset below,
    // so a sequence begun by a caller is left to that caller.
    const bool opened = data.BeginUndoSequence(13, true);
    data.SetUndoGroupMode(true);
    try {
        if (control != nullptr) {
            data.Do_Resize(itemNo, w, false, h);
        } else {
            data.Do_ExtraIntProperty(itemNo, 4, h);
            data.Do_ExtraIntProperty(itemNo, 3, w);
        }
        // The layout comes before the selection and the caret, so that these are put back against
        // the new draw items.
        data.ReformatAfterEdit(range, false);
        if (sel.StartItemNo >= 0 && sel.EndItemNo >= 0)
            data.StoreSelectionBounds(sel.StartItemNo, sel.StartOffs, sel.EndItemNo, sel.EndOffs);
        if (caretItemNo >= 0) data.SetCaretAt(caretItemNo, caretOffs, false);
    } catch (...) {
        // The undo state is put back on failure as well, or later edits would be recorded as if
        // they belonged to this step.
        data.SetUndoGroupMode(false);
        if (opened) data.UndoDest = dvudNowhere;
        throw;
    }
    data.SetUndoGroupMode(false);
    if (opened) data.UndoDest = dvudNowhere;
    data.Invalidate();
    // Reported last, when the undo state is closed and the layout is up to date.
    data.Change(true);
    return true;
}

bool ApplyItemResize(TDVEditDVData& data, TDVItemResizer& resizer) {
    // This test has to come first, because it may rebuild the resizer and so correct the ItemNo
    // passed on below.
    if (!resizer.IsValid()) return false;
    return ApplyItemResize(data, resizer.ItemNo, resizer.Width, resizer.Height);
}

}  // namespace richtext
