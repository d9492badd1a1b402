// First-fit pool over a caller-owned buffer, in 8-byte units so that every
// block handed out is aligned for records holding pointers.
#include <cstring>

#include "memory/mem.h"

namespace {

MemBlockHeader *Header(void *at) { return static_cast<MemBlockHeader *>(at); }

uint8_t *Bytes(MemBlockHeader *h) { return reinterpret_cast<uint8_t *>(h); }

// Blocks lie back to back, each a header followed by its data, so the size alone leads to the next
// header.
MemBlockHeader *Next(MemBlockHeader *h) { return Header(Bytes(h) + MEM_HEADER_BYTES + h->size); }

bool IsEnd(const MemBlockHeader *h) { return h->size == MEM_END_MARKER; }

bool Aligned(const void *at) { return (reinterpret_cast<uintptr_t>(at) & (MEM_UNIT - 1)) == 0; }

// A header that is neither the end marker nor a whole number of units would
// put the next header off the 8-byte grid: the walk stops there.
bool Walkable(const MemBlockHeader *h) { return !IsEnd(h) && h->size % MEM_UNIT == 0; }

void *DataOf(MemBlockHeader *h) { return Bytes(h) + MEM_HEADER_BYTES; }

}  // namespace

int32_t Mem_PoolAligned(const MemPool *pool) { return Aligned(pool) ? 1 : 0; }

// Lays out one free block and an end marker. For 100 bytes starting 4 past the grid, 4 are lost,
// 96 remain, and two headers leave 80 usable. The pool pointer is the first header, which may lie
// past the start of buffer.
MemPool *Mem_PoolCreate(void *buffer, uint32_t bytes) {
    if (buffer == nullptr) return nullptr;
    if (bytes > MEM_MAX_POOL_BYTES) bytes = MEM_MAX_POOL_BYTES;
    const uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t start = (base + (MEM_UNIT - 1)) & ~static_cast<uintptr_t>(MEM_UNIT - 1);
    const int64_t lost = static_cast<int64_t>(start - base);
    const int64_t usable = ((static_cast<int64_t>(bytes) - lost) & ~static_cast<int64_t>(MEM_UNIT - 1)) -
                           2 * static_cast<int64_t>(MEM_HEADER_BYTES);
    if (usable < 1) return nullptr;
    MemBlockHeader *first = Header(reinterpret_cast<void *>(start));
    first->size = static_cast<uint32_t>(usable);
    first->used = 0;
    MemBlockHeader *end = Next(first);
    end->size = MEM_END_MARKER;
    end->used = 0;
    return reinterpret_cast<MemPool *>(first);
}

// Nothing to release: all bookkeeping sits inside the caller's buffer.
void Mem_PoolDestroy(MemPool *) {}

// Takes the first free block that is large enough. There is no lock here, so threads sharing a
// pool must take turns.
void *Mem_PoolAlloc(MemPool *pool, uint32_t size) {
    if (pool == nullptr || !Aligned(pool) || size == 0 || size > MEM_MAX_REQUEST) return nullptr;
    const uint32_t need = (size + (MEM_UNIT - 1)) & ~(MEM_UNIT - 1);
    for (MemBlockHeader *h = Header(pool); Walkable(h); h = Next(h)) {
        if (h->used != 0 || h->size < need) continue;
        // From a free block of 80, a request for 30 takes 32 and leaves a block of 40; a request
        // for 41 needs 48, would leave 24, and so gets all 80. Signed 64 bits let the remainder go
        // negative.
        const int64_t remainder = static_cast<int64_t>(h->size) - need - MEM_HEADER_BYTES;
        if (remainder >= MEM_MIN_SPLIT) {
            MemBlockHeader *rest = Header(Bytes(h) + MEM_HEADER_BYTES + need);
            rest->size = static_cast<uint32_t>(remainder);
            rest->used = 0;
            h->size = need;
        }
        h->used = 1;
        return DataOf(h);
    }
    return nullptr;
}

// Only the exact pointer handed out matches; one from elsewhere changes nothing.
void Mem_PoolFree(MemPool *pool, void *p) {
    if (pool == nullptr || p == nullptr || !Aligned(pool)) return;
    MemBlockHeader *prev = nullptr;
    for (MemBlockHeader *h = Header(pool); Walkable(h); prev = h, h = Next(h)) {
        if (DataOf(h) != p) continue;
        if (h->used == 0) return;  // a double free changes nothing
        h->used = 0;
        MemBlockHeader *next = Next(h);
        // The end marker also has used 0, so Walkable is what keeps it from being merged. Merging
        // forward first lets prev absorb everything: 32, 16 and 40 become 104.
        if (Walkable(next) && next->used == 0) h->size += next->size + MEM_HEADER_BYTES;
        if (prev != nullptr && prev->used == 0) prev->size += h->size + MEM_HEADER_BYTES;
        return;
    }
}
