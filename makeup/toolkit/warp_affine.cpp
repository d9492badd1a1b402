// The affine map of three point pairs and the mask warps built on it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_warp.h"
#include "makeup/toolkit/warp_common.h"

using namespace pmr_warp;

bool PmrWarp_AffineFrom3Points(const LmvPoint from[3], const LmvPoint to[3], float coef[6]) {
    float m[9];
    for (int k = 0; k < 3; ++k) {
        m[k] = static_cast<float>(from[k].x);
        m[3 + k] = static_cast<float>(from[k].y);
        m[6 + k] = 1.0f;
    }
    const bool inverted = PmrMath_InvertMatrix(m, m, 3);
    for (int j = 0; j < 3; ++j) {
        double sx = 0, sy = 0;
        for (int k = 0; k < 3; ++k) {
            sx += static_cast<double>(to[k].x) * m[k * 3 + j];
            sy += static_cast<double>(to[k].y) * m[k * 3 + j];
        }
        coef[j] = static_cast<float>(sx);
        coef[3 + j] = static_cast<float>(sy);
    }
    if (!inverted) return false;
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(coef[i]) <= kPmrWarpMaxCoef)) return false;
    return true;
}

LmvPoint PmrWarp_AffinePoint(const LmvPoint *p, const LmvPoint from[3], const LmvPoint to[3]) {
    float c[6];
    if (!PmrWarp_AffineFrom3Points(from, to, c)) return LmvPoint{0, 0};
    return MapPoint(c, p->x, p->y);
}

LmvRect *PmrWarp_AffineRectBounds(LmvRect *out, const LmvRect *in, const LmvPoint from[3], const LmvPoint to[3]) {
    float c[6];
    if (!PmrWarp_AffineFrom3Points(from, to, c)) {
        *out = LmvRect{0, 0, 0, 0};
        return out;
    }
    *out = MapRect(c, *in);
    return out;
}

namespace {

uint8_t *MaskPixel(const LmvMask *m, int64_t x, int64_t y) {
    return m->data + (y - m->top) * m->pitch + (x - m->left);
}

// Walks dst's rows backward into src; `op(target, value)` gives the byte kept.
template <typename Op>
void WarpRows(const LmvMask *src, const Fixed &map, LmvMask *dst, Op op) {
    for (int64_t y = dst->top; y < dst->bottom; ++y) {
        int64_t X = map.a * dst->left + map.b * y + map.c;
        int64_t Y = map.d * dst->left + map.e * y + map.f;
        uint8_t *out = MaskPixel(dst, dst->left, y);
        for (int64_t x = dst->left; x < dst->right; ++x, X += map.a, Y += map.d, ++out) {
            const int64_t ix = X >> 16, iy = Y >> 16;
            // The last source column and row serve only as right and lower neighbours.
            if (ix < src->left || ix >= int64_t{src->right} - 1 || iy < src->top || iy >= int64_t{src->bottom} - 1)
                continue;
            const auto fx = static_cast<int32_t>(X & 0xFFFF), fy = static_cast<int32_t>(Y & 0xFFFF);
            const uint8_t *p = MaskPixel(src, ix, iy);
            const int32_t t = p[0] + (((p[1] - p[0]) * fx) >> 16);
            const int32_t u = p[src->pitch] + (((p[src->pitch + 1] - p[src->pitch]) * fx) >> 16);
            *out = static_cast<uint8_t>(op(*out, t + (((u - t) * fy) >> 16)));
        }
    }
}

bool Empty(const LmvMask *m) { return m->left >= m->right || m->top >= m->bottom; }

}  // namespace

namespace {

// The backward warp with `op` for each incoming byte.
template <typename Op>
void CombineWith(const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3], LmvMask *dst, Op op) {
    float c[6];
    Fixed map;
    if (!PmrWarp_AffineFrom3Points(dstPts, srcPts, c) || !ToFixed(c, *dst, &map)) return;
    WarpRows(src, map, dst, op);
}

// Strategy dispatch around a backward warp `combine(src, srcPts)`.
template <typename Combine>
int32_t ByStrategy(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3],
                   LmvMask *dst, PmrWarpStrategy strategy, Combine combine) {
    if (Empty(src) || Empty(dst)) return 0;
    float c[6];
    if (!PmrWarp_AffineFrom3Points(dstPts, srcPts, c)) return LMV_ERR_INVALID_PARAM;
    const int64_t sw = int64_t{src->right} - src->left, sh = int64_t{src->bottom} - src->top;
    const int64_t tw = int64_t{dst->right} - dst->left, th = int64_t{dst->bottom} - dst->top;
    if (strategy == PMR_WARP_PRESHRINK && sw >= tw && sh >= th) {
        const int64_t fx = sw / tw, fy = sh / th;
        LmvMask small{};
        const auto left = static_cast<int32_t>(src->left / fx), top = static_cast<int32_t>(src->top / fy);
        const LmvRect r{left, top, static_cast<int32_t>(left + sw / fx), static_cast<int32_t>(top + sh / fy)};
        if (PmrMask_Alloc(pool, &small, &r) != 0) return LMV_ERR_NO_MEMORY;
        PmrImg_ResizePlane(src->data, src->pitch, static_cast<int32_t>(sw), static_cast<int32_t>(sh), small.data,
                           small.pitch, r.right - r.left, r.bottom - r.top, 3);
        LmvPoint shrunk[3];
        for (int k = 0; k < 3; ++k)
            shrunk[k] = {static_cast<int32_t>(srcPts[k].x / fx), static_cast<int32_t>(srcPts[k].y / fy)};
        combine(&small, shrunk);
        PmrMask_Free(pool, &small);
        return 0;
    }
    if (strategy == PMR_WARP_SPLAT && tw < sw && th < sh) return PmrWarp_AffineMaskSplat(pool, src, srcPts, dstPts, dst);
    combine(src, srcPts);
    return 0;
}

}  // namespace

void PmrWarp_AffineMaskCombine(const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3], LmvMask *dst,
                               PmrMaskCombine op) {
    // The two operators the mask builders use get loops of their own.
    if (op == nullptr)
        CombineWith(src, srcPts, dstPts, dst, [](int32_t, int32_t v) { return v; });
    else if (op == PmrMask_OpMax)
        CombineWith(src, srcPts, dstPts, dst, [](int32_t t, int32_t v) { return t > v ? t : v; });
    else if (op == PmrMask_OpSubSat)
        CombineWith(src, srcPts, dstPts, dst, [](int32_t t, int32_t v) { return t - v > 0 ? t - v : 0; });
    else
        CombineWith(src, srcPts, dstPts, dst, [op](int32_t t, int32_t v) { return op(t, v) & 0xFF; });
}

int32_t PmrWarp_AffineMask(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3], const LmvPoint dstPts[3],
                           LmvMask *dst, PmrMaskCombine op, PmrWarpStrategy strategy) {
    return ByStrategy(pool, src, srcPts, dstPts, dst, strategy, [&](const LmvMask *s, const LmvPoint *sp) {
        PmrWarp_AffineMaskCombine(s, sp, dstPts, dst, op);
    });
}

int32_t pmr_warp::MaskWithPixelCombine(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3],
                                       const LmvPoint dstPts[3], LmvMask *dst, PmrPixelCombine combine,
                                       PmrWarpStrategy strategy) {
    return ByStrategy(pool, src, srcPts, dstPts, dst, strategy, [&](const LmvMask *s, const LmvPoint *sp) {
        CombineWith(s, sp, dstPts, dst, [combine](int32_t t, int32_t v) {
            return static_cast<int32_t>(combine(static_cast<uint32_t>(t), static_cast<uint32_t>(v)) & 0xFF);
        });
    });
}

namespace {

// Cells gathering 256 pixels' worth of weight or more keep their value.
void StoreMeans(LmvMask *dst, int64_t tw, int64_t th, const uint64_t *W, const uint64_t *S) {
    for (int64_t y = 0; y < th; ++y)
        for (int64_t x = 0; x < tw; ++x) {
            const uint64_t w = W[y * tw + x];
            if (w > 0 && w < 0xFFFFFF) dst->data[y * dst->pitch + x] = static_cast<uint8_t>(S[y * tw + x] / w);
        }
}

// A map without turn or shear (b = d = 0 exactly): X8 depends on x alone and
// Y8 on y alone, with the very values the general walk computes (adding a
// zero product changes no sum), so each share factors into a column part and
// a row part. X8 never decreases (or never increases) along x, so the source
// columns of one target column are one run; a source row is summed per run,
// then spread to the two target rows it touches.
int32_t SplatAxisAligned(MemPool *pool, const LmvMask *src, const float *c, LmvMask *dst, int64_t tw, int64_t th) {
    const int64_t sw = int64_t{src->right} - src->left, sh = int64_t{src->bottom} - src->top;
    const uint64_t cells = static_cast<uint64_t>(tw) * static_cast<uint64_t>(th);
    // W, S; per target column the row sums R0, R1, the column weights C0, C1
    // and its run of source columns; per target row its weight; per source
    // column its two weights. The weights factor: W = row part x column part.
    const uint64_t words = 2 * cells + 6 * static_cast<uint64_t>(tw) + static_cast<uint64_t>(th) +
                           static_cast<uint64_t>(sw);
    uint64_t *block = Mem_AllocArray<uint64_t>(pool, words);
    MemGuard<uint64_t> guard(pool, block);
    if (block == nullptr) return LMV_ERR_NO_MEMORY;
    std::memset(block, 0, words * sizeof(uint64_t));
    uint64_t *W = block, *S = W + cells, *R0 = S + cells, *R1 = R0 + tw, *C0 = R1 + tw, *C1 = C0 + tw;
    int64_t *lo = reinterpret_cast<int64_t *>(C1 + tw), *hi = lo + tw;
    uint64_t *rowW = reinterpret_cast<uint64_t *>(hi + tw);
    auto *g1 = reinterpret_cast<uint32_t *>(rowW + th), *g0 = g1 + sw;  // per source column: gx, 256 - gx
    for (int64_t i = 0; i < tw; ++i) lo[i] = hi[i] = 0;
    for (int64_t i = 0; i < sw; ++i) {
        const double x = static_cast<double>(src->left + i);
        const int64_t X8 = ClampTrunc((static_cast<double>(c[0]) * x + c[2] - dst->left) * 256.0);
        const int64_t ix = X8 >> 8;
        if (ix < 0 || ix + 1 >= tw) continue;
        const auto gx = static_cast<uint32_t>(X8 & 255);
        g1[i] = gx;
        g0[i] = 256 - gx;
        C0[ix] += 256 - gx;
        C1[ix] += gx;
        if (hi[ix] == lo[ix]) lo[ix] = i;
        hi[ix] = i + 1;
    }
    for (int64_t j = 0; j < sh; ++j) {
        const int64_t y = src->top + j;
        const int64_t Y8 = ClampTrunc((static_cast<double>(c[4]) * static_cast<double>(y) + c[5] - dst->top) * 256.0);
        const int64_t iy = Y8 >> 8;
        if (iy < 0 || iy + 1 >= th) continue;
        const uint64_t gy = static_cast<uint64_t>(Y8 & 255);
        const uint8_t *row = MaskPixel(src, src->left, y);
        for (int64_t ix = 0; ix + 1 < tw; ++ix) {
            // 32-bit partial sums of at most 65535 columns (each term below 2^16).
            for (int64_t i0 = lo[ix]; i0 < hi[ix]; i0 += 65535) {
                const int64_t i1 = std::min(hi[ix], i0 + 65535);
                uint32_t r0 = 0, r1 = 0;
                for (int64_t i = i0; i < i1; ++i) {
                    r0 += g0[i] * row[i];
                    r1 += g1[i] * row[i];
                }
                R0[ix] += r0;
                R1[ix] += r1;
            }
        }
        rowW[iy] += 256 - gy;
        rowW[iy + 1] += gy;
        uint64_t *s0 = S + iy * tw, *s1 = s0 + tw;
        for (int64_t ix = 0; ix + 1 < tw; ++ix) {
            s0[ix] += (256 - gy) * R0[ix];
            s0[ix + 1] += (256 - gy) * R1[ix];
            s1[ix] += gy * R0[ix];
            s1[ix + 1] += gy * R1[ix];
            R0[ix] = R1[ix] = 0;
        }
    }
    for (int64_t iy = 0; iy < th; ++iy)
        for (int64_t ix = 0; ix < tw; ++ix) W[iy * tw + ix] = rowW[iy] * (C0[ix] + (ix > 0 ? C1[ix - 1] : 0));
    StoreMeans(dst, tw, th, W, S);
    return 0;
}

}  // namespace

int32_t PmrWarp_AffineMaskSplat(MemPool *pool, const LmvMask *src, const LmvPoint srcPts[3],
                                const LmvPoint dstPts[3], LmvMask *dst) {
    const int64_t tw = int64_t{dst->right} - dst->left, th = int64_t{dst->bottom} - dst->top;
    if (Empty(src) || tw < 1 || th < 1) return 0;
    float c[6];
    if (!PmrWarp_AffineFrom3Points(srcPts, dstPts, c)) return LMV_ERR_INVALID_PARAM;
    if (c[1] == 0.0f && c[3] == 0.0f) return SplatAxisAligned(pool, src, c, dst, tw, th);
    // Each pixel's bilinear shares are sums of four moments of its fraction
    // (1, gx, gy, gx gy), with and without its value; the moments gather in
    // the cell the pixel lands on and are spread to the four cells once at
    // the end. Integer sums in 64 bits, so the weights are the same as
    // adding every pixel's four shares directly.
    struct Moments {
        uint64_t n, gx, gy, gxy, v, vgx, vgy, vgxy;
    };
    const uint64_t cells = static_cast<uint64_t>(tw) * static_cast<uint64_t>(th);
    Moments *m = Mem_AllocArray<Moments>(pool, cells);
    MemGuard<Moments> guard(pool, m);
    if (m == nullptr) return LMV_ERR_NO_MEMORY;
    std::memset(m, 0, cells * sizeof(Moments));
    auto add = [](Moments &t, const Moments &r) {
        t = {t.n + r.n, t.gx + r.gx, t.gy + r.gy, t.gxy + r.gxy, t.v + r.v, t.vgx + r.vgx, t.vgy + r.vgy, t.vgxy + r.vgxy};
    };
    // Positions of a run of pixels first, in a loop without branches the
    // compiler can widen: the map is finite (coefficients within 2^20,
    // coordinates within 2^31), so the clamp to +-2^30 makes the cut safe.
    const double a = c[0], b = c[1], cc = c[2], d = c[3], e = c[4], f = c[5];
    const double left = dst->left, top = dst->top;
    constexpr int64_t kRun = 256;
    int32_t X8[kRun], Y8[kRun];
    for (int64_t y = src->top; y < src->bottom; ++y) {
        const uint8_t *row = MaskPixel(src, src->left, y);
        const double by = b * static_cast<double>(y), ey = e * static_cast<double>(y);
        // The run's moments stay in registers until the cell changes.
        uint64_t n = 0, sgx = 0, sgy = 0, sgxy = 0, sv = 0, svgx = 0, svgy = 0, svgxy = 0;
        int64_t at = -1;
        auto flush = [&]() {
            if (at >= 0) add(m[at], Moments{n, sgx, sgy, sgxy, sv, svgx, svgy, svgxy});
            n = sgx = sgy = sgxy = sv = svgx = svgy = svgxy = 0;
        };
        for (int64_t x0 = src->left; x0 < src->right; x0 += kRun) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(kRun, int64_t{src->right} - x0));
            const double x0d = static_cast<double>(x0);
            for (int32_t i = 0; i < count; ++i) {
                const double xd = x0d + i;  // exact: integers below 2^53
                X8[i] = static_cast<int32_t>(std::min(std::max((a * xd + by + cc - left) * 256.0, -kMapLimit), kMapLimit));
                Y8[i] = static_cast<int32_t>(std::min(std::max((d * xd + ey + f - top) * 256.0, -kMapLimit), kMapLimit));
            }
            const uint8_t *values = row + (x0 - src->left);
            for (int32_t i = 0; i < count; ++i) {
                const int64_t ix = X8[i] >> 8, iy = Y8[i] >> 8;
                if (ix < 0 || ix + 1 >= tw || iy < 0 || iy + 1 >= th) continue;
                const int64_t cell = iy * tw + ix;
                if (cell != at) {
                    flush();
                    at = cell;
                }
                const uint64_t v = values[i];
                const uint64_t gx = static_cast<uint64_t>(X8[i] & 255), gy = static_cast<uint64_t>(Y8[i] & 255);
                const uint64_t gxy = gx * gy;
                n += 1;
                sgx += gx;
                sgy += gy;
                sgxy += gxy;
                sv += v;
                svgx += v * gx;
                svgy += v * gy;
                svgxy += v * gxy;
            }
        }
        flush();
    }
    // Cell (x, y) takes the (256 - gx)(256 - gy) shares of its own pixels,
    // gx (256 - gy) of its left neighbour's, (256 - gx) gy of the upper one's
    // and gx gy of the upper left one's.
    auto weight = [&](int64_t x, int64_t y, bool sums) {
        uint64_t w = 0;
        if (x < tw - 1 && y < th - 1) {
            const Moments &o = m[y * tw + x];
            w += sums ? 65536 * o.v - 256 * o.vgx - 256 * o.vgy + o.vgxy : 65536 * o.n - 256 * o.gx - 256 * o.gy + o.gxy;
        }
        if (x > 0 && y < th - 1) {
            const Moments &o = m[y * tw + x - 1];
            w += sums ? 256 * o.vgx - o.vgxy : 256 * o.gx - o.gxy;
        }
        if (x < tw - 1 && y > 0) {
            const Moments &o = m[(y - 1) * tw + x];
            w += sums ? 256 * o.vgy - o.vgxy : 256 * o.gy - o.gxy;
        }
        if (x > 0 && y > 0) {
            const Moments &o = m[(y - 1) * tw + x - 1];
            w += sums ? o.vgxy : o.gxy;
        }
        return w;
    };
    // Cells gathering 256 pixels' worth of weight or more keep their value.
    for (int64_t y = 0; y < th; ++y)
        for (int64_t x = 0; x < tw; ++x) {
            const uint64_t w = weight(x, y, false);
            if (w > 0 && w < 0xFFFFFF) dst->data[y * dst->pitch + x] = static_cast<uint8_t>(weight(x, y, true) / w);
        }
    return 0;
}
