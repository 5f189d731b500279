// The frame with eight handles that an editor shows around a selected
// resizable item (a picture or a control): it draws the handles, tells which
// handle lies under the mouse and which cursor shows there, follows the drag
// of a handle with a dotted frame drawn by inversion, and yields the new
// width and height when the mouse is released.
//
// Coordinates given to it are window coordinates together with the
// document's shifts: the item lies at its draw item's left and top minus
// xShift and yShift (the scroll offsets for mouse events; the paint's shifts
// when drawing on a paint's canvas).
//
// The resizer keeps the numbers of its item and of the item's first draw
// item, never a pointer into the layout: a reformat frees and rebuilds the
// draw items, so each use reads the draw item again from the document, and
// when the number no longer names the item's first draw item the resizer is
// rebuilt over the one that does now. A resizer whose item is gone from the
// document or from the layout does nothing until its owner replaces it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Graphics.h"
#include "platform/ui/Controls.h"

namespace richtext {

class TCustomDVFormattedData;
class TCustomDVItemInfo;
class TDVDrawLineInfo;
class TDVEditDVData;

class TDVItemResizer {
public:
    // Over the draw item drawItemNo of data (the first draw item of a
    // non-text item); the sizes are taken from it. Raises EListError when
    // drawItemNo names no draw item.
    TDVItemResizer(TCustomDVFormattedData& data, int drawItemNo);
    TDVItemResizer(const TDVItemResizer&) = delete;
    TDVItemResizer& operator=(const TDVItemResizer&) = delete;

    // A resizer for the item itemNo when it is a laid-out non-text item that
    // can be resized with the mouse (item boolean property 7) in a paragraph
    // that is not read-only; nullptr otherwise. Its handles lie outside when
    // the item asks so (item boolean property 8).
    static std::unique_ptr<TDVItemResizer> CreateForItem(TCustomDVFormattedData& data, int itemNo);

    // --- State ---
    // The item's size: taken from the draw item when made (or rebuilt) and
    // replaced by the frame's size when a drag ends.
    int32_t Width = 0;
    int32_t Height = 0;
    // The item's first draw item and the item, by number.
    int32_t DrawItemNo = -1;
    int32_t ItemNo = -1;
    bool Dragging = false;
    bool Cancelled = false;
    // Where inside the grabbed handle the mouse went down: the point minus
    // the handle's centre.
    int32_t DeltaX = 0;
    int32_t DeltaY = 0;
    // The size being dragged, relative to the item's top-left corner.
    platform::TRect Frame;
    // The dragged handle, 0..7: the corners top left, top right, bottom
    // right, bottom left, then the middles of the top, right, bottom and
    // left sides.
    uint8_t Handle = 0;
    // The item, only to recognise it again (never read through).
    const TCustomDVItemInfo* Item = nullptr;
    // Where the handles lie: 0 inside the item (centres 3 pixels in from its
    // edge), 1 outside (3 pixels out), 2 centred on the edge.
    uint8_t HandlesPosition = 0;

    // A corner handle keeps the item's proportions without Shift.
    static inline bool ProportionalCornerResize = true;

    // The item's draw item as the layout holds it now (the resizer rebuilt
    // over the item's first draw item when the layout changed); nullptr when
    // the item is no longer in the document or not laid out.
    const TDVDrawLineInfo* DrawItem();
    // Whether the resizer still has its item laid out.
    bool IsValid() { return DrawItem() != nullptr; }

    // --- Drawing ---
    // The eight handles: black 6 x 6 outlines with their inner 4 x 4 and
    // 2 x 2 outlines inverted.
    void DrawHandles(platform::TCanvas& canvas, int xShift, int yShift);
    // The dotted frame, inverted: drawing it twice restores the canvas.
    void DrawFrame(platform::TCanvas& canvas, int xShift, int yShift);

    // --- The mouse ---
    // The first handle (in the order 0..7) whose centre lies within 3 pixels
    // of the point both ways.
    bool GetHandleAt(int x, int y, int& index, int xShift, int yShift);
    // The cursor over a handle (crDefault for a number that names none).
    static platform::TCursor GetCursor(int handle);
    // Starts a drag when a handle lies under the point; false otherwise
    // (nothing changes).
    bool MouseDown(int x, int y, int xShift, int yShift);
    // While dragging, the dragged handle's edges follow the point (Ctrl
    // mirrors about the centre; Shift, or a corner with
    // ProportionalCornerResize, keeps the proportions). A drag whose item is
    // no longer laid out is cancelled.
    void MouseMove(platform::TShiftState shift, int x, int y, int xShift, int yShift);
    // Ends the drag: unless cancelled, Width and Height take the frame's.
    void MouseUp();
    // Cancels the drag (Escape): the following MouseUp keeps the size.
    void Cancel();

    // Applies the rules of a drag to Frame: at least 2 pixels each way,
    // mirrored with Ctrl, proportions kept as MouseMove says; the frame's
    // size then stays within the layout's coordinate limit.
    void ConstrainFrame(bool leftMoved, bool topMoved, bool rightMoved, bool bottomMoved,
                        platform::TShiftState shift);

    // --- The frame as the document's overlay ---
    // ShowFrame makes the dotted frame the document's overlay (drawn by
    // every paint until HideFrame); a mouse move then only invalidates
    // (InvalidateFrame). The overlay is taken off when the resizer goes.
    void ShowFrame();
    void HideFrame();
    void InvalidateFrame();
    bool FrameShown() const;
    ~TDVItemResizer();

private:
    // The handle's centre relative to the item, with or without the edge
    // offset.
    void HandleCentre(int handle, bool withOffset, int64_t& x, int64_t& y) const;
    int EdgeOffset() const;
    static void XorDrawFrame(void* resizer, TCustomDVFormattedData* sender, platform::TShiftState shift, int x,
                             int y, platform::TCanvas& canvas, const platform::TRect& viewport);
    bool Rebuild();

    TCustomDVFormattedData& data_;
};

// Applies the size a resize ended with to the item, as one undoable step
// (kind 13) of the editing data: a picture-like item loses twice its border
// spacing from both sizes, sizes below 1 become 1 (and none exceeds the
// layout's coordinate limit); a control item is resized with Do_Resize, any
// other item gets its image height and width (extra properties 4 and 3).
// The item's paragraph (or, when the widths ask for it, the document) is
// laid out again, the selection and the caret kept, and Change reported.
// False, changing nothing, when the item is not a non-text item of the
// document or CanChange refuses.
bool ApplyItemResize(TDVEditDVData& data, int itemNo, int width, int height);
// The same for the resizer's item and its Width and Height (after MouseUp);
// false when the resizer lost its item.
bool ApplyItemResize(TDVEditDVData& data, TDVItemResizer& resizer);

}  // namespace richtext
