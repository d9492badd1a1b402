/*
 * Checks the mask routines for morphology, feathering, blurring, integral sums, fills, replacement
 * and drawing against small pictures worked out by hand or slow reference loops. Test pictures
 * live in Plane, whose rows normally end in guard bytes, so comparing whole buffers finds both
 * wrong pixels and writes past the width. Routines that take a PmrPlane get a view that borrows a
 * Plane's buffer, and results are then read back from the Plane itself. Failure handling is driven
 * by FailureScope, either directly or through SweepFailures, and TestPool::Whole is asked
 * afterwards whether the pool is intact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "makeup/toolkit/mask_kernels.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;

namespace {

// A stray write of exactly this value would pass unnoticed, so paint values in new tests should
// differ from it, as 5, 7, 9 and 255 do below.
constexpr uint8_t kPad = 0xCD;

// A plane with padded rows, so writes past the width show.
struct Plane {
    // pitch is the distance in bytes between row starts, w plus the padding, so it equals w only
    // when a test asks for no padding.
    int w, h, pitch;
    std::vector<uint8_t> bytes;
    // Members are initialised in declaration order, so pitch is ready when bytes is sized from it;
    // declaring bytes first would break that. The buffer starts as guard bytes and the body
    // overwrites the first w of each row. Plane(7, 6) gets pitch 10 and 60 bytes, of which 42 are
    // pixels.
    Plane(int width, int height, uint8_t fill = 0, int padding = 3)
        : w(width), h(height), pitch(width + padding), bytes(static_cast<size_t>(pitch) * height, kPad) {
        for (int y = 0; y < h; ++y) std::fill_n(&bytes[static_cast<size_t>(y) * pitch], w, fill);
    }
    // No range check: with padding, at(w, y) is the first guard byte of row y, which PaddingIntact
    // relies on.
    uint8_t &at(int x, int y) { return bytes[static_cast<size_t>(y) * pitch + x]; }
    uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * pitch + x]; }
    uint8_t *data() { return bytes.data(); }
    // The view points into this object's vector and must not outlive it. Copying a Plane copies
    // the pixels, so a view taken earlier still refers to the original.
    PmrPlane view() { return PmrPlane{bytes.data(), pitch, w, h}; }
    // With zero padding the inner loop never runs and the answer is true, so unpadded planes need
    // another way to show stray writes.
    bool PaddingIntact() const {
        for (int y = 0; y < h; ++y)
            for (int x = w; x < pitch; ++x)
                if (at(x, y) != kPad) return false;
        return true;
    }
    // The end is formed by pointer arithmetic because indexing one past the last pixel would leave
    // the vector on the last row of an unpadded plane.
    std::vector<uint8_t> Row(int y) const { return {&bytes[static_cast<size_t>(y) * pitch], &bytes[static_cast<size_t>(y) * pitch] + w}; }
    std::vector<uint8_t> Column(int x) const {
        std::vector<uint8_t> c;
        for (int y = 0; y < h; ++y) c.push_back(at(x, y));
        return c;
    }
};

// The same seed gives the same picture on each run. Fewer levels spread few values over the range
// and so produce many ties: 4 levels step by 255 / 3 = 85 and give 0, 85, 170 and 255. The inner
// max keeps a single level from dividing by zero.
Plane RandomPlane(int w, int h, uint32_t seed, int levels = 256) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The upper half of the state is used because the low bits of such a generator repeat
            // after short periods.
            p.at(x, y) = static_cast<uint8_t>(((seed >> 16) % levels) * (255 / std::max(levels - 1, 1)));
        }
    return p;
}

// The window extreme and the box mean written out directly.
Plane ReferenceMorph(const Plane &in, int r, bool max) {
    // Starting from a copy carries the guard bytes over, so callers can compare complete buffers.
    // Reads go to in, never to out, or pixels already replaced would feed into later windows.
    Plane out = in;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            // The start value is the one that any pixel can replace, and for r of at least 0 the
            // clipped window always holds the pixel itself.
            int v = max ? 0 : 255;
            for (int j = std::max(y - r, 0); j <= std::min(y + r, in.h - 1); ++j)
                for (int i = std::max(x - r, 0); i <= std::min(x + r, in.w - 1); ++i)
                    v = max ? std::max<int>(v, in.at(i, j)) : std::min<int>(v, in.at(i, j));
            out.at(x, y) = static_cast<uint8_t>(v);
        }
    return out;
}

// Two roundings are modelled. Sizes 1, 2, 4, 8 and 16 shift the sum and are exact for flat input;
// other sizes multiply by a truncated reciprocal. For size 3, k = 8388608 / 9 = 932067, so a full
// window of 255 sums to 2295 and yields 254, not 255.
Plane ReferenceBox(const Plane &in, int size) {
    Plane out = in;
    const int half = size / 2;
    int shift = -1;
    for (int s = 0; s < 5; ++s)
        if ((1 << s) == size) shift = s;
    // Computed even when the shift is used, so size must not be 0; the callers pass 1 to 16.
    const uint64_t k = (1u << 23) / static_cast<uint64_t>(size * size);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            uint32_t sum = 0;
            // An even window reaches one pixel further up and left: size 4 at x = 5 covers 3 to 6.
            // Pixels outside add nothing while the divisor stays size * size, which darkens the
            // borders.
            for (int j = y - half; j < y - half + size; ++j)
                for (int i = x - half; i < x - half + size; ++i)
                    if (i >= 0 && j >= 0 && i < in.w && j < in.h) sum += in.at(i, j);
            out.at(x, y) = static_cast<uint8_t>(shift >= 0 ? sum >> (2 * shift) : (sum * k) >> 23);
        }
    return out;
}

// Every allocation failing in turn: the routine reports -201 and leaves the
// plane as it was, or succeeds with the result of an unhindered run.
template <typename Run>
void SweepFailures(const Plane &input, Run run) {
    // The number of allocations need not be known: k rises until a run succeeds. A routine that
    // makes two allocations and needs both reports the error at k = 1 and 2 and ends the sweep at
    // k = 3.
    TestPool pool(1 << 20);
    Plane expect = input;
    // This run has no failure armed and turns expect into the reference result. The ASSERT macros
    // return only from this helper, which must therefore return void; the calling test carries on
    // with its next statement.
    ASSERT_EQ(run(pool.get(), expect), 0);
    ASSERT_TRUE(pool.Whole());
    for (int64_t k = 1;; ++k) {
        // Each pass needs a fresh copy, since a run that succeeds changes its plane in place.
        Plane p = input;
        int32_t rc;
        int64_t calls;
        {
            // The count is read while the scope is alive, and the scope closes before the checks,
            // so they do not run with a failure armed.
            FailureScope fail(k);
            rc = run(pool.get(), p);
            calls = ternavo_test::AllocationCount();
        }
        EXPECT_TRUE(pool.Whole()) << k;
        if (rc == 0) {
            EXPECT_EQ(p.bytes, expect.bytes) << k;
            break;
        }
        EXPECT_EQ(rc, LMV_ERR_NO_MEMORY) << k;
        EXPECT_EQ(p.bytes, input.bytes) << k;
        // Stops the sweep at k = 64 should a routine never return 0; otherwise the loop would have
        // no end.
        ASSERT_LT(k, 64) << "calls " << calls;
    }
}

TEST(PmrMorphology, DilateAndErodeMatchTheWindowExtreme) {
    Plane dot(7, 6);
    dot.at(1, 4) = 255;
    Plane d = dot;
    ASSERT_EQ(PmrMask_Dilate(nullptr, d.data(), d.pitch, d.w, d.h, 2), 0);
    // Radius 2 around (1, 4) spans columns -1 to 3 and rows 2 to 6. Clipping leaves columns 0 to 3
    // and rows 2 to 5, so the condition needs no lower bound on x and no upper bound on y.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(d.at(x, y), (x <= 3 && y >= 2) ? 255 : 0) << x << "," << y;  // 5 x 5 clipped
    EXPECT_TRUE(d.PaddingIntact());

    Plane e(13, 4, 200);
    // Only column 12 is low. With radius 3 it is seen from columns 9 to 12, which gives the four
    // trailing ones in each row.
    for (int y = 0; y < 4; ++y) e.at(12, y) = 1;
    ASSERT_EQ(PmrMask_Erode(nullptr, e.data(), e.pitch, e.w, e.h, 3), 0);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(e.Row(y), (std::vector<uint8_t>{200, 200, 200, 200, 200, 200, 200, 200, 200, 1, 1, 1, 1}));
    EXPECT_TRUE(e.PaddingIntact());

    // Radius 5 gives an 11 x 11 window on an 11 x 9 plane: in the middle rows it is clipped at top
    // and bottom at once, and at (5, 4) it covers the whole picture.
    for (int r : {1, 2, 3, 5}) {
        const Plane in = RandomPlane(11, 9, 77u + r, 4);
        for (bool max : {true, false}) {
            Plane p = in;
            ASSERT_EQ((max ? PmrMask_Dilate : PmrMask_Erode)(nullptr, p.data(), p.pitch, p.w, p.h, r), 0);
            EXPECT_EQ(p.bytes, ReferenceMorph(in, r, max).bytes) << r << " " << max;
        }
    }
    // A radius below 1 leaves the plane alone.
    Plane same = RandomPlane(5, 5, 3);
    const Plane before = same;
    EXPECT_EQ(PmrMask_Dilate(nullptr, same.data(), same.pitch, 5, 5, -4), 0);
    EXPECT_EQ(PmrMask_Erode(nullptr, same.data(), same.pitch, 5, 5, 0), 0);
    EXPECT_EQ(same.bytes, before.bytes);
}

TEST(PmrMorphology, RadiusThreeErosionEqualsThePlainFilter) {
    // Sizes from 1 to 20 include planes narrower or lower than the 7 pixel window, where both ends
    // are clipped together. When w + h is divisible by 3 the picture has just the values 0, 127
    // and 254, so ties are common.
    for (int h = 1; h <= 20; ++h)
        for (int w = 1; w <= 20; ++w) {
            const Plane in = RandomPlane(w, h, static_cast<uint32_t>(w * 31 + h), (w + h) % 3 == 0 ? 3 : 256);
            Plane plain = in, fast = in;
            // The caller supplies the scratch: pitch * h bytes, one row, and up to 3 more bytes on
            // either side. A 2 x 5 plane with pitch 5 gets 25 + 2 + 4 = 31. The transposed form
            // has its own size function, and the two amounts are not interchangeable.
            std::vector<uint8_t> scratch(static_cast<size_t>(in.pitch) * h + w + 2 * std::min(3, w));
            pmr_mask::MorphPlain(plain.data(), plain.pitch, w, h, 3, false, scratch.data());
            std::vector<uint8_t> transposed(static_cast<size_t>(pmr_mask::Erode3ScratchBytes(w, h)));
            pmr_mask::Erode3Transposed(fast.data(), fast.pitch, w, h, transposed.data());
            ASSERT_EQ(fast.bytes, plain.bytes) << w << "x" << h;
        }
}

TEST(PmrMorphology, FailuresLeaveThePlaneAndPoolWhole) {
    const Plane in = RandomPlane(9, 7, 5);
    SweepFailures(in, [](MemPool *pool, Plane &p) { return PmrMask_Dilate(pool, p.data(), p.pitch, p.w, p.h, 2); });
    SweepFailures(in, [](MemPool *pool, Plane &p) { return PmrMask_Erode(pool, p.data(), p.pitch, p.w, p.h, 3); });
    SweepFailures(in, [](MemPool *pool, Plane &p) { return PmrMask_Feather(pool, p.data(), p.pitch, p.w, p.h, 40, 3); });
    SweepFailures(in, [](MemPool *pool, Plane &p) {
        // Source and destination are one plane, so a pixel written before a failed allocation
        // would show up in the sweep's comparison with the input.
        return PmrMask_BoxBlur(pool, p.data(), p.pitch, 16, p.data(), p.pitch, 16, p.w, p.h, 3);
    });
}

TEST(PmrMorphology, ScratchSizedInSixtyFourBits) {
    // 65536 x 65537 bytes wraps to 65536 in 32 bits; sized in 64 bits it is
    // refused before the plane is touched (the heap road, no pool limit).
    std::vector<uint8_t> buf(16, 7);
    // The buffer has 16 bytes although the arguments describe gigabytes, so each call must refuse
    // on size alone; touching later rows would leave the buffer.
    EXPECT_EQ(PmrMask_Dilate(nullptr, buf.data(), 65536, 1, 65537, 1), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(PmrMask_Erode(nullptr, buf.data(), 65536, 1, 65537, 3), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(PmrMask_Feather(nullptr, buf.data(), 65536, 1, 65537, 40, 3), LMV_ERR_NO_MEMORY);
    // Here width and height plus the size both come to 65530 + 6 = 65536, and 65536 x 65536 is
    // 2^32, which 32 bits would hold as 0.
    EXPECT_EQ(PmrMask_BoxBlur(nullptr, buf.data(), 65536, 16, buf.data(), 65536, 16, 65530, 65530, 6), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(buf, std::vector<uint8_t>(16, 7));
}

TEST(PmrMorphology, CopyFormsRefuseMismatchedPlanes) {
    Plane src = RandomPlane(6, 5, 9), dst(6, 5, 0), other(7, 5, 42);
    PmrPlane s = src.view(), d = dst.view(), o = other.view();
    ASSERT_EQ(PmrMask_CopyDilate(nullptr, &s, &d, 1), 0);
    EXPECT_EQ(dst.bytes, ReferenceMorph(src, 1, true).bytes);
    // dst still holds the dilated picture from the call before, so this also shows that the
    // erosion starts from src and not from leftovers.
    ASSERT_EQ(PmrMask_CopyErode(nullptr, &s, &d, 2), 0);
    EXPECT_EQ(dst.bytes, ReferenceMorph(src, 2, false).bytes);
    const Plane kept = other;
    EXPECT_EQ(PmrMask_CopyDilate(nullptr, &s, &o, 1), PMR_ERR_PLANE_COPY);
    EXPECT_EQ(PmrMask_CopyErode(nullptr, &s, &o, 1), PMR_ERR_PLANE_COPY);
    EXPECT_EQ(other.bytes, kept.bytes);  // stale data neither filtered nor passed off as done
    // src = dst, as the catch light calls it.
    Plane self = src;
    PmrPlane v = self.view();
    ASSERT_EQ(PmrMask_CopyDilate(nullptr, &v, &v, 1), 0);
    // The reference is computed from src because self has been overwritten by now.
    EXPECT_EQ(self.bytes, ReferenceMorph(src, 1, true).bytes);
}

TEST(PmrFeather, RowAndColumnRamps) {
    const std::vector<uint8_t> run = {0, 0, 200, 200, 200, 200, 200, 200, 0, 0, 0, 0};
    // Rows 1..10 carry the run, so the column ramps leave rows 4..7 as the
    // row pass made them.
    Plane rows(12, 12);
    for (int y = 1; y <= 10; ++y)
        for (int x = 0; x < 12; ++x) rows.at(x, y) = run[x];
    ASSERT_EQ(PmrMask_Feather(nullptr, rows.data(), rows.pitch, 12, 12, 40, 3), 0);
    // Radius 3 with step 40 puts 80, 120 and 160 at the rising edge and mirrors them at the
    // falling one, so a run of six keeps nothing of its 200.
    for (int y = 4; y <= 7; ++y) EXPECT_EQ(rows.Row(y), (std::vector<uint8_t>{0, 0, 80, 120, 160, 160, 120, 80, 0, 0, 0, 0}));
    // The row pass has already lowered this column from 200 to 160, yet the ramp again begins at
    // 80: its values do not count down from the pixel's own value.
    EXPECT_EQ(rows.Column(4), (std::vector<uint8_t>{0, 80, 120, 160, 160, 160, 160, 160, 160, 160, 120, 0}));  // falling ramp one step shorter
    EXPECT_TRUE(rows.PaddingIntact());

    // One pixel of width isolates the column pass: the peak stays 200 at row 5, so the row pass
    // must leave such a plane alone. The fall is 160, 120 and then 0, without the 80 that a row
    // would have.
    Plane column(1, 12);
    for (int y = 0; y < 12; ++y) column.at(0, y) = run[y];
    ASSERT_EQ(PmrMask_Feather(nullptr, column.data(), column.pitch, 1, 12, 40, 3), 0);
    EXPECT_EQ(column.Column(0), (std::vector<uint8_t>{0, 0, 80, 120, 160, 200, 160, 120, 0, 0, 0, 0}));
    EXPECT_TRUE(column.PaddingIntact());
}

TEST(PmrBoxBlur, MeansBordersAndRefusals) {
    Plane dot(7, 7);
    dot.at(3, 3) = 255;
    // Prefilled with 9 so that a pixel the blur fails to write is told apart from a computed 0.
    Plane out(7, 7, 9);
    ASSERT_EQ(PmrMask_BoxBlur(nullptr, dot.data(), dot.pitch, 16, out.data(), out.pitch, 16, 7, 7, 3), 0);
    // The dot is the only non-zero pixel in each window that contains it, and 255 / 9 = 28.3
    // becomes 28 in the 3 x 3 pixels around it.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(out.at(x, y), (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? 28 : 0) << x << "," << y;
    EXPECT_TRUE(out.PaddingIntact());

    // Zeros outside count: lower values along the borders, the top-left ones
    // one step further in for an even size.
    for (int size : {4, 16}) {
        Plane full(20, 18, 255);
        ASSERT_EQ(PmrMask_BoxBlur(nullptr, full.data(), full.pitch, 16, full.data(), full.pitch, 16, 20, 18, size), 0);
        EXPECT_EQ(full.bytes, ReferenceBox(Plane(20, 18, 255), size).bytes) << size;
        // This is the first pixel whose window lies wholly inside: for size 16 at (8, 8) it covers
        // 0 to 15. Both sizes are powers of two, so the mean is exactly 255.
        EXPECT_EQ(full.at(size / 2, size / 2), 255) << size;
        EXPECT_LT(full.at(0, 0), 255);
        EXPECT_TRUE(full.PaddingIntact());
    }
    const Plane in = RandomPlane(13, 11, 21);
    // The range takes in both roundings of the reference and ends with a window as tall as the
    // plane.
    for (int size = 1; size <= 11; ++size) {
        Plane o(13, 11);
        ASSERT_EQ(PmrMask_BoxBlur(nullptr, in.bytes.data(), in.pitch, 16, o.data(), o.pitch, 16, 13, 11, size), 0);
        EXPECT_EQ(o.bytes, ReferenceBox(in, size).bytes) << size;
    }

    // Sizes and sample types it does not handle write nothing.
    const struct {
        int srcType, dstType, size;
    } refused[] = {{16, 16, 0}, {16, 16, -3}, {16, 16, 14}, {16, 16, 12}, {17, 16, 3}, {0, 16, 3}, {16, 272, 3}};
    // Refusal returns 0 just as success does, so the unchanged destination is the only sign of it.
    // Sizes 12 and 14 are refused although 11 and 16 are accepted above.
    for (const auto &c : refused) {
        Plane o(13, 11, 7);
        const Plane before = o;
        EXPECT_EQ(PmrMask_BoxBlur(nullptr, in.bytes.data(), in.pitch, c.srcType, o.data(), o.pitch, c.dstType, 13, 11, c.size), 0);
        EXPECT_EQ(o.bytes, before.bytes) << c.srcType << " " << c.dstType << " " << c.size;
    }
}

TEST(PmrIntegral, SumsAndSquaresWrap) {
    Plane p(3, 2, 200);
    // The tables have one row and one column more than the plane, and a stride of 5 leaves a spare
    // entry after the 4 in use. Prefilling with ones shows that the zero row and column are really
    // written.
    std::vector<uint16_t> sum(5 * 3, 0xFFFF);
    std::vector<uint32_t> sq(5 * 3, 0xFFFFFFFF);
    PmrMask_IntegralImage(p.data(), p.pitch, 16, sum.data(), sq.data(), 5, 3, 2);
    EXPECT_EQ(sum[0], 0);
    EXPECT_EQ(sum[5], 0);
    EXPECT_EQ(sum[5 + 1], 200);
    // Row 2, column 3 holds the total of all six pixels: 6 * 200 = 1200, and for the squares 6 *
    // 40000 = 240000, which needs more than 16 bits.
    EXPECT_EQ(sum[2 * 5 + 3], 1200);
    EXPECT_EQ(sq[2 * 5 + 3], 6u * 40000u);
    Plane neg(2, 1, 0xFF);  // -1 as signed bytes
    PmrMask_IntegralImage(neg.data(), neg.pitch, 272, sum.data(), nullptr, 5, 2, 1);
    // Two samples of -1 add up to -2, which is 0xFFFE in 16 bits. The table of squares is
    // optional, as the null argument shows.
    EXPECT_EQ(sum[5 + 2], 0xFFFE);
    std::vector<uint16_t> untouched(5 * 3, 0x1234);
    PmrMask_IntegralImage(p.data(), p.pitch, 17, untouched.data(), nullptr, 5, 3, 2);
    EXPECT_EQ(untouched, std::vector<uint16_t>(5 * 3, 0x1234));
}

// Rows of a plane as strings of digits, for fill results.
std::vector<std::string> Picture(const Plane &p) {
    std::vector<std::string> rows;
    for (int y = 0; y < p.h; ++y) {
        std::string r;
        // Paint in these tests is 9 and shows as '#'; other values must be below 10 to come out as
        // a digit.
        for (int x = 0; x < p.w; ++x) r += p.at(x, y) == 9 ? '#' : static_cast<char>('0' + p.at(x, y));
        rows.push_back(r);
    }
    return rows;
}

TEST(PmrScanFill, EdgeCasesOfTheSpanStack) {
    TestPool pool(1 << 16);
    {
        Plane one(10, 1);
        PmrPlane v = one.view();
        // A null predicate matches pixels equal to the given value, here 0. On a plane one row
        // high only the seed is painted, and the result is 0 because the seed is not counted.
        EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, nullptr, 4, 0, nullptr, 0, nullptr, 9), 0);
        EXPECT_EQ(Picture(one), (std::vector<std::string>{"0000#00000"}));
    }
    {
        Plane small(3, 8);
        PmrPlane v = small.view();
        LmvRect ext{};
        // All 24 pixels are painted, but the count leaves out the seed: 23.
        EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, &ext, 1, 2, nullptr, 0, nullptr, 9), 23);
        EXPECT_EQ(Picture(small), std::vector<std::string>(8, "###"));
        EXPECT_TRUE(small.PaddingIntact());
        EXPECT_EQ(ext.top, 0);
        EXPECT_EQ(ext.bottom, 7);
    }
    // Two open rows over stripes one pixel wide: each stripe costs entries,
    // and the fill ends where the 2 * height entries run out.
    for (int rows : {4, 10}) {
        Plane s(24, rows);
        // Walls stand on the odd columns, so below the two open rows there are 12 separate stripes
        // at columns 0, 2 and so on to 22.
        for (int y = 2; y < rows; ++y)
            for (int x = 1; x < 24; x += 2) s.at(x, y) = 1;
        PmrPlane v = s.view();
        PmrMask_ScanFill(pool.get(), &v, &v, nullptr, 5, 0, nullptr, 0, nullptr, 9);
        const std::vector<std::string> pic = Picture(s);
        EXPECT_EQ(pic[0], std::string(24, '#')) << rows;
        EXPECT_EQ(pic[1], std::string(24, '#')) << rows;
        // Four rows allow 8 entries, and only the stripes at columns 0 to 8 are reached before
        // they run out; ten rows allow 20, enough for all 12.
        const std::string stripes = rows == 4 ? "#1#1#1#1#10101010101010101" : "#1#1#1#1#1#1#1#1#1#1#1#1";
        for (int y = 2; y < rows; ++y) EXPECT_EQ(pic[y], stripes.substr(0, 24)) << rows << " row " << y;
    }
    // Refused seeds write nothing.
    Plane p(5, 5, 3);
    PmrPlane v = p.view();
    const Plane before = p;
    // In turn: a seed whose value 3 does not match 0, an x of -1, and a y equal to the height.
    EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, nullptr, 2, 2, nullptr, 0, nullptr, 9), 0);
    EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, nullptr, -1, 2, nullptr, 3, nullptr, 9), 0);
    EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, nullptr, 2, 5, nullptr, 3, nullptr, 9), 0);
    EXPECT_EQ(p.bytes, before.bytes);
    // The stack cannot be had: only the seed.
    {
        FailureScope fail(1);
        EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, nullptr, 2, 2, nullptr, 3, nullptr, 9), 0);
    }
    EXPECT_EQ(p.at(2, 2), 9);
    EXPECT_EQ(p.at(1, 2), 3);
    // The checked form says so, and fills as the plain one when it can.
    Plane q(5, 5, 3);
    PmrPlane w = q.view();
    {
        FailureScope fail(1);
        EXPECT_EQ(PmrMask_ScanFillChecked(pool.get(), &w, &w, nullptr, 2, 2, nullptr, 3, nullptr, 9), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(q.at(2, 2), 9);
    EXPECT_EQ(q.at(1, 2), 3);
    // The seed (2, 2) still holds 9 from the failed call, so 24 pixels match; leaving out the new
    // seed gives 23. A seed outside the plane is no error even in the checked form and returns 0.
    EXPECT_EQ(PmrMask_ScanFillChecked(pool.get(), &w, &w, nullptr, 1, 2, nullptr, 3, nullptr, 9), 23);
    EXPECT_EQ(PmrMask_ScanFillChecked(pool.get(), &w, &w, nullptr, 7, 2, nullptr, 3, nullptr, 9), 0);
    EXPECT_TRUE(pool.Whole());
}

// A 40 x 8 comb: walls of 1, a gap at (1, 0) onto a corridor on row 1, and
// 19 channels one pixel wide hanging from it.
Plane Comb() {
    Plane c(40, 8, 1);
    c.at(1, 0) = 0;
    for (int x = 1; x < 39; ++x) c.at(x, 1) = 0;
    // The channels end at row 6. Row 7 and columns 0 and 39 stay walls, so the gap at (1, 0) is
    // the only opening to the border. With 8 rows a scan fill has 16 entries for 19 channels.
    for (int x = 1; x < 39; x += 2)
        for (int y = 2; y < 7; ++y) c.at(x, y) = 0;
    return c;
}

TEST(PmrFillHoles, RingFilledCombReachedFromTheGap) {
    TestPool pool(1 << 18);
    Plane ring(9, 8);
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            if (y == 2 || y == 6 || x == 2 || x == 6) ring.at(x, y) = 200;
    // Pixels below 100 count as open, and the open ones that cannot be reached from the border are
    // set to 7. Only the 3 x 3 inside of the ring qualifies.
    ASSERT_EQ(PmrMask_FillHoles(pool.get(), ring.data(), ring.pitch, 9, 8, PmrMask_OpLess, 100, 7), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inner = x > 2 && x < 6 && y > 2 && y < 6;
            const bool wall = !inner && x >= 2 && x <= 6 && y >= 2 && y <= 6;
            EXPECT_EQ(ring.at(x, y), inner ? 7 : wall ? 200 : 0) << x << "," << y;
        }
    EXPECT_TRUE(ring.PaddingIntact());
    EXPECT_TRUE(pool.Whole());

    // A bounded scan fill from the gap runs out of entries part way...
    Plane comb = Comb();
    PmrPlane v = comb.view();
    Plane marks(40, 8);
    PmrPlane mv = marks.view();
    PmrMask_ScanFill(pool.get(), &v, &mv, nullptr, 1, 0, PmrMask_OpLess, 1, nullptr, 9);
    int unreached = 0;
    // Row 6 is the bottom of each channel, so a mark there means the fill went all the way down.
    for (int x = 1; x < 39; x += 2) unreached += marks.at(x, 6) != 9;
    EXPECT_GT(unreached, 0);
    // ...but hole filling reaches every channel, so nothing of the comb is a hole.
    const Plane before = comb;
    ASSERT_EQ(PmrMask_FillHoles(pool.get(), comb.data(), comb.pitch, 40, 8, PmrMask_OpLess, 1, 5), 0);
    EXPECT_EQ(comb.bytes, before.bytes);
    EXPECT_TRUE(pool.Whole());

    // Memory short at any point: -201 and the plane unchanged.
    Plane walled = Comb();
    walled.at(1, 0) = 1;  // close the gap: the comb becomes one hole
    SweepFailures(walled, [](MemPool *p, Plane &c) {
        return PmrMask_FillHoles(p, c.data(), c.pitch, c.w, c.h, PmrMask_OpLess, 1, 5);
    });
    SweepFailures(Comb(), [](MemPool *p, Plane &c) {  // the flood's stack has to grow here
        return PmrMask_FillHoles(p, c.data(), c.pitch, c.w, c.h, PmrMask_OpLess, 1, 5);
    });
    Plane filled = walled;
    ASSERT_EQ(PmrMask_FillHoles(pool.get(), filled.data(), filled.pitch, 40, 8, PmrMask_OpLess, 1, 5), 0);
    // The corridor's first pixel and the bottom of the last channel stand for the two far ends of
    // the closed comb.
    EXPECT_EQ(filled.at(1, 1), 5);
    EXPECT_EQ(filled.at(37, 6), 5);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrFloodFill, CopiesConnectedDarkPixels) {
    TestPool pool(1 << 18);
    Plane src(8, 5, 200);
    const int dark[][2] = {{2, 2}, {3, 2}, {4, 2}, {3, 1}, {3, 3}, {4, 3}, {6, 2} /* not connected */};
    // Values of 10 + x differ from column to column, so a copy taken from the wrong column would
    // be noticed.
    for (const auto &d : dark) src.at(d[0], d[1]) = static_cast<uint8_t>(10 + d[0]);
    PmrPlane s = src.view();
    Plane dst(8, 5);
    PmrPlane d = dst.view();
    LmvRect ext{};
    // All six connected pixels are counted here, the seed included, unlike in the scan fill. The
    // pixel at (6, 2) is cut off by the 200 at (5, 2).
    EXPECT_EQ(PmrMask_FloodFill(pool.get(), &s, &d, &ext, nullptr, 3, 2, PmrMask_OpLess, 85, PmrMask_OpIdentity, 0), 6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = src.at(x, y) < 85 && x != 6;
            EXPECT_EQ(dst.at(x, y), in ? src.at(x, y) : 0) << x << "," << y;
        }
    // The rectangle is inclusive: right and bottom name the last painted column and row.
    EXPECT_TRUE(ext.left == 2 && ext.top == 1 && ext.right == 4 && ext.bottom == 3);
    EXPECT_TRUE(dst.PaddingIntact());

    // A dst pixel already holding its value stops the spread there.
    Plane stop(8, 5);
    stop.at(4, 2) = src.at(4, 2);
    PmrPlane sv = stop.view();
    stop.at(4, 2) = 0;
    // When the fill runs, only (3, 2) is preset, with the 13 it would receive. The seed (2, 2) has
    // no other dark neighbour, so the count is 1.
    stop.at(3, 2) = src.at(3, 2);
    EXPECT_EQ(PmrMask_FloodFill(pool.get(), &s, &sv, nullptr, nullptr, 2, 2, PmrMask_OpLess, 85, PmrMask_OpIdentity, 0), 1);
    EXPECT_EQ(stop.at(3, 1), 0);
    EXPECT_EQ(stop.at(4, 2), 0);

    // A limit plane bounds the fill.
    Plane limit(8, 5, 1);
    // A zero in the limit plane closes its pixel, which takes one of the six away.
    limit.at(3, 1) = 0;
    PmrPlane lv = limit.view();
    Plane lim(8, 5);
    PmrPlane lo = lim.view();
    EXPECT_EQ(PmrMask_FloodFill(pool.get(), &s, &lo, nullptr, &lv, 3, 2, PmrMask_OpLess, 85, nullptr, 9), 5);
    EXPECT_EQ(lim.at(3, 1), 0);

    // Seeds outside, over-wide planes and a missing stack write nothing.
    Plane fresh(8, 5);
    PmrPlane fv = fresh.view();
    LmvRect untouched{-7, -7, -7, -7};
    for (const auto &seed : {std::pair{-1, 2}, {8, 2}, {3, -1}, {3, 5}})
        EXPECT_EQ(PmrMask_FloodFill(pool.get(), &s, &fv, &untouched, nullptr, seed.first, seed.second, PmrMask_OpLess, 85,
                                    nullptr, 9), 0);
    EXPECT_EQ(untouched.left, -7);
    {
        FailureScope fail(1);
        // The scan fill leaves its seed painted when the stack cannot be had; the flood fill must
        // not even do that.
        EXPECT_EQ(PmrMask_FloodFill(pool.get(), &s, &fv, nullptr, nullptr, 3, 2, PmrMask_OpLess, 85, nullptr, 9), 0);
    }
    EXPECT_EQ(fresh.bytes, Plane(8, 5).bytes);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrFills, PlanesWiderThanTheStackCoordinates) {
    TestPool pool(1 << 20);
    Plane wide(40000, 1, 0, 0);
    PmrPlane v = wide.view();
    // The two fills refuse with 0, which looks the same as an empty fill, while hole filling
    // reports an error code. No padding is used, so the buffer is exactly the 40000 pixels
    // compared below.
    EXPECT_EQ(PmrMask_ScanFill(pool.get(), &v, &v, nullptr, 5, 0, nullptr, 0, nullptr, 9), 0);
    EXPECT_EQ(PmrMask_FloodFill(pool.get(), &v, &v, nullptr, nullptr, 5, 0, nullptr, 0, nullptr, 9), 0);
    EXPECT_EQ(PmrMask_FillHoles(pool.get(), wide.data(), wide.pitch, 40000, 1, PmrMask_OpLess, 1, 9), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(wide.bytes, std::vector<uint8_t>(40000, 0));
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrReplace, MatchingPixelsMapped) {
    Plane p(4, 2);
    const uint8_t v[8] = {0, 50, 79, 80, 81, 255, 0, 3};
    for (int i = 0; i < 8; ++i) p.at(i % 4, i / 4) = v[i];
    PmrPlane pv = p.view();
    // The matches are 0, 50, 79, 0 and 3; the limit 80 is itself not less. Zeros replaced by zero
    // still count.
    EXPECT_EQ(PmrMask_ReplaceMatching(&pv, PmrMask_OpLess, 80, nullptr, 0), 5);
    EXPECT_EQ(p.Row(0), (std::vector<uint8_t>{0, 0, 0, 80}));
    EXPECT_EQ(p.Row(1), (std::vector<uint8_t>{81, 255, 0, 0}));
    // Without a predicate the pixels equal to 0 match: three in the first row and two in the
    // second.
    EXPECT_EQ(PmrMask_ReplaceMatching(&pv, nullptr, 0, nullptr, 255), 5);
    EXPECT_EQ(p.Row(0), (std::vector<uint8_t>{255, 255, 255, 80}));
    EXPECT_TRUE(p.PaddingIntact());
}

std::vector<std::pair<int, int>> Painted(const Plane &p) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.at(x, y) == 9) out.push_back({x, y});
    // Pairs sort by x first, then y. The expected lists are sorted likewise, so the order of
    // drawing is not tested.
    std::sort(out.begin(), out.end());
    return out;
}

using Pixels = std::vector<std::pair<int, int>>;

TEST(PmrLines, FixedPointSteps) {
    // The plain line truncates the minor coordinate: on (0, 0)-(4, 1), 0.75 at x = 3 stays on row
    // 0. The scaled line rounds it, so 0.5 at x = 2 goes to row 1. It also divides its ends by arg
    // and rounds: (2, 2)-(13, 6) with 4 becomes (1, 1)-(3, 2). Ends that coincide give one pixel
    // there, but none for the plain line. For the thick line arg is the reach above and below each
    // step.
    const struct {
        int kind;  // 0 line, 1 scaled, 2 thick
        LmvPoint a, b;
        int arg;
        Pixels expect;
    } cases[] = {
        {0, {0, 0}, {4, 1}, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {0, {4, 1}, {0, 0}, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {0, {0, 0}, {3, 3}, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, {1, 0}, {1, 3}, 0, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {0, {2, 2}, {2, 2}, 0, {}},
        {1, {0, 0}, {4, 1}, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {1, {2, 2}, {13, 6}, 4, {{1, 1}, {2, 2}, {3, 2}}},
        {1, {6, 5}, {7, 4}, 4, {{2, 1}}},
        {1, {-1, 5}, {-1, 5}, 4, {}},  // -1 / 4 rounds to -1: outside
        {1, {0, 0}, {2, 2}, 1, {{0, 0}, {1, 1}, {2, 2}}},  // |dx| = |dy| steps along y
        {1, {0, 0}, {8, 0}, 0, {}},                         // no scale, nothing
        {2, {1, 1}, {5, 1}, 1, {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}, {4, 2}, {5, 0}, {5, 1}, {5, 2}}},
        {2, {0, 0}, {2, 2}, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}}},
        {2, {0, 0}, {2, 2}, 0, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const auto &c : cases) {
        Plane p(7, 5);
        if (c.kind == 0) PmrMask_DrawLine(p.data(), p.pitch, p.w, p.h, &c.a, &c.b, 9);
        if (c.kind == 1) PmrMask_DrawScaledLine(p.data(), p.pitch, p.w, p.h, &c.a, &c.b, c.arg, 9);
        if (c.kind == 2) PmrMask_DrawThickLine(p.data(), p.pitch, p.w, p.h, &c.a, &c.b, 9, c.arg);
        Pixels want = c.expect;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Painted(p), want) << c.kind << " (" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")";
        EXPECT_TRUE(p.PaddingIntact());
    }
}

TEST(PmrLines, EndsOutsideAnExactPlaneAreClipped) {
    // No padding: any write outside lands outside the vector (ASan sees it).
    const LmvPoint ends[][2] = {{{-5, -3}, {12, 9}}, {{3, -40}, {4, 40}}, {{-100000, 2}, {100000, 3}},
                                {{INT32_MIN / 2, 0}, {INT32_MAX / 2, 4}}, {{9, 9}, {20, 30}},
                                {{0, INT32_MIN}, {INT32_MAX - 1, INT32_MAX}}, {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN + 1}}};
    // Some of these ends differ by up to 2^32 - 1 in one coordinate, more than 32-bit signed
    // arithmetic can hold. The loop only has to finish without stray access; it compares no
    // pixels.
    for (const auto &e : ends) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<uint8_t> exact(6 * 5, 0);
            if (kind == 0) PmrMask_DrawLine(exact.data(), 6, 6, 5, &e[0], &e[1], 9);
            if (kind == 1) PmrMask_DrawScaledLine(exact.data(), 6, 6, 5, &e[0], &e[1], 1, 9);
            if (kind == 2) PmrMask_DrawThickLine(exact.data(), 6, 6, 5, &e[0], &e[1], 9, 2);
        }
    }
    // The visible part is the same as for the line drawn inside a larger plane.
    Plane big(30, 25), small(6, 5, 0, 0);
    // Moving both ends by 10 puts the line wholly inside the larger plane, as (5, 7)-(22, 19). A
    // line restarted at the clipped edge with a new slope or rounding would differ from it.
    const LmvPoint a{-5, -3}, b{12, 9}, a2{a.x + 10, a.y + 10}, b2{b.x + 10, b.y + 10};
    PmrMask_DrawLine(big.data(), big.pitch, 30, 25, &a2, &b2, 9);
    PmrMask_DrawLine(small.data(), small.pitch, 6, 5, &a, &b, 9);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(small.at(x, y), big.at(x + 10, y + 10)) << x << "," << y;
}

TEST(PmrConvexOutline, DiamondFromFourPoints) {
    Plane p(7, 7);
    p.at(3, 0) = p.at(0, 3) = p.at(6, 3) = p.at(3, 6) = 200;
    PmrPlane v = p.view();
    // The paint 255 is itself above 80, so corners already painted still match while the remaining
    // chains are drawn.
    PmrMask_DrawConvexOutline(&v, PmrMask_OpGreater, 80, nullptr, 255);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(p.at(x, y), std::abs(x - 3) + std::abs(y - 3) == 3 ? 255 : 0) << x << "," << y;
    // Paint that no longer matches hides the corners from the chains.
    Plane hidden(7, 7);
    hidden.at(3, 0) = hidden.at(0, 3) = hidden.at(6, 3) = hidden.at(3, 6) = 200;
    PmrPlane hv = hidden.view();
    // The paint 9 is not above 80, so (2, 1), which lies between two corners, stays empty although
    // the corner (3, 0) is painted.
    PmrMask_DrawConvexOutline(&hv, PmrMask_OpGreater, 80, nullptr, 9);
    EXPECT_EQ(hidden.at(3, 0), 9);
    EXPECT_EQ(hidden.at(2, 1), 0);
    EXPECT_TRUE(p.PaddingIntact());

    // Matching pixels in one column draw nothing.
    Plane line(5, 5);
    line.at(2, 1) = line.at(2, 3) = 200;
    const Plane before = line;
    PmrPlane lv = line.view();
    PmrMask_DrawConvexOutline(&lv, PmrMask_OpGreater, 80, nullptr, 9);
    EXPECT_EQ(line.bytes, before.bytes);

    // A box: its four edges painted, the map applied to what was there.
    Plane box(6, 5);
    box.at(1, 1) = box.at(4, 1) = box.at(1, 3) = box.at(4, 3) = 100;
    PmrPlane bv = box.view();
    // The map sees the value before painting: corners of 100 become 2 and empty edge pixels become
    // 1. An edge pixel painted twice would read 2, since its first 1 is no longer 0.
    PmrMask_DrawConvexOutline(&bv, PmrMask_OpGreater, 80, [](int32_t px) { return px == 0 ? 1 : 2; }, 0);
    EXPECT_EQ(box.Row(1), (std::vector<uint8_t>{0, 2, 1, 1, 2, 0}));
    EXPECT_EQ(box.Row(2), (std::vector<uint8_t>{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(box.Row(3), (std::vector<uint8_t>{0, 2, 1, 1, 2, 0}));
}

}  // namespace
