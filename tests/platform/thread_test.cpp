#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::TestPool;

namespace {

void Increment(void *arg) { static_cast<std::atomic<int> *>(arg)->fetch_add(1); }

void Throw(void *) { throw 42; }

TEST(Thread, RunsRoutineAndJoins) {
    TestPool pool(4096);
    std::atomic<int> n{0};
    OsThread *t = Os_ThreadCreate(pool.get(), Increment, &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Os_ThreadJoin(t), 0);
    EXPECT_EQ(n.load(), 1);
    EXPECT_EQ(Os_ThreadJoin(t), 0);  // joining an ended thread again is harmless
    EXPECT_EQ(Os_ThreadClose(pool.get(), t), 0);
    EXPECT_TRUE(pool.Whole());
}

TEST(Thread, ExceptionStaysInsideTheThread) {
    OsThread *t = Os_ThreadCreate(nullptr, Throw, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Os_ThreadJoin(t), 0);
    Os_ThreadClose(nullptr, t);
}

TEST(Thread, NullRoutineNullHandleAndFailedAllocation) {
    TestPool pool(4096);
    EXPECT_EQ(Os_ThreadCreate(pool.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(Os_ThreadJoin(nullptr), -2);
    EXPECT_EQ(Os_ThreadClose(pool.get(), nullptr), -2);
    std::atomic<int> n{0};
    {
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(Os_ThreadCreate(pool.get(), Increment, &n), nullptr);
    }
    EXPECT_EQ(n.load(), 0);
    EXPECT_TRUE(pool.Whole());
}

TEST(Thread, SleepAndClock) {
    const uint32_t before = Os_TickMs();
    Os_SleepMs(15);
    Os_SleepMs(0);
    Os_Yield();
    EXPECT_GE(Os_TickMs() - before, 14u);
}

}  // namespace
