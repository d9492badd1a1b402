// Packed 4:2:2 row kernels: the AVX2 variant against the per-byte baseline
// on random rows, odd and even group counts, both directions.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/pyramid/pyr_packed.h"

namespace {

// Runs the AVX2 and baseline row kernels on identical random copies and requires identical bytes
// afterwards. Direction 1 moves samples from the packed groups to the plane, and direction 0 moves
// them back. Both buffers are compared whole in either direction, so a write to the source side or
// into the spare tail bytes also fails. A second test fixes the baseline itself with hand-written
// values, since equality alone would not show which bytes move.
TEST(PyrPackedRows, Avx2EqualsBaseline) {
    if (!pyr_packed::HasAvx2()) GTEST_SKIP() << "no AVX2";
    const pyr_packed::Kernels base = pyr_packed::BaselineKernels(), fast = pyr_packed::Avx2Kernels();
    const int lumaBytes[][2] = {{0, 2}, {1, 3}, {2, 0}, {0, 1}};  // YUYV, UYVY, Y1VY0U, YYUV
    std::mt19937 rng(9);
    // A 32-byte AVX2 register holds eight 4-byte groups, so the counts sit on and around multiples
    // of 8, with 0 and 1 as the smallest rows.
    for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 33, 64, 101})
        for (int direction : {0, 1}) {
            // A group carries two luma samples, hence two plane bytes per group; the extra 8 bytes
            // reveal an overrun.
            std::vector<uint8_t> groups(4 * count + 8), plane(2 * count + 8);
            for (auto &v : groups) v = (uint8_t)rng();
            for (auto &v : plane) v = (uint8_t)rng();
            for (const auto &lb : lumaBytes) {
                std::vector<uint8_t> g1 = groups, g2 = groups, p1 = plane, p2 = plane;
                base.luma(g1.data(), p1.data(), count, lb[0], lb[1], direction);
                fast.luma(g2.data(), p2.data(), count, lb[0], lb[1], direction);
                ASSERT_EQ(g1, g2) << count << " " << direction << " " << lb[0] << lb[1];
                ASSERT_EQ(p1, p2) << count << " " << direction << " " << lb[0] << lb[1];
            }
            for (int o = 0; o < 4; o++) {
                std::vector<uint8_t> g1 = groups, g2 = groups, p1 = plane, p2 = plane;
                base.chroma(g1.data(), p1.data(), count, o, direction);
                fast.chroma(g2.data(), p2.data(), count, o, direction);
                ASSERT_EQ(g1, g2) << count << " " << direction << " " << o;
                ASSERT_EQ(p1, p2) << count << " " << direction << " " << o;
            }
        }
}

TEST(PyrPackedRows, BaselineMovesOneChannel) {
    uint8_t groups[8] = {10, 20, 30, 40, 50, 60, 70, 80}, plane[4] = {};
    const pyr_packed::Kernels base = pyr_packed::BaselineKernels();
    base.luma(groups, plane, 2, 0, 2, 1);
    EXPECT_EQ(plane[0], 10);
    EXPECT_EQ(plane[1], 30);
    EXPECT_EQ(plane[2], 50);
    EXPECT_EQ(plane[3], 70);
    const uint8_t v[2] = {1, 2};
    // Direction 0 reads the plane and writes byte 3 of each group, so only groups[3] and groups[7]
    // change here.
    base.chroma(groups, const_cast<uint8_t *>(v), 2, 3, 0);
    EXPECT_EQ(groups[3], 1);
    EXPECT_EQ(groups[7], 2);
    EXPECT_EQ(groups[2], 30);
}

}  // namespace
