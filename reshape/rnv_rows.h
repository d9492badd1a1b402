// Row kernels of the reshape library, each compiled for the baseline
// (rnv_rows.cpp) and for AVX2 (rnv_rows_avx2.cpp, x86-64 builds only) from
// the loops below, and picked once per process through core/cpu.h. Every
// variant gives the bytes of the plain one.
#ifndef TERNAVO_RESHAPE_RNV_ROWS_H
#define TERNAVO_RESHAPE_RNV_ROWS_H

#include <stdint.h>

#include <algorithm>

#include "core/pixel_layout.h"

namespace rnv_rows {

// out[x] = (acc[x] * recip) >> 23 for 0 <= x < n: a box mean's columns whose
// windows hold the same number of samples (acc[x] * recip stays below 2^32).
using BoxScaleFn = void (*)(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out);

// A packed 4:2:2 image (even width) sampled at Q15 positions.
struct PackedSource {
    const uint8_t *data;
    int32_t pitch, widthQ, heightQ;
};

// Packed pixels at Q15 positions (xs[j], ys[j]) into destination columns
// col0 + j of `out` for 0 <= j < n: bilinear luma and vertical chroma
// between pixel corners, the nearest pixel where a neighbour would fall
// off the image; the pair's chroma is written with its odd column.
using SampleRowFn = void (*)(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                             int32_t col0);

struct Kernels {
    BoxScaleFn boxScale;
    SampleRowFn sampleYuyv, sampleY1vy0u;
};

void BoxScalePlain(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out);
void BoxScaleAvx2(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out);
void SampleYuyvPlain(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                     int32_t col0);
void SampleY1vy0uPlain(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                       int32_t col0);
void SampleYuyvAvx2(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                    int32_t col0);
void SampleY1vy0uAvx2(const PackedSource &src, const int32_t *xs, const int32_t *ys, int32_t n, uint8_t *out,
                      int32_t col0);

// The table using only `features` (kCpu bits of core/cpu.h), and the one
// this process runs.
Kernels KernelsFor(uint32_t features);
const Kernels &Active();

namespace loops {

[[gnu::always_inline]] inline void BoxScale(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out) {
    for (int32_t x = 0; x < n; ++x) out[x] = static_cast<uint8_t>((acc[x] * recip) >> 23);
}

// One packed pixel at a Q15 position into column `col` of `out`.
template <typename L>
[[gnu::always_inline]] inline void SamplePacked(const PackedSource &s, int32_t px, int32_t py, uint8_t *out,
                                                int32_t col) {
    constexpr int32_t kOne = 0x8000;
    const int32_t w = s.widthQ >> 15, h = s.heightQ >> 15;
    const int32_t lo = core::LumaOffset<L>(col), po = core::PairOffset(col);
    if (px >= kOne && px < s.widthQ - kOne && py >= kOne && py < s.heightQ - kOne) {
        const int32_t sx = px >> 15, sy = py >> 15;
        const int64_t fx = px & 0x7FFF, fy = py & 0x7FFF, fxy = (fx * fy) >> 15;
        const uint8_t *s0 = s.data + static_cast<int64_t>(sy) * s.pitch;
        const uint8_t *s1 = s0 + s.pitch;
        const int32_t o0 = core::LumaOffset<L>(sx), o1 = core::LumaOffset<L>(sx + 1);
        out[lo] = static_cast<uint8_t>(((kOne - fx - fy + fxy) * s0[o0] + (fx - fxy) * s0[o1] + (fy - fxy) * s1[o0] +
                                        fxy * s1[o1]) >> 15);
        if (col & 1) {
            const int32_t sp = core::PairOffset(sx);
            out[po + L::kU] = static_cast<uint8_t>(((kOne - fy) * s0[sp + L::kU] + fy * s1[sp + L::kU]) >> 15);
            out[po + L::kV] = static_cast<uint8_t>(((kOne - fy) * s0[sp + L::kV] + fy * s1[sp + L::kV]) >> 15);
        }
        return;
    }
    const int32_t cx = static_cast<int32_t>(std::clamp<int64_t>(px >> 15, 0, w - 1));
    const int32_t cy = static_cast<int32_t>(std::clamp<int64_t>(py >> 15, 0, h - 1));
    const uint8_t *p = s.data + static_cast<int64_t>(cy) * s.pitch;
    out[lo] = p[core::LumaOffset<L>(cx)];
    if (col & 1) {
        out[po + L::kU] = p[core::PairOffset(cx) + L::kU];
        out[po + L::kV] = p[core::PairOffset(cx) + L::kV];
    }
}

template <typename L>
[[gnu::always_inline]] inline void SampleRow(const PackedSource &s, const int32_t *xs, const int32_t *ys, int32_t n,
                                             uint8_t *out, int32_t col0) {
    for (int32_t j = 0; j < n; ++j) SamplePacked<L>(s, xs[j], ys[j], out, col0 + j);
}

}  // namespace loops

}  // namespace rnv_rows

#endif
