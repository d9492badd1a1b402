// Region plans: the block size per mode, the runs of blended pixels, and in
// mode 1 the coarse grid with the blocks that lie wholly inside the region.
#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea_internal.h"

namespace {

// Walks the maximal runs of blended pixels inside the rect: along rows
// (row by row) or along columns (column by column), calling f(line, start,
// end) with plane coordinates.
template <bool Rows, typename F>
void ForEachRun(const MrvPlane &m, F &&f) {
    const int32_t l = m.rect[0], t = m.rect[1], r = m.rect[2], b = m.rect[3];
    const int32_t lineFirst = Rows ? t : l, lineEnd = Rows ? b : r;
    const int32_t cellFirst = Rows ? l : t, cellEnd = Rows ? r : b;
    for (int32_t line = lineFirst; line < lineEnd; ++line) {
        // A start of -1 means no run is open, which no cell can be confused with as coordinates
        // begin at 0. Along cells 10, 100, 200, 70 the runs are [1, 2) and [3, 4): 200 is pasted
        // but too high to be blended, so it splits them.
        int32_t start = -1;
        for (int32_t k = cellFirst; k < cellEnd; ++k) {
            const bool blended = SEA_IsBlended(Rows ? *MrvPlane_At(m, k, line) : *MrvPlane_At(m, line, k));
            if (blended && start < 0) start = k;
            if (!blended && start >= 0) {
                f(line, start, k);
                start = -1;
            }
        }
        // A run that reaches the rect's edge meets no unblended cell to close it, so it is closed
        // here.
        if (start >= 0) f(line, start, cellEnd);
    }
}

template <bool Rows>
int32_t CountRuns(const MrvPlane &m) {
    int32_t n = 0;
    ForEachRun<Rows>(m, [&](int32_t, int32_t, int32_t) { ++n; });
    return n;
}

// Uses the same walk as CountRuns, so the arrays must be sized by that count over an unchanged
// mask. The narrowing to int16_t holds because SEA_Process refuses masks with a side above 32767.
template <bool Rows>
void FillRuns(const MrvPlane &m, SeaRun *runs, int16_t *lineOf) {
    int32_t n = 0;
    ForEachRun<Rows>(m, [&](int32_t line, int32_t start, int32_t end) {
        runs[n] = {static_cast<int16_t>(start), static_cast<int16_t>(end)};
        lineOf[n++] = static_cast<int16_t>(line);
    });
}

inline bool HasBlocks(int32_t blockW, int32_t blockH) { return blockW >= 2 || blockH >= 2; }

}  // namespace

// Mode 1 takes the smallest block that leaves at most 50 per side: W = 120 gives 120, 60, then 40
// blocks, so blockW is 3. Each side is sized on its own, so blocks need not be square. The -1
// sizes of other modes count as no blocks in HasBlocks, so runs are still built while the negative
// level skips the membrane.
void SEA_PlanBlocks(int32_t W, int32_t H, int32_t mode, int32_t *blockW, int32_t *blockH, int32_t *level) {
    if (mode == 0) {
        *blockW = *blockH = 1;
        *level = W + H;
    } else if (mode == 1) {
        int32_t bw = 1, bh = 1;
        while (W / bw > 50) ++bw;
        while (H / bh > 50) ++bh;
        *blockW = bw;
        *blockH = bh;
        *level = (H / bh + W / bw) / 2;
    } else {
        *blockW = *blockH = *level = -1;
    }
}

int32_t SEA_BuildRuns(MemPool *mem, SeaRunSet *runs, MrvPlane *mask) {
    *runs = SeaRunSet{};
    runs->maskPlane = mask;
    const int32_t rowCount = CountRuns<true>(*mask);
    const int32_t colCount = CountRuns<false>(*mask);
    // Returns before anything is allocated. A region whose pixels are all above SEA_BLEND_MAX ends
    // here too.
    if (rowCount == 0 || colCount == 0) return SEA_ERR_EMPTYREGION;
    runs->rowRuns = Mem_AllocArray<SeaRun>(mem, rowCount);
    runs->rowOf = Mem_AllocArray<int16_t>(mem, rowCount);
    runs->colRuns = Mem_AllocArray<SeaRun>(mem, colCount);
    runs->colOf = Mem_AllocArray<int16_t>(mem, colCount);
    if (runs->rowRuns == nullptr || runs->rowOf == nullptr || runs->colRuns == nullptr || runs->colOf == nullptr) {
        SEA_FreeRuns(mem, runs);
        return LMV_ERR_NO_MEMORY;
    }
    // Counts are set only once all four arrays exist, so a failed build leaves them at 0.
    runs->rowCount = rowCount;
    runs->colCount = colCount;
    FillRuns<true>(*mask, runs->rowRuns, runs->rowOf);
    FillRuns<false>(*mask, runs->colRuns, runs->colOf);
    return 0;
}

void SEA_FreeRuns(MemPool *mem, SeaRunSet *runs) {
    Mem_Free(mem, runs->rowRuns);
    Mem_Free(mem, runs->rowOf);
    Mem_Free(mem, runs->colRuns);
    Mem_Free(mem, runs->colOf);
    MrvPlane *mask = runs->maskPlane;
    *runs = SeaRunSet{};
    runs->maskPlane = mask;
}

// The plan is overwritten without being freed, so an earlier one must have gone through
// SEA_FreePlan. After a failure the caller still has to call SEA_FreePlan, as PasteRegion does,
// because planes created before the failing step stay in the plan.
int32_t SEA_BuildPlan(MemPool *mem, SeaBlockPlan *plan, MrvPlane *view, int32_t blockW, int32_t blockH) {
    *plan = SeaBlockPlan{};
    plan->view = view;
    plan->blockW = blockW;
    plan->blockH = blockH;
    if (!HasBlocks(blockW, blockH)) {
        // This copies the record only: the pixels still belong to the view, hence to the engine's
        // regionMask.
        plan->coarseMask = *view;
        return SEA_BuildRuns(mem, &plan->coarseRuns, &plan->coarseMask);
    }
    const int32_t W = view->width, H = view->height;
    const int32_t cw = W / blockW, ch = H / blockH;
    // The step is derived again from the cell count and can exceed blockW: W = 5000 with blockW 99
    // gives cw = 50 and bw = 100. The last sample, (cw - 1) * bw, stays inside the view.
    const int32_t bw = W / cw, bh = H / ch;

    int32_t r = MrvPlane_Create(mem, &plan->coarseMask, cw, ch);
    if (r == 0) r = MrvPlane_Create(mem, &plan->fineMask, W, H);
    if (r == 0) r = MrvPlane_Create(mem, &plan->blockFlags, cw, ch);
    if (r != 0) return r;

    MrvPlane &coarse = plan->coarseMask;
    for (int32_t i = 0; i < ch; ++i) {
        for (int32_t j = 0; j < cw; ++j) *MrvPlane_At(coarse, j, i) = *MrvPlane_At(*view, j * bw, i * bh);
    }
    // Runs are searched only inside the rect, so it has to span the whole grid.
    coarse.rect[2] = cw;
    coarse.rect[3] = ch;

    MrvPlane_Copy(view, &plan->fineMask);
    MrvPlane &flags = plan->blockFlags;
    MrvPlane_Fill(&flags, 0);
    flags.rect[2] = cw;
    flags.rect[3] = ch;

    // A block is full when its far corner row and column are blended too:
    // the fill interpolates between all four corners.
    for (int32_t top = 0; top < H - bh; top += bh) {
        // The strict bound keeps the far column left + bw inside the view: with W = 120 and bw = 3
        // the last block tested starts at 114 and reads up to column 117.
        for (int32_t left = 0; left < W - bw; left += bw) {
            bool full = true;
            for (int32_t y = top; y <= top + bh && full; ++y) {
                const uint8_t *row = MrvPlane_At(*view, 0, y);
                for (int32_t x = left; x <= left + bw; ++x) {
                    if (!SEA_IsBlended(row[x])) {
                        full = false;
                        break;
                    }
                }
            }
            if (!full) continue;
            *MrvPlane_At(flags, left / bw, top / bh) = 128;
            // Only the block's own bw x bh pixels leave the fine mask; the far row and column
            // belong to the neighbouring blocks.
            for (int32_t y = top; y < top + bh; ++y)
                Mem_Set(MrvPlane_At(plan->fineMask, left, y), 0, static_cast<uint32_t>(bw));
        }
    }
    r = SEA_BuildRuns(mem, &plan->fineRuns, &plan->fineMask);
    if (r == 0) r = SEA_BuildRuns(mem, &plan->coarseRuns, &plan->coarseMask);
    return r;
}

void SEA_FreePlan(MemPool *mem, SeaBlockPlan *plan) {
    SEA_FreeRuns(mem, &plan->coarseRuns);
    SEA_FreeRuns(mem, &plan->fineRuns);
    // Without blocks coarseMask shares the view's pixels, so freeing it here would release memory
    // the plan does not own.
    if (HasBlocks(plan->blockW, plan->blockH)) {
        MrvPlane_Free(mem, &plan->coarseMask);
        MrvPlane_Free(mem, &plan->fineMask);
        MrvPlane_Free(mem, &plan->blockFlags);
    }
    // The block sizes outlive the reset, so a second call, such as the one in SEA_Release, takes
    // the same branch with zeroed plane records.
    const int32_t blockW = plan->blockW, blockH = plan->blockH;
    *plan = SeaBlockPlan{};
    plan->blockW = blockW;
    plan->blockH = blockH;
}
