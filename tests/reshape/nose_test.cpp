// Nose shading: tone tables, the blend, the polygon fill and the box filter.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/reshape/reshape_fixture.h"
#include "tests/support/face_painter.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace rnv;

TEST(ReshapeNose, ToneTables) {
    int32_t hi, lo;
    // Level 100 gives +80 and -60. Level 1 already gives 0 for both, which LevelOneLeavesTheImage
    // builds on.
    NoseToneOffsets(100, &hi, &lo);
    EXPECT_EQ(hi, 80);
    EXPECT_EQ(lo, -60);
    NoseToneOffsets(1, &hi, &lo);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(lo, 0);
    for (int32_t level = 0; level <= 100; ++level) {
        NoseToneOffsets(level, &hi, &lo);
        for (int32_t a : {hi, lo}) {
            uint8_t table[256];
            BuildToneTable(a, 0, table);
            for (int i = 0; i < 256; ++i) {
                // With the second argument at 0 the factor is 1, so the formula comes to a + i +
                // 0.5, truncated and clamped: a = 80 and i = 120 give 200, while i = 200 gives 280
                // and is held at 255.
                const float general = static_cast<float>(a + 128) + (0.0f + 100.0f) / 100.0f * static_cast<float>(i - 128) + 0.5f;
                const int want = std::clamp(static_cast<int>(std::trunc(general)), 0, 255);
                ASSERT_EQ(table[i], want) << level << " " << i;
            }
        }
    }
    uint8_t table[256];
    BuildToneTable(80, 0, table);
    EXPECT_EQ(table[120], 200);
    // With 255 as the last argument the blend still comes out one below the table's 200, so it is
    // not the same as a plain table lookup.
    EXPECT_EQ(ShadeLuma(table, 120, 255), 199);
    EXPECT_EQ(NoseBlurSize(8), 3);
    EXPECT_EQ(NoseBlurSize(30), 10);
}

TEST(ReshapeNose, LevelOneLeavesTheImage) {
    const auto sf = ternavo_test::LoadSyntheticFace();
    const rnv_test::Picture before = rnv_test::FromYuv(rnv_test::PaintedFace(sf), 3);
    rnv_test::Picture p = before;
    // Level 1 is accepted and returns 0 rather than an error; with both tone offsets at 0 the
    // bytes must come back unchanged.
    EXPECT_EQ(rnv_test::RunMode(kRnvVariantRenuvo, nullptr, 6, 1, &p.img, {rnv_test::FaceOf(sf)}), 0);
    EXPECT_TRUE(p == before);
}

// Reference for the box filter: the mean of the samples within r of a pixel that lie inside the
// plane. Padding bytes are neither read nor written, so they stay 0 in the result.
std::vector<uint8_t> BruteBox(const std::vector<uint8_t> &in, int w, int h, int pitch, int r) {
    std::vector<uint8_t> out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t sum = 0, n = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) sum += in[yy * pitch + xx], ++n;
            // The mean is a multiplication by a truncated reciprocal, so it may fall one short:
            // nine samples of 255 sum to 2295, and 2295 * 932067 >> 23 is 254. The product stays
            // within 255 * 2^23 and fits 32 bits.
            out[y * pitch + x] = static_cast<uint8_t>((sum * (0x800000u / n)) >> 23);
        }
    return out;
}

TEST(ReshapeNose, BoxFilterMatchesClippedMean) {
    std::mt19937 rng(9);
    ternavo_test::TestPool pool(1 << 20);
    // Random, all-0 and all-255 planes; widths below, at and well above the
    // window, so edge columns and whole windows both show.
    for (int fill : {-1, 0, 255})
        for (int r : {1, 2, 3, 4, 5, 12})
            for (auto [w, h] : {std::pair{13, 9}, std::pair{2 * r + 1, 1}, std::pair{30, 2}, std::pair{17, 40},
                                std::pair{61, 27}, std::pair{2 * r + 2, 5}}) {
                const int pitch = Mem_Align4(w);
                std::vector<uint8_t> in(pitch * h);
                for (auto &b : in) b = static_cast<uint8_t>(fill < 0 ? rng() : fill);
                const auto want = BruteBox(in, w, h, pitch, r);
                std::vector<uint8_t> out(in.size(), 0);
                ASSERT_EQ(BoxFilter(pool.get(), in.data(), w, h, pitch, out.data(), r, r, r, r), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) ASSERT_EQ(out[y * pitch + x], want[y * pitch + x]) << r << " " << w;
                // In place, later windows still need samples whose pixels have already been
                // overwritten, so the filter must not read back its own results.
                std::vector<uint8_t> inPlace = in;
                ASSERT_EQ(BoxFilter(pool.get(), inPlace.data(), w, h, pitch, inPlace.data(), r, r, r, r), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) ASSERT_EQ(inPlace[y * pitch + x], want[y * pitch + x]) << r << " " << w;
                // Planes narrower than the size are left unfiltered.
                int32_t filtered = 1;
                std::vector<uint8_t> narrow = in;
                // The width passed is at most 2 * r, one less than the size: for r = 5 a 13-pixel
                // plane goes in as 10 against 11. The call still returns 0 and clears the flag,
                // which starts at 1 so that the change shows.
                ASSERT_EQ(BoxFilterPlane(pool.get(), narrow.data(), std::min(w, 2 * r), h, pitch, narrow.data(),
                                         2 * r + 1, &filtered), 0);
                EXPECT_EQ(filtered, 0);
                EXPECT_TRUE(narrow == in);
            }
    EXPECT_TRUE(pool.Whole());
}

TEST(ReshapeNose, PolygonFillAgreesWithPointInPolygon) {
    std::mt19937 rng(13);
    for (int iter = 0; iter < 200; ++iter) {
        const int w = 1 + static_cast<int>(rng() % 7), h = 12;
        const int n = 3 + static_cast<int>(rng() % 7);
        std::vector<LmvPoint> pts(n);
        for (auto &p : pts) p = {static_cast<int32_t>(rng() % (w + 4)) - 2, static_cast<int32_t>(rng() % (h + 4)) - 2};
        const int pitch = Mem_Align4(w);
        std::vector<uint8_t> mask(pitch * h, 0);
        std::vector<int32_t> crossings(std::max(w + 1, 24));
        FillPolygonMask(mask.data(), pitch, {0, 0, w, h}, pts.data(), n, crossings.data(), 255, 255);
        // Even-odd test with exact crossings, edges taken when one end lies
        // above the row and the other on or below it. The fill truncates its
        // crossings, so it may differ only within a pixel of a crossing.
        for (int y = 0; y < h; ++y) {
            std::vector<double> xs;
            for (int k = 0; k < n; ++k) {
                const LmvPoint a = pts[k], b = pts[(k + n - 1) % n];
                // Horizontal edges drop out here too, so the division below has a nonzero divisor,
                // and a vertex lying on the row is counted once where the outline passes through
                // it.
                if ((a.y < y) == (b.y < y)) continue;
                xs.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            for (int x = 0; x < w; ++x) {
                bool want = false, nearCrossing = false;
                for (double xc : xs) {
                    if (xc <= x) want = !want;
                    if (std::fabs(xc - x) < 1.0) nearCrossing = true;
                }
                const bool got = mask[y * pitch + x] == 255;
                // A crossing at 2.6 turns the exact test on from x = 3, while the truncated one
                // starts at 2; that pixel is 0.6 away and is let through. A mismatch 1 pixel or
                // more from a crossing fails.
                if (want != got) {
                    EXPECT_TRUE(nearCrossing) << iter << " x " << x << " y " << y;
                }
            }
        }
    }
}

// 24 anchors crossing a narrow node many times (nine-point polygons on a
// 4-pixel-wide mask) stay inside the crossing buffer.
TEST(ReshapeNose, NarrowNodeManyCrossings) {
    rnv_test::Picture img(64, 64, 3);
    Node n{};
    n.left = 10, n.top = 10, n.right = 14, n.bottom = 40;
    for (int i = 0; i < 24; ++i) {
        const int32_t x = 10 + (i % 2) * 4, y = 12 + i;
        // Start and end are equal, which makes the segment an anchor. The points alternate between
        // x = 10 and x = 14, one row apart, so an outline through them goes back and forth over
        // the full node width.
        ASSERT_EQ(AddSegment(nullptr, &n.segments, x, y, x, y), 0);
    }
    Shade sh{};
    SetRegionImages(&sh, &n, &img.img, nullptr);
    sh.level = 100, sh.noseWidth = 12;
    EXPECT_EQ(ShadeRegion(nullptr, &sh, &n, 0), 0);
    sh.format = 4;
    EXPECT_EQ(ShadeRegion(nullptr, &sh, &n, 0), RNV_ERR_MODE);
    for (Segment *s = n.segments; s != nullptr;) {
        Segment *next = s->next;
        Mem_Free(nullptr, s);
        s = next;
    }
}

}  // namespace
