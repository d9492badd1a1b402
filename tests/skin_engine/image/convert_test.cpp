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
    EXPECT_EQ(RgbToYuv(0xFF0000), (76u << 16) | (85u << 8) | 255u);
    EXPECT_EQ(YuvToRgb((76u << 16) | (85u << 8) | 255u), 0xFE0000u);
    EXPECT_EQ(RgbToYuv(0x00FF00), (150u << 16) | (44u << 8) | 21u);
    EXPECT_EQ(RgbToYuv(0x0000FF), (29u << 16) | (255u << 8) | 107u);
    const uint32_t foundation = (239u << 16) | (215u << 8) | 171u;
    EXPECT_EQ(RgbToYuv(foundation), (217u << 16) | (102u << 8) | 144u);
    EXPECT_EQ(YuvToRgb((217u << 16) | (102u << 8) | 144u), foundation);
    uint8_t px[3] = {50, 100, 200};
    MrvCvt_BgrToYuv24(px, 3, px, 3, 1, 1);
    EXPECT_EQ(px[0], 124);
    EXPECT_EQ(px[1], 86);
    EXPECT_EQ(px[2], 182);
}

// Every 24-bit input through each kernel, in place and out of place, against
// the single-pixel converter. 4096 rows of 4096 pixels, padded pitch.
TEST(Convert, KernelsMatchPixelConvertersOnEveryInput) {
    constexpr int32_t kWidth = 4096, kHeight = 4096, kPitch = 3 * kWidth + 5;
    std::vector<uint8_t> src(static_cast<size_t>(kPitch) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = static_cast<uint32_t>(y) * kWidth + static_cast<uint32_t>(x);
            uint8_t *p = &src[static_cast<size_t>(y) * kPitch + 3 * x];
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(3 * kWidth) * kHeight);
    // The entry points, then each compiled variant on its own.
    std::vector<mrv_cvt::RowKernels> variants = {{MrvCvt_Yuv24ToBgr, MrvCvt_BgrToYuv24},
                                                 mrv_cvt::BaselineKernels()};
    if (mrv_cvt::HasAvx2()) variants.push_back(mrv_cvt::Avx2Kernels());
    for (size_t run = 0; run < 2 * variants.size(); ++run) {
        const int direction = static_cast<int>(run % 2);
        const auto kernel = direction == 0 ? variants[run / 2].yuv24ToBgr : variants[run / 2].bgrToYuv24;
        kernel(src.data(), kPitch, out.data(), 3 * kWidth, kWidth, kHeight);
        std::vector<uint8_t> inPlace = src;
        kernel(inPlace.data(), kPitch, inPlace.data(), kPitch, kWidth, kHeight);
        int64_t mismatches = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t *s = &src[static_cast<size_t>(y) * kPitch + 3 * x];
                uint32_t expect[3];
                if (direction == 0) {
                    const uint32_t rgb = YuvToRgb((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2]);
                    expect[0] = rgb & 0xFF, expect[1] = (rgb >> 8) & 0xFF, expect[2] = rgb >> 16;
                } else {
                    const uint32_t yuv = RgbToYuv((uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0]);
                    expect[0] = yuv >> 16, expect[1] = (yuv >> 8) & 0xFF, expect[2] = yuv & 0xFF;
                }
                const uint8_t *o = &out[static_cast<size_t>(y) * 3 * kWidth + 3 * x];
                const uint8_t *q = &inPlace[static_cast<size_t>(y) * kPitch + 3 * x];
                for (int c = 0; c < 3; ++c) mismatches += (o[c] != expect[c]) + (q[c] != expect[c]);
            }
        }
        EXPECT_EQ(mismatches, 0) << "variant " << run / 2 << " direction " << direction;
    }
}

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
