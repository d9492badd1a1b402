/*
 * Checks the lookup tables and the math routines of the toolkit: roots, angles, logarithm, random
 * numbers and matrix inversion. The table tests recompute entries in double precision, and later
 * tests lean on those entries for their expected values. That is why many results are compared
 * exactly with rounded table values, not with the true mathematical ones. Matrix inversion is held
 * to small cases solved by hand and to a reference in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "core/tables.h"
#include "makeup/toolkit/pmr_math.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(PmrTables, EveryEntryEqualsItsFormula) {
    // One step is a quarter of a degree, so 0 to 360 covers 0 to 90 degrees. Values are scaled by
    // 1024 and rounded down, not to nearest.
    for (int k = 0; k <= 360; ++k) {
        EXPECT_EQ(core::kSine[k], static_cast<int>(std::floor(std::sin(k * kPi / 720) * 1024))) << k;
        EXPECT_EQ(core::kCosine[k], static_cast<int>(std::floor(std::cos(k * kPi / 720) * 1024))) << k;
    }
    // Entry k is ln(1 + k / 4096) kept to six decimals, covering arguments from 1 to 2.
    for (int k = 0; k <= 4096; ++k)
        EXPECT_EQ(core::kLog[k], std::round(std::log1p(k / 4096.0) * 1e6) / 1e6) << k;
    // Entry 0 has no reciprocal and is fixed at 0; the others are 2^25 / k rounded down.
    EXPECT_EQ(core::kReciprocal[0], 0u);
    for (uint32_t k = 1; k < 256; ++k) EXPECT_EQ(core::kReciprocal[k], (1u << 25) / k) << k;
}

TEST(PmrTables, SpotValuesShowDoublePrecision) {
    EXPECT_EQ(core::kSine[0], 0);
    EXPECT_EQ(core::kSine[120], 511);  // sin 30 degrees falls just below 0.5 in double
    EXPECT_EQ(core::kSine[138], 579);  // single precision would give 580
    EXPECT_EQ(core::kSine[360], 1024);
    // Index -1 must be readable and hold 0, so a change to the table's layout has to keep an entry
    // in front of the first.
    EXPECT_EQ(core::kCosine[-1], 0);
    const int cos[][2] = {{0, 1024}, {1, 1023}, {180, 724}, {222, 579}, {240, 512},
                          {358, 8},  {359, 4},  {360, 0}};
    for (const auto &c : cos) EXPECT_EQ(core::kCosine[c[0]], c[1]) << c[0];
    EXPECT_EQ(core::kLog[2048], 0.405465);
    EXPECT_EQ(core::kLog[4096], 0.693147);
    EXPECT_EQ(core::kReciprocal[1], 1u << 25);
}

TEST(PmrMath, ISqrtIsExact) {
    EXPECT_EQ(PmrMath_ISqrt(0), 0);
    EXPECT_EQ(PmrMath_ISqrt(15), 3);
    EXPECT_EQ(PmrMath_ISqrt(16), 4);
    EXPECT_EQ(PmrMath_ISqrt(0xFFFFFFFFu), 65535);
    // Each root is tested at its square and one below, the two sides of the step. k is unsigned
    // because 65535 squared, 4294836225, fits only there; signed int would overflow from 46341 on.
    for (uint32_t k = 1; k <= 65535; ++k) {
        ASSERT_EQ(PmrMath_ISqrt(k * k), static_cast<int32_t>(k));
        ASSERT_EQ(PmrMath_ISqrt(k * k - 1), static_cast<int32_t>(k - 1));
    }
}

TEST(PmrMath, SqrtIsCloseForPositiveValues) {
    for (float x : {0.25f, 1.0f, 2.0f, 5.0f, 1e4f, 123456.0f})
        EXPECT_NEAR(PmrMath_Sqrt(x), std::sqrt(x), std::sqrt(x) * 1e-6f) << x;
}

TEST(PmrMath, SineAndCosineFromTheTable) {
    EXPECT_EQ(PmrMath_Sin(kPmrPi / 2), 1.0f);
    EXPECT_EQ(PmrMath_Sin(3 * kPmrPi / 2), -1.0f);
    // Thirty degrees is entry 120, and the result carries its rounding down: 511 / 1024, not 0.5.
    EXPECT_EQ(PmrMath_Sin(kPmrPi / 6), 511.0f / 1024.0f);
    EXPECT_EQ(PmrMath_Sin(0.0f), 0.0f);
    EXPECT_EQ(PmrMath_Sin(kPmrPi), 0.0f);
    // Reduction by remainder: large and non-finite arguments end and stay finite.
    EXPECT_TRUE(std::isfinite(PmrMath_Sin(1e30f)));
    EXPECT_EQ(PmrMath_Sin(NAN), 0.0f);
    EXPECT_EQ(PmrMath_Sin(INFINITY), 0.0f);
    EXPECT_EQ(PmrMath_Cos(NAN), 0.0f);
    EXPECT_EQ(PmrMath_Sin(4 * kPmrPi), PmrMath_Sin(2 * kPmrPi));
    // A negative angle takes the sign of its positive equivalent.
    EXPECT_EQ(PmrMath_Cos(-2 * kPmrPi / 3), PmrMath_Cos(4 * kPmrPi / 3));
    // The exact cosine is -0.5. The expected size agrees with sqrt(1 - s * s) for the table sine s
    // = 886 / 1024 of 60 degrees, about 0.5014.
    EXPECT_NEAR(PmrMath_Cos(-2 * kPmrPi / 3), -0.5014f, 1e-4f);
    EXPECT_NEAR(PmrMath_Cos(0.0f), 1.0f, 1e-6f);
}

TEST(PmrMath, ArcCosineAndArcTangent) {
    EXPECT_EQ(PmrMath_Acos(1.0f), 0.0f);
    EXPECT_EQ(PmrMath_Acos(-1.0f), 180.0f * kPmrPi / 180.0f);
    // The angle is a table index times a quarter degree, and the highest index used is 359, so 90
    // degrees comes out as 89.75.
    EXPECT_EQ(PmrMath_Acos(0.0f), 89.75f * kPmrPi / 180.0f);
    EXPECT_EQ(PmrMath_Acos(3.0f), 0.0f);
    EXPECT_EQ(PmrMath_Acos(-1e30f), PmrMath_Acos(-1.0f));
    EXPECT_EQ(PmrMath_Acos(NAN), 0.0f);
    // 1/sqrt(5) gives 458, between C[253] = 460 and C[254] = 456: the smaller angle.
    EXPECT_EQ(PmrMath_Atan(2.0f), 63.25f * kPmrPi / 180.0f);
    EXPECT_EQ(PmrMath_Atan(-2.0f), -PmrMath_Atan(2.0f));
    EXPECT_EQ(PmrMath_Atan(1e30f), 89.75f * kPmrPi / 180.0f);
    EXPECT_EQ(PmrMath_Atan(-1e30f), -89.75f * kPmrPi / 180.0f);
    // Values above 1024 are included and must settle on entry 0, the largest. The inner loop shows
    // that no entry from 0 to 359 is nearer than the chosen one.
    for (int v = 0; v <= 1100; ++v) {
        const int k = PmrMath_CosIndex(v);
        for (int j = 0; j < 360; ++j) ASSERT_LE(std::abs(core::kCosine[k] - v), std::abs(core::kCosine[j] - v));
    }
}

TEST(PmrMath, LogarithmFromTheTable) {
    EXPECT_EQ(PmrMath_Log(0), 0.0f);
    EXPECT_EQ(PmrMath_Log(1), 0.0f);
    EXPECT_EQ(PmrMath_Log(-5), 0.0f);
    EXPECT_EQ(PmrMath_Log(2), static_cast<float>(0.693147));
    // 12288 is 2^13 * 1.5, and the fraction 0.5 selects entry 0.5 * 4096 = 2048. The largest int
    // just misses 2^31, so it uses exponent 30 and the last entry below 4096.
    EXPECT_EQ(PmrMath_Log(12288), static_cast<float>(13 * 0.693147 + core::kLog[2048]));
    EXPECT_EQ(PmrMath_Log(2147483647), static_cast<float>(30 * 0.693147 + core::kLog[4095]));
    // Equal to the shared table logarithm: every n below 2^21, and each
    // power of two with its neighbours up to the top.
    for (int32_t n = -2; n < (1 << 21); ++n) ASSERT_EQ(PmrMath_Log(n), static_cast<float>(core::LogInt(n))) << n;
    for (int32_t e = 21; e <= 31; ++e) {
        // 64 bits are needed because the last power, 2^31, does not fit an int32_t; of its
        // neighbours only p - 1 passes the range check.
        const int64_t p = int64_t{1} << e;
        for (int64_t n : {p - 1, p, p + 1, p + 4097})
            if (n <= INT32_MAX) {
                ASSERT_EQ(PmrMath_Log(static_cast<int32_t>(n)), static_cast<float>(core::LogInt(static_cast<int32_t>(n)))) << n;
            }
    }
}

TEST(PmrMath, RandomFoldsThreeSteps) {
    uint32_t state = 1;
    uint32_t s1 = 1 * 1103515245u + 12345u, s2 = s1 * 1103515245u + 12345u, s3 = s2 * 1103515245u + 12345u;
    // The three steps supply 11, 10 and 10 bits that do not overlap, so the result stays below
    // 2^31. The state must end at the third step, or later draws would repeat part of this one.
    const uint32_t expected = (((s1 >> 16) & 0x7FF) << 20) ^ (((s2 >> 16) & 0x3FF) << 10) ^ ((s3 >> 16) & 0x3FF);
    EXPECT_EQ(PmrMath_Random(&state), expected);
    EXPECT_EQ(state, s3);
}

TEST(PmrMatrix, TwoByTwoAndSingular) {
    float m[4] = {2, 0, 0, 4};
    // Input and output are the same array, so no entry may be overwritten while it is still
    // needed.
    EXPECT_TRUE(PmrMath_InvertMatrix(m, m, 2));
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(m[2], 0.0f);
    EXPECT_EQ(m[3], 0.25f);
    const float singular[4] = {1, 2, 2, 4};
    float out[4] = {7, 7, 7, 7};
    EXPECT_FALSE(PmrMath_InvertMatrix(singular, out, 2));
    for (float v : out) EXPECT_EQ(v, 7.0f);
}

TEST(PmrMatrix, SingularThreeByThreeLeavesOutUntouched) {
    // The second row is twice the first, so no inverse exists.
    const float a[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    float out[9];
    for (float &v : out) v = -3;
    EXPECT_FALSE(PmrMath_InvertMatrix(a, out, 3));
    for (float v : out) EXPECT_EQ(v, -3.0f);
    const float b[9] = {2, 0, 0, 0, 1, 0, 1, 0, 4};
    EXPECT_TRUE(PmrMath_InvertMatrix(b, out, 3));
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // Solving the last row gives -(1 * 0.5) / 4 = -0.125, the one entry off the diagonal that is
    // not 0.
    EXPECT_FLOAT_EQ(out[6], -0.125f);
    EXPECT_FLOAT_EQ(out[8], 0.25f);
}

TEST(PmrMatrix, OrderOutsideRangeWritesNothing) {
    float a[1] = {2}, out[1] = {9};
    EXPECT_FALSE(PmrMath_InvertMatrix(a, out, 0));
    // The array holds a single float, so this order has to be refused before the matrix is read.
    EXPECT_FALSE(PmrMath_InvertMatrix(a, out, 257));
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_TRUE(PmrMath_InvertMatrix(a, out, 1));
    EXPECT_EQ(out[0], 0.5f);
}

// Reference inverse in double by Gauss-Jordan with partial pivoting.
std::vector<double> ReferenceInverse(const std::vector<double> &a, int n) {
    std::vector<double> m(a), inv(n * n, 0.0);
    for (int i = 0; i < n; ++i) inv[i * n + i] = 1;
    for (int k = 0; k < n; ++k) {
        // The largest entry at or below the diagonal becomes the pivot, which limits rounding
        // errors. Rows are swapped in both matrices to keep them in step.
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(m[i * n + k]) > std::fabs(m[p * n + k])) p = i;
        for (int j = 0; j < n; ++j) {
            std::swap(m[k * n + j], m[p * n + j]);
            std::swap(inv[k * n + j], inv[p * n + j]);
        }
        // Saved first, because the loop turns the pivot itself into 1; f below is saved for the
        // same reason.
        const double d = m[k * n + k];
        for (int j = 0; j < n; ++j) {
            m[k * n + j] /= d;
            inv[k * n + j] /= d;
        }
        // Clearing the column above as well as below the pivot makes back substitution
        // unnecessary.
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            const double f = m[i * n + k];
            for (int j = 0; j < n; ++j) {
                m[i * n + j] -= f * m[k * n + j];
                inv[i * n + j] -= f * inv[k * n + j];
            }
        }
    }
    return inv;
}

TEST(PmrMatrix, SevenBySevenMatchesDoubleReference) {
    std::mt19937 rng(7);
    // The generator's sequence is fixed by the standard but the distribution's is not, so matrices
    // can differ between standard libraries.
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 7;
        std::vector<float> a(n * n);
        for (float &v : a) v = dist(rng);
        std::vector<double> ad(a.begin(), a.end());
        const auto ref = ReferenceInverse(ad, n);
        std::vector<float> out(n * n, 0), inPlace(a);
        ASSERT_TRUE(PmrMath_InvertMatrix(a.data(), out.data(), n));
        ASSERT_TRUE(PmrMath_InvertMatrix(inPlace.data(), inPlace.data(), n));
        for (int i = 0; i < n * n; ++i) {
            // The tolerance grows with the entry: 0.0015 for 0.5, but 0.011 for 10.
            EXPECT_NEAR(out[i], ref[i], 1e-3 * (1 + std::fabs(ref[i]))) << trial << " " << i;
            EXPECT_EQ(out[i], inPlace[i]);
        }
    }
    std::vector<float> singular(49, 0.0f), untouched(49, 5.0f);
    // With one non-zero entry the rank is 1: the first pivot is usable and the second is not.
    singular[0] = 1;
    EXPECT_FALSE(PmrMath_InvertMatrix(singular.data(), untouched.data(), 7));
}

}  // namespace
