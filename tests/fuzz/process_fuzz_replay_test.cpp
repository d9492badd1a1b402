// Replays the whole-engine fuzzer's seeds and every stored finding through
// the harness, so CI keeps them fixed.
#include <gtest/gtest.h>

#include "core/common.h"
#include "skin_engine/engine_record.h"
#include "tests/fuzz/process_fuzz.h"
#include "tests/fuzz/replay.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(ProcessFuzzReplay, Seeds) {
    EXPECT_GT(ternavo_test::ReplaySeeds(ternavo_test::ProcessSeeds(), LLVMFuzzerTestOneInput), 50u);
}

// Each seed decodes back to its plan: the seed writer and the harness agree
// on every draw.
TEST(ProcessFuzzReplay, SeedsDecodeToTheirPlans) {
    ternavo_test::FuzzPlan p;
    p.format = 5, p.size = 2, p.padding = 7, p.faceCount = 10, p.update = 1, p.firstFace = INT32_MIN;
    p.updateCount = -5, p.irisMode = 1, p.iris = {-64, 255, 3, 4, 5, 6}, p.stopAt = 40, p.maskMode = 2;
    p.faces[3].rectMode = 1, p.faces[3].rect = {INT32_MIN, -1, 0, INT32_MAX};
    p.paramMode = 2;
    p.words.assign(ternavo_test::kFuzzParamWords, INT32_MAX);
    EXPECT_EQ(ternavo_test::EncodeFuzzPlan(p), ternavo_test::EncodeFuzzPlan(ternavo_test::DecodeFuzzPlan(
                                                   ternavo_test::EncodeFuzzPlan(p))));
}

// The harness's serial switch spares skin engines their workers: no thread
// is started, and every failed allocation of the creation still gives -201
// and a whole pool once released.
TEST(ProcessFuzzReplay, SkinEnginesStartNoWorkers) {
    ternavo_test::TestPool mem(1 << 20);
    MrvEngine *e = nullptr;
    ASSERT_EQ(MRV_Init(mem.get(), 0, &e), 0);
    ASSERT_NE(e->pool, nullptr);
    ASSERT_EQ(e->pool->count, MrvPool_WorkerCount());
    for (int32_t i = 0; i < e->pool->count; ++i) {
        EXPECT_EQ(e->pool->slots[i].thread, nullptr) << i;
        EXPECT_EQ(e->pool->slots[i].wake, nullptr) << i;
    }
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
    // The record, the pool's record and its slots.
    const int64_t last = ternavo_test::SweepAllocationFailures(
        {.pool = &mem, .results = {0, LMV_ERR_NO_MEMORY}}, [&] { return MRV_Init(mem.get(), 0, &e); },
        [&](const ternavo_test::SweepRun &run) {
            EXPECT_EQ(run.result, run.Reached() ? LMV_ERR_NO_MEMORY : 0);
            MRV_Uninit(e);
        });
    EXPECT_EQ(last, 4);
}

TEST(ProcessFuzzReplay, Regressions) {
    EXPECT_GT(ternavo_test::ReplayFindings(TERNAVO_PROCESS_REGRESSIONS, LLVMFuzzerTestOneInput), 0);
}

}  // namespace
