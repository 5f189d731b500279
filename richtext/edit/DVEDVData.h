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
#include <memory>
#include <string>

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
    // The list to record into; nullptr when nothing is recorded.
    TDVUndoList* GetUndoList();
    void NotifyOwnerChanging();

    // The caret stand-in: the selection's end in item coordinates.
    void GetCaretPosition(int& itemNo, int& offs);
    void SetCaretPosition(int itemNo, int offs);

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
    void Do_NewLine(int itemNo, bool sameLine, bool& fullReformat, int32_t newParaNo);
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

    // The size-setting core of resizing a control item.
    void ResizeControlItem(int itemNo, int width, int height);

    void Clear() override;
    void FormatDocument(bool keepPosition, bool force, bool noScroll, int depth, platform::TCanvas* canvas,
                        bool onlyTail, bool noCaching, bool flag2) override;

    // --- Widths for the reformat decisions ---
    // The minimal width of the paragraph holding itemNo (0 outside the list).
    int ParaMinWidthOf(int itemNo);
    // The largest paragraph minimal width over the paragraphs of a range.
    int RangeMinWidthOf(int firstItemNo, int lastItemNo);
    // The document's minimal width as the last full format measured it.
    int DocMinWidth();
    // Measures the document's minimal width again; whether it changed.
    bool RemeasureDocMinWidth();

    // --- Checks shared with the records ---
    void CheckItemNo(int itemNo) const;
    void CheckTextItem(int itemNo) const;
    void CheckCaretOffs(int itemNo, int offs) const;

    // Lays out the paragraphs of a draw-item range again after a change of
    // itemsAdded items inside it (draw items still carry the old numbers).
    virtual void ReformatTouched(int firstDrawItemNo, int lastDrawItemNo, int itemsAdded);
    bool IsDestroying() const { return destroying_; }

private:
    TDVEditDVData* OutermostEdit();
    TDVPropertyObject* PropertyTarget(int itemNo, TDVPropertyObject* subObject);
    void EnsureLists();
    std::unique_ptr<TDVUndoList> undoList_;
    std::unique_ptr<TDVRedoList> redoList_;
    int docMinWidth_ = -1;
    bool ownerNotified_ = false;
    bool destroying_ = false;
};

}  // namespace richtext
