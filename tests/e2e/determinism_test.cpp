// Output independent of memory and schedule, in one process: the digests of
// a fresh engine equal those of the baseline for the heap road, host pools
// over buffers pre-filled with 0x00, 0xFF and 0xA5, and jobs on the calling
// thread instead of the four workers. A digest that moves with the pool's
// old bytes is a read of memory nobody wrote; one that moves with the
// schedule is a race.
#include <gtest/gtest.h>

#include "tests/e2e/digests.h"

namespace ternavo_test {
namespace {

const std::vector<std::string> &Baseline() {
    static const std::vector<std::string> lines = DigestLines({});
    return lines;
}

TEST(Determinism, AFreshEngineGivesTheSameBytes) { EXPECT_EQ(DigestLines({}), Baseline()); }

TEST(Determinism, HeapRoadEqualsHostPool) { EXPECT_EQ(DigestLines({.road = Road::kHeap}), Baseline()); }

TEST(Determinism, PoolFillDoesNotShow) {
    for (int fill : {0x00, 0xFF, 0xA5}) {
        SCOPED_TRACE(fill);
        EXPECT_EQ(DigestLines({.poolFill = fill}), Baseline());
    }
}

TEST(Determinism, SerialJobsEqualFourWorkers) { EXPECT_EQ(DigestLines({.serial = true}), Baseline()); }

}  // namespace
}  // namespace ternavo_test
