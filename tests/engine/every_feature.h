// Parameter records with every feature the engine builds switched on, for
// tests that drive the whole pipeline with hostile or random input.
#pragma once

#include "engine/param.h"

namespace ternavo_test {

// Every state word of the feature table (lower liner and lash included) set
// to `word`: 1 in a face's nibble asks to enable the feature for it.
inline void EnableEveryFeature(LmvParam &param, LmvStateWord word = 0x11111111u) {
    for (const LmvFeatureRow &row : kLmvFeatureTable) row.state(param) = word;
}

}  // namespace ternavo_test
