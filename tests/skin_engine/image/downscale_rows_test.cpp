// The image-level square reduced copies against the block mean, on odd and
// even sizes (the row kernels' variants are checked in tests/kernels/).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/image/downscale_rows.h"
#include "skin_engine/image/image.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"

namespace {

// A destination that owns its pixels: img.data points into bytes, so a copied object would still
// write to the first one's buffer. Each row has two spare bytes, and the 0xEE fill makes a write
// past the last pixel visible.
struct Yuv24 {
    MrvImage img{};
    std::vector<uint8_t> bytes;
    Yuv24(int32_t w, int32_t h) : bytes(static_cast<size_t>(3 * w + 2) * h, 0xEE) {
        img.format = MRV_FMT_YUV24;
        img.width = w;
        img.height = h;
        img.pitch[0] = 3 * w + 2;
        img.data = bytes.data();
    }
};

// Through the image-level copy (the chosen variant, full blocks and
// remainders) against the block mean of what each pixel reads.
TEST(DownscaleRows, SquareStepsEqualTheBlockMean) {
    using namespace ternavo_test;
    // The fixed seed repeats the same pictures on each run, so a failing position can be found
    // again.
    std::mt19937 rng(23);
    const uint32_t formats[] = {LMV_FMT_I420, LMV_FMT_I422, LMV_FMT_NV12, LMV_FMT_NV21,
                                LMV_FMT_NV16, LMV_FMT_YUYV, LMV_FMT_Y1VY0U};
    // The sizes leave remainders: 75 x 37 at step 16 gives 4 x 2 blocks with 11 columns and 5 rows
    // unused. 9 x 9 at step 16 gives a 0 x 0 destination, which the copy has to accept without
    // writing.
    const int sizes[][2] = {{75, 37}, {136, 18}, {9, 9}, {531, 35}};
    for (const auto &size : sizes) {
        const int w = size[0], h = size[1];
        Yuv444 pic(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pic.Set(x, y, {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
        for (uint32_t format : formats) {
            HostImage host = Pack(pic, format, 3);
            MrvImage s = MrvView(*host.get());
            for (int step : {2, 4, 8, 16}) {
                const int dw = w / step, dh = h / step;
                Yuv24 d(dw, dh);
                MrvImg_Downscale(&s, &d.img, step, step);
                for (int y = 0; y < dh; ++y) {
                    for (int x = 0; x < dw; ++x) {
                        // The largest sum is 16 * 16 * 255 = 65,280, far inside 32 bits.
                        uint32_t sum[3] = {0, 0, 0};
                        for (int yy = y * step; yy < (y + 1) * step; ++yy)
                            for (int xx = x * step; xx < (x + 1) * step; ++xx) {
                                // Pixels that share a chroma sample each return it, so the sample
                                // is weighted by how many pixels of the block use it.
                                const uint32_t v = MrvImg_GetPixel(&s, xx, yy);
                                sum[0] += v >> 16, sum[1] += (v >> 8) & 0xFF, sum[2] += v & 0xFF;
                            }
                        const uint8_t *o = &d.bytes[static_cast<size_t>(y) * d.img.pitch[0] + 3 * x];
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(o[c], sum[c] / (step * step))
                                << FormatName(format) << " " << w << "x" << h << " step " << step << " at " << x << "," << y;
                    }
                    // The row padding stays as it was.
                    const uint8_t *pad = &d.bytes[static_cast<size_t>(y) * d.img.pitch[0] + 3 * dw];
                    // Checked row by row, because an overrun here would be hidden in the pixels if
                    // the pitch were exactly 3 * dw.
                    ASSERT_EQ(pad[0], 0xEE);
                    ASSERT_EQ(pad[1], 0xEE);
                }
            }
        }
    }
}

}  // namespace
