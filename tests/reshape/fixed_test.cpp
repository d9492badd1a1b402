// Q15 arithmetic and the deformation's constant tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "reshape/rnv_fixed.h"

namespace {

using namespace rnv;

TEST(ReshapeFixed, SeedsAndReciprocal) {
    // Entry i is 2^17 / (8 + i) rounded down: 131072 / 9 gives 14563 for i = 1. The eight entries
    // match the three bits after a divisor's leading one.
    const int32_t seeds[8] = {16384, 14563, 13107, 11915, 10922, 10082, 9362, 8738};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kReciprocalSeed[i], seeds[i]);
    // In Q15, 0x8000 is 1.0, so the reciprocal of a is 2^30 / a: 2.0 (0x10000) gives 0.5 (0x4000).
    // The sign is kept, and zero saturates instead of trapping.
    EXPECT_EQ(FixReciprocal(0x8000), 0x8000);
    EXPECT_EQ(FixReciprocal(0x10000), 0x4000);
    EXPECT_EQ(FixReciprocal(-0x8000), -0x8000);
    EXPECT_EQ(FixReciprocal(0), 0x7FFFFFFF);
    // Magnitudes with no three bits after the leading one, and INT32_MIN:
    // no undefined shifts (UBSan builds check this).
    EXPECT_EQ(FixReciprocal(1), 1 << 30);
    // (index 0 seeds them, so they are coarse, but positive and defined)
    for (int32_t m = 2; m < 8; ++m) EXPECT_GT(FixReciprocal(m), (1 << 30) / 16) << m;
    EXPECT_EQ(FixReciprocal(INT32_MIN), 0);
    // Close to 2^30 / a across the range.
    std::mt19937 rng(7);
    // Divisors start at 8, as smaller ones are coarse. The tolerance is 0.2 percent plus 2 units;
    // the constant part matters for large divisors, where the true result is only about 16.
    for (int i = 0; i < 2000; ++i) {
        const int32_t a = static_cast<int32_t>(rng() % 0x3FFFFFF) + 8;
        const double want = std::ldexp(1.0, 30) / a;
        EXPECT_NEAR(FixReciprocal(a), want, want * 0.002 + 2) << a;
    }
}

TEST(ReshapeFixed, DivideAndLength) {
    // The quotient is 1.2, exactly 39321.6 in Q15. The expected 39240 is about 0.2 percent lower
    // because division goes through the approximate reciprocal, and this exact value is pinned.
    EXPECT_EQ(FixDivide(60 << 16, 0x320000), 39240);
    EXPECT_EQ(FixLength(3 * 0x8000, 4 * 0x8000), 5 * 0x8000);
    // Very short vectors collapse to 0, so a zero length does not prove that both components are
    // zero.
    EXPECT_EQ(FixLength(1, 1), 0);
    EXPECT_EQ(FixLength(-3 * 0x8000, 4 * 0x8000), 5 * 0x8000);
}

TEST(ReshapeFixed, ISqrtIsFloorOfQuarterRoot) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 5000; ++i) {
        // The random shift of 2 to 61 bits spreads the inputs over many magnitudes and keeps s
        // below 2^62, where the result does not yet saturate.
        const uint64_t s = rng() >> (2 + rng() % 60);
        const uint64_t q = s / 4;
        // The floating-point root may be off by one after rounding; the two loops below move it to
        // the exact floor.
        uint64_t want = static_cast<uint64_t>(std::sqrt(static_cast<long double>(q)));
        while (want * want > q) --want;
        while ((want + 1) * (want + 1) <= q) ++want;
        ASSERT_EQ(static_cast<uint64_t>(ISqrt(static_cast<uint32_t>(s >> 32), static_cast<uint32_t>(s))), want) << s;
    }
    // At s = 2^62 the root would be 2^30, but the function saturates to INT32_MAX. One below that,
    // the plain result 2^30 - 1 still comes out.
    EXPECT_EQ(ISqrt(1u << 30, 0), 0x7FFFFFFF);
    EXPECT_EQ(ISqrt(0xFFFFFFFFu, 0xFFFFFFFFu), 0x7FFFFFFF);
    EXPECT_EQ(ISqrt((1u << 30) - 1, 0xFFFFFFFFu), (1 << 30) - 1);
}

TEST(ReshapeTables, ReciprocalEntries) {
    EXPECT_EQ(kReciprocalTable.v[0], 0);
    // The pinned entries are 2^18 / i rounded down: 262144 / 3 gives 87381 and 262144 / 1023 gives
    // 256. Entry 0 is 0, not a saturated value.
    EXPECT_EQ(kReciprocalTable.v[3], 87381);
    EXPECT_EQ(kReciprocalTable.v[1023], 256);
    // Three ranges: 0x8000 reads the table at index 8, a small weight such as 128 goes to
    // FixReciprocal, and one beyond 32 bits is capped at INT32_MAX first.
    EXPECT_EQ(WeightReciprocal(0x8000), kReciprocalTable.v[8]);
    EXPECT_EQ(WeightReciprocal(128), FixReciprocal(128));
    EXPECT_EQ(WeightReciprocal(int64_t{1} << 40), FixReciprocal(INT32_MAX));
}

TEST(ReshapeTables, BorderWeights) {
    const int rows[][2] = {{0, 7894647}, {1, 5368196}, {2, 3273090}, {4, 1383174}, {8, 439545}, {16, 120951},
                           {32, 31134},  {64, 7544},   {128, 1518},  {200, 321},   {254, 5}};
    for (const auto &r : rows) EXPECT_EQ(kBorderWeight[r[0]], r[1]) << r[0];
    EXPECT_EQ(kBorderWeight[255], 0);
    // Weights must not rise with distance from the border. The loop stops at 254 because it reads
    // entry i + 1.
    for (int i = 0; i < 255; ++i) EXPECT_LE(kBorderWeight[i + 1], kBorderWeight[i]) << i;
}

}  // namespace

namespace {
TEST(ReshapeFixed, SharedDivisorMatchesTwoDivides) {
    std::mt19937 rng(17);
    for (int i = 0; i < 20000; ++i) {
        const int32_t a0 = static_cast<int32_t>(rng()), a1 = static_cast<int32_t>(rng());
        // The shift varies the divisor's size, and setting the lowest bit keeps it from being
        // zero. Unshifted values can be negative.
        const int32_t b = static_cast<int32_t>(rng() >> (rng() % 31)) | 1;
        int32_t q0, q1;
        rnv::FixDivide2(a0, a1, b, &q0, &q1);
        ASSERT_EQ(q0, rnv::FixDivide(a0, b));
        ASSERT_EQ(q1, rnv::FixDivide(a1, b));
    }
}
// The whole-pixel weights equal WeightReciprocal of their distance term on
// both sides of each range's edge (1019/1020, 131067/131068) and far out.
TEST(ReshapeFixed, PixelWeightReciprocalMatchesDistanceTerm) {
    // The distance term is 32 * s + 128. At s = 1020 it reaches 0x8000, and at 131068 it reaches
    // 2^22, so this run crosses both edges.
    for (int64_t s = 0; s <= 140000; ++s) ASSERT_EQ(PixelWeightReciprocal(s), WeightReciprocal(32 * s + 128)) << s;
    // At 67108860 the term is exactly 2^31, the first that no longer fits in 32 signed bits.
    for (int64_t s : {int64_t{1} << 20, int64_t{67108860}, int64_t{67108861}, int64_t{1} << 40})
        EXPECT_EQ(PixelWeightReciprocal(s), WeightReciprocal(32 * s + 128)) << s;
}

}  // namespace
