// The CPU's vector features, read once per process, and the one way every
// family of fast kernels is picked: a small table of function pointers per
// family, filled once from these features (the plain entries always exist;
// SSE2 and AVX2 entries only where the build is for x86-64).
#ifndef TERNAVO_CORE_CPU_H
#define TERNAVO_CORE_CPU_H

#include <stdint.h>

#include <atomic>

/* Feature bits (constants, not macros: other libraries define CPU_ names). */
constexpr uint32_t kCpuSse2 = 0x1u;
constexpr uint32_t kCpuAvx2 = 0x2u;

/* Only x86-64 builds compile the *_sse2.cpp / *_avx2.cpp files; CMake then
 * defines TERNAVO_X86_KERNELS for the target that holds them, so the code
 * filling a table names those entries only where they exist. Elsewhere the
 * bits above are never set and only plain entries exist. */
#ifndef TERNAVO_X86_KERNELS
#define TERNAVO_X86_KERNELS 0
#endif

/* What this CPU offers, read on first use. */
uint32_t Cpu_Detected(void);

/* Test switch: nonzero makes every family hand out its plain entries until
 * it is turned off again. Production code never sets it. Relaxed: tests flip
 * it between runs, never while kernels run. */
extern std::atomic<int> g_cpuForcePlain;
inline void Cpu_ForcePlain(int on) { g_cpuForcePlain.store(on != 0, std::memory_order_relaxed); }
inline bool Cpu_PlainForced(void) { return g_cpuForcePlain.load(std::memory_order_relaxed) != 0; }
/* Cpu_Detected() or, under the switch, 0. */
inline uint32_t Cpu_Features(void) { return Cpu_PlainForced() ? 0u : Cpu_Detected(); }

/* A family's table for this process. `Fill(features)` returns the table that
 * uses only the given features; it runs once for the CPU and once plain, and
 * the switch chooses between the two. Entries call through the table once
 * per row (or per block), never per sample. */
template <class Table, Table (*Fill)(uint32_t)>
const Table &Cpu_Table() {
    static const Table fast = Fill(Cpu_Detected());
    static const Table plain = Fill(0);
    return Cpu_PlainForced() ? plain : fast;
}

#endif
