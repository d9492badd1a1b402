// All-faces colour tracking: a 4 x 16 x 16 histogram of the skin under the
// mask (kept, decayed, across frames when the engine holds a history) paints
// every pixel whose colour is frequent in it.
#include "memory/mem.h"
#include "skin_engine/image/pixel.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

namespace {

// 4 luma bins x 16 U bins x 16 V bins.
constexpr int32_t kTableWords = 1024;

// Linear weights of the two bin centres around v; bins of `width` samples.
struct Axis {
    int32_t bin[2];
    int32_t weight[2];
    bool used[2];
};

// For v = 100 and width 64 the bins are 1 and 2, centred on 96 and 160, with weights 60 and 4. The
// weights add up to width, which must be a power of two for the mask to work. Near the ends one
// bin falls off the table: v = 10 gives bin -1, which is flagged unused.
Axis Split(int32_t v, int32_t width) {
    const int32_t half = width / 2;
    const int32_t c = (v + half) & ~(width - 1);
    Axis a{};
    a.bin[0] = c / width - 1;
    a.weight[0] = c + half - v;
    a.used[0] = c - half > 0;
    a.bin[1] = c / width;
    a.weight[1] = v - (c - half);
    a.used[1] = c + half < 256;
    return a;
}

// Builds the histogram in work, finds its peak and paints mask from it. facePlane may be mask
// itself, or null to paint from history alone. history may be null too, and is written only at the
// very end, so an early return leaves it untouched.
template <typename Read>
int32_t TrackWith(MemPool *mem, const Read &read, const MrvPlane *facePlane, uint32_t *history, MrvPlane *mask) {
    uint32_t *work = Mem_AllocArray<uint32_t>(mem, kTableWords);
    if (work == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(work, 0, kTableWords * sizeof(uint32_t));
    // Covers the several returns below, none of which frees work itself.
    MemGuard<uint32_t> guard(mem, work);
    if (facePlane == nullptr) {
        // A frame without faces paints from the history alone.
        if (history != nullptr) Mem_Copy(work, history, kTableWords * sizeof(uint32_t));
    } else {
        if (facePlane != mask) {
            const int32_t r = MrvPlane_Copy(facePlane, mask);
            if (r != 0) return r;
        }
        if (facePlane->height == 0) return 0;
        // Sums in 64 bits: sum U * m over 65536 samples passes 2^32.
        int64_t total = 0, sumU = 0, sumV = 0;
        for (int32_t y = 0; y < facePlane->height; ++y) {
            const uint8_t *m = At(*facePlane, 0, y);
            for (int32_t x = 0; x < facePlane->width; ++x) {
                if (m[x] == 0) continue;
                const uint32_t c = read(x, y);
                // Each sample counts by its mask value, so soft edges pull less on the mean than
                // full skin.
                total += m[x];
                sumU += static_cast<int64_t>(U(c)) * m[x];
                sumV += static_cast<int64_t>(V(c)) * m[x];
            }
        }
        // Without a single set sample there is no mean to divide for, and the history is not
        // decayed.
        if (total < 1) return 0;
        // Moves the face's mean chroma to the centre of the skin-tone gate.
        const int32_t du = static_cast<int32_t>(108 - sumU / total), dv = static_cast<int32_t>(159 - sumV / total);
        // Older frames fade by an eighth each time: 800 becomes 700, and after five frames about
        // half is left. The product is taken in 64 bits because 7 times a large count may not fit
        // in 32.
        if (history != nullptr)
            for (int32_t i = 0; i < kTableWords; ++i)
                work[i] = static_cast<uint32_t>(static_cast<uint64_t>(history[i]) * 7 / 8);
        for (int32_t y = 0; y < facePlane->height; ++y) {
            const uint8_t *m = At(*facePlane, 0, y);
            for (int32_t x = 0; x < facePlane->width; ++x) {
                if (m[x] == 0) continue;
                const uint32_t c = read(x, y);
                // The shift serves the gate alone. With a mean U of 120, du is -12 and a U of 125
                // is tested as 113. The histogram receives the unshifted colour, since the
                // painting pass looks colours up unshifted as well.
                const int32_t u = static_cast<int32_t>(U(c)) + du, v = static_cast<int32_t>(V(c)) + dv;
                if (PassesGate(static_cast<int32_t>(Y(c)), u, v)) MrvSkin_TrackAccumulate(c, work, m[x]);
            }
        }
    }
    uint32_t peak = 0;
    for (int32_t i = 0; i < kTableWords; ++i)
        if (work[i] > peak) peak = work[i];
    // Nothing was collected, so nothing is painted; this also guards the division by peak.
    if (peak == 0) return 0;
    for (int32_t y = 0; y < mask->height; ++y) {
        uint8_t *s = At(*mask, 0, y);
        for (int32_t x = 0; x < mask->width; ++x) {
            // Scales the bin against the fullest one. With a peak of 2000, a bin of 500 gives 63
            // and is ignored, while 600 gives 76 and is painted.
            const uint64_t v = static_cast<uint64_t>(work[MrvSkin_TrackBin(read(x, y))]) * 255 / peak;
            // Painting only raises a sample, so stronger values already in the mask survive.
            if (v >= 65 && v > s[x]) s[x] = static_cast<uint8_t>(v);
        }
    }
    // Painted samples can lie anywhere, so the rect becomes the whole plane.
    mask->rect[0] = 0;
    mask->rect[1] = 0;
    mask->rect[2] = mask->width;
    mask->rect[3] = mask->height;
    if (history != nullptr) Mem_Copy(history, work, kTableWords * sizeof(uint32_t));
    return 0;
}

}  // namespace

// Size of a history buffer, counted in 32-bit words, not bytes.
int32_t MrvSkin_TrackBufferWords(void) { return kTableWords; }

// Spreads weight over up to eight neighbouring bins, two per axis, and returns the largest count
// among those it touched. Splitting this way lets a small colour change shift the counts gradually
// rather than jump between bins. The share of a bin outside the table is dropped.
uint32_t MrvSkin_TrackAccumulate(uint32_t colour, uint32_t *table, int32_t weight) {
    const Axis ay = Split(static_cast<int32_t>(Y(colour)), 64);
    const Axis au = Split(static_cast<int32_t>(U(colour)), 16);
    const Axis av = Split(static_cast<int32_t>(V(colour)), 16);
    uint32_t largest = 0;
    for (int i = 0; i < 2; ++i) {
        if (!ay.used[i]) continue;
        for (int j = 0; j < 2; ++j) {
            if (!au.used[j]) continue;
            for (int k = 0; k < 2; ++k) {
                if (!av.used[k]) continue;
                // A colour at the centre of its bin on all axes has weights 64, 16 and 16, so a
                // weight of 255 arrives whole. With 60 instead of 64 on luma that bin receives
                // 239.
                uint32_t &bin = table[ay.bin[i] * 256 + au.bin[j] * 16 + av.bin[k]];
                // The three weights multiply to 16384 in total.
                const int64_t share =
                    (static_cast<int64_t>(ay.weight[i]) * weight * au.weight[j] * av.weight[k]) >> 14;
                bin += static_cast<uint32_t>(share);
                if (bin > largest) largest = bin;
            }
        }
    }
    return largest;
}

// Reads the image at mask coordinates times the scales, so the scaled mask must fit inside the
// image. NV21 has its own reader; other layouts are resolved once, outside the pixel loops.
int32_t MrvSkin_Track(MemPool *mem, const MrvImage *image, const MrvPlane *facePlane, uint32_t *history,
                      MrvPlane *mask, int32_t scaleX, int32_t scaleY) {
    if (image->format == MRV_FMT_NV21) return MrvSkin_TrackNv21(mem, image, facePlane, history, mask, scaleX, scaleY);
    // A copy of the descriptor, so normalising does not alter the caller's image.
    MrvImage img = *image;
    if (MrvFmt_IsPlanar(img.format) && MrvImg_Normalize(&img) != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
    // Stays in force if no layout matches the format and the callback is not run.
    int32_t result = LMV_ERR_UNSUPPORTED_FORMAT;
    MrvPx_WithLayout(img.format, [&](auto f) {
        constexpr uint32_t F = decltype(f)::value;
        auto read = [&](int32_t x, int32_t y) { return mrv_px::Get<F>(img, x * scaleX, y * scaleY); };
        result = TrackWith(mem, read, facePlane, history, mask);
    });
    return result;
}

int32_t MrvSkin_TrackNv21(MemPool *mem, const MrvImage *image, const MrvPlane *facePlane, uint32_t *history,
                          MrvPlane *mask, int32_t scaleX, int32_t) {
    MrvImage img = *image;
    if (MrvImg_Normalize(&img) != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
    // scaleX serves both axes here (detection passes equal scales).
    auto read = [&](int32_t x, int32_t y) {
        const int32_t px = x * scaleX, py = y * scaleX;
        const uint8_t luma = img.plane[0][static_cast<ptrdiff_t>(img.pitch[0]) * py + px];
        // Chroma has half the rows and is stored in V, U pairs. Clearing the low bit of px finds
        // the start of the pair: px = 7 reads V at byte 6 and U at byte 7.
        const uint8_t *c = img.plane[1] + static_cast<ptrdiff_t>(img.pitch[1]) * (py / 2) + (px & ~1);
        return Pack(luma, c[1], c[0]);
    };
    return TrackWith(mem, read, facePlane, history, mask);
}

// Floods one region and reports the sum of its mask values and its half-open box. The mask is only
// read. visited must be zeroed before the first call and carries the marks on to later ones.
void MrvSkin_LabelRegion(uint8_t *visited, int32_t visitedPitch, const uint8_t *mask, int32_t maskPitch,
                         int32_t width, int32_t height, int32_t x, int32_t y, int32_t *sum, int32_t bounds[4],
                         void *stackMem, int32_t entries) {
    int32_t total = 0;
    // `entries` = width x height always suffices.
    const FloodBounds b = _Flood4(width, height, x, y, static_cast<Cell *>(stackMem), entries,
                                  [&](int32_t cx, int32_t cy) {
                                      uint8_t *v = visited + static_cast<ptrdiff_t>(visitedPitch) * cy + cx;
                                      const uint8_t m = mask[static_cast<ptrdiff_t>(maskPitch) * cy + cx];
                                      // Any non-zero mark blocks the flood: 255 from this region
                                      // as well as the 128 that MrvSkin_TrackPostProcess sets on
                                      // closed boxes.
                                      if (m == 0 || *v != 0) return false;
                                      *v = 255;
                                      total += m;
                                      return true;
                                  });
    bounds[0] = b.minX;
    bounds[1] = b.minY;
    bounds[2] = b.maxX + 1;
    bounds[3] = b.maxY + 1;
    *sum = total;
}

// Labels the regions inside the mask's rect one after another and clears those whose values sum to
// less than 2040. All coordinates in the loops are relative to the rect's corner.
int32_t MrvSkin_TrackPostProcess(MemPool *mem, MrvPlane *mask) {
    int32_t r[4] = {mask->rect[0], mask->rect[1], mask->rect[2], mask->rect[3]};
    MrvPlane_ClampRect(r, 0, 0, mask->width, mask->height);
    const int32_t w = r[2] - r[0], h = r[3] - r[1];
    if (w < 1 || h < 1) return 0;
    const int32_t vpitch = Mem_Align4(w);
    uint8_t *visited = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(vpitch) * static_cast<uint64_t>(h));
    Cell *stack = Mem_AllocArray<Cell>(mem, static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
    if (visited == nullptr || stack == nullptr) {
        Mem_Free(mem, visited);
        Mem_Free(mem, stack);
        return LMV_ERR_NO_MEMORY;
    }
    Mem_Set(visited, 0, static_cast<uint32_t>(vpitch * h));
    uint8_t *origin = At(*mask, r[0], r[1]);
    const int32_t entries = w * h;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (origin[static_cast<ptrdiff_t>(mask->pitch) * y + x] == 0 ||
                visited[static_cast<ptrdiff_t>(vpitch) * y + x] != 0)
                continue;
            int32_t sum = 0, box[4];
            MrvSkin_LabelRegion(visited, vpitch, origin, mask->pitch, w, h, x, y, &sum, box, stack, entries);
            // Less than eight full-strength samples is a speck. Every byte of
            // the box is then closed, so nothing inside it starts a region.
            for (int32_t by = box[1]; by < box[3]; ++by) {
                uint8_t *v = visited + static_cast<ptrdiff_t>(vpitch) * by;
                uint8_t *m = origin + static_cast<ptrdiff_t>(mask->pitch) * by;
                for (int32_t bx = box[0]; bx < box[2]; ++bx) {
                    // 255 singles out the region just flooded, so neighbours sharing its box keep
                    // their samples. Ten samples of 200 sum to 2000 and are cleared; eleven reach
                    // 2200 and stay.
                    if (v[bx] == 255 && sum < 2040) m[bx] = 0;
                    // Turning 255 into 128 leaves 255 free to mean the next region only.
                    v[bx] = 128;
                }
            }
        }
    }
    Mem_Free(mem, stack);
    Mem_Free(mem, visited);
    return 0;
}
