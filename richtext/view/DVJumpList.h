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

    size_t size() const { return s_ ? s_->list.size() : 0; }
    bool empty() const { return size() == 0; }
    Ptr& operator[](size_t i) {
        if (i >= s_->pendFrom) Settle(i);
        return s_->list[i];
    }
    const Ptr& operator[](size_t i) const {
        if (i >= s_->pendFrom) Settle(i);
        return s_->list[i];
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
        if (s_->open) ++s_->insertAt;
    }
    void pop_back() {
        const size_t at = InsertionPoint() - 1;
        Erase(at, at + 1);
        if (s_->open) --s_->insertAt;
    }
    // Forgets every area, and the room they took.
    void clear() { s_.reset(); }

    // Areas whose document is not the owner.
    size_t NestedCount() const { return s_ ? s_->nested : 0; }
    int32_t DrawItemNoOf(size_t i) const {
        return s_->list[i]->DrawItemNo + (i >= s_->pendFrom ? s_->pendDraw : 0);
    }
    int32_t IdOf(size_t i) const { return s_->list[i]->Id + (i >= s_->pendFrom ? s_->pendId : 0); }

    // Erases areas [first, last).
    void Erase(size_t first, size_t last) {
        if (last <= first || !s_) return;
        TState& st = *s_;
        for (size_t k = first; k < last; ++k)
            if (st.list[k] && IsNested(*st.list[k])) --st.nested;
        st.list.erase(first, last);
        if (st.pendFrom != kNoStep) {
            if (st.pendFrom >= last) st.pendFrom -= last - first;
            else if (st.pendFrom > first) st.pendFrom = first;
            ForgetStepPastEnd();
        }
    }
    // New areas go in at i until CloseInsertion; DropDrawItem looks at them only.
    void OpenInsertion(size_t i) {
        TState& st = State();
        st.open = true;
        st.insertAt = st.openFrom = i;
    }
    void CloseInsertion() {
        if (!s_) return;
        // With no area left the state is the empty list's.
        if (s_->list.empty()) {
            s_.reset();
            return;
        }
        s_->open = false;
        s_->insertAt = s_->openFrom = 0;
    }
    size_t InsertionPoint() const { return s_ && s_->open ? s_->insertAt : size(); }

    // Moves every area from i on: its draw item number by dDrawItemNo, its
    // top by dTop (saturated), its jump number by dId.
    void ShiftFrom(size_t i, int32_t dDrawItemNo, int64_t dTop, int32_t dId) {
        if (i >= size() || (dDrawItemNo == 0 && dTop == 0 && dId == 0)) return;
        TState& st = *s_;
        if (i >= st.pendFrom) {
            if (i > 0) Settle(i - 1);
        } else if (st.pendFrom != kNoStep) {
            for (size_t k = i; k < st.pendFrom; ++k)
                if (st.list[k]) Apply(*st.list[k], dDrawItemNo, dTop, dId);
            st.pendDraw += dDrawItemNo;
            st.pendTop += dTop;
            st.pendId += dId;
            return;
        }
        if (st.pendFrom == kNoStep) st.pendFrom = i;
        st.pendDraw += dDrawItemNo;
        st.pendTop += dTop;
        st.pendId += dId;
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
        if (!s_) return;
        const size_t from = s_->open ? s_->openFrom : 0;
        const size_t to = InsertionPoint();
        if (to > 0) Settle(to - 1);
        for (size_t k = to; k > from;) {
            --k;
            TDVJumpInfo* j = s_->list[k].get();
            if (j == nullptr) continue;
            if (IsNested(*j) || j->DrawItemNo < drawItemNo) break;
            if (j->DrawItemNo == drawItemNo) {
                Erase(k, k + 1);
                if (s_->open) --s_->insertAt;
            } else {
                --j->DrawItemNo;
            }
        }
    }

private:
    static constexpr size_t kNoStep = SIZE_MAX;
    // The areas and the bookkeeping of their moves; most documents have no
    // area, and hold none of this.
    struct TState {
        TDVGapBuffer<Ptr> list;
        // A move ShiftFrom has not yet applied to the areas from pendFrom on.
        size_t pendFrom = kNoStep;
        int32_t pendDraw = 0, pendId = 0;
        int64_t pendTop = 0;
        size_t nested = 0;
        bool open = false;
        size_t insertAt = 0, openFrom = 0;
    };
    TState& State() {
        if (!s_) s_ = std::make_unique<TState>();
        return *s_;
    }
    bool IsNested(const TDVJumpInfo& j) const { return j.DVData != owner_; }
    static void Apply(TDVJumpInfo& j, int32_t dDraw, int64_t dTop, int32_t dId) {
        j.DrawItemNo += dDraw;
        j.Top = platform::SaturateInt(int64_t{j.Top} + dTop);
        j.Id += dId;
    }
    void Settle(size_t i) const {
        if (!s_ || i < s_->pendFrom) return;
        TState& st = *s_;
        const size_t end = std::min(i + 1, size());
        for (size_t k = st.pendFrom; k < end; ++k)
            if (st.list[k]) Apply(*st.list[k], st.pendDraw, st.pendTop, st.pendId);
        st.pendFrom = end;
        ForgetStepPastEnd();
    }
    void ForgetStepPastEnd() const {
        TState& st = *s_;
        if (st.pendFrom >= size()) {
            st.pendFrom = kNoStep;
            st.pendDraw = st.pendId = 0;
            st.pendTop = 0;
        }
    }
    void Insert(size_t i, Ptr j) {
        TState& st = State();
        if (i > 0) Settle(i - 1);
        if (j && IsNested(*j)) ++st.nested;
        st.list.insert(i, std::move(j));
        if (st.pendFrom != kNoStep) ++st.pendFrom;
    }

    const TCustomDVFormattedData* owner_;
    std::unique_ptr<TState> s_;
};

}  // namespace richtext
