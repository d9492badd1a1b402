#include "platform/thread.h"

#include <chrono>
#include <new>
#include <thread>

#include "memory/mem.h"

struct OsThread {
    std::thread thread;
};

namespace {

// Keeps a thrown exception from leaving the thread, which would terminate.
void RunGuarded(OsThreadRoutine routine, void *arg) {
    try {
        routine(arg);
    } catch (...) {
    }
}

}  // namespace

OsThread *Os_ThreadCreate(MemPool *mem, OsThreadRoutine routine, void *arg) {
    if (routine == nullptr) return nullptr;
    void *slot = Mem_Alloc(mem, sizeof(OsThread));
    if (slot == nullptr) return nullptr;
    OsThread *handle = new (slot) OsThread();
    try {
        handle->thread = std::thread(RunGuarded, routine, arg);
        return handle;
    } catch (...) {
        handle->~OsThread();
        Mem_Free(mem, slot);
        return nullptr;
    }
}

int32_t Os_ThreadJoin(OsThread *thread) {
    if (thread == nullptr) return -2;
    try {
        if (thread->thread.joinable()) thread->thread.join();
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t Os_ThreadClose(MemPool *mem, OsThread *thread) {
    if (thread == nullptr) return -2;
    try {
        if (thread->thread.joinable()) thread->thread.detach();
    } catch (...) {
    }
    thread->~OsThread();
    Mem_Free(mem, thread);
    return 0;
}

void Os_Yield(void) { std::this_thread::yield(); }

void Os_SleepMs(int32_t ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
