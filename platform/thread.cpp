#include "platform/thread.h"

#include <cxxabi.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "memory/mem.h"

// The record lives in the caller's pool; the C library maps the thread's
// stack and descriptor itself, so starting a thread takes nothing from the
// heap (std::thread would allocate its start state there).
struct OsThread {
    pthread_t id;
    OsThreadRoutine routine;
    void *arg;
    std::atomic<int32_t> started;  // the thread has taken routine and arg
    bool joined;
};

namespace {

void *Entry(void *self) {
    auto *t = static_cast<OsThread *>(self);
    const OsThreadRoutine routine = t->routine;
    void *const arg = t->arg;
    // After this the thread never looks at its record again, so a close may
    // free it while the routine still runs.
    t->started.store(1, std::memory_order_release);
    try {
        routine(arg);
    } catch (abi::__forced_unwind &) {
        throw;  // thread cancellation must unwind to its end
    } catch (...) {
        // An exception leaving the thread would terminate the host.
    }
    return nullptr;
}

}  // namespace

OsThread *Os_ThreadCreate(MemPool *mem, OsThreadRoutine routine, void *arg) {
    if (routine == nullptr) return nullptr;
    void *slot = Mem_Alloc(mem, sizeof(OsThread));
    if (slot == nullptr) return nullptr;
    OsThread *t = new (slot) OsThread{};
    t->routine = routine;
    t->arg = arg;
    if (pthread_create(&t->id, nullptr, Entry, t) != 0) {
        t->~OsThread();
        Mem_Free(mem, slot);
        return nullptr;
    }
    return t;
}

int32_t Os_ThreadJoin(OsThread *thread) {
    if (thread == nullptr) return -2;
    if (thread->joined) return 0;
    if (pthread_join(thread->id, nullptr) != 0) return -1;
    thread->joined = true;
    return 0;
}

int32_t Os_ThreadClose(MemPool *mem, OsThread *thread) {
    if (thread == nullptr) return -2;
    if (!thread->joined) {
        // A running thread is left to finish on its own, once it no longer
        // needs the record.
        while (thread->started.load(std::memory_order_acquire) == 0) std::this_thread::yield();
        pthread_detach(thread->id);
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

void Os_Pause(void) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

namespace {

// Covers a worker's hand-back between the two runs of one batch and the
// short jobs of a post, so those hand-overs never sleep in the kernel; short
// enough that a spinner holds no core for long on a loaded machine.
std::atomic<int32_t> g_spinMicros{50};

}  // namespace

int32_t Os_SetSpinMicros(int32_t us) { return g_spinMicros.exchange(us < 0 ? 0 : us, std::memory_order_relaxed); }

int32_t Os_SpinMicros(void) { return g_spinMicros.load(std::memory_order_relaxed); }
