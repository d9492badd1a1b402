// Host images as the engine checks them, the image records each module is
// handed (makeup, skin engine, reshape) and the whole-image copy.
#ifndef TERNAVO_ENGINE_IMAGE_RECORDS_H
#define TERNAVO_ENGINE_IMAGE_RECORDS_H

#include <stdint.h>

#include "engine/engine.h"
#include "reshape/renuvo.h"

// Planes of one of the eight processing formats, sized for a width and height.
struct LmvPlaneGeometry {
    int32_t planes;
    int64_t rowBytes[3];  // bytes of pixel data in one row
    int64_t rows[3];
};

// False for a format outside the eight processing codes.
bool _ImageGeometry(uint32_t format, int32_t width, int32_t height, LmvPlaneGeometry *out);
// 0; -101 for a format outside the eight; -2 for a size below 1, a missing
// plane or a pitch shorter than its plane's row.
int32_t _CheckHostImage(const LmvImage *image);

// Copies of the 11 words with the format word mapped for each module; the
// pixels are never touched.
PmrImage *_ConvertImageForPmr(PmrImage *out, const LmvImage *in);
MrvImage *_ConvertImageForMrv(MrvImage *out, const LmvImage *in);
RnvImage *_ConvertImageForRnv(RnvImage *out, const LmvImage *in);

// Copies src into dst row by row at each plane's own pitch: 0; -102 for a
// different width, height or format; -101 for a format outside the eight;
// -2 when either image has a missing plane or a short pitch.
int32_t _CopyImage(const LmvImage *src, LmvImage *dst);

// Index of the first occurrence of needle in text; -1 when it does not occur
// or either string is null or empty.
int32_t _StrFind(const char *text, const char *needle);

#endif
