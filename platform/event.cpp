#include "platform/event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "memory/mem.h"
#include "platform/thread.h"

// `signalled` is the event's state; the mutex and condition variable are
// only for waits that block. A set with nobody blocked is one store and one
// load, and a wait without time-out first spins briefly on the flag, so a
// hand-over between two busy threads never enters the kernel.
struct OsEvent {
    std::mutex mutex;
    std::condition_variable signal;
    std::atomic<bool> signalled{false};
    std::atomic<int32_t> sleepers{0};  // waits blocked or about to block, counted under the mutex
    bool manualReset = false;
};

namespace {

// Long enough to cover a worker's hand-back between two posts, short enough
// not to hold a core that another thread could use.
constexpr auto kSpinBudget = std::chrono::microseconds(20);
constexpr int kPausesPerClockRead = 64;

// An auto-reset event is taken by exactly one successful wait.
bool TryTake(OsEvent *event) {
    if (event->manualReset) return event->signalled.load(std::memory_order_seq_cst);
    return event->signalled.exchange(false, std::memory_order_seq_cst);
}

bool SpinTake(OsEvent *event) {
    const auto until = std::chrono::steady_clock::now() + kSpinBudget;
    for (;;) {
        for (int i = 0; i < kPausesPerClockRead; ++i) {
            if (event->signalled.load(std::memory_order_relaxed) && TryTake(event)) return true;
            Os_Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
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
        // The store and the load are sequentially consistent, as are a
        // sleeper's count and its look at the flag: either it sees the flag
        // or this sees it and notifies.
        event->signalled.store(true, std::memory_order_seq_cst);
        if (event->sleepers.load(std::memory_order_seq_cst) == 0) return 0;
        // A sleeper between its look and its wait holds the mutex, so the
        // notification cannot fall in that gap.
        { std::lock_guard<std::mutex> hold(event->mutex); }
        // An auto-reset event releases one waiter; the others keep waiting.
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
    event->signalled.store(false, std::memory_order_seq_cst);
    return 0;
}

int32_t Os_EventWait(OsEvent *event, int32_t timeoutMs) {
    if (event == nullptr) return -2;
    if (TryTake(event)) return 0;
    if (timeoutMs == 0) return -1;
    if (timeoutMs < 0 && SpinTake(event)) return 0;
    try {
        std::unique_lock<std::mutex> hold(event->mutex);
        event->sleepers.fetch_add(1, std::memory_order_seq_cst);
        const auto ready = [event] { return TryTake(event); };
        bool taken = true;
        if (timeoutMs < 0) {
            event->signal.wait(hold, ready);
        } else {
            taken = event->signal.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready);
        }
        event->sleepers.fetch_sub(1, std::memory_order_seq_cst);
        return taken ? 0 : -1;
    } catch (...) {
        return -1;
    }
}
