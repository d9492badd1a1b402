// Fast square root, table inverse cosine and tangent, green-to-red ratio.
#include "skin_engine/pyramid/pyr_math.h"

#include "core/numeric.h"
#include "core/tables.h"

#include <stddef.h>

namespace {

// Supplies approximate square root and inverse trigonometry, and turns rows of Y, Cb, Cr pixels
// into a green-to-red ratio plane. The tangent goes through the square root and the inverse
// cosine, so it shares the quarter-degree steps of the cosine table.
inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

const uint16_t *PyrMath_CosTable(void) { return core::kCosine; }
const uint32_t *PyrMath_ReciprocalTable(void) { return core::kReciprocal; }

double PyrMath_FastSqrt(float x) { return core::FastSqrt(x); }

int32_t PyrMath_CosIndex(int32_t n) { return core::CosIndex(n); }

double PyrMath_Acos(float x) {
    const float a = x <= 0.0f ? -x : x;
    // Outside [-1, 1] (and NaN) the nearest entry is index 0; never convert
    // an out-of-range value.
    const int32_t n = !(a <= 1.0f) ? 1025 : (int32_t)((double)a * 1024.0 + (double)0.5f);
    const int32_t i = PyrMath_CosIndex(n);
    double d = (double)i * 0.25;
    // The table is searched with |x|, so negative input is mirrored: -0.5 gives n = 512, index
    // 240, 60 degrees, and then 120.
    if (x < 0.0f) d = 180.0 - d;
    return d * (double)0.017453292f;
}

double PyrMath_Atan(float t) {
    const float s = (float)PyrMath_FastSqrt((float)((double)t * (double)t + 1.0));
    // The cosine of the angle is 1 / sqrt(1 + t * t), which has lost the sign of t; the return
    // restores it.
    const float c = (float)(1.0 / (double)s);
    const double r = PyrMath_Acos(c);
    return t < 0.0f ? -r : r;
}

uint8_t PyrMath_GreenRedValue(int32_t g, int32_t r) { return core::GreenRedRatio(g, r); }

void Pyr_GreenRedRatio(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                       int32_t height) {
    for (int32_t y = 0; y < height; y++) {
        const uint8_t *p = src + (ptrdiff_t)y * srcPitch;
        uint8_t *out = dst + (ptrdiff_t)y * dstPitch;
        for (int32_t x = 0; x < width; x++, p += 3) {
            const int32_t cb = p[1] - 128, cr = p[2] - 128;
            // Weights are scaled by 32768, and 16384 rounds before the shift.
            const int32_t g = Clamp255((32768 * p[0] - 11277 * cb - 23401 * cr + 16384) >> 15);
            const int32_t r = Clamp255((32768 * p[0] + 45941 * cr + 16384) >> 15);
            out[x] = PyrMath_GreenRedValue(g, r);
        }
    }
}
