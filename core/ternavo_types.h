/*
 * ternavo_types.h - the records lumivelle.h and renuvo.h share: the host's
 * memory pool, points, rectangles and version records. Installed beside the
 * two public headers, which both include it; either may come first.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef TERNAVO_TYPES_H
#define TERNAVO_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A memory pool laid out by the host inside a buffer it owns, or null for the
 * C heap. Layout (all words little-endian uint32): the pool starts at the
 * buffer rounded up to 8 bytes, and the MemPool* handed to the library is that
 * start, so a multiple of 8; it is a chain of blocks, each an 8-byte header
 * {size, used} followed by `size` data bytes (size a multiple of 8, used 0 or
 * 1), ended by a header {0xFFFFFFFF, 0}. A fresh pool is one free block of
 * (bytes available after aligning, rounded down to 8) - 16 bytes followed by
 * the end marker. A pool is at most 2 GiB. Template decoders allocate from the
 * pool they are handed by taking the first free block that is large enough.
 */
typedef struct MemPool MemPool;

typedef struct LmvPoint { int32_t x, y; } LmvPoint;
typedef struct LmvRect { int32_t left, top, right, bottom; } LmvRect;

typedef struct LmvVersion {
    int32_t major, minor, revision, build;
    const char *version;
    const char *date;   /* month/day/year */
    const char *notice;
} LmvVersion;

#ifdef __cplusplus
}
#endif

#endif /* TERNAVO_TYPES_H */
