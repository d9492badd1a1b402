/*
 * Checks the image descriptor and the basic operations on it: resolving format indices, allocating
 * and laying out planes, moving the origin, reading and writing single pixels, copying,
 * thresholding and validating host images. An allocated image starts as one block in data, and
 * normalising it derives the plane pointers of planar formats. Pixels travel as packed 24-bit
 * words, so tests can compare layouts without knowing their bytes. Small hand-made buffers pin
 * byte order, and loops over many formats on 7 x 5 images cover the odd edges.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/image/image.h"
#include "skin_engine/image/pixel.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"

namespace {

using namespace ternavo_test;

// Drives both the set and get round trip and the copy test. A format whose pixels lose bits also
// needs a case in Expected.
constexpr uint32_t kEveryFormat[] = {MRV_FMT_GRAY,  MRV_FMT_Y1VY0U, MRV_FMT_YUYV,  MRV_FMT_NV12,   MRV_FMT_NV21,
                                     MRV_FMT_I420,  MRV_FMT_I422,   MRV_FMT_YYUV,  MRV_FMT_UYVY,   MRV_FMT_NV16,
                                     MRV_FMT_I444,  MRV_FMT_YUV24,  MRV_FMT_Y8U4V4, MRV_FMT_BGR24, MRV_FMT_RGB24,
                                     MRV_FMT_RGB565};

TEST(ImageFormat, ResolveMapsIndicesAndKeepsTheRest) {
    // The position in this table is the index being resolved, so the order matters. Entry 11 is
    // the number 11 itself: that index has no code and passes through unchanged.
    const uint32_t codes[16] = {0x10000011, 0x24000013, 0x20000013, 0x51000013, 0x52800013, 0x50000013,
                                0x30000013, 0x23000013, 0x21000013, 0x35000013, 0x10000013, 11,
                                0x13,       0x22000013, 0x500013,   0x400013};
    MrvImage in{};
    in.width = 7;
    in.height = 5;
    in.pitch[1] = 33;
    // A made-up address, only compared and never read. Resolving has to carry the other fields
    // over without touching pixels.
    in.data = reinterpret_cast<uint8_t *>(0x1000);
    for (uint32_t i = 0; i < 16; ++i) {
        in.format = i;
        MrvImage out{};
        MrvImg_ResolveFormat(&out, &in);
        EXPECT_EQ(out.format, codes[i]) << i;
        EXPECT_EQ(out.pitch[1], 33);
        EXPECT_EQ(out.data, in.data);
    }
    // The first value past the table, the largest one, and a code that is already resolved (entry
    // 2 of the table). The last shows that resolving twice does no harm.
    for (uint32_t kept : {16u, 0xFFFFFFFFu, 0x20000013u}) {
        in.format = kept;
        MrvImage out{};
        MrvImg_ResolveFormat(&out, &in);
        EXPECT_EQ(out.format, kept);
    }
}

TEST(ImageFormat, AllocGeometry) {
    MrvImage img{};
    ASSERT_EQ(MrvImg_Alloc(nullptr, &img, MRV_FMT_I420, 6, 4), 0);
    EXPECT_EQ(img.pitch[0], 8);
    EXPECT_EQ(img.plane[0], nullptr);  // block view until normalised
    uint8_t *block = img.data;
    ASSERT_EQ(MrvImg_Normalize(&img), 0);
    // Normalising sets pointers into the existing block and does not move it. Luma takes 8 * 4 =
    // 32 bytes, then U takes 4 * 2 = 8, which puts V at 40.
    EXPECT_EQ(img.data, block);
    EXPECT_EQ(img.plane[0], block);
    EXPECT_EQ(img.plane[1] - img.plane[0], 32);
    EXPECT_EQ(img.plane[2] - img.plane[0], 40);
    EXPECT_EQ(img.pitch[1], 4);
    EXPECT_EQ(img.pitch[2], 4);
    MrvImg_Free(nullptr, &img);
    EXPECT_EQ(img.data, nullptr);

    // Pitches are rounded up beyond the bytes in use: five BGR24 pixels need 15 bytes and get 16,
    // three RGB565 pixels need 6 and get 8. Y8U4V4 rounds the width from 9 to 16 pixels first,
    // then takes two bytes for each.
    struct Case {
        uint32_t format;
        int32_t width;
        int32_t pitch;
    } cases[] = {{MRV_FMT_BGR24, 5, 16}, {MRV_FMT_YUYV, 5, 12}, {MRV_FMT_Y8U4V4, 9, 32}, {MRV_FMT_RGB565, 3, 8},
                 {MRV_FMT_NV12, 5, 8},   {MRV_FMT_GRAY, 5, 8}};
    for (const Case &c : cases) {
        MrvImage a{};
        ASSERT_EQ(MrvImg_Alloc(nullptr, &a, c.format, c.width, 3), 0) << std::hex << c.format;
        EXPECT_EQ(a.pitch[0], c.pitch) << std::hex << c.format;
        MrvImg_Free(nullptr, &a);
    }
    MrvImage bad{};
    EXPECT_EQ(MrvImg_Alloc(nullptr, &bad, 0x60000013u, 4, 4), LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(MrvImg_Alloc(nullptr, &bad, 0x70000013u, 4, 4), LMV_ERR_UNSUPPORTED_FORMAT);
    // A refused allocation leaves data null, so there is nothing to free.
    EXPECT_EQ(bad.data, nullptr);
    MrvImage unknownPlanar{};
    unknownPlanar.format = 0x70000013u;
    EXPECT_EQ(MrvImg_Normalize(&unknownPlanar), LMV_ERR_UNSUPPORTED_FORMAT);
}

// Odd sizes: chroma of the last column and row must exist in the block.
TEST(ImageFormat, OddSizedBlocksHoldTheLastChroma) {
    MrvImage img{};
    ASSERT_EQ(MrvImg_Alloc(nullptr, &img, MRV_FMT_I420, 5, 3), 0);
    MrvImg_Normalize(&img);
    EXPECT_EQ(img.plane[2] - img.plane[1], 4 * 2);  // 3 chroma columns, 2 chroma rows
    MrvImg_Free(nullptr, &img);
    ASSERT_EQ(MrvImg_Alloc(nullptr, &img, MRV_FMT_I422, 5, 3), 0);
    MrvImg_Normalize(&img);
    // Five columns need three chroma samples, which the pitch rounds up to 4.
    EXPECT_EQ(img.pitch[1], 4);
    MrvImg_Free(nullptr, &img);
}

TEST(ImageFormat, OffsetMovesEachPlaneByItsSubsampling) {
    std::vector<uint8_t> y(64 * 8), c(64 * 8), d(64 * 8);
    MrvImage nv12{};
    nv12.format = MRV_FMT_NV12;
    nv12.width = 16;
    nv12.height = 8;
    nv12.plane[0] = y.data();
    nv12.plane[1] = c.data();
    nv12.pitch[0] = 64;
    nv12.pitch[1] = 32;
    ASSERT_EQ(MrvImg_Offset(&nv12, 4, 3), 0);
    EXPECT_EQ(nv12.plane[0] - y.data(), 64 * 3 + 4);
    // Row 3 of luma lies in chroma row 3 / 2 = 1. Across, the move is still 4 bytes, because two
    // chroma pairs of two bytes each are skipped.
    EXPECT_EQ(nv12.plane[1] - c.data(), 32 * 1 + 4);

    MrvImage i422{};
    i422.format = MRV_FMT_I422;
    i422.width = 16;
    i422.height = 8;
    i422.plane[0] = y.data();
    i422.plane[1] = c.data();
    i422.plane[2] = d.data();
    i422.pitch[0] = 64;
    i422.pitch[1] = i422.pitch[2] = 16;
    MrvImg_Offset(&i422, 6, 3);
    EXPECT_EQ(i422.plane[0] - y.data(), 64 * 3 + 6);
    // I422 halves chroma only across: the row stays 3, and column 6 becomes sample 3 in each of
    // the two separate planes.
    EXPECT_EQ(i422.plane[1] - c.data(), 16 * 3 + 3);
    EXPECT_EQ(i422.plane[2] - d.data(), 16 * 3 + 3);

    // Packed formats move data instead of a plane pointer, by two bytes a pixel for YUYV and three
    // for BGR24.
    MrvImage yuyv{};
    yuyv.format = MRV_FMT_YUYV;
    yuyv.pitch[0] = 40;
    yuyv.data = y.data();
    MrvImg_Offset(&yuyv, 2, 1);
    EXPECT_EQ(yuyv.data - y.data(), 40 + 4);
    MrvImage bgr{};
    bgr.format = MRV_FMT_BGR24;
    bgr.pitch[0] = 40;
    bgr.data = y.data();
    MrvImg_Offset(&bgr, 2, 1);
    EXPECT_EQ(bgr.data - y.data(), 40 + 6);
}

TEST(ImagePixel, Y1vy0uByteOrderAndSharedPairChroma) {
    uint8_t row[4] = {10, 20, 30, 40};
    MrvImage img{};
    img.format = MRV_FMT_Y1VY0U;
    img.width = 2;
    img.height = 1;
    img.pitch[0] = 4;
    img.data = row;
    // The left pixel's luma is byte 2 (30 = 0x1E), with U from byte 3 (0x28) and V from byte 1
    // (0x14). The right pixel differs only in luma, byte 0 (0x0A).
    EXPECT_EQ(MrvImg_GetPixel(&img, 0, 0), 0x1E2814u);
    EXPECT_EQ(MrvImg_GetPixel(&img, 1, 0), 0x0A2814u);

    uint8_t pair[4] = {1, 2, 3, 4};
    img.format = MRV_FMT_YUYV;
    img.data = pair;
    // Writing one pixel of a pair replaces the chroma of both. The left pixel keeps luma 1 but now
    // reads 0x60 and 0x70.
    MrvImg_SetPixel(&img, 1, 0, 0x506070u);
    EXPECT_EQ(MrvImg_GetPixel(&img, 0, 0), 0x016070u);
    EXPECT_EQ(MrvImg_GetPixel(&img, 1, 0), 0x506070u);
}

TEST(ImagePixel, YyuvSetIsTheInverseOfGet) {
    uint8_t pair[4] = {0, 0, 0, 0};
    MrvImage img{};
    img.format = MRV_FMT_YYUV;
    img.width = 2;
    img.height = 1;
    img.pitch[0] = 4;
    img.data = pair;
    // The two lumas come first in YYUV, so the right pixel's Y lands in byte 1, followed by the
    // shared U and V.
    MrvImg_SetPixel(&img, 1, 0, 0x112233u);
    EXPECT_EQ(pair[1], 0x11);
    EXPECT_EQ(pair[2], 0x22);
    EXPECT_EQ(pair[3], 0x33);
    EXPECT_EQ(MrvImg_GetPixel(&img, 1, 0), 0x112233u);
}

// What a format can give back of a stored word. Gray keeps luma and reads zero elsewhere; RGB565
// keeps 5, 6 and 5 bits with the low ones read as zero, so 0x0A141E returns as 0x081418.
uint32_t Expected(uint32_t format, uint32_t v) {
    if (format == MRV_FMT_GRAY) return v & 0xFF0000u;
    if (format == MRV_FMT_RGB565) return v & 0xF8FCF8u;
    return v;
}

// Exact-size heap blocks: under ASan any access past the block fails.
TEST(ImagePixel, SetGetRoundTripsOnOddImagesOfEveryFormat) {
    for (uint32_t format : kEveryFormat) {
        MrvImage img{};
        ASSERT_EQ(MrvImg_Alloc(nullptr, &img, format, 7, 5), 0) << std::hex << format;
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 7; ++x) {
                // The factor runs from 1 to 35, so the three bytes are n, 2n and 3n with no carry
                // between them: a swapped channel cannot go unnoticed.
                const uint32_t v = 0x10203u * static_cast<uint32_t>(1 + x + 7 * y) & 0xFFFFFFu;
                MrvImg_SetPixel(&img, x, y, v);
                // Read back straight after the write. Later writes to neighbours replace shared
                // chroma, so a second pass over the finished image would not match.
                ASSERT_EQ(MrvImg_GetPixel(&img, x, y), Expected(format, v)) << std::hex << format << " " << x << "," << y;
            }
        }
        MrvImg_Free(nullptr, &img);
    }
    // No pixel layout belongs to this format and data is null, so get must return 0 and set must
    // return before it touches memory.
    MrvImage none{};
    none.format = 11;
    EXPECT_EQ(MrvImg_GetPixel(&none, 0, 0), 0u);
    MrvImg_SetPixel(&none, 0, 0, 1);
}

TEST(ImageCopy, CopiesOddImagesWholeAndRefusesMismatches) {
    for (uint32_t format : kEveryFormat) {
        MrvImage a{}, b{};
        ASSERT_EQ(MrvImg_Alloc(nullptr, &a, format, 7, 5), 0);
        ASSERT_EQ(MrvImg_Alloc(nullptr, &b, format, 7, 5), 0);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x) MrvImg_SetPixel(&a, x, y, 0x030507u * (1 + x + 7 * y) & 0xFFFFFFu);
        ASSERT_EQ(MrvImg_Copy(&a, &b), 0);
        // Both sides are read after painting has ended, so shared chroma holds its final value in
        // each and no per-format expectation is needed.
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(MrvImg_GetPixel(&b, x, y), MrvImg_GetPixel(&a, x, y)) << std::hex << format << " " << x << "," << y;
        EXPECT_EQ(MrvImg_Copy(&a, &a), 0);
        // Picks a format that is sure to differ from the source, even when the source is YUYV
        // itself. The real one is put back before the image is freed.
        b.format = format == MRV_FMT_YUYV ? MRV_FMT_UYVY : MRV_FMT_YUYV;
        EXPECT_EQ(MrvImg_Copy(&a, &b), LMV_ERR_UNSUPPORTED_FORMAT);
        b.format = format;
        MrvImg_Free(nullptr, &a);
        MrvImg_Free(nullptr, &b);
    }
}

TEST(ImageThreshold, ModesAtOneHundred) {
    const uint8_t src[4] = {0, 100, 101, 255};
    // The comparison is strict: 100 falls on the low side and 101 on the high side. Modes 0 and 1
    // write 0 or 255 on both sides, while the others keep the value on one side and replace it on
    // the other.
    const uint8_t expected[6][4] = {{0, 0, 255, 255},  {255, 255, 0, 0}, {0, 0, 101, 255},
                                    {0, 100, 0, 0},    {0, 100, 255, 255}, {255, 255, 101, 255}};
    for (int mode = 0; mode <= 5; ++mode) {
        uint8_t dst[4] = {};
        EXPECT_EQ(MrvPlane_Threshold(src, 4, dst, 4, 4, 1, 100, mode), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[i], expected[mode][i]) << "mode " << mode << " v " << int(src[i]);
    }
    uint8_t inPlace[4] = {0, 100, 101, 255};
    // With a threshold of -1 even 0 lies above it, so mode 1 clears everything. Source and
    // destination are the same row.
    MrvPlane_Threshold(inPlace, 4, inPlace, 4, 4, 1, -1, 1);
    for (uint8_t v : inPlace) EXPECT_EQ(v, 0);
    uint8_t all[4] = {0, 100, 101, 255};
    // A mode past 5 still writes output, and values above the threshold become 255, as in modes 0
    // and 4.
    MrvPlane_Threshold(all, 4, all, 4, 4, 1, -1, 9);
    for (uint8_t v : all) EXPECT_EQ(v, 255);
}

// Widths are in pixels, not bytes, and the rounding depends on the format: I420 takes 9 to 12,
// Y8U4V4 to 16. A negative width gives 0.
TEST(ImageFormat, AlignWidth) {
    EXPECT_EQ(MrvImg_AlignWidth(MRV_FMT_Y8U4V4, 9), 16);
    EXPECT_EQ(MrvImg_AlignWidth(MRV_FMT_BGR24, 9), 10);
    EXPECT_EQ(MrvImg_AlignWidth(MRV_FMT_I420, 9), 12);
    EXPECT_EQ(MrvImg_AlignWidth(MRV_FMT_YUV24, 5), 8);
    EXPECT_EQ(MrvImg_AlignWidth(MRV_FMT_YUYV, 7), 8);
    EXPECT_EQ(MrvImg_AlignWidth(MRV_FMT_YUYV, -3), 0);
}

TEST(ImageCheck, HostImagesInTheirOwnView) {
    const Yuv444 pic(7, 5, {90, 100, 140});
    for (uint32_t format : kHostFormats) {
        HostImage host = Pack(pic, format, 3);
        MrvImage img = MrvView(*host.get());
        EXPECT_EQ(MrvImg_CheckHost(&img), 0) << FormatName(format);
        // Each broken variant starts from a copy of the valid view and changes one field, so the
        // refusal can only come from that field. Here the pitch is one byte short of a full row.
        MrvImage narrow = img;
        narrow.pitch[0] = static_cast<int32_t>(MrvImg_RowBytes(img.format, 7, 0)) - 1;
        EXPECT_EQ(MrvImg_CheckHost(&narrow), LMV_ERR_INVALID_PARAM) << FormatName(format);
        MrvImage empty = img;
        empty.height = 0;
        EXPECT_EQ(MrvImg_CheckHost(&empty), LMV_ERR_INVALID_PARAM);
        if (MrvFmt_IsPlanar(img.format)) {
            MrvImage noChroma = img;
            noChroma.plane[1] = nullptr;
            EXPECT_EQ(MrvImg_CheckHost(&noChroma), LMV_ERR_INVALID_PARAM) << FormatName(format);
            MrvImage shortChroma = img;
            // The cut has to be larger than any slack in the packed chroma pitch, or the image
            // would still be valid.
            shortChroma.pitch[1] -= 4;
            EXPECT_EQ(MrvImg_CheckHost(&shortChroma), LMV_ERR_INVALID_PARAM) << FormatName(format);
        } else {
            MrvImage noData = img;
            noData.data = nullptr;
            EXPECT_EQ(MrvImg_CheckHost(&noData), LMV_ERR_INVALID_PARAM);
        }
    }
    MrvImage gray{};
    gray.format = MRV_FMT_GRAY;
    gray.width = gray.height = 1;
    // This image also lacks data and a pitch, yet the answer is the format error, so the format is
    // judged before the geometry.
    EXPECT_EQ(MrvImg_CheckHost(&gray), LMV_ERR_UNSUPPORTED_FORMAT);
    MrvImage index{};
    index.format = MRV_IDX_YUYV;  // unresolved
    EXPECT_EQ(MrvImg_CheckHost(&index), LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(MrvImg_CheckHost(nullptr), LMV_ERR_INVALID_PARAM);
}

}  // namespace
