// Seed streams for the template-stream fuzzer, made with the test builder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ternavo_test {

// (name, bytes) of every seed: each type, formats 0, 17..20, 51 and others,
// 0 to 5 colours, short tails, a misaligned start and the rich stream.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ModelSeeds();

}  // namespace ternavo_test
