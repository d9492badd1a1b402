// Table-driven trigonometry and logarithm: no C library call sits in a
// per-pixel or per-edge loop, and the results are reproducible bit for bit.
#include <array>
#include <cmath>

#include "skin_engine/pyramid/pyr_math.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

constexpr long double CosSeries(long double x) {
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int k = 1; k < 40; ++k) {
        term *= -x * x / ((2.0L * k - 1.0L) * (2.0L * k));
        sum += term;
    }
    return sum;
}

// floor(1024 cos(i / 4 degrees)) from a long-double series; the guard keeps
// the entries whose exact value is an integer (cos 60 = 0.5) on that integer.
constexpr std::array<uint16_t, 361> MakeCosine() {
    std::array<uint16_t, 361> t{};
    for (int i = 0; i <= 360; ++i) {
        const long double v = 1024.0L * CosSeries(kPi * i / 720.0L) + 1e-9L;
        t[i] = v <= 0 ? 0 : static_cast<uint16_t>(static_cast<int32_t>(v));
    }
    return t;
}

constexpr std::array<uint16_t, 361> kCosineTable = MakeCosine();

constexpr std::array<uint16_t, 361> MakeSine() {
    std::array<uint16_t, 361> t{};
    for (int i = 0; i <= 360; ++i) t[i] = kCosineTable[360 - i];
    return t;
}

constexpr std::array<uint16_t, 361> kSineTable = MakeSine();

static_assert(kSineTable[120] == 512 && kSineTable[360] == 1024 && kSineTable[0] == 0);
static_assert(kCosineTable[240] == 512 && kCosineTable[360] == 0 && kCosineTable[0] == 1024);

// ln(1 + t) by 2 atanh(t / (2 + t)).
constexpr long double Log1p(long double t) {
    const long double z = t / (2.0L + t);
    long double zp = z;
    long double sum = 0;
    for (int k = 0; k < 60; ++k) {
        sum += zp / (2 * k + 1);
        zp *= z * z;
    }
    return 2 * sum;
}

// ln(1 + i / 4096) rounded to six decimals.
constexpr std::array<double, 4097> MakeLog() {
    std::array<double, 4097> t{};
    for (int i = 0; i <= 4096; ++i) {
        const long double v = Log1p(i / 4096.0L) * 1000000.0L + 0.5L;
        const int64_t micro = static_cast<int64_t>(v);
        t[i] = static_cast<double>(micro) / 1000000.0;
    }
    return t;
}

constexpr std::array<double, 4097> kLogTable = MakeLog();
static_assert(kLogTable[4096] == 0.693147);

constexpr float kRadToDeg = 57.2957763671875f;

int32_t TableIndex(float v) { return DlxClamp(DlxTrunc(v * 4.0f + 0.5f), 0, 360); }

}  // namespace

const uint16_t *DLX_SineTable(void) { return kSineTable.data(); }
const uint16_t *DLX_CosineTable(void) { return kCosineTable.data(); }

float DLX_Sin(float x) {
    float d = x * kRadToDeg;
    // One fmod in place of repeated subtraction: the same value for every
    // angle a host can sensibly hand in, without millions of loop turns.
    if (d > 360.0f) {
        d = std::fmod(d, 360.0f);
        if (d == 0.0f) d = 360.0f;
    } else if (d < 0.0f) {
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) d += 360.0f;
    }
    if (!(d == d)) return 0.0f;
    if (d == 0.0f || d == 180.0f) return 0.0f;
    if (d == 90.0f) return 1.0f;
    if (d == 270.0f) return -1.0f;
    if (d < 90.0f) return kSineTable[TableIndex(d)] / 1024.0f;
    if (d <= 180.0f) return kSineTable[TableIndex(180.0f - d)] / 1024.0f;
    if (d <= 270.0f) return -(kSineTable[TableIndex(d - 180.0f)] / 1024.0f);
    return -(kSineTable[TableIndex(360.0f - d)] / 1024.0f);
}

float DLX_Cos(float x) {
    const float s = DLX_Sin(x);
    float c = static_cast<float>(PyrMath_FastSqrt(1.0f - s * s));
    const float deg = x * kRadToDeg;
    int64_t k = 0;
    if (deg == deg) k = deg >= 9.0e18f ? INT64_MAX : (deg <= -9.0e18f ? INT64_MIN + 1 : static_cast<int64_t>(deg));
    k = (k < 0 ? -k : k) % 360;
    if (k > 90 && k < 270) c = -c;
    return c;
}

int32_t DLX_CosIndex(int32_t value) {
    int32_t lo = 0;
    int32_t hi = 359;
    const uint16_t *t = kCosineTable.data();
    while (hi > lo + 1) {
        const int32_t mid = (lo + hi) / 2;
        if (value == t[mid]) return mid;
        if (value > t[mid]) {
            if (value >= t[mid - 1]) {
                hi = mid;
            } else {  // strictly between mid - 1 and mid: those two are the candidates
                lo = mid - 1;
                hi = mid;
                break;
            }
        } else {
            if (value <= t[mid + 1]) {
                lo = mid;
            } else {
                lo = mid;
                hi = mid + 1;
                break;
            }
        }
    }
    return (t[lo] - value <= value - t[hi]) ? lo : hi;
}

float DLX_Acos(float x) {
    const float a = x < 0 ? -x : x;
    const int32_t v = DlxTrunc(a * 1024.0f + 0.5f);
    float degrees = DLX_CosIndex(v) * 0.25f;
    if (x < 0) degrees = 180.0f - degrees;
    return degrees * 0.01745329238474369f;
}

float DLX_Atan(float x) {
    const float s = static_cast<float>(PyrMath_FastSqrt(x * x + 1.0f));
    const float r = DLX_Acos(1.0f / s);
    return x < 0 ? -r : r;
}

double DLX_LogInt(int32_t x) {
    if (x <= 1) return 0.0;
    int32_t e = 1;
    if (x != 2) {
        e = 2;
        while ((int64_t{1} << e) < x) ++e;
    }
    const int32_t m = e <= 13 ? (x << (13 - e)) : (x >> (e - 13));
    return (e - 1) * 0.693147 + kLogTable[m - 4096];
}
