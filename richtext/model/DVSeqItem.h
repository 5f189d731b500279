// Numbered sequence items: a number that the document computes from the
// order of all sequence items of the same name (figure and table numbers),
// and the document's list of them in document order.
#pragma once

#include <string>
#include <vector>

#include "richtext/model/DVLabelItem.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

inline constexpr int32_t dvsSequence = -202;

class TDVSeqItemInfo;

// The document's sequence items in document order (not owning).
//
// While the list is held (many items leaving or joining at once: a document
// cleared, a table deleted or brought back), a removed item leaves a hole
// and the numbers after a removed or inserted item are counted again once,
// when the last hold ends; the holes go before anything else reads the
// list, so that readers always see it packed.
class TDVSeqList {
public:
    TDVSeqList() = default;
    // Items still in the list are let go (they no longer point at it).
    ~TDVSeqList();
    TDVSeqList(const TDVSeqList&) = delete;
    TDVSeqList& operator=(const TDVSeqList&) = delete;

    int Count() const {
        Pack();
        return static_cast<int>(items_.size());
    }
    TDVSeqItemInfo* Items(int index) const {
        Pack();
        return items_[static_cast<size_t>(index)];
    }
    int IndexOf(const TDVSeqItemInfo* item) const;
    // Inserts right after prev (at 0 for nullptr) and keeps the index in the item.
    void InsertAfter(TDVSeqItemInfo* item, TDVSeqItemInfo* prev);
    void Remove(TDVSeqItemInfo* item);
    // Removes the item; the items of its name after its place are numbered
    // again (when the hold ends, while held).
    void RemoveAndRenumber(TDVSeqItemInfo* item);
    // Inserts the item after prev; it and the items of its name after it
    // are numbered (when the hold ends, while held).
    void InsertAndRenumber(TDVSeqItemInfo* item, TDVSeqItemInfo* prev);
    // Renumbers the items of the name of the item at from, from there on.
    void RecalcCounters(int from);

    bool Held() const { return holds_ > 0; }
    void Hold() { ++holds_; }
    // Ends a hold; the last one renumbers what the removals left to count.
    void Release();

private:
    // Takes the holes out, keeping each item's index and the place the
    // pending renumbering starts from.
    void Pack() const;
    // The item's slot, holes counted (-1: not in the list).
    int SlotOf(const TDVSeqItemInfo* item) const;

    mutable std::vector<TDVSeqItemInfo*> items_;
    mutable size_t holes_ = 0;
    // The first slot whose numbers are to be counted again and the names
    // to count (-1: none), while held.
    mutable int pendingFrom_ = -1;
    std::vector<std::string> pendingNames_;
    int holds_ = 0;
};

// Whether two sequence names are the same one: ASCII letters fold.
bool SameSeqName(std::string_view a, std::string_view b);

class TDVSeqItemInfo : public TDVLabelItemInfo {
public:
    explicit TDVSeqItemInfo(TDVDocumentHooks* data = nullptr);
    TDVSeqItemInfo(TDVDocumentHooks* data, std::string seqName, TDVSeqType numberingType, int32_t textStyleNo,
                   int32_t startFrom, bool reset);
    ~TDVSeqItemInfo() override;
    DV_ITEM_CLASS(TDVSeqItemInfo)

    TDVSeqType NumberingType = TDVSeqType::dvseqDecimal;
    int32_t IndexInList = -1;
    int32_t Counter = 0;
    int32_t StartFrom = 0;
    bool Reset = false;
    std::string SeqName;
    std::string FormatString;

    // The list holding this item (nullptr: none).
    TDVSeqList* RegisteredList() const { return list_; }
    int GetIndexInList(TDVSeqList* list);
    // The numbering type the number is shown in (notes take the sheet's).
    virtual TDVSeqType ActualNumberingType() const { return NumberingType; }
    // number as text by the numbering type, through FormatString (expanded
    // as list format strings are: "%s" is the number text).
    std::string GetNumberText(int32_t number) const;

    void CopyItemFields(const TCustomDVItemInfo& source) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MovingFromUndoList(int itemNo, TDVDocumentHooks* data) override;
    // "{\field{\*\fldinst {SEQ name \* type \r n \* MERGEFORMAT }}{\fldrslt {text}}}".
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    int GetDVFNameLine() const override { return 8; }

private:
    friend class TDVSeqList;
    TDVSeqList* list_ = nullptr;
};

}  // namespace richtext
