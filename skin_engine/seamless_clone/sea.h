// Seamless-clone engine: pastes a source image into a destination under a
// mask so that the pasted pixels keep the source's detail and meet the
// destination without a seam. Each mask region is solved per channel as a
// membrane along its row and column runs, on 8-bit planes moved out of and
// back into the image by pixel format.
//
// Calling order: SEA_Create, SEA_SetSourceImage and SEA_SetMask (either
// order), SEA_Process any number of times, SEA_Release. Records point at the
// caller's pixels, which must stay valid until the last SEA_Process returns.
// Everything allocated comes from the pool given to SEA_Create.
#ifndef TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_H
#define TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_H

#include <stddef.h>
#include <stdint.h>

#include "memory/mem.h"
#include "skin_engine/image/image.h"

/* The image record of the engine's interface: an MrvImage whose format word
 * holds a SeaPixelFormat; inside, a resolved copy holds the MrvPixelFormat. */
typedef MrvImage SeaImage;

enum SeaPixelFormat : int32_t {
    SEA_FMT_GRAY = 1,
    SEA_FMT_BGR24 = 2,
    SEA_FMT_BGR24_4 = 4,
    SEA_FMT_YUYV = 6,
    SEA_FMT_UYVY = 7,
    SEA_FMT_YUV24 = 8,
    SEA_FMT_I422 = 9,
    SEA_FMT_I420 = 10,
    SEA_FMT_NV16 = 11,
    SEA_FMT_NV12 = 12,
    SEA_FMT_Y1VY0U = 13,
    SEA_FMT_I444 = 14
};

#define SEA_ERR_NULLHANDLE (-200)
#define SEA_ERR_EMPTYREGION (-1201)

/* Holds the pool, the mode, the stored source and mask records, and the
 * working state of one SEA_Process (sea_internal.h). */
typedef struct SeaEngine SeaEngine;

/* Mode 1: regions above 50 pixels in a direction are solved on a coarse grid
 * first; mode 0: full resolution only; any other mode pastes the source
 * without blending. 0, or -201 with *out null. `mode` is stored as given. */
int32_t SEA_Create(MemPool *mem, int32_t mode, SeaEngine **out);
void SEA_Release(SeaEngine *engine);
/* -200 for a null engine. The source is read at the mask's coordinates, so
 * it must be at least the mask's size (else SEA_Process gives -102). */
int32_t SEA_SetSourceImage(SeaEngine *engine, const SeaImage *image);
int32_t SEA_SetMask(SeaEngine *engine, const SeaImage *image);
/* `out` = `background` with the source pasted under the mask, its (0, 0) at
 * (x, y) of `out`; `out` may be the very record of `background`. Mask values:
 * 0 outside, 1..64 keep the background, 65..192 are pasted and blended,
 * 193..255 pasted as they are. Each 4-connected region of non-zero values is
 * pasted on its own. Returns 0, or the first failure: -200, -102, -101,
 * -201, -701, -1201 (a region without a blended pixel, left as it was). */
int32_t SEA_Process(SeaEngine *engine, const SeaImage *background, int32_t x, int32_t y, SeaImage *out,
                    int32_t reserved1, int32_t reserved2);
/* Struct copy with the SeaPixelFormat replaced by its MrvPixelFormat; other
 * numbers are copied unchanged. Returns dst. */
SeaImage *SEA_ResolveFormat(SeaImage *dst, const SeaImage *src);

static_assert(sizeof(SeaImage) == 72 && offsetof(SeaImage, plane) == 32 && offsetof(SeaImage, data) == 64,
              "SeaImage layout");

#endif
