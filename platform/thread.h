// Threads, yielding and sleeping for the worker pool.
#ifndef TERNAVO_PLATFORM_THREAD_H
#define TERNAVO_PLATFORM_THREAD_H

#include <stdint.h>

#include "core/ternavo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OsThread OsThread;
typedef void (*OsThreadRoutine)(void *arg);

/* Starts `routine(arg)` at once; the handle comes from `mem`. Null for a
 * null routine or when the handle or the thread cannot be made. */
OsThread *Os_ThreadCreate(MemPool *mem, OsThreadRoutine routine, void *arg);
/* Waits until the thread has ended: 0, -2 for null, -1 on failure. */
int32_t Os_ThreadJoin(OsThread *thread);
/* Releases the handle (a thread still running is left to finish on its
 * own): 0; -2 for null. */
int32_t Os_ThreadClose(MemPool *mem, OsThread *thread);
/* Gives up the rest of the time slice (Sleep(0)). */
void Os_Yield(void);
/* Sleeps `ms` milliseconds; 0 yields. */
void Os_SleepMs(int32_t ms);
/* The processor's spin-wait hint (x86 pause, arm64 yield). */
void Os_Pause(void);
/* How long a wait without time-out busy-polls before it blocks, in
 * microseconds (0: block at once; negative values count as 0). Process-wide;
 * returns the previous budget. */
int32_t Os_SetSpinMicros(int32_t us);
int32_t Os_SpinMicros(void);

#ifdef __cplusplus
}
#endif

#endif
