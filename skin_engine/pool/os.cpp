/*
 * Thin forwarding layer from the skin engine's event, thread and sleep calls to the platform's,
 * passing arguments and results through unchanged except when a thread is closed.
 */
#include "skin_engine/pool/os.h"

void MrvOs_Sleep(int32_t ms) { Os_SleepMs(ms); }

OsEvent *MrvOs_CreateEvent(MemPool *mem, int32_t manualReset) { return Os_EventCreate(mem, manualReset); }

int32_t MrvOs_CloseHandle(MemPool *mem, OsEvent *event) { return Os_EventClose(mem, event); }

int32_t MrvOs_WaitEvent(OsEvent *event, int32_t timeoutMs) { return Os_EventWait(event, timeoutMs); }

int32_t MrvOs_SetEvent(OsEvent *event) { return Os_EventSet(event); }

OsThread *MrvOs_CreateThread(MemPool *mem, OsThreadRoutine routine, void *arg) {
    return Os_ThreadCreate(mem, routine, arg);
}

int32_t MrvOs_WaitThread(OsThread *thread) { return Os_ThreadJoin(thread); }

int32_t MrvOs_CloseThread(MemPool *mem, OsThread *thread) {
    // Null is skipped here, and 0 is returned whatever the close does.
    if (thread != nullptr) Os_ThreadClose(mem, thread);
    return 0;
}
