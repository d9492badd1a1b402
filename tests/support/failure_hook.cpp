/*
 * Numbers the memory layer's allocation requests and answers 1 for the chosen one. The state is
 * global to the process and atomic, so requests from several threads share one count, and the same
 * entry point feeds the observer and the foreign-thread counter.
 */
#include "tests/support/failure_hook.h"

#include <atomic>
#include <thread>

#include "memory/mem_testing.h"

namespace {
std::atomic<int64_t> g_failAt{0};
std::atomic<int64_t> g_count{0};
std::atomic<const MemPool *> g_watched{nullptr};
std::atomic<int64_t> g_foreign{0};
std::thread::id g_owner;  // written before g_watched is released
std::atomic<void (*)(const MemPool *)> g_observer{nullptr};
}  // namespace

extern "C" int Mem_TestShouldFail(const MemPool *pool) {
    if (auto *observe = g_observer.load(std::memory_order_acquire)) observe(pool);
    if (pool != nullptr && pool == g_watched.load(std::memory_order_acquire) && std::this_thread::get_id() != g_owner)
        g_foreign.fetch_add(1, std::memory_order_acq_rel);
    // Numbers start at 1, so a target of 0 matches none and disarms the hook.
    const int64_t n = g_count.fetch_add(1, std::memory_order_acq_rel) + 1;
    return n == g_failAt.load(std::memory_order_acquire) ? 1 : 0;
}

namespace ternavo_test {

void FailAllocationAt(int64_t k) {
    g_count.store(0, std::memory_order_release);
    g_failAt.store(k, std::memory_order_release);
}

int64_t AllocationCount() { return g_count.load(std::memory_order_acquire); }

void WatchHostPool(const MemPool *pool) {
    // Watching stops while the plain owner field changes; the release store at the end publishes
    // it to threads that load the pool.
    g_watched.store(nullptr, std::memory_order_release);
    g_owner = std::this_thread::get_id();
    g_foreign.store(0, std::memory_order_release);
    g_watched.store(pool, std::memory_order_release);
}

void ObserveAllocations(void (*fn)(const MemPool *pool)) { g_observer.store(fn, std::memory_order_release); }

int64_t ForeignThreadAllocations() { return g_foreign.load(std::memory_order_acquire); }

}  // namespace ternavo_test
