// Eye brightening: per face, two eye boxes from the key points, a soft mask
// of each eye's white and iris built on a reduced copy of the face, and a
// boost of the bright fine detail of each box on a three-level pyramid.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_EYE_BRIGHT_TEB_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_EYE_BRIGHT_TEB_H

#include <stdint.h>

#include <array>

#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"

#define TEB_ERR_EYE_OUTSIDE (-3)

/* First eye, then second eye. */
typedef struct TebEyeCentres {
    LmvPoint eye[2];
} TebEyeCentres;

/* Gains of band 0, band 1 and Gaussian level 2; 0 leaves that level alone. */
typedef struct TebBoostParams {
    int32_t levelCount;
    int32_t channelCount;
    int32_t gain[3];
} TebBoostParams;

/* ---- entry and geometry (teb_entry.cpp) ---------------------------------- */
/* 0 and the centres for 16 or 95 points; -1 for any other count. */
int32_t TEB_EyeCentres(const LmvPointGroup *points, TebEyeCentres *out);
/* 1 to 4 from the line between the eye centres. */
int32_t TEB_Orientation(const TebEyeCentres *centres);
/* Smallest power of two s with (w / s) * (h / s) <= 65536. */
int32_t TEB_WorkScale(int32_t width, int32_t height);
/* Sides moved inward to multiples of 4. */
LmvRect TEB_RoundFace(LmvRect face);
int32_t TEB_EyeBoxes(LmvRect face, int32_t orientation, const TebEyeCentres *centres, LmvRect *first,
                     LmvRect *second);
int32_t TEB_BrightenFace(MemPool *mem, const MrvImage *src, LmvRect face, int32_t orientation,
                         const TebEyeCentres *centres, int32_t level, MrvImage *dst);

/* ---- boost (teb_boost.cpp) ------------------------------------------------ */
/* Weights by absolute difference d: round(255 * ((255 - d) / 255)^power),
 * in exact integers ((2n + q) / 2q; no ties occur). Near 255 two samples
 * are one surface, near 0 an edge. */
constexpr std::array<uint8_t, 256> TEB_MakeWeights(int32_t power) {
    std::array<uint8_t, 256> t{};
    for (int32_t d = 0; d < 256; ++d) {
        int64_t num = 1, den = 1;
        for (int32_t i = 0; i < power; ++i) num *= 255 - d;
        for (int32_t i = 1; i < power; ++i) den *= 255;
        t[d] = static_cast<uint8_t>((2 * num + den) / (2 * den));
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> T_SOFT = TEB_MakeWeights(2);
inline constexpr std::array<uint8_t, 256> T_STEEP = TEB_MakeWeights(6);
static_assert(T_SOFT[0] == 255 && T_SOFT[1] == 253 && T_SOFT[74] == 128 && T_SOFT[255] == 0);
static_assert(T_STEEP[0] == 255 && T_STEEP[1] == 249 && T_STEEP[28] == 127 && T_STEEP[255] == 0);
TebBoostParams TEB_BoostParamsFor(int32_t level, int32_t scale);
/* One plane of w x h samples under the mask; -201 when the row buffer fails. */
int32_t TEB_BoostBand(MemPool *mem, int8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t gain,
                      const MrvPlane *mask);
int32_t TEB_BoostLevel(MemPool *mem, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t gain,
                       const MrvPlane *mask);
int32_t TEB_BoostPyramid(MemPool *mem, MrvImage *eyeView, const MrvPlane *mask, int32_t scale, int32_t level);

/* ---- masks (teb_masks.cpp, teb_eye_mask.cpp) ------------------------------ */
/* Masks of (box width / s) x (box height / s). A null box makes no mask
 * (its record stays cleared) and the other eye goes on. 0, -201 or -1001. */
int32_t TEB_BuildEyeMasks(MemPool *mem, const MrvImage *src, LmvRect face, int32_t orientation, int32_t s,
                          const LmvRect *firstBox, const LmvRect *secondBox, MrvPlane *firstMask,
                          MrvPlane *secondMask);
int32_t TEB_SkinMap(MemPool *mem, const MrvImage *reduced, MrvPlane *skin);
/* Pixels counted; `stack` holds `entries` (x, y) pairs, `visited` one byte a pixel. */
int32_t TEB_GrowSkin(const MrvImage *reduced, MrvPlane *skin, int32_t seedX, int32_t seedY, uint32_t ref,
                     uint8_t *visited, int32_t *stack, int32_t entries);
/* Open background (fewer than three sides with skin) becomes 255. 0; -201. */
int32_t TEB_MarkHoles(MemPool *mem, MrvPlane *skin);
/* `eyeRect` is in reduced-face samples; the mask has its size. */
int32_t TEB_EyeMask(MemPool *mem, const MrvImage *reduced, const MrvPlane *skin, const LmvRect *eyeRect, int32_t s,
                    MrvPlane *mask);
void TEB_ClearEdges(MrvPlane *mask, int32_t n);
int32_t TEB_LocalContrast(MemPool *mem, const MrvImage *reduced, const LmvRect *eyeRect, MrvPlane *mask);
uint8_t TEB_BlueRedRatio(int32_t y, int32_t cb, int32_t cr);
int32_t TEB_SelectBlobs(MemPool *mem, MrvPlane *mask);
/* FIFO fill of the 255 samples from the seed (always taken), marking 128;
 * the reached cells stay in `queue`. Returns the count; the centroid out. */
int32_t TEB_FillBlob(MrvPlane *binary, int32_t seedX, int32_t seedY, int32_t *queue, int32_t *cx, int32_t *cy);
void TEB_FadeRim(MrvPlane *mask);

#endif
