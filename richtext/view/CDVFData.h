// A document laid out: the document data with its draw items, the
// document's formatted size, the selection in draw-item coordinates, the
// hyperlink areas and the hooks through which a host supplies everything
// that depends on where the document is shown (margins, visible area,
// scrolling, the measuring canvas). Formatting lives in CDVFDataFormat.cpp,
// positions and minimal widths in CDVFDataPos.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/ui/Controls.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DLines.h"
#include "richtext/view/DVJumpList.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

class TCustomDVFormattedData;
class TDVFontInfoCache;
class TDVBackground;
class TDVAnimator;
struct TDVFormatState;
struct TDVFormatter;

// Options of the control read by the layout (beside the model's dvo* bits).
enum : uint16_t {
    dvoShowSpecialCharacters = 1 << 8,  // special characters are shown (display text keeps them)
    dvoClientTextWidth = 1 << 9,        // lines wrap at the area width, whatever the minimal width
    dvoScrollToEnd = 1 << 10,           // a tail layout scrolls to the document's end
    dvoShowPageBreaks = 1 << 11,        // page breaks are drawn as lines
    dvoShowCheckpoints = 1 << 12        // checkpoints are drawn as marks
};

// State flags of a data (GetStateFlags) read by the layout.
enum : uint16_t {
    dvstCollectJumps = 0x0001,      // hyperlink areas are collected while formatting
    dvstSkipSpaceAtWrap = 0x0002,   // the space at a wrap is consumed by the break
    dvstPrinting = 0x0004,          // laid out for printing
    dvstPrinterMeasuring = 0x0008,  // measured on a printer
    dvstHasMarkers = 0x0010,        // the document has list markers
    dvstRoot = 0x0100               // the data of a root view
};

// Bits of the formatted data's own state set (40 bits).
enum TDVFState : int {
    dvfsMouseSelecting = 0,
    dvfsLineSelection = 1,
    dvfsJumpHovered = 2,
    dvfsFormatting = 3,
    dvfsParaReformatting = 4,
    dvfsDblClickHandled = 5,
    dvfsBackPaletteUpdate = 6,
    dvfsClearing = 8,
    dvfsNoControlPlacement = 9,
    dvfsChosenReleased = 10,
    dvfsDeselecting = 13,
    dvfsNoScroll = 15,
    dvfsDragPending = 26,
    dvfsDragOut1 = 27,
    dvfsDragOut2 = 28,
    dvfsUnclampedSelecting = 29,  // selecting by mouse follows the pointer outside the area
    dvfsKeepSoftPageBreaks = 31
};

// Ordinals of the protection options of a text style (its Protection set
// holds bit 1 << ordinal).
enum class TDVProtectOption : int {
    dvprStyleProtect, dvprStyleSplitProtect, dvprModifyProtect, dvprDeleteProtect, dvprConcateProtect,
    dvprDVFInsertProtect, dvprDoNotAutoSwitch, dvprParaStartProtect, dvprSticking, dvprSticking2, dvprSticking3,
    dvprStickToTop, dvprStickToBottom
};
// Ordinals of the options of a paragraph style.
enum class TDVParaOption : int {
    dvpaoNoWrap, dvpaoReadOnly, dvpaoStyleProtect, dvpaoDoNotWantReturns, dvpaoKeepLinesTogether,
    dvpaoKeepWithNext, dvpaoWidowOrphanControl
};
// When checkpoints are reported to the application.
enum class TCPEventKind : uint8_t { cpeNone, cpeAsSectionStart, cpeWhenVisible };


// Where a page starts: the item, the offset in it (or the part of a
// multi-part item) and an extra value of the page record.
struct TDVSoftPageBreakInfo {
    int32_t ItemNo = 0;
    int32_t Offset = 0;
    int32_t ExtraData = 0;
};
using TDVSoftPageBreakList = std::vector<TDVSoftPageBreakInfo>;

// A mouse selection in progress (word and paragraph modes).
class TDVSelectingInfo {
public:
    int32_t DrawItemSOffs = 0, SvDrawItemSOffs = 0;
    int32_t DrawItemSWordOffs1 = 0, DrawItemSWordOffs2 = 0;
    int32_t SvDrawItemSWordOffs1 = 0, SvDrawItemSWordOffs2 = 0;
    int32_t DrawItemSNo = 0, SvDrawItemSNo = 0;
    uint8_t Mode = 0, AnchorMode = 0;

    void InitE(uint8_t mode);
    bool IsOnAnchor(int drawItemNo, int offs) const;
    bool IsAfterAnchor(int drawItemNo, int offs) const;
    bool IsBeforeAnchor(int drawItemNo, int offs) const;
    bool IsSavedRange(int a, int b) const;
    bool IsOutsideSavedOffs(int drawItemNo, int offs) const;
};

// Draw-item coordinates of a selection.
struct TDVDrawItemSelection {
    int StartNo = -1, StartOffs = 0, EndNo = -1, EndOffs = 0;
};

// Layout sums run in 64 bits; coordinates and sizes are kept within this
// bound so that a sum of a few still fits 32 bits.
inline constexpr int64_t kDVCoordLimit = int64_t{1} << 28;
inline int32_t SatCoord(int64_t v) {
    return static_cast<int32_t>(v < -kDVCoordLimit ? -kDVCoordLimit : (v > kDVCoordLimit ? kDVCoordLimit : v));
}

// Overlays drawn over a laid-out document (CDVFDataOverlay.cpp).
// An overlay callback draws in an inverting pen mode, so that drawing it
// twice leaves what lay below. It is called for each repaint while the
// overlay is shown, with its owner's data, the document that shows it, an
// empty shift state, the overlay point and the viewport, both moved into
// the coordinates of the canvas it gets.
using TDVXorDrawProc = void (*)(void* data, TCustomDVFormattedData* sender, platform::TShiftState shift, int x,
                                int y, platform::TCanvas& canvas, const platform::TRect& viewport);
// The drop caret of a drag passing over the control: where a drop would
// insert (the document holding it, the item and offset) and the caret's
// rectangle in that document's coordinates (x, the draw item's top and
// height). Placed is false when the position has no draw item (nothing is
// drawn); Shown tells whether the caret is drawn now.
struct TDVDragDropCaretInfo {
    TCustomDVFormattedData* DVData = nullptr;
    int32_t ItemNo = -1, ItemOffs = 0;
    int32_t X = 0, Y = 0, Height = 0;
    bool Placed = false;
    bool Shown = false;
};
// The control's drag source (none exists yet).
class TDVDropSource;
class TDVScroller;

class TCustomDVFormattedData : public TCustomDVData {
public:
    TCustomDVFormattedData();
    // Frees what this class owns; a host clears its own state in its own destructor.
    ~TCustomDVFormattedData() override;

    // --- Fields ---
    TDVCPInfo* LastReportedCheckpoint = nullptr;
    TCustomDVItemInfo* CapturedItem = nullptr;
    std::unique_ptr<TDVSelectingInfo> SelectingInfo;
    TDVJumpList Jumps{this};
    int32_t JumpCount = 0;
    int32_t LastFormattedItemNo = -1;
    int32_t HoveredJump = -1;
    int32_t DrawItemUnderMouse = -1;
    TCustomDVFormattedData* CaptureMouseData = nullptr;
    int32_t PressedJump = -1;
    TCustomDVItemInfo* PartialSelectedItem = nullptr;
    bool FormattingGuard = false;
    std::unique_ptr<TDVSoftPageBreakList> SoftPageBreaks;
    int32_t PressedDrawItem = 0;
    TCustomDVItemInfo* CurrentItem = nullptr;
    int32_t TextWidth = -1;
    int32_t DocumentHeight = 0;
    int32_t WrapWidth = -1;
    int32_t FocusedItemNo = -1;
    TDVDrawLines DrawLines;
    int32_t FirstDrawItemNo = -1;
    int32_t LastDrawItemNo = -1;
    int32_t FirstDrawItemOffs = 0;
    int32_t LastDrawItemOffs = 0;

    // --- The own state set ---
    bool HasState(int bit) const { return (state_ >> bit) & 1u; }
    void SetState(int bit) { state_ |= uint64_t{1} << bit; }
    void ClearState(int bit) { state_ &= ~(uint64_t{1} << bit); }
    uint64_t StateSet() const { return state_; }

    // --- Slots ---
    virtual TDVSoftPageBreakList* GetSoftPageBreakList() { return SoftPageBreaks.get(); }
    // Called at the end of each paint of the draw items, on the canvas they
    // were painted on: a draw item at (Left, Top) of the layout lies at
    // (Left - xShift, Top - yShift) of that canvas. Nothing here; an editor
    // draws the handles of the item it resizes.
    virtual void DrawItemResizer(platform::TCanvas& /*canvas*/, int /*xShift*/, int /*yShift*/) {}
    virtual platform::TCanvas* GetFormatCanvasFor(platform::TCanvas* canvas);
    virtual void FillResolutionInfo(platform::TCanvas* canvas, TDVResolutionInfo& r);
    virtual bool GetContinuedListLevel(int& listNo, int& levelNo) {
        listNo = levelNo = -1;
        return false;
    }
    virtual int GetVAlignShift() { return 0; }
    virtual void ClearDrawLines();
    virtual void GetOrigin(int& x, int& y) { x = y = 0; }
    virtual int GetHScrollMax() = 0;
    virtual int GetVScrollMax() = 0;
    virtual int GetLeftMargin() = 0;
    virtual int GetRightMargin() = 0;
    virtual int GetTopMargin() = 0;
    virtual int GetBottomMargin() = 0;
    virtual int GetMinTextWidth() = 0;
    virtual int GetMaxTextWidth() = 0;
    virtual int GetAreaWidth() = 0;
    virtual int GetAreaHeight() = 0;
    virtual void SetDocumentSize(int width, int height) = 0;
    virtual void UpdateVScrollBar() = 0;
    virtual int GetHorzScrollOffset() { return 0; }
    virtual int GetVertScrollOffset() { return 0; }
    virtual void ScrollToY(int y) = 0;
    virtual void ScrollToX(int x) = 0;
    virtual int GetVSmallStep() = 0;
    virtual TDVBackground* GetBackground() = 0;
    // Background (CDVFDataBack.cpp). DrawBackground paints the host's
    // background for r, a rectangle of the area in window coordinates, on a
    // canvas whose (0,0) is r's top-left corner. PaintToBuffer prepares the
    // background behind a non-text item that draws itself transparently:
    // color is what lies below it; with a background picture, bitmap holds
    // that picture for r (document coordinates; with computeRect the item's
    // image rectangle), cut to the part inside the visible area, and
    // useBitmap tells whether it is to be used.
    virtual void DrawBackground(platform::TCanvas& canvas, const platform::TRect& r);
    virtual void PaintToBuffer(int itemNo, platform::TRect& r, bool& useBitmap,
                               std::unique_ptr<platform::TBitmap>& bitmap, platform::TColor& color, bool computeRect);
    virtual platform::TCanvas* GetCanvas();
    virtual void FormatDocument(bool keepPosition, bool force, bool noScroll, int depth, platform::TCanvas* canvas,
                                bool onlyTail, bool noCaching, bool flag2);
    // The layout running on this thread: a number that stays the same from
    // the start of an outermost document's layout to its end (the documents
    // laid out inside it share it), new for each such layout, and 0 while
    // no layout runs. What a layout measures of unchanged content may be
    // kept for the rest of the same layout under this number.
    static uint64_t LayoutPass();

    // --- Dynamic hooks (defaults here; hosts override) ---
    virtual void DestroyChildEditor() {}
    virtual void NotifyFormatted(int /*firstItemNo*/, int /*lastItemNo*/, bool /*partial*/) {}
    virtual void RestartCaretTimer() {}
    virtual void ApplyPendingSpellingRestart();
    virtual void CreateFontInfoCache(platform::TCanvas* /*canvas*/) {}
    virtual void ReleaseFontInfoCache(TDVFontInfoCache*& cache);
    virtual TDVFontInfoCache* GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data);
    virtual void GetOutermostOrigin(int& x, int& y) { x = y = 0; }
    virtual void UpdateSmartPopup(TCustomDVFormattedData* /*data*/) {}
    virtual void ResetAnimators();
    // The root view holds the animator (not owned) and steps it; false when
    // it cannot (no view, or its list is full). Asked of the outermost data.
    virtual bool InsertAnimator(TDVAnimator* animator);
    // The view's spelling check goes on from (data, itemNo) when that lies
    // at or before where it is. Asked of the outermost data.
    virtual void LiveSpellingRestartAt(TCustomDVData* data, int itemNo);
    virtual void AfterSelectionChange(bool /*updateFirst*/) { ResetAnimators(); }
    virtual int GetFirstVisibleItemNo();
    virtual int GetLastVisibleItemNo();
    virtual void Deselect(TCustomDVItemInfo* newPartialSelectedItem, bool redraw);
    // Asks the host to repaint a rectangle of the data's area (nothing here).
    virtual void InvalidateRect(const platform::TRect& /*r*/) {}

    // --- Item services: jumps, item positions, capture, focus, scrolling a
    // rectangle into view, protection and the event hooks (CDVFDataItems.cpp) ---

    // Numbers and records the hyperlink areas of the laid-out document into
    // list (nullptr: the data's own list, rebuilt); all draw items of one
    // item share one number. jumpCount grows by the number of jumps found.
    void BuildJumpList(int& jumpCount, TDVJumpList* list = nullptr);
    // The document coordinates of the item's first draw item; false (0, 0)
    // when the item has none in the current layout.
    bool ItemDocumentPosition(int itemNo, int& left, int& top);
    // Document coordinates made relative to the item's first draw item;
    // false (unchanged) when the item has none.
    bool ToItemCoords(int itemNo, int& x, int& y);
    // The item receives all mouse input from now on; left and top get the
    // position of its first draw item. False (no capture) when the item is
    // not in this document or has no draw item.
    bool SetCapturedItem(TCustomDVItemInfo* item, int& left, int& top);
    void ReleaseCapturedItem(TCustomDVItemInfo* item);
    // The captured item's first draw item (the cached one while it still
    // belongs to the item), -1 when none.
    int CapturedItemDrawItem();
    // The next item after (forward) or before start that can take the
    // keyboard focus, -1 when none; data gets the document holding it.
    // A start outside -1..count-1 counts as no start.
    int FindFocusableItem(int startItemNo, bool forward, TCustomDVFormattedData*& data);
    virtual void SetFocusedSubItem(int itemNo, TCustomDVFormattedData* /*data*/) { FocusedItemNo = itemNo; }
    void ClearFocusInSubItem();
    // Scrolls so that the rectangle (document pixels) becomes visible.
    virtual void ShowRectangle(int x, int y, int width, int height);
    // Partial selection and the item edited in place.
    virtual void UnselectPartialItem(TCustomDVItemInfo* newItem);
    virtual void SetPartialSelectedItem(TCustomDVItemInfo* item);
    // The editor of cell (a document of item table) is registered with the
    // control showing the document (nullptr cell: the open one closes).
    virtual void SetInplaceEditor(TCustomDVFormattedData* /*cell*/, TCustomDVItemInfo* /*table*/) {}
    // The in-place editor open on this document (a table's cell), if any.
    virtual TDVScroller* GetCellEditor() { return nullptr; }
    virtual void SetEditedCell(TCustomDVItemInfo* /*cell*/) {}
    virtual void ChildChanged() {}
    virtual void ReleaseChosenData();
    // Whether the control showing this document is being destroyed.
    virtual bool IsControlDestroying() { return false; }
    // Whether this is the data of an editor (tables in it show their grid).
    virtual bool IsEditor() { return false; }

    // Protection. Options are ordinals of the option sets.
    bool ParaHasOption(int paraNo, TDVParaOption option);
    bool IsItemParaReadOnly(int itemNo);
    bool ItemHasProtection(int itemNo, TDVProtectOption option);
    // Whether text may not be inserted right after the item (-1: before the
    // first item); beeps when blocked and not silent.
    bool IsInsertionBlockedAfter(int itemNo, bool silent);
    // Whether text may be inserted at the caret position (item, offset).
    bool CanInsertAt(int itemNo, int offset);
    // The system beep of a refused operation, when the style sheet's
    // UseSound is on.
    void Beep();

    // Background picture and palette.
    void UpdateBackgroundPalette(TDVBackground* background);
    bool IsBackgroundPaletteUpdating() const { return HasState(dvfsBackPaletteUpdate); }
    void SetFormattingState() { SetState(dvfsFormatting); }
    void ClearFormattingState() { ClearState(dvfsFormatting); }

    // Event hooks. Answered by the view's data from its control and by
    // nested documents from their holder; the defaults ask the outermost
    // data or answer nothing.
    virtual bool HasOnDVRightClick();
    virtual void DoDVRightClick(const std::string& clickedWord, int styleNo, int x, int y);
    virtual bool HasOnDVDblClick();
    virtual void DoDVDblClick(const std::string& clickedWord, int styleNo);
    virtual void DoSelect();
    virtual TCPEventKind GetCPEventKind();
    virtual bool CanStartDrag();
    virtual bool IsDragging();
    virtual void DoCopy();
    virtual bool HasOnCopy();
    virtual bool HasOnDVMouseUp() { return false; }
    virtual bool HasOnDVMouseDown() { return false; }
    virtual bool HasOnJump() { return false; }
    virtual bool HasOnCheckpointVisible() { return false; }
    virtual void DoDVMouseUp(int /*button*/, int /*shift*/, int /*itemNo*/, int /*x*/, int /*y*/) {}
    virtual void DoDVMouseDown(int /*button*/, int /*shift*/, int /*itemNo*/, int /*x*/, int /*y*/) {}
    virtual void DoDVMouseMove(int /*jumpNo*/) {}
    virtual void DoCheckpointVisible(TDVCPInfo* /*checkpoint*/) {}
    virtual int16_t GetControlCursor() { return 0; }
    // --- Mouse: hover, hyperlinks, items and the control's events
    // (CDVFDataMouse.cpp). Client coordinates. ---
    virtual void SelectionMouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y);
    virtual void SelectionMouseMove(platform::TShiftState shift, int x, int y);
    virtual void SelectionMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y);
    // Whether a non-empty selection exists (asking an inner document being
    // edited, and counting an item selected partly, when told).
    bool HasSelection(bool innerDocuments = true, bool partial = true);
    // The pointer left the control: the hovered hyperlink is shown plain.
    void MouseLeave();
    // Keeps the draw item under the document point (x, y) up to date: the
    // remembered one while the point stays inside it, else found again.
    void UpdateDrawItemUnderMouse(int x, int y);
    // The first jump area holding the document point; -1 when none.
    // inclusive counts the right and bottom edges too (a release does, a
    // hover or a press does not).
    int FindJumpAt(int x, int y, bool inclusive, int id = -1);
    // Hooks to the control; nothing without one.
    virtual void SetControlCursor(int16_t /*cursor*/) {}
    virtual void SetControlFocus() {}
    // Whether a click may give the keyboard focus to an item.
    virtual bool AcceptsItemFocus() { return false; }
    // The pointer in client coordinates; false when unknown.
    virtual bool GetPointerPosition(int& /*x*/, int& /*y*/) { return false; }
    // The item edited in place (nullptr: none) and the cached first draw
    // item of the captured item.
    TCustomDVItemInfo* ChosenItem = nullptr;
    int32_t CapturedDrawItemNo = -1;

    // --- Selection: bounds, ranges, words, lines, double click, drag start
    // and checkpoints reported while scrolling (CDVFDataSelect.cpp) ---
    // The word under a point.
    struct TDVWordAtPoint {
        TCustomDVFormattedData* Data = nullptr;
        std::string Word;
        int ItemNo = -1;
        int Offs = 0;    // caret offset of the word's first character (0 for a non-text item)
        int Length = 0;  // characters of the word (1 for a non-text item)
        int StyleNo = 0;
    };
    // Document coordinates; false when no draw item lies under the point.
    bool FindWordAtPoint(int x, int y, TDVWordAtPoint& word);
    // The selection in item coordinates (-1 items: none); normalize puts
    // the earlier end first.
    void GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs, bool normalize);
    virtual void DoGetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs, bool normalize) {
        GetSelBounds(startItemNo, startOffs, endItemNo, endOffs, normalize);
    }
    // The anchor in draw-item coordinates (-1: no selection).
    virtual void GetSelectionStart(int& drawItemNo, int& offs);
    // Selects from (startItemNo, startOffs) to (endItemNo, endOffs). Item -1
    // at either end deselects; other items are clamped to the list and
    // offsets to their item; nothing is stored without a layout.
    void SelectRange(int startItemNo, int startOffs, int endItemNo, int endOffs);
    virtual void DoSelectRange(int startItemNo, int startOffs, int endItemNo, int endOffs);
    // Selects length characters of one item from offs (clamped to the item;
    // a negative length selects nothing), the anchor at offs when forward.
    void SelectText(int itemNo, int offs, bool forward, int length);
    // Where a search starts; itemNo -1 for an empty document.
    void GetSearchStart(bool down, bool fromStart, int& itemNo, int& offs);
    bool IsPositionInSelection(int itemNo, int offs, bool inclusive);
    bool IsDrawItemPosInSelection(int drawItemNo, int offs, bool inclusive);
    // The picture of the one item the selection covers; nullptr otherwise.
    const platform::TGraphic* GetSelectedImage();
    // Paragraph and line tests over draw items.
    bool ExtendSelectionToParagraphs();
    bool SelectionSpansParagraphs();
    bool DrawItemStartsParagraph(int drawItemNo) const;
    bool IsWrappedLineEnd(int drawItemNo) const;
    int GetDrawItemStyle(int drawItemNo) const;
    // Moves the selection's end to the document point by characters, words
    // or paragraphs; whether anything changed.
    bool ExtendSelectionTo(int x, int y);
    // Line selection: whole lines from the anchor's to the point's.
    bool SelectLines(int x, int y);
    void NormalizeSelectionOffsets();
    // The double click at a client point, and at the pointer.
    void DblClickAt(int x, int y);
    void DblClickAtCursor();
    // Reports the checkpoint that scrolling brought into view.
    void CheckCheckpointVisibility();
    // Runs the drag of the selection that a press inside it asked for: the
    // drag begins once the pointer has moved StartDragDistance() pixels
    // from the press with the left button held (at once when it already
    // has); a release before that is a click inside the selection, which
    // collapses it at the pointer. Without a drop source it is that click.
    void StartOLEDrag();
    // Asks the control to start the drag once the press has been handled.
    virtual void PostDragStart();
    // Whether a drag waits for the pointer to move far enough.
    bool DragWaitsForDistance() const { return pointer_ != nullptr && pointer_->dragWaiting; }
    // A move (client point) while a drag waits: starts it once the pointer
    // is far enough, ends the wait as a click when the left button is no
    // longer held. True when the move was taken.
    bool DragWaitMouseMove(platform::TShiftState shift, int x, int y);
    // A release of the left button while a drag waits: the click. True
    // when the release was taken.
    bool DragWaitMouseUp();
    // Runs the drag loop for the selection with the control's drop source:
    // the effect performed (platform::DROPEFFECT_*), or nullopt when the
    // control went away during the loop (nothing of it may be touched
    // then). None here: no control, no drag.
    virtual std::optional<int> ExecSelectionDrag() { return 0; }
    // Called after every drag loop of the selection that this document ran
    // (not for a press that stayed a click), with the effect the target
    // performed: DROPEFFECT_NONE when dropped nowhere or cancelled. Nothing
    // here; an editor forgets the dragged range and deletes a range moved
    // elsewhere.
    virtual void SelectionDragEnded(int /*effect*/) {}
    // The editor's hook for a changed selection.
    virtual void DoOnSelection(bool /*redraw*/) {}
    // Coordinates and the pointer: client <-> screen, the pointer on screen.
    virtual platform::TPoint ClientToScreenPoint(platform::TPoint p) { return p; }
    virtual platform::TPoint ScreenToClientPoint(platform::TPoint p) { return p; }
    virtual bool GetCursorPos(platform::TPoint& screen);
    void DeleteItems(int firstItemNo, int count) override;
    // The mouse handlers' selecting steps (CDVFDataMouse.cpp): a left press,
    // a move while selecting (client point) and the hover of a move
    // (document point).
    void PressSelecting(platform::TShiftState shift, int dx, int dy, TDVStyle& style);
    void DragSelecting(int x, int y);
    void MouseMoveHover(platform::TShiftState shift, int dx, int dy, TDVStyle& style);

    // --- Life cycle ---
    void Clear() override;
    void FreeItem(std::unique_ptr<TCustomDVItemInfo> item) override;
    void ClearJumps();
    // Frees the list (unless locked by its state bit) and the items' own; whether a list existed.
    bool ClearSoftPageBreaks();
    void SelectAll();
    int DrawItemStartOffset(int drawItemNo) const;
    int DrawItemEndOffset(int drawItemNo) const;
    platform::TCanvas* GetFormatCanvas();
    bool IsFormattedData() override { return true; }

    // --- Clipboard copy of the selection (CDVFDataClipboard.cpp) ---
    // Puts the selection on the clipboard: the clipboard is emptied and
    // opened, OnCopy may add formats of its own, then the formats that the
    // options name (dvoAutoCopy*) follow in this order: "DocView Format"
    // (the DVF of the selection, with color and background), the picture of
    // a selection that is exactly one picture, the text (one Unicode text
    // for both text options), "Rich Text Format" and "HTML Format" (both
    // with dvoAutoCopyRTF). A format whose writer fails or writes nothing is
    // left out. The clipboard is closed on every path, also when a handler
    // or a writer raises (the formats put so far stay). A document nested
    // in an item being edited copies instead. False, with the clipboard
    // untouched, without a selection or with nothing to copy.
    bool CopySelection(TColor color, const TDVBackground* background);
    // The selection as plain text with lines of 80 characters: 8-bit, or
    // UTF-16 low byte first in a byte string; empty when the writer fails.
    std::string GetSelText(bool unicode);
    // One format each, put on the clipboard alone; false without a
    // selection or when there is nothing to put.
    bool CopyText();
    bool CopyTextW();
    bool CopyImage();
    bool CopyRTF();
    bool CopyHTML();
    // "DocView Format": a 32-bit little-endian byte count N, then N bytes
    // of DVF.
    bool CopyStreamToClipboard(TColor color = platform::clNone, const TDVBackground* background = nullptr);

    // --- Formatting ---
    void Format(bool noCaching = false);
    // A laid-out draw item gets a new width; its line is aligned again.
    void ResizeDrawItem(int drawItemNo, int newWidth);

    // --- Positions ---
    TDVDrawItemSelection GetDrawItemSelectionBounds(bool normalize) const;
    TDVSelectionRange ReadSelectionRange() override;
    TDVSelectionRange ReadSelectionRange(bool normalize);
    void StoreSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs);
    void DrawItemToItem(int drawItemNo, int drawItemOffs, int& itemNo, int& itemOffs) const;
    void ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawItemOffs);
    // One place for a position that lies on a draw-item boundary: the start
    // of a draw item that is not its line's first is the end of the one
    // before it (unless that is a list marker), and an offset shared by two
    // draw items of one item on two lines is the lower line's start.
    void NormalizeDrawItemPos(int& drawItemNo, int& drawItemOffs) const;
    // ItemToDrawItem followed by NormalizeDrawItemPos (-1 when the item has
    // no draw item).
    void ItemToNormalDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawItemOffs);
    int ItemToFirstDrawItem(int itemNo);
    int ItemToLastDrawItem(int itemNo);
    int FindFirstDrawItemOfItem(int itemNo) const;
    void GetLineDrawItemRange(int drawItemNo, int& first, int& last) const;
    int FindDrawItemAtY(int y, int mode) const;
    int FindDrawItemAtPointStrict(int x, int y) const;
    void FindDrawItemAtPoint(int x, int y, bool strict, int& drawItemNo, int& offs);
    int GetParaMinWidth(int itemNo);
    int CalcParaMinWidth(int itemNo);
    int GetItemsMinWidth(int first, int last);
    int GetItemRangeMinWidth(int first, int last);
    int GetDocumentMinWidth(int firstItemNo, const TDVResolutionInfo* r, platform::TCanvas* canvas);
    // --- Minimal widths the layout keeps ---
    // Every layout (full or partial) stores each paragraph's minimal width
    // on its first draw item and counts it here, so the widest is known
    // without walking the document. Kept: the layout holds every
    // paragraph's width (after a full format, until the draw items go);
    // then a partial reformat that changes the text width or wrap width the
    // layout takes formats in full, and otherwise keeps the rest as it is.
    bool KeepsParaMinWidths() const { return paraWidthsKept_ && DrawLines.Count() > 0; }
    // The widest paragraph's minimal width the layout holds (0: none).
    int KeptDocMinWidth() const { return paraWidths_.empty() ? 0 : paraWidths_.rbegin()->first; }
    // The text width and wrap width a full format takes for a document
    // whose widest paragraph is minWidth wide (device units of r).
    void LayoutWidthsFor(int64_t minWidth, const TDVResolutionInfo& r, int32_t& textWidth, int32_t& wrapWidth);
    void InvalidateDrawItem(int drawItemNo, int margin);
    void AdjustChildControls();

    // --- Partial reformat of paragraphs (CDVFDataReformat.cpp) ---
    // After a change to a few items, only their paragraphs are laid out
    // again; what follows moves by the change in height. The result is what
    // Format gives: with the paragraphs' widths kept (KeepsParaMinWidths) a
    // change of the text width or wrap width lays the document out in full
    // here; without them the caller formats in full when the document's
    // minimal width may have changed. Draw items still carry the item
    // numbers from before the change; itemsAdded is the number of items
    // inserted (negative: deleted) among the items of the draw items given.

    // Widens first..last to whole paragraphs plus one paragraph on each side.
    void ExpandToParaDrawItems(int firstDrawItemNo, int lastDrawItemNo, int& first, int& last);
    // Lays out the paragraphs of draw items first..last again.
    void ReformatParaOfDrawItem(int firstDrawItemNo, int lastDrawItemNo, bool redraw, int itemsAdded);
    // The same for a range a caller widened; reserved is passed through unused.
    void ReformatParagraphs(int firstDrawItemNo, int lastDrawItemNo, bool redraw, bool reserved, int itemsAdded);
    // The band (client coordinates) that the last partial reformat changed.
    platform::TRect ReformatBand;
    // Control items met by the layout since the last full format (never
    // fewer than the document holds): without any, nothing is placed.
    int32_t ControlItemCount = 0;

    // --- Painting (CDVFDataPaint.cpp) ---
    // Item draw states set by the painter beside the model's dvids* bits:
    // the paragraph runs right to left, and the two flags a caller (a table
    // cell) passes through to the items.
    static constexpr uint32_t kDrawStateRightToLeft = 1u << 8;
    static constexpr uint32_t kDrawStateCellFlagA = 1u << 10;
    static constexpr uint32_t kDrawStateCellFlagB = 1u << 11;
    // Data state flag: the document is drawn for a special purpose; items get
    // it as dvidsPrinting.
    static constexpr uint16_t kStateSpecialDrawing = 0x0400;
    // Own state bit: an enclosing document selects this one as a whole.
    static constexpr int kSelectedAsWhole = 11;
    // Paints the draw items meeting clip (client coordinates) into canvas,
    // whose (0,0) is the clip's top-left corner. xShift/yShift are added to
    // the document position of that corner; completeLinesOnly leaves out
    // pieces reaching below the clip; startAtLine begins at the start of the
    // line of the first visible piece. With firstLine >= 0 only the draw
    // lines firstLine..lastLine are painted, wherever the clip lies: a page
    // of a document cut into pages draws nothing of the lines of other
    // pages, not even where a clip would hide them.
    void PaintDrawLines(platform::TCanvas& canvas, const platform::TRect& clip, int xShift, int yShift,
                        bool cellFlagA, bool cellFlagB, bool completeLinesOnly, bool startAtLine,
                        int firstLine = -1, int lastLine = -1);
    // The rectangle of the part of drawItemNo that painter covers, relative
    // to the piece's top and with the piece's Left added; false when the
    // painter's range misses the piece. The piece's text style must be
    // applied to canvas.
    bool GetWordPainterRect(platform::TCanvas& canvas, int drawItemNo, const TDVWordPainter& painter,
                            platform::TRect& r);
    // Whether the owning control, or an editor nested in it, has the focus.
    virtual bool HasFocusInChain();
    // Whether the owning control has a window to repaint.
    virtual bool HasControlWindow();
    // The owning control's repaint services; nothing without a control.
    virtual void Invalidate();
    virtual void Refresh();
    virtual void Update();
    // Repaints the pieces of one hyperlink (or the whole control with FullRedraw).
    void InvalidateJumpRect(int jumpIndex);
    // Clears the hovered hyperlink and repaints it.
    void RepaintHoveredJump();
    // Shows the hint of the item under the mouse (with dvoShowItemHints).
    void ShowItemHint();

    // --- Overlay, drop caret, drop source and soft page breaks
    // (CDVFDataOverlay.cpp). Drawing and erasing change what is shown and
    // ask for a repaint; the paint of the control draws what is shown. ---
    // Toggles the overlay (when a callback is assigned).
    virtual void XorDraw();
    // Stores the overlay point (client coordinates) and toggles the overlay.
    void XorDrawAt(int x, int y);
    // Erases a shown overlay, then stores the callback.
    void AssignXorDrawing(TDVXorDrawProc proc, void* data);
    // Only for the stored callback: erases a shown overlay (not while the
    // control is being destroyed) and forgets the callback.
    void UnassignXorDrawing(TDVXorDrawProc proc, void* data);
    bool UsesXorDrawing(TDVXorDrawProc proc) const {
        return proc != nullptr && pointer_ != nullptr && proc == pointer_->xorProc;
    }
    // Erases a shown overlay; whether it was shown.
    bool ClearXorDrawing();
    bool XorDrawingShown() const { return pointer_ != nullptr && pointer_->xorShown; }
    void SetXorPoint(int x, int y) {
        TPointerState& p = Pointer();
        p.xorX = x;
        p.xorY = y;
    }
    // Draws the shown overlay on canvas, whose (0,0) is at client point
    // (clip.Left, clip.Top); viewport is the client area.
    void PaintXorDrawing(platform::TCanvas& canvas, const platform::TRect& clip, const platform::TRect& viewport);
    // The drop caret of the control, shared by every nested document
    // (nullptr when no drag is under way); asked of the outermost data.
    virtual TDVDragDropCaretInfo* GetDragDropCaretInfo();
    // Places the drop caret at the item and offset of this document.
    void SetDragCaret(int itemNo, int offs);
    // Toggles the drop caret.
    void DrawDragCaret();
    // Moves the drop caret to the position under the client point,
    // descending into inner documents, and scrolls it into view.
    void MoveDragCaret(int x, int y);
    // Removes a shown drop caret.
    void EraseDragCaret();
    // The client rectangle of the placed caret; false when it has none.
    bool GetDragCaretClientRect(platform::TRect& r);
    // Draws the shown drop caret on canvas, whose (0,0) is at client point
    // (clip.Left, clip.Top).
    void PaintDragCaret(platform::TCanvas& canvas, const platform::TRect& clip);
    // The control's drag source, asked of the outermost data (nullptr: none).
    virtual TDVDropSource* GetDropSource();
    virtual void ReleaseDropSource();
    // Records where a page starts (item, offset or part index, extra): a
    // start already recorded is updated, others are added in document order.
    void AddSoftPageBreak(const TDVSoftPageBreakInfo& page);
    // The item property code by which an item handles a drop over it itself.
    static constexpr int kItemHandlesDrop = 9;

protected:
    // The document's minimal width when its holder measured it already for
    // this layout (a printed table's cell): a full layout then takes it
    // instead of measuring its paragraphs again, and keeps no widths per
    // paragraph.
    virtual bool KnownMinWidth(int64_t&) { return false; }

private:
    // What the pointer did to this document: where the left button was
    // pressed to drag the selection (client coordinates) and whether the
    // drag waits for the pointer to move; the overlay drawn by a callback.
    // Made at the first use: most documents (a table's cells, printed
    // copies) never see the pointer.
    struct TPointerState {
        int dragOriginX = 0, dragOriginY = 0;
        bool dragWaiting = false;
        TDVXorDrawProc xorProc = nullptr;
        void* xorData = nullptr;
        int xorX = 0, xorY = 0;
        bool xorShown = false;
    };
    std::unique_ptr<TPointerState> pointer_;
    TPointerState& Pointer() {
        if (!pointer_) pointer_ = std::make_unique<TPointerState>();
        return *pointer_;
    }
    // Runs the drag loop and ends the drag; the click when nothing dropped.
    void RunSelectionDrag();
    void EndSelectionDrag(int effect);

private:
    friend struct TDVFormatter;
    // The font cache the layout measures with: the host's, or one of its own
    // (returned, owned by the caller) when the host keeps none.
    std::unique_ptr<TDVFontInfoCache> AcquireFontInfoCache(platform::TCanvas* canvas, TDVStyle* style,
                                                           TDVFontInfoCache*& cache);
    void FormatParagraphRange(int firstDrawItemNo, int lastDrawItemNo, int itemsAdded);
    // The partial reformat's steps, in order; they share the range's state.
    struct TParaRangeFormat;
    bool FindParaRange(TParaRangeFormat& s, int firstDrawItemNo, int lastDrawItemNo);
    bool KeepParaRangeWidths(TParaRangeFormat& s, TDVFormatter& f, platform::TCanvas* canvas);
    void TakeParaRangeStart(TParaRangeFormat& s, TDVFormatter& f);
    void TakeParaRangeJumps(TParaRangeFormat& s);
    void LayOutParaRange(TParaRangeFormat& s, TDVFormatter& f);
    void MoveAfterParaRange(TParaRangeFormat& s);
    void SetParaRangeBand(TParaRangeFormat& s, TDVFormatter& f);
    void FinishParaRange(TParaRangeFormat& s);
    bool IsParaStartDrawItem(int drawItemNo, int itemsAdded) const;
    // One paragraph's minimal width: its first item and the width.
    using TParaWidths = std::vector<std::pair<int, int32_t>>;
    // perPara, when given, gets each whole paragraph measured.
    int ParaMinWidth(int first, int last, bool wholeFirst, bool wholeLast, const TDVResolutionInfo* r,
                     platform::TCanvas* canvas, TParaWidths* perPara = nullptr);
    // The widths of the paragraphs of items first..last as the full format
    // measures them (first and last are whole paragraphs); their maximum.
    int64_t MeasureParaWidths(int first, int last, const TDVResolutionInfo& r, platform::TCanvas* canvas,
                              TParaWidths& out);
    // Stores the widths on the first draw items of their paragraphs (the
    // walk starts at fromDrawItemNo) and counts them; a paragraph without a
    // draw item leaves the widths unkept.
    void StoreParaWidths(const TParaWidths& widths, int fromDrawItemNo);
    // Takes the width a draw item holds out of the count.
    void ForgetParaWidth(TDVDrawLineInfo* di);
    // Forgets every kept width (the draw items go or are rebuilt).
    void DropParaWidths();
    std::map<int32_t, int32_t> paraWidths_;  // width -> paragraphs that wide
    // The buffers the partial reformat reuses between calls: made at its
    // first call, so that a document never edited (a printed cell, a
    // footnote) holds none of them.
    struct TReformatBuffers {
        TParaWidths measuredWidths;
        std::vector<std::unique_ptr<TDVJumpInfo>> laterJumps;
    };
    TReformatBuffers& ReformatBuffers() {
        if (!reformatBuffers_) reformatBuffers_ = std::make_unique<TReformatBuffers>();
        return *reformatBuffers_;
    }
    std::unique_ptr<TReformatBuffers> reformatBuffers_;
    bool paraWidthsKept_ = false;
    uint64_t state_ = 0;
};

}  // namespace richtext
