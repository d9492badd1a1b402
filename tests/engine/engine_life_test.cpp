/*
 * Tests creating and releasing the engine, and the small helpers that hand out feature points,
 * key-point groups and models. Where a TestPool is used, the test asks after the cleanup whether
 * the pool is whole again, which is how memory left behind shows. A failed LMV_Create may still
 * give back a handle, so the tests pass the result to LMV_Release on failure too. Log lines are
 * compared by position, so their order is part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "tests/support/failure_hook.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::LogCapture;
using ternavo_test::TestPool;

namespace {

// The create test compares these by index, and the refusal test reuses the first one, so the order
// matters.
const char *const kCreateLines[] = {
    "\n=============LMV_Create============\n",
    "Lumivelle - Ternavo_Lumivelle_2.2.0.37\n",
    "Ternavo_Morvane_3.1.0.45\n",
    "Pigmora - Ternavo_Pigmora_1.2.0.141\n",
    "Renuvo - 1.2.0.5\n",
};

TEST(EngineLife, CreateAndReleaseLogTheirLinesExactly) {
    LogCapture log;
    LmvEngine *engine = nullptr;
    ASSERT_EQ(LMV_Create(nullptr, nullptr, &engine), 0);
    ASSERT_NE(engine, nullptr);
    // A fatal check, because the loop below indexes five messages and would read past the end if
    // fewer were logged.
    ASSERT_EQ(log.messages().size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(log.messages()[i], kCreateLines[i]);
    log.Clear();
    EXPECT_EQ(LMV_Release(engine), 0);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "\n=============LMV_Release============\n");

    log.Clear();
    // Releasing null succeeds and still writes its log line.
    EXPECT_EQ(LMV_Release(nullptr), 0);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "\n=============LMV_Release============\n");
}

TEST(EngineLife, CreateCopiesParamsAndZeroesTheRest) {
    const uint8_t stream[4] = {1, 2, 3, 4};
    LmvCreateParam param{};
    param.reserved0 = 11;
    param.modelData = stream;
    param.modelSize = 4;
    TestPool pool(64 * 1024);
    LmvEngine *engine = nullptr;
    ASSERT_EQ(LMV_Create(pool.get(), &param, &engine), 0);
    EXPECT_EQ(engine->mem, pool.get());
    EXPECT_EQ(engine->createParam.reserved0, 11);
    // The pointer itself is stored, not a copy of the bytes, so the caller's model data must
    // remain valid for as long as the engine may read it.
    EXPECT_EQ(engine->createParam.modelData, stream);
    EXPECT_EQ(engine->createParam.modelSize, 4);
    EXPECT_EQ(engine->createParam.decode, nullptr);
    EXPECT_EQ(engine->faceCount, 0);
    EXPECT_NE(engine->keyPtBlock, nullptr);
    EXPECT_NE(engine->irisBlock, nullptr);
    EXPECT_STREQ(engine->styleName, "");
    LMV_Release(engine);
    EXPECT_TRUE(pool.Whole());

    // Without a parameter block the engine's own copy must be zero throughout, not left unset.
    ASSERT_EQ(LMV_Create(nullptr, nullptr, &engine), 0);
    LmvCreateParam zero{};
    EXPECT_EQ(std::memcmp(&engine->createParam, &zero, sizeof zero), 0);
    LMV_Release(engine);
}

TEST(EngineLife, EveryFailedAllocationGivesNoMemoryAndReleasesWhole) {
    for (bool onPool : {false, true}) {
        // Makes the k-th allocation fail, with k rising until a run makes fewer than k allocations
        // and so succeeds. If creation needed three, k = 1, 2 and 3 would fail and k = 4 would end
        // the loop.
        for (int64_t k = 1;; ++k) {
            TestPool pool(64 * 1024);
            MemPool *mem = onPool ? pool.get() : nullptr;
            // The odd starting value shows whether LMV_Create overwrites the output. When the
            // first allocation fails there is no engine, so it must become null; otherwise the
            // release below would be given address 1.
            LmvEngine *engine = reinterpret_cast<LmvEngine *>(0x1);
            int32_t rc;
            int64_t made;
            {
                FailureScope fail(k);
                rc = LMV_Create(mem, nullptr, &engine);
                // Read while the failure scope is still active, so the count belongs to this one
                // LMV_Create.
                made = ternavo_test::AllocationCount();
            }
            SCOPED_TRACE(k);
            if (k == 1) {
                EXPECT_EQ(engine, nullptr);
            }
            if (k <= made) {
                EXPECT_EQ(rc, LMV_ERR_NO_MEMORY);
            } else {
                EXPECT_EQ(rc, 0);
            }
            // After a later failure the engine is only partly built, and the release has to free
            // what was obtained and accept what was not.
            EXPECT_EQ(LMV_Release(engine), 0);
            EXPECT_TRUE(pool.Whole());
            if (k > made) break;
        }
    }
}

TEST(EngineLife, CreateInATooSmallPoolFailsCleanly) {
    // There is room for the engine struct but not for what is allocated after it, so the call
    // fails with a non-null handle that the caller still has to release.
    TestPool tiny(sizeof(LmvEngine) + 64);
    LmvEngine *engine = nullptr;
    EXPECT_EQ(LMV_Create(tiny.get(), nullptr, &engine), LMV_ERR_NO_MEMORY);
    ASSERT_NE(engine, nullptr);  // the handle is still handed out
    EXPECT_EQ(LMV_Release(engine), 0);
    EXPECT_TRUE(tiny.Whole());
    EXPECT_EQ(LMV_Create(nullptr, nullptr, nullptr), LMV_ERR_INVALID_PARAM);
}

// A host that lays the chain out for 4-byte alignment (or hands in its raw
// buffer + 1) gets a clear refusal; the pool is never read or written.
TEST(EngineLife, CreateRefusesAPoolOffTheEightByteGrid) {
    constexpr size_t kBytes = 1 << 16;
    // Storage made of 64-bit words starts on an 8-byte boundary, so offsets 1 and 4 are certain to
    // miss it. The extra word leaves room for the shift.
    std::vector<uint64_t> storage(kBytes / 8 + 1);
    auto *buffer = reinterpret_cast<uint8_t *>(storage.data());
    for (size_t offset : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        std::memset(buffer, 0x5A, kBytes + 8);
        // Apart from its address the chain is well formed: an 8-byte header, 65520 bytes of
        // payload and an 8-byte end block add up to 65536. Only the alignment can cause the
        // refusal.
        const uint32_t first[2] = {static_cast<uint32_t>(kBytes - 16), 0}, end[2] = {MEM_END_MARKER, 0};
        std::memcpy(buffer + offset, first, 8);
        std::memcpy(buffer + offset + kBytes - 8, end, 8);
        const std::vector<uint8_t> before(buffer, buffer + kBytes + 8);
        LogCapture log;
        LmvEngine *engine = reinterpret_cast<LmvEngine *>(0x1234);
        EXPECT_EQ(LMV_Create(reinterpret_cast<MemPool *>(buffer + offset), nullptr, &engine), LMV_ERR_INVALID_PARAM);
        EXPECT_EQ(engine, nullptr);
        // Compares the whole buffer, including the bytes around the shifted pool, with the copy
        // taken before the call.
        EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer));
        // Just the banner and the error are logged, so the refusal comes before the version lines.
        ASSERT_EQ(log.messages().size(), 2u);
        EXPECT_EQ(log.messages()[0], kCreateLines[0]);
        EXPECT_EQ(log.messages()[1], "Error: LMV_Create=-2!!!\n");
        EXPECT_EQ(LMV_Release(engine), 0);
    }
}

TEST(EngineLife, ModelNameAndFeaturePoints) {
    LmvEngine *engine = nullptr;
    ASSERT_EQ(LMV_Create(nullptr, nullptr, &engine), 0);
    EXPECT_EQ(LMV_GetModelName(engine, nullptr), nullptr);
    LmvModel model{};
    // A null engine gives an empty string, while a null model gives null. With both present the
    // result is the model's own name buffer, valid only as long as the model is.
    EXPECT_STREQ(LMV_GetModelName(nullptr, &model), "");
    std::strcpy(model.name, "brow");
    EXPECT_EQ(LMV_GetModelName(engine, &model), model.name);

    // All outputs null: nothing happens; face outside 0..7: nothing written.
    LMV_GetFeaturePoints(engine, 0, nullptr, nullptr, nullptr);
    LmvPoint points[95];
    // Each coordinate becomes 0x5A5A5A5A, so entries the call did not write can be recognised
    // below.
    std::memset(points, 0x5A, sizeof points);
    int32_t count = -7;
    LmvRect rect{9, 9, 9, 9};
    LMV_GetFeaturePoints(engine, 8, points, &count, &rect);
    LMV_GetFeaturePoints(engine, -1, points, &count, &rect);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(rect.left, 9);

    // A face without key points reports 0 and copies nothing.
    LMV_GetFeaturePoints(engine, 3, points, &count, &rect);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points[0].x, 0x5A5A5A5A);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 0);

    engine->keyPts[2].count = 4;
    for (int i = 0; i < 4; ++i) engine->keyPts[2].pt[i] = {i, 10 * i};
    engine->rect[2] = {1, 2, 3, 4};
    LMV_GetFeaturePoints(engine, 2, points, &count, &rect);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(points[3].y, 30);
    // Only the four stored points are copied; the rest of the caller's array is left as it was.
    EXPECT_EQ(points[4].x, 0x5A5A5A5A);
    EXPECT_EQ(rect.right, 3);
    LMV_Release(engine);
}

TEST(EngineLife, CallerKeyPointGroupsByLayout) {
    struct Case {
        uint32_t flags;
        int buffer;
        int counts[8];
    };
    // The counts of a row add up to its buffer size: 2 + 3 + 3 + 4 + 4 + 2 + 4 + 2 = 24.
    // LMV_FLAG_LIP7 raises the last two groups to 7 each, giving 32, but leaves the LMV_KPT_16
    // layout at 15.
    const Case cases[] = {
        {LMV_KPT_95, 24, {2, 3, 3, 4, 4, 2, 4, 2}},
        {LMV_KPT_95 | LMV_FLAG_LIP7, 32, {2, 3, 3, 4, 4, 2, 7, 7}},
        {LMV_KPT_16, 15, {2, 2, 2, 2, 2, 1, 4, 0}},
        {LMV_KPT_4, 4, {0, 0, 0, 1, 1, 0, 2, 0}},
        {LMV_KPT_16 | LMV_FLAG_LIP7, 15, {2, 2, 2, 2, 2, 1, 4, 0}},
        {7, 24, {2, 3, 3, 4, 4, 2, 4, 2}},  // unlisted nibble: the 95 layout
    };
    TestPool pool(4096);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        LmvFaceKeyPoints record{};
        ASSERT_EQ(_AllocCallerKeyPts(pool.get(), &record, c.flags), 0);
        // The groups are consecutive slices of one block. Group 0 points at its start even when
        // empty, as in the LMV_KPT_4 layout.
        const LmvPoint *start = record.group[0].points;
        ASSERT_NE(start, nullptr);
        int offset = 0;
        for (int g = 0; g < 8; ++g) {
            EXPECT_EQ(record.group[g].count, c.counts[g]);
            EXPECT_EQ(record.group[g].points, start + offset);  // empty groups point where they start
            offset += c.counts[g];
        }
        EXPECT_EQ(offset, c.buffer);
        for (int i = 0; i < c.buffer; ++i) EXPECT_EQ(start[i].x | start[i].y, 0);
        _FreeCallerKeyPts(pool.get(), &record);
        LmvFaceKeyPoints zero{};
        EXPECT_EQ(std::memcmp(&record, &zero, sizeof zero), 0);
        EXPECT_TRUE(pool.Whole());
    }
    LmvFaceKeyPoints none{};
    // Asking for no key points counts as success and leaves the groups null.
    EXPECT_EQ(_AllocCallerKeyPts(pool.get(), &none, LMV_KPT_NONE), 0);
    for (const LmvPointGroup &g : none.group) {
        EXPECT_EQ(g.points, nullptr);
        EXPECT_EQ(g.count, 0);
    }
    _FreeCallerKeyPts(pool.get(), nullptr);
    {
        FailureScope fail(1);
        LmvFaceKeyPoints record{};
        // On failure there is nothing to free, and the pool must be whole without a call to
        // _FreeCallerKeyPts.
        EXPECT_EQ(_AllocCallerKeyPts(pool.get(), &record, LMV_KPT_95), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(EngineLife, FreeModelClearsTheWholeSlot) {
    TestPool pool(4096);
    LmvModel model{};
    model.model.format = 18;
    model.model.width = 4;
    // Planes, anchors and blob are separate allocations from one pool, and _FreeModel must get
    // that same pool. The third plane stays null and has to be tolerated.
    model.model.plane[0] = static_cast<uint8_t *>(Mem_Alloc(pool.get(), 16));
    model.model.plane[1] = static_cast<uint8_t *>(Mem_Alloc(pool.get(), 16));
    model.model.anchors = static_cast<LmvPoint *>(Mem_Alloc(pool.get(), 16));
    model.blob = static_cast<uint8_t *>(Mem_Alloc(pool.get(), 5));
    std::strcpy(model.name, "x");
    _FreeModel(pool.get(), &model);
    LmvModel zero{};
    // Plain fields such as the format, the width and the name must be cleared along with the
    // pointers.
    EXPECT_EQ(std::memcmp(&model, &zero, sizeof zero), 0);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
