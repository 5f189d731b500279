// The undo model of the editable document: undo records (one per elementary
// change), groups (one per user-visible step, with its caption, type and the
// caret where it began) and the two stacks, the undo list and the redo list.
// A record never changes the document itself: its Undo calls back the
// matching Do_* primitive of the editing data with the values it saved, and
// that primitive records the opposite change into whichever list is current,
// so undoing fills the redo list and redoing the undo list.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItem.h"

namespace richtext {

class TDVEditDVData;
class TDVUndoList;
class TDVPropertyObject;

namespace dverr {
inline constexpr const char* UndoError = "Undo error";
inline constexpr const char* CheckpointError = "Checkpoint error";
inline constexpr const char* UndoListEmptyGroup = "Can't modify empty undo list";
inline constexpr const char* UndoIncorrectAdding = "Incorrect adding into undo list";
}  // namespace dverr

// Record kinds (TDVUndoInfo::Action). Only dvuaTyping is tested by the lists.
enum : uint8_t {
    dvuaReformateRange = 0, dvuaDeleteItem = 1, dvuaDeleteItems = 2, dvuaDeleteSubstring = 3, dvuaInsertItem = 4,
    dvuaInsertItems = 5, dvuaInsertSubstring = 6, dvuaNewLine = 7, dvuaBR = 8, dvuaPara = 9, dvuaPageBreak = 10,
    dvuaTyping = 11, dvuaTag = 12, dvuaStyleNo = 13, dvuaCheckpoint = 14, dvuaModify = 15, dvuaChangeText = 16
};
// Group types the lists themselves use; the others belong to the operations.
enum : uint8_t { dvutNone = 0, dvutTyping = 7 };

// ---------------------------------------------------------------------------
// Records

class TDVUndoInfo {
public:
    explicit TDVUndoInfo(uint8_t action) : Action(action) {}
    virtual ~TDVUndoInfo() = default;
    TDVUndoInfo(const TDVUndoInfo&) = delete;
    TDVUndoInfo& operator=(const TDVUndoInfo&) = delete;

    uint8_t Action;
    TDVUndoList* List = nullptr;
    TDVEditDVData* GetDVData() const;

    virtual bool RequiresFullReformatBefore(TDVEditDVData& /*data*/) { return false; }
    virtual bool RequiresFullReformatAfter(TDVEditDVData& /*data*/) { return false; }
    virtual bool RequiresFormat() const { return true; }
    virtual bool RequiresFormatOfOutermost() const { return false; }
    virtual bool RequiresFullFormatNow() const { return false; }
    virtual void Undo(TDVEditDVData& /*data*/) {}
    virtual void SetItemsRange(int& /*startItemNo*/, int& /*endItemNo*/, TDVEditDVData& /*data*/) {}
    virtual int ItemsAdded() const { return 0; }
};

// Whether a paragraph whose minimal width was oldMinWidth needs the whole
// document laid out again: it was, or has become, the widest content.
bool MinWidthChangeNeedsFullFormat(int itemNo, int oldMinWidth, TDVEditDVData& data);

// Frees an item that a record owns: the document hears that it goes.
void FreeUndoItem(std::unique_ptr<TCustomDVItemInfo> item, TDVEditDVData* data);

class TDVUndoItemNoInfo : public TDVUndoInfo {
public:
    using TDVUndoInfo::TDVUndoInfo;
    int ItemNo = 0;
    int LastAffectedItemNo = -1;
    void SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData& data) override;
};

class TDVUndoReformateRange : public TDVUndoItemNoInfo {
public:
    TDVUndoReformateRange() : TDVUndoItemNoInfo(dvuaReformateRange) {}
    bool ReformatOutermost = false;
    bool RequiresFormatOfOutermost() const override { return ReformatOutermost; }
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoResizeInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoResizeInfo() : TDVUndoItemNoInfo(dvuaModify) {}
    int OldMinWidth = 0, Width = 0, Height = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

class TDVUndoStringInfo : public TDVUndoItemNoInfo {
public:
    using TDVUndoItemNoInfo::TDVUndoItemNoInfo;
    std::string S;
};

class TDVUndoChangeTextInfo : public TDVUndoStringInfo {
public:
    TDVUndoChangeTextInfo() : TDVUndoStringInfo(dvuaChangeText) {}
    int OldMinWidth = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

class TDVUndoSubStringInfo : public TDVUndoStringInfo {
public:
    using TDVUndoStringInfo::TDVUndoStringInfo;
    int Offs = 1;
};

class TDVUndoDeleteSubstringInfo : public TDVUndoSubStringInfo {
public:
    TDVUndoDeleteSubstringInfo() : TDVUndoSubStringInfo(dvuaDeleteSubstring) {}
    int OldMinWidth = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

// Characters taken back by undoing typing, to be typed again one per call
// (the last one first). Offs is the caret offset after the whole run.
class TDVRedoTypingInfo : public TDVUndoSubStringInfo {
public:
    TDVRedoTypingInfo() : TDVUndoSubStringInfo(dvuaTyping) {}
    int OldMinWidth = 0;
    bool Unicode = false;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

class TDVUndoItemInfo : public TDVUndoStringInfo {
public:
    using TDVUndoStringInfo::TDVUndoStringInfo;
    ~TDVUndoItemInfo() override;
    std::unique_ptr<TCustomDVItemInfo> Item;
};

class TDVUndoDeleteItemInfo : public TDVUndoItemInfo {
public:
    TDVUndoDeleteItemInfo() : TDVUndoItemInfo(dvuaDeleteItem) {}
    bool FullReformat = false;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
    int ItemsAdded() const override { return 1; }
};

class TDVUndoStringItemListInfo : public TDVUndoInfo {
public:
    using TDVUndoInfo::TDVUndoInfo;
    ~TDVUndoStringItemListInfo() override;
    TDVItemList Items;
};

class TDVUndoItemRangeInfo : public TDVUndoStringItemListInfo {
public:
    using TDVUndoStringItemListInfo::TDVUndoStringItemListInfo;
    int StartItemNo = 0;
    int LastAffectedItemNo = -1;
    void SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData& data) override;
};

class TDVUndoDeleteItemsInfo : public TDVUndoItemRangeInfo {
public:
    TDVUndoDeleteItemsInfo() : TDVUndoItemRangeInfo(dvuaDeleteItems) {}
    int LastItemNo = -1;
    bool FullReformat = false;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
    int ItemsAdded() const override { return static_cast<int>(Items.size()); }
};

class TDVUndoListInfo : public TDVUndoInfo {
public:
    using TDVUndoInfo::TDVUndoInfo;
    TDVIntegerList List;
};

class TDVUndoParaListInfo : public TDVUndoListInfo {
public:
    TDVUndoParaListInfo() : TDVUndoListInfo(dvuaPara) {}
    bool FullReformat = false;
    int FirstItemNo = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData&) override { return FullReformat; }
    void SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData& data) override;
};

class TDVUndoStyleNoInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoStyleNoInfo() : TDVUndoItemNoInfo(dvuaStyleNo) {}
    int OldMinWidth = 0;
    int32_t StyleNo = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

class TDVUndoAssociatedTextStyleNoInfo : public TDVUndoStyleNoInfo {
public:
    void Undo(TDVEditDVData& data) override;
};

// Whether the item continued its paragraph. The breaks and paragraph styles
// that Do_NewLine changed come back through records of their own, made
// after this one and so undone before it.
class TDVUndoNewLineInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoNewLineInfo() : TDVUndoItemNoInfo(dvuaNewLine) {}
    bool FullReformat = false;
    bool OldContinuesPara = false;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData&) override { return FullReformat; }
};

class TDVUndoBRInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoBRInfo() : TDVUndoItemNoInfo(dvuaBR) {}
    bool OldBR = false;
    void Undo(TDVEditDVData& data) override;
};

// ItemNo is the item whose flag changed: the list marker that carries its
// paragraph's page break, where there is one.
class TDVUndoPageBreakInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoPageBreakInfo() : TDVUndoItemNoInfo(dvuaPageBreak) {}
    bool OldPageBreak = false;
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoExtraIntProperty : public TDVUndoItemNoInfo {
public:
    TDVUndoExtraIntProperty() : TDVUndoItemNoInfo(dvuaModify) {}
    int OldMinWidth = 0;
    int32_t OldValue = 0;
    int Prop = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

class TDVUndoExtraStrProperty : public TDVUndoItemNoInfo {
public:
    TDVUndoExtraStrProperty() : TDVUndoItemNoInfo(dvuaModify) {}
    std::string OldValue;
    int Prop = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFormat() const override { return false; }
};

class TDVUndoInsertSubstringInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoInsertSubstringInfo() : TDVUndoItemNoInfo(dvuaInsertSubstring) {}
    int OldMinWidth = 0;
    int Offs = 1;
    int Length = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;

protected:
    explicit TDVUndoInsertSubstringInfo(uint8_t action) : TDVUndoItemNoInfo(action) {}
};

// A run of characters typed at one place; undone one character per call.
class TDVUndoTypingInfo : public TDVUndoInsertSubstringInfo {
public:
    TDVUndoTypingInfo() : TDVUndoInsertSubstringInfo(dvuaTyping) {}
    bool Unicode = false;
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoInsertItemsInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoInsertItemsInfo() : TDVUndoItemNoInfo(dvuaInsertItems) {}
    bool FullReformat = false;
    int Count = 0;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatBefore(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData&) override { return FullReformat; }
    int ItemsAdded() const override { return -Count; }
};

class TDVUndoInsertItemInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoInsertItemInfo() : TDVUndoItemNoInfo(dvuaInsertItem) {}
    bool FullReformat = false;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFullReformatBefore(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData&) override { return FullReformat; }
    int ItemsAdded() const override { return -1; }
};

class TDVUndoTagInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoTagInfo() : TDVUndoItemNoInfo(dvuaTag) {}
    TDVTag OldTag;
    bool TagsArePChars = false;
    void Undo(TDVEditDVData& data) override;
    bool RequiresFormat() const override { return false; }
};

class TDVUndoAddCPInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoAddCPInfo() : TDVUndoItemNoInfo(dvuaCheckpoint) {}
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoDeleteCPInfo : public TDVUndoItemNoInfo {
public:
    TDVUndoDeleteCPInfo() : TDVUndoItemNoInfo(dvuaCheckpoint) {}
    std::unique_ptr<TDVCPInfo> Checkpoint;
    bool TagsArePChars = false;
    void Undo(TDVEditDVData& data) override;
};

// Property changes of one item (or of an object inside it).
class TDVUndoModifyItemProps : public TDVUndoItemNoInfo {
public:
    TDVUndoModifyItemProps() : TDVUndoItemNoInfo(dvuaModify) {}
    int OldMinWidth = 0;
    bool AffectsWidth = false;
    bool RequiresReformat = false;
    TDVPropertyObject* SubObject = nullptr;
    // The record class that undoing this record makes (its own class).
    virtual std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const = 0;
    // Copies extra fields of derived classes onto the opposite record.
    virtual void SetOppositeUndoInfoProps(TDVUndoModifyItemProps* /*opposite*/) {}
    bool RequiresFormat() const override { return RequiresReformat; }
    bool RequiresFullReformatBefore(TDVEditDVData& data) override;
    bool RequiresFullReformatAfter(TDVEditDVData& data) override;
};

// Brackets a series of property changes of one item: the series is measured
// once, before and after the whole of it.
class TDVUndoModifyItemTerminator : public TDVUndoModifyItemProps {
public:
    TDVUndoModifyItemTerminator() {
        AffectsWidth = true;
        RequiresReformat = true;
    }
    bool Opening = false;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyItemTerminator>();
    }
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoModifyItemIntProperty : public TDVUndoModifyItemProps {
public:
    std::string PropName;
    int32_t OldValue = 0;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyItemIntProperty>();
    }
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoModifyItemStrProperty : public TDVUndoModifyItemProps {
public:
    std::string PropName;
    std::string OldValue;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyItemStrProperty>();
    }
    void Undo(TDVEditDVData& data) override;
};

// Names with values (old ones in a record, new ones when asked to change).
struct TDVIntProperty {
    std::string Name;
    int32_t Value = 0;
};
using TDVIntPropertyList = std::vector<TDVIntProperty>;

class TDVUndoModifyItemIntProperties : public TDVUndoModifyItemProps {
public:
    TDVIntPropertyList PropList;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyItemIntProperties>();
    }
    void Undo(TDVEditDVData& data) override;
};

// ---------------------------------------------------------------------------
// Groups and lists

class TDVUndoInfos {
public:
    std::string Caption;
    uint8_t UndoType = dvutNone;
    int CaretItemNo = -1;
    int CaretItemOffs = 0;
    std::vector<std::unique_ptr<TDVUndoInfo>> Records;

    int Count() const { return static_cast<int>(Records.size()); }
    TDVUndoInfo* First() const { return Records.empty() ? nullptr : Records.front().get(); }
    void Undo(TDVEditDVData& data, bool reformat);
    void Redo(TDVEditDVData& data, bool reformat);
    void PerformUndo(TDVEditDVData& data, bool reformat);
    bool IsExhausted() const;
    bool IsPureTyping() const { return Count() == 1 && Records.front()->Action == dvuaTyping; }
};

class TDVUndoList {
public:
    explicit TDVUndoList(TDVEditDVData* data) : DVData(data) {}
    virtual ~TDVUndoList();
    TDVUndoList(const TDVUndoList&) = delete;
    TDVUndoList& operator=(const TDVUndoList&) = delete;

    TDVEditDVData* DVData;
    int Limit = -1;
    int GroupModeCount = 0;

    int Count() const { return static_cast<int>(groups_.size()); }
    TDVUndoInfos* Items(int index) const { return groups_.at(static_cast<size_t>(index)).get(); }
    TDVUndoInfos* Last() const { return groups_.empty() ? nullptr : groups_.back().get(); }
    void Clear();

    bool BeginItem(uint8_t undoType, const std::string& caption, int caretItemOffs, int caretItemNo);
    void AddInfo(std::unique_ptr<TDVUndoInfo> info);
    // Whether AddInfo would take a record now (it raises otherwise).
    void CheckCanAdd() const;
    void AddInfos(std::unique_ptr<TDVUndoInfos> group);
    void AddTyping(int itemNo, int offs, bool unicode);
    void AddRedoTyping(const std::string& s, int itemNo, int offs);
    void RemoveEmptyLast();
    void RemoveEmptyLastUnlessGrouped();
    // Takes the last group out of the list (nullptr when empty).
    std::unique_ptr<TDVUndoInfos> TakeLast();
    uint8_t CurrentUndoType() const;
    void Undo(TDVEditDVData& data);
    void Redo(TDVEditDVData& data);
    void SetGroupMode(bool on) { GroupModeCount += on ? 1 : -1; }
    void AfterUndoRedo();

private:
    void Replay(TDVEditDVData& data, bool redo);
    void DeleteGroup(size_t index);
    // Begins a group also in group mode (typing groups stand alone).
    void BeginOwnGroup(uint8_t undoType, int caretItemOffs, int caretItemNo);
    // Oldest first; the oldest goes in constant time when the limit is reached.
    std::deque<std::unique_ptr<TDVUndoInfos>> groups_;
    // The last group that went, its records destroyed, kept for the next
    // group begun (a keystroke begins one and drops one): see NewGroup.
    std::unique_ptr<TDVUndoInfos> spareGroup_;
    // Removes the last group; its records are destroyed as its going did.
    void PopLast();
    void Retire(std::unique_ptr<TDVUndoInfos> group);
    std::unique_ptr<TDVUndoInfos> NewGroup();
};

class TDVRedoList : public TDVUndoList {
public:
    using TDVUndoList::TDVUndoList;
};

// A record that holds a nested list of groups (table operations): each undo
// takes back the last nested group.
class TDVCompositeUndo : public TDVUndoInfo {
public:
    explicit TDVCompositeUndo(uint8_t action, TDVEditDVData* data);
    int ItemNo = 0;
    bool IsRedo = false;
    std::unique_ptr<TDVUndoList> UndoList;
    bool RequiresFormat() const override { return false; }
    void Undo(TDVEditDVData& data) override;
    void SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData&) override {
        startItemNo = endItemNo = ItemNo;
    }
};

}  // namespace richtext
