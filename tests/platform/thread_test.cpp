/*
 * Runs routines on threads whose records come from a pool or, with a null pool, from the heap.
 * Each record is closed with the same pool it was created from, and the pool is then checked to be
 * whole again. Join waits for the routine to end, while close only gives up the record, so a
 * routine's argument must outlive the routine itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::TestPool;

namespace {

void Increment(void *arg) { static_cast<std::atomic<int> *>(arg)->fetch_add(1); }

// An int does not derive from std::exception, so only a catch-all handler can stop it. An
// exception that escaped the thread would end the whole test process.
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
    // Shows that the failed creation did not start the routine.
    EXPECT_EQ(n.load(), 0);
    EXPECT_TRUE(pool.Whole());
}

// Closing a thread that has not been joined leaves it running; the record
// goes back to the pool at once, while the routine still has its argument.
TEST(Thread, CloseWithoutJoinLetsTheThreadFinish) {
    TestPool pool(4096);
    struct Gate {
        std::atomic<int> open{0};
        std::atomic<int> done{0};
    };
    auto wait = [](void *arg) {
        auto *g = static_cast<Gate *>(arg);
        while (g->open.load() == 0) Os_Yield();
        g->done.store(1);
    };
    for (int i = 0; i < 20; ++i) {
        // Lives on this pass's stack, so the loop must see done set before the gate goes out of
        // scope.
        Gate gate;
        OsThread *t = Os_ThreadCreate(pool.get(), wait, &gate);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Os_ThreadClose(pool.get(), t), 0);
        // The gate is still shut, so the routine cannot have finished when the pool is already
        // whole.
        EXPECT_TRUE(pool.Whole());
        gate.open.store(1);
        while (gate.done.load() == 0) Os_Yield();
    }
}

// Whatever a routine throws stays in its thread; the host goes on.
TEST(Thread, AnyThrownTypeStaysInsideTheThread) {
    TestPool pool(4096);
    auto throwsStd = [](void *) { throw std::runtime_error("worker"); };
    auto throwsPointer = [](void *arg) { throw arg; };
    // The casts give both lambdas one function pointer type, which the braced list needs.
    for (OsThreadRoutine r : {static_cast<OsThreadRoutine>(throwsStd), static_cast<OsThreadRoutine>(throwsPointer)}) {
        OsThread *t = Os_ThreadCreate(pool.get(), r, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Os_ThreadJoin(t), 0);
        EXPECT_EQ(Os_ThreadClose(pool.get(), t), 0);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(Thread, SleepAndClock) {
    const uint32_t before = Os_TickMs();
    Os_SleepMs(15);
    Os_SleepMs(0);
    Os_Yield();
    // Unsigned subtraction stays right across a wrap of the tick counter: from 0xFFFFFFFA to 9 is
    // 15. The bound allows one millisecond less than the sleep.
    EXPECT_GE(Os_TickMs() - before, 14u);
}

}  // namespace
