// Square root, cosine table, inverse cosine and tangent, green-to-red ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skin_engine/pyramid/pyr_math.h"

namespace {

// Pins the numeric results of the pyramid math helpers, mostly with exact equality, so a change of
// precision or rounding shows up. The tests build on one another: the 360-entry cosine table in
// quarter degrees comes first, then the search for the nearest entry, then inverse cosine and
// tangent, whose expected angles are quarter-degree steps. Those angles are multiplied by a degree
// constant rounded to float and then widened, so a double-precision constant would break the
// equalities.
constexpr double kDegree = (double)0.017453292f;

TEST(PyramidMath, FastSqrtExactValues) {
    EXPECT_EQ(PyrMath_FastSqrt(1.0f), 1.0000000000000007);
    EXPECT_EQ(PyrMath_FastSqrt(4.0f), 2.0000000000000013);
    EXPECT_EQ(PyrMath_FastSqrt(100.0f), 10.0);
    // Zero gives a tiny positive root, so a caller comparing the result with 0 will not find it
    // equal.
    EXPECT_EQ(PyrMath_FastSqrt(0.0f), 5.001961164108158e-21);
    for (float x : {0.5f, 2.0f, 3.0f, 1234.5f, 1e-6f, 1e20f})
        EXPECT_NEAR(PyrMath_FastSqrt(x) / std::sqrt((double)x), 1.0, 4e-15) << x;
    // Negative input wraps the magic sums in 32 bits (outside the contract).
    EXPECT_NEAR(PyrMath_FastSqrt(-1.0f), -4.156e37, 0.001e37);
    EXPECT_TRUE(std::isnan(PyrMath_FastSqrt(-4.0f)));
}

TEST(PyramidMath, CosineTableIsTheDoubleTable) {
    const uint16_t *T = PyrMath_CosTable();
    for (int i = 0; i < 360; i++) {
        EXPECT_EQ(T[i], (int)(1024.0 * std::cos(i * 0.25 * M_PI / 180.0) + 1e-9)) << i;
        if (i > 0) {
            EXPECT_LE(T[i], T[i - 1]);
        }
    }
    // 1024 * cos(55.5 degrees) is about 579.99999. Truncation gives 579, and the 1e-9 used above
    // is too small to lift it to 580.
    EXPECT_EQ(T[222], 579);  // a float cosine would give 580
    EXPECT_EQ(T[240], 512);
    EXPECT_EQ(T[358], 8);
    const uint32_t *R = PyrMath_ReciprocalTable();
    EXPECT_EQ(R[1], 1u << 25);
    EXPECT_EQ(R[255], (1u << 25) / 255);
}

TEST(PyramidMath, CosIndexNearestWithTiesToTheSmaller) {
    EXPECT_EQ(PyrMath_CosIndex(724), 180);
    EXPECT_EQ(PyrMath_CosIndex(10), 358);
    EXPECT_EQ(PyrMath_CosIndex(3), 359);
    EXPECT_EQ(PyrMath_CosIndex(5), 359);
    EXPECT_EQ(PyrMath_CosIndex(2000), 0);
    // A tie: entries 253 and 254 hold 460 and 456, both 2 away from 458, and the smaller index
    // wins.
    EXPECT_EQ(PyrMath_CosIndex(458), 253);
    const uint16_t *T = PyrMath_CosTable();
    for (int n = 0; n <= 1030; n++) {
        const int i = PyrMath_CosIndex(n);
        int best = 0;
        for (int j = 1; j < 360; j++)
            if (std::abs(T[j] - n) < std::abs(T[best] - n)) best = j;
        // Distances are compared, not indices, because neighbouring entries can be equal: entries
        // 1 and 2 are both 1023.
        EXPECT_EQ(std::abs(T[i] - n), std::abs(T[best] - n)) << n;
    }
}

TEST(PyramidMath, AcosAndAtanInQuarterDegrees) {
    EXPECT_EQ(PyrMath_Acos(1.0f), 0.0);
    EXPECT_EQ(PyrMath_Acos(0.5f), 60.0 * kDegree);
    // The table ends at index 359, which is 89.75 degrees, so zero does not reach 90.
    EXPECT_EQ(PyrMath_Acos(0.0f), 89.75 * kDegree);
    EXPECT_EQ(PyrMath_Acos(-0.5f), 120.0 * kDegree);
    EXPECT_EQ(PyrMath_Acos(-1.0f), 180.0 * kDegree);
    EXPECT_EQ(PyrMath_Acos(0.01f), 89.5 * kDegree);
    EXPECT_EQ(PyrMath_Acos(3.0f), 0.0);
    EXPECT_EQ(PyrMath_Acos(-1e30f), 180.0 * kDegree);
    EXPECT_EQ(PyrMath_Acos(std::numeric_limits<float>::quiet_NaN()), 0.0);
    EXPECT_EQ(PyrMath_Acos(std::numeric_limits<float>::infinity()), 0.0);
    EXPECT_EQ(PyrMath_Atan(0.0f), 0.0);
    EXPECT_EQ(PyrMath_Atan(1.0f), 45.0 * kDegree);
    // The cosine of this angle is 1 / sqrt(5); times 1024 that is about 458, which is index 253,
    // or 63.25 degrees.
    EXPECT_EQ(PyrMath_Atan(2.0f), 63.25 * kDegree);
    EXPECT_NEAR(PyrMath_Atan(2.0f), 1.1039207, 1e-7);
    EXPECT_EQ(PyrMath_Atan(-2.0f), -63.25 * kDegree);
    EXPECT_EQ(PyrMath_Atan(0.5f), 26.5 * kDegree);
    EXPECT_EQ(PyrMath_Atan(10.0f), 84.25 * kDegree);
}

TEST(PyramidMath, GreenRedRatio) {
    for (int r = 1; r < 256; r++)
        for (int g = 0; g < r; g++) ASSERT_EQ(PyrMath_GreenRedValue(g, r), (256 * g) / r) << g << "/" << r;
    // Equal inputs would give 256 by the formula, one more than a byte holds, so 255 is expected.
    EXPECT_EQ(PyrMath_GreenRedValue(128, 128), 255);
    EXPECT_EQ(PyrMath_GreenRedValue(254, 255), 254);
    const uint8_t src[9] = {128, 128, 128, 0, 0, 0, 200, 100, 180};
    uint8_t dst[3] = {1, 1, 1};
    Pyr_GreenRedRatio(src, 9, dst, 3, 3, 1);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[1], 255);
    Pyr_GreenRedRatio(src, 9, dst, 3, 3, 0);  // no rows: nothing written
}

}  // namespace
