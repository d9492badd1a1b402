/*
 * Tests the affine and curve warps that carry masks and images from three source points to three
 * target points. Small shifts and scalings make the expected pixel computable by hand, and the
 * splat strategy is compared byte for byte with a slow reference written here. Masks are addressed
 * in image coordinates through their rectangles. Work that allocates takes its memory from a
 * TestPool, and FailureScope makes allocations fail so that error returns and ownership can be
 * checked. Targets start from a known fill, which shows the pixels a warp must leave alone.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;

namespace {

// A mask over its own bytes at rect r.
struct Mask {
    // m.data points into this vector, so a copied Mask would still refer to the original's bytes.
    std::vector<uint8_t> bytes;
    LmvMask m{};
    Mask(LmvRect r, uint8_t value = 0, bool pattern = false) {
        // Five bytes of padding per row keep pitch and width apart. Tests that compare the whole
        // vector thereby check the padding as well.
        const int32_t w = r.right - r.left, h = r.bottom - r.top, pitch = w + 5;
        bytes.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), value);
        // The pattern replaces the fill inside the rectangle while the padding keeps it. Values
        // wrap at 256: x = 29, y = 0 gives 261, stored as 5.
        if (pattern)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) bytes[static_cast<size_t>(y * pitch + x)] = static_cast<uint8_t>(x * 9 + y * 5);
        m = LmvMask{bytes.data(), pitch, r.left, r.top, r.right, r.bottom};
    }
    // Coordinates are those of the image, not of the mask, and must lie inside the rectangle;
    // nothing is checked here.
    uint8_t At(int32_t x, int32_t y) const { return m.data[(y - m.top) * m.pitch + (x - m.left)]; }
};

// Used as both source and target triple it gives the identity map.
const LmvPoint kId[3] = {{0, 0}, {10, 0}, {0, 10}};

// These forward to the library operators but have addresses of their own, so a warp that picks a
// special path by comparing the function pointer does not take it for them.
int32_t OtherMax(int32_t a, int32_t b) { return PmrMask_OpMax(a, b); }
int32_t OtherSubSat(int32_t a, int32_t b) { return PmrMask_OpSubSat(a, b); }

TEST(PmrWarp, PointsAndRectangles) {
    std::mt19937 rng(116);
    std::uniform_int_distribution<int32_t> coord(-500, 500), image(0, 1000);
    for (int i = 0; i < 300; ++i) {
        // Exact on targets >= 0: below 0, adding 0.5 and cutting moves up by one.
        LmvPoint from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = {coord(rng), coord(rng)};
            to[k] = {image(rng), image(rng)};
        }
        float c[6];
        // Random source points can fall on one line. Such a triple has no map and is left out.
        if (!PmrWarp_AffineFrom3Points(from, to, c)) continue;
        for (int k = 0; k < 3; ++k) {
            const LmvPoint p = PmrWarp_AffinePoint(&from[k], from, to);
            EXPECT_EQ(p.x, to[k].x) << i;
            EXPECT_EQ(p.y, to[k].y) << i;
        }
    }
    const LmvPoint squeeze[3] = {{0, 0}, {-16, 0}, {0, 10}};
    const LmvPoint one{1, 0};
    // Rounding to nearest would give -2; this is the shift by one that makes the random targets
    // above start at 0.
    EXPECT_EQ(PmrWarp_AffinePoint(&one, kId, squeeze).x, -1);  // -1.6 + 0.5, cut toward zero
    const LmvRect in{2, 3, 12, 8};
    LmvRect out;
    // The bounds of an identity map are the rectangle itself, with no extra column or row on the
    // right or bottom.
    PmrWarp_AffineRectBounds(&out, &in, kId, kId);
    EXPECT_EQ(out.left, 2);
    EXPECT_EQ(out.right, 12);
    EXPECT_EQ(out.bottom, 8);

    // Collinear triples: no map.
    const LmvPoint line[3] = {{0, 0}, {5, 5}, {10, 10}};
    float c[6];
    EXPECT_FALSE(PmrWarp_AffineFrom3Points(line, kId, c));
    // With no map the point comes back as (0, 0), not as the input point.
    const LmvPoint p = PmrWarp_AffinePoint(&one, line, kId);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    PmrWarp_AffineRectBounds(&out, &in, line, kId);
    // The OR of the four edges is 0 only if each of them is 0.
    EXPECT_EQ(out.left | out.top | out.right | out.bottom, 0);
    // Nearly collinear: the map would need coefficients beyond 2^20.
    const LmvPoint nearLine[3] = {{0, 0}, {30000, 29999}, {30001, 30000}};  // twice the area: 1
    const LmvPoint spread[3] = {{0, 0}, {30000, 0}, {0, 30000}};
    // The way into the narrow triangle needs coefficients near 1 and is accepted. The way out
    // divides by a doubled area of 30000 * 30000 - 29999 * 30001 = 1, so its coefficients reach
    // about 9 * 10^8 and it is refused.
    EXPECT_TRUE(PmrWarp_AffineFrom3Points(spread, nearLine, c));
    EXPECT_FALSE(PmrWarp_AffineFrom3Points(nearLine, spread, c));
}

TEST(PmrWarp, MaskWarpCombinesAndKeepsTheValidArea) {
    TestPool pool(1 << 20);
    const Mask src({10, 20, 30, 35}, 0, true);
    Mask dst({10, 20, 30, 35}, 7);
    ASSERT_EQ(PmrWarp_AffineMask(pool.get(), &src.m, kId, kId, &dst.m, nullptr, PMR_WARP_DIRECT), 0);
    for (int32_t y = 20; y < 35; ++y)
        for (int32_t x = 10; x < 30; ++x) {
            // A bilinear sample also needs the right and lower neighbours. The last column 29 and
            // last row 34 have none, so those target pixels keep the fill of 7 even under the
            // identity.
            const bool valid = x < 29 && y < 34;
            EXPECT_EQ(dst.At(x, y), valid ? src.At(x, y) : 7) << x << "," << y;
        }

    // SubSat never goes below 0; operators are the same under other addresses.
    for (PmrMaskCombine op : {PmrMask_OpMax, PmrMask_OpSubSat}) {
        Mask a({10, 20, 30, 35}, 100), b({10, 20, 30, 35}, 100);
        PmrWarp_AffineMaskCombine(&src.m, kId, kId, &a.m, op);
        // Same operator by another address: both calls must agree on the whole buffer, padding
        // included.
        PmrWarp_AffineMaskCombine(&src.m, kId, kId, &b.m, op == PmrMask_OpMax ? OtherMax : OtherSubSat);
        EXPECT_EQ(a.bytes, b.bytes);
        for (int32_t y = 20; y < 34; ++y)
            for (int32_t x = 10; x < 29; ++x) {
                // The target starts at 100, so the pattern has values on both sides of it and both
                // outcomes of the maximum occur; for the subtraction, source values above 100 hit
                // the floor of 0.
                const int want = op == PmrMask_OpMax ? std::max(100, int(src.At(x, y))) : std::max(0, 100 - src.At(x, y));
                EXPECT_EQ(a.At(x, y), want);
            }
    }

    // Strategy 3 with a source smaller than the target one way: the direct warp.
    const LmvPoint twice[3] = {{0, 0}, {20, 0}, {0, 5}};
    Mask direct({0, 0, 40, 8}, 3), shrunk({0, 0, 40, 8}, 3);
    ASSERT_EQ(PmrWarp_AffineMask(pool.get(), &src.m, kId, twice, &direct.m, nullptr, PMR_WARP_DIRECT), 0);
    ASSERT_EQ(PmrWarp_AffineMask(pool.get(), &src.m, kId, twice, &shrunk.m, nullptr, PMR_WARP_PRESHRINK), 0);
    EXPECT_EQ(direct.bytes, shrunk.bytes);

    // Collinear points: -2, nothing changed.
    const LmvPoint line[3] = {{0, 0}, {5, 5}, {10, 10}};
    // Here the collinear triple is the target. The forward map exists but flattens the plane onto
    // a line, so there is no way back from a target pixel to its source.
    Mask keep({10, 20, 30, 35}, 9);
    const std::vector<uint8_t> before = keep.bytes;
    EXPECT_EQ(PmrWarp_AffineMask(pool.get(), &src.m, kId, line, &keep.m, nullptr, PMR_WARP_DIRECT),
              LMV_ERR_INVALID_PARAM);
    // For this call the unchanged bytes are the only evidence that is looked at.
    PmrWarp_AffineMaskCombine(&src.m, kId, line, &keep.m, nullptr);
    EXPECT_EQ(keep.bytes, before);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrWarp, ShrinkingStrategies) {
    TestPool pool(4 << 20);
    // Pre-shrink by 4: block means, then the warp.
    const Mask big({0, 0, 80, 40}, 0, true);
    const LmvPoint quarter[3] = {{0, 0}, {40, 0}, {0, 40}};
    const LmvPoint ten[3] = {{0, 0}, {10, 0}, {0, 10}};
    Mask small({0, 0, 20, 10}, 1);
    ASSERT_EQ(PmrWarp_AffineMask(pool.get(), &big.m, quarter, ten, &small.m, nullptr, PMR_WARP_PRESHRINK), 0);
    // The last target row and column are left out, as the block means have no further neighbour
    // there to blend with.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 19; ++x) {
            // Target (0, 0) covers source x and y from 0 to 3: the sum of 9x + 5y over these 16
            // pixels is 336, a mean of 21. A difference of 1 is allowed.
            int sum = 0;
            for (int v = 0; v < 4; ++v)
                for (int u = 0; u < 4; ++u) sum += big.At(4 * x + u, 4 * y + v);
            EXPECT_NEAR(small.At(x, y), sum / 16, 1) << x << "," << y;
        }

    // Splat: a 2x shrink averages; at 16x in both directions the inner cells
    // gather a weight of 2^24 and keep their value.
    const Mask flat({0, 0, 320, 320}, 200);
    Mask half({0, 0, 160, 160}, 5), sixteenth({0, 0, 20, 20}, 5);
    const LmvPoint full[3] = {{0, 0}, {320, 0}, {0, 320}};
    const LmvPoint toHalf[3] = {{0, 0}, {160, 0}, {0, 160}};
    const LmvPoint toSixteenth[3] = {{0, 0}, {20, 0}, {0, 20}};
    ASSERT_EQ(PmrWarp_AffineMask(pool.get(), &flat.m, full, toHalf, &half.m, nullptr, PMR_WARP_SPLAT), 0);
    EXPECT_EQ(half.At(80, 80), 200);
    ASSERT_EQ(PmrWarp_AffineMask(pool.get(), &flat.m, full, toSixteenth, &sixteenth.m, nullptr, PMR_WARP_SPLAT), 0);
    // A source pixel hands out 256 * 256 = 65536 in shares. At 16x an inner cell collects 256
    // times that, 2^24, which is past the limit of 0xFFFFFF, so it keeps the fill of 5.
    EXPECT_EQ(sixteenth.At(10, 10), 5);
    // The corner cell gets nothing from the left or from above: 2176 per axis instead of 4096, so
    // its weight of 2176 * 2176 = 4734976 is below the limit and the mean is written.
    EXPECT_EQ(sixteenth.At(0, 0), 200);  // a border cell gathers only part of that
    {
        // The braces confine the forced failure to this one call; the warps that follow need their
        // memory.
        FailureScope fail(1);
        EXPECT_EQ(PmrWarp_AffineMask(pool.get(), &flat.m, full, toHalf, &half.m, nullptr, PMR_WARP_SPLAT),
                  LMV_ERR_NO_MEMORY);
    }
    // The widest key points under a 10x shrink stay defined.
    const LmvPoint wide[3] = {{-32767, -32767}, {32767, -32767}, {-32767, 32767}};
    const LmvPoint narrow[3] = {{-3276, -3276}, {3276, -3276}, {-3276, 3276}};
    Mask tiny({0, 0, 50, 50}, 0);
    EXPECT_EQ(PmrWarp_AffineMask(pool.get(), &flat.m, wide, narrow, &tiny.m, nullptr, PMR_WARP_SPLAT), 0);
    EXPECT_EQ(PmrWarp_AffineMask(pool.get(), &flat.m, wide, narrow, &tiny.m, nullptr, PMR_WARP_PRESHRINK), 0);
    EXPECT_TRUE(pool.Whole());
}

// The documented splat: every source pixel adds its four bilinear shares.
std::vector<uint8_t> SplatReference(const Mask &src, const LmvPoint *from, const LmvPoint *to, const Mask &dst) {
    float c[6];
    // The map runs forward, from source to target, because the splat walks the source pixels.
    EXPECT_TRUE(PmrWarp_AffineFrom3Points(from, to, c));
    const int64_t tw = dst.m.right - dst.m.left, th = dst.m.bottom - dst.m.top;
    // W collects the weights and S the weighted values per target cell. S takes its size from W
    // and so has to be declared after it.
    std::vector<uint64_t> W(static_cast<size_t>(tw * th)), S(W.size());
    for (int64_t y = src.m.top; y < src.m.bottom; ++y)
        for (int64_t x = src.m.left; x < src.m.right; ++x) {
            const uint64_t v = src.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
            // Position relative to the target rectangle in 1/256 of a cell. The cast cuts toward
            // zero, so a position less than 1/256 left of the rectangle still counts as 0.
            const auto X8 = static_cast<int64_t>((double(c[0]) * x + double(c[1]) * y + c[2] - dst.m.left) * 256.0);
            const auto Y8 = static_cast<int64_t>((double(c[3]) * x + double(c[4]) * y + c[5] - dst.m.top) * 256.0);
            // The shift rounds down where a division would cut toward zero: -1 >> 8 is -1, so the
            // range test below drops the pixel.
            const int64_t ix = X8 >> 8, iy = Y8 >> 8;
            // A pixel counts only if all four of its cells are inside; at the border it is dropped
            // whole, not in part.
            if (ix < 0 || ix + 1 >= tw || iy < 0 || iy + 1 >= th) continue;
            const uint64_t gx = static_cast<uint64_t>(X8 - 256 * ix), gy = static_cast<uint64_t>(Y8 - 256 * iy);
            // The four shares add up to 65536: gx = 64 and gy = 128 give 24576, 8192, 24576 and
            // 8192.
            const uint64_t share[4] = {(256 - gx) * (256 - gy), gx * (256 - gy), (256 - gx) * gy, gx * gy};
            const int64_t cell[4] = {iy * tw + ix, iy * tw + ix + 1, (iy + 1) * tw + ix, (iy + 1) * tw + ix + 1};
            for (int k = 0; k < 4; ++k) {
                W[static_cast<size_t>(cell[k])] += share[k];
                S[static_cast<size_t>(cell[k])] += share[k] * v;
            }
        }
    // Starts from the target's present bytes, so padding and cells that are not written keep their
    // values in the expected result.
    std::vector<uint8_t> out = dst.bytes;
    for (int64_t y = 0; y < th; ++y)
        for (int64_t x = 0; x < tw; ++x) {
            const uint64_t w = W[static_cast<size_t>(y * tw + x)];
            // A weight of 0 would divide by zero, and one of 0xFFFFFF or more leaves the cell
            // alone. The division cuts off the fraction, and exact equality in the test depends on
            // that.
            if (w > 0 && w < 0xFFFFFF)
                out[static_cast<size_t>(y * dst.m.pitch + x)] = static_cast<uint8_t>(S[static_cast<size_t>(y * tw + x)] / w);
        }
    return out;
}

TEST(PmrWarp, SplatMatchesTheDocumentedSharesExactly) {
    TestPool pool(1 << 20);
    std::mt19937 rng(4);
    std::uniform_int_distribution<int32_t> jitter(-6, 6);
    // The negative left edge and the odd offsets of both rectangles make sure that neither origin
    // can be ignored. The 160 x 100 source shrinks to about 40 x 30.
    const Mask src({-7, 3, 153, 103}, 0, true);
    int axisAligned = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Mask dst({2, 5, 42, 35}, 9);
        const LmvPoint from[3] = {{-7, 3}, {153, 3}, {-7, 103}};
        // Even rounds turn and shear; odd ones only scale and shift (their own walk).
        const int32_t x0 = 2 + jitter(rng), y0 = 5 + jitter(rng), w = 40 + jitter(rng), h = 30 + jitter(rng);
        // Both triples are built in each round, so the sequence of random numbers is the same
        // whichever one is used.
        const LmvPoint turned[3] = {{x0, y0}, {42 + jitter(rng), 8 + jitter(rng)}, {4 + jitter(rng), 35 + jitter(rng)}};
        const LmvPoint straight[3] = {{x0, y0}, {x0 + w, y0}, {x0, y0 + h}};
        const LmvPoint *to = round % 2 == 0 ? turned : straight;
        float c[6];
        ASSERT_TRUE(PmrWarp_AffineFrom3Points(from, to, c));
        // With c[1] and c[3] zero, x depends on x alone and y on y alone. The test must be exact,
        // because a tiny remainder would already mean a sheared map.
        axisAligned += c[1] == 0.0f && c[3] == 0.0f;
        // Must be computed before the warp, since the reference begins with the target's bytes as
        // they are now.
        const std::vector<uint8_t> want = SplatReference(src, from, to, dst);
        ASSERT_EQ(PmrWarp_AffineMaskSplat(pool.get(), &src.m, from, to, &dst.m), 0);
        EXPECT_EQ(dst.bytes, want);
    }
    // Half of the 40 rounds use the straight triple. This demands that at least 10 had exact
    // zeros, or the axis-aligned case would go untested unnoticed.
    EXPECT_GE(axisAligned, 10);
    EXPECT_TRUE(pool.Whole());
}

uint32_t KeepBrighter(uint32_t old, uint32_t incoming) { return old > incoming ? old : incoming; }

TEST(PmrWarp, ImageWarpByLayout) {
    TestPool pool(1 << 20);
    const LmvPoint from[3] = {{0, 0}, {10, 0}, {0, 10}};
    const LmvPoint shifted[3] = {{3, 2}, {13, 2}, {3, 12}};
    // Packed luma and chroma through the pixel accessors: a shift by (3, 2)
    // moves each pixel whole; the first target column and row keep their value.
    for (uint32_t format : {PMR_FMT_YUV24, PMR_FMT_I444}) {
        SCOPED_TRACE(format);
        PmrImage src{}, dst{};
        ASSERT_EQ(PmrImg_Create(pool.get(), &src, format, 20, 16), 0);
        ASSERT_EQ(PmrImg_Create(pool.get(), &dst, format, 20, 16), 0);
        const PmrPixelOps *ops = PmrImg_PixelOps(format);
        // The largest factor is 19 + 3 * 15 = 64, and 3 * 64 = 192 fits a byte, so the three
        // channels hold one, two and three times the factor without a carry between them.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x) ops->put(&src, x, y, 0x10203u * static_cast<uint32_t>(x + 3 * y));
        PmrImg_Fill(&dst, 7);
        // Read back through the accessor, because the packed value of a plane filled with 7 is up
        // to the layout.
        const uint32_t untouched = ops->get(&dst, 0, 0);
        ASSERT_EQ(PmrWarp_AffineImage(pool.get(), &src, 0, 0, from, shifted, &dst, 0, 0, nullptr, PMR_WARP_DIRECT), 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                // The upper limits ask for a right and a lower neighbour in the source. With this
                // shift they hold everywhere: x = 19 reads columns 16 and 17 of 20. The first
                // three columns and two rows are what stays untouched.
                const bool inside = x >= 3 && y >= 2 && x - 3 + 1 < 20 && y - 2 + 1 < 16;
                EXPECT_EQ(ops->get(&dst, x, y), inside ? ops->get(&src, x - 3, y - 2) : untouched) << x << "," << y;
            }
        PmrImg_Free(pool.get(), &src);
        PmrImg_Free(pool.get(), &dst);
    }
    // One gray plane with a combine function, and 3-byte colour by the 16.16 walker.
    PmrImage g{}, h{};
    ASSERT_EQ(PmrImg_Create(pool.get(), &g, PMR_FMT_PLANES1, 20, 16), 0);
    ASSERT_EQ(PmrImg_Create(pool.get(), &h, PMR_FMT_PLANES1, 20, 16), 0);
    for (int32_t i = 0; i < g.pitch[0] * 16; ++i) g.plane[0][i] = static_cast<uint8_t>(i * 7);
    PmrImg_Fill(&h, 100);
    ASSERT_EQ(PmrWarp_AffineImage(pool.get(), &g, 0, 0, from, shifted, &h, 0, 0, KeepBrighter, PMR_WARP_DIRECT), 0);
    // Starts at the first row and column the shift reaches; there the brighter of the fill 100 and
    // the shifted source must win.
    for (int32_t y = 2; y < 16; ++y)
        for (int32_t x = 3; x < 20; ++x)
            EXPECT_EQ(h.plane[0][y * h.pitch[0] + x], std::max<int>(100, g.plane[0][(y - 2) * g.pitch[0] + x - 3]));
    PmrImage c{}, d{};
    ASSERT_EQ(PmrImg_Create(pool.get(), &c, PMR_FMT_COLOR24, 20, 16), 0);
    ASSERT_EQ(PmrImg_Create(pool.get(), &d, PMR_FMT_COLOR24, 20, 16), 0);
    for (int32_t i = 0; i < c.pitch[0] * 16; ++i) c.plane[0][i] = static_cast<uint8_t>(i * 5);
    PmrImg_Fill(&d, 1);
    ASSERT_EQ(PmrWarp_AffineImage(pool.get(), &c, 0, 0, from, shifted, &d, 0, 0, nullptr, PMR_WARP_DIRECT), 0);
    // Target pixel (6, 5) comes from source pixel (3, 3); the third byte is checked so that a
    // mix-up of channels would show.
    EXPECT_EQ(d.plane[0][5 * d.pitch[0] + 6 * 3 + 2], c.plane[0][3 * c.pitch[0] + 3 * 3 + 2]);
    // Row 1 is above the first target row, 2, and keeps the fill.
    EXPECT_EQ(d.plane[0][1 * d.pitch[0] + 6 * 3], 1);
    for (PmrImage *img : {&g, &h, &c, &d}) PmrImg_Free(pool.get(), img);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrWarp, ImagesAndPlacements) {
    TestPool pool(4 << 20);
    // Unlike formats; a 3-byte shrink by block means.
    PmrImage rgb{}, gray{};
    ASSERT_EQ(PmrImg_Create(pool.get(), &rgb, PMR_FMT_COLOR24, 40, 40), 0);
    ASSERT_EQ(PmrImg_Create(pool.get(), &gray, PMR_FMT_PLANES1, 10, 10), 0);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 120; ++x) rgb.plane[0][y * rgb.pitch[0] + x] = static_cast<uint8_t>(x * 2 + y * 3);
    const LmvPoint quarter[3] = {{0, 0}, {40, 0}, {0, 40}};
    const LmvPoint ten[3] = {{0, 0}, {10, 0}, {0, 10}};
    // A 3-byte source and a gray target: the formats must match, no conversion is made.
    EXPECT_EQ(PmrWarp_AffineImage(pool.get(), &rgb, 0, 0, quarter, ten, &gray, 0, 0, nullptr, PMR_WARP_DIRECT),
              LMV_ERR_UNSUPPORTED_FORMAT);
    PmrImage small{};
    ASSERT_EQ(PmrImg_Create(pool.get(), &small, PMR_FMT_COLOR24, 10, 10), 0);
    ASSERT_EQ(PmrWarp_AffineImage(pool.get(), &rgb, 0, 0, quarter, ten, &small, 0, 0, nullptr, PMR_WARP_PRESHRINK), 0);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            for (int k = 0; k < 3; ++k) {
                // Each channel is averaged over its own 4 x 4 block, stepping 3 bytes per pixel.
                int sum = 0;
                for (int v = 0; v < 4; ++v)
                    for (int u = 0; u < 4; ++u) sum += rgb.plane[0][(4 * y + v) * rgb.pitch[0] + (4 * x + u) * 3 + k];
                EXPECT_NEAR(small.plane[0][y * small.pitch[0] + x * 3 + k], sum / 16, 1);
            }

    // Into a new image, with a failure sweep: the caller frees `out` always.
    const LmvRect srcRect{0, 0, 40, 40};
    const LmvPoint shifted[3] = {{5, 7}, {45, 7}, {5, 47}};
    // Raises k until the call gets through. Each earlier round must report lack of memory and
    // nothing else.
    for (int k = 1;; ++k) {
        PmrImage out{};
        LmvRect outRect{};
        int32_t status;
        {
            FailureScope fail(k);
            status = PmrWarp_AffineImageToNew(pool.get(), &rgb, &srcRect, quarter, shifted, &out, &outRect, 255,
                                              PMR_WARP_DIRECT);
        }
        if (status == 0) {
            EXPECT_EQ(outRect.left, 5);
            EXPECT_EQ(out.width, 40);
            // Positions in the new image count from outRect, so a pure shift leaves pixel (2, 3)
            // at the same place as in the source.
            EXPECT_EQ(out.plane[0][3 * out.pitch[0] + 6], rgb.plane[0][3 * rgb.pitch[0] + 6]);
        } else {
            EXPECT_EQ(status, LMV_ERR_NO_MEMORY);
        }
        // Runs after failed calls too, so the warp must leave `out` in a state that can be freed,
        // whether or not it got its plane.
        PmrImg_Free(pool.get(), &out);
        if (status == 0) break;
    }
    const LmvPoint line[3] = {{0, 0}, {5, 5}, {10, 10}};
    PmrImage none{};
    LmvRect noneRect{};
    EXPECT_EQ(PmrWarp_AffineImageToNew(pool.get(), &rgb, &srcRect, quarter, line, &none, &noneRect, 0, PMR_WARP_DIRECT),
              LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(none.plane[0], nullptr);

    // Template placement: a negative mapped left starts at 0; an off-image or
    // collinear placement allocates nothing.
    const Mask tmpl({0, 0, 30, 20}, 0, true);
    // The points name the last pixels, 29 and 19, not the size. The target triple is the same one
    // moved by (-10, 4).
    const LmvPoint tp[3] = {{0, 0}, {29, 0}, {0, 19}};
    const LmvPoint left[3] = {{-10, 4}, {19, 4}, {-10, 23}};
    LmvMask placed{};
    ASSERT_EQ(PmrWarp_TemplateMask(pool.get(), &tmpl.m, tp, left, &placed, PMR_WARP_DIRECT, 0), 0);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 4);
    // The template's right edge 30 moves to 20; the ten columns left of the image are cut off.
    EXPECT_EQ(placed.right, 20);
    // Target (5, 10) goes back to template (15, 6). The lookup subtracts top but not left, which
    // is 0 here.
    EXPECT_EQ(placed.data[(10 - placed.top) * placed.pitch + 5], tmpl.At(15, 6));
    PmrMask_Free(pool.get(), &placed);
    // A shift by -100 on both axes puts the 30 x 20 template wholly outside, so nothing is left to
    // place.
    const LmvPoint off[3] = {{-100, -100}, {-71, -100}, {-100, -81}};
    EXPECT_EQ(PmrWarp_TemplateMask(pool.get(), &tmpl.m, tp, off, &placed, PMR_WARP_DIRECT, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(PmrWarp_TemplateMask(pool.get(), &tmpl.m, tp, line, &placed, PMR_WARP_PRESHRINK, 0),
              LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(placed.data, nullptr);

    // Curve warp with equal point sets reproduces the template's interior.
    const LmvPoint arc[3] = {{2, 10}, {15, 4}, {27, 10}};
    // The level that each failed round below has to return to.
    const uint64_t base = pool.UsedBytes();
    for (int k = 1;; ++k) {
        LmvMask bent{};
        int32_t status;
        {
            FailureScope fail(k);
            status = PmrWarp_TemplateMask(pool.get(), &tmpl.m, arc, arc, &bent, PMR_WARP_CURVE, 0);
        }
        if (status != 0) {
            EXPECT_EQ(status, LMV_ERR_NO_MEMORY);
            // Unlike the image warp above, a failed template warp hands nothing back, so this
            // branch has nothing to free.
            EXPECT_EQ(bent.data, nullptr);
            EXPECT_EQ(pool.UsedBytes(), base);
            continue;
        }
        // The curve's rectangle begins one column before the template and is not cut at 0, so the
        // lookups below must subtract bent.left and bent.top.
        EXPECT_EQ(bent.left, -1);
        // Within 1: positions a hair below a texel sample its left neighbour's share.
        for (int32_t y = 2; y < 18; ++y)
            for (int32_t x = 2; x < 28; ++x)
                EXPECT_NEAR(bent.data[(y - bent.top) * bent.pitch + (x - bent.left)], tmpl.At(x, y), 1) << x << "," << y;
        PmrMask_Free(pool.get(), &bent);
        break;
    }
    PmrImg_Free(pool.get(), &rgb);
    PmrImg_Free(pool.get(), &gray);
    PmrImg_Free(pool.get(), &small);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
