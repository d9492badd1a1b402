// The band kernels. The pair kernels are one template over a format trait
// (where a pair's two lumas and its chroma pair sit, and on which rows the
// chroma is); the per-pixel kernel serves the 4:4:4 layout.
#include <algorithm>

#include "core/common.h"
#include "core/pixel_layout.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/complexion/complexion.h"

namespace {

using mrv_complexion::Chroma;
using mrv_complexion::Luma;

// The pair kernels read a host layout's facts through this: the lumas of a
// pair sit at kA and kB of its kLumaStride bytes, its chroma samples at kU
// and kV of kChromaStride bytes (the packed pair itself, an interleaved pair,
// or one sample of a plane of its own), on every row or (4:2:0) one in two.
template <typename L>
struct PairFormat {
    static constexpr bool kPacked = L::kPacked, kSeparate = L::kPlanes == 3, kHalfRows = L::kShiftY == 1;
    static constexpr int kLumaStride = L::kPairBytes, kA = L::kY0, kB = L::kY1;
    static constexpr int kChromaStride = L::kPacked ? 4 : (L::kInterleaved ? 2 : 1), kU = L::kU, kV = L::kV;
};

// Mask reads clamped to the whole mask copy: a cell at the mask's last
// column or row would otherwise read past the plane.
struct MaskReader {
    const uint8_t *data;
    int32_t pitch, left, top, lastColumn, firstRow, lastRow;

    explicit MaskReader(const MrvComplexionKernelArgs *a)
        : data(a->mask->data), pitch(a->mask->pitch), left(a->mask->rect[0]), top(a->mask->rect[1]),
          lastColumn(a->mask->width - 1), firstRow(a->maskFirstRow), lastRow(a->maskLastRow) {}
    const uint8_t *Row(int32_t cy) const {
        const int32_t y = std::clamp(cy + top, firstRow, lastRow);
        return data + (ptrdiff_t)y * pitch;
    }
    int32_t Column(int32_t cx) const { return std::clamp(cx + left, 0, lastColumn); }
};

// The cell stays on the last two columns and rows of the rect.
struct CellLimits {
    int32_t right, bottom;
    explicit CellLimits(const MrvPlane *m) : right(m->rect[2] - m->rect[0]), bottom(m->rect[3] - m->rect[1]) {}
};

// The chroma of one row of pairs on its own planes.
template <typename L, typename Weight>
void ChromaRow(uint8_t *uRow, uint8_t *vRow, int32_t pairs, Weight weight, int16_t ut, int16_t vt) {
    if constexpr (L::kSeparate) {
        for (int32_t p = 0; p < pairs; p++) {
            const uint16_t c = weight(p);
            uRow[p] = Chroma(uRow[p], c, ut);
            vRow[p] = Chroma(vRow[p], c, vt);
        }
    } else {
        // One pointer for the interleaved samples: U and V stores can then be
        // told apart without a run-time overlap check.
        (void)vRow;
        for (int32_t p = 0; p < pairs; p++) {
            const uint16_t c = weight(p);
            uint8_t *pair = uRow + p * L::kChromaStride;
            pair[L::kU] = Chroma(pair[L::kU], c, ut);
            pair[L::kV] = Chroma(pair[L::kV], c, vt);
        }
    }
}

// One row of pixel pairs: luma, then (on a chroma row) the shared chroma,
// each loop free of branches so that it vectorizes; a pair whose weights are
// both 0 comes out unchanged either way.
template <typename L>
void PairRow(uint8_t *luma, uint8_t *uRow, uint8_t *vRow, bool chromaRow, const uint16_t *weights, int32_t pairs,
             uint16_t bright, uint16_t foundation, uint32_t target) {
    const int16_t yt = (int16_t)((target >> 16) & 0xFF), ut = (int16_t)((target >> 8) & 0xFF),
                  vt = (int16_t)(target & 0xFF);
    auto weight = [&](int32_t p) {
        return (uint16_t)((uint16_t)(((weights[2 * p] + weights[2 * p + 1]) >> 1) * foundation) / 100);
    };
    if constexpr (L::kPacked) {
        // The whole pair in one pass: every byte of the group is touched.
        (void)uRow, (void)vRow, (void)chromaRow;
        for (int32_t p = 0; p < pairs; p++) {
            uint8_t *pair = luma + p * L::kLumaStride;
            const uint16_t c = weight(p);
            pair[L::kA] = Luma(pair[L::kA], weights[2 * p], bright, foundation, yt);
            pair[L::kB] = Luma(pair[L::kB], weights[2 * p + 1], bright, foundation, yt);
            pair[L::kU] = Chroma(pair[L::kU], c, ut);
            pair[L::kV] = Chroma(pair[L::kV], c, vt);
        }
    } else {
        static_assert(L::kLumaStride == 2 && L::kA == 0 && L::kB == 1, "a luma plane of its own");
        for (int32_t x = 0; x < 2 * pairs; x++) luma[x] = Luma(luma[x], weights[x], bright, foundation, yt);
        if (!chromaRow || foundation == 0) return;
        ChromaRow<L>(uRow, vRow, pairs, weight, ut, vt);
    }
}

template <typename L>
int32_t PairKernel(const MrvComplexionKernelArgs *a) {
    const int32_t bright = a->brightWeight, foundation = a->foundationWeight;
    if (bright == 0 && foundation == 0) return 0;
    const int32_t s = a->scale;
    const int32_t k = (int32_t)(4096 / ((int64_t)s * s));
    if (k == 0) return 0;  // every weight truncates to 0
    const MaskReader mask(a);
    const CellLimits limits(a->mask);
    const int32_t x0 = a->x0, x1 = a->x1;
    const int32_t firstCell = x0 / s;
    const int32_t maxCell = std::max(firstCell, limits.right - 2);
    const int32_t lastCell = std::min((x1 - 1) / s, maxCell);
    const int32_t cells = lastCell - firstCell + 2;
    const int32_t pixels = x1 - x0;
    // One allocation: the vertical mix of a row per mask column, and the
    // row's weights.
    const uint64_t mixBytes = ((uint64_t)cells * sizeof(int32_t) + 7) & ~(uint64_t)7;
    uint8_t *block = Mem_AllocArray<uint8_t>(a->mem, mixBytes + (uint64_t)pixels * sizeof(uint16_t));
    if (block == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t *rowMix = reinterpret_cast<int32_t *>(block);
    uint16_t *weights = reinterpret_cast<uint16_t *>(block + mixBytes);
    const int32_t topCell = a->maskTop;
    const int32_t maxRow = std::max(topCell, limits.bottom - 2);
    MrvImage &img = *a->img;
    for (int32_t y = a->y0; y < a->y1; y++) {
        const int32_t j = y % s;
        const int32_t cy = std::min(y / s, maxRow);
        const uint8_t *upper = mask.Row(cy), *lower = mask.Row(cy + 1);
        for (int32_t c = 0; c < cells; c++) {
            const int32_t col = mask.Column(firstCell + c);
            rowMix[c] = (s - j) * upper[col] + j * lower[col];
        }
        // Every row starts at the first column. Pixel x lies in cell
        // min(x / s, maxCell) at phase x % s, and its weight is
        // ((s - i) m0 + i m1) k >> 12 = (s m0 + i (m1 - m0)) k >> 12.
        for (int32_t x = x0, i0 = x0 % s, column = firstCell; x < x1; x += s - i0, i0 = 0, column++) {
            const int32_t run = std::min(s - i0, x1 - x);
            const int32_t cell = std::min(column, maxCell) - firstCell;
            // The sum grows by the same step at every phase: no multiply per pixel.
            const int32_t step = (rowMix[cell + 1] - rowMix[cell]) * k;
            int32_t sum = (s * rowMix[cell] + i0 * (rowMix[cell + 1] - rowMix[cell])) * k;
            uint16_t *out = weights + (x - x0);
            for (int32_t t = 0; t < run; t++, sum += step) out[t] = (uint16_t)(sum >> 12);
        }
        const ptrdiff_t lumaPitch = img.pitch[0];
        uint8_t *luma = (L::kPacked ? img.data : img.plane[0]) + lumaPitch * y + (x0 / 2) * L::kLumaStride;
        const bool chromaRow = !L::kHalfRows || ((a->rowParity + y) & 1) != 0;
        const ptrdiff_t cy2 = L::kHalfRows ? y / 2 : y;
        uint8_t *uRow, *vRow;
        if (L::kPacked) {
            uRow = vRow = luma;
        } else if (L::kSeparate) {
            uRow = img.plane[1] + img.pitch[1] * cy2 + (x0 / 2) * L::kChromaStride;
            vRow = img.plane[2] + img.pitch[2] * cy2 + (x0 / 2) * L::kChromaStride;
        } else {
            uRow = vRow = img.plane[1] + img.pitch[1] * cy2 + (x0 / 2) * L::kChromaStride;
        }
        PairRow<L>(luma, uRow, vRow, chromaRow, weights, pixels / 2, (uint16_t)bright, (uint16_t)foundation,
                   a->target);
    }
    Mem_Free(a->mem, block);
    return 0;
}

}  // namespace

int32_t MrvSkin_ComplexionYuyv(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::Yuyv>>(a); }
int32_t MrvSkin_ComplexionY1vy0u(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::Y1vy0u>>(a); }
int32_t MrvSkin_ComplexionI422(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::I422>>(a); }
int32_t MrvSkin_ComplexionNv16(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::Nv16>>(a); }
int32_t MrvSkin_ComplexionI420(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::I420>>(a); }
int32_t MrvSkin_ComplexionNv12(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::Nv12>>(a); }
// NV21 pairs are read and written once each, as V then U.
int32_t MrvSkin_ComplexionNv21(const MrvComplexionKernelArgs *a) { return PairKernel<PairFormat<core::Nv21>>(a); }

// Bilinear weight per pixel from its own position inside the cell; at the
// rect's last column or row the cell is the one before. It rounds otherwise
// than the pair kernels' table.
int32_t MrvSkin_ComplexionAnyFormat(const MrvComplexionKernelArgs *a) {
    const int32_t bright = a->brightWeight, foundation = a->foundationWeight;
    if (bright == 0 && foundation == 0) return 0;
    const int64_t s = a->scale;
    const MaskReader mask(a);
    const CellLimits limits(a->mask);
    const int32_t x0 = a->x0, pixels = a->x1 - a->x0;
    // Per column the fraction inside its mask cell; per row the weights (0
    // where the formula gives less than 1: no change).
    const uint64_t fractionBytes = ((uint64_t)pixels * sizeof(int32_t) + 7) & ~(uint64_t)7;
    uint8_t *block = Mem_AllocArray<uint8_t>(a->mem, fractionBytes + (uint64_t)pixels * sizeof(uint16_t));
    if (block == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t *fractions = reinterpret_cast<int32_t *>(block);
    uint16_t *weights = reinterpret_cast<uint16_t *>(block + fractionBytes);
    for (int32_t x = 0; x < pixels; x++) {
        const int64_t px = x0 + x;
        fractions[x] = (int32_t)((px << 8) / s - 256 * (px / s));
    }
    const int16_t yt = (int16_t)((a->target >> 16) & 0xFF), ut = (int16_t)((a->target >> 8) & 0xFF),
                  vt = (int16_t)(a->target & 0xFF);
    MrvImage &img = *a->img;
    for (int32_t y = a->y0; y < a->y1; y++) {
        const int32_t my = (int32_t)(y / s);
        const int32_t fy = (int32_t)(((int64_t)y << 8) / s - 256 * (int64_t)my);
        const int32_t cellRow = my >= limits.bottom - 1 ? limits.bottom - 2 : my;
        const uint8_t *upper = mask.Row(cellRow), *lower = mask.Row(cellRow + 1);
        // Runs of pixels in one mask column share the cell's four samples.
        for (int64_t px = x0; px < a->x1;) {
            const int32_t mx = (int32_t)(px / s);
            const int64_t end = std::min<int64_t>((int64_t)(mx + 1) * s, a->x1);
            const int32_t cell = mx >= limits.right - 1 ? limits.right - 2 : mx;
            const int32_t left = mask.Column(cell), right = mask.Column(cell + 1);
            const int32_t m00 = upper[left], m01 = upper[right], m10 = lower[left], m11 = lower[right];
            const int32_t cross = (m11 - m10 - m01 + m00) * fy, down = (m10 - m00) * fy, across = m01 - m00;
            const int32_t from = (int32_t)(px - x0), to = (int32_t)(end - x0);
            for (int32_t x = from; x < to; x++) {
                const int32_t fx = fractions[x];
                const int32_t w = m00 + ((((cross * fx) >> 8) + down + across * fx) >> 8);
                weights[x] = (uint16_t)(w < 1 ? 0 : w);
            }
            px = end;
        }
        uint8_t *yRow = img.plane[0] + (ptrdiff_t)img.pitch[0] * y + x0;
        uint8_t *uRow = img.plane[1] + (ptrdiff_t)img.pitch[1] * y + x0;
        uint8_t *vRow = img.plane[2] + (ptrdiff_t)img.pitch[2] * y + x0;
        for (int32_t x = 0; x < pixels; x++)
            yRow[x] = Luma(yRow[x], weights[x], (uint16_t)bright, (uint16_t)foundation, yt);
        if (foundation == 0) continue;
        for (int32_t x = 0; x < pixels; x++) {
            const uint16_t c = (uint16_t)((uint16_t)(weights[x] * foundation) / 100);
            uRow[x] = Chroma(uRow[x], c, ut);
            vRow[x] = Chroma(vRow[x], c, vt);
        }
    }
    Mem_Free(a->mem, block);
    return 0;
}

MrvComplexionKernel MrvSkin_ComplexionKernelFor(uint32_t format) {
    switch (format) {
        case MRV_FMT_YUYV: return MrvSkin_ComplexionYuyv;
        case MRV_FMT_Y1VY0U: return MrvSkin_ComplexionY1vy0u;
        case MRV_FMT_I422: return MrvSkin_ComplexionI422;
        case MRV_FMT_NV16: return MrvSkin_ComplexionNv16;
        case MRV_FMT_I420: return MrvSkin_ComplexionI420;
        case MRV_FMT_NV12: return MrvSkin_ComplexionNv12;
        case MRV_FMT_NV21: return MrvSkin_ComplexionNv21;
        case MRV_FMT_I444: return MrvSkin_ComplexionAnyFormat;
        default: return nullptr;
    }
}
