// Fast square root, table inverse cosine and tangent, green-to-red ratio.
#include "skin_engine/pyramid/pyr_math.h"

#include "makeup/toolkit/pmr_tables.h"

#include <stddef.h>

#include <bit>

namespace {

// The quarter-degree cosines and the reciprocals are the makeup engine's
// tables (generated in double precision there).
constexpr const uint16_t *kCos = kPmrCosineTable;
constexpr const uint32_t *kReciprocal = kPmrReciprocalTable;

static_assert(kCos[0] == 1024 && kCos[1] == 1023 && kCos[180] == 724 && kCos[240] == 512);
static_assert(kCos[222] == 579 && kCos[253] == 460 && kCos[254] == 456 && kCos[358] == 8 && kCos[359] == 4);
static_assert(kReciprocal[1] == (1u << 25) && kReciprocal[0] == 0 && kReciprocal[255] == (1u << 25) / 255);

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

const uint16_t *PyrMath_CosTable(void) { return kCos; }
const uint32_t *PyrMath_ReciprocalTable(void) { return kReciprocal; }

double PyrMath_FastSqrt(float x) {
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

int32_t PyrMath_CosIndex(int32_t n) { return PmrTable_CosIndex(n); }

double PyrMath_Acos(float x) {
    const float a = x <= 0.0f ? -x : x;
    // Outside [-1, 1] (and NaN) the nearest entry is index 0; never convert
    // an out-of-range value.
    const int32_t n = !(a <= 1.0f) ? 1025 : (int32_t)((double)a * 1024.0 + (double)0.5f);
    const int32_t i = PyrMath_CosIndex(n);
    double d = (double)i * 0.25;
    if (x < 0.0f) d = 180.0 - d;
    return d * (double)0.017453292f;
}

double PyrMath_Atan(float t) {
    const float s = (float)PyrMath_FastSqrt((float)((double)t * (double)t + 1.0));
    const float c = (float)(1.0 / (double)s);
    const double r = PyrMath_Acos(c);
    return t < 0.0f ? -r : r;
}

uint8_t PyrMath_GreenRedValue(int32_t g, int32_t r) {
    if (r <= g) return 255;
    const uint32_t t = kReciprocal[r];
    return (uint8_t)((t * (uint32_t)g + (t >> 9)) >> 17);
}

void Pyr_GreenRedRatio(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                       int32_t height) {
    for (int32_t y = 0; y < height; y++) {
        const uint8_t *p = src + (ptrdiff_t)y * srcPitch;
        uint8_t *out = dst + (ptrdiff_t)y * dstPitch;
        for (int32_t x = 0; x < width; x++, p += 3) {
            const int32_t cb = p[1] - 128, cr = p[2] - 128;
            const int32_t g = Clamp255((32768 * p[0] - 11277 * cb - 23401 * cr + 16384) >> 15);
            const int32_t r = Clamp255((32768 * p[0] + 45941 * cr + 16384) >> 15);
            out[x] = PyrMath_GreenRedValue(g, r);
        }
    }
}
