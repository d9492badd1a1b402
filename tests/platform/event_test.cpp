#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/event.h"
#include "platform/thread.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::TestPool;

namespace {

TEST(Event, AutoResetSetTwiceReleasesOneWait) {
    TestPool pool(4096);
    OsEvent *e = Os_EventCreate(pool.get(), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Os_EventWait(e, 0), -1);  // starts unsignalled
    EXPECT_EQ(Os_EventSet(e), 0);
    EXPECT_EQ(Os_EventSet(e), 0);
    EXPECT_EQ(Os_EventWait(e, -1), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Os_EventWait(e, 10), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9));
    EXPECT_EQ(Os_EventClose(pool.get(), e), 0);
    EXPECT_TRUE(pool.Whole());
}

TEST(Event, SetBeforeWaitPersistsAcrossThreads) {
    OsEvent *e = Os_EventCreate(nullptr, 0);
    ASSERT_NE(e, nullptr);
    Os_EventSet(e);
    std::atomic<int> result{7};
    std::thread waiter([&] { result = Os_EventWait(e, -1); });
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    Os_EventClose(nullptr, e);
}

TEST(Event, OneSetReleasesOneOfTwoWaiters) {
    OsEvent *e = Os_EventCreate(nullptr, 0);
    std::atomic<int> released{0};
    auto wait = [&] {
        if (Os_EventWait(e, 400) == 0) ++released;
    };
    std::thread a(wait), b(wait);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Os_EventSet(e);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
    Os_EventClose(nullptr, e);
}

TEST(Event, ManualResetStaysSetUntilReset) {
    OsEvent *e = Os_EventCreate(nullptr, 1);
    Os_EventSet(e);
    EXPECT_EQ(Os_EventWait(e, 0), 0);
    EXPECT_EQ(Os_EventWait(e, 0), 0);
    std::atomic<int> released{0};
    std::thread a([&] { released += Os_EventWait(e, -1) == 0; });
    std::thread b([&] { released += Os_EventWait(e, -1) == 0; });
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(Os_EventReset(e), 0);
    EXPECT_EQ(Os_EventWait(e, 0), -1);
    Os_EventClose(nullptr, e);
}

// A waiter that has blocked for a while is still released, and a long run
// of hand-overs back and forth loses no setting, with the spin in front of
// the blocking wait cut to nothing, to a microsecond and at its default:
// each side waits for the other's event, so one lost wake-up would hang.
TEST(Event, BlockedWaiterAndPingPongHandOvers) {
    OsEvent *ping = Os_EventCreate(nullptr, 0), *pong = Os_EventCreate(nullptr, 0);
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(pong, nullptr);
    std::atomic<int> result{7};
    std::thread sleeper([&] { result = Os_EventWait(ping, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), 7);
    Os_EventSet(ping);
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
    const int32_t defaultBudget = Os_SpinMicros();
    for (int32_t budget : {0, 1, defaultBudget}) {
        Os_SetSpinMicros(budget);
        constexpr int kRounds = 20000;
        int seen = 0;  // plain: each hand-over must publish it
        std::thread other([&] {
            for (int i = 0; i < kRounds; ++i) {
                Os_EventWait(ping, -1);
                ++seen;
                // Now and then the other side has to block.
                if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                Os_EventSet(pong);
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            Os_EventSet(ping);
            Os_EventWait(pong, -1);
            ASSERT_EQ(seen, i + 1) << "budget " << budget;
            if (i % 1000 == 500) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        other.join();
        EXPECT_EQ(Os_EventWait(ping, 0), -1);
        EXPECT_EQ(Os_EventWait(pong, 0), -1);
    }
    Os_SetSpinMicros(defaultBudget);
    Os_EventClose(nullptr, ping);
    Os_EventClose(nullptr, pong);
}

// A waiter released by a set may close the event at once, while the setter
// is still returning from its call.
TEST(Event, WaiterClosesTheEventRightAfterItsRelease) {
    for (int round = 0; round < 2000; ++round) {
        OsEvent *e = Os_EventCreate(nullptr, 0);
        ASSERT_NE(e, nullptr);
        std::thread setter([e] { Os_EventSet(e); });
        ASSERT_EQ(Os_EventWait(e, -1), 0);
        Os_EventClose(nullptr, e);
        setter.join();
    }
}

TEST(Event, NullHandleAndFailedAllocation) {
    EXPECT_EQ(Os_EventSet(nullptr), -2);
    EXPECT_EQ(Os_EventWait(nullptr, 0), -2);
    EXPECT_EQ(Os_EventReset(nullptr), -2);
    EXPECT_EQ(Os_EventClose(nullptr, nullptr), -2);
    TestPool pool(4096);
    ternavo_test::FailureScope fail(1);
    EXPECT_EQ(Os_EventCreate(pool.get(), 0), nullptr);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
