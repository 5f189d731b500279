// Editors of table cells. The in-place editor is an editor control placed
// over one cell of a table lying in an editor: while it is open the cell's
// items live in the editor's document, and it behaves as part of the
// editor around it (style sheet, options, undo handed over, Tab walking the
// cells). The temporary editor is never shown: operations on cells that must
// be recorded without an in-place editor (style changes of selected cells,
// the replays of a cell's steps) run in it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableUndo.h"

namespace richtext {

class EDVTableInplaceError : public EDocViewError {
public:
    using EDocViewError::EDocViewError;
};

namespace dverr {
inline constexpr const char* InplaceEditorBusy = "Cannot destroy cell inplace editor at this time";
}

// Cell commands (WM_DVCELLCOMMAND, the code in wParam): 0 left, 1 up, 2 right,
// 3 down, 4 caret to the cell's start, 5 to its end, 6 next cell, 7
// previous cell. WM_DVCELLUNDO and WM_DVCELLREDO take a step back (forward)
// in the editor around.
inline constexpr uint32_t WM_DVCELLCOMMAND = WM_USER + 10;
inline constexpr uint32_t WM_DVCELLUNDO = WM_USER + 11;
inline constexpr uint32_t WM_DVCELLREDO = WM_USER + 12;
// A key that came while the cell command of a key (an arrow at the cell's
// edge, Tab) was still to run (the key in wParam, the shift state in
// lParam), and the text it typed (WM_DVCELLTEXT, the text in the payload):
// they go on after the command, in the editor that has the caret then.
inline constexpr uint32_t WM_DVCELLKEY = WM_USER + 18;
inline constexpr uint32_t WM_DVCELLTEXT = WM_USER + 19;

class TDVTableInplaceEdit;

// The document of the in-place editor: the cell's items while it is open.
class TDVTableInplaceDVData : public TDVEditorDVData {
public:
    explicit TDVTableInplaceDVData(TCustomDocView* control);
    TDVTableInplaceEdit& Editor() const;
    // Set when its items were laid out anew.
    bool Reformatted = false;
    TCustomDVData* GetEditedCellData() override;
    TColor GetColor() override;
    void FormatDocument(bool keepPosition, bool force, bool noScroll, int depth, platform::TCanvas* canvas,
                        bool onlyTail, bool noCaching, bool flag2) override;
    // A rectangle of the cell (the caret's, say) is shown by the editor and
    // by every view around it: the cell may lie outside the window.
    void ShowRectangle(int x, int y, int width, int height) override;
    // What happens inside the cell is reported to the view around it by
    // posted notifications, so that its own events fire: double clicks,
    // hyperlinks, presses and releases of the mouse.
    bool HasOnJump() override;
    bool HasOnDVDblClick() override;
    bool HasOnDVMouseUp() override;
    bool HasOnDVMouseDown() override;
    void DoJump(int32_t jumpNo) override;
    void DoDVDblClick(const std::string& clickedWord, int styleNo) override;
    void DoDVMouseUp(int button, int shift, int itemNo, int x, int y) override;
    void DoDVMouseDown(int button, int shift, int itemNo, int x, int y) override;
    // Items made or changed in the cell are told to the item handlers of
    // the document holding the table; the cell's own items coming in or
    // going back are not.
    void DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) override;
    // A drag of the editor's selection begins: the press that began it is
    // over (the drag loop takes its release), and the view around is told.
    int SelectionDragEffects() override;

private:
    // The view around and its document (nullptr before the editor is set up).
    TCustomDocViewEdit* Around() const;
    TDVEditDVData* AroundData() const;
    void Post(std::unique_ptr<TDVMessageData> message);
    // A press (kind 3) or release (kind 2) told to the view around, in its coordinates.
    void PostMouse(int kind, int button, int shift, int itemNo, int x, int y);
};

class TDVTableInplaceEdit : public TDocViewEdit {
public:
    // A hidden editor inside the control of the document holding the table.
    explicit TDVTableInplaceEdit(TCustomDocViewEdit& holderControl);
    ~TDVTableInplaceEdit() override;

    // The document holding the table, the table, the edited cell and its place.
    TDVEditDVData* ParentData = nullptr;
    TDVTableItemInfo* Table = nullptr;
    TDVTableCellData* Cell = nullptr;
    int Row = -1, Col = -1;
    // Set while a mouse operation of the editor runs: it may not close then.
    bool Busy = false;
    // The editor scrolls vertically only when its document is taller than
    // the cell; it never scrolls sideways.
    bool VScrollAllowed = false;
    // Repaints asked through the chain of views reach the editor.
    bool RefreshAllowed = true;
    // When the click that opened the editor came (a second click soon
    // after it selects a word).
    std::chrono::steady_clock::time_point ClickTime{};
    // Called after every change of the editor's document.
    std::function<void()> OnChangeHook;

    // Takes the holding document's style sheet and options.
    void SetParentData(TDVEditDVData* data);
    // The cell and its place; the margins take the paddings.
    void SetCell(int row, int col, TDVTableItemInfo* table, int hPadding, int vPadding);
    // Takes the cell's items (the cell keeps none while the editor is open).
    void TakeCellItems();
    // The end of editing, once: the lists handed over (handOver), the items
    // back in the cell whatever happens, the table told; the holding
    // document laid out again unless quiet; OnCellEndEdit.
    void FinishEditing(bool quiet, bool handOver);
    bool Finished() const { return finished_; }

    // A read-only editor around refuses changes here too.
    bool CanChange() override;
    void DoChange(bool clearRedo) override;
    void HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;
    void DeliverMessage(platform::TPostedMessage& message) override;
    bool WantsDialogKey(uint16_t key) const override;
    void SetVPos(int pos, bool redraw) override;
    void SetHPos(int pos) override;
    void RefreshChain(bool redraw) override;
    // The root control's settings.
    TDVDocParameters* DocParameters() override;
    TDVRTFReaderProperties* RTFReadProperties() override;
    // A drag passing over the cell is told to the view around too.
    void OleDragOver(int keyState, int x, int y, int allowedEffects, int& effect) override;
    // Tells the view around of a drag here (kind 7 over, 8 begun), the point
    // (x, y) of this editor's client area in its coordinates.
    void PostDrag(uint8_t kind, int x, int y, int keyState);

protected:
    void KeyDown(uint16_t& key, platform::TShiftState shift) override;
    void KeyPressW(std::u16string& text) override;
    // An arrow key at the cell's edge: the caret goes on in the neighbouring
    // cell, or out of the table when there is none (cell commands 0 to 3).
    void DoCaretGetOut(TDVGetOutDirection direction) override;
    void MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    void MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;

private:
    // A cell command: moves to another cell or to an edge of this one.
    void CellCommand(int code);
    // A key (or its text) held back behind the cell command of an arrow
    // key, handed to the editor that has the caret now.
    TCustomDocViewEdit* ForwardTarget();
    void ForwardKey(uint16_t key, platform::TShiftState shift);
    void ForwardText(std::u16string text);
    // Posts the cell command of a key (an arrow at the cell's edge, Tab);
    // keys that come before it runs wait for it.
    void PostKeyMove(int code);
    // That command, when it has not run yet.
    void RunPendingMove();
    bool finished_ = false;
    // The cell command of a key is posted and has not run yet.
    bool movePending_ = false;
    int moveCode_ = 0;
    bool ctrlTab_ = false;
    // The character of the last held key that the editor getting it did not
    // take (a Tab it does not want, say): its text is dropped too.
    char16_t refusedText_ = 0;
};

// The editor behind operations on cells without an in-place editor.
class TDVTableTemporalEditorData : public TDVEditorDVData {
public:
    using TDVEditorDVData::TDVEditorDVData;
    // The root editor's document stands around the cells worked on here:
    // events and the document-wide lists are asked there.
    TCustomDVData* GetOuterEnclosingData() override;
    TCustomDVData* GetOutermostData() override;
    // Items made while it works on a cell are the root document's news;
    // the cell's own items lent to it and given back are not.
    void DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) override;
    // The editor the temporary one is made over.
    TCustomDocViewEdit* Root = nullptr;
};

class TDVTableTemporalEditor : public TCustomDocViewEdit {
public:
    // Hidden, over root: its style sheet, editor options and undo limit.
    explicit TDVTableTemporalEditor(TCustomDocViewEdit& root);

    // The editor options added while a style operation runs over a cell.
    static constexpr TDVEditorOptions kWidenedOptions = dvoNoImageResize;
    // Widens the options for its lifetime; the old ones come back however
    // the operation ends.
    class TWidenedOptions {
    public:
        explicit TWidenedOptions(TDVTableTemporalEditor& editor);
        ~TWidenedOptions();
        TWidenedOptions(const TWidenedOptions&) = delete;
        TWidenedOptions& operator=(const TWidenedOptions&) = delete;

    private:
        TDVTableTemporalEditor& editor_;
        TDVOptions saved_;
    };
};

// A step of a cell's editor handed over to the editor around it: the
// editor's whole list (undo, or redo with IsRedo), replayed whole in a
// temporary editor over the cell; its reverse takes the reverse groups.
class TDVUndoCellModify : public TDVCompositeUndo {
public:
    explicit TDVUndoCellModify(TDVEditDVData* data) : TDVCompositeUndo(dvuaModify, data) {}
    int Row = 0, Col = 0;
    int CaretItemNo = -1, CaretOffs = 0;
    void Undo(TDVEditDVData& data) override;
};

// After an undo or redo in data that replayed a cell's steps: opens that
// cell's editor (and, for a nested table's cell, the editors down to it)
// with the caret where the replay left it; the view scrolls to show it.
// When no editor can open there, the caret goes before the outermost table.
// Clears data's note; false when there was none.
bool EditReplayedCell(TDVEditDVData& data);

// A style operation applied to several cells: one nested group per cell, in
// the order of Rows and Cols; each replay takes every cell's group back.
class TDVUndoMultiCellsModify : public TDVCompositeUndo {
public:
    explicit TDVUndoMultiCellsModify(TDVEditDVData* data) : TDVCompositeUndo(dvuaModify, data) {}
    std::vector<int> Rows, Cols;
    void Undo(TDVEditDVData& data) override;
};

}  // namespace richtext
