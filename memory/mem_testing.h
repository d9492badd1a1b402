/*
 * Hook for allocation-failure tests. The memory layer only declares it (weak,
 * hidden): production builds have no definition and never fail on purpose;
 * the test support library defines it.
 */
#ifndef TERNAVO_MEMORY_MEM_TESTING_H
#define TERNAVO_MEMORY_MEM_TESTING_H

#ifdef __cplusplus
extern "C" {
#endif

/* Called once per Mem_Alloc; true makes that allocation fail. */
int Mem_TestShouldFail(void) __attribute__((weak, visibility("hidden")));

#ifdef __cplusplus
}
#endif

#endif
