// The fast resize kernels' limits and the resample entry's choice of them
// (every variant against the plain paths: tests/kernels/).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "makeup/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/resize_kernels.h"

namespace {

uint32_t Rand(uint32_t &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// The bilinear kernel's division in 16-bit lanes: q = (n * m) >> 16 with
// m = min(2^16 / area, 2^16 - 1), plus one where the remainder is still at
// least the area, is n / area for every numerator a cell of up to 256 pixels
// reaches (n <= 255 * area).
TEST(PmrResizeFast, BilinearDivisionIsExactUpTo256Pixels) {
    for (uint32_t area = 1; area <= 256; ++area) {
        const uint32_t m = area > 1 ? 65536 / area : 65535;
        for (uint32_t n = 0; n <= 255 * area; ++n) {
            uint32_t q = (n * m) >> 16;
            q += static_cast<uint16_t>(n - q * area) >= area;
            if (q != n / area) FAIL() << area << " " << n;
        }
    }
    EXPECT_TRUE(pmr_resize::Bilinear3Fits(7, 9, 112, 144));    // 16 x 16 cells
    EXPECT_FALSE(pmr_resize::Bilinear3Fits(7, 9, 113, 144));   // 17 x 16
    EXPECT_TRUE(pmr_resize::Bilinear3Fits(1, 1, 256, 1));
    EXPECT_FALSE(pmr_resize::Bilinear3Fits(1, 1, 257, 1));
}

struct Owned {
    PmrImage img{};
    Owned(uint32_t format, int w, int h) { EXPECT_EQ(PmrImg_Create(nullptr, &img, format, w, h), 0); }
    ~Owned() { PmrImg_Free(nullptr, &img); }
    size_t Bytes() const { return static_cast<size_t>(img.pitch[0]) * img.height; }
    std::vector<uint8_t> Plane() const { return std::vector<uint8_t>(img.plane[0], img.plane[0] + Bytes()); }
};

TEST(PmrResizeFast, ResampleTakesTheFastPathOnlyForThreeByteLayouts) {
    uint32_t seed = 23;
    const struct {
        uint32_t from, to;
        int sw, sh, dw, dh;
    } cases[] = {
        {PMR_FMT_COLOR24, PMR_FMT_COLOR24, 9, 7, 40, 31},      // fast
        {PMR_FMT_YUV24, PMR_FMT_YUV24, 10, 6, 21, 13},         // fast
        {PMR_FMT_COLOR24_B, PMR_FMT_COLOR24_B, 3, 3, 8, 9},    // fast
        {PMR_FMT_COLOR24, PMR_FMT_COLOR24, 2, 2, 40, 30},      // cells past 256 pixels
        {PMR_FMT_YUV24, PMR_FMT_I444, 4, 4, 13, 9},            // layouts differ
        {PMR_FMT_I444, PMR_FMT_I444, 5, 3, 11, 7},             // not 3 bytes a pixel
    };
    for (const auto &c : cases) {
        Owned s(c.from, c.sw, c.sh), viaEntry(c.to, c.dw, c.dh), plain(c.to, c.dw, c.dh);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) PmrImg_PutPixel(&s.img, x, y, Rand(seed) & 0xFFFFFF);
        PmrImg_Resample(&s.img, &viaEntry.img, 0);
        pmr_resize::EnlargePlain(&s.img, &plain.img);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                ASSERT_EQ(PmrImg_GetPixel(&viaEntry.img, x, y), PmrImg_GetPixel(&plain.img, x, y))
                    << std::hex << c.from << std::dec << " " << x << "," << y;
    }
}

}  // namespace
