// Preparation, detection and healing pieces of blemish removal on their own.
#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/image/image.h"
#include "skin_engine/retouch/deblemish/tdb.h"
#include "tests/support/failure_hook.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace ternavo_test;

// 65536 stands for a scale of 1, as the B1 case below shows, where the work plane keeps the
// image's scale. 87381 is then 4/3 and 43690 is 2/3, both rounded down. A side of 150 still gives
// 0 and 151 is the first to give a factor; an empty width gives 0 too.
TEST(DeblemishPrepare, WorkScale) {
    EXPECT_EQ(TDB_WorkFactor(150, 150), 0);
    EXPECT_EQ(TDB_WorkFactor(151, 100), 65536);
    EXPECT_EQ(TDB_WorkFactor(400, 300), 87381);
    EXPECT_EQ(TDB_WorkFactor(200, 400), 43690);
    EXPECT_EQ(TDB_WorkFactor(0, 400), 0);
}

TEST(DeblemishPrepare, ExtendedRect) {
    LmvRect r;
    const LmvRect face{100, 100, 300, 340};
    // The 200 x 240 face grows to 240 x 288: 20 on the left, right and top, 28 at the bottom. The
    // B1 case relies on the same rectangle for its work plane.
    TDB_ExtendedFaceRect(&r, &face, 400, 440, 4);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 368);
    // 240 * 288 = 69120, and 69120 / 1024 = 67.5, cut to 67.
    EXPECT_EQ((r.right - r.left) * (r.bottom - r.top) / 1024, 67);
    const LmvRect edge{10, 5, 390, 430};
    // This face nearly fills the image, so the growth is cut at 0 and at the image size on all
    // four sides.
    TDB_ExtendedFaceRect(&r, &edge, 400, 440, 4);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 440);
}

TEST(DeblemishPrepare, SixteenPoints) {
    std::vector<LmvPoint> p95(95, LmvPoint{0, 0}), out(16);
    p95[67] = {10, 10}, p95[70] = {13, 11}, p95[39] = {1, 2}, p95[9] = {7, 8};
    LmvPointGroup in{p95.data(), 95}, o{out.data(), 16};
    ASSERT_EQ(TDB_ToSixteenPoints(&o, &in), 0);
    // Slot 12 is the midpoint of points 67 and 70, with halves rounded up: (10 + 13 + 1) / 2 = 12
    // and (10 + 11 + 1) / 2 = 11.
    EXPECT_EQ(out[12].x, 12);
    EXPECT_EQ(out[12].y, 11);
    EXPECT_EQ(out[0].x, 1);
    EXPECT_EQ(out[15].y, 8);
    p95[67] = {-4, 0}, p95[70] = {0, 0};
    ASSERT_EQ(TDB_ToSixteenPoints(&o, &in), 0);
    // (-4 + 0 + 1) / 2 is -3 / 2, which C++ division cuts towards zero to -1. A right shift would
    // give -2, so the two are not interchangeable here.
    EXPECT_EQ(out[12].x, -1);
    std::vector<LmvPoint> p16(16);
    // The x of each point is its own index, so the x read from an output slot names the input it
    // was taken from.
    for (int i = 0; i < 16; ++i) p16[i] = {i, 100 + i};
    LmvPointGroup in16{p16.data(), 16};
    ASSERT_EQ(TDB_ToSixteenPoints(&o, &in16), 0);
    // The sixteen-point input is reordered, not copied: slot 1 takes point 3, slot 4 takes point
    // 1, and slot 12 takes point 15, which pushes points 12 to 14 one slot up.
    const int from[16] = {0, 3, 4, 7, 1, 2, 5, 6, 8, 9, 10, 11, 15, 12, 13, 14};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i].x, from[i]);
    LmvPointGroup four{p16.data(), 4};
    // An unsupported point count and a missing group are told apart by their error codes.
    EXPECT_EQ(TDB_ToSixteenPoints(&o, &four), LMV_ERR_KEYPOINT_COUNT);
    EXPECT_EQ(TDB_ToSixteenPoints(&o, nullptr), LMV_ERR_NO_KEYPOINT_RECORD);
}

TEST(DeblemishPrepare, Orientation) {
    // Codes 1 to 4 stand for the second eye lying to the right of, below, above and to the left of
    // the first. When both differences are equal in size, the horizontal one decides: (5, 5) gives
    // 1 and (-5, 5) gives 4.
    struct Case {
        LmvPoint a, b;  // eye centres
        int code;
    } cases[] = {{{0, 0}, {10, 2}, 1}, {{0, 0}, {2, 10}, 2}, {{0, 0}, {2, -10}, 3},
                 {{10, 0}, {0, 2}, 4}, {{0, 0}, {5, 5}, 1},  {{0, 0}, {-5, 5}, 4}};
    for (const Case &c : cases) {
        std::vector<LmvPoint> p(16, LmvPoint{0, 0});
        // Both points of an eye get the same position, so their centre is exactly that position
        // and no rounding enters the test.
        p[0] = p[1] = c.a;
        p[2] = p[3] = c.b;
        EXPECT_EQ(TDB_FaceOrientation(p.data(), 16), c.code) << c.b.x << "," << c.b.y;
    }
    std::vector<LmvPoint> p(16, LmvPoint{0, 0});
    p[2] = p[3] = {0, 50};
    // With 16 points this layout would give 2, since the second eye is straight below. With a
    // count of 15 the points are not used and the answer falls back to 1.
    EXPECT_EQ(TDB_FaceOrientation(p.data(), 15), 1);
}

// A plane of 128 with a seed of v at (5, 5) and a row to its right.
int GrowEnd(int v, int t) {
    // The background of 128 lies below all the end values tested, so the flood can't leak out of
    // the row and cover up the result.
    OwnedPlane p(12, 11, 128);
    p.At(5, 5) = static_cast<uint8_t>(v);
    p.At(6, 5) = static_cast<uint8_t>(t);
    p.At(7, 5) = static_cast<uint8_t>(t - 1);
    TestPool pool(1 << 16);
    int32_t list[64][2];
    EXPECT_EQ(TDB_GrowSpots(pool.get(), p.p.data, p.p.pitch, 12, 11, list, 64, 148, 133, 80, 0), 0);
    EXPECT_EQ(p.At(5, 5), 0);
    EXPECT_TRUE(pool.Whole());
    // Grown samples are set to 0. The result is true when t is still taken and t - 1 no longer is,
    // which makes t the exact lower bound for a seed of v.
    return p.At(6, 5) == 0 && p.At(7, 5) != 0;
}

TEST(DeblemishDetect, GrowThresholds) {
    // The bound moves with the seed: a seed of 200 takes neighbours down to 152, one of 149 down
    // to 133 and one of 255 down to 181.
    EXPECT_TRUE(GrowEnd(200, 152));
    EXPECT_TRUE(GrowEnd(149, 133));
    EXPECT_TRUE(GrowEnd(255, 181));
    // Two equal neighbouring seeds: both flood, the second finds its region taken.
    OwnedPlane p(10, 10, 128);
    p.At(4, 4) = p.At(5, 4) = 220;
    TestPool pool(1 << 16);
    int32_t list[64][2];
    ASSERT_EQ(TDB_GrowSpots(pool.get(), p.p.data, p.p.pitch, 10, 10, list, 64, 148, 133, 80, 0), 0);
    EXPECT_EQ(p.At(4, 4), 0);
    EXPECT_EQ(p.At(5, 4), 0);
    // The neighbour at background level must keep its value, which shows that the double flood did
    // not spread.
    EXPECT_EQ(p.At(3, 4), 128);
}

// Regions painted with `match` on 255, filtered, then read back.
struct Blobs {
    OwnedPlane p{60, 60, 255};
    // Working space for the filters, passed along with its capacity of 1024 coordinate pairs.
    int32_t list[1024][2];
    // Nothing is clipped here, so the rectangle has to lie within the 60 x 60 plane.
    void Rect(int x0, int y0, int w, int h, uint8_t v) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) p.At(x, y) = v;
    }
};

TEST(DeblemishDetect, SpotFilter) {
    // A spot has to pass tests on its sample count, its box and a limit that is halved in a zone
    // of the plane. Without corners the 5 x 5 spot has 21 samples: it passes limits of 40 and 21,
    // so the limit itself is allowed, fails at 20, and fails in the zone, where 40 counts as 20.
    // The 10 x 1 spot has just 10 samples, so its box alone rejects it.
    struct Case {
        const char *name;
        int x, y, w, h;
        bool corners;  // drop the four corners
        int limit;
        bool kept;
    } cases[] = {
        {"21 in 5x5", 4, 4, 5, 5, true, 40, true},
        {"2 samples", 4, 4, 2, 1, false, 40, false},
        {"box of 10", 4, 4, 10, 1, false, 40, false},
        {"over the limit", 4, 4, 5, 5, true, 20, false},
        {"half the limit in the zone", 20, 32, 5, 5, true, 40, false},
        {"the limit outside the zone", 4, 4, 5, 5, true, 21, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Blobs b;
        b.Rect(c.x, c.y, c.w, c.h, 0);
        if (c.corners) {
            b.p.At(c.x, c.y) = b.p.At(c.x + c.w - 1, c.y) = 255;
            b.p.At(c.x, c.y + c.h - 1) = b.p.At(c.x + c.w - 1, c.y + c.h - 1) = 255;
        }
        TDB_FilterSpots(b.p.p.data, b.p.p.pitch, 60, 60, b.list, 1024, 0, 90, c.limit, 50, 1);
        // The sample beside the top left corner is read because the corner itself may have been
        // cleared. A kept spot is repainted from 0 to 90, and a dropped one goes back to the
        // background 255.
        EXPECT_EQ(b.p.At(c.x + 1, c.y), c.kept ? 90 : 255);
    }
}

TEST(DeblemishDetect, OffSkinAndEdgeFilters) {
    // The spot has 8 samples. With 4 of them off the skin, exactly half, it is kept and becomes
    // 100; with 5 it is erased to 255.
    for (int off : {4, 5}) {
        Blobs b;
        OwnedPlane skin(60, 60, 255);
        b.Rect(10, 10, 8, 1, 90);
        for (int x = 10; x < 10 + off; ++x) skin.At(x, 10) = 0;
        TDB_FilterOffSkin(b.p.p.data, b.p.p.pitch, 60, 60, skin.p.data, skin.p.pitch, b.list, 1024, 0, 90, 100, 50);
        EXPECT_EQ(b.p.At(12, 10), off == 4 ? 100 : 255) << off;
    }
    Blobs line;
    // Both blobs exceed the 30 passed to the filter, with 40 and 35 samples, so the count alone
    // can't separate them. The long thin one is kept as an edge and becomes 1, the compact one is
    // erased.
    line.Rect(5, 5, 40, 1, 2);
    line.Rect(5, 30, 7, 5, 2);  // 35 samples in a compact box
    TDB_FilterEdgeBlobs(line.p.p.data, line.p.p.pitch, 60, 60, line.list, 1024, 2, 1, 30, 50, 1);
    EXPECT_EQ(line.p.At(20, 5), 1);
    EXPECT_EQ(line.p.At(7, 32), 255);
}

TEST(DeblemishDetect, B1WorkPlaneHoldsOneBlemish) {
    TestPool pool(16u << 20);
    OwnedPlane y(400, 440, 170), skin(100, 110, 255);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 4) y.At(145 + dx, 215 + dy) = 120;
    OwnedPlane uv(400, 220, 128);
    MrvImage img{400, 440, MRV_FMT_NV12, {y.p.pitch, uv.p.pitch, 0, 0}, {y.p.data, uv.p.data, nullptr, nullptr}, nullptr};
    std::vector<LmvPoint> pts = {{130, 180}, {180, 160}, {225, 180}, {270, 180}, {125, 160}, {175, 180},
                                 {220, 160}, {275, 160}, {170, 290}, {200, 280}, {230, 290}, {200, 300},
                                 {200, 240}, {105, 240}, {295, 240}, {200, 338}};
    // Already in the blemish layout: eyes 0..3 from points 0, 3, 4, 7 and so on.
    const std::vector<LmvPoint> src = {{130, 180}, {125, 160}, {180, 160}, {175, 180}, {225, 180}, {220, 160},
                                       {275, 160}, {270, 180}, {170, 290}, {200, 280}, {230, 290}, {200, 300},
                                       {105, 240}, {295, 240}, {200, 338}, {200, 240}};
    LmvPointGroup in{const_cast<LmvPoint *>(src.data()), 16}, g{pts.data(), 16};
    // The conversion writes all sixteen slots of pts, so PrepareFace sees the reordered src and
    // not the values pts started with. Slot 1, for example, becomes src[3] = (175, 180).
    ASSERT_EQ(TDB_ToSixteenPoints(&g, &in), 0);
    const LmvRect face{100, 100, 300, 340};
    TdbFaceResult r{};
    ASSERT_EQ(TDB_PrepareFace(pool.get(), &img, &skin.p, &face, &g, &r), 0);
    ASSERT_NE(r.candidateMask, nullptr);
    EXPECT_EQ(r.factor, 65536);
    EXPECT_EQ(r.workRect.left, 80);
    EXPECT_EQ(r.workRect.bottom, 368);
    int n = 0;
    for (int yy = 0; yy < 288; ++yy)
        for (int xx = 0; xx < 240; ++xx) {
            // The work plane starts at (80, 80) and has a scale of 1, so the centre (145, 215)
            // lands at (65, 135). The detected mark is the 3 x 3 around it, smaller than the
            // painted disk.
            const bool want = xx >= 64 && xx <= 66 && yy >= 134 && yy <= 136;
            const bool is = r.candidateMask[yy * r.maskPitch + xx] == TDB_BLEMISH;
            n += is;
            EXPECT_EQ(is, want) << xx << "," << yy;
        }
    EXPECT_EQ(n, 9);
    // The mask has to be given back before the pool is checked, or it would count as still in use.
    TDB_FreeFaceResult(pool.get(), &r);
    EXPECT_TRUE(pool.Whole());
}

// Faces the work plane cannot hold are skipped, and a host mask smaller than
// the image divides is read only where it exists.
TEST(DeblemishPrepare, DegenerateFacesAndShortMasks) {
    TestPool pool(16u << 20);
    struct Case {
        int iw, ih, mw, mh;
        LmvRect face;
    } cases[] = {
        {400, 1100, 100, 275, {100, 50, 101, 1050}},  // 1 x 1000
        {400, 1100, 100, 275, {100, 50, 100, 1050}},  // width 0, tall
        {700, 440, 320, 220, {100, 100, 600, 400}},   // mask narrower than the image
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> y(static_cast<size_t>(c.iw) * c.ih, 170), uv(static_cast<size_t>(c.iw) * c.ih / 2, 128);
        // The vector holds exactly mw * mh bytes, so a read past the mask's last row leaves the
        // allocation, where a memory checker can see it.
        std::vector<uint8_t> mask(static_cast<size_t>(c.mw) * c.mh, 255);
        MrvImage img{c.iw, c.ih, MRV_FMT_NV12, {c.iw, c.iw, 0, 0}, {y.data(), uv.data(), nullptr, nullptr}, nullptr};
        MrvPlane skin{mask.data(), c.mw, c.mw, c.mh, {0, 0, c.mw, c.mh}};
        std::vector<LmvPoint> pts(16, LmvPoint{(c.face.left + c.face.right) / 2, (c.face.top + c.face.bottom) / 2});
        LmvPointGroup g{pts.data(), 16};
        TdbFaceResult r{};
        EXPECT_EQ(TDB_PrepareFace(pool.get(), &img, &skin, &c.face, &g, &r), 0);
        // The result starts zeroed and is released after a skipped face too, so the release has to
        // accept a result that holds nothing.
        TDB_FreeFaceResult(pool.get(), &r);
        EXPECT_TRUE(pool.Whole());
    }
}

// Host points far outside the image: clamped near the plane, every product
// and conversion stays in range (UBSan and test-build asserts watch).
TEST(DeblemishPrepare, FarKeyPointsStayInRange) {
    TestPool pool(16u << 20);
    OwnedPlane y(400, 440, 170), uv(400, 220, 128), skin(100, 110, 255);
    MrvImage img{400, 440, MRV_FMT_NV12, {y.p.pitch, uv.p.pitch, 0, 0}, {y.p.data, uv.p.data, nullptr, nullptr}, nullptr};
    const LmvRect face{100, 100, 300, 340};
    for (int32_t far : {INT32_MAX, INT32_MIN, 1 << 28}) {
        std::vector<LmvPoint> pts(16);
        // The remainders mix near and far values: point 0 is far in y, point 1 far in x, point 3
        // far in both. Differences between near and far points are thus covered as well as those
        // between two far ones.
        for (int i = 0; i < 16; ++i) pts[i] = {i % 2 ? far : 200, i % 3 ? 240 : far};
        LmvPointGroup g{pts.data(), 16};
        TdbFaceResult r{};
        const int32_t code = TDB_PrepareFace(pool.get(), &img, &skin.p, &face, &g, &r);
        // Clamped points may still lie where a feature falls outside the plane, so that code is
        // accepted next to success. What the test pins down is the range, not the outcome.
        EXPECT_TRUE(code == 0 || code == TDB_ERR_FEATURE_OUTSIDE) << code;
        for (const LmvPoint &p : pts) {
            // PrepareFace rewrites the caller's points in place. For this face the work plane is
            // 240 wide, so x must end between -960 and 1200, four widths beyond either side.
            EXPECT_GE(p.x, -4 * 240);
            EXPECT_LE(p.x, 5 * 240);
        }
        TDB_FreeFaceResult(pool.get(), &r);
        EXPECT_TRUE(pool.Whole());
    }
}

// B2: K 64 x 64 with a blemish at 28..35, D at 100 with the blob at 30 and
// one pattern per neighbouring patch.
struct B2 {
    // K is the mask, with 255 for untouched samples; y, u and v are the picture. They have to be
    // declared before D, whose initializer takes their pointers and pitches, and D keeps pointing
    // into them for the life of the struct.
    OwnedPlane K{64, 64, 255}, y{64, 64, 100}, u{64, 64, 128}, v{64, 64, 128};
    std::vector<uint16_t> cost = std::vector<uint16_t>(64 * 64, 0);
    MrvImage D{64, 64, MRV_FMT_I444, {y.p.pitch, u.p.pitch, v.p.pitch, 0}, {y.p.data, u.p.data, v.p.data, nullptr}, nullptr};
    TestPool pool{8u << 20};
    B2() {
        for (int yy = 28; yy <= 35; ++yy)
            for (int xx = 28; xx <= 35; ++xx) K.At(xx, yy) = TDB_BLEMISH, y.At(xx, yy) = 30;
        for (int yy = 8; yy < 24; ++yy)
            for (int xx = 24; xx < 40; ++xx) y.At(xx, yy) = xx % 2 ? 110 : 90;  // above
        for (int yy = 24; yy < 40; ++yy)
            for (int xx = 8; xx < 24; ++xx) y.At(xx, yy) = yy % 2 ? 110 : 90;  // left
        for (int yy = 24; yy < 40; ++yy)
            for (int xx = 40; xx < 56; ++xx) y.At(xx, yy) = (xx + yy) % 2 ? 110 : 90;  // right
        // The rectangle is the 16 x 16 box around the 8 x 8 blemish, with a margin of 4 on each
        // side. It has the size of the patterned patches around it.
        K.p.rect[0] = 24, K.p.rect[1] = 24, K.p.rect[2] = 40, K.p.rect[3] = 40;
    }
    // Sets the cost of one whole 16 x 16 patch given its top left corner. All other costs remain
    // 0, the cheapest value.
    void Cost(int x0, int y0, uint16_t c) {
        for (int yy = y0; yy < y0 + 16; ++yy)
            for (int xx = x0; xx < x0 + 16; ++xx) cost[yy * 64 + xx] = c;
    }
    int32_t Heal() { return TDB_HealBlob(pool.get(), &D, &K.p, cost.data(), 64); }
    // After healing, the box in the mask must be back to 255, so that the blemish is not found
    // marked again.
    bool BoxIs255() {
        for (int yy = 24; yy < 40; ++yy)
            for (int xx = 24; xx < 40; ++xx)
                if (K.At(xx, yy) != 255) return false;
        return true;
    }
};

TEST(DeblemishHeal, B2PatchChoice) {
    {
        B2 b;
        ASSERT_EQ(b.Heal(), 0);
        // The tie goes to the patch above: its columns still alternate.
        for (int xx = 29; xx < 35; ++xx) EXPECT_GE(std::abs(b.y.At(xx, 31) - b.y.At(xx + 1, 31)), 6) << xx;
        EXPECT_TRUE(b.BoxIs255());
        EXPECT_TRUE(b.pool.Whole());
    }
    {
        B2 b;
        // Raising the patches above and to the left to 10 leaves the one on the right cheaper, at
        // cost 0.
        b.Cost(24, 8, 10), b.Cost(8, 24, 10);
        ASSERT_EQ(b.Heal(), 0);
        // The checkerboard: neighbours alternate along rows and columns.
        EXPECT_GE(std::abs(b.y.At(31, 31) - b.y.At(32, 31)), 6);
        // Both directions are needed: the pattern above alternates along rows only and the left
        // one along columns only, so the checkerboard alone meets both checks.
        EXPECT_GE(std::abs(b.y.At(31, 31) - b.y.At(31, 32)), 6);
        EXPECT_TRUE(b.pool.Whole());
    }
    {
        B2 b;
        // Everything outside the box is marked, which leaves no clean patch to copy from. The call
        // must still succeed, leave the luma as it was and clear the box in the mask.
        for (int yy = 0; yy < 64; ++yy)
            for (int xx = 0; xx < 64; ++xx)
                if (!(xx >= 24 && xx < 40 && yy >= 24 && yy < 40)) b.K.At(xx, yy) = 0;
        const std::vector<uint8_t> before = b.y.bytes;
        ASSERT_EQ(b.Heal(), 0);
        EXPECT_TRUE(b.y.bytes == before);
        EXPECT_TRUE(b.BoxIs255());
        EXPECT_TRUE(b.pool.Whole());
    }
}

}  // namespace

namespace {

// Each inner pixel holding the value paints its 3 x 3 into a 255 copy.
std::vector<uint8_t> DilateByStamps(const std::vector<uint8_t> &plane, int32_t pitch, int32_t w, int32_t h,
                                    uint8_t value) {
    // The stamps go to a separate plane, so a painted sample never acts as a new source. Samples
    // that no stamp reaches end as 255 whatever they held, and a plane with fewer than 3 rows or
    // columns has no inner pixel and becomes 255 throughout.
    std::vector<uint8_t> tmp(plane.size(), 255), out = plane;
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x)
            if (plane[y * pitch + x] == value)
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) tmp[(y + dy) * pitch + x + dx] = value;
    // Just the w columns are copied back, so the padding keeps the bytes of the input.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out[y * pitch + x] = tmp[y * pitch + x];
    return out;
}

TEST(DeblemishDetect, DilateValueAsStamped) {
    TestPool pool(1 << 20);
    // The sizes include planes without any inner pixel (1 x 1, 2 x 7, 7 x 2) and the smallest that
    // has one, 3 x 3.
    const struct {
        int32_t w, h, pad;
        uint8_t value;
        int32_t share;  // per 8 pixels holding the value
    } cases[] = {{1, 1, 0, 2, 8}, {2, 7, 3, 2, 8}, {3, 3, 1, 0, 4}, {7, 2, 0, 1, 8}, {33, 17, 3, 2, 1},
                 {64, 40, 0, 255, 3}, {101, 5, 7, 0, 8}, {37, 29, 2, 1, 0}};
    uint32_t seed = 99;
    // The comma makes the lambda update the seed first and then return it without its low 8 bits,
    // which repeat after short periods in a generator of this kind.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (const auto &c : cases) {
        const int32_t pitch = c.w + c.pad;
        std::vector<uint8_t> plane(static_cast<size_t>(pitch) * c.h);
        // A share of 8 makes every sample hold the value. With a share of 0 it can still turn up,
        // since the other branch draws from 0 to 3.
        for (auto &v : plane) v = next() % 8 < uint32_t(c.share) ? c.value : static_cast<uint8_t>(next() % 4);
        // The expected plane has to be computed first, because TDB_DilateValue overwrites its
        // input.
        const std::vector<uint8_t> want = DilateByStamps(plane, pitch, c.w, c.h, c.value);
        ASSERT_EQ(TDB_DilateValue(pool.get(), plane.data(), pitch, c.w, c.h, 3, 3, c.value), 0);
        // Whole vectors are compared, so a changed padding byte fails as well.
        EXPECT_EQ(plane, want) << c.w << "x" << c.h << " value " << int(c.value);
    }
    {
        // The first allocation is made to fail, and the error has to reach the caller.
        FailureScope fail(1);
        std::vector<uint8_t> plane(9, 2);
        EXPECT_EQ(TDB_DilateValue(pool.get(), plane.data(), 3, 3, 3, 3, 3, 2), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
