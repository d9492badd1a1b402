// Replays the fuzzer's seeds and every stored finding through the harness,
// so CI keeps them fixed.
#include <gtest/gtest.h>

#include "tests/fuzz/replay.h"
#include "tests/fuzz/style_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(StyleFuzzReplay, Seeds) {
    const auto seeds = ternavo_test::StyleSeeds();
    EXPECT_GT(seeds.size(), 200u);
    for (const auto &[name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

TEST(StyleFuzzReplay, Regressions) {
    EXPECT_GT(ternavo_test::ReplayFindings(TERNAVO_STYLE_REGRESSIONS, LLVMFuzzerTestOneInput), 0);
}

}  // namespace
