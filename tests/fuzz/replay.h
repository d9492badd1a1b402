// Replays every stored finding of a fuzz harness, one file per input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ternavo_test {

// Feeds every regular file of `dir` to `harness`, each expected to return 0;
// returns how many were replayed.
inline int ReplayFindings(const char *dir, int (*harness)(const uint8_t *, size_t)) {
    int replayed = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(harness(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    return replayed;
}

// Feeds every named seed to `harness` as an exact copy (so ASan sees a read
// past its end), each expected to return 0; returns how many.
inline size_t ReplaySeeds(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &seeds,
                          int (*harness)(const uint8_t *, size_t)) {
    for (const auto &[name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> exact = bytes;
        EXPECT_EQ(harness(exact.data(), exact.size()), 0);
    }
    return seeds.size();
}

}  // namespace ternavo_test
