// Inside of TCustomDVData, shared by the CDVData* sources (never included
// outside them): the bound of the walks through nested documents, the
// small helpers that more than one of them uses, and the holder that streams
// a style collection in a DVF style section.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

namespace cdvdata {

// Bound of the climb through enclosing documents and of sub-document descent.
inline constexpr int kMaxNesting = 1000;

inline bool IsTextItem(const TCustomDVItemInfo* item) { return item->StyleNo >= 0; }

// What find answers first (non-null) for the documents that the item
// holding d holds before d (for a table, the cells before d's cell in row
// order), the nearest first; null when none answers, or when d is not among
// them (nothing is known to come before it). Only the documents up to the
// answer are asked: numbering an item in a cell of a long table looks at
// the cells just before it, not at all of them.
template <class T, class Find>
T* FindInEarlierSiblings(TCustomDVData* parent, int parentItem, const TCustomDVData* d, Find find) {
    if (parentItem < 0 || parentItem >= parent->ItemListCount()) return nullptr;
    T* found = nullptr;
    parent->GetItem(parentItem)->VisitSubDataBefore(d, [&](TDVDocumentHooks* hooks) {
        if (auto* sub = dynamic_cast<TCustomDVData*>(hooks)) found = find(sub);
        return found != nullptr;
    });
    return found;
}

// A one-property object holding a style collection: the component stream of
// a style section.
class TDVFCollectionHolder : public platform::TPropObject {
public:
    explicit TDVFCollectionHolder(TCustomDVInfos& items) : items_(items) {}
    const platform::TPropClass& PropClass() const override {
        static const platform::TPropClass cls = [] {
            platform::TPropClassOf<TDVFCollectionHolder> c("TDVFCollection");
            c.Collection(
                "Items", [](const TDVFCollectionHolder& o) { return o.items_.Count(); },
                [](TDVFCollectionHolder& o, int i) -> platform::TPropObject& { return o.items_.Item(i); },
                [](TDVFCollectionHolder& o) { o.items_.Clear(); },
                [](TDVFCollectionHolder& o) -> platform::TPropObject& { return o.items_.AddItem(); });
            return platform::TPropClass(c);
        }();
        return cls;
    }

private:
    TCustomDVInfos& items_;
};

}  // namespace cdvdata

}  // namespace richtext
