// Exact values of the pyramid records, the border fill and the 2:1 kernels.
#include <gtest/gtest.h>

#include <vector>

#include "pyr_test_images.h"
#include "tests/support/pool_inspector.h"

using namespace pyr_test;

namespace {

// Checks exact numbers at each stage of the pyramid: record geometry, border mirroring, the reduce
// and expand kernels, and the transfer between image and planes. Bands occupy the memory of the
// level they were computed from, so the order of calls decides what a plane holds: samples before
// the subtraction, signed differences after it, samples again after the collapse. The kernel tests
// use this by reading both through the same accessor. Pyramids take their memory from a test pool
// that must be whole again once they are freed.
TEST(PyramidRecords, SofteningGeometryAndBorderHalving) {
    ternavo_test::TestPool pool(4u << 20);
    PyrPyramid pyr{};
    PyrBorders lb, bb;
    Pyr_SetRect(&lb, 32);
    Pyr_SetRect(&bb, 8);
    const PyrSize roi{100, 61};
    ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_GRAY, 400, 300, &roi, &lb, &bb, 3, 0, 1), 0);
    ASSERT_EQ(pyr.channelCount, 1);
    // Borders halve exactly here, while interior sizes round up: 61 becomes 31, then 16.
    const int borders[3] = {32, 16, 8}, iw[3] = {100, 50, 25}, ih[3] = {61, 31, 16};
    for (int k = 0; k < 3; k++) {
        const PyrPaddedPlane &l = pyr.channels[0].levels[k];
        EXPECT_EQ(l.borderLeft, borders[k]);
        EXPECT_EQ(l.borderBottom, borders[k]);
        EXPECT_EQ(l.width - l.borderLeft - l.borderRight, iw[k]);
        EXPECT_EQ(l.height - l.borderTop - l.borderBottom, ih[k]);
        EXPECT_EQ(l.pitch % 4, 0);
    }
    for (int k = 0; k < 2; k++) {
        const PyrPaddedPlane &b = pyr.channels[0].bands[k];
        const PyrPaddedPlane &l = pyr.channels[0].levels[k];
        EXPECT_EQ(b.borderLeft, 8);
        EXPECT_EQ(b.type, MRV_KIND_S8);
        EXPECT_EQ(b.pitch, l.pitch);
        // The band starts inside the buffer of its level, moved in by the difference between the
        // level border of 32 or 16 and the band border of 8.
        EXPECT_EQ(b.data, l.data + (ptrdiff_t)(l.borderTop - 8) * l.pitch + (l.borderLeft - 8));
    }
    Pyr_Free(pool.get(), &pyr);
    EXPECT_EQ(pyr.channels, nullptr);
    EXPECT_EQ(pyr.channelCount, 0);

    Pyr_SetRect(&lb, 5);
    ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_I420, 64, 64, nullptr, &lb, nullptr, 2, 2, 1), 0);
    const PyrPaddedPlane &l1 = pyr.channels[0].levels[1];
    // Half of 5 rounds down on the left and top and up on the right and bottom. The total then
    // halves exactly: 5 + 64 + 5 = 74, and 2 + 32 + 3 = 37.
    EXPECT_EQ(l1.borderLeft, 2);
    EXPECT_EQ(l1.borderTop, 2);
    EXPECT_EQ(l1.borderRight, 3);
    EXPECT_EQ(l1.borderBottom, 3);
    // Chroma of 4:2:0: half the image, level borders halved on every side.
    const PyrPaddedPlane &c0 = pyr.channels[1].levels[0];
    EXPECT_EQ(c0.imageWidth, 32);
    EXPECT_EQ(c0.imageHeight, 32);
    EXPECT_EQ(c0.borderLeft, 2);
    EXPECT_EQ(c0.borderBottom, 2);
    Pyr_Free(pool.get(), &pyr);
    Pyr_Free(pool.get(), &pyr);  // a released record stays releasable
    EXPECT_TRUE(pool.Whole());
}

TEST(PyramidRecords, SetRoiShortensAtTheImageEdge) {
    ternavo_test::TestPool pool(1u << 20);
    PyrPyramid pyr{};
    PyrBorders lb;
    Pyr_SetRect(&lb, 8);
    const PyrSize roi{40, 40};
    ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_GRAY, 100, 100, &roi, &lb, &lb, 2, 0, 1), 0);
    Pyr_SetRoi(&pyr, 70, 10, 40, 40, 100, 100);  // reaches 10 past the right edge
    const PyrPaddedPlane &l0 = pyr.channels[0].levels[0];
    EXPECT_EQ(l0.originX, 70);
    // Columns 70 to 99 remain of the requested 40, so the width is 30, and level 1 has half the
    // origin and half the width.
    EXPECT_EQ(l0.width - l0.borderLeft - l0.borderRight, 30);
    const PyrPaddedPlane &l1 = pyr.channels[0].levels[1];
    EXPECT_EQ(l1.originX, 35);
    EXPECT_EQ(l1.width - l1.borderLeft - l1.borderRight, 15);
    // This call starts from its own arguments, not from the shortened region: level 1 counts 40 >>
    // 1 = 20 columns again.
    Pyr_SetRoi(&pyr, 10, 10, 40, 40, 100, 100);  // inside: borders + width >> k
    EXPECT_EQ(pyr.channels[0].levels[1].width, 8 + 8 + 20);
    Pyr_Free(pool.get(), &pyr);
    EXPECT_TRUE(pool.Whole());
}

TEST(PyramidMirror, ReflectsWithoutRepeatingTheEdge) {
    std::vector<uint8_t> row(12);
    for (int i = 0; i < 12; i++) row[i] = (uint8_t)(100 + i);
    // Used here as a rectangle with exclusive ends, not as border widths: the valid samples are
    // columns 2 to 4 of row 0.
    const PyrBorders valid{2, 0, 5, 1};
    Pyr_MirrorBorders(row.data(), 12, 1, 12, MRV_KIND_U8, &valid);
    // Column 1 reflects about column 2 and takes 103. Column 7 reflects about column 4 to column
    // 1, which is outside, and folds again to column 3, also 103. The fill stops at 2 * 5 - 2 = 8,
    // so columns 8 to 11 keep their values.
    const int want[12] = {104, 103, 102, 103, 104, 103, 102, 103, 108, 109, 110, 111};
    for (int i = 0; i < 12; i++) EXPECT_EQ(row[i], want[i]) << i;
    // Two-byte planes are never filled.
    std::vector<uint8_t> wide(24, 7);
    Pyr_MirrorBorders(wide.data(), 12, 1, 12, MRV_KIND_U16, &valid);
    EXPECT_EQ(wide[0], 7);
}

// A valid range narrower than the border folds back repeatedly: every border
// sample is a real sample, whatever memory held before.
TEST(PyramidMirror, NarrowPlanesFoldIntoTheValidRange) {
    for (int w = 1; w <= 3; w++) {
        std::vector<uint8_t> plane(20 * 20, 0xEE);
        for (int y = 8; y < 8 + w; y++)
            for (int x = 8; x < 8 + w; x++) plane[y * 20 + x] = (uint8_t)(10 * (x - 7) + (y - 7));
        const PyrBorders valid{8, 8, 8 + w, 8 + w};
        Pyr_MirrorBorders(plane.data(), 20, 20, 20, MRV_KIND_U8, &valid);
        // The filled area ends at twice the valid end minus the valid start; for w = 1 that is 10
        // columns and rows.
        const int mw = 2 * (8 + w) - 8, mh = mw;
        for (int y = 0; y < mh; y++)
            for (int x = 0; x < mw; x++) EXPECT_NE(plane[y * 20 + x], 0xEE) << w << ": " << x << "," << y;
        if (w == 1) {
            EXPECT_EQ(plane[0], plane[8 * 20 + 8]);
        }
    }
}

// Sets up level 0 (4 x 2, no borders) over a given coarse level 1.
struct TwoLevels {
    ternavo_test::TestPool pool{1u << 20};
    PyrPyramid pyr{};
    TwoLevels(int w, int h) {
        // A non-fatal check, because GoogleTest's fatal ones cannot be used in a constructor.
        EXPECT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_GRAY, w, h, nullptr, nullptr, nullptr, 2, 0, 1), 0);
    }
    // Gives each test using this fixture a leak check. The body runs before the members are
    // destroyed, so the pool still exists.
    ~TwoLevels() {
        Pyr_Free(pool.get(), &pyr);
        EXPECT_TRUE(pool.Whole());
    }
    PyrPaddedPlane &L(int k) { return pyr.channels[0].levels[k]; }
    PyrPaddedPlane &B() { return pyr.channels[0].bands[0]; }
    // For k = 0 this reads level samples or band differences, depending on which kernel ran last;
    // without borders both start at the same byte.
    uint8_t &At(int k, int x, int y) { return L(k).data[y * L(k).pitch + x]; }
};

TEST(PyramidKernels, SubtractAndAddSaturate) {
    TwoLevels t(6, 6);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) t.At(1, x, y) = 40;
    // Coarse (1, 0) lies under fine (2, 0), and even fine positions take their coarse sample
    // directly. The differences are 200 - 40 = 160, limited to 127, and 10 - 200 = -190, limited
    // to -128.
    t.At(1, 1, 0) = 200;
    t.At(0, 0, 0) = 200;  // 200 - 40
    t.At(0, 2, 0) = 10;   // 10 - 200
    t.At(0, 2, 2) = 40;
    Pyr_ExpandSubtract(t.pool.get(), &t.B(), &t.L(0), &t.L(1));
    EXPECT_EQ((int8_t)t.At(0, 0, 0), 127);
    EXPECT_EQ((int8_t)t.At(0, 2, 0), -128);
    EXPECT_EQ(t.At(0, 2, 0), 0x80);
    EXPECT_EQ((int8_t)t.At(0, 2, 2), 0);
    // Collapse: band -128 over E 20 gives 0, band 100 over E 200 gives 255.
    t.At(1, 1, 0) = 20;
    // Writes the band directly through the storage it shares with level 0.
    t.At(0, 2, 0) = (uint8_t)(int8_t)-128;
    t.At(1, 0, 1) = 200;
    t.At(0, 0, 2) = 100;
    Pyr_ExpandAdd(t.pool.get(), &t.L(0), &t.B(), &t.L(1));
    EXPECT_EQ(t.At(0, 2, 0), 0);
    EXPECT_EQ(t.At(0, 0, 2), 255);
}

TEST(PyramidKernels, OddOddExpansionHalvesTwiceWithFloor) {
    TwoLevels t(6, 6);
    t.At(1, 0, 0) = 1;
    t.At(1, 1, 0) = 2;
    t.At(1, 0, 1) = 2;
    t.At(1, 1, 1) = 1;
    t.At(0, 1, 1) = 50;
    Pyr_ExpandSubtract(t.pool.get(), &t.B(), &t.L(0), &t.L(1));
    // Averaging in one direction gives (1 + 2) >> 1 = 1 twice, and averaging those gives 1 again.
    // A single rounded mean of the four would be 2 and leave 48.
    EXPECT_EQ((int8_t)t.At(0, 1, 1), 49);  // E = 1, not 1.5 rounded
}

TEST(PyramidKernels, ReduceEdgeForms) {
    TwoLevels t(5, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) t.At(0, x, y) = (uint8_t)(x * 17 + y * 29 + ((x * y) % 3) * 5);
    auto f = [&](int x, int y) { return (int)t.At(0, x, y); };
    // Reduce alone leaves level 0 intact, so f can still read the source samples afterwards.
    Pyr_Reduce(t.pool.get(), &t.L(1), &t.L(0));
    EXPECT_EQ(t.L(1).width, 3);
    // Corner: the rounded mean of the top-left 2 x 2 block.
    EXPECT_EQ(t.At(1, 0, 0), (f(0, 0) + f(1, 0) + f(0, 1) + f(1, 1) + 2) >> 2);
    // (1, 1): the full 3 x 3 formula over rows and columns 1 ... 3.
    int s = 0;
    const int w[3] = {1, 2, 1};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) s += w[i] * w[j] * f(1 + j, 1 + i);
    EXPECT_EQ(t.At(1, 1, 1), (s + 8) >> 4);
    // Last column of a 5-wide plane on row 1: columns 3 and 4 only.
    auto c = [&](int u) { return f(u, 1) + 2 * f(u, 2) + f(u, 3); };
    // Coarse column 2 sits on fine column 4, which has no right neighbour. Columns 3 and 4 weigh
    // the same, the weights add up to 8, and 4 is the rounding term.
    EXPECT_EQ(t.At(1, 2, 1), (c(3) + c(4) + 4) >> 3);
}

TEST(PyramidKernels, ConstantLevelGivesZeroBands) {
    TwoLevels t(9, 7);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++) t.At(0, x, y) = 77;
    Pyr_DecomposeChannel(t.pool.get(), &t.pyr.channels[0]);
    // The rounding must not shift a flat area in any edge form: (16 * 77 + 8) >> 4 and (4 * 77 +
    // 2) >> 2 are both 77.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(t.At(1, x, y), 77);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++) EXPECT_EQ((int8_t)t.At(0, x, y), 0) << x << "," << y;
    Pyr_CollapseChannel(t.pool.get(), &t.pyr.channels[0]);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++) EXPECT_EQ(t.At(0, x, y), 77);
}

TEST(PyramidTransfer, RgbLumaLoadAndStore) {
    ternavo_test::TestPool pool(1u << 20);
    {
        TestImage img(MRV_FMT_BGR24, 4, 2, 0);
        img.Row(0, 0)[0] = 10;  // B
        img.Row(0, 0)[1] = 250; // G
        img.Row(0, 0)[2] = 30;  // R
        PyrPyramid pyr{};
        ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_BGR24, 4, 2, nullptr, nullptr, nullptr, 1, 0, 1), 0);
        Pyr_TransferImage(&pyr, &img.rec, 1);
        PyrPaddedPlane &l = pyr.channels[0].levels[0];
        // Fixed-point luma with 15 fraction bits and a rounding half of 16384; these inputs give
        // 157.
        const int y = (9798 * 30 + 19235 * 250 + 3736 * 10 + 16384) >> 15;
        EXPECT_EQ(l.data[0], y);
        // Raising luma by 40 adds 40 to each colour byte on store: 10 becomes 50, 30 becomes 70,
        // and 250 stops at 255. Pixels with unchanged luma must keep their bytes.
        l.data[0] = (uint8_t)(y + 40);
        const std::vector<uint8_t> before(img.store[0]);
        Pyr_TransferImage(&pyr, &img.rec, 0);
        EXPECT_EQ(img.Row(0, 0)[0], 50);
        EXPECT_EQ(img.Row(0, 0)[1], 255);
        EXPECT_EQ(img.Row(0, 0)[2], 70);
        for (size_t i = 3; i < before.size(); i++) EXPECT_EQ(img.store[0][i], before[i]) << i;
        Pyr_Free(pool.get(), &pyr);
    }
    {
        TestImage img(MRV_FMT_RGB565, 2, 1, 0xFF);
        PyrPyramid pyr{};
        ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_RGB565, 2, 1, nullptr, nullptr, nullptr, 1, 0, 1), 0);
        Pyr_TransferImage(&pyr, &img.rec, 1);
        // White gives 250 and not 255, which matches 5 and 6 bit fields shifted up with their low
        // bits left at zero: 248, 252 and 248.
        EXPECT_EQ(pyr.channels[0].levels[0].data[0], 250);
        Pyr_Free(pool.get(), &pyr);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(PyramidTransfer, LoadMirrorsAtTheImageEdgeAndI420LumaOnly) {
    ternavo_test::TestPool pool(1u << 20);
    TestImage img(MRV_FMT_I420, 32, 16, 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++) img.At(0, x, y) = (uint8_t)(x + 100);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) img.At(1, x, y) = img.At(2, x, y) = 9;
    PyrPyramid pyr{};
    PyrBorders lb;
    Pyr_SetRect(&lb, 8);
    const PyrSize roi{16, 8};
    ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)MRV_FMT_I420, 32, 16, &roi, &lb, &lb, 1, 1, 1), 0);
    Pyr_SetRoi(&pyr, 0, 4, 16, 8, 32, 16);
    // Lowering the count limits the transfer to luma; it is put back to 3 before the second load
    // and the free.
    pyr.channelCount = 1;
    Pyr_TransferImage(&pyr, &img.rec, 1);
    const PyrPaddedPlane &l = pyr.channels[0].levels[0];
    // The region begins at image column 0, so the left border is mirrored: plane column 8 holds
    // 100, column 7 holds 101 and column 0 holds 108.
    for (int j = 0; j < 8; j++) EXPECT_EQ(l.data[8 * l.pitch + j], 100 + 8 - j) << j;
    const PyrPaddedPlane &u = pyr.channels[1].levels[0];
    EXPECT_EQ(u.data[u.borderTop * u.pitch + u.borderLeft], 0);  // never loaded
    pyr.channelCount = 3;
    Pyr_TransferImage(&pyr, &img.rec, 1);
    EXPECT_EQ(u.data[u.borderTop * u.pitch + u.borderLeft], 9);
    Pyr_Free(pool.get(), &pyr);
    EXPECT_TRUE(pool.Whole());
}

TEST(PyramidTransfer, ExchangeChannelStepsAndKinds) {
    uint8_t pixels[12];
    for (int i = 0; i < 12; i++) pixels[i] = (uint8_t)i;
    uint8_t plane[4] = {};
    // A step of 3 from offset 2 picks bytes 2, 5, 8 and 11.
    EXPECT_EQ(Pyr_ExchangeChannel(pixels, 12, plane, 4, 4, 1, 3, 2, MRV_KIND_U8, 1), 0);
    EXPECT_EQ(plane[0], 2);
    EXPECT_EQ(plane[1], 5);
    EXPECT_EQ(plane[3], 11);
    EXPECT_EQ(Pyr_ExchangeChannel(pixels, 12, plane, 4, 4, 1, 3, 2, 0x40, 1), LMV_ERR_PLANE_MISMATCH);
}

// UYVY with all channels moves whole pairs inside the region, as YUYV does.
TEST(PyramidTransfer, UyvyAllChannelsStaysInsideTheRegion) {
    ternavo_test::TestPool pool(1u << 20);
    for (uint32_t f : {MRV_FMT_UYVY, MRV_FMT_YUYV}) {
        TestImage src(f, 16, 2, 0x11);
        TestImage dst(f, 16, 2, 0xA5);
        PyrPyramid pyr{};
        // The odd width of 5 covers pixels 4 to 8, but pixel 8 is only half of a pair and must
        // stay untouched.
        const PyrSize roi{5, 2};
        ASSERT_EQ(Pyr_Create(pool.get(), &pyr, (int32_t)f, 16, 2, &roi, nullptr, nullptr, 1, 1, 1), 0);
        Pyr_SetRoi(&pyr, 4, 0, 5, 2, 16, 2);
        Pyr_TransferImage(&pyr, &src.rec, 1);
        Pyr_TransferImage(&pyr, &dst.rec, 0);
        for (int b = 0; b < 32; b++) {
            const bool inside = b >= 8 && b < 16;  // pixels 4 ... 7: two whole pairs
            EXPECT_EQ(dst.Row(0, 0)[b], inside ? 0x11 : 0xA5) << f << " byte " << b;
        }
        Pyr_Free(pool.get(), &pyr);
    }
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
