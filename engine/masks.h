// Helpers of the mask getters and setters: the per-sample maximum that builds
// the whole-image skin mask, and the cut of one face's region out of a host's
// whole-image mask.
#ifndef TERNAVO_ENGINE_MASKS_H
#define TERNAVO_ENGINE_MASKS_H

#include <stdint.h>

#include "engine/lumivelle.h"
#include "skin_engine/mrv.h"

// dst(x, y) = max(dst(x, y), src(x * sx >> 15, y * sy >> 15)) over dst's
// width x height (pitch[0] bytes a row), with sx, sy the 15-bit steps from
// dst's size to src's. Both sizes must be at least 1.
void _MergeMaskMax(MrvImage *dst, const MrvMask *src);

// The 4-connected region of `whole` nearest to the centre of the face
// rectangle (sides divided by scale), copied into out's buffer (out's width,
// height and pitch; everything else cleared). 0 or -201.
int32_t _ExtractMaskForFace(MemPool *mem, const LmvMask *whole, const LmvRect *faceRect, int32_t scale,
                            MrvMask *out);

#endif
