// Bright structures of the inner mouth: the high-pass of the ratio plane and
// a 3-means clustering of (x, y, v^2) over the inner-mouth box.
#include <limits>

#include "memory/mem.h"
#include "skin_engine/retouch/teeth_white/ttw.h"

namespace {

constexpr int32_t kClusters = 3;
constexpr int32_t kIterations = 10;
// Compared with squared distances, so clustering ends once no centre has moved by more than one
// unit along one axis.
constexpr int32_t kShiftLimit = 2;

}  // namespace

// Splits x by 44488, since 44488 * 48271 + 3399 = 2^31 - 1; both products then fit int32. 1 gives
// 48271, and that gives 182605794. 0 maps to 0, so a seed must not be 0.
int32_t TTW_RandMinstd(int32_t x) {
    // x * 48271 mod (2^31 - 1) without overflow.
    const int32_t hi = x / 44488, lo = x % 44488;
    int32_t t = 48271 * lo - 3399 * hi;
    if (t < 0) t += 2147483647;
    return t;
}

// Starts from pseudo-random labels, then alternates between computing centres from the sums and
// moving samples to the nearest centre. Samples are triples whatever the unnamed argument says.
// The generator starts at 1 on each call, so equal input gives equal labels. With one sample or
// one cluster, labels stay as the caller set them and counts are 0.
int32_t TTW_KMeans(MemPool *mem, const int32_t *samples, int32_t n, int32_t, int32_t k, uint8_t *labels,
                   int32_t maxIterations, int32_t shiftLimit, int32_t *counts) {
    for (int32_t c = 0; c < k; ++c) counts[c] = 0;
    uint8_t *prev = Mem_AllocArray<uint8_t>(mem, n > 0 ? static_cast<uint64_t>(n) : 1);
    if (prev == nullptr) return LMV_ERR_NO_MEMORY;
    if (n <= 1 || k <= 1) {
        Mem_Free(mem, prev);
        return 0;
    }
    if (k > n) k = n;
    if (k > kClusters) k = kClusters;
    int64_t sums[kClusters][3] = {}, centre[kClusters][3] = {}, before[kClusters][3] = {};
    int32_t state = 1;
    for (int32_t i = 0; i < n; ++i) {
        state = TTW_RandMinstd(state);
        labels[i] = static_cast<uint8_t>(state % k);
    }
    // There are no earlier centres in the first round, so maxShift starts at the limit and the
    // test at the end can't stop it.
    int64_t maxShift = shiftLimit;
    for (int32_t t = 0; t < maxIterations; ++t) {
        if (t == 0) {
            for (int32_t i = 0; i < n; ++i) {
                for (int32_t j = 0; j < 3; ++j) sums[labels[i]][j] += samples[3 * i + j];
                ++counts[labels[i]];
            }
        } else {
            // Only the samples that changed cluster move their sums.
            int64_t changes = 0;
            for (int32_t i = 0; i < n; ++i) {
                if (labels[i] == prev[i]) continue;
                for (int32_t j = 0; j < 3; ++j) {
                    sums[prev[i]][j] -= samples[3 * i + j];
                    sums[labels[i]][j] += samples[3 * i + j];
                }
                --counts[prev[i]];
                ++counts[labels[i]];
                ++changes;
            }
            // Stops when under 2 percent changed: of 1000 samples, 19 end it and 20 do not. Sums
            // and counts have already followed the labels here.
            if (changes * 100 < 2 * static_cast<int64_t>(n)) break;
        }
        // Saved after the comparison and before the reassignment, because the next round takes its
        // differences against these labels.
        for (int32_t i = 0; i < n; ++i) prev[i] = labels[i];
        if (t > 0) maxShift = 0;
        for (int32_t c = 0; c < k; ++c) {
            if (counts[c] != 0) {
                // Fixed-point division with rounding: a sum of 300 over 3 samples is (300 * 21845
                // + 32768) >> 16 = 100.
                const int64_t recip = 65536 / counts[c];
                for (int32_t j = 0; j < 3; ++j) centre[c][j] = (sums[c][j] * recip + 32768) >> 16;
            } else {
                // An empty cluster has no mean; a sample picked by the generator becomes its
                // centre so that it can win samples again.
                state = TTW_RandMinstd(state);
                for (int32_t j = 0; j < 3; ++j) centre[c][j] = samples[3 * (state % n) + j];
            }
            if (t > 0) {
                int64_t shift = 0;
                for (int32_t j = 0; j < 3; ++j) shift += (before[c][j] - centre[c][j]) * (before[c][j] - centre[c][j]);
                if (shift > maxShift) maxShift = shift;
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            int64_t best = std::numeric_limits<int64_t>::max();
            for (int32_t c = 0; c < k; ++c) {
                int64_t d = 0;
                for (int32_t j = 0; j < 3; ++j) d += (centre[c][j] - samples[3 * i + j]) * (centre[c][j] - samples[3 * i + j]);
                // Only a strictly nearer centre wins: ties go to the lower cluster.
                if (d < best) best = d, labels[i] = static_cast<uint8_t>(c);
            }
        }
        if (maxShift < shiftLimit) break;
        for (int32_t c = 0; c < k; ++c)
            for (int32_t j = 0; j < 3; ++j) before[c][j] = centre[c][j];
    }
    Mem_Free(mem, prev);
    return 0;
}

// The box is in plane coordinates, with right and bottom exclusive. Squaring the value makes
// brightness outweigh position: 200 and 100 end up 30000 apart, while x and y differ by less than
// the box size. An empty box returns 0 with labels and counts untouched.
int32_t TTW_ClusterRect(MemPool *mem, const uint8_t *values, int32_t pitch, uint8_t *labels, int32_t labelPitch,
                        const int32_t box[4], int32_t k, int32_t *counts) {
    const int32_t bw = box[2] - box[0], bh = box[3] - box[1];
    const int64_t n = static_cast<int64_t>(bw) * bh;
    if (n < 1) return 0;
    int32_t *samples = Mem_AllocArray<int32_t>(mem, 3 * static_cast<uint64_t>(n));
    uint8_t *found = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(n));
    int32_t r = (samples == nullptr || found == nullptr) ? LMV_ERR_NO_MEMORY : 0;
    if (r == 0) {
        int32_t *s = samples;
        for (int32_t y = box[1]; y < box[3]; ++y)
            for (int32_t x = box[0]; x < box[2]; ++x, s += 3) {
                const int32_t v = values[static_cast<ptrdiff_t>(pitch) * y + x];
                s[0] = x, s[1] = y, s[2] = v * v;
            }
        // TTW_KMeans leaves labels alone for a single sample; this makes that label 0.
        Mem_Set(found, 0, static_cast<uint32_t>(n));
        r = TTW_KMeans(mem, samples, static_cast<int32_t>(n), 3, k, found, kIterations, kShiftLimit, counts);
    }
    if (r == 0) {
        const uint8_t *f = found;
        for (int32_t y = box[1]; y < box[3]; ++y)
            for (int32_t x = box[0]; x < box[2]; ++x) labels[static_cast<ptrdiff_t>(labelPitch) * y + x] = *f++;
    }
    Mem_Free(mem, found);
    Mem_Free(mem, samples);
    return r;
}

// Subtracts from each sample the mean of the 2r x 2r window around it, cut at the plane's edges,
// and clips negative results to 0, so what is brighter than its surroundings remains. The integral
// sums make the cost per sample independent of r.
int32_t TTW_HighPass(MemPool *mem, const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                     int32_t width, int32_t height, int32_t r) {
    if (r < 1) return -1;
    const int32_t sumPitch = (width + 4) & ~3;
    uint32_t *sums = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(sumPitch) * (static_cast<uint64_t>(height) + 1));
    if (sums == nullptr) return LMV_ERR_NO_MEMORY;
    MrvPlane_Integral32(src, srcPitch, MRV_KIND_U8, sums, nullptr, sumPitch, width, height);
    // Truncated reciprocal of 4r^2: r 10 gives 5242, so a flat area of 100 has mean 40000 * 5242
    // >> 21 = 99 and leaves 1, where a clipped window gives 100 and leaves 0.
    const uint64_t recip = (uint64_t{1} << 21) / (4 * static_cast<uint64_t>(r) * static_cast<uint64_t>(r));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(srcPitch) * y;
        uint8_t *d = dst + static_cast<ptrdiff_t>(dstPitch) * y;
        const int32_t y0 = y - r < 0 ? 0 : y - r, y1 = y + r > height ? height : y + r;
        const bool innerRow = y >= r && y < height - r;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = x - r < 0 ? 0 : x - r, x1 = x + r > width ? width : x + r;
            const uint32_t sum = MrvPlane_WindowSum32(sums, sumPitch, x0, y0, x1, y1);
            // Full windows multiply by a reciprocal, clipped ones divide
            // exactly: the small jump between the two is kept.
            int64_t mean;
            if (innerRow && x >= r && x < width - r)
                mean = static_cast<int64_t>((sum * recip) >> 21);
            else
                mean = sum / (static_cast<int64_t>(x1 - x0) * (y1 - y0));
            const int64_t v = s[x] - mean;
            d[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    Mem_Free(mem, sums);
    return 0;
}

// The radius is half the mouth box's height; a box one sample high is refused with -1. The
// high-pass covers the whole plane but the clustering stays in the box, so outside it mask still
// holds plain high-pass values for the next step.
int32_t TTW_ClusterHighPass(MemPool *mem, const MrvPlane *ratio, const int32_t box[4], MrvPlane *labels,
                            MrvPlane *mask) {
    const int32_t r = (box[3] - box[1]) / 2;
    if (r == 0) return -1;
    int32_t e = TTW_HighPass(mem, ratio->data, ratio->pitch, mask->data, mask->pitch, mask->width, mask->height, r);
    int32_t counts[kClusters] = {};
    if (e == 0) e = TTW_ClusterRect(mem, mask->data, mask->pitch, labels->data, labels->pitch, box, kClusters, counts);
    if (e != 0) return e;
    int32_t chosen = 0;
    for (int32_t c = 1; c < kClusters; ++c)
        if (counts[c] > counts[chosen]) chosen = c;
    // The largest cluster is the background of the mouth; the rest gains half the ratio.
    for (int32_t y = box[1]; y < box[3]; ++y)
        for (int32_t x = box[0]; x < box[2]; ++x) {
            uint8_t *l = MrvPlane_At(*labels, x, y), *m = MrvPlane_At(*mask, x, y);
            if (*l == chosen) {
                *m = 0;
                *l = 0;
            } else {
                // A high-pass value of 60 with ratio 200 gives 60 + 100 = 160.
                const int32_t v = *m + (*MrvPlane_At(*ratio, x, y) >> 1);
                *m = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
    return 0;
}
