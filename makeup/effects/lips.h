// Lip effects of one face: the lipstick (a white gloss highlight, then the
// colour through the lip mask) and the lip tattoo (a colour picture bent
// onto the lips by six anchors and mixed in by hard light around gray), and
// the six lip anchors both place things by.
#ifndef TERNAVO_MAKEUP_EFFECTS_LIPS_H
#define TERNAVO_MAKEUP_EFFECTS_LIPS_H

#include <stdint.h>

#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_convert.h"
#include "memory/mem.h"

// Anchors in image pixels: corner, top of the upper lip, corner, bottom of
// the lower lip, middle of the upper and of the lower inner edge. Mode 2
// takes lip6; mode 3 derives them from lip14 and the contours (1/32768
// pixel). 0, or -4 for another mode (nothing written).
int32_t PmrRegion_LipAnchors(const LmvPoint lip14[14], const LmvPoint lip6[6], int32_t lipMode, const LmvPoint *outer,
                             int32_t outerCount, const LmvPoint *inner, int32_t innerCount, LmvPoint out[6]);

// The anchors of the engine's lip points and cached lip contours.
int32_t PmrLip_EngineAnchors(PmrEngine *engine, LmvPoint out[6]);

// Clips the engine's cached lip mask to width x height in place; the data
// pointer follows the cut rows and columns (its block start stays known to
// the engine). An empty result moves nothing.
void PmrLip_ClipMask(PmrEngine *engine, int32_t width, int32_t height);

// White highlight from the gloss template at glossIntensity (0..100); an
// empty template or a level below 1 paints nothing and returns 0. Otherwise
// the highlight builder's result (image unchanged on an error).
int32_t PmrLip_PaintGloss(MemPool *pool, PmrImage *image, const LmvMask *lipMask, const LmvPoint anchors[6],
                          int32_t glossIntensity, const PmrModel *glossModel);
// The colour through the lip mask, adaptive and keeping the lip texture.
int32_t PmrLip_PaintColor(MemPool *pool, PmrImage *image, const LmvMask *lipMask, PmrColor colour,
                          int32_t lipStickIntensity);

// Tattoo strength from a 0..100 level: 50 gives 102, 100 gives 204.
constexpr int32_t PmrTattoo_Strength(int32_t level) { return level * 20480 / 10000; }

// Gives the template the face's ratio of lower to upper lip thickness by
// shortening the relatively thicker lip of the template anchors A.
void PmrTattoo_MatchThickness(LmvPoint A[6], const LmvPoint T[6]);
// The even-aligned part of `place` inside width x height that the hard light
// paints (empty when right <= left or bottom <= top).
LmvRect PmrTattoo_HardLightRegion(const LmvRect *place, int32_t width, int32_t height);

// The tattoo picture (3-byte colour, six anchors) bent onto the lip anchors
// and blended in. 0; -1506 no template; -1202 not six anchors; -1501 not
// 3-byte colour; -201; the deformation's error. The image changes only on 0.
int32_t PmrTattoo_Apply(MemPool *pool, PmrImage *image, const LmvPoint anchors[6], const PmrModel *tattoo,
                        const LmvMask *lipMask, int32_t tattooIntensity);
// Fades each texel toward neutral where the lip mask is weak (below 85),
// fully outside the mask, the place or the image.
void PmrTattoo_FadeByLipMask(const PmrImage *image, const LmvMask *lipMask, PmrImage *picture, const LmvRect *place,
                             int32_t neutral);
// Fades the painted texels of the mouth opening (weak lip mask connected to
// the seed) toward neutral. 0 or -201 (picture unchanged).
int32_t PmrTattoo_ClearMouthOpening(MemPool *pool, const PmrImage *image, const LmvMask *lipMask, PmrImage *picture,
                                    const LmvRect *place, int32_t seedX, int32_t seedY, int32_t neutral);
// Hard light of the picture over the image (YCbCr family only), driven by
// strength s times the pixel's luma; even-aligned region inside the image.
void PmrTattoo_HardLight(PmrImage *image, const PmrImage *picture, const LmvRect *place, int32_t neutral, int32_t s);
// The YUYV form: each pixel of a pair its own RGB and weight, no rounding
// term, chroma of the pair averaged.
void PmrTattoo_HardLightYuyv(PmrImage *image, const PmrImage *picture, const LmvRect *place, int32_t neutral,
                             int32_t s);

// Template fault of the tattoo: its picture is not 3-byte colour.
enum { PMR_ERR_TATTOO_NOT_COLOUR = -1501 };

#endif
