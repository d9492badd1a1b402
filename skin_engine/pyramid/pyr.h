// Image-pyramid library of the skin engine: padded planes that know where
// they lie in the image, channels of Gaussian levels with signed detail bands
// in the same storage, and the pyramid of up to three channels.
//
// The library has no state; every record belongs to the caller and every
// allocation goes through the caller's pool. Pitches count samples.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_H

#include <stddef.h>
#include <stdint.h>

#include "memory/mem.h"
#include "skin_engine/image/image.h"
#include "skin_engine/pyramid/pyr_formats.h"

/* A bare plane. `pitch` is Mem_Align4(width) when the plane owns storage. */
typedef struct PyrPlane {
    uint8_t *data;
    int32_t type; /* MrvSampleKind */
    int32_t width;
    int32_t height;
    int32_t pitch;
} PyrPlane;

/* One level or band of a channel. The first five fields are those of
 * PyrPlane (width and height include the borders). Plane column c shows image
 * column originX - borderLeft + c; rows likewise. */
typedef struct PyrPaddedPlane {
    uint8_t *data;
    int32_t type;
    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t borderLeft;
    int32_t borderTop;
    int32_t borderRight;
    int32_t borderBottom;
    int32_t originX;
    int32_t originY;
    int32_t imageWidth;
    int32_t imageHeight;
} PyrPaddedPlane;

/* n Gaussian levels and n - 1 bands; band k is a window on level k's storage.
 * One zeroed block holds the level records followed by the band records. */
typedef struct PyrChannel {
    int32_t levelCount;
    PyrPaddedPlane *levels;
    PyrPaddedPlane *bands;
} PyrChannel;

typedef struct PyrPyramid {
    int32_t channelCount; /* channels processed: 1 = luma only, up to 3 */
    PyrChannel *channels;
} PyrPyramid;

typedef struct PyrBorders {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PyrBorders;

typedef struct PyrSize {
    int32_t width;
    int32_t height;
} PyrSize;

static_assert(sizeof(PyrPlane) == 24 && offsetof(PyrPlane, type) == 8 && offsetof(PyrPlane, pitch) == 20);
static_assert(sizeof(PyrPaddedPlane) == 56 && offsetof(PyrPaddedPlane, borderLeft) == 24 &&
              offsetof(PyrPaddedPlane, originX) == 40 && offsetof(PyrPaddedPlane, imageHeight) == 52);
static_assert(sizeof(PyrChannel) == 24 && offsetof(PyrChannel, levels) == 8 && offsetof(PyrChannel, bands) == 16);
static_assert(sizeof(PyrPyramid) == 16 && offsetof(PyrPyramid, channels) == 8);
static_assert(sizeof(PyrBorders) == 16 && sizeof(PyrSize) == 8);

/* Bytes per sample of a sample kind (bits 4-7). */
inline int32_t Pyr_SampleBytes(int32_t type) { return (type >> 4) & 15; }

/* ---- records (pyr_records.cpp) ---- */
PyrBorders *Pyr_SetRect(PyrBorders *r, int32_t v);
int32_t Pyr_PlaneInit(MemPool *mem, PyrPlane *p, int32_t type, int32_t width, int32_t height);
int32_t Pyr_PlaneAlloc(MemPool *mem, PyrPlane *p, int32_t type, int32_t width, int32_t height);
void Pyr_PlaneFree(MemPool *mem, PyrPlane *p);
void Pyr_PlaneFree(MemPool *mem, PyrPaddedPlane *p);
int32_t Pyr_PaddedPlaneInit(MemPool *mem, PyrPaddedPlane *p, int32_t type, const PyrBorders *borders,
                            const PyrSize *interior, int32_t imageWidth, int32_t imageHeight);
PyrPlane *Pyr_PaddedPlaneInterior(PyrPlane *out, const PyrPaddedPlane *p);
void Pyr_SetOrigin(PyrPaddedPlane *p, int32_t x, int32_t y);
int32_t Pyr_ChannelAlloc(MemPool *mem, PyrChannel *ch, int32_t n);
int32_t Pyr_AllocChannels(MemPool *mem, PyrPyramid *pyr, int32_t channelCount, int32_t levels,
                          int32_t chromaLevels);
int32_t Pyr_ChannelInit(MemPool *mem, PyrChannel *ch, int32_t type, int32_t imageWidth, int32_t imageHeight,
                        const PyrSize *roi, const PyrBorders *levelBorders, const PyrBorders *bandBorders,
                        int32_t n, int32_t shareBands);
int32_t Pyr_Create(MemPool *mem, PyrPyramid *pyr, int32_t pixelFormat, int32_t width, int32_t height,
                   const PyrSize *roi, const PyrBorders *levelBorders, const PyrBorders *bandBorders,
                   int32_t levels, int32_t chromaLevels, int32_t shareBands);
int32_t Pyr_CreateOrReset(MemPool *mem, PyrPyramid *pyr, int32_t pixelFormat, int32_t width, int32_t height,
                          const PyrSize *roi, const PyrBorders *levelBorders, const PyrBorders *bandBorders,
                          int32_t levels, int32_t chromaLevels, int32_t shareBands);
void Pyr_Free(MemPool *mem, PyrPyramid *pyr);
/* Places the region on every level; it must fit the creation-time region
 * (asserted in builds with assertions). Always 1. */
int32_t Pyr_SetRoi(PyrPyramid *pyr, int32_t x, int32_t y, int32_t width, int32_t height, int32_t imageWidth,
                   int32_t imageHeight);

/* ---- border fill (pyr_mirror.cpp) ---- */
void Pyr_FillBorders(PyrPaddedPlane *p);
/* Reflect-101 fill around `valid` (right, bottom exclusive); one-byte planes
 * only. Indices beyond the valid range fold back into it repeatedly. */
void Pyr_MirrorBorders(uint8_t *data, int32_t width, int32_t height, int32_t pitch, int32_t type,
                       const PyrBorders *valid);

/* ---- image transfer (pyr_transfer.cpp); direction 1 load, 0 store ---- */
int32_t Pyr_TransferImage(PyrPyramid *pyr, MrvImage *image, int32_t direction);
int32_t Pyr_ExchangeChannel(uint8_t *pixels, int32_t pixelPitch, uint8_t *planeData, int32_t planePitch,
                            int32_t width, int32_t height, int32_t step, int32_t channel, int32_t planeType,
                            int32_t direction);

/* ---- 2:1 kernels and drivers (pyr_reduce.cpp, pyr_expand.cpp, pyr_decompose.cpp) ---- */
int32_t Pyr_Reduce(MemPool *mem, PyrPaddedPlane *coarse, PyrPaddedPlane *fine);
int32_t Pyr_ExpandSubtract(MemPool *mem, PyrPaddedPlane *band, PyrPaddedPlane *fine, PyrPaddedPlane *coarse);
int32_t Pyr_ExpandAdd(MemPool *mem, PyrPaddedPlane *destination, PyrPaddedPlane *band, PyrPaddedPlane *coarse);
int32_t Pyr_CollapseLevel(MemPool *mem, PyrPaddedPlane *fine, PyrPaddedPlane *band, PyrPaddedPlane *coarse);
int32_t Pyr_DecomposeChannel(MemPool *mem, PyrChannel *channel, void *unused = nullptr);
int32_t Pyr_DecomposeAll(MemPool *mem, PyrPyramid *pyr);
int32_t Pyr_CollapseChannel(MemPool *mem, PyrChannel *channel);

#endif
