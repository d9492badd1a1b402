/*
 * Checks the image-level reduced copy, first on bytes small enough to work out by hand and then on
 * random pictures against brute-force loops. Subsampled layouts must give the truncated mean of
 * each block, while I444 must give the block's top left pixel. The random tests pack one 4:4:4
 * picture into a host layout, reduce it into a destination with a guard byte per row, and compare
 * pixel by pixel or as whole buffers.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

#include "skin_engine/image/image.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"

namespace {

using namespace ternavo_test;

// A destination that owns its bytes, with img.data pointing into them. The pitch is 3 * w + 1, so
// rows do not start at a multiple of three bytes and each ends in one guard byte that still holds
// the fill.
struct Yuv24 {
    MrvImage img{};
    std::vector<uint8_t> bytes;
    Yuv24(int32_t w, int32_t h, uint8_t fill = 0xEE) : bytes(static_cast<size_t>(3 * w + 1) * h, fill) {
        img.format = MRV_FMT_YUV24;
        img.width = w;
        img.height = h;
        img.pitch[0] = 3 * w + 1;
        img.data = bytes.data();
    }
    // Points at the three bytes Y, U, V of one pixel. Neither coordinate is checked, so the caller
    // keeps x and y inside the image.
    const uint8_t *at(int32_t x, int32_t y) const { return &bytes[static_cast<size_t>(y) * img.pitch[0] + 3 * x]; }
};

// Wraps the caller's bytes without owning them. The other planes and pitches stay zero, which
// suits the single-block packed layouts used here.
MrvImage PackedView(uint8_t *bytes, uint32_t format, int32_t w, int32_t h, int32_t pitch) {
    MrvImage m{};
    m.format = format;
    m.width = w;
    m.height = h;
    m.pitch[0] = pitch;
    m.data = bytes;
    return m;
}

TEST(Downscale, YuyvTwoByTwoBlockMeans) {
    // Rows: Y0 U Y1 V pairs.
    uint8_t src[4 * 8] = {10, 100, 20, 200, 30, 50, 40, 60,
                          50, 110, 60, 210, 70, 70, 80, 80,
                          1,  1,   2,  2,   3,  3,  4,  4,
                          5,  5,   6,  6,   7,  7,  8,  9};
    MrvImage s = PackedView(src, MRV_FMT_YUYV, 4, 4, 8);
    Yuv24 d(2, 2);
    MrvImg_Downscale(&s, &d.img, 2, 2);
    EXPECT_EQ(d.at(0, 0)[0], (10 + 20 + 50 + 60) / 4);
    // One U byte serves two pixels, so a 2 x 2 block counts each of its two U bytes twice: 2 *
    // (100 + 110) / 4 = 105.
    EXPECT_EQ(d.at(0, 0)[1], 2 * (100 + 110) / 4);
    EXPECT_EQ(d.at(0, 0)[2], 2 * (200 + 210) / 4);
    EXPECT_EQ(d.at(1, 0)[0], (30 + 40 + 70 + 80) / 4);
    EXPECT_EQ(d.at(1, 0)[1], 2 * (50 + 70) / 4);
    // The only expected value here with a remainder: 26 / 4 = 6.5 must come out as 6, which tells
    // truncation from rounding.
    EXPECT_EQ(d.at(1, 1)[2], 2 * (4 + 9) / 4);
}

TEST(Downscale, StepXOneAndTheY1vy0uOrder) {
    // Two rows of a single pair. With a step of 1 across and 2 down, each output pixel averages
    // one column, such as (10 + 12) / 2 = 11, and both pixels get the same chroma.
    uint8_t src[2 * 4] = {10, 20, 30, 40, 12, 22, 32, 42};
    Yuv24 d(2, 1);
    MrvImage yuyv = PackedView(src, MRV_FMT_YUYV, 2, 2, 4);
    MrvImg_Downscale(&yuyv, &d.img, 1, 2);
    EXPECT_EQ(d.at(0, 0)[0], 11);  // Y0
    EXPECT_EQ(d.at(1, 0)[0], 31);  // Y1
    EXPECT_EQ(d.at(0, 0)[1], 21);
    EXPECT_EQ(d.at(1, 0)[2], 41);
    // The same bytes read in the other order. The destination is reused, and as each expected
    // value differs from the one left by the first pass, a copy that wrote nothing would fail.
    MrvImage y1vy0u = PackedView(src, MRV_FMT_Y1VY0U, 2, 2, 4);
    MrvImg_Downscale(&y1vy0u, &d.img, 1, 2);
    EXPECT_EQ(d.at(0, 0)[0], 31);  // byte 2 is the left pixel's luma
    EXPECT_EQ(d.at(1, 0)[0], 11);
    EXPECT_EQ(d.at(0, 0)[1], 41);  // U at byte 3
    EXPECT_EQ(d.at(0, 0)[2], 21);  // V at byte 1
}

TEST(Downscale, I444TakesTheNearestPixel) {
    Yuv444 pic(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) pic.Set(x, y, {static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    HostImage host = Pack(pic, LMV_FMT_I444, 2);
    MrvImage s = MrvView(*host.get());
    // Three columns are asked for although 8 / 3 is 2. That works for a nearest copy, which reads
    // columns 0, 3 and 6 only; a mean over the third block would need column 8, outside the
    // picture.
    Yuv24 d(3, 2);
    MrvImg_Downscale(&s, &d.img, 3, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Pixel (2, 1) comes from source (6, 3), so its luma is 60 + 3 = 63. A block mean
            // would give a different value.
            EXPECT_EQ(d.at(x, y)[0], 10 * 3 * x + 3 * y);
            EXPECT_EQ(d.at(x, y)[1], 3 * x);
            EXPECT_EQ(d.at(x, y)[2], 3 * y);
        }
}

// Fills a picture from a seeded generator. The braces fix the order of the three draws as Y, U, V,
// so one seed and size give the same picture each time.
Yuv444 Painted(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Yuv444 pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.Set(x, y, {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    return pic;
}

// The I444 rows with constant steps 2 and 4 and the general step all pick the
// same pixels as a brute-force nearest copy.
TEST(Downscale, I444NearestMatchesBruteForceAtEveryStep) {
    const Yuv444 pic = Painted(37, 23, 444);
    HostImage host = Pack(pic, LMV_FMT_I444, 3);
    MrvImage s = MrvView(*host.get());
    for (auto [sx, sy] : {std::pair{2, 2}, std::pair{4, 4}, std::pair{2, 3}, std::pair{3, 1}, std::pair{5, 2},
                          std::pair{1, 1}}) {
        // The assertions below do not print the steps, so the trace adds them to any failure.
        SCOPED_TRACE(testing::Message() << sx << "x" << sy);
        const int dw = 37 / sx, dh = 23 / sy;
        Yuv24 d(dw, dh);
        MrvImg_Downscale(&s, &d.img, sx, sy);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Expected values come from the unpacked picture and not from the packed image, so
                // an error in packing would show up too.
                const ternavo_test::Yuv c = pic.At(x * sx, y * sy);
                ASSERT_EQ(d.at(x, y)[0], c.y);
                ASSERT_EQ(d.at(x, y)[1], c.u);
                ASSERT_EQ(d.at(x, y)[2], c.v);
            }
    }
}

// Packs, reduces and returns the whole destination buffer. The guard bytes are part of it, so
// comparing two results also compares the row ends.
std::vector<uint8_t> Reduce(const Yuv444 &pic, uint32_t lmvFormat, int32_t dw, int32_t dh, int32_t sx, int32_t sy) {
    HostImage host = Pack(pic, lmvFormat, 3);
    MrvImage s = MrvView(*host.get());
    Yuv24 d(dw, dh);
    MrvImg_Downscale(&s, &d.img, sx, sy);
    return d.bytes;
}

// Layouts are compared only within one subsampling. The first three lines hold 4:2:2 data, the
// last two 4:2:0, whose chroma is also shared between rows.
TEST(Downscale, LayoutsOfOneSubsamplingAgree) {
    const Yuv444 pic = Painted(32, 24, 5);
    EXPECT_EQ(Reduce(pic, LMV_FMT_YUYV, 8, 6, 4, 4), Reduce(pic, LMV_FMT_I422, 8, 6, 4, 4));
    EXPECT_EQ(Reduce(pic, LMV_FMT_YUYV, 8, 6, 4, 4), Reduce(pic, LMV_FMT_NV16, 8, 6, 4, 4));
    EXPECT_EQ(Reduce(pic, LMV_FMT_Y1VY0U, 8, 6, 4, 4), Reduce(pic, LMV_FMT_NV16, 8, 6, 4, 4));
    EXPECT_EQ(Reduce(pic, LMV_FMT_I420, 16, 12, 2, 2), Reduce(pic, LMV_FMT_NV12, 16, 12, 2, 2));
    EXPECT_EQ(Reduce(pic, LMV_FMT_I420, 16, 12, 2, 2), Reduce(pic, LMV_FMT_NV21, 16, 12, 2, 2));
}

// The mean over the block of what each pixel reads, for any step, over every
// layout with a block-mean kernel.
void ExpectBlockMeans(const Yuv444 &pic, const int (*steps)[2], size_t stepCount) {
    // I444 is left out because it picks a pixel and does not average.
    const uint32_t formats[] = {LMV_FMT_YUYV, LMV_FMT_Y1VY0U, LMV_FMT_I422, LMV_FMT_NV16,
                                LMV_FMT_I420, LMV_FMT_NV12,   LMV_FMT_NV21};
    for (uint32_t format : formats) {
        HostImage host = Pack(pic, format, 2);
        MrvImage s = MrvView(*host.get());
        for (size_t n = 0; n < stepCount; ++n) {
            const int sx = steps[n][0], sy = steps[n][1];
            // Partial blocks at the right and bottom are dropped: 25 columns at step 3 give 8
            // outputs and leave column 24 unused.
            const int dw = pic.width / sx, dh = pic.height / sy;
            Yuv24 d(dw, dh);
            MrvImg_Downscale(&s, &d.img, sx, sy);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    uint32_t sum[3] = {0, 0, 0};
                    for (int yy = y * sy; yy < (y + 1) * sy; ++yy)
                        for (int xx = x * sx; xx < (x + 1) * sx; ++xx) {
                            // An odd step cuts through chroma pairs. At step 3 the first block
                            // covers columns 0 to 2, so in each row the first pair's chroma counts
                            // twice and the second's once.
                            const uint32_t v = MrvImg_GetPixel(&s, xx, yy);
                            sum[0] += v >> 16, sum[1] += (v >> 8) & 0xFF, sum[2] += v & 0xFF;
                        }
                    // A failed ASSERT leaves only this helper, not the test that called it.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(d.at(x, y)[c], sum[c] / (sx * sy))
                            << FormatName(format) << " step " << sx << "x" << sy << " at " << x << "," << y << " c" << c;
                }
        }
    }
}

TEST(Downscale, EveryStepAgainstBruteForceMeans) {
    const int steps[][2] = {{3, 3}, {1, 1}, {2, 3}, {4, 2}, {1, 3}, {3, 1}, {5, 4},
                            {2, 2}, {4, 4}, {8, 8}, {6, 4}, {2, 1}, {12, 2}};
    ExpectBlockMeans(Painted(25, 19, 9), steps, std::size(steps));
}

// Rows wider than one pass of column sums, and a block wider than a pass.
TEST(Downscale, WideRowsAgainstBruteForceMeans) {
    // The 1024 x 2 block can sum to 1024 * 2 * 255 = 522,240, which no longer fits 16 bits. A
    // width of 1100 still leaves room for one such block per row.
    const int steps[][2] = {{6, 2}, {2, 5}, {1026, 1}, {1024, 2}};
    ExpectBlockMeans(Painted(1100, 5, 3), steps, std::size(steps));
}

TEST(Downscale, OddLastColumnIsWrittenAndBadStepsWriteNothing) {
    // Six columns at step 2 give three outputs, so the last one, built from columns 4 and 5, has
    // no partner to be processed with.
    const Yuv444 pic = Painted(6, 2, 4);
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_Y1VY0U}) {
        HostImage host = Pack(pic, format);
        MrvImage s = MrvView(*host.get());
        Yuv24 d(3, 1);
        MrvImg_Downscale(&s, &d.img, 2, 2);
        uint32_t luma = 0;
        for (int yy = 0; yy < 2; ++yy) luma += (MrvImg_GetPixel(&s, 4, yy) >> 16) + (MrvImg_GetPixel(&s, 5, yy) >> 16);
        EXPECT_EQ(d.at(2, 0)[0], luma / 4) << FormatName(format);
        Yuv24 untouched(3, 1);
        // One bad step is enough to refuse the call, whether it is zero across or negative down.
        // Comparing the full buffer covers the guard byte as well.
        MrvImg_Downscale(&s, &untouched.img, 0, 2);
        MrvImg_Downscale(&s, &untouched.img, 2, -1);
        EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(untouched.bytes.size(), 0xEE));
    }
}

}  // namespace
