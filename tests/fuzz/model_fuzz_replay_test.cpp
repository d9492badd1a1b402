// Replays the template-stream fuzzer's seeds and every stored finding
// through the harness, so CI keeps them fixed.
#include <gtest/gtest.h>

#include "tests/fuzz/replay.h"
#include "tests/fuzz/model_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(ModelFuzzReplay, Seeds) {
    EXPECT_GT(ternavo_test::ReplaySeeds(ternavo_test::ModelSeeds(), LLVMFuzzerTestOneInput), 150u);
}

TEST(ModelFuzzReplay, Regressions) {
    EXPECT_GT(ternavo_test::ReplayFindings(TERNAVO_MODEL_REGRESSIONS, LLVMFuzzerTestOneInput), 0);
}

}  // namespace
