/*
 * Pins the single-pixel colour converters to literal packed words, then drives the image-level
 * converter over small allocated images. The YUV words carry Y in bits 16 to 23, U in 8 to 15 and
 * V in 0 to 7. The image tests cover the one real conversion, the same-format case that falls
 * through to a plain copy, and the error codes that must come back to the caller.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/convert.h"
#include "skin_engine/image/image.h"

namespace {

uint32_t RgbToYuv(uint32_t rgb) {
    uint32_t out = 0;
    MrvCvt_PixelRgbToYuv(rgb, &out);
    return out;
}

uint32_t YuvToRgb(uint32_t yuv) {
    uint32_t out = 0;
    MrvCvt_PixelYuvToRgb(yuv, &out);
    return out;
}

TEST(Convert, ReferenceColours) {
    EXPECT_EQ(RgbToYuv(0xFFFFFF), 0xFF8080u);
    EXPECT_EQ(RgbToYuv(0x000000), 0x008080u);
    EXPECT_EQ(RgbToYuv(0x808080), 0x808080u);
    // Luma follows the full-range BT.601 weights: 0.299 * 255 = 76.2 gives 76. V would reach 255.5
    // and is held at 255.
    EXPECT_EQ(RgbToYuv(0xFF0000), (76u << 16) | (85u << 8) | 255u);
    // The trip back loses one step of red: 76 + 1.402 * (255 - 128) = 254.05, so 0xFE and not
    // 0xFF.
    EXPECT_EQ(YuvToRgb((76u << 16) | (85u << 8) | 255u), 0xFE0000u);
    EXPECT_EQ(RgbToYuv(0x00FF00), (150u << 16) | (44u << 8) | 21u);
    EXPECT_EQ(RgbToYuv(0x0000FF), (29u << 16) | (255u << 8) | 107u);
    const uint32_t foundation = (239u << 16) | (215u << 8) | 171u;
    EXPECT_EQ(RgbToYuv(foundation), (217u << 16) | (102u << 8) | 144u);
    EXPECT_EQ(YuvToRgb((217u << 16) | (102u << 8) | 144u), foundation);
    uint8_t px[3] = {50, 100, 200};
    // Source and destination are the same three bytes, so the converter must read B, G and R
    // before it stores Y. Here Y = 0.114 * 50 + 0.587 * 100 + 0.299 * 200 = 124.2.
    MrvCvt_BgrToYuv24(px, 3, px, 3, 1, 1);
    EXPECT_EQ(px[0], 124);
    EXPECT_EQ(px[1], 86);
    EXPECT_EQ(px[2], 182);
}

// The row kernels against the single-pixel converters: tests/kernels/.

TEST(ConvertImage, Yuv24ToBgr24AndSameFormatCopies) {
    MrvImage yuv{}, bgr{}, other{};
    ASSERT_EQ(MrvImg_Alloc(nullptr, &yuv, MRV_FMT_YUV24, 3, 2), 0);
    ASSERT_EQ(MrvImg_Alloc(nullptr, &bgr, MRV_FMT_BGR24, 3, 2), 0);
    ASSERT_EQ(MrvImg_Alloc(nullptr, &other, MRV_FMT_YUV24, 3, 2), 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) MrvImg_SetPixel(&yuv, x, y, (217u << 16) | (102u << 8) | 144u);
    EXPECT_EQ(MrvCvt_ConvertImage(&yuv, &bgr), 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(MrvImg_GetPixel(&bgr, x, y), (171u << 16) | (215u << 8) | 239u);
    EXPECT_EQ(MrvCvt_ConvertImage(&yuv, &other), 0);
    EXPECT_EQ(MrvImg_GetPixel(&other, 2, 1), MrvImg_GetPixel(&yuv, 2, 1));

    // Every other pair is refused and the destination keeps its bytes.
    const uint32_t before = MrvImg_GetPixel(&yuv, 0, 0);
    EXPECT_EQ(MrvCvt_ConvertImage(&bgr, &yuv), LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(MrvImg_GetPixel(&yuv, 0, 0), before);
    MrvImg_Free(nullptr, &yuv);
    MrvImg_Free(nullptr, &bgr);
    MrvImg_Free(nullptr, &other);
}

// Both images carry the same unknown format, so the converter takes the copy path, and the code
// returned by the copy has to reach the caller instead of a 0.
TEST(ConvertImage, SameFormatReportsTheCopyFailure) {
    uint8_t a[16] = {}, b[16] = {};
    MrvImage src{}, dst{};
    src.format = dst.format = 0x02000013u;  // a three-channel layout no copy knows
    src.width = dst.width = 2;
    src.height = dst.height = 1;
    src.pitch[0] = dst.pitch[0] = 16;
    src.data = a;
    dst.data = b;
    EXPECT_EQ(MrvCvt_ConvertImage(&src, &dst), LMV_ERR_UNSUPPORTED_FORMAT);
}

}  // namespace
