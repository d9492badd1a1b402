// Painting primitives of the makeup effects: a colour through an 8-bit mask
// with an intensity and a blend mode, texture paste, the layered colour
// texture of a gray template and the local-mean blend.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_BLEND_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_BLEND_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_plane.h"
#include "memory/mem.h"

// The five kernel modes are whole values; any other value is a set of flags
// over the plain blend (0).
typedef int32_t PmrBlendMode;
enum {
    PMR_BLEND_NORMAL = 0,
    PMR_BLEND_ADAPTIVE = 1,      // intensity adapted to the mean luma under the mask
    PMR_BLEND_LUMA_WEIGHT = 2,   // strength weighted by the pixel's own luma
    PMR_BLEND_KEEP_TEXTURE = 4,  // luma shifted by the brightness difference
    PMR_BLEND_MULTIPLY = 16,
    PMR_BLEND_SCREEN = 32,
    PMR_BLEND_RATIO = 48,
    PMR_BLEND_ADD = 64,
    PMR_BLEND_DODGE = 80
};

// Paints `colour` (0x00BBGGRR) in place inside the mask rectangle, clipped to
// the image and shrunk to even coordinates; 256 is full intensity. Formats
// and modes without a kernel, and a mask without data, change nothing.
void PmrBlend_PaintMaskColor(PmrImage *image, const LmvMask *mask, PmrColor colour, int32_t intensity,
                             PmrBlendMode mode);
// Plain alpha blend with the flags of `mode`, colour as packed Y, Cb, Cr.
void PmrBlend_FlagBlend(PmrImage *image, const LmvMask *mask, uint32_t colourYCbCr, int32_t intensity,
                        PmrBlendMode mode);
// Window mean blended in over the mask; 0, or -1004 when the mask rectangle
// is not inside the image.
int32_t PmrBlend_LocalMeanBlend(MemPool *pool, PmrImage *image, const LmvMask *mask, int32_t radius,
                                int32_t strength);
// A gray texture (one plane) becomes the mask of PmrBlend_PaintMaskColor; a
// 3-byte texture (B, G, R) in mode 16 multiplies the six pair layouts.
void PmrBlend_MultiplyTexture(PmrImage *image, const PmrImage *texture, int32_t x, int32_t y, int32_t opacity,
                              PmrColor colour, PmrBlendMode mode);
// One colour per plane of a gray template, layers multiplied into `out`
// (3 bytes a pixel). 0, or -101 for a template of 0 or more than 4 planes,
// a missing plane, or an `out` that is not a 3-byte image large enough.
int32_t PmrBlend_LayerColoursToTexture(const PmrImage *templ, const PmrColor colours[], PmrImage *out);

#endif
