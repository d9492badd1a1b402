// Band filter: kernels, parameters, the block walk and block matching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/cpu.h"
#include "skin_engine/band_filter/band.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"


namespace {

using ternavo_test::TestPool;

// A padded plane with borders of 8 over owned storage, `offset` bytes in.
struct Plane {
    // The plane struct points into this vector, so the vector has to outlive it, and p.data must
    // be set again whenever the vector is replaced.
    std::vector<uint8_t> store;
    PyrPaddedPlane p{};
    Plane(int w, int h, int kind, int offset = 0, int border = 8) {
        p.type = kind;
        p.borderLeft = p.borderTop = p.borderRight = p.borderBottom = border;
        p.width = w + 2 * border;
        p.height = h + 2 * border;
        // The pitch is rounded up to a multiple of 4, so every row starts with the same
        // misalignment as the first: 37 pixels plus borders of 8 give width 53 and pitch 56.
        p.pitch = (p.width + 3) & ~3;
        p.imageWidth = w;
        p.imageHeight = h;
        // The extra bytes leave room for the shifted start and keep 16 spare bytes after the last
        // row, even at offset 3.
        store.assign((size_t)p.pitch * p.height + offset + 16, 0);
        p.data = store.data() + offset;
    }
    // Coordinates are relative to the image, not the padded plane, so -8 to -1 reach into the left
    // and top borders when the border is 8.
    uint8_t &At(int x, int y) { return p.data[(p.borderTop + y) * p.pitch + p.borderLeft + x]; }
    // Fills image and borders with values from lo to hi, both inclusive. The loops assume the
    // default border of 8. Signed values are stored as their two's complement byte, so -40 becomes
    // 216.
    void Random(uint32_t seed, int lo, int hi) {
        std::mt19937 rng(seed);
        for (int y = -8; y < p.height - 8; y++)
            for (int x = -8; x < p.width - 8; x++) At(x, y) = (uint8_t)(int8_t)(lo + (int)(rng() % (hi - lo + 1)));
    }
};

// A band mask of constant value over w x h mask samples plus borders of 4.
struct Mask {
    std::vector<uint8_t> store;
    BandMask m{};
    // Width and height include the border of 4 on both sides, and the constant fills the borders
    // too, so neighbouring mask reads outside the image see the same value.
    Mask(int w, int h, uint8_t v, int scale = 1) {
        m.width = w + 8;
        m.height = h + 8;
        m.pitch = (m.width + 3) & ~3;
        m.borderLeft = m.borderTop = m.borderRight = m.borderBottom = 4;
        m.xScale = m.yScale = scale;
        store.assign((size_t)m.pitch * m.height, v);
        m.data = store.data();
    }
    uint8_t &At(int x, int y) { return m.data[(4 + y) * m.pitch + 4 + x]; }
};

TEST(BandKernels, ExpWeightTable) {
    // Entry i is 16 * exp(-i / 16) rounded to nearest: entry 4 is 12.46, so 12; entry 55 is 0.514,
    // so 1; entry 56 is 0.483, so 0. From index 56 on a candidate therefore gets no weight at all.
    const uint8_t want[64] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4,
                              4,  4,  4,  3,  3,  3,  3,  3,  2,  2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
                              1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(kBandExpWeights[i], want[i]) << i;
        EXPECT_EQ(kBandExpWeights[i], (int)(16.0 * std::exp(-i / 16.0) + 0.5)) << i;
    }
    TestPool pool(4096);
    BandWeights w{};
    ASSERT_EQ(Band_BuildExpWeights(pool.get(), &w), 0);
    EXPECT_EQ(w.count, 64);
    EXPECT_EQ(std::memcmp(w.table, want, 64), 0);
    Band_FreeExpWeights(pool.get(), &w);
    EXPECT_EQ(w.table, nullptr);
    EXPECT_TRUE(pool.Whole());
}

TEST(BandKernels, DistanceExtremesAndVectorEqualsBytes) {
    std::vector<uint8_t> a(8 * 16, 0), b(8 * 16, 255);
    EXPECT_EQ(Band_Sad8x8(a.data(), 16, a.data(), 16, MRV_KIND_U8), 0);
    // The expected value is 64 * 255 * 255, well above the 64 * 255 = 16320 that a plain sum of
    // absolute differences would give.
    EXPECT_EQ(Band_Sad8x8(a.data(), 16, b.data(), 16, MRV_KIND_U8), 4161600);
    // A kind of 0x20 gives distance 0 even though the two blocks differ by 255 everywhere.
    EXPECT_EQ(Band_Sad8x8(a.data(), 16, b.data(), 16, 0x20), 0);
    std::mt19937 rng(5);
    std::vector<uint8_t> buf(64 * 20);
    for (auto &v : buf) v = (uint8_t)rng();
    for (int kind : {MRV_KIND_U8, MRV_KIND_S8})
        for (int oa = 0; oa < 4; oa++)
            for (int ob = 0; ob < 4; ob++) {
                // The pitches 20 and 19 differ on purpose of coverage: with 19 the alignment of
                // the second block shifts on each row, on top of the 16 combinations of start
                // offsets.
                const uint8_t *pa = buf.data() + oa, *pb = buf.data() + 600 + ob;
                const int bytes = (kind == MRV_KIND_U8 ? Band_PlainKernels<BandU8>() : Band_PlainKernels<BandS8>())
                                      .sad(pa, 20, pb, 19);
                // The switch is global state, so each pass sets it explicitly and the last call
                // puts it back to 0; otherwise later tests would run the plain path only.
                Cpu_ForcePlain(0);
                const int vec = Band_SumAbs8x8(pa, 20, pb, 19, kind);
                Cpu_ForcePlain(1);
                EXPECT_EQ(Band_SumAbs8x8(pa, 20, pb, 19, kind), bytes);
                Cpu_ForcePlain(0);
                EXPECT_EQ(vec, bytes) << kind << " " << oa << ob;
            }
    // Pair kernels equal the single-offset distance at any window origin.
    for (int kind : {MRV_KIND_U8, MRV_KIND_S8})
        for (int o = 0; o < 4; o++) {
            // The origin lies 3 rows down and 4 columns in, so displacements of one sample in
            // either direction stay inside the buffer at each of the four alignments.
            const uint8_t *O = buf.data() + 3 * 16 + 4 + o;
            auto D = [&](int dx, int dy) { return Band_Sad8x8(O + dy * 16 + dx, 16, O, 16, kind); };
            using PairFn = void (*)(const uint8_t *, int32_t, BandCandidates *, BandBest *, int32_t);
            const struct {
                PairFn pair;
                int first[2], second[2];
            } pairs[] = {{Band_PairDistH, {-1, 0}, {1, 0}},
                         {Band_PairDistV, {0, -1}, {0, 1}},
                         {Band_PairDistD, {-1, -1}, {1, 1}},
                         {Band_PairDistA, {1, -1}, {-1, 1}}};
            for (const auto &p : pairs) {
                // Each candidate takes two slots in offsets, dx then dy, but one slot in values; a
                // pair kernel therefore fills all four offsets and both values.
                int32_t offsets[4], values[2];
                BandCandidates c{offsets, values, 0};
                p.pair(O, 16, &c, nullptr, kind);
                ASSERT_EQ(c.count, 2);
                EXPECT_EQ(offsets[0], p.first[0]);
                EXPECT_EQ(offsets[1], p.first[1]);
                EXPECT_EQ(offsets[2], p.second[0]);
                EXPECT_EQ(offsets[3], p.second[1]);
                EXPECT_EQ(values[0], D(p.first[0], p.first[1]));
                EXPECT_EQ(values[1], D(p.second[0], p.second[1]));
            }
        }
}

TEST(BandKernels, NormalisationRounding) {
    const BandKernels &u8 = *Band_Kernels(MRV_KIND_U8), &s8 = *Band_Kernels(MRV_KIND_S8);
    uint8_t acc[256] = {};
    uint8_t v[1] = {0}, out[1] = {};
    // The 16-bit path multiplies by a rounded-down reciprocal: 65536 / 17 gives 3855, and 1700 *
    // 3855 >> 16 is 99, one below the true quotient.
    uint16_t a = 1692;  // acc + (17 >> 1) = 1700
    std::memcpy(acc, &a, 2);
    u8.norm16(v, 1, 17, 0, 1, out, 1, acc);
    EXPECT_EQ(out[0], 99);  // the reciprocal; 1700 / 17 = 100
    // The same sum in a 32-bit accumulator goes through a real division, which gives exactly 100.
    // Both results are pinned, since replacing one method by the other would change pixels.
    int32_t wide = 1692;
    std::memcpy(acc, &wide, 4);
    u8.norm32(v, 1, 17, 0, 1, out, 1, acc);
    EXPECT_EQ(out[0], 100);
    // Signed -10 and -20 at weight 16: (-480 + 16) / 32 truncates to -14.
    std::memset(acc, 0, sizeof acc);
    // The weighted sum is -160 - 320 = -480. With half the weight added, -464 / 32 is -14.5, and
    // truncation towards zero gives -14 where an arithmetic shift would give -15.
    const uint8_t s10 = (uint8_t)(int8_t)-10, s20 = (uint8_t)(int8_t)-20;
    s8.acc16(acc, &s10, 1, 16, 1);
    s8.acc16(acc, &s20, 1, 16, 1);
    s8.norm16(&s10, 1, 32, 0, 1, out, 1, acc);
    EXPECT_EQ((int8_t)out[0], -14);
    // Widening rewrites the 16-bit sums as 32-bit ones in the same buffer, so norm16 has to run
    // before it and must leave the sums intact for norm32.
    s8.widen(acc, 1);
    s8.norm32(&s10, 1, 32, 0, 1, out, 1, acc);
    EXPECT_EQ((int8_t)out[0], -14);
    // Unsigned 10 and 20: ((480 + 16) * 2047) >> 16 = 15.
    std::memset(acc, 0, sizeof acc);
    const uint8_t u10 = 10, u20 = 20;
    // One call adds both weighted samples, 10 * 16 + 20 * 16 = 480, the sum that two acc16 calls
    // would build up.
    u8.acc16Pair(acc, &u10, 1, 16, &u20, 16, 1);
    u8.norm16(&u10, 1, 32, 0, 1, out, 1, acc);
    EXPECT_EQ(out[0], 15);
}

TEST(BandKernels, PullToCoarseEightUsesItsDiagonalRounding) {
    // An 8x8 block takes every second pixel from a coarse sample, so four samples cover it, and a
    // fifth row and column are needed to interpolate the last odd positions.
    uint8_t c[5 * 5];
    for (int i = 0; i < 25; i++) c[i] = (uint8_t)(i * 37 % 251);
    uint8_t block8[64], block4[64];
    std::memset(block8, 90, 64);
    std::memset(block4, 90, 64);
    // At strength 0 nothing of the old content 90 survives, so the checks below see the
    // interpolation alone.
    Band_PullToCoarse(c, 5, block8, 8, 0, 8, MRV_KIND_U8);
    int differ = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            auto C = [&](int r, int q) { return (int)c[r * 5 + q]; };
            EXPECT_EQ(block8[(2 * i) * 8 + 2 * j], C(i, j));
            EXPECT_EQ(block8[(2 * i) * 8 + 2 * j + 1], (C(i, j) + C(i, j + 1) + 1) >> 1);
            EXPECT_EQ(block8[(2 * i + 1) * 8 + 2 * j], (C(i, j) + C(i + 1, j) + 1) >> 1);
            // The upper pair is rounded first and then doubled, so rounding happens twice. At i =
            // 0, j = 1 the samples are 37, 74 over 222, 8: the upper mean is 56, and (230 + 112 +
            // 2) >> 2 = 86, while rounding the four once gives 343 >> 2 = 85.
            EXPECT_EQ(block8[(2 * i + 1) * 8 + 2 * j + 1],
                      (C(i + 1, j) + C(i + 1, j + 1) + 2 * ((C(i, j) + C(i, j + 1) + 1) >> 1) + 2) >> 2);
        }
    // The same area as four 4x4 pulls differs at some odd/odd positions.
    for (int by = 0; by < 2; by++)
        for (int bx = 0; bx < 2; bx++)
            Band_PullToCoarse(c + by * 2 * 5 + bx * 2, 5, block4 + by * 4 * 8 + bx * 4, 8, 0, 4, MRV_KIND_U8);
    for (int k = 0; k < 64; k++) differ += block8[k] != block4[k];
    EXPECT_GT(differ, 0);
}

TEST(BandFilter, DerivedParameters) {
    // The first three fields after the variant and level feed the derivation; the others are
    // expected results. In these cases 0x10 leads to a radius 3 search, 0x14 to radius 1 with 2
    // descent steps, and 0x19 to no search but a nonzero flat factor.
    struct Case {
        int variant, level, flags, threshold, block, flat, radius, steps;
    } cases[] = {
        {0, 5, 0x10, 120, 4, 0, 3, 0}, {0, 4, 0x10, 80, 4, 0, 3, 0}, {0, 0, 0x10, 40, 8, 0, 3, 0},
        {1, 0, 0x10, 20, 8, 0, 3, 0},  {2, 2, 0x10, 40, 4, 0, 3, 0}, {0, 0, 0x14, 20, 8, 0, 1, 2},
        {0, 2, 0x14, 40, 4, 0, 1, 2},  {0, 1, 0x19, 40, 8, 8, 0, 0}, {1, 0, 0x19, 20, 8, 4, 0, 0},
    };
    for (const Case &c : cases) {
        BandParams p{128, c.variant, c.level, c.flags, nullptr};
        BandBlockParams b;
        Band_DeriveBlockParams(&p, &b);
        EXPECT_EQ(b.threshold, c.threshold) << c.variant << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(b.blockSize, c.block);
        EXPECT_EQ(b.flatFactor, c.flat);
        EXPECT_EQ(b.radius, c.radius);
        EXPECT_EQ(b.steps, c.steps);
    }
}

// Blocks pulled to their own means show where the grid starts.
TEST(BandFilter, GridIsCentredWhenTheRemainderIsSmall) {
    // 35 mod 8 is 3, below half a block, so the grid shifts by 4 and the first change falls at
    // column 4. 37 mod 8 is 5, so the grid starts at 0 and the first change falls at column 8.
    for (int W : {35, 37}) {
        Plane plane(W, 8, MRV_KIND_U8);
        // A ramp of 2 per column gives neighbouring blocks different means, so in the filtered row
        // a value change between two columns marks a block start.
        for (int y = -8; y < 16; y++)
            for (int x = -8; x < W + 8; x++) plane.At(x, y) = (uint8_t)(2 * (x + 8));
        Mask mask(W, 8, 255);
        TestPool pool(65536);
        BandBlockParams bp{0, 40, 8, 16, 0, 0, nullptr};
        ASSERT_EQ(Band_FilterBlocks(pool.get(), &plane.p, &mask.m, &bp, &plane.p), 0);
        std::vector<int> starts;
        for (int x = 1; x < W; x++)
            if (plane.At(x, 3) != plane.At(x - 1, 3)) starts.push_back(x);
        if (W == 35) EXPECT_EQ(starts, (std::vector<int>{4, 12, 20, 28}));
        else EXPECT_EQ(starts, (std::vector<int>{8, 16, 24, 32}));
        EXPECT_TRUE(pool.Whole());
    }
}

TEST(BandFilter, MaskZeroAtTheReferenceSampleLeavesTheBlock) {
    Plane plane(20, 20, MRV_KIND_U8);  // 20 mod 8 >= 4: the grid starts at 0
    plane.Random(3, 60, 90);
    Mask mask(20, 20, 200);
    mask.At(0, 0) = 0;  // reference of block (0, 0); its neighbours stay 200
    const std::vector<uint8_t> before = plane.store;
    TestPool pool(65536);
    BandParams params{0, 0, 0, 0x10, nullptr};
    ASSERT_EQ(Band_EdgeSmooth(pool.get(), &plane.p, &mask.m, &params, &plane.p), 0);
    Plane ref(20, 20, MRV_KIND_U8);
    ref.store = before;
    // Assigning the vector may move its storage, so the plane has to be pointed at the new bytes
    // before At is used.
    ref.p.data = ref.store.data();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(plane.At(x, y), ref.At(x, y));
    // A block away from the zero sample must change; without this check, a filter that did nothing
    // would pass the comparison above.
    int changed = 0;
    for (int y = 8; y < 16; y++)
        for (int x = 8; x < 16; x++) changed += plane.At(x, y) != ref.At(x, y);
    EXPECT_GT(changed, 0);
    // strength 256 or flags 0: nothing at all.
    const std::vector<uint8_t> now = plane.store;
    // Strength is the share of the original sample in 256ths, so 256 keeps it whole. This and
    // empty flags count as success, not as an error.
    BandParams off{256, 0, 0, 0x10, nullptr};
    EXPECT_EQ(Band_EdgeSmooth(pool.get(), &plane.p, &mask.m, &off, &plane.p), 0);
    BandParams none{0, 0, 0, 0, nullptr};
    EXPECT_EQ(Band_EdgeSmooth(pool.get(), &plane.p, &mask.m, &none, &plane.p), 0);
    EXPECT_EQ(plane.store, now);
    EXPECT_TRUE(pool.Whole());
}

// Every other candidate far: only the centre keeps weight 16. Unsigned
// samples come back; a signed -5 drifts to -4.
TEST(BandFilter, FarCandidatesKeepOnlyTheCentre) {
    for (int kind : {MRV_KIND_U8, MRV_KIND_S8}) {
        Plane plane(8, 8, kind);
        // The checkerboard first fills the borders and the image, then the image is overwritten.
        // Each shifted candidate takes in some border samples, which are at least 115 away from
        // the centre value, so its distance is large.
        for (int y = -8; y < 16; y++)
            for (int x = -8; x < 16; x++) plane.At(x, y) = (uint8_t)(int8_t)(((x + y) & 1) ? 120 : -120);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) plane.At(x, y) = (uint8_t)(int8_t)(kind == MRV_KIND_S8 ? -5 : 5);
        // A mask of 1 is enough for filtering: only zero excludes a block.
        Mask mask(8, 8, 1);
        TestPool pool(65536);
        BandBlockParams bp{0, 40, 8, 0, 3, 0, nullptr};
        ASSERT_EQ(Band_FilterBlocks(pool.get(), &plane.p, &mask.m, &bp, &plane.p), 0);
        // With the centre alone the total weight is 16. Signed: (-80 + 8) / 16 = -4.5, truncated
        // to -4. Unsigned: 80 + 8 = 88 over 16 gives 5.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ((int)(int8_t)plane.At(x, y), kind == MRV_KIND_S8 ? -4 : 5) << kind;
    }
}

TEST(BandFilter, FlatBlockAtStrengthZeroBecomesTheExpansion) {
    Plane plane(8, 8, MRV_KIND_U8), coarse(4, 4, MRV_KIND_U8);
    for (int y = -8; y < 16; y++)
        for (int x = -8; x < 16; x++) plane.At(x, y) = 100;
    // The 8x8 block needs a fifth coarse row and column, which lie in the border of the 4x4 plane,
    // so the gradient is written there too.
    for (int y = -8; y < 12; y++)
        for (int x = -8; x < 12; x++) coarse.At(x, y) = (uint8_t)(90 + x + 3 * y);
    Mask mask(8, 8, 255);
    TestPool pool(65536);
    BandParams params{0, 0, 1, 0x19, &coarse.p};
    ASSERT_EQ(Band_EdgeSmooth(pool.get(), &plane.p, &mask.m, &params, &plane.p), 0);
    std::vector<uint8_t> expect(64, 100);
    // The expectation comes from the same expansion routine, so this test covers the choice of
    // that path and the coarse position, not the interpolation arithmetic.
    Band_PullToCoarse(&coarse.At(0, 0), coarse.p.pitch, expect.data(), 8, 0, 8, MRV_KIND_U8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(plane.At(x, y), expect[y * 8 + x]) << x << "," << y;
    EXPECT_TRUE(pool.Whole());
}

TEST(BandMatch, CandidateOrder) {
    std::vector<uint8_t> win(16 * 16);
    std::mt19937 rng(9);
    for (auto &v : win) v = (uint8_t)(rng() % 50);
    // With the origin at row 3, column 4, a radius 3 search of 8x8 blocks touches rows 0 to 13 and
    // columns 1 to 14, all inside the 16x16 window.
    const uint8_t *O = win.data() + 3 * 16 + 4;
    int32_t offsets[512], values[256];
    BandCandidates c{offsets, values, 0};
    // The largest int as starting distance lets the first eligible candidate win.
    BandBest best{0, 0, 0x7FFFFFFF};
    Band_SearchOffsets(O, 16, &c, 1, &best, MRV_KIND_U8);
    const int order[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    ASSERT_EQ(c.count, 8);
    int bestD = 0x7FFFFFFF, bx = 0, by = 0;
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(offsets[2 * i], order[i][0]);
        EXPECT_EQ(offsets[2 * i + 1], order[i][1]);
        const int d = Band_Sad8x8(O + order[i][1] * 16 + order[i][0], 16, O, 16, MRV_KIND_U8);
        EXPECT_EQ(values[i], d);
        // The strict comparison keeps the earlier candidate on a tie, so the evaluation order
        // decides the winner and is part of the contract.
        if (d < bestD) bestD = d, bx = order[i][0], by = order[i][1];
    }
    EXPECT_EQ(best.dx, bx);
    EXPECT_EQ(best.dy, by);
    // Exhaustive radius 3: rows outer, columns inner, centre skipped; best
    // only from the outer ring.
    c.count = 0;
    best = {0, 0, 0x7FFFFFFF};
    Band_SearchOffsets(O, 16, &c, 3, &best, MRV_KIND_U8);
    ASSERT_EQ(c.count, 48);
    EXPECT_EQ(offsets[0], -3);
    EXPECT_EQ(offsets[1], -3);
    // Rows -3 to -1 supply 21 candidates and row 0 adds three more before the centre, so index 24
    // is the first one after the skipped position.
    EXPECT_EQ(offsets[2 * 24], 1);  // (0, 0) skipped after (-1, 0)
    EXPECT_EQ(offsets[2 * 24 + 1], 0);
    EXPECT_TRUE(std::abs(best.dx) == 3 || std::abs(best.dy) == 3);
    // Descent: evaluated position, then the two side points.
    c.count = 0;
    // From (2, 1) the side points keep dx and move dy by one each way.
    int32_t pos[2] = {2, 1};
    Band_DescentStep(O, 16, pos, &c, MRV_KIND_U8);
    ASSERT_EQ(c.count, 3);
    const int want[3][2] = {{2, 1}, {2, 0}, {2, 2}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(offsets[2 * i], want[i][0]);
        EXPECT_EQ(offsets[2 * i + 1], want[i][1]);
    }
    c.count = 0;
    // From the centre the side points are the left and upper neighbours instead, one on each axis.
    pos[0] = pos[1] = 0;
    Band_DescentStep(O, 16, pos, &c, MRV_KIND_U8);
    EXPECT_EQ(offsets[2], -1);
    EXPECT_EQ(offsets[3], 0);
    EXPECT_EQ(offsets[4], 0);
    EXPECT_EQ(offsets[5], -1);
}

// Seventeen candidates: the accumulator widens at the seventeenth and the
// mean is an exact division.
TEST(BandMatch, SeventeenCandidatesWiden) {
    std::vector<uint8_t> win(16 * 16);
    std::mt19937 rng(11);
    for (auto &v : win) v = (uint8_t)(100 + rng() % 100);
    const uint8_t *block = win.data() + 4 * 16 + 4;
    for (int kind : {MRV_KIND_U8, MRV_KIND_S8}) {
        int32_t offsets[34], values[17];
        int W = 0;
        for (int i = 0; i < 17; i++) {
            // Offsets run over dx -2 to 2 and dy -2 to 1, so candidate 12 is the block itself, and
            // with the origin at (4, 4) all reads stay in the window.
            offsets[2 * i] = i % 5 - 2;
            offsets[2 * i + 1] = i / 5 - 2;
            // Sixteen candidates of weight 16 reach at most 256 * 255 = 65280, which fits 16 bits;
            // a seventeenth could reach 69360. Here the weights vary from 10 to 16 and sum to 227.
            values[i] = 16 - (i % 7);
            W += values[i];
        }
        BandCandidates c{offsets, values, 17};
        // 64 samples at 4 bytes each fill the 256 bytes exactly once the accumulator is widened.
        uint8_t acc[256] = {};
        uint8_t out[64];
        Band_WeightedBlend(block, 16, 8, W, 64, out, 8, kind, acc, &c);
        for (int k = 0; k < 64; k++) {
            const int y = k / 8, x = k % 8;
            auto S = [&](const uint8_t *p) { return kind == MRV_KIND_S8 ? (int)(int8_t)*p : (int)*p; };
            int a = 0;
            for (int i = 0; i < 17; i++) a += values[i] * S(block + (y + offsets[2 * i + 1]) * 16 + x + offsets[2 * i]);
            // Signed sums must be divided as signed, truncating towards zero, after half the
            // weight is added; the unsigned branch divides as unsigned.
            const int avg = kind == MRV_KIND_S8 ? (a + W / 2) / W : (int)((unsigned)(a + W / 2) / (unsigned)W);
            const int v = S(block + y * 16 + x);
            // Strength 64 keeps a quarter of the sample's distance from the mean: v = 180 and avg
            // = 140 give (2560 + 35840 + 128) >> 8 = 150.
            int want = ((v - avg) * 64 + avg * 256 + 128) >> 8;
            want = kind == MRV_KIND_S8 ? std::clamp(want, -128, 127) : std::clamp(want, 0, 255);
            ASSERT_EQ(kind == MRV_KIND_S8 ? (int)(int8_t)out[k] : (int)out[k], want) << kind << " " << k;
        }
    }
}

TEST(BandFilter, VectorEqualsScalarAndFailuresLeaveThePlane) {
    for (int kind : {MRV_KIND_U8, MRV_KIND_S8})
        for (int flags : {0x10, 0x14, 0x19})
            for (int offset = 0; offset < 4; offset++) {
                // The two planes start at different alignments, so equal output also shows that
                // the result does not depend on where the rows begin.
                Plane a(37, 29, kind, offset), b(37, 29, kind, (offset + 1) & 3);
                a.Random(offset + flags, kind == MRV_KIND_S8 ? -40 : 60, kind == MRV_KIND_S8 ? 40 : 140);
                // The borders are copied as well, because the candidate search reads past the
                // image edge.
                for (int y = -8; y < 37; y++)
                    for (int x = -8; x < 45; x++) b.At(x, y) = a.At(x, y);
                Mask mask(37, 29, 0);
                // The mask varies per pixel and includes zeros, so filtered and skipped blocks
                // both occur in one run.
                for (int y = 0; y < 29; y++)
                    for (int x = 0; x < 37; x++) mask.At(x, y) = (uint8_t)((x * 7 + y * 3) % 256);
                TestPool pool(65536);
                BandParams params{64, 0, 1, flags, nullptr};
                Cpu_ForcePlain(0);
                ASSERT_EQ(Band_EdgeSmooth(pool.get(), &a.p, &mask.m, &params, &a.p), 0);
                Cpu_ForcePlain(1);
                ASSERT_EQ(Band_EdgeSmooth(pool.get(), &b.p, &mask.m, &params, &b.p), 0);
                Cpu_ForcePlain(0);
                for (int y = -8; y < 37; y++)
                    for (int x = -8; x < 45; x++) ASSERT_EQ(a.At(x, y), b.At(x, y)) << kind << " " << flags;
                // The plane is filtered in place and was already changed above, so the snapshot is
                // taken in setup. The whole store is compared, borders and padding included: a
                // failed allocation must be reported before any sample is written.
                std::vector<uint8_t> before;
                ternavo_test::SweepAllocationFailures(
                    {.last = 2, .pool = &pool, .results = {LMV_ERR_NO_MEMORY}, .setup = [&] { before = a.store; }},
                    [&] { return Band_EdgeSmooth(pool.get(), &a.p, &mask.m, &params, &a.p); },
                    [&](const ternavo_test::SweepRun &) { EXPECT_EQ(a.store, before); });
            }
}

}  // namespace
