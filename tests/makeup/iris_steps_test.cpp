// The steps of iris detection on small hand-made inputs.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/image_records.h"
#include "makeup/iris/iris_core.h"
#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_plane.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::TestPool;

namespace {

TEST(IrisSearch, ExactRootOver64Bits) {
    // The square of the largest 32-bit value still fits in 64 bits, so its root is exact and big -
    // 1 must give one less.
    const uint64_t big = 0xFFFFFFFFull * 0xFFFFFFFFull;
    // The root is rounded down. The large rows catch a root taken in double: big - 1 would come
    // out as 0xFFFFFFFF, one too many, and ~0ull would first round to 2^64 and give 2^32.
    const std::pair<uint64_t, int64_t> cases[] = {{0, 0},           {1, 1},           {3, 1},
                                                  {4, 2},           {(1ull << 52) + 1, 1ll << 26},
                                                  {big, 0xFFFFFFFFll}, {big - 1, 0xFFFFFFFEll}, {~0ull, 0xFFFFFFFFll}};
    for (auto [n, root] : cases) EXPECT_EQ(PmrIris_ISqrt64(n), root) << n;
}

TEST(IrisSearch, EyeBoxesAroundTwoCentres) {
    const LmvPoint a{300, 200}, b{500, 200};
    LmvRect ba, bb;
    PmrIris_EyeBoxes(&a, &b, &ba, &bb);
    EXPECT_EQ(PmrIris_EyeBoxWidth(&a, &b), 62);
    // The boxes are not centred on the eyes. With a width of 62, the first reaches 31 to the left
    // of x = 300 but 37 to the right, towards the other eye; the second mirrors this. Both reach
    // 25 above and below.
    EXPECT_EQ((std::array<int32_t, 4>{ba.left, ba.top, ba.right, ba.bottom}), (std::array<int32_t, 4>{269, 175, 337, 225}));
    EXPECT_EQ((std::array<int32_t, 4>{bb.left, bb.top, bb.right, bb.bottom}), (std::array<int32_t, 4>{463, 175, 531, 225}));
}

TEST(IrisSearch, EyeLineAngle) {
    struct Case {
        LmvPoint a, b;
        float want;
    };
    // Image y grows downwards, so a line straight down gives pi / 2 and a line straight up 3 pi /
    // 2. Two equal points have no direction, yet still return the fixed value 3 pi / 2.
    const Case cases[] = {
        {{0, 0}, {10, 0}, 0.0f},          {{0, 0}, {0, 10}, 3.1415927f / 2},   {{0, 10}, {0, 0}, 3.0f * 3.1415927f / 2},
        {{10, 0}, {0, 0}, 3.1415927f},    {{0, 10}, {10, 0}, 0.0f},            {{0, 0}, {0, 0}, 3.0f * 3.1415927f / 2},
    };
    for (const Case &c : cases) {
        const float got = PmrIris_EyeLineAngle(&c.a, &c.b);
        EXPECT_GE(got, 0.0f);
        // The range is half open: a full turn has to come back as 0, and negative angles are
        // lifted by 2 pi.
        EXPECT_LT(got, 6.2831855f);
        // This picks out the fifth row, whose want of 0 is never compared. Its angle is -pi / 4
        // brought into range, 7 pi / 4, and is checked with a tolerance of 0.01.
        if (c.a.x == 0 && c.a.y == 10 && c.b.x == 10)
            EXPECT_NEAR(got, 7.0f * 3.1415927f / 4, 0.01f);  // up and right: just below 2 pi
        else
            EXPECT_FLOAT_EQ(got, c.want);
    }
}

TEST(IrisSearch, ScaleKeepsTheBoxUnder8192Pixels) {
    for (int apart : {200, 300, 400, 1000, 5000}) {
        const LmvPoint a{0, 0}, b{apart, apart / 7};
        // The scale is 16.16 fixed point, with 65536 as full size. Level centres 200 apart give a
        // box of 68 by 50, or 3400 pixels, which already fits and needs no shrinking.
        const int32_t s = PmrIris_ScaleForBoxArea(&a, &b);
        LmvRect ba, bb;
        PmrIris_EyeBoxes(&a, &b, &ba, &bb);
        const int64_t w = ba.right - ba.left, h = ba.bottom - ba.top;
        EXPECT_LE(PmrIris_ScaledArea(w, h, s), 8192) << apart;
        if (s < 65536) {
            // One step more must break the limit, which proves that s is the largest scale that
            // fits and not merely a small enough one.
            EXPECT_GT(PmrIris_ScaledArea(w, h, s + 1), 8192) << apart;
        } else {
            EXPECT_LE(w * h, 8192) << apart;
        }
    }
}

TEST(IrisSearch, PercentileWalk) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> counts;  // value, count of 100
        // hiFlat is expected when the flag is true, hiLiteral when it is false. They differ where
        // one value carries the walk past both limits: the literal form then leaves hi at 255.
        int lo, hiFlat, hiLiteral;
    };
    // Each result is one below the value where the running count passes its limit, but not below
    // 0. In 36/64 the low limit is passed at 50 and the high one at 200, giving 49 and 199. In
    // 5/90/5 the first 5 counts are too few for either limit, and value 100 passes both.
    const Case cases[] = {
        {"all 0", {{0, 100}}, 0, 0, 255},
        {"all 100", {{100, 100}}, 99, 99, 255},
        {"all 255", {{255, 100}}, 254, 254, 255},
        {"36/64", {{50, 36}, {200, 64}}, 49, 199, 199},
        {"5/90/5", {{10, 5}, {100, 90}, {200, 5}}, 99, 99, 255},
    };
    for (const Case &c : cases) {
        int32_t hist[256] = {};
        for (auto [v, n] : c.counts) hist[v] = n;
        int32_t lo, hi;
        PmrIris_Percentiles(hist, 100, true, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.name;
        EXPECT_EQ(hi, c.hiFlat) << c.name;
        PmrIris_Percentiles(hist, 100, false, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.name;
        EXPECT_EQ(hi, c.hiLiteral) << c.name;
    }
}

TEST(IrisSearch, VoteLinesRoundAndSaturate) {
    std::vector<uint8_t> plane(8 * 8, 0);
    PmrIris_AddVoteLine(plane.data(), 8, {0, 0}, {3, 7}, 200);
    // The same line drawn backwards has to hit the same pixels. There 200 + 100 stops at 255
    // instead of wrapping to 44; a pixel reached by one line alone would show 200 or 100.
    PmrIris_AddVoteLine(plane.data(), 8, {3, 7}, {0, 0}, 100);
    // Steps by row: x = (3 * 1024 / 7 * i + 512) >> 10.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plane[static_cast<size_t>(i * 8 + ((438 * i + 512) >> 10))], 255) << i;
    std::vector<uint8_t> one(4, 0);
    // A line of one point has no length to divide by and must add its vote exactly once. A weight
    // of 0 then leaves the 7 alone.
    PmrIris_AddVoteLine(one.data(), 2, {1, 1}, {1, 1}, 7);
    PmrIris_AddVoteLine(one.data(), 2, {1, 1}, {1, 1}, 0);
    EXPECT_EQ(one[3], 7);
}

TEST(IrisSearch, WeakVotesFindNoCircle) {
    TestPool pool(1 << 20);
    PmrEyePatch patches[2] = {};
    std::vector<uint32_t> px[2];
    for (int i = 0; i < 2; ++i) {
        patches[i] = PmrEyePatch{i * 200, 0, i * 200 + 64, 48, nullptr, nullptr};
        // Flat gray has no edges, so nothing votes for a circle. The patches keep raw pointers
        // into these vectors, which must therefore stay unchanged until the last call.
        px[i].assign(64 * 48, 0x808080);
        patches[i].pixels = px[i].data();
    }
    PmrIrisCircle c[2];
    EXPECT_EQ(PmrIris_LocateCircles(pool.get(), patches, c), PMR_ERR_IRIS_OUTSIDE_EYE);
    // Patch centres under 8 apart leave no radius range.
    patches[1].left = 4;
    patches[1].right = 68;
    EXPECT_EQ(PmrIris_LocateCircles(pool.get(), patches, c), PMR_ERR_IRIS_OUTSIDE_EYE);
    // Left and right are both 4 now. A box without width has its own error code, distinct from a
    // failed search.
    patches[1].right = 4;
    EXPECT_EQ(PmrIris_LocateCircles(pool.get(), patches, c), PMR_ERR_BAD_EYE_BOX);
    // All three calls failed, so this checks that the error paths hand back whatever they took
    // from the pool.
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisSearch, MeanLuminance) {
    const ternavo_test::Yuv444 pic(80, 60, ternavo_test::Yuv{90, 128, 128});
    std::vector<uint8_t> plane(PmrIris_Pitch(21) * 21, 0);
    for (int y = 8; y < 13; ++y)
        for (int x = 8; x < 13; ++x) plane[static_cast<size_t>(y * PmrIris_Pitch(21) + x)] = 255;
    // Both masks share one plane. With the identity transform its 5 x 5 block of full weight
    // covers image x 18 to 22 for the first eye and 48 to 52 for the second, with y 18 to 22 for
    // both.
    PmrIrisMask masks[2] = {{0, plane.data(), 10, 10, 31, 31}, {0, plane.data(), 40, 10, 61, 31}};
    const PmrEyeTransform t{0, 65536, 65536, 65536};
    for (uint32_t f : {LMV_FMT_YUYV, LMV_FMT_I420, LMV_FMT_NV16, LMV_FMT_I444}) {
        const ternavo_test::HostImage host = ternavo_test::Pack(pic, f);
        PmrImage img;
        _ConvertImageForPmr(&img, host.get());
        // For I444 the result is 200 although the picture's luma is 90, so in that format it does
        // not come from the pixels.
        EXPECT_EQ(PmrIris_MeanLuminance(&img, masks, &t), f == LMV_FMT_I444 ? 200 : 90) << f;
        PmrIrisMask empty[2] = {{0, nullptr, 10, 10, 10, 10}, {0, nullptr, 40, 10, 40, 10}};
        if (f != LMV_FMT_I444) {
            // Empty masks have a null plane and no weight. The function must neither read the
            // plane nor divide by the zero sum, and falls back to 100.
            EXPECT_EQ(PmrIris_MeanLuminance(&img, empty, &t), 100);
        }
    }
}

TEST(IrisSegment, PixelMeasure) {
    int32_t a, b;
    // Gray has equal channels and therefore no hue. The given luminance passes straight to a, and
    // b is 0.
    PmrIris_PixelMeasure(0x606060, 96, 0, &a, &b);
    EXPECT_EQ(a, 96);
    EXPECT_EQ(b, 0);
    // Red is in the high byte: R 192, G 64, B 32. The third argument, 40, is not added for this
    // hue, so a stays 90 instead of becoming 130.
    PmrIris_PixelMeasure(0xC04020, 90, 40, &a, &b);  // orange: hue below 50
    EXPECT_EQ(a, 90);
    EXPECT_EQ(b, 0);
    // Blue-green (R 40, G 100, B 140): hue 42 * (40 - 100) / 100 + 170 = 145.
    // s = 180, saturation (25500 + 90) / 180 = 142; m = 140 + 30;
    // b = (170 * 4 / 4 * 142) >> 8 = 94; a = 80 + 30.
    PmrIris_PixelMeasure(0x28648C, 80, 30, &a, &b);
    EXPECT_EQ(b, 94);
    EXPECT_EQ(a, 110);
}

TEST(IrisSegment, StretchConstants) {
    // A and B hold every value once in a 256 x 1 region.
    std::vector<uint8_t> A(256), B(256);
    // Index equals value here, so after the call A[v] and B[v] read directly as the output for
    // input v.
    for (int v = 0; v < 256; ++v) A[static_cast<size_t>(v)] = B[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    int32_t histA[256] = {}, histB[256] = {};
    histA[100] = 50;
    histA[200] = 50;  // loA 99, hiA 199
    histB[10] = 50;
    histB[210] = 50;  // loB 9, hiB 209
    const LmvRect region{0, 0, 256, 1};
    PmrIris_StretchPlanes(A.data(), B.data(), 256, &region, histA, histB, 100);
    // A falls from 255 at loA. Its span is 199 - 99 = 100, so the ramp ends at 99 + 36 = 135, and
    // the checks at 134 and 136 sit on either side.
    EXPECT_EQ(A[99], 255);
    EXPECT_GT(A[134], 0);
    EXPECT_EQ(A[136], 0);  // 0 from 36 % of the span on
    // B rises instead: its span is 209 - 9 = 200, and 9 + 160 = 169 is the first value to reach
    // 255.
    EXPECT_EQ(B[169], 255);  // 80 % of the span
    EXPECT_LT(B[168], 255);
    // Value 0 lies below loA and still comes out as 0, not as the 255 that A gives at its low end.
    EXPECT_EQ(A[0], 0);
    EXPECT_EQ(B[0], 0);
    // No spread in A even after the adjustments: both planes stay.
    // loA 10 -> 35, hiA 11 -> 35.
    std::vector<uint8_t> A2 = {11, 12}, B2 = {7, 9};
    int32_t hA[256] = {}, hB[256] = {};
    hA[11] = 1;
    hA[12] = 1;
    hB[7] = 1;
    hB[9] = 1;
    const LmvRect two{0, 0, 2, 1};
    PmrIris_StretchPlanes(A2.data(), B2.data(), 4, &two, hA, hB, 2);
    EXPECT_EQ(A2, (std::vector<uint8_t>{11, 12}));
    // B holds two different values but is left alone too, so the spread of A has to be known
    // before either plane is written.
    EXPECT_EQ(B2, (std::vector<uint8_t>{7, 9}));
}

TEST(IrisSegment, FitCircleAndPads) {
    std::vector<uint8_t> plane(PmrIris_Pitch(15) * 15, 0);
    // With no mass there is no centroid to divide out; the result is the middle of the 15 x 15
    // plane with the radius passed in.
    const PmrIrisCircle same = PmrIris_FitCircle(plane.data(), PmrIris_Pitch(15), 15, 15, 0);
    EXPECT_EQ((std::array<int32_t, 3>{same.x, same.y, same.r}), (std::array<int32_t, 3>{7, 7, 0}));
    // Mass right of centre pulls the circle there; the radius never shrinks.
    for (int y = 4; y < 11; ++y)
        for (int x = 8; x < 15; ++x) plane[static_cast<size_t>(y * PmrIris_Pitch(15) + x)] = 255;
    const PmrIrisCircle fit = PmrIris_FitCircle(plane.data(), PmrIris_Pitch(15), 15, 15, 3);
    EXPECT_GT(fit.x, 7);
    EXPECT_GE(fit.r, 3);
    const PmrIrisCircle a[2] = {{0, 0, 10}, {0, 0, 12}}, b[2] = {{0, 0, 40}, {0, 0, 40}}, c[2] = {{0, 0, 200}, {0, 0, 200}};
    EXPECT_EQ(PmrIris_MaskPad(a), 1);
    EXPECT_EQ(PmrIris_MaskPad(b), 3);
    // The pad is not proportional to the radius: five times the radius of the case before gives 8,
    // not 15.
    EXPECT_EQ(PmrIris_MaskPad(c), 8);
}

// A patch of gray pixels over a YUV image of the same gray.
struct GrayPatch {
    ternavo_test::HostImage host;
    PmrImage img{};
    std::vector<uint32_t> px;
    std::vector<uint8_t> area;
    PmrEyePatch patch{};
    GrayPatch(int w, int h, uint8_t eyeArea) {
        host = ternavo_test::Pack(ternavo_test::Yuv444(100, 100, ternavo_test::Yuv{60, 128, 128}), LMV_FMT_I444);
        _ConvertImageForPmr(&img, host.get());
        PmrImg_ResolveFormat(&img, &img);
        // 0x3C is 60, the luma of the image, so patch and image agree. Pixels are packed w to a
        // row, while the area plane below uses the mask pitch.
        px.assign(static_cast<size_t>(w * h), 0x3C3C3C);
        area.assign(static_cast<size_t>(PmrIris_Pitch(w) * h), eyeArea);
        // The patch takes raw pointers into px and area, so this comes after both are filled; a
        // later resize of either could leave it dangling.
        patch = PmrEyePatch{10, 10, 10 + w, 10 + h, px.data(), area.data()};
    }
};

TEST(IrisSegment, SquareOverThePatchEdge) {
    TestPool pool(1 << 20);
    const PmrEyeTransform t{0, 65536, 65536, 65536};
    GrayPatch g(30, 20, 255);
    // Circle at the patch's top-left corner: only the overlap is measured.
    const PmrIrisCircle c{12, 12, 6};
    PmrIrisMask m{};
    ASSERT_EQ(PmrIris_SegmentEye(pool.get(), &g.img, &g.patch, &c, &m, &t), 0);
    // The square runs from 12 - 6 = 6 to 12 + 6 + 1 = 19 and is not clipped to the patch, which
    // starts at 10. The first four rows and columns of the mask thus lie outside it and must be 0.
    EXPECT_EQ((std::array<int32_t, 4>{m.left, m.top, m.right, m.bottom}), (std::array<int32_t, 4>{6, 6, 19, 19}));
    const int32_t pitch = PmrIris_Pitch(13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            if (x < 4 || y < 4) {
                EXPECT_EQ(m.data[y * pitch + x], 0) << x << " " << y;
            }
    // On success the plane comes from the pool and belongs to the caller, who must free it before
    // the mask is reused.
    Mem_Free(pool.get(), m.data);
    // A square that misses the patch.
    const PmrIrisCircle off{0, 0, 3};
    EXPECT_EQ(PmrIris_SegmentEye(pool.get(), &g.img, &g.patch, &off, &m, &t), PMR_ERR_IRIS_OUTSIDE_EYE);
    // On failure no plane is handed over, so there is nothing to free, but the square's bounds are
    // still filled in.
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.left, -3);
    // Eye area at 20 everywhere: nothing counted, darkness plane of zeros.
    GrayPatch dim(30, 20, 20);
    // Having no pixel to count is not an error: the call succeeds and returns a plane that still
    // has to be freed.
    ASSERT_EQ(PmrIris_SegmentEye(pool.get(), &dim.img, &dim.patch, &c, &m, &t), 0);
    EXPECT_EQ(m.colourIris, 0);
    for (int i = 0; i < pitch * 13; ++i) EXPECT_EQ(m.data[i], 0);
    Mem_Free(pool.get(), m.data);
    EXPECT_TRUE(pool.Whole());
}

std::vector<uint8_t> Disc(int side, int r, uint8_t v) {
    // An odd side puts c on a true middle pixel. The rim is included, so radius 16 in a side of 33
    // touches all four edges.
    const int pitch = PmrIris_Pitch(side), c = side / 2;
    std::vector<uint8_t> p(static_cast<size_t>(pitch * side), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r) p[static_cast<size_t>(y * pitch + x)] = v;
    return p;
}

TEST(IrisShape, ZeroMasksStayZero) {
    TestPool pool(1 << 20);
    std::vector<uint8_t> a(PmrIris_Pitch(23) * 23, 0), b(PmrIris_Pitch(27) * 27, 0);
    // The sides are 2 * (r + pad) + 1 with the pad of 1 that PmrIris_MaskPad gives for these
    // radii: 23 for r = 10 and 27 for r = 12.
    PmrIrisMask m[2] = {{0, a.data(), 0, 0, 23, 23}, {0, b.data(), 0, 0, 27, 27}};
    const PmrIrisCircle c[2] = {{11, 11, 10}, {13, 13, 12}};
    EXPECT_EQ(PmrIris_RegulariseMask(pool.get(), a.data(), PmrIris_Pitch(23), 23, 23, 10), 0);
    ASSERT_EQ(PmrIris_ShapeMasks(pool.get(), c, m), 0);
    for (uint8_t v : a) EXPECT_EQ(v, 0);
    for (uint8_t v : b) EXPECT_EQ(v, 0);
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisShape, RegulariseKeepsTheDisc) {
    TestPool pool(1 << 20);
    const int side = 41, r = 16, pitch = PmrIris_Pitch(side), c = side / 2;
    // The iris disc with a lid notch cut out of the top and spill to the
    // sides.
    std::vector<uint8_t> p = Disc(side, r, 230);
    for (int y = c - 3; y <= c + 3; ++y)
        for (int x = 0; x < side; ++x) p[static_cast<size_t>(y * pitch + x)] = 230;
    // The notch is cut after the spill is painted, but the two do not overlap: it covers rows 0 to
    // 11, the spill rows 17 to 23.
    for (int y = 0; y < 12; ++y)
        for (int x = 14; x < 27; ++x) p[static_cast<size_t>(y * pitch + x)] = 0;
    ASSERT_EQ(PmrIris_RegulariseMask(pool.get(), p.data(), pitch, side, side, r), 0);
    int inside = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int d = (x - c) * (x - c) + (y - c) * (y - c);
            if (d > r * r) EXPECT_EQ(p[static_cast<size_t>(y * pitch + x)], 0) << x << " " << y;
            else if (p[static_cast<size_t>(y * pitch + x)] != 0) ++inside;
        }
    // The disc has 797 pixels and the notch removes 90, leaving 707. Even if the notch stays open,
    // no more than 6 others may be lost.
    EXPECT_GT(inside, 700);
    EXPECT_EQ(p[static_cast<size_t>(c * pitch + c)], 230);
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisShape, LidCoverageOfAnInscribedDisc) {
    const int side = 33;
    std::vector<uint8_t> p = Disc(side, 16, 255);
    const PmrIrisMask m{0, p.data(), 0, 0, side, side};
    const PmrLidCoverage cov = PmrIris_LidCoverage(&m);
    // The disc lies wholly between the fitted lids, so no mass may be counted beyond them.
    EXPECT_EQ(cov.massAbove, 0);
    EXPECT_EQ(cov.massBelow, 0);
    EXPECT_GT(cov.total, 0);
    EXPECT_LT(cov.top, cov.bottom);
}

TEST(IrisTests, AreaAndDarkness) {
    // 6 * S > r^2 * 1024 with r = 8: S = 10923 passes, 10922 (6 * S = 65532) fails.
    std::vector<uint8_t> p(PmrIris_Pitch(100) * 1, 0);
    PmrIrisMask m{0, p.data(), 0, 0, 100, 1};
    // The mass is the sum of the bytes. 10922 becomes 42 bytes of 255 and one of 212, well within
    // the 100 columns; clearing first removes what the previous call left.
    const auto setMass = [&](int s) {
        std::fill(p.begin(), p.end(), 0);
        for (int i = 0; s > 0; ++i, s -= 255) p[static_cast<size_t>(i)] = static_cast<uint8_t>(s > 255 ? 255 : s);
    };
    setMass(10922);
    EXPECT_EQ(PmrIris_AreaTest(&m, 8), 0);
    setMass(10923);
    EXPECT_EQ(PmrIris_AreaTest(&m, 8), 1);
    std::vector<uint8_t> big(static_cast<size_t>(PmrIris_Pitch(6)) * 6, 0);
    std::vector<uint32_t> px(64, 0x808080);
    const PmrEyePatch patch{0, 0, 8, 8, px.data(), nullptr};
    const PmrIrisCircle c{4, 4, 2};
    const PmrIrisMask empty{0, big.data(), 1, 1, 7, 7};
    // An all-zero mask selects no pixels to compare, and the test answers 0.
    EXPECT_EQ(PmrIris_DarknessTest(&patch, &c, &empty), 0);
}

}  // namespace

namespace {

TEST(IrisDarken, BandAlongACurvePullsTowardItsDarkest) {
    TestPool pool(1 << 20);
    ternavo_test::Yuv444 pic(100, 100, ternavo_test::Yuv{200, 128, 128});
    for (int x = 0; x < 100; ++x) pic.Set(x, 50, ternavo_test::Yuv{40, 128, 128});
    for (uint32_t f : {LMV_FMT_YUYV, LMV_FMT_I420, LMV_FMT_I444}) {
        // Packed afresh for each format because the darkening writes into the image itself.
        ternavo_test::HostImage host = ternavo_test::Pack(pic, f);
        PmrImage img;
        _ConvertImageForPmr(&img, host.get());
        PmrImg_ResolveFormat(&img, &img);
        const LmvPoint curve[3] = {{20, 50}, {52, 49}, {84, 50}};
        ASSERT_EQ(PmrEye_DarkenAlongCurve(pool.get(), &img, curve, 3), 0);
        const ternavo_test::Yuv444 out = ternavo_test::Unpack(*host.get());
        // The point just below the dark row is pulled down. The other two must keep 200: one is 20
        // rows below the line, the other left of the curve's start at x = 20.
        EXPECT_LT(out.At(50, 51).y, 200) << f;
        EXPECT_EQ(out.At(50, 70).y, 200) << f;
        EXPECT_EQ(out.At(5, 51).y, 200) << f;
        EXPECT_TRUE(ternavo_test::PaddingIntact(host));
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisDarken, EyeRegionsNeedTheEyePoints) {
    TestPool pool(1 << 20);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    const ternavo_test::HostImage host = ternavo_test::Pack(ternavo_test::Yuv444(64, 64), LMV_FMT_YUYV);
    PmrImage img;
    _ConvertImageForPmr(&img, host.get());
    EXPECT_EQ(PMR_ProcessEyeRegions(nullptr, &img), LMV_ERR_INVALID_PARAM);
    // A newly made engine has had no eye points set, which is reported separately from a null
    // engine.
    EXPECT_EQ(PMR_ProcessEyeRegions(e, &img), PMR_ERR_NO_KEYPOINTS);
    // The engine was made from this pool, so it must be released before the pool can be whole
    // again.
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
