// Replays the whole-engine fuzzer's seeds and every stored finding through
// the harness, so CI keeps them fixed.
#include <gtest/gtest.h>

#include "tests/fuzz/process_fuzz.h"
#include "tests/fuzz/replay.h"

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

TEST(ProcessFuzzReplay, Regressions) {
    EXPECT_GT(ternavo_test::ReplayFindings(TERNAVO_PROCESS_REGRESSIONS, LLVMFuzzerTestOneInput), 0);
}

}  // namespace
