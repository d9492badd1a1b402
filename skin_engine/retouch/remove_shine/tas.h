// Shine removal: per face, highlight candidates on the skin mask inside the
// face's skin box, split into blobs (large ones again at a higher level),
// and every enclosed, soft-edged blob repaired on a small pyramid: coarse
// luma pulled toward the skin's bright tone, chroma ramped across the blob,
// fine detail limited.
#ifndef TERNAVO_SKIN_ENGINE_RETOUCH_REMOVE_SHINE_TAS_H
#define TERNAVO_SKIN_ENGINE_RETOUCH_REMOVE_SHINE_TAS_H

#include <stdint.h>

#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/image/plane.h"
#include "skin_engine/mrv.h"
#include "skin_engine/pyramid/pyr.h"

#define TAS_ERR_SCALE (-1003)

/* Mask values inside the face box. */
enum : uint8_t {
    TAS_SKIN = 128,
    TAS_REPAIRED = 244,
    TAS_CANDIDATE = 246, /* 246, 248 .. 254 by depth; the blob under examination is one more */
    TAS_DEEPEST = 254
};

/* ---- entry and detection (tas_entry.cpp, tas_detect.cpp) ------------------ */
int32_t TAS_ProcessFace(MemPool *mem, MrvImage *image, const MrvPlane *skinPlane, int32_t level,
                        const LmvPoint *points, int32_t count);
int32_t TAS_DetectAndRepair(MemPool *mem, MrvImage *box, const LmvPoint *quad, MrvPlane *V, int32_t shift,
                            int32_t level);
int32_t TAS_LabelShineBlobs(MemPool *mem, MrvImage *box, const PyrPlane *Yp, MrvPlane *region, int32_t shift,
                            int32_t label, int32_t t, int32_t levelLuma, int32_t levelDetail, int32_t levelChroma);
/* 0 with the quad points the layout names (95: 75, 78, 81, 84; 16: 8..11;
 * 4: 2 and 3 into the first two); -2 for another count, quad untouched. */
int32_t TAS_MouthQuad(const LmvPoint *points, int32_t count, LmvPoint quad[4]);
int32_t TAS_MeanBright(const PyrPlane *Yp, const MrvPlane *V, int32_t value);
void TAS_MarkBright(const PyrPlane *Yp, MrvPlane *V, int32_t value, uint8_t newValue, int32_t t);
int32_t TAS_FillBrightHoles(MemPool *mem, MrvPlane *V, const PyrPlane *Yp, uint8_t value, int32_t t);
void TAS_ExcludeMouth(MrvPlane *V, const LmvPoint *quad);
int32_t TAS_OutsideQuad(const LmvPoint *quad, const LmvPoint *p);
int32_t TAS_IsEnclosed(const MrvPlane *region, int32_t skinValue, int32_t value);
int32_t TAS_IsShine(const MrvPlane *region, int32_t value, const PyrPlane *Yp);
int32_t TAS_BinarizeMask(MrvPlane *p, int32_t t);
uint8_t TAS_Increment(uint8_t v, uint8_t ignored);
/* The box's left edge at image scale: even, a multiple of 8 for Y8U4V4. */
int32_t TAS_AlignLeft(int32_t left, int32_t shift, uint32_t format);

/* ---- repair (tas_repair.cpp) ------------------------------------------------ */
int32_t TAS_RepairShineBlob(MemPool *mem, const MrvImage *box, MrvPlane *R, int32_t shift, int32_t label, int32_t t,
                            int32_t levelLuma, int32_t levelDetail, int32_t levelChroma);
void TAS_PullLuma(const PyrPlane *C, const MrvPlane *M, int32_t value, int32_t t, int32_t level);
void TAS_SmoothChroma(const PyrPlane *P, const MrvPlane *M, int32_t value, int32_t level);
void TAS_RampRow(uint8_t *row, int32_t x0, int32_t x1, int32_t a);
void TAS_LimitDetail(const PyrPlane *B, const MrvPlane *M, int32_t value, int32_t level);

#endif
