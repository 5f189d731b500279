// The document data of a view control. TDVControlData adds keyboard focus
// over the items of a document (hyperlinks, inserted controls), its focus
// rectangle, Tab navigation and the double-buffered repaint;
// TDocViewDVData answers every document-wide setting and event from the
// control that owns it, and keeps the helpers that need a window (the font
// cache, the sequence and marker lists).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "richtext/view/CDVFData.h"
#include "richtext/view/DVFontCache.h"

namespace platform {
class TWinControl;
}

namespace richtext {

class TCustomDocView;

enum class TDVTabNavigationType : uint8_t { dvtnNone, dvtnTab, dvtnCtrlTab };

// Own state bits of the view's data (beside those of the formatted data).
enum : int {
    dvfsFocusByMouse = 32,    // the next focus change came from a click (or from no window)
    dvfsNoBiDiReformat = 33,  // a direction change must not reformat (applying a layout record)
    dvfsNoPaint = 34,         // painting is suspended
    dvfsUpdating = 35,        // inside an update: background changes wait
    dvfsInplaceEditing = 36,  // an in-place editor is being registered
    dvfsCaretLocked = 37,     // the caret is not shown again (a change under way)
    dvfsNoCaret = 38,         // the document shows no caret
    dvfsNoInsertion = 39,     // nothing may be inserted at the caret
    dvfsTyping = 40,          // typed text is being inserted
    dvfsInserting = 41        // an insertion at the caret is under way
};

class TDVControlData : public TCustomDVFormattedData {
public:
    TDVControlData();
    ~TDVControlData() override;

    TDVTabNavigationType TabNavigation = TDVTabNavigationType::dvtnTab;
    int32_t FirstJumpNo = 0;
    // The item with the keyboard focus (-1: none) and the document holding it.
    int FocusedItem = -1;
    TCustomDVFormattedData* FocusedItemData = nullptr;

    int32_t GetFirstJumpNo() override { return FirstJumpNo; }

    // Focus over items.
    void SetFocusedSubItem(int itemNo, TCustomDVFormattedData* data) override;
    void Deselect(TCustomDVItemInfo* newPartialSelectedItem, bool redraw) override;
    void SelectionMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    void ClearDrawLines() override;
    bool AcceptsItemFocus() override { return TabNavigation != TDVTabNavigationType::dvtnNone; }
    // Enter: the focused item's activation (a hyperlink jumps).
    void ActivateFocusedItem();

    // The focus rectangle, an XOR drawing: drawing it toggles it. Hide and
    // Show bring it to a known state.
    void ToggleFocusRect();
    void HideFocusRect() {
        if (focusRectShown_) ToggleFocusRect();
    }
    void ShowFocusRect() {
        if (!focusRectShown_) ToggleFocusRect();
    }
    bool FocusRectShown() const { return focusRectShown_; }

    // Tab navigation. fromControl: the control that had the focus (nullptr:
    // none). Focus entering the view runs all the steps; the Tab key only the
    // search and the move (TabKey).
    void DoTabNavigation(bool backwards, platform::TWinControl* fromControl);
    void TabKey(bool backwards);

    // Paints the canvas's clip rectangle: background and document into a
    // bitmap of that rectangle, the focus rectangle, the overlay and the
    // drop caret on it, then copied.
    virtual void PaintDocument(platform::TCanvas& canvas);

    // The drop caret of a drag over the control, shared by nested
    // documents: counted, made by the first Begin (a drag entering), freed
    // (with a shown caret removed) by the End that matches the last Begin.
    TDVDragDropCaretInfo* GetDragDropCaretInfo() override { return dragCaret_.get(); }
    void BeginDragCaret();
    void EndDragCaret();

protected:
    // The control the data belongs to; nullptr when none.
    virtual platform::TWinControl* ControlWindow() { return nullptr; }
    // The rectangles (client coordinates) of the focused item's draw items,
    // one pixel larger on every side; empty when it has none laid out.
    std::vector<platform::TRect> FocusRects();

private:
    bool SearchAndMove(bool backwards, bool fromFocused, bool retried);
    bool focusRectShown_ = false;
    std::unique_ptr<TDVDragDropCaretInfo> dragCaret_;
    int dragCaretRefs_ = 0;
};

class TDocViewDVData : public TDVControlData {
public:
    explicit TDocViewDVData(TCustomDocView* control);
    ~TDocViewDVData() override;

    TCustomDocView* Control() const { return control_; }
    bool IsRoot();

    // --- Settings answered from the control ---
    bool GetWordWrap() override;
    TDVOptions GetOptions() override;
    void SetOptions(TDVOptions value) override;
    uint16_t GetDVFOptions() override;
    void SetDVFOptions(uint16_t value) override;
    uint32_t GetRTFOptions() override;
    void SetRTFOptions(uint32_t value) override;
    uint8_t GetDVFLoadFlags() override;
    void SetDVFLoadFlags(uint8_t value) override;
    int GetDVFTextStylesReadMode() override;
    int GetDVFParaStylesReadMode() override;
    uint16_t GetStateFlags() override;
    void SetStateFlags(uint16_t value) override;
    int GetMaxLength() override;
    TDVStyle* GetDVStyle() override;
    int GetDoInPaletteMode() override;
    uint8_t GetBiDiMode() override;
    TColor GetColor() override;
    const std::u16string* GetDelimiters() override;
    bool IsDelimiter(char16_t ch) override;
    TDVRTFReaderProperties* GetRTFReadProperties() override;
    TDVDocParameters* GetDocParameters() override;
    void* GetControl() override;
    bool GetAnimationMode() override;
    bool InsertAnimator(TDVAnimator* animator) override;
    void ResetAnimators() override;
    void LiveSpellingRestartAt(TCustomDVData* data, int itemNo) override;
    std::string GetNoteText() override { return NoteText; }
    TDVFStyleMaps* GetDVFStyleMaps() override;
    void DoneDVFReading(const TDVFStyleMaps& maps, bool atCaret, bool success) override;
    std::string NoteText = "?";

    // --- Events answered from the control ---
    bool DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text) override;
    void DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) override;
    bool DoSaveComponentToFile(platform::TDocControl* control, TDVSaveFormat format, std::string& text) override;
    void DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                         platform::TDocControl* control) override;
    std::unique_ptr<platform::TGraphic> DoDVFPictureNeeded(const std::string& name, const TDVTag& tag) override;
    std::unique_ptr<platform::TDocControl> DoDVFControlNeeded(const std::string& name, const TDVTag& tag) override;
    platform::TCustomImageList* DoDVFImageListNeeded(int32_t tag) override;
    void DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo& info, std::string& location, bool& doDefault) override;
    void DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info, std::string& fileName,
                      bool& doDefault) override;
    std::string DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) override;
    bool HasOnProgress() override;
    void DoProgress(int percent) override;
    std::string DoSaveRTFExtra(TDVRTFSaveArea area, const void* object, int index, int column,
                               bool inStyleSheet) override;
    void DoSaveHTMLExtra(TDVHTMLSaveArea area, bool css, std::string& htmlCode) override;
    void GetParagraphHTMLCode(TCustomDVData* data, int itemNo, bool paraStart, bool css,
                              std::string& text) override;
    void WriteHyperlink(int jumpNo, TCustomDVData* data, int itemNo, TDVSaveFormat format, std::string& target,
                        std::string& extra) override;
    void DoReadHyperlink(const std::string& target, const std::string& extra, TDVLoadFormat format,
                         int32_t& styleNo, TDVTag& tag) override;
    std::unique_ptr<platform::TGraphic> DoImportPicture(const std::string& location) override;
    void DoAddStyle(TCustomDVInfo* style) override;
    // The URL of a hyperlink for a writer (OnURLNeeded; cleared first).
    std::string DoURLNeeded(int itemNo);

    bool HasOnDVMouseUp() override;
    bool HasOnDVMouseDown() override;
    bool HasOnDVRightClick() override;
    bool HasOnJump() override;
    bool HasOnDVDblClick() override;
    bool HasOnCheckpointVisible() override;
    bool HasOnCopy() override;
    void DoCopy() override;
    void DoDVMouseUp(int button, int shift, int itemNo, int x, int y) override;
    void DoDVMouseDown(int button, int shift, int itemNo, int x, int y) override;
    void DoDVRightClick(const std::string& clickedWord, int styleNo, int x, int y) override;
    void DoJump(int32_t jumpNo) override;
    void DoDVMouseMove(int jumpNo) override;
    void DoDVDblClick(const std::string& clickedWord, int styleNo) override;
    void DoSelect() override;
    void DoCheckpointVisible(TDVCPInfo* checkpoint) override;
    int16_t GetControlCursor() override;
    TCPEventKind GetCPEventKind() override;
    // A root view may start a drag unless dvoDisallowDrag is set or a drag
    // is under way (its drop source exists); others ask the outermost data.
    bool CanStartDrag() override;
    bool IsDragging() override;
    // The drop source of the drag of the selection: made on first request
    // when a drag may start (root views only), forgotten when the drag ends.
    TDVDropSource* GetDropSource() override;
    void ReleaseDropSource() override;
    // Runs the drag loop (platform::ExecDrag) with the drop source.
    std::optional<int> ExecSelectionDrag() override;
    // The effects a drag of the selection allows (platform::DROPEFFECT_*):
    // copy, as a view gives nothing away; an editor adds move.
    virtual int SelectionDragEffects();
    bool IsControlDestroying() override;
    void ShowHintText(const std::string& hint) override;
    const std::string& ShownHint() const { return shownHint_; }
    void SetControlCursor(int16_t cursor) override;
    void SetControlFocus() override;
    bool GetPointerPosition(int& x, int& y) override;
    void ReleaseChosenData() override;
    // Hands the cell's editor to the control (which owns it from then on),
    // closing the one open before.
    void SetInplaceEditor(TCustomDVFormattedData* cell, TCustomDVItemInfo* table) override;
    void DestroyChildEditor() override;
    // Selection: the deferred drag start and the control's screen coordinates.
    void PostDragStart() override;
    platform::TPoint ClientToScreenPoint(platform::TPoint p) override;
    platform::TPoint ScreenToClientPoint(platform::TPoint p) override;

    // --- Layout slots ---
    int GetVAlignShift() override;
    void GetOrigin(int& x, int& y) override;
    int GetHScrollMax() override;
    int GetVScrollMax() override;
    int GetLeftMargin() override;
    int GetRightMargin() override;
    int GetTopMargin() override;
    int GetBottomMargin() override;
    int GetMinTextWidth() override;
    int GetMaxTextWidth() override;
    int GetAreaWidth() override;
    int GetAreaHeight() override;
    void SetDocumentSize(int width, int height) override;
    // After formatting: the vertical unit so that the bar needs at most
    // 32000 of them (back to 10 when that is enough again).
    void UpdateVScrollBar() override;
    int GetHorzScrollOffset() override;
    int GetVertScrollOffset() override;
    void ScrollToY(int y) override;
    void ScrollToX(int x) override;
    int GetVSmallStep() override;
    TDVBackground* GetBackground() override;
    platform::TCanvas* GetCanvas() override;
    platform::TCanvas* GetFormatCanvasFor(platform::TCanvas* canvas) override;
    void InvalidateRect(const platform::TRect& r) override;
    bool HasFocusInChain() override;
    bool HasControlWindow() override;
    void Invalidate() override;
    void Refresh() override;
    void Update() override;
    void Clear() override;

    // --- Font cache ---
    // Makes the cache for canvas (again when the canvas or the style changed).
    void CreateFontInfoCache(platform::TCanvas* canvas) override;
    void ReleaseFontInfoCache(TDVFontInfoCache*& cache) override;
    TDVFontInfoCache* GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) override;
    // Forgets the cache (a style or option change).
    void ForgetFontInfoCache() { fontCache_.reset(); }
    TDVFontInfoCache* FontInfoCache() const { return fontCache_.get(); }

protected:
    platform::TWinControl* ControlWindow() override;

private:
    TCustomDocView* control_;
    std::unique_ptr<TDVFontInfoCache> fontCache_;
    std::string shownHint_;
    // Shared with the drag's data, which may outlive the drag.
    std::shared_ptr<TDVDropSource> dropSource_;
};

}  // namespace richtext
