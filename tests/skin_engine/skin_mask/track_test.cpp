// Tracking maths: the trilinear histogram, decay and painting, the clean-up.
#include <gtest/gtest.h>

#include "skin_test_util.h"
#include "tests/support/failure_hook.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

// Checks the colour histogram behind tracking, first one colour at a time and then through whole
// Track calls that learn from a weight mask, age the history and paint a mask from it. C packs a
// colour as Y, U, V from the high byte down. The 1024 bins are 4 of luma by 16 of U by 16 of V, so
// the test colours are chosen by their distance from bin centres.
uint32_t C(uint32_t y, uint32_t u, uint32_t v) { return (y << 16) | (u << 8) | v; }

}  // namespace

TEST(Track, AccumulateSplitsWeightOverNeighbours) {
    std::vector<uint32_t> t(1024, 0);
    // Y 20: no lower luma bin; weight 52 of 64 to bin 0. U, V 8: centre 8 exactly.
    EXPECT_EQ(MrvSkin_TrackAccumulate(C(20, 8, 8), t.data(), 64), 52u);
    EXPECT_EQ(t[0], 52u);
    uint32_t rest = 0;
    for (int i = 1; i < 1024; ++i) rest += t[i];
    EXPECT_EQ(rest, 0u);
    std::fill(t.begin(), t.end(), 0);
    EXPECT_EQ(MrvSkin_TrackAccumulate(C(32, 8, 8), t.data(), 64), 64u);
    EXPECT_EQ(t[0], 64u);
    // A colour between centres spreads over 8 bins, shares adding up to m.
    std::fill(t.begin(), t.end(), 0);
    // Y 130 lies between the centres 96 and 160, U 123 between 120 and 136, V 150 between 136 and
    // 152. Two neighbours on each of three axes make 2 * 2 * 2 = 8 bins.
    MrvSkin_TrackAccumulate(C(130, 123, 150), t.data(), 255);
    uint64_t sum = 0;
    int bins = 0;
    for (uint32_t v : t) {
        sum += v;
        bins += v != 0;
    }
    EXPECT_EQ(bins, 8);
    EXPECT_LE(sum, 255u);
    // Rounding down may cost each of the 8 shares a little, so up to 8 may be missing from 255.
    EXPECT_GE(sum, 255u - 8);
    EXPECT_EQ(MrvSkin_TrackBin(C(130, 123, 150)), 2 * 256 + 7 * 16 + 9);
    EXPECT_EQ(MrvSkin_TrackBufferWords(), 1024);
}

namespace {

// A YUV24 picture whose pixels are read at scale 1 by a plain I444 record.
struct Picture {
    std::vector<uint8_t> y, u, v;
    MrvImage img{};
    Picture(int w, int h, Yuv c) : y(w * h, c.y), u(w * h, c.u), v(w * h, c.v) {
        img.width = w;
        img.height = h;
        img.format = MRV_FMT_I444;
        img.plane[0] = y.data();
        img.plane[1] = u.data();
        img.plane[2] = v.data();
        img.pitch[0] = img.pitch[1] = img.pitch[2] = w;
    }
    void Set(int x, int yy, Yuv c) {
        y[yy * img.width + x] = c.y;
        u[yy * img.width + x] = c.u;
        v[yy * img.width + x] = c.v;
    }
};

}  // namespace

TEST(Track, HistoryDecaysThenLearns) {
    TestPool pool(1 << 20);
    const Yuv skin{160, 104, 152};  // bin 2*256 + 6*16 + 9
    Picture pic(16, 16, Yuv{60, 200, 100});
    for (int yy = 4; yy < 8; ++yy)
        for (int x = 4; x < 8; ++x) pic.Set(x, yy, skin);
    TestPlane mask(16, 16);
    for (int yy = 4; yy < 8; ++yy)
        for (int x = 4; x < 8; ++x) mask.at(x, yy) = 255;
    std::vector<uint32_t> history(1024, 0);
    // Neither picture colour reaches bin 5: the skin sits exactly on the centre of bin 617, and
    // the background falls into bins with U 12. What happens to these 800 is therefore decay
    // alone.
    history[5] = 800;
    ASSERT_EQ(MrvSkin_Track(pool.get(), &pic.img, &mask.p, history.data(), &mask.p, 1, 1), 0);
    EXPECT_EQ(history[5], 700u);  // 800 * 7 / 8
    EXPECT_GT(history[MrvSkin_TrackBin(C(160, 104, 152))], 0u);
    EXPECT_TRUE(pool.Whole());
}

TEST(Track, FacelessFramePaintsFromHistoryWithoutDecay) {
    TestPool pool(1 << 20);
    const Yuv skin{160, 104, 152};
    Picture pic(16, 8, Yuv{60, 200, 100});
    pic.Set(3, 3, skin);
    TestPlane mask(16, 8);
    mask.p.rect[2] = mask.p.rect[3] = 0;
    std::vector<uint32_t> history(1024, 0);
    // A 32-bit product would wrap here and paint the wrong value, so the scaling to 0 .. 255 has
    // to be done in a wider type.
    history[MrvSkin_TrackBin(C(160, 104, 152))] = 1u << 27;  // * 255 passes 2^32
    history[0] = 1u << 20;
    const std::vector<uint32_t> before = history;
    ASSERT_EQ(MrvSkin_Track(pool.get(), &pic.img, nullptr, history.data(), &mask.p, 1, 1), 0);
    EXPECT_EQ(mask.at(3, 3), 255);
    EXPECT_EQ(mask.at(0, 0), 0);
    EXPECT_EQ(history, before);
    EXPECT_EQ(mask.p.rect[2], 16);
    EXPECT_EQ(mask.p.rect[3], 8);
    EXPECT_TRUE(pool.Whole());
}

TEST(Track, EmptyWeightsAndEmptyHistoryChangeNothing) {
    TestPool pool(1 << 20);
    Picture pic(8, 8, Yuv{160, 104, 152});
    TestPlane mask(8, 8);
    mask.p.rect[2] = mask.p.rect[3] = 0;
    std::vector<uint32_t> history(1024, 0);
    history[7] = 16;
    ASSERT_EQ(MrvSkin_Track(pool.get(), &pic.img, &mask.p, history.data(), &mask.p, 1, 1), 0);
    EXPECT_EQ(history[7], 16u);  // W = 0 ends before the decay
    ASSERT_EQ(MrvSkin_Track(pool.get(), &pic.img, nullptr, nullptr, &mask.p, 1, 1), 0);
    for (uint8_t b : mask.bytes) EXPECT_EQ(b, 0);
    EXPECT_EQ(mask.p.rect[2], 0);
    {
        FailureScope fail(1);
        // The weights are still empty, yet the failure is reported: the allocation comes before
        // the early end for W = 0.
        EXPECT_EQ(MrvSkin_Track(pool.get(), &pic.img, &mask.p, history.data(), &mask.p, 1, 1), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(Track, PostProcessRemovesSpecksBelowEightFullSamples) {
    TestPool pool(1 << 20);
    TestPlane mask(40, 30);
    for (int x = 2; x < 9; ++x) mask.at(x, 2) = 255;    // 7 x 255 = 1785: removed
    for (int x = 2; x < 10; ++x) mask.at(x, 10) = 255;  // 8 x 255 = 2040: kept
    mask.at(30, 5) = 200;                               // one speck: removed
    // A big ring; a speck inside its box is never labelled and so stays.
    for (int i = 15; i < 35; ++i) mask.at(i, 15) = mask.at(i, 28) = mask.at(15, i - 6) = mask.at(34, i - 6) = 90;
    mask.at(25, 21) = 40;
    ASSERT_EQ(MrvSkin_TrackPostProcess(pool.get(), &mask.p), 0);
    for (int x = 2; x < 9; ++x) EXPECT_EQ(mask.at(x, 2), 0);
    for (int x = 2; x < 10; ++x) EXPECT_EQ(mask.at(x, 10), 255);
    EXPECT_EQ(mask.at(30, 5), 0);
    EXPECT_EQ(mask.at(15, 15), 90);
    EXPECT_EQ(mask.at(25, 21), 40);
    {
        // Letting the first allocation pass and failing the second checks that memory already held
        // is given back.
        FailureScope fail(2);
        EXPECT_EQ(MrvSkin_TrackPostProcess(pool.get(), &mask.p), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}
