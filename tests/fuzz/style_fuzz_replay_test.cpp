// Replays the fuzzer's seeds and every stored finding through the harness,
// so CI keeps them fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
    int replayed = 0;
    for (const auto &entry : std::filesystem::directory_iterator(TERNAVO_STYLE_REGRESSIONS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
