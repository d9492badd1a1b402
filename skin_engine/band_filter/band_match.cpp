// Block matching: search window, candidate offsets, descent, exponential
// weights and the weighted blend of one block. The sample kind only chooses
// the kernel table, once per block.
#include <stdint.h>
#include <string.h>

#include "skin_engine/band_filter/band.h"

namespace {

inline int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// values holds a distance at this stage; Band_ComputeWeights later replaces it with a weight.
// Nothing checks the capacity, so the caller's arrays must have room for every append.
inline void Append(BandCandidates *c, int32_t dx, int32_t dy, int32_t d) {
    c->offsets[2 * c->count] = dx;
    c->offsets[2 * c->count + 1] = dy;
    c->values[c->count] = d;
    c->count++;
}

// The strict comparison lets the first of several equal distances win, so the order of calls
// affects the result. A null best turns tracking off.
inline void Consider(BandBest *best, int32_t dx, int32_t dy, int32_t d) {
    if (best != nullptr && d < best->distance) *best = {dx, dy, d};
}

// D of n offsets around O (0 for kinds without kernels).
inline void Distances(const BandKernels *k, const uint8_t *O, int32_t S, const int32_t (*offsets)[2], int32_t n,
                      int32_t *out) {
    if (k == nullptr) {
        for (int32_t i = 0; i < n; i++) out[i] = 0;
        return;
    }
    // The kernel returns raw sums, which are converted to distances in place.
    k->sads(O, S, offsets, n, out);
    for (int32_t i = 0; i < n; i++) out[i] = Band_Distance(out[i]);
}

// Appends two opposite offsets with their distances.
void PairDist(const BandKernels *k, const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t ax,
              int32_t ay) {
    const int32_t offsets[2][2] = {{ax, ay}, {-ax, -ay}};
    int32_t d[2];
    Distances(k, O, S, offsets, 2, d);
    for (int32_t i = 0; i < 2; i++) {
        Append(c, offsets[i][0], offsets[i][1], d[i]);
        Consider(best, offsets[i][0], offsets[i][1], d[i]);
    }
}

void SearchOffsets(const BandKernels *k, const uint8_t *O, int32_t S, BandCandidates *c, int32_t radius,
                   BandBest *best) {
    // All eight neighbours lie on the outer ring, so every one may become the best. Their order
    // differs from the row order used for larger radii.
    if (radius == 1) {
        PairDist(k, O, S, c, best, -1, 0);
        PairDist(k, O, S, c, best, 0, -1);
        PairDist(k, O, S, c, best, -1, -1);
        PairDist(k, O, S, c, best, 1, -1);
        return;
    }
    // Radius 0 adds no candidates, and anything above 7 would overrun the array below.
    if (radius < 1 || radius > 7) return;
    // 15 * 15 - 1 = 224 offsets for radius 7 without the centre.
    int32_t distances[224];
    if (k != nullptr) k->searchDistances(O, S, radius, distances);
    int32_t n = 0;
    for (int32_t dy = -radius; dy <= radius; dy++)
        for (int32_t dx = -radius; dx <= radius; dx++) {
            // The centre is skipped before n advances, because searchDistances has no entry for
            // it; otherwise all later distances would shift by one offset.
            if (dx == 0 && dy == 0) continue;
            const int32_t d = k != nullptr ? distances[n++] : 0;
            Append(c, dx, dy, d);
            // Inner offsets become candidates too, but only the outer ring can supply the starting
            // point of the descent, which moves outward from there.
            if (Abs(dx) == radius || Abs(dy) == radius) Consider(best, dx, dy, d);
        }
}

// Tests the position and two side points, appends all three and moves the position to the closest.
void DescentStep(const BandKernels *k, const uint8_t *O, int32_t S, int32_t position[2], BandCandidates *c) {
    const int32_t x = position[0], y = position[1];
    int32_t side[2][2];
    // The coordinate with the smaller magnitude is varied, so the reach does not grow: from (3, 1)
    // the sides are (3, 0) and (3, 2).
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
    Distances(k, O, S, points, 3, dist);
    const int32_t d = dist[0], d0 = dist[1], d1 = dist[2];
    if (d0 < d) {
        position[0] = side[0][0];
        position[1] = side[0][1];
    }
    // The second side must beat the smaller of the two earlier distances. On a tie the earlier
    // point stays: 50, 40, 40 selects the first side.
    if (d1 < (d0 < d ? d0 : d)) {
        position[0] = side[1][0];
        position[1] = side[1][1];
    }
    // x and y still hold the position from before the move, which is the point d belongs to.
    Append(c, x, y, d);
    Append(c, side[0][0], side[0][1], d0);
    Append(c, side[1][0], side[1][1], d1);
}

// Up to 16 candidates in 16-bit entries, two at a time, in list order; the
// rest after widening to 32 bits.
void WeightedBlend(const BandKernels &k, const uint8_t *block, int32_t S, int32_t B, int32_t weightSum,
                   int32_t strength, uint8_t *dst, int32_t dstPitch, uint8_t *acc, const BandCandidates *c) {
    const int32_t n = c->count;
    auto patch = [&](int32_t i) { return block + c->offsets[2 * i + 1] * S + c->offsets[2 * i]; };
    int32_t i = 0;
    // Sixteen candidates of weight 16 sum to at most 16 * 16 * 255 = 65280, which still fits an
    // unsigned 16-bit entry.
    const int32_t narrow = n < 16 ? n : 16;
    for (; i + 1 < narrow; i += 2) k.acc16Pair(acc, patch(i), S, c->values[i], patch(i + 1), c->values[i + 1], B);
    // Reached only with an odd count below 16, since pairs use up a full sixteen.
    if (i < narrow) k.acc16(acc, patch(i), S, c->values[i], B), i++;
    if (i < n) {
        // Must come before any acc32 call, which expects 32-bit entries. acc therefore needs 4 * B
        // * B bytes, 256 for B = 8.
        k.widen(acc, B * B);
        // The 32-bit sums are exact, so two candidates may share a pass.
        for (; i + 1 < n; i += 2) k.acc32Pair(acc, patch(i), S, c->values[i], patch(i + 1), c->values[i + 1], B);
        if (i < n) k.acc32(acc, patch(i), S, c->values[i], B);
    }
    (n <= 16 ? k.norm16 : k.norm32)(block, S, weightSum, strength, B, dst, dstPitch, acc);
}

}  // namespace

// This and the next three entries each fix one offset, and PairDist adds its opposite. Called in
// the order H, V, D, A they build the same list as a search of radius 1.
void Band_PairDistH(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    PairDist(Band_Kernels(kind), O, S, c, best, -1, 0);
}

void Band_PairDistV(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    PairDist(Band_Kernels(kind), O, S, c, best, 0, -1);
}

void Band_PairDistD(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    PairDist(Band_Kernels(kind), O, S, c, best, -1, -1);
}

void Band_PairDistA(const uint8_t *O, int32_t S, BandCandidates *c, BandBest *best, int32_t kind) {
    PairDist(Band_Kernels(kind), O, S, c, best, 1, -1);
}

void Band_CopyWindow(uint8_t *window, int32_t S, const uint8_t *area, int32_t srcPitch, int32_t kind, int32_t R) {
    if (kind != MRV_KIND_U8 && kind != MRV_KIND_S8) return;
    // The side margin is R rounded up to a multiple of 4: R = 3 gives a = 4 and 16-byte rows, R =
    // 5 gives 8 and 24. The source must be readable over that full width.
    const int32_t a = (R + 3) & ~3;
    const uint32_t rowBytes = (uint32_t)(8 + 2 * a);
    // Rows of 16 bytes (reach up to 4) as constant-size copies.
    if (rowBytes == 16) {
        for (int32_t y = -R; y < 8 + R; y++)
            memcpy(window + (ptrdiff_t)(y + R) * S, area + (ptrdiff_t)y * srcPitch - a, 16);
        return;
    }
    for (int32_t y = -R; y < 8 + R; y++)
        Mem_Copy(window + (ptrdiff_t)(y + R) * S, area + (ptrdiff_t)y * srcPitch - a, rowBytes);
}

void Band_SearchOffsets(const uint8_t *O, int32_t S, BandCandidates *c, int32_t radius, BandBest *best,
                        int32_t kind) {
    SearchOffsets(Band_Kernels(kind), O, S, c, radius, best);
}

void Band_DescentStep(const uint8_t *O, int32_t S, int32_t position[2], BandCandidates *c, int32_t kind) {
    DescentStep(Band_Kernels(kind), O, S, position, c);
}

// Turns the distances in c into weights, drops candidates without weight and returns the weight
// sum, which the blend uses as divisor.
int32_t Band_ComputeWeights(BandCandidates *c, int32_t h, const BandWeights *w) {
    int32_t kept = 0, sum = 0;
    // idx < 64 exactly when D <= limit; below it the product fits 32 bits.
    const int64_t limit = h > 0 ? ((64 << 14) - 8192 - 1) / h : INT32_MAX;
    for (int32_t i = 0; i < c->count; i++) {
        const int32_t d = c->values[i];
        // With h = 1000 the limit is 1040: that distance gives index 63, while 1041 would give 64,
        // past the range used. With h = 0 every non-negative distance passes and gets index 0.
        if (d < 0 || d > limit) continue;
        const int32_t idx = (int32_t)(((int64_t)d * h + 8192) >> 14);
        const int32_t weight = w->table[idx];
        if (weight == 0) continue;
        // Survivors move to the front in place. kept never exceeds i, so no unread entry is
        // overwritten, and list order is preserved.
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
    // A kind without kernels leaves dst unchanged.
    if (const BandKernels *k = Band_Kernels(kind)) WeightedBlend(*k, block, S, B, weightSum, strength, dst, dstPitch, acc, c);
}

void Band_MatchBlock(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t kind, int32_t B,
                     int32_t steps, int32_t radius, int32_t strength, int32_t m, int32_t threshold,
                     const BandWeights *weights, uint8_t *work, int32_t workBytes) {
    // Each descent step goes at most one sample further out, so no candidate lies beyond R on
    // either axis.
    const int32_t R = radius + steps;
    const int32_t S = Band_WindowPitch(R);
    const int32_t a = (R + 3) & ~3;
    // Distances compare 8 x 8 patches even for smaller blocks: for B = 4 the block sits 2 samples
    // inside its patch.
    const int32_t inset = (8 - B) / 2;
    // Layout: accumulator, distances/weights, offsets, window.
    uint8_t *acc = work;
    // The accumulator takes 256 bytes, enough for 64 entries of 32 bits.
    int32_t *values = reinterpret_cast<int32_t *>(work + 256);
    int32_t *offsets = values + S * S;
    uint8_t *window = reinterpret_cast<uint8_t *>(offsets + 2 * S * S);
    // If work is too small, the function returns before writing anything, and dst keeps its
    // content.
    if (window + (ptrdiff_t)(8 + 2 * R) * S > work + workBytes) return;
    const BandKernels *k = Band_Kernels(kind);
    if (k == nullptr) return;
    const uint8_t *area = src - inset * srcPitch - inset;
    Band_CopyWindow(window, S, area, srcPitch, kind, R);
    // Must use the same margin a as Band_CopyWindow, so that O is the window's copy of the sample
    // at area.
    const uint8_t *O = window + R * S + a;

    BandCandidates c{offsets, values, 0};
    // The centre is entered directly with distance 0, as the search skips it.
    Append(&c, 0, 0, 0);
    BandBest best{0, 0, 0x7FFFFFFF};
    SearchOffsets(k, O, S, &c, radius, steps > 0 ? &best : nullptr);
    int32_t pos[2] = {best.dx, best.dy};
    for (int32_t s = 0; s < steps; s++) {
        // Moves one sample outward on each non-zero axis: a best of (2, -1) continues at (3, -2).
        // With radius 0 the position stays at (0, 0), so each step appends the same three points
        // again.
        pos[0] += Sign(pos[0]);
        pos[1] += Sign(pos[1]);
        DescentStep(k, O, S, pos, &c);
    }
    // The kernels add to acc, so it has to start at zero. The loop variable hides the kernel
    // pointer k only inside this loop.
    for (int32_t k = 0; k < 256; k++) acc[k] = 0;
    // threshold * 256 / m, rounded: 10 and 3 give 2561 / 3 = 853. m must not be zero.
    const int32_t h = ((threshold << 8) + m / 2) / m;
    const int32_t weightSum = Band_ComputeWeights(&c, h, weights);
    // Has to follow Band_ComputeWeights, as c->values must hold weights by now. Patches are read
    // from the window, not from src.
    WeightedBlend(*k, O + inset * S + inset, S, B, weightSum, strength, dst, dstPitch, acc, &c);
}
