// The skin engine's worker pool: one post of four empty jobs and its wait,
// beside starting and joining four plain threads for the same empty work, and
// the time from a post to the first job starting on a worker.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/thread.h"
#include "skin_engine/pool/pool.h"

namespace {

constexpr int kJobs = 4;

void EmptyJob(void *arg) { benchmark::DoNotOptimize(arg); }

// A started pool, or null with the benchmark skipped.
MrvPool *StartPool(benchmark::State &state) {
    MrvPool *pool = nullptr;
    if (MrvPool_Create(nullptr, &pool) == 0) return pool;
    state.SkipWithError("MrvPool_Create");
    MrvPool_Destroy(pool);
    return nullptr;
}

void BM_PoolPostFour(benchmark::State &state) {
    MrvPool *pool = StartPool(state);
    if (pool == nullptr) return;
    int cells[kJobs] = {};
    void *args[kJobs] = {&cells[0], &cells[1], &cells[2], &cells[3]};
    for (auto _ : state) MrvPool_Run(pool, EmptyJob, args, kJobs);
    MrvPool_Destroy(pool);
}
BENCHMARK(BM_PoolPostFour)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThreadSpawnJoinFour(benchmark::State &state) {
    int cells[kJobs] = {};
    for (auto _ : state) {
        std::thread threads[kJobs];
        for (int i = 0; i < kJobs; ++i) threads[i] = std::thread(EmptyJob, &cells[i]);
        for (std::thread &t : threads) t.join();
    }
}
BENCHMARK(BM_ThreadSpawnJoinFour)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Post to first job start, the workers having just finished the previous
// post (as between the load and store runs of one batch); the gap between
// posts is range(0) microseconds of the caller's own work.
struct FirstStart {
    std::atomic<int64_t> ns{0};
};

void StampJob(void *arg) {
    FirstStart *first = static_cast<FirstStart *>(arg);
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    int64_t seen = 0;
    first->ns.compare_exchange_strong(seen, now, std::memory_order_relaxed);
}

void BM_PoolWakeToFirstJob(benchmark::State &state) {
    MrvPool *pool = StartPool(state);
    if (pool == nullptr) return;
    const auto gap = std::chrono::microseconds(state.range(0));
    FirstStart first;
    void *args[kJobs] = {&first, &first, &first, &first};
    for (auto _ : state) {
        const auto busyUntil = std::chrono::steady_clock::now() + gap;
        while (std::chrono::steady_clock::now() < busyUntil) {
        }
        first.ns.store(0, std::memory_order_relaxed);
        const int64_t posted = std::chrono::steady_clock::now().time_since_epoch().count();
        MrvPool_Run(pool, StampJob, args, kJobs);
        state.SetIterationTime(static_cast<double>(first.ns.load(std::memory_order_relaxed) - posted) * 1e-9);
    }
    MrvPool_Destroy(pool);
}
// Fixed counts: the manual time is only the latency, so an automatic count
// would run the gaps for minutes.
BENCHMARK(BM_PoolWakeToFirstJob)->Arg(0)->Arg(200)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_PoolWakeToFirstJob)->Arg(5000)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

// POOL_BENCH_SPIN_US sets the spin budget of the waits (microseconds), to
// compare budgets with one binary.
int main(int argc, char **argv) {
    if (const char *spin = std::getenv("POOL_BENCH_SPIN_US")) Os_SetSpinMicros(std::atoi(spin));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
