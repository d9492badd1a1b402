// The skin engine's only calls into the platform: events, threads and sleep,
// with the results of the kernel calls they stand in for.
#ifndef TERNAVO_SKIN_ENGINE_POOL_OS_H
#define TERNAVO_SKIN_ENGINE_POOL_OS_H

#include <stdint.h>

#include "platform/event.h"
#include "platform/thread.h"

void MrvOs_Sleep(int32_t ms);
/* Not signalled at creation; null on failure. */
OsEvent *MrvOs_CreateEvent(MemPool *mem, int32_t manualReset);
/* -2 for null, 0 on success, -1 on failure. */
int32_t MrvOs_CloseHandle(MemPool *mem, OsEvent *event);
/* timeout in ms, -1 forever: 0 signalled, -1 time-out or failure, -2 null. */
int32_t MrvOs_WaitEvent(OsEvent *event, int32_t timeoutMs);
int32_t MrvOs_SetEvent(OsEvent *event);
/* Started at once; null for a null routine or on failure. */
OsThread *MrvOs_CreateThread(MemPool *mem, OsThreadRoutine routine, void *arg);
/* Waits for the thread to end: 0, -1 on failure, -2 null. */
int32_t MrvOs_WaitThread(OsThread *thread);
/* Releases a thread handle; null is fine. Always 0. */
int32_t MrvOs_CloseThread(MemPool *mem, OsThread *thread);

#endif
