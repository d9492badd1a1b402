// Eye masks, second half: one eye's mask from the skin map, sharpened by a
// blue-to-red ratio against its surroundings, reduced to the blob nearest
// the box centre, faded toward its rim, blurred and cleared at the edges.
#include "memory/mem.h"
#include "skin_engine/retouch/eye_bright/teb.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

using mrv_skin::Cell;

constexpr int32_t kEdge = 4;
constexpr int32_t kWindow = 30;
// Compared with 255 minus the skin value, so TEB_LocalContrast drops samples whose skin value is
// above 75.
constexpr uint8_t kWeakEye = 180;
// Skin values up to this one enter the mask, which makes its smallest starting value 110.
constexpr int32_t kSkinLimit = 145;
constexpr uint8_t kBinaryLimit = 16;
constexpr uint8_t kFlatBlob = 220;
constexpr uint8_t kMarked = 128;

inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

int32_t BlurSize(int32_t s) { return s <= 2 ? 4 : (s == 4 ? 6 : 10); }

}  // namespace

// Red and blue come from 15-bit fixed point, with 16384 as the rounding half. For y = 128, cb =
// 128, cr = 178, red is 198 and blue 128, so the ratio is 256 * 128 / 198 = 165.
uint8_t TEB_BlueRedRatio(int32_t y, int32_t cb, int32_t cr) {
    const int32_t r = Clamp255((32768 * y + 45941 * (cr - 128) + 16384) >> 15);
    const int32_t b = Clamp255((32768 * y + 58065 * (cb - 128) + 16384) >> 15);
    // Red above blue means red is not 0, so the division is defined, and the quotient stays at 254
    // or less. The value 255 is left for blue at or above red.
    return r > b ? static_cast<uint8_t>(256 * b / r) : 255;
}

// Clears a strip of n samples on each side that the non-zero content comes close to. With n = 4, a
// left bound of 0 to 2 clears columns 0 to 3, while a bound of 3 clears nothing on that side.
void TEB_ClearEdges(MrvPlane *mask, int32_t n) {
    int32_t saved[4];
    for (int32_t i = 0; i < 4; ++i) saved[i] = mask->rect[i];
    MrvPlane_BoundNonZero(mask);
    const int32_t w = mask->width, h = mask->height;
    // A mask narrower or lower than n is cleared across its full extent instead of writing outside
    // it.
    const int32_t cols = Min(n, w), rows = Min(n, h);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = MrvPlane_At(*mask, 0, y);
        if (mask->rect[0] < n - 1) Mem_Set(row, 0, static_cast<uint32_t>(cols));
        if (mask->rect[2] > w - n - 1) Mem_Set(row + w - cols, 0, static_cast<uint32_t>(cols));
    }
    if (mask->rect[1] < n - 1)
        for (int32_t y = 0; y < rows; ++y) Mem_Set(MrvPlane_At(*mask, 0, y), 0, static_cast<uint32_t>(w));
    if (mask->rect[3] > h - n - 1)
        for (int32_t y = h - rows; y < h; ++y) Mem_Set(MrvPlane_At(*mask, 0, y), 0, static_cast<uint32_t>(w));
    // The rect served only as scratch space for the bounds, so the caller gets its own back.
    for (int32_t i = 0; i < 4; ++i) mask->rect[i] = saved[i];
}

int32_t TEB_LocalContrast(MemPool *mem, const MrvImage *reduced, const LmvRect *eye, MrvPlane *mask) {
    const int32_t w = mask->width, h = mask->height;
    // The table of sums needs one column and one row more than the mask.
    const int32_t sumPitch = static_cast<int32_t>(MrvImg_Align4(static_cast<int64_t>(w) + 1));
    MrvPlane ratio{};
    uint32_t *sums = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(sumPitch) * (static_cast<uint64_t>(h) + 1));
    if (sums == nullptr || MrvPlane_Create(mem, &ratio, w, h) != 0) {
        Mem_Free(mem, sums);
        return LMV_ERR_NO_MEMORY;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = reduced->data + static_cast<ptrdiff_t>(reduced->pitch[0]) * (eye->top + y) + 3 * eye->left;
        uint8_t *out = MrvPlane_At(ratio, 0, y);
        for (int32_t x = 0; x < w; ++x, p += 3) out[x] = TEB_BlueRedRatio(p[0], p[1], p[2]);
    }
    // The sums must be taken before the loop below, which overwrites the mask in place. Each mean
    // therefore sees the unmodified values, including those of samples later dropped as weak.
    MrvPlane_Integral32(mask->data, mask->pitch, MRV_KIND_U8, sums, nullptr, sumPitch, w, h);
    for (int32_t y = 0; y < h; ++y) {
        // The window's far end is excluded and stops one short of the edge.
        const int32_t y0 = Max(y - kWindow, 0), y1 = Min(y + kWindow, h - 1);
        uint8_t *m = MrvPlane_At(*mask, 0, y);
        const uint8_t *q = MrvPlane_At(ratio, 0, y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = Max(x - kWindow, 0), x1 = Min(x + kWindow, w - 1);
            const int64_t area = static_cast<int64_t>(x1 - x0) * (y1 - y0);
            // A mask one sample wide or high has an empty window, so its samples stay as they are
            // and the division below never sees 0.
            if (area <= 0) continue;
            if (m[x] < kWeakEye) {
                m[x] = 0;
                continue;
            }
            const int64_t mean = MrvPlane_WindowSum32(sums, sumPitch, x0, y0, x1, y1) / area;
            // The ratio is measured against the mean mask value around it, not a mean of ratios. A
            // ratio of 230 over a mean of 90 leaves 140, and one of 80 leaves 0.
            m[x] = static_cast<uint8_t>(Max(static_cast<int32_t>(q[x] - mean), 0));
        }
    }
    MrvPlane_Free(mem, &ratio);
    Mem_Free(mem, sums);
    return 0;
}

// `queueMem` must hold two int32 values for each sample of the plane, the most a fill can reach.
// The seed has to lie inside the plane.
int32_t TEB_FillBlob(MrvPlane *binary, int32_t seedX, int32_t seedY, int32_t *queueMem, int32_t *cx, int32_t *cy) {
    Cell *queue = reinterpret_cast<Cell *>(queueMem);
    const int32_t w = binary->width, h = binary->height;
    // Taken cells are marked at once, so each enters the queue only once.
    int32_t head = 0, tail = 0;
    // Sums for the centroid, which is rounded to nearest: 10 over 4 cells gives 3. The seed always
    // counts, so the divisor is at least 1.
    int64_t sx = 0, sy = 0;
    *MrvPlane_At(*binary, seedX, seedY) = kMarked;
    queue[tail++] = Cell{seedX, seedY};
    while (head < tail) {
        const Cell c = queue[head++];
        sx += c.x;
        sy += c.y;
        // Only the four direct neighbours are followed, so blobs touching at a corner stay
        // separate.
        const Cell next[4] = {{c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}};
        for (const Cell &n : next) {
            if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
            uint8_t *v = MrvPlane_At(*binary, n.x, n.y);
            if (*v != 255) continue;
            *v = kMarked;
            queue[tail++] = n;
        }
    }
    *cx = static_cast<int32_t>((sx + tail / 2) / tail);
    *cy = static_cast<int32_t>((sy + tail / 2) / tail);
    return tail;
}

// Needs a mask of at least 2 x 2 samples. Below that the centre seed (w + 1) / 2 would fall
// outside the plane, and the fade radius could become 0 and be divided by.
int32_t TEB_SelectBlobs(MemPool *mem, MrvPlane *mask) {
    const int32_t w = mask->width, h = mask->height;
    const int64_t area = static_cast<int64_t>(w) * h;
    MrvPlane binary{};
    int32_t *queue = Mem_AllocArray<int32_t>(mem, 2 * static_cast<uint64_t>(area));
    if (queue == nullptr || MrvPlane_Create(mem, &binary, w, h) != 0) {
        Mem_Free(mem, queue);
        return LMV_ERR_NO_MEMORY;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *m = MrvPlane_At(*mask, 0, y);
        uint8_t *b = MrvPlane_At(binary, 0, y);
        for (int32_t x = 0; x < w; ++x) b[x] = m[x] < kBinaryLimit ? 0 : 255;
    }
    int32_t r = MrvPlane_MaxFilter(mem, &binary, &binary, 2);
    const int32_t ccx = (w + 1) / 2, ccy = (h + 1) / 2;
    int32_t bx = 0, by = 0;
    // The seed is taken even on background, so the count is at least 1 on success. The cells
    // become 128, which keeps the centre blob out of the scan below, and its mask values then stay
    // unchanged.
    const int32_t centre = r == 0 ? TEB_FillBlob(&binary, ccx, ccy, queue, &bx, &by) : 0;
    const Cell *cells = reinterpret_cast<const Cell *>(queue);
    // The limit is 5 percent of the area, rounded: 120 cells for a mask of 60 x 40.
    if (r == 0 && centre > (5 * area + 50) / 100) {
        // A large centre blob is the eye itself: keep it flat.
        MrvPlane_Fill(mask, 0);
        for (int32_t i = 0; i < centre; ++i) *MrvPlane_At(*mask, cells[i].x, cells[i].y) = kFlatBlob;
        if (centre > (20 * area + 50) / 100) r = MrvPlane_MinFilter(mem, mask, mask, 2);
    } else if (r == 0) {
        // Otherwise every other blob fades with its distance from the centre.
        const int64_t r2 = static_cast<int64_t>((h + 1) / 3) * ((w + 1) / 3);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // Filled blobs no longer hold 255, so each is measured and written just once.
                if (*MrvPlane_At(binary, x, y) != 255) continue;
                const int32_t n = TEB_FillBlob(&binary, x, y, queue, &bx, &by);
                const int64_t d2 = static_cast<int64_t>(bx - ccx) * (bx - ccx) + static_cast<int64_t>(by - ccy) * (by - ccy);
                // For 60 x 40, r2 is 13 * 20 = 260. A blob at d2 = 130 gets 255 - 128 = 127, and
                // one beyond 260 gets 0.
                const uint8_t v = d2 > r2 ? 0 : static_cast<uint8_t>(255 - (255 * d2 + r2 / 2) / r2);
                for (int32_t i = 0; i < n; ++i) *MrvPlane_At(*mask, cells[i].x, cells[i].y) = v;
            }
        }
    }
    MrvPlane_Free(mem, &binary);
    Mem_Free(mem, queue);
    return r;
}

// Treats the mask values as weights, finds their centroid and mean squared distance from it, then
// sets samples far outside that spread to fixed lower steps.
void TEB_FadeRim(MrvPlane *mask) {
    const int32_t w = mask->width, h = mask->height;
    // 64-bit sums: a dense mask of a few thousand samples passes 2^31.
    int64_t s = 0, sx = 0, sy = 0, q = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *m = MrvPlane_At(*mask, 0, y);
        for (int32_t x = 0; x < w; ++x) {
            if (m[x] == 0) continue;
            s += m[x];
            sx += static_cast<int64_t>(m[x]) * x;
            sy += static_cast<int64_t>(m[x]) * y;
            q += static_cast<int64_t>(m[x]) * (static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y);
        }
    }
    if (s == 0) return;
    const double cx = static_cast<double>(sx) / static_cast<double>(s);
    const double cy = static_cast<double>(sy) / static_cast<double>(s);
    const int64_t icx = static_cast<int64_t>(cx + 0.5), icy = static_cast<int64_t>(cy + 0.5);
    // The spread is a variance of coordinates inside the plane: never negative
    // beyond rounding, never beyond w^2 + h^2, so the conversion is in range.
    double spread = static_cast<double>(q) / static_cast<double>(s) - (cx * cx + cy * cy) + 0.5;
    if (spread < 0) spread = 0;
    const int64_t r2 = static_cast<int64_t>(spread);
    // The radius is at least about an eighth of the shorter side, so a tiny blob is not faded
    // away: a side of 40 gives 5, hence R2 of at least 25.
    const int64_t qq = (Min(w, h) + 4) >> 3;
    const int64_t R2 = r2 > qq * qq ? r2 : qq * qq;
    if (icx < 1 || icy < 1 || R2 < 1) return;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *m = MrvPlane_At(*mask, 0, y);
        for (int32_t x = 0; x < w; ++x) {
            if (m[x] == 0) continue;
            const int64_t d2 = (x - icx) * (x - icx) + (y - icy) * (y - icy);
            // With R2 = 100, samples beyond a squared distance of 200 become 64 and those beyond
            // 150 become 128. The outer limit is tested first because it also meets the inner one.
            if (d2 > 2 * R2)
                m[x] = 64;
            else if (d2 > (3 * R2 + 1) / 2)
                m[x] = 128;
        }
    }
}

// `mask` must arrive zeroed, since samples above the skin limit are not written. Its size, placed
// at the eye rect's corner, must fit inside `skin` and `reduced`.
int32_t TEB_EyeMask(MemPool *mem, const MrvImage *reduced, const MrvPlane *skin, const LmvRect *eye, int32_t s,
                    MrvPlane *mask) {
    const int32_t w = mask->width, h = mask->height;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *k = MrvPlane_At(*skin, eye->left, eye->top + y);
        uint8_t *m = MrvPlane_At(*mask, 0, y);
        for (int32_t x = 0; x < w; ++x)
            if (k[x] <= kSkinLimit) m[x] = static_cast<uint8_t>(255 - k[x]);
    }
    // Clearing first keeps edge samples out of the window means and the blobs.
    TEB_ClearEdges(mask, kEdge);
    int32_t r = TEB_LocalContrast(mem, reduced, eye, mask);
    if (r == 0) r = TEB_SelectBlobs(mem, mask);
    if (r != 0) return r;
    TEB_FadeRim(mask);
    mask->rect[0] = mask->rect[1] = 0;
    mask->rect[2] = w;
    mask->rect[3] = h;
    r = MrvPlane_BoxSmooth(mem, mask, mask, BlurSize(s));
    if (r != 0) return r;
    // The blur can spread values back into the edge strips, so they are cleared again.
    TEB_ClearEdges(mask, kEdge);
    return 0;
}
