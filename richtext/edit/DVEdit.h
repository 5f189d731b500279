// The editor control: the document view made editable. It owns editing
// data, turns keys and characters into editing operations on it (the key
// map), brackets every operation with CanChange and one undo step, keeps
// the modified state and reports changes through its events. TDocViewEdit
// is the control as forms use it.
//
// Every public editing operation acts on the innermost editor of a chain of
// in-place editors (InplaceEditor), so that a host editor always edits the
// cell being edited.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/edit/DVEDVData.h"
#include "richtext/view/DVDragDrop.h"
#include "richtext/view/DocView.h"

namespace richtext {

class TCustomDocViewEdit;
class TDVTableItemInfo;
class TDVTableInplaceEdit;

// The editor's options: the editor bits of the control's option set.
using TDVEditorOptions = TDVOptions;
inline constexpr TDVEditorOptions kDVEditorOptionsMask = dvoCtrlJumps | dvoWantTabs | dvoDoNotWantReturns |
                                                          dvoDoNotWantShiftReturns | dvoHideReadOnlyCaret |
                                                          dvoNoCaretHighlightJumps | dvoNoImageResize |
                                                          dvoAutoSwitchLang | dvoClearTagOnStyleApp;

// Where a movement key wanted to go when the caret could not move further.
enum class TDVGetOutDirection : uint8_t { dvdLeft, dvdUp, dvdRight, dvdDown, dvdTop, dvdBottom };

// Messages the editor answers besides the view's (Windows numbers).
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_CLEAR = 0x0303;
inline constexpr uint32_t WM_UNDO = 0x0304;
inline constexpr uint32_t EM_CANUNDO = 0x00C6;
inline constexpr uint32_t EM_CANPASTE = WM_USER + 50;
inline constexpr uint32_t EM_UNDO = 0x00C7;
inline constexpr uint32_t EM_REDO = WM_USER + 84;
inline constexpr uint32_t EM_CANREDO = WM_USER + 85;
inline constexpr uint32_t WM_INPUTLANGCHANGE = 0x0051;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
// Posted by Undo and Redo to the editor holding an in-place editor that has
// nothing to take back: the in-place editor is closed first, then the
// editor undoes (redoes).
inline constexpr uint32_t WM_DVUNDOAFTEREDITOR = WM_USER + 13;
inline constexpr uint32_t WM_DVREDOAFTEREDITOR = WM_USER + 14;

using TDVChangingEvent = std::function<void(TCustomDocViewEdit* sender, bool& canEdit)>;
using TDVCaretGetOutEvent = std::function<void(TCustomDocViewEdit* sender, TDVGetOutDirection direction)>;
using TDVStyleConversionEvent = std::function<void(TCustomDocViewEdit* sender, int32_t styleNo, int32_t userData,
                                                   bool appliedToText, int32_t& newStyleNo)>;
using TDVPasteEvent = std::function<void(TCustomDocViewEdit* sender, bool& doDefault)>;
// What an application did with dropped files.
enum class TDVDropFileAction : uint8_t { dvdfNone, dvdfInsert, dvdfLink };
// Drop effects as the drop events see them (bits).
enum TDVOleDropEffect : uint8_t { dvdeNone = 0, dvdeCopy = 1, dvdeMove = 2, dvdeLink = 4 };
using TDVOleDropEffects = uint8_t;
using TDVDropFilesEvent = std::function<void(TCustomDocViewEdit* sender, const std::vector<std::string>& files,
                                             TDVDropFileAction& fileAction, bool& doDefault)>;
using TDVOleDragEvent = std::function<void(TCustomDocViewEdit* sender, const platform::TDataObject& data,
                                           platform::TShiftState shift, int x, int y,
                                           TDVOleDropEffects possibleDropEffects, TDVOleDropEffect& dropEffect)>;
using TDVOleDropEvent = std::function<void(TCustomDocViewEdit* sender, const platform::TDataObject& data,
                                           platform::TShiftState shift, int x, int y,
                                           TDVOleDropEffects possibleDropEffects, TDVOleDropEffect& dropEffect,
                                           bool& doDefault)>;
using TDVItemResizeEvent =
    std::function<void(TCustomDocViewEdit* sender, TCustomDVData* data, int itemNo, int val1, int val2)>;
using TDVItemTextEditEvent = std::function<void(TCustomDocViewEdit* sender, const std::string& oldText,
                                                TCustomDVData* data, int itemNo, TDVTag& newTag,
                                                int32_t& newStyleNo)>;
using TDVDrawCustomCaretEvent =
    std::function<void(TCustomDocViewEdit* sender, platform::TCanvas& canvas, const platform::TRect& rect)>;
using TDVMeasureCustomCaretEvent = std::function<void(TCustomDocViewEdit* sender, platform::TRect& rect)>;

class TCustomDocViewEdit : public TCustomDocView {
public:
    explicit TCustomDocViewEdit(platform::TWinControl* parent, TDVDataFactory dataClass = nullptr);
    ~TCustomDocViewEdit() override;

    TDVEditDVData& EditData() const { return static_cast<TDVEditDVData&>(DVData()); }

    // --- Chain of in-place editors ---
    // The innermost editor (this one when no in-place editor is open).
    TCustomDocViewEdit* InplaceEditor();
    // The outermost editor (the root of the chain).
    TCustomDocViewEdit* TopLevelEditor();

    // --- Properties ---
    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool value);
    TDVEditorOptions EditorOptions() const { return Options() & kDVEditorOptionsMask; }
    void SetEditorOptions(TDVEditorOptions value) {
        SetOptions((Options() & ~kDVEditorOptionsMask) | (value & kDVEditorOptionsMask));
    }
    bool HasEditorOption(TDVEditorOptions option) const { return (Options() & option) != 0; }
    TDVDragDropFormats AcceptDragDropFormats() const { return acceptFormats_; }
    void SetAcceptDragDropFormats(TDVDragDropFormats v) { acceptFormats_ = v; }
    // Above 0: the caret is drawn by OnDrawCustomCaret (after
    // OnMeasureCustomCaret) and blinks with window timer 3 at this interval
    // (ms); the system caret stays hidden. 0 or less: the system caret.
    int CustomCaretInterval() const { return customCaretInterval_; }
    void SetCustomCaretInterval(int ms);
    static constexpr unsigned kCustomCaretTimer = 3;
    // The blink phase of the custom caret: the next paint draws it.
    bool CustomCaretShown() const { return customCaretShown_; }
    // The text an input method is composing, drawn at the caret
    // (underlined); it is no part of the document until committed.
    const std::u16string& CompositionText() const { return composition_; }
    bool Modified() const { return modified_; }
    void SetModified(bool v) { modified_ = v; }
    // Held by the undo list (-1: unlimited).
    int UndoLimit() const { return EditData().UndoList().Limit; }
    void SetUndoLimit(int limit) { EditData().UndoList().Limit = limit; }
    // The editor takes Tab itself: any value but dvtnNone raises
    // EDocViewError "Not supported in editor".
    void SetTabNavigation(TDVTabNavigationType t) override;
    // The view's handlers and, from an editor, the editor's own.
    void AssignProperties(const TCustomDocView& source) override;
    // The current styles of the innermost editor; setting a different value
    // fires the matching event.
    int32_t CurTextStyleNo();
    void SetCurTextStyleNo(int32_t styleNo);
    int32_t CurParaStyleNo();
    void SetCurParaStyleNo(int32_t paraNo);
    // The caret item (index, object) and the offset in it, in the innermost editor.
    int GetCurrentItemNo();
    TCustomDVItemInfo* GetCurrentItem();
    int GetOffsetInCurrentItem();

    // --- Editing operations (each in the innermost editor) ---
    // Whether the document may be changed now: false with a beep when read
    // only or without a style sheet, false when OnChanging vetoes.
    virtual bool CanChange();
    // Inserts text at the caret as one step (the selection replaced):
    // 8-bit text of the current style's code page, or UTF-16.
    bool InsertText(const std::string& text, bool caretToStart = false);
    bool InsertTextW(std::u16string_view text);
    // A text file's content (8-bit text, OEM text with oem) at the caret.
    bool InsertTextFromFile(const std::string& fileName, bool oem = false);
    // One text item in the current text style carrying tag: tabs become
    // SpacesInTab spaces; 8-bit text of the style's code page (UTF-16 for a
    // Unicode style).
    bool InsertStringTag(const std::string& text, const TDVTag& tag);
    // A tab item in the current styles.
    bool InsertTab();
    // A picture item owning graphic.
    bool InsertGraphic(std::unique_ptr<platform::TGraphic> graphic, const std::string& itemName = std::string(),
                       uint8_t vAlign = 0);
    // DVF and RTF content at the caret; from a file, RTF takes the file's
    // folder as the base of relative links. False after a beep when the
    // content cannot be read (nothing changes).
    bool InsertDVFFromStream(platform::TStream& stream);
    bool InsertDVFFromFile(const std::string& fileName);
    bool InsertRTFFromStream(platform::TStream& stream);
    bool InsertRTFFromFile(const std::string& fileName);
    // Sets an extra property of an item as one step when the value differs;
    // with autoReformat the item is laid out again and the change reported.
    bool SetItemExtraIntProperty(int itemNo, int prop, int32_t value, bool autoReformat);
    bool SetItemExtraStrProperty(int itemNo, int prop, const std::string& value, bool autoReformat);
    // The caret item's paragraph no longer starts a page (one step); refused
    // with a beep while an in-place editor is open.
    bool RemoveCurrentPageBreak();
    // Deletes the selection as one step when one exists; false when refused.
    virtual bool DeleteSelection();
    // --- Clipboard (DVEditPaste.cpp) ---
    // The selection copied and deleted as one step; nothing is deleted when
    // nothing was copied.
    bool CutToClipboard();
    // Whether the clipboard holds something a paste takes.
    virtual bool CanPaste();
    // EM_CANPASTE: 0 when read-only; format 0 asks CanPaste; CF_TEXT,
    // CF_BITMAP, CF_METAFILEPICT, CF_UNICODETEXT, CF_HDROP, "DocView Format"
    // and "Rich Text Format" ask for that format; others answer 0.
    int CanPasteFormat(uint32_t format);
    // The paste command: OnPaste, then the best format the clipboard has
    // (DVF, RTF, text, files, bitmap, metafile); a format that fails hands
    // over to the next. One step; a beep when nothing was pasted.
    virtual bool DoPaste();
    // Pastes one format; false (nothing changed) when the clipboard lacks
    // it or it cannot be read.
    bool PasteDVF();
    bool PasteRTF();
    bool PasteText();
    bool PasteTextW();
    bool PasteBitmap(bool textAsName);
    bool PasteMetafile(bool textAsName);
    bool PasteGraphicFiles(bool fileNamesAsNames, bool storeFileNames);
    // The folder of the page the clipboard's "HTML Format" came from ("" when none).
    std::string ClipboardSourceFolder();
    // The folder named by the "SourceURL:" line of an "HTML Format" block
    // (sought in its first 4 KB): a file: URL gives a decoded local folder
    // ending in "/", a web page its URL up to the last "/".
    static std::string SourceFolderOfHTML(std::string_view block);
    // The name of the first file of a "FileGroupDescriptor" block (wide:
    // "FileGroupDescriptorW"), "" when the block is too short.
    static std::string FileGroupDescriptorName(const std::vector<uint8_t>& block, bool wide);
    bool ApplyTextStyle(int32_t styleNo);
    bool ApplyParaStyle(int32_t paraNo);
    bool ApplyStyleConversion(int32_t userData);
    bool ApplyParaStyleConversion(int32_t userData);
    bool ApplyTextStyleTemplate(int templateIndex, bool toWholeParagraphs);
    bool ApplyParaStyleTemplate(int templateIndex);
    virtual void Undo();
    virtual void Redo();
    // Undo (redo) asked of this editor by an in-place editor inside it, from
    // that editor's own handlers: an editor to close first closes from a
    // posted message, not inside them.
    void UndoForInner(bool redo);
    bool CanUndo();
    bool CanRedo();
    void ClearUndo();
    // What the standard edit commands may do now.
    bool CanCut();
    bool CanDelete();
    bool CanCopy();
    bool CanSelectAll();

    // Messages by number: WM_CUT, WM_PASTE, WM_CLEAR, WM_UNDO, EM_UNDO,
    // EM_CANUNDO, EM_REDO, EM_CANREDO; WM_SYSCHAR (Alt+Backspace is taken,
    // answering 0, unless UndoLimit is 0); the rest go to the view.
    int64_t Perform(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    // The posted WM_DVUNDOAFTEREDITOR and WM_DVREDOAFTEREDITOR. While a
    // mouse operation holds an in-place editor of the chain (it cannot
    // close), they wait for it: window timer 4 looks every
    // kInplaceWaitInterval ms and posts them again once it can close; after
    // kInplaceWaitTicks looks they are dropped with a beep.
    void HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;
    static constexpr unsigned kInplaceWaitTimer = 4;
    static constexpr int kInplaceWaitInterval = 40;
    static constexpr int kInplaceWaitTicks = 25;
    // Undos and redos waiting for the in-place editor (true: a redo), oldest first.
    const std::vector<bool>& WaitingForInplaceEditor() const { return inplaceWaiting_; }

    // --- Events ---
    platform::TNotifyEvent OnChange;
    TDVChangingEvent OnChanging;
    platform::TNotifyEvent OnCaretMove;
    TDVCaretGetOutEvent OnCaretGetOut;
    platform::TNotifyEvent OnCurTextStyleChanged;
    platform::TNotifyEvent OnCurParaStyleChanged;
    TDVStyleConversionEvent OnStyleConversion;
    TDVStyleConversionEvent OnParaStyleConversion;
    TDVPasteEvent OnPaste;
    TDVItemResizeEvent OnItemResize;
    TDVItemTextEditEvent OnItemTextEdit;
    TDVDrawCustomCaretEvent OnDrawCustomCaret;
    TDVMeasureCustomCaretEvent OnMeasureCustomCaret;
    TDVDropFilesEvent OnDropFiles;
    TDVOleDragEvent OnOleDragEnter;
    TDVOleDragEvent OnOleDragOver;
    TDVOleDropEvent OnOleDrop;
    platform::TNotifyEvent OnOleDragLeave;

    // --- Drops (DVEditDrop.cpp) ---
    // The drop target's hooks.
    bool OleCanAcceptFormat(platform::TClipboardFormat format) override;
    bool OleDragStartedHere(const platform::TDataObject& data) override;
    void OleDragEnter(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects,
                      int& effect) override;
    bool OleCanDropAtPos(int x, int y) override;
    void OleDragOver(int keyState, int x, int y, int allowedEffects, int& effect) override;
    void OleDragLeave() override;
    int OleDrop(const platform::TDataObject& data, bool move, int keyState, int x, int y, int allowedEffects,
                int effect) override;
    // The format a drag begun in this editor is dropped in when it comes
    // back (0: none settled).
    platform::TClipboardFormat PreferredDropFormat();
    // The automatic scroll of a drag over the window: -1 up, 0 none, 1 down.
    int DropScrollDirection() const { return drop_.ScrollDirection; }
    // A drag of the selection begins here: the effects it offers (a move
    // besides the copy when the selection may go), the range kept for a
    // move back into this editor. Ended: a move elsewhere deletes it.
    int DragSourceStarting();
    void DragSourceEnded(int effect);

    // --- The window ---
    bool WantsDialogKey(uint16_t key) const override;
    void Paint(platform::TCanvas& canvas) override;
    void TimerTick(unsigned id) override;
    // The caret's own rectangle in client coordinates (also while hidden);
    // false without a caret.
    bool CaretClientRect(platform::TRect& r);

    // --- Input methods ---
    // The keyboard's input language changed (languageId, a Windows language
    // identifier): with dvoAutoSwitchLang an 8-bit current text style is
    // replaced by the one of the language's charset (appended when none).
    void InputLanguageChanged(uint16_t languageId) override;
    // The editor composes itself: the preedit is drawn at the caret; a
    // commit is one insertion step (CanChange, the insertion bracket),
    // after selecting the part of the caret's paragraph it replaces.
    bool TakesInputMethodInput() const override { return true; }
    void InputMethodInput(const platform::TInputMethodInput& input) override;
    // The caret's rectangle, the current text style's font, the caret's
    // paragraph with the caret and the selection's anchor in it.
    bool InputMethodState(platform::TInputMethodState& state) override;

    // --- Answers to the data (the data's hooks call these) ---
    // CanChange without the beep (the data beeps after a refusal itself).
    bool CanChangeQuiet();
    // The change notification: modified, redo list cleared (clearRedo),
    // OnChange.
    virtual void DoChange(bool clearRedo);
    virtual void DoCurTextStyleChanged();
    virtual void DoCurParaStyleChanged();
    void DoCaretMoved();
    // The caret was placed or hidden: the custom caret starts its blink
    // again (or stops), the composed text and the input method follow.
    void CaretPlaced();
    // An item of data was resized by the mouse: OnItemResize of the
    // outermost editor (Sender, data, item, val1, val2; -1, -1 but for tables).
    void DoItemResize(TCustomDVData* data, int itemNo, int val1 = -1, int val2 = -1);

protected:
    void KeyDown(uint16_t& key, platform::TShiftState shift) override;
    void KeyPress(char& key) override;
    void KeyPressW(std::u16string& text) override;
    // Releasing Ctrl leaves the Ctrl-jump mode.
    void KeyUp(uint16_t& key, platform::TShiftState shift) override;
    // After a scroll the caret is put back (without scrolling) and the
    // pointer's cursor follows what is under it now.
    void DoVScrolled() override;
    void DoHScrolled() override;
    void FocusEntered() override;
    void FocusLeft() override;
    // Escape while a handle of the item resizer is dragged: the drag is
    // cancelled and the answer is true; false while none is dragged.
    virtual bool CancelItemResizing();
    // A movement key found no place further in direction: OnCaretGetOut
    // (with the outermost editor as the sender).
    virtual void DoCaretGetOut(TDVGetOutDirection direction);

    // A tick of the automatic scroll in a drag: the drop caret follows.
    void DragScrolled() override;
    // The window exists: the editor takes drops.
    void CreateWnd() override;

private:
    // The state of one drop over the editor.
    struct TDropState {
        // The insertion bracket of the drop is open.
        bool Open = false;
        // The caret before the drop's first insertion.
        int ItemNo = -1, Offs = 0;
        bool AtOrAfterStart = false, WasText = false;
        platform::TClipboardFormat Preferred = 0;
        int ScrollDirection = 0;
        // The last point of the drag (client coordinates).
        int X = 0, Y = 0;
        // Drag caret records this editor holds (one per enter).
        int CaretRefs = 0;
        // The data of the drag over the editor.
        const platform::TDataObject* Data = nullptr;
        // A drop is being inserted (a read-only editor whose flags take
        // drops changes for it).
        bool Dropping = false;
    };
    // The range a drag from this editor carries (root data coordinates).
    struct TDragRange {
        bool Active = false;
        bool MoveDone = false;
        int StartNo = -1, StartOffs = 0, EndNo = -1, EndOffs = 0;
    };
    // Inserts DVF or RTF with the selection replaced, where a failed read
    // leaves the selection in place: a selection is replaced only after the
    // content was read once in a scratch document.
    bool InsertStreamReplacing(platform::TStream& stream, bool rtf);
    // Reads stream into a scratch document over a copy of the sheet.
    bool StreamReads(platform::TStream& stream, bool rtf);
    // RTF at the caret with the reader's settings of a paste (base path
    // basePath, no document parameters, no header or footer), restored after.
    bool InsertRTFPasting(platform::TStream& stream, const std::string& basePath, bool replacing);
    // A picture item owning graphic, with its image size (0: none) and file
    // name properties set.
    bool InsertPictureItem(std::unique_ptr<platform::TGraphic> graphic, const std::string& name,
                           const std::string& fileName, int32_t width, int32_t height);
    // A regular file within the transfer limit.
    static bool OpenableFile(const std::string& fileName);
    // The picture of a file; nullptr when it is none or cannot be opened.
    static std::unique_ptr<platform::TGraphic> LoadPictureFile(const std::string& fileName);
    // Runs insertions as one step (group mode from the first).
    void RunInOneStep(const std::function<void()>& insertions);
    // Tables around this editor's document (a cell editor's depth).
    int TableDepth();
    // Drop handlers (each answers whether it inserted).
    bool DropDVF(const platform::TDataObject& data);
    bool DropRTF(const platform::TDataObject& data);
    bool DropText(const platform::TDataObject& data);
    bool DropUnicodeText(const platform::TDataObject& data);
    bool DropBitmap(const platform::TDataObject& data);
    bool DropMetafile(const platform::TDataObject& data);
    bool DropURL(const platform::TDataObject& data);
    bool DropFiles(const platform::TDataObject& data);
    bool InsertDroppedFile(const std::string& fileName);
    bool Accepts(const platform::TDataObject& data, platform::TClipboardFormat format, TDVDragDropFormats member);
    // The drop bracket: opened before the first insertion, closed once.
    void OpenDropBracket();
    void CloseDropBracket();
    // A move of the dragged range to the drop caret, one step.
    int DropMove(const platform::TDataObject& data, int dropItemNo, int dropOffs);
    // The data inserted at the caret: the preferred format, else the first
    // this editor accepts. Whether anything went in.
    bool InsertDropped(const platform::TDataObject& data, platform::TClipboardFormat preferred);
    // The drop caret lies in a cell of a table of this document that can
    // take the drop: the table and the cell's place, else nullptr.
    TDVTableItemInfo* DropCell(int& row, int& col);
    // A drop into that cell: its editor opened at the point, the data
    // inserted there, one step of this editor.
    int DropIntoCell(const platform::TDataObject& data, TDVTableItemInfo& table, int row, int col, int itemNo,
                     int offs, int effect);
    // The editor whose selection the drag carries when the drag began in
    // this editor's chain (its view shares this editor's root data, or it
    // is linked to this one: see LinkedEditor), else nullptr.
    TCustomDocViewEdit* ChainDragSource(const platform::TDataObject& data);
    // Whether other is the open editor of a cell of a table lying in this
    // editor's document, or this the open editor of a cell of a table in
    // other's: a range moves between the two as one step of the host.
    bool LinkedEditor(TCustomDocViewEdit* other);
    // The dragged range moved between this editor (the host) and cell, the
    // open editor of a cell of one of its tables: into the cell (the drop
    // point in the cell's document) or out of it (the drop point here). The
    // cell's part is handed over into the host's step: one step here.
    int MoveWithCell(platform::TMemoryStream& stream, TDVTableInplaceEdit& cell, bool intoCell, int dropItemNo,
                     int dropOffs);
    // The dragged range of source, the open editor of a cell of one of this
    // editor's tables, moved into the cell (row, col) of table at the drop
    // point (in that cell's document): it leaves its cell first, then the
    // target's editor opens (closing the source's) and takes it. Both cells'
    // parts are handed over into one step here.
    int MoveBetweenCells(platform::TMemoryStream& stream, TDVTableInplaceEdit& source, TDVTableItemInfo& table,
                         int row, int col, int dropItemNo, int dropOffs);
    // Runs the parts of a move of a dragged range as one step of this
    // editor (the one holding the documents involved). When a part fails or
    // raises, the editor open on a cell here closes and the step is taken
    // back, leaving no step to redo: the documents are as they were, also
    // with undo off (the move is recorded all the same and the step goes
    // once it is done). Whether every part succeeded.
    bool RunMove(const std::function<bool()>& parts);
    // After a move that did not happen: the dragged range of a cell
    // selected again in the cell's editor, opened anew.
    static void SelectInCellAgain(TDVTableItemInfo& table, int row, int col, const TDragRange& range);
    // Inserts DVF at an item position of this editor's document; the
    // inserted range is selected. Whether it went in.
    bool InsertMovedAt(platform::TMemoryStream& stream, int itemNo, int offs);
    // Deletes a dragged range of this editor's own document (not of a
    // cell's editor open in it). Whether it went.
    bool DeleteDraggedRange(const TDragRange& range);
    // Closes the editor open on a cell of this document, if any; false when
    // it cannot close now.
    bool CloseCellEditorForDrop();
    // Whether the dragged range takes in the item itemNo (a table whose
    // cell would receive it).
    bool DragRangeHolds(int itemNo) const;
    // The drop caret record, counted per enter and leave.
    void AcquireDragCaret();
    void ReleaseDragCaret();
    // Typing of text whose OnKeyPress has run: the selection goes in the
    // character's step, then the text is typed (one character) or inserted.
    void TypeKeyText(std::u16string_view text);
    // The insertion bracket around insert (which answers success).
    bool InsertBracket(const std::function<bool()>& insert);
    // The key map's movements; see DVEdit.cpp.
    void MoveKey(uint16_t key, platform::TShiftState shift);
    bool MoveHorizontal(bool forward, bool word);
    // Up or Down handed to a non-text item on the next line (a table opens
    // a cell's editor); false when none takes it.
    bool EnterItemVertically(bool down);
    bool MoveVertical(bool down);
    void MovePage(bool down);
    void MoveLineEdge(bool toEnd, bool document);
    // Puts the caret on the line of drawItemNo at the stop nearest x.
    void PlaceOnLine(int drawItemNo, int x);
    void PlaceAtItem(int itemNo, int offs);
    // Undo or Redo: see DVEdit.cpp.
    void UndoOrRedo(bool redo);
    // Above 0 while an in-place editor inside asks for an undo or redo.
    int innerAsking_ = 0;
    // See HandleMessage: the waiting undos and redos, the timer's looks.
    std::vector<bool> inplaceWaiting_;
    int inplaceWaitTicks_ = 0;
    void InplaceWaitTick();
    // Ctrl pressed alone: hyperlinks become active (DVEditJump.cpp).
    void CtrlPressed();
    // Runs op (one step of undoType) and reports a change when the undo
    // list shows one.
    bool RunStep(uint8_t undoType, const std::function<bool()>& op);
    // The two extra-property setters: T is int32_t or std::string.
    template <class T>
    bool SetItemExtraProperty(int itemNo, int prop, const T& value, bool autoReformat);
    // Runs op and reports a change when the undo list shows one.
    void RunAndReport(const std::function<void()>& op);
    // Input methods and the custom caret (DVEditIME.cpp).
    void SelectInCaretParagraph(int from, int to);
    void SetComposition(const std::u16string& text);
    void InvalidateCompositionBand();
    void PaintComposition(platform::TCanvas& canvas);
    bool CustomCaretCanShow();
    void InvalidateCustomCaret();

    bool readOnly_ = false;
    bool modified_ = false;
    int customCaretInterval_ = 0;
    bool customCaretShown_ = false;
    // Where the custom caret was drawn last (as measured).
    platform::TRect customCaretRect_;
    std::u16string composition_;
    // The band of the caret's line the composed text was drawn in.
    platform::TRect compositionBand_;
    TDVDragDropFormats acceptFormats_ = 0xFF & ~dvddURL;
    // The horizontal position kept over a run of vertical moves (-1: none).
    int verticalX_ = -1;
    // Ctrl+Tab typed its tab at key-down: the key's own tab text is dropped.
    bool tabTypedByKey_ = false;
    TDropState drop_;
    TDragRange dragRange_;
};

// The editor's data: the editing data whose hooks the control answers.
// Editors with data of their own derive it from this class.
class TDVEditorDVData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;

    // The editor while it lives (nullptr once its own destructor ran).
    TCustomDocViewEdit* Editor() const {
        TCustomDocView* c = Control();
        return c != nullptr && !c->Destroying() ? dynamic_cast<TCustomDocViewEdit*>(c) : nullptr;
    }
    bool CanChange() override {
        TCustomDocViewEdit* e = Editor();
        return e == nullptr || e->CanChangeQuiet();
    }
    void ControlChange(bool clearRedo) override {
        if (TCustomDocViewEdit* e = Editor()) e->DoChange(clearRedo);
        else TDVEditDVData::ControlChange(clearRedo);
    }
    void CaretMoved() override {
        if (TCustomDocViewEdit* e = Editor()) e->DoCaretMoved();
    }
    void CaretChanged() override {
        if (TCustomDocViewEdit* e = Editor()) e->CaretPlaced();
    }
    int CustomCaretInterval() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr ? e->CustomCaretInterval() : 0;
    }
    void CurTextStyleChanged() override {
        if (TCustomDocViewEdit* e = Editor()) e->DoCurTextStyleChanged();
    }
    void CurParaStyleChanged() override {
        if (TCustomDocViewEdit* e = Editor()) e->DoCurParaStyleChanged();
    }
    int SelectionDragEffects() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr ? e->DragSourceStarting() : TDVEditDVData::SelectionDragEffects();
    }
    void SelectionDragEnded(int effect) override {
        if (TCustomDocViewEdit* e = Editor()) e->DragSourceEnded(effect);
    }
    bool ControlReadOnly() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr && e->ReadOnly();
    }
    void ItemResized(int itemNo) override {
        if (TCustomDocViewEdit* e = Editor()) e->DoItemResize(this, itemNo);
    }
    void TableResized(TCustomDVData* data, int itemNo, int val1, int val2) override {
        if (TCustomDocViewEdit* e = Editor()) e->DoItemResize(data, itemNo, val1, val2);
    }
    bool ControlHidesCaret() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr && e->ReadOnly() && e->HasEditorOption(dvoHideReadOnlyCaret);
    }
    bool HasOnItemTextEdit() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr && e->OnItemTextEdit != nullptr;
    }
    void DoItemTextEdit(const std::string& oldText, int itemNo, TDVTag& tag, int32_t& styleNo) override {
        if (TCustomDocViewEdit* e = Editor(); e != nullptr && e->OnItemTextEdit)
            e->OnItemTextEdit(e->TopLevelEditor(), oldText, this, itemNo, tag, styleNo);
    }
    bool HasOnStyleConversion() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr && e->OnStyleConversion != nullptr;
    }
    void DoOnStyleConversion(int32_t styleNo, int32_t userData, bool appliedToText, int32_t& newStyleNo) override {
        if (TCustomDocViewEdit* e = Editor(); e != nullptr && e->OnStyleConversion)
            e->OnStyleConversion(e->TopLevelEditor(), styleNo, userData, appliedToText, newStyleNo);
    }
    bool HasOnParaStyleConversion() override {
        TCustomDocViewEdit* e = Editor();
        return e != nullptr && e->OnParaStyleConversion != nullptr;
    }
    void DoOnParaStyleConversion(int32_t styleNo, int32_t userData, bool appliedToText,
                                 int32_t& newStyleNo) override {
        if (TCustomDocViewEdit* e = Editor(); e != nullptr && e->OnParaStyleConversion)
            e->OnParaStyleConversion(e->TopLevelEditor(), styleNo, userData, appliedToText, newStyleNo);
    }
};

class TDocViewEdit : public TCustomDocViewEdit {
public:
    explicit TDocViewEdit(platform::TWinControl* parent, TDVDataFactory dataClass = nullptr)
        : TCustomDocViewEdit(parent, std::move(dataClass)) {}
};

}  // namespace richtext
