#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "memory/mem.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/pool_inspector.h"

using namespace ternavo_test;

namespace {

// A flat picture is used because averaging equal chroma samples loses nothing, so even subsampled
// layouts must return the exact planes. The 7x5 and 1x1 sizes leave chroma blocks only partly
// covered at the edges.
TEST(Images, EveryLayoutRoundTripsAFlatPictureAndKeepsItsPadding) {
    for (uint32_t format : kHostFormats) {
        for (auto [w, h, pad] : {std::tuple{7, 5, 3}, std::tuple{8, 6, 0}, std::tuple{1, 1, 5}}) {
            SCOPED_TRACE(testing::Message() << FormatName(format) << " " << w << "x" << h);
            Yuv444 pic(w, h, {90, 100, 150});
            HostImage img = Pack(pic, format, pad);
            EXPECT_TRUE(PaddingIntact(img));
            for (int p = 0; p < 4; ++p) {
                // Layouts with fewer than four planes leave the remaining pointers null, and those
                // have no pitch to check.
                if (img.image.plane[p] == nullptr) continue;
                EXPECT_EQ(img.image.pitch[p], HostRowBytes(format, p, w) + pad);
            }
            const Yuv444 back = Unpack(img.image);
            EXPECT_EQ(back.y, pic.y);
            EXPECT_EQ(back.u, pic.u);
            EXPECT_EQ(back.v, pic.v);
            HostImage copy = img;
            EXPECT_TRUE(copy == img);
            // A copy must own its pixels: equal by value, yet at another address. Equality
            // therefore cannot rest on the plane pointers.
            EXPECT_NE(copy.image.plane[0], img.image.plane[0]);
        }
    }
}

TEST(Images, ChromaIsTheRoundedBlockMeanAndLumaIsExact) {
    Yuv444 pic(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pic.Set(x, y, {static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(x + 3 * y), 7});
    const Yuv444 i420 = Unpack(Pack(pic, LMV_FMT_I420).image);
    EXPECT_EQ(i420.y, pic.y);
    EXPECT_EQ(i420.At(0, 0).u, (0 + 1 + 3 + 4 + 2) / 4);   // block mean, rounded
    // In a 3x3 picture the last block has one real pixel, so its mean is that pixel's own value, 2
    // + 3 * 2 = 8.
    EXPECT_EQ(i420.At(2, 2).u, pic.At(2, 2).u);            // lone corner sample
    const Yuv444 yuyv = Unpack(Pack(pic, LMV_FMT_Y1VY0U).image);
    EXPECT_EQ(yuyv.y, pic.y);
    EXPECT_EQ(yuyv.At(1, 0).u, 1);  // (0 + 1) / 2 rounded up
    const HostImage y1vy0u = Pack(pic, LMV_FMT_Y1VY0U);
    EXPECT_EQ(y1vy0u.image.plane[0][0], pic.At(1, 0).y);  // byte 0: right pixel's luma
    EXPECT_EQ(y1vy0u.image.plane[0][2], pic.At(0, 0).y);
}

TEST(Images, RgbConversionMatchesTheEnginesArithmetic) {
    const Yuv red = YuvFromRgb(255, 0, 0);
    EXPECT_EQ(red.y, 76);
    EXPECT_EQ(red.u, 85);
    EXPECT_EQ(red.v, 255);
    // A mixed colour exercises all three weights at once: 0.299 * 200 + 0.587 * 100 + 0.114 * 50 =
    // 124.2, giving 124.
    const Yuv c = YuvFromRgb(200, 100, 50);
    EXPECT_EQ(c.y, 124);
    EXPECT_EQ(c.u, 86);
    EXPECT_EQ(c.v, 182);
}

TEST(Fixtures, KeyPointFilesAndThePortraitLoad) {
    const auto portrait = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    // Must be fatal, since the next lines index element 0.
    ASSERT_EQ(portrait.size(), 1u);
    EXPECT_EQ(portrait[0].rect.left, 177);
    EXPECT_EQ(portrait[0].roll, 3);
    const Yuv444 pic = ReadPpm(TestDataPath("portrait.ppm"));
    EXPECT_EQ(pic.width, 512);
    EXPECT_EQ(pic.height, 512);
    // An absent file yields an empty list, so callers have to check the size before indexing.
    EXPECT_TRUE(ReadKeyPointFile(TestDataPath("missing.txt")).empty());
}

TEST(SyntheticFace, PointsLayoutsAndPaint) {
    const SyntheticFace f = LoadSyntheticFace();
    EXPECT_EQ(f.rect.left, 200);
    EXPECT_EQ(f.rect.bottom, 400);
    EXPECT_EQ(f.points[9].x, 320);  // chin on the symmetry axis
    EXPECT_EQ(f.points16[0].x, f.points[39].x);
    EXPECT_EQ(f.points16[14].y, f.points[9].y);
    EXPECT_EQ(f.points16[15].x, 320);
    EXPECT_EQ(f.points4[2].x, f.points[75].x);
    // This point is derived, the midpoint of two others, whereas the one above is taken straight
    // from the full set.
    EXPECT_EQ(f.points4[0].x, (f.points[39].x + f.points[45].x) / 2);

    const FacePalette pal;
    const Yuv444 pic = SyntheticPicture(pal);
    auto is = [&](LmvPoint q, Yuv c) {
        const Yuv a = pic.At(q.x, q.y);
        return a.y == c.y && a.u == c.u && a.v == c.v;
    };
    EXPECT_TRUE(is({10, 10}, pal.background));
    EXPECT_TRUE(is({250, 260}, pal.skin));            // cheek
    EXPECT_TRUE(is({320, 130}, pal.skin));            // forehead
    EXPECT_TRUE(is(f.irisCentre[0], pal.pupil));
    // Four pixels below this point may fall on either side of the iris edge, so both colours are
    // accepted.
    EXPECT_TRUE(is({f.points[41].x, f.points[41].y + 4}, pal.sclera) || is({f.points[41].x, f.points[41].y + 4}, pal.iris));
    EXPECT_TRUE(is({f.points[22].x, f.points[22].y + 3}, pal.brow));
    EXPECT_TRUE(is({320, 341}, pal.lip));
    // Mirror symmetry about x = 320 (pixel x and 639 - x).
    int asymmetric = 0;
    // Compares luma over 320 x 320 = 102400 pixel pairs. Fewer than 200 may differ, which leaves
    // room for rounding along shape edges.
    for (int y = 100; y < 420; ++y)
        for (int x = 0; x < 320; ++x)
            if (pic.At(x, y).y != pic.At(639 - x, y).y) ++asymmetric;
    EXPECT_LT(asymmetric, 200);

    const SyntheticFace turned = RotateFace(f, 90);
    EXPECT_EQ(turned.roll, 90);
    // A quarter turn clockwise puts the chin on the image left of the centre.
    EXPECT_LT(turned.points[9].x, (f.rect.left + f.rect.right) / 2);
    const SyntheticFace small = MoveFace(f, 0.5, 10, 20);
    // Scaling comes before the offset: 200 * 0.5 + 10 = 110. Offsetting first would give 105.
    EXPECT_EQ(small.rect.left, 110);
    EXPECT_EQ(small.points[9].y, 218);
}

// A call that makes `n` allocations and frees them, failing with -1 when one
// is refused; `leakAt` leaves that run's blocks allocated.
int32_t Allocate(MemPool *pool, int n, int64_t leakAt, int64_t k) {
    std::vector<void *> blocks;
    int32_t rc = 0;
    // The loop ends at the first refusal, but blocks already obtained still reach the freeing step
    // below, so a failed run leaves the pool whole.
    for (int i = 0; i < n && rc == 0; ++i) {
        void *p = Mem_Alloc(pool, 16);
        if (p == nullptr) rc = -1;
        else blocks.push_back(p);
    }
    // Callers that pass leakAt -1 with k 0 never match, so they always free.
    if (k != leakAt)
        for (void *p : blocks) Mem_Free(pool, p);
    return rc;
}

TEST(FailureSweep, FailsEveryAllocationOnceThenEnds) {
    TestPool pool(4096);
    std::vector<SweepRun> runs;
    const int64_t last = SweepAllocationFailures(
        {.pool = &pool, .results = {0, -1}}, [&] { return Allocate(pool.get(), 3, -1, 0); },
        [&](const SweepRun &run) { runs.push_back(run); });
    // Three allocations give three failing runs, and a fourth in which nothing is refused ends the
    // sweep. The return value is the number of that last run.
    EXPECT_EQ(last, 4);
    ASSERT_EQ(runs.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(runs[i].Reached()) << i;
        EXPECT_EQ(runs[i].result, -1);
        EXPECT_EQ(runs[i].allocations, i + 1);  // stops at the refused one
    }
    EXPECT_FALSE(runs[3].Reached());
    EXPECT_EQ(runs[3].result, 0);
    EXPECT_EQ(runs[3].allocations, 3);
}

TEST(FailureSweep, BoundsFirstRunAndSuccess) {
    TestPool pool(4096);
    std::vector<int64_t> ks;
    auto record = [&](const SweepRun &run) { ks.push_back(run.k); };
    auto call = [&] { return Allocate(pool.get(), 2, -1, 0); };
    SweepAllocationFailures({.first = 0, .pool = &pool}, call, record);
    EXPECT_EQ(ks, (std::vector<int64_t>{0, 1, 2, 3}));  // run 0 fails nothing and does not end the sweep
    ks.clear();
    // An explicit last keeps the sweep going past run 3, the first to succeed.
    SweepAllocationFailures({.last = 5, .pool = &pool}, call, record);
    EXPECT_EQ(ks, (std::vector<int64_t>{1, 2, 3, 4, 5}));  // exactly 1 .. last
    ks.clear();
    // With stopAtSuccess, last is only an upper bound: run 3 succeeds and runs 4 and 5 are
    // skipped.
    SweepAllocationFailures({.last = 5, .stopAtSuccess = true, .pool = &pool}, call, record);
    EXPECT_EQ(ks, (std::vector<int64_t>{1, 2, 3}));
}

TEST(FailureSweep, ReportsAnUnexpectedResultABrokenPoolAndNoEnd) {
    TestPool pool(4096);
    // The macro demands exactly one failure. Runs 1 and 2 would both return -1, so the sweep has
    // to stop at the first unexpected result.
    EXPECT_NONFATAL_FAILURE(
        SweepAllocationFailures({.pool = &pool, .results = {0}}, [&] { return Allocate(pool.get(), 2, -1, 0); }),
        "unexpected result -1");
    int64_t k = 0;
    EXPECT_NONFATAL_FAILURE(SweepAllocationFailures(
                                {.pool = &pool, .setup = [&] { ++k; }},
                                [&] { return Allocate(pool.get(), 2, 2, k); }),
                            "the pool is not whole");
    EXPECT_EQ(k, 2);  // the sweep stopped at the leaking run
    // A separate pool is needed because the first still holds the leaked block. Ten allocations
    // would take eleven runs to finish, so a limit of 3 is hit first.
    TestPool other(4096);
    EXPECT_NONFATAL_FAILURE(SweepAllocationFailures({.limit = 3}, [&] { return Allocate(other.get(), 10, -1, 0); }),
                            "did not end by allocation 3");
}

}  // namespace
