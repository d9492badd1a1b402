// Square roots and the table logarithm.
#include <bit>
#include <cstring>

#include "makeup/toolkit/pmr_math.h"
#include "core/tables.h"

int32_t PmrMath_ISqrt(uint32_t n) {
    // Digit by digit: one result bit per step from bit 15 down, no division.
    uint32_t root = 0;
    uint32_t rest = n;
    for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return static_cast<int32_t>(root);
}

namespace {

float FloatFromBits(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

float PmrMath_Sqrt(float x) {
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    const int32_t half = i >> 1;
    const double a = FloatFromBits(static_cast<int32_t>(static_cast<uint32_t>(half) + 0x1FBCF800u));
    const double b = FloatFromBits(static_cast<int32_t>(0x5F3759DFu - static_cast<uint32_t>(half)));
    const double xd = x;
    float y = static_cast<float>((xd * b + a) * 0.5);
    y = static_cast<float>((xd / y + y) * 0.5);
    y = static_cast<float>((xd / y + y) * 0.5);
    return static_cast<float>((xd / y + y) * 0.5);
}

// core::LogInt with the power of two found by one bit scan: the spline
// kernels take four of these per pixel.
float PmrMath_Log(int32_t n) {
    if (n <= 1) return 0.0f;
    const int32_t e = std::bit_width(static_cast<uint32_t>(n) - 1u);  // least e with 2^e >= n
    const int32_t m = e <= 13 ? (n << (13 - e)) : (n >> (e - 13));
    return static_cast<float>((e - 1) * 0.693147 + core::kLog[m - 4096]);
}

uint32_t PmrMath_Random(uint32_t *state) {
    const uint32_t s1 = *state * 1103515245u + 12345u;
    const uint32_t s2 = s1 * 1103515245u + 12345u;
    const uint32_t s3 = s2 * 1103515245u + 12345u;
    *state = s3;
    return (((s1 >> 16) & 0x7FFu) << 20) ^ (((s2 >> 16) & 0x3FFu) << 10) ^ ((s3 >> 16) & 0x3FFu);
}
