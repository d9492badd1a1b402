/*
 * Passes formatted messages to one process-wide callback, held in an atomic so that it can be
 * replaced while other threads log.
 */
#include "engine/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "engine/lumivelle.h"
#include "platform/clock.h"

namespace {
std::atomic<LmvLogFn> g_log{nullptr};
constexpr int kLogBufferBytes = 1024;
}  // namespace

LmvLogFn LMV_SetPrintf(LmvLogFn fn) {
    g_log.store(fn, std::memory_order_release);
    return fn;
}

void _LogPrintf(const char *format, ...) {
    // Loaded once, so the null test and the call use the same pointer even if LMV_SetPrintf runs
    // in between.
    const LmvLogFn fn = g_log.load(std::memory_order_acquire);
    if (fn == nullptr) return;
    char text[kLogBufferBytes];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at 1023 characters and terminates.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fn(text);
}

uint32_t _GetTickMs(void) { return Os_TickMs(); }
