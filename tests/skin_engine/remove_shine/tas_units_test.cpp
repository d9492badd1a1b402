// Shine removal: the mouth quad, the judges and the repair steps on small
// hand-made planes.
#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/retouch/remove_shine/tas.h"
#include "tests/support/mrv_images.h"

namespace {

using ternavo_test::OwnedPlane;

// A luma plane of w x h with a border of 2 samples for the neighbour reads.
struct Luma {
    std::vector<uint8_t> bytes;
    PyrPlane p{};
    Luma(int w, int h, uint8_t v) : bytes(static_cast<size_t>(w + 4) * (h + 4), v) {
        p.data = bytes.data() + 2 * (w + 4) + 2;
        p.type = MRV_KIND_U8;
        p.width = w;
        p.height = h;
        p.pitch = w + 4;
    }
    uint8_t &At(int x, int y) { return p.data[static_cast<ptrdiff_t>(y) * p.pitch + x]; }
};

TEST(ShineQuad, MouthQuadAndInside) {
    std::vector<LmvPoint> p95(95), p16(16), p4(4);
    for (int i = 0; i < 95; ++i) p95[i] = {i, i};
    for (int i = 0; i < 16; ++i) p16[i] = {i, 2 * i};
    p4 = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    LmvPoint q[4] = {};
    ASSERT_EQ(TAS_MouthQuad(p95.data(), 95, q), 0);
    EXPECT_EQ(q[0].x, 75);
    EXPECT_EQ(q[3].x, 84);
    ASSERT_EQ(TAS_MouthQuad(p16.data(), 16, q), 0);
    EXPECT_EQ(q[1].y, 18);
    LmvPoint kept[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    ASSERT_EQ(TAS_MouthQuad(p4.data(), 4, kept), 0);
    EXPECT_EQ(kept[0].x, 2);
    EXPECT_EQ(kept[2].x, 9);
    EXPECT_EQ(TAS_MouthQuad(p4.data(), 7, kept), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TAS_MouthQuad(nullptr, 0, kept), LMV_ERR_INVALID_PARAM);
    const LmvPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, reversed[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const LmvPoint centre{5, 5}, one{5, 1}, two{5, 2};
    EXPECT_EQ(TAS_OutsideQuad(square, &centre), 0);
    EXPECT_EQ(TAS_OutsideQuad(square, &one), 1);  // cross 10
    EXPECT_EQ(TAS_OutsideQuad(square, &two), 0);  // cross 20
    EXPECT_EQ(TAS_OutsideQuad(reversed, &centre), 1);
}

TEST(ShineJudges, MeanBrightCountsOnlyBrightSkin) {
    OwnedPlane v(4, 1, TAS_SKIN);
    Luma y(4, 1, 100);
    EXPECT_EQ(TAS_MeanBright(&y.p, &v.p, TAS_SKIN), 0);
    y.At(1, 0) = 101;
    y.At(2, 0) = 151;
    EXPECT_EQ(TAS_MeanBright(&y.p, &v.p, TAS_SKIN), 126);
}

TEST(ShineJudges, EnclosedAndShine) {
    // A 3 x 3 blob (value 247) inside 128 skin on a 9 x 9 plane, and the same
    // blob against the plane's left edge.
    OwnedPlane inside(9, 9, TAS_SKIN), atEdge(9, 9, TAS_SKIN);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) inside.At(x, y) = 247, atEdge.At(x - 3, y) = 247;
    inside.p.rect[0] = inside.p.rect[1] = 3, inside.p.rect[2] = inside.p.rect[3] = 6;
    atEdge.p.rect[0] = 0, atEdge.p.rect[1] = 3, atEdge.p.rect[2] = 3, atEdge.p.rect[3] = 6;
    EXPECT_EQ(TAS_IsEnclosed(&inside.p, TAS_SKIN, 247), 1);
    EXPECT_EQ(TAS_IsEnclosed(&atEdge.p, TAS_SKIN, 247), 0);
    // Edge + other exactly skin / 4: 12 sides of skin, 3 of other -> not enclosed.
    OwnedPlane three(9, 9, TAS_SKIN);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) three.At(x, y) = 247;
    three.At(2, 3) = three.At(2, 4) = three.At(2, 5) = 0;
    for (int i = 0; i < 4; ++i) three.p.rect[i] = inside.p.rect[i];
    EXPECT_EQ(TAS_IsEnclosed(&three.p, TAS_SKIN, 247), 0);

    // Every counted sample on the border: shine. A blob filling its box: not.
    OwnedPlane thin(9, 9, TAS_SKIN);
    Luma flat(9, 9, 150);
    for (int x = 2; x < 7; ++x) thin.At(x, 4) = 247;
    thin.p.rect[0] = 1, thin.p.rect[1] = 3, thin.p.rect[2] = 8, thin.p.rect[3] = 6;
    EXPECT_EQ(TAS_IsShine(&thin.p, 247, &flat.p), 1);
    OwnedPlane full(9, 9, TAS_SKIN);
    for (int yy = 2; yy < 7; ++yy)
        for (int x = 2; x < 7; ++x) full.At(x, yy) = 247;
    full.p.rect[0] = full.p.rect[1] = 2, full.p.rect[2] = full.p.rect[3] = 7;
    EXPECT_EQ(TAS_IsShine(&full.p, 247, &flat.p), 0);
}

TEST(ShineJudges, SoftBorderAndBrightness) {
    // Blob of 3 x 3 at (3..5) inside a shrunk rect; luma: blob b, all else o.
    // A soft border needs a Laplacian under 32 per border sample, so the
    // step stays small; the blob must beat its neighbours by more than 6.
    struct Case {
        int blob, outside, want;
    };
    for (const Case c : {Case{157, 150, 1}, Case{156, 150, 0}, Case{250, 150, 0}}) {
        OwnedPlane v(9, 9, TAS_SKIN);
        Luma y(9, 9, static_cast<uint8_t>(c.outside));
        for (int yy = 3; yy < 6; ++yy)
            for (int x = 3; x < 6; ++x) v.At(x, yy) = 247, y.At(x, yy) = static_cast<uint8_t>(c.blob);
        v.p.rect[0] = v.p.rect[1] = 2, v.p.rect[2] = v.p.rect[3] = 7;
        EXPECT_EQ(TAS_IsShine(&v.p, 247, &y.p), c.want) << c.blob;
    }
}

TEST(ShineRepair, PullRampAndLimit) {
    // Pull: c 200, t 150 at level 50 -> 180 (M 3 x 3, value at its centre).
    OwnedPlane m(3, 3, 0);
    m.At(1, 1) = 247;
    Luma c(3, 3, 200);
    TAS_PullLuma(&c.p, &m.p, 247, 150, 50);
    EXPECT_EQ(c.At(1, 1), 180);
    EXPECT_EQ(c.At(0, 0), 200);
    // Ramps.
    for (const auto &[a, want] : {std::pair{256, std::vector<uint8_t>{100, 111, 121, 130, 140}},
                                  std::pair{128, std::vector<uint8_t>{100, 155, 160, 165, 140}}}) {
        std::vector<uint8_t> row = {100, 200, 200, 200, 140};
        TAS_RampRow(row.data(), 1, 3, a);
        EXPECT_EQ(row, want) << a;
    }
    // Limits at level 50 over one row of values.
    struct Case {
        std::vector<int> band;
        int limit;
    };
    const Case cases[] = {{{10, -10, 10, -10}, 10}, {{2, 2, 2, 40}, 11}, {{1, 1, 1, 1, 1, 1, 1, 60}, 23}};
    for (const Case &k : cases) {
        const int n = static_cast<int>(k.band.size());
        OwnedPlane mask(n + 2, 3, 0);
        for (int x = 1; x <= n; ++x) mask.At(x, 1) = 247;
        Luma b(n + 2, 3, 0);
        for (int x = 0; x < n; ++x) b.At(x + 1, 1) = static_cast<uint8_t>(static_cast<int8_t>(k.band[x]));
        b.p.type = MRV_KIND_S8;
        TAS_LimitDetail(&b.p, &mask.p, 247, 50);
        int largest = 0;
        for (int x = 0; x < n; ++x) largest = std::max(largest, std::abs(static_cast<int>(static_cast<int8_t>(b.At(x + 1, 1)))));
        EXPECT_EQ(largest, std::min(k.limit, *std::max_element(k.band.begin(), k.band.end())));
        Luma same(n + 2, 3, 0);
        for (int x = 0; x < n; ++x) same.At(x + 1, 1) = static_cast<uint8_t>(static_cast<int8_t>(k.band[x]));
        const std::vector<uint8_t> before = same.bytes;
        TAS_LimitDetail(&same.p, &mask.p, 247, 0);
        EXPECT_EQ(same.bytes, before);  // level 0 changes nothing
    }
}

TEST(ShineRepair, BoxAlignment) {
    EXPECT_EQ(TAS_AlignLeft(5, 0, MRV_FMT_YUYV), 4);  // odd at image scale: even
    EXPECT_EQ(TAS_AlignLeft(5, 2, MRV_FMT_YUYV), 5);  // 20: already even
    EXPECT_EQ(TAS_AlignLeft(5, 0, MRV_FMT_Y8U4V4), 0);
    EXPECT_EQ(TAS_AlignLeft(9, 0, MRV_FMT_Y8U4V4), 8);
}

}  // namespace
