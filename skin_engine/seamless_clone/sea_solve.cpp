// The membrane solve: along every run of blended pixels the 1-D Poisson
// equation with the source's second differences as right-hand side and the
// pixels beside the run as end values, in fixed point with 11 fraction bits;
// the row and column solutions of a pixel are averaged. Mode 1 solves large
// regions on a coarse grid first and fills the full blocks from it.
#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea_internal.h"

namespace {

inline uint8_t *Px(const PyrPlane &p, int32_t x, int32_t y) {
    return p.data + static_cast<ptrdiff_t>(p.pitch) * y + x;
}

inline uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// b of one run whose cell k is at before[(k + 1) * stride]; the gradient
// between an end cell and its outside neighbour does not enter.
void RightHandSides(const uint8_t *before, ptrdiff_t stride, int32_t L, int16_t *b) {
    auto p = [&](int32_t k) -> int32_t { return before[(k + 1) * stride]; };
    if (L == 1) {
        b[0] = static_cast<int16_t>(p(-1) + p(1));
        return;
    }
    b[0] = static_cast<int16_t>(p(-1) + p(0) - p(1));
    for (int32_t k = 1; k < L - 1; ++k) b[k] = static_cast<int16_t>(2 * p(k) - p(k - 1) - p(k + 1));
    b[L - 1] = static_cast<int16_t>(p(L) + p(L - 1) - p(L - 2));
}

inline int32_t RunLength(const SeaRun &r) { return r.end - r.start; }

// Slices of one int16 buffer per direction, reached by offsets.
struct Sides {
    int16_t *b = nullptr;
    size_t *offset = nullptr;
};

int32_t AllocSides(MemPool *mem, const SeaRun *runs, int32_t count, Sides *s) {
    s->offset = Mem_AllocArray<size_t>(mem, static_cast<uint64_t>(count));
    if (s->offset == nullptr) return LMV_ERR_NO_MEMORY;
    size_t cells = 0;
    for (int32_t i = 0; i < count; ++i) {
        s->offset[i] = cells;
        cells += static_cast<size_t>(RunLength(runs[i]));
    }
    s->b = Mem_AllocArray<int16_t>(mem, cells);
    return s->b != nullptr ? 0 : LMV_ERR_NO_MEMORY;
}

void FreeSides(MemPool *mem, Sides *s) {
    Mem_Free(mem, s->b);
    Mem_Free(mem, s->offset);
}

inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace

void SEA_SolveRun(const int16_t *b, int32_t L, int64_t *sums, int32_t *x) {
    // Forward: A(k) = (k + 1) b(k) 2048 + A(k - 1); backward, in place:
    // D(L - 1) = A(L - 1) / (L + 1), D(k - 1) = (k D(k) + A(k - 1)) / (k + 1).
    // 64 bits: k D(k) passes 2^31 on runs of a few thousand cells.
    int64_t a = 0;
    for (int32_t k = 0; k < L; ++k) {
        a += static_cast<int64_t>(k + 1) * b[k] * 2048;
        sums[k] = a;
    }
    sums[L - 1] /= L + 1;
    for (int32_t k = L - 1; k >= 1; --k) sums[k - 1] = (k * sums[k] + sums[k - 1]) / (k + 1);
    // A ceiling in 11 fraction bits; far-off values saturate, and only their
    // clamped form is ever used.
    for (int32_t k = 0; k < L; ++k) {
        const int64_t v = (sums[k] + 2047) >> 11;
        x[k] = static_cast<int32_t>(v < -(int64_t{1} << 30) ? -(int64_t{1} << 30) : v > (int64_t{1} << 30) ? (int64_t{1} << 30) : v);
    }
}

int32_t SEA_SolveRegion(MemPool *mem, PyrPlane *plane, SeaRunSet *runs, int32_t level, PyrPlane *result) {
    if (level < 0 || runs->rowCount == 0 || runs->colCount == 0) return 0;
    const PyrPlane &p = *plane;
    Sides rows, cols;
    const int32_t longest = Max(p.width, p.height);
    MemGuard<int64_t> sums(mem, Mem_AllocArray<int64_t>(mem, static_cast<uint64_t>(longest)));
    MemGuard<int32_t> x(mem, Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(longest)));
    int32_t r = sums && x ? 0 : LMV_ERR_NO_MEMORY;
    if (r == 0) r = AllocSides(mem, runs->rowRuns, runs->rowCount, &rows);
    if (r == 0) r = AllocSides(mem, runs->colRuns, runs->colCount, &cols);
    if (r != 0) {
        FreeSides(mem, &rows);
        FreeSides(mem, &cols);
        return r;
    }
    // Run cell (i, j) is plane pixel (i + 1, j + 1); every side is taken
    // before anything is written.
    const ptrdiff_t pitch = p.pitch;
    for (int32_t i = 0; i < runs->rowCount; ++i) {
        const SeaRun &run = runs->rowRuns[i];
        RightHandSides(Px(p, run.start, runs->rowOf[i] + 1), 1, RunLength(run), rows.b + rows.offset[i]);
    }
    for (int32_t i = 0; i < runs->colCount; ++i) {
        const SeaRun &run = runs->colRuns[i];
        RightHandSides(Px(p, runs->colOf[i] + 1, run.start), pitch, RunLength(run), cols.b + cols.offset[i]);
    }
    const PyrPlane &out = *result;
    for (int32_t i = 0; i < runs->colCount; ++i) {
        const SeaRun &run = runs->colRuns[i];
        const int32_t L = RunLength(run);
        SEA_SolveRun(cols.b + cols.offset[i], L, sums.get(), x.get());
        uint8_t *cell = Px(out, runs->colOf[i] + 1, run.start + 1);
        for (int32_t k = 0; k < L; ++k) cell[k * static_cast<ptrdiff_t>(out.pitch)] = Clamp255(x.get()[k]);
    }
    for (int32_t i = 0; i < runs->rowCount; ++i) {
        const SeaRun &run = runs->rowRuns[i];
        const int32_t L = RunLength(run);
        SEA_SolveRun(rows.b + rows.offset[i], L, sums.get(), x.get());
        uint8_t *cell = Px(out, run.start + 1, runs->rowOf[i] + 1);
        for (int32_t k = 0; k < L; ++k) cell[k] = Clamp255((static_cast<int64_t>(x.get()[k]) + cell[k] + 1) >> 1);
    }
    FreeSides(mem, &rows);
    FreeSides(mem, &cols);
    return 0;
}

void SEA_InterpolateBlock(PyrPlane *inner, const PyrPlane *coarse, int32_t c, int32_t r, int32_t j, int32_t i,
                          int32_t bw, int32_t bh) {
    const PyrPlane &G = *inner;
    const PyrPlane &C = *coarse;
    const int64_t d00 = *Px(C, 1 + j, 1 + i) - *Px(G, c, r);
    const int64_t d10 = *Px(C, 2 + j, 1 + i) - *Px(G, c + bw, r);
    const int64_t d01 = *Px(C, 1 + j, 2 + i) - *Px(G, c, r + bh);
    const int64_t d11 = *Px(C, 2 + j, 2 + i) - *Px(G, c + bw, r + bh);
    const int64_t area = static_cast<int64_t>(bw) * bh;
    const int64_t R = (area / 2 + (int64_t{1} << 20)) / area;
    for (int32_t v = 0; v < bh; ++v) {
        int64_t acc = (d00 * (bh - v) + d01 * v) * bw * R;
        const int64_t step = ((d10 - d00) * (bh - v) + (d11 - d01) * v) * R;
        uint8_t *row = Px(G, c, r + v);
        for (int32_t u = 0; u < bw; ++u) {
            row[u] = Clamp255(row[u] + (acc >> 20));
            acc += step;
        }
    }
}

int32_t SEA_SolveChannel(MemPool *mem, PyrPlane *inner, SeaBlockPlan *plan, int32_t level) {
    if (plan->blockW < 2 && plan->blockH < 2) return SEA_SolveRegion(mem, inner, &plan->coarseRuns, level, inner);
    const PyrPlane &in = *inner;
    const int32_t W = in.width - 2, H = in.height - 2;
    const int32_t cw = plan->coarseMask.width, ch = plan->coarseMask.height;
    const int32_t bw = W / cw, bh = H / ch;

    PyrPlane coarse{};
    int32_t r = Pyr_PlaneAlloc(mem, &coarse, MRV_KIND_U8, cw + 2, ch + 2);
    if (r != 0) return r;
    // Point samples, the border from the inner view's border at the sampled
    // rows and columns, corner to corner.
    auto srcX = [&](int32_t gx) { return gx == 0 ? 0 : gx == cw + 1 ? W + 1 : 1 + (gx - 1) * bw; };
    auto srcY = [&](int32_t gy) { return gy == 0 ? 0 : gy == ch + 1 ? H + 1 : 1 + (gy - 1) * bh; };
    for (int32_t gy = 0; gy < ch + 2; ++gy) {
        const uint8_t *row = Px(in, 0, srcY(gy));
        uint8_t *out = Px(coarse, 0, gy);
        for (int32_t gx = 0; gx < cw + 2; ++gx) out[gx] = row[srcX(gx)];
    }
    r = SEA_SolveRegion(mem, &coarse, &plan->coarseRuns, level, &coarse);
    if (r == 0) {
        // Raster order: every corner a block reads still holds the pasted
        // source, since a block writes only its own top-left corner.
        const MrvPlane &flags = plan->blockFlags;
        const int32_t blockRows = (H - 1) / bh, blockCols = (W - 1) / bw;
        for (int32_t i = 0; i < blockRows; ++i) {
            const uint8_t *f = flags.data + static_cast<ptrdiff_t>(flags.pitch) * i;
            for (int32_t j = 0; j < blockCols; ++j) {
                if (SEA_IsBlended(f[j])) SEA_InterpolateBlock(inner, &coarse, 1 + j * bw, 1 + i * bh, j, i, bw, bh);
            }
        }
        r = SEA_SolveRegion(mem, inner, &plan->fineRuns, plan->blockW + plan->blockH, inner);
    }
    Pyr_PlaneFree(mem, &coarse);
    return r;
}
