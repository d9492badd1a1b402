// Table sine, cosine, arc cosine and arc tangent in quarter-degree steps.
#include <cmath>

#include "makeup/toolkit/pmr_math.h"
#include "core/tables.h"

namespace {

// x in degrees, rounded to float once.
float Degrees(float x) {
    return static_cast<float>(static_cast<double>(x) * 180.0 / static_cast<double>(kPmrPi));
}

}  // namespace

float PmrMath_Sin(float x) {
    if (!std::isfinite(x)) return 0.0f;
    const float d = Degrees(x);
    if (!std::isfinite(d)) return 0.0f;
    return core::SinDegrees(d, core::kSine);
}

float PmrMath_Cos(float x) {
    if (!std::isfinite(x)) return 0.0f;
    const float d = Degrees(x);
    if (!std::isfinite(d)) return 0.0f;
    const float s = PmrMath_Sin(x);
    const float c = PmrMath_Sqrt(1.0f - s * s);
    // Integer part of d modulo 360, then into 0..359 so negative angles get the right sign.
    int32_t q = static_cast<int32_t>(std::fmod(d, 360.0f));
    if (q < 0) q += 360;
    return (q < 91 || q >= 270) ? c : -c;
}

int32_t PmrMath_CosIndex(int32_t v) { return core::CosIndex(v); }

float PmrMath_Acos(float x) {
    if (std::isnan(x)) return 0.0f;
    // Clamped before the conversion: anything past 1 already maps to index 0.
    const float scaled = std::fmin(std::fabs(x) * 1024.0f + 0.5f, 4096.0f);
    const int32_t k = PmrMath_CosIndex(static_cast<int32_t>(scaled));
    float a = static_cast<float>(k) * 0.25f;
    if (x < 0.0f) a = 180.0f - a;
    return a * kPmrPi / 180.0f;
}

float PmrMath_Atan(float x) {
    const float sq = x * x;
    if (!std::isfinite(sq)) {
        const float a = PmrMath_Acos(0.0f);  // 89.75 degrees
        return std::signbit(x) ? -a : a;
    }
    const float r = 1.0f / PmrMath_Sqrt(sq + 1.0f);
    const float a = PmrMath_Acos(r);
    return x >= 0.0f ? a : -a;
}
