#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "workbench/URecordPool.h"

using quorva::TRecordPool;

TEST(RecordPool, BlocksAreDistinctReusedAndSlabsGoBack) {
    TRecordPool pool(224);
    const size_t perSlab = TRecordPool::kSlabBytes / pool.BlockSize();
    std::vector<void*> blocks;
    for (size_t i = 0; i < 3 * perSlab + 1; ++i) {
        blocks.push_back(pool.Allocate());
        std::memset(blocks.back(), static_cast<int>(i), pool.BlockSize());
    }
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(pool.SlabCount(), 4u);  // a slab holds at most perSlab blocks

    // Freed blocks are handed out again before any new slab.
    void* again = blocks[10];
    pool.Free(again);
    EXPECT_EQ(pool.Allocate(), again);
    EXPECT_EQ(pool.SlabCount(), 4u);

    // Freeing everything gives all slabs back but one kept for reuse.
    for (void* b : blocks) pool.Free(b);
    EXPECT_EQ(pool.SlabCount(), 1u);
    void* fresh = pool.Allocate();
    EXPECT_EQ(pool.SlabCount(), 1u);
    pool.Free(fresh);
    pool.Free(nullptr);
}

TEST(RecordPool, AlternatingUseDoesNotHoldMemory) {
    TRecordPool pool(64);
    for (int round = 0; round < 1000; ++round) {
        std::vector<void*> blocks(50);
        std::generate(blocks.begin(), blocks.end(), [&] { return pool.Allocate(); });
        for (void* b : blocks) pool.Free(b);
    }
    EXPECT_EQ(pool.SlabCount(), 1u);
}
