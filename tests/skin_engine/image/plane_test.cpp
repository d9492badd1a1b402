/*
 * Runs the signed 8-bit gain, the plane record calls, the rectangle helpers, the bounding boxes
 * and the min and max filters against hand-worked numbers and slow reference loops. The gain tests
 * work on bare byte rows with a pitch; the later tests pass MrvPlane records, made either by
 * MrvPlane_Create from a TestPool or by the local Plane struct over a vector. Samples and
 * Reference give the filter tests their expected pixels. Tests that use a TestPool ask whether the
 * pool is whole again, so planes created from it have to be freed first.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/image/plane.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

// The gain is a fixed-point factor with 256 as one: the result is (v * gain + 128) >> 8, clamped
// to -128..127. Halves go towards plus infinity: 1 at gain 128 gives (128 + 128) >> 8 = 1, while
// -1 gives (-128 + 128) >> 8 = 0. The value 120 at gain 300 would be 141 and stops at 127.
TEST(PlaneGain, SaturatingFixedPointGain) {
    struct Case {
        int8_t v;
        int32_t gain;
        int8_t expected;
    } cases[] = {{100, 128, 50}, {-100, 128, -50}, {120, 300, 127}, {-120, 300, -128}, {1, 128, 1}, {-1, 128, 0}, {-2, 128, -1}};
    for (const Case &c : cases) {
        int8_t v = c.v;
        EXPECT_EQ(MrvPlane_Gain(&v, 1, MRV_KIND_S8, &v, 1, MRV_KIND_S8, 1, 1, c.gain), 0);
        EXPECT_EQ(v, c.expected) << int(c.v) << " x " << c.gain;
    }
}

// The vector rows against the formula on random samples: widths around the
// 16-sample step, odd and even, gains inside and outside the 16-bit range,
// in place and into a separate plane; bytes past the width stay.
TEST(PlaneGain, RandomRowsEqualTheFormula) {
    std::mt19937 rng(5);
    // Widths 1, 7 and 15 do not fill one 16-sample step, 16 and 32 fill whole steps, and the
    // others leave a tail.
    for (int width : {1, 7, 15, 16, 17, 32, 33, 100, 255})
        for (int height : {1, 2, 5})
            for (int32_t gain : {-300, -1, 0, 1, 128, 255, 257, 271, 576, 1024, 32767, 40000, -40000})
                for (bool inPlace : {true, false}) {
                    const int pitch = width + 5;
                    std::vector<int8_t> src((size_t)pitch * height), dst((size_t)pitch * height);
                    for (auto &v : src) v = (int8_t)(rng() & 255);
                    for (auto &v : dst) v = (int8_t)(rng() & 255);
                    const std::vector<int8_t> srcBefore = src, dstBefore = dst;
                    int8_t *out = inPlace ? src.data() : dst.data();
                    ASSERT_EQ(MrvPlane_Gain(src.data(), pitch, MRV_KIND_S8, out, pitch, MRV_KIND_S8, width, height,
                                            gain), 0);
                    const std::vector<int8_t> &got = inPlace ? src : dst;
                    const std::vector<int8_t> &old = inPlace ? srcBefore : dstBefore;
                    // Runs to the pitch, not the width: the five padding bytes of a row must still
                    // hold what the output buffer held before the call.
                    for (int y = 0; y < height; y++)
                        for (int x = 0; x < pitch; x++) {
                            const size_t i = (size_t)y * pitch + x;
                            int64_t want = old[i];
                            if (x < width) {
                                // Computed from the saved source, because an in-place call has
                                // already overwritten src.
                                want = ((int64_t)srcBefore[i] * gain + 128) >> 8;
                                want = want < -128 ? -128 : (want > 127 ? 127 : want);
                            }
                            ASSERT_EQ(got[i], want) << width << "x" << height << " gain " << gain << " at " << x;
                        }
                    if (!inPlace) {
                        ASSERT_EQ(src, srcBefore);
                    }
                }
}

// A gain of 256 is a successful no-op, not a copy: dst keeps its 7s although src holds other
// values, so a caller with a separate destination has to copy the samples itself. Both planes must
// be signed 8-bit; a U8 destination or a U8 pair is refused and nothing is written.
TEST(PlaneGain, UnityGainAndWrongKindsWriteNothing) {
    const int8_t src[4] = {10, 20, 30, 40};
    int8_t dst[4] = {7, 7, 7, 7};
    EXPECT_EQ(MrvPlane_Gain(src, 4, MRV_KIND_S8, dst, 4, MRV_KIND_S8, 4, 1, 256), 0);
    for (int8_t v : dst) EXPECT_EQ(v, 7);
    EXPECT_EQ(MrvPlane_Gain(src, 4, MRV_KIND_S8, dst, 4, MRV_KIND_U8, 4, 1, 128), LMV_ERR_PLANE_MISMATCH);
    EXPECT_EQ(MrvPlane_Gain(src, 4, MRV_KIND_U8, dst, 4, MRV_KIND_U8, 4, 1, 128), LMV_ERR_PLANE_MISMATCH);
    for (int8_t v : dst) EXPECT_EQ(v, 7);
}

// Eleven samples are fewer than one 16-sample step, so a full-step write would spill into the five
// bytes between rows, which the loop checks as well.
TEST(PlaneGain, UnalignedRowsWithPitch) {
    std::vector<int8_t> buf(3 * 16 + 1);
    // Steps of 37 wrapped to eight bits give mixed signs. No result reaches the clamp at gain 200:
    // even -128 becomes -100.
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<int8_t>(static_cast<int>(i * 37) - 128);
    const std::vector<int8_t> before = buf;
    int8_t *start = buf.data() + 1;  // odd address
    ASSERT_EQ(MrvPlane_Gain(start, 16, MRV_KIND_S8, start, 16, MRV_KIND_S8, 11, 3, 200), 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 16; ++x) {
            const size_t i = 1 + static_cast<size_t>(y) * 16 + x;
            int expected = before[i];
            if (x < 11) {
                expected = (before[i] * 200 + 128) >> 8;
                expected = expected < -128 ? -128 : (expected > 127 ? 127 : expected);
            }
            EXPECT_EQ(buf[i], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(buf[0], before[0]);
}

TEST(PlaneRecord, CreateCopyFillAndRects) {
    TestPool mem(1 << 16);
    MrvPlane p{};
    // A stale width that Create has to overwrite.
    p.width = 3;
    ASSERT_EQ(MrvPlane_Create(mem.get(), &p, 5, 3), 0);
    EXPECT_EQ(p.pitch, 8);
    EXPECT_EQ(p.width, 5);
    // Create does not open the rectangle to the plane's size; its right edge is still 0, and a
    // caller who needs the whole plane sets it.
    EXPECT_EQ(p.rect[2], 0);
    MrvPlane_Fill(&p, 9);
    p.rect[2] = 5;
    MrvPlane q{};
    ASSERT_EQ(MrvPlane_Create(mem.get(), &q, 5, 3), 0);
    EXPECT_EQ(MrvPlane_Copy(&p, &q), 0);
    // The last sample of the last row, (4, 2), shows that the copy reaches the end. The rectangle
    // travels with the samples.
    EXPECT_EQ(q.data[2 * q.pitch + 4], 9);
    EXPECT_EQ(q.rect[2], 5);
    MrvPlane other{};
    ASSERT_EQ(MrvPlane_Create(mem.get(), &other, 4, 3), 0);
    EXPECT_EQ(MrvPlane_Copy(&p, &other), LMV_ERR_IMAGE_MISMATCH);
    MrvPlane_Free(mem.get(), &other);
    MrvPlane_Free(mem.get(), &q);
    MrvPlane_Free(mem.get(), &p);
    // Free clears the data pointer but keeps the size fields, so a freed plane is known by its
    // null data and not by its width.
    EXPECT_EQ(p.data, nullptr);
    EXPECT_EQ(p.width, 5);
    MrvPlane_Free(mem.get(), nullptr);
    EXPECT_TRUE(mem.Whole());

    // A side below 1 or no memory: -201, data null, the rest as it was.
    MrvPlane bad{};
    bad.width = 17;
    EXPECT_EQ(MrvPlane_Create(mem.get(), &bad, 0, 4), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(bad.data, nullptr);
    EXPECT_EQ(bad.width, 17);
    {
        // The argument 1 makes the first allocation inside the scope fail.
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(MrvPlane_Create(mem.get(), &bad, 4, 4), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(bad.data, nullptr);
    EXPECT_EQ(bad.width, 17);

    int32_t r[4] = {0, 0, 10, 10};
    // Intersects r with the bounds 2, -1, 8, 12: left rises to 2 and right falls to 8, while top 0
    // and bottom 10 already lie inside.
    MrvPlane_ClampRect(r, 2, -1, 8, 12);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 8);
    EXPECT_EQ(r[3], 10);
    const int32_t a[4] = {1, 5, 3, 9}, b[4] = {2, 4, 6, 7};
    int32_t u[4];
    // The union takes the smaller left and top and the larger right and bottom, and returns its
    // output pointer.
    EXPECT_EQ(MrvPlane_UnionRect(u, a, b), u);
    EXPECT_EQ(u[0], 1);
    EXPECT_EQ(u[1], 4);
    EXPECT_EQ(u[2], 6);
    EXPECT_EQ(u[3], 9);
}

// A plane record over its own vector, with a pitch that may exceed the width. In a copied Plane,
// p.data still points at the original's bytes, so whoever copies one must repoint it before use.
struct Plane {
    std::vector<uint8_t> bytes;
    MrvPlane p{};
    Plane(int32_t w, int32_t h, int32_t pitch, uint8_t fill = 0) : bytes(static_cast<size_t>(pitch) * h, fill) {
        p.data = bytes.data();
        p.pitch = pitch;
        p.width = w;
        p.height = h;
    }
    uint8_t &at(int32_t x, int32_t y) { return bytes[static_cast<size_t>(y) * p.pitch + x]; }
};

// Right and bottom are exclusive but capped at width - 1 and height - 1. A sample at (3, 4) gives
// 3, 4, 4, 5; one at (9, 9) of a 10 x 10 plane would end at 10 and is held at 9. A plane of zeros
// gives a box of zeros.
TEST(PlaneBound, NonZeroBoxWithTheLastColumnCap) {
    struct Case {
        int x, y;
        int32_t rect[4];
    } cases[] = {{9, 9, {9, 9, 9, 9}}, {3, 4, {3, 4, 4, 5}}, {-1, -1, {0, 0, 0, 0}}};
    for (const Case &c : cases) {
        Plane pl(10, 10, 12);
        // Stale 77s show that all four edges are written in each case, the plane of zeros
        // included.
        for (int32_t &v : pl.p.rect) v = 77;
        if (c.x >= 0) pl.at(c.x, c.y) = 5;
        MrvPlane_BoundNonZero(&pl.p);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pl.p.rect[i], c.rect[i]) << c.x << "," << c.y;
    }
}

// The result is the box in plane coordinates moved by the rect's corner, here (2, 3): the sample
// at (1, 1) gives 1 + 2, 1 + 3, 2 + 2, 2 + 3. The rect does not limit the scan, since (1, 1) lies
// before its corner.
TEST(PlaneBound, NotValueBoxAndTheEmptyBox) {
    Plane pl(6, 6, 6, 3);
    pl.p.rect[0] = 2;
    pl.p.rect[1] = 3;
    pl.at(1, 1) = 0;
    int32_t out[4];
    MrvPlane_BoundNotValue(out, &pl.p, 3);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(out[3], 5);
    // With these two samples, columns 0 to 4 and rows 1 to 4 are hit, so the box before the move
    // is 0, 1, 5, 5.
    pl.at(4, 2) = 1;
    pl.at(0, 4) = 1;
    MrvPlane_BoundNotValue(out, &pl.p, 3);
    EXPECT_EQ(out[0], 2 + 0);
    EXPECT_EQ(out[1], 3 + 1);
    EXPECT_EQ(out[2], 2 + 5);
    EXPECT_EQ(out[3], 3 + 5);

    // Exact-size rows (pitch = width): the empty box is returned without
    // reading past the last row.
    Plane flat(5, 4, 5, 3);
    flat.p.rect[0] = 1;
    flat.p.rect[1] = 2;
    MrvPlane_BoundNotValue(out, &flat.p, 3);
    // With no sample found, left is 5 + 1 = 6 and right is 1 + 1 = 2, so a left edge beyond the
    // right one marks the empty box.
    EXPECT_EQ(out[0], 5 + 1);
    EXPECT_EQ(out[1], 4 + 2);
    EXPECT_EQ(out[2], 1 + 1);
    EXPECT_EQ(out[3], 4 + 2);
}

// The samples of width x height, without row padding.
std::vector<uint8_t> Samples(const std::vector<uint8_t> &bytes, int32_t w, int32_t h, int32_t pitch) {
    std::vector<uint8_t> out;
    // Padding bytes of an output and of the reference can differ, so whole buffers cannot be
    // compared.
    for (int32_t y = 0; y < h; ++y) out.insert(out.end(), bytes.begin() + y * pitch, bytes.begin() + y * pitch + w);
    return out;
}

// The window reaches n / 2 samples each way, so 2 acts as 3 and 4 as 5. The max filter stops one
// sample earlier at the right and bottom than the min filter: on 13 columns with n = 3, min covers
// columns 1 to 11 and max 1 to 10.
template <bool Max>
std::vector<uint8_t> Reference(const Plane &src, int32_t n) {
    const int32_t r = n / 2, w = src.p.width, h = src.p.height;
    // Samples outside the filtered range keep their source value, so the result starts as a copy.
    std::vector<uint8_t> out = src.bytes;
    const int32_t far = Max ? 1 : 0;
    for (int32_t y = r; y <= h - r - 1 - far; ++y)
        for (int32_t x = r; x <= w - r - 1 - far; ++x) {
            int v = Max ? 0 : 255;
            for (int32_t dy = -r; dy <= r; ++dy)
                for (int32_t dx = -r; dx <= r; ++dx) {
                    const int s = src.bytes[static_cast<size_t>(y + dy) * src.p.pitch + x + dx];
                    v = Max ? std::max(v, s) : std::min(v, s);
                }
            out[static_cast<size_t>(y) * src.p.pitch + x] = static_cast<uint8_t>(v);
        }
    return Samples(out, w, h, src.p.pitch);
}

TEST(PlaneMorph, FiltersCoverTheirAsymmetricRangesAlsoInPlace) {
    TestPool mem(1 << 16);
    // A centre spike: dilation reaches (1..2, 1..2) only, erosion of a centre
    // hole reaches (1..3, 1..3).
    Plane spike(5, 5, 8, 0);
    spike.at(2, 2) = 200;
    Plane grown(5, 5, 8, 0);
    // Position (3, 3) has the spike in its window but lies past the max filter's range, so it
    // stays 0.
    ASSERT_EQ(MrvPlane_MaxFilter(mem.get(), &spike.p, &grown.p, 3), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(grown.at(x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 2) || (x == 2 && y == 2) ? 200 : 0) << x << "," << y;
    Plane hole(5, 5, 8, 200);
    hole.at(2, 2) = 0;
    ASSERT_EQ(MrvPlane_MinFilter(mem.get(), &hole.p, &hole.p, 3), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(hole.at(x, y), x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 0 : 200) << x << "," << y;

    std::mt19937 rng(7);
    for (int32_t n : {2, 3, 4, 5}) {
        Plane src(13, 9, 16);
        for (uint8_t &b : src.bytes) b = static_cast<uint8_t>(rng());
        src.p.rect[2] = 13;
        const auto maxRef = Reference<true>(src, n);
        const auto minRef = Reference<false>(src, n);
        Plane out(13, 9, 16);
        ASSERT_EQ(MrvPlane_MaxFilter(mem.get(), &src.p, &out.p, n), 0);
        EXPECT_EQ(Samples(out.bytes, 13, 9, 16), maxRef) << n;
        EXPECT_EQ(out.p.rect[2], 13);
        ASSERT_EQ(MrvPlane_MinFilter(mem.get(), &src.p, &out.p, n), 0);
        EXPECT_EQ(Samples(out.bytes, 13, 9, 16), minRef) << n;
        Plane inPlace = src;
        // The copied record still points at src.bytes; without this line the filter would
        // overwrite src and leave inPlace.bytes unfiltered.
        inPlace.p.data = inPlace.bytes.data();
        ASSERT_EQ(MrvPlane_MaxFilter(mem.get(), &inPlace.p, &inPlace.p, n), 0);
        // Later windows must still see unfiltered samples when source and destination are the
        // same, or the result would drift from the reference.
        EXPECT_EQ(Samples(inPlace.bytes, 13, 9, 16), maxRef) << n;
    }
    Plane small(4, 4, 4);
    EXPECT_EQ(MrvPlane_MaxFilter(mem.get(), &spike.p, &small.p, 3), LMV_ERR_IMAGE_MISMATCH);
    {
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(MrvPlane_MinFilter(mem.get(), &spike.p, &spike.p, 3), LMV_ERR_NO_MEMORY);
    }
    EXPECT_TRUE(mem.Whole());
}

}  // namespace
