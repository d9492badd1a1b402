/*
 * Repeats a call with allocation k failing, raising k until a stop rule holds, and returns the
 * last k tried. Each round runs setup, the armed call, the caller's check and the pool test in
 * that order, so the check must release what setup made.
 */
#include "tests/support/failure_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/failure_hook.h"

namespace ternavo_test {

int64_t SweepAllocationFailures(const SweepOptions &options, const std::function<int32_t()> &call,
                                const std::function<void(const SweepRun &)> &check) {
    int64_t k = options.first;
    for (;; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " fails");
        if (options.setup) options.setup();
        if (testing::Test::HasFatalFailure()) break;
        SweepRun run{k, 0, 0};
        {
            // The count is read inside this scope because disarming resets it; the check then
            // allocates without failures.
            FailureScope fail(k);
            run.result = call();
            run.allocations = AllocationCount();
        }
        const bool expected = options.results.empty() || std::find(options.results.begin(), options.results.end(),
                                                                   run.result) != options.results.end();
        EXPECT_TRUE(expected) << "unexpected result " << run.result;
        if (check) check(run);
        const bool whole = options.pool == nullptr || options.pool->Whole();
        EXPECT_TRUE(whole) << "the pool is not whole after the run";
        if (!expected || !whole || testing::Test::HasFatalFailure()) break;
        // With no last number set, a call making 5 allocations ends the sweep at k = 6; k = 0
        // fails nothing and does not end it.
        const bool done = (options.last > 0 ? k >= options.last : k > 0 && !run.Reached()) ||
                          (options.stopAtSuccess && run.result == 0);
        if (done) break;
        if (k >= options.limit) {
            ADD_FAILURE() << "the sweep did not end by allocation " << options.limit;
            break;
        }
    }
    return k;
}

}  // namespace ternavo_test
