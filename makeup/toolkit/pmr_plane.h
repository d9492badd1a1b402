// 8-bit planes and region masks, the mask callbacks, rectangle arithmetic and
// the row copy every plane, mask and image copy of the makeup engine uses.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_PLANE_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_PLANE_H

#include <stddef.h>
#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "memory/mem.h"

// Result codes of the makeup engine beside the shared LMV_ERR_* ones.
enum {
    PMR_ERR_PLANE_COPY = -1,          // planes of different size, or a plane missing
    PMR_ERR_LIP_MODE = -4,            // lip mode or lip point count wrong
    PMR_ERR_BAD_POINT_COUNT = -1202,  // point or anchor count wrong; point outside
    PMR_ERR_MASK_OUTSIDE = -1004,     // a mask rectangle not inside the image
    PMR_ERR_NO_KEYPOINTS = -1203,     // the key points an operation needs are not set
    PMR_ERR_BAD_LAYER_COUNT = -1507,  // layer count below 1
    PMR_ERR_EMPTY_EYE_RECT = -1401,   // an eye box is empty
    PMR_ERR_IRIS_IMPLAUSIBLE = -1404, // an iris mask failed a plausibility test
    PMR_ERR_IRIS_OUTSIDE_EYE = -1405, // no circle found, or a circle off its patch
    PMR_ERR_EYE_PATCH_FLAT = -1406,   // an eye patch without contrast
    PMR_ERR_BAD_EYE_BOX = -1408       // an eye patch empty or outside the image
};

// A buffer of its own size: pixel (x, y) at data + y*pitch + x.
typedef struct PmrPlane {
    uint8_t *data;
    int32_t pitch;
    int32_t width;
    int32_t height;
} PmrPlane;

static_assert(sizeof(PmrPlane) == 24 && offsetof(PmrPlane, pitch) == 8 &&
                  offsetof(PmrPlane, height) == 16,
              "PmrPlane layout");
static_assert(sizeof(LmvMask) == 32 && offsetof(LmvMask, pitch) == 8 &&
                  offsetof(LmvMask, left) == 12 && offsetof(LmvMask, bottom) == 24,
              "LmvMask layout");

// Non-zero when the pixel matches the reference.
typedef int32_t (*PmrMaskPredicate)(int32_t pixel, int32_t reference);
// Value written in place of a matching pixel (low 8 bits stored).
typedef int32_t (*PmrMaskMap)(int32_t pixel);
// Value kept when an incoming value meets the stored one.
typedef int32_t (*PmrMaskCombine)(int32_t current, int32_t incoming);

// Callbacks. The affine mask warp recognises OpMax and OpSubSat by address,
// so they are real, distinct functions (never inline, never merged).
int32_t PmrMask_OpLess(int32_t pixel, int32_t reference);
int32_t PmrMask_OpGreater(int32_t pixel, int32_t reference);
int32_t PmrMask_OpEqual(int32_t pixel, int32_t reference);
int32_t PmrMask_OpIdentity(int32_t pixel);
int32_t PmrMask_OpSubSat(int32_t current, int32_t incoming);
int32_t PmrMask_OpMax(int32_t current, int32_t incoming);
int32_t PmrMask_OpMin(int32_t current, int32_t incoming);
int32_t PmrMask_OpMinChannels(int32_t current, int32_t incoming);

// Rectangles: right and bottom exclusive; results are not tested for emptiness.
LmvRect PmrMath_RectUnion(LmvRect a, LmvRect b);
LmvRect PmrMath_RectIntersect(LmvRect a, LmvRect b);
LmvRect PmrMath_RectClamp(LmvRect r, int32_t left, int32_t top, int32_t right, int32_t bottom);
LmvRect PmrMath_RectMake(int32_t left, int32_t top, int32_t right, int32_t bottom);
LmvRect PmrMath_RectOfSize(int32_t width, int32_t height);
inline bool PmrRect_IsEmpty(const LmvRect &r) { return r.right <= r.left || r.bottom <= r.top; }

// Planes. AllocPlane: pitch = width rounded up to 4, the block cleared; a
// size below 1 or above the largest request gives -201 and allocates nothing.
int32_t PmrImg_AllocPlane(MemPool *pool, PmrPlane *out, int32_t width, int32_t height);
void PmrImg_FreePlane(MemPool *pool, PmrPlane *p);  // clears data only
int32_t PmrImg_CopyPlane(const PmrPlane *src, PmrPlane *dst);
void PmrImg_FillPlane(PmrPlane *p, uint8_t value);  // width bytes of every row
// Bounding box of the pixels that differ from background; (w, h, 1, h) when none.
LmvRect PmrImg_PlaneBoundsNot(const PmrPlane *p, int32_t background);
void PmrImg_PlaneAsImage(const PmrPlane *p, PmrImage *out);
void PmrImg_ImageAsPlane(const PmrImage *img, PmrPlane *out);
void PmrImg_CopyPlaneRows(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                          int32_t rowBytes, int32_t rows);

// Masks placed at an image rectangle.
int32_t PmrMask_Alloc(MemPool *pool, LmvMask *m, const LmvRect *r);
void PmrMask_Free(MemPool *pool, LmvMask *m);  // clears all six words
// pitch x rows bytes; a mask without data (a freed one) is left alone.
void PmrMask_Fill(LmvMask *m, uint8_t value);
void PmrMask_CopyOverlap(const LmvMask *src, LmvMask *dst);
PmrPlane *PmrMask_AsPlane(PmrPlane *out, const LmvMask *m);
LmvMask *PmrMask_SubView(LmvMask *out, const LmvMask *m, const LmvRect *r);
LmvMask *PmrMask_ShiftTopLeft(LmvMask *out, const LmvMask *m, int32_t dx, int32_t dy);
// Bounds of the pixels where pred(pixel, value) holds (null pred: equality);
// (right, bottom, left + 1, top + 1) of the mask when none does.
LmvRect *PmrMask_BoundsWhere(LmvRect *out, const LmvMask *m, PmrMaskPredicate pred, int32_t value);

// 1 when the first n points agree (also for n <= 0).
int32_t PmrCurve_PointsEqual(const LmvPoint *a, const LmvPoint *b, int32_t n);

// Byte count of a new block of `rows` rows of `pitch` bytes: -1 when it is
// below 1 or above the largest single request.
int64_t PmrImg_BlockBytes(int64_t pitch, int64_t rows);

#endif
