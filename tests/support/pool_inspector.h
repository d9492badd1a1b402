// Walks a memory pool's blocks to check its invariants and usage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory/mem.h"

namespace ternavo_test {

struct PoolBlock {
    uint32_t size;
    bool used;
};

struct PoolReport {
    bool valid = false;       // blocks tile up to the end marker, sizes in units
    bool freeNeighbours = false;  // two free blocks touch
    std::vector<PoolBlock> blocks;
    uint64_t usedBlocks = 0;
    uint64_t usedBytes = 0;
    std::string problem;
};

PoolReport InspectPool(const MemPool *pool, uint64_t expectedUsable);

// A pool over an owned, 8-aligned buffer, with its usable size remembered.
class TestPool {
public:
    explicit TestPool(uint32_t bytes);
    // The buffer filled with `fill` before the pool is laid out over it:
    // output that changes with the fill read memory it never wrote.
    TestPool(uint32_t bytes, uint8_t fill);
    TestPool(const TestPool &) = delete;
    TestPool &operator=(const TestPool &) = delete;
    ~TestPool();

    MemPool *get() const { return pool_; }
    uint32_t usable() const { return usable_; }
    PoolReport Inspect() const { return InspectPool(pool_, usable_); }
    // One free block of the whole usable size, as after creation.
    bool Whole() const;
    uint64_t UsedBytes() const { return Inspect().usedBytes; }

private:
    uint64_t *buffer_;
    MemPool *pool_;
    uint32_t usable_;
};

}  // namespace ternavo_test
