// Grid renderers and samplers of the region deformation. The exact map is
// evaluated on a two-pixel grid; pixels in between take the mean position of
// their grid neighbours.
#include <algorithm>
#include <cmath>

#include "reshape/rnv_deform_eval.h"
#include "reshape/rnv_internal.h"
#include "reshape/rnv_layout.h"

namespace rnv {

namespace {

constexpr int32_t kOne = 0x8000;

struct Pos {
    int32_t x, y;
};

inline Pos Mean(Pos a, Pos b) {
    return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) >> 1),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) >> 1)};
}

inline Pos Mean4(Pos a, Pos b, Pos c, Pos d) {
    return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x + c.x + d.x) >> 2),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y + c.y + d.y) >> 2)};
}

// Three-byte pixel at a Q15 position taken at pixel centres.
void SamplePixel24(const Shade &sh, Pos p, int32_t col, int32_t row) {
    const int32_t w = sh.srcWidthQ >> 15, h = sh.srcHeightQ >> 15;
    uint8_t *out = sh.dstData + static_cast<int64_t>(row) * sh.dstPitch + static_cast<int64_t>(col) * 3;
    if (p.x >= kOne && p.x < sh.srcWidthQ - kOne && p.y >= kOne && p.y < sh.srcHeightQ - kOne) {
        const int32_t qx = p.x - 0x4000, qy = p.y - 0x4000;
        const int64_t fx = qx & 0x7FFF, fy = qy & 0x7FFF, fxy = (fx * fy) >> 15;
        const int64_t wTL = kOne - fx - fy + fxy, wTR = fx - fxy, wBL = fy - fxy, wBR = fxy;
        const uint8_t *s0 = sh.srcData + static_cast<int64_t>(qy >> 15) * sh.srcPitch + static_cast<int64_t>(qx >> 15) * 3;
        const uint8_t *s1 = s0 + sh.srcPitch;
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = static_cast<uint8_t>((wTL * s0[ch] + wTR * s0[ch + 3] + wBL * s1[ch] + wBR * s1[ch + 3]) >> 15);
    } else if (p.x >= 0 && p.y >= 0 && (p.x >> 15) < w && (p.y >> 15) < h) {
        const uint8_t *s = sh.srcData + static_cast<int64_t>(p.y >> 15) * sh.srcPitch + static_cast<int64_t>(p.x >> 15) * 3;
        out[0] = s[0], out[1] = s[1], out[2] = s[2];
    }
}

// Packed pixel at a Q15 position; `out` is the destination row, `col` the
// destination column (its parity says whether the pair's chroma is written).
template <typename L>
inline __attribute__((always_inline)) void SamplePacked(const Shade &sh, Pos p, uint8_t *out, int32_t col) {
    const int32_t w = sh.srcWidthQ >> 15, h = sh.srcHeightQ >> 15;
    const int32_t lo = LumaOffset<L>(col), po = PairOffset(col);
    if (p.x >= kOne && p.x < sh.srcWidthQ - kOne && p.y >= kOne && p.y < sh.srcHeightQ - kOne) {
        const int32_t sx = p.x >> 15, sy = p.y >> 15;
        const int64_t fx = p.x & 0x7FFF, fy = p.y & 0x7FFF, fxy = (fx * fy) >> 15;
        const uint8_t *s0 = sh.srcData + static_cast<int64_t>(sy) * sh.srcPitch;
        const uint8_t *s1 = s0 + sh.srcPitch;
        const int32_t o0 = LumaOffset<L>(sx), o1 = LumaOffset<L>(sx + 1);
        out[lo] = static_cast<uint8_t>(((kOne - fx - fy + fxy) * s0[o0] + (fx - fxy) * s0[o1] + (fy - fxy) * s1[o0] +
                                        fxy * s1[o1]) >> 15);
        if (col & 1) {
            const int32_t sp = PairOffset(sx);
            out[po + L::kU] = static_cast<uint8_t>(((kOne - fy) * s0[sp + L::kU] + fy * s1[sp + L::kU]) >> 15);
            out[po + L::kV] = static_cast<uint8_t>(((kOne - fy) * s0[sp + L::kV] + fy * s1[sp + L::kV]) >> 15);
        }
        return;
    }
    const int32_t cx = static_cast<int32_t>(std::clamp<int64_t>(p.x >> 15, 0, w - 1));
    const int32_t cy = static_cast<int32_t>(std::clamp<int64_t>(p.y >> 15, 0, h - 1));
    const uint8_t *s = sh.srcData + static_cast<int64_t>(cy) * sh.srcPitch;
    out[lo] = s[LumaOffset<L>(cx)];
    if (col & 1) {
        out[po + L::kU] = s[PairOffset(cx) + L::kU];
        out[po + L::kV] = s[PairOffset(cx) + L::kV];
    }
}

template <typename L>
int32_t DeformPackedT(MemPool *pool, const Shade &sh, const Constraints &c) {
    const int32_t l = DownToEven(sh.left + 3), r = DownToEven(sh.right - 3);
    const int32_t t = sh.top + 3, b = sh.bottom - 3;
    if (r < l || b < t) return RNV_OK;
    const int32_t n = r - l + 1;
    Pos *rows = Mem_AllocArray<Pos>(pool, static_cast<uint64_t>(n) * 2);
    if (rows == nullptr) return RNV_ERR_NO_MEMORY;
    Pos *cur = rows, *prev = rows + n;
    for (int32_t y = t; y <= b; y += 2) {
        for (int32_t x = l; x <= r; x += 2) {
            Pos &p = cur[x - l];
            SourcePosition(c, sh, x * kOne, y * kOne, &p.x, &p.y);
        }
        for (int32_t x = l + 1; x < r; x += 2) cur[x - l] = Mean(cur[x - l - 1], cur[x - l + 1]);
        uint8_t *row = sh.dstData + static_cast<int64_t>(y) * sh.dstPitch;
        for (int32_t x = l; x <= r; ++x) SamplePacked<L>(sh, cur[x - l], row, x);
        if (y > t) {
            uint8_t *above = row - sh.dstPitch;
            for (int32_t x = l; x <= r; ++x) SamplePacked<L>(sh, Mean(cur[x - l], prev[x - l]), above, x);
        }
        std::swap(cur, prev);
    }
    Mem_Free(pool, rows);
    return RNV_OK;
}

// std::clamp written as selects (no NaN reaches it), so the loops below run
// on vectors.
inline float ClampF(float v, float lo, float hi) {
    const float a = v < lo ? lo : v;
    return hi < a ? hi : a;
}

inline int32_t ToQ15(float v) { return static_cast<int32_t>(ClampF(v * 32768.0f, -2147483520.0f, 2147483520.0f)); }

// Each pixel of a span is turned into the upright frame, mapped there and
// turned back; `px`, `py` hold a span's Q15 positions between the steps. The
// turns are RotatePointsCached's and RotatePointsBack's, inline.
template <typename L, typename Eval>
void RotatedSpans(const Shade &sh, const LmvPoint *q, const LmvRect &box, int32_t *px, int32_t *py, uint8_t *out,
                  int32_t outPitch, int32_t outLeft, int32_t outTop, Eval eval) {
    const int32_t W = sh.srcWidthQ >> 15, H = sh.srcHeightQ >> 15;
    RotationCache up = {}, back = {};
    RotatePointsCached(&up, W, H, -sh.roll, nullptr, 0);
    RotatePointsBack(&back, W, H, sh.rotatedWidth, sh.rotatedHeight, sh.roll, nullptr, 0, nullptr);
    const float maxX = static_cast<float>(W - 1), maxY = static_cast<float>(H - 1);
    int32_t xs[4];
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const int32_t k = RowCrossings(q, 4, y, xs);
        uint8_t *row = out + static_cast<int64_t>(y - outTop) * outPitch;
        const float fy = static_cast<float>(y);
        for (int32_t i = 0; i + 1 < k; i += 2) {
            const int32_t xa = std::max(xs[i], box.left), xb = std::min(xs[i + 1], box.right);
            if (xb <= xa) continue;
            const int32_t count = xb - xa;
            for (int32_t j = 0; j < count; ++j) {
                const float fx = static_cast<float>(xa + j);
                px[j] = ToQ15(up.c * fx - up.s * fy - up.offX);
                py[j] = ToQ15(up.s * fx + up.c * fy - up.offY);
            }
            eval(count, px, py);
            for (int32_t j = 0; j < count; ++j) {
                const float ux = static_cast<float>(px[j]) / 32768.0f, uy = static_cast<float>(py[j]) / 32768.0f;
                px[j] = ToQ15(ClampF(back.c * ux - back.s * uy - back.offX, 0.0f, maxX));
                py[j] = ToQ15(ClampF(back.s * ux + back.c * uy - back.offY, 0.0f, maxY));
            }
            for (int32_t j = 0; j < count; ++j) SamplePacked<L>(sh, {px[j], py[j]}, row, xa + j - outLeft);
        }
    }
}

// The flat copy of the constraints when they fit, else the lists.
template <typename L>
void RotatedSpansAny(const Shade &sh, const Constraints &c, const LmvPoint *q, const LmvRect &box, int32_t *px,
                     int32_t *py, uint8_t *out, int32_t outPitch, int32_t outLeft, int32_t outTop) {
    FlatConstraints flat;
    const Shade local = sh;
    if (FlattenConstraints(c, &flat)) {
        RotatedSpans<L>(local, q, box, px, py, out, outPitch, outLeft, outTop,
                        [&](int32_t n, int32_t *x, int32_t *y) { FlatSourcePositions(flat, local, n, x, y); });
    } else {
        RotatedSpans<L>(local, q, box, px, py, out, outPitch, outLeft, outTop,
                        [&](int32_t n, int32_t *x, int32_t *y) {
                            for (int32_t j = 0; j < n; ++j) SourcePosition(c, local, x[j], y[j], &x[j], &y[j]);
                        });
    }
}

template <typename L>
int32_t DeformPackedRotatedT(MemPool *pool, const Shade &sh, const Constraints &c) {
    const int32_t W = sh.srcWidthQ >> 15, H = sh.srcHeightQ >> 15;
    const int32_t l = DownToEven(sh.left + 3), r = DownToEven(sh.right - 3), t = sh.top + 3, b = sh.bottom - 3;
    LmvPoint q[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    LmvRect box = TurnedBox(sh.roll, sh.rotatedWidth, sh.rotatedHeight, W, H, q);
    box.left = std::min((box.left + 1) & ~1, box.right);
    const int32_t width = std::min((box.right - box.left + 1) & ~1, W - box.left);
    const int32_t height = box.bottom - box.top;
    if (box.right - box.left <= 0 || height <= 0) return RNV_OK;
    // A span is never wider than the box.
    int32_t *xy = Mem_AllocArray<int32_t>(pool, static_cast<uint64_t>(width) * 2);
    if (xy == nullptr) return RNV_ERR_NO_MEMORY;
    int32_t *px = xy, *py = xy + width;
    if (sh.dstData != nullptr) {
        RotatedSpansAny<L>(sh, c, q, box, px, py, sh.dstData, sh.dstPitch, 0, 0);
        Mem_Free(pool, xy);
        return RNV_OK;
    }
    // In place: render into a copy of the box so that every sample reads the
    // undeformed image.
    RnvImage scratch;
    if (!AllocScratch(pool, sh.format, width, height, &scratch)) {
        Mem_Free(pool, xy);
        return RNV_ERR_NO_MEMORY;
    }
    const RnvImage src = {W, H, sh.format, sh.srcPitch, sh.srcData};
    const RnvImage view = SubImage(src, box.left, box.top, width, height);
    CopyImageBlock(view, scratch, width, height);
    RotatedSpansAny<L>(sh, c, q, box, px, py, scratch.data, scratch.pitch, box.left, box.top);
    CopyImageBlock(scratch, view, width, height);
    FreeScratch(pool, &scratch);
    Mem_Free(pool, xy);
    return RNV_OK;
}

}  // namespace

int32_t DeformGrid(MemPool *pool, const Shade &sh, const Constraints &c) {
    const int32_t L = sh.left, T = sh.top, R = sh.right, B = sh.bottom;
    const int32_t n = (R - L) / 2;  // grid columns L + 1, L + 3, ... up to R - 1
    if (R - L < 2 || B - T < 2 || sh.dstData == nullptr) return RNV_OK;
    Pos *rows = Mem_AllocArray<Pos>(pool, static_cast<uint64_t>(n) * 2);
    if (rows == nullptr) return RNV_ERR_NO_MEMORY;
    Pos *cur = rows, *prev = rows + n;
    for (int32_t gy = T + 1; gy <= B - 1; gy += 2) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t gx = L + 1 + 2 * k;
            SourcePosition(c, sh, gx * kOne + 0x4000, gy * kOne + 0x4000, &cur[k].x, &cur[k].y);
            SamplePixel24(sh, cur[k], gx, gy);
            if (k > 0) SamplePixel24(sh, Mean(cur[k - 1], cur[k]), gx - 1, gy);
        }
        if (gy > T + 1) {
            for (int32_t k = 0; k < n; ++k) {
                const int32_t gx = L + 1 + 2 * k;
                SamplePixel24(sh, Mean(prev[k], cur[k]), gx, gy - 1);
                if (k > 0) SamplePixel24(sh, Mean4(prev[k - 1], prev[k], cur[k - 1], cur[k]), gx - 1, gy - 1);
            }
        }
        std::swap(cur, prev);
    }
    Mem_Free(pool, rows);
    return RNV_OK;
}

int32_t DeformPacked(MemPool *pool, const Shade &sh, const Constraints &c) {
    if (sh.dstData == nullptr) return RNV_OK;
    if (sh.format == kFmtY1vy0u) return DeformPackedT<LayoutY1vy0u>(pool, sh, c);
    return DeformPackedT<LayoutYuyv>(pool, sh, c);
}

int32_t DeformPackedRotated(MemPool *pool, const Shade &sh, const Constraints &c) {
    if (sh.format == kFmtY1vy0u) return DeformPackedRotatedT<LayoutY1vy0u>(pool, sh, c);
    return DeformPackedRotatedT<LayoutYuyv>(pool, sh, c);
}

}  // namespace rnv
