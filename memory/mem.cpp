/*
 * Routes each allocation and free to the C heap or to a pool, depending on whether the pool
 * pointer is null, and wraps the byte fills and copies. A block must be freed with the same pool
 * it was allocated from. The row copies go through the plain copy one row at a time, so padding
 * between rows is left alone.
 */
#include "memory/mem.h"

#include <cstdlib>
#include <cstring>

#include "memory/mem_testing.h"

void *Mem_Alloc(MemPool *pool, uint32_t size) {
    if (Mem_TestShouldFail != nullptr && Mem_TestShouldFail(pool) != 0) return nullptr;
    // Zero bytes gives null on the heap as well, where malloc might return a pointer.
    if (size == 0 || size > MEM_MAX_REQUEST) return nullptr;
    if (pool == nullptr) return std::malloc(size);
    return Mem_PoolAlloc(pool, size);
}

void Mem_Free(MemPool *pool, void *p) {
    if (pool == nullptr) {
        std::free(p);
        return;
    }
    Mem_PoolFree(pool, p);
}

void Mem_Set(void *p, int byte, uint32_t n) {
    if (n != 0) std::memset(p, byte & 0xFF, n);
}

uint32_t Mem_Copy(void *dst, const void *src, uint32_t n) {
    if (n != 0) std::memmove(dst, src, n);
    return n;
}

int32_t Mem_Align4(int32_t n) {
    // Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
    return static_cast<int32_t>((static_cast<uint32_t>(n) + 3u) & ~3u);
}

void Mem_CopyRows(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                  int32_t rowBytes, int32_t rows) {
    if (dst == src || rows <= 0 || rowBytes <= 0) return;
    for (int32_t y = 0; y < rows; ++y) {
        // Offsets are computed in ptrdiff_t, since row times pitch can exceed 32 bits.
        Mem_CopyBuffer(dst + static_cast<ptrdiff_t>(y) * dstPitch,
                       src + static_cast<ptrdiff_t>(y) * srcPitch, static_cast<uint32_t>(rowBytes));
    }
}

void Mem_CopyPlane(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                   int32_t rowBytes, int32_t rows) {
    if (dst != src) Mem_CopyRows(dst, dstPitch, src, srcPitch, rowBytes, rows);
}

void *Mem_AllocBuffer(MemPool *pool, uint32_t size) { return Mem_Alloc(pool, size); }
void Mem_FreeBuffer(MemPool *pool, void *p) { Mem_Free(pool, p); }
uint32_t Mem_CopyBuffer(void *dst, const void *src, uint32_t n) { return Mem_Copy(dst, src, n); }
void Mem_SetBuffer(void *p, int byte, uint32_t n) { Mem_Set(p, byte, n); }
