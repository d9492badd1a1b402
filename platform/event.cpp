#include "platform/event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "memory/mem.h"
#include "platform/thread.h"

// Why no wake-up can be lost: the mutex and the condition variable are the
// only means of blocking, and `signalled` is changed only with the mutex
// held. A waiter looks at the flag under the mutex and, while it is clear,
// releases the mutex and sleeps in one step (the condition variable's wait);
// a setter sets the flag and notifies under the same mutex. So a setter
// either comes before the waiter's look (the waiter sees the flag) or finds
// the waiter asleep (the notification reaches it); there is no gap between.
// The spin in front is a fast path only: it reads the flag without the
// mutex as a hint and then takes the mutex and checks again, so whatever it
// sees or misses, the outcome is decided under the mutex.
struct OsEvent {
    std::mutex mutex;
    std::condition_variable signal;
    std::atomic<bool> signalled{false};  // written under `mutex` only
    bool manualReset = false;
};

namespace {

constexpr int kPausesPerClockRead = 32;

// Busy-polls the flag until it is seen set or the spin budget is spent,
// giving up the time slice between rounds: the thread that will set the
// flag may be waiting for this very core (a pool of four workers and the
// caller on four cores), and a spin that kept it would only delay the set.
void SpinForSignal(const OsEvent *event) {
    const int32_t budget = Os_SpinMicros();
    if (budget <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(budget);
    for (;;) {
        for (int i = 0; i < kPausesPerClockRead; ++i) {
            if (event->signalled.load(std::memory_order_relaxed)) return;
            Os_Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return;
        Os_Yield();
    }
}

}  // namespace

OsEvent *Os_EventCreate(MemPool *mem, int32_t manualReset) {
    void *slot = Mem_Alloc(mem, sizeof(OsEvent));
    if (slot == nullptr) return nullptr;
    try {
        OsEvent *event = new (slot) OsEvent();
        event->manualReset = manualReset != 0;
        return event;
    } catch (...) {
        Mem_Free(mem, slot);
        return nullptr;
    }
}

int32_t Os_EventClose(MemPool *mem, OsEvent *event) {
    if (event == nullptr) return -2;
    event->~OsEvent();
    Mem_Free(mem, event);
    return 0;
}

int32_t Os_EventSet(OsEvent *event) {
    if (event == nullptr) return -2;
    try {
        std::lock_guard<std::mutex> hold(event->mutex);
        event->signalled.store(true, std::memory_order_relaxed);
        // Notified under the mutex, so a waiter released by this set may close
        // the event as soon as it returns. An auto-reset event releases one
        // waiter; the others keep waiting.
        if (event->manualReset) {
            event->signal.notify_all();
        } else {
            event->signal.notify_one();
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t Os_EventReset(OsEvent *event) {
    if (event == nullptr) return -2;
    try {
        std::lock_guard<std::mutex> hold(event->mutex);
        event->signalled.store(false, std::memory_order_relaxed);
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t Os_EventWait(OsEvent *event, int32_t timeoutMs) {
    if (event == nullptr) return -2;
    if (timeoutMs < 0) SpinForSignal(event);
    try {
        std::unique_lock<std::mutex> hold(event->mutex);
        const auto ready = [event] { return event->signalled.load(std::memory_order_relaxed); };
        if (timeoutMs < 0) {
            event->signal.wait(hold, ready);
        } else if (!event->signal.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready)) {
            return -1;
        }
        if (!event->manualReset) event->signalled.store(false, std::memory_order_relaxed);
        return 0;
    } catch (...) {
        return -1;
    }
}
