// Edge-aware band filter: smooths one pyramid plane block by block under a
// band mask, by block matching (weighted mean of similar patches nearby) or,
// for flat blocks, by pulling toward the coarser level or the block mean.
#ifndef TERNAVO_SKIN_ENGINE_BAND_FILTER_BAND_H
#define TERNAVO_SKIN_ENGINE_BAND_FILTER_BAND_H

#include <stddef.h>
#include <stdint.h>

#include "memory/mem.h"
#include "skin_engine/pyramid/pyr.h"

/* Flag bits of BandParams.flags. */
#define BAND_FLAG_FLAT 0x01
#define BAND_FLAG_SMALL_SEARCH 0x04
#define BAND_FLAG_NO_SEARCH 0x08
#define BAND_FLAG_BLOCKS 0x10

/* Bytes of the work buffer of one Band_FilterBlocks call. */
#define BAND_WORK_BYTES 4096

typedef struct BandParams {
    int32_t strength; /* share of the unfiltered sample out of 256 */
    int32_t variant;  /* 0 luma, 1 or 2 a colour channel */
    int32_t level;
    int32_t flags;
    PyrPaddedPlane *coarser; /* next coarser Gaussian level or null */
} BandParams;

typedef struct BandMask {
    uint8_t *data;
    int32_t width;  /* including the borders */
    int32_t height;
    int32_t pitch;
    int32_t borderLeft;
    int32_t borderTop;
    int32_t borderRight;
    int32_t borderBottom;
    int32_t xScale; /* plane samples per mask sample at the filtered level */
    int32_t yScale;
} BandMask;

typedef struct BandBlockParams {
    int32_t strength;
    int32_t threshold;
    int32_t blockSize;
    int32_t flatFactor;
    int32_t radius;
    int32_t steps;
    PyrPaddedPlane *coarser;
} BandBlockParams;

typedef struct BandWeights {
    uint8_t *table; /* 64 entries: 16 exp(-i / 16) rounded */
    int32_t count;
} BandWeights;

typedef struct BandCandidates {
    int32_t *offsets; /* dx, dy pairs */
    int32_t *values;  /* distance, then weight */
    int32_t count;
} BandCandidates;

typedef struct BandBest {
    int32_t dx;
    int32_t dy;
    int32_t distance;
} BandBest;

static_assert(sizeof(BandParams) == 24 && offsetof(BandParams, coarser) == 16);
static_assert(sizeof(BandMask) == 48 && offsetof(BandMask, xScale) == 36);
static_assert(sizeof(BandBlockParams) == 32 && offsetof(BandBlockParams, coarser) == 24);
static_assert(sizeof(BandWeights) == 16 && sizeof(BandCandidates) == 24);

/* ---- the filter (band_smooth.cpp) ---- */
int32_t Band_EdgeSmooth(MemPool *mem, PyrPaddedPlane *src, BandMask *mask, BandParams *params,
                        PyrPaddedPlane *dst);
/* Threshold, block size, flat factor, radius and steps from the channel,
 * level and flag byte. */
void Band_DeriveBlockParams(const BandParams *params, BandBlockParams *out);
int32_t Band_FilterBlocks(MemPool *mem, PyrPaddedPlane *src, BandMask *mask, BandBlockParams *bp,
                          PyrPaddedPlane *dst);
int32_t Band_FlatBlock(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t blockSize,
                       const uint8_t *coarser, int32_t coarserPitch, int32_t strength, int32_t kind, int32_t limit);
int32_t Band_BuildExpWeights(MemPool *mem, BandWeights *w);
void Band_FreeExpWeights(MemPool *mem, BandWeights *w);
/* The constant behind Band_BuildExpWeights. */
extern const uint8_t kBandExpWeights[64];

/* ---- block matching (band_match.cpp) ---- */
void Band_MatchBlock(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t kind,
                     int32_t blockSize, int32_t steps, int32_t radius, int32_t strength, int32_t maskValue,
                     int32_t threshold, const BandWeights *weights, uint8_t *work, int32_t workBytes);
/* Window rows -R .. 8 + R - 1, columns -a .. 8 + a - 1 of the 8x8 area, a = R
 * rounded up to 4; pitch S. */
void Band_CopyWindow(uint8_t *window, int32_t S, const uint8_t *area, int32_t srcPitch, int32_t kind, int32_t R);
void Band_SearchOffsets(const uint8_t *origin, int32_t S, BandCandidates *c, int32_t radius, BandBest *best,
                        int32_t kind);
void Band_DescentStep(const uint8_t *origin, int32_t S, int32_t position[2], BandCandidates *c, int32_t kind);
int32_t Band_ComputeWeights(BandCandidates *c, int32_t h, const BandWeights *w);
void Band_PairDistH(const uint8_t *origin, int32_t S, BandCandidates *c, BandBest *best, int32_t kind);
void Band_PairDistV(const uint8_t *origin, int32_t S, BandCandidates *c, BandBest *best, int32_t kind);
void Band_PairDistD(const uint8_t *origin, int32_t S, BandCandidates *c, BandBest *best, int32_t kind);
void Band_PairDistA(const uint8_t *origin, int32_t S, BandCandidates *c, BandBest *best, int32_t kind);
void Band_WeightedBlend(const uint8_t *windowBlock, int32_t S, int32_t blockSize, int32_t weightSum,
                        int32_t strength, uint8_t *dst, int32_t dstPitch, int32_t kind, uint8_t *accumulator,
                        const BandCandidates *c);
/* The same matching in one pass for AVX2 (band_match_avx2.cpp, x86-64
 * builds only), equal results; other blocks go to Band_MatchBlock. */
void Band_MatchBlockAvx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t kind,
                         int32_t blockSize, int32_t steps, int32_t radius, int32_t strength, int32_t maskValue,
                         int32_t threshold, const BandWeights *weights, uint8_t *work, int32_t workBytes);
typedef void (*BandMatchFn)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t, int32_t, const BandWeights *, uint8_t *, int32_t);
/* The matcher using only `features` (kCpu bits of core/cpu.h). */
BandMatchFn Band_MatcherFor(uint32_t features);
/* Band_FilterBlocks with a chosen matcher. */
int32_t Band_FilterBlocksWith(MemPool *mem, PyrPaddedPlane *src, BandMask *mask, BandBlockParams *bp,
                              PyrPaddedPlane *dst, BandMatchFn match);
/* Window pitch for a search reach R. */
inline int32_t Band_WindowPitch(int32_t R) { return (2 * R + 23) & ~15; }

/* ---- sample kinds and their kernels; pitches in bytes ---- */
/* Levels are unsigned bytes, bands signed ones: the kernels are written once
 * over these traits (band_kernels.cpp, and band_kernels_sse2.cpp for
 * x86-64), and each kind has a table of them filled once from core/cpu.h.
 * The filter picks the kind's table once per call. */
struct BandU8 {
    static constexpr int32_t kKind = MRV_KIND_U8;
    static constexpr bool kSigned = false;
    static constexpr int32_t kLo = 0, kHi = 255;
    static int32_t Load(const uint8_t *p) { return *p; }
};
struct BandS8 {
    static constexpr int32_t kKind = MRV_KIND_S8;
    static constexpr bool kSigned = true;
    static constexpr int32_t kLo = -128, kHi = 127;
    static int32_t Load(const uint8_t *p) { return (int8_t)*p; }
};

/* Accumulators hold B x B entries, 16-bit (wrapping) or, after widening,
 * 32-bit, in the first 256 bytes of the work buffer. */
typedef void (*BandAccFn)(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t weight, int32_t B);
typedef void (*BandAccPairFn)(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t weightA, const uint8_t *b,
                              int32_t weightB, int32_t B);
/* dst = the blend of v with the accumulator over weightSum. */
typedef void (*BandNormFn)(const uint8_t *v, int32_t pitch, int32_t weightSum, int32_t strength, int32_t B,
                           uint8_t *dst, int32_t dstPitch, const uint8_t *acc);

typedef struct BandKernels {
    /* Sum of absolute differences of two 8x8 patches. */
    int32_t (*sad)(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB);
    /* The sums of the patches at O + offsets[i] against the one at O. */
    void (*sads)(const uint8_t *O, int32_t S, const int32_t (*offsets)[2], int32_t n, int32_t *out);
    /* D of the (2r + 1)^2 - 1 offsets around O in search order. */
    void (*searchDistances)(const uint8_t *O, int32_t S, int32_t r, int32_t *out);
    BandAccFn acc16;
    BandAccPairFn acc16Pair;
    BandAccFn acc32;
    BandAccPairFn acc32Pair; /* the same sums as two acc32 */
    void (*widen)(uint8_t *acc, int32_t n);
    BandNormFn norm16;
    BandNormFn norm32;
    /* Flat blocks: sums over the 8x8 window, and the pulls toward the block
     * mean t or (levels only) the coarser level. */
    void (*blockStats)(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *var);
    void (*pullToMean)(uint8_t *block, int32_t pitch, int32_t t, int32_t strength, int32_t B);
    void (*pullToCoarse)(const uint8_t *coarser, int32_t coarserPitch, uint8_t *block, int32_t pitch,
                         int32_t strength, int32_t B);
} BandKernels;

/* The table of kind T using only `features` (kCpu bits of core/cpu.h). */
template <class T>
BandKernels Band_KernelsFor(uint32_t features);
/* The plain table of kind T (the vector entries fall back to it). */
template <class T>
const BandKernels &Band_PlainKernels();
/* The x86-64 build's SSE2 entries over a plain table. */
template <class T>
void Band_AddSse2Kernels(BandKernels *k);
/* The table this process uses for a kind; null for kinds other than
 * MRV_KIND_U8 and MRV_KIND_S8. */
const BandKernels *Band_Kernels(int32_t kind);

/* D = sad^2 / 64, the distance of two patches. */
inline int32_t Band_Distance(int32_t sad) { return (int32_t)(((int64_t)sad * sad) >> 6); }

/* Kind-dispatching forms (0 or nothing for other kinds). */
int32_t Band_Sad8x8(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, int32_t kind);
int32_t Band_SumAbs8x8(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, int32_t kind);
void Band_BlockStats(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *var, int32_t kind);
void Band_PullToMean(uint8_t *block, int32_t pitch, int32_t t, int32_t strength, int32_t B, int32_t kind);
void Band_PullToCoarse(const uint8_t *coarser, int32_t coarserPitch, uint8_t *block, int32_t pitch,
                       int32_t strength, int32_t B, int32_t kind);

#endif
