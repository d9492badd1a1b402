// Table-driven trigonometry and logarithm: no C library call sits in a
// per-pixel or per-edge loop, and the results are reproducible bit for bit.
#include <cmath>

#include "core/numeric.h"
#include "core/tables.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

constexpr float kRadToDeg = 57.2957763671875f;

}  // namespace

// The sine here is the cosine mirrored (512 at 30 degrees).
const uint16_t *DLX_SineTable(void) { return core::kSineFromCosine; }
const uint16_t *DLX_CosineTable(void) { return core::kCosine; }

float DLX_Sin(float x) { return core::SinDegrees(x * kRadToDeg, core::kSineFromCosine); }

float DLX_Cos(float x) {
    const float s = DLX_Sin(x);
    float c = static_cast<float>(core::FastSqrt(1.0f - s * s));
    const float deg = x * kRadToDeg;
    int64_t k = 0;
    if (deg == deg) k = deg >= 9.0e18f ? INT64_MAX : (deg <= -9.0e18f ? INT64_MIN + 1 : static_cast<int64_t>(deg));
    k = (k < 0 ? -k : k) % 360;
    if (k > 90 && k < 270) c = -c;
    return c;
}

int32_t DLX_CosIndex(int32_t value) { return core::CosIndex(value); }

float DLX_Acos(float x) {
    const float a = x < 0 ? -x : x;
    const int32_t v = DlxTrunc(a * 1024.0f + 0.5f);
    float degrees = DLX_CosIndex(v) * 0.25f;
    if (x < 0) degrees = 180.0f - degrees;
    return degrees * 0.01745329238474369f;
}

float DLX_Atan(float x) {
    const float s = static_cast<float>(core::FastSqrt(x * x + 1.0f));
    const float r = DLX_Acos(1.0f / s);
    return x < 0 ? -r : r;
}

double DLX_LogInt(int32_t x) { return core::LogInt(x); }
