// Packed 4:2:2 row kernels: every variant against the per-byte rows, through
// the harness and on the rows of the former fixed cases.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/pyramid/pyr_packed.h"
#include "tests/kernels/kernel_check.h"

namespace {

// Checks the kernels that move luma or chroma bytes between 4-byte groups and a separate plane,
// where direction 1 reads the groups and 0 writes them. RunPacked feeds the harness, which
// compares levels on buffers of exact size; the first test repeats the comparison with spare bytes
// behind the rows. Both only show that levels agree, so the last test pins the plain kernels to
// known values. A row of this table holds the offsets of a group's two luma bytes.
const int kLumaBytes[][2] = {{0, 2}, {1, 3}, {2, 0}, {0, 1}};  // YUYV, UYVY, Y1VY0U, YYUV

// Both directions for every byte choice; a row of `width` groups per unit of
// height, groups and plane each in a buffer of exactly their bytes.
template <bool Luma>
std::vector<uint8_t> RunPacked(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const pyr_packed::Kernels k = pyr_packed::KernelsFor(features);
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    const size_t count = static_cast<size_t>(s.width);
    for (int32_t y = 0; y < s.height; ++y)
        for (int direction : {0, 1})
            for (int choice = 0; choice < 4; ++choice) {
                // Luma has two samples per group and chroma one: width 5 gives 20 group bytes and
                // a plane of 10 or 5.
                kernel_check::Exact groups(4 * count), plane((Luma ? 2 : 1) * count);
                groups.FillWith(s.fill, rng);
                plane.FillWith(s.fill, rng);
                if (Luma)
                    call([&] {
                        k.luma(groups.data(), plane.data(), s.width, kLumaBytes[choice][0], kLumaBytes[choice][1],
                               direction);
                    });
                else
                    call([&] { k.chroma(groups.data(), plane.data(), s.width, choice, direction); });
                // Both buffers are returned whatever the direction, so a stray write into the
                // source, or into group bytes of another channel, also makes the results differ.
                groups.AppendTo(out);
                plane.AppendTo(out);
            }
    return out;
}

const void *PickLuma(uint32_t f) { return (const void *)pyr_packed::KernelsFor(f).luma; }
const void *PickChroma(uint32_t f) { return (const void *)pyr_packed::KernelsFor(f).chroma; }

KERNEL_CHECK_ENTRY(pyr_packed, luma, RunPacked<true>, PickLuma);
KERNEL_CHECK_ENTRY(pyr_packed, chroma, RunPacked<false>, PickChroma);

TEST(PyrPackedRows, FastEqualsBaseline) {
    const pyr_packed::Kernels base = pyr_packed::KernelsFor(0);
    std::mt19937 rng(9);
    for (const kernel_check::Level &level : kernel_check::FastLevels()) {
        const pyr_packed::Kernels fast = pyr_packed::KernelsFor(level.features);
        for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 33, 64, 101})
            for (int direction : {0, 1}) {
                // The 8 extra bytes take part in the comparison, so a fast kernel that writes a
                // little past the row is caught even without ASan. Counts such as 7, 8, 9 and 15,
                // 16, 17 lie on both sides of multiples of 8.
                std::vector<uint8_t> groups(4 * count + 8), plane(2 * count + 8);
                for (auto &v : groups) v = (uint8_t)rng();
                for (auto &v : plane) v = (uint8_t)rng();
                for (const auto &lb : kLumaBytes) {
                    // Fresh copies give both kernels the same starting bytes for each luma pair.
                    std::vector<uint8_t> g1 = groups, g2 = groups, p1 = plane, p2 = plane;
                    base.luma(g1.data(), p1.data(), count, lb[0], lb[1], direction);
                    fast.luma(g2.data(), p2.data(), count, lb[0], lb[1], direction);
                    ASSERT_EQ(g1, g2) << level.name << " " << count << " " << direction << " " << lb[0] << lb[1];
                    ASSERT_EQ(p1, p2) << level.name << " " << count << " " << direction << " " << lb[0] << lb[1];
                }
                for (int o = 0; o < 4; o++) {
                    std::vector<uint8_t> g1 = groups, g2 = groups, p1 = plane, p2 = plane;
                    base.chroma(g1.data(), p1.data(), count, o, direction);
                    fast.chroma(g2.data(), p2.data(), count, o, direction);
                    ASSERT_EQ(g1, g2) << level.name << " " << count << " " << direction << " " << o;
                    ASSERT_EQ(p1, p2) << level.name << " " << count << " " << direction << " " << o;
                }
            }
    }
}

TEST(PyrPackedRows, BaselineMovesOneChannel) {
    uint8_t groups[8] = {10, 20, 30, 40, 50, 60, 70, 80}, plane[4] = {};
    const pyr_packed::Kernels base = pyr_packed::KernelsFor(0);
    // Bytes 0 and 2 of the groups {10, 20, 30, 40} and {50, 60, 70, 80} land in the plane as 10,
    // 30, 50, 70.
    base.luma(groups, plane, 2, 0, 2, 1);
    EXPECT_EQ(plane[0], 10);
    EXPECT_EQ(plane[1], 30);
    EXPECT_EQ(plane[2], 50);
    EXPECT_EQ(plane[3], 70);
    const uint8_t v[2] = {1, 2};
    // Direction 0 writes 1 and 2 to byte 3 of the two groups, at indexes 3 and 7, and leaves index
    // 2 at 30. The const_cast relies on the plane only being read in this direction.
    base.chroma(groups, const_cast<uint8_t *>(v), 2, 3, 0);
    EXPECT_EQ(groups[3], 1);
    EXPECT_EQ(groups[7], 2);
    EXPECT_EQ(groups[2], 30);
}

}  // namespace
