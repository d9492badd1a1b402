// The row kernels of the square reduced copies: every compiled
// variant against the plain row, and the image-level copy against the block
// mean, on odd and even sizes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/image/downscale_rows.h"
#include "skin_engine/image/image.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"

namespace {

using mrv_down::ReduceRowFn;
using mrv_down::ReduceRows;

// kPacked*: Y C Y C pairs in one row, U at byte 1 (or at byte 3).
enum class Chroma { kPlanar, kPlanarShared, kUFirst, kVFirst, kPackedUFirst, kPackedVFirst };

// Source rows of one destination row of `width` pixels, each in its own
// buffer that ends where the row ends (so a read past it trips ASan), and
// starts one byte into its allocation (unaligned).
struct RowSet {
    std::vector<std::vector<uint8_t>> buffers;
    ReduceRows rows{};

    const uint8_t *Add(size_t bytes, std::mt19937 &rng, int fill) {
        std::vector<uint8_t> b(bytes + 1);
        for (auto &v : b) {
            const uint8_t r = static_cast<uint8_t>(rng());
            v = fill == 0 ? r : fill == 1 ? 255 : static_cast<uint8_t>(r < 128 ? 255 : (r < 192 ? 254 : 0));
        }
        buffers.push_back(std::move(b));
        return buffers.back().data() + 1;
    }

    RowSet(int step, int32_t width, Chroma chroma, std::mt19937 &rng, int fill) {
        buffers.reserve(48);
        const size_t samples = static_cast<size_t>(step / 2) * width;
        const bool packed = chroma == Chroma::kPackedUFirst || chroma == Chroma::kPackedVFirst;
        rows.chromaStep = packed ? 4 : chroma == Chroma::kPlanar || chroma == Chroma::kPlanarShared ? 1 : 2;
        for (int i = 0; i < step; ++i) {
            if (packed) {
                const uint8_t *row = Add(4 * samples, rng, fill);
                rows.luma[i] = row;
                rows.u[i] = chroma == Chroma::kPackedUFirst ? row + 1 : row + 3;
                rows.v[i] = chroma == Chroma::kPackedUFirst ? row + 3 : row + 1;
                continue;
            }
            rows.luma[i] = Add(static_cast<size_t>(step) * width, rng, fill);
            if (chroma == Chroma::kPlanarShared && (i & 1)) {
                rows.u[i] = rows.u[i - 1];
                rows.v[i] = rows.v[i - 1];
            } else if (rows.chromaStep == 1) {
                rows.u[i] = Add(samples, rng, fill);
                rows.v[i] = Add(samples, rng, fill);
            } else {
                const uint8_t *pair = Add(2 * samples, rng, fill);
                rows.u[i] = chroma == Chroma::kUFirst ? pair : pair + 1;
                rows.v[i] = chroma == Chroma::kUFirst ? pair + 1 : pair;
            }
        }
    }
};

std::vector<uint8_t> RunRow(ReduceRowFn row, const ReduceRows &rows, int32_t width) {
    std::vector<uint8_t> out(3 * static_cast<size_t>(width) + 8, 0xA5);
    row(rows, out.data(), width);
    return out;
}

TEST(DownscaleRows, EveryVariantMatchesThePlainRow) {
    std::vector<std::pair<const char *, mrv_down::ReduceKernels>> variants = {{"plain", mrv_down::PlainKernels()}};
    if (mrv_down::HasAvx2()) variants.push_back({"avx2", mrv_down::Avx2Kernels()});
    const mrv_down::ReduceKernels plain = mrv_down::PlainKernels();
    std::mt19937 rng(17);
    const Chroma layouts[] = {Chroma::kPlanar,       Chroma::kPlanarShared, Chroma::kUFirst,
                              Chroma::kVFirst,       Chroma::kPackedUFirst, Chroma::kPackedVFirst};
    const int32_t widths[] = {0, 1, 2, 3, 5, 8, 17, 31, 32, 33, 47, 63, 64, 65, 96, 97, 130, 255};
    const auto rowOf = [](const mrv_down::ReduceKernels &k, int step) {
        return step == 2 ? k.step2 : step == 4 ? k.step4 : step == 8 ? k.step8 : k.step16;
    };
    for (int step : {2, 4, 8, 16}) {
        for (Chroma chroma : layouts) {
            // The packed rows have kernels up to step 4.
            if (step > 4 && (chroma == Chroma::kPackedUFirst || chroma == Chroma::kPackedVFirst)) continue;
            for (int32_t width : widths) {
                for (int fill = 0; fill < 3; ++fill) {
                    const RowSet set(step, width, chroma, rng, fill);
                    const std::vector<uint8_t> want = RunRow(rowOf(plain, step), set.rows, width);
                    // The plain row itself: the exact mean of pixel 0.
                    if (width > 0) {
                        const int ls = mrv_down::LumaStep(set.rows);
                        uint32_t y = 0, u = 0, v = 0;
                        for (int i = 0; i < step; ++i) {
                            for (int j = 0; j < step; ++j) y += set.rows.luma[i][j * ls];
                            for (int j = 0; j < step / 2; ++j) {
                                u += set.rows.u[i][j * set.rows.chromaStep];
                                v += set.rows.v[i][j * set.rows.chromaStep];
                            }
                        }
                        const uint32_t area = static_cast<uint32_t>(step * step);
                        ASSERT_EQ(want[0], y / area);
                        ASSERT_EQ(want[1], 2 * u / area);
                        ASSERT_EQ(want[2], 2 * v / area);
                    }
                    for (const auto &[name, kernels] : variants) {
                        const std::vector<uint8_t> got = RunRow(rowOf(kernels, step), set.rows, width);
                        ASSERT_EQ(got, want) << name << " step " << step << " layout " << static_cast<int>(chroma)
                                             << " width " << width << " fill " << fill;
                    }
                }
            }
        }
    }
}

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
    std::mt19937 rng(23);
    const uint32_t formats[] = {LMV_FMT_I420, LMV_FMT_I422, LMV_FMT_NV12, LMV_FMT_NV21,
                                LMV_FMT_NV16, LMV_FMT_YUYV, LMV_FMT_Y1VY0U};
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
                        uint32_t sum[3] = {0, 0, 0};
                        for (int yy = y * step; yy < (y + 1) * step; ++yy)
                            for (int xx = x * step; xx < (x + 1) * step; ++xx) {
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
                    ASSERT_EQ(pad[0], 0xEE);
                    ASSERT_EQ(pad[1], 0xEE);
                }
            }
        }
    }
}

}  // namespace
