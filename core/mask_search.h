// Searches on 8-bit masks (0 not set, anything else set): the set sample
// nearest to a point and the 4-connected region around a seed. The skin-mask
// setter cuts faces out of a whole-image mask with these, and the skin engine
// seeds its mouth fade with the nearest-sample search.
#ifndef TERNAVO_CORE_MASK_SEARCH_H
#define TERNAVO_CORE_MASK_SEARCH_H

#include <stdint.h>

#include "core/ternavo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Square rings k = 0 .. width/2 - 1 around (x, y); per ring only rows y - k
 * and y + k, columns increasing, row y - k first. No hit: row y and the
 * column where the last ring's scan stopped. */
void _FindNearestMaskPixel(const uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t x,
                           int32_t y, int32_t *outX, int32_t *outY);

/* Clears dst, then copies the 4-connected set region holding the seed with
 * its values. Bounds (when asked): {min x, min y, max x + 1, max y + 1}; the
 * seed sample alone when nothing is copied. 0; -201 with dst cleared. */
int32_t _FloodCopyMaskRegion(MemPool *mem, const uint8_t *src, int32_t srcPitch, int32_t width, int32_t height,
                             int32_t seedX, int32_t seedY, uint8_t *dst, int32_t dstPitch, LmvRect *bounds);

#ifdef __cplusplus
}
#endif

#endif
