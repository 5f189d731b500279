/*
 * Hands out fixed-size blocks from large slabs and takes them back, without searching on either
 * path. A slab's header sits at its start, so masking a block's address finds it without any
 * lookup table. Allocate takes from the first slab in the available list, which holds the slabs in
 * use that have a free block; a full slab leaves that list and returns with its next freed block.
 * One mutex guards the lists and counters.
 */
#include "workbench/URecordPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorva {

struct TRecordPool::Slab {
    Slab* prev = nullptr;
    Slab* next = nullptr;
    void* freeList = nullptr;  // freed blocks, each holding the next one's address
    size_t used = 0;           // blocks handed out and not freed
    size_t carved = 0;         // blocks ever taken from the slab's tail
    bool linked = false;
};

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A slab of kSlabBytes aligned on its own size, so that a block finds its slab
// by masking its address.
void* AllocateSlab() {
    constexpr size_t bytes = TRecordPool::kSlabBytes;
#if defined(__linux__)
    // Mapping 4 MiB guarantees an aligned 2 MiB stretch inside. If the mapping starts 1 MiB past a
    // boundary, 1 MiB is cut off in front and 1 MiB behind.
    void* raw = ::mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, bytes);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + bytes;
    const uintptr_t end = start + 2 * bytes;
    if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
#if defined(MADV_HUGEPAGE)
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
#else
    return std::aligned_alloc(bytes, bytes);
#endif
}

void FreeSlab(void* p) noexcept {
#if defined(__linux__)
    ::munmap(p, TRecordPool::kSlabBytes);
#else
    std::free(p);
#endif
}

}  // namespace

// A block must hold at least a pointer, because a freed one stores the free list's link in its own
// first bytes.
TRecordPool::TRecordPool(size_t blockSize)
    : blockSize_(RoundUp(std::max(blockSize, sizeof(void*)), kAlign)),
      firstOffset_(RoundUp(sizeof(Slab), kAlign)),
      blocksPerSlab_((kSlabBytes - firstOffset_) / blockSize_) {}

TRecordPool::~TRecordPool() {
    // Blocks still alive at process end stay where they are; only an unused
    // pool gives its slabs back.
    if (spare_) Release(spare_);
}

// Leaves slabs_ alone, so a caller that goes on using the pool has to lower the count itself.
void TRecordPool::Release(Slab* s) noexcept {
    s->~Slab();
    FreeSlab(s);
}

TRecordPool::Slab* TRecordPool::NewSlab() {
    // The spare was reset in Free and is still included in slabs_, so it needs no set-up and no
    // counting.
    if (spare_) {
        Slab* s = spare_;
        spare_ = nullptr;
        return s;
    }
    void* memory = AllocateSlab();
    if (!memory) throw std::bad_alloc();
    ++slabs_;
    return new (memory) Slab();
}

void TRecordPool::Link(Slab* s) {
    s->prev = nullptr;
    s->next = available_;
    if (available_) available_->prev = s;
    available_ = s;
    s->linked = true;
}

void TRecordPool::Unlink(Slab* s) {
    if (s->prev) s->prev->next = s->next;
    else available_ = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->linked = false;
}

void* TRecordPool::Allocate() {
    std::lock_guard lock(mutex_);
    if (!available_) Link(NewSlab());
    Slab* s = available_;
    void* block;
    if (s->freeList) {
        block = s->freeList;
        s->freeList = *static_cast<void**>(block);
    } else {
        block = reinterpret_cast<char*>(s) + firstOffset_ + s->carved * blockSize_;
        ++s->carved;
    }
    ++s->used;
    if (!s->freeList && s->carved == blocksPerSlab_) Unlink(s);
    return block;
}

void TRecordPool::Free(void* block) noexcept {
    if (!block) return;
    std::lock_guard lock(mutex_);
    auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
    *static_cast<void**>(block) = s->freeList;
    s->freeList = block;
    --s->used;
    if (!s->linked) Link(s);
    if (s->used == 0) {
        Unlink(s);
        // With no block in use, forgetting the free list and carving from the start again makes
        // every block available at once.
        s->freeList = nullptr;
        s->carved = 0;
        if (spare_) {
            Release(spare_);
            --slabs_;
        }
        spare_ = s;
    }
}

size_t TRecordPool::SlabCount() const {
    std::lock_guard lock(mutex_);
    return slabs_;
}

}  // namespace quorva
