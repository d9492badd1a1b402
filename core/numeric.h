// Small numeric routines two or more subsystems share, written once: the
// bit-seeded square root and the scale skin detection works at.
#ifndef TERNAVO_CORE_NUMERIC_H
#define TERNAVO_CORE_NUMERIC_H

#include <stdint.h>

#include <bit>

namespace core {

// sqrt(x) for x >= 0 from two bit-level estimates and three Heron steps; the
// exact values are part of the contract (0 gives about 5.00196e-21).
inline double FastSqrt(float x) {
    const int32_t bits = std::bit_cast<int32_t>(x);
    const int32_t h = bits >> 1;
    // The magic sums wrap in 32 bits, as negative inputs need.
    const float inverse = std::bit_cast<float>((uint32_t)0x5F3759DFu - (uint32_t)h);
    const float direct = std::bit_cast<float>((uint32_t)h + 0x1FBCF800u);
    const double e1 = (double)inverse * (double)x;
    const double e2 = (double)direct;
    const double half = (double)0.5f;
    double y = (e1 + e2) * half;
    for (int i = 0; i < 3; i++) y = (y + (double)x / y) * half;
    return y;
}

// The power-of-two scale (at least 2) that brings a width x height image to
// at most 65536 samples: the scale the skin mask is detected at.
inline int32_t DetectionScale(uint32_t width, uint32_t height) {
    uint32_t s = 2;
    while (static_cast<uint64_t>(width / s) * (height / s) > 65536u) s *= 2;
    return static_cast<int32_t>(s);
}

}  // namespace core

#endif
