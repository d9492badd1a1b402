// Whole-image and rectangle copies, and views moved to a pixel.
#include <cstddef>

#include "makeup/toolkit/pmr_image.h"

namespace {

// Copies pixels between two images of one format and moves an image's plane pointers to a given
// pixel, addressing bytes as row times pitch plus a byte column. The copies take each plane's row
// bytes and row count from PmrImg_PlaneGeometry for the source's size, so the destination must
// have room for them. Packed formats go through plane 0 in whole pixels, while planar ones scale
// positions down for the chroma planes. The view calls copy no pixels: they change the pointers in
// the PmrImage itself, so a second call moves on from where the first one stopped.
uint8_t *At(uint8_t *plane, int32_t pitch, int64_t x, int64_t y) {
    return plane + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x);
}

// Plane-0 size over the chroma size; where the chroma size truncates to 0
// (a 1-pixel side), the class factor instead.
int32_t Ratio(int32_t full, int32_t part, bool halved) {
    // A 640-sample luma row over a 320-sample chroma row gives 2, and equal rows give 1.
    if (part > 0) return full / part;
    return halved ? 2 : 1;
}

}  // namespace

int32_t PmrImg_Copy(const PmrImage *src, PmrImage *dst) {
    if (src == dst) return 0;
    if (src->format != dst->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    PmrPlaneGeometry g;
    if (!PmrImg_PlaneGeometry(src->format, src->width, src->height, &g)) return LMV_ERR_UNSUPPORTED_FORMAT;
    for (int32_t i = 0; i < g.count; ++i) {
        // Planes are checked one at a time, so an error on plane 1 leaves plane 0 already copied.
        if (src->plane[i] == nullptr || dst->plane[i] == nullptr) return PMR_ERR_PLANE_COPY;
        PmrImg_CopyPlaneRows(dst->plane[i], dst->pitch[i], src->plane[i], src->pitch[i], g.rowBytes[i], g.rows[i]);
    }
    return 0;
}

// The rectangle is not clipped here, so it must lie inside both images.
int32_t PmrImg_CopyRect(const PmrImage *src, int32_t sx, int32_t sy, PmrImage *dst, int32_t dx, int32_t dy,
                        int32_t w, int32_t h) {
    if (src == dst) return 0;
    if (src->format != dst->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    PmrPlaneGeometry g;
    if (!PmrImg_PlaneGeometry(src->format, src->width, src->height, &g)) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (!PmrFmt_IsPlanar(src->format)) {
        const int32_t unit = PmrImg_PackedPixelBytes(src->format);
        PmrImg_CopyPlaneRows(At(dst->plane[0], dst->pitch[0], int64_t{dx} * unit, dy), dst->pitch[0],
                             At(src->plane[0], src->pitch[0], int64_t{sx} * unit, sy), src->pitch[0], w * unit, h);
        return 0;
    }
    const int32_t sample = PmrFmt_SampleBytes(src->format);
    const uint32_t cls = PmrFmt_Class(src->format);
    const bool halfWidth = cls == PMR_CLASS_I422 || cls == PMR_CLASS_I420;  // three-plane chroma
    const bool halfHeight = PmrFmt_IsHalfWidthHeight(src->format);
    for (int32_t i = 0; i < g.count; ++i) {
        if (i > 0 && (src->plane[i] == nullptr || dst->plane[i] == nullptr)) return PMR_ERR_PLANE_COPY;
        int32_t rx = 1, ry = 1;
        if (i > 0) {
            // Row bytes are divided by the sample size first, so the ratio compares samples with
            // samples.
            rx = Ratio(src->width, g.rowBytes[i] / sample, halfWidth);
            ry = Ratio(src->height, g.rows[i], halfHeight);
        }
        // Position and size are each truncated: with a ratio of 2, dx = 5 and w = 7 become chroma
        // column 2 and 3 samples.
        PmrImg_CopyPlaneRows(At(dst->plane[i], dst->pitch[i], int64_t{dx / rx} * sample, dy / ry), dst->pitch[i],
                             At(src->plane[i], src->pitch[i], int64_t{sx / rx} * sample, sy / ry), src->pitch[i],
                             (w / rx) * sample, h / ry);
    }
    return 0;
}

// Width and height keep their old values, and a format without plane geometry leaves the image
// unchanged and still returns 0.
int32_t PmrImg_ViewAt(PmrImage *img, int32_t x, int32_t y) {
    PmrPlaneGeometry g;
    if (!PmrImg_PlaneGeometry(img->format, img->width, img->height, &g)) return 0;
    const int32_t sample = PmrFmt_SampleBytes(img->format);
    if (!PmrFmt_IsPlanar(img->format)) {
        const int32_t bpp = PmrImg_PackedPixelBytes(img->format);
        img->plane[0] = At(img->plane[0], img->pitch[0], int64_t{x} * bpp, y);
        return 0;
    }
    const uint32_t cls = PmrFmt_Class(img->format);
    const bool threePlaneHalf = cls == PMR_CLASS_I422 || cls == PMR_CLASS_I420;
    const bool halfHeight = PmrFmt_IsHalfWidthHeight(img->format);
    for (int32_t i = 0; i < g.count; ++i) {
        const int32_t cx = (i > 0 && threePlaneHalf) ? x / 2 : x;
        const int32_t cy = (i > 0 && halfHeight) ? y / 2 : y;
        img->plane[i] = At(img->plane[i], img->pitch[i], int64_t{cx} * sample, cy);
    }
    return 0;
}

void PmrImg_ViewAt2(PmrImage *img, int32_t x, int32_t y) {
    // Two bytes a pixel are assumed without looking at the format.
    img->plane[0] = At(img->plane[0], img->pitch[0], int64_t{x} * 2, y);
}
