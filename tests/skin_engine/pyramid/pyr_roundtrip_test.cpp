// Load, decompose, collapse level by level and store, over every pixel format,
// level and border configuration the callers use: the stored interior is the
// loaded one and nothing else of the image changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/cpu.h"
#include "pyr_test_images.h"
#include "tests/support/pool_inspector.h"

using namespace pyr_test;


namespace {

// Sends painted images through create, load, decompose, collapse and store, then compares the
// complete destination storage with a separately built expectation. The parameterised test crosses
// pixel formats with level counts, border sets, regions, plane offsets and the plain and SIMD
// paths, sharing one pool so that a block left behind by one case is noticed. RoundTrip runs a
// single combination and returns an Outcome, while the test body does the reporting. Two control
// tests at the end look at a high-contrast image and at a pyramid without borders.
struct FormatCase {
    uint32_t format;
    const char *name;
    bool allChannels;  // all channels move when the pyramid has as many
    bool oddX;         // callers may place a region at an odd column
};

const FormatCase kFormats[] = {
    {MRV_FMT_GRAY, "GRAY", true, true},     {MRV_FMT_I444, "I444", true, true},
    {MRV_FMT_I422, "I422", true, false},    {MRV_FMT_I420, "I420", true, false},
    {MRV_FMT_NV12, "NV12", true, false},    {MRV_FMT_NV21, "NV21", true, false},
    {MRV_FMT_NV16, "NV16", true, false},    {MRV_FMT_YUYV, "YUYV", true, false},
    {MRV_FMT_UYVY, "UYVY", true, false},    {MRV_FMT_Y1VY0U, "Y1VY0U", true, false},
    {MRV_FMT_Y8U4V4, "Y8U4V4", true, false}, {MRV_FMT_YUV24, "YUV24", true, true},
    {MRV_FMT_BGR24, "BGR24", true, true},   {MRV_FMT_RGB24, "RGB24", true, true},
    {MRV_FMT_YYUV, "YYUV", false, false},   {MRV_FMT_RGB565, "RGB565", false, true},
};

bool IsRgb(uint32_t f) { return f == MRV_FMT_BGR24 || f == MRV_FMT_RGB24 || f == MRV_FMT_RGB565; }

// A slope of 3 per column and 5 per row with noise of -10 to 10, so neighbouring samples stay
// close and the differences stored in the bands remain small. The noise is a hash of the position,
// which makes the image repeatable. At c = x = y = 0 the hash is 0, the noise -10 and the sample
// 10. The clamp matters at the far corner, where the sum passes 250.
uint8_t Smooth(int c, int x, int y) {
    const uint32_t h = ((uint32_t)x * 73856093u) ^ ((uint32_t)y * 19349663u) ^ ((uint32_t)c * 83492791u);
    const int noise = (int)(h % 21) - 10;
    return (uint8_t)std::clamp(20 + 30 * c + 3 * x + 5 * y + noise, 0, 250);
}

void Paint(TestImage &img) {
    const uint32_t f = img.format;
    if (f == MRV_FMT_RGB565) {
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++) {
                // Packs the top 5, 6 and 5 bits of three samples into one 16-bit word, which the
                // next two lines store low byte first.
                const int word = ((Smooth(0, x, y) & 0xF8) << 8) | ((Smooth(1, x, y) & 0xFC) << 3) | (Smooth(2, x, y) >> 3);
                img.Row(0, y)[2 * x] = (uint8_t)word;
                img.Row(0, y)[2 * x + 1] = (uint8_t)(word >> 8);
            }
        return;
    }
    const int channels = f == MRV_FMT_GRAY ? 1 : 3;
    for (int c = 0; c < channels; c++) {
        // Chroma is painted at its own resolution, so coordinates here count chroma samples and
        // not image pixels.
        const int w = c == 0 ? img.width : ChromaW(f, img.width), h = c == 0 ? img.height : ChromaH(f, img.height);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) img.At(c, x, y) = Smooth(c, x, y);
    }
}

struct Roi {
    int x, y, w, h;
};

// The callers' borders: skin softening and eye brightening place strips and
// boxes anywhere; under-eye bags and shine removal work on whole images.
struct Borders {
    int base;      // level borders, shifted by e - 1 when `shift`
    bool shift;
    // Width of the band borders; unlike the level borders it is never shifted.
    int band;
    bool wholeImage;
};

const Borders kBorders[] = {{8, true, 8, false}, {4, true, 8, false}, {8, false, 0, true}, {16, false, 0, true},
                            {4, false, 4, true}};

// The bytes a store of the region must write: the region's samples of each
// moved channel, at that channel's resolution.
void Expect(TestImage &expect, const TestImage &srcConst, const Roi &r, int channels) {
    // At() is not const because it returns a writable reference; the source is only read here.
    TestImage &src = const_cast<TestImage &>(srcConst);
    const uint32_t f = expect.format;
    for (int c = 0; c < channels; c++) {
        // Subsampling factor recovered from the sizes. Integer division still gives 2 for an odd
        // height: 29 rows have 14 chroma rows, and 29 / 14 = 2.
        const int rx = c == 0 ? 1 : expect.width / ChromaW(f, expect.width);
        const int ry = c == 0 ? 1 : expect.height / ChromaH(f, expect.height);
        const int w = c == 0 ? expect.width : ChromaW(f, expect.width);
        const int h = c == 0 ? expect.height : ChromaH(f, expect.height);
        // Position and size are divided separately, both rounding down. A region at y = 5 with 20
        // rows covers chroma rows 2 to 11 in 4:2:0. The min keeps the range inside the channel.
        for (int y = r.y / ry; y < std::min(h, r.y / ry + r.h / ry); y++)
            for (int x = r.x / rx; x < std::min(w, r.x / rx + r.w / rx); x++) expect.At(c, x, y) = src.At(c, x, y);
    }
}

struct Outcome {
    bool ok;
    std::string what;
};

// Runs one combination and compares the result. A failed create, an incomplete pool and a
// differing image each give their own message, so the caller can print the cause along with its
// parameters.
Outcome RoundTrip(ternavo_test::TestPool &pool, const FormatCase &fc, bool all, int n, int chroma, const Borders &b, const Roi &roi, int W, int H,
                  int offset) {
    TestImage src(fc.format, W, H, 0, 3, offset);
    Paint(src);
    // With luma alone, an RGB store adds the change in luma to the pixels already there. The
    // destination must therefore start as a copy of the source, and an unchanged luma must leave
    // it as it was. Other cases overwrite samples, so they start from a 0xA5 fill that shows which
    // bytes were written.
    const bool rgbLuma = IsRgb(fc.format) && !(all && chroma >= 1 && fc.allChannels);
    TestImage dst = rgbLuma ? src : TestImage(fc.format, W, H, 0xA5, 3, offset);
    TestImage expect = dst;
    const int formatChannels = (int)(fc.format & 15);
    const bool moveAll = all && chroma >= 1 && formatChannels == 3;
    if (!rgbLuma) {
        // When three channels are to move but the format is marked as not supporting that, as YYUV
        // is, neither branch runs and the destination is expected to keep its fill.
        if (moveAll && fc.allChannels) Expect(expect, src, roi, 3);
        else if (!moveAll) Expect(expect, src, roi, 1);
    }
    PyrPyramid pyr{};
    const int e = std::max(n, chroma);
    PyrBorders lb, bb;
    // Level borders halve from one level to the next, so a shifted base is what remains at the
    // coarsest level: base 8 with e = 3 starts at 32 and goes 32, 16, 8.
    Pyr_SetRect(&lb, b.shift ? b.base << (e - 1) : b.base);
    Pyr_SetRect(&bb, b.band);
    const PyrSize size{roi.w, roi.h};
    // Create gets the format with bits 12 to 15 cleared, while the image records keep the full
    // value.
    int r = Pyr_Create(pool.get(), &pyr, (int32_t)(fc.format & ~0xF000u), W, H, &size, &lb, &bb, n,
                       all ? chroma : 0, 1);
    if (r != 0) {
        // Freed after a failed create too, because the pool is shared with the cases that follow.
        Pyr_Free(pool.get(), &pyr);
        return {false, "create " + std::to_string(r)};
    }
    // Create only received the size of the region; its position has to be set before the load
    // reads the image.
    Pyr_SetRoi(&pyr, roi.x, roi.y, roi.w, roi.h, W, H);
    Pyr_TransferImage(&pyr, &src.rec, 1);
    Pyr_DecomposeAll(pool.get(), &pyr);
    for (int c = 0; c < pyr.channelCount; c++) {
        PyrChannel &ch = pyr.channels[c];
        // Goes from coarse to fine, since level k is rebuilt from level k + 1, which must already
        // be complete. The coarsest level has no band, hence the start at levelCount - 2. With
        // three levels k is 1, then 0; with one level the loop does not run.
        for (int k = ch.levelCount - 2; k >= 0; k--)
            Pyr_CollapseLevel(pool.get(), &ch.levels[k], &ch.bands[k], &ch.levels[k + 1]);
    }
    Pyr_TransferImage(&pyr, &dst.rec, 0);
    Pyr_Free(pool.get(), &pyr);
    if (!pool.Whole()) return {false, "pool not whole"};
    // The comparison includes row padding, the bytes before the plane start and the tail, so stray
    // writes there count as differences.
    if (!(dst == expect)) return {false, "image differs"};
    return {true, ""};
}

std::vector<Roi> Rois(const FormatCase &fc, bool all, int W, int H) {
    // One region clear of the edges, one touching each of the left, right, top and bottom edges,
    // and the whole image. The columns are even so that subsampled formats can use them.
    std::vector<Roi> rois = {{8, 6, 24, 16}, {0, 5, 16, 20}, {W - 16, 4, 16, 12}, {8, 0, 24, 10},
                             {16, H - 12, 16, 12}, {0, 0, W, H}};
    // Moving all channels at an odd column needs chroma at full resolution, so the odd region is
    // then limited to the formats listed here.
    const bool odd = fc.oddX && (!all || fc.format == MRV_FMT_I444 || fc.format == MRV_FMT_YUV24 ||
                                 fc.format == MRV_FMT_BGR24 || fc.format == MRV_FMT_RGB24 || fc.format == MRV_FMT_GRAY);
    if (odd) rois.push_back({5, 3, 21, 15});
    return rois;
}

class PyramidRoundTrip : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PyramidRoundTrip, InteriorComesBackAndNothingElseChanges) {
    const FormatCase fc = GetParam();
    int failures = 0;
    ternavo_test::TestPool pool(16u << 20);
    for (int all = 0; all < 2; all++) {
        for (int n = 1; n <= 6; n++) {
            // With n = 1 the first chroma count is 0, which RoundTrip treats as luma only even
            // though all channels were asked for.
            std::vector<int> chromas = all ? std::vector<int>{n - 1, n} : std::vector<int>{0};
            for (int chroma : chromas) {
                for (size_t bi = 0; bi < std::size(kBorders); bi++) {
                    // The height alternates between odd and even as n and the border set change,
                    // so both occur for each border set.
                    const int W = 48, H = ((n + bi) & 1) ? 29 : 36;
                    std::vector<Roi> rois = Rois(fc, all != 0, W, H);
                    if (kBorders[bi].wholeImage) rois = {{0, 0, W, H}};
                    for (const Roi &roi : rois) {
                        for (int simd = 0; simd < 2; simd++) {
                            Cpu_ForcePlain(simd == 0);
                            // Moves the plane start by 0 to 3 bytes, so the kernels also meet
                            // unaligned rows. For n = 1 and roi.x = 8 the offsets are 1 and 2.
                            const int offset = (n + roi.x + simd) & 3;
                            const Outcome o = RoundTrip(pool, fc, all != 0, n, chroma, kBorders[bi], roi, W, H, offset);
                            // The counter advances on failures only and goes on past 8, so the log
                            // stays short while the final check still sees the full number.
                            if (!o.ok && failures++ < 8)
                                ADD_FAILURE() << fc.name << (all ? " all" : " luma") << " n=" << n << " chroma=" << chroma
                                              << " borders#" << bi << " roi=" << roi.x << "," << roi.y << " "
                                              << roi.w << "x" << roi.h << " " << W << "x" << H << " simd=" << simd
                                              << ": " << o.what;
                        }
                    }
                }
            }
        }
    }
    Cpu_ForcePlain(0);
    EXPECT_EQ(failures, 0);
}

// The format name becomes part of the test name, so names in the table must be unique and hold
// only characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(AllFormats, PyramidRoundTrip, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

// A 0/255 checkerboard saturates its bands: the round trip cannot hold, and
// the saturated sample is -128, not a wrapped value.
TEST(PyramidControls, CheckerboardSaturatesAndDoesNotRoundTrip) {
    TestImage src(MRV_FMT_GRAY, 32, 32, 0);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) src.At(0, x, y) = ((x + y) & 1) ? 255 : 0;
    TestImage dst(MRV_FMT_GRAY, 32, 32, 0xA5);
    ternavo_test::TestPool pool(1u << 20);
    PyrPyramid pyr{};
    PyrBorders lb, bb;
    Pyr_SetRect(&lb, 16);
    Pyr_SetRect(&bb, 8);
    ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_GRAY, 32, 32, nullptr, &lb, &bb, 2, 0, 1), 0);
    Pyr_TransferImage(&pyr, &src.rec, 1);
    Pyr_DecomposeAll(pool.get(), &pyr);
    // The band lies in the same memory as level 0, so it has to be examined before the collapse
    // writes the level over it.
    const PyrPaddedPlane &band = pyr.channels[0].bands[0];
    int minBand = 0;
    for (int y = band.borderTop; y < band.height - band.borderBottom; y++)
        for (int x = band.borderLeft; x < band.width - band.borderRight; x++)
            minBand = std::min<int>(minBand, (int8_t)band.data[y * band.pitch + x]);
    EXPECT_EQ(minBand, -128);
    Pyr_CollapseLevel(pool.get(), &pyr.channels[0].levels[0], &pyr.channels[0].bands[0], &pyr.channels[0].levels[1]);
    Pyr_TransferImage(&pyr, &dst.rec, 0);
    Pyr_Free(pool.get(), &pyr);
    EXPECT_FALSE(dst == src);
    EXPECT_TRUE(pool.Whole());
}

// Without borders, a plane of even height reaches twice the coarse height:
// its last row becomes a copy of the row above.
TEST(PyramidControls, ZeroBorderEvenHeightCopiesLastRow) {
    TestImage src(MRV_FMT_GRAY, 16, 8, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) src.At(0, x, y) = (uint8_t)(40 + 3 * x + 5 * y);
    TestImage dst(MRV_FMT_GRAY, 16, 8, 0xA5);
    ternavo_test::TestPool pool(1u << 20);
    PyrPyramid pyr{};
    ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_GRAY, 16, 8, nullptr, nullptr, nullptr, 2, 0, 1), 0);
    Pyr_TransferImage(&pyr, &src.rec, 1);
    Pyr_DecomposeAll(pool.get(), &pyr);
    Pyr_CollapseChannel(pool.get(), &pyr.channels[0]);
    Pyr_TransferImage(&pyr, &dst.rec, 0);
    Pyr_Free(pool.get(), &pyr);
    for (int x = 0; x < 16; x++) {
        // At x = 0 the source holds 70 in row 6 and 75 in row 7, and the result holds 70 in both.
        EXPECT_EQ(dst.At(0, x, 7), src.At(0, x, 6)) << x;
        for (int y = 0; y < 7; y++) EXPECT_EQ(dst.At(0, x, y), src.At(0, x, y)) << x << "," << y;
    }
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
