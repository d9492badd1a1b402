#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "memory/mem.h"

struct OsEvent {
    std::mutex mutex;
    std::condition_variable signal;
    bool signalled = false;
    bool manualReset = false;
};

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
        {
            std::lock_guard<std::mutex> hold(event->mutex);
            event->signalled = true;
        }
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
    try {
        std::lock_guard<std::mutex> hold(event->mutex);
        event->signalled = false;
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t Os_EventWait(OsEvent *event, int32_t timeoutMs) {
    if (event == nullptr) return -2;
    try {
        std::unique_lock<std::mutex> hold(event->mutex);
        const auto ready = [event] { return event->signalled; };
        if (timeoutMs < 0) {
            event->signal.wait(hold, ready);
        } else if (!event->signal.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready)) {
            return -1;
        }
        if (!event->manualReset) event->signalled = false;
        return 0;
    } catch (...) {
        return -1;
    }
}
