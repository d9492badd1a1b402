/*
 * Checks the image scaling and drawing code against small results worked out by hand and against
 * slow reference formulas written out in the tests. The plane tests pass raw byte buffers with
 * explicit pitches to PmrImg_ResizePlane. The image tests build a source and a target, fill the
 * source through PmrImg_PutPixel, call PmrImg_Resample and read the target back. Larger inputs
 * come from a seeded generator, so a failing run repeats exactly. The last test draws shapes into
 * blank images and looks at chosen pixels or counts the painted ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

// Packs a pixel as the image calls take it, Y in bits 16 to 23, U in 8 to 15 and V in 0 to 7, so
// Ycc(200, 1, 2) is 0xC80102. Nothing is masked, so callers must keep each part within 0 to 255 or
// it spills into its neighbour.
uint32_t Ycc(int y, int u, int v) { return static_cast<uint32_t>((y << 16) | (u << 8) | v); }

// Ties an image's buffers to a scope, so they are freed even when an ASSERT leaves the test early.
// The constructor has to use EXPECT because ASSERT returns from a void function; a failed create
// is therefore recorded and the test body still runs.
struct Owned {
    PmrImage img{};
    Owned(uint32_t format, int w, int h) { EXPECT_EQ(PmrImg_Create(nullptr, &img, format, w, h), 0); }
    ~Owned() { PmrImg_Free(nullptr, &img); }
};

TEST(PmrResize, PlaneKernels) {
    const uint8_t src[4] = {0, 200, 0, 0};
    uint8_t dst[4] = {9, 9, 9, 9};
    // Arguments are source, pitch, width, height, then the same four for the target, then the
    // mode. Here the whole 2 x 2 source shrinks to one pixel.
    PmrImg_ResizePlane(src, 2, 2, 2, dst, 4, 1, 1, 1);
    EXPECT_EQ(dst[0], 100);  // (peak 200 + centre (1, 1) = 0) / 2
    // Mode 3 is the block mean: (0 + 200 + 0 + 0) / 4 = 50.
    PmrImg_ResizePlane(src, 2, 2, 2, dst, 4, 1, 1, 3);
    EXPECT_EQ(dst[0], 50);
    // Mode 0 takes the nearest source pixel at floor(x * sw / dw), here the top left one.
    PmrImg_ResizePlane(src, 2, 2, 2, dst, 4, 1, 1, 0);
    EXPECT_EQ(dst[0], 0);
    // The previous call left 0, so a distinct value is needed to show that the following calls
    // write nothing.
    dst[0] = 9;
    PmrImg_ResizePlane(src, 2, 2, 2, dst, 4, 1, 1, 2);  // unknown mode
    EXPECT_EQ(dst[0], 9);
    // Sizes below 1 do nothing.
    PmrImg_ResizePlane(src, 2, 2, 2, dst, 4, 0, 1, 0);
    // This time the source width is 0, while the call before had a target width of 0.
    PmrImg_ResizePlane(src, 2, 0, 2, dst, 4, 1, 1, 3);
    EXPECT_EQ(dst[0], 9);
}

TEST(PmrResize, EnlargingModesOneAndThreeActAsNearest) {
    const uint8_t src[6] = {10, 20, 30, 40, 50, 60};  // 3 x 2
    std::vector<uint8_t> ref(7 * 5), out(7 * 5);
    PmrImg_ResizePlane(src, 3, 3, 2, ref.data(), 7, 7, 5, 0);
    EXPECT_EQ(ref[0], 10);
    // The last target pixel (6, 4) maps to column 6 * 3 / 7 = 2 and row 4 * 2 / 5 = 1, which holds
    // 60.
    EXPECT_EQ(ref[7 * 4 + 6], 60);
    for (int mode : {1, 3}) {
        // Clearing first keeps the result of mode 1 from letting mode 3 pass without writing
        // anything.
        std::fill(out.begin(), out.end(), 0);
        PmrImg_ResizePlane(src, 3, 3, 2, out.data(), 7, 7, 5, mode);
        EXPECT_EQ(out, ref) << mode;
    }
    // Shrinking x while enlarging y still enlarges: nearest in both directions.
    const uint8_t wide[8] = {10, 20, 30, 40, 50, 60, 70, 80};  // 4 x 2
    std::vector<uint8_t> near(2 * 5), mixed(2 * 5);
    PmrImg_ResizePlane(wide, 4, 4, 2, near.data(), 2, 2, 5, 0);
    // Columns 0 and 1 read source columns 0 and 2. Rows 0 to 4 read y * 2 / 5 = 0, 0, 0, 1, 1,
    // hence three rows of 10, 30 and two of 50, 70.
    EXPECT_EQ(near, (std::vector<uint8_t>{10, 30, 10, 30, 10, 30, 50, 70, 50, 70}));
    for (int mode : {1, 3}) {
        std::fill(mixed.begin(), mixed.end(), 0);
        PmrImg_ResizePlane(wide, 4, 4, 2, mixed.data(), 2, 2, 5, mode);
        EXPECT_EQ(mixed, near) << mode;
    }
    // A larger block mean uses the 23-bit reciprocal: a 3 x 3 block.
    std::vector<uint8_t> big(9, 0);
    big[4] = 255;
    uint8_t one = 0;
    PmrImg_ResizePlane(big.data(), 3, 3, 3, &one, 1, 1, 1, 3);
    // The reciprocal is (4 + 2^23) / 9 = 932068, and (255 * 932068) >> 23 gives 28, the truncated
    // value of 28.33.
    EXPECT_EQ(one, 28);
}

// With mode 0, enlarging depends on the layout: the single plane format repeats pixels, while the
// colour format blends neighbours.
TEST(PmrResample, GrayNearestAndColourBilinear) {
    Owned g1(PMR_FMT_PLANES1, 2, 1), g2(PMR_FMT_PLANES1, 4, 1);
    g1.img.plane[0][0] = 10;
    g1.img.plane[0][1] = 20;
    PmrImg_Resample(&g1.img, &g2.img, 0);
    EXPECT_EQ(std::vector<uint8_t>(g2.img.plane[0], g2.img.plane[0] + 4), (std::vector<uint8_t>{10, 10, 20, 20}));

    Owned c1(PMR_FMT_COLOR24, 2, 1), c2(PMR_FMT_COLOR24, 4, 1);
    // Pixel 0 is never written, so the expected 0 at the left relies on a newly created image
    // reading as zero.
    PmrImg_PutPixel(&c1.img, 1, 0, Ycc(100, 100, 100));
    PmrImg_Resample(&c1.img, &c2.img, 0);
    // Each source pixel covers two target pixels. At x = 1 the blend is (0 * 1 + 100 * 1) / 2 =
    // 50; the last source pixel has no right neighbour and blends with itself, which gives 100
    // twice.
    const int expect[4] = {0, 50, 100, 100};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PmrImg_GetPixel(&c2.img, x, 0), Ycc(expect[x], expect[x], expect[x])) << x;

    // A size below 1 does nothing.
    Owned c3(PMR_FMT_COLOR24, 4, 1);
    c3.img.width = 0;
    PmrImg_Resample(&c1.img, &c3.img, 0);
    // Byte 3 starts pixel 1, which would have become 50 had the resample run.
    EXPECT_EQ(c3.img.plane[0][3], 0);
}

TEST(PmrResample, YuyvPairKernelLeavesLastOddColumn) {
    Owned s(PMR_FMT_YUYV, 8, 2), d(PMR_FMT_YUYV, 5, 2);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y) PmrImg_PutPixel(&s.img, x, y, Ycc(10 * x + y, 100 + x, 200 + x));
    // The filler differs from the source bytes checked here, so untouched target bytes stand out.
    PmrImg_Fill(&d.img, 0xEE);
    PmrImg_Resample(&s.img, &d.img, 0);
    // sx = 8/5 in 16.16; pair 0: x0 = 0, x1 = 1; pair 1: x0 = 3, x1 = 4.
    // (A pair's chroma is that of its odd pixel, written last.)
    EXPECT_EQ(PmrImg_GetPixel(&d.img, 0, 1), Ycc(1, 101, 201));
    EXPECT_EQ(PmrImg_GetPixel(&d.img, 1, 1), Ycc(11, 101, 201));
    EXPECT_EQ(PmrImg_GetPixel(&d.img, 2, 0), Ycc(30, 105, 205));  // chroma of the pair holding x1 = 4
    EXPECT_EQ(PmrImg_GetPixel(&d.img, 3, 0), Ycc(40, 105, 205));
    EXPECT_EQ(d.img.plane[0][8], 0xEE);  // last odd column not written
    EXPECT_EQ(d.img.plane[0][9], 0xEE);
}

TEST(PmrResample, Color24ModeThreeShrinkIsTheBlockMeanPerByte) {
    const int sw = 11, sh = 7, dw = 3, dh = 2;
    Owned s(PMR_FMT_COLOR24, sw, sh), d(PMR_FMT_COLOR24, dw, dh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) PmrImg_PutPixel(&s.img, x, y, Ycc((x * 23 + y * 7) & 0xFF, (x * y * 5) & 0xFF, 255 - x * 3));
    PmrImg_Resample(&s.img, &d.img, 3);
    // Whole-number factors: 11 / 3 and 7 / 2 both give 3, so only the first 9 columns and 6 rows
    // are averaged and the rest is dropped.
    const int fx = sw / dw, fy = sh / dh;
    const int64_t k = ((fx * fy) / 2 + (1 << 23)) / (fx * fy);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 3; ++c) {
                int64_t sum = 0;
                for (int yy = 0; yy < fy; ++yy)
                    for (int xx = 0; xx < fx; ++xx) sum += s.img.plane[0][(y * fy + yy) * s.img.pitch[0] + 3 * (x * fx + xx) + c];
                EXPECT_EQ(d.img.plane[0][y * d.img.pitch[0] + 3 * x + c], (sum * k) >> 23) << x << "," << y << "," << c;
            }
}

TEST(PmrResample, NearestAcrossLayouts) {
    Owned s(PMR_FMT_I420, 8, 8), d(PMR_FMT_NV12, 4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) PmrImg_PutPixel(&s.img, x, y, Ycc(x * 30, 50 + x, 90 + y));
    PmrImg_Resample(&s.img, &d.img, 0);
    // Only luma is compared, because in these layouts neighbouring pixels share chroma. Target x
    // reads source x * 2, so the row is 0, 60, 120, 180.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PmrImg_GetLuma(&d.img, x, y), x * 2 * 30);
}

// Linear congruential step that relies on unsigned wraparound and advances the caller's seed. The
// low 8 bits are dropped because they repeat with short periods; 24 bits remain, enough for one
// packed pixel.
uint32_t Rand(uint32_t &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// The chunked, table-driven kernels against the formulas written out.
TEST(PmrResize, KernelsMatchTheirFormulasAcrossChunks) {
    uint32_t seed = 3;
    // Source width and height, then target width and height. The set includes an unchanged size,
    // where the factor is 1 and the mean must return the source exactly, and one enlargement.
    const int sizes[][4] = {{2500, 3, 1100, 2}, {7, 5, 3, 2}, {1030, 9, 1029, 4}, {9, 7, 9, 7}, {3, 2, 2100, 3}};
    for (const auto &z : sizes) {
        const int sw = z[0], sh = z[1], dw = z[2], dh = z[3];
        std::vector<uint8_t> src(static_cast<size_t>(sw) * sh), dst(static_cast<size_t>(dw) * dh);
        for (uint8_t &b : src) b = static_cast<uint8_t>(Rand(seed));
        PmrImg_ResizePlane(src.data(), sw, sw, sh, dst.data(), dw, dw, dh, 0);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                ASSERT_EQ(dst[y * dw + x], src[(int64_t{y} * sh / dh) * sw + int64_t{x} * sw / dw]) << sw << " " << x;
        // When enlarging, a factor such as 3 / 2100 is 0 and the reciprocal below would divide by
        // zero.
        if (dw > sw || dh > sh) continue;
        PmrImg_ResizePlane(src.data(), sw, sw, sh, dst.data(), dw, dw, dh, 3);
        const int fx = sw / dw, fy = sh / dh;
        const int64_t k = ((fx * fy) / 2 + (1 << 23)) / (fx * fy);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                int64_t sum = 0;
                for (int yy = 0; yy < fy; ++yy)
                    for (int xx = 0; xx < fx; ++xx) sum += src[(y * fy + yy) * sw + x * fx + xx];
                ASSERT_EQ(dst[y * dw + x], (sum * k) >> 23) << sw << " " << x << "," << y;
            }
    }
}

// Reference of the source-driven bilinear enlarge, straight from its formula.
uint32_t BilinearReference(const PmrImage &src, int dw, int dh, int x, int y) {
    const int64_t sw = src.width, sh = src.height;
    for (int64_t sy = 0; sy < sh; ++sy) {
        const int64_t y0 = sy * dh / sh, y1 = (sy + 1) * dh / sh;
        // Cells are half open, so each target row belongs to exactly one of them. An empty cell is
        // skipped here too, which keeps the divisor below from being 0.
        if (y < y0 || y >= y1) continue;
        for (int64_t sx = 0; sx < sw; ++sx) {
            const int64_t x0 = sx * dw / sw, x1 = (sx + 1) * dw / sw;
            if (x < x0 || x >= x1) continue;
            // At the right and bottom edges the neighbour is the pixel itself, so the last cell
            // stays flat in that direction.
            const int32_t sx1 = static_cast<int32_t>(std::min(sx + 1, sw - 1)), sy1 = static_cast<int32_t>(std::min(sy + 1, sh - 1));
            const uint32_t p00 = PmrImg_GetPixel(&src, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            const uint32_t p01 = PmrImg_GetPixel(&src, static_cast<int32_t>(sx), sy1);
            const uint32_t p10 = PmrImg_GetPixel(&src, sx1, static_cast<int32_t>(sy));
            const uint32_t p11 = PmrImg_GetPixel(&src, sx1, sy1);
            const int64_t a = y - y0, b = y1 - y, c = x1 - x, d = x - x0;
            uint32_t out = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                auto ch = [shift](uint32_t v) { return static_cast<int64_t>((v >> shift) & 0xFF); };
                // The four weights add up to the cell area. There is a single truncating division
                // at the end; rounding per direction would give different values.
                out |= static_cast<uint32_t>((c * (ch(p00) * b + ch(p01) * a) + ch(p10) * b * d + ch(p11) * a * d) /
                                             ((y1 - y0) * (x1 - x0)))
                       << shift;
            }
            return out;
        }
    }
    // Wider than any 24-bit pixel, so a target position outside all cells cannot match by
    // accident.
    return 0xFFFFFFFF;
}

TEST(PmrResample, EnlargeAndNearestMatchTheirFormulas) {
    uint32_t seed = 11;
    const struct {
        uint32_t from, to;
        int sw, sh, dw, dh;
    } cases[] = {
        {PMR_FMT_COLOR24, PMR_FMT_COLOR24, 5, 3, 17, 11},  // inlined layout path
        {PMR_FMT_YUV24, PMR_FMT_I444, 4, 4, 13, 9},        // per-format accessors
        {PMR_FMT_COLOR24, PMR_FMT_COLOR24, 3, 2, 3, 700},  // tall cells
        {PMR_FMT_I444, PMR_FMT_I444, 2, 1, 300, 300},      // cells of 45000 pixels
        {PMR_FMT_COLOR24, PMR_FMT_COLOR24, 1, 1, 300, 250},  // one cell past 65535 pixels
    };
    for (const auto &c : cases) {
        Owned s(c.from, c.sw, c.sh), d(c.to, c.dw, c.dh);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) PmrImg_PutPixel(&s.img, x, y, Rand(seed) & 0xFFFFFF);
        PmrImg_Resample(&s.img, &d.img, 0);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                ASSERT_EQ(PmrImg_GetPixel(&d.img, x, y), BilinearReference(s.img, c.dw, c.dh, x, y))
                    << std::hex << c.from << std::dec << " " << x << "," << y;
    }
    // Nearest shrink through the inlined NV12 path and the I420 to NV16 accessors.
    const uint32_t pairs[][2] = {{PMR_FMT_NV12, PMR_FMT_NV12}, {PMR_FMT_I420, PMR_FMT_NV16}};
    for (const auto &p : pairs) {
        Owned s(p[0], 2100, 6), d(p[1], 1030, 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 2100; ++x) PmrImg_PutPixel(&s.img, x, y, Rand(seed) & 0xFFFFFF);
        // The reference is stored in the target format, so it goes through the same chroma sharing
        // as the result before the two are compared.
        Owned ref(p[1], 1030, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 1030; ++x)
                PmrImg_PutPixel(&ref.img, x, y, PmrImg_GetPixel(&s.img, static_cast<int32_t>(int64_t{x} * 2100 / 1030), y * 6 / 4));
        PmrImg_Resample(&s.img, &d.img, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 1030; ++x) ASSERT_EQ(PmrImg_GetPixel(&d.img, x, y), PmrImg_GetPixel(&ref.img, x, y)) << x;
    }
}

TEST(PmrDraw, LinesAndShapes) {
    Owned g(PMR_FMT_PLANES1, 6, 4);
    const LmvPoint a{0, 0}, b{4, 1}, out{6, 0};
    EXPECT_EQ(PmrImg_DrawLine(&g.img, &a, &b, 0xFFFFFF, 0), 0);
    // The row is truncated, not rounded: at x = 3 it is 3 * 1 / 4 = 0, and only the end point
    // reaches row 1. The count of 5 together with these positions proves nothing else was painted.
    const int painted[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}};
    int count = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) count += g.img.plane[0][y * g.img.pitch[0] + x] == 255;
    EXPECT_EQ(count, 5);
    for (const auto &p : painted) EXPECT_EQ(g.img.plane[0][p[1] * g.img.pitch[0] + p[0]], 255);
    EXPECT_EQ(PmrImg_DrawLine(&g.img, &a, &out, 0xFFFFFF, 0), PMR_ERR_BAD_POINT_COUNT);
    // The first line painted (0, 0), so the image must be cleared to show that a line with equal
    // end points succeeds but paints nothing.
    PmrImg_Fill(&g.img, 0);
    EXPECT_EQ(PmrImg_DrawLine(&g.img, &a, &a, 0xFFFFFF, 0), 0);
    EXPECT_EQ(g.img.plane[0][0], 0);
    // Steep line with half-width 1 through the pixel writer.
    Owned y(PMR_FMT_YUYV, 6, 4);
    const LmvPoint top{2, 0}, bottom{2, 3};
    EXPECT_EQ(PmrImg_DrawLine(&y.img, &top, &bottom, Ycc(200, 1, 2), 1), 0);
    // Half-width 1 adds one column on each side of x = 2, and both end rows are included.
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(PmrImg_GetLuma(&y.img, x, r), (x >= 1 && x <= 3) ? 200 : 0);

    Owned disc(PMR_FMT_PLANES1, 9, 9);
    const LmvPoint centre{4, 4};
    PmrImg_FillDisc(&disc.img, &centre, 0x640000, 2);
    int inside = 0;
    for (int i = 0; i < 81; ++i) inside += disc.img.plane[0][(i / 9) * disc.img.pitch[0] + i % 9] == 100;
    // The limit is strict: (2, 0) gives 4 and is left out, while (1, 1) gives 2 and is in, leaving
    // a 3 x 3 square.
    EXPECT_EQ(inside, 9);  // dx^2 + dy^2 < 4
    Owned rect(PMR_FMT_PLANES1, 8, 8);
    const LmvRect r{2, 2, 6, 6};
    PmrImg_DrawRectOutline(&rect.img, &r, 0xFF0000, 0);
    EXPECT_EQ(rect.img.plane[0][2 * rect.img.pitch[0] + 2], 255);
    // Right and bottom are exclusive, so the far corner of the outline is (5, 5), not (6, 6).
    EXPECT_EQ(rect.img.plane[0][5 * rect.img.pitch[0] + 5], 255);
    EXPECT_EQ(rect.img.plane[0][3 * rect.img.pitch[0] + 3], 0);
    Owned ring(PMR_FMT_PLANES1, 21, 21);
    const int32_t e[5] = {10, 10, 8, 4, 0};
    PmrImg_DrawEllipseRing(&ring.img, e, 0xFF0000);
    // The centre is (10, 10) and the horizontal half axis 8, so the ring crosses x = 18 while its
    // centre stays empty.
    EXPECT_EQ(ring.img.plane[0][10 * ring.img.pitch[0] + 18], 255);
    EXPECT_EQ(ring.img.plane[0][10 * ring.img.pitch[0] + 10], 0);
    const int32_t flat[5] = {10, 10, 0, 4, 0};
    PmrImg_DrawEllipseRing(&ring.img, flat, 0x10000);  // an axis below 1 does nothing

    Owned col(PMR_FMT_COLOR24, 5, 4);
    LmvRect box;
    PmrImg_Color24BoundsNot(&box, &col.img, 0);
    // When no pixel differs from the given colour, left comes back greater than right.
    EXPECT_TRUE(box.left == 5 && box.top == 4 && box.right == 1 && box.bottom == 4);
    PmrImg_PutPixel(&col.img, 3, 2, 0x000001);
    PmrImg_Color24BoundsNot(&box, &col.img, 0);
    // One differing channel is enough to count, and right and bottom lie one past the pixel at (3,
    // 2).
    EXPECT_TRUE(box.left == 3 && box.top == 2 && box.right == 4 && box.bottom == 3);
    // An image of another format yields a zero width box, replacing the values left by the
    // previous call.
    PmrImg_Color24BoundsNot(&box, &g.img, 0);
    EXPECT_TRUE(box.left == 0 && box.right == 0);
}

}  // namespace
