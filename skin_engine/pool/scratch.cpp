// The scratch block shared by skin softening and complexion: one allocation
// of four slices, each carrying a private memory pool for one worker's task.
#include "skin_engine/pool/pool.h"

int32_t MrvPool_ScratchEnsure(MemPool *mem, uint8_t ***slices, MemPool ***pools) {
    if (slices == nullptr || pools == nullptr) return LMV_ERR_INVALID_PARAM;
    const int32_t n = MrvPool_WorkerCount();
    if (*slices == nullptr) {
        uint8_t **array = Mem_AllocArray<uint8_t *>(mem, static_cast<uint64_t>(n));
        if (array == nullptr) return LMV_ERR_NO_MEMORY;
        Mem_Set(array, 0, static_cast<uint32_t>(sizeof(uint8_t *) * n));
        array[0] = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(n) * MRV_SCRATCH_SLICE_BYTES);
        if (array[0] == nullptr) {
            // No pools over null slices: the next call tries again.
            Mem_Free(mem, array);
            return LMV_ERR_NO_MEMORY;
        }
        for (int32_t i = 1; i < n; ++i) array[i] = array[0] + static_cast<ptrdiff_t>(i) * MRV_SCRATCH_SLICE_BYTES;
        *slices = array;
    }
    if (*pools == nullptr) {
        MemPool **array = Mem_AllocArray<MemPool *>(mem, static_cast<uint64_t>(n));
        if (array == nullptr) {
            MrvPool_ScratchFree(mem, slices, pools);
            return LMV_ERR_NO_MEMORY;
        }
        for (int32_t i = 0; i < n; ++i) array[i] = Mem_PoolCreate((*slices)[i], MRV_SCRATCH_SLICE_BYTES);
        *pools = array;
    }
    return 0;
}

void MrvPool_ScratchFree(MemPool *mem, uint8_t ***slices, MemPool ***pools) {
    const int32_t n = MrvPool_WorkerCount();
    if (pools != nullptr && *pools != nullptr) {
        for (int32_t i = 0; i < n; ++i) Mem_PoolDestroy((*pools)[i]);
        Mem_Free(mem, *pools);
        *pools = nullptr;
    }
    if (slices != nullptr && *slices != nullptr) {
        Mem_Free(mem, (*slices)[0]);
        Mem_Free(mem, *slices);
        *slices = nullptr;
    }
}
