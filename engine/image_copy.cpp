// The whole-image copy at the start of processing: row by row, so that two
// images with different pitches line up, and with the rounded-up chroma rows
// of odd sizes.
#include <cstddef>

#include "engine/image_records.h"
#include "memory/mem.h"

int32_t _CopyImage(const LmvImage *src, LmvImage *dst) {
    if (src->width != dst->width || src->height != dst->height || src->format != dst->format)
        return LMV_ERR_IMAGE_MISMATCH;
    LmvPlaneGeometry geometry;
    if (!_ImageGeometry(src->format, src->width, src->height, &geometry)) return LMV_ERR_UNSUPPORTED_FORMAT;
    int32_t rc = _CheckHostImage(src);
    if (rc == 0) rc = _CheckHostImage(dst);
    if (rc != 0) return rc;
    for (int p = 0; p < geometry.planes; ++p) {
        const uint8_t *from = src->plane[p];
        uint8_t *to = dst->plane[p];
        if (from == to && src->pitch[p] == dst->pitch[p]) continue;
        const uint32_t rowBytes = static_cast<uint32_t>(geometry.rowBytes[p]);
        // Tightly packed planes of equal pitch are one block.
        if (src->pitch[p] == dst->pitch[p] && src->pitch[p] == geometry.rowBytes[p] &&
            geometry.rowBytes[p] * geometry.rows[p] <= MEM_MAX_REQUEST) {
            Mem_CopyBuffer(to, from, static_cast<uint32_t>(geometry.rowBytes[p] * geometry.rows[p]));
            continue;
        }
        for (int64_t y = 0; y < geometry.rows[p]; ++y)
            Mem_CopyBuffer(to + static_cast<ptrdiff_t>(y) * dst->pitch[p],
                           from + static_cast<ptrdiff_t>(y) * src->pitch[p], rowBytes);
    }
    return 0;
}
