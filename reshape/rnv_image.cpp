// Image views, block copies and scratch images of the reshape library; every
// format by its bytes per pixel.
#include <cstring>

#include "reshape/rnv_internal.h"

namespace rnv {

// Checks host images, makes views into them, copies blocks and manages pooled scratch images, with
// sizes derived from the format's bytes per pixel. SubImage shares the parent's pixels and pitch
// and checks no bounds, so the caller must keep the block inside. AllocScratch and FreeScratch
// belong together on the same pool.
bool HostImageUsable(const RnvImage *img) {
    if (img == nullptr || img->data == nullptr) return false;
    if (img->width < 1 || img->width > kMaxImageSide || img->height < 1 || img->height > kMaxImageSide)
        return false;
    return img->pitch >= img->width * BytesPerPixel(img->format);
}

RnvImage SubImage(const RnvImage &img, int32_t x, int32_t y, int32_t width, int32_t height) {
    RnvImage view = img;
    view.width = width;
    view.height = height;
    view.data = img.data + static_cast<int64_t>(y) * img.pitch + static_cast<int64_t>(x) * BytesPerPixel(img.format);
    return view;
}

void CopyImageBlock(const RnvImage &src, const RnvImage &dst, int32_t width, int32_t height) {
    // Equal start addresses mean the block is already in place.
    if (src.data == dst.data || width <= 0 || height <= 0) return;
    Mem_CopyRows(dst.data, dst.pitch, src.data, src.pitch, width * BytesPerPixel(src.format), height);
}

bool AllocScratch(MemPool *pool, int32_t format, int32_t width, int32_t height, RnvImage *out) {
    // Rows are padded through Mem_Align4, so walk them by pitch, not width. On failure the output
    // image is left untouched.
    const int32_t pitch = Mem_Align4(width * BytesPerPixel(format));
    uint8_t *data = Mem_AllocArray<uint8_t>(pool, static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height));
    if (data == nullptr) return false;
    *out = {width, height, format, pitch, data};
    return true;
}

void FreeScratch(MemPool *pool, RnvImage *img) {
    Mem_Free(pool, img->data);
    img->data = nullptr;
}

}  // namespace rnv
