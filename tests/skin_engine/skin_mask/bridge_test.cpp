// The segmentation bridge against the recording double, and the history of
// all-faces tracking in engines that hold a segmentation handle.
#include <gtest/gtest.h>

#include <algorithm>

#include "detect_common.h"
#include "dlx_double.h"
#include "core/convert.h"
#include "tests/support/failure_hook.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

// Runs mask detection with a recording double in place of the segmentation module, then reads what
// the double noted: image, rects, points, rolls, handle, and how many handles were created and
// released. A typical test packs the synthetic face into a host format, hands it to an Engine
// through SetInput, calls Detect and compares the recorded call with the scene it started from.
// The record is shared by all tests, so the fixture resets it before each one and exact counts
// hold. Release has to come before the pool check, because the engine's blocks stay in that pool
// until then.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override { dlx_double::Reset(); }
};

}  // namespace

TEST_F(Bridge, YuyvGoesAtFullSize) {
    Scene s = OneFace(Points::k16);
    HostImage host = Pack(s.pic, LMV_FMT_YUYV, 8);
    Engine e(MRV_CFG_DLX_MASK);
    const std::vector<int32_t> rolls{7};
    ASSERT_EQ(e.SetInput(*host.get(), s.Rects(), s.Groups(), rolls), 0);
    MrvMask out{};
    ASSERT_EQ(e.Detect(&out), 0);
    const auto &st = dlx_double::Get();
    ASSERT_EQ(st.calls.size(), 1u);
    const dlx_double::Call &c = st.calls[0];
    EXPECT_FALSE(c.tracked);
    EXPECT_EQ(st.creates, 1);
    // Without a persistent handle the detection makes its own and gives it back before Detect
    // returns; e.Release() has not run yet here.
    EXPECT_EQ(st.releases, 1);
    EXPECT_EQ(c.image.format, DLX_FMT_YUYV);
    EXPECT_EQ(c.image.width, 640);
    EXPECT_EQ(c.image.height, 480);
    EXPECT_EQ(c.image.plane[0], host.image.plane[0]);
    EXPECT_EQ(c.image.pitch[0], host.image.pitch[0]);
    // YUYV is packed into plane 0, so the unused planes must arrive as null with pitch 0.
    EXPECT_EQ(c.image.plane[1], nullptr);
    EXPECT_EQ(c.image.pitch[3], 0);
    ASSERT_EQ(c.rects.size(), 1u);
    EXPECT_EQ(c.rects[0].left, s.faces[0].face.rect.left);
    EXPECT_EQ(c.rects[0].bottom, s.faces[0].face.rect.bottom);
    ASSERT_FALSE(c.rollsNull);
    EXPECT_EQ(c.rolls[0], 7);
    ASSERT_FALSE(c.pointsNull);
    ASSERT_EQ(c.points[0].size(), 16u);
    EXPECT_EQ(c.points[0][5].x, s.faces[0].face.points16[5].x);
    // The image crosses at 640 x 480 but the mask is a quarter of that each way, and it is the
    // same buffer the caller receives in out, so there is no copy in between.
    EXPECT_EQ(c.mask.width, 160);
    EXPECT_EQ(c.mask.height, 120);
    EXPECT_EQ(c.mask.pitch, 160);
    EXPECT_EQ(c.mask.data, out.data);
    EXPECT_EQ(e->mask.rect[2], 160);
    // The module's mask goes on through the fade, cut-outs and smoothing.
    const LmvRect r = s.faces[0].face.rect;
    // Dividing the edge sums by 8 halves them for the centre and quarters that for the mask scale:
    // a centre at (320, 250) gives column 80, row 62, index 62 * 160 + 80 = 10000.
    EXPECT_EQ(e.Mask()[((r.top + r.bottom) / 8) * 160 + (r.left + r.right) / 8], 200);
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

TEST_F(Bridge, OtherFormatsGoReducedAsBgr) {
    Scene s = OneFace(Points::k95);
    HostImage host = Pack(s.pic, LMV_FMT_NV12);
    Engine e(MRV_CFG_DLX_MASK);
    ASSERT_EQ(e.SetInput(*host.get(), s.Rects(), s.Groups()), 0);
    ASSERT_EQ(e.Detect(), 0);
    ASSERT_EQ(dlx_double::Get().calls.size(), 1u);
    const dlx_double::Call &c = dlx_double::Get().calls[0];
    EXPECT_EQ(c.image.format, DLX_FMT_BGR24);
    EXPECT_EQ(c.image.width, 160);
    EXPECT_EQ(c.image.height, 120);
    EXPECT_TRUE(c.rollsNull);
    const LmvRect r = s.faces[0].face.rect;
    // Rects and points have to shrink with the image or they would miss the face. The division
    // truncates, so 203 becomes 50.
    EXPECT_EQ(c.rects[0].left, r.left / 4);
    EXPECT_EQ(c.rects[0].top, r.top / 4);
    EXPECT_EQ(c.rects[0].right, r.right / 4);
    EXPECT_EQ(c.rects[0].bottom, r.bottom / 4);
    ASSERT_EQ(c.points[0].size(), 95u);
    EXPECT_EQ(c.points[0][40].x, s.faces[0].face.points[40].x / 4);
    EXPECT_EQ(c.points[0][40].y, s.faces[0].face.points[40].y / 4);
    // The BGR bytes are the reduced copy converted.
    TestPool pool(4 << 20);
    MrvImage src = MrvFromHost(host.image), img{};
    MrvImg_ResolveFormat(&img, &src);
    MrvImg_Normalize(&img);
    MrvImage yuv{}, bgr{};
    ASSERT_EQ(MrvImg_Alloc(pool.get(), &yuv, MRV_FMT_YUV24, 160, 120), 0);
    ASSERT_EQ(MrvImg_Alloc(pool.get(), &bgr, MRV_FMT_BGR24, 160, 120), 0);
    MrvImg_Downscale(&img, &yuv, 4, 4);
    ASSERT_EQ(MrvCvt_ConvertImage(&yuv, &bgr), 0);
    std::vector<uint8_t> want;
    // Rows are copied singly because the pitch may exceed the 160 * 3 = 480 bytes of pixels, while
    // the recorded bytes are compared without padding.
    for (int y = 0; y < 120; ++y) want.insert(want.end(), bgr.data + y * bgr.pitch[0], bgr.data + y * bgr.pitch[0] + 480);
    EXPECT_EQ(c.imageBytes, want);
    MrvImg_Free(pool.get(), &yuv);
    MrvImg_Free(pool.get(), &bgr);
    EXPECT_TRUE(pool.Whole());
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

TEST_F(Bridge, NullRollsAndPointsAndModuleCodes) {
    Scene s = OneFace(Points::k16);
    HostImage host = Pack(s.pic, LMV_FMT_I420);
    Engine e(MRV_CFG_DLX_MASK);
    ASSERT_EQ(e.SetInput(*host.get(), s.Rects()), 0);
    // Set before Detect, so the double answers that call with this code and the engine has to hand
    // it on unchanged.
    dlx_double::Get().result = DLX_ERR_GRAPHSIZE;
    MrvMask out{};
    EXPECT_EQ(e.Detect(&out), DLX_ERR_GRAPHSIZE);
    ASSERT_EQ(dlx_double::Get().calls.size(), 1u);
    EXPECT_TRUE(dlx_double::Get().calls[0].rollsNull);
    EXPECT_TRUE(dlx_double::Get().calls[0].pointsNull);
    EXPECT_EQ(e->mask.rect[2], 0);  // rect stays zero
    EXPECT_NE(out.data, nullptr);   // the module's failure keeps the mask
    EXPECT_EQ(dlx_double::Get().releases, 1);
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

TEST_F(Bridge, PersistentHandleAsksForTrackedMasks) {
    Scene s = OneFace(Points::k16);
    HostImage host = Pack(s.pic, LMV_FMT_YUYV);
    Engine e(MRV_CFG_DLX_MASK | MRV_CFG_DLX_ENGINE);
    ASSERT_EQ(e.init(), 0);
    ASSERT_NE(e->dlx, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(e.SetInput(*host.get(), s.Rects(), s.Groups()), 0);
        ASSERT_EQ(e.Detect(), 0);
    }
    ASSERT_EQ(dlx_double::Get().calls.size(), 2u);
    EXPECT_TRUE(dlx_double::Get().calls[1].tracked);
    // The second frame must reuse the handle made by init; a new one per frame would also push
    // creates above 1.
    EXPECT_EQ(dlx_double::Get().calls[1].handle, e->dlx);
    EXPECT_EQ(dlx_double::Get().creates, 1);
    e.Release();
    EXPECT_EQ(dlx_double::Get().releases, 1);
    EXPECT_TRUE(e.pool().Whole());
}

TEST_F(Bridge, EveryAllocationFailure) {
    Scene s = OneFace(Points::k16);
    for (uint32_t format : {LMV_FMT_NV12, LMV_FMT_YUYV}) {
        HostImage host = Pack(s.pic, format);
        std::vector<uint8_t> ref;
        // Run 0 fails nothing and supplies the reference mask; run k fails the k-th allocation.
        // With 5 allocations in a detection, run 6 counts 5, which is below 6, so its failure was
        // never reached and the loop ends.
        for (int k = 0;; ++k) {
            Engine e(MRV_CFG_DLX_MASK);
            // Called before the scope opens, so the allocations of SetInput are neither failed nor
            // counted.
            e.SetInput(*host.get(), s.Rects(), s.Groups());
            int32_t r;
            int64_t used;
            {
                FailureScope fail(k);
                r = e.Detect();
                used = AllocationCount();
            }
            if (k == 0) {
                ASSERT_EQ(r, 0);
                ref = e.Mask();
            } else {
                EXPECT_TRUE(r == 0 || r == LMV_ERR_NO_MEMORY || r == DLX_ERR_NOMEM) << k << " " << r;
                // After a failure the same engine must build the full mask on the next call, with
                // no new SetInput; leftovers of the broken build would show as a different mask.
                EXPECT_EQ(e.Detect(), 0) << k;
                EXPECT_EQ(e.Mask(), ref) << k;
            }
            e.Release();
            EXPECT_TRUE(e.pool().Whole()) << k;
            if (k > 0 && used < k) break;
        }
    }
}

TEST_F(Bridge, FacelessFramePaintsFromTheHistory) {
    // Colour model with a history: the engine holds a segmentation handle.
    Engine e(MRV_CFG_ALL_FACES | MRV_CFG_DLX_ENGINE);
    ASSERT_EQ(e.init(), 0);
    Scene s = OneFace(Points::k16);
    HostImage host = Pack(s.pic, LMV_FMT_YUYV);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(e.SetInput(*host.get(), s.Rects(), s.Groups()), 0);
        ASSERT_EQ(e.Detect(), 0);
    }
    ASSERT_NE(e->trackTable, nullptr);
    // Copied out, since the table belongs to the engine and the next Detect works on the same
    // memory.
    const std::vector<uint32_t> before(e->trackTable, e->trackTable + 1024);
    EXPECT_GT(*std::max_element(before.begin(), before.end()), 0u);
    ASSERT_EQ(e.SetInput(*host.get(), {}), 0);
    ASSERT_EQ(e.Detect(), 0);
    const std::vector<uint32_t> after(e->trackTable, e->trackTable + 1024);
    // A frame without faces has nothing to learn from, so it may read the history but must leave
    // it unchanged.
    EXPECT_EQ(after, before);
    const std::vector<uint8_t> m = e.Mask();
    const LmvRect r = s.faces[0].face.rect;
    // Skin painted from the history alone; the blue background stays 0.
    EXPECT_GE(m[((r.top + r.bottom) / 8) * 160 + (r.left + 30) / 4], 200);
    EXPECT_EQ(m[5 * 160 + 5], 0);
    // Holding a handle is not enough to use the module: without MRV_CFG_DLX_MASK the colour model
    // builds the mask.
    EXPECT_TRUE(dlx_double::Get().calls.empty());
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}
