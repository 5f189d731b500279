#include "richtext/model/DLines.h"

namespace richtext {

TDVDrawLineInfo::TDVDrawLineInfo(int32_t left, int32_t top, int32_t width, int32_t height, int32_t itemNo,
                                 bool fromNewLine) {
    // Plain calls: a descendant's constructor repeats them when it needs its own.
    TDVDrawLineInfo::SetData(left, top, itemNo, fromNewLine);
    TDVDrawLineInfo::SetSize(width, height);
}

void TDVDrawLineInfo::SetData(int32_t left, int32_t top, int32_t itemNo, bool fromNewLine) {
    Left = left;
    Top = top;
    ItemNo = itemNo;
    FromNewLine = fromNewLine;
}

void TDVDrawLineInfo::SetSize(int32_t width, int32_t height) {
    Width = width;
    Height = height;
}

}  // namespace richtext

// ---------------------------------------------------------------------------
// The draw item list.

#include <string>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVUni.h"

namespace richtext {

void TDVDrawLines::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TDVDrawLineInfo* TDVDrawLines::Items(int index) const {
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].get();
}

void TDVDrawLines::Insert(int index, std::unique_ptr<TDVDrawLineInfo> item) {
    if (HoleCount > 0) {
        if (index != HoleStart) throw EListError("Draw item inserted outside the hole (" + std::to_string(index) + ")");
        items_[static_cast<size_t>(index)] = std::move(item);
        ++HoleStart;
        --HoleCount;
        return;
    }
    CheckIndex(index, Count() + 1);
    items_.insert(items_.begin() + index, std::move(item));
}

void TDVDrawLines::Delete(int index) {
    if (HoleCount > 0) {
        if (index != HoleStart - 1)
            throw EListError("Draw item deleted outside the hole's edge (" + std::to_string(index) + ")");
        items_[static_cast<size_t>(index)].reset();
        --HoleStart;
        ++HoleCount;
        return;
    }
    CheckIndex(index, Count());
    items_.erase(items_.begin() + index);
}

void TDVDrawLines::OpenHole(int first, int last) {
    if (HoleCount > 0) throw EListError("A hole is already open");
    CheckIndex(first, Count() + 1);
    if (last >= first) CheckIndex(last, Count());
    HoleStart = first;
    HoleCount = last >= first ? last - first + 1 : 0;
    for (int i = first; i <= last; ++i) items_[static_cast<size_t>(i)].reset();
}

void TDVDrawLines::CloseHole() {
    if (HoleCount > 0) DeleteRange(HoleStart, HoleStart + HoleCount - 1);
    HoleCount = 0;
}

void TDVDrawLines::DeleteRange(int first, int last) {
    if (last < first) return;
    CheckIndex(first, Count());
    CheckIndex(last, Count());
    items_.erase(items_.begin() + first, items_.begin() + last + 1);
}

void TDVDrawLines::Clear() {
    items_.clear();
    HoleStart = -1;
    HoleCount = 0;
}

std::string TDVDrawLines::GetSubString(int index, const TDVItemList& items) const {
    const TDVDrawLineInfo* d = Items(index);
    if (d == nullptr || d->ItemNo < 0 || d->ItemNo >= static_cast<int>(items.size())) return {};
    const TDVItemEntry& e = items[static_cast<size_t>(d->ItemNo)];
    return ItemTextCopy(e.Text, d->Offs, d->Length, e.Item->ItemOptions);
}

std::string TDVDrawLines::GetSubStringPart(int index, const TDVItemList& items, int start,
                                           int len) const {
    const TDVDrawLineInfo* d = Items(index);
    if (d == nullptr || d->ItemNo < 0 || d->ItemNo >= static_cast<int>(items.size()) || start < 1) return {};
    if (int64_t{start} + len > int64_t{d->Length} + 1) len = d->Length - start + 1;
    if (len <= 0) return {};
    const TDVItemEntry& e = items[static_cast<size_t>(d->ItemNo)];
    return ItemTextCopy(e.Text, d->Offs + start - 1, len, e.Item->ItemOptions);
}

}  // namespace richtext
