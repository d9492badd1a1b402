// The tracked road: history upkeep, blend weights, caller-buffer mode and
// the failure sweep.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "tests/skin_segmentation/dlx_fixture.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace dlx_test;
using ternavo_test::FacePalette;
using ternavo_test::SyntheticFace;
using ternavo_test::TestPool;

// With paint off the face records are still filled in but the picture stays plain background, so a
// test can offer a rectangle with no face under it.
struct Scene {
    Yuv444 pic;
    OwnedImage img;
    OwnedFaces faces;
    std::vector<SyntheticFace> painted;
    Scene(bool yuyv, int faceCount, int w = 320, int h = 240, bool paint = true) : pic(w, h, FacePalette{}.background) {
        auto f = ternavo_test::LoadSyntheticFace();
        const double s = w / 640.0;
        for (int i = 0; i < faceCount; ++i) {
            // At w = 640 twenty faces make rows of five: face 19 lands in column 4, row 3, shifted
            // by (480, 330). At w = 320 all is halved, so two faces get scale 0.225 and shifts
            // (10, 30) and (170, 30).
            const double scale = faceCount > 2 ? 0.12 : 0.45;
            const double dx = faceCount > 2 ? (i % 5) * 120 : 20 + 320 * i, dy = faceCount > 2 ? (i / 5) * 110 : 60;
            auto g = ternavo_test::MoveFace(f, s * scale, s * dx, s * dy);
            if (paint) ternavo_test::PaintFace(pic, g);
            painted.push_back(g);
            faces.Add(g, 0);
        }
        img = yuyv ? ToYuyv(pic) : ToBgr(pic);
    }
};

class Tracked : public ::testing::Test {
protected:
    TestPool pool{64 << 20};
    DlxHandle *h = nullptr;
    void SetUp() override { ASSERT_EQ(DLX_Create(pool.get(), &h), 0); }
    void TearDown() override {
        // The handle goes first because its memory comes from the pool, which can be whole only
        // afterwards.
        DLX_Release(h);
        EXPECT_TRUE(pool.Whole());
    }
    int32_t Run(Scene &sc, OwnedMask &m) {
        // gtest allows one stdout capture at a time, so each call closes its own before returning;
        // the text is kept for the timing check.
        testing::internal::CaptureStdout();
        const int32_t rc = DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), m.get());
        lastStdout = testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string lastStdout;
};

TEST_F(Tracked, FaceCountsAndTimingLine) {
    Scene many(false, 21, 640, 480);
    OwnedMask m(160, 120);
    EXPECT_EQ(Run(many, m), DLX_ERR_FACECOUNT);
    Scene twenty(false, 20, 640, 480);
    EXPECT_EQ(Run(twenty, m), 0);
    for (int s = 0; s < 20; ++s) EXPECT_EQ(h->hasPrior[s], 1) << s;
    Scene one(false, 1);
    OwnedMask small(80, 60);
    EXPECT_EQ(Run(one, small), 0);
    EXPECT_TRUE(std::regex_match(lastStdout, std::regex("^_DealOneFace time : \\d+ \n$"))) << lastStdout;
    // Dividing by 8 halves the sum of the edges to the centre and then takes a quarter for the
    // mask's scale.
    const LmvRect r = one.faces.rects[0];
    EXPECT_EQ(small.At((r.left + r.right) / 8, (r.top + r.bottom) / 8), 255);
}

TEST_F(Tracked, HistoryGrowsAndImplausibleMaskClearsTheSlot) {
    Scene sc(false, 1);
    OwnedMask m(80, 60);
    for (int call = 1; call <= 7; ++call) {
        ASSERT_EQ(Run(sc, m), 0);
        // The mask ring lags the rectangles by one call: after call 1 it holds 0 against 1, after
        // call 5 it holds 4 against 5, and from call 6 both stay at 5.
        EXPECT_EQ(h->maskRingCount, std::min(call - 1, 5));
        EXPECT_EQ(h->rectHistoryCount, std::min(call, 5));
        EXPECT_EQ(h->histCount[0], std::min(call, 5));
        EXPECT_EQ(h->hasPrior[0], 1);
    }
    // The face is gone from the picture: no skin, an implausible mask.
    Scene empty(false, 1, 320, 240, false);
    // Size, format and rectangle match the earlier calls, so the slot is cleared by the missing
    // skin and not by a restart of the whole history.
    ASSERT_EQ(Run(empty, m), 0);
    EXPECT_EQ(h->hasPrior[0], 0);
    EXPECT_EQ(h->histCount[0], 0);
    EXPECT_EQ(h->fgSum[0], nullptr);
}

TEST(TrackedBlend, WeightsAndSums) {
    DlxHandle *h = nullptr;
    ASSERT_EQ(DLX_Create(nullptr, &h), 0);
    OwnedMask ring(200, 200, 255);
    // Entries whose face-0 rectangle centre is 5, 8 and 11 away: 2, 1, 0.
    for (int off : {5, 8, 11}) {
        ASSERT_EQ(DLX_PushMaskHistory(nullptr, ring.get(), h), 0);
        // The rectangle keeps its size of 100 and only slides sideways, so its centre moves from x
        // = 100 to 100 + off.
        const LmvRect r{50 + off, 50, 150 + off, 150};
        DLX_PushRectHistory(h, &r, 0, 1.0f, 1);
    }
    const LmvRect face{50, 50, 150, 150};
    uint32_t w[6];
    DLX_HistoryWeights(h, &face, 200, w);
    EXPECT_EQ(w[0], 2u);
    EXPECT_EQ(w[1], 1u);
    EXPECT_EQ(w[2], 0u);
    // After the three ring entries comes the weight of the current output, which is why w has room
    // for five entries plus one.
    EXPECT_EQ(w[3], 2u);
    DLX_Release(h);

    // Two calls of a still face: 255 before, 0 now: (510 * 16384) >> 16 = 127.
    ASSERT_EQ(DLX_Create(nullptr, &h), 0);
    ASSERT_EQ(DLX_PushMaskHistory(nullptr, ring.get(), h), 0);
    DLX_PushRectHistory(h, &face, 0, 1.0f, 1);
    OwnedMask now(200, 200, 0);
    // The one ring entry and the output weigh 2 each: 255 * 2 + 0 * 2 = 510, and the divisor 4
    // becomes the factor 65536 / 4 = 16384.
    ASSERT_EQ(DLX_BlendMaskHistory(h, now.get(), &face), 0);
    EXPECT_EQ(now.At(100, 100), 127);
    EXPECT_EQ(now.At(0, 0), 127);  // the region is the rectangle grown by its size, clipped
    DLX_Release(h);
    // Sixth call: five ring entries and the output, all 255: sum 12, q 5461.
    ASSERT_EQ(DLX_Create(nullptr, &h), 0);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(DLX_PushMaskHistory(nullptr, ring.get(), h), 0);
        DLX_PushRectHistory(h, &face, 0, 1.0f, 1);
    }
    EXPECT_EQ(h->maskRingCount, 5);
    OwnedMask full(200, 200, 255);
    // The factor 65536 / 12 is cut to 5461, so 255 * 12 = 3060 gives (3060 * 5461) >> 16 = 254. A
    // steady white mask therefore loses one level here.
    ASSERT_EQ(DLX_BlendMaskHistory(h, full.get(), &face), 0);
    EXPECT_EQ(full.At(100, 100), 254);
    DLX_Release(h);
}

TEST(TrackedBlend, AccumulateClampsSmallerSources) {
    // A ring entry of 50 x 50 under a 200 x 200 output: same ratio, every read inside.
    std::vector<uint32_t> acc(200 * 200, 0);
    OwnedMask src(50, 50, 10);
    const LmvRect region{0, 0, 200, 200};
    DLX_AccumulateMask(acc.data(), 200, 200, src.get(), &region, 2);
    // Output pixel 199 lies at 49.75 in the source, in its last row and column, so a read past the
    // edge would show at this corner.
    EXPECT_EQ(acc[199 * 200 + 199], 20u);
    OwnedMask skew(50, 40, 10);  // ratios differ: nothing added
    std::fill(acc.begin(), acc.end(), 0);
    DLX_AccumulateMask(acc.data(), 200, 200, skew.get(), &region, 2);
    EXPECT_EQ(acc[0], 0u);
}

TEST(TrackedPlausibility, Rules) {
    DlxBuffer *m = DLX_BufferCreate(nullptr, 100, 100, 8, 1);
    const DlxFaceRecord face{{20, 20, 80, 80}, 0, 0, nullptr};
    EXPECT_EQ(DLX_IsMaskPlausible(m, &face), 0);  // empty
    // This fills 59 x 59 = 3481 of 10000 pixels, all inside the face rectangle and far below the
    // upper limit.
    for (int y = 21; y < 80; ++y)
        for (int x = 21; x < 80; ++x) m->rows[y][x] = 255;
    EXPECT_EQ(DLX_IsMaskPlausible(m, &face), 1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) m->rows[y][x] = 255;
    EXPECT_EQ(DLX_IsMaskPlausible(m, &face), 0);  // above 95 % of the work image
    EXPECT_EQ(DLX_IsMaskPlausible(nullptr, &face), 1);
    DLX_BufferFree(nullptr, &m);
}

TEST_F(Tracked, EveryFaceIsTriedAndAFailedSlotIsCleared) {
    Scene sc(false, 2);
    OwnedMask m(80, 60);
    ASSERT_EQ(Run(sc, m), 0);
    EXPECT_EQ(h->hasPrior[0], 1);
    // A rectangle of zero width makes face 0 fail while face 1 stays valid, so the call returns an
    // error and still has a mask to deliver.
    sc.faces.rects[0].right = sc.faces.rects[0].left;
    EXPECT_EQ(Run(sc, m), DLX_ERR_FACESIZE);
    EXPECT_EQ(h->hasPrior[0], 0);
    EXPECT_EQ(h->histCount[0], 0);
    EXPECT_EQ(h->hasPrior[1], 1);
    EXPECT_EQ(h->rectHistoryCount, 2);  // the failed face 0 still pushed its rectangle
    EXPECT_EQ(h->maskRingCount, 1);
    const LmvRect r = sc.faces.rects[1];
    EXPECT_EQ(m.At((r.left + r.right) / 8, (r.top + r.bottom) / 8), 255);
}

TEST_F(Tracked, CallerBufferModeIsFixedByTheFirstGoodCall) {
    Scene sc(false, 1);
    OwnedMask wrong(80, 62), right(80, 60);
    EXPECT_EQ(Run(sc, wrong), DLX_ERR_MASKSIZE);
    EXPECT_EQ(h->modeFixed, 0);
    ASSERT_EQ(Run(sc, right), 0);
    EXPECT_EQ(h->callerBuffer, 1);
    // Only the record is copied and its data cleared; once the handle is in caller-buffer mode it
    // refuses such a record instead of allocating.
    DlxMask none = right.mask;
    none.data = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), &none), DLX_ERR_NULLARG);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Run(sc, wrong), DLX_ERR_MASKSIZE);
    ASSERT_EQ(Run(sc, right), 0);
}

TEST_F(Tracked, AllocateModeIgnoresTheRecordsData) {
    Scene sc(false, 1);
    DlxMask m{};
    testing::internal::CaptureStdout();
    ASSERT_EQ(DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), &m), 0);
    ASSERT_NE(m.data, nullptr);
    EXPECT_EQ(h->callerBuffer, 0);
    // The record still points at the handle's last buffer: it is not reused.
    ASSERT_EQ(DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), &m), 0);
    EXPECT_EQ(h->maskRingCount, 1);
    // The record shares the handle's buffer. The test never frees m.data, and TearDown still
    // expects a whole pool once the handle is released.
    EXPECT_EQ(h->prevOutput->data, m.data);
    testing::internal::GetCapturedStdout();
}

TEST_F(Tracked, FormatOrSizeChangeStartsAfresh) {
    Scene bgr(false, 1), yuyv(true, 1);
    OwnedMask m(80, 60);
    ASSERT_EQ(Run(bgr, m), 0);
    // A second call is needed because the ring is still empty after the first, and a restart could
    // not be told from that.
    ASSERT_EQ(Run(bgr, m), 0);
    EXPECT_EQ(h->maskRingCount, 1);
    ASSERT_EQ(Run(yuyv, m), 0);  // 4096-bin history must not meet 32768-bin sums
    EXPECT_EQ(h->maskRingCount, 0);
    EXPECT_EQ(h->rectHistoryCount, 1);
    EXPECT_EQ(h->histCount[0], 1);
    ASSERT_EQ(Run(yuyv, m), 0);
    EXPECT_EQ(h->maskRingCount, 1);
    OwnedMask half(40, 30);
    ASSERT_EQ(Run(yuyv, half), 0);  // mask size change
    EXPECT_EQ(h->maskRingCount, 0);
}

TEST_F(Tracked, VanishedFacesLoseTheirSlots) {
    Scene two(false, 2), one(false, 1);
    OwnedMask m(80, 60);
    ASSERT_EQ(Run(two, m), 0);
    EXPECT_EQ(h->hasPrior[1], 1);
    ASSERT_EQ(Run(one, m), 0);
    // Picture and mask sizes are unchanged, so slot 1 is dropped because the face count fell from
    // 2 to 1.
    EXPECT_EQ(h->hasPrior[1], 0);
    EXPECT_EQ(h->histCount[1], 0);
    EXPECT_EQ(h->fgSum[1], nullptr);
}

TEST(TrackedSweep, EveryAllocationFailsOnce) {
    Scene sc(false, 2);
    TestPool pool(64 << 20);
    DlxHandle *h = nullptr;
    std::optional<OwnedMask> m;
    const int64_t k = ternavo_test::SweepAllocationFailures(
        {.pool = &pool,
         .results = {0, DLX_ERR_NOMEM},
         .setup =
             [&] {
                 h = nullptr;
                 m.emplace(80, 60);
                 ASSERT_EQ(DLX_Create(pool.get(), &h), 0);
                 testing::internal::CaptureStdout();
                 // One good call before the hook is armed gives the swept call a prior and history
                 // to work with, so failures also hit the code that updates them.
                 ASSERT_EQ(DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), m->get()), 0);
             }},
        [&] { return DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), m->get()); },
        [&](const ternavo_test::SweepRun &) {
            // After a good call, ring entry i and rectangle entry i are the
            // same earlier call: the rectangles lead by the current one.
            ASSERT_EQ(DLX_ComputeMaskTracked(h, sc.img.get(), sc.faces.get(), m->get()), 0);
            // Closes the capture opened in setup, which also covers the failing call and the good
            // one after it.
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(h->rectHistoryCount - h->maskRingCount, 1);
            DLX_Release(h);
        });
    // Guards against an empty sweep: k ends at the first allocation number the call does not
    // reach.
    EXPECT_GT(k, 30);
}

}  // namespace
