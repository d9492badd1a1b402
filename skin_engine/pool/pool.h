// The skin engine's pool of four worker threads. The caller posts one job
// function over N arguments and waits until every worker is idle again; it
// never runs a job itself.
#ifndef TERNAVO_SKIN_ENGINE_POOL_POOL_H
#define TERNAVO_SKIN_ENGINE_POOL_POOL_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "engine/lumivelle.h"
#include "memory/mem.h"
#include "skin_engine/pool/os.h"

enum MrvPoolState : uint32_t {
    MRV_POOL_STARTED = 1,
    MRV_POOL_IDLE = 2,
    MRV_POOL_POSTED = 4,
    MRV_POOL_QUIT = 8,
    MRV_POOL_EXITED = 16
};

typedef void (*MrvJobFn)(void *arg);

struct MrvPool;

/* One per worker. `state` is shared with the controlling thread: release
 * stores and acquire loads publish the job fields and the jobs' results. */
struct MrvPoolSlot {
    std::atomic<uint32_t> state;
    OsEvent *wake;
    const MrvJobFn *table; /* job i runs table[stride * i] */
    int32_t stride;        /* 0: one function for every job */
    void **args;
    int32_t jobCount;
    int32_t *nextJob; /* the pool's, guarded by `lock` */
    OsEvent *lock;
    OsThread *thread;
    MrvPool *pool; /* the owner, for its `busy` count and `done` event */
};

struct MrvPool {
    MrvPoolSlot *slots;
    int32_t count;
    int32_t nextJob;
    MemPool *mem;
    OsEvent *lock; /* auto-reset, signalled while free */
    /* The caller's wait for a post: `busy` counts the workers not yet idle
     * again (atomic, through std::atomic_ref); the one that brings it to 0
     * sets `done` (auto-reset), which the caller takes once per post. */
    int32_t busy;
    OsEvent *done;
};

static_assert(offsetof(MrvPool, slots) == 0 && offsetof(MrvPool, count) == 8 &&
                  offsetof(MrvPool, nextJob) == 12 && offsetof(MrvPool, mem) == 16 &&
                  offsetof(MrvPool, lock) == 24 && offsetof(MrvPool, busy) == 32 &&
                  offsetof(MrvPool, done) == 40 && sizeof(MrvPool) == 48,
              "MrvPool layout");
static_assert(offsetof(MrvPoolSlot, wake) == 8 && offsetof(MrvPoolSlot, thread) == 64 &&
                  offsetof(MrvPoolSlot, pool) == 72,
              "MrvPoolSlot layout");

/* 4 on every machine: results never depend on the number of cores. */
int32_t MrvPool_WorkerCount(void);
/* 0; -201 with *out null when the record cannot be allocated; otherwise the
 * result of MrvPool_Start with the record handed out. */
int32_t MrvPool_Create(MemPool *mem, MrvPool **out);
/* Stops the workers and frees the record; null is ignored. */
void MrvPool_Destroy(MrvPool *pool);
/* 0; -1 for a null pool or when an event or thread cannot be made (what was
 * started is ended again); -201 when the slots cannot be allocated. */
int32_t MrvPool_Start(MrvPool *pool, MemPool *mem);
void MrvPool_Stop(MrvPool *pool);
/* Runs table[stride*i](args[i]) for i < count on the workers and returns once
 * every job has run: 0; -2 null pool; -201 a pool without workers. The
 * caller waits on the pool's `done` event (spinning briefly first, see
 * Os_SpinMicros), not by polling. */
int32_t MrvPool_PostJobs(MrvPool *pool, const MrvJobFn *table, int32_t stride, void **args, int32_t count);
/* MrvPool_PostJobs with one function for every job. */
int32_t MrvPool_Run(MrvPool *pool, MrvJobFn job, void **args, int32_t count);
/* MrvPool_Run, or the jobs in index order on the calling thread when a test
 * build defines MrvPool_TestSerial and it answers non-zero: the retouching
 * steps run their tasks through this. (An answer of 2 also makes
 * MrvPool_Start start no worker.) */
int32_t MrvPool_RunTasks(MrvPool *pool, MrvJobFn job, void **args, int32_t count);
void MrvPool_WorkerMain(void *slot);

/* The shared scratch of skin softening and complexion: one block of
 * MrvPool_WorkerCount() slices with a memory pool laid over each. */
#define MRV_SCRATCH_SLICE_BYTES 0xC00000u /* 12,582,912 */

/* Makes the block and pools when missing: 0, or -201 with both arrays left
 * null so that the next call tries again. */
int32_t MrvPool_ScratchEnsure(MemPool *mem, uint8_t ***slices, MemPool ***pools);
/* Frees the block, the slice array, the pools and their array; clears both. */
void MrvPool_ScratchFree(MemPool *mem, uint8_t ***slices, MemPool ***pools);

#endif
