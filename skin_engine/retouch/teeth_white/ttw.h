// Teeth whitening: per face, a soft teeth mask at the skin mask's resolution
// (inner mouth found by region growing on a green-to-red ratio plane, bright
// structures separated by a high-pass filter and 3-means clustering, regions
// filtered by size, contrast, position and luma), then a colour change of
// the yellowish pixels under the upsampled mask.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_TEETH_WHITE_TTW_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_TEETH_WHITE_TTW_H

#include <stdint.h>

#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"

/* ---- entry and colour change (ttw_entry.cpp, ttw_whiten.cpp) -------------- */
/* Mouth points of every face into 4 slots per face, each face's own count of
 * points in `ppf`. 0, -1301 (null sets) or -1302 (some face had a count
 * other than 4, 16, 95: its ppf is 0). */
int32_t TTW_MouthPoints(LmvPoint *out, int32_t *ppf, const LmvPointGroup *sets, int32_t faceCount);
int32_t TTW_MouthAngle(const LmvPoint *pts, int32_t ppf);
int32_t TTW_AngleToOrientation(int32_t degrees);
/* The face rectangle inside the image: what both crops start from. */
LmvRect TTW_FaceInImage(const MrvImage *image, const LmvRect *faceRect);
int32_t TTW_WhitenFace(const MrvImage *dst, const LmvRect *faceRect, const MrvPlane *teethMask, int32_t level);
int32_t TTW_Gain(int32_t level);
/* The change of one unit: luma rise dY, chroma shift a; false for U > 130. */
bool TTW_ColourChange(int32_t y, int32_t u, int32_t v, int32_t weight, int32_t gain, int32_t *dY, int32_t *a);
/* Dispatches on the crop's resolved format; the 3-byte kernel serves any
 * format without one of its own. */
int32_t TTW_WhitenTeeth(MrvImage *crop, const MrvPlane *teethMask, int32_t level);

/* ---- teeth mask (ttw_mask.cpp, ttw_regions.cpp, ttw_kmeans.cpp) ----------- */
/* Leaves mask->data null (the face is skipped) when the scale or the crop
 * is too small for a mask. */
int32_t TTW_BuildTeethMask(MemPool *mem, const MrvImage *src, const LmvRect *faceRect, int32_t orientation,
                           const MrvPlane *skinRegion, const LmvPoint *mouthPts, int32_t ppf, MrvPlane *mask);
int32_t TTW_CropToRect(MrvImage *image, LmvRect *rect);
int32_t TTW_TeethMask(MemPool *mem, const MrvImage *small, const MrvPlane *skinView, int32_t orientation,
                      const LmvPoint *pts, int32_t ppf, MrvPlane *mask);
int32_t TTW_ClusterHighPass(MemPool *mem, const MrvPlane *ratio, const int32_t box[4], MrvPlane *labels,
                            MrvPlane *mask);
int32_t TTW_HighPass(MemPool *mem, const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                     int32_t width, int32_t height, int32_t r);
int32_t TTW_ClusterRect(MemPool *mem, const uint8_t *values, int32_t pitch, uint8_t *labels, int32_t labelPitch,
                        const int32_t box[4], int32_t k, int32_t *counts);
int32_t TTW_KMeans(MemPool *mem, const int32_t *samples, int32_t n, int32_t dims, int32_t k, uint8_t *labels,
                   int32_t maxIterations, int32_t shiftLimit, int32_t *counts);
int32_t TTW_RandMinstd(int32_t x);
int32_t TTW_FilterRegions(MemPool *mem, const MrvPlane *ratio, const MrvPlane *innerMouth, int32_t area,
                          MrvPlane *labels, MrvPlane *mask);
void TTW_ClearOutside(const MrvPlane *innerMouth, MrvPlane *mask);
int32_t TTW_KeepMidSizeRegions(MemPool *mem, MrvPlane *mask, int32_t area, MrvPlane *labels);
int32_t TTW_ContrastWeights(MemPool *mem, const MrvPlane *ratio, MrvPlane *labels, MrvPlane *mask);
int32_t TTW_KeepInsideMouth(MemPool *mem, MrvPlane *mask, const LmvPoint *pts, int32_t ppf, MrvPlane *labels,
                            int32_t percent);
bool TTW_OutsideMouthQuad(const LmvPoint pts[4], int32_t x, int32_t y);
int32_t TTW_LumaWeights(MemPool *mem, const MrvImage *small, int32_t area, MrvPlane *labels, MrvPlane *mask);
int32_t TTW_SoftenMask(MemPool *mem, MrvPlane *mask);

/* ---- inner mouth (ttw_mouth.cpp) ------------------------------------------- */
int32_t TTW_InnerMouthMask(MemPool *mem, const MrvPlane *ratio, const MrvPlane *skin, int32_t orientation,
                           const LmvPoint *pts, int32_t ppf, MrvPlane *out);
void TTW_MouthHalf(int32_t orientation, const int32_t in[4], int32_t out[4]);
int32_t TTW_GrowFromBorder(MemPool *mem, const MrvPlane *ratio, const MrvPlane *skin, MrvPlane *grow);
/* `stack` holds `entries` (x, y) pairs of int32; returns the entries queued. */
int32_t TTW_GrowSimilar(const MrvPlane *ratioView, LmvPoint seed, MrvPlane *growView, LmvPoint *stack,
                        int32_t entries);
inline int32_t TTW_SimilarityCost(int32_t a, int32_t b) { return ((a - b) * (a - b) * 5) >> 2; }
int32_t TTW_EnclosedSamples(MrvPlane *grow);
int32_t TTW_PickMouthRegion(MemPool *mem, const MrvPlane *enclosed, const LmvPoint *pts, int32_t ppf,
                            MrvPlane *out);

#endif
