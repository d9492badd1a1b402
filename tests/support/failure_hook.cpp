#include "tests/support/failure_hook.h"

#include <atomic>

#include "memory/mem_testing.h"

namespace {
std::atomic<int64_t> g_failAt{0};
std::atomic<int64_t> g_count{0};
}  // namespace

extern "C" int Mem_TestShouldFail(void) {
    const int64_t n = g_count.fetch_add(1, std::memory_order_acq_rel) + 1;
    return n == g_failAt.load(std::memory_order_acquire) ? 1 : 0;
}

namespace ternavo_test {

void FailAllocationAt(int64_t k) {
    g_count.store(0, std::memory_order_release);
    g_failAt.store(k, std::memory_order_release);
}

int64_t AllocationCount() { return g_count.load(std::memory_order_acquire); }

}  // namespace ternavo_test
