#include "skin_engine/pyramid/pyr_math.h"

#include <array>
#include <cstring>

namespace {

// cos(i / 4 degrees) by a long-double series, exact enough that the floor
// below only needs a small guard for the entries whose true value is an
// integer (cos 60 degrees = 0.5 gives 512, where a double floor gives 511).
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

constexpr std::array<uint16_t, 360> MakeCosTable() {
    std::array<uint16_t, 360> t{};
    for (int i = 0; i < 360; ++i) {
        const long double v = 1024.0L * CosSeries(kPi * i / 720.0L) + 1e-9L;
        t[i] = static_cast<uint16_t>(static_cast<int32_t>(v));
    }
    return t;
}

constexpr std::array<uint16_t, 360> kCos = MakeCosTable();
static_assert(kCos[0] == 1024 && kCos[1] == 1023 && kCos[180] == 724 && kCos[240] == 512 &&
              kCos[358] == 8 && kCos[359] == 4);

}  // namespace

double PyrMath_FastSqrt(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t half = bits >> 1;
    const int32_t invBits = 0x5F3759DF - half;
    const int32_t rootBits = half + 0x1FBCF800;
    float inv;
    float root;
    std::memcpy(&inv, &invBits, sizeof inv);
    std::memcpy(&root, &rootBits, sizeof root);
    const double xd = x;
    double y = (static_cast<double>(inv) * xd + static_cast<double>(root)) * 0.5;
    for (int step = 0; step < 3; ++step) y = (y + xd / y) * 0.5;
    return y;
}

int32_t PyrMath_CosIndex(int32_t n) {
    int32_t lo = 0;
    int32_t hi = 359;
    while (hi > lo + 1) {
        const int32_t mid = (lo + hi) >> 1;
        if (n > kCos[mid]) {
            if (n >= kCos[mid - 1]) {
                hi = mid;
            } else {
                lo = mid - 1;
                hi = mid;
                break;
            }
        } else if (n < kCos[mid]) {
            if (n <= kCos[mid + 1]) {
                lo = mid;
            } else {
                lo = mid;
                hi = mid + 1;
                break;
            }
        } else {
            return mid;
        }
    }
    return (kCos[lo] - n <= n - kCos[hi]) ? lo : hi;
}
