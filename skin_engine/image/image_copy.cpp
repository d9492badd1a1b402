// Pixel copies between records of one format, and sub-image views.
#include "memory/mem.h"
#include "skin_engine/image/image.h"
#include "skin_engine/image/plane.h"

// Copies pixels between records of one format and shifts a record to a sub-image. MrvImg_Copy
// normalises local copies, so the callers' records keep their view, and it takes every row length
// and row count from `src`; `dst` needs room for them. MrvImg_Offset changes the record itself,
// moving pointers but not width or height, which the caller must reduce.
int32_t MrvImg_Copy(MrvImage *src, MrvImage *dst) {
    if (src == dst) return 0;
    if (src->format != dst->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    MrvImage s = *src;
    MrvImage d = *dst;
    const uint32_t format = s.format;
    if (MrvFmt_IsPlanar(format)) {
        const int32_t planes = MrvImg_PlaneCount(format);
        if (planes == 0) return LMV_ERR_UNSUPPORTED_FORMAT;
        MrvImg_Normalize(&s);
        MrvImg_Normalize(&d);
        for (int32_t i = 0; i < planes; ++i) {
            MrvPlane_CopyRows(d.plane[i], d.pitch[i], s.plane[i], s.pitch[i],
                              static_cast<int32_t>(MrvImg_RowBytes(format, s.width, i)),
                              MrvImg_PlaneRows(format, s.height, i));
        }
        return 0;
    }
    int64_t rowBytes = s.width;
    if (MrvFmt_IsPacked422(format) || MrvFmt_Layout(format) == 0x01000000u) {
        rowBytes = MrvFmt_IsPacked422(format) ? MrvImg_RowBytes(format, s.width, 0) : 2 * static_cast<int64_t>(s.width);
    } else if (MrvFmt_Channels(format) == 3) {
        if (MrvFmt_Layout(format) != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
        rowBytes = 3 * static_cast<int64_t>(s.width);
    }
    MrvPlane_CopyRows(d.data, d.pitch[0], s.data, s.pitch[0], static_cast<int32_t>(rowBytes), s.height);
    return 0;
}

int32_t MrvImg_Offset(MrvImage *img, int32_t x, int32_t y) {
    const uint32_t format = img->format;
    const ptrdiff_t px = x, py = y;
    if (format == MRV_FMT_GRAY) {
        // Either pointer may be the one in use for a one-plane image, so both move by the same
        // distance.
        const ptrdiff_t at = img->pitch[0] * py + px;
        if (img->data != nullptr) img->data += at;
        if (img->plane[0] != nullptr) img->plane[0] += at;
        return 0;
    }
    if (MrvFmt_IsPlanar(format)) {
        if (MrvImg_Normalize(img) != 0) return 0;
        img->plane[0] += img->pitch[0] * py + px;
        // I420 at (6, 4) with pitches 8 and 4 moves luma by 4 * 8 + 6 = 38 bytes and each chroma
        // plane by 2 * 4 + 3 = 11. Interleaved chroma keeps cx = x, as a pair spans two pixels in
        // two bytes, so x must be even there to start on a whole pair.
        ptrdiff_t cx = px, cy = py;
        if (format == MRV_FMT_I422) cx = px / 2;
        if (format == MRV_FMT_I420) cx = px / 2, cy = py / 2;
        if (format == MRV_FMT_NV12 || format == MRV_FMT_NV21) cy = py / 2;
        const int32_t planes = MrvImg_PlaneCount(format);
        for (int32_t i = 1; i < planes; ++i) img->plane[i] += img->pitch[i] * cy + cx;
        return 0;
    }
    ptrdiff_t bx = px;
    if (MrvFmt_IsPacked422(format) || format == MRV_FMT_RGB565) {
        bx = 2 * px;
    } else if (MrvFmt_Layout(format) == 0 && MrvFmt_Channels(format) == 3) {
        bx = 3 * px;
    }
    img->data += img->pitch[0] * py + bx;
    return 0;
}
