// Skin brightening and foundation: one pass over the image in four bands on
// the worker pool, weighted by the skin mask interpolated up from its scale.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_COMPLEXION_COMPLEXION_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_COMPLEXION_COMPLEXION_H

#include <stdint.h>

#include "memory/mem.h"
#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"
#include "skin_engine/pool/pool.h"

/* One band. `maskRow` is the band's first row in the whole mask copy and
 * `maskRows` the copy's height: cell reads are clamped to the copy, so a
 * band may read its neighbours' rows but nothing past the plane. */
struct MrvComplexionTask {
    MemPool *mem; /* the band's scratch pool */
    MrvImage *src;
    MrvImage *dst;
    MrvPlane *mask;
    int32_t maskScale;
    int32_t brightWeight;
    int32_t foundationWeight;
    uint32_t colour; /* 0x00BBGGRR */
    int32_t result;
    int32_t maskRow;
    int32_t maskRows;
    int32_t rowParity; /* parity of the band's first image row */
};

/* What a kernel gets: the band view, its box in pixels (x0, x1 already on
 * pair boundaries for the pair kernels), and the mask band. */
struct MrvComplexionKernelArgs {
    MemPool *mem;
    MrvImage *img;
    const MrvPlane *mask;
    int32_t maskFirstRow; /* lowest readable row relative to the band: -maskRow */
    int32_t maskLastRow;  /* highest readable row relative to the band */
    int32_t x0, x1, y0, y1;
    int32_t maskTop; /* box top in mask samples */
    int32_t scale;
    int32_t brightWeight;
    int32_t foundationWeight;
    uint32_t target; /* 0x00YYUUVV */
    int32_t rowParity;
};

typedef int32_t (*MrvComplexionKernel)(const MrvComplexionKernelArgs *args);

/* The weights of the levels: B in 0..256, F 0 or 21..60. Levels outside
 * 0..100 never overflow: brightening saturates at 256 as the formula does,
 * foundation takes its level clamped to 0..100 (a negative level gives 0). */
int32_t MrvSkin_ComplexionBrightWeight(int32_t brightLevel);
int32_t MrvSkin_ComplexionFoundationWeight(int32_t foundationLevel);
/* 0x00BBGGRR -> 0x00YYUUVV */
uint32_t MrvSkin_ComplexionTarget(uint32_t colour);

int32_t MrvSkin_ComplexionPrepare(MrvEngine *engine, MrvImage *src, MrvImage *dst);
int32_t MrvSkin_ComplexionRunBands(MrvPool *pool, uint8_t ***scratchSlices, MemPool ***scratchPools, MemPool *mem,
                                   MrvImage *src, MrvImage *dst, MrvPlane *mask, int32_t scale, int32_t brightWeight,
                                   int32_t foundationWeight, uint32_t colour);
void MrvSkin_ComplexionTask(void *task);
int32_t MrvSkin_ComplexionResult(const MrvComplexionTask *tasks, int32_t n);
/* One band: -2 for different sizes, 0, or the kernel's -201. */
int32_t MrvSkin_ComplexionBand(const MrvComplexionTask *task);

/* The kernel of a resolved host format (null for any other code). */
MrvComplexionKernel MrvSkin_ComplexionKernelFor(uint32_t format);

int32_t MrvSkin_ComplexionYuyv(const MrvComplexionKernelArgs *args);
int32_t MrvSkin_ComplexionY1vy0u(const MrvComplexionKernelArgs *args);
int32_t MrvSkin_ComplexionI422(const MrvComplexionKernelArgs *args);
int32_t MrvSkin_ComplexionNv16(const MrvComplexionKernelArgs *args);
int32_t MrvSkin_ComplexionI420(const MrvComplexionKernelArgs *args);
int32_t MrvSkin_ComplexionNv12(const MrvComplexionKernelArgs *args);
int32_t MrvSkin_ComplexionNv21(const MrvComplexionKernelArgs *args);
/* The per-pixel kernel: of the host formats only I444 takes it. */
int32_t MrvSkin_ComplexionAnyFormat(const MrvComplexionKernelArgs *args);

namespace mrv_complexion {

// The step's arithmetic for weights w in 0..255, B <= 256 and F <= 60, every
// shift arithmetic. Each intermediate is held in the narrowest type that
// provably holds it (the bounds are in the comments), so that a compiler can
// vectorize the row loops in 16-bit lanes; the values are those of the plain
// 32-bit formulas. A zero weight, luma or level gives a zero step, so no
// branch is needed for the guarded cases.

// Brightening, then foundation of the brightened luma.
inline uint8_t Luma(uint8_t luma, uint16_t w, uint16_t bright, uint16_t foundation, int16_t target) {
    const uint16_t y = luma;
    const uint16_t lift = (uint16_t)(w * bright) >> 8;          // w B <= 65280
    const uint16_t a = (uint16_t)(lift * y) >> 8;               // <= 65025; a <= y
    // ((256 - a) y + 256 a) >> 8, which stays within 0..255 because a <= y.
    const uint16_t y1 = (uint16_t)(y + ((uint16_t)(a * (256 - y)) >> 8));
    const uint16_t f = (uint16_t)(w * foundation) >> 8;         // w F <= 15300
    const uint16_t fy = (uint16_t)(f * y1) >> 8;                // <= 15045
    const int16_t d = (int16_t)(target - (int16_t)y1);
    const int16_t pull = (int16_t)((120 - (d < 0 ? -d : d)) * fy);  // -7830 .. 6960
    const int32_t out = y1 + (((int32_t)pull * d) >> 15);
    return (uint8_t)(out < 0 ? 0 : (out > 255 ? 255 : out));
}

// Foundation of one chroma sample with weight c <= 153.
inline uint8_t Chroma(uint8_t sample, uint16_t c, int16_t target) {
    const int16_t d = (int16_t)(target - (int16_t)sample);
    const int16_t pull = (int16_t)((120 - (d < 0 ? -d : d)) * c);  // -20655 .. 18360
    const int32_t out = sample + (((int32_t)pull * d) >> 15);
    return (uint8_t)(out < 0 ? 0 : (out > 255 ? 255 : out));
}

}  // namespace mrv_complexion

#endif
