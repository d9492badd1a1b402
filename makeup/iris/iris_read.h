// Image reads of the iris code: positions mapped back from the eye-patch
// frame may land a pixel outside what the patch bound check tested, so every
// read clamps to the nearest image pixel.
#ifndef TERNAVO_MAKEUP_IRIS_IRIS_READ_H
#define TERNAVO_MAKEUP_IRIS_IRIS_READ_H

#include "makeup/toolkit/pmr_image.h"

struct PmrIrisReader {
    const PmrImage *image;
    const PmrPixelOps *ops;
    int32_t ClampX(int32_t x) const { return x < 0 ? 0 : (x >= image->width ? image->width - 1 : x); }
    int32_t ClampY(int32_t y) const { return y < 0 ? 0 : (y >= image->height ? image->height - 1 : y); }
    // Y in bits 16-23, Cb 8-15, Cr 0-7.
    uint32_t Ycc(int32_t x, int32_t y) const { return ops->get(image, ClampX(x), ClampY(y)); }
    int32_t Luma(int32_t x, int32_t y) const { return ops->luma(image, ClampX(x), ClampY(y)); }
};

inline PmrIrisReader PmrIris_Reader(const PmrImage *image) {
    return PmrIrisReader{image, PmrImg_PixelOps(image->format)};
}

// The layouts read in pixel pairs with shared chroma, whose plane 0 (or the
// packed plane) the luma readers use.
inline bool PmrIris_HasPairReader(uint32_t format) {
    switch (format) {
    case PMR_FMT_YUYV:
    case PMR_FMT_Y1VY0U:
    case PMR_FMT_I422:
    case PMR_FMT_NV16:
    case PMR_FMT_I420:
    case PMR_FMT_NV12: return true;
    default: return false;
    }
}

#endif
