/*
 * Memory layer shared by both libraries: every allocation, fill and copy goes
 * through here. A null MemPool* is the C heap; otherwise a pool laid out in a
 * buffer someone else owns (layout documented in core/ternavo_types.h).
 */
#ifndef TERNAVO_MEMORY_MEM_H
#define TERNAVO_MEMORY_MEM_H

#include <stddef.h>
#include <stdint.h>

#include "core/ternavo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Largest single request; anything above is refused before rounding. */
#define MEM_MAX_REQUEST 0x7FFFFFF0u
/* Largest pool: bytes beyond this are left unused. */
#define MEM_MAX_POOL_BYTES 0x80000000u
/* Pool granule: block sizes, header and start alignment. */
#define MEM_UNIT 8u
#define MEM_HEADER_BYTES 8u
#define MEM_END_MARKER 0xFFFFFFFFu
/* A free remainder smaller than this stays with the block handed out. */
#define MEM_MIN_SPLIT 32

typedef struct MemBlockHeader {
    uint32_t size; /* data bytes behind the header, a multiple of MEM_UNIT */
    uint32_t used; /* 0 free, 1 in use */
} MemBlockHeader;

void *Mem_Alloc(MemPool *pool, uint32_t size);
void Mem_Free(MemPool *pool, void *p);
void Mem_Set(void *p, int byte, uint32_t n);
/* Copies n bytes; any overlap is safe. Returns n. */
uint32_t Mem_Copy(void *dst, const void *src, uint32_t n);
int32_t Mem_Align4(int32_t n);
void Mem_CopyRows(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                  int32_t rowBytes, int32_t rows);
void Mem_CopyPlane(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch,
                   int32_t rowBytes, int32_t rows);

/* Forwarders used by the engine interface and the skin engine. */
void *Mem_AllocBuffer(MemPool *pool, uint32_t size);
void Mem_FreeBuffer(MemPool *pool, void *p);
uint32_t Mem_CopyBuffer(void *dst, const void *src, uint32_t n);
void Mem_SetBuffer(void *p, int byte, uint32_t n);

MemPool *Mem_PoolCreate(void *buffer, uint32_t bytes);
/* 1 for null (the heap) and for a pool on the 8-byte grid, else 0; the pool
 * routines read nothing of a pool off it (allocation fails, free does nothing). */
int32_t Mem_PoolAligned(const MemPool *pool);
void Mem_PoolDestroy(MemPool *pool);
void *Mem_PoolAlloc(MemPool *pool, uint32_t size);
void Mem_PoolFree(MemPool *pool, void *p);

#ifdef __cplusplus
}

/* Frees through the pool when it leaves scope, unless released. */
template <typename T>
class MemGuard {
public:
    MemGuard(MemPool *pool, T *p) : pool_(pool), p_(p) {}
    MemGuard(const MemGuard &) = delete;
    MemGuard &operator=(const MemGuard &) = delete;
    ~MemGuard() { Mem_Free(pool_, p_); }
    T *get() const { return p_; }
    T *release() { T *p = p_; p_ = nullptr; return p; }
    explicit operator bool() const { return p_ != nullptr; }
private:
    MemPool *pool_;
    T *p_;
};

/* Typed allocation of `count` elements, sized in 64 bits; null on overflow. */
template <typename T>
inline T *Mem_AllocArray(MemPool *pool, uint64_t count) {
    const uint64_t bytes = count * sizeof(T);
    if (count == 0 || bytes / sizeof(T) != count || bytes > MEM_MAX_REQUEST) return nullptr;
    return static_cast<T *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
}
#endif

#endif /* TERNAVO_MEMORY_MEM_H */
