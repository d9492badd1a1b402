// Four horizontal bands of the mask and the image, run at once on the worker
// pool. Bands own disjoint image rows and 4:2:0 chroma rows at every scale,
// so one run serves all of them.
#include <algorithm>

#include "core/common.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/complexion/complexion.h"

// Splits the mask into one band per worker, gives each band its own views, memory pool and task
// record, and runs the tasks together. Each task narrows its band to the box of nonzero mask
// samples, picks the kernel for the pixel format and lets it rewrite dst. The worker callback
// returns nothing, so a band leaves its code in its record, and the records are scanned after the
// run. They live in arrays freed here, so MrvPool_RunTasks must not return before every task has
// ended.
int32_t MrvSkin_ComplexionRunBands(MrvPool *pool, uint8_t ***scratchSlices, MemPool ***scratchPools, MemPool *mem,
                                   MrvImage *src, MrvImage *dst, MrvPlane *mask, int32_t s, int32_t brightWeight,
                                   int32_t foundationWeight, uint32_t colour) {
    if (src->width != dst->width || src->height != dst->height) return LMV_ERR_INVALID_PARAM;
    // Without workers nothing would run while the step reported success.
    if (pool == nullptr || pool->slots == nullptr || pool->count < 1) return LMV_ERR_NO_MEMORY;
    const int32_t n = MrvPool_WorkerCount();
    MrvPlane *masks = Mem_AllocArray<MrvPlane>(mem, (uint64_t)n);
    MrvImage *srcViews = Mem_AllocArray<MrvImage>(mem, (uint64_t)n);
    MrvImage *dstViews = Mem_AllocArray<MrvImage>(mem, (uint64_t)n);
    void **pointers = Mem_AllocArray<void *>(mem, (uint64_t)n);
    MrvComplexionTask *tasks = Mem_AllocArray<MrvComplexionTask>(mem, (uint64_t)n);
    int32_t r = 0;
    if (masks == nullptr || srcViews == nullptr || dstViews == nullptr || pointers == nullptr || tasks == nullptr)
        r = LMV_ERR_NO_MEMORY;
    // Each task takes its own pool from this set, because the kernels allocate while other bands
    // are running.
    if (r == 0) r = MrvPool_ScratchEnsure(mem, scratchSlices, scratchPools);
    if (r == 0) {
        Mem_Set(masks, 0, (uint32_t)(sizeof(MrvPlane) * (uint64_t)n));
        Mem_Set(srcViews, 0, (uint32_t)(sizeof(MrvImage) * (uint64_t)n));
        Mem_Set(dstViews, 0, (uint32_t)(sizeof(MrvImage) * (uint64_t)n));
        Mem_Set(pointers, 0, (uint32_t)(sizeof(void *) * (uint64_t)n));
        Mem_Set(tasks, 0, (uint32_t)(sizeof(MrvComplexionTask) * (uint64_t)n));
        const int32_t hb = mask->height / n;
        const int64_t height = dst->height;
        for (int32_t i = 0; i < n; i++) {
            // The last band takes the remainder: 90 mask rows over 4 workers give 22, 22, 22 and
            // 24. With fewer rows than workers hb is 0, so the earlier bands are empty and the
            // last one has the whole mask.
            const int32_t rows = i < n - 1 ? hb : mask->height - (n - 1) * hb;
            MrvPlane &m = masks[i];
            m = *mask;
            m.data = mask->data + (ptrdiff_t)i * hb * mask->pitch;
            m.height = rows;
            m.rect[3] = m.rect[1] + rows;
            // Views clipped to the evened image: with a host mask the rows of
            // the last band may reach past it.
            const int64_t first = (int64_t)i * hb * s;
            // With those 90 rows, s = 4 and 358 image rows, the last band starts at 264 and asks
            // for 96 rows but gets 94.
            const int64_t viewRows = first >= height ? 0 : std::min<int64_t>((int64_t)rows * s, height - first);
            srcViews[i] = *src;
            dstViews[i] = *dst;
            for (MrvImage *view : {&srcViews[i], &dstViews[i]}) {
                if (viewRows > 0) MrvImg_Offset(view, 0, (int32_t)first);
                view->height = (int32_t)viewRows;
            }
            MrvComplexionTask &t = tasks[i];
            t.mem = (*scratchPools)[i];
            t.src = &srcViews[i];
            t.dst = &dstViews[i];
            t.mask = &m;
            t.maskScale = s;
            t.brightWeight = brightWeight;
            t.foundationWeight = foundationWeight;
            t.colour = colour;
            t.result = 0;
            t.maskRow = i * hb;
            t.maskRows = mask->height;
            // Kernels count rows from the top of the view, but 4:2:0 chroma is written on odd
            // image rows. With hb = 5 and s = 3, band 1 starts at image row 15, so its row 0 is a
            // chroma row.
            t.rowParity = (int32_t)(first & 1);
            pointers[i] = &t;
        }
        r = MrvPool_RunTasks(pool, MrvSkin_ComplexionTask, pointers, n);
        if (r == 0) r = MrvSkin_ComplexionResult(tasks, n);
    }
    Mem_Free(mem, tasks);
    Mem_Free(mem, pointers);
    Mem_Free(mem, dstViews);
    Mem_Free(mem, srcViews);
    Mem_Free(mem, masks);
    return r;
}

void MrvSkin_ComplexionTask(void *arg) {
    MrvComplexionTask *t = static_cast<MrvComplexionTask *>(arg);
    t->result = MrvSkin_ComplexionBand(t);
}

// The lowest failing band decides the code, whatever order the workers finished in.
int32_t MrvSkin_ComplexionResult(const MrvComplexionTask *tasks, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (tasks[i].result != 0) return tasks[i].result;
    return 0;
}

int32_t MrvSkin_ComplexionBand(const MrvComplexionTask *t) {
    const MrvImage *src = t->src;
    MrvImage *dst = t->dst;
    if (src->width != dst->width || src->height != dst->height) return LMV_ERR_INVALID_PARAM;
    const MrvPlane *mask = t->mask;
    const int64_t s = t->maskScale;
    const int64_t width = dst->width, height = dst->height;
    if (mask->height < 1 || height < 1 || width < 1) return 0;
    int32_t box[4];
    MrvPlane_BoundNotValue(box, mask, 0);
    // Widened to multiples of 4, then cut back to whole mask columns below: box columns 2 to 9 at
    // s = 3 give 4 and 28, then l = 1 and r = 9, so 3 and 27, which a pair kernel gets as 2 and
    // 28.
    const int64_t x0 = (box[0] * s) & ~(int64_t)3;
    const int64_t x1 = std::min<int64_t>((box[2] * s + 3) & ~(int64_t)3, width);
    const int64_t y0 = box[1] * s;
    const int64_t y1 = std::min<int64_t>(box[3] * s, height);
    if (x1 <= x0 || y1 <= y0) return 0;
    const MrvComplexionKernel kernel = MrvSkin_ComplexionKernelFor(dst->format);
    if (kernel == nullptr) return LMV_ERR_UNSUPPORTED_FORMAT;
    // Back in mask samples; pair kernels start and end on even columns.
    const int64_t l = x0 / s, r = x1 / s;
    MrvComplexionKernelArgs a{};
    a.mem = t->mem;
    a.img = dst;
    a.mask = mask;
    // Limits of the whole mask counted from this band's first row, so a lookup may reach a
    // neighbouring band but not leave the mask: a band at row 22 of 90 gets -22 to 67.
    a.maskFirstRow = -t->maskRow;
    a.maskLastRow = t->maskRows - 1 - t->maskRow;
    a.maskTop = (int32_t)(y0 / s);
    a.x0 = (int32_t)(l * s);
    a.x1 = (int32_t)(r * s);
    if (kernel != MrvSkin_ComplexionAnyFormat) {
        a.x0 &= ~1;
        a.x1 = (int32_t)std::min<int64_t>((r * s + 1) & ~(int64_t)1, width);
    }
    a.y0 = (int32_t)y0;
    a.y1 = (int32_t)y1;
    a.scale = (int32_t)s;
    a.brightWeight = t->brightWeight;
    a.foundationWeight = t->foundationWeight;
    a.target = MrvSkin_ComplexionTarget(t->colour);
    a.rowParity = t->rowParity;
    // r rounds down, so a mask column cut short by the image edge can leave nothing: s = 8 and
    // width 6 give r = 0.
    if (a.x1 <= a.x0) return 0;
    return kernel(&a);
}
