// Allocation-failure sweeps: a call run once per allocation it makes, with
// that allocation failing, and the same checks after every run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/pool_inspector.h"

namespace ternavo_test {

// One run of a sweep.
struct SweepRun {
    int64_t k;            // the allocation made to fail (0: none)
    int32_t result;       // what the call returned
    int64_t allocations;  // allocations the call asked for, the failed one included
    // The call got as far as its k-th allocation, which failed.
    bool Reached() const { return k > 0 && allocations >= k; }
};

struct SweepOptions {
    int64_t first = 1;  // 0: the first run fails nothing
    // > 0: runs exactly first .. last, whether a run reaches its k or not.
    // 0: runs until a run makes fewer than k allocations (every one was
    // failed once).
    int64_t last = 0;
    bool stopAtSuccess = false;      // also ends after the first run that returns 0
    const TestPool *pool = nullptr;  // whole again after every run's check
    std::vector<int32_t> results = {};  // when given, every result is one of these
    std::function<void()> setup = {};   // before each run, with nothing failing
    int64_t limit = 100000;          // a sweep that does not end by then fails
};

// Runs `call` with allocation k failing for k = first, first + 1, ...; after
// each run `check` holds the test's own expectations and releases what the
// call made, then the pool must be whole. Stops at the first fatal failure,
// result outside `results` or broken pool.
// Returns the k of the last run.
int64_t SweepAllocationFailures(const SweepOptions &options, const std::function<int32_t()> &call,
                                const std::function<void(const SweepRun &)> &check = nullptr);

}  // namespace ternavo_test
