// The fast resize kernels, every variant, against the plain paths: through
// the harness, and on random data of the fixed odd and even sizes; their
// limits, and the resample entry's choice of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/resize_kernels.h"
#include "tests/kernels/kernel_check.h"

namespace {

// Half-size means: the whole picture with padded rows, then each destination
// row alone from its two source rows, in buffers of exactly their bytes.
std::vector<uint8_t> RunMean2x2(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const pmr_resize::Mean2x2Fn mean = pmr_resize::KernelsFor(features).mean2x2;
    std::mt19937 rng(s.seed);
    const int32_t dw = s.width, dh = s.height, sw = 2 * dw + (s.seed & 1);
    kernel_check::Image src(static_cast<size_t>(sw), 2 * dh, 5), dst(static_cast<size_t>(dw), dh, 3);
    src.bytes.FillWith(s.fill, rng);
    dst.bytes.Set(0xA5);
    call([&] { mean(src.bytes.data(), (int32_t)src.pitch, dst.bytes.data(), (int32_t)dst.pitch, dw, dh); });
    std::vector<uint8_t> out = kernel_check::Concat({&dst.bytes});
    for (int32_t y = 0; y < dh; ++y) {
        kernel_check::Exact pair(2 * static_cast<size_t>(sw)), row(static_cast<size_t>(dw));
        pair.FillWith(s.fill, rng);
        row.Set(0xA5);
        call([&] { mean(pair.data(), sw, row.data(), dw, dw, 1); });
        row.AppendTo(out);
    }
    return out;
}

// Enlargements of up to 256 pixels a cell; the last destination row ends
// its allocation.
std::vector<uint8_t> RunBilinear3(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const pmr_resize::Bilinear3Fn bilinear = pmr_resize::KernelsFor(features).bilinear3;
    std::mt19937 rng(s.seed);
    const int32_t sw = 1 + s.width % 37, dw = sw + s.width, sh = s.height;
    int32_t dh = sh + (sh + 1) / 2;
    if (!pmr_resize::Bilinear3Fits(sw, sh, dw, dh)) dh = sh;
    kernel_check::Image src(3 * static_cast<size_t>(sw), sh, 5), dst(3 * static_cast<size_t>(dw), dh, 3);
    src.bytes.FillWith(s.fill, rng);
    dst.bytes.Set(0xA5);
    call([&] { bilinear(src.bytes.data(), (int32_t)src.pitch, sw, sh, dst.bytes.data(), (int32_t)dst.pitch, dw, dh); });
    return kernel_check::Concat({&dst.bytes});
}

const void *PickMean2x2(uint32_t f) { return (const void *)pmr_resize::KernelsFor(f).mean2x2; }
const void *PickBilinear3(uint32_t f) { return (const void *)pmr_resize::KernelsFor(f).bilinear3; }

KERNEL_CHECK_ENTRY(resize, mean2x2, RunMean2x2, PickMean2x2);
KERNEL_CHECK_ENTRY(resize, bilinear3, RunBilinear3, PickBilinear3);

uint32_t Rand(uint32_t &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

struct Variant {
    const char *name;
    pmr_resize::Kernels kernels;
};

std::vector<Variant> Variants() {
    std::vector<Variant> v;
    for (const kernel_check::Level &l : kernel_check::Levels()) {
        const pmr_resize::Kernels k = pmr_resize::KernelsFor(l.features);
        if (v.empty() || k.mean2x2 != v.back().kernels.mean2x2 || k.bilinear3 != v.back().kernels.bilinear3)
            v.push_back({v.empty() ? "baseline" : l.name, k});
    }
    return v;
}

// Random bytes, or only 0 and 255 so that sums reach their largest values.
void FillRandom(uint8_t *p, size_t n, uint32_t &seed, bool extremes) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(extremes ? ((Rand(seed) & 1) ? 255 : 0) : Rand(seed));
}

TEST(PmrResizeFast, HalfSizeMeanEqualsThePlainBlockMean) {
    uint32_t seed = 7;
    // Source sizes 2w and 2w + 1 (the last column unused), odd and even heights,
    // rows of 32-byte vectors and their remainders, and a pitch past the row.
    const int sizes[][2] = {{1, 1}, {2, 1}, {3, 2}, {16, 9}, {31, 4}, {32, 3}, {33, 5}, {100, 17}, {961, 6}};
    for (const Variant &v : Variants())
        for (const auto &z : sizes)
            for (int extra : {0, 1})
                for (bool extremes : {false, true}) {
                    // (At 1 pixel a spare column or row would make the factor 3.)
                    const int dw = z[0], dh = z[1], sw = 2 * dw + (dw > 1 ? extra : 0),
                              sh = 2 * dh + (dh > 1 ? extra : 0);
                    const int srcPitch = sw + 5, dstPitch = dw + 3;
                    std::vector<uint8_t> src(static_cast<size_t>(srcPitch) * sh);
                    FillRandom(src.data(), src.size(), seed, extremes);
                    std::vector<uint8_t> fast(static_cast<size_t>(dstPitch) * dh, 0xA5), plain = fast;
                    v.kernels.mean2x2(src.data(), srcPitch, fast.data(), dstPitch, dw, dh);
                    pmr_resize::BlockMeanPlain(src.data(), srcPitch, sw, sh, plain.data(), dstPitch, dw, dh);
                    ASSERT_EQ(fast, plain) << v.name << " " << sw << "x" << sh << " extremes " << extremes;
                }
    // The entry takes the kernel exactly when both factors are 2.
    std::vector<uint8_t> src(9 * 4), viaEntry(4 * 2), plain(4 * 2);
    FillRandom(src.data(), src.size(), seed, false);
    PmrImg_ResizePlane(src.data(), 9, 9, 4, viaEntry.data(), 4, 4, 2, 3);
    pmr_resize::BlockMeanPlain(src.data(), 9, 9, 4, plain.data(), 4, 4, 2);
    EXPECT_EQ(viaEntry, plain);
}

struct Owned {
    PmrImage img{};
    Owned(uint32_t format, int w, int h) { EXPECT_EQ(PmrImg_Create(nullptr, &img, format, w, h), 0); }
    ~Owned() { PmrImg_Free(nullptr, &img); }
    size_t Bytes() const { return static_cast<size_t>(img.pitch[0]) * img.height; }
    std::vector<uint8_t> Plane() const { return std::vector<uint8_t>(img.plane[0], img.plane[0] + Bytes()); }
};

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

TEST(PmrResizeFast, BilinearEnlargeEqualsThePlainCells) {
    uint32_t seed = 19;
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {
        {1, 1, 16, 16},    {2, 2, 3, 3},     {3, 2, 7, 5},     {5, 3, 17, 11},   {4, 4, 8, 8},
        {100, 7, 400, 29}, {7, 9, 112, 144}, {300, 2, 301, 3}, {9, 4, 5, 30},    {6, 5, 13, 2},
        {257, 3, 600, 5},  {130, 3, 513, 4}, {1, 3, 85, 7},    {11, 1, 12, 128},
    };
    for (const Variant &v : Variants())
        for (const auto &z : sizes)
            for (bool extremes : {false, true}) {
                ASSERT_TRUE(pmr_resize::Bilinear3Fits(z.sw, z.sh, z.dw, z.dh)) << z.dw << "x" << z.dh;
                Owned s(PMR_FMT_COLOR24, z.sw, z.sh), fast(PMR_FMT_COLOR24, z.dw, z.dh),
                    plain(PMR_FMT_COLOR24, z.dw, z.dh);
                FillRandom(s.img.plane[0], s.Bytes(), seed, extremes);
                PmrImg_Fill(&fast.img, 0x5A);  // padding bytes must stay as they are
                PmrImg_Fill(&plain.img, 0x5A);
                v.kernels.bilinear3(s.img.plane[0], s.img.pitch[0], z.sw, z.sh, fast.img.plane[0], fast.img.pitch[0],
                                    z.dw, z.dh);
                pmr_resize::EnlargePlain(&s.img, &plain.img);
                ASSERT_EQ(fast.Plane(), plain.Plane())
                    << v.name << " " << z.sw << "x" << z.sh << "->" << z.dw << "x" << z.dh << " extremes " << extremes;
            }
}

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
