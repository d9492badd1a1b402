/*
 * Reads or writes one pixel through a normalised copy of the record, so the caller's own fields
 * stay as they are.
 */
#include "skin_engine/image/pixel.h"

uint32_t MrvImg_GetPixel(const MrvImage *img, int32_t x, int32_t y) {
    MrvImage view = *img;
    MrvImg_Normalize(&view);
    // Remains the result for a format without pixel access.
    uint32_t value = 0;
    MrvPx_WithLayout(view.format, [&](auto layout) { value = mrv_px::Get<decltype(layout)::value>(view, x, y); });
    return value;
}

void MrvImg_SetPixel(MrvImage *img, int32_t x, int32_t y, uint32_t value) {
    MrvImage view = *img;
    MrvImg_Normalize(&view);
    MrvPx_WithLayout(view.format, [&](auto layout) { mrv_px::Set<decltype(layout)::value>(view, x, y, value); });
}
