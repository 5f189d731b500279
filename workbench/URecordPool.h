// A pool of equally sized blocks carved from 2 MiB slabs, for records that a
// loaded file holds by the million. Slabs ask the system for large pages where
// it offers them, so that filling memory does not fault once per 4 KiB page;
// a slab goes back to the system once its last block is freed (one empty slab
// is kept for reuse). Thread-safe.
#pragma once

#include <cstddef>
#include <mutex>

namespace quorva {

class TRecordPool {
public:
    explicit TRecordPool(size_t blockSize);
    ~TRecordPool();
    TRecordPool(const TRecordPool&) = delete;
    TRecordPool& operator=(const TRecordPool&) = delete;

    // Raises std::bad_alloc when no slab can be had.
    void* Allocate();
    void Free(void* block) noexcept;

    size_t BlockSize() const { return blockSize_; }
    // Slabs held now (for tests and measurements).
    size_t SlabCount() const;

    static constexpr size_t kSlabBytes = size_t{2} << 20;

private:
    struct Slab;
    Slab* NewSlab();
    void Link(Slab* s);
    void Unlink(Slab* s);
    static void Release(Slab* s) noexcept;

    size_t blockSize_;
    size_t firstOffset_;
    size_t blocksPerSlab_;
    Slab* available_ = nullptr;  // slabs with a free block
    Slab* spare_ = nullptr;      // one empty slab kept for reuse
    size_t slabs_ = 0;
    mutable std::mutex mutex_;
};

}  // namespace quorva
