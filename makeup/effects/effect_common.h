// Pieces the makeup effects share: levels as they are used, the apex of two
// points, row mirrors, the eye cut and the placement guard that keeps a
// degenerate or off-picture placement from asking for a mask.
#ifndef TERNAVO_MAKEUP_EFFECTS_EFFECT_COMMON_H
#define TERNAVO_MAKEUP_EFFECTS_EFFECT_COMMON_H

#include <stdint.h>

#include "makeup/region_common.h"
#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_plane.h"
#include "memory/mem.h"

namespace pmr_effect {

// Levels reach the effects unchecked from the setters; products and squares
// of larger ones overflow.
inline int32_t Level(int32_t v) { return pmr_region::Clamp(v, 0, 100); }

// A point off the middle of pq at half its length, above pq when p is its
// left end; every half truncates toward zero.
inline LmvPoint Apex(LmvPoint p, LmvPoint q) {
    return LmvPoint{(p.x + q.x) / 2 - (p.y - q.y) / 2, (p.y + q.y) / 2 + (p.x - q.x) / 2};
}

// True when the three points lie on one line (the map they fix is singular).
inline bool Collinear(const LmvPoint p[3]) { return pmr_region::Cross(p[0], p[1], p[2]) == 0; }

// Swaps columns left + i and right - 1 - i of each of `rows` rows.
void MirrorColumns(uint8_t *data, int32_t pitch, int32_t left, int32_t right, int32_t rows);

// Whether a template rectangle placed by from -> to can be painted: both
// triangles proper and the placed rectangle (left and top raised to 0)
// meeting the image.
bool PlacementUsable(const LmvRect &tmplRect, const LmvPoint from[3], const LmvPoint to[3], int32_t imageWidth,
                     int32_t imageHeight);

// placed = max(placed - eye, 0) over the overlap of the two rectangles.
void CutEye(LmvMask *placed, const LmvMask *eye);

// A private copy of plane 0 of a template, rows at its own pitch, viewed as
// a mask over (0, 0, width, height). 0 or -201.
inline int32_t CopyPlane(MemPool *pool, const PmrModel *model, LmvMask *out) {
    return pmr_region::CopyTemplatePlane(pool, model, out);
}

}  // namespace pmr_effect

#endif
