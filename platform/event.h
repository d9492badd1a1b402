// Events in the manner of the Windows kernel objects the worker pool was
// designed around: an auto-reset event stays signalled until exactly one
// waiter takes it; a manual-reset event stays signalled until reset.
#ifndef TERNAVO_PLATFORM_EVENT_H
#define TERNAVO_PLATFORM_EVENT_H

#include <stdint.h>

#include "core/ternavo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OsEvent OsEvent;

/* Waits without a time-out. */
#define OS_WAIT_FOREVER (-1)

/* Not signalled at creation; the record comes from `mem`. Null on failure. */
OsEvent *Os_EventCreate(MemPool *mem, int32_t manualReset);
/* -2 for null; 0 once destroyed and freed through `mem`. */
int32_t Os_EventClose(MemPool *mem, OsEvent *event);
/* -2 for null, 0 on success, -1 on failure. Setting a set event changes nothing. */
int32_t Os_EventSet(OsEvent *event);
/* -2 for null, 0 on success. */
int32_t Os_EventReset(OsEvent *event);
/* 0 when signalled within `timeoutMs` (-1 forever, 0 polls), -1 on time-out,
 * -2 for null. An auto-reset event is taken by the wait that succeeds. */
int32_t Os_EventWait(OsEvent *event, int32_t timeoutMs);

#ifdef __cplusplus
}
#endif

#endif
