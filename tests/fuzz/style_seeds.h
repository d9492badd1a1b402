// Seed streams for the style-stream fuzzer, made with the test builder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ternavo_test {

// (name, bytes) of every seed: each item id, each model kind, colour counts
// 0 to 5, names, the item-4 swallow, short tails and the rich stream.
std::vector<std::pair<std::string, std::vector<uint8_t>>> StyleSeeds();

}  // namespace ternavo_test
