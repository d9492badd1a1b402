// The whole-engine fuzz harness's input: one plan of hostile host input,
// drawn from the fuzzer's bytes by a FuzzedDataProvider, or written to bytes
// by the seed builder. One visitor walks the plan for both, so the two
// always agree on the order and ranges of the draws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ternavo_test {

struct FuzzFace {
    uint8_t rectMode = 0;  // 0 the face's own ± jitter, 1 any int32, 2 shifted off the image
    std::array<int32_t, 4> rect{};
    uint8_t rollMode = 0;  // 0 the face's, 1 any, 2 a defined angle
    int32_t roll = 0;
    int32_t pointCount = 95;  // 0..200
    uint8_t pointMode = 0;    // 0 the face's ± jitter, 1 any int32, 2 ±(2^31 - 1)
    int32_t jitter = 0;       // 0..7 (mode 0), seed (mode 1)
};

struct FuzzPlan {
    uint8_t format = 0;  // index into the eight formats, 8 and 9 other codes
    uint8_t size = 4;    // 1x1, 2x2, 7x5, 33x17, 160x120 with the synthetic face
    uint8_t padding = 0;   // 0..7
    uint8_t hostile = 0;   // 0 none, 1 a null plane, 2 a pitch one byte short
    uint8_t hostilePlane = 0;
    uint8_t flagMode = 1;  // 0 any word, 1 built from the defined bits
    uint32_t flags = 0;
    uint8_t faceCount = 1;  // index into -1, 0..8, 12
    std::array<FuzzFace, 8> faces{};
    uint8_t paramMode = 1;  // 0 the reset's defaults, 1 everything on, 2 every word drawn
    std::vector<int32_t> words;  // paramMode 2: states, levels, counts and colours
    std::array<uint8_t, 11> models{};  // 0 null, 1 a slot, 2 not a template
    uint8_t update = 0;  // 0 none (one process), 1 an update and a second process
    int32_t firstFace = 0, updateCount = 1;
    uint8_t irisMode = 0;  // 0 null, 1 an array
    std::array<int32_t, 6> iris{};
    uint8_t stopAt = 0;  // 0 never, else the progress call that stops
    uint8_t maskMode = 0;  // host skin mask: 0 whole image, 1 scale 2, 2 a bad scale
};

// Every int32 of the parameter record the plan may draw.
constexpr int kFuzzParamWords = 80;

// The bytes that a FuzzedDataProvider turns back into `plan`.
std::vector<uint8_t> EncodeFuzzPlan(const FuzzPlan &plan);
// The plan a FuzzedDataProvider draws from `bytes`.
FuzzPlan DecodeFuzzPlan(const std::vector<uint8_t> &bytes);
// Runs one plan; aborts on a breach, else 0.
int RunFuzzPlan(const FuzzPlan &plan);

// The seeds: the synthetic face in every format and layout with every
// feature on, and hostile inputs, each named.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProcessSeeds();

}  // namespace ternavo_test
