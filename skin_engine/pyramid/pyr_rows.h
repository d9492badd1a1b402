// Row kernels of the pyramid: the 2:1 reduction, the 2:1 expansion fused with
// the band subtraction or addition, and one byte of interleaved pairs moved
// to or from a plane. Plain rows in pyr_rows.cpp, SSE2 rows in
// pyr_rows_sse2.cpp (x86-64 builds only), picked once from core/cpu.h.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_ROWS_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_ROWS_H

#include <stdint.h>

namespace pyr_rows {

// Positions past the plane's edge take their mirror about the edge sample;
// a plane one sample wide replicates.
inline int32_t MirrorIndex(int32_t i, int32_t n) {
    if (n <= 1) return 0;
    if (i < 0) return -i < n ? -i : n - 1;
    if (i >= n) return 2 * n - 2 - i >= 0 ? 2 * n - 2 - i : 0;
    return i;
}

// One coarse sample from fine rows a, b, c (b the centre) and column u;
// edge columns mirrored. Equal to every edge form of the (1, 2, 1) kernel.
inline uint8_t ReduceSample(const uint8_t *a, const uint8_t *b, const uint8_t *c, int32_t u, int32_t width) {
    const int32_t l = MirrorIndex(u - 1, width), r = MirrorIndex(u + 1, width);
    const int32_t sl = a[l] + 2 * b[l] + c[l];
    const int32_t sc = a[u] + 2 * b[u] + c[u];
    const int32_t sr = a[r] + 2 * b[r] + c[r];
    return (uint8_t)((sl + 2 * sc + sr + 8) >> 4);
}

// Expansion value of kernel column x from coarse rows s0 and s1 at column
// c = x >> 1; halving rounds down, nested at odd/odd.
inline int32_t Expand(const uint8_t *s0, const uint8_t *s1, int32_t x, bool oddRow) {
    const int32_t c = x >> 1;
    if (!oddRow) return (x & 1) == 0 ? s0[c] : (s0[c] + s0[c + 1]) >> 1;
    if ((x & 1) == 0) return (s0[c] + s1[c]) >> 1;
    return (((s0[c] + s1[c]) >> 1) + ((s0[c + 1] + s1[c + 1]) >> 1)) >> 1;
}

enum class Op { Subtract, Add };

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Band samples are signed bytes in the level's storage.
template <Op op>
inline void Apply(uint8_t *p, int32_t e) {
    if constexpr (op == Op::Subtract) {
        *p = (uint8_t)(int8_t)Clamp(*p - e, -128, 127);
    } else {
        *p = (uint8_t)Clamp((int8_t)*p + e, 0, 255);
    }
}

/* out[x] for x0 <= x < x1: coarse column x from fine rows a, b, c of W
 * samples. */
using ReduceFn = void (*)(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t x0, int32_t x1,
                          int32_t W);
/* row[x] minus or plus the expansion of kernel column x, x0 <= x < xEnd,
 * from coarse rows s0, s1 of coarseWidth samples. */
using ExpandFn = void (*)(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                          int32_t coarseWidth);
/* plane[x] <-> byte `channel` (0 or 1) of pair x; direction 1 loads the
 * plane, 0 stores into the pairs (the other byte kept). */
using InterleavedFn = void (*)(uint8_t *pairs, uint8_t *plane, int32_t width, int32_t channel, int32_t direction);

struct Kernels {
    ReduceFn reduce;
    ExpandFn expandSubtract;
    ExpandFn expandAdd;
    InterleavedFn interleaved;
};

void ReducePlain(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t x0, int32_t x1, int32_t W);
void ExpandSubtractPlain(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                         int32_t coarseWidth);
void ExpandAddPlain(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                    int32_t coarseWidth);
void InterleavedPlain(uint8_t *pairs, uint8_t *plane, int32_t width, int32_t channel, int32_t direction);
/* pyr_rows_sse2.cpp: vector groups, the ends through the plain rows. */
void ReduceSse2(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t x0, int32_t x1, int32_t W);
void ExpandSubtractSse2(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                        int32_t coarseWidth);
void ExpandAddSse2(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                   int32_t coarseWidth);
void InterleavedSse2(uint8_t *pairs, uint8_t *plane, int32_t width, int32_t channel, int32_t direction);

/* The table using only `features` (kCpu bits of core/cpu.h), and the one for
 * this process. */
Kernels KernelsFor(uint32_t features);
const Kernels &Active();

}  // namespace pyr_rows

#endif
