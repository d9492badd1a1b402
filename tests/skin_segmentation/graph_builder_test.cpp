// Graph construction: n-link and t-link values, and cuts of a painted disc.
#include <gtest/gtest.h>

#include <vector>

#include "skin_segmentation/dlx_internal.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

struct Img {
    std::vector<uint8_t> px;
    DlxImage image{};
    Img(int32_t format, int w, int h) {
        const int pitch = format == DLX_FMT_YUYV ? 4 * ((w + 1) / 2) : 3 * w;
        px.assign(static_cast<size_t>(pitch) * h, 0);
        image = DlxImage{format, w, h, {px.data()}, {pitch}};
    }
    uint8_t *At(int x, int y) {
        if (image.format == DLX_FMT_YUYV) return &px[static_cast<size_t>(y) * image.pitch[0] + 4 * (x / 2)];
        return &px[static_cast<size_t>(y) * image.pitch[0] + 3 * x];
    }
    void Set(int x, int y, uint8_t c0, uint8_t c1, uint8_t c2) {
        uint8_t *p = At(x, y);
        if (image.format == DLX_FMT_YUYV) {
            p[2 * (x & 1)] = c0;
            p[1] = c1;
            p[3] = c2;
        } else {
            p[0] = c0, p[1] = c1, p[2] = c2;
        }
    }
};

int32_t *Link(DlxBuffer *b, int x, int y) { return reinterpret_cast<int32_t *>(b->rows[y]) + 4 * x; }

TEST(GraphBuilder, NLinkCapacities) {
    Img bytes(DLX_FMT_BGR24, 3, 2);
    bytes.Set(1, 0, 0, 1, 0);  // differs by one from its neighbours
    DlxBuffer *n = DLX_BufferCreate(nullptr, 3, 2, 128, 1);
    DLX_NLinks(&bytes.image, n);
    EXPECT_EQ(Link(n, 0, 1)[3], 0xBB80000);  // equal colours
    EXPECT_EQ(Link(n, 0, 0)[3], 0x5DC0000);  // one byte differs by 1
    EXPECT_EQ(Link(n, 1, 0)[1], 0x5DC0000);
    EXPECT_EQ(Link(n, 2, 0)[3], 0);          // last column: no right link
    EXPECT_EQ(Link(n, 0, 1)[1], 0);          // last row: no lower link
    EXPECT_EQ(Link(n, 0, 0)[0], 0);
    EXPECT_EQ(Link(n, 0, 0)[2], 0);
    DLX_BufferFree(nullptr, &n);
    Img yuyv(DLX_FMT_YUYV, 4, 2);
    n = DLX_BufferCreate(nullptr, 4, 2, 128, 1);
    DLX_NLinks(&yuyv.image, n);
    EXPECT_EQ(Link(n, 0, 0)[3], 0x1C20000);
    EXPECT_EQ(Link(n, 2, 0)[1], 0x1C20000);
    EXPECT_EQ(Link(n, 3, 0)[1], 0);  // last column's lower link stays 0
    DLX_BufferFree(nullptr, &n);
}

TEST(GraphBuilder, TrackedNLinksAndCopyThrough) {
    // Two undecided pixels of equal colour between skin and background: the
    // arc pair carries 150 (3-byte) or 50 (4:2:2) in 16.16.
    for (int32_t format : {DLX_FMT_BGR24, DLX_FMT_YUYV}) {
        Img img(format, 4, 2);
        DlxBuffer *labels = DLX_BufferCreate(nullptr, 4, 2, 8, 1);
        DlxBuffer *out = DLX_BufferCreate(nullptr, 4, 2, 8, 1);
        labels->rows[0][0] = 255;
        const int n = format == DLX_FMT_BGR24 ? 16 : 32;
        std::vector<uint32_t> fg(n * n * n, 0), bg(n * n * n, 0);
        DlxHistPair prior{n, 0, 0, fg.data(), bg.data()};
        // No undecided pixel: labels copied through.
        ASSERT_EQ(DLX_GraphCutTracked(nullptr, &img.image, labels, &prior, out), 0);
        EXPECT_EQ(out->rows[0][0], 255);
        EXPECT_EQ(out->rows[1][3], 0);
        // Tracked n-links: 150 (3-byte) or 50 (4:2:2) in 16.16 for equal colours.
        labels->rows[0][1] = 128;
        DlxBuffer *links = DLX_BufferCreate(nullptr, 4, 2, 128, 1);
        DLX_NLinksTracked(&img.image, labels, links);
        EXPECT_EQ(Link(links, 1, 0)[3], format == DLX_FMT_BGR24 ? 0x960000 : 0x320000);
        EXPECT_EQ(Link(links, 1, 0)[1], format == DLX_FMT_BGR24 ? 0x960000 : 0x320000);
        EXPECT_EQ(Link(links, 0, 0)[3], 0);  // not undecided
        DLX_BufferFree(nullptr, &links);
        DlxHistPair empty{n, 0, 0, nullptr, bg.data()};
        EXPECT_EQ(DLX_GraphCutTracked(nullptr, &img.image, labels, &empty, out), DLX_ERR_NULLARG);
        DLX_BufferFree(nullptr, &labels);
        DLX_BufferFree(nullptr, &out);
    }
}

TEST(GraphBuilder, TerminalCapacities) {
    // A skin pixel whose colour has no background count: S = 15 + 100, T = 0.
    Img img(DLX_FMT_BGR24, 1, 1);
    img.Set(0, 0, 90, 120, 200);
    DlxBuffer *tri = DLX_BufferCreate(nullptr, 1, 1, 8, 1);
    tri->rows[0][0] = 255;
    int32_t band[4] = {0, 0, 1, 1};
    DlxGraph g;
    ASSERT_EQ(DLX_GraphBuildOneShot(nullptr, &img.image, tri, band, &g), 0);
    EXPECT_EQ(g.flow, 0);
    EXPECT_EQ(g.nodes[0].trCap, 115 << 16);
    DLX_GraphFree(nullptr, &g);
    // A black pixel left of the band: no skin at all, so F = 15 and
    // T = (4 * 15 * 13107) >> 16 = 11, plus 10 outside the band; S = 0.
    tri->rows[0][0] = 0;
    img.Set(0, 0, 0, 0, 0);
    band[0] = band[2] = 1;
    ASSERT_EQ(DLX_GraphBuildOneShot(nullptr, &img.image, tri, band, &g), 0);
    EXPECT_EQ(g.flow, 0);
    EXPECT_EQ(g.nodes[0].trCap, -(21 << 16));
    DLX_GraphFree(nullptr, &g);
    band[0] = 0;  // inside the band: 11 only
    ASSERT_EQ(DLX_GraphBuildOneShot(nullptr, &img.image, tri, band, &g), 0);
    EXPECT_EQ(g.nodes[0].trCap, -(11 << 16));
    DLX_GraphFree(nullptr, &g);
    DLX_BufferFree(nullptr, &tri);
    // Variance 0 with a far colour: the weighted squares pass 2^31.
    Img two(DLX_FMT_BGR24, 2, 1);
    two.Set(1, 0, 255, 255, 255);
    tri = DLX_BufferCreate(nullptr, 2, 1, 8, 1);
    tri->rows[0][0] = 255;
    const int32_t full[4] = {0, 0, 2, 1};
    ASSERT_EQ(DLX_GraphBuildOneShot(nullptr, &two.image, tri, full, &g), 0);
    // D = (3 * 255^2 * 65536) >> 17 = 97537; T = ((97537 + 60) * 13107) >> 16.
    EXPECT_EQ(g.nodes[1].trCap, -(19519 << 16));
    DLX_GraphFree(nullptr, &g);
    DLX_BufferFree(nullptr, &tri);
}

TEST(GraphBuilder, EmptyYuyvTrimapAndZeroVariance) {
    TestPool pool(8 << 20);
    Img img(DLX_FMT_YUYV, 31, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 31; ++x) img.Set(x, y, static_cast<uint8_t>(x * 8), 128, 128);
    DlxBuffer *tri = DLX_BufferCreate(pool.get(), 31, 20, 8, 1);
    DlxBuffer *out = DLX_BufferCreate(pool.get(), 31, 20, 8, 1);
    const int32_t band[4] = {0, 0, 31, 20};
    EXPECT_EQ(DLX_GraphCut(pool.get(), &img.image, tri, band, out), 0);
    for (int x = 0; x < 20; ++x) tri->rows[5][x] = 255;  // flat luma rows: variance of U, V is 0
    EXPECT_EQ(DLX_GraphCut(pool.get(), &img.image, tri, band, out), 0);
    DLX_BufferFree(pool.get(), &tri);
    DLX_BufferFree(pool.get(), &out);
    EXPECT_TRUE(pool.Whole());
}

TEST(GraphBuilder, CutOfASkinDiscOnBlue) {
    for (int32_t format : {DLX_FMT_BGR24, DLX_FMT_YUYV}) {
        const int W = 64, H = 60, cx = 32, cy = 30;
        Img img(format, W, H);
        DlxBuffer *tri = DLX_BufferCreate(nullptr, W, H, 8, 1);
        std::vector<uint8_t> disc(W * H, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const bool in = d2 <= 20 * 20;
                disc[y * W + x] = in ? 255 : 0;
                if (format == DLX_FMT_BGR24)
                    img.Set(x, y, in ? 146 : 200, in ? 176 : 60, in ? 226 : 40);
                else
                    img.Set(x, y, in ? 190 : 70, in ? 110 : 200, in ? 160 : 100);
                if (d2 <= 10 * 10) tri->rows[y][x] = 255;
            }
        // YUYV chroma is per pair: keep the disc's pairs whole.
        const int32_t band[4] = {0, 0, W, H};
        ASSERT_EQ(DLX_GraphCut(nullptr, &img.image, tri, band, tri), 0);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (format == DLX_FMT_YUYV) {
                    // A pair that straddles the disc edge carries the colour of its second pixel.
                    const bool second = disc[y * W + (x | 1)] != 0;
                    if ((disc[y * W + (x & ~1)] != 0) != second) continue;
                }
                wrong += tri->rows[y][x] != disc[y * W + x];
            }
        EXPECT_EQ(wrong, 0) << "format " << format;
        DLX_BufferFree(nullptr, &tri);
    }
}

}  // namespace
