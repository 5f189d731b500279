/*
 * Stores the requested size in a header before the block that operator new returns, so operator
 * delete can subtract the same amount from the live total. The header's own bytes are not counted.
 */
#include "AllocCount.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};
std::atomic<int64_t> g_allocations{0};

// The alignment rounds the header's size up, so the address just past it is still aligned for
// max_align_t.
struct alignas(std::max_align_t) Header {
    size_t size;
};

}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size + sizeof(Header));
    if (p == nullptr) throw std::bad_alloc();
    static_cast<Header*>(p)->size = size;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const int64_t now = g_liveBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                        static_cast<int64_t>(size);
    int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another thread has stored a peak of at
    // least now.
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return static_cast<Header*>(p) + 1;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    Header* h = static_cast<Header*>(p) - 1;
    g_liveBytes.fetch_sub(static_cast<int64_t>(h->size), std::memory_order_relaxed);
    std::free(h);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace benchalloc {

int64_t LiveBytes() { return g_liveBytes.load(); }
int64_t PeakBytes() { return g_peakBytes.load(); }
void ResetPeak() { g_peakBytes.store(g_liveBytes.load()); }
int64_t Allocations() { return g_allocations.load(); }

}  // namespace benchalloc
