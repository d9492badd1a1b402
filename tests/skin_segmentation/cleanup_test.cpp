// Component labelling against a flood fill, and the mask cleanup rules.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_segmentation/dlx_internal.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

// Views an 8-bit row pointer as 32-bit values, so x counts pixels and not bytes. It only fits
// single-channel buffers made with a depth of 32, and nothing checks x or y. The returned
// reference serves both for writing test pixels and for reading results.
int32_t &At32(DlxBuffer *b, int x, int y) { return reinterpret_cast<int32_t *>(b->rows[y])[x]; }

struct Ref {
    int minX, minY, maxX, maxY, count;
    int64_t sx, sy;
};

// Flood fill over rows and columns from 1 on, 8-connected, in scan order.
std::vector<Ref> FloodLabel(const std::vector<int> &m, int W, int H, int bg, std::vector<int> &labels) {
    // 0 means not yet visited or background, so real ids start at 1.
    labels.assign(W * H, 0);
    std::vector<Ref> out;
    // Row 0 and column 0 are never visited, even where they hold foreground. The comparison below
    // then expects the background value there.
    for (int y = 1; y < H; ++y)
        for (int x = 1; x < W; ++x) {
            if (m[y * W + x] == bg || labels[y * W + x]) continue;
            // Ids follow the scan order of each component's first pixel. That order lets the test
            // compare list[i] with ref[i] directly, without matching components first.
            const int id = static_cast<int>(out.size()) + 1;
            Ref r{x, y, x, y, 0, 0, 0};
            std::vector<std::pair<int, int>> stack{{x, y}};
            // A pixel is labelled when it is pushed, not when it is popped. Otherwise several
            // neighbours could push it again, and count and the coordinate sums would come out too
            // high.
            labels[y * W + x] = id;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                r.minX = std::min(r.minX, px), r.maxX = std::max(r.maxX, px);
                r.minY = std::min(r.minY, py), r.maxY = std::max(r.maxY, py);
                ++r.count, r.sx += px, r.sy += py;
                // The centre offset (0, 0) needs no special case, since the popped pixel already
                // has a label and is skipped.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = px + dx, qy = py + dy;
                        if (qx < 1 || qy < 1 || qx >= W || qy >= H) continue;
                        if (m[qy * W + qx] == bg || labels[qy * W + qx]) continue;
                        labels[qy * W + qx] = id;
                        stack.push_back({qx, qy});
                    }
            }
            out.push_back(r);
        }
    return out;
}

TEST(Labelling, MatchesFloodFillOnRandomMasks) {
    TestPool pool(4 << 20);
    std::mt19937 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        const int W = 5 + static_cast<int>(rng() % 60), H = 5 + static_cast<int>(rng() % 60);
        const int density = 20 + static_cast<int>(rng() % 60);
        // Odd trials use 255 as background and 0 as foreground, so a labeller that takes 0 for
        // background in every case fails here.
        const int bg = trial % 2 ? 255 : 0;
        std::vector<int> m(W * H);
        for (int &v : m) v = static_cast<int>(rng() % 100) < density ? 255 - bg : bg;
        DlxBuffer *src = DLX_BufferCreate(pool.get(), W, H, 32, 1);
        DlxBuffer *lab = DLX_BufferCreate(pool.get(), W, H, 32, 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) At32(src, x, y) = m[y * W + x];
        DlxComponent *list = nullptr;
        const int n = DLX_LabelComponents(pool.get(), src, bg, lab, &list);
        std::vector<int> refLabels;
        const auto ref = FloodLabel(m, W, H, bg, refLabels);
        // This has to stop the test on a mismatch, because the loop below indexes both list and
        // ref up to n.
        ASSERT_EQ(n, static_cast<int>(ref.size())) << trial;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(list[i].label, i + 1);
            EXPECT_EQ(list[i].minX, ref[i].minX);
            EXPECT_EQ(list[i].maxX, ref[i].maxX);
            EXPECT_EQ(list[i].minY, ref[i].minY);
            EXPECT_EQ(list[i].maxY, ref[i].maxY);
            EXPECT_EQ(list[i].count, ref[i].count);
            // The means are integer divisions that drop the fraction: a sum of 7 over 2 pixels
            // gives 3.
            EXPECT_EQ(list[i].meanX, ref[i].sx / ref[i].count);
            EXPECT_EQ(list[i].meanY, ref[i].sy / ref[i].count);
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Background pixels of the label buffer carry bg itself, so with bg = 255 they
                // read 255 and not 0.
                const int want = refLabels[y * W + x] ? refLabels[y * W + x] : bg;
                ASSERT_EQ(At32(lab, x, y), want) << trial << " " << x << "," << y;
                ASSERT_EQ(At32(src, x, y), m[y * W + x]);  // source unchanged
            }
        Mem_Free(pool.get(), list);
        DLX_BufferFree(pool.get(), &src);
        DLX_BufferFree(pool.get(), &lab);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(Labelling, LabelLimit) {
    // The two counts sit on either side of the limit for a 100 x 100 buffer: 1022 separate dots
    // are labelled, while one more makes the call return 0 instead of a shortened list.
    for (int dots : {1022, 1023}) {
        DlxBuffer *src = DLX_BufferCreate(nullptr, 100, 100, 32, 1);
        DlxBuffer *lab = DLX_BufferCreate(nullptr, 100, 100, 32, 1);
        int placed = 0;
        // Dots stand on even rows and columns, so an empty pixel separates them even diagonally
        // and each is its own component. One row holds 49 dots, so 1022 dots fill 20 rows and 42
        // places of the next. Only the dots are written: the rest of the new buffer has to be 0
        // already.
        for (int y = 2; y < 100 && placed < dots; y += 2)
            for (int x = 2; x < 100 && placed < dots; x += 2, ++placed) At32(src, x, y) = 255;
        DlxComponent *list = nullptr;
        const int n = DLX_LabelComponents(nullptr, src, 0, lab, &list);
        EXPECT_EQ(n, dots == 1022 ? 1022 : 0) << dots;
        Mem_Free(nullptr, list);
        DLX_BufferFree(nullptr, &src);
        DLX_BufferFree(nullptr, &lab);
    }
    // 400 x 400 allows 5000 labels.
    DlxBuffer *src = DLX_BufferCreate(nullptr, 400, 400, 32, 1);
    DlxBuffer *lab = DLX_BufferCreate(nullptr, 400, 400, 32, 1);
    int placed = 0;
    // A row holds 199 dots here, so 4998 dots take 25 full rows and 23 places of the next.
    for (int y = 2; y < 400 && placed < 4998; y += 2)
        for (int x = 2; x < 400 && placed < 4998; x += 2, ++placed) At32(src, x, y) = 255;
    DlxComponent *list = nullptr;
    EXPECT_EQ(DLX_LabelComponents(nullptr, src, 0, lab, &list), 4998);
    Mem_Free(nullptr, list);
    DLX_BufferFree(nullptr, &src);
    DLX_BufferFree(nullptr, &lab);
}

DlxBuffer *Mask(int W, int H) { return DLX_BufferCreate(nullptr, W, H, 8, 1); }

// x1 and y1 are exclusive: 30, 20, 70, 80 paints 40 x 60 pixels. Nothing is clipped, so the
// rectangle must lie inside the mask.
void Rect(DlxBuffer *m, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m->rows[y][x] = v;
}

// Only pixels of exactly 255 count, over the same half-open range as Rect. Any grey value left in
// a mask is treated like 0.
int Count(const DlxBuffer *m, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += m->rows[y][x] == 255;
    return n;
}

TEST(Cleanup, NeckBlobKeptFromTwentyPixels) {
    for (int mode : {1, 2}) {
        for (int blob : {19, 20}) {
            DlxBuffer *m = Mask(100, 120);
            Rect(m, 30, 20, 70, 80, 255);  // main component on the face rectangle
            // Blob below the main one: 4 rows of 5, minus one pixel for 19.
            Rect(m, 45, 84, 50, 88, 255);
            // Takes the blob's bottom right corner, which leaves the other 19 pixels connected.
            if (blob == 19) m->rows[87][49] = 0;
            const LmvRect face{30, 20, 70, 80};
            ASSERT_EQ(DLX_CleanMask(nullptr, m, &face, mode, 0, nullptr, 0), 0);
            // The window has a margin around the blob but starts below the main component, so it
            // counts the blob alone.
            EXPECT_EQ(Count(m, 40, 82, 60, 90), blob == 20 ? 20 : 0) << mode << " " << blob;
            // The window leaves out a rim of one pixel, so the main component's interior must
            // survive whole while its outermost pixels are not pinned down.
            EXPECT_EQ(Count(m, 31, 21, 69, 79), 38 * 58);
            DLX_BufferFree(nullptr, &m);
        }
    }
}

TEST(Cleanup, ThinLinesAllSkinAndNoMainComponent) {
    DlxBuffer *m = Mask(60, 60);
    Rect(m, 10, 5, 11, 55, 255);  // one pixel wide vertical line
    const LmvRect face{20, 20, 40, 40};
    ASSERT_EQ(DLX_CleanMask(nullptr, m, &face, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(Count(m, 0, 0, 60, 60), 0);
    DLX_BufferFree(nullptr, &m);
    // A mask of skin only stays as it is.
    m = Mask(40, 40);
    // All 1600 pixels are skin, so the mask has no background pixel at all.
    Rect(m, 0, 0, 40, 40, 255);
    const LmvRect f2{10, 10, 30, 30};
    ASSERT_EQ(DLX_CleanMask(nullptr, m, &f2, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(Count(m, 0, 0, 40, 40), 1600);
    DLX_BufferFree(nullptr, &m);
    // No component overlaps the rectangle: there is no main one and all goes.
    m = Mask(60, 60);
    // The square has 100 pixels, five times the 20 that are enough for the neck blob above, so its
    // size is not what removes it.
    Rect(m, 2, 2, 12, 12, 255);
    const LmvRect far{40, 40, 55, 55};
    ASSERT_EQ(DLX_CleanMask(nullptr, m, &far, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(Count(m, 0, 0, 60, 60), 0);
    DLX_BufferFree(nullptr, &m);
}

TEST(Cleanup, HoleFillingKeepsAwayFromTheBorder) {
    for (int holeLeft : {1, 2, 20}) {
        // The hole filler is tested on a 32-bit buffer, unlike the 8-bit masks given to the other
        // cleanup calls.
        DlxBuffer *m = DLX_BufferCreate(nullptr, 50, 50, 32, 1);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) At32(m, x, y) = 255;
        // The hole is 5 x 5. With holeLeft = 1 it covers columns 1 to 5 and must stay open; moved
        // by one column to 2 to 6 it must be filled.
        for (int y = 20; y < 25; ++y)
            for (int x = holeLeft; x < holeLeft + 5; ++x) At32(m, x, y) = 0;
        ASSERT_EQ(DLX_FillHoles(nullptr, m, 0), 0);
        EXPECT_EQ(At32(m, holeLeft + 2, 22), holeLeft == 1 ? 0 : 255) << holeLeft;
        DLX_BufferFree(nullptr, &m);
    }
}

TEST(Cleanup, CloseFillsAOnePixelGap) {
    DlxBuffer *m = Mask(20, 20);
    Rect(m, 5, 5, 15, 15, 255);
    m->rows[10][10] = 0;
    ASSERT_EQ(DLX_CloseMask(nullptr, m, 1), 0);
    EXPECT_EQ(m->rows[10][10], 255);
    // The square had 99 pixels after losing one. A count of exactly 100 shows that the hole was
    // closed and that the outline did not grow.
    EXPECT_EQ(Count(m, 0, 0, 20, 20), 100);
    DLX_BufferFree(nullptr, &m);
}

}  // namespace
