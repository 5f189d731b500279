// A sequence kept in one array with a gap where it last changed: an
// insertion or erasure next to the previous one moves only the entries
// between the two places, not everything after them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace richtext {

// T: default-constructible and movable; an erased or moved-from slot holds T{}.
template <class T>
class TDVGapBuffer {
public:
    size_t size() const { return buf_.size() - GapLength(); }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return buf_[Phys(i)]; }
    const T& operator[](size_t i) const { return buf_[Phys(i)]; }

    // Puts value before entry i (i == size() appends).
    void insert(size_t i, T value) {
        if (gapStart_ == gapEnd_) Grow(i);
        else MoveGap(i);
        buf_[gapStart_++] = std::move(value);
    }
    // Erases entries [first, last).
    void erase(size_t first, size_t last) {
        if (last <= first) return;
        MoveGap(last);
        for (size_t k = first; k < last; ++k) buf_[k] = T{};
        gapStart_ = first;
    }
    // Empties the sequence; the array is kept for the next fill (a layout
    // cleared and made again needs as many slots).
    void clear() {
        for (T& v : buf_) v = T{};
        gapStart_ = 0;
        gapEnd_ = buf_.size();
    }

private:
    size_t GapLength() const { return gapEnd_ - gapStart_; }
    size_t Phys(size_t i) const { return i < gapStart_ ? i : i + GapLength(); }
    // The gap begins before entry i.
    void MoveGap(size_t i) {
        if (i < gapStart_) {
            std::move_backward(buf_.begin() + static_cast<std::ptrdiff_t>(i),
                               buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
                               buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
            gapEnd_ -= gapStart_ - i;
            gapStart_ = i;
        } else if (i > gapStart_) {
            const size_t n = i - gapStart_;
            std::move(buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                      buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_ + n),
                      buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
            gapStart_ += n;
            gapEnd_ += n;
        }
    }
    // A larger array (half as much again, at least 16 slots) with the gap before entry i.
    void Grow(size_t i) {
        const size_t n = size();
        const size_t cap = std::max<size_t>(16, n + n / 2 + 1);
        std::vector<T> grown(cap);
        for (size_t k = 0; k < i; ++k) grown[k] = std::move((*this)[k]);
        const size_t tail = n - i;
        for (size_t k = 0; k < tail; ++k) grown[cap - tail + k] = std::move((*this)[i + k]);
        buf_ = std::move(grown);
        gapStart_ = i;
        gapEnd_ = cap - tail;
    }

    std::vector<T> buf_;
    size_t gapStart_ = 0, gapEnd_ = 0;
};

}  // namespace richtext
