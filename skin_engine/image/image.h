// The skin engine's image record operations and its pixel-format codes.
// Host records carry an MrvFormatIndex; every entry resolves it into an
// MrvPixelFormat first and only reads codes after that.
#ifndef TERNAVO_SKIN_ENGINE_IMAGE_IMAGE_H
#define TERNAVO_SKIN_ENGINE_IMAGE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include "engine/lumivelle.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The skin engine's image record. `format` holds an MrvFormatIndex when the
 * engine interface hands it in and the resolved MrvPixelFormat inside. The
 * one-plane and block views keep their pixel pointer in `data`. */
typedef struct MrvImage {
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t pitch[4];
    uint8_t *plane[4];
    uint8_t *data;
} MrvImage;

#ifdef __cplusplus
}
#endif

/* What the engine interface writes into the format word. */
enum MrvFormatIndex : int32_t {
    MRV_IDX_GRAY = 0,
    MRV_IDX_Y1VY0U = 1,
    MRV_IDX_YUYV = 2,
    MRV_IDX_NV12 = 3,
    MRV_IDX_NV21 = 4,
    MRV_IDX_I420 = 5,
    MRV_IDX_I422 = 6,
    MRV_IDX_YYUV = 7,
    MRV_IDX_UYVY = 8,
    MRV_IDX_NV16 = 9,
    MRV_IDX_I444 = 10,
    MRV_IDX_NONE = 11,
    MRV_IDX_YUV24 = 12,
    MRV_IDX_Y8U4V4 = 13,
    MRV_IDX_BGR24 = 14,
    MRV_IDX_RGB24 = 15
};

/* Bits 0-3 channels or planes, 4-7 bytes per sample, 24-27 variant,
 * 28 planar, 29-31 chroma class (0 full, 1 half width, 2 half both). */
enum MrvPixelFormat : uint32_t {
    MRV_FMT_GRAY = 0x10000011u,
    MRV_FMT_Y1VY0U = 0x24000013u, /* pairs: Y1 V Y0 U */
    MRV_FMT_YUYV = 0x20000013u,   /* pairs: Y0 U Y1 V */
    MRV_FMT_NV12 = 0x51000013u,
    MRV_FMT_NV21 = 0x52800013u,
    MRV_FMT_I420 = 0x50000013u,
    MRV_FMT_I422 = 0x30000013u,
    MRV_FMT_YYUV = 0x23000013u, /* pairs: Y0 Y1 U V */
    MRV_FMT_UYVY = 0x21000013u, /* pairs: U Y0 V Y1 */
    MRV_FMT_NV16 = 0x35000013u,
    MRV_FMT_I444 = 0x10000013u,
    MRV_FMT_YUV24 = 0x13u,
    MRV_FMT_Y8U4V4 = 0x22000013u, /* 8 pixels in 16 bytes: Y0..Y7 U0..U3 V0..V3 */
    MRV_FMT_BGR24 = 0x500013u,
    MRV_FMT_RGB24 = 0x400013u,
    MRV_FMT_RGB565 = 0x1400013u
};

#define MRV_FMT_PLANAR_BIT 0x10000000u
#define MRV_FMT_LAYOUT_MASK 0xEF000000u

constexpr bool MrvFmt_IsPlanar(uint32_t code) { return (code & MRV_FMT_PLANAR_BIT) != 0; }
constexpr uint32_t MrvFmt_Layout(uint32_t code) { return code & MRV_FMT_LAYOUT_MASK; }
constexpr uint32_t MrvFmt_ChromaClass(uint32_t code) { return code >> 29; }
constexpr int32_t MrvFmt_Channels(uint32_t code) { return static_cast<int32_t>(code & 0xF); }
/* Packed 4:2:2 layouts: classes 0x20000000 .. 0x24000000 without the planar bit. */
constexpr bool MrvFmt_IsPacked422(uint32_t code) {
    return !MrvFmt_IsPlanar(code) && MrvFmt_Layout(code) >= 0x20000000u && MrvFmt_Layout(code) <= 0x24000000u;
}
/* n rounded up to a multiple of 4, in 64 bits. */
constexpr int64_t MrvImg_Align4(int64_t n) { return (n + 3) & ~static_cast<int64_t>(3); }
/* Chroma samples per row and rows of a subsampled layout; odd sizes round up
 * so that the last pixel's shared sample exists. */
constexpr int32_t MrvImg_HalfUp(int32_t n) { return static_cast<int32_t>((static_cast<int64_t>(n) + 1) / 2); }

/* Copies all words of `in` with the format index mapped to its code; index
 * 11 and values outside 0..15 stay as they are. */
void MrvImg_ResolveFormat(MrvImage *out, const MrvImage *in);
/* 0; -101 for different formats or an unknown layout. */
int32_t MrvImg_Copy(MrvImage *src, MrvImage *dst);
/* Same-format copy (the copy's result) or YUV24 -> BGR24 (0); every other
 * pair gives -101 and writes nothing. */
extern "C" int32_t MrvCvt_ConvertImage(const MrvImage *src, MrvImage *dst);
/* Fills a cleared record (block view for planar codes): 0; -101; -201. */
int32_t MrvImg_Alloc(MemPool *mem, MrvImage *img, uint32_t format, int32_t width, int32_t height);
void MrvImg_Free(MemPool *mem, MrvImage *img);
/* Turns the record into a view whose (0, 0) is the former (x, y). */
int32_t MrvImg_Offset(MrvImage *img, int32_t x, int32_t y);
/* Block view to planar view; `data` is kept. 0; -101 for an unknown planar layout. */
int32_t MrvImg_Normalize(MrvImage *img);
/* Packed (c0 << 16) | (c1 << 8) | c2; 0 for a format without access. */
uint32_t MrvImg_GetPixel(const MrvImage *img, int32_t x, int32_t y);
void MrvImg_SetPixel(MrvImage *img, int32_t x, int32_t y, uint32_t value);
int32_t MrvImg_AlignWidth(uint32_t format, int32_t width);

/* Planes a code uses (0 for an unknown layout) and bytes of one row of plane i. */
int32_t MrvImg_PlaneCount(uint32_t format);
int64_t MrvImg_RowBytes(uint32_t format, int32_t width, int32_t plane);
/* Rows of plane i. */
int32_t MrvImg_PlaneRows(uint32_t format, int32_t height, int32_t plane);
/* The check every entry that reads host pixels makes on a resolved record,
 * in the record's own view: -2 for a null record; -101 unless the code is
 * one of the eight host layouts; -2 for a size below 1, a null plane or a
 * pitch shorter than a row of its plane; else 0. */
int32_t MrvImg_CheckHost(const MrvImage *img);
/* The entry check of a feature with a source and a destination: both
 * resolved into `in` and `out`, then -102 for different sizes, -101 for
 * different formats, then MrvImg_CheckHost on each. */
int32_t MrvImg_ResolvePair(const MrvImage *src, const MrvImage *dst, MrvImage *in, MrvImage *out);
/* Both records (of one size) lose an odd last column and row, which the
 * features that work in pixel pairs leave untouched. */
void MrvImg_EvenPair(MrvImage *a, MrvImage *b);

/* Thresholds width x height bytes by mode (table in the source); in place allowed. */
int32_t MrvPlane_Threshold(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                           int32_t height, int32_t threshold, int32_t mode);

/* Reduces `src` by integer steps into a YUV24 `dst` (block means; nearest
 * pixel for layouts without a kernel). A step below 1 writes nothing. */
void MrvImg_Downscale(MrvImage *src, MrvImage *dst, int32_t stepX, int32_t stepY);

#endif
