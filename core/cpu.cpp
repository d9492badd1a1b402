/*
 * Probes the processor on first use, caches the feature bits in a function static, and defines the
 * plain-kernel switch.
 */
#include "core/cpu.h"

namespace {

uint32_t Read() {
#if defined(__x86_64__)
    uint32_t f = kCpuSse2;  // part of the x86-64 baseline
    if (__builtin_cpu_supports("avx2")) f |= kCpuAvx2;
    return f;
#else
    return 0;
#endif
}

}  // namespace

uint32_t Cpu_Detected(void) {
    static const uint32_t features = Read();
    return features;
}

std::atomic<int> g_cpuForcePlain{0};
