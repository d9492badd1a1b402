// Replays the template-stream fuzzer's seeds and every stored finding
// through the harness, so CI keeps them fixed.
#include <gtest/gtest.h>

#include "tests/fuzz/replay.h"
#include "tests/fuzz/model_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(ModelFuzzReplay, Seeds) {
    const auto seeds = ternavo_test::ModelSeeds();
    EXPECT_GT(seeds.size(), 150u);
    for (const auto &[name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // An exact copy, so ASan sees any read past the end.
        const std::vector<uint8_t> exact = bytes;
        EXPECT_EQ(LLVMFuzzerTestOneInput(exact.data(), exact.size()), 0);
    }
}

TEST(ModelFuzzReplay, Regressions) {
    EXPECT_GT(ternavo_test::ReplayFindings(TERNAVO_MODEL_REGRESSIONS, LLVMFuzzerTestOneInput), 0);
}

}  // namespace
