/*
 * Exercises the PmrImage operations: creation and release, fill, whole and partial copy, moved
 * views and pixel access. Sizes and byte positions are worked out by hand and compared with what
 * the calls do to memory. A recurring point is that creation rounds chroma sizes up while fill and
 * copy round them down, so odd sizes leave some chroma bytes untouched. Images created with a null
 * pool are released with a null pool as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;

namespace {

// Packs as PmrImg_GetPixel returns it: Ycc(9, 8, 7) is 0x090807. Nothing is masked, so each
// argument must lie in 0 to 255 or it spills into its neighbour.
uint32_t Ycc(int y, int u, int v) { return static_cast<uint32_t>((y << 16) | (u << 8) | v); }

TEST(PmrImage, CreateSizesPerClass) {
    TestPool pool(1 << 20);
    // Pitches are rounded up to a multiple of 4, and 4:2:0 luma rows to an even number. I420 at 5
    // by 5 has a luma pitch of 8 with 6 rows and chroma pitches of 4 with 3 rows each: 48 + 12 +
    // 12 = 72 bytes.
    const struct {
        uint32_t format;
        int w, h;
        int planes;
        int pitch[3];
        uint64_t bytes;
    } cases[] = {
        {PMR_FMT_I420, 5, 5, 3, {8, 4, 4}, 8 * 6 + 4 * 3 + 4 * 3},
        {PMR_FMT_I422, 5, 3, 3, {8, 4, 4}, 8 * 3 + 4 * 3 + 4 * 3},
        {PMR_FMT_I444, 5, 2, 3, {8, 8, 8}, 8 * 2 * 3},
        {PMR_FMT_NV12, 5, 5, 2, {8, 8, 0}, 8 * 6 + 8 * 3},
        {PMR_FMT_NV21, 3, 1, 2, {4, 4, 0}, 4 * 2 + 4 * 1},
        {PMR_FMT_NV16, 5, 3, 2, {8, 8, 0}, 8 * 3 + 8 * 3},
        {PMR_FMT_PLANES2, 6, 2, 2, {8, 8, 0}, 32},
        {PMR_FMT_YUYV, 5, 2, 1, {12, 0, 0}, 24},
        {PMR_FMT_Y1VY0U, 4, 2, 1, {8, 0, 0}, 16},
        {PMR_FMT_YUV24, 5, 2, 1, {16, 0, 0}, 32},
        {PMR_FMT_COLOR24, 1, 1, 1, {4, 0, 0}, 8},
        {PMR_FMT_RESERVED, 3, 1, 1, {8, 0, 0}, 8},
        {PMR_FMT_Y8U4V4, 9, 1, 1, {32, 0, 0}, 32},  // the chroma of pixel 8 lies past 2w
        {PMR_FMT_Y8U4V4, 16, 1, 1, {32, 0, 0}, 32},
    };
    for (const auto &c : cases) {
        PmrImage img{};
        ASSERT_EQ(PmrImg_Create(pool.get(), &img, c.format, c.w, c.h), 0) << std::hex << c.format;
        EXPECT_EQ(img.width, c.w);
        EXPECT_EQ(img.height, c.h);
        // The pool counts in steps of 8, so the 12 bytes of NV21 at 3 by 1 show up as 16.
        EXPECT_EQ(pool.UsedBytes(), (c.bytes + 7) & ~7ull) << std::hex << c.format;
        for (int i = 0; i < c.planes; ++i) EXPECT_EQ(img.pitch[i], c.pitch[i]) << std::hex << c.format << " " << i;
        for (int i = 1; i < c.planes; ++i) EXPECT_GT(img.plane[i], img.plane[i - 1]);
        // Walks through all planes from plane[0], which works because they lie one after another
        // in a single block. New pixels must be zero, as later tests rely on it.
        for (uint64_t i = 0; i < c.bytes; ++i) ASSERT_EQ(img.plane[0][i], 0);
        PmrImg_Free(pool.get(), &img);
        EXPECT_EQ(img.plane[0], nullptr);
        EXPECT_TRUE(pool.Whole());
    }
    PmrImage img{};
    ASSERT_EQ(PmrImg_Create(pool.get(), &img, 0x26200013, 4, 4), 0);  // packed 4:2:2 variant 6: 2w
    EXPECT_EQ(img.pitch[0], 8);
    PmrImg_Free(pool.get(), &img);
    // Top byte 0x27 has no layout, so creation refuses it by format before size matters.
    EXPECT_EQ(PmrImg_Create(pool.get(), &img, 0x27200013, 4, 4), LMV_ERR_UNSUPPORTED_FORMAT);
    // Zero, negative and overflowing sizes are all reported as lack of memory. 40000 by 40000
    // pixels fit an int, but with chroma they need 2.4 billion bytes, which do not.
    for (const auto &s : {std::pair{0, 4}, {4, 0}, {-2, 4}, {0x7FFFFFFF, 0x7FFFFFFF}, {40000, 40000}}) {
        EXPECT_EQ(PmrImg_Create(pool.get(), &img, PMR_FMT_I420, s.first, s.second), LMV_ERR_NO_MEMORY);
        EXPECT_EQ(img.plane[0], nullptr);
        EXPECT_TRUE(pool.Whole());
    }
    // A 4 by 4 YUYV image takes just 32 bytes, so the error below comes from the injected failure
    // and not from a full pool.
    FailureScope fail(1);
    EXPECT_EQ(PmrImg_Create(pool.get(), &img, PMR_FMT_YUYV, 4, 4), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(img.plane[0], nullptr);
}

TEST(PmrImage, CopyTruncatesChromaAndReportsMissingPlanes) {
    PmrImage a{}, b{};
    ASSERT_EQ(PmrImg_Create(nullptr, &a, PMR_FMT_I420, 5, 5), 0);
    ASSERT_EQ(PmrImg_Create(nullptr, &b, PMR_FMT_I420, 5, 5), 0);
    // Fill takes 5 / 2 = 2 chroma rows although 3 were allocated, so the third row stays 0 as
    // checked below.
    PmrImg_Fill(&a, 7);
    EXPECT_EQ(a.plane[2][4 * 2 - 1], 7);  // fill covers pitch x (truncated) rows, padding included
    EXPECT_EQ(a.plane[2][4 * 2], 0);
    // Copy moves width / 2 by height / 2 chroma bytes, here 2 by 2. The third chroma column and
    // row, which belong to the last pixel column and row, do not arrive in b.
    ASSERT_EQ(PmrImg_Copy(&a, &b), 0);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(b.plane[p][y * 4 + x], (x < 2 && y < 2) ? 7 : 0) << p << x << y;
    // Luma goes by width and not by pitch: byte 4 is the last pixel, byte 5 is padding and stays
    // 0.
    EXPECT_EQ(b.plane[0][4], 7);
    EXPECT_EQ(b.plane[0][5], 0);
    EXPECT_EQ(PmrImg_Copy(&a, &a), 0);
    PmrImage yuyv{};
    yuyv.format = PMR_FMT_YUYV;
    EXPECT_EQ(PmrImg_Copy(&a, &yuyv), LMV_ERR_UNSUPPORTED_FORMAT);
    // Copying the struct copies the plane pointers, so c writes into b's pixels. That is how b can
    // show which planes were done before the missing one stopped the copy; c itself must not be
    // freed.
    PmrImage c = b;
    PmrImg_Fill(&b, 0);
    c.plane[2] = nullptr;
    EXPECT_EQ(PmrImg_Copy(&a, &c), PMR_ERR_PLANE_COPY);
    EXPECT_EQ(b.plane[0][0], 7);  // planes before the missing one are copied
    EXPECT_EQ(b.plane[1][0], 7);
    // Hand-built images whose pitch stays 0, which does no harm with a single row. The destination
    // has no size at all, so the source's width and height decide: 2 pixels of 2 bytes give 4
    // bytes.
    PmrImage r1{}, r2{};
    r1.format = r2.format = PMR_FMT_RESERVED;
    r1.width = 2;
    uint8_t src[4] = {1, 2, 3, 4}, dst[4] = {};
    r1.plane[0] = src;
    r2.plane[0] = dst;
    r1.height = 1;
    EXPECT_EQ(PmrImg_Copy(&r1, &r2), 0);
    EXPECT_EQ(dst[3], 4);
    PmrImg_Free(nullptr, &a);
    PmrImg_Free(nullptr, &b);
}

TEST(PmrImage, CopyRectDividesChromaCoordinates) {
    PmrImage a{}, b{};
    ASSERT_EQ(PmrImg_Create(nullptr, &a, PMR_FMT_I420, 8, 8), 0);
    ASSERT_EQ(PmrImg_Create(nullptr, &b, PMR_FMT_I420, 8, 8), 0);
    // Chroma depends on x / 2 and y / 2, so the four pixels sharing a sample all write the same
    // value and the order of writes does not matter.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) PmrImg_PutPixel(&a, x, y, Ycc(y * 8 + x, 100 + x / 2, 200 + y / 2));
    // Copies 4 by 2 pixels from (2, 4) to (4, 0). In the chroma planes that becomes 2 by 1 samples
    // from (1, 2) to (2, 0). Even coordinates keep pixels and samples aligned on both sides.
    ASSERT_EQ(PmrImg_CopyRect(&a, 2, 4, &b, 4, 0, 4, 2), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PmrImg_GetPixel(&b, 4 + x, y), PmrImg_GetPixel(&a, 2 + x, 4 + y)) << x << "," << y;
    // Pixel 3 lies just left of the target block and uses chroma sample 1, while the copy starts
    // at sample 2.
    EXPECT_EQ(PmrImg_GetPixel(&b, 3, 0), 0u);
    PmrImg_Free(nullptr, &a);
    PmrImg_Free(nullptr, &b);

    // One pixel wide: the chroma width truncates to 0, so the class factor divides.
    PmrImage n1{}, n2{};
    ASSERT_EQ(PmrImg_Create(nullptr, &n1, PMR_FMT_I420, 1, 1), 0);
    ASSERT_EQ(PmrImg_Create(nullptr, &n2, PMR_FMT_I420, 1, 1), 0);
    PmrImg_PutPixel(&n1, 0, 0, Ycc(9, 8, 7));
    EXPECT_EQ(PmrImg_CopyRect(&n1, 0, 0, &n2, 0, 0, 1, 1), 0);
    EXPECT_EQ(n2.plane[0][0], 9);
    EXPECT_EQ(n2.plane[1][0], 0);  // 1 / 2 chroma bytes
    // A missing plane is an error even when zero bytes of it would be copied.
    n2.plane[1] = nullptr;
    EXPECT_EQ(PmrImg_CopyRect(&n1, 0, 0, &n2, 0, 0, 1, 1), PMR_ERR_PLANE_COPY);
    // Puts the pointer back where creation placed it: one luma row was rounded up to two, so U
    // starts two pitches in.
    n2.plane[1] = n2.plane[0] + n2.pitch[0] * 2;
    PmrImg_Free(nullptr, &n1);
    PmrImg_Free(nullptr, &n2);

    // Packed codes move x and w in bytes.
    PmrImage p1{}, p2{};
    ASSERT_EQ(PmrImg_Create(nullptr, &p1, PMR_FMT_COLOR24, 4, 2), 0);
    ASSERT_EQ(PmrImg_Create(nullptr, &p2, PMR_FMT_COLOR24, 4, 2), 0);
    // Pixel 3 of a 3-byte format starts at byte 9, so forgetting the factor would copy from the
    // middle of pixel 1.
    PmrImg_PutPixel(&p1, 3, 1, 0x010203);
    EXPECT_EQ(PmrImg_CopyRect(&p1, 3, 1, &p2, 0, 0, 1, 1), 0);
    EXPECT_EQ(PmrImg_GetPixel(&p2, 0, 0), 0x010203u);
    EXPECT_EQ(PmrImg_ViewAt(&p1, 3, 1), 0);
    EXPECT_EQ(PmrImg_GetPixel(&p1, 0, 0), 0x010203u);
    // ViewAt moved p1's own pointer, so it is moved back by the same amount before the release
    // gets it.
    PmrImg_ViewAt(&p1, -3, -1);
    PmrImg_Free(nullptr, &p1);
    PmrImg_Free(nullptr, &p2);
}

TEST(PmrImage, ViewAtMovesChromaBySubsampledPosition) {
    PmrImage img{};
    ASSERT_EQ(PmrImg_Create(nullptr, &img, PMR_FMT_I420, 8, 8), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) PmrImg_PutPixel(&img, x, y, Ycc(y * 8 + x, x / 2, y / 2));
    // The view is a struct copy and borrows the pixels; the original is what gets freed.
    PmrImage view = img;
    PmrImg_ViewAt(&view, 4, 2);
    // The view's pixel (1, 1) uses its chroma sample (0, 0), and the original's (5, 3) uses sample
    // (2, 1). They agree because the origin (4, 2) shifts chroma by exactly 2 and 1.
    EXPECT_EQ(PmrImg_GetPixel(&view, 1, 1), PmrImg_GetPixel(&img, 5, 3));
    PmrImage nv{};
    ASSERT_EQ(PmrImg_Create(nullptr, &nv, PMR_FMT_NV12, 8, 8), 0);
    PmrImg_PutPixel(&nv, 4, 2, Ycc(1, 2, 3));
    PmrImage nview = nv;
    PmrImg_ViewAt(&nview, 4, 2);
    // In interleaved chroma, moving 4 pixels skips two U/V pairs, which is again 4 bytes, on
    // chroma row 1.
    EXPECT_EQ(PmrImg_GetPixel(&nview, 0, 0), Ycc(1, 2, 3));
    PmrImage yuyv{};
    ASSERT_EQ(PmrImg_Create(nullptr, &yuyv, PMR_FMT_YUYV, 4, 2), 0);
    PmrImage v2 = yuyv;
    // Two YUYV pixels take 4 bytes, so the pointer moves by one pitch plus 4.
    PmrImg_ViewAt2(&v2, 2, 1);
    EXPECT_EQ(v2.plane[0], yuyv.plane[0] + yuyv.pitch[0] + 4);
    PmrImg_Free(nullptr, &img);
    PmrImg_Free(nullptr, &nv);
    PmrImg_Free(nullptr, &yuyv);
}

// Hand-written byte positions of Y, U, V of pixel (x, y): plane and offset
// (row pitch is applied by the test), or plane -1 where the layout has none.
struct Pos {
    int plane, offset;
};
// Describes a layout independently of the accessors, so a mistake in their offset arithmetic
// cannot hide in the expectation.
struct LayoutPositions {
    uint32_t format;
    // False means that PmrImg_PutPixel leaves the image unchanged, although reading still works.
    bool writable;
    // When false, PmrImg_GetLuma returns 0 even if PmrImg_GetPixel finds a first channel.
    bool hasLuma;  // GetLuma reads Y
    std::function<Pos(int x, int ch)> at;  // ch 0 Y, 1 U, 2 V; y handled by rowOf
    std::function<int(int plane, int y)> rowOf;
};

int Same(int, int y) { return y; }
// Row mapping for 4:2:0: luma keeps y, the other planes use y / 2, so rows 2 and 3 both read
// chroma row 1.
int HalfChroma(int plane, int y) { return plane == 0 ? y : y / 2; }

const std::vector<LayoutPositions> &Positions() {
    // Grouped layouts step by whole groups. In Y8U4V4 a group of 8 pixels takes 16 bytes: pixel 9
    // is in group 1, with Y at 16 + 1 = 17, U at 16 + 8 = 24 and V at 16 + 12 = 28.
    static const std::vector<LayoutPositions> table = {
        {PMR_FMT_YUYV, true, true, [](int x, int ch) { return ch == 0 ? Pos{0, 2 * x} : Pos{0, 4 * (x / 2) + (ch == 1 ? 1 : 3)}; }, Same},
        {PMR_FMT_UYVY, true, true, [](int x, int ch) { return ch == 0 ? Pos{0, 2 * x + 1} : Pos{0, 4 * (x / 2) + (ch == 1 ? 0 : 2)}; }, Same},
        {PMR_FMT_YYUV, false, true, [](int x, int ch) { return ch == 0 ? Pos{0, 4 * (x / 2) + x % 2} : Pos{0, 4 * (x / 2) + (ch == 1 ? 2 : 3)}; }, Same},
        {PMR_FMT_Y1VY0U, true, true, [](int x, int ch) { return ch == 0 ? Pos{0, 4 * (x / 2) + (x % 2 ? 0 : 2)} : Pos{0, 4 * (x / 2) + (ch == 1 ? 3 : 1)}; }, Same},
        {PMR_FMT_Y8U4V4, true, false, [](int x, int ch) { return ch == 0 ? Pos{0, 16 * (x / 8) + x % 8} : Pos{0, 16 * (x / 8) + (ch == 1 ? 8 : 12) + (x % 8) / 2}; }, Same},
        {PMR_FMT_YUV24, true, true, [](int x, int ch) { return Pos{0, 3 * x + ch}; }, Same},
        {PMR_FMT_COLOR24, true, false, [](int x, int ch) { return Pos{0, 3 * x + ch}; }, Same},
        {PMR_FMT_COLOR24_ALT, true, false, [](int x, int ch) { return Pos{0, 3 * x + ch}; }, Same},
        {PMR_FMT_COLOR24_B, true, false, [](int x, int ch) { return Pos{0, 3 * x + ch}; }, Same},
        {PMR_FMT_COLOR24_C, true, false, [](int x, int ch) { return Pos{0, 3 * x + ch}; }, Same},
        {PMR_FMT_I444, true, true, [](int x, int ch) { return Pos{ch, x}; }, Same},
        {PMR_FMT_I444_ALT, false, false, [](int x, int ch) { return Pos{ch, x}; }, Same},
        {PMR_FMT_I422, true, true, [](int x, int ch) { return Pos{ch, ch == 0 ? x : x / 2}; }, Same},
        {PMR_FMT_NV16, true, true, [](int x, int ch) { return ch == 0 ? Pos{0, x} : Pos{1, 2 * (x / 2) + ch - 1}; }, Same},
        {PMR_FMT_I420, true, true, [](int x, int ch) { return Pos{ch, ch == 0 ? x : x / 2}; }, HalfChroma},
        {PMR_FMT_NV12, true, true, [](int x, int ch) { return ch == 0 ? Pos{0, x} : Pos{1, 2 * (x / 2) + ch - 1}; }, HalfChroma},
        {PMR_FMT_NV21, true, true, [](int x, int ch) { return ch == 0 ? Pos{0, x} : Pos{1, 2 * (x / 2) + (ch == 1 ? 1 : 0)}; }, HalfChroma},
    };
    return table;
}

// Joins the planes in full, row padding and rounded-up rows included, so a stray write outside the
// visible pixels is seen as well.
std::vector<uint8_t> Snapshot(const PmrImage &img) {
    PmrPlaneGeometry g;
    PmrImg_PlaneGeometry(img.format, img.width, img.height, &g);
    std::vector<uint8_t> bytes;
    for (int p = 0; p < g.count; ++p) bytes.insert(bytes.end(), img.plane[p], img.plane[p] + img.pitch[p] * g.rows[p]);
    return bytes;
}

TEST(PmrImage, PixelAccessFollowsTheByteTable) {
    // Sixteen columns give Y8U4V4 two full groups, so the step from one group to the next is
    // tested too.
    const int w = 16, h = 4;
    for (const LayoutPositions &lp : Positions()) {
        PmrImage img{};
        ASSERT_EQ(PmrImg_Create(nullptr, &img, lp.format, w, h), 0) << std::hex << lp.format;
        // Returns a reference into the live image; it finds the byte through the table and never
        // through the accessors under test.
        auto byteAt = [&](int x, int y, int ch) -> uint8_t & {
            const Pos p = lp.at(x, ch);
            return img.plane[p.plane][lp.rowOf(p.plane, y) * img.pitch[p.plane] + p.offset];
        };
        // Every byte numbered, then read back through the table.
        PmrPlaneGeometry g;
        PmrImg_PlaneGeometry(lp.format, w, h, &g);
        // Steps of 7 modulo 256 give 256 neighbouring bytes of a plane distinct values, and 50 per
        // plane sets the planes apart, so a wrong offset or plane is likely to show.
        for (int p = 0; p < g.count; ++p)
            for (int i = 0; i < img.pitch[p] * g.rows[p]; ++i) img.plane[p][i] = static_cast<uint8_t>(i * 7 + p * 50 + 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(PmrImg_GetPixel(&img, x, y), Ycc(byteAt(x, y, 0), byteAt(x, y, 1), byteAt(x, y, 2)))
                    << std::hex << lp.format << std::dec << " " << x << "," << y;
                ASSERT_EQ(PmrImg_GetLuma(&img, x, y), lp.hasLuma ? byteAt(x, y, 0) : 0);
            }
        // A write into a cleared image touches exactly the pixel's bytes, or nothing.
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 5) {
                // Cleared before each write, so the non-zero count below belongs to this pixel
                // alone. The steps of 5 and 3 reach both even and odd positions.
                PmrImg_Fill(&img, 0);
                // The three values differ and none is 0: swapped channels are noticed and every
                // written byte gets counted.
                PmrImg_PutPixel(&img, x, y, Ycc(0xA1, 0xB2, 0xC3));
                const std::vector<uint8_t> after = Snapshot(img);
                int nonZero = 0;
                for (uint8_t b : after) nonZero += b != 0;
                if (!lp.writable) {
                    EXPECT_EQ(nonZero, 0) << std::hex << lp.format;
                    continue;
                }
                // Exactly three changed bytes means that neighbours and padding were left alone;
                // the table then tells whether they are the right three.
                EXPECT_EQ(nonZero, 3) << std::hex << lp.format;
                EXPECT_EQ(byteAt(x, y, 0), 0xA1);
                EXPECT_EQ(byteAt(x, y, 1), 0xB2);
                EXPECT_EQ(byteAt(x, y, 2), 0xC3);
            }
        PmrImg_Free(nullptr, &img);
    }
}

TEST(PmrImage, GrayAndUnreadCodes) {
    PmrImage img{};
    ASSERT_EQ(PmrImg_Create(nullptr, &img, PMR_FMT_PLANES1, 3, 2), 0);
    img.plane[0][img.pitch[0] + 2] = 200;
    // Gray has no chroma, so reading fills in the neutral 128 for U and V: luma 200 gives
    // 0xC88080.
    EXPECT_EQ(PmrImg_GetPixel(&img, 2, 1), 200u * 65536u + 0x8080u);
    EXPECT_EQ(PmrImg_GetLuma(&img, 2, 1), 200);
    // Only the luma part of the colour can be stored; U = 1 and V = 2 are lost.
    PmrImg_PutPixel(&img, 0, 0, Ycc(33, 1, 2));
    EXPECT_EQ(img.plane[0][0], 33);
    // Same memory under a two-plane code, which pixel access neither reads nor writes. The real
    // code is restored before the release.
    img.format = PMR_FMT_PLANES2;
    EXPECT_EQ(PmrImg_GetPixel(&img, 2, 1), 0u);
    PmrImg_PutPixel(&img, 1, 0, 0xFFFFFF);
    EXPECT_EQ(img.plane[0][1], 0);
    img.format = PMR_FMT_PLANES1;
    PmrImg_Free(nullptr, &img);
}

TEST(PmrImage, YuyvWriteSetsThePairsChroma) {
    PmrImage img{};
    ASSERT_EQ(PmrImg_Create(nullptr, &img, PMR_FMT_YUYV, 4, 1), 0);
    // Byte 4 is the luma of pixel 2, the partner of the pixel written next.
    img.plane[0][4] = 55;
    // Pixel 3 owns luma byte 6 but shares chroma bytes 5 and 7, so pixel 2 keeps its 55 and takes
    // on the new colour.
    PmrImg_PutPixel(&img, 3, 0, Ycc(80, 96, 112));
    EXPECT_EQ(img.plane[0][6], 80);
    EXPECT_EQ(img.plane[0][5], 96);
    EXPECT_EQ(img.plane[0][7], 112);
    EXPECT_EQ(PmrImg_GetPixel(&img, 2, 0), Ycc(55, 96, 112));
    EXPECT_EQ(PmrImg_GetPixelYuyv(&img, 2, 0), Ycc(55, 96, 112));
    PmrImg_PutPixelYuyv(&img, 0, 0, Ycc(1, 2, 3));
    // Pixel 1 was never written: its luma is still 0, but its chroma came from pixel 0.
    EXPECT_EQ(PmrImg_GetPixel(&img, 1, 0), Ycc(0, 2, 3));
    PmrImg_Free(nullptr, &img);
}

// The eight host layouts of the shared builders read back their Y, Cb, Cr.
uint32_t CallerCode(uint32_t host) {
    switch (host) {
    case LMV_FMT_YUYV: return 0x23;
    case LMV_FMT_Y1VY0U: return 0x123;
    case LMV_FMT_I420: return 0x423;
    case LMV_FMT_I422: return 0x523;
    case LMV_FMT_I444: return 0xB23;
    case LMV_FMT_NV12: return 0x223;
    case LMV_FMT_NV21: return 0x323;
    case LMV_FMT_NV16: return 0xA23;
    // 0 is no caller code, and PmrImg_ResolveFormat would pass it on unchanged.
    default: return 0;
    }
}

TEST(PmrImage, HostLayoutsReadBack) {
    // An odd width and height give the last column and row chroma samples of their own.
    ternavo_test::Yuv444 pic(9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            pic.Set(x, y, {static_cast<uint8_t>(20 + x * 20 + y), static_cast<uint8_t>(60 + (x / 2) * 9), static_cast<uint8_t>(200 - (y / 2) * 7)});
    for (uint32_t host : ternavo_test::kHostFormats) {
        ternavo_test::HostImage hi = ternavo_test::Pack(pic, host, 3);
        // The expectation comes from unpacking the packed image and not from pic, so it already
        // contains whatever the host layout does to chroma.
        const ternavo_test::Yuv444 expect = ternavo_test::Unpack(hi.image);
        PmrImage img;
        static_assert(sizeof(LmvImage) == sizeof(PmrImage));
        // A byte copy works as long as both structs share one layout; the assertion catches a
        // difference in size at compile time.
        std::memcpy(&img, &hi.image, sizeof img);
        // The copied format is still the host's code, so it is replaced by the matching caller
        // code before it can be resolved.
        img.format = CallerCode(host);
        PmrImg_ResolveFormat(&img, &img);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const ternavo_test::Yuv e = expect.At(x, y);
                ASSERT_EQ(PmrImg_GetPixel(&img, x, y), Ycc(e.y, e.u, e.v)) << ternavo_test::FormatName(host) << " " << x << "," << y;
                ASSERT_EQ(PmrImg_GetLuma(&img, x, y), e.y);
            }
    }
}

}  // namespace
