// Region filters of the teeth mask: inside the inner mouth, of a middle
// size, with a sharp border, inside the mouth outline, bright enough; then
// the softened edge.
#include "memory/mem.h"
#include "skin_engine/retouch/teeth_white/ttw.h"

namespace {

// Removes or weakens whole connected regions of a mask, judged by size, border contrast, position
// and brightness. A plane of labels runs beside the mask: TTW_KeepMidSizeRegions and
// TTW_KeepInsideMouth clear it and number the regions afresh, while TTW_ContrastWeights and
// TTW_LumaWeights read the numbers they find, so a labelling step has to come first. Label 0
// stands for background. TTW_FilterRegions chains the cut to the inner mouth, the size test and
// the contrast weights; TTW_LumaWeights finishes through TTW_SoftenMask.
constexpr int32_t kMaxSizeLabels = 255;
// Also the length of the `dropped` table, whose last index, 127, is the highest label a fill with
// this limit hands out.
constexpr int32_t kMaxQuadLabels = 128;
// In units of the cross product, which is distance times edge length, so the slack in samples
// shrinks as the edge gets longer.
constexpr int32_t kQuadTolerance = -5;

// Labels the 4-connected regions of non-zero mask samples one by one (a
// depth-first fill on one stack of `area` entries, pushes bounded to leave
// four free) and hands each to `region(label, pushes)`; `sample(x, y)` sees
// every sample as it takes the label. Stops, returning false, when the
// label count reaches `limit`.
template <typename Sample, typename Region>
bool ForEachRegion(const MrvPlane &mask, MrvPlane *labels, LmvPoint *stack, int64_t area, int32_t limit,
                   Sample sample, Region region) {
    const int32_t w = mask.width, h = mask.height;
    // Labels are stored in 8 bits with 0 meaning unlabelled, so numbering starts at 1 and `limit`
    // must not exceed 256.
    int32_t label = 1;
    for (int32_t y0 = 0; y0 < h; ++y0)
        for (int32_t x0 = 0; x0 < w; ++x0) {
            if (*MrvPlane_At(mask, x0, y0) == 0 || *MrvPlane_At(*labels, x0, y0) != 0) continue;
            int64_t top = 0, pushes = 1;
            stack[top++] = LmvPoint{x0, y0};
            while (top > 0) {
                const LmvPoint c = stack[--top];
                if (*MrvPlane_At(mask, c.x, c.y) == 0 || *MrvPlane_At(*labels, c.x, c.y) != 0) continue;
                *MrvPlane_At(*labels, c.x, c.y) = static_cast<uint8_t>(label);
                // Runs once per sample, whereas `pushes` can count a sample again. All calls for a
                // region come before its `region` call, so a callback can total them up.
                sample(c.x, c.y);
                if (top >= area - 4) continue;
                const LmvPoint nb[4] = {{c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}};
                for (const LmvPoint &n : nb) {
                    if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
                    if (*MrvPlane_At(mask, n.x, n.y) == 0 || *MrvPlane_At(*labels, n.x, n.y) != 0) continue;
                    stack[top++] = n;
                    ++pushes;  // a sample pushed twice counts twice
                }
            }
            region(label, pushes);
            // Tested after the region is handed over: with a limit of 255, label 254 is still
            // reported and the fill then gives up, even if that was the last region. A true result
            // therefore means at most 253 regions.
            if (++label >= limit) return false;
        }
    return true;
}

// mask = 0 and label = 0 where a labelled sample's label is not kept.
template <typename Keep>
void DropLabels(MrvPlane *mask, MrvPlane *labels, Keep keep) {
    // Clearing both planes keeps them in step, so that a later border test sees a dropped region
    // as background.
    for (int32_t y = 0; y < mask->height; ++y) {
        uint8_t *m = MrvPlane_At(*mask, 0, y), *l = MrvPlane_At(*labels, 0, y);
        for (int32_t x = 0; x < mask->width; ++x)
            if (l[x] != 0 && m[x] != 0 && !keep(l[x])) m[x] = 0, l[x] = 0;
    }
}

}  // namespace

void TTW_ClearOutside(const MrvPlane *innerMouth, MrvPlane *mask) {
    for (int32_t y = 0; y < mask->height; ++y) {
        const uint8_t *b = MrvPlane_At(*innerMouth, 0, y);
        uint8_t *m = MrvPlane_At(*mask, 0, y);
        for (int32_t x = 0; x < mask->width; ++x)
            if (b[x] == 0) m[x] = 0;
    }
}

// Keeps the regions whose push count lies strictly between two bounds derived from `area`. `sizes`
// doubles as the keep list: an entry left at 0 means the region is dropped.
int32_t TTW_KeepMidSizeRegions(MemPool *mem, MrvPlane *mask, int32_t area, MrvPlane *labels) {
    // The lower bound is area / 8192 but at least 5. An area of 65536 gives 8 and 4096, so counts
    // from 9 to 4095 stay; below an area of 112 no count fits.
    const int32_t minimum = (area & ~8191) > 40960 ? area >> 13 : 5, maximum = area / 16;
    int32_t *sizes = Mem_AllocArray<int32_t>(mem, 256);
    LmvPoint *stack = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(area > 0 ? area : 1));
    if (sizes == nullptr || stack == nullptr) {
        Mem_Free(mem, stack);
        Mem_Free(mem, sizes);
        return LMV_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < 256; ++i) sizes[i] = 0;
    MrvPlane_Fill(labels, 0);
    const bool complete = ForEachRegion(*mask, labels, stack, area, kMaxSizeLabels, [](int32_t, int32_t) {},
                                        [&](int32_t label, int64_t size) {
                                            if (size > minimum && size < maximum) sizes[label] = static_cast<int32_t>(size);
                                        });
    // Too many regions to judge: nothing is removed.
    if (complete) DropLabels(mask, labels, [&](uint8_t l) { return sizes[l] != 0; });
    Mem_Free(mem, stack);
    Mem_Free(mem, sizes);
    return 0;
}

// Rates each region by the mean spread (maximum less minimum) of the ratio in the 3 x 3 windows
// around its border samples, then scales its mask values relative to the best region. Planes under
// 3 x 3 are left unchanged.
int32_t TTW_ContrastWeights(MemPool *mem, const MrvPlane *ratio, MrvPlane *labels, MrvPlane *mask) {
    const int32_t w = mask->width, h = mask->height;
    if (w < 3 || h < 3) return 0;
    int64_t *sum = Mem_AllocArray<int64_t>(mem, 2 * 256);
    if (sum == nullptr) return LMV_ERR_NO_MEMORY;
    // Both tables share one allocation, so freeing `sum` ends the life of `count` too; the means
    // are taken before that.
    int64_t *count = sum + 256;
    for (int32_t i = 0; i < 512; ++i) sum[i] = 0;
    // The outermost rows and columns are skipped so that the window stays inside the plane.
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint8_t L = *MrvPlane_At(*labels, x, y);
            if (L == 0) continue;
            int32_t lo = 255, hi = 0;
            bool border = false;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t g = *MrvPlane_At(*ratio, x + dx, y + dy);
                    lo = g < lo ? g : lo;
                    hi = g > hi ? g : hi;
                    border = border || *MrvPlane_At(*labels, x + dx, y + dy) == 0;
                }
            if (border) sum[L] += hi - lo, ++count[L];
        }
    int64_t mean[256] = {}, best = 0;
    for (int32_t L = 1; L <= 254; ++L)
        if (count[L] != 0 && sum[L] != 0) {
            mean[L] = sum[L] / count[L];
            if (mean[L] > best) best = mean[L];
        }
    Mem_Free(mem, sum);
    // No region shows any border contrast, so the mask stays as it is and the division below
    // cannot meet a zero.
    if (best == 0) return 0;
    // The region with the sharpest border keeps its values, the others scale down.
    const int64_t recip = 65536 / best;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *m = MrvPlane_At(*mask, 0, y);
        const uint8_t *l = MrvPlane_At(*labels, 0, y);
        for (int32_t x = 0; x < w; ++x) {
            if (l[x] == 0 || m[x] == 0) continue;
            // Catches faint borders and also regions without a counted border sample, whose mean
            // is still 0.
            if (mean[l[x]] <= 4) {
                m[x] = 0;
                continue;
            }
            // With a best mean of 40, `recip` is 1638. A value of 200 in a region of mean 20
            // becomes 99, and in the best region 199, as both divisions round down.
            const int64_t v = (m[x] * mean[l[x]] * recip) >> 16;
            m[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    return 0;
}

// The cut comes first so that regions are measured by the part inside the inner mouth. The
// contrast step needs the labels that the size step writes.
int32_t TTW_FilterRegions(MemPool *mem, const MrvPlane *ratio, const MrvPlane *innerMouth, int32_t area,
                          MrvPlane *labels, MrvPlane *mask) {
    TTW_ClearOutside(innerMouth, mask);
    int32_t r = TTW_KeepMidSizeRegions(mem, mask, area, labels);
    if (r == 0) r = TTW_ContrastWeights(mem, ratio, labels, mask);
    return r;
}

// A point is outside once it lies beyond the tolerance on the negative side of one edge. The
// corners must run clockwise on screen, with y pointing down: for (0,0), (10,0), (10,10), (0,10),
// the point (5,-1) gives -10 on the top edge and is outside. In the reverse order, inner points
// would count as outside.
bool TTW_OutsideMouthQuad(const LmvPoint pts[4], int32_t x, int32_t y) {
    static constexpr int32_t kEdges[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto &e : kEdges) {
        const LmvPoint a = pts[e[0]], b = pts[e[1]];
        const int64_t cross = (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(y) - a.y) -
                              (static_cast<int64_t>(b.y) - a.y) * (static_cast<int64_t>(x) - a.x);
        if (cross < kQuadTolerance) return true;
    }
    return false;
}

// Drops regions that lie too far outside the quad of four points; with another point count or
// none, mask and labels stay untouched. Otherwise the labels are renumbered, replacing those of
// earlier steps.
int32_t TTW_KeepInsideMouth(MemPool *mem, MrvPlane *mask, const LmvPoint *pts, int32_t ppf, MrvPlane *labels,
                            int32_t percent) {
    if (pts == nullptr || ppf != 4) return 0;
    const int64_t area = static_cast<int64_t>(mask->width) * mask->height;
    LmvPoint *stack = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(area > 0 ? area : 1));
    if (stack == nullptr) return LMV_ERR_NO_MEMORY;
    bool dropped[kMaxQuadLabels] = {};
    MrvPlane_Fill(labels, 0);
    int64_t outside = 0;
    const bool complete = ForEachRegion(
        *mask, labels, stack, area, kMaxQuadLabels, [&](int32_t x, int32_t y) { outside += TTW_OutsideMouthQuad(pts, x, y); },
        [&](int32_t label, int64_t pushes) {
            // With `percent` at 50, a region of 40 pushes goes once 20 of its samples are outside.
            // `outside` restarts at 0 for the next region.
            dropped[label] = outside * 100 >= pushes * percent;
            outside = 0;
        });
    // If the fill stopped at the label limit, nothing is dropped, though the labels written so far
    // remain.
    if (complete) DropLabels(mask, labels, [&](uint8_t l) { return l >= kMaxQuadLabels || !dropped[l]; });
    Mem_Free(mem, stack);
    return 0;
}

// Filters only a window around the non-zero samples, widened by 16 and clamped to the plane, which
// leaves room for the edge to spread outwards. The view shares the mask's samples, so the result
// lands in the mask itself.
int32_t TTW_SoftenMask(MemPool *mem, MrvPlane *mask) {
    MrvPlane_BoundNonZero(mask);
    const int32_t w = mask->width, h = mask->height;
    const int32_t left = mask->rect[0] - 16 > 0 ? mask->rect[0] - 16 : 0;
    const int32_t top = mask->rect[1] - 16 > 0 ? mask->rect[1] - 16 : 0;
    const int32_t right = mask->rect[2] + 16 < w ? mask->rect[2] + 16 : w - 1;
    const int32_t bottom = mask->rect[3] + 16 < h ? mask->rect[3] + 16 : h - 1;
    if (right <= left || bottom <= top) return 0;
    MrvPlane view = *mask;
    view.data = MrvPlane_At(*mask, left, top);
    view.width = right - left;
    view.height = bottom - top;
    // The maximum runs first to widen the mask; averaging then turns the widened border into a
    // ramp.
    int32_t r = MrvPlane_MaxFilter(mem, &view, &view, 3);
    if (r == 0)
        r = MrvPlane_BoxMean(mem, view.data, view.pitch, MRV_KIND_U8, view.data, view.pitch, MRV_KIND_U8, view.width,
                             view.height, 4);
    return r;
}

// Gives the surviving samples of a region one common weight, the mean after dim samples are
// reduced. `small` holds three bytes per pixel, luma first, and must cover the mask's size.
// Samples without a label are passed over.
int32_t TTW_LumaWeights(MemPool *mem, const MrvImage *small, int32_t area, MrvPlane *labels, MrvPlane *mask) {
    const int32_t w = mask->width, h = mask->height;
    if (w < 1 || h < 1 || area < 1) return 0;
    int64_t *sums = Mem_AllocArray<int64_t>(mem, 2 * 256);
    if (sums == nullptr) return LMV_ERR_NO_MEMORY;
    int64_t *counts = sums + 256;
    for (int32_t i = 0; i < 512; ++i) sums[i] = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = small->data + static_cast<ptrdiff_t>(small->pitch[0]) * y;
        uint8_t *m = MrvPlane_At(*mask, 0, y), *l = MrvPlane_At(*labels, 0, y);
        for (int32_t x = 0; x < w; ++x) {
            if (l[x] == 0 || m[x] == 0) continue;
            const int32_t luma = p[3 * x];
            // The dark mouth opening is not teeth; dim samples count little.
            if (luma <= 32) {
                m[x] = 0;
                l[x] = 0;
                continue;
            }
            // The weight is replaced, not scaled: luma 48 gives 4 and luma 64 gives 16, whatever
            // the mask held. Such low values still enter the region's mean and pull it down.
            if (luma <= 64) m[x] = static_cast<uint8_t>((luma - 32) * (luma - 32) / 64);
            sums[l[x]] += m[x];
            ++counts[l[x]];
        }
    }
    int64_t mean[256] = {}, covered = 0;
    for (int32_t L = 1; L <= 255; ++L)
        if (counts[L] != 0 && sums[L] != 0) {
            mean[L] = sums[L] / counts[L];
            covered += counts[L];
        }
    Mem_Free(mem, sums);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *m = MrvPlane_At(*mask, 0, y);
        const uint8_t *l = MrvPlane_At(*labels, 0, y);
        for (int32_t x = 0; x < w; ++x)
            if (l[x] != 0 && m[x] != 0) m[x] = static_cast<uint8_t>(mean[l[x]]);
    }
    // Depends on how much of `area` the weighted regions cover: for an area of 65536 the threshold
    // runs from 1088 samples on, since 1087 still rounds down to 16.
    if (covered * 1024 / area > 16) MrvPlane_Threshold(mask->data, mask->pitch, mask->data, mask->pitch, w, h, 72, 2);
    return TTW_SoftenMask(mem, mask);
}
