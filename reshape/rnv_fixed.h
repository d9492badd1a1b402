// Q15 fixed point of the reshape library (0x8000 = 1.0). The exact rounding
// of these routines is part of every warp, weight and line length.
#ifndef TERNAVO_RESHAPE_RNV_FIXED_H
#define TERNAVO_RESHAPE_RNV_FIXED_H

#include <bit>
#include <cstdint>

namespace rnv {

// seed[i] = floor(2^17 / (8 + i)): start of the reciprocal's Newton steps.
inline constexpr int32_t kReciprocalSeed[8] = {16384, 14563, 13107, 11915, 10922, 10082, 9362, 8738};

inline int32_t SaturateInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// 2^30 / a: the Q15 reciprocal of a Q15 number; 0x7FFFFFFF for 0.
constexpr int32_t FixReciprocal(int32_t a) {
    if (a == 0) return 0x7FFFFFFF;
    // |a| as uint32, so INT32_MIN has a magnitude too.
    const uint32_t m = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    const int z = std::countl_zero(m);
    const uint32_t index = m < 8 ? 0u : (m >> (28 - z)) & 7u;
    int64_t y = 2 * kReciprocalSeed[index];
    if (z > 16) y <<= (z - 16);
    else y >>= (16 - z);
    for (int step = 0; step < 2; ++step) {
        const int64_t h = (static_cast<int64_t>(m) * y) >> 15;
        y = ((0x10000 - h) * y) >> 15;
    }
    return static_cast<int32_t>(a < 0 ? -y : y);
}

// FixReciprocal of 8 <= m <= INT32_MAX, without the sign and small cases.
constexpr int32_t PositiveReciprocal(uint32_t m) {
    const int z = std::countl_zero(m);
    int64_t y = 2 * kReciprocalSeed[(m >> (28 - z)) & 7u];
    if (z > 16) y <<= (z - 16);
    else y >>= (16 - z);
    for (int step = 0; step < 2; ++step) {
        const int64_t h = (static_cast<int64_t>(m) * y) >> 15;
        y = ((0x10000 - h) * y) >> 15;
    }
    return static_cast<int32_t>(y);
}

// a * 2^15 / b in Q15; a divisor beyond 24 bits loses its low byte first.
inline int32_t FixDivide(int32_t a, int32_t b) {
    const int32_t high = b >> 24;
    if (high == 0 || high == -1)
        return SaturateInt32((static_cast<int64_t>(a) * FixReciprocal(b)) >> 15);
    return SaturateInt32((static_cast<int64_t>(a >> 8) * FixReciprocal(b >> 8)) >> 15);
}

// FixDivide of two numerators by one divisor, its reciprocal taken once.
inline void FixDivide2(int32_t a0, int32_t a1, int32_t b, int32_t *q0, int32_t *q1) {
    const int32_t high = b >> 24;
    const bool wide = !(high == 0 || high == -1);
    const int32_t d = wide ? b >> 8 : b;
    const int64_t r = d >= 8 ? PositiveReciprocal(static_cast<uint32_t>(d)) : FixReciprocal(d);
    const int shift = wide ? 8 : 0;
    *q0 = SaturateInt32((static_cast<int64_t>(a0 >> shift) * r) >> 15);
    *q1 = SaturateInt32((static_cast<int64_t>(a1 >> shift) * r) >> 15);
}

// floor(sqrt(S / 4)) for S = high * 2^32 + low, digit by digit over bit pairs.
inline int32_t ISqrt(uint32_t high, uint32_t low) {
    if (high >= (1u << 30)) return 0x7FFFFFFF;
    uint64_t remainder = high >> 28;
    uint64_t root = 0;
    auto step = [&](uint32_t pair) {
        if (4 * root + 1 <= remainder) {
            remainder = 4 * (remainder - 4 * root - 1) + pair;
            root = 2 * root + 1;
        } else {
            remainder = 4 * remainder + pair;
            root = 2 * root;
        }
    };
    for (int bit = 26; bit >= 0; bit -= 2) step((high >> bit) & 3u);
    for (int bit = 30; bit >= 0; bit -= 2) step((low >> bit) & 3u);
    return static_cast<int32_t>(root);
}

// Length of (a, b) in their own units, bit 0 cleared.
inline int32_t FixLength(int32_t a, int32_t b) {
    const uint64_t ua = a < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(a)) : static_cast<uint64_t>(a);
    const uint64_t ub = b < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(b)) : static_cast<uint64_t>(b);
    const uint64_t sum = ua * ua + ub * ub;
    const int32_t root = ISqrt(static_cast<uint32_t>(sum >> 32), static_cast<uint32_t>(sum));
    return root == 0x7FFFFFFF ? root : 2 * root;
}

// Border weights by whole-pixel distance 0..255 (inverse-square fall-off).
extern const int32_t kBorderWeight[256];
// 0x40000 / i rounded (entry 0 is 0): 2^30 / g for g in 0x8000..0x3FFFFF via
// entry g >> 12.
struct ReciprocalTable {
    int32_t v[1024];
    constexpr ReciprocalTable() : v() {
        for (int i = 1; i < 1024; ++i) v[i] = (0x40000 + i / 2) / i;
    }
};
inline constexpr ReciprocalTable kReciprocalTable{};

// 2^30 / g for a squared distance g >= 128 (saturated by the caller).
inline int32_t WeightReciprocal(int64_t g) {
    const int32_t gs = g > INT32_MAX ? INT32_MAX : static_cast<int32_t>(g);
    if (gs >= 0x8000 && gs <= 0x3FFFFF) return kReciprocalTable.v[gs >> 12];
    return gs >= 8 ? PositiveReciprocal(static_cast<uint32_t>(gs)) : FixReciprocal(gs);
}

// WeightReciprocal(32 s + 128) for s < 1020, the squared distances (in whole
// pixels) whose weights fall below kReciprocalTable's range.
struct NearWeightTable {
    int32_t v[1020];
    constexpr NearWeightTable() : v() {
        for (int s = 0; s < 1020; ++s) v[s] = PositiveReciprocal(static_cast<uint32_t>(32 * s + 128));
    }
};
inline constexpr NearWeightTable kNearWeight{};

// WeightReciprocal of the distance term of a whole-pixel offset whose squared
// length is s: the term is then exactly 32 s + 128, so the table entry is
// found from s alone, (32 s + 128) >> 12 = (s + 4) >> 7.
inline int32_t PixelWeightReciprocal(int64_t s) {
    if (s < 1020) return kNearWeight.v[s];
    if (s <= 131067) return kReciprocalTable.v[(s + 4) >> 7];
    return WeightReciprocal(32 * s + 128);
}

}  // namespace rnv

#endif
