// Colour samples of a face: grid sampling under the skin-tone gate, the mean,
// pruning by distance to a reference, and the dominant colour.
#include "memory/mem.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

namespace {

// The value 1.0 in fixed point with 30 fraction bits; the ellipse tests compare their sum of two
// squared ratios with it.
constexpr int64_t kUnit = int64_t{1} << 30;

// Pixels are three interleaved bytes in the order Y, U, V. Nothing is range-checked here, so
// callers must keep x and y inside the image.
inline const uint8_t *Yuv24At(const MrvImage &img, int32_t x, int32_t y) {
    return img.data + static_cast<ptrdiff_t>(img.pitch[0]) * y + 3 * static_cast<ptrdiff_t>(x);
}

// Points and colours are parallel arrays, so both are written at the same index. Samples past the
// capacity are dropped silently, which favours the upper rows because the callers scan from the
// top.
inline void Append(MrvColourSamples *list, int32_t x, int32_t y, uint32_t colour) {
    if (list->count >= MRV_SKIN_MAX_SAMPLES) return;
    list->points[list->count] = MrvSamplePos{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    list->colours[list->count] = colour;
    ++list->count;
}

}  // namespace

// An empty list has two meanings: 0 is returned when the rectangle is too small for an ellipse,
// LMV_ERR_NOTHING_TO_DO when no grid point passed the gate. The rectangle must already lie inside
// the image, as DetectFace ensures by clamping its frame.
int32_t MrvSkin_SampleSkinColours(const MrvImage *image, const LmvRect *rect, MrvColourSamples *list,
                                  int32_t margin) {
    list->count = 0;
    // The step is a sixteenth of the side, rounded up, so a non-empty side never gives step 0. A
    // width of 100 gives gx = 7; with margin 2 and left edge 0, columns run from 14 to below 86,
    // with cx = 50 and a = 36.
    const int32_t gx = (rect->right - rect->left + 15) / 16, gy = (rect->bottom - rect->top + 15) / 16;
    const int32_t left = rect->left + margin * gx, right = rect->right - margin * gx;
    const int32_t cx = (left + right) / 2, a = right - cx;
    const int32_t cy = (rect->top + rect->bottom) / 2, b = rect->bottom - cy;
    // Also guards the divisions below: a width of 4 with margin 2 leaves left equal to right,
    // hence a = 0.
    if (a < 1 || b < 1 || gx < 1 || gy < 1) return 0;
    // Rounding down keeps the ellipse's end points inside: for a = 36, kx is 828504, and 36 * 36 *
    // kx is just below kUnit.
    const int64_t kx = kUnit / (static_cast<int64_t>(a) * a), ky = kUnit / (static_cast<int64_t>(b) * b);
    // Rows have no margin: the forehead and chin rows are sampled too.
    for (int32_t y = rect->top; y < rect->bottom; y += gy) {
        const int64_t ey = static_cast<int64_t>(y - cy) * (y - cy) * ky;
        for (int32_t x = left; x < right; x += gx) {
            if (static_cast<int64_t>(x - cx) * (x - cx) * kx + ey > kUnit) continue;
            const uint8_t *p = Yuv24At(*image, x, y);
            if (PassesGate(p[0], p[1], p[2])) Append(list, x, y, Pack(p[0], p[1], p[2]));
        }
    }
    return list->count == 0 ? LMV_ERR_NOTHING_TO_DO : 0;
}

// Unlike MrvSkin_SampleSkinColours, this applies the margin to rows as well and takes the average
// of a 4x4 block at each grid point, so one noisy pixel does not decide the gate.
int32_t MrvSkin_SampleFaceColours(const MrvImage *image, const LmvRect *rect, MrvColourSamples *list,
                                  int32_t margin) {
    list->count = 0;
    const int32_t gx = (rect->right - rect->left + 15) / 16, gy = (rect->bottom - rect->top + 15) / 16;
    const int32_t left = rect->left + margin * gx, right = rect->right - margin * gx;
    const int32_t top = rect->top + margin * gy, bottom = rect->bottom - margin * gy;
    const int32_t cx = (left + right) / 2, a = right - cx;
    const int32_t cy = (top + bottom) / 2, b = bottom - cy;
    if (a < 1 || b < 1 || gx < 1 || gy < 1) return 0;
    const int32_t lastRow = bottom < image->height - 1 ? bottom : image->height - 1;
    if (top > lastRow) return LMV_ERR_NOTHING_TO_DO;
    const int64_t kx = kUnit / (static_cast<int64_t>(a) * a), ky = kUnit / (static_cast<int64_t>(b) * b);
    for (int32_t y = top; y <= lastRow; y += gy) {
        // The block covers y - 2 to y + 1, so grid points too close to the image's edge are
        // skipped rather than moved inward.
        if (y - 2 < 0 || y + 2 > image->height) continue;
        const int64_t ey = static_cast<int64_t>(y - cy) * (y - cy) * ky;
        for (int32_t x = left; x < right; x += gx) {
            if (x - 2 < 0 || x + 2 > image->width) continue;
            if (static_cast<int64_t>(x - cx) * (x - cx) * kx + ey > kUnit) continue;
            uint32_t sy = 0, su = 0, sv = 0;
            for (int32_t j = y - 2; j < y + 2; ++j) {
                const uint8_t *p = Yuv24At(*image, x - 2, j);
                for (int32_t i = 0; i < 4; ++i, p += 3) {
                    sy += p[0];
                    su += p[1];
                    sv += p[2];
                }
            }
            // Sixteen pixels are averaged with rounding to nearest: a sum of 1000 gives 1008 >> 4
            // = 63.
            const uint32_t my = (sy + 8) >> 4, mu = (su + 8) >> 4, mv = (sv + 8) >> 4;
            if (PassesGate(static_cast<int32_t>(my), static_cast<int32_t>(mu), static_cast<int32_t>(mv)))
                Append(list, x, y, Pack(my, mu, mv));
        }
    }
    return list->count == 0 ? LMV_ERR_NOTHING_TO_DO : 0;
}

uint32_t MrvSkin_MeanColour(const uint32_t *colours, int32_t n) {
    // Highlights (Y >= 220) would pull the mean toward white; leave them out
    // unless nothing else is there.
    int64_t sy = 0, su = 0, sv = 0, k = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (Y(colours[i]) >= 220) continue;
        sy += Y(colours[i]);
        su += U(colours[i]);
        sv += V(colours[i]);
        ++k;
    }
    if (k == 0) {
        for (int32_t i = 0; i < n; ++i) {
            sy += Y(colours[i]);
            su += U(colours[i]);
            sv += V(colours[i]);
        }
        k = n;
    }
    // Reached only with no colours at all; it prevents a division by zero.
    if (k < 1) return 0;
    return Pack(static_cast<uint32_t>(sy / k), static_cast<uint32_t>(su / k), static_cast<uint32_t>(sv / k));
}

// Selection sort, nearest first. The distances are swapped along with points and colours, so index
// i describes the same sample in all three arrays.
void MrvSkin_SortSamples(MrvColourSamples *list, int32_t *distances) {
    const int32_t n = list->count;
    for (int32_t p = 0; p < n; ++p) {
        int32_t best = p;
        for (int32_t i = p + 1; i < n; ++i)
            if (distances[i] < distances[best]) best = i;
        if (best == p) continue;
        const MrvSamplePos pos = list->points[p];
        list->points[p] = list->points[best];
        list->points[best] = pos;
        const uint32_t c = list->colours[p];
        list->colours[p] = list->colours[best];
        list->colours[best] = c;
        const int32_t d = distances[p];
        distances[p] = distances[best];
        distances[best] = d;
    }
}

// Reorders the list by distance and shortens it in place. On a failed allocation the list is left
// as it was.
int32_t MrvSkin_PruneColourSamples(MemPool *mem, uint32_t reference, MrvColourSamples *list) {
    const int32_t n = list->count;
    if (n < 1) {
        list->count = 0;  // an emptied list stays empty
        return 0;
    }
    int32_t *dist = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(n));
    if (dist == nullptr) return LMV_ERR_NO_MEMORY;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = list->colours[i];
        dist[i] = Distance(static_cast<int32_t>(Y(c)), static_cast<int32_t>(U(c)), static_cast<int32_t>(V(c)),
                           reference);
    }
    MrvSkin_SortSamples(list, dist);
    // The farthest tenth goes even if it is within the limit. With n = 20, cut is 18; if the first
    // 12 distances are at most 512, k is 11, and entries 12 to 17 stay only when their Y is above
    // 240.
    const int32_t cut = 9 * n / 10;
    int32_t k = -1;
    for (int32_t i = 0; i < cut; ++i)
        if (dist[i] <= 512) k = i;
    // The nearest sample stays whatever its distance, so a non-empty list never becomes empty.
    // This also covers n = 1, where cut is 0.
    if (k < 0) k = 0;
    int32_t kept = k + 1;
    // Bright samples among the nearest 90 % stay: highlights on skin.
    for (int32_t i = k + 1; i < cut; ++i) {
        if (Y(list->colours[i]) <= 240) continue;
        // Compacting in place works because kept never exceeds i, so no unread entry is
        // overwritten.
        list->points[kept] = list->points[i];
        list->colours[kept] = list->colours[i];
        ++kept;
    }
    list->count = kept;
    Mem_Free(mem, dist);
    return 0;
}

// Luma is a median, while U and V are separate histogram peaks, so the result can be a colour that
// no sample has. Both an empty input and a failed allocation return 0.
uint32_t MrvSkin_DominantColour(MemPool *mem, const uint32_t *colours, int32_t n) {
    if (n < 1) return 0;
    // Only the first 512 colours count, which is what the luma part of the buffer holds.
    if (n > 512) n = 512;
    // n luma bytes and two 64-bin 16-bit histograms.
    uint8_t *work = Mem_AllocArray<uint8_t>(mem, 512 + 2 * 64 * sizeof(uint16_t));
    if (work == nullptr) return 0;
    uint16_t *histU = reinterpret_cast<uint16_t *>(work + 512);
    uint16_t *histV = histU + 64;
    Mem_Set(histU, 0, 2 * 64 * sizeof(uint16_t));
    for (int32_t i = 0; i < n; ++i) {
        work[i] = static_cast<uint8_t>(Y(colours[i]));
        ++histU[U(colours[i]) >> 2];
        ++histV[V(colours[i]) >> 2];
    }
    const uint32_t y = MrvPlane_Median(work, n, MRV_KIND_U8);
    // Each bin spans four values, and adding 2 picks its middle: U = 117 falls in bin 29, which
    // gives back 118.
    const uint32_t u = 4 * static_cast<uint32_t>(MrvPlane_HistogramPeak(histU, 64, MRV_KIND_U16)) + 2;
    const uint32_t v = 4 * static_cast<uint32_t>(MrvPlane_HistogramPeak(histV, 64, MRV_KIND_U16)) + 2;
    Mem_Free(mem, work);
    return Pack(y, u, v);
}
