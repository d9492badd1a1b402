// Image-buffer toolkit of the makeup engine: images of any internal format
// (create, free, fill, copy, views), single-pixel access as one packed value
// (first channel in bits 16-23, second 8-15, third 0-7), resampling, plane
// resizing and line drawing. Formats are internal codes (pmr_format.h).
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_IMAGE_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_IMAGE_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_plane.h"
#include "memory/mem.h"

// Planes of an image as copy, fill and view see them: bytes per row and rows
// of each plane, chroma sizes truncated (a 5 x 5 I420 image has 2 x 2 chroma).
typedef struct PmrPlaneGeometry {
    int32_t count;
    int32_t rowBytes[4];
    int32_t rows[4];
} PmrPlaneGeometry;

// False for a packed code without a row length, or a planar class without a layout.
bool PmrImg_PlaneGeometry(uint32_t format, int32_t width, int32_t height, PmrPlaneGeometry *out);
// Bytes a pixel takes in a packed code's rows (3 or 2); 0 for planar or none.
int32_t PmrImg_PackedPixelBytes(uint32_t format);

// One cleared block holding every plane (even-rounded luma for subsampled
// codes, pitches rounded up to 4); width and height stored unrounded.
// -101 for an unsupported packed code; -201 when the block cannot be had or
// its size is below 1 or above the largest request (nothing allocated).
int32_t PmrImg_Create(MemPool *pool, PmrImage *img, uint32_t format, int32_t width, int32_t height);
void PmrImg_Free(MemPool *pool, PmrImage *img);
// pitch x rows bytes of every plane (packed codes: plane 0).
void PmrImg_Fill(PmrImage *img, uint8_t value);
// 0; -101 unlike formats or no row length; -1 at the first missing plane.
int32_t PmrImg_Copy(const PmrImage *src, PmrImage *dst);
int32_t PmrImg_CopyRect(const PmrImage *src, int32_t sx, int32_t sy, PmrImage *dst, int32_t dx,
                        int32_t dy, int32_t w, int32_t h);
int32_t PmrImg_ViewAt(PmrImage *img, int32_t x, int32_t y);
void PmrImg_ViewAt2(PmrImage *img, int32_t x, int32_t y);

// Single pixels, no bounds checks. Codes a routine does not handle give 0 or
// are not written.
uint32_t PmrImg_GetPixel(const PmrImage *img, int32_t x, int32_t y);
void PmrImg_PutPixel(PmrImage *img, int32_t x, int32_t y, uint32_t value);
int32_t PmrImg_GetLuma(const PmrImage *img, int32_t x, int32_t y);
uint32_t PmrImg_GetPixelYuyv(const PmrImage *img, int32_t x, int32_t y);
void PmrImg_PutPixelYuyv(PmrImage *img, int32_t x, int32_t y, uint32_t value);

// Per-format accessors, chosen once per call by whole-image routines.
typedef uint32_t (*PmrGetPixelFn)(const PmrImage *img, int32_t x, int32_t y);
typedef void (*PmrPutPixelFn)(PmrImage *img, int32_t x, int32_t y, uint32_t value);
typedef int32_t (*PmrGetLumaFn)(const PmrImage *img, int32_t x, int32_t y);
typedef struct PmrPixelOps {
    PmrGetPixelFn get;
    PmrPutPixelFn put;
    PmrGetLumaFn luma;
} PmrPixelOps;
const PmrPixelOps *PmrImg_PixelOps(uint32_t format);

// Fills dst (its own format and size) from src; mode 0 nearest, 3 block mean.
void PmrImg_Resample(const PmrImage *src, PmrImage *dst, int32_t mode);
// One 8-bit plane: mode 0 nearest, 1 block peak, 3 block mean (enlarging
// always as mode 0); a size below 1 does nothing.
void PmrImg_ResizePlane(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst,
                        int32_t dstPitch, int32_t dstW, int32_t dstH, int32_t mode);

// -1202 when an end lies outside the image; nothing for p0 = p1.
int32_t PmrImg_DrawLine(PmrImage *img, const LmvPoint *p0, const LmvPoint *p1, uint32_t value,
                        int32_t halfWidth);
void PmrImg_DrawRectOutline(PmrImage *img, const LmvRect *r, uint32_t value, int32_t t);
void PmrImg_FillDisc(PmrImage *img, const LmvPoint *c, uint32_t value, int32_t r);
// e: centre x, centre y, semi-axes a and b, angle in degrees.
void PmrImg_DrawEllipseRing(PmrImage *img, const int32_t *e, uint32_t value);
void PmrImg_Color24BoundsNot(LmvRect *out, const PmrImage *img, uint32_t colour);

#endif
