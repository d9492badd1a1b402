// Allocation, release and normalisation of image records.
#include "memory/mem.h"
#include "skin_engine/image/image.h"

namespace {

// Sizes, allocates and releases the one block behind an image, and splits it into planes on
// demand. Geometry works in 64 bits, and MrvImg_Alloc stores just the first pitch and `data`,
// which leaves a planar image in block view. MrvImg_Normalize later derives the plane pointers
// from width, height and pitch, so its padding and plane order must stay in step with Geometry, or
// chroma would land outside the block.
struct BlockGeometry {
    int64_t pitch0;
    int64_t bytes;
};

// Bytes of the one allocation that holds every plane; -1 for an unknown layout.
BlockGeometry Geometry(uint32_t format, int32_t width, int32_t height) {
    const int64_t h = height;
    if (MrvFmt_IsPlanar(format)) {
        const int64_t pitch0 = MrvImg_Align4(width);
        const int64_t luma = pitch0 * h;
        switch (format) {
            case MRV_FMT_GRAY: return {pitch0, luma};
            case MRV_FMT_I444: case MRV_FMT_I422: case MRV_FMT_I420: {
                // I420 at 5x3: luma pitch 8 gives 24 bytes, chroma rows of 3 bytes pad to 4 with 2
                // rows each, so the block takes 24 + 2 * 4 * 2 = 40.
                const int64_t chromaPitch = MrvImg_Align4(MrvImg_RowBytes(format, width, 1));
                return {pitch0, luma + 2 * chromaPitch * MrvImg_PlaneRows(format, height, 1)};
            }
            case MRV_FMT_NV12: case MRV_FMT_NV21: case MRV_FMT_NV16:
                return {pitch0, luma + pitch0 * MrvImg_PlaneRows(format, height, 1)};
            default: return {-1, -1};
        }
    }
    if (MrvFmt_IsPacked422(format) || format == MRV_FMT_RGB565 ||
        (MrvFmt_Layout(format) == 0 && MrvFmt_Channels(format) == 3)) {
        const int64_t pitch0 = MrvImg_Align4(MrvImg_RowBytes(format, width, 0));
        return {pitch0, pitch0 * h};
    }
    return {-1, -1};
}

}  // namespace

// Plane pointers are not written here, so the record must come in cleared: MrvImg_Normalize takes
// a non-null plane[0] as a finished planar view and would keep a stale one.
int32_t MrvImg_Alloc(MemPool *mem, MrvImage *img, uint32_t format, int32_t width, int32_t height) {
    if (img == nullptr) return LMV_ERR_INVALID_PARAM;
    const BlockGeometry g = Geometry(format, width, height);
    if (g.bytes < 0) return LMV_ERR_UNSUPPORTED_FORMAT;
    img->width = width;
    img->height = height;
    img->format = format;
    img->data = nullptr;
    if (width < 1 || height < 1 || g.pitch0 > INT32_MAX) return LMV_ERR_NO_MEMORY;
    img->pitch[0] = static_cast<int32_t>(g.pitch0);
    img->data = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(g.bytes));
    return img->data != nullptr ? 0 : LMV_ERR_NO_MEMORY;
}

void MrvImg_Free(MemPool *mem, MrvImage *img) {
    if (img == nullptr || img->data == nullptr) return;
    Mem_Free(mem, img->data);
    // A second call then returns early. `data` must still be the allocated pointer, not one moved
    // by MrvImg_Offset.
    img->data = nullptr;
}

int32_t MrvImg_Normalize(MrvImage *img) {
    if (!MrvFmt_IsPlanar(img->format) || img->plane[0] != nullptr) return 0;
    const int32_t w = img->width;
    const ptrdiff_t h = img->height;
    const uint32_t format = img->format;
    switch (format) {
        case MRV_FMT_GRAY:
            img->plane[0] = img->data;
            return 0;
        case MRV_FMT_I444: case MRV_FMT_I422: case MRV_FMT_I420: {
            // Both pitches are recomputed from the width, and the incoming pitch[0] is
            // overwritten; the two-plane layouts below use the record's own pitch[0] instead.
            const int32_t lumaPitch = static_cast<int32_t>(MrvImg_Align4(w));
            const int32_t chromaPitch = static_cast<int32_t>(MrvImg_Align4(MrvImg_RowBytes(format, w, 1)));
            img->plane[0] = img->data;
            img->plane[1] = img->plane[0] + static_cast<ptrdiff_t>(lumaPitch) * h;
            img->plane[2] = img->plane[1] + static_cast<ptrdiff_t>(chromaPitch) * MrvImg_PlaneRows(format, img->height, 1);
            img->pitch[0] = lumaPitch;
            img->pitch[1] = chromaPitch;
            img->pitch[2] = chromaPitch;
            return 0;
        }
        case MRV_FMT_NV12: case MRV_FMT_NV21: case MRV_FMT_NV16:
            img->plane[0] = img->data;
            img->plane[1] = img->data + static_cast<ptrdiff_t>(img->pitch[0]) * h;
            img->pitch[1] = img->pitch[0];
            return 0;
        default:
            return LMV_ERR_UNSUPPORTED_FORMAT;
    }
}
