// Block matching: search window, candidate offsets, descent, exponential
// weights and the weighted blend of one block.
#include <stdint.h>

#include "skin_engine/band_filter/band.h"
#include "skin_engine/pyramid/pyr_simd.h"

namespace {

inline int32_t Distance(int32_t sad) { return (int32_t)(((int64_t)sad * sad) >> 6); }
inline int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

inline void Append(BandCandidates *c, int32_t dx, int32_t dy, int32_t d) {
    c->offsets[2 * c->count] = dx;
    c->offsets[2 * c->count + 1] = dy;
    c->values[c->count] = d;
    c->count++;
}

inline void Consider(BandBest *best, int32_t dx, int32_t dy, int32_t d) {
    if (best != nullptr && d < best->distance) *best = {dx, dy, d};
}

// Appends two opposite offsets with their distances; `sads` when the kernel
// returns plain sums.
template <typename Kernel>
void PairDist(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind, Kernel u8, Kernel s8,
              const int32_t first[2], const int32_t second[2], bool sads) {
    int32_t a = 0, b = 0;
    if (kind == MRV_KIND_U8) u8(O, S, &a, &b);
    else if (kind == MRV_KIND_S8) s8(O, S, &a, &b);
    if (sads) {
        a = Distance(a);
        b = Distance(b);
    }
    Append(c, first[0], first[1], a);
    Consider(best, first[0], first[1], a);
    Append(c, second[0], second[1], b);
    Consider(best, second[0], second[1], b);
}

using PairKernel = void (*)(const uint8_t *, int32_t, int32_t *, int32_t *);

}  // namespace

void Band_PairDistH(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    const int32_t a[2] = {-1, 0}, b[2] = {1, 0};
    PairDist<PairKernel>(O, S, c, best, kind, Band_PairDistHU8, Band_PairDistHS8, a, b, false);
}

void Band_PairDistV(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    const int32_t a[2] = {0, -1}, b[2] = {0, 1};
    PairDist<PairKernel>(O, S, c, best, kind, Band_PairDistVU8, Band_PairDistVS8, a, b, false);
}

void Band_PairDistD(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    const int32_t a[2] = {-1, -1}, b[2] = {1, 1};
    PairDist<PairKernel>(O, S, c, best, kind, Band_PairDistDU8, Band_PairDistDS8, a, b, true);
}

void Band_PairDistA(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    const int32_t a[2] = {1, -1}, b[2] = {-1, 1};
    PairDist<PairKernel>(O, S, c, best, kind, Band_PairDistAU8, Band_PairDistAS8, a, b, true);
}

void Band_CopyWindow(uint8_t *window, int32_t S, const uint8_t *area, int32_t srcPitch, int32_t kind, int32_t R) {
    if (kind != MRV_KIND_U8 && kind != MRV_KIND_S8) return;
    const int32_t a = (R + 3) & ~3;
#if PYR_HAVE_SSE2
    if (8 + 2 * a == 16) {
        for (int32_t y = -R; y < 8 + R; y++)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(window + (ptrdiff_t)(y + R) * S),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(area + (ptrdiff_t)y * srcPitch - a)));
        return;
    }
#endif
    for (int32_t y = -R; y < 8 + R; y++)
        Mem_Copy(window + (ptrdiff_t)(y + R) * S, area + (ptrdiff_t)y * srcPitch - a, (uint32_t)(8 + 2 * a));
}

void Band_SearchOffsets(const uint8_t *O, int32_t S, BandCandidates *c, int32_t radius, BandBest *best,
                        int32_t kind) {
    if (radius == 1) {
        Band_PairDistH(O, S, c, best, kind);
        Band_PairDistV(O, S, c, best, kind);
        Band_PairDistD(O, S, c, best, kind);
        Band_PairDistA(O, S, c, best, kind);
        return;
    }
    if (radius < 1 || radius > 7) return;
    int32_t distances[224];
    Band_SearchDistances(O, S, radius, kind, distances);
    int32_t n = 0;
    for (int32_t dy = -radius; dy <= radius; dy++)
        for (int32_t dx = -radius; dx <= radius; dx++) {
            if (dx == 0 && dy == 0) continue;
            const int32_t d = kind == MRV_KIND_U8 || kind == MRV_KIND_S8 ? distances[n++] : 0;
            Append(c, dx, dy, d);
            if (Abs(dx) == radius || Abs(dy) == radius) Consider(best, dx, dy, d);
        }
}

void Band_DescentStep(const uint8_t *O, int32_t S, int32_t position[2], BandCandidates *c, int32_t kind) {
    const int32_t x = position[0], y = position[1];
    int32_t side[2][2];
    if (Abs(y) < Abs(x)) {
        side[0][0] = x, side[0][1] = y - 1;
        side[1][0] = x, side[1][1] = y + 1;
    } else if (Abs(y) > Abs(x)) {
        side[0][0] = x - 1, side[0][1] = y;
        side[1][0] = x + 1, side[1][1] = y;
    } else {
        // One step toward 0 on each axis in turn; a zero coordinate goes to -1.
        side[0][0] = x != 0 ? x - Sign(x) : -1, side[0][1] = y;
        side[1][0] = x, side[1][1] = y != 0 ? y - Sign(y) : -1;
    }
    const int32_t points[3][2] = {{x, y}, {side[0][0], side[0][1]}, {side[1][0], side[1][1]}};
    int32_t dist[3];
    Band_OffsetDistances(O, S, points, 3, kind, dist);
    const int32_t d = dist[0], d0 = dist[1], d1 = dist[2];
    if (d0 < d) {
        position[0] = side[0][0];
        position[1] = side[0][1];
    }
    if (d1 < (d0 < d ? d0 : d)) {
        position[0] = side[1][0];
        position[1] = side[1][1];
    }
    Append(c, x, y, d);
    Append(c, side[0][0], side[0][1], d0);
    Append(c, side[1][0], side[1][1], d1);
}

int32_t Band_ComputeWeights(BandCandidates *c, int32_t h, const BandWeights *w) {
    int32_t kept = 0, sum = 0;
    // idx < 64 exactly when D <= limit; below it the product fits 32 bits.
    const int64_t limit = h > 0 ? ((64 << 14) - 8192 - 1) / h : INT32_MAX;
    for (int32_t i = 0; i < c->count; i++) {
        const int32_t d = c->values[i];
        if (d < 0 || d > limit) continue;
        const int32_t idx = (int32_t)(((int64_t)d * h + 8192) >> 14);
        const int32_t weight = w->table[idx];
        if (weight == 0) continue;
        c->offsets[2 * kept] = c->offsets[2 * i];
        c->offsets[2 * kept + 1] = c->offsets[2 * i + 1];
        c->values[kept] = weight;
        sum += weight;
        kept++;
    }
    c->count = kept;
    return sum;
}

void Band_WeightedBlend(const uint8_t *block, int32_t S, int32_t B, int32_t weightSum, int32_t strength,
                        uint8_t *dst, int32_t dstPitch, int32_t kind, uint8_t *acc, const BandCandidates *c) {
    if (kind != MRV_KIND_U8 && kind != MRV_KIND_S8) return;
    const int32_t n = c->count;
    auto patch = [&](int32_t i) { return block + c->offsets[2 * i + 1] * S + c->offsets[2 * i]; };
    int32_t i = 0;
    if (kind == MRV_KIND_U8) {
        const int32_t pairsEnd = (n < 16 ? n : 16) - 1;
        for (; i < pairsEnd; i += 2) Band_AccPair16U8(acc, patch(i), S, c->values[i], patch(i + 1), c->values[i + 1], B);
    }
    // Up to 16 candidates in 16-bit entries, in list order.
    for (; i < n && i < 16; i++) {
        if (kind == MRV_KIND_U8) Band_Acc16U8(acc, patch(i), S, c->values[i], B);
        else Band_Acc16S8(acc, patch(i), S, c->values[i], B);
    }
    if (i < n) {
        if (kind == MRV_KIND_U8) Band_WidenU16(acc, B * B);
        else Band_WidenS16(acc, B * B);
        // The 32-bit sums are exact, so two candidates may share a pass.
        for (; i + 1 < n; i += 2)
            Band_Acc32Pair(acc, patch(i), S, c->values[i], patch(i + 1), c->values[i + 1], B, kind);
        if (i < n) {
            if (kind == MRV_KIND_U8) Band_Acc32U8(acc, patch(i), S, c->values[i], B);
            else Band_Acc32S8(acc, patch(i), S, c->values[i], B);
        }
    }
    if (kind == MRV_KIND_U8) {
        if (n <= 16) Band_Norm16U8(block, S, weightSum, strength, B, dst, dstPitch, acc);
        else Band_Norm32U8(block, S, weightSum, strength, B, dst, dstPitch, acc);
    } else {
        if (n <= 16) Band_Norm16S8(block, S, weightSum, strength, B, dst, dstPitch, acc);
        else Band_Norm32S8(block, S, weightSum, strength, B, dst, dstPitch, acc);
    }
}

void Band_MatchBlock(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t kind, int32_t B,
                     int32_t steps, int32_t radius, int32_t strength, int32_t m, int32_t threshold,
                     const BandWeights *weights, uint8_t *work, int32_t workBytes) {
    const int32_t R = radius + steps;
    const int32_t S = Band_WindowPitch(R);
    const int32_t a = (R + 3) & ~3;
    const int32_t inset = (8 - B) / 2;
    // Layout: accumulator, distances/weights, offsets, window.
    uint8_t *acc = work;
    int32_t *values = reinterpret_cast<int32_t *>(work + 256);
    int32_t *offsets = values + S * S;
    uint8_t *window = reinterpret_cast<uint8_t *>(offsets + 2 * S * S);
    if (window + (ptrdiff_t)(8 + 2 * R) * S > work + workBytes) return;
    const uint8_t *area = src - inset * srcPitch - inset;
    Band_CopyWindow(window, S, area, srcPitch, kind, R);
    const uint8_t *O = window + R * S + a;

    BandCandidates c{offsets, values, 0};
    Append(&c, 0, 0, 0);
    BandBest best{0, 0, 0x7FFFFFFF};
    Band_SearchOffsets(O, S, &c, radius, steps > 0 ? &best : nullptr, kind);
    int32_t pos[2] = {best.dx, best.dy};
    for (int32_t s = 0; s < steps; s++) {
        pos[0] += Sign(pos[0]);
        pos[1] += Sign(pos[1]);
        Band_DescentStep(O, S, pos, &c, kind);
    }
    for (int32_t k = 0; k < 256; k++) acc[k] = 0;
    const int32_t h = ((threshold << 8) + m / 2) / m;
    const int32_t weightSum = Band_ComputeWeights(&c, h, weights);
    Band_WeightedBlend(O + inset * S + inset, S, B, weightSum, strength, dst, dstPitch, kind, acc, &c);
}
