// Plane geometry of every format, and creating, freeing and filling images.
#include "makeup/toolkit/pmr_image.h"

namespace {

// Chroma planes of a planar class: plane count, whether chroma is half
// width (three-plane codes) and whether it is half height.
struct PlanarClass {
    // Includes plane 0, which the loops below never halve.
    int32_t planes;
    bool halfWidth;   // chroma plane width halved (three-plane 4:2:x)
    bool halfHeight;  // chroma plane height halved (4:2:0)
};

// Returns false and leaves *out untouched for a format it cannot place, so callers must check the
// result before reading it.
bool PlanarClassOf(uint32_t format, PlanarClass *out) {
    switch (PmrFmt_Class(format)) {
    case PMR_CLASS_I422: *out = {3, true, false}; return true;
    // Two-plane chroma stores U and V interleaved: half as many pairs, two samples each, make a
    // row as wide as luma. Hence halfWidth stays false.
    case PMR_CLASS_NV16: *out = {2, false, false}; return true;
    case PMR_CLASS_I420: *out = {3, true, true}; return true;
    case PMR_CLASS_NV12:
    case PMR_CLASS_NV21: *out = {2, false, true}; return true;
    default:
        // Any other class counts as planar only with its top three bits clear and one to four
        // planes, all full size.
        if ((format >> 29) != 0 || PmrFmt_Count(format) < 1 || PmrFmt_Count(format) > 4) return false;
        *out = {PmrFmt_Count(format), false, false};
        return true;
    }
}

// Rounds a non-negative byte count up to a multiple of 4: 5 becomes 8, and 8 stays 8.
int64_t Align4(int64_t n) { return (n + 3) & ~int64_t{3}; }

}  // namespace

// Gives 0 for planar formats and for packed ones it does not recognise; PmrImg_PlaneGeometry takes
// that 0 as a refusal.
int32_t PmrImg_PackedPixelBytes(uint32_t format) {
    if (PmrFmt_IsPlanar(format)) return 0;
    const uint32_t cls = PmrFmt_Class(format);
    int32_t bytes = 0;
    if (cls == PMR_CLASS_PACKED) bytes = 3;
    if (cls == PMR_CLASS_PACKED2 || PmrFmt_IsPacked422(format)) bytes = 2;
    return bytes * PmrFmt_SampleBytes(format);
}

// Reports the bytes of pixels in each row, without the padding that PmrImg_Create adds to the
// pitch. *out is reset first, so a failure leaves no values from an earlier call.
bool PmrImg_PlaneGeometry(uint32_t format, int32_t width, int32_t height, PmrPlaneGeometry *out) {
    const int32_t sample = PmrFmt_SampleBytes(format);
    *out = PmrPlaneGeometry{};
    if (!PmrFmt_IsPlanar(format)) {
        const int32_t bytes = PmrImg_PackedPixelBytes(format);
        if (bytes == 0) return false;
        out->count = 1;
        out->rowBytes[0] = static_cast<int32_t>(static_cast<int64_t>(width) * bytes);
        out->rows[0] = height;
        return true;
    }
    PlanarClass pc;
    if (!PlanarClassOf(format, &pc)) return false;
    out->count = pc.planes;
    for (int32_t i = 0; i < pc.planes; ++i) {
        // Halving rounds down here, whereas PmrImg_Create rounds luma up to even first. Width 5
        // gives a chroma row of 2 samples here and room for 3 there.
        const int32_t w = (i > 0 && pc.halfWidth) ? width / 2 : width;
        out->rowBytes[i] = w * sample;
        out->rows[i] = (i > 0 && pc.halfHeight) ? height / 2 : height;
    }
    return true;
}

// Allocates one zeroed block and lays the planes in it back to back. An unsupported format returns
// before img is touched; a bad size or failed allocation returns with plane[0] null and the format
// and size already set. Plane and pitch entries past the plane count are not written on success.
int32_t PmrImg_Create(MemPool *pool, PmrImage *img, uint32_t format, int32_t width, int32_t height) {
    int64_t pitch[4] = {0, 0, 0, 0};
    int64_t rows[4] = {0, 0, 0, 0};
    int32_t planes = 1;
    const int64_t w = width, h = height;
    const int64_t sample = PmrFmt_SampleBytes(format);
    if (PmrFmt_IsPlanar(format)) {
        PlanarClass pc;
        if (!PlanarClassOf(format, &pc)) return LMV_ERR_UNSUPPORTED_FORMAT;
        planes = pc.planes;
        const int64_t lumaW = (PmrFmt_IsHalfWidth(format) || PmrFmt_IsHalfWidthHeight(format)) ? (w + 1) & ~int64_t{1} : w;
        const int64_t lumaH = PmrFmt_IsHalfWidthHeight(format) ? (h + 1) & ~int64_t{1} : h;
        for (int32_t i = 0; i < planes; ++i) {
            const int64_t pw = (i > 0 && pc.halfWidth) ? lumaW / 2 : lumaW;
            pitch[i] = Align4(pw * sample);
            rows[i] = (i > 0 && pc.halfHeight) ? lumaH / 2 : lumaH;
        }
    } else {
        const uint32_t variant = (format >> 24) & 15u;
        const uint32_t family = (format >> 20) & 15u;
        // Each group of 8 pixels takes 16 samples, and a partial group counts in full: width 10
        // makes 2 groups, so 32 samples. The pitch is already a multiple of 4.
        if (format == PMR_FMT_Y8U4V4) {
            // The chroma of a partial last group of 8 lies past 2w.
            pitch[0] = 16 * ((w + 7) / 8) * sample;
        } else if (variant == 0) {
            pitch[0] = Align4(w * PmrFmt_Count(format) * sample);
        } else if ((variant == 1 && family == 6) ||
                   ((format >> 29) == 1 && variant >= 1 && variant <= 6)) {
            pitch[0] = Align4(2 * w * sample);
        } else {
            return LMV_ERR_UNSUPPORTED_FORMAT;
        }
        rows[0] = h;
    }
    // Cleared before the checks below, so that after a failed size or allocation PmrImg_Free finds
    // nothing to release.
    img->plane[0] = nullptr;
    img->format = format;
    img->width = width;
    img->height = height;
    int64_t total = 0;
    // A width or height below 1, or a plane whose size does not come out positive, ends in
    // LMV_ERR_NO_MEMORY. The total is compared in 64 bits before it is narrowed for the allocator.
    bool sound = width >= 1 && height >= 1;
    for (int32_t i = 0; i < planes && sound; ++i) {
        const int64_t bytes = PmrImg_BlockBytes(pitch[i], rows[i]);
        sound = bytes > 0;
        total += bytes;
    }
    if (!sound || total > static_cast<int64_t>(MEM_MAX_REQUEST)) return LMV_ERR_NO_MEMORY;
    uint8_t *block = static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(total)));
    if (block == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(block, 0, static_cast<uint32_t>(total));
    // Plane 0 starts at the block itself, so freeing plane[0] releases every plane.
    uint8_t *at = block;
    for (int32_t i = 0; i < planes; ++i) {
        img->plane[i] = at;
        img->pitch[i] = static_cast<int32_t>(pitch[i]);
        at += pitch[i] * rows[i];
    }
    return 0;
}

// Clearing plane[0] makes a second call do nothing. Other plane pointers keep their old addresses
// and must not be used afterwards. The pool must be the one the image was created from.
void PmrImg_Free(MemPool *pool, PmrImage *img) {
    if (img->plane[0] != nullptr) Mem_Free(pool, img->plane[0]);
    img->plane[0] = nullptr;
}

// Fills whole pitches, so row padding is overwritten too.
void PmrImg_Fill(PmrImage *img, uint8_t value) {
    PmrPlaneGeometry g;
    if (!PmrImg_PlaneGeometry(img->format, img->width, img->height, &g)) {
        // Without a known geometry, only plane 0 is filled, over the full image height.
        g.count = 1;
        g.rows[0] = img->height;
    }
    for (int32_t i = 0; i < g.count; ++i) {
        const int64_t bytes = static_cast<int64_t>(img->pitch[i]) * g.rows[i];
        // A plane that is null or whose size is out of range is skipped, and the remaining planes
        // are still filled.
        if (img->plane[i] == nullptr || bytes <= 0 || bytes > static_cast<int64_t>(MEM_MAX_REQUEST)) continue;
        Mem_Set(img->plane[i], value, static_cast<uint32_t>(bytes));
    }
}
