// The item list of a document: the entries (an item and its text) in
// document order, kept in a gap buffer so that inserting and erasing near
// the last edit costs O(1) amortised; moving the gap costs the distance
// between two edits, never the length of the document.
//
// The list also keeps a pending shift of the items' draw item numbers:
// ShiftDrawItemNos(from, delta) adds delta to the DrawItemNo of every item
// at index from and after, without walking them. Whatever hands out an entry
// (operator[], iterators, front, back) brings that entry up to date first,
// so a stale number is never visible through the list.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "richtext/model/DVItem.h"

namespace richtext {

// One entry of the item list: the item's text and the item.
struct TDVItemEntry {
    std::string Text;
    std::unique_ptr<TCustomDVItemInfo> Item;
};

class TDVItemList {
    template <bool Const>
    class Iter;

public:
    using value_type = TDVItemEntry;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = TDVItemEntry&;
    using const_reference = const TDVItemEntry&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    TDVItemList() noexcept = default;
    TDVItemList(TDVItemList&& other) noexcept { Take(other); }
    TDVItemList& operator=(TDVItemList&& other) noexcept {
        if (this != &other) {
            TDVItemList old(std::move(*this));
            Take(other);
        }
        return *this;
    }
    TDVItemList(const TDVItemList&) = delete;
    TDVItemList& operator=(const TDVItemList&) = delete;
    ~TDVItemList() = default;

    void swap(TDVItemList& other) noexcept {
        TDVItemList t(std::move(other));
        other = std::move(*this);
        *this = std::move(t);
    }

    size_t size() const { return cap_ - gapLen_; }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return cap_; }

    TDVItemEntry& operator[](size_t i) { return Slot(i); }
    const TDVItemEntry& operator[](size_t i) const { return Slot(i); }
    TDVItemEntry& front() { return Slot(0); }
    const TDVItemEntry& front() const { return Slot(0); }
    TDVItemEntry& back() { return Slot(size() - 1); }
    const TDVItemEntry& back() const { return Slot(size() - 1); }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, static_cast<difference_type>(size())); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, static_cast<difference_type>(size())); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Room for n entries without another allocation; the gap stays where it is.
    void reserve(size_t n) {
        if (n > cap_) Regrow(n, gapStart_);
    }
    // Destroys every entry (the storage is kept) and drops a pending shift.
    void clear() noexcept {
        gapStart_ = 0;
        gapLen_ = cap_;
        ClearPending();
        for (size_t i = 0; i < cap_; ++i) Release(buf_[i]);
    }

    void push_back(TDVItemEntry&& e) { InsertOne(size(), std::move(e)); }
    template <class... Args>
    TDVItemEntry& emplace_back(Args&&... args) {
        InsertOne(size(), TDVItemEntry{std::forward<Args>(args)...});
        return Slot(size() - 1);
    }
    void pop_back() { EraseRange(size() - 1, size()); }

    iterator insert(const_iterator pos, TDVItemEntry&& e) {
        const auto k = static_cast<size_t>(pos.i_);
        InsertOne(k, std::move(e));
        return iterator(this, pos.i_);
    }
    // Inserts [first, last) (a forward range whose elements convert to an
    // entry; pass move iterators to move them in).
    template <class It>
    iterator insert(const_iterator pos, It first, It last) {
        static_assert(std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>,
                      "the inserted range is walked twice");
        const auto k = static_cast<size_t>(pos.i_);
        const auto n = static_cast<size_t>(std::distance(first, last));
        if (n == 0) return iterator(this, pos.i_);
        OpenAt(k, n);
        for (size_t j = 0; first != last; ++first, ++j) buf_[k + j] = TDVItemEntry(*first);
        gapStart_ += n;
        gapLen_ -= n;
        return iterator(this, pos.i_);
    }
    iterator erase(const_iterator pos) {
        EraseRange(static_cast<size_t>(pos.i_), static_cast<size_t>(pos.i_) + 1);
        return iterator(this, pos.i_);
    }
    iterator erase(const_iterator first, const_iterator last) {
        EraseRange(static_cast<size_t>(first.i_), static_cast<size_t>(last.i_));
        return iterator(this, first.i_);
    }

    // The pending shift of draw item numbers.
    //
    // Invariant: with no shift pending, pendingFrom_ is kNone and every
    // stored DrawItemNo is the true one. Otherwise the entries before
    // pendingFrom_ store their true numbers and those at pendingFrom_ and
    // after store their true number minus pendingDelta_ (pendingFrom_ is
    // always below size()). Handing out entry i with i >= pendingFrom_ first
    // folds the delta into [pendingFrom_, i] and moves pendingFrom_ to i + 1.
    // A second shift folds only the entries between the two positions.
    // Entries inserted are not shifted: an insertion past pendingFrom_ first
    // folds up to the insertion point, one before it moves pendingFrom_ on by
    // the entries inserted. An erasure moves pendingFrom_ back by the entries
    // erased before it (to the erasure's start when it falls inside). Entries
    // with no item are skipped.
    void ShiftDrawItemNos(int fromIndex, int delta) {
        if (delta == 0) return;
        const size_t from = fromIndex < 0 ? 0 : static_cast<size_t>(fromIndex);
        if (from >= size()) return;
        if (pendingFrom_ == kNone) {
            pendingFrom_ = from;
            pendingDelta_ = delta;
            return;
        }
        if (from > pendingFrom_) {
            FoldThrough(from - 1);  // leaves pendingFrom_ == from
        } else {
            for (size_t j = from; j < pendingFrom_; ++j) AddTo(buf_[Phys(j)], delta);
        }
        pendingDelta_ += delta;
        if (pendingDelta_ == 0) ClearPending();
    }
    // The true DrawItemNo of entry i, read without bringing anything up to
    // date (for code that looks far below an edit); -1 for an entry with no item.
    int32_t DrawItemNoAt(size_t i) const {
        const TDVItemEntry& e = buf_[Phys(i)];
        if (!e.Item) return -1;
        return i >= pendingFrom_ ? Shifted(e.Item->DrawItemNo, pendingDelta_) : e.Item->DrawItemNo;
    }
    bool HasPendingShift() const { return pendingFrom_ != kNone; }
    // Brings every entry up to date (before items are reached other than
    // through the list).
    void FoldDrawItemNos() const {
        if (pendingFrom_ != kNone) FoldThrough(size() - 1);
    }

private:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    size_t Phys(size_t i) const { return i + (i >= gapStart_ ? gapLen_ : 0); }
    // Every entry handed out passes here.
    TDVItemEntry& Slot(size_t i) const {
        if (i >= pendingFrom_) [[unlikely]]
            FoldThrough(i);
        return buf_[Phys(i)];
    }

    static int32_t Shifted(int32_t v, int64_t delta) {
        const int64_t r = int64_t{v} + delta;
        return static_cast<int32_t>(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    static void AddTo(TDVItemEntry& e, int64_t delta) {
        if (e.Item) e.Item->DrawItemNo = Shifted(e.Item->DrawItemNo, delta);
    }
    void FoldThrough(size_t i) const {
        for (size_t j = pendingFrom_; j <= i; ++j) AddTo(buf_[Phys(j)], pendingDelta_);
        pendingFrom_ = i + 1;
        if (pendingFrom_ >= size()) ClearPending();
    }
    void ClearPending() const {
        pendingFrom_ = kNone;
        pendingDelta_ = 0;
    }

    // An entry of the gap holds nothing (no heap text either).
    static void Release(TDVItemEntry& e) noexcept {
        e.Item.reset();
        std::string().swap(e.Text);
    }
    void MoveGap(size_t k) {
        if (gapLen_ != 0) {
            TDVItemEntry* b = buf_.get();
            if (k < gapStart_)
                std::move_backward(b + k, b + gapStart_, b + gapStart_ + gapLen_);
            else if (k > gapStart_)
                std::move(b + gapStart_ + gapLen_, b + k + gapLen_, b + gapStart_);
        }
        gapStart_ = k;
    }
    // A new buffer of newCap entries, the gap placed at k.
    void Regrow(size_t newCap, size_t k) {
        auto nb = std::make_unique<TDVItemEntry[]>(newCap);
        const size_t n = size();
        const size_t newGap = newCap - n;
        for (size_t i = 0; i < n; ++i) nb[i < k ? i : i + newGap] = std::move(buf_[Phys(i)]);
        buf_ = std::move(nb);
        cap_ = newCap;
        gapStart_ = k;
        gapLen_ = newGap;
    }
    // Makes a gap of at least n entries at k, with the pending shift kept
    // off the n entries about to be written there.
    void OpenAt(size_t k, size_t n) {
        if (gapLen_ < n) {
            const size_t need = size() + n;
            Regrow(std::max(need + need / 4, cap_ + n), k);
        } else {
            MoveGap(k);
        }
        if (pendingFrom_ != kNone) {
            if (k > pendingFrom_) FoldThrough(k - 1);
            if (pendingFrom_ != kNone) pendingFrom_ += n;
        }
    }
    void InsertOne(size_t k, TDVItemEntry&& e) {
        OpenAt(k, 1);
        buf_[k] = std::move(e);
        ++gapStart_;
        --gapLen_;
    }
    void EraseRange(size_t a, size_t b) {
        if (b <= a) return;
        const size_t n = b - a;
        if (gapStart_ < a)
            MoveGap(a);
        else if (gapStart_ > b)
            MoveGap(b);
        // Now a <= gapStart_ <= b: [a, gapStart_) lies before the gap, the
        // rest of the range right after it.
        const size_t below = gapStart_ - a;
        const size_t aboveFrom = gapStart_ + gapLen_;
        gapStart_ = a;
        gapLen_ += n;
        if (pendingFrom_ != kNone) {
            if (pendingFrom_ > a) pendingFrom_ = std::max(a, pendingFrom_ - std::min(pendingFrom_, n));
            if (pendingFrom_ >= size()) ClearPending();
        }
        // The list is consistent before any item goes (an item's destructor
        // may look at its document).
        for (size_t j = 0; j < below; ++j) Release(buf_[a + j]);
        for (size_t j = 0; j < n - below; ++j) Release(buf_[aboveFrom + j]);
    }
    void Take(TDVItemList& o) noexcept {
        buf_ = std::move(o.buf_);
        cap_ = std::exchange(o.cap_, 0);
        gapStart_ = std::exchange(o.gapStart_, 0);
        gapLen_ = std::exchange(o.gapLen_, 0);
        pendingFrom_ = std::exchange(o.pendingFrom_, kNone);
        pendingDelta_ = std::exchange(o.pendingDelta_, 0);
    }

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = TDVItemEntry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const TDVItemEntry&, TDVItemEntry&>;
        using pointer = std::conditional_t<Const, const TDVItemEntry*, TDVItemEntry*>;
        using List = std::conditional_t<Const, const TDVItemList, TDVItemList>;

        Iter() = default;
        Iter(List* list, difference_type i) : list_(list), i_(i) {}
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& o) : list_(o.list_), i_(o.i_) {}  // NOLINT: iterator to const_iterator

        reference operator*() const { return list_->Slot(static_cast<size_t>(i_)); }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return list_->Slot(static_cast<size_t>(i_ + n)); }

        Iter& operator++() { ++i_; return *this; }
        Iter operator++(int) { Iter t = *this; ++i_; return t; }
        Iter& operator--() { --i_; return *this; }
        Iter operator--(int) { Iter t = *this; --i_; return t; }
        Iter& operator+=(difference_type n) { i_ += n; return *this; }
        Iter& operator-=(difference_type n) { i_ -= n; return *this; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a.i_ - b.i_; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.i_ <=> b.i_; }

    private:
        friend class TDVItemList;
        friend class Iter<!Const>;
        List* list_ = nullptr;
        difference_type i_ = 0;
    };

    std::unique_ptr<TDVItemEntry[]> buf_;
    size_t cap_ = 0;
    size_t gapStart_ = 0;
    size_t gapLen_ = 0;
    mutable size_t pendingFrom_ = kNone;
    mutable int64_t pendingDelta_ = 0;
};

inline void swap(TDVItemList& a, TDVItemList& b) noexcept { a.swap(b); }

}  // namespace richtext
