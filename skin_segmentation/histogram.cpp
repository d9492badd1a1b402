// Colour histograms of the skin and background classes: hard counts for
// 3-byte images, trilinear soft votes for packed 4:2:2.
#include "core/pixel_layout.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

// Gives the exponent when v is a power of two and -1 otherwise: 512 gives 9, 500 gives -1.
// DLX_HistSplat needs this to replace a division by a shift.
int32_t Log2Exact(int64_t v) {
    int32_t s = 0;
    while ((int64_t{1} << s) < v) ++s;
    return (int64_t{1} << s) == v ? s : -1;
}

// Returns zeroed bins, or null both for an empty count and for a failed allocation. The byte size
// is passed as 32 bits, so count has to stay below 2^30.
uint32_t *AllocBins(MemPool *mem, int64_t count) {
    if (count < 1) return nullptr;
    uint32_t *bins = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(count));
    if (bins != nullptr) Mem_Set(bins, 0, static_cast<uint32_t>(count * 4));
    return bins;
}

int64_t BinCount(const DlxHistogram *h) { return static_cast<int64_t>(h->axis0) * h->axis1 * h->axis2; }

// The size is recomputed from the axes, so they must not change between DLX_HistAlloc and a later
// build.
void Clear(DlxHistogram *h) {
    h->total = 0;
    const int64_t n = BinCount(h);
    if (h->bins != nullptr && n > 0) Mem_Set(h->bins, 0, static_cast<uint32_t>(n * 4));
}


// Hard count over a 3-byte image into two cubes of N0 x N1 x N2 bins.
void CountBytes(const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel, int32_t bgLabel,
                const int32_t axes[3], uint32_t *fg, uint32_t *bg, int32_t *fgCount, int32_t *bgCount) {
    int32_t nf = 0, nb = 0;
    // Taking the smaller size keeps the scan inside both image and labels when they differ.
    const int32_t w = DlxMin(image->width, labels->width);
    const int32_t h = DlxMin(image->height, labels->height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = image->plane[0] + static_cast<int64_t>(y) * image->pitch[0];
        const uint8_t *l = labels->rows[y];
        for (int32_t x = 0; x < w; ++x, p += 3) {
            // Each channel is scaled to its axis, then combined with the first channel varying
            // slowest. With 16 bins per axis, (200, 100, 50) maps to 12, 6, 3 and so to (12 * 16 +
            // 6) * 16 + 3 = 3171.
            const int32_t bin = (((p[0] * axes[0]) >> 8) * axes[1] + ((p[1] * axes[1]) >> 8)) * axes[2] +
                                ((p[2] * axes[2]) >> 8);
            if (l[x] == fgLabel) {
                ++fg[bin];
                ++nf;
            } else if (l[x] == bgLabel) {
                ++bg[bin];
                ++nb;
            }
        }
    }
    *fgCount = nf;
    *bgCount = nb;
}

// Walks the packed pairs and lets vote add each labelled pixel to its class. vote returns the
// highest bin it touched, so the two outputs are peak heights, not pixel counts as in CountBytes.
// Other labels are ignored.
template <typename Vote>
void VoteYuyv(const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel, int32_t bgLabel, Vote vote,
              int32_t *fgPeak, int32_t *bgPeak) {
    int32_t pf = 0, pb = 0;
    const int32_t w = DlxMin(image->width, labels->width);
    const int32_t h = DlxMin(image->height, labels->height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = image->plane[0] + static_cast<int64_t>(y) * image->pitch[0];
        const uint8_t *l = labels->rows[y];
        for (int32_t x = 0; x + 1 < w; x += 2, p += 4) {
            for (int32_t k = 0; k < 2; ++k) {
                const uint32_t colour = core::Pack(p[2 * k], p[1], p[3]);
                if (l[x + k] == fgLabel)
                    pf = DlxMax(pf, vote(colour, true));
                else if (l[x + k] == bgLabel)
                    pb = DlxMax(pb, vote(colour, false));
            }
        }
    }
    *fgPeak = pf;
    *bgPeak = pb;
}

}  // namespace

// The caller sets the three axes first; total and bins are overwritten, so an array still held
// would be lost.
int32_t DLX_HistAlloc(MemPool *mem, DlxHistogram *hist) {
    if (hist == nullptr) return DLX_ERR_NULLARG;
    hist->total = 0;
    hist->bins = nullptr;
    const int64_t n = BinCount(hist);
    // An empty shape is not an error: it returns 0 with null bins, which the build functions then
    // reject with DLX_ERR_NULLARG.
    if (n < 1 || hist->axis0 < 1) return 0;
    hist->bins = AllocBins(mem, n);
    return hist->bins != nullptr ? 0 : DLX_ERR_NOMEM;
}

void DLX_HistFree(MemPool *mem, DlxHistogram *hist) {
    if (hist == nullptr) return;
    Mem_Free(mem, hist->bins);
    hist->bins = nullptr;
}

// Counts both classes afresh, dropping earlier contents, and stores the number of pixels of each
// class as its total.
int32_t DLX_HistBuildBgr(const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel, int32_t bgLabel,
                         DlxHistogram *fg, DlxHistogram *bg) {
    if (image == nullptr || labels == nullptr || fg == nullptr || bg == nullptr || fg->bins == nullptr ||
        bg->bins == nullptr)
        return DLX_ERR_NULLARG;
    if (image->format != DLX_FMT_BGR24) return DLX_ERR_BADARG;
    Clear(fg);
    Clear(bg);
    // The axes of fg index both arrays, so bg must have been allocated with the same shape.
    const int32_t axes[3] = {fg->axis0, fg->axis1, fg->axis2};
    CountBytes(image, labels, fgLabel, bgLabel, axes, fg->bins, bg->bins, &fg->total, &bg->total);
    return 0;
}

// Spreads one vote over the up to eight bins whose centres surround the colour, weighted by
// closeness along each axis. Returns the tallest bin it touched, or 0 without voting when the axes
// don't suit.
int32_t DLX_HistSplat(uint32_t colour, uint32_t *bins, int32_t weight, const int32_t axes[3]) {
    int32_t b[3], l[3], u[3], c[3];
    c[0] = (colour >> 16) & 0xFF;
    c[1] = (colour >> 8) & 0xFF;
    c[2] = colour & 0xFF;
    int64_t product = 1;
    for (int k = 0; k < 3; ++k) {
        if (axes[k] < 1) return 0;
        b[k] = 256 / axes[k];
        if (b[k] < 1) return 0;
        // Finds the nearest bin centre at or below the channel value. With 32 bins the width is 8,
        // so 102 gives ((4 + 102) / 8) * 8 - 4 = 100 and an upper centre of 108.
        l[k] = ((b[k] / 2 + c[k]) / b[k]) * b[k] - b[k] / 2;
        u[k] = l[k] + b[k];
        product *= b[k];
    }
    const int32_t s = Log2Exact(product);
    // The shares are normalised by shifting, which works just when the product of the three bin
    // widths is a power of two: 16 x 32 x 32 bins give 16 * 8 * 8 = 1024 and s = 10.
    if (s < 0) return 0;
    int32_t peak = 0;
    for (int corner = 0; corner < 8; ++corner) {
        int32_t idx[3];
        int64_t share = weight;
        bool used = true;
        for (int k = 0; k < 3 && used; ++k) {
            const bool upper = (corner >> (2 - k)) & 1;
            const int32_t centre = upper ? u[k] : l[k];
            // Near the ends of the range one centre lies outside the cube. For value 2 with width
            // 8 the lower centre is -4, so that corner is skipped and its share is lost, not moved
            // to the other side.
            used = upper ? centre < 256 : centre > 0;
            idx[k] = (centre * axes[k]) >> 8;
            // The closer centre gets the larger factor: 102 between 100 and 108 gives 6 to the
            // lower and 2 to the upper. With all channels at 102 and weight 255, the lowest corner
            // adds 255 * 216 >> 9 = 107.
            share *= upper ? c[k] - l[k] : u[k] - c[k];
        }
        if (!used) continue;
        uint32_t &bin = bins[(idx[0] * axes[1] + idx[1]) * axes[2] + idx[2]];
        bin += static_cast<uint32_t>(share >> s);
        // Clipped so that a bin above the int32_t range can't turn into a negative peak.
        peak = DlxMax(peak, static_cast<int32_t>(bin > 0x7FFFFFFFu ? 0x7FFFFFFFu : bin));
    }
    return peak;
}

// Fixed 32-bin form for the DlxHistPair cubes, where each bin is 8 values wide.
int32_t DLX_HistSplat8(uint32_t colour, uint32_t *bins, int32_t weight) {
    static const int32_t kAxes[3] = {32, 32, 32};
    return DLX_HistSplat(colour, bins, weight, kAxes);
}

// Soft-vote counterpart of DLX_HistBuildBgr. Each class uses its own axes, and total becomes the
// peak bin, which TLinksYuyv relies on for its gain.
int32_t DLX_HistBuildYuyv(const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel, int32_t bgLabel,
                          DlxHistogram *fg, DlxHistogram *bg) {
    if (image == nullptr || labels == nullptr || fg == nullptr || bg == nullptr || fg->bins == nullptr ||
        bg->bins == nullptr)
        return DLX_ERR_NULLARG;
    if (image->format != DLX_FMT_YUYV) return DLX_ERR_BADARG;
    Clear(fg);
    Clear(bg);
    const int32_t fgAxes[3] = {fg->axis0, fg->axis1, fg->axis2};
    const int32_t bgAxes[3] = {bg->axis0, bg->axis1, bg->axis2};
    VoteYuyv(
        image, labels, fgLabel, bgLabel,
        [&](uint32_t colour, bool skin) {
            return skin ? DLX_HistSplat(colour, fg->bins, 255, fgAxes) : DLX_HistSplat(colour, bg->bins, 255, bgAxes);
        },
        &fg->total, &bg->total);
    return 0;
}

// Dereferences image and pair without null checks; DLX_HistPairBuild makes them first. The cube
// size comes from the caller's binsPerAxis.
int32_t DLX_HistPairBytes(MemPool *mem, const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel,
                          int32_t bgLabel, DlxHistPair *pair) {
    if (image->format != DLX_FMT_BGR24 && image->format != DLX_FMT_YUV24) return DLX_ERR_BADARG;
    const int32_t n = pair->binsPerAxis;
    const int64_t count = static_cast<int64_t>(n) * n * n;
    pair->fgBins = AllocBins(mem, count);
    pair->bgBins = AllocBins(mem, count);
    if (pair->fgBins == nullptr || pair->bgBins == nullptr) {
        // One of the two allocations may have succeeded; this releases it and leaves both pointers
        // null.
        DLX_HistPairFree(mem, pair);
        return DLX_ERR_NOMEM;
    }
    const int32_t axes[3] = {n, n, n};
    CountBytes(image, labels, fgLabel, bgLabel, axes, pair->fgBins, pair->bgBins, &pair->fgTotal, &pair->bgTotal);
    return 0;
}

int32_t DLX_HistPairYuyv(MemPool *mem, const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel,
                         int32_t bgLabel, DlxHistPair *pair) {
    if (image == nullptr || labels == nullptr || pair == nullptr) return DLX_ERR_NULLARG;
    if (image->format != DLX_FMT_YUYV) return DLX_ERR_BADARG;
    // Matches the 32 bins per axis of DLX_HistSplat8. binsPerAxis isn't consulted here, yet
    // TLinkOne indexes by it, so it has to be 32 for a pair built this way.
    constexpr int64_t kCube = 32 * 32 * 32;
    pair->fgBins = AllocBins(mem, kCube);
    pair->bgBins = AllocBins(mem, kCube);
    if (pair->fgBins == nullptr || pair->bgBins == nullptr) {
        DLX_HistPairFree(mem, pair);
        return DLX_ERR_NOMEM;
    }
    VoteYuyv(
        image, labels, fgLabel, bgLabel,
        [&](uint32_t colour, bool skin) { return DLX_HistSplat8(colour, skin ? pair->fgBins : pair->bgBins, 255); },
        &pair->fgTotal, &pair->bgTotal);
    return 0;
}

// Picks the hard count or the soft vote by pixel format and fills the pair that
// DLX_GraphCutTracked later takes as its prior.
int32_t DLX_HistPairBuild(MemPool *mem, const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel,
                          int32_t bgLabel, DlxHistPair *pair) {
    if (image == nullptr || labels == nullptr || pair == nullptr) return DLX_ERR_NULLARG;
    // Old pointers are dropped without being freed, so a pair being reused must go through
    // DLX_HistPairFree first.
    pair->fgBins = pair->bgBins = nullptr;
    pair->fgTotal = pair->bgTotal = 0;
    if (image->format == DLX_FMT_BGR24 || image->format == DLX_FMT_YUV24)
        return DLX_HistPairBytes(mem, image, labels, fgLabel, bgLabel, pair);
    if (image->format == DLX_FMT_YUYV) return DLX_HistPairYuyv(mem, image, labels, fgLabel, bgLabel, pair);
    // An unhandled format reports success with null bins, which DLX_GraphCutTracked refuses with
    // DLX_ERR_NULLARG.
    return 0;
}

// Clears the pointers so the pair can be built again; the totals and binsPerAxis keep their
// values.
void DLX_HistPairFree(MemPool *mem, DlxHistPair *pair) {
    if (pair == nullptr) return;
    Mem_Free(mem, pair->fgBins);
    Mem_Free(mem, pair->bgBins);
    pair->fgBins = pair->bgBins = nullptr;
}
