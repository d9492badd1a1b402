// Shared pieces of the warps: point and rectangle mapping with clamped
// rounding, and the 16.16 form of a map.
#ifndef TERNAVO_MAKEUP_TOOLKIT_WARP_COMMON_H
#define TERNAVO_MAKEUP_TOOLKIT_WARP_COMMON_H

#include <stdint.h>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_warp.h"

namespace pmr_warp {

inline constexpr double kMapLimit = 1073741824.0;  // 2^30

// Clamped to +-2^30, then cut toward zero (NaN gives 0).
inline int64_t ClampTrunc(double v) {
    if (!(v == v)) return 0;
    v = v > kMapLimit ? kMapLimit : v;
    v = v < -kMapLimit ? -kMapLimit : v;
    return static_cast<int64_t>(v);
}

// (x a + y b + c + 0.5) cut toward zero, in double from the float coefficients.
inline LmvPoint MapPoint(const float *c, int64_t x, int64_t y) {
    const double X = static_cast<double>(x) * c[0] + static_cast<double>(y) * c[1] + c[2] + 0.5;
    const double Y = static_cast<double>(x) * c[3] + static_cast<double>(y) * c[4] + c[5] + 0.5;
    return {static_cast<int32_t>(ClampTrunc(X)), static_cast<int32_t>(ClampTrunc(Y))};
}

// Corners (left, top), (right, bottom), (right, top), (left, bottom); the
// largest mapped values are right and bottom themselves.
inline LmvRect MapRect(const float *c, const LmvRect &in) {
    const LmvPoint p[4] = {MapPoint(c, in.left, in.top), MapPoint(c, in.right, in.bottom),
                           MapPoint(c, in.right, in.top), MapPoint(c, in.left, in.bottom)};
    LmvRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const LmvPoint &q : p) {
        if (q.x < r.left) r.left = q.x;
        if (q.y < r.top) r.top = q.y;
        if (q.x > r.right) r.right = q.x;
        if (q.y > r.bottom) r.bottom = q.y;
    }
    return r;
}

// A map's coefficients times 65536, cut toward zero.
struct Fixed {
    int64_t a, b, c, d, e, f;
};

// False when positions over `area` could leave 64 bits (only for rectangles
// tens of millions of pixels from the origin).
template <typename Rect>
inline bool ToFixed(const float *coef, const Rect &area, Fixed *out) {
    int64_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = static_cast<int64_t>(static_cast<double>(coef[i]) * 65536.0);
    *out = Fixed{v[0], v[1], v[2], v[3], v[4], v[5]};
    auto mag = [](int64_t x) { return x < 0 ? -x : x; };
    const int64_t reach = mag(area.left) + mag(area.right) + mag(area.top) + mag(area.bottom) + 1;
    const int64_t big = 1 + (mag(v[0]) > mag(v[1]) ? mag(v[0]) : mag(v[1])) + mag(v[3]) + mag(v[4]);
    return reach < (int64_t{1} << 62) / big / 4 && mag(v[2]) < (int64_t{1} << 61) && mag(v[5]) < (int64_t{1} << 61);
}

// A placement needs the map both ways: forward for its rectangle, backward
// for the warp; `c` gets the forward one.
inline bool BothWays(const LmvPoint from[3], const LmvPoint to[3], float *c) {
    float back[6];
    return PmrWarp_AffineFrom3Points(to, from, back) && PmrWarp_AffineFrom3Points(from, to, c);
}

// The mask warp by strategy with a pixel combine function (the one-plane
// image warp); null overwrites.
int32_t MaskWithPixelCombine(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3],
                             LmvMask *dst, PmrPixelCombine combine, PmrWarpStrategy strategy);

}  // namespace pmr_warp

#endif
