// The fast block matchers against the plain one (vector and per-sample
// kernels): through the harness, on random content over every parameter
// shape, and on whole planes of odd and even sizes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/band_filter/band.h"
#include "tests/kernels/kernel_check.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

// Content kinds: uniform noise (few similar patches), smooth with small noise
// (many, past 16 candidates), flat (every candidate at weight 16).
uint8_t Sample(std::mt19937 &rng, int content, int x, int y, bool sign) {
    // The value is drawn as a signed number first: -128..127 for noise, -23..22 for the smooth
    // kind, 17 for flat. Signed planes store it as it is and unsigned ones add 128, so both kinds
    // carry the same picture; flat is 17 or 145.
    int v;
    if (content == 0)
        v = (int)(rng() % 256) - 128;
    else if (content == 1)
        v = (x * 3 + y * 2) % 40 - 20 + (int)(rng() % 7) - 3;
    else
        v = 17;
    return sign ? (uint8_t)(int8_t)v : (uint8_t)(v + 128);
}

// The radius comes first here, while the matcher calls take steps before radius, so the two fields
// are passed in swapped order.
struct Case {
    int radius, steps;
};
// RunMatch picks from this table with % 9 and / 9; adding or removing a shape means changing both
// numbers there.
const Case kShapes[] = {{3, 0}, {1, 2}, {0, 2}, {2, 0}, {4, 0}, {1, 0}, {2, 2}, {1, 3}, {0, 1}};

// The fast matchers this CPU has.
std::vector<std::pair<const char *, BandMatchFn>> FastMatchers() {
    std::vector<std::pair<const char *, BandMatchFn>> out;
    for (const kernel_check::Level &l : kernel_check::FastLevels()) {
        const BandMatchFn f = Band_MatcherFor(l.features);
        // A level that resolves to the plain matcher is dropped, and so is one that repeats the
        // matcher just listed. The list stays empty when no level has a matcher of its own, and
        // the tests then skip.
        if (f != Band_MatcherFor(0) && (out.empty() || out.back().second != f)) out.push_back({l.name, f});
    }
    return out;
}

// One block per unit of height; the width picks kind, block size, search
// shape, threshold and strength. The source is exactly the 40 x 40 samples
// around the block, the work buffer exactly BAND_WORK_BYTES.
std::vector<uint8_t> RunMatch(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const BandMatchFn match = Band_MatcherFor(features);
    static const int32_t thresholds[] = {0, 20, 40, 200, 5000};
    static const int32_t strengths[] = {0, 77, 256};
    // The width is read as packed choices. For width 46, bit 0 is clear (unsigned) and bit 1 is
    // set (block of 8). 46 >> 2 is 11, so the shape is 11 % 9 = 2, {0, 2}, and the threshold is
    // entry 11 / 9 = 1, which is 20. The strength is entry 46 % 3 = 1, which is 77. The pattern
    // repeats every 180 widths.
    const int kind = (s.width & 1) ? MRV_KIND_S8 : MRV_KIND_U8, B = (s.width & 2) ? 8 : 4;
    const Case &c = kShapes[(s.width >> 2) % 9];
    const int32_t threshold = thresholds[(s.width >> 2) / 9 % 5], strength = strengths[s.width % 3];
    // The range is 1..255, so zero is never passed.
    const int32_t m = 1 + (int32_t)(s.seed % 255);
    const BandWeights w{const_cast<uint8_t *>(kBandExpWeights), 64};
    std::mt19937 rng(s.seed);
    const int pitch = 40;
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < s.height; i++) {
        // The block starts at (16, 16), which leaves 16 samples on every side of a block of 8. The
        // buffers are made anew for each block, so nothing carries over from the one before.
        kernel_check::Exact src((size_t)pitch * pitch), dst((size_t)pitch * pitch), work(BAND_WORK_BYTES);
        if (s.fill == kernel_check::Fill::kRandom) {
            const int content = (int)(s.seed % 3);
            for (int y = 0; y < pitch; y++)
                for (int x = 0; x < pitch; x++)
                    src.data()[y * pitch + x] = Sample(rng, content, x, y, kind == MRV_KIND_S8);
        } else {
            src.FillWith(s.fill, rng);
        }
        // The destination starts as a copy of the source and is returned whole, so a write outside
        // the block shows up as a difference, not just a wrong sample inside it.
        std::copy(src.data(), src.data() + src.size(), dst.data());
        // The scratch memory starts with a known non-zero pattern, so a matcher that counts on
        // zeros there gives itself away. Its final contents are not part of the result, and
        // variants may use it differently.
        work.Set(0xAB);
        call([&] {
            match(src.data() + 16 * pitch + 16, pitch, dst.data() + 16 * pitch + 16, pitch, kind, B, c.steps, c.radius,
                  strength, m, threshold, &w, work.data(), BAND_WORK_BYTES);
        });
        dst.AppendTo(out);
    }
    return out;
}

// This makes the same lookup as RunMatch, so the pointer identifies the matcher that RunMatch uses
// for these features.
const void *PickMatch(uint32_t f) { return (const void *)Band_MatcherFor(f); }

KERNEL_CHECK_ENTRY(band_filter, matchBlock, RunMatch, PickMatch);

// Runs the full product of the parameters, 4860 blocks for each matcher, where the harness entry
// ties them all to the width and seed. Each block is filtered three times from the same source: by
// the fast matcher, by Band_MatchBlock as it stands, and by Band_MatchBlock with plain code
// forced.
TEST(BandMatchFast, BlocksEqualThePlainMatcher) {
    const auto matchers = FastMatchers();
    if (matchers.empty()) GTEST_SKIP() << "no fast matcher on this CPU";
    for (const auto &[name, fastMatch] : matchers) {
        // The generator restarts for each matcher, so all of them see the same sequence of blocks.
        std::mt19937 rng(7);
        const int pitch = 40;  // the block at (16, 16) with reach up to 8 around
        uint8_t weights[64];
        for (int i = 0; i < 64; i++) weights[i] = kBandExpWeights[i];
        const BandWeights w{weights, 64};
        int blocks = 0;
        for (int kind : {MRV_KIND_U8, MRV_KIND_S8})
            for (int B : {4, 8})
                for (const Case &c : kShapes)
                    for (int content = 0; content < 3; content++)
                        for (int strength : {0, 77, 256})
                            for (int m : {1, 128, 255})
                                for (int threshold : {0, 20, 40, 200, 5000}) {
                                    std::vector<uint8_t> src((size_t)pitch * pitch);
                                    for (int y = 0; y < pitch; y++)
                                        for (int x = 0; x < pitch; x++)
                                            src[y * pitch + x] = Sample(rng, content, x, y, kind == MRV_KIND_S8);
                                    const uint8_t *at = src.data() + 16 * pitch + 16;
                                    std::vector<uint8_t> fast(src), plain(src), bytes(src);
                                    // The pattern is set once for three calls. The second and
                                    // third find whatever the call before left, so equal results
                                    // also show that old scratch contents don't matter.
                                    std::vector<uint8_t> work(BAND_WORK_BYTES, 0xAB);
                                    fastMatch(at, pitch, fast.data() + 16 * pitch + 16, pitch, kind, B, c.steps,
                                              c.radius, strength, m, threshold, &w, work.data(), BAND_WORK_BYTES);
                                    Band_MatchBlock(at, pitch, plain.data() + 16 * pitch + 16, pitch, kind, B, c.steps,
                                                    c.radius, strength, m, threshold, &w, work.data(), BAND_WORK_BYTES);
                                    Cpu_ForcePlain(1);
                                    Band_MatchBlock(at, pitch, bytes.data() + 16 * pitch + 16, pitch, kind, B, c.steps,
                                                    c.radius, strength, m, threshold, &w, work.data(), BAND_WORK_BYTES);
                                    // The switch goes back before the comparisons, because a
                                    // failing ASSERT_EQ leaves the test at once and would keep
                                    // plain code forced for the tests that follow.
                                    Cpu_ForcePlain(0);
                                    ASSERT_EQ(fast, plain) << name << " " << kind << " B" << B << " r" << c.radius
                                                           << " s" << c.steps << " content " << content << " st"
                                                           << strength << " m" << m << " t" << threshold;
                                    ASSERT_EQ(fast, bytes);
                                    blocks += fast != src;
                                }
        // Matchers that left every block untouched would agree as well, so over 1000 of the 4860
        // blocks must differ from their source.
        EXPECT_GT(blocks, 1000) << name;  // the cases do filter
    }
}

// Each case steps outside the shapes and values used above: radius 5, radius 3 with steps 2,
// strength over 256, strength below 0, and a block size that is neither 4 nor 8. The wider plane
// leaves 20 samples around a block of 8.
TEST(BandMatchFast, OutsideItsLimitsItIsThePlainMatcher) {
    const auto matchers = FastMatchers();
    if (matchers.empty()) GTEST_SKIP() << "no fast matcher on this CPU";
    for (const auto &[name, fastMatch] : matchers) {
        std::mt19937 rng(3);
        const int pitch = 48;
        const BandWeights w{const_cast<uint8_t *>(kBandExpWeights), 64};
        struct Odd {
            int radius, steps, strength, B;
        } cases[] = {{5, 0, 64, 8}, {3, 2, 64, 8}, {3, 0, 300, 8}, {3, 0, -10, 4}, {3, 0, 64, 6}};
        for (const Odd &c : cases) {
            std::vector<uint8_t> src((size_t)pitch * pitch);
            for (auto &v : src) v = (uint8_t)(100 + rng() % 30);
            const uint8_t *at = src.data() + 20 * pitch + 20;
            std::vector<uint8_t> fast(src), plain(src), work(BAND_WORK_BYTES);
            fastMatch(at, pitch, fast.data() + 20 * pitch + 20, pitch, MRV_KIND_U8, c.B, c.steps, c.radius, c.strength,
                      200, 40, &w, work.data(), BAND_WORK_BYTES);
            Band_MatchBlock(at, pitch, plain.data() + 20 * pitch + 20, pitch, MRV_KIND_U8, c.B, c.steps, c.radius,
                            c.strength, 200, 40, &w, work.data(), BAND_WORK_BYTES);
            EXPECT_EQ(fast, plain) << name << " " << c.radius << " " << c.steps << " " << c.strength;
        }
    }
}

// A padded plane with borders of 8.
struct Plane {
    // p.data points into store, and a plain copy of a Plane keeps pointing at the store it was
    // copied from. Set p.data again after each copy.
    std::vector<uint8_t> store;
    PyrPaddedPlane p{};
    Plane(int w, int h, int kind) {
        p.type = kind;
        p.borderLeft = p.borderTop = p.borderRight = p.borderBottom = 8;
        p.width = w + 16;
        p.height = h + 16;
        // The pitch is the padded width rounded up to a multiple of 4: an image 37 wide gives 53
        // and then 56. The bytes past the width stay 0 in store and are compared too.
        p.pitch = (p.width + 3) & ~3;
        p.imageWidth = w;
        p.imageHeight = h;
        store.assign((size_t)p.pitch * p.height, 0);
        p.data = store.data();
    }
};

TEST(BandMatchFast, PlanesEqualThePlainMatcher) {
    const auto matchers = FastMatchers();
    if (matchers.empty()) GTEST_SKIP() << "no fast matcher on this CPU";
    for (const auto &[name, fastMatch] : matchers) {
        const int sizes[][2] = {{37, 29}, {64, 48}, {33, 40}, {50, 17}};
        std::mt19937 rng(11);
        for (const auto &size : sizes)
            for (int kind : {MRV_KIND_U8, MRV_KIND_S8})
                for (int flags : {0x10, 0x14, 0x18, 0x1C})
                    for (int level = 0; level < 4; level++)
                        for (bool inPlace : {true, false}) {
                            const int W = size[0], H = size[1];
                            Plane src(W, H, kind);
                            const int content = (int)(rng() % 2);
                            // The borders are filled along with the image, as the loops run over
                            // the padded size.
                            for (int y = 0; y < src.p.height; y++)
                                for (int x = 0; x < src.p.width; x++)
                                    src.store[(size_t)y * src.p.pitch + x] =
                                        Sample(rng, content, x, y, kind == MRV_KIND_S8);
                            std::vector<uint8_t> mask((size_t)(W + 8) * (H + 8));
                            // About a quarter of the mask bytes are 0 and the rest are spread over
                            // 0..255, so zero and non-zero entries mix closely.
                            for (auto &v : mask) v = (uint8_t)(rng() % 4 == 0 ? 0 : rng() % 256);
                            BandMask bm{mask.data(), W + 8, H + 8, W + 8, 4, 4, 4, 4, 1, 1};
                            BandParams params{96, kind == MRV_KIND_S8 ? 1 : 0, level, flags, nullptr};
                            BandBlockParams bp;
                            Band_DeriveBlockParams(&params, &bp);
                            Plane fast = src, plain = src, fastDst(W, H, kind), plainDst(W, H, kind);
                            // Without this both copies would still read, and in place also write,
                            // the samples of src, and comparing their own stores would prove
                            // nothing.
                            fast.p.data = fast.store.data();
                            plain.p.data = plain.store.data();
                            fastDst.p.data = fastDst.store.data();
                            plainDst.p.data = plainDst.store.data();
                            // One pool serves both runs, so the second starts from the state the
                            // first left, and Whole() is asked after both.
                            TestPool pool(65536);
                            PyrPaddedPlane *fd = inPlace ? &fast.p : &fastDst.p, *pd = inPlace ? &plain.p : &plainDst.p;
                            ASSERT_EQ(Band_FilterBlocksWith(pool.get(), &fast.p, &bm, &bp, fd, fastMatch), 0);
                            ASSERT_EQ(Band_FilterBlocksWith(pool.get(), &plain.p, &bm, &bp, pd, Band_MatchBlock), 0);
                            // In place, this compares the results, and the separate destinations
                            // are untouched. Out of place, it compares the two sources, which
                            // catches a matcher that changes its input, and the next check
                            // compares the results.
                            ASSERT_EQ(fast.store, plain.store);
                            ASSERT_EQ(fastDst.store, plainDst.store) << W << "x" << H << " " << kind << " " << flags;
                            EXPECT_TRUE(pool.Whole());
                        }
    }
}

}  // namespace
