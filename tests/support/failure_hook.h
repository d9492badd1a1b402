// Makes the k-th allocation of the memory layer fail, for failure sweeps.
#pragma once

#include <cstdint>

#include "memory/mem.h"

namespace ternavo_test {

// k >= 1: the k-th Mem_Alloc from now fails; 0 disarms. Resets the count.
void FailAllocationAt(int64_t k);
// Mem_Alloc calls since the last FailAllocationAt.
int64_t AllocationCount();

// Allocations from `pool` asked by any thread but the calling one count as
// foreign from now on (null stops watching): a host pool belongs to the
// thread that calls the engine.
void WatchHostPool(const MemPool *pool);
int64_t ForeignThreadAllocations();

// Calls `fn` with the pool asked before every allocation from now (null
// stops): for measuring how full a pool gets.
void ObserveAllocations(void (*fn)(const MemPool *pool));

// Disarms the hook when it goes out of scope.
struct FailureScope {
    explicit FailureScope(int64_t k) { FailAllocationAt(k); }
    ~FailureScope() { FailAllocationAt(0); }
};

// `run()` with the k-th allocation from now failing: its result, and how
// many allocations it made (fewer than k: none failed).
struct FailedRun {
    int32_t result;
    int64_t allocations;
};
template <typename Run>
FailedRun RunFailingAt(int64_t k, Run run) {
    FailureScope fail(k);
    const int32_t result = run();
    return {result, AllocationCount()};
}

}  // namespace ternavo_test
