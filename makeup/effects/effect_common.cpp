// Shared pieces of the eye effects.
#include "makeup/effects/effect_common.h"

#include "makeup/toolkit/pmr_warp.h"

namespace pmr_effect {

// The right bound is exclusive. For left 2 and right 7, columns 2 and 6 swap, then 3 and 5, and
// column 4 stays. A range of fewer than two columns changes nothing.
void MirrorColumns(uint8_t *data, int32_t pitch, int32_t left, int32_t right, int32_t rows) {
    const int32_t half = (right - left) / 2;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t *row = data + static_cast<int64_t>(y) * pitch;
        for (int32_t i = 0; i < half; ++i) {
            const uint8_t v = row[left + i];
            row[left + i] = row[right - 1 - i];
            row[right - 1 - i] = v;
        }
    }
}

bool PlacementUsable(const LmvRect &tmplRect, const LmvPoint from[3], const LmvPoint to[3], int32_t imageWidth,
                     int32_t imageHeight) {
    // Must come before the bounds are computed, because three points on one line fix no affine
    // map.
    if (Collinear(from) || Collinear(to)) return false;
    LmvRect r;
    PmrWarp_AffineRectBounds(&r, &tmplRect, from, to);
    // A placement wholly left of or above the image ends up with its far edge at or below 0 and so
    // counts as empty.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    const LmvRect inImage = PmrMath_RectIntersect(r, PmrMath_RectOfSize(imageWidth, imageHeight));
    return !PmrRect_IsEmpty(inImage) && !PmrRect_IsEmpty(r);
}

void CutEye(LmvMask *placed, const LmvMask *eye) {
    // A missing eye mask means no cut, not an error.
    if (placed->data == nullptr || eye == nullptr || eye->data == nullptr) return;
    const LmvRect o = PmrMath_RectIntersect(pmr_region::RectOf(*placed), pmr_region::RectOf(*eye));
    for (int32_t y = o.top; y < o.bottom; ++y) {
        uint8_t *p = pmr_region::At(*placed, o.left, y);
        const uint8_t *e = pmr_region::At(*eye, o.left, y);
        for (int32_t x = o.left; x < o.right; ++x, ++p, ++e) *p = *p > *e ? static_cast<uint8_t>(*p - *e) : 0;
    }
}

}  // namespace pmr_effect
