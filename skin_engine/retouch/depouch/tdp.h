// Under-eye bag removal: per eye, a working rectangle below the eye from its
// two corners, a pouch-shaped mask warped from a fixed template, and a
// pyramid whose coarsest levels are smoothed and brightened and whose middle
// luma bands are flattened under that mask.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_DEPOUCH_TDP_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_DEPOUCH_TDP_H

#include <stdint.h>

#include <array>

#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"
#include "skin_engine/pyramid/pyr.h"

/* First eye corners A0, A1, then second eye corners B0, B1. */
typedef struct TdpEyeCorners {
    LmvPoint corner[4];
} TdpEyeCorners;

/* E0, P1, E1, P2: the template anchors map onto these in order. */
typedef struct TdpPouchPoints {
    LmvPoint point[4];
} TdpPouchPoints;

#define TDP_TEMPLATE_WIDTH 120
#define TDP_TEMPLATE_HEIGHT 95

/* ---- entry and geometry (tdp_entry.cpp) ---------------------------------- */
/* Fills the faces whose group holds 16, 24 or 95 points; 0, -1301 for null
 * sets, -1302 when some face had another count (its record is cleared). */
int32_t TDP_EyeCorners(TdpEyeCorners *out, const LmvPointGroup *sets, int32_t faceCount);
bool TDP_CornersInFace(const TdpEyeCorners *corners, const LmvRect *rects, int32_t face);
/* 0 and the pouch points and margin of one eye; -1 when its corners coincide. */
int32_t TDP_PouchPoints(LmvPoint c0, LmvPoint c1, TdpPouchPoints *out, int32_t *margin);
void TDP_PouchRect(LmvRect *out, const TdpPouchPoints *p, int32_t imageWidth, int32_t imageHeight, int32_t margin);
int32_t TDP_ProcessFace(MemPool *mem, MrvImage *image, const TdpEyeCorners *corners, int32_t level);

/* ---- one eye (tdp_eye.cpp) ------------------------------------------------- */
int32_t TDP_LevelCount(int32_t width, int32_t height);
void TDP_ImageView(MrvImage *image, const LmvRect *rect);
int32_t TDP_ProcessEye(MemPool *mem, const MrvImage *image, int32_t level, const LmvRect *rect,
                       const TdpPouchPoints *p, bool firstEye);
int32_t TDP_ProcessLevels(MemPool *mem, PyrPyramid *pyramid, const MrvPlane *pouchMask, int32_t level);
int32_t TDP_CollapsePyramid(MemPool *mem, PyrPyramid *pyramid);

/* ---- levels and bands (tdp_levels.cpp) ------------------------------------ */
/* Entry x of the tone curve chosen by a masked mean. */
const uint8_t *TDP_ToneCurve(int32_t mean);
int32_t TDP_ToneTopLevel(MemPool *mem, const PyrPlane *view, int32_t level, const MrvPlane *mask, bool luma);
int32_t TDP_FlattenBand(MemPool *mem, const PyrPlane *view, int32_t level, const MrvPlane *mask);
int32_t TDP_DropSmallRegions(MemPool *mem, MrvPlane *marks, int32_t maxSize);
/* `queue` holds `capacity` (x, y) pairs of int32. */
void TDP_GrowRegion8(uint8_t *data, int32_t pitch, int32_t width, int32_t height, LmvPoint seed, int32_t *queue,
                     int32_t capacity, int32_t *count);
void TDP_AttenuateBand(int8_t *band, int32_t pitch, int32_t level, const MrvPlane *weights, const MrvPlane *marks);

/* ---- template (tdp_template.cpp) ------------------------------------------ */
/* Row-major, pitch 120, every sample 0 or 255. */
typedef std::array<uint8_t, TDP_TEMPLATE_WIDTH * TDP_TEMPLATE_HEIGHT> TdpTemplate;
extern const TdpTemplate TdpPouchTemplate;
int32_t TDP_PlaceTemplate(MemPool *mem, const LmvPoint pts[4], MrvPlane *mask);
int32_t TDP_PlaceTemplateMirrored(MemPool *mem, const LmvPoint pts[4], MrvPlane *mask);
void TDP_CutHalfPlane(uint8_t *data, int32_t pitch, const LmvRect *rect, LmvPoint a, LmvPoint b);
void TDP_WarpTemplate(const MrvPlane *tmpl, const LmvPoint src[3], const LmvPoint dst[3], MrvPlane *mask);
void TDP_WarpTemplateForward(const MrvPlane *tmpl, const LmvPoint src[3], const LmvPoint dst[3], MrvPlane *mask);
/* false (out untouched) when the determinant is 0; out may be in. */
bool TDP_Invert3x3(const float in[9], float out[9]);

#endif
