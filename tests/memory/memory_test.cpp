/*
 * Checks a pool allocator that lives inside a caller's buffer as a chain of blocks, each an 8-byte
 * header followed by its payload, closed by an end marker. The tests allocate and free through the
 * Mem_ calls, then compare the chain reported by the inspector, or a byte snapshot, with what the
 * sizes predict. A null pool selects the heap, so several calls are tried both ways. Further tests
 * cover the fill and copy helpers and hand-built chains that the allocator has to refuse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "memory/mem.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::InspectPool;
using ternavo_test::PoolReport;
using ternavo_test::TestPool;

namespace {

// Aligned to 8 so that the offset in each case is exactly the misalignment the pool sees.
alignas(8) uint8_t g_buffer[4096];

// Usable bytes are what remains after moving the start up to a multiple of 8, rounding the length
// down to a multiple of 8 and taking off 16 for the two headers. Offset 1 with 1024 bytes loses 7,
// leaving 1017, which rounds to 1016 and gives 1000. Offset 3 with 24 bytes loses 5, leaving 19,
// which rounds to 16 and gives nothing.
TEST(MemPoolCreate, SizesAndAlignment) {
    struct Case {
        size_t offset;
        uint32_t bytes;
        int64_t usable;  // -1: no pool
    };
    const Case cases[] = {
        {0, 1024, 1008},  // aligned: one free block of 1008
        {0, 16, -1},      // nothing left after the two headers
        {0, 23, -1},      // rounds down to 16
        {0, 24, 8},
        {1, 1024, 1000},  // odd start: rounds up to the next 8, loses the bytes
        {3, 24, -1},
        {7, 32, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " bytes " << c.bytes);
        MemPool *pool = Mem_PoolCreate(g_buffer + c.offset, c.bytes);
        if (c.usable < 0) {
            EXPECT_EQ(pool, nullptr);
            // Leaves before the cast to uint64_t below, which would turn -1 into a huge size.
            continue;
        }
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pool) % 8, 0u);
        const PoolReport r = InspectPool(pool, static_cast<uint64_t>(c.usable));
        ASSERT_TRUE(r.valid) << r.problem;
        ASSERT_EQ(r.blocks.size(), 1u);
        EXPECT_EQ(r.blocks[0].size, c.usable);
    }
    EXPECT_EQ(Mem_PoolCreate(nullptr, 1024), nullptr);
}

// Zero-sized and oversized requests must return null on either road and leave the chain intact.
// Adding 7 to 0xFFFFFFF9 for rounding gives 2^32, which is 0 in 32 bits, so a wrapped size could
// pass for a tiny request.
TEST(MemPoolAlloc, RoundsSplitsAndHandsOutWholeBlocks) {
    TestPool pool(1024);
    EXPECT_EQ(Mem_PoolAlloc(pool.get(), 0), nullptr);
    EXPECT_EQ(Mem_Alloc(pool.get(), 0), nullptr);
    EXPECT_EQ(Mem_Alloc(nullptr, 0), nullptr);
    EXPECT_EQ(Mem_Alloc(pool.get(), 0x7FFFFFF1u), nullptr);
    EXPECT_EQ(Mem_Alloc(pool.get(), 0xFFFFFFF9u), nullptr);  // would wrap when rounded
    EXPECT_EQ(Mem_Alloc(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(pool.Whole());

    void *five = Mem_Alloc(pool.get(), 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(five) % 8, 0u);
    PoolReport r = pool.Inspect();
    ASSERT_TRUE(r.valid);
    // A request for 5 bytes takes a full 8-byte unit, which keeps the next header on the 8-byte
    // grid.
    EXPECT_EQ(r.blocks[0].size, 8u);
    Mem_Free(pool.get(), five);
    EXPECT_TRUE(pool.Whole());
}

TEST(MemPoolAlloc, SplitThresholdOnA48ByteBlock) {
    // Pool of one 48-byte free block: bytes = 48 + 16.
    struct Case {
        uint32_t ask;
        std::vector<uint32_t> sizes;
    };
    // A split spends 8 bytes on a new header. Asking for 8 leaves 48 - 8 - 8 = 32, enough for a
    // block of its own. Asking for 12 rounds to 16 and leaves 48 - 16 - 8 = 24, which stays with
    // the allocated block, so its size reads 48.
    const Case cases[] = {
        {8, {8, 32}},   // remainder 32: split
        {12, {48}},     // remainder 24 (needs 16): whole block
        {16, {48}},     // remainder 24: whole block
        {48, {48}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ask);
        TestPool pool(64);
        ASSERT_EQ(pool.usable(), 48u);
        ASSERT_NE(Mem_PoolAlloc(pool.get(), c.ask), nullptr);
        const PoolReport r = pool.Inspect();
        ASSERT_TRUE(r.valid) << r.problem;
        ASSERT_EQ(r.blocks.size(), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(r.blocks[i].size, c.sizes[i]);
        EXPECT_TRUE(r.blocks[0].used);
    }
}

TEST(MemPoolAlloc, ExhaustionLeavesThePoolUnchanged) {
    TestPool pool(256);
    // 100 rounds to 104, so of the 240 usable bytes 240 - 104 - 8 = 128 stay free, too few for the
    // 200 asked for next.
    void *a = Mem_Alloc(pool.get(), 100);
    ASSERT_NE(a, nullptr);
    // The extra 16 bytes take in both headers, so the snapshot covers the whole pool and shows a
    // change to any size, flag or payload byte.
    std::vector<uint8_t> before(pool.usable() + 16);
    std::memcpy(before.data(), pool.get(), before.size());
    EXPECT_EQ(Mem_Alloc(pool.get(), 200), nullptr);
    EXPECT_EQ(std::memcmp(before.data(), pool.get(), before.size()), 0);
    Mem_Free(pool.get(), a);
    EXPECT_TRUE(pool.Whole());
}

TEST(MemPoolFree, MergesBothNeighboursAndIgnoresStrangers) {
    TestPool pool(1024);
    void *a = Mem_Alloc(pool.get(), 64);
    void *b = Mem_Alloc(pool.get(), 64);
    void *c = Mem_Alloc(pool.get(), 64);
    void *d = Mem_Alloc(pool.get(), 64);  // keeps c's next neighbour used
    ASSERT_TRUE(a && b && c && d);
    Mem_Free(pool.get(), a);
    Mem_Free(pool.get(), c);
    PoolReport r = pool.Inspect();
    // Free a, used b, free c, used d and the free tail. Nothing merges yet because b and d
    // separate the free blocks.
    ASSERT_EQ(r.blocks.size(), 5u);
    Mem_Free(pool.get(), b);  // free/used/free -> one block of 64*3 + 16
    r = pool.Inspect();
    ASSERT_TRUE(r.valid);
    ASSERT_EQ(r.blocks.size(), 3u);
    EXPECT_FALSE(r.blocks[0].used);
    // The 16 are the headers of b and c, which become payload of the merged block.
    EXPECT_EQ(r.blocks[0].size, 64u * 3 + 16);
    EXPECT_FALSE(r.freeNeighbours);

    // A double free and a foreign pointer change nothing.
    std::vector<uint8_t> before(pool.usable() + 16);
    std::memcpy(before.data(), pool.get(), before.size());
    Mem_Free(pool.get(), b);
    // Points into d's payload and not at its start, so it matches no block even though it lies
    // inside the pool.
    Mem_Free(pool.get(), static_cast<uint8_t *>(d) + 8);
    int local = 0;
    Mem_Free(pool.get(), &local);
    Mem_PoolFree(pool.get(), nullptr);
    Mem_PoolFree(nullptr, d);
    EXPECT_EQ(std::memcmp(before.data(), pool.get(), before.size()), 0);

    // The merged block lies before d and the free tail after it, so this one free has to join both
    // sides.
    Mem_Free(pool.get(), d);
    EXPECT_TRUE(pool.Whole());
}

TEST(MemPool, RandomisedAllocFreeKeepsTheInvariants) {
    TestPool pool(64 * 1024);
    // A fixed seed repeats the same sequence on every run, so a reported step number can be
    // reproduced.
    std::mt19937 rng(20130328);
    struct Live {
        uint8_t *p;
        uint32_t size;
        uint8_t fill;
    };
    std::vector<Live> live;
    uint64_t expectedBlocks = 0;
    for (int step = 0; step < 10000; ++step) {
        // Allocating 55 times in 100 makes the pool fill up over time, so requests that fail for
        // lack of room are part of the run. They are tolerated and leave the expected count alone.
        const bool doAlloc = live.empty() || (rng() % 100) < 55;
        if (doAlloc) {
            const uint32_t size = 1 + rng() % 700;
            auto *p = static_cast<uint8_t *>(Mem_Alloc(pool.get(), size));
            if (p != nullptr) {
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
                const uint8_t fill = static_cast<uint8_t>(rng());
                Mem_Set(p, fill, size);
                live.push_back({p, size, fill});
                ++expectedBlocks;
            }
        } else {
            const size_t i = rng() % live.size();
            // The fill byte must have survived everything since the allocation. A mismatch means
            // that another block or a header overlapped this one.
            for (uint32_t k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].p[k], live[i].fill);
            Mem_Free(pool.get(), live[i].p);
            // Order in the list does not matter, so the last entry fills the gap instead of
            // shifting the rest.
            live[i] = live.back();
            live.pop_back();
            --expectedBlocks;
        }
        const PoolReport r = pool.Inspect();
        ASSERT_TRUE(r.valid) << "step " << step << ": " << r.problem;
        // Two adjacent free blocks at any step would mean that a free had skipped a merge.
        ASSERT_FALSE(r.freeNeighbours) << "step " << step;
        ASSERT_EQ(r.usedBlocks, expectedBlocks);
    }
    for (const Live &l : live) Mem_Free(pool.get(), l.p);
    EXPECT_TRUE(pool.Whole());
}

TEST(MemFill, SetCopyAndRows) {
    uint8_t a[16];
    std::memset(a, 0xAA, sizeof a);
    Mem_Set(a, 0, 0);
    EXPECT_EQ(a[0], 0xAA);
    Mem_Set(a, 0x1234, 7);  // the low byte only
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a[i], 0x34);
    EXPECT_EQ(a[7], 0xAA);

    uint8_t src[16], dst[16];
    for (int i = 0; i < 16; ++i) src[i] = static_cast<uint8_t>(i + 1);
    std::memset(dst, 0, sizeof dst);
    EXPECT_EQ(Mem_Copy(dst, src, 0), 0u);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(Mem_Copy(dst, src, 7), 7u);
    EXPECT_EQ(std::memcmp(dst, src, 7), 0);
    EXPECT_EQ(dst[7], 0);

    // Overlap in both directions is safe.
    uint8_t buf[16];
    for (int i = 0; i < 16; ++i) buf[i] = static_cast<uint8_t>(i);
    // The destination starts inside the source. A plain forward copy would overwrite buf[3] with 0
    // before reading it and so put 0 instead of 3 into buf[6]. The second copy runs the other way,
    // where a backward loop would do the damage.
    Mem_Copy(buf + 3, buf, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[3 + i], i);
    for (int i = 0; i < 16; ++i) buf[i] = static_cast<uint8_t>(i);
    Mem_Copy(buf, buf + 3, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], i + 3);

    EXPECT_EQ(Mem_Align4(0), 0);
    EXPECT_EQ(Mem_Align4(1), 4);
    EXPECT_EQ(Mem_Align4(4), 4);
    EXPECT_EQ(Mem_Align4(13), 16);

    uint8_t plane[4 * 8];
    for (int i = 0; i < 32; ++i) plane[i] = static_cast<uint8_t>(i);
    uint8_t copy[4 * 5];
    std::memset(copy, 0xEE, sizeof copy);
    // Rows of 3 bytes go from a stride of 8 to a stride of 5. Column 3 of the copy lies past the
    // row width and must keep its 0xEE.
    Mem_CopyRows(copy, 5, plane, 8, 3, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(copy[y * 5 + x], plane[y * 8 + x]);
        EXPECT_EQ(copy[y * 5 + 3], 0xEE);
    }
    uint8_t same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Mem_CopyRows(same, 4, same, 2, 2, 2);  // dst == src: nothing
    Mem_CopyPlane(same, 4, same, 2, 2, 2);
    EXPECT_EQ(same[2], 3);
    Mem_CopyRows(copy, 5, plane, 8, 3, 0);
}

// A host may lay a chain out for 4-byte alignment or hand in the raw buffer
// + 1: the routines neither read nor write such a pool.
TEST(MemPool, OffGridPoolsAreNeverRead) {
    for (size_t offset : {1u, 2u, 4u, 7u}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        alignas(8) uint8_t buffer[256];
        std::memset(buffer, 0xA5, sizeof buffer);
        // What a 4-byte-aligned host would write: one free block, end marker.
        const uint32_t chain[4] = {224, 0, MEM_END_MARKER, 0};
        // Copied bytewise because at odd offsets the header words are misaligned for uint32_t. The
        // last marker ends at offset + 240, at most 247, within the buffer.
        std::memcpy(buffer + offset, chain, 8);
        std::memcpy(buffer + offset + 8 + 224, chain + 2, 8);
        uint8_t before[256];
        std::memcpy(before, buffer, sizeof buffer);
        auto *pool = reinterpret_cast<MemPool *>(buffer + offset);
        EXPECT_EQ(Mem_PoolAligned(pool), 0);
        EXPECT_EQ(Mem_PoolAlloc(pool, 16), nullptr);
        EXPECT_EQ(Mem_Alloc(pool, 16), nullptr);
        Mem_PoolFree(pool, buffer + offset + 8);
        Mem_Free(pool, buffer + offset + 8);
        EXPECT_EQ(std::memcmp(before, buffer, sizeof buffer), 0);
    }
    // Null counts as aligned, which fits its use as the heap selector.
    EXPECT_EQ(Mem_PoolAligned(nullptr), 1);
    TestPool pool(64);
    EXPECT_EQ(Mem_PoolAligned(pool.get()), 1);
}

// A size that is not a whole number of units would put the next header off
// the grid: the walk ends before that block and reads nothing behind it.
TEST(MemPool, WalkStopsAtABlockOffTheGrid) {
    alignas(8) uint8_t buffer[128];
    const uint32_t chain[6] = {20, 1, 64, 0, MEM_END_MARKER, 0};  // 20: off the grid
    std::memset(buffer, 0, sizeof buffer);
    // The used block of 20 puts the next header at 8 + 20 = 28. A free block of 64 waits at 32
    // with its end marker at 32 + 8 + 64 = 104, so a walk that rounded 28 up to 32 would find room
    // and the null check below would fail.
    std::memcpy(buffer, chain, 8);
    std::memcpy(buffer + 32, chain + 2, 8);  // where an 8-aligned walker would never look
    std::memcpy(buffer + 104, chain + 4, 8);
    auto *pool = reinterpret_cast<MemPool *>(buffer);
    uint8_t before[128];
    std::memcpy(before, buffer, sizeof buffer);
    EXPECT_EQ(Mem_PoolAlloc(pool, 8), nullptr);
    Mem_PoolFree(pool, buffer + 8);
    EXPECT_EQ(std::memcmp(before, buffer, sizeof buffer), 0);
}

TEST(MemAlloc, FailureHookFailsTheKthAllocationOnBothRoads) {
    TestPool pool(1024);
    for (MemPool *mem : {static_cast<MemPool *>(nullptr), pool.get()}) {
        // A new scope per pass starts the count again, so both roads expect 3. The refused second
        // call is counted too, and the third succeeds because only the chosen call fails.
        ternavo_test::FailureScope scope(2);
        void *first = Mem_Alloc(mem, 16);
        void *second = Mem_Alloc(mem, 16);
        void *third = Mem_Alloc(mem, 16);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_NE(third, nullptr);
        EXPECT_EQ(ternavo_test::AllocationCount(), 3);
        Mem_Free(mem, first);
        Mem_Free(mem, third);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(MemAlloc, HeapRoadAllocatesAndFrees) {
    auto *p = static_cast<uint8_t *>(Mem_AllocBuffer(nullptr, 100));
    ASSERT_NE(p, nullptr);
    Mem_SetBuffer(p, 7, 100);
    EXPECT_EQ(p[99], 7);
    Mem_FreeBuffer(nullptr, p);
    Mem_Free(nullptr, nullptr);
    int *arr = Mem_AllocArray<int>(nullptr, 10);
    ASSERT_NE(arr, nullptr);
    Mem_Free(nullptr, arr);
    EXPECT_EQ(Mem_AllocArray<int>(nullptr, 0), nullptr);
    // 0x40000000 elements of 4 bytes make 2^32 bytes, which would wrap to 0 in a 32-bit size, so
    // the element count has to be checked before it is multiplied.
    EXPECT_EQ(Mem_AllocArray<int>(nullptr, 0x40000000ull), nullptr);
}

}  // namespace
