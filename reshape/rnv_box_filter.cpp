// Box mean over an 8-bit plane (one channel), clipped at the plane's edges;
// source and destination may be the same plane.
#include <algorithm>

#include "reshape/rnv_internal.h"

namespace rnv {

int32_t BoxFilter(MemPool *pool, const uint8_t *src, int32_t width, int32_t height, int32_t pitch, uint8_t *dst,
                  int32_t rl, int32_t rt, int32_t rr, int32_t rb) {
    if (width <= 0 || height <= 0) return RNV_OK;
    const int32_t winRows = rt + rb + 1, winCols = rl + rr + 1;
    // R = 0x800000 / n for every clipped window of rows x columns samples.
    uint32_t *recip = Mem_AllocArray<uint32_t>(pool, static_cast<uint64_t>(winRows) * winCols);
    // Horizontal window sums of the last winRows input rows: a ring, so that
    // rows overwritten in place are still counted from their sums.
    uint32_t *ring = Mem_AllocArray<uint32_t>(pool, static_cast<uint64_t>(winRows) * width);
    uint32_t *acc = Mem_AllocArray<uint32_t>(pool, static_cast<uint64_t>(width));
    if (recip == nullptr || ring == nullptr || acc == nullptr) {
        Mem_Free(pool, recip), Mem_Free(pool, ring), Mem_Free(pool, acc);
        return RNV_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < winRows; ++i)
        for (int32_t j = 0; j < winCols; ++j) recip[i * winCols + j] = 0x800000u / static_cast<uint32_t>((i + 1) * (j + 1));
    auto rowSums = [&](int32_t y, uint32_t *out) {
        const uint8_t *s = src + static_cast<int64_t>(y) * pitch;
        uint32_t sum = 0;
        for (int32_t x = 0; x < std::min(rr, width - 1) + 1; ++x) sum += s[x];
        for (int32_t x = 0; x < width; ++x) {
            out[x] = sum;
            const int32_t add = x + rr + 1, sub = x - rl;
            if (add < width) sum += s[add];
            if (sub >= 0) sum -= s[sub];
        }
    };
    std::fill(acc, acc + width, 0u);
    // Rows 0..rb enter before output row 0.
    int32_t next = 0;
    auto enter = [&]() {
        uint32_t *slot = ring + static_cast<int64_t>(next % winRows) * width;
        rowSums(next, slot);
        for (int32_t x = 0; x < width; ++x) acc[x] += slot[x];
        ++next;
    };
    while (next < height && next <= rb) enter();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t top = std::max(y - rt, 0), bottom = std::min(y + rb, height - 1);
        const uint32_t *rrow = recip + static_cast<int64_t>(bottom - top) * winCols;
        uint8_t *d = dst + static_cast<int64_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t cols = std::min(x + rr, width - 1) - std::max(x - rl, 0);
            d[x] = static_cast<uint8_t>((acc[x] * rrow[cols]) >> 23);
        }
        // Slide: the row leaving the window goes, the next one enters.
        if (y - rt >= 0) {
            const uint32_t *leave = ring + static_cast<int64_t>((y - rt) % winRows) * width;
            for (int32_t x = 0; x < width; ++x) acc[x] -= leave[x];
        }
        if (next < height) enter();
    }
    Mem_Free(pool, acc);
    Mem_Free(pool, ring);
    Mem_Free(pool, recip);
    return RNV_OK;
}

int32_t BoxFilterPlane(MemPool *pool, const uint8_t *src, int32_t width, int32_t height, int32_t pitch,
                       uint8_t *dst, int32_t size, int32_t *filtered) {
    if (filtered != nullptr) *filtered = 0;
    if (size <= 1) {
        if (src != dst) Mem_CopyRows(dst, pitch, src, pitch, width, height);
        return RNV_OK;
    }
    if ((size & 1) == 0) ++size;
    if (width < size) return RNV_OK;
    const int32_t r = size / 2;
    int32_t rc = BoxFilter(pool, src, width, height, pitch, dst, r, r, r, r);
    for (int pass = 0; pass < 2 && rc == RNV_OK; ++pass) rc = BoxFilter(pool, dst, width, height, pitch, dst, r, r, r, r);
    if (rc == RNV_OK && filtered != nullptr) *filtered = 1;
    return rc;
}

}  // namespace rnv
