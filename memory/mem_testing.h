/*
 * Hook for allocation-failure tests. The memory layer only declares it (weak,
 * hidden): production builds have no definition and never fail on purpose;
 * the test support library defines it.
 */
#ifndef TERNAVO_MEMORY_MEM_TESTING_H
#define TERNAVO_MEMORY_MEM_TESTING_H

#include "memory/mem.h" /* MemPool */

#ifdef __cplusplus
extern "C" {
#endif

/* Called once per Mem_Alloc with the pool asked (null: the C heap); true
 * makes that allocation fail. */
int Mem_TestShouldFail(const MemPool *pool) __attribute__((weak, visibility("hidden")));

#ifdef __cplusplus
}
#endif

#endif
