// Process-wide log and the millisecond clock behind its "time=" figures.
#ifndef TERNAVO_ENGINE_LOG_H
#define TERNAVO_ENGINE_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into 1024 bytes and hands the text to the callback; does nothing
 * (not even formatting) while no callback is set. */
void _LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
uint32_t _GetTickMs(void);

#ifdef __cplusplus
}
#endif

#endif
