// The numeric tables every subsystem reads, generated once at compile time in
// double precision (double-double where a value must be rounded correctly),
// and the functions that read them: the quarter-degree sine fold, the cosine
// index, the table logarithm and the 8-bit reciprocal ratio. No C library call is involved, so the
// tables are the same bit for bit on every compiler and architecture.
#ifndef TERNAVO_CORE_TABLES_H
#define TERNAVO_CORE_TABLES_H

#include <stdint.h>

#include <array>
#include <cmath>

namespace core {

namespace gen {

// Double-double arithmetic: a value is hi + lo with |lo| <= ulp(hi) / 2, so
// hi is the value rounded to the nearest double.
struct DD {
    double hi, lo;
};
constexpr DD QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}
constexpr DD TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
constexpr DD TwoProd(double a, double b) {
    const double p = a * b;
    const double ta = 134217729.0 * a, tb = 134217729.0 * b;
    const double ah = ta - (ta - a), al = a - ah;
    const double bh = tb - (tb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
constexpr DD Add(DD a, DD b) {
    DD s = TwoSum(a.hi, b.hi);
    const DD t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}
constexpr DD Neg(DD a) { return {-a.hi, -a.lo}; }
constexpr DD Mul(DD a, DD b) {
    DD p = TwoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}
constexpr DD Div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = Add(a, Neg(Mul({q1, 0.0}, b)));
    const double q2 = r.hi / b.hi;
    r = Add(r, Neg(Mul({q2, 0.0}, b)));
    const double q3 = r.hi / b.hi;
    return Add(QuickTwoSum(q1, q2), {q3, 0.0});
}

// sin or cos of a double 0 <= x <= pi/2 by its series: terms x^(n0 + 2i) /
// (n0 + 2i)! with alternating signs (n0 = 1 sine, 0 cosine). In double, or
// in double-double rounded to double once at the end.
constexpr double SeriesDouble(double x, int n0) {
    double term = n0 == 1 ? x : 1.0, sum = term;
    for (int n = n0 + 1; n < 40; n += 2) {
        term = -term * x * x / (n * (n + 1));
        sum += term;
    }
    return sum;
}
constexpr double SeriesExact(double x, int n0) {
    const DD x2 = TwoProd(x, x);
    DD term = {n0 == 1 ? x : 1.0, 0.0}, sum = term;
    for (int n = n0 + 1; n < 40; n += 2) {
        term = Neg(Div(Mul(term, x2), {double(n * (n + 1)), 0.0}));
        sum = Add(sum, term);
    }
    return sum.hi;
}
// floor(v * 1024) of v = sin or cos x rounded to double: the double series
// is off by a few units in the last place at most, which matters only when
// v * 1024 lies that close to an integer; those few take the exact series.
constexpr int64_t FloorScaled(double x, int n0) {
    const double v = SeriesDouble(x, n0) * 1024;
    const double f = v - static_cast<double>(static_cast<int64_t>(v));
    if (f > 1e-9 && f < 1 - 1e-9) return static_cast<int64_t>(v);
    return static_cast<int64_t>(SeriesExact(x, n0) * 1024);
}
// ln(1 + t) for 0 <= t <= 1 as 2 atanh(t / (2 + t)) in double: the six
// decimals kept leave room for its last-bit error (the table is checked).
constexpr double Log1p(double t) {
    const double z = t / (2.0 + t);
    const double z2 = z * z;
    double zp = z, sum = 0.0;
    for (int k = 0; k < 24; ++k) {
        sum += zp / (2 * k + 1);
        zp *= z2;
    }
    return 2 * sum;
}
// Round half away from zero, for the small non-negative values here.
constexpr int64_t Round(double v) {
    const int64_t i = static_cast<int64_t>(v);
    return v - static_cast<double>(i) >= 0.5 ? i + 1 : i;
}

constexpr double kPi = 3.141592653589793;  // pi rounded to double

// floor(sin(k pi / 720) * 1024) and floor(cos(k pi / 720) * 1024) in double,
// k = 0..360; the cosine with a leading 0 read as entry -1.
constexpr std::array<uint16_t, 361> MakeSine() {
    std::array<uint16_t, 361> t{};
    for (int k = 0; k <= 360; ++k) t[k] = static_cast<uint16_t>(FloorScaled(k * kPi / 720, 1));
    return t;
}
constexpr std::array<uint16_t, 362> MakeCosineWithLead() {
    std::array<uint16_t, 362> t{};
    for (int k = 0; k <= 360; ++k) t[k + 1] = static_cast<uint16_t>(FloorScaled(k * kPi / 720, 0));
    return t;
}
// round(ln(1 + k / 4096) * 1e6) / 1e6 in double, k = 0..4096.
constexpr std::array<double, 4097> MakeLog() {
    std::array<double, 4097> t{};
    for (int k = 0; k <= 4096; ++k) t[k] = static_cast<double>(Round(Log1p(k / 4096.0) * 1e6)) / 1e6;
    return t;
}
// floor(2^25 / k), entry 0 is 0.
constexpr std::array<uint32_t, 256> MakeReciprocal() {
    std::array<uint32_t, 256> t{};
    for (uint32_t k = 1; k < 256; ++k) t[k] = (1u << 25) / k;
    return t;
}

}  // namespace gen

// Quarter-degree sine and cosine x1024, rounded down: kSine[k] and kCosine[k]
// for k = 0..360 (k / 4 degrees); kCosine[-1] is 0 (the arc-cosine search
// reads it).
inline constexpr std::array<uint16_t, 361> kSineTable = gen::MakeSine();
inline constexpr std::array<uint16_t, 362> kCosineTableWithLead = gen::MakeCosineWithLead();
inline constexpr const uint16_t *kCosine = kCosineTableWithLead.data() + 1;
inline constexpr const uint16_t *kSine = kSineTable.data();
// The sine read as the cosine mirrored, kCosine[360 - k]: the same as kSine
// but at 30 degrees (k = 120), where it is exactly 512. Skin segmentation's
// table maths read this one.
inline constexpr std::array<uint16_t, 361> kSineFromCosineTable = [] {
    std::array<uint16_t, 361> t{};
    for (int k = 0; k <= 360; ++k) t[k] = kCosineTableWithLead[361 - k];
    return t;
}();
inline constexpr const uint16_t *kSineFromCosine = kSineFromCosineTable.data();
// ln(1 + k / 4096) to six decimals, k = 0..4096.
inline constexpr std::array<double, 4097> kLogTable = gen::MakeLog();
inline constexpr const double *kLog = kLogTable.data();
// floor(2^25 / k), k = 0..255 (entry 0 is 0).
inline constexpr std::array<uint32_t, 256> kReciprocalTable = gen::MakeReciprocal();
inline constexpr const uint32_t *kReciprocal = kReciprocalTable.data();

// sin 30 degrees falls just below 0.5 in double, cos 60 degrees just above.
static_assert(kSine[0] == 0 && kSine[120] == 511 && kSine[138] == 579 && kSine[360] == 1024);
static_assert(kCosine[-1] == 0 && kCosine[0] == 1024 && kCosine[1] == 1023 && kCosine[180] == 724);
static_assert(kCosine[222] == 579 && kCosine[240] == 512 && kCosine[253] == 460 && kCosine[254] == 456);
static_assert(kCosine[358] == 8 && kCosine[359] == 4 && kCosine[360] == 0);
static_assert(kSineFromCosine[0] == 0 && kSineFromCosine[120] == 512 && kSineFromCosine[360] == 1024);
static_assert(kLog[0] == 0.0 && kLog[2048] == 0.405465 && kLog[4096] == 0.693147);
static_assert(kReciprocal[0] == 0 && kReciprocal[1] == (1u << 25) && kReciprocal[255] == (1u << 25) / 255);

// Index 0..359 of the cosine entry nearest v: a bisection of at most nine
// probes over the falling table; an early stop leaves mid and its neighbour,
// and a tie takes the smaller index.
inline int32_t CosIndex(int32_t v) {
    const uint16_t *c = kCosine;
    int32_t lo = 0, hi = 359;
    do {
        const int32_t mid = (lo + hi) >> 1;
        if (v > c[mid]) {
            if (v >= c[mid - 1]) {
                hi = mid;
            } else {
                lo = mid - 1;
                hi = mid;
                break;
            }
        } else if (v < c[mid]) {
            if (v <= c[mid + 1]) {
                lo = mid;
            } else {
                lo = mid;
                hi = mid + 1;
                break;
            }
        } else {
            return mid;
        }
    } while (hi > lo + 1);
    return (c[lo] - v <= v - c[hi]) ? lo : hi;
}

// ln n from the 4096-step table: n = 2^(e-1) * (m / 4096) with 2^e the
// smallest power of two >= n and m its 13 leading bits; 0 for n <= 1.
inline double LogInt(int32_t n) {
    if (n <= 1) return 0.0;
    int32_t e = 1;
    while ((int64_t{1} << e) < n) ++e;
    const int32_t m = e <= 13 ? (n << (13 - e)) : (n >> (e - 13));
    return (e - 1) * 0.693147 + kLog[m - 4096];
}

// floor(256 g / r) for 0 <= g < r <= 255 through the reciprocal table (equal
// to the division there), 255 when r <= g.
inline uint8_t GreenRedRatio(int32_t g, int32_t r) {
    if (r <= g) return 255;
    const uint32_t t = kReciprocal[r];
    return static_cast<uint8_t>((t * static_cast<uint32_t>(g) + (t >> 9)) >> 17);
}

// sin of d degrees from a quarter-degree sine table (x1024): d is folded into
// 0..360 by the remainder, then read at the nearest quarter degree of its
// quadrant. NaN gives 0. `sine` is kSine or kSineFromCosine.
inline float SinDegrees(float d, const uint16_t *sine) {
    if (d > 360.0f) {
        // Repeated subtraction never ends for large d; the remainder is exact.
        d = std::fmod(d, 360.0f);
        if (d == 0.0f) d = 360.0f;
    } else if (d < 0.0f) {
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) d += 360.0f;
    }
    if (!(d == d)) return 0.0f;
    auto at = [sine](float e) { return static_cast<float>(sine[static_cast<int32_t>(e * 4.0f + 0.5f)]) / 1024.0f; };
    if (d <= 90.0f) return at(d);
    if (d <= 180.0f) return at(180.0f - d);
    if (d <= 270.0f) return -at(d - 180.0f);
    return -at(360.0f - d);
}

}  // namespace core

#endif
