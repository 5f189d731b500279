/*
 * Keeps the draw items of a formatted document in a gap buffer and lets a partial reformat replace
 * some of them cheaply. A reformat calls OpenHole, refills the slots through Insert, drops what is
 * left with CloseHole, and then moves the following draw items with ShiftFrom, which refuses to
 * run while the hole has slots. That move stays a pending step until Settle writes it into the
 * draw items, so code touching items_ directly must allow for pendFrom_. Control marks and
 * recycled memory share the lazily created extra_.
 */
#include "richtext/model/DLines.h"

namespace richtext {

// Fields not passed here keep their in-class defaults, so ParaMinWidth stays -1.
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

#include <algorithm>
#include <string>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVUni.h"

namespace richtext {

// Clearing items_ destroys the live draw items; the spares are raw pointers that nothing else
// releases.
TDVDrawLines::~TDVDrawLines() {
    items_.clear();
    FreeSpares();
}

// Ends the object's life but keeps its memory for Make. The slot is left null, and a null slot is
// accepted, so a range that is partly hole can be passed through.
void TDVDrawLines::Recycle(std::unique_ptr<TDVDrawLineInfo>& slot) {
    if (!slot) return;
    std::vector<TSpare>& spares = Extra().spares;
    if (spares.size() >= kMaxSpares) {
        slot.reset();
        return;
    }
    // Reserving the full limit up front means the push_back below never reallocates, so it cannot
    // throw after the draw item is destroyed and lose its memory.
    if (spares.capacity() == 0) spares.reserve(kMaxSpares);
    TDVDrawLineInfo* d = slot.release();
    // Taken before the destructor runs, while the object still has its dynamic type.
    const std::type_info& type = typeid(*d);
    // The start of the whole object, which is what its allocation returned.
    void* mem = dynamic_cast<void*>(d);
    d->~TDVDrawLineInfo();
    spares.push_back({&type, mem});
}

// Hands the memory over to the caller, or returns null when no spare fits. Only an exact type
// match will do, since a descendant may need more room than its base.
void* TDVDrawLines::TakeSpare(const std::type_info& type) {
    if (!extra_) return nullptr;
    std::vector<TSpare>& spares = extra_->spares;
    for (size_t i = spares.size(); i-- > 0;) {
        if (*spares[i].type != type) continue;
        void* mem = spares[i].mem;
        // The last entry fills the gap, so removal moves no others; the order of spares carries no
        // meaning.
        spares[i] = spares.back();
        spares.pop_back();
        return mem;
    }
    return nullptr;
}

void TDVDrawLines::FreeSpares() {
    if (!extra_) return;
    // The objects were already destroyed in Recycle, so only the raw memory is released here.
    for (const TSpare& s : extra_->spares) ::operator delete(s.mem);
    extra_->spares.clear();
}

void TDVDrawLines::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Const because it changes only where the offsets are stored, not the values a reader gets. With
// the step at 10 and pendDy_ 20, Settle(12) adds 20 to draw items 10 to 12 and moves the start to
// 13.
void TDVDrawLines::Settle(int index) const {
    if (index < pendFrom_) return;
    const int end = std::min(index + 1, Count());
    for (int i = pendFrom_; i < end; ++i) {
        TDVDrawLineInfo* d = items_[static_cast<size_t>(i)].get();
        if (d == nullptr) continue;
        d->Top += pendDy_;
        d->ParaStartY += pendDy_;
        d->ItemNo += pendDItemNo_;
    }
    pendFrom_ = end;
    ForgetStepPastEnd();
}

void TDVDrawLines::ForgetStepPastEnd() const {
    // kNoStep passes this test too, so the call is harmless when no step is pending.
    if (pendFrom_ >= Count()) {
        pendFrom_ = kNoStep;
        pendDy_ = pendDItemNo_ = 0;
    }
}

// Settles up to index before handing out the pointer. A pointer kept across a later ShiftFrom can
// show old values until the draw item is fetched again.
TDVDrawLineInfo* TDVDrawLines::Items(int index) const {
    CheckIndex(index, Count());
    return At(index);
}

int32_t TDVDrawLines::TopOf(int index) const {
    CheckIndex(index, Count());
    const TDVDrawLineInfo* d = items_[static_cast<size_t>(index)].get();
    if (d == nullptr) throw EListError("Draw item read inside the hole (" + std::to_string(index) + ")");
    // With the step at 10 and pendDy_ 20, a stored Top of 300 reads as 320 at index 12 and as 300
    // at index 9.
    return index >= pendFrom_ ? d->Top + pendDy_ : d->Top;
}

int32_t TDVDrawLines::ParaStartYOf(int index) const {
    CheckIndex(index, Count());
    const TDVDrawLineInfo* d = items_[static_cast<size_t>(index)].get();
    if (d == nullptr) throw EListError("Draw item read inside the hole (" + std::to_string(index) + ")");
    return index >= pendFrom_ ? d->ParaStartY + pendDy_ : d->ParaStartY;
}

int32_t TDVDrawLines::ItemNoOf(int index) const {
    CheckIndex(index, Count());
    const TDVDrawLineInfo* d = items_[static_cast<size_t>(index)].get();
    if (d == nullptr) throw EListError("Draw item read inside the hole (" + std::to_string(index) + ")");
    return index >= pendFrom_ ? d->ItemNo + pendDItemNo_ : d->ItemNo;
}

// The pending step never changes Left, so the stored value is always current.
int32_t TDVDrawLines::LeftOf(int index) const {
    CheckIndex(index, Count());
    const TDVDrawLineInfo* d = items_[static_cast<size_t>(index)].get();
    if (d == nullptr) throw EListError("Draw item read inside the hole (" + std::to_string(index) + ")");
    return d->Left;
}

// Keeps a single pending step by merging the new move into the old one. With a step of 5 at 10, a
// move of 3 from 14 writes 5 into 10 to 13 and leaves a step of 8 at 14; a move of 3 from 4 writes
// 3 into 4 to 9 and leaves a step of 8 at 10.
void TDVDrawLines::ShiftFrom(int index, int32_t dy, int32_t dItemNo) {
    if (HoleCount > 0) throw EListError("Draw items moved while a hole is open");
    if (index < 0) index = 0;
    if (index >= Count() || (dy == 0 && dItemNo == 0)) return;
    if (index >= pendFrom_) {
        // The old step stays on the draw items before the new start.
        Settle(index - 1);
    } else if (pendFrom_ != kNoStep) {
        // The draw items between the new start and the old one take the new step now.
        for (int i = index; i < pendFrom_; ++i) {
            TDVDrawLineInfo* d = items_[static_cast<size_t>(i)].get();
            if (d == nullptr) continue;
            d->Top += dy;
            d->ParaStartY += dy;
            d->ItemNo += dItemNo;
        }
        pendDy_ += dy;
        pendDItemNo_ += dItemNo;
        return;
    }
    if (pendFrom_ == kNoStep) {
        pendFrom_ = index;
        pendDy_ = dy;
        pendDItemNo_ = dItemNo;
    } else {
        pendDy_ += dy;
        pendDItemNo_ += dItemNo;
    }
}

// Relies on the marks being sorted. Marks 2, 5, 9 with first 4, last 6 and shift -3 become 2, 6.
void TDVDrawLines::UnmarkRange(int first, int last, int shift) {
    // Drops the marks on first..last; those after last move by shift.
    if (!extra_) return;
    std::vector<int>& controls = extra_->controls;
    auto lo = std::lower_bound(controls.begin(), controls.end(), first);
    auto hi = std::upper_bound(lo, controls.end(), last);
    // Shifted before the erase, which would invalidate hi.
    for (auto it = hi; it != controls.end(); ++it) *it += shift;
    controls.erase(lo, hi);
}

void TDVDrawLines::MarkControl(int index) {
    CheckIndex(index, Count());
    std::vector<int>& controls = Extra().controls;
    // Inserting at the lower bound keeps the marks sorted and free of duplicates, as the binary
    // searches elsewhere need.
    auto it = std::lower_bound(controls.begin(), controls.end(), index);
    if (it == controls.end() || *it != index) controls.insert(it, index);
}

void TDVDrawLines::Insert(int index, std::unique_ptr<TDVDrawLineInfo> item) {
    if (HoleCount > 0) {
        if (index != HoleStart) throw EListError("Draw item inserted outside the hole (" + std::to_string(index) + ")");
        // Slot numbers don't change while a hole is filled, so neither the marks nor the pending
        // step need adjusting.
        items_[static_cast<size_t>(index)] = std::move(item);
        ++HoleStart;
        --HoleCount;
        return;
    }
    CheckIndex(index, Count() + 1);
    // The new draw item is placed as it is: the step starts after it.
    Settle(index - 1);
    items_.insert(static_cast<size_t>(index), std::move(item));
    // Guarded because kNoStep is the largest int and must not be incremented.
    if (pendFrom_ != kNoStep) ++pendFrom_;
    if (HasControls()) {
        std::vector<int>& controls = extra_->controls;
        for (auto it = std::lower_bound(controls.begin(), controls.end(), index); it != controls.end(); ++it) ++*it;
    }
}

void TDVDrawLines::Delete(int index) {
    if (HoleCount > 0) {
        if (index != HoleStart - 1)
            throw EListError("Draw item deleted outside the hole's edge (" + std::to_string(index) + ")");
        Recycle(items_[static_cast<size_t>(index)]);
        // The slot stays in the list as part of the hole, so later marks keep their numbers.
        if (HasControls()) UnmarkRange(index, index, 0);
        --HoleStart;
        ++HoleCount;
        return;
    }
    CheckIndex(index, Count());
    DeleteRange(index, index);
}

void TDVDrawLines::OpenHole(int first, int last) {
    if (HoleCount > 0) throw EListError("A hole is already open");
    CheckIndex(first, Count() + 1);
    if (last >= first) CheckIndex(last, Count());
    // The hole's slots and what comes before them carry no pending step.
    Settle(std::max(first, last));
    HoleStart = first;
    // An empty hole leaves the count at 0, so a following Insert takes the plain path and does not
    // advance HoleStart.
    HoleCount = last >= first ? last - first + 1 : 0;
    for (int i = first; i <= last; ++i) Recycle(items_[static_cast<size_t>(i)]);
    if (HasControls() && last >= first) UnmarkRange(first, last, 0);
}

void TDVDrawLines::CloseHole() {
    if (HoleCount > 0) {
        // A completely refilled hole has count 0 and removes nothing.
        const int first = HoleStart, last = HoleStart + HoleCount - 1;
        HoleCount = 0;
        DeleteRange(first, last);
    }
    HoleCount = 0;
}

void TDVDrawLines::DeleteRange(int first, int last) {
    if (last < first) return;
    CheckIndex(first, Count());
    CheckIndex(last, Count());
    const int n = last - first + 1;
    for (int i = first; i <= last; ++i) Recycle(items_[static_cast<size_t>(i)]);
    items_.erase(static_cast<size_t>(first), static_cast<size_t>(last) + 1);
    if (pendFrom_ != kNoStep) {
        // With the step at 10, deleting 4 to 6 moves its start to 7, while deleting 8 to 12 moves
        // it to 8, where the first surviving draw item lands.
        if (pendFrom_ > last) pendFrom_ -= n;
        else if (pendFrom_ > first) pendFrom_ = first;
        ForgetStepPastEnd();
    }
    if (HasControls()) UnmarkRange(first, last, -n);
}

void TDVDrawLines::Clear() {
    items_.clear();
    FreeSpares();
    HoleStart = -1;
    HoleCount = 0;
    pendFrom_ = kNoStep;
    pendDy_ = pendDItemNo_ = 0;
    if (extra_) extra_->controls.clear();
}

const std::vector<int>& TDVDrawLines::ControlDrawItems() const {
    // Lets a list without extra_ return a reference without allocating one.
    static const std::vector<int> none;
    return extra_ ? extra_->controls : none;
}

std::string TDVDrawLines::GetSubString(int index, const TDVItemList& items) const {
    // Fetching through Items settles the step, so ItemNo is current before it indexes items.
    const TDVDrawLineInfo* d = Items(index);
    if (d == nullptr || d->ItemNo < 0 || d->ItemNo >= static_cast<int>(items.size())) return {};
    const TDVItemEntry& e = items[static_cast<size_t>(d->ItemNo)];
    return ItemTextCopy(e.Text, d->Offs, d->Length, e.Item->ItemOptions);
}

std::string TDVDrawLines::GetSubStringPart(int index, const TDVItemList& items, int start,
                                           int len) const {
    const TDVDrawLineInfo* d = Items(index);
    if (d == nullptr || d->ItemNo < 0 || d->ItemNo >= static_cast<int>(items.size()) || start < 1) return {};
    // Clips to the end of the piece: Length 10, start 8, len 5 gives 13 > 11, so len becomes 3.
    // The 64-bit sum keeps a huge len from overflowing, and a start beyond the piece gives len 0
    // or less, hence an empty string.
    if (int64_t{start} + len > int64_t{d->Length} + 1) len = d->Length - start + 1;
    if (len <= 0) return {};
    const TDVItemEntry& e = items[static_cast<size_t>(d->ItemNo)];
    return ItemTextCopy(e.Text, d->Offs + start - 1, len, e.Item->ItemOptions);
}

}  // namespace richtext
