// The inner mouth: regions of similar green-to-red ratio grown inward from
// the skin on the border of the mouth half of the face box, the samples they
// enclose, and the enclosed region nearest the mouth points.
#include <initializer_list>
#include <limits>

#include "memory/mem.h"
#include "skin_engine/retouch/teeth_white/ttw.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

// Builds a mask of the inside of the mouth by flooding the skin around it and taking what the
// flood leaves enclosed. TTW_InnerMouthMask drives the steps: it puts the mouth half of the skin
// box into the rect of a working plane, TTW_GrowFromBorder fills that plane with similarities,
// TTW_EnclosedSamples rewrites it as 0 or 255, and TTW_PickMouthRegion copies one region to the
// output. The steps share that plane and must run in this order, since each reads what the one
// before left there.
constexpr uint8_t kLocked = 220;
constexpr int32_t kMinSimilarity = 64;
// Separates grown samples from background. The side counts written into the background reach at
// most 4, so a counted sample still reads as background.
constexpr uint8_t kGrown = 64;

// A view of `p` whose (0, 0) is (x, y), w x h samples, rect cleared.
MrvPlane View(const MrvPlane &p, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The copy keeps the pitch and points into the same samples, so what is grown through a view
    // lands in the parent plane.
    MrvPlane v = p;
    v.data = MrvPlane_At(p, x, y);
    v.width = w;
    v.height = h;
    v.rect[0] = v.rect[1] = v.rect[2] = v.rect[3] = 0;
    return v;
}

// Grows from one seed and lets later seeds raise what it reached.
void GrowAndRelease(const MrvPlane &ratio, LmvPoint seed, MrvPlane *grow, LmvPoint *stack, int32_t entries) {
    // A result above 1 means that at least one neighbour was queued. Bit 0 has to go before the
    // next seed, because TTW_GrowSimilar skips samples that carry it.
    if (TTW_GrowSimilar(&ratio, seed, grow, stack, entries) > 1) MrvPlane_ClearMark(grow);
}

// Adds 1 to the background run next to a grown sample, up to `half` long.
void CountSide(uint8_t *first, ptrdiff_t step, int32_t room, int32_t half) {
    for (int32_t i = 0; i < half && i < room && first[i * step] <= kGrown; ++i) ++first[i * step];
}

void CountSides(uint8_t *line, ptrdiff_t step, int32_t n, int32_t half) {
    bool grown = line[0] > kGrown;
    for (int32_t x = 1; x < n; ++x) {
        const bool now = line[x * step] > kGrown;
        if (grown && !now) CountSide(line + x * step, step, n - x, half);
        // Going backwards, the run starts at x - 1 and has x samples left before the start of the
        // line.
        if (!grown && now) CountSide(line + (x - 1) * step, -step, x, half);
        grown = now;
    }
}

}  // namespace

// Moves one edge of the box to the middle and keeps the other three. In the default case {10, 20,
// 50, 80} becomes {10, 50, 50, 80}, the lower half; codes 4, 8 and 9 keep the upper half, 2, 6 and
// 7 the right one, 3, 10 and 11 the left one.
void TTW_MouthHalf(int32_t orientation, const int32_t in[4], int32_t out[4]) {
    // Working on a copy lets `in` and `out` be the same array.
    int32_t r[4] = {in[0], in[1], in[2], in[3]};
    switch (orientation) {
        case 2: case 6: case 7: r[0] = (in[0] + in[2]) / 2; break;
        case 3: case 10: case 11: r[2] = (in[0] + in[2]) / 2; break;
        case 4: case 8: case 9: r[3] = (in[1] + in[3]) / 2; break;
        default: r[1] = (in[1] + in[3]) / 2; break;
    }
    for (int32_t i = 0; i < 4; ++i) out[i] = r[i];
}

// Depth-first fill on an explicit stack. Bit 0 of a grow sample marks it as taken in this run; the
// other bits hold its best similarity so far. Returns the number of pushes, seed included, and
// leaves the bounds of the accepted samples in growView->rect. `entries` must be at least 1, since
// the seed is pushed unchecked.
int32_t TTW_GrowSimilar(const MrvPlane *ratioView, LmvPoint seed, MrvPlane *growView, LmvPoint *stack,
                        int32_t entries) {
    const int32_t w = growView->width, h = growView->height;
    // Samples are compared with the seed's ratio, not with their neighbour's, so a slow drift
    // cannot carry the fill step by step to very different values.
    const int32_t ref = *MrvPlane_At(*ratioView, seed.x, seed.y);
    int32_t top = 0, count = 1;
    int32_t minX = w, minY = h, maxX = -1, maxY = -1;
    stack[top++] = seed;
    while (top > 0) {
        const LmvPoint c = stack[--top];
        uint8_t *t = MrvPlane_At(*growView, c.x, c.y);
        const uint8_t before = *t;
        // Several neighbours can queue a sample before it is taken; the later copies end here.
        if ((before & 1) != 0) continue;
        *t = static_cast<uint8_t>(before | 1);
        // Already similar to another seed: marked, not grown through.
        if (before >= kLocked) continue;
        const int32_t sim = 255 - TTW_SimilarityCost(ref, *MrvPlane_At(*ratioView, c.x, c.y));
        // With a cost of 100 the similarity is 155: a sample holding 180 from an earlier seed
        // keeps it and stops the fill there, one holding 120 is raised to 155.
        if (sim < kMinSimilarity || sim < before) continue;
        *t = static_cast<uint8_t>(sim | 1);
        if (c.x < minX) minX = c.x;
        if (c.y < minY) minY = c.y;
        if (c.x > maxX) maxX = c.x;
        if (c.y > maxY) maxY = c.y;
        // Up to four pushes follow, so with four or fewer entries free the sample is kept but not
        // grown from.
        if (top >= entries - 4) continue;
        const LmvPoint next[4] = {{c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}};
        for (const LmvPoint &n : next) {
            if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || (*MrvPlane_At(*growView, n.x, n.y) & 1) != 0) continue;
            stack[top++] = n;
            ++count;
        }
    }
    // The maximum is inclusive, as the mark release expects it.
    if (maxX < 0) minX = minY = maxX = maxY = 0;
    growView->rect[0] = minX;
    growView->rect[1] = minY;
    growView->rect[2] = maxX;
    growView->rect[3] = maxY;
    return count;
}

int32_t TTW_GrowFromBorder(MemPool *mem, const MrvPlane *ratio, const MrvPlane *skin, MrvPlane *grow) {
    const int32_t bl = grow->rect[0], bt = grow->rect[1];
    const int32_t bw = grow->rect[2] - bl, bh = grow->rect[3] - bt;
    // Sized by the whole skin box, not just the half being grown, and multiplied in 64 bits so
    // that the emptiness test below sees the true product.
    const int64_t entries64 = static_cast<int64_t>(skin->rect[2] - skin->rect[0]) * (skin->rect[3] - skin->rect[1]);
    MrvPlane_Fill(grow, 0);
    if (bw < 1 || bh < 1 || entries64 < 1) return 0;
    LmvPoint *stack = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(entries64));
    if (stack == nullptr) return LMV_ERR_NO_MEMORY;
    const int32_t entries = static_cast<int32_t>(entries64);
    const MrvPlane ratioView = View(*ratio, bl, bt, bw, bh);
    MrvPlane growView = View(*grow, bl, bt, bw, bh);
    // Top and bottom box rows: every column between the first and the last skin.
    for (const int32_t y : {0, bh - 1}) {
        const uint8_t *s = MrvPlane_At(*skin, bl, bt + y);
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < bw; ++x)
            if (s[x] >= 1) {
                if (first < 0) first = x;
                last = x;
            }
        // `first` stays -1 in a row without skin, and then no seed is placed. Gaps between the two
        // ends are seeded as well.
        for (int32_t x = first; first >= 0 && x <= last; ++x) GrowAndRelease(ratioView, {x, y}, &growView, stack, entries);
    }
    // Inner rows: the outermost sure skin at each side.
    for (int32_t y = 1; y < bh - 1; ++y) {
        const uint8_t *s = MrvPlane_At(*skin, bl, bt + y);
        // Only the first hit from the left becomes a seed, and the next loop does the same from
        // the right. This scan leaves out column 0, the other one the last column.
        for (int32_t x = 1; x < bw; ++x)
            if (s[x] >= kLocked) {
                GrowAndRelease(ratioView, {x, y}, &growView, stack, entries);
                break;
            }
        for (int32_t x = bw - 2; x >= 0; --x)
            if (s[x] >= kLocked) {
                GrowAndRelease(ratioView, {x, y}, &growView, stack, entries);
                break;
            }
    }
    Mem_Free(mem, stack);
    return 0;
}

// Works in place. After the threshold, a background sample counts in how many of the four
// directions a grown sample lies within `half`. In a 60 x 40 plane `half` is 20, so a sample with
// grown ones 5 to the left, 8 to the right, 12 above and 30 below counts 3 and becomes 255.
int32_t TTW_EnclosedSamples(MrvPlane *grow) {
    const int32_t w = grow->width, h = grow->height, half = (w < h ? w : h) / 2;
    MrvPlane_Threshold(grow->data, grow->pitch, grow->data, grow->pitch, w, h, kGrown, 0);
    for (int32_t y = 0; y < h; ++y) CountSides(MrvPlane_At(*grow, 0, y), 1, w, half);
    for (int32_t x = 0; x < w; ++x) CountSides(MrvPlane_At(*grow, x, 0), grow->pitch, h, half);
    // Background with grown samples on three sides or more is enclosed.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = MrvPlane_At(*grow, 0, y);
        for (int32_t x = 0; x < w; ++x) row[x] = (row[x] == 255 || row[x] < 3) ? 0 : 255;
    }
    return 0;
}

// Numbers the 4-connected regions and writes 255 to `out` for one of them: the one whose centroid
// is nearest the mean of the points or, without points, the largest. Ties keep the region met
// first in row order. Other samples of `out` are not touched, so the caller clears it beforehand.
int32_t TTW_PickMouthRegion(MemPool *mem, const MrvPlane *enclosed, const LmvPoint *pts, int32_t ppf,
                            MrvPlane *out) {
    const int32_t w = enclosed->width, h = enclosed->height;
    const int64_t area = static_cast<int64_t>(w) * h;
    if (area < 1) return 0;
    // Regions up to this size are labelled but cannot be chosen; for 160 x 120 samples it is 150.
    const int64_t minimum = area / 128;
    const bool withPoints = pts != nullptr && ppf >= 1;
    int64_t cx = w / 2, cy = h / 2;
    if (withPoints) {
        int64_t sx = 0, sy = 0;
        for (int32_t i = 0; i < ppf; ++i) sx += pts[i].x, sy += pts[i].y;
        cx = sx / ppf;
        cy = sy / ppf;
    }
    LmvPoint *stack = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(area));
    int32_t *labels = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(area));
    if (stack == nullptr || labels == nullptr) {
        Mem_Free(mem, labels);
        Mem_Free(mem, stack);
        return LMV_ERR_NO_MEMORY;
    }
    Mem_Set(labels, 0, static_cast<uint32_t>(area * 4));
    auto label = [&](int32_t x, int32_t y) -> int32_t & { return labels[static_cast<ptrdiff_t>(y) * w + x]; };
    int32_t next = 1, chosen = 0;
    int64_t bestDist = std::numeric_limits<int64_t>::max(), bestSize = 0;
    for (int32_t y0 = 0; y0 < h; ++y0)
        for (int32_t x0 = 0; x0 < w; ++x0) {
            if (*MrvPlane_At(*enclosed, x0, y0) == 0 || label(x0, y0) != 0) continue;
            const int32_t L = next++;
            int64_t top = 0, size = 1, sumX = x0, sumY = y0;
            stack[top++] = LmvPoint{x0, y0};
            while (top > 0) {
                const LmvPoint c = stack[--top];
                if (*MrvPlane_At(*enclosed, c.x, c.y) == 0 || label(c.x, c.y) != 0) continue;
                label(c.x, c.y) = L;
                // With four or fewer entries free the sample gets its label but queues no
                // neighbours; the outer scan can then start a new region from them.
                if (top >= area - 4) continue;
                const LmvPoint nb[4] = {{c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}};
                for (const LmvPoint &n : nb) {
                    if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
                    if (*MrvPlane_At(*enclosed, n.x, n.y) == 0 || label(n.x, n.y) != 0) continue;
                    // A sample queued twice counts twice.
                    stack[top++] = n;
                    ++size;
                    sumX += n.x;
                    sumY += n.y;
                }
            }
            if (size <= minimum) continue;
            if (withPoints) {
                // The coordinate sums grow with every push, just as `size` does, so the quotient
                // remains an average even when samples repeat.
                const int64_t dx = sumX / size - cx, dy = sumY / size - cy;
                const int64_t dist = dx * dx + dy * dy + 1;
                if (dist < bestDist) bestDist = dist, chosen = L;
            } else if (size > bestSize) {
                bestSize = size;
                chosen = L;
            }
        }
    if (chosen != 0)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (label(x, y) == chosen) *MrvPlane_At(*out, x, y) = 255;
    Mem_Free(mem, labels);
    Mem_Free(mem, stack);
    return 0;
}

// The working plane takes the size of `out`, so coordinates carry over one to one. If growing
// fails, `out` is not written.
int32_t TTW_InnerMouthMask(MemPool *mem, const MrvPlane *ratio, const MrvPlane *skin, int32_t orientation,
                           const LmvPoint *pts, int32_t ppf, MrvPlane *out) {
    MrvPlane grow{};
    if (MrvPlane_Create(mem, &grow, out->width, out->height) != 0) return LMV_ERR_NO_MEMORY;
    MrvPlane_Fill(&grow, 0);
    TTW_MouthHalf(orientation, skin->rect, grow.rect);
    int32_t r = TTW_GrowFromBorder(mem, ratio, skin, &grow);
    if (r == 0) r = TTW_EnclosedSamples(&grow);
    if (r == 0) {
        MrvPlane_Fill(out, 0);
        r = TTW_PickMouthRegion(mem, &grow, pts, ppf, out);
    }
    if (r == 0) MrvPlane_BoundNonZero(out);
    // Reached on success and on failure alike, so the working plane is released on both paths.
    MrvPlane_Free(mem, &grow);
    return r;
}
