// Format resolution and the geometry of each layout's planes.
#include "skin_engine/image/image.h"

namespace {

// Maps host format indices to pixel-format codes and answers how wide and how tall each plane of a
// code is. MrvImg_ResolveFormat has to run first, since the geometry functions and
// MrvImg_CheckHost understand codes alone. MrvImg_ResolvePair chains these steps for a source and
// a destination. The table is indexed by MrvFormatIndex, so its order must follow that enum; entry
// 11 maps to itself.
constexpr uint32_t kCodeOfIndex[16] = {
    MRV_FMT_GRAY, MRV_FMT_Y1VY0U, MRV_FMT_YUYV, MRV_FMT_NV12,  MRV_FMT_NV21,   MRV_FMT_I420,
    MRV_FMT_I422, MRV_FMT_YYUV,   MRV_FMT_UYVY, MRV_FMT_NV16,  MRV_FMT_I444,   11u,
    MRV_FMT_YUV24, MRV_FMT_Y8U4V4, MRV_FMT_BGR24, MRV_FMT_RGB24};

bool IsHostFormat(uint32_t code) {
    switch (code) {
        case MRV_FMT_Y1VY0U: case MRV_FMT_YUYV: case MRV_FMT_NV12: case MRV_FMT_NV21:
        case MRV_FMT_I420: case MRV_FMT_I422: case MRV_FMT_NV16: case MRV_FMT_I444:
            return true;
        default:
            return false;
    }
}

}  // namespace

void MrvImg_ResolveFormat(MrvImage *out, const MrvImage *in) {
    if (out == nullptr || in == nullptr) return;
    *out = *in;
    // The codes in the table other than 11 are 0x13 or larger, so resolving a record twice does no
    // harm.
    if (in->format < 16) out->format = kCodeOfIndex[in->format];
}

int32_t MrvImg_AlignWidth(uint32_t format, int32_t width) {
    if (width < 0) return 0;
    const int64_t w = width;
    int64_t aligned;
    if (format == MRV_FMT_YUV24 || MrvFmt_IsPlanar(format)) {
        aligned = (w + 3) & ~int64_t{3};
    } else if (format == MRV_FMT_Y8U4V4) {
        aligned = (w + 7) & ~int64_t{7};
    } else {
        aligned = (w + 1) & ~int64_t{1};
    }
    // The cap is 2147483640, a multiple of 8 and therefore also of 4 and 2, so it satisfies
    // whichever rounding was chosen above.
    return aligned > INT32_MAX ? (INT32_MAX & ~7) : static_cast<int32_t>(aligned);
}

int32_t MrvImg_PlaneCount(uint32_t format) {
    switch (format) {
        case MRV_FMT_I444: case MRV_FMT_I422: case MRV_FMT_I420: return 3;
        case MRV_FMT_NV12: case MRV_FMT_NV21: case MRV_FMT_NV16: return 2;
        case MRV_FMT_GRAY: case MRV_FMT_Y1VY0U: case MRV_FMT_YUYV: case MRV_FMT_YYUV: case MRV_FMT_UYVY:
        case MRV_FMT_Y8U4V4: case MRV_FMT_YUV24: case MRV_FMT_BGR24: case MRV_FMT_RGB24: case MRV_FMT_RGB565:
            return 1;
        default:
            return 0;
    }
}

int64_t MrvImg_RowBytes(uint32_t format, int32_t width, int32_t plane) {
    const int64_t w = width;
    const int64_t half = MrvImg_HalfUp(width);
    if (plane > 0) {
        switch (format) {
            case MRV_FMT_I444: return w;
            case MRV_FMT_I422: case MRV_FMT_I420: return half;
            case MRV_FMT_NV12: case MRV_FMT_NV21: case MRV_FMT_NV16: return 2 * half;
            default: return 0;
        }
    }
    // This test must precede the packed 4:2:2 one, which also matches this code: width 10 needs
    // two 16-byte groups, 32 bytes, where the pair formula would give 20.
    if (format == MRV_FMT_Y8U4V4) return 16 * ((w + 7) / 8);
    if (MrvFmt_IsPacked422(format)) return 4 * half;
    if (format == MRV_FMT_RGB565) return 2 * w;
    if (format == MRV_FMT_YUV24 || format == MRV_FMT_BGR24 || format == MRV_FMT_RGB24) return 3 * w;
    return w;
}

int32_t MrvImg_PlaneRows(uint32_t format, int32_t height, int32_t plane) {
    // The top three bits decide: NV12 has class 2, so 3 rows of luma go with 2 of chroma, while
    // NV16 has class 1 and keeps full height.
    if (plane > 0 && MrvFmt_ChromaClass(format) == 2) return MrvImg_HalfUp(height);
    return height;
}

int32_t MrvImg_CheckHost(const MrvImage *img) {
    if (img == nullptr) return LMV_ERR_INVALID_PARAM;
    if (!IsHostFormat(img->format)) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (img->width < 1 || img->height < 1) return LMV_ERR_INVALID_PARAM;
    MrvImage view = *img;
    if (MrvFmt_IsPlanar(view.format)) {
        // Checked before normalising, which would otherwise compute plane addresses from a null
        // `data`. Work on `view` leaves the caller's record in its own view.
        if (view.plane[0] == nullptr && view.data == nullptr) return LMV_ERR_INVALID_PARAM;
        MrvImg_Normalize(&view);
        for (int32_t i = 0; i < MrvImg_PlaneCount(view.format); ++i) {
            if (view.plane[i] == nullptr) return LMV_ERR_INVALID_PARAM;
            if (view.pitch[i] < MrvImg_RowBytes(view.format, view.width, i)) return LMV_ERR_INVALID_PARAM;
        }
        return 0;
    }
    if (view.data == nullptr) return LMV_ERR_INVALID_PARAM;
    if (view.pitch[0] < MrvImg_RowBytes(view.format, view.width, 0)) return LMV_ERR_INVALID_PARAM;
    return 0;
}

int32_t MrvImg_ResolvePair(const MrvImage *src, const MrvImage *dst, MrvImage *in, MrvImage *out) {
    // Null records are skipped by the resolve step, leaving `in` or `out` as the caller had them,
    // so both sources must be non-null.
    MrvImg_ResolveFormat(in, src);
    MrvImg_ResolveFormat(out, dst);
    if (in->width != out->width || in->height != out->height) return LMV_ERR_IMAGE_MISMATCH;
    if (in->format != out->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    const int32_t r = MrvImg_CheckHost(in);
    return r != 0 ? r : MrvImg_CheckHost(out);
}

// 5x3 becomes 4x2, and a size of 1 becomes 0. Block views must be normalised beforehand, because
// their plane offsets are derived from the full size.
void MrvImg_EvenPair(MrvImage *a, MrvImage *b) {
    a->width &= ~1;
    a->height &= ~1;
    b->width = a->width;
    b->height = a->height;
}
