// Radial profiles of the local warp, inline so that the renderers' inner
// loops can take them without a call; EyeProfile and SlenderProfile are these.
#ifndef TERNAVO_RESHAPE_RNV_PROFILE_H
#define TERNAVO_RESHAPE_RNV_PROFILE_H

#include "reshape/rnv_internal.h"

namespace rnv {

inline void EyeShift(int32_t r2, int32_t *x, int32_t *y, const Warp *warp) {
    const int64_t s = warp->strengthA;
    const int64_t f = 0x8000 - s + ((r2 * s) >> 15);
    *x = static_cast<int32_t>((*x * f) >> 15);
    *y = static_cast<int32_t>((*y * f) >> 15);
}

inline void SlenderShift(int32_t r2, int32_t *x, int32_t *y, const Warp *warp) {
    const int64_t a = warp->strengthA, b = warp->strengthB;
    const int64_t y0 = *y;
    *y = static_cast<int32_t>((y0 * (0x8000 + ((b - ((r2 * b) >> 15)) >> 3))) >> 15);
    const int64_t g = 0x8000 + (((0x8000 - static_cast<int64_t>(r2)) * ((y0 >> 1) + 19661)) >> 15);
    const int64_t xv = *x;
    *x = static_cast<int32_t>(xv + ((a * (((xv * g) >> 15) - xv)) >> 15));
}

// Calls f(profile) with the record's profile as something the renderer can
// take inline: the two the driver sets by their functions, anything else
// through the pointer.
template <typename F>
inline void WithProfile(const Warp *warp, F f) {
    if (warp->profile == SlenderProfile)
        f([](int32_t r2, int32_t *x, int32_t *y, const Warp *w) { SlenderShift(r2, x, y, w); });
    else if (warp->profile == EyeProfile)
        f([](int32_t r2, int32_t *x, int32_t *y, const Warp *w) { EyeShift(r2, x, y, w); });
    else
        f(warp->profile);
}

}  // namespace rnv

#endif
