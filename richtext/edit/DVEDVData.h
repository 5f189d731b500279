// The document data of an editor: the view's data with the undo and redo
// lists and every change of the document that can be undone. Each change
// goes through one of the Do_* primitives, which first records how to
// reverse it (when a step is open) and then changes the item list. Undo
// records call the same primitives to reverse a change, which records the
// opposite change in turn.
//
// Every primitive checks the item numbers, ranges and offsets it is given
// against the document before it records or changes anything: a record
// replayed against a document that no longer matches it raises "Undo error"
// instead of reaching past the item list or a text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "richtext/edit/DVUndo.h"
#include "richtext/view/DVDVData.h"

namespace richtext {

// An object whose integer and string properties can be changed by name
// (undoable through Do_ModifyItem*Property). Item classes that have such
// properties derive from it too; the base item has none.
class TDVPropertyObject {
public:
    virtual ~TDVPropertyObject() = default;
    virtual bool ReadIntProperty(const std::string& /*name*/, int32_t& /*value*/) const { return false; }
    virtual bool WriteIntProperty(const std::string& /*name*/, int32_t /*value*/) { return false; }
    virtual bool ReadStrProperty(const std::string& /*name*/, std::string& /*value*/) const { return false; }
    virtual bool WriteStrProperty(const std::string& /*name*/, const std::string& /*value*/) { return false; }
};

// Where the primitives record.
enum : uint8_t { dvudNowhere = 0, dvudUndo = 1, dvudRedo = 2 };

// One place on the caret's line where the caret can stand.
class TDVCharPos {
public:
    int32_t X = 0;            // the caret's x in document coordinates
    int32_t DrawItemNo = -1;  // the draw item the stop belongs to
    // The caret offset inside that draw item: 1 before a text piece's first
    // character; 0 before and 1 after a non-text item.
    int32_t Offset = -1;
    // Added to X - 1 to give where the caret is drawn: 2 for a non-text item
    // in a right-to-left paragraph, whose x is then taken from its other edge.
    int32_t MoveBy = 1;
    // Copies X, DrawItemNo and Offset.
    void Assign(const TDVCharPos& source) {
        X = source.X;
        DrawItemNo = source.DrawItemNo;
        Offset = source.Offset;
    }
};

// The stops of the caret's line in the order they are built (draw items in
// line order, stops of a draw item in character order). A vector of values
// that keeps its room when cleared: rebuilding a line allocates nothing
// once the longest line has been seen.
class TDVCharPosCollection {
public:
    int Count() const { return count_; }
    // Raises EListError outside 0 .. Count() - 1.
    TDVCharPos& Items(int index);
    const TDVCharPos& Items(int index) const;
    TDVCharPos& operator[](int index) { return Items(index); }
    // A new stop at the end (fields at their initial values).
    TDVCharPos& Add();
    void Clear() { count_ = 0; }
    // Removes the last stop.
    void DeleteLast() {
        if (count_ > 0) --count_;
    }

private:
    std::vector<TDVCharPos> items_;
    int count_ = 0;
};

class TDVItemResizer;

class TDVEditDVData : public TDocViewDVData {
public:
    explicit TDVEditDVData(TCustomDocView* control);
    ~TDVEditDVData() override;
    bool IsEditor() override { return true; }

    // Both lists belong to the outermost data of the document chain and are
    // made on first use.
    TDVUndoList& UndoList();
    TDVRedoList& RedoList();
    uint8_t UndoDest = dvudNowhere;
    int32_t CurTextStyleNo = 0;
    int32_t CurParaStyleNo = 0;

    // --- Steps ---
    bool BeginUndoSequence(uint8_t undoType, bool notify);
    bool BeginNamedUndoSequence(uint8_t undoType, const std::string& caption, bool notify);
    bool BeginRedoItem(uint8_t undoType, const std::string& caption);
    void SetUndoGroupMode(bool on) { UndoList().SetGroupMode(on); }
    // Hands the undo (or redo) list over, whole, leaving a fresh empty one
    // with the same limit in its place.
    std::unique_ptr<TDVUndoList> TakeUndoList(bool redo);
    // The list to record into; nullptr when nothing is recorded.
    TDVUndoList* GetUndoList();
    void NotifyOwnerChanging();

    // Where the last undo or redo of a table cell's steps left the caret:
    // the path of tables and cells down to the cell (outermost first: the
    // table's item number in the document of the hop before, the cell's row
    // and column) and the caret in that cell's document. Empty: no cell's
    // steps were replayed. The editor control clears it before an undo or
    // redo and opens the cell's editor there afterwards.
    struct TCellCaretHop {
        int ItemNo = -1, Row = -1, Col = -1;
    };
    struct TCellCaret {
        std::vector<TCellCaretHop> Path;
        int CaretItemNo = -1, CaretOffs = 0;
    };
    TCellCaret ReplayedCellCaret;

    // --- The caret (DVEDVCaret.cpp) ---
    // The stops of the caret's line; valid for the current layout only.
    TDVCharPosCollection CharEnds;
    // The caret's draw item, -1 when there is no caret.
    int32_t CaretDrawItemNo = -1;
    // The index of the caret's stop in CharEnds, -1 when none
    // (kCaretOffsNotFound while a line is rebuilt).
    int32_t CaretOffs = -1;
    static constexpr int32_t kCaretOffsNotFound = 100000;
    // The height of the system caret made last (0 when none) and the
    // rectangle of the caret in client coordinates.
    int32_t CaretHeight = 0;
    platform::TRect CaretRect;
    // The text style the caret adopted last as the current text style.
    int32_t LastTextStyleNo = -1;
    // Settings shared by every editor: the caret's width, the pixels added
    // above and below the line, and the largest caret height.
    static inline int CaretWidth = 1;
    static inline int CaretHeightExtra = 0;
    static inline int MaxCaretHeight = 1000;

    // Whether the caret stands on a stop of an item that exists (changes of
    // the item list made past the editing operations leave the stops of the
    // old layout behind until the next format).
    bool HasCaret() const {
        if (CaretDrawItemNo < 0 || CaretOffs < 0 || CaretOffs >= CharEnds.Count()) return false;
        const int d = CharEnds.Items(CaretOffs).DrawItemNo;
        return d >= 0 && d < DrawLines.Count() && DrawLines.Items(d)->ItemNo < ItemListCount();
    }
    // The caret's stop (HasCaret must hold).
    const TDVCharPos& CaretStop() const { return CharEnds.Items(CaretOffs); }
    // For an operation at the caret: true with a caret; otherwise beeps and
    // answers false (the operation then does nothing).
    bool CheckCaret();
    // The item of the caret: the item holding a partial selection, else the
    // item edited in place, else the caret draw item's item; -1 without a caret.
    int CaretItemNo();
    // The caret's offset in that item: 1 in a partially selected item or
    // one edited in place; a caret offset for a text item (1 before its
    // first character); 0 or 1 for a non-text item; -1 without a caret.
    int CaretOffsInItem();
    // Rebuilds CharEnds for the line of CaretDrawItemNo and selects the stop
    // whose Offset - 2 is targetOffs in the caret draw item: below 0 the
    // line-start stop of the line's first draw item or the end of the draw
    // item before; beyond the last character the end stop; inside a
    // character (or at a stale offset) the stop at its start.
    void RebuildCaretLine(int targetOffs);
    // Places the caret at an item position (both clamped to the document;
    // the position normalised at draw-item boundaries), rebuilds its line
    // and shows it (scrolling it into view and adopting the item's styles).
    // With collapseSelection the selection becomes empty at the caret.
    // Nothing without a layout or items.
    void SetCaretAt(int itemNo, int offs, bool collapseSelection = true);
    // The selection collapses and the caret goes where a press at (x, y)
    // of the client area falls; the view stays where it is.
    void PlaceCaretAtPoint(int x, int y);
    // Places the system caret at the stop CaretOffs; raises EDocViewError
    // "Invalid caret position..." (after resetting the caret to the first
    // stop) when CaretOffs names no stop. keepStyles leaves the current
    // paragraph style as it is.
    void ShowCaretAtStop(bool scroll, bool updateFirst, bool keepStyles);
    // Where the caret bar stands at a stop, in client coordinates at the
    // present scroll (CaretRect keeps it from the last time it was shown).
    platform::TRect CaretRectAtStop(const TDVCharPos& stop);
    // Scrolls the caret standing at the stop (its left at x) into the view.
    void ShowCaretRectangle(const TDVCharPos& stop, int64_t x);
    // Hides and destroys the system caret of the control (when it has one).
    void HideSystemCaret();
    // The caret's item sets the current paragraph style (unless keepStyles)
    // and text style; a style with dvprDoNotAutoSwitch is not adopted (the
    // one adopted last stays current).
    void AdoptCaretStyles(bool keepStyles);
    // Forgets the caret with the layout.
    void ClearDrawLines() override;

    // --- Hooks to the control (neutral defaults; an editor answers them) ---
    // Whether the document may be changed now.
    virtual bool CanChange() { return true; }
    // A change was made: the tag for new text goes (unless an insertion is
    // under way), then the control is told (ControlChange).
    void Change(bool clearRedo);
    // The control's change notification: by default the redo list is
    // emptied when clearRedo; an editor sets its modified flag and reports.
    virtual void ControlChange(bool clearRedo);
    // The caret was hidden or changed (no caret is shown).
    virtual void CaretChanged() {}
    // The caret moved to a new place.
    virtual void CaretMoved() {}
    // The current text or paragraph style changed by the caret's move.
    virtual void CurTextStyleChanged() {}
    virtual void CurParaStyleChanged() {}
    // Whether the control shows no caret (a read-only editor that hides it).
    virtual bool ControlHidesCaret() { return false; }
    // Above 0 when the control draws its own blinking caret.
    virtual int CustomCaretInterval() { return 0; }

    // The caret position as undo groups store it: CaretItemNo and
    // CaretOffsInItem (the selection's end in a document without a caret),
    // and SetCaretAt with the selection collapsed.
    void GetCaretPosition(int& itemNo, int& offs);
    void SetCaretPosition(int itemNo, int offs);

    // --- Deleting the selection and the Delete key (DVEDVDelete.cpp) ---
    // Whether the characters startOffs..endOffs of an item may be deleted
    // (an empty part always may; a whole item unless delete-protected; part
    // of a text item unless its style is modify-protected).
    bool CanDeleteItemPart(int startOffs, int endOffs, int itemNo);
    // Whether the selection may be deleted: protection, read-only
    // paragraphs and a free place for every persistent checkpoint it holds.
    bool CanDeleteSelection();
    // Deletes the selection as one undo step; true when deleted or nothing
    // was selected, false after a beep (nothing changed, no step left):
    // refused as CanDeleteSelection refuses, with an item edited in place,
    // or while a drop inside the selection is under way.
    bool DeleteSelection();
    // The Delete key without a selection (wholeWord: Ctrl, deletes as Delete).
    void DeleteAtCaret(bool wholeWord);
    // The Delete key at the end of the paragraph (or line) of itemNo.
    bool DeleteAtParaEnd(int itemNo);
    bool DeleteEmptyItem(int itemNo, bool forward);
    bool JoinWithNext(int itemNo);
    bool RemoveParaBreakAfter(int itemNo);
    // Whether a drag-and-drop of this document's selection is under way
    // with its drop position inside the selection (none by default; the
    // drag-and-drop code answers it): deleting the selection is refused.
    virtual bool DropInsideSelection() const { return false; }

    // --- Paragraph break at the caret (DVEDVBreak.cpp) ---
    // Enter (softBreak: a line break in the paragraph) as one undo step;
    // false after a beep.
    bool InsertParaBreak(bool softBreak, bool repeated = false);
    bool BreakBeforeItem(int itemNo, bool softBreak, int& itemsAdded, int& caretItemNo);
    bool BreakAfterItem(int itemNo, bool softBreak, int& itemsAdded, int& caretItemNo);
    bool SplitTextItem(int itemNo, int offs, bool softBreak, int& itemsAdded, int& caretItemNo);
    bool InsertEmptyParagraph(int itemNo, bool softBreak, bool repeated, int& itemsAdded, int& caretItemNo);
    // Inserts at toItemNo a copy of the list marker that begins the
    // paragraph of fromItemNo (numbering reset cleared); whether one was.
    bool CopyListMarker(int fromItemNo, int toItemNo, bool undoable, bool& fullReformat);
    // Tells the document's item-text handler about an item's text; whether
    // its tag or style changed.
    bool NotifyItemTextEdit(const std::string& oldText, int itemNo);
    // The control's item-text handler (none by default): it may change the
    // tag and the style of an item whose text an edit changed.
    virtual bool HasOnItemTextEdit() { return false; }
    virtual void DoItemTextEdit(const std::string& /*oldText*/, int /*itemNo*/, TDVTag& /*tag*/, int32_t& /*styleNo*/) {}
    // Enter on an empty list item keeps the item (adds another) instead of
    // ending the list.
    static inline bool KeepEmptyListItemOnEnter = false;

    // --- Paragraph services ---
    int GetLastItemOfPara(int itemNo) const;
    bool SetParaNoInRange(int firstItemNo, int lastItemNo, bool& fullReformat, int32_t paraNo);

    // --- Undoable primitives ---
    void Do_ReformateRange(int startItemNo, int endItemNo, bool reformatOutermost);
    void Do_DeleteItem(int itemNo, bool& fullReformat);
    void Do_DeleteItems(int startItemNo, int endItemNo, bool& fullReformat);
    void Do_DeleteSubstring(int itemNo, int offs, int len);
    void Do_Para(int firstItemNo, int lastItemNo, bool& fullReformat, int32_t paraNo);
    void Do_ParaList(int firstItemNo, const TDVIntegerList& paraNos, bool& fullReformat);
    void Do_StyleNo(int itemNo, int32_t styleNo);
    void Do_AssociatedTextStyleNo(int itemNo, int32_t styleNo);
    void Do_InsertItem(int itemNo, std::string& s, std::unique_ptr<TCustomDVItemInfo> item, bool fromUndo,
                       bool& fullReformat);
    // Takes the entries out of items (which is left empty).
    void Do_InsertItems(int startItemNo, TDVItemList& items, bool& fullReformat, bool fromUndo);
    void Do_InsertSubstring(int itemNo, int offs, const std::string& s);
    void Do_ChangeText(int itemNo, const std::string& s);
    void Do_Resize(int itemNo, int width, bool flag, int height);
    TDVUndoModifyItemProps* Do_ModifyItemIntProperty(int itemNo, TDVPropertyObject* subObject,
                                                     std::unique_ptr<TDVUndoModifyItemProps> undoClass,
                                                     bool affectsWidth, bool requiresReformat, int32_t value,
                                                     const std::string& propName);
    TDVUndoModifyItemProps* Do_ModifyItemStrProperty(int itemNo, TDVPropertyObject* subObject,
                                                     std::unique_ptr<TDVUndoModifyItemProps> undoClass,
                                                     const std::string& value, const std::string& propName);
    TDVUndoModifyItemProps* Do_ModifyItemIntProperties(int itemNo, TDVPropertyObject* subObject,
                                                       std::unique_ptr<TDVUndoModifyItemProps> undoClass,
                                                       bool affectsWidth, bool requiresReformat,
                                                       const TDVIntPropertyList& propList);
    void Do_ModifyItemTerminator(int itemNo, bool opening);
    // An item joining the line before takes that paragraph's style unless
    // takeParaStyle is false (undo: the styles come back by their own records).
    void Do_NewLine(int itemNo, bool sameLine, bool& fullReformat, int32_t newParaNo, bool takeParaStyle = true);
    void Do_BR(int itemNo, bool br, bool& fullReformat);
    // The page break of a paragraph: a list marker just before the item
    // carries it; an item that continues its paragraph never gets one.
    void Do_PageBreak(int itemNo, bool pageBreak);
    // The page-break flag of this very item and nothing else (what a record
    // gives back).
    void Do_ItemPageBreak(int itemNo, bool pageBreak);
    void Do_ExtraIntProperty(int itemNo, int prop, int32_t value);
    void Do_ExtraStrProperty(int itemNo, int prop, const std::string& value);
    void Do_Tag(int itemNo, const TDVTag& newTag, bool alreadyCopied);
    void Do_AddCP(int itemNo, std::unique_ptr<TDVCPInfo> cp);
    void Do_DeleteCP(int itemNo);
    void Do_MoveCP(int srcItemNo, int destItemNo);
    void Do_Concate(int itemNo);

    // --- Inserting at the caret (DVEDVInsert.cpp, DVEDVTyping.cpp) ---
    // The text style a new text item of styleNo gets in a paragraph of
    // paraNo: styleNo itself when it names a text style (or the paragraph
    // default), else the paragraph's default text style (0 without one).
    int32_t ValidTextStyleNo(int32_t styleNo, int32_t paraNo);
    // A paragraph style number that exists (0 for one out of range).
    int32_t ValidParaStyleNo(int32_t paraNo);
    // Whether text of this style (the paragraph default resolved) is UTF-16.
    bool IsUnicodeTextStyle(int32_t styleNo, int32_t paraNo);
    // A new text item of the registered text item class: the given fields,
    // its Unicode option following the style.
    std::unique_ptr<TCustomDVItemInfo> MakeTextItem(const TDVTag& tag, int32_t paraNo, bool br, bool continuesPara,
                                                    int32_t styleNo);
    // A new text item with source's fields, its flags cleared and then set as
    // given, its Unicode option following its style, and this tag.
    std::unique_ptr<TCustomDVItemInfo> MakeTextItemCopy(const TDVTag& tag, const TCustomDVItemInfo& source, bool br,
                                                        bool continuesPara);
    // Make and insert (undoably) at itemNo; text is in the encoding of the
    // new item (for a copy: of source, converted when the copy's differs).
    // Answer the inserted item.
    TCustomDVItemInfo* InsertNewTextItem(int itemNo, std::string text, bool br, bool continuesPara, int32_t styleNo,
                                         int32_t paraNo, const TDVTag& tag, bool& fullReformat);
    TCustomDVItemInfo* InsertTextItemCopy(int itemNo, std::string text, bool br, bool continuesPara,
                                          const TCustomDVItemInfo& source, const TDVTag& tag, bool& fullReformat);
    TCustomDVItemInfo* InsertEmptyTextItem(int itemNo, bool br, bool continuesPara, int32_t styleNo, int32_t paraNo,
                                           const TDVTag& tag, bool& fullReformat);
    // The tag new text in the current text style takes (empty: none).
    TDVTag CurTextTag;
    // Undo step kinds of the operations at the caret.
    static constexpr uint8_t kUndoKindDelete = 1, kUndoKindInsert = 2, kUndoKindPageBreak = 3;
    // Whether the item carries a persistent checkpoint; whether a paragraph
    // (from its first item to the item before the next paragraph start)
    // holds an item that does.
    static bool HasPersistentCP(const TCustomDVItemInfo* item);
    bool ParaHasPersistentCP(int itemNo);
    // Puts one item in at the caret inside the step the caller began; false
    // after a beep when refused (the item is then freed); true also when the
    // item was dropped (a list marker into text). The caret goes after the
    // item, or before it when caretBefore.
    bool InsertItemAtCaret(std::unique_ptr<TCustomDVItemInfo> item, std::string& text, bool takeTag,
                           bool caretBefore);
    // The placing core of InsertItemAtCaret without the layout and the
    // caret: the index the item went to, kPlaceRefused after a beep (the
    // item freed) or kPlaceDropped (a list marker into text).
    static constexpr int kPlaceRefused = -1, kPlaceDropped = -2;
    int PlaceItemAtCaret(std::unique_ptr<TCustomDVItemInfo> item, std::string& text, bool takeTag,
                         bool& fullReformat);
    // Typing: the characters (UTF-16) go into the caret's text item in its
    // own encoding when it may take them, else become a new item. Coalesced
    // with the typing before it when single. False after a beep.
    bool TypeText(std::u16string_view text);
    // When the document is empty: an empty text item in the current styles,
    // laid out, the caret at its start.
    void EnsureItem();
    // Inserts text at the caret: CR, LF, CR LF and LF CR start paragraphs,
    // a form feed a page, tabs become tab items when the sheet's
    // SpacesInTab is below 1. UTF-16 text of odd length raises before any
    // change. False after a beep when refused.
    bool InsertTextAtCaretW(const std::string& utf16Bytes, bool caretToStart);
    bool InsertTextAtCaretA(const std::string& text, bool caretToStart);
    // Backspace at the caret: a character (a code point: a pair whole, the
    // last combining mark alone; a double-byte character whole), a word
    // (wholeWord), an item, a paragraph boundary, a list marker or a page
    // break. One undo step; false after a beep when refused.
    bool BackspaceAtCaret(bool wholeWord, bool wholeCharacter, bool repeated);
    // How many characters before caret offset pos + 1 of a text item go.
    int CharsToDeleteBack(int itemNo, int pos, bool wholeWord, bool wholeCharacter);

private:
    // The steps of BackspaceAtCaret, sharing the state of one backspace;
    // each answers false when it refused (after the beep).
    struct TBackspace;
    bool BackspaceAtLineStart(TBackspace& s);
    bool BackspaceChars(TBackspace& s, int n);
    bool BackspaceWholeItem(TBackspace& s);
    bool RefuseBackspace();
    // The steps of ApplyTextStyleOperation, sharing one conversion's state.
    struct TTextStyleRange;
    bool ApplyTextStyleAtCaret(int caretItem, int32_t newCur, bool curChanged);
    void NarrowTextStyleRange(TTextStyleRange& s);
    bool ConvertTextStyleRange(TTextStyleRange& s);
    bool SplitStyleHead(TTextStyleRange& s, int i, int n);
    bool SplitStyleTail(TTextStyleRange& s, int i, int n);
    bool SplitStyleMiddle(TTextStyleRange& s, int i, int st, int e);
    void JoinStyledNeighbours(TTextStyleRange& s);
    void EndTextStyleStep(bool changed, bool opened);

public:
    // The draw items an edit touches, kept before the change so that the
    // layout can follow it: the paragraphs of the caret's line, or of the
    // items firstItemNo .. lastItemNo, with their minimal width.
    struct TEditRange {
        int FirstDrawItemNo = -1, LastDrawItemNo = -1, ItemCount = 0, OldMinWidth = 0;
    };
    TEditRange BeginEditRange();
    TEditRange BeginEditRange(int firstItemNo, int lastItemNo);

private:
    // The range laid out again after a style conversion.
    void ReformatStyled(const TEditRange& range, bool fullReformat);

public:
    // Lays out after the edit (every editing operation ends with it): the
    // touched paragraphs with the items that came or went since
    // BeginEditRange, or the whole document when fullReformat (a primitive
    // asked for it) or the widths ask for it: the range was as wide as the
    // document's minimal width or became wider. Answers whether the whole
    // document was formatted.
    bool ReformatAfterEdit(const TEditRange& range, bool fullReformat);
    // The counter texts of the list markers and sequence items, kept before
    // an edit that adds or removes some, so that afterwards only the
    // paragraphs whose numbers changed are laid out again. fromItemNo: the
    // first item the edit touches (numbers change only from there on).
    struct TNumberingSnapshot {
        std::vector<std::pair<const TCustomDVItemInfo*, std::string>> Texts;
        int FromItemNo = 0;
    };
    TNumberingSnapshot SnapshotNumbering(int fromItemNo = 0);
    // Ends an insertion of the items first .. last, recorded in the open
    // step. Joins: the last item with the item after (a whole-line last item
    // makes a continuing next item start a paragraph), after a stream
    // (stream) each pair of inserted neighbours and the cells' items, and the
    // first item with the item before (after a stream an empty continuing
    // first item goes instead). Lays out the touched paragraphs (the whole
    // document when fullReformat or the widths ask for it), places the caret
    // at caretOffs of the first item (caretToStart) or at the end of the
    // last, and, when numbering is given and the counter texts changed, lays
    // out the paragraphs of those markers and sequence items.
    void CompleteInsertion(int first, int last, bool caretToStart, int caretOffs, const TEditRange& range,
                           bool fullReformat, bool stream, const TNumberingSnapshot* numbering);
    // The paragraphs whose marker or sequence counter text differs from the
    // snapshot are laid out again; whether any was. The items are looked up
    // from the snapshot's first touched item on, up to the last one that
    // changed.
    bool ReformatRenumbered(const TNumberingSnapshot& before);
    // Reads the rest of the stream as 8-bit text (NUL as "?"; OEM text of
    // the OEM page) and inserts it as InsertTextAtCaretA does.
    bool InsertTextFromStream(platform::TStream& stream, bool oem, bool caretToStart);
    // The same for a file opened read-only; false after a beep when it
    // cannot be opened.
    bool InsertTextFromFile(const std::string& fileName, bool oem, bool caretToStart);
    // DVF and RTF at the caret: the caret's word is split at the caret, the
    // content read between the halves, joined with its neighbours and one
    // step with the split. A failed read changes nothing (items, style
    // counts, undo lists), beeps and answers false.
    bool InsertDVFAtCaret(platform::TStream& stream);
    bool InsertRTFAtCaret(platform::TStream& stream);
    // --- end of inserting at the caret ---

    // --- Style changes of the selection (DVEDVStyles.cpp) ---
    // The entry points: each asks CanChange (ApplyStyleConversion only with
    // a selection), makes one undo step and reports Change once; a style
    // number or template index outside the sheet beeps and changes nothing;
    // a conversion that changes nothing leaves no step and reports nothing.
    // Whether the document changed.
    bool ApplyTextStyle(int32_t styleNo);
    bool ApplyStyleConversion(int32_t userData);
    // templateIndex below 0: the normal template resets the text.
    bool ApplyTextStyleTemplate(int templateIndex, bool toWholeParagraphs);
    bool ApplyParaStyle(int32_t paraNo);
    bool ApplyParaStyleConversion(int32_t userData);
    bool ApplyParaStyleTemplate(int templateIndex);
    // The data's text conversion: the current text style and the selected
    // text (split at the selection's edges, joined with its neighbours
    // afterwards) take the style the operation (dvsop*) gives them; opens
    // its own step (type 9) unless one is open. wholeParagraphs widens the
    // selection to its paragraphs.
    bool ApplyTextStyleOperation(int kind, int32_t value, bool wholeParagraphs);
    // The data's paragraph conversion inside the step the caller opened:
    // every paragraph of the selection (or the caret's) is asked once, by
    // its first item, and takes the answer whole.
    bool ApplyParaStyleOperation(int kind, int32_t value);
    // The style an operation gives a text style (appliedToText: of text,
    // not the current style) or a paragraph style; an answer outside the
    // sheet keeps the old style.
    int32_t ConvertTextStyleNo(int kind, int32_t value, int32_t styleNo, int32_t paraNo, bool appliedToText,
                               bool wholeParagraphs = false);
    int32_t ConvertParaStyleNo(int kind, int32_t value, int32_t paraNo);
    // The text style equal to styleNo but for Unicode: an existing one, else
    // a copy appended (Standard cleared) and announced through DoAddStyle.
    // styleNo itself when it is Unicode or names no style.
    int32_t UnicodeTwinStyle(int32_t styleNo);
    // The 8-bit text style like styleNo but in charset: an existing one,
    // else a copy appended and announced the same way.
    int32_t CharsetTwinStyle(int32_t styleNo, uint8_t charset);
    // The style UTF-16 text takes when given styleNo (resolved in paraNo):
    // styleNo itself unless it is 8-bit and its code page lacks a character
    // of the text; then its Unicode twin.
    int32_t TextStyleForUnicode(int32_t styleNo, int32_t paraNo, std::string_view utf16Bytes);
    // Typing and inserted text: the current text style becomes the twin
    // (announced) when the text needs it; whether it changed.
    bool AdoptUnicodeTwinFor(int32_t paraNo, std::string_view utf16Bytes);
    // Items with a text style of their own (tabs, labels) take the
    // converted style undoably; a label's protected style stays.
    bool ConvertItemOwnTextStyle(int itemNo);
    // The installed conversion answers the items of nested documents.
    int32_t DoStyleConversion(int32_t styleNo, int32_t paraNo, int32_t request) override;
    // Set while a style change lays the document out (no resizer is built).
    bool StyleReformatting = false;
    // The control's conversion handlers (none by default): an answer left
    // as it came keeps the style.
    virtual bool HasOnStyleConversion() { return false; }
    virtual void DoOnStyleConversion(int32_t /*styleNo*/, int32_t /*userData*/, bool /*appliedToText*/,
                                     int32_t& /*newStyleNo*/) {}
    virtual bool HasOnParaStyleConversion() { return false; }
    virtual void DoOnParaStyleConversion(int32_t /*styleNo*/, int32_t /*userData*/, bool /*appliedToText*/,
                                         int32_t& /*newStyleNo*/) {}
    // Undo step kinds of the style changes.
    static constexpr uint8_t kUndoKindParaStyle = 3, kUndoKindTextStyle = 9;

    // Sets the size of the control a control item holds (nothing when it
    // has that size); with reformat the item's paragraph is laid out again
    // as after any size change and the caret kept. Raises for an item that
    // holds no control.
    void ResizeControlItem(int itemNo, int width, int height, bool reformat = false);

    // --- The item resizer (DVResize.h) ---
    // The resizer of the selected item, at most one; its handles are drawn
    // after the document by every paint.
    std::unique_ptr<TDVItemResizer> ItemResizer;
    void DrawItemResizer(platform::TCanvas& canvas, int xShift, int yShift) override;
    // Rebuilds the resizer for the selection (DVEDVResizing.cpp): one only
    // when the editor may change the document (or the root's state flags
    // hold 0x0200), dvoNoImageResize is off and the selection is exactly one
    // resizable non-text item of a paragraph that is not read-only. Nothing
    // while a style change lays out or a handle is being dragged.
    void UpdateResizer();
    // The one item the selection covers whole, else -1.
    int GetSingleSelectedItem();
    // A handle is being dragged (from the press on it to the release, a
    // cancelled drag included).
    bool ItemResizing() const { return itemResizing_; }
    // Escape while dragging a handle: the drag is cancelled (frame erased,
    // cursor restored) and the release changes nothing; false when no drag
    // is under way.
    bool CancelItemResizing();
    // The resizer takes presses, moves and releases over its handles; the
    // rest goes to the selection.
    void SelectionMouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    void SelectionMouseMove(platform::TShiftState shift, int x, int y) override;
    void SelectionMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    // Hooks to the control: whether it is read-only; an item was resized by
    // the mouse (the control reports it).
    virtual bool ControlReadOnly() { return false; }
    virtual void ItemResized(int /*itemNo*/) {}
    // A table in data (this document or a cell inside it) changed a row's
    // height (val1 0) or a column's width (val1 1) by the mouse; val2 is
    // the row or the column.
    virtual void TableResized(TCustomDVData* /*data*/, int /*itemNo*/, int /*val1*/, int /*val2*/) {}

    // --- Ctrl-jump mode (DVEDVJump.cpp) ---
    // Hyperlinks answer the mouse only in jump mode (state bit 0x0001): Ctrl
    // held down in an editor, or a read-only editor. Entering builds the
    // hyperlink list and repaints; it is refused while the editor is
    // read-only unless forced. Leaving clears the list, puts the caret back
    // and repaints; a read-only editor stays in the mode.
    void EnterJumpMode(bool force = false);
    void LeaveJumpMode();
    bool InJumpMode() { return (GetStateFlags() & kJumpModeFlag) != 0; }
    static constexpr uint16_t kJumpModeFlag = 0x0001;
    // The writers run in jump mode while the state flags hold this bit, so
    // that hyperlinks carry their numbers into the file.
    static constexpr uint16_t kExportJumpsFlag = 0x0080;
    bool WriteRTF(platform::TStream& stream, const std::string& path, int startItemNo, int startOffs, int endItemNo,
                  int endOffs, bool selectionOnly, int level, TColor color, TDVRTFSaveInfo* info,
                  TCustomDVData* header = nullptr, TCustomDVData* footer = nullptr) override;
    bool WriteHTML(TStream& stream, const std::string& path, const std::string& title,
                   const std::string& imagesPrefix, THTMLWriteOptions options, TColor color, int& imageCounter,
                   int leftMargin, int topMargin, int rightMargin, int bottomMargin, const TDVBackground* background,
                   TDVHTMLImageCache* imageCache) override;
    bool WriteCSSHTML(TStream& stream, const std::string& path, const std::string& title,
                      const std::string& imagesPrefix, const std::string& extraCSS, const std::string& externalCSS,
                      const std::string& checkpointPrefix, THTMLWriteOptions options, TColor color,
                      TColor& currentColor, int& imageCounter, int leftMargin, int topMargin, int rightMargin,
                      int bottomMargin, const TDVBackground* background, TDVHTMLImageCache* imageCache) override;

    void Clear() override;

    // --- Upkeep around formatting and selecting (DVEDVUpkeep.cpp) ---
    // The outermost format looks after the caret: with keepPosition or
    // onlyTail it stays at its item and offset (clamped to the document
    // when model calls shortened it), otherwise the selection goes and the
    // caret stands at the document's first stop. Then the resizer is
    // rebuilt and the caret shown, scrolled into view unless KeepScroll.
    // An empty document gets an empty text item first.
    void FormatDocument(bool keepPosition, bool force, bool noScroll, int depth, platform::TCanvas* canvas,
                        bool onlyTail, bool noCaching, bool flag2) override;
    // A full layout standing in for the partial one after an edit or while
    // undo replays: the caret stays at its item and nothing scrolls (the
    // edit places the caret and shows it itself).
    void FormatInPlaceOfReformat();
    // The next FormatDocument only clears this.
    bool SkipNextFormat = false;
    // Above 0 while an undo or redo step is replayed.
    int ReplayDepth = 0;
    // The next outermost format leaves the scroll position alone (and
    // clears this).
    bool KeepScroll = false;
    // A selection set by a program or the mouse: the caret goes to its end
    // (past a list marker to the draw item after it; at the end of a list
    // marker that is the last draw item), the resizer follows, the caret is
    // shown without scrolling.
    void AfterSelectionChange(bool updateFirst) override;
    // Without a selection the bounds are the caret's position at both ends.
    void DoGetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs, bool normalize) override;
    // A change of the partially selected item (or its removal) is a caret
    // move for the control.
    void UnselectPartialItem(TCustomDVItemInfo* newItem) override;
    void SetPartialSelectedItem(TCustomDVItemInfo* item) override;
    // The tag new text takes: the caret item's when its style is the
    // current text style, else none.
    void PrepareTagForNewText();
    // The caret's item (an empty document gets its item first) and the
    // caret's offset in it (see CaretItemNo, CaretOffsInItem).
    int GetCaretItemNo();
    int GetCaretItemOffset() { return CaretOffsInItem(); }
    // With document: the document's first position (item 0 at its start)
    // or last (the last item at its end). Without: the caret's position,
    // stepped into the previous item when toStart and the caret stands at
    // its item's start, into the next one when not toStart and it stands at
    // its item's end. -1 without items.
    void GetDocumentEdgePosition(bool toStart, bool document, int& itemNo, int& offs);
    // Selects length characters of the caret's item from the caret on
    // (forward) or before it, repaints and reports the selection.
    void SelectAtCaret(bool forward, int length);
    // An item is about to change its size / has changed it: the paragraph
    // is laid out again (the whole document when the document's minimal
    // width follows from it), caret and selection kept.
    void ItemSizeChanging(int itemNo);
    void ItemSizeChanged(int itemNo);
    // Editing mode puts the item in at the caret (InsertItemAtCaret, inside
    // the step the caller opened; a refusal beeps); plain mode as the model.
    using TDocViewDVData::InsertItemAt;
    bool InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                      TInsertMode mode) override;
    // Used styles: the current text style (resolved against its
    // paragraph's default) and paragraph style of every editor in the chain
    // count as used; after a renumbering they follow, LastTextStyleNo too
    // (0 when its style went), the undo and redo lists of the chain are
    // emptied (their records hold old numbers) and both current-style
    // events fire.
    void CollectUsedStyles(TDVUsedStyles& used) override;
    void RenumberOwnStyles(TDVUsedStyles& used) override;

    // --- Widths for the reformat decisions ---
    // An edit compares the minimal widths of the paragraphs it touches with
    // DocMinWidth: reaching it, growing past it or shrinking from it asks
    // for a full format. A layout that keeps each paragraph's width
    // (KeepsParaMinWidths) makes that decision in its partial reformat,
    // from the widest paragraph it holds, so then the widths measure 0 and
    // DocMinWidth is beyond any: the comparisons ask for nothing.
    // The minimal width of the paragraph holding itemNo (0 outside the list).
    int ParaMinWidthOf(int itemNo);
    // The largest paragraph minimal width over the paragraphs of a range.
    int RangeMinWidthOf(int firstItemNo, int lastItemNo);
    // The width from which a paragraph's minimal width decides the layout's
    // text width: with kept widths none (the largest int); laid out
    // without them, the text width of the last full format; without a
    // layout, the document's minimal width measured.
    int DocMinWidth();
    // Whether a full format is due after a change that touched that width:
    // with kept widths never (the partial reformat settles it); laid out
    // without them, always; else whether the measured minimal width changed.
    bool RemeasureDocMinWidth();

    // --- Checks shared with the records ---
    void CheckItemNo(int itemNo) const;
    void CheckTextItem(int itemNo) const;
    void CheckCaretOffs(int itemNo, int offs) const;

    // Lays out the paragraphs of a draw-item range again after a change of
    // itemsAdded items inside it (draw items still carry the old numbers).
    virtual void ReformatTouched(int firstDrawItemNo, int lastDrawItemNo, int itemsAdded);
    // Closes the in-place editor of the view before a press at (x, y) of
    // the client area that falls outside the item it edits.
    void CloseChildEditorOutside(platform::TMouseButton button, int x, int y);
    bool IsDestroying() const { return destroying_; }

private:
    // The shared steps of InsertDVFAtCaret and InsertRTFAtCaret: read
    // inserts at the index given and answers success; linkCheckpoints: the
    // reader only attached the checkpoints to their items.
    bool InsertStreamAtCaret(const std::function<bool(int index)>& read, bool linkCheckpoints);
    // Its steps: where the content goes for the caret at item c, offset o
    // (false after a beep); how the content's first paragraph meets the one
    // it lands in (answers whether it landed at a paragraph start); how the
    // items from index to after fit in once recorded.
    bool StreamInsertionIndex(int c, int o, int& index, int& split);
    bool JoinStreamContent(int index, int added, int c, int split);
    void FitStreamContent(int index, int after, int c, int split, bool atParaStart, bool linkCheckpoints,
                          bool& full);
    TDVEditDVData* OutermostEdit();
    TDVPropertyObject* PropertyTarget(int itemNo, TDVPropertyObject* subObject);
    void EnsureLists();
    // The conversion a style change installs for its duration.
    struct TStyleConversion {
        int Kind = -1;
        int32_t Value = 0;
        bool WholeParagraphs = false;
    };
    TStyleConversion conversion_;
    bool ConvertTextItem(int itemNo);
    std::unique_ptr<TDVUndoList> undoList_;
    std::unique_ptr<TDVRedoList> redoList_;
    int docMinWidth_ = -1;
    bool ownerNotified_ = false;
    bool destroying_ = false;
    bool itemResizing_ = false;
    // The caret's item position read from its stop, also when model calls
    // left the stop naming items that no longer exist; false without a caret.
    bool ReadCaretItemPosition(int& itemNo, int& offs);
    // Puts the caret at an item position, clamped as SetCaretAt clamps, or
    // at the document's first stop (no position, or none found); nothing
    // shown, the selection untouched.
    void PlaceCaret(int itemNo, int offs);
    void PlaceCaretAtFirstStop();
    // The editors of the chain from this data's control inward.
    std::vector<TDVEditDVData*> EditorChain();
    // Kept between ItemSizeChanging and ItemSizeChanged.
    TEditRange sizeRange_;
    int sizeItemNo_ = -1;
    // The x of each character boundary of the piece RebuildCaretLine
    // measures; kept so that a rebuild after every keystroke allocates nothing.
    std::vector<int> caretLinePos_;
    // An edit of an item's text builds the new text in a buffer taken from
    // here and swaps it with the item's; the old text's buffer comes back
    // (emptied) for the next edit, so typing copies without allocating.
    std::string textBuffer_;
    std::string TakeTextBuffer(int itemNo);
    void StoreEditedText(int itemNo, std::string& text);
};

}  // namespace richtext
