// The edge map: Sobel gradients (also the healing cost), a high threshold
// from the histogram of skin magnitudes, non-maximum suppression in four
// sectors and hysteresis from the strong edges.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/retouch/deblemish/tdb.h"

namespace {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// The pitch counts elements of T, not bytes, so int16_t and uint16_t planes must be passed with
// their element pitch.
template <typename T>
inline T *Row(T *base, int32_t pitch, int32_t y) {
    return base + static_cast<ptrdiff_t>(pitch) * y;
}

// Edge offsets from the plane's start; grows keeping what it holds.
struct EdgeStack {
    MemPool *mem;
    int32_t *items = nullptr;
    // size counts the offsets in use and is also the index of the next push; pushing does no check
    // of its own, so Reserve must come first.
    int64_t size = 0, capacity = 0;

    // Starts with room for a tenth of the plane and at least 1024 entries: 640 x 480 gives 30720.
    bool Init(int64_t w, int64_t h) {
        capacity = (w * h) / 10;
        if (capacity <= 1024) capacity = 1024;
        items = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(capacity));
        return items != nullptr;
    }
    // Makes sure that need pushes fit, growing by half at a time, as from 1024 to 1536. If an
    // allocation fails the old array is still held, and the destructor releases it.
    bool Reserve(int64_t need) {
        while (capacity - size < need) {
            const int64_t grown = capacity * 3 / 2 > capacity + 8 ? capacity * 3 / 2 : capacity + 8;
            int32_t *bigger = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(grown));
            if (bigger == nullptr) return false;
            for (int64_t i = 0; i < size; ++i) bigger[i] = items[i];
            Mem_Free(mem, items);
            items = bigger;
            capacity = grown;
        }
        return true;
    }
    ~EdgeStack() { Mem_Free(mem, items); }
};

}  // namespace

// Writes the gradients and, if mag is given, their sum |gx| + |gy|. A vertical step from 10 to 50
// gives gx = 160, gy = 0 and magnitude 160. Either gradient is at most 4 * 255 = 1020, so the
// magnitude stays within 2040 and fits 16 bits. The sum and maximum cover inner samples only.
void TDB_Sobel3x3(const uint8_t *src, int32_t srcPitch, int16_t *gx, int16_t *gy, int32_t gPitch, uint16_t *mag,
                  int32_t magPitch, int32_t w, int32_t h, uint64_t *sum, uint32_t *max) {
    uint64_t total = 0;
    uint32_t largest = 0;
    for (int32_t y = 1; y + 1 < h; ++y) {
        // The planes never overlap: restrict lets the row loop vectorise.
        const uint8_t *__restrict a = Row(src, srcPitch, y - 1), *__restrict b = Row(src, srcPitch, y),
                                  *__restrict c = Row(src, srcPitch, y + 1);
        int16_t *__restrict ox = Row(gx, gPitch, y), *__restrict oy = Row(gy, gPitch, y);
        uint16_t *__restrict om = mag != nullptr ? Row(mag, magPitch, y) : nullptr;
        for (int32_t x = 1; x + 1 < w; ++x) {
            const int32_t vx = 2 * (b[x + 1] - b[x - 1]) + (a[x + 1] - a[x - 1]) + (c[x + 1] - c[x - 1]);
            const int32_t vy = 2 * (c[x] - a[x]) + (c[x - 1] - a[x - 1]) + (c[x + 1] - a[x + 1]);
            const uint32_t m = static_cast<uint32_t>(Abs(vx) + Abs(vy));
            ox[x] = static_cast<int16_t>(vx);
            oy[x] = static_cast<int16_t>(vy);
            if (om != nullptr) om[x] = static_cast<uint16_t>(m);
            total += m;
            if (m > largest) largest = m;
        }
    }
    // The step of h - 1 visits just the first and last rows, and the fallback to 1 keeps a one-row
    // plane from looping forever. The inner loop never writes the border, so it would otherwise
    // hold whatever the allocation contained.
    for (int32_t y = 0; y < h; y += (h > 1 ? h - 1 : 1)) {
        Mem_Set(Row(gx, gPitch, y), 0, static_cast<uint32_t>(gPitch) * 2);
        Mem_Set(Row(gy, gPitch, y), 0, static_cast<uint32_t>(gPitch) * 2);
        if (mag != nullptr) Mem_Set(Row(mag, magPitch, y), 0, static_cast<uint32_t>(magPitch) * 2);
    }
    for (int32_t y = 0; y < h; ++y) {
        Row(gx, gPitch, y)[0] = Row(gx, gPitch, y)[w - 1] = 0;
        Row(gy, gPitch, y)[0] = Row(gy, gPitch, y)[w - 1] = 0;
        if (mag != nullptr) Row(mag, magPitch, y)[0] = Row(mag, magPitch, y)[w - 1] = 0;
    }
    *sum = total;
    *max = largest;
}

// Finds the magnitude that about percent of the sampled skin exceeds, after setting aside the
// strongest hundredth. A null skin plane counts every sampled position.
int32_t TDB_CannyThresholds(MemPool *mem, const int16_t *gx, const int16_t *gy, int32_t gPitch, const uint8_t *skin,
                            int32_t skinPitch, int32_t w, int32_t h, uint32_t maxMag, int32_t percent,
                            int32_t *high) {
    if (maxMag == 0) maxMag = 1;
    // Fixed-point factor that spreads magnitudes over the bins without a division per sample. With
    // maxMag = 800 it is 20971, and a magnitude of 400 falls in bin 127. As m is at most maxMag, m
    // * scale stays within 1 << 24.
    const uint32_t scale = (1u << 24) / maxMag;
    // The extra bin takes the value 256, which the maximum reaches when it divides 1 << 24
    // exactly.
    uint32_t *hist = Mem_AllocArray<uint32_t>(mem, 257);
    if (hist == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(hist, 0, 257 * sizeof(uint32_t));
    int64_t count = 0;
    // Looks at every second sample of every second row, a quarter of the plane.
    for (int32_t j = 0; j < h / 2; ++j) {
        const int32_t y = 2 * j;
        for (int32_t i = 0; i < w / 2; ++i) {
            const int32_t x = 2 * i;
            if (skin != nullptr && Row(skin, skinPitch, y)[x] != 255) continue;
            const uint32_t m = static_cast<uint32_t>(Abs(Row(gx, gPitch, y)[x]) + Abs(Row(gy, gPitch, y)[x]));
            const uint32_t bin = (m * scale) >> 16;
            ++hist[bin > 256 ? 256 : bin];
            ++count;
        }
    }
    const int64_t first = count / 100, target = count * percent / 100;
    // Each bin is added, then tested against the target, so one bin holding
    // everything stops in it and an empty histogram stops at once.
    int32_t b = -1;
    // With 10000 samples and percent 5, first is 100 and target 500. If the top bins hold 60, 50,
    // 300 and 250, the sum reaches 110 and is reset after the second, then reaches 550 in the
    // fourth, bin 252. For maxMag = 800 that gives a threshold of 787.
    int64_t acc = 0;
    bool reset = false;
    for (int32_t bin = 255; bin >= 0; --bin) {
        acc += hist[bin];
        if (acc >= target) {
            b = bin;
            break;
        }
        if (!reset && acc >= first) acc = 0, reset = true;
    }
    *high = static_cast<int32_t>((static_cast<int64_t>(b) * maxMag) >> 8);
    Mem_Free(mem, hist);
    return 0;
}

// In the edge map 1 means no edge, 0 a weak peak and 2 an edge. The row loop marks peaks and
// stacks the strong ones, and the last loop spreads 2 from them to connected weak peaks; weak
// peaks it does not reach keep 0. Unlike in TDB_CannyThresholds, skin must not be null.
int32_t TDB_CannyCore(MemPool *mem, const int16_t *gx, const int16_t *gy, int32_t gPitch, uint8_t *edges,
                      int32_t edgePitch, uint8_t *texture, int32_t texturePitch, const uint8_t *skin,
                      int32_t skinPitch, int32_t w, int32_t h, uint64_t sum, int32_t low, int32_t high) {
    for (int32_t y = 0; y < h; ++y) Mem_Set(Row(edges, edgePitch, y), 1, static_cast<uint32_t>(w));
    int32_t *ring = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(w) * 3);
    if (ring == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<int32_t> ringGuard(mem, ring);
    EdgeStack stack{mem};
    if (!stack.Init(w, h)) return LMV_ERR_NO_MEMORY;
    int32_t *above = ring, *current = ring + w, *next = ring + 2 * w;
    for (int32_t x = 0; x < w; ++x) {
        above[x] = 0;
        current[x] = Abs(gx[x]) + Abs(gy[x]);
    }
    const int32_t borderRows[4] = {0, 1, h - 2, h - 1};
    for (int32_t y : borderRows)
        if (y >= 0 && y < h) Mem_Set(Row(texture, texturePitch, y), 255, static_cast<uint32_t>(w));
    // With four rows or fewer the border rows above cover the whole texture plane and the edge map
    // is already 1 throughout, so both outputs are complete here.
    if (h - 2 <= 2) return 0;
    // After the exit above, so that no plane shape divides by zero.
    const int64_t den = (2 * static_cast<int64_t>(w) - 2) * (h - 1);
    // One and a half times the average magnitude: a sum of 400000 on a 101 x 101 plane averages 40
    // and gives 60.
    const int64_t tmean = static_cast<int64_t>(3 * sum) / (den > 0 ? den : 1);
    for (int32_t y = 2; y <= h - 3; ++y) {
        {
            const int16_t *__restrict rx = Row(gx, gPitch, y), *__restrict ry = Row(gy, gPitch, y);
            const uint8_t *__restrict sk = Row(skin, skinPitch, y);
            uint8_t *__restrict tx = Row(texture, texturePitch, y);
            int32_t *__restrict nx = next;
            for (int32_t x = 0; x < w; ++x) {
                const int32_t m = Abs(rx[x]) + Abs(ry[x]);
                nx[x] = m;
                tx[x] = (m > tmean && sk[x] == 255) ? 0 : 255;
            }
        }
        uint8_t *__restrict er = Row(edges, edgePitch, y - 1);
        const uint8_t *__restrict e2 = Row(edges, edgePitch, y - 2);
        er[0] = er[w - 1] = 1;
        // A row pushes fewer than w offsets, so reserving once here lets the inner loop push
        // unchecked.
        if (!stack.Reserve(w)) return LMV_ERR_NO_MEMORY;
        const int16_t *px = Row(gx, gPitch, y - 1), *py = Row(gy, gPitch, y - 1);
        // Remembers a strong seed earlier in the same run of peaks. Later strong samples of the
        // run, or ones right below an edge, are stored as 0 and left to the spreading loop, which
        // keeps the stack short.
        int32_t prev = 0;
        for (int32_t x = 2; x <= w - 3; ++x) {
            const int32_t m = current[x];
            if (m <= low) {
                er[x] = 1;
                prev = 0;
                continue;
            }
            const int32_t vx = px[x], vy = py[x];
            const int64_t ax = Abs(vx), ty = static_cast<int64_t>(Abs(vy)) * 32768;
            // The factors over 32768 are 0.414 and 2.414, the slopes of 22.5 and 67.5 degrees. A
            // gradient of (100, 30) has ty = 983040 below tg22 = 1357300, so it counts as
            // horizontal and is compared with its left and right neighbours.
            const int64_t tg22 = ax * 13573, tg67 = ax * 79109;
            bool peak;
            if (ty > tg67) {
                // Strict on one side and not on the other, so of two equal neighbours across the
                // edge just one remains a peak.
                peak = m > above[x] && m >= next[x];
            } else if (ty < tg22) {
                peak = m > current[x - 1] && m >= current[x + 1];
            } else {
                // Equal signs mean the gradient runs from upper left to lower right, so s = 1
                // picks above[x - 1] and next[x + 1]; opposite signs pick the other diagonal.
                const int32_t s = (vx ^ vy) >= 0 ? 1 : -1;
                peak = m > above[x - s] && m > next[x + s];
            }
            if (!peak) {
                er[x] = 1;
                prev = 0;
            } else if (m > high && prev == 0 && e2[x] != 2) {
                er[x] = 2;
                stack.items[stack.size++] = static_cast<int32_t>(static_cast<ptrdiff_t>(edgePitch) * (y - 1) + x);
                prev = 1;
            } else {
                er[x] = 0;
            }
        }
        // Turns the three rows around by swapping pointers; the oldest row becomes the buffer that
        // the next pass overwrites.
        int32_t *old = above;
        above = current;
        current = next;
        next = old;
    }
    const ptrdiff_t p = edgePitch;
    const ptrdiff_t around[8] = {-1, 1, -p - 1, -p, -p + 1, p - 1, p, p + 1};
    while (stack.size > 0) {
        if (!stack.Reserve(8)) return LMV_ERR_NO_MEMORY;
        const int32_t at = stack.items[--stack.size];
        for (ptrdiff_t d : around) {
            uint8_t *q = edges + at + d;
            // A sample becomes 2 before it is pushed, so it cannot be pushed twice and the loop
            // ends. Zeros exist only away from the border, which keeps the eight neighbours inside
            // the plane.
            if (*q == 0) {
                *q = 2;
                stack.items[stack.size++] = static_cast<int32_t>(at + d);
            }
        }
    }
    return 0;
}

int32_t TDB_CannyEdges(MemPool *mem, const uint8_t *gray, int32_t grayPitch, const uint8_t *skin, int32_t skinPitch,
                       uint8_t *texture, int32_t texturePitch, uint8_t *edges, int32_t edgePitch, uint16_t *cost,
                       int32_t costPitch, int32_t w, int32_t h) {
    // The gradient planes take the pitch of the cost plane, so costPitch must be valid even when
    // cost is null.
    const uint64_t n = static_cast<uint64_t>(costPitch) * static_cast<uint64_t>(h);
    int16_t *gx = Mem_AllocArray<int16_t>(mem, n);
    MemGuard<int16_t> gxGuard(mem, gx);
    int16_t *gy = gx != nullptr ? Mem_AllocArray<int16_t>(mem, n) : nullptr;
    MemGuard<int16_t> gyGuard(mem, gy);
    if (gy == nullptr) return LMV_ERR_NO_MEMORY;
    uint64_t sum = 0;
    uint32_t max = 0;
    TDB_Sobel3x3(gray, grayPitch, gx, gy, costPitch, cost, costPitch, w, h, &sum, &max);
    // A flat picture has no edges or texture, so both maps get their empty values and the
    // threshold search is skipped.
    if (max == 0) {
        for (int32_t y = 0; y < h; ++y) {
            Mem_Set(Row(edges, edgePitch, y), 1, static_cast<uint32_t>(w));
            Mem_Set(Row(texture, texturePitch, y), 255, static_cast<uint32_t>(w));
        }
        return 0;
    }
    int32_t high = 0;
    const int32_t r = TDB_CannyThresholds(mem, gx, gy, costPitch, skin, skinPitch, w, h, max, 5, &high);
    if (r != 0) return r;
    // The limits keep a nearly flat face from turning noise into edges and a harsh one from losing
    // its edges. The low threshold follows at 60 percent: 50 gives 30, 200 gives 120.
    high = high < 50 ? 50 : (high > 200 ? 200 : high);
    const int32_t low = high * 60 / 100;
    return TDB_CannyCore(mem, gx, gy, costPitch, edges, edgePitch, texture, texturePitch, skin, skinPitch, w, h, sum,
                         low, high);
}
