// Small item and paragraph tests shared by the editing operations of
// TDVEditDVData (DVEDV*.cpp); not part of the editor's interface.
#pragma once

#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVSeqItem.h"

namespace richtext::edv {

// A text item (any text style, the paragraph default included).
inline bool IsTextItem(const TCustomDVItemInfo* item) { return item->StyleNo >= 0; }
// An item that takes a whole line (a break, a table).
inline bool FillsLine(const TCustomDVItemInfo* item) { return item->GetBoolProperty(0); }
inline bool IsListMarker(const TCustomDVItemInfo* item) { return item->StyleNo == dvsListMarker; }
// Whether adding or removing the item can change the numbers of others: a
// list marker or a sequence item.
inline bool IsNumberingItem(const TCustomDVItemInfo* item) {
    return IsListMarker(item) || dynamic_cast<const TDVSeqItemInfo*>(item) != nullptr;
}

// Item itemNo (any number: false outside the list) is a list marker.
inline bool IsListMarkerAt(const TCustomDVData& d, int itemNo) {
    return itemNo >= 0 && itemNo < d.ItemListCount() && IsListMarker(d.GetItem(itemNo));
}
// The item before itemNo is a list marker.
inline bool FollowsListMarker(const TCustomDVData& d, int itemNo) { return IsListMarkerAt(d, itemNo - 1); }
// The paragraph of itemNo begins with a list marker.
inline bool HeadedByListMarker(const TCustomDVData& d, int itemNo) {
    return itemNo >= 0 && itemNo < d.ItemListCount() && IsListMarker(d.GetItem(d.GetFirstParaItem(itemNo)));
}
// Item itemNo is a text item without text.
inline bool IsEmptyTextAt(const TCustomDVData& d, int itemNo) {
    return IsTextItem(d.GetItem(itemNo)) && d.ItemLength(itemNo) == 0;
}
// A paragraph style with the read-only option (the editor's current one,
// or one an item is about to take).
inline bool IsParaStyleReadOnly(TDVEditDVData& d, int32_t paraNo) {
    return d.ParaHasOption(paraNo, TDVParaOption::dvpaoReadOnly);
}
// An operation that began a step and then refused or recorded nothing
// removes that step (a step of an enclosing group stays).
inline void DropEmptyStep(TDVEditDVData& d) {
    if (d.UndoDest == dvudUndo) d.UndoList().RemoveEmptyLastUnlessGrouped();
}
// A paragraph that an edit joined to another keeps one paragraph style:
// paraNo, else its first item's (undoably; full tells of a full format).
inline void JoinedParaTakesStyle(TDVEditDVData& d, int itemNo, bool& full, int32_t paraNo = -1) {
    const int first = d.GetFirstParaItem(itemNo), last = d.GetLastItemOfPara(itemNo);
    if (paraNo < 0) paraNo = d.GetItem(first)->ParaNo;
    for (int k = first; k <= last; ++k)
        if (d.GetItem(k)->ParaNo != paraNo) {
            bool fr = false;
            d.Do_Para(first, last, fr, paraNo);
            full = full || fr;
            return;
        }
}

// A table among the items first..last that goes with a deletion hands its
// open cell editor's steps over first, as a step of their own (inside the
// deletion's step they would split it), and gets its items back.
void CloseCellEditors(TDVEditDVData& d, int first, int last);

}  // namespace richtext::edv
