// Skin softening: level table, luma weights, the scratch estimate, the depth
// and the cutting of regions into tasks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

TEST(SoftenLevels, TableValues) {
    TssLevelTable t{};
    TSS_SetLevelGains(&t, 4, 50, 0x103);
    const TssLevelGroup &l = t.group[0], &c = t.group[1];
    EXPECT_EQ(l.amount[0], 128);
    EXPECT_EQ(l.amount[1], 179);
    EXPECT_EQ(l.amount[2], 256);
    EXPECT_EQ(l.amount[3], 256);
    EXPECT_EQ(l.bandGain[0], 271);
    EXPECT_EQ(l.maskGain[0], 256);
    EXPECT_EQ(l.flags, 0x10101014u);
    EXPECT_EQ(c.amount[0], 179);
    EXPECT_EQ(c.amount[1], 204);
    EXPECT_EQ(c.amount[2], 256);
    EXPECT_EQ(c.bandGain[0], 256);
    TSS_SetLevelGains(&t, 4, 25, 0x103);
    EXPECT_EQ(t.group[0].bandGain[4], 263);
    EXPECT_EQ(t.group[0].amount[2], 128);
    TSS_SetLevelGains(&t, 4, 75, 0x103);
    EXPECT_EQ(t.group[0].maskGain[5], 576);
    TSS_SetLevelGains(&t, 4, 100, 0x103);
    EXPECT_EQ(t.group[1].maskGain[0], 1024);
    EXPECT_EQ(t.group[0].bandGain[0], 286);
    // Depth 2: the coarsest level takes the coarse levels' byte.
    TSS_SetLevelGains(&t, 2, 50, 0);
    EXPECT_EQ(TSS_FlagByte(t.group[0].flags, 0), 0x00);
    EXPECT_EQ(TSS_FlagByte(t.group[0].flags, 1), 0x14);
    TSS_SetLevelGains(&t, 2, 50, 0x103);
    EXPECT_EQ(TSS_FlagByte(t.group[1].flags, 0), 0x10);
    EXPECT_EQ(TSS_FlagByte(t.group[1].flags, 1), 0x10);
    EXPECT_EQ(TSS_FlagByte(t.group[0].flags, 0), 0x14);
    // Out-of-range levels act as 100 and 0.
    TssLevelTable a{}, b{};
    TSS_SetLevelGains(&a, 5, 1000, 0x103);
    TSS_SetLevelGains(&b, 5, 100, 0x103);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    TSS_SetLevelGains(&a, 5, -5, 0x103);
    TSS_SetLevelGains(&b, 5, 0, 0x103);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(TssLumaWeight[63], 4);
    EXPECT_EQ(TssLumaWeight[64], 5);
    EXPECT_EQ(TssLumaWeight[95], 16);
    EXPECT_EQ(TssLumaWeight[96], 17);
    EXPECT_EQ(TssLumaWeight[143], 64);
}

TEST(SoftenLevels, EstimateAndDepth) {
    EXPECT_EQ(TSS_StripScratchBytes(64, 16, 2, 0, 8, 8, 0x1400, 0, MRV_FMT_NV12), 22304);
    EXPECT_EQ(TSS_RegionDepth(8, 64, 64, 100, 100), 2);
    EXPECT_EQ(TSS_RegionDepth(8, 65, 64, 100, 100), 3);
    EXPECT_EQ(TSS_RegionDepth(8, 64, 64, 10, 10), 2);  // capped by the mask
    EXPECT_EQ(TSS_RegionDepth(64, 1000, 1000, 1000, 1000), 6);
}

// A region plane with an owned buffer; rect = the box of what is painted.
struct Region {
    std::vector<uint8_t> store;
    MrvPlane p{};
    Region(int w, int h) {
        p.width = w;
        p.height = h;
        p.pitch = (w + 3) & ~3;
        store.assign((size_t)p.pitch * h, 0);
        p.data = store.data();
        p.rect[0] = 0;
        p.rect[1] = 0;
        p.rect[2] = w;
        p.rect[3] = h;
    }
    void Set(int x0, int y0, int x1, int y1, uint8_t v = 254) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) store[(size_t)y * p.pitch + x] = v;
    }
};

TssRunParams MakeRun(int depth, int colourDepth, int mode, int level = 50) {
    TssRunParams run{};
    TSS_SetLevelGains(&run.table, depth, level, mode);
    run.depth = depth;
    run.colourDepth = colourDepth;
    if ((mode & 0xF00) == 0) run.table.group[1].flags = 0;
    return run;
}

std::vector<TssRect> Cut(const Region &r, int s, const TssRunParams &run, uint32_t format) {
    const int n = TSS_CutTasks(&r.p, s, &run, format, nullptr, 0);
    std::vector<TssRect> out(n);
    EXPECT_EQ(TSS_CutTasks(&r.p, s, &run, format, out.data(), n), n);
    return out;
}

bool Fits(const TssRect &t, int s, const TssRunParams &run, uint32_t format) {
    return TSS_StripScratchBytes((t.right - t.left) * s, (t.bottom - t.top) * s, run.depth, run.colourDepth, s, s,
                                 run.table.group[0].flags, run.table.group[1].flags, format) +
               TSS_SLICE_MARGIN <=
           TSS_SLICE_BYTES;
}

TEST(SoftenCut, SmallRegionIsOneTaskAndChunksShareBySamples) {
    Region small(40, 40);
    small.Set(5, 5, 20, 20);
    small.p.rect[0] = small.p.rect[1] = 5;
    small.p.rect[2] = small.p.rect[3] = 20;
    const TssRunParams run = MakeRun(2, 1, 0x103);
    auto tasks = Cut(small, 4, run, MRV_FMT_NV12);  // 60 x 60 image pixels
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].top, 5);
    EXPECT_EQ(tasks[0].bottom, 20);
    // 120 x 120 mask samples at s 4: one strip, 230400 pixels: four chunks,
    // each with about a quarter of the samples; the last takes the rest.
    Region big(130, 130);
    big.Set(0, 0, 120, 30);   // dense top
    big.Set(0, 30, 10, 120);  // thin rest
    big.p.rect[2] = big.p.rect[3] = 120;
    const TssRunParams run2 = MakeRun(4, 3, 0x103);
    tasks = Cut(big, 4, run2, MRV_FMT_NV12);
    ASSERT_EQ(tasks.size(), 4u);
    const int64_t P = 120 * 30 + 10 * 90, quota = (P + 3) / 4;
    int64_t before = 0;
    for (size_t k = 0; k < tasks.size(); k++) {
        EXPECT_EQ(tasks[k].top, k == 0 ? 0 : tasks[k - 1].bottom);
        int64_t n = 0;
        for (int y = tasks[k].top; y < tasks[k].bottom; y++)
            for (int x = 0; x < 120; x++) n += big.store[(size_t)y * big.p.pitch + x] != 0;
        if (k < 3) {
            EXPECT_GE(n, quota);
        }
        before += n;
        EXPECT_TRUE(Fits(tasks[k], 4, run2, MRV_FMT_NV12));
    }
    EXPECT_EQ(tasks.back().bottom, 120);
    EXPECT_EQ(before, P);
}

// 4000 x 3000, s 16: mask rows 0-119 hold skin at the sides only, the rest
// is full. The first row chunk (136 rows, about 21 MB) would not fit: its
// rows become strips in its place.
TEST(SoftenCut, OversizedChunkIsReplacedByItsStrips) {
    Region r(251, 188);
    r.Set(0, 0, 2, 120);
    r.Set(248, 0, 251, 120);
    r.Set(0, 120, 251, 188);
    const int depth = TSS_RegionDepth(16, 251, 188, 250, 187);
    ASSERT_EQ(depth, 5);
    const TssRunParams run = MakeRun(depth, depth - 1, 0x103);
    int64_t P = 0;
    for (uint8_t v : r.store) P += v != 0;
    TssRect chunk{0, 0, 0, 0};
    TSS_NextRowChunk(&r.p, P, &chunk, 4);
    EXPECT_EQ(chunk.bottom, 136);
    const int64_t bytes = TSS_StripScratchBytes(251 * 16, 136 * 16, depth, depth - 1, 16, 16,
                                                run.table.group[0].flags, run.table.group[1].flags, MRV_FMT_NV12);
    EXPECT_GT(bytes, 20000000);
    EXPECT_LT(bytes, 22000000);
    auto tasks = Cut(r, 16, run, MRV_FMT_NV12);
    ASSERT_GT(tasks.size(), 4u);
    int row = 0;
    for (const TssRect &t : tasks) {
        EXPECT_TRUE(Fits(t, 16, run, MRV_FMT_NV12)) << t.top << ".." << t.bottom;
        EXPECT_EQ(t.top, row);
        row = t.bottom;
    }
    EXPECT_EQ(row, 188);
    EXPECT_LT(tasks[0].bottom, 136);
}

// 8000 x 6000 I444 with colour at s 32: a single row is over the estimate,
// so each row is cut into equal column tiles covering its span.
TEST(SoftenCut, OneRowStripsBecomeColumnTiles) {
    Region r(251, 188);
    r.Set(0, 0, 251, 188);
    const int depth = TSS_RegionDepth(32, 251, 188, 250, 187);
    ASSERT_EQ(depth, 6);
    const TssRunParams run = MakeRun(depth, depth, 0x103);
    auto tasks = Cut(r, 32, run, MRV_FMT_I444);
    ASSERT_GE(tasks.size(), 2u * 188);
    int row = -1, col = 0;
    for (const TssRect &t : tasks) {
        EXPECT_TRUE(Fits(t, 32, run, MRV_FMT_I444));
        EXPECT_EQ(t.bottom - t.top, 1);
        if (t.top != row) {
            if (row >= 0) {
                EXPECT_EQ(col, 251);
            }
            row = t.top;
            col = 0;
        }
        EXPECT_EQ(t.left, col);
        col = t.right;
    }
    EXPECT_EQ(col, 251);
    EXPECT_EQ(row, 187);
}

}  // namespace
