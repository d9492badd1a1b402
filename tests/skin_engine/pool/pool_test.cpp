/*
 * Drives the worker pool through create, run and destroy, and the scratch memory that is cut into
 * four slices, each with its own memory pool. Jobs are plain functions that take one pointer from
 * an argument array and leave their traces in atomics, locked logs or plain fields. The caller
 * reads these after MrvPool_Run returns; the tests depend on Run blocking until its jobs are done,
 * since arguments and results live in the caller's locals. Failure paths make a chosen allocation
 * fail, then check the returned code, the pointers and the TestPool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "skin_engine/pool/pool.h"
#include "tests/support/failure_hook.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::TestPool;

namespace {

// The run counts are atomic, while the set of thread ids needs the mutex because several workers
// may insert at once.
struct Tally {
    std::atomic<int> runs[1000];
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

struct TallyJob {
    Tally *tally;
    int index;
};

void CountJob(void *arg) {
    TallyJob *job = static_cast<TallyJob *>(arg);
    job->tally->runs[job->index].fetch_add(1);
    std::lock_guard<std::mutex> hold(job->tally->mutex);
    job->tally->threads.insert(std::this_thread::get_id());
}

// Tests below write this 4 out as a number: the latch, the thread limits, the slot loop and the
// allocation count of Create all depend on it.
TEST(Pool, WorkerCountIsFour) { EXPECT_EQ(MrvPool_WorkerCount(), 4); }

TEST(Pool, ThousandJobsRunOnceEachOnWorkers) {
    TestPool mem(1 << 16);
    MrvPool *pool = nullptr;
    ASSERT_EQ(MrvPool_Create(mem.get(), &pool), 0);
    auto tally = std::make_unique<Tally>();
    for (auto &r : tally->runs) r = 0;
    // Sized up front, because args holds addresses into jobs and the vector must not move its
    // elements afterwards.
    std::vector<TallyJob> jobs(1000);
    std::vector<void *> args(1000);
    for (int i = 0; i < 1000; ++i) {
        jobs[i] = {tally.get(), i};
        args[i] = &jobs[i];
    }
    EXPECT_EQ(MrvPool_Run(pool, CountJob, args.data(), 1000), 0);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(tally->runs[i].load(), 1) << i;
    // At most four, not exactly four: a quick worker may take many jobs before another one wakes.
    // The caller's own id must be missing, as it posts and waits but runs no job.
    EXPECT_LE(tally->threads.size(), 4u);
    EXPECT_EQ(tally->threads.count(std::this_thread::get_id()), 0u);
    MrvPool_Destroy(pool);
    EXPECT_TRUE(mem.Whole());
}

struct Latch {
    std::atomic<int> arrived{0};
    std::atomic<bool> timedOut{false};
};

// Each job waits until four jobs run at once; with fewer workers it would
// wait forever, so a deadline stands in for the watchdog.
void LatchJob(void *arg) {
    Latch *latch = static_cast<Latch *>(arg);
    latch->arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (latch->arrived.load() < 4) {
        // A job that gives up records it and returns, so Run can still finish and the test fails
        // instead of hanging.
        if (std::chrono::steady_clock::now() > deadline) {
            latch->timedOut = true;
            return;
        }
        std::this_thread::yield();
    }
}

TEST(Pool, FourWorkersRunAtOnce) {
    MrvPool *pool = nullptr;
    ASSERT_EQ(MrvPool_Create(nullptr, &pool), 0);
    Latch latch;
    void *args[4] = {&latch, &latch, &latch, &latch};
    EXPECT_EQ(MrvPool_Run(pool, LatchJob, args, 4), 0);
    // The arrival count reaches 4 even if the jobs run one after another, so timedOut is the check
    // that shows four of them together.
    EXPECT_FALSE(latch.timedOut.load());
    EXPECT_EQ(latch.arrived.load(), 4);
    MrvPool_Destroy(pool);
}

void AddJob(void *arg) { static_cast<std::atomic<int> *>(arg)->fetch_add(1); }

TEST(Pool, ManyPostsOfVaryingSizeAndEmptyPosts) {
    MrvPool *pool = nullptr;
    ASSERT_EQ(MrvPool_Create(nullptr, &pool), 0);
    // A post of no jobs succeeds, and its argument array may be null.
    EXPECT_EQ(MrvPool_Run(pool, AddJob, nullptr, 0), 0);
    std::atomic<int> total{0};
    std::vector<void *> args(17, &total);
    int expected = 0;
    for (int post = 0; post < 1000; ++post) {
        // Sizes cycle from 1 to 17, below and well above the number of workers, so that
        // neighbouring posts wake different numbers of them.
        const int n = 1 + post % 17;
        ASSERT_EQ(MrvPool_Run(pool, AddJob, args.data(), n), 0);
        expected += n;
        // Compared after each post and not just at the end, so a job still running when Run
        // returns can be pinned to its post.
        ASSERT_EQ(total.load(), expected) << "post " << post;
    }
    MrvPool_Destroy(pool);
}

struct SlowJob {
    bool done = false;  // plain: the pool's hand-back must publish it
};

// The sleep keeps the job busy long after it was posted; a Run that returned early would find done
// still false.
void Sleep20(void *arg) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    static_cast<SlowJob *>(arg)->done = true;
}

TEST(Pool, ResultOfASlowJobIsSeenAfterRun) {
    MrvPool *pool = nullptr;
    ASSERT_EQ(MrvPool_Create(nullptr, &pool), 0);
    SlowJob job;
    void *args[1] = {&job};
    EXPECT_EQ(MrvPool_Run(pool, Sleep20, args, 1), 0);
    EXPECT_TRUE(job.done);
    MrvPool_Destroy(pool);
}

// Each thread creates, drives and destroys a pool of its own, so state shared between pools by
// mistake could show as lost jobs. 200 posts of 9 jobs make 1,800.
TEST(Pool, TwoPoolsOnTwoThreads) {
    auto drive = [](std::atomic<int> *total) {
        MrvPool *pool = nullptr;
        // A failed creation leaves the total at 0, which the comparison after the joins reports.
        if (MrvPool_Create(nullptr, &pool) != 0) return;
        std::vector<void *> args(9, total);
        for (int i = 0; i < 200; ++i) MrvPool_Run(pool, AddJob, args.data(), 9);
        MrvPool_Destroy(pool);
    };
    std::atomic<int> a{0}, b{0};
    std::thread ta(drive, &a), tb(drive, &b);
    ta.join();
    tb.join();
    EXPECT_EQ(a.load(), 1800);
    EXPECT_EQ(b.load(), 1800);
}

// The log's order is the order in which jobs took the mutex. The jobs read jobMicros without the
// lock, so it has to be set before the post and left alone until Run returns.
struct OrderLog {
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, int>> starts;
    int jobMicros = 0;
};

struct OrderJob {
    OrderLog *log;
    int index;
};

void LogJob(void *arg) {
    OrderJob *job = static_cast<OrderJob *>(arg);
    {
        std::lock_guard<std::mutex> hold(job->log->mutex);
        job->log->starts.emplace_back(std::this_thread::get_id(), job->index);
    }
    // Sleeps after the lock is released, so long jobs can overlap; under the lock they would run
    // one at a time.
    if (job->log->jobMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(job->log->jobMicros));
}

// Jobs are claimed in index order, so each worker runs rising indices, and
// every job runs once on one of four workers; with posts back to back and
// after idle gaps, with empty jobs and with jobs that outlast the hand-over.
TEST(Pool, ClaimsInIndexOrderWithAndWithoutGaps) {
    MrvPool *pool = nullptr;
    ASSERT_EQ(MrvPool_Create(nullptr, &pool), 0);
    const int gaps[] = {0, 2000};
    const int lengths[] = {0, 2000};
    for (int gap : gaps) {
        for (int length : lengths) {
            for (int post = 0; post < 6; ++post) {
                OrderLog log;
                log.jobMicros = length;
                // Three to eight jobs: from fewer than the workers to twice as many.
                const int n = 3 + post;
                std::vector<OrderJob> jobs(n);
                std::vector<void *> args(n);
                for (int i = 0; i < n; ++i) {
                    jobs[i] = {&log, i};
                    args[i] = &jobs[i];
                }
                if (gap > 0) std::this_thread::sleep_for(std::chrono::microseconds(gap));
                ASSERT_EQ(MrvPool_Run(pool, LogJob, args.data(), n), 0);
                ASSERT_EQ(log.starts.size(), static_cast<size_t>(n));
                std::set<int> indices;
                std::set<std::thread::id> workers;
                for (size_t k = 0; k < log.starts.size(); ++k) {
                    indices.insert(log.starts[k].second);
                    workers.insert(log.starts[k].first);
                    for (size_t j = 0; j < k; ++j) {
                        // Compares entries of the same worker only. One worker may claim index 2
                        // but log it after another has logged 3, so the log as a whole need not
                        // rise.
                        if (log.starts[j].first == log.starts[k].first) {
                            EXPECT_LT(log.starts[j].second, log.starts[k].second) << "gap " << gap << " length " << length;
                        }
                    }
                }
                EXPECT_EQ(indices.size(), static_cast<size_t>(n));
                EXPECT_LE(workers.size(), 4u);
                EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u);
            }
        }
    }
    MrvPool_Destroy(pool);
}

struct StressJob {
    int value = 0;  // plain: the hand-back of each post must publish it
};

// Each job has its own StressJob, so a plain increment does not race, and a job that ran twice
// would leave a 2.
void BumpJob(void *arg) { ++static_cast<StressJob *>(arg)->value; }

// Many posts back to back and after short sleeps (so the workers and the
// caller both block now and then), with the spin budget cut to nothing, to a
// few microseconds and at its default: a lost wake-up would hang the run, so
// a watchdog ends it with a message instead.
TEST(Pool, StressPostsWithEverySpinBudget) {
    // Holds a thread that waits up to 120 seconds for the finished flag. It stays armed from here
    // through the creation, the posts and the destruction of each pool, and is disarmed by its
    // destructor, also when an ASSERT leaves the test early.
    struct Watchdog {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
        std::thread thread;
        Watchdog() {
            thread = std::thread([this] {
                std::unique_lock<std::mutex> hold(mutex);
                // The predicate form returns false if the time is up and the flag is still unset.
                // Aborting ends the whole process, since the test thread would be stuck inside a
                // pool call and could not report anything.
                if (!cv.wait_for(hold, std::chrono::seconds(120), [this] { return finished; })) {
                    fprintf(stderr, "pool stress hung\n");
                    std::abort();
                }
            });
        }
        ~Watchdog() {
            {
                // The flag changes under the mutex, so it cannot slip in between the waiter's test
                // of the flag and its going to sleep, where the notification would be lost.
                std::lock_guard<std::mutex> hold(mutex);
                finished = true;
            }
            cv.notify_one();
            thread.join();
        }
    } watchdog;
    const int32_t defaultBudget = Os_SpinMicros();
    const int32_t budgets[] = {0, 1, 5, defaultBudget};
    TestPool mem(1 << 16);
    for (int32_t budget : budgets) {
        // Set before the pool is created, so its whole life runs under one budget.
        Os_SetSpinMicros(budget);
        MrvPool *pool = nullptr;
        ASSERT_EQ(MrvPool_Create(mem.get(), &pool), 0);
        StressJob jobs[6];
        void *args[6];
        for (int i = 0; i < 6; ++i) args[i] = &jobs[i];
        for (int post = 0; post < 3000; ++post) {
            const int n = post % 7;  // 0 to 6 jobs, fewer and more than the workers
            // Clearing all six, not just the first n, lets the check below catch a job that ran
            // twice, one left out and one run beyond the posted count.
            for (int i = 0; i < 6; ++i) jobs[i].value = 0;
            ASSERT_EQ(MrvPool_Run(pool, BumpJob, args, n), 0);
            for (int i = 0; i < 6; ++i) ASSERT_EQ(jobs[i].value, i < n ? 1 : 0) << "budget " << budget << " post " << post;
            // After every 500th post comes a pause of 300 microseconds, far longer than the
            // budgets 0, 1 and 5, which gives the workers time to stop spinning and block.
            if (post % 500 == 499) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // The last post, number 2,999, is also followed by that pause, so the workers have had
        // time to settle before their states are read.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pool->slots[i].state.load(), MRV_POOL_IDLE);
        MrvPool_Destroy(pool);
    }
    // The budget belongs to no single pool, so the default is put back for later tests.
    Os_SetSpinMicros(defaultBudget);
    EXPECT_TRUE(mem.Whole());
}

TEST(Pool, NullJobsAreSkippedAndTheRestStillRun) {
    MrvPool *pool = nullptr;
    ASSERT_EQ(MrvPool_Create(nullptr, &pool), 0);
    std::atomic<int> total{0};
    const MrvJobFn table[6] = {AddJob, nullptr, nullptr, AddJob, nullptr, AddJob};
    std::vector<void *> args(6, &total);
    // Six entries are posted and three of them have a function. The null ones must still count as
    // finished, or the call would wait for them for ever.
    EXPECT_EQ(MrvPool_PostJobs(pool, table, 1, args.data(), 6), 0);
    EXPECT_EQ(total.load(), 3);
    MrvPool_Destroy(pool);
}

// Run and Start refuse a null pool, while Destroy and Stop accept it. A zeroed record has no
// slots, the same state a partly failed Create leaves behind, so Run answers with
// LMV_ERR_NO_MEMORY and calls no job.
TEST(Pool, NullAndSlotlessPools) {
    std::atomic<int> total{0};
    void *args[1] = {&total};
    EXPECT_EQ(MrvPool_Run(nullptr, AddJob, args, 1), LMV_ERR_INVALID_PARAM);
    MrvPool_Destroy(nullptr);
    MrvPool_Stop(nullptr);
    EXPECT_EQ(MrvPool_Start(nullptr, nullptr), -1);
    MrvPool slotless{};
    EXPECT_EQ(MrvPool_Run(&slotless, AddJob, args, 1), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(total.load(), 0);
}

// The workers have to end without having been given a job, and twenty rounds must leave nothing
// behind in the pool.
TEST(Pool, CreateDestroyWithoutPosting) {
    TestPool mem(1 << 16);
    for (int i = 0; i < 20; ++i) {
        MrvPool *pool = nullptr;
        ASSERT_EQ(MrvPool_Create(mem.get(), &pool), 0);
        ASSERT_NE(pool->slots, nullptr);
        MrvPool_Destroy(pool);
    }
    EXPECT_TRUE(mem.Whole());
}

// Record, lock, done event, slots, then a wake event and a thread handle per
// worker.
TEST(Pool, EveryFailedAllocationOfCreateIsReportedAndUndone) {
    TestPool mem(1 << 16);
    int64_t allocations = 0;
    {
        // The argument 0 makes no allocation fail and just counts them; the count becomes the last
        // step of the sweep.
        ternavo_test::FailureScope count(0);
        MrvPool *pool = nullptr;
        ASSERT_EQ(MrvPool_Create(mem.get(), &pool), 0);
        allocations = ternavo_test::AllocationCount();
        MrvPool_Destroy(pool);
    }
    // One more or one fewer allocation in Create changes this number, and a new order changes the
    // values of k tested below.
    ASSERT_EQ(allocations, 4 + 2 * 4);
    MrvPool *pool = nullptr;
    // Makes allocation k fail, for k from 1 to 12. The setup gives pool a non-null dummy value
    // first, so a null found afterwards was written by Create.
    ternavo_test::SweepAllocationFailures(
        {.last = allocations, .pool = &mem, .setup = [&] { pool = reinterpret_cast<MrvPool *>(1); }},
        [&] { return MrvPool_Create(mem.get(), &pool); },
        [&](const ternavo_test::SweepRun &run) {
            if (run.k == 1) {
                EXPECT_EQ(run.result, LMV_ERR_NO_MEMORY);
                EXPECT_EQ(pool, nullptr);
            } else {
                // When the slots array fails, as when the record does, the result is
                // LMV_ERR_NO_MEMORY; the lock, the events and the thread handles give -1. In these
                // cases the caller holds a pool without slots, which can run no jobs but still has
                // to be destroyed.
                EXPECT_EQ(run.result, run.k == 4 ? LMV_ERR_NO_MEMORY : -1);
                ASSERT_NE(pool, nullptr);
                EXPECT_EQ(pool->slots, nullptr);
                std::atomic<int> total{0};
                void *args[1] = {&total};
                EXPECT_EQ(MrvPool_Run(pool, AddJob, args, 1), LMV_ERR_NO_MEMORY);
            }
            MrvPool_Destroy(pool);
        });
}

TEST(Scratch, SlicesPoolsAndReuse) {
    // Room for four slices, plus 4,096 bytes for the pointer arrays and the block overhead.
    TestPool mem(4 * MRV_SCRATCH_SLICE_BYTES + 4096);
    uint8_t **slices = nullptr;
    MemPool **pools = nullptr;
    ASSERT_EQ(MrvPool_ScratchEnsure(mem.get(), &slices, &pools), 0);
    ASSERT_NE(slices, nullptr);
    ASSERT_NE(pools, nullptr);
    for (int i = 0; i < 4; ++i) {
        // The slices lie back to back in one block, 12,582,912 bytes or 12 MiB apart. The pool
        // inside a slice offers 16 bytes less than that, 12,582,896.
        EXPECT_EQ(slices[i], slices[0] + static_cast<ptrdiff_t>(i) * 12582912);
        EXPECT_EQ(ternavo_test::InspectPool(pools[i], 12582896).valid, true) << i;
        void *p = Mem_Alloc(pools[i], 12582896);
        EXPECT_NE(p, nullptr) << i;  // the whole usable slice in one block
        Mem_Free(pools[i], p);
    }
    uint8_t **sameSlices = slices;
    MemPool **samePools = pools;
    {
        ternavo_test::FailureScope count(0);
        // With both arrays already set, Ensure allocates nothing and keeps the pointers, so it can
        // be called again before each use.
        ASSERT_EQ(MrvPool_ScratchEnsure(mem.get(), &slices, &pools), 0);
        EXPECT_EQ(ternavo_test::AllocationCount(), 0);
    }
    EXPECT_EQ(slices, sameSlices);
    EXPECT_EQ(pools, samePools);
    MrvPool_ScratchFree(mem.get(), &slices, &pools);
    EXPECT_EQ(slices, nullptr);
    EXPECT_EQ(pools, nullptr);
    EXPECT_TRUE(mem.Whole());
}

TEST(Scratch, FailuresLeaveNothingAndRetrySucceeds) {
    TestPool mem(4 * MRV_SCRATCH_SLICE_BYTES + 4096);
    uint8_t **slices = nullptr;
    MemPool **pools = nullptr;
    // Ensure makes three allocations, and each of them fails in turn. What was taken before the
    // failure must be given back and both pointers must be null, because a later Ensure judges by
    // them whether there is work to do.
    ternavo_test::SweepAllocationFailures(
        {.last = 3,
         .pool = &mem,
         .results = {LMV_ERR_NO_MEMORY},
         .setup =
             [&] {
                 slices = nullptr;
                 pools = nullptr;
             }},
        [&] { return MrvPool_ScratchEnsure(mem.get(), &slices, &pools); },
        [&](const ternavo_test::SweepRun &) {
            EXPECT_EQ(slices, nullptr);
            EXPECT_EQ(pools, nullptr);
            EXPECT_TRUE(mem.Whole());
            // A retry with the same variables has to succeed, up to the last of the four pools.
            ASSERT_EQ(MrvPool_ScratchEnsure(mem.get(), &slices, &pools), 0);
            EXPECT_NE(pools[3], nullptr);
            MrvPool_ScratchFree(mem.get(), &slices, &pools);
        });
    // A pool too small for the block fails the same way.
    TestPool small(1 << 20);
    // Here the shortage is real and not injected: 1 MiB cannot hold 48 MiB of slices.
    slices = nullptr;
    pools = nullptr;
    EXPECT_EQ(MrvPool_ScratchEnsure(small.get(), &slices, &pools), LMV_ERR_NO_MEMORY);
    EXPECT_EQ(slices, nullptr);
    EXPECT_TRUE(small.Whole());
}

}  // namespace
