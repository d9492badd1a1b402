// Replays the fuzzer's seeds and every stored finding through the harness,
// so CI keeps them fixed.
#include <gtest/gtest.h>

#include "tests/fuzz/replay.h"
#include "tests/fuzz/style_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(StyleFuzzReplay, Seeds) {
    EXPECT_GT(ternavo_test::ReplaySeeds(ternavo_test::StyleSeeds(), LLVMFuzzerTestOneInput), 200u);
}

TEST(StyleFuzzReplay, Regressions) {
    EXPECT_GT(ternavo_test::ReplayFindings(TERNAVO_STYLE_REGRESSIONS, LLVMFuzzerTestOneInput), 0);
}

}  // namespace
