/*
 * Checks PmrDeform_ControlPoints, which warps a source image so that its control points land on
 * given targets and returns a new image with its origin in target space. The first test warps a
 * known byte pattern through the MLS and TPS types and compares each texel with what an exact
 * inverse map reads from the source. The others pin box sizes, fill texels, error codes and
 * ownership: the caller frees dst, even after some failures. The pool is checked for leftovers
 * throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_deform.h"
#include "makeup/toolkit/pmr_image.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;

namespace {

struct Source {
    std::vector<uint8_t> bytes;
    // A view into bytes, so bytes must not be resized later, and a copied Source would still point
    // at the first one's buffer.
    PmrImage img{};
    Source(int32_t w, int32_t h, uint32_t format = PMR_FMT_PLANES1, int bpp = 1) {
        // Three spare bytes per row keep the pitch apart from the width, so code that mixes up the
        // two reads wrong texels. The byte at (2, 3) is 14 + 39 + 6 % 5 = 54; larger sums wrap at
        // 256.
        const int32_t pitch = w * bpp + 3;
        bytes.resize(static_cast<size_t>(pitch) * static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w * bpp; ++x)
                bytes[static_cast<size_t>(y * pitch + x)] = static_cast<uint8_t>(x * 7 + y * 13 + (x * y) % 5);
        img.format = format;
        img.width = w;
        img.height = h;
        img.plane[0] = bytes.data();
        img.pitch[0] = pitch;
    }
    double At(int32_t x, int32_t y, int k = 0, int bpp = 1) const {
        return bytes[static_cast<size_t>(y * img.pitch[0] + x * bpp + k)];
    }
};

// An affine map p -> A p + t and its inverse.
struct Affine {
    double a, b, c, d, tx, ty;
    // Rounds to whole points. The maps used below have whole coefficients, so nothing is lost and
    // Inverse leads from a target back to its control point.
    LmvPoint Map(LmvPoint p) const {
        return {static_cast<int32_t>(std::lround(a * p.x + b * p.y + tx)),
                static_cast<int32_t>(std::lround(c * p.x + d * p.y + ty))};
    }
    void Inverse(double x, double y, double *sx, double *sy) const {
        // Solves the 2 by 2 system through its determinant, which must not be zero. The turn sends
        // (3, 3) to (37, 3); on the way back det = 1, u = -3 and v = 3 give sx = 3, sy = 3.
        const double det = a * d - b * c, u = x - tx, v = y - ty;
        *sx = (d * u - b * v) / det;
        *sy = (-c * u + a * v) / det;
    }
};

TEST(PmrDeform, MapsFollowTheirControlPoints) {
    struct Case {
        const char *name;
        PmrDeformType type;
        Affine map;
        int n;
    };
    const Case cases[] = {
        {"identity affine", PMR_DEFORM_MLS_AFFINE, {1, 0, 0, 1, 0, 0}, 4},
        {"shift similarity", PMR_DEFORM_MLS_SIMILARITY, {1, 0, 0, 1, 5, -3}, 5},
        {"shift rigid", PMR_DEFORM_MLS_RIGID, {1, 0, 0, 1, 5, -3}, 6},
        {"scale and shear affine", PMR_DEFORM_MLS_AFFINE, {2, 1, 0, 2, 3, 4}, 5},
        {"turn similarity", PMR_DEFORM_MLS_SIMILARITY, {0, -1, 1, 0, 40, 0}, 4},
        {"turn rigid", PMR_DEFORM_MLS_RIGID, {0, -1, 1, 0, 40, 0}, 6},
        {"shift spline", PMR_DEFORM_TPS, {1, 0, 0, 1, 5, -3}, 5},
    };
    const LmvPoint controls[6] = {{3, 3}, {26, 4}, {25, 17}, {4, 16}, {14, 9}, {20, 12}};
    TestPool pool(1 << 20);
    const Source src(30, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LmvPoint targets[6];
        for (int i = 0; i < c.n; ++i) targets[i] = c.map.Map(controls[i]);
        PmrImage dst{};
        LmvPoint origin{};
        ASSERT_EQ(PmrDeform_ControlPoints(pool.get(), &src.img, &dst, &origin, controls, targets, c.n, 77, c.type), 0);
        int sampled = 0;
        for (int32_t y = 0; y < dst.height; ++y)
            for (int32_t x = 0; x < dst.width; ++x) {
                double sx, sy;
                // dst begins at origin, so origin is added to reach target coordinates. In the
                // shear case target (19, 19) goes back to (4.25, 7.5), which blends columns 4 and
                // 5 at 0.75 and 0.25 and rows 7 and 8 evenly.
                c.map.Inverse(x + origin.x, y + origin.y, &sx, &sy);
                const uint8_t got = dst.plane[0][y * dst.pitch[0] + x];
                const double m = 1e-3;
                // Points clearly inside the one-texel margin of the source must match the blend,
                // and points clearly outside it the fill. Those within 0.001 of the limit could
                // fall either way through rounding and are skipped.
                if (sx >= 1 + m && sx < src.img.width - 1 - m && sy >= 1 + m && sy < src.img.height - 1 - m) {
                    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                    const double ax = sx - ix, ay = sy - iy;
                    const double want = (1 - ax) * (1 - ay) * src.At(ix, iy) + ax * (1 - ay) * src.At(ix + 1, iy) +
                                        (1 - ax) * ay * src.At(ix, iy + 1) + ax * ay * src.At(ix + 1, iy + 1);
                    EXPECT_NEAR(got, want, 1.0) << x << "," << y;
                    ++sampled;
                } else if (sx < 1 - m || sx > src.img.width - 1 + m || sy < 1 - m || sy > src.img.height - 1 + m) {
                    // A target may hold a texel copied from the source, so the fill rule is not
                    // asked of it.
                    bool control = false;
                    for (int i = 0; i < c.n; ++i)
                        control |= targets[i].x == x + origin.x && targets[i].y == y + origin.y;
                    if (!control) {
                        EXPECT_EQ(got, 77) << x << "," << y;
                    }
                }
            }
        EXPECT_GT(sampled, 200);
        // Control texels are the template's own.
        for (int i = 0; i < c.n && c.type != PMR_DEFORM_TPS; ++i)
            EXPECT_EQ(dst.plane[0][(targets[i].y - origin.y) * dst.pitch[0] + targets[i].x - origin.x],
                      src.At(controls[i].x, controls[i].y));
        PmrImg_Free(pool.get(), &dst);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrDeform, BoxesAndSpecialTexels) {
    TestPool pool(1 << 20);
    // A shift by 10 of a 41-wide source: the border spans x 10..50.
    const Source src(41, 12);
    const LmvPoint from[4] = {{0, 0}, {40, 0}, {40, 11}, {0, 11}};
    const LmvPoint to[4] = {{10, 10}, {50, 10}, {50, 21}, {10, 21}};
    PmrImage dst{};
    LmvPoint origin{};
    ASSERT_EQ(PmrDeform_ControlPoints(pool.get(), &src.img, &dst, &origin, from, to, 4, 0, PMR_DEFORM_MLS_AFFINE), 0);
    // This box covers x 9..50, one column before the shifted border, while the spline box below
    // covers x 10..49: the same points give different sizes by type.
    EXPECT_EQ(dst.width, 42);
    EXPECT_EQ(origin.x, 9);
    EXPECT_EQ(dst.height, 14);
    PmrImg_Free(pool.get(), &dst);
    ASSERT_EQ(PmrDeform_ControlPoints(pool.get(), &src.img, &dst, &origin, from, to, 4, 0, PMR_DEFORM_TPS), 0);
    EXPECT_EQ(dst.width, 40);
    EXPECT_EQ(origin.x, 10);
    PmrImg_Free(pool.get(), &dst);

    // The domain centroid maps to the range centroid.
    const LmvPoint c4[4] = {{2, 2}, {12, 2}, {12, 8}, {2, 8}};
    const LmvPoint r4[4] = {{5, 1}, {19, 3}, {17, 11}, {4, 9}};
    double rx = 0, ry = 0;
    for (const LmvPoint &p : r4) {
        rx += p.x / 4.0;
        ry += p.y / 4.0;
    }
    // Scratch space comes from the caller: one double in w and two in hat for each control point.
    double w[4], hat[8];
    PmrMlsWork work{w, hat};
    for (PmrDeformType t : {PMR_DEFORM_MLS_AFFINE, PMR_DEFORM_MLS_SIMILARITY, PMR_DEFORM_MLS_RIGID}) {
        double x, y;
        PmrDeform_MlsPoint(c4, r4, 4, t, 7, 5, &work, &x, &y);
        EXPECT_NEAR(x, rx, 1e-9);
        EXPECT_NEAR(y, ry, 1e-9);
    }

    // A control point outside the source: its texel stays fill.
    const LmvPoint cOut[4] = {{1, 1}, {30, 1}, {30, 10}, {-5, 10}};
    const LmvPoint tOut[4] = {{1, 1}, {30, 1}, {30, 10}, {-5, 10}};
    ASSERT_EQ(PmrDeform_ControlPoints(pool.get(), &src.img, &dst, &origin, cOut, tOut, 4, 201, PMR_DEFORM_MLS_AFFINE),
              0);
    EXPECT_EQ(dst.plane[0][(10 - origin.y) * dst.pitch[0] + (-5 - origin.x)], 201);
    EXPECT_EQ(dst.plane[0][(10 - origin.y) * dst.pitch[0] + (30 - origin.x)], src.At(30, 10));
    PmrImg_Free(pool.get(), &dst);

    // Types outside 0..3 create nothing; I420 is found at the first texel.
    for (int32_t t : {4, -1}) {
        // The call still returns 0, so a caller has to test the plane to learn whether an image
        // came back.
        EXPECT_EQ(PmrDeform_ControlPoints(pool.get(), &src.img, &dst, &origin, from, to, 4, 0,
                                          static_cast<PmrDeformType>(t)),
                  0);
        EXPECT_EQ(dst.plane[0], nullptr);
    }
    Source yuv(41, 12, PMR_FMT_I420);
    for (PmrDeformType t : {PMR_DEFORM_MLS_AFFINE, PMR_DEFORM_TPS}) {
        EXPECT_EQ(PmrDeform_ControlPoints(pool.get(), &yuv.img, &dst, &origin, from, to, 4, 0, t),
                  LMV_ERR_UNSUPPORTED_FORMAT);
        EXPECT_NE(dst.plane[0], nullptr);  // the caller's to free
        PmrImg_Free(pool.get(), &dst);
    }
    // Colour texels move all three bytes.
    Source rgb(41, 12, PMR_FMT_COLOR24, 3);
    ASSERT_EQ(PmrDeform_ControlPoints(pool.get(), &rgb.img, &dst, &origin, from, to, 4, 0, PMR_DEFORM_MLS_AFFINE), 0);
    // Target (30, 15) less the shift of 10 is source (20, 5), whose first byte is 420 + 65 + 0 =
    // 485, stored as 229.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(dst.plane[0][(15 - origin.y) * dst.pitch[0] + (30 - origin.x) * 3 + k], rgb.At(20, 5, k, 3), 1);
    PmrImg_Free(pool.get(), &dst);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrDeform, UnusableArgumentsCreateNothing) {
    TestPool pool(1 << 22);
    const Source src(20, 20);
    std::vector<LmvPoint> from(254), to(254);
    for (int i = 0; i < 254; ++i) {
        // The points fill rows of 20 up to (13, 12), all inside the 20 by 20 source, so in the
        // 254-point case the count alone is left to refuse.
        from[static_cast<size_t>(i)] = {i % 20, i / 20};
        to[static_cast<size_t>(i)] = {i % 20, i / 20};
    }
    PmrImage dst{};
    LmvPoint origin{};
    PmrImage nullPlane = src.img;
    nullPlane.plane[0] = nullptr;
    // Targets 30000 apart from sources 2 apart: a box far beyond 32767.
    const LmvPoint near3[3] = {{5, 5}, {7, 5}, {5, 7}};
    const LmvPoint far3[3] = {{0, 0}, {30000, 0}, {0, 30000}};
    struct Case {
        const char *name;
        const PmrImage *src;
        const LmvPoint *from, *to;
        int32_t n;
        PmrDeformType type;
    };
    const Case cases[] = {
        {"n = 0", &src.img, from.data(), to.data(), 0, PMR_DEFORM_MLS_AFFINE},
        {"spline n = 254", &src.img, from.data(), to.data(), 254, PMR_DEFORM_TPS},
        {"null plane", &nullPlane, from.data(), to.data(), 4, PMR_DEFORM_MLS_RIGID},
        {"null points", &src.img, nullptr, to.data(), 4, PMR_DEFORM_MLS_AFFINE},
        {"far targets affine", &src.img, near3, far3, 3, PMR_DEFORM_MLS_AFFINE},
        {"far targets spline", &src.img, near3, far3, 3, PMR_DEFORM_TPS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PmrDeform_ControlPoints(pool.get(), c.src, &dst, &origin, c.from, c.to, c.n, 0, c.type),
                  LMV_ERR_INVALID_PARAM);
        // A refusal must leave dst without a plane, so the same dst can serve the next case with
        // nothing to free.
        EXPECT_EQ(dst.plane[0], nullptr);
        EXPECT_TRUE(pool.Whole());
    }
    // Allocation failures: -201, nothing left but a dst the caller frees.
    const LmvPoint c5[5] = {{2, 2}, {15, 3}, {14, 15}, {3, 14}, {9, 9}};
    const LmvPoint t5[5] = {{3, 2}, {16, 4}, {15, 16}, {4, 15}, {10, 10}};
    for (PmrDeformType t : {PMR_DEFORM_MLS_SIMILARITY, PMR_DEFORM_TPS}) {
        // k moves the failing allocation along until the call no longer reaches it.
        for (int k = 1;; ++k) {
            int32_t status;
            {
                FailureScope fail(k);
                status = PmrDeform_ControlPoints(pool.get(), &src.img, &dst, &origin, c5, t5, 5, 0, t);
            }
            // Freed before the status is looked at, since dst may hold a plane after a failure as
            // well as after the final success, and the pool has to be whole either way.
            PmrImg_Free(pool.get(), &dst);
            EXPECT_TRUE(pool.Whole());
            if (status == 0) break;
            EXPECT_EQ(status, LMV_ERR_NO_MEMORY);
        }
    }
}

}  // namespace
