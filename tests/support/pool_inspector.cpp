/*
 * Walks a pool's block headers from its start to the end marker and reports the blocks, their use
 * and the first broken rule. TestPool owns the buffer under a pool and computes the usable size
 * the walk expects. Whole combines the two to tell whether the pool is back to a single free
 * block.
 */
#include "tests/support/pool_inspector.h"

#include <cstdlib>
#include <cstring>

namespace ternavo_test {

PoolReport InspectPool(const MemPool *pool, uint64_t expectedUsable) {
    PoolReport r;
    if (pool == nullptr) {
        r.problem = "null pool";
        return r;
    }
    const auto *base = reinterpret_cast<const uint8_t *>(pool);
    uint64_t offset = 0;
    const uint64_t end = expectedUsable + MEM_HEADER_BYTES;  // where the marker must sit
    bool prevFree = false;
    for (;;) {
        // Checked before the header is read, so a corrupt size cannot lead the walk further on.
        // Each step advances by at least a header, so it ends even with blocks of size 0.
        if (offset > end) {
            r.problem = "walk ran past the end marker";
            return r;
        }
        MemBlockHeader h;
        std::memcpy(&h, base + offset, sizeof h);
        if (h.size == MEM_END_MARKER) {
            if (offset != end) {
                r.problem = "end marker at " + std::to_string(offset) + ", expected " + std::to_string(end);
                return r;
            }
            break;
        }
        if (h.size % MEM_UNIT != 0 || h.used > 1) {
            r.problem = "bad header at " + std::to_string(offset);
            return r;
        }
        const bool used = h.used != 0;
        // Only reported: touching free blocks do not make the pool invalid.
        if (!used && prevFree) r.freeNeighbours = true;
        prevFree = !used;
        r.blocks.push_back({h.size, used});
        if (used) {
            ++r.usedBlocks;
            r.usedBytes += h.size;
        }
        offset += MEM_HEADER_BYTES + h.size;
    }
    r.valid = true;
    return r;
}

// The usable size is the byte count rounded down to 8, less 16: 100 bytes give 96 - 16 = 80. Below
// 16 bytes it is 0.
TestPool::TestPool(uint32_t bytes)
    : buffer_(static_cast<uint64_t *>(std::malloc(bytes + 8u))),
      pool_(Mem_PoolCreate(buffer_, bytes)),
      usable_(bytes >= 16 ? ((bytes & ~7u) - 16u) : 0) {}

TestPool::TestPool(uint32_t bytes, uint8_t fill)
    : buffer_(static_cast<uint64_t *>(std::malloc(bytes + 8u))), pool_(nullptr),
      usable_(bytes >= 16 ? ((bytes & ~7u) - 16u) : 0) {
    // The fill must precede Mem_PoolCreate, or it would wipe out the headers written there.
    std::memset(buffer_, fill, bytes + 8u);
    pool_ = Mem_PoolCreate(buffer_, bytes);
}

TestPool::~TestPool() { std::free(buffer_); }

bool TestPool::Whole() const {
    const PoolReport r = Inspect();
    return r.valid && r.blocks.size() == 1 && !r.blocks[0].used && r.blocks[0].size == usable_;
}

}  // namespace ternavo_test
