// Entry checks of both roads, output masks and the one-shot failure sweep.
#include <gtest/gtest.h>

#include <optional>

#include "tests/skin_segmentation/dlx_fixture.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace dlx_test;
using ternavo_test::FacePalette;
using ternavo_test::TestPool;

// One pointer type for both entry functions lets the argument test run the same checks on each.
typedef int32_t (*Road)(DlxHandle *, DlxImage *, DlxFaceList *, DlxMask *);

struct Scene {
    Yuv444 pic;
    OwnedImage img;
    OwnedFaces faces;
    // Scales everything by w / 640. For a width of 320, s is 0.5, so the faces get the factor 0.25
    // and the offsets (20, 40) and (170, 40).
    explicit Scene(bool yuyv = false, int w = 320, int h = 240, int faceCount = 1) : pic(w, h, FacePalette{}.background) {
        auto f = ternavo_test::LoadSyntheticFace();
        const double s = w / 640.0;
        for (int i = 0; i < faceCount; ++i) {
            auto g = ternavo_test::MoveFace(f, s * 0.5, s * (40 + 300 * i), s * 80);
            ternavo_test::PaintFace(pic, g);
            faces.Add(g, 0);
        }
        // The conversion has to come after the painting loop, since the image is a snapshot of
        // pic. The assignment moves the vector, so the plane pointer inside stays valid.
        img = yuyv ? ToYuyv(pic) : ToBgr(pic);
    }
};

TEST(Entry, ArgumentChecksOfBothRoads) {
    for (Road road : {Road(DLX_ComputeMask), Road(DLX_ComputeMaskTracked)}) {
        Scene sc;
        // The fill of 77 is neither 0 nor 255, so a write by one of the refused calls shows up in
        // the byte check further down.
        OwnedMask mask(80, 60, 77);
        DlxHandle *h = nullptr;
        ASSERT_EQ(DLX_Create(nullptr, &h), 0);
        EXPECT_EQ(road(nullptr, sc.img.get(), sc.faces.get(), mask.get()), DLX_ERR_NULLARG);
        EXPECT_EQ(road(h, nullptr, sc.faces.get(), mask.get()), DLX_ERR_NULLARG);
        EXPECT_EQ(road(h, sc.img.get(), nullptr, mask.get()), DLX_ERR_NULLARG);
        EXPECT_EQ(road(h, sc.img.get(), sc.faces.get(), nullptr), DLX_ERR_NULLARG);
        // A shallow copy: changing the fields of noRects leaves the scene intact for the next
        // checks, while its other pointers still lead to the scene's arrays.
        DlxFaceList noRects = *sc.faces.get();
        noRects.rects = nullptr;
        EXPECT_EQ(road(h, sc.img.get(), &noRects, mask.get()), DLX_ERR_NULLARG);
        DlxImage bad = sc.img.image;
        bad.plane[0] = nullptr;
        EXPECT_EQ(road(h, &bad, sc.faces.get(), mask.get()), DLX_ERR_NULLARG);
        bad = sc.img.image;
        bad.format = 17;
        EXPECT_EQ(road(h, &bad, sc.faces.get(), mask.get()), DLX_ERR_FORMAT);
        bad = sc.img.image;
        bad.width = 0;
        EXPECT_EQ(road(h, &bad, sc.faces.get(), mask.get()), DLX_ERR_BADARG);
        bad = sc.img.image;
        // A BGR row of 320 pixels needs 960 bytes, so 959 is one too few.
        bad.pitch[0] = 3 * 320 - 1;
        EXPECT_EQ(road(h, &bad, sc.faces.get(), mask.get()), DLX_ERR_BADARG);
        DlxFaceList none = *sc.faces.get();
        none.count = 0;
        EXPECT_EQ(road(h, sc.img.get(), &none, mask.get()), DLX_ERR_NOFACE);
        none.count = -3;
        EXPECT_EQ(road(h, sc.img.get(), &none, mask.get()), DLX_ERR_NOFACE);
        for (uint8_t b : mask.bytes) ASSERT_EQ(b, 77);  // nothing changed
        // Mask geometry: one common integer factor of at least 1, pitch = width rounded up.
        OwnedMask tall(80, 62);
        EXPECT_EQ(road(h, sc.img.get(), sc.faces.get(), tall.get()), DLX_ERR_MASKSIZE);
        // Here the factors agree, as 320 / 63 and 240 / 47 are both 5. Only the pitch is wrong: 63
        // where rounding up to a multiple of 4 asks for 64.
        OwnedMask odd(63, 47);
        odd.mask.pitch = 63;
        EXPECT_EQ(road(h, sc.img.get(), sc.faces.get(), odd.get()), DLX_ERR_MASKSIZE);
        OwnedMask larger(640, 480);  // 240 / 480 = 320 / 640 = 0
        EXPECT_EQ(road(h, sc.img.get(), sc.faces.get(), larger.get()), DLX_ERR_MASKSIZE);
        DLX_Release(h);
    }
    // A YUYV row of an odd width is 4 * ((w + 1) / 2) bytes.
    Scene sc(true, 321, 240);
    OwnedMask mask(80, 60);
    DlxHandle *h = nullptr;
    ASSERT_EQ(DLX_Create(nullptr, &h), 0);
    sc.img.image.pitch[0] = 4 * 161 - 1;
    EXPECT_EQ(DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), mask.get()), DLX_ERR_BADARG);
    sc.img.image.pitch[0] = 4 * 161;
    EXPECT_EQ(DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), mask.get()), 0);
    DLX_Release(h);
    // Releasing a null handle must be harmless.
    DLX_Release(nullptr);
}

TEST(Entry, MaskGeometryExamples) {
    std::vector<uint8_t> px(640 * 480 * 3);
    DlxImage img{DLX_FMT_BGR24, 640, 480, {px.data()}, {1920}};
    // 640 / 64 and 480 / 48 are both 10. For the second mask 480 / 50 is 9, and for the third both
    // factors are 10 but the pitch of 63 is refused.
    OwnedMask ok(64, 48), tall(64, 50), odd(63, 47);
    odd.mask.pitch = 63;
    EXPECT_EQ(DLX_CheckMaskGeometry(&img, ok.get()), 0);
    EXPECT_EQ(DLX_CheckMaskGeometry(&img, tall.get()), DLX_ERR_MASKSIZE);
    EXPECT_EQ(DLX_CheckMaskGeometry(&img, odd.get()), DLX_ERR_MASKSIZE);
}

TEST(Entry, CopyFaceListKeepsOnlyTheThreeLayouts) {
    LmvRect rects[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    std::vector<LmvPoint> p5(5, LmvPoint{1, 1}), p16(16, LmvPoint{2, 2});
    LmvPointGroup groups[3] = {{p5.data(), 5}, {p16.data(), 16}, {nullptr, 16}};
    // The three groups cover a count that is not a known layout, a good one, and a count without
    // points. The null rolls must come out of the copy as zeros.
    DlxFaceList src{rects, nullptr, groups, 3}, dst;
    TestPool pool(1 << 20);
    ASSERT_EQ(DLX_CopyFaceList(pool.get(), &src, &dst), 0);
    EXPECT_EQ(dst.keyPointSets[0].points, nullptr);
    EXPECT_EQ(dst.keyPointSets[0].count, 0);
    EXPECT_EQ(dst.keyPointSets[1].count, 16);
    // The points are copied too, so the new list does not depend on the caller's arrays.
    EXPECT_NE(dst.keyPointSets[1].points, p16.data());
    EXPECT_EQ(dst.keyPointSets[2].count, 0);
    EXPECT_EQ(dst.rolls[2], 0);
    EXPECT_EQ(dst.rects[2].bottom, 12);
    DLX_FreeFaceList(pool.get(), &dst);
    EXPECT_TRUE(pool.Whole());
    EXPECT_EQ(DLX_CopyFaceList(pool.get(), nullptr, &dst), DLX_ERR_NULLARG);
}

TEST(OneShotRoad, DegenerateFaceBesideAGoodOne) {
    Scene sc(false, 320, 240, 2);
    // Changes the rectangle only after the scene was painted, so both faces are in the picture but
    // the first has no width.
    sc.faces.rects[0].right = sc.faces.rects[0].left;  // width 0
    OwnedMask mask(320, 240);
    TestPool pool(32 << 20);
    DlxHandle *h = nullptr;
    ASSERT_EQ(DLX_Create(pool.get(), &h), 0);
    EXPECT_EQ(DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), mask.get()), DLX_ERR_FACESIZE);
    // The error code reports the bad face, yet the other one is still processed. The mask has the
    // size of the image, so image coordinates index it directly.
    const LmvRect good = sc.faces.rects[1];
    EXPECT_EQ(mask.At((good.left + good.right) / 2, (good.top + good.bottom) / 2), 255);
    // Reversed sides fail the same way.
    std::swap(sc.faces.rects[0].top, sc.faces.rects[0].bottom);
    // Gives the face a width of 40 again, which leaves the swapped top and bottom as the only
    // defect.
    sc.faces.rects[0].right += 40;
    EXPECT_EQ(DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), mask.get()), DLX_ERR_FACESIZE);
    DLX_Release(h);
    EXPECT_TRUE(pool.Whole());
}

TEST(OneShotRoad, MadeOutputBelongsToTheHandle) {
    Scene sc;
    TestPool pool(32 << 20);
    DlxHandle *h = nullptr;
    ASSERT_EQ(DLX_Create(pool.get(), &h), 0);
    // A zeroed record with null data asks the call to make the output buffer itself.
    DlxMask made{};
    ASSERT_EQ(DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), &made), 0);
    ASSERT_NE(made.data, nullptr);
    const int32_t widest = sc.faces.rects[0].right - sc.faces.rects[0].left;
    // The factor is the face width over 70 and never below 1. The float value of 1 / 70 is used on
    // purpose: its rounding can decide whether the truncated width drops by one.
    const double f = std::max(1.0, widest * static_cast<double>(1.0f / 70.0f));
    EXPECT_EQ(made.width, static_cast<int>(320 / f));
    EXPECT_EQ(made.pitch, (made.width + 3) & ~3);
    // A second call makes a second buffer; both live until release.
    DlxMask again{};
    ASSERT_EQ(DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), &again), 0);
    EXPECT_NE(again.data, made.data);
    // The caller's records are never written after the calls.
    made.data = reinterpret_cast<uint8_t *>(0x1);
    DLX_Release(h);
    EXPECT_EQ(made.data, reinterpret_cast<uint8_t *>(0x1));
    // The release frees the buffer but does not clear this record, so again.data must not be read
    // any more.
    EXPECT_NE(again.data, nullptr);
    EXPECT_TRUE(pool.Whole());
}

TEST(OneShotRoad, FailureSweep) {
    Scene sc(false, 160, 120, 2);
    sc.faces.points.assign(2, std::vector<LmvPoint>());
    for (bool made : {false, true}) {
        TestPool pool(32 << 20);
        DlxHandle *h = nullptr;
        std::optional<OwnedMask> mask;
        DlxMask empty{};
        // Puts back the start state of a run. Without the null handle, a run whose DLX_Create
        // fails could pass the handle released by the previous run to DLX_Release a second time.
        auto fresh = [&] {
            h = nullptr;
            mask.emplace(80, 60);
            empty = DlxMask{};
        };
        const int64_t k = ternavo_test::SweepAllocationFailures(
            {.pool = &pool, .results = {0, DLX_ERR_NOMEM}, .setup = fresh},
            [&] {
                int32_t rc = DLX_Create(pool.get(), &h);
                // The outer loop picks the output: a buffer made for the handle, or the caller's
                // 80 x 60 mask. The first case adds the allocation of the output itself to those
                // that can fail.
                if (rc == 0) rc = DLX_ComputeMask(h, sc.img.get(), sc.faces.get(), made ? &empty : mask->get());
                return rc;
            },
            [&](const ternavo_test::SweepRun &) { DLX_Release(h); });
        EXPECT_GT(k, 20);
    }
}

}  // namespace
