// 8-bit planes and masks of the skin engine, and the tools that work on them.
#ifndef TERNAVO_SKIN_ENGINE_IMAGE_PLANE_H
#define TERNAVO_SKIN_ENGINE_IMAGE_PLANE_H

#include <stddef.h>
#include <stdint.h>

#include "engine/lumivelle.h"

/* data, pitch (width rounded up to 4 when made here), width, height, and the
 * content box {left, top, right, bottom} with exclusive right and bottom. */
typedef struct MrvPlane {
    uint8_t *data;
    int32_t pitch;
    int32_t width;
    int32_t height;
    int32_t rect[4];
} MrvPlane;

static_assert(sizeof(MrvPlane) == 40 && offsetof(MrvPlane, pitch) == 8 && offsetof(MrvPlane, width) == 12 &&
                  offsetof(MrvPlane, height) == 16 && offsetof(MrvPlane, rect) == 20,
              "MrvPlane layout");

/* The sample at (x, y); the caller keeps (x, y) inside the plane. */
inline uint8_t *MrvPlane_At(const MrvPlane &p, int32_t x, int32_t y) {
    return p.data + static_cast<ptrdiff_t>(p.pitch) * y + x;
}

/* Bits 4-7 bytes per sample, bit 8 signed, bits 12-15 fixed-point shift. */
enum MrvSampleKind : int32_t {
    MRV_KIND_U8 = 0x10,
    MRV_KIND_U16 = 0x20,
    MRV_KIND_S8 = 0x110
};

/* ---- basic operations ---------------------------------------------------- */

/* v -> clamp((v * gain + 128) >> 8, -128, 127) over width x height samples;
 * gain 256 writes nothing. Only S8 to S8: any other kinds give -701. */
int32_t MrvPlane_Gain(const int8_t *src, int32_t srcPitch, int32_t kind, int8_t *dst, int32_t dstPitch,
                      int32_t dstKind, int32_t width, int32_t height, int32_t gain);
/* Nothing when dst equals src. */
void MrvPlane_CopyRows(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t rowBytes,
                       int32_t rows);
void MrvPlane_ClampRect(int32_t rect[4], int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t *MrvPlane_UnionRect(int32_t out[4], const int32_t a[4], const int32_t b[4]);
/* pitch = width rounded up to 4, samples not cleared, rect cleared. -201 for
 * a side below 1 or no memory, leaving `data` null and the rest as it was. */
int32_t MrvPlane_Create(MemPool *mem, MrvPlane *p, int32_t width, int32_t height);
void MrvPlane_Free(MemPool *mem, MrvPlane *p);
/* -102 for different sizes; 0 untouched for the same record or data. */
int32_t MrvPlane_Copy(const MrvPlane *src, MrvPlane *dst);
void MrvPlane_Fill(MrvPlane *p, uint8_t value);
/* rect = box of the non-zero samples, right and bottom capped at width - 1
 * and height - 1; {0,0,0,0} when none. */
void MrvPlane_BoundNonZero(MrvPlane *p);
/* Box of the samples != value, shifted by p's rect left and top; with none,
 * {width, height, 1, height} shifted the same way. */
int32_t *MrvPlane_BoundNotValue(int32_t out[4], const MrvPlane *p, uint8_t value);
/* Grey dilation / erosion over a (2*(n/2)+1)^2 window; src may be dst. */
int32_t MrvPlane_MaxFilter(MemPool *mem, const MrvPlane *src, MrvPlane *dst, int32_t n);
int32_t MrvPlane_MinFilter(MemPool *mem, const MrvPlane *src, MrvPlane *dst, int32_t n);

/* ---- regions, selection, integral images --------------------------------- */

/* A label table entry: `count` samples; an `id` >= 0 is a root holding its own
 * index in the low 30 bits and MRV_REGION_BORDER; a negative `id` is the
 * complement of the id of the entry it was merged into. */
typedef struct MrvRegionEntry {
    int32_t count;
    int32_t id;
} MrvRegionEntry;
#define MRV_REGION_BORDER 0x40000000
#define MRV_REGION_INDEX_MASK 0x3FFFFFFF

/* 4-connected labelling of the samples equal to ref: map (width x height,
 * stride width) gets entry + 1 or 0; afterwards table[map - 1] is the whole
 * region's entry. Pixels beyond maxRegions entries keep map 0. */
void MrvPlane_LabelRegions(const uint8_t *data, int32_t width, int32_t height, int32_t pitch, uint8_t ref,
                           int32_t *map, MrvRegionEntry *table, int32_t maxRegions);

typedef uint8_t (*MrvFillOp)(uint8_t sample, uint8_t value);
/* Fills the 4-connected ref region at (x, y) (relative to p's rect) with
 * op(sample, value) or value; p's rect becomes the filled box. Returns the
 * number of samples written (0 after a failed allocation). */
int32_t MrvPlane_FloodFill(MemPool *mem, MrvPlane *p, int32_t x, int32_t y, uint8_t ref, MrvFillOp op,
                           uint8_t value);
/* Inside p's rect: ref -> value; returns how many. */
int32_t MrvPlane_Replace(MrvPlane *p, uint8_t ref, uint8_t value);
/* Closes the outline of the ref samples in p's rect into a hull monotone from each extreme. */
void MrvPlane_CloseOutline(MrvPlane *p, uint8_t ref, uint8_t value);
void MrvPlane_DrawLine(uint8_t *data, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       uint8_t value);
/* The element at sorted position n/2; the array is reordered. 0 for n < 1. */
uint8_t MrvPlane_Median(uint8_t *array, int32_t n, int32_t kind = MRV_KIND_U8);
/* Index of the first maximum; 0 for n < 2; -1 unless kind is U16. */
int32_t MrvPlane_HistogramPeak(const uint16_t *histogram, int32_t n, int32_t kind);
/* Integral images with a zero first row and column, stride sumPitch >= width + 1. */
void MrvPlane_Integral16(const uint8_t *src, int32_t srcPitch, int32_t kind, uint16_t *sums, uint32_t *sqSums,
                         int32_t sumPitch, int32_t width, int32_t height);
void MrvPlane_Integral32(const uint8_t *src, int32_t srcPitch, int32_t kind, uint32_t *sums, uint32_t *sqSums,
                         int32_t sumPitch, int32_t width, int32_t height);
/* Sum over rows [y0, y1) and columns [x0, x1) of an integral image; the
 * unsigned differences are exact while the true sum fits the type. */
inline uint16_t MrvPlane_WindowSum16(const uint16_t *sums, int32_t sumPitch, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1) {
    const ptrdiff_t r0 = static_cast<ptrdiff_t>(sumPitch) * y0, r1 = static_cast<ptrdiff_t>(sumPitch) * y1;
    return static_cast<uint16_t>(sums[r1 + x1] - sums[r0 + x1] - sums[r1 + x0] + sums[r0 + x0]);
}
inline uint32_t MrvPlane_WindowSum32(const uint32_t *sums, int32_t sumPitch, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1) {
    const ptrdiff_t r0 = static_cast<ptrdiff_t>(sumPitch) * y0, r1 = static_cast<ptrdiff_t>(sumPitch) * y1;
    return sums[r1 + x1] - sums[r0 + x1] - sums[r1 + x0] + sums[r0 + x0];
}
/* Mean over an n x n window starting n/2 before each sample, clipped to the
 * plane. 0 without writing when n >= width or height; -2 for n < 1; -701
 * for kinds other than U8; -201. src may be dst. */
int32_t MrvPlane_BoxMean(MemPool *mem, const uint8_t *src, int32_t srcPitch, int32_t srcKind, uint8_t *dst,
                         int32_t dstPitch, int32_t dstKind, int32_t width, int32_t height, int32_t n);

#endif
