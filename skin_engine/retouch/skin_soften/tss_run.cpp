// Running the tasks of one region on the worker pool, four at a time: every
// batch loads and processes first, then stores, so no task's load sees
// another task's store of the same batch.
#include "engine/lumivelle.h"
#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

void LoadJob(void *arg) {
    TssStripTask *t = static_cast<TssStripTask *>(arg);
    t->result = TSS_SoftenStripLoad(t->mem, t->src, &t->strip, t->maskScale, t->run, &t->pyramid);
}

void StoreJob(void *arg) {
    TssStripTask *t = static_cast<TssStripTask *>(arg);
    t->result = TSS_SoftenStripStore(t->mem, t->dst, &t->pyramid, t->result);
}

}  // namespace

void TSS_StripTask(void *arg) {
    TssStripTask *t = static_cast<TssStripTask *>(arg);
    t->result = TSS_SoftenStrip(t->mem, t->dst, t->src, &t->strip, t->maskScale, t->run);
}

int32_t TSS_FirstTaskError(const TssStripTask *first, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (first[i].result != 0) return first[i].result;
    return 0;
}

int32_t TSS_RunTiles(uint8_t ***scratchSlices, MemPool ***scratchPools, MemPool *mem, MrvImage *src,
                     MrvPlane *region, int32_t s, TssRunParams *run, MrvImage *dst) {
    // Without workers nothing would run while the step reported success.
    MrvPool *pool = run->pool;
    if (pool == nullptr || pool->slots == nullptr || pool->count < 1) return LMV_ERR_NO_MEMORY;
    const int32_t n = TSS_CutTasks(region, s, run, dst->format, nullptr, 0);
    if (n < 1) return 0;
    TssRect *rects = Mem_AllocArray<TssRect>(mem, (uint64_t)n);
    void **pointers = Mem_AllocArray<void *>(mem, (uint64_t)n);
    TssStripTask *tasks = Mem_AllocArray<TssStripTask>(mem, (uint64_t)n);
    int32_t r = 0;
    if (rects == nullptr || pointers == nullptr || tasks == nullptr) r = LMV_ERR_NO_MEMORY;
    if (r == 0) r = MrvPool_ScratchEnsure(mem, scratchSlices, scratchPools);
    if (r == 0) {
        TSS_CutTasks(region, s, run, dst->format, rects, n);
        Mem_SetBuffer(tasks, 0, (uint32_t)(sizeof(TssStripTask) * (uint64_t)n));
        const int32_t slices = MrvPool_WorkerCount();
        for (int32_t k = 0; k < n; k++) {
            TssStripTask &t = tasks[k];
            t.mem = (*scratchPools)[k % slices];
            t.src = src;
            t.dst = dst;
            t.strip = *region;
            t.strip.rect[0] = rects[k].left;
            t.strip.rect[1] = rects[k].top;
            t.strip.rect[2] = rects[k].right;
            t.strip.rect[3] = rects[k].bottom;
            t.maskScale = s;
            t.run = run;
            pointers[k] = &t;
        }
        for (int32_t i = 0; i < n && r == 0; i += slices) {
            const int32_t count = n - i < slices ? n - i : slices;
            r = MrvPool_RunTasks(pool, LoadJob, pointers + i, count);
            if (r != 0) break;  // nothing ran: no pyramid exists
            if (MrvPool_RunTasks(pool, StoreJob, pointers + i, count) != 0) {
                // The stores did not run: free the pyramids here, storing nothing.
                for (int32_t k = i; k < i + count; k++)
                    TSS_SoftenStripStore(tasks[k].mem, dst, &tasks[k].pyramid, LMV_ERR_NO_MEMORY);
                r = LMV_ERR_NO_MEMORY;
                break;
            }
            r = TSS_FirstTaskError(tasks + i, count);
        }
    }
    Mem_Free(mem, tasks);
    Mem_Free(mem, pointers);
    Mem_Free(mem, rects);
    return r;
}
