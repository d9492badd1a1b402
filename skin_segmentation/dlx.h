// Graph-cut skin segmentation as the skin engine calls it.
#ifndef TERNAVO_SKIN_SEGMENTATION_DLX_H
#define TERNAVO_SKIN_SEGMENTATION_DLX_H

#include <stddef.h>
#include <stdint.h>

#include "engine/lumivelle.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the C interface through which a caller creates a handle, computes masks from an image
// and a face list, and releases the handle. The records cross the interface by pointer, so their
// layouts are pinned at the end. A mask passed to DLX_ComputeMask with null data receives a buffer
// the handle owns, which must not be used after DLX_Release.
typedef enum DlxPixelFormat {
    DLX_FMT_BGR24 = 16, /* 3 bytes B, G, R */
    DLX_FMT_YUV24 = 32,
    DLX_FMT_YUYV = 33   /* packed Y0 U Y1 V */
} DlxPixelFormat;

enum {
    DLX_ERR_NOMEM = -1,
    DLX_ERR_BADARG = -3,
    DLX_ERR_NULLARG = -4,
    DLX_ERR_FORMAT = -5,
    DLX_ERR_RECT = -6,
    DLX_ERR_FACESIZE = -6, /* same code: a face side that is not positive */
    DLX_ERR_NOFACE = -7,
    DLX_ERR_GRAPHSIZE = -9,
    DLX_ERR_FACECOUNT = -10,
    DLX_ERR_MASKSIZE = -11
};

typedef struct DlxImage {
    int32_t format; /* DlxPixelFormat */
    int32_t width;
    int32_t height;
    uint8_t *plane[4];
    int32_t pitch[4];
} DlxImage;

// The arrays run in parallel: entry i of each one describes face i.
typedef struct DlxFaceList {
    const LmvRect *rects;
    const int32_t *rolls;              /* or null */
    const LmvPointGroup *keyPointSets; /* or null */
    int32_t count;
} DlxFaceList;

typedef struct DlxMask {
    uint8_t *data;
    int32_t pitch;
    int32_t width;
    int32_t height;
} DlxMask;

typedef struct DlxHandle DlxHandle;

int32_t DLX_Create(MemPool *mem, DlxHandle **out);
void DLX_Release(DlxHandle *handle);
int32_t DLX_ComputeMask(DlxHandle *handle, DlxImage *image, DlxFaceList *faces, DlxMask *mask);
int32_t DLX_ComputeMaskTracked(DlxHandle *handle, DlxImage *image, DlxFaceList *faces,
                               DlxMask *mask);
const LmvVersion *DLX_GetVersion(void);

#ifdef __cplusplus
}

// These offsets need 8-byte pointers: three integers and 4 bytes of padding put plane at 16, and
// four pointers put pitch at 48.
static_assert(sizeof(DlxImage) == 64 && offsetof(DlxImage, plane) == 16 &&
                  offsetof(DlxImage, pitch) == 48,
              "DlxImage layout");
static_assert(sizeof(DlxFaceList) == 32 && offsetof(DlxFaceList, count) == 24, "DlxFaceList layout");
static_assert(sizeof(DlxMask) == 24 && offsetof(DlxMask, pitch) == 8 && offsetof(DlxMask, height) == 16,
              "DlxMask layout");
#endif

#endif
