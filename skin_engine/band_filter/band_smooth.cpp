// The band filter's entry: parameters per channel and level, the block walk
// under the band mask, flat blocks.
#include <assert.h>

#include "core/cpu.h"
#include "engine/lumivelle.h"
#include "skin_engine/band_filter/band.h"

// 16 exp(-i / 16) + 0.5 with the fraction dropped (checked against exp in
// the tests).
const uint8_t kBandExpWeights[64] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4,
                                     4,  4,  4,  3,  3,  3,  3,  3,  2,  2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
                                     1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// On failure the weights end up as a null table with count 0, a state Band_FreeExpWeights accepts,
// so a caller may free them whatever this returned.
int32_t Band_BuildExpWeights(MemPool *mem, BandWeights *w) {
    w->table = static_cast<uint8_t *>(Mem_AllocBuffer(mem, 64));
    if (w->table == nullptr) {
        w->count = 0;
        return LMV_ERR_NO_MEMORY;
    }
    Mem_CopyBuffer(w->table, kBandExpWeights, 64);
    w->count = 64;
    return 0;
}

void Band_FreeExpWeights(MemPool *mem, BandWeights *w) {
    if (w->table != nullptr) Mem_FreeBuffer(mem, w->table);
    w->table = nullptr;
    w->count = 0;
}

namespace {

// Pulls a block of small variance toward the coarser level or its mean; 1
// when it did.
int32_t FlatBlock(const BandKernels &k, uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                  int32_t B, const uint8_t *coarser, int32_t coarserPitch, int32_t strength, int32_t limit) {
    // The statistics window stays 8x8 whatever the block size, centred on the block: a 4x4 block
    // gives inset 2, so the window starts two samples up and to the left.
    const int32_t inset = (8 - B) / 2;
    int32_t sum = 0, var = 0;
    k.blockStats(src - inset * srcPitch - inset, srcPitch, &sum, &var);
    // Widened to 64 bits before the shift, since a limit of 524288 or more shifted by 12 would not
    // fit in an int32_t.
    if ((int64_t)var > ((int64_t)limit << 12)) return 0;
    // The mean fallback rounds the sum of 64 samples to nearest: 6440 gives (6440 + 32) >> 6 =
    // 101.
    if (coarser != nullptr) k.pullToCoarse(coarser, coarserPitch, dst, dstPitch, strength, B);
    else k.pullToMean(dst, dstPitch, (sum + 32) >> 6, strength, B);
    return 1;
}

}  // namespace

// Other kinds have no statistics (variance 0) and no pulls.
int32_t Band_FlatBlock(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t B,
                       const uint8_t *coarser, int32_t coarserPitch, int32_t strength, int32_t kind, int32_t limit) {
    const BandKernels *k = Band_Kernels(kind);
    if (k == nullptr) return limit >= 0 ? 1 : 0;
    return FlatBlock(*k, dst, dstPitch, src, srcPitch, B, coarser, coarserPitch, strength, limit);
}

namespace {

inline int32_t FloorLog2(int32_t v) {
    int32_t s = 0;
    while (v > 1) {
        v >>= 1;
        s++;
    }
    return s;
}

inline uint8_t *InteriorAt(const PyrPaddedPlane *p, int32_t x, int32_t y) {
    return p->data + (ptrdiff_t)(p->borderTop + y) * p->pitch + p->borderLeft + x;
}

}  // namespace

BandMatchFn Band_MatcherFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    if (features & kCpuAvx2) return Band_MatchBlockAvx2;
#endif
    (void)features;
    return Band_MatchBlock;
}

int32_t Band_FilterBlocks(MemPool *mem, PyrPaddedPlane *src, BandMask *mask, BandBlockParams *bp,
                          PyrPaddedPlane *dst) {
    return Band_FilterBlocksWith(mem, src, mask, bp, dst, Cpu_Table<BandMatchFn, Band_MatcherFor>());
}

// Both allocations come before the first write to dst, so an out-of-memory return leaves the
// destination untouched.
int32_t Band_FilterBlocksWith(MemPool *mem, PyrPaddedPlane *src, BandMask *mask, BandBlockParams *bp,
                              PyrPaddedPlane *dst, BandMatchFn match) {
    const int32_t W = src->width - src->borderLeft - src->borderRight;
    const int32_t H = src->height - src->borderTop - src->borderBottom;
    const int32_t B = bp->blockSize;
    const int32_t kind = src->type;
    const BandKernels *kernels = Band_Kernels(kind);
    // Blocks, their statistics windows and search windows reach 8 samples
    // into the borders.
    assert(src->borderLeft >= 8 && src->borderTop >= 8 && src->borderRight >= 8 && src->borderBottom >= 8);
    BandWeights weights{};
    int32_t r = Band_BuildExpWeights(mem, &weights);
    if (r != 0) return r;
    uint8_t *work = static_cast<uint8_t *>(Mem_AllocBuffer(mem, BAND_WORK_BYTES));
    if (work == nullptr) {
        Band_FreeExpWeights(mem, &weights);
        return LMV_ERR_NO_MEMORY;
    }
    // The loop below writes only where the mask is nonzero, so this copy is what the other blocks
    // show in dst. When both planes share their data it is not needed.
    if (src != dst && src->data != dst->data)
        Mem_CopyRows(InteriorAt(dst, -8, -8), dst->pitch, InteriorAt(src, -8, -8), src->pitch, W + 16, H + 16);
    // Shifts the grid by half a block when the remainder is under half a block, so no block hangs
    // more than B / 2 over an edge. With B = 8, W = 98 leaves 2: blocks start at -4 and the last
    // covers 92 to 99. W = 100 leaves 4: they start at 0.
    const int32_t xOff = W % B < B / 2 ? B / 2 : 0;
    const int32_t yOff = H % B < B / 2 ? B / 2 : 0;
    const int32_t xs = FloorLog2(mask->xScale), ys = FloorLog2(mask->yScale);
    const uint8_t *maskOrigin = mask->data + (ptrdiff_t)mask->borderTop * mask->pitch + mask->borderLeft;
    // Kinds without kernels leave every block as it is.
    for (int32_t by = -yOff; kernels != nullptr && by < H; by += B) {
        // Rounds to the nearest mask row. The shifted grid can yield negative rows: by = -4 with a
        // shift of 2 gives (-4 + 2) >> 2 = -1, so the mask needs border samples there.
        const int32_t my = (by + ((1 << ys) >> 1)) >> ys;
        for (int32_t bx = -xOff; bx < W; bx += B) {
            const int32_t mx = (bx + ((1 << xs) >> 1)) >> xs;
            const int32_t m = maskOrigin[(ptrdiff_t)my * mask->pitch + mx];
            if (m == 0) continue;
            uint8_t *d = InteriorAt(dst, bx, by);
            const uint8_t *s = InteriorAt(src, bx, by);
            if (bp->flatFactor > 0) {
                // The coarser level is addressed at half the coordinates; bx and by are multiples
                // of B / 2, so with blocks of 4 or 8 the halving is exact for negative values too.
                const uint8_t *c = bp->coarser != nullptr ? InteriorAt(bp->coarser, bx / 2, by / 2) : nullptr;
                const int32_t cp = bp->coarser != nullptr ? bp->coarser->pitch : 0;
                // The limit grows with the mask value, so strongly masked blocks pass as flat more
                // easily; a block handled here skips the search.
                if (FlatBlock(*kernels, d, dst->pitch, s, src->pitch, B, c, cp, bp->strength, bp->flatFactor * m))
                    continue;
            }
            if (bp->radius + bp->steps > 0)
                match(s, src->pitch, d, dst->pitch, kind, B, bp->steps, bp->radius, bp->strength, m, bp->threshold,
                      &weights, work, BAND_WORK_BYTES);
        }
    }
    Mem_FreeBuffer(mem, work);
    Band_FreeExpWeights(mem, &weights);
    return 0;
}

void Band_DeriveBlockParams(const BandParams *params, BandBlockParams *out) {
    BandBlockParams bp{};
    bp.strength = params->strength;
    bp.coarser = params->coarser;
    bp.blockSize = 8;
    bp.flatFactor = 0;
    bp.radius = 3;
    bp.steps = 0;
    const int32_t level = params->level;
    const bool luma = params->variant == 0;
    bp.blockSize = level <= 1 ? 8 : 4;
    // Luma thresholds climb from level 4: (5 * 4 - 10) * 8 = 80, then 120 at level 5.
    if (luma) bp.threshold = level >= 4 ? (5 * level - 10) * 8 : 40;
    else bp.threshold = level == 0 ? 20 : 40;
    if (params->flags & BAND_FLAG_SMALL_SEARCH) {
        bp.radius = 1;
        bp.steps = 2;
        bp.threshold = level <= 1 ? 20 : 40;
        if (level >= 2) bp.blockSize = 4;
    }
    if (params->flags & BAND_FLAG_FLAT) {
        // A factor of 0, from level 3 up, turns the flat test off in the block walk; negative
        // levels use the first entry.
        static const int32_t kLuma[4] = {16, 8, 1, 0}, kColour[4] = {4, 2, 1, 0};
        bp.flatFactor = level < 4 ? (luma ? kLuma : kColour)[level < 0 ? 0 : level] : 0;
    }
    if (params->flags & BAND_FLAG_NO_SEARCH) bp.radius = 0;
    *out = bp;
}

int32_t Band_EdgeSmooth(MemPool *mem, PyrPaddedPlane *src, BandMask *mask, BandParams *params,
                        PyrPaddedPlane *dst) {
    // Returns success without touching dst, so a caller with a separate destination must not
    // expect a copy of src there.
    if (params->strength == 256 || params->flags == 0) return 0;
    BandBlockParams bp;
    Band_DeriveBlockParams(params, &bp);
    return Band_FilterBlocks(mem, src, mask, &bp, dst);
}
