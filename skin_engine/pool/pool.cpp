// Worker pool: four threads that claim jobs one at a time from a shared index.
//
// Hand-overs go through auto-reset events only (each worker's `wake`, the
// caller's `done`), and an event blocks on its own mutex and condition
// variable with the flag checked under that mutex, so no set is ever lost
// (platform/event.cpp). Each post sets every `wake` once and the last worker
// to finish sets `done` once, and the caller takes that `done` before it
// posts again: no event is ever set twice before it is taken. Spinning is
// only the events' fast path in front of the blocking wait: a worker that
// has just finished polls its `wake` briefly, as the caller polls `done`.
#include "skin_engine/pool/pool.h"

#include <atomic>
#include <new>

// Test builds may define this to run the jobs on the calling thread in index
// order (any non-zero answer); production builds have no definition. An
// answer of 2 also starts no worker: the pool keeps its four slots, which the
// steps size their work by, but no event or thread.
extern "C" int MrvPool_TestSerial(void) __attribute__((weak, visibility("hidden")));

namespace {

constexpr int32_t kWorkerCount = 4;
constexpr int kSerialWithoutWorkers = 2;

bool TestSerialWithoutWorkers() {
    return MrvPool_TestSerial != nullptr && MrvPool_TestSerial() == kSerialWithoutWorkers;
}

int32_t AllocSlots(MrvPool *pool, MemPool *mem, int32_t n) {
    pool->count = n;
    pool->slots = Mem_AllocArray<MrvPoolSlot>(mem, static_cast<uint64_t>(n));
    if (pool->slots == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(pool->slots, 0, static_cast<uint32_t>(sizeof(MrvPoolSlot) * n));
    for (int32_t i = 0; i < n; ++i) new (&pool->slots[i]) MrvPoolSlot{};
    return 0;
}

void WaitForBit(const MrvPoolSlot &slot, uint32_t bit) {
    while ((slot.state.load(std::memory_order_acquire) & bit) == 0) MrvOs_Sleep(0);
}

// Ends the workers that were started and releases every handle and the slots.
void TearDown(MrvPool *pool, bool workersIdle) {
    MemPool *mem = pool->mem;
    for (int32_t i = 0; i < pool->count; ++i) {
        MrvPoolSlot &slot = pool->slots[i];
        if (slot.thread == nullptr) continue;
        // A QUIT written before the worker reports STARTED would be overwritten.
        WaitForBit(slot, workersIdle ? MRV_POOL_IDLE : MRV_POOL_STARTED);
        slot.state.store(MRV_POOL_QUIT, std::memory_order_release);
        MrvOs_SetEvent(slot.wake);
    }
    for (int32_t i = 0; i < pool->count; ++i) {
        MrvPoolSlot &slot = pool->slots[i];
        if (slot.thread != nullptr) {
            WaitForBit(slot, MRV_POOL_EXITED);
            MrvOs_WaitThread(slot.thread);
            MrvOs_CloseThread(mem, slot.thread);
            slot.thread = nullptr;
        }
        if (slot.wake != nullptr) MrvOs_CloseHandle(mem, slot.wake);
        slot.wake = nullptr;
        slot.~MrvPoolSlot();
    }
    Mem_Free(mem, pool->slots);
    pool->slots = nullptr;
}

}  // namespace

int32_t MrvPool_WorkerCount(void) { return kWorkerCount; }

int32_t MrvPool_Create(MemPool *mem, MrvPool **out) {
    if (out == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvPool *pool = Mem_AllocArray<MrvPool>(mem, 1);
    if (pool == nullptr) {
        *out = nullptr;
        return LMV_ERR_NO_MEMORY;
    }
    Mem_Set(pool, 0, sizeof(MrvPool));
    const int32_t result = MrvPool_Start(pool, mem);
    *out = pool;
    return result;
}

void MrvPool_Destroy(MrvPool *pool) {
    if (pool == nullptr) return;
    MrvPool_Stop(pool);
    Mem_Free(pool->mem, pool);
}

int32_t MrvPool_Start(MrvPool *pool, MemPool *mem) {
    const int32_t n = MrvPool_WorkerCount();
    if (pool == nullptr) return -1;
    pool->mem = mem;
    if (TestSerialWithoutWorkers()) return AllocSlots(pool, mem, n);
    pool->lock = MrvOs_CreateEvent(mem, 0);
    if (pool->lock == nullptr) return -1;
    MrvOs_SetEvent(pool->lock);  // the lock starts free
    pool->done = MrvOs_CreateEvent(mem, 0);
    if (pool->done == nullptr) {
        MrvOs_CloseHandle(mem, pool->lock);
        pool->lock = nullptr;
        return -1;
    }
    const int32_t slots = AllocSlots(pool, mem, n);
    if (slots != 0) return slots;

    bool failed = false;
    for (int32_t i = 0; i < n && !failed; ++i) {
        MrvPoolSlot &slot = pool->slots[i];
        slot.wake = MrvOs_CreateEvent(mem, 0);
        if (slot.wake == nullptr) {
            failed = true;
            break;
        }
        slot.state.store(MRV_POOL_QUIT, std::memory_order_release);
        slot.nextJob = &pool->nextJob;
        slot.lock = pool->lock;
        slot.pool = pool;
        slot.thread = MrvOs_CreateThread(mem, MrvPool_WorkerMain, &slot);
        failed = slot.thread == nullptr;
    }
    if (failed) {
        TearDown(pool, false);
        MrvOs_CloseHandle(mem, pool->lock);
        MrvOs_CloseHandle(mem, pool->done);
        pool->lock = nullptr;
        pool->done = nullptr;
        return -1;
    }
    for (int32_t i = 0; i < n; ++i) {
        WaitForBit(pool->slots[i], MRV_POOL_STARTED);
        pool->slots[i].state.store(MRV_POOL_IDLE, std::memory_order_release);
    }
    return 0;
}

void MrvPool_Stop(MrvPool *pool) {
    if (pool == nullptr) return;
    if (pool->slots != nullptr) TearDown(pool, true);
    if (pool->lock != nullptr) MrvOs_CloseHandle(pool->mem, pool->lock);
    if (pool->done != nullptr) MrvOs_CloseHandle(pool->mem, pool->done);
    pool->lock = nullptr;
    pool->done = nullptr;
}

int32_t MrvPool_PostJobs(MrvPool *pool, const MrvJobFn *table, int32_t stride, void **args, int32_t count) {
    if (pool == nullptr) return LMV_ERR_INVALID_PARAM;
    if (pool->slots == nullptr) return LMV_ERR_NO_MEMORY;
    // Every worker is idle, so nobody holds the lock or reads the index now.
    pool->nextJob = 0;
    std::atomic_ref<int32_t>(pool->busy).store(pool->count, std::memory_order_relaxed);  // published by the sets
    for (int32_t i = 0; i < pool->count; ++i) {
        MrvPoolSlot &slot = pool->slots[i];
        slot.table = table;
        slot.args = args;
        slot.stride = stride;
        slot.jobCount = count;
        slot.nextJob = &pool->nextJob;
        slot.state.store(MRV_POOL_POSTED, std::memory_order_release);
        MrvOs_SetEvent(slot.wake);
    }
    // Set once, by the last worker to go idle: every slot is IDLE after this.
    MrvOs_WaitEvent(pool->done, OS_WAIT_FOREVER);
    return 0;
}

int32_t MrvPool_Run(MrvPool *pool, MrvJobFn job, void **args, int32_t count) {
    const MrvJobFn table[1] = {job};
    return MrvPool_PostJobs(pool, table, 0, args, count);
}

int32_t MrvPool_RunTasks(MrvPool *pool, MrvJobFn job, void **args, int32_t count) {
    if (MrvPool_TestSerial != nullptr && MrvPool_TestSerial() != 0) {
        for (int32_t i = 0; i < count; i++) job(args[i]);
        return 0;
    }
    return MrvPool_Run(pool, job, args, count);
}

// Takes the next job of the post under the pool's lock: false when none is left.
static bool ClaimJob(MrvPoolSlot *slot, MrvJobFn *job, void **jobArg) {
    bool claimed = false;
    MrvOs_WaitEvent(slot->lock, OS_WAIT_FOREVER);
    const int32_t i = *slot->nextJob;
    if (i < slot->jobCount) {
        *job = slot->table[static_cast<ptrdiff_t>(slot->stride) * i];
        *jobArg = slot->args != nullptr ? slot->args[i] : nullptr;
        *slot->nextJob = i + 1;
        claimed = true;
    }
    MrvOs_SetEvent(slot->lock);
    return claimed;
}

void MrvPool_WorkerMain(void *arg) {
    MrvPoolSlot *slot = static_cast<MrvPoolSlot *>(arg);
    slot->state.store(MRV_POOL_STARTED, std::memory_order_release);
    for (;;) {
        MrvOs_WaitEvent(slot->wake, OS_WAIT_FOREVER);
        if (slot->state.load(std::memory_order_acquire) == MRV_POOL_QUIT) {
            slot->state.store(MRV_POOL_EXITED, std::memory_order_release);
            return;
        }
        // Claims until the post is exhausted; a null job is skipped.
        MrvJobFn job = nullptr;
        void *jobArg = nullptr;
        while (ClaimJob(slot, &job, &jobArg)) {
            if (job != nullptr) job(jobArg);
        }
        slot->state.store(MRV_POOL_IDLE, std::memory_order_release);
        // After the decrement the caller may post again, but it first waits
        // for `done`, which only the last worker sets: nothing of the slot
        // is read here any more.
        MrvPool *pool = slot->pool;
        if (std::atomic_ref<int32_t>(pool->busy).fetch_sub(1, std::memory_order_acq_rel) == 1) {
            MrvOs_SetEvent(pool->done);
        }
    }
}
