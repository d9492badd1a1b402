/*
 * Checks how caller pixel codes become internal ones and what the format predicates say about the
 * results. PmrImg_ResolveFormat rewrites the format field alone, and the pixel accessors then work
 * from the resolved code, so the tests that touch pixels resolve first. Codes without a known
 * layout must neither be read nor written.
 */
#include <gtest/gtest.h>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

// Each row pairs a caller code with its internal code. The internal side is spelled out as a
// number, not as a PMR_FMT constant, so changing a constant cannot move the expectation along with
// it.
const uint32_t kResolutions[][2] = {
    {0x11, 0x10100011},  {0x12, 0x10100012},  {0x13, 0x10100013},  {0x14, 0x10100014},
    {0x23, 0x21200013},  {0x33, 0x700013},    {0x123, 0x25200013}, {0x133, 0x600013},
    {0x223, 0x51200013}, {0x233, 0x1600013},  {0x323, 0x52200013}, {0x423, 0x50200013},
    {0x523, 0x30200013}, {0x623, 0x24200013}, {0x723, 0x22200013}, {0x823, 0x200013},
    {0x923, 0x23200013}, {0xA23, 0x36200013}, {0xB23, 0x10200013},
};

TEST(PmrFormat, ResolvesTheNineteenCallerCodes) {
    for (const auto &r : kResolutions) {
        PmrImage in{};
        in.format = r[0];
        in.width = 7;
        in.height = 9;
        // Any recognisable non-null pointer will do here, as it is compared and not followed.
        // Together with pitch[3] it shows that the later array slots are carried over too.
        in.plane[2] = reinterpret_cast<uint8_t *>(&in);
        in.pitch[3] = 44;
        PmrImage out{};
        EXPECT_EQ(PmrImg_ResolveFormat(&out, &in), &out);
        EXPECT_EQ(out.format, r[1]) << std::hex << r[0];
        EXPECT_EQ(out.width, 7);
        EXPECT_EQ(out.height, 9);
        EXPECT_EQ(out.plane[2], in.plane[2]);
        EXPECT_EQ(out.pitch[3], 44);
        // In place, and twice, gives the same.
        PmrImg_ResolveFormat(&out, &out);
        // The second call sees an internal code such as 0x21200013, which is no caller code, so it
        // passes through unchanged.
        EXPECT_EQ(out.format, r[1]);
    }
    // Near misses that must pass through untouched. 0x80000023 ends in the valid code 0x23, so a
    // lookup that masked off the high bits would wrongly turn it into 0x21200013.
    for (uint32_t other : {0u, 0x24u, 0x10100011u, 0xFFFFFFF0u, 0x80000023u}) {
        PmrImage img{};
        img.format = other;
        PmrImg_ResolveFormat(&img, &img);
        EXPECT_EQ(img.format, other);
    }
}

TEST(PmrFormat, PredicatesOverEveryCode) {
    const uint32_t yuv[] = {PMR_FMT_YUYV, PMR_FMT_UYVY, PMR_FMT_Y8U4V4, PMR_FMT_YYUV, PMR_FMT_Y1VY0U, PMR_FMT_YUV24,
                            PMR_FMT_I444, PMR_FMT_I422, PMR_FMT_NV16,   PMR_FMT_I420, PMR_FMT_NV12,   PMR_FMT_NV21};
    // PMR_FMT_I444_ALT sits here although it counts as planar further down: being planar does not
    // make a code YUV.
    const uint32_t others[] = {PMR_FMT_PLANES1,     PMR_FMT_PLANES2,   PMR_FMT_PLANES3,   PMR_FMT_PLANES4,
                               PMR_FMT_COLOR24,     PMR_FMT_COLOR24_ALT, PMR_FMT_COLOR24_B, PMR_FMT_COLOR24_C,
                               PMR_FMT_RESERVED,    PMR_FMT_I444_ALT};
    for (uint32_t c : yuv) EXPECT_TRUE(PmrFmt_IsYuv(c)) << std::hex << c;
    for (uint32_t c : others) EXPECT_FALSE(PmrFmt_IsYuv(c)) << std::hex << c;
    for (uint32_t c : yuv) EXPECT_FALSE(PmrFmt_IsGray(c));
    // The low digit of a gray code is its count, so 0x10100013 gives 3.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(PmrFmt_IsGray(0x10100010u + n));
        EXPECT_EQ(PmrFmt_Count(0x10100010u + n), n);
    }
    const uint32_t planar[] = {PMR_FMT_PLANES1, PMR_FMT_PLANES4, PMR_FMT_I444, PMR_FMT_I444_ALT, PMR_FMT_I422,
                               PMR_FMT_NV16,    PMR_FMT_I420,    PMR_FMT_NV12, PMR_FMT_NV21};
    for (uint32_t c : planar) EXPECT_TRUE(PmrFmt_IsPlanar(c)) << std::hex << c;
    for (uint32_t c : {PMR_FMT_YUYV, PMR_FMT_UYVY, PMR_FMT_Y8U4V4, PMR_FMT_YYUV, PMR_FMT_Y1VY0U, PMR_FMT_YUV24,
                       PMR_FMT_COLOR24, PMR_FMT_RESERVED})
        EXPECT_FALSE(PmrFmt_IsPlanar(c)) << std::hex << c;
    // Width-halving codes and those that halve both directions are disjoint sets; a code answering
    // yes to both would get its chroma rows divided wrongly.
    for (uint32_t c : {PMR_FMT_YUYV, PMR_FMT_UYVY, PMR_FMT_Y8U4V4, PMR_FMT_YYUV, PMR_FMT_Y1VY0U, PMR_FMT_I422,
                       PMR_FMT_NV16}) {
        EXPECT_TRUE(PmrFmt_IsHalfWidth(c)) << std::hex << c;
        EXPECT_FALSE(PmrFmt_IsHalfWidthHeight(c));
    }
    for (uint32_t c : {PMR_FMT_I420, PMR_FMT_NV12, PMR_FMT_NV21}) {
        EXPECT_TRUE(PmrFmt_IsHalfWidthHeight(c));
        EXPECT_FALSE(PmrFmt_IsHalfWidth(c));
    }
    // The class matches the code's top byte with bit 0x10000000 cleared: NV16 is 0x36200013 and
    // gives 0x26000000, I420 is 0x50200013 and gives 0x40000000. Layouts with full-size chroma or
    // none give 0.
    const uint32_t classes[][2] = {{PMR_FMT_I422, 0x20000000}, {PMR_FMT_NV16, 0x26000000}, {PMR_FMT_I420, 0x40000000},
                                   {PMR_FMT_NV12, 0x41000000}, {PMR_FMT_NV21, 0x42000000}, {PMR_FMT_YUYV, 0x21000000},
                                   {PMR_FMT_UYVY, 0x22000000}, {PMR_FMT_Y8U4V4, 0x23000000}, {PMR_FMT_YYUV, 0x24000000},
                                   {PMR_FMT_Y1VY0U, 0x25000000}, {PMR_FMT_YUV24, 0}, {PMR_FMT_COLOR24, 0},
                                   {PMR_FMT_I444, 0}, {PMR_FMT_PLANES1, 0}};
    for (const auto &c : classes) EXPECT_EQ(PmrFmt_Class(c[0]), c[1]) << std::hex << c[0];
    EXPECT_TRUE(PmrFmt_IsMaskTemplate(PMR_FMT_PLANES1));
    EXPECT_FALSE(PmrFmt_IsMaskTemplate(PMR_FMT_PLANES2));
    EXPECT_TRUE(PmrFmt_IsColorTexture(PMR_FMT_COLOR24));
    EXPECT_FALSE(PmrFmt_IsColorTexture(PMR_FMT_COLOR24_ALT));
}

TEST(PmrFormat, ReservedAndUnknownCodesAreNotRead) {
    uint8_t bytes[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    PmrImage img{};
    img.format = 0x233;
    img.width = 2;
    img.height = 1;
    img.plane[0] = bytes;
    img.pitch[0] = 8;
    PmrImg_ResolveFormat(&img, &img);
    EXPECT_EQ(img.format, PMR_FMT_RESERVED);
    // The buffer holds no zero byte, so a result of 0 proves that nothing was fetched from it.
    EXPECT_EQ(PmrImg_GetPixel(&img, 0, 0), 0u);
    img.format = 0x24;  // unknown caller code passes unchanged and is not read
    PmrImg_ResolveFormat(&img, &img);
    EXPECT_EQ(img.format, 0x24u);
    EXPECT_EQ(PmrImg_GetPixel(&img, 1, 0), 0u);
    // A write through an unknown code is dropped silently, and the first byte keeps its 10.
    PmrImg_PutPixel(&img, 0, 0, 0xFFFFFF);
    EXPECT_EQ(bytes[0], 10);
}

TEST(PmrFormat, Y1vy0uPairReadsRightPixelFirst) {
    uint8_t bytes[4] = {10, 20, 30, 40};
    PmrImage img{};
    img.format = 0x123;
    img.width = 2;
    img.height = 1;
    img.plane[0] = bytes;
    img.pitch[0] = 4;
    PmrImg_ResolveFormat(&img, &img);
    // Bytes 10, 20, 30, 40 are Y1, V, Y0, U: the left pixel takes luma from byte 2 and the right
    // one from byte 0, while both share U = 40 and V = 20.
    EXPECT_EQ(PmrImg_GetPixel(&img, 0, 0), (30u << 16) | (40u << 8) | 20u);
    EXPECT_EQ(PmrImg_GetPixel(&img, 1, 0), (10u << 16) | (40u << 8) | 20u);
    EXPECT_EQ(PmrImg_GetLuma(&img, 0, 0), 30);
    EXPECT_EQ(PmrImg_GetLuma(&img, 1, 0), 10);
}

}  // namespace
