/*
 * Supplies a 32-bit millisecond count that wraps after about 49.7 days.
 */
#include "platform/clock.h"

#include <chrono>

uint32_t Os_TickMs(void) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
