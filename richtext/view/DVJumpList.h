// The hyperlink areas of a formatted document, in layout order, in an array
// with a gap where the layout last changed them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVGapBuffer.h"

namespace richtext {

class TCustomDVFormattedData;

// One hyperlink area: a piece of a hyperlink item.
struct TDVJumpInfo {
    TCustomDVFormattedData* DVData = nullptr;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t Id = 0;          // the jump number (all pieces of one item share it)
    int32_t DrawItemNo = -1;
    int16_t Cursor = 0;
};

// The list reads like a vector of owned areas. New areas go in at the
// insertion point: the end, or, while a partial reformat lays out a range,
// the place of the range's areas (back and pop_back act there too).
//
// What follows a changed range moves lazily: ShiftFrom records a step for
// every area from an index on (its draw item number, its top, its jump
// number); an area is handed out with the step written into it and into
// every area between the step's start and it. DrawItemNoOf and IdOf answer
// with the step applied and write nothing.
class TDVJumpList {
public:
    using Ptr = std::unique_ptr<TDVJumpInfo>;

    template <class List, class Ref>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ptr;
        using difference_type = std::ptrdiff_t;
        using pointer = Ref*;
        using reference = Ref&;
        Iter() = default;
        Iter(List* list, size_t i) : list_(list), i_(i) {}
        Ref& operator*() const { return (*list_)[i_]; }
        Ref* operator->() const { return &(*list_)[i_]; }
        Iter& operator++() {
            ++i_;
            return *this;
        }
        Iter operator++(int) {
            Iter t = *this;
            ++i_;
            return t;
        }
        bool operator==(const Iter& o) const { return i_ == o.i_; }

    private:
        List* list_ = nullptr;
        size_t i_ = 0;
    };
    using iterator = Iter<TDVJumpList, Ptr>;
    using const_iterator = Iter<const TDVJumpList, const Ptr>;

    // owner: the document whose own areas these are; areas of documents
    // inside it (a table's cells) are counted apart.
    explicit TDVJumpList(const TCustomDVFormattedData* owner = nullptr) : owner_(owner) {}
    TDVJumpList(const TDVJumpList&) = delete;
    TDVJumpList& operator=(const TDVJumpList&) = delete;

    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    Ptr& operator[](size_t i) {
        if (i >= pendFrom_) Settle(i);
        return list_[i];
    }
    const Ptr& operator[](size_t i) const {
        if (i >= pendFrom_) Settle(i);
        return list_[i];
    }
    Ptr& at(size_t i) {
        if (i >= size()) throw std::out_of_range("jump list index");
        return (*this)[i];
    }
    const Ptr& at(size_t i) const {
        if (i >= size()) throw std::out_of_range("jump list index");
        return (*this)[i];
    }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The area before the insertion point.
    Ptr& back() { return (*this)[InsertionPoint() - 1]; }
    void push_back(Ptr j) {
        const size_t at = InsertionPoint();
        Insert(at, std::move(j));
        if (open_) ++insertAt_;
    }
    void pop_back() {
        const size_t at = InsertionPoint() - 1;
        Erase(at, at + 1);
        if (open_) --insertAt_;
    }
    void clear() {
        list_.clear();
        pendFrom_ = kNoStep;
        pendDraw_ = pendId_ = 0;
        pendTop_ = 0;
        nested_ = 0;
        open_ = false;
        insertAt_ = openFrom_ = 0;
    }

    // Areas whose document is not the owner.
    size_t NestedCount() const { return nested_; }
    int32_t DrawItemNoOf(size_t i) const { return list_[i]->DrawItemNo + (i >= pendFrom_ ? pendDraw_ : 0); }
    int32_t IdOf(size_t i) const { return list_[i]->Id + (i >= pendFrom_ ? pendId_ : 0); }

    // Erases areas [first, last).
    void Erase(size_t first, size_t last) {
        if (last <= first) return;
        for (size_t k = first; k < last; ++k)
            if (list_[k] && IsNested(*list_[k])) --nested_;
        list_.erase(first, last);
        if (pendFrom_ != kNoStep) {
            if (pendFrom_ >= last) pendFrom_ -= last - first;
            else if (pendFrom_ > first) pendFrom_ = first;
            ForgetStepPastEnd();
        }
    }
    // New areas go in at i until CloseInsertion; DropDrawItem looks at them only.
    void OpenInsertion(size_t i) {
        open_ = true;
        insertAt_ = openFrom_ = i;
    }
    void CloseInsertion() {
        open_ = false;
        insertAt_ = openFrom_ = 0;
    }
    size_t InsertionPoint() const { return open_ ? insertAt_ : size(); }

    // Moves every area from i on: its draw item number by dDrawItemNo, its
    // top by dTop (saturated), its jump number by dId.
    void ShiftFrom(size_t i, int32_t dDrawItemNo, int64_t dTop, int32_t dId) {
        if (i >= size() || (dDrawItemNo == 0 && dTop == 0 && dId == 0)) return;
        if (i >= pendFrom_) {
            if (i > 0) Settle(i - 1);
        } else if (pendFrom_ != kNoStep) {
            for (size_t k = i; k < pendFrom_; ++k)
                if (list_[k]) Apply(*list_[k], dDrawItemNo, dTop, dId);
            pendDraw_ += dDrawItemNo;
            pendTop_ += dTop;
            pendId_ += dId;
            return;
        }
        if (pendFrom_ == kNoStep) pendFrom_ = i;
        pendDraw_ += dDrawItemNo;
        pendTop_ += dTop;
        pendId_ += dId;
    }

    // The layout took draw item drawItemNo away, the last one it placed:
    // among the areas put in since OpenInsertion (all of them when none is
    // open), the owner's areas of that draw item go and those of later ones
    // come down by one. The owner's areas follow their draw items, and the
    // areas of documents inside the owner (a table's cells, numbering draw
    // items of their own, which stay as they are) belong to earlier draw
    // items, so only the areas changed are looked at, from the insertion
    // point back.
    void DropDrawItem(int32_t drawItemNo) {
        const size_t from = open_ ? openFrom_ : 0;
        const size_t to = InsertionPoint();
        if (to > 0) Settle(to - 1);
        for (size_t k = to; k > from;) {
            --k;
            TDVJumpInfo* j = list_[k].get();
            if (j == nullptr) continue;
            if (IsNested(*j) || j->DrawItemNo < drawItemNo) break;
            if (j->DrawItemNo == drawItemNo) {
                Erase(k, k + 1);
                if (open_) --insertAt_;
            } else {
                --j->DrawItemNo;
            }
        }
    }

private:
    static constexpr size_t kNoStep = SIZE_MAX;
    bool IsNested(const TDVJumpInfo& j) const { return j.DVData != owner_; }
    static void Apply(TDVJumpInfo& j, int32_t dDraw, int64_t dTop, int32_t dId) {
        j.DrawItemNo += dDraw;
        j.Top = platform::SaturateInt(int64_t{j.Top} + dTop);
        j.Id += dId;
    }
    void Settle(size_t i) const {
        if (i < pendFrom_) return;
        const size_t end = std::min(i + 1, size());
        for (size_t k = pendFrom_; k < end; ++k)
            if (list_[k]) Apply(*list_[k], pendDraw_, pendTop_, pendId_);
        pendFrom_ = end;
        ForgetStepPastEnd();
    }
    void ForgetStepPastEnd() const {
        if (pendFrom_ >= size()) {
            pendFrom_ = kNoStep;
            pendDraw_ = pendId_ = 0;
            pendTop_ = 0;
        }
    }
    void Insert(size_t i, Ptr j) {
        if (i > 0) Settle(i - 1);
        if (j && IsNested(*j)) ++nested_;
        list_.insert(i, std::move(j));
        if (pendFrom_ != kNoStep) ++pendFrom_;
    }

    const TCustomDVFormattedData* owner_;
    TDVGapBuffer<Ptr> list_;
    mutable size_t pendFrom_ = kNoStep;
    mutable int32_t pendDraw_ = 0, pendId_ = 0;
    mutable int64_t pendTop_ = 0;
    size_t nested_ = 0;
    bool open_ = false;
    size_t insertAt_ = 0, openFrom_ = 0;
};

}  // namespace richtext
