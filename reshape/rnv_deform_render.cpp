// Grid renderers and samplers of the region deformation. The exact map is
// evaluated on a two-pixel grid; pixels in between take the mean position of
// their grid neighbours.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "reshape/rnv_deform_eval.h"
#include "reshape/rnv_internal.h"
#include "reshape/rnv_layout.h"
#include "reshape/rnv_rows.h"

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

// The packed sampler of layout L, and the work record's source as it reads it.
template <typename L>
rnv_rows::SampleRowFn PackedSampler() {
    const rnv_rows::Kernels &k = rnv_rows::Active();
    return std::is_same_v<L, LayoutYuyv> ? k.sampleYuyv : k.sampleY1vy0u;
}

inline rnv_rows::PackedSource SourceOf(const Shade &sh) {
    return {sh.srcData, sh.srcPitch, sh.srcWidthQ, sh.srcHeightQ};
}

// Source positions of n positions, in place: over the flat copy of the
// constraints when they fit, else over the lists. Built on a copy of the
// work record, so that byte stores do not make the loops reload it.
class PositionEval {
public:
    PositionEval(const Constraints &c, const Shade &sh) : c_(c), sh_(sh), fits_(FlattenConstraints(c, &flat_)) {}
    void operator()(int32_t n, int32_t *x, int32_t *y) const { Run<false>(n, x, y); }
    // Positions of one row two pixels apart.
    void GridRow(int32_t n, int32_t *x, int32_t *y) const { Run<true>(n, x, y); }

private:
    template <bool kGridRow>
    void Run(int32_t n, int32_t *x, int32_t *y) const {
        if (fits_) {
            FlatSourcePositions<kGridRow>(flat_, sh_, n, x, y);
            return;
        }
        for (int32_t j = 0; j < n; ++j) SourcePosition(c_, sh_, x[j], y[j], &x[j], &y[j]);
    }

    const Constraints &c_;
    const Shade sh_;
    FlatConstraints flat_;
    bool fits_;
};

template <typename L>
int32_t DeformPackedT(MemPool *pool, const Shade &sh, const Constraints &c) {
    const int32_t l = DownToEven(sh.left + 3), r = DownToEven(sh.right - 3);
    const int32_t t = sh.top + 3, b = sh.bottom - 3;
    if (r < l || b < t) return RNV_OK;
    const int32_t n = r - l + 1, grid = (r - l) / 2 + 1;
    // Positions of this row, of the row two above, and of the row between.
    int32_t *rows = Mem_AllocArray<int32_t>(pool, static_cast<uint64_t>(n) * 6);
    if (rows == nullptr) return RNV_ERR_NO_MEMORY;
    const PositionEval eval(c, sh);
    const rnv_rows::SampleRowFn sample = PackedSampler<L>();
    const rnv_rows::PackedSource src = SourceOf(sh);
    int32_t *curX = rows, *curY = rows + n, *prevX = rows + 2 * n, *prevY = rows + 3 * n;
    int32_t *midX = rows + 4 * n, *midY = rows + 5 * n;
    for (int32_t y = t; y <= b; y += 2) {
        // The exact map on the grid's columns (packed at the front of the
        // row, then spread), the means between them.
        for (int32_t k = 0; k < grid; ++k) midX[k] = (l + 2 * k) * kOne, midY[k] = y * kOne;
        eval.GridRow(grid, midX, midY);
        // n is odd: grid columns at even i, each odd i the mean of its two.
        for (int32_t k = 0; k + 1 < grid; ++k) {
            curX[2 * k] = midX[k], curY[2 * k] = midY[k];
            curX[2 * k + 1] = static_cast<int32_t>((static_cast<int64_t>(midX[k]) + midX[k + 1]) >> 1);
            curY[2 * k + 1] = static_cast<int32_t>((static_cast<int64_t>(midY[k]) + midY[k + 1]) >> 1);
        }
        curX[n - 1] = midX[grid - 1], curY[n - 1] = midY[grid - 1];
        uint8_t *row = sh.dstData + static_cast<int64_t>(y) * sh.dstPitch;
        sample(src, curX, curY, n, row, l);
        if (y > t) {
            for (int32_t i = 0; i < n; ++i) {
                midX[i] = static_cast<int32_t>((static_cast<int64_t>(curX[i]) + prevX[i]) >> 1);
                midY[i] = static_cast<int32_t>((static_cast<int64_t>(curY[i]) + prevY[i]) >> 1);
            }
            sample(src, midX, midY, n, row - sh.dstPitch, l);
        }
        std::swap(curX, prevX), std::swap(curY, prevY);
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
    const rnv_rows::SampleRowFn sample = PackedSampler<L>();
    const rnv_rows::PackedSource src = SourceOf(sh);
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
            sample(src, px, py, count, row, xa - outLeft);
        }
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
        RotatedSpans<L>(sh, q, box, px, py, sh.dstData, sh.dstPitch, 0, 0, PositionEval(c, sh));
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
    RotatedSpans<L>(sh, q, box, px, py, scratch.data, scratch.pitch, box.left, box.top, PositionEval(c, sh));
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
