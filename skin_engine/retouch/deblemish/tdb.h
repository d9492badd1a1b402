// Blemish removal: per face, a work plane of the face's extended box, an
// edge map and a ring-kernel dark-spot detector on it, region growing and
// shape filters that leave the small round dark spots on skin, and each spot
// healed by seamless-cloning the smoothest neighbouring patch over it.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_DEBLEMISH_TDB_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_DEBLEMISH_TDB_H

#include <stdint.h>

#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/image/plane.h"
#include "skin_engine/mrv.h"

// Ties the stages of blemish removal together through plain records and caller-owned planes.
// TDB_PrepareFace fills a TdbFaceResult, and its candidate mask and cost plane have the form that
// TDB_HealBlemishes takes, the mask wrapped in a TdbHealTarget. Detection writes the cost plane
// and healing only reads it. Working memory comes from the MemPool passed in; the functions that
// take one return an int32_t, except TDB_FreeFaceResult. Labels in the mask bytes carry the state
// from one stage to the next, so a new label must not collide with those in use.
#define TDB_ERR_NO_DESTINATION (-100)
#define TDB_ERR_FEATURE_OUTSIDE (-701)

/* Candidate mask values. */
enum : uint8_t {
    // Healing relabels a taken blemish to 80, which matches neither this value nor TDB_SKIN, so a
    // search for 100 does not find it again.
    TDB_BLEMISH = 100,
    TDB_SKIN = 255
};

// Check candidateMask for null before using the planes. A factor of 65536 means equal scale; 98304
// is 1.5, so 40 work pixels span 60 image pixels.
typedef struct TdbFaceResult {
    uint8_t *candidateMask; /* 100 blemish, 255 skin, 0 excluded; null: face skipped */
    int32_t maskPitch;
    uint16_t *cost;
    int32_t costPitch;
    int32_t factor; /* 16.16 image pixels per work pixel */
    LmvRect workRect;
} TdbFaceResult;

// The landmarks are held by address, so the group has to outlive every use of this record.
typedef struct TdbDetectParams {
    int32_t spotAreaLimit;
    int32_t orientation;
    const LmvPointGroup *points;
} TdbDetectParams;

// The mask is held by address too, so the relabelling done during healing shows in the caller's
// plane.
typedef struct TdbHealTarget {
    uint8_t *candidateMask; /* blemishes taken are relabelled 80 */
    int32_t maskPitch;
    int32_t workWidth;
    int32_t workHeight;
} TdbHealTarget;

/* ---- entry and preparation (tdb_entry.cpp, tdb_prepare.cpp) -------------- */
int32_t TDB_ToSixteenPoints(LmvPointGroup *out, const LmvPointGroup *in);
int32_t TDB_ProcessFace(MemPool *mem, const MrvImage *src, const LmvRect *faceRect, const MrvPlane *skinPlane,
                        MrvImage *dst, LmvPointGroup *points);
int32_t TDB_PrepareFace(MemPool *mem, const MrvImage *src, const MrvPlane *skinPlane, const LmvRect *faceRect,
                        LmvPointGroup *points, TdbFaceResult *out);
// Counterpart of TDB_PrepareFace; pass the pool that the result was prepared with.
void TDB_FreeFaceResult(MemPool *mem, TdbFaceResult *r);
int32_t TDB_FaceOrientation(const LmvPoint *points, int32_t count);
LmvRect *TDB_ExtendedFaceRect(LmvRect *out, const LmvRect *face, int32_t imageWidth, int32_t imageHeight,
                              int32_t maskScale);
/* The work scale of a face: 0 for a face to skip, else 16.16. */
int32_t TDB_WorkFactor(int32_t faceWidth, int32_t faceHeight);
void TDB_Binarize(const uint8_t *src, int32_t srcPitch, int32_t width, int32_t height, uint8_t *dst, int32_t dstPitch,
                  int32_t threshold);
// Nearest sampling only copies existing samples, so labels survive a resize. A blend halfway
// between 100 and 255 would give 177, which is no label.
void TDB_ResizeNearest(const uint8_t *src, int32_t srcPitch, int32_t srcWidth, int32_t srcHeight, uint8_t *dst,
                       int32_t dstPitch, int32_t dstWidth, int32_t dstHeight);
int32_t TDB_SampleLuma(const MrvImage *view, uint8_t *dst, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight);

/* ---- candidate detection (tdb_detect.cpp, tdb_regions.cpp) --------------- */
int32_t TDB_ExcludeFeatures(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPointGroup *points,
                            uint8_t value);
// skin and candidates share maskPitch, so both planes need the same row stride; gray and cost
// bring their own.
int32_t TDB_DetectBlemishes(MemPool *mem, const uint8_t *gray, int32_t grayPitch, const uint8_t *skin,
                            uint8_t *candidates, int32_t maskPitch, uint16_t *cost, int32_t costPitch, int32_t w,
                            int32_t h, const TdbDetectParams *params);
/* The nose-bridge area: samples become 128. */
void TDB_MarkNoseBridge(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint *points);
// The caller provides list as coordinate pairs, with capacity as its limit. A region cannot hold
// more than w * h pixels, so that many pairs suffice: a 160 by 120 plane needs 19200 pairs, or
// 153600 bytes.
void TDB_GrowRegion(uint8_t *seed, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                    int32_t *count, uint8_t match, uint8_t newValue, LmvRect *box, const int32_t seedPos[2]);
void TDB_FilterEdgeBlobs(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                         uint8_t match, uint8_t newValue, int32_t minArea, int32_t threshold, int32_t orientation);
// Takes the same types in the same order as TDB_FilterEdgeBlobs, but the ninth argument is an
// upper area limit here and a lower one there. The compiler will not notice a mix-up.
void TDB_FilterSpots(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                     uint8_t match, uint8_t newValue, int32_t maxArea, int32_t threshold, int32_t orientation);
// Two planes with separate labels: refValue belongs to ref, which is only read, while match and
// newValue belong to plane.
void TDB_FilterOffSkin(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const uint8_t *ref, int32_t refPitch,
                       int32_t (*list)[2], int32_t capacity, uint8_t refValue, uint8_t match, uint8_t newValue,
                       int32_t percent);
int32_t TDB_GrowSpots(MemPool *mem, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2],
                      int32_t capacity, int32_t seedLevel, int32_t floor, int32_t basePercent, uint8_t regionValue);
// points and values are parallel arrays, so an entry's position and value have to move together.
void TDB_SortSeeds(int32_t (*points)[2], uint8_t *values, int32_t count);
int32_t TDB_DilateValue(MemPool *mem, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t kw, int32_t kh,
                        uint8_t value);
int32_t TDB_MarkWhere(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, uint8_t value, int32_t w,
                      int32_t h);
// zone is passed as a pointer despite the [4], so the caller must supply room for four values; the
// compiler does not enforce it.
void TDB_CentreZone1(int32_t w, int32_t h, int32_t zone[4]);
void TDB_CentreZone2(int32_t w, int32_t h, int32_t zone[4]);
void TDB_CentreZone3(int32_t w, int32_t h, int32_t zone[4]);
void TDB_CentreZone4(int32_t w, int32_t h, int32_t zone[4]);
// The size is part of the declaration, so the definition must have exactly 21 entries.
extern const uint32_t TDB_ShapeTable[21];

/* ---- healing (tdb_heal.cpp) ----------------------------------------------- */
int32_t TDB_HealBlemishes(MemPool *mem, MrvImage *D, const TdbHealTarget *target, const uint16_t *cost,
                          int32_t costPitch);
int32_t TDB_HealBlob(MemPool *mem, MrvImage *D, MrvPlane *K, const uint16_t *cost, int32_t costPitch);
// maskValue picks one label out of the mask, so the mask may hold other labels as well.
int32_t TDB_CloneBlob(MemPool *mem, MrvImage *D, int32_t x, int32_t y, const MrvImage *source, const uint8_t *mask,
                      int32_t maskPitch, uint8_t maskValue, int32_t w, int32_t h);
int32_t TDB_ToSeaFormat(int32_t format);
// Has the same parameter list as TDB_DilateValue, so calling the wrong one of the two still
// compiles.
int32_t TDB_DilateOverSkin(MemPool *mem, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t kw, int32_t kh,
                           uint8_t value);
/* Only test builds define it: told of every paste box (D's coordinates) with
 * D's first-plane pointer, before the paste. */
extern "C" void TDB_TestPasteHook(const MrvImage *D, int32_t left, int32_t top, int32_t width, int32_t height)
    __attribute__((weak, visibility("hidden")));

/* ---- raster operations (tdb_raster.cpp) ----------------------------------- */
int32_t TDB_L1Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by);
void TDB_DrawLine(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, uint8_t value, int32_t x0, int32_t y0,
                  int32_t x1, int32_t y1);
void TDB_PerpendicularPoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LmvPoint *a, LmvPoint *b, int32_t half);
void TDB_FillPolygon(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint *points, int32_t n,
                     uint8_t value);
void TDB_FillDisk(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t r,
                  uint8_t value);
// Unlike TDB_FillPolygon this takes no point count, so axes must hold as many points as the
// function reads.
void TDB_FillEllipse(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const LmvPoint *axes, uint8_t value);

/* ---- edge map and spot detector (tdb_edges.cpp, tdb_spots.cpp) ------------ */
int32_t TDB_CannyEdges(MemPool *mem, const uint8_t *gray, int32_t grayPitch, const uint8_t *skin, int32_t skinPitch,
                       uint8_t *texture, int32_t texturePitch, uint8_t *edges, int32_t edgePitch, uint16_t *cost,
                       int32_t costPitch, int32_t w, int32_t h);
// With the usual 3x3 Sobel weights a gradient of 8-bit samples lies within -1020 to 1020, hence
// the signed 16-bit planes; the two absolute values add up to at most 2040, which fits the
// magnitude type. At 2040 a pixel, a 32-bit sum would overflow after about 2.1 million pixels,
// hence the 64-bit one.
void TDB_Sobel3x3(const uint8_t *src, int32_t srcPitch, int16_t *gx, int16_t *gy, int32_t gPitch, uint16_t *mag,
                  int32_t magPitch, int32_t w, int32_t h, uint64_t *sum, uint32_t *max);
// Needs the gradients of TDB_Sobel3x3 first, and its maximum as maxMag. The upper threshold comes
// back through high.
int32_t TDB_CannyThresholds(MemPool *mem, const int16_t *gx, const int16_t *gy, int32_t gPitch, const uint8_t *skin,
                            int32_t skinPitch, int32_t w, int32_t h, uint32_t maxMag, int32_t percent, int32_t *high);
// sum has the type of the total from TDB_Sobel3x3, and high is the threshold from
// TDB_CannyThresholds, so both run before this.
int32_t TDB_CannyCore(MemPool *mem, const int16_t *gx, const int16_t *gy, int32_t gPitch, uint8_t *edges,
                      int32_t edgePitch, uint8_t *texture, int32_t texturePitch, const uint8_t *skin,
                      int32_t skinPitch, int32_t w, int32_t h, uint64_t sum, int32_t low, int32_t high);
int32_t TDB_DetectSpots(MemPool *mem, const uint8_t *gray, int32_t grayPitch, int32_t w, int32_t h, uint8_t *texture,
                        int32_t texturePitch, uint8_t *out, int32_t outPitch, int32_t start, int32_t end,
                        int32_t step);
void TDB_SpotKernel(uint8_t *kernel, int32_t pitch, int32_t k);

/* The fixed constants of one kernel size. */
typedef struct TdbSpotConstants {
    int32_t bits, shift;
    uint32_t recip;
    int32_t sumK, meanK, varK, outer;
    int32_t step[12];
} TdbSpotConstants;
// Derives c from the kernel's contents, so TDB_SpotKernel has to fill the kernel for the same k
// first. The record depends on no image data and can be reused while the kernel stays the same.
void TDB_SpotConstants(const uint8_t *kernel, int32_t pitch, int32_t k, TdbSpotConstants *c);
// Takes the kernel itself rather than a TdbSpotConstants, with width and height given separately.
void TDB_SpotResponse(const uint16_t *sums, const uint32_t *squares, int32_t sumPitch, int32_t w, int32_t rows,
                      const uint8_t *kernel, int32_t kw, int32_t kh, uint8_t *textureAtCentre, int32_t texturePitch,
                      uint8_t *outAtCentre, int32_t outPitch, int32_t cols, int32_t windowRows);

#endif
