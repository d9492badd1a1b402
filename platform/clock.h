// Wall-clock milliseconds for the log's "time=" figures.
#ifndef TERNAVO_PLATFORM_CLOCK_H
#define TERNAVO_PLATFORM_CLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Milliseconds of a steady clock; only differences are meaningful. */
uint32_t Os_TickMs(void);

#ifdef __cplusplus
}
#endif

#endif
