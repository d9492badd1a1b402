// Box mean over an 8-bit plane (one channel), clipped at the plane's edges;
// source and destination may be the same plane.
#include <algorithm>
#include <cstring>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_rows.h"

namespace rnv {

namespace {

// Index of the first nonzero byte of s[0, n), n when none; eight at a time.
int32_t FirstNonzero(const uint8_t *s, int32_t n) {
    int32_t i = 0;
    for (uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, s + i, 8);
        if (word != 0) break;
    }
    while (i < n && s[i] == 0) ++i;
    return i;
}

// Index of the last nonzero byte of s[0, n), -1 when none.
int32_t LastNonzero(const uint8_t *s, int32_t n) {
    int32_t i = n;
    for (uint64_t word; i >= 8; i -= 8) {
        std::memcpy(&word, s + i - 8, 8);
        if (word != 0) break;
    }
    while (i > 0 && s[i - 1] == 0) --i;
    return i - 1;
}

// Window sums out[x] of row s for x0 <= x < x1 (window x - rl .. x + rr,
// clipped), by a running sum: the right end enters until it meets the edge,
// the left end leaves once past the window's width.
void WindowSums(const uint8_t *s, int32_t width, int32_t rl, int32_t rr, int32_t x0, int32_t x1, uint32_t *out) {
    if (x0 >= x1) return;
    uint32_t sum = 0;
    for (int32_t i = std::max(x0 - rl, 0); i <= std::min(x0 + rr, width - 1); ++i) sum += s[i];
    const int32_t enterEnd = width - rr - 1, leaveStart = rl;
    int32_t x = x0;
    for (; x < std::min({enterEnd, leaveStart, x1}); ++x) out[x] = sum, sum += s[x + rr + 1];
    // One add per step on the chain (the difference wraps back exactly).
    for (; x < std::min(enterEnd, x1); ++x) out[x] = sum, sum += static_cast<uint32_t>(s[x + rr + 1] - s[x - rl]);
    for (; x < std::min(leaveStart, x1); ++x) out[x] = sum;
    for (; x < x1; ++x) out[x] = sum, sum -= s[x - rl];
}

}  // namespace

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
        // Masks are mostly zero: only columns whose window meets the row's
        // nonzero span are summed.
        const int32_t lo = FirstNonzero(s, width), hi = lo + 1 + LastNonzero(s + lo, width - lo);
        const int32_t x0 = lo == width ? 0 : std::max(lo - rr, 0), x1 = lo == width ? 0 : std::min(hi + rl, width);
        std::fill(out, out + x0, 0u);
        WindowSums(s, width, rl, rr, x0, x1, out);
        std::fill(out + x1, out + width, 0u);
    };
    std::fill(acc, acc + width, 0u);
    const rnv_rows::BoxScaleFn scale = rnv_rows::Active().boxScale;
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
        // Columns whose window is whole share one reciprocal; only the edges
        // look theirs up.
        auto clipped = [&](int32_t x) {
            const int32_t cols = std::min(x + rr, width - 1) - std::max(x - rl, 0);
            d[x] = static_cast<uint8_t>((acc[x] * rrow[cols]) >> 23);
        };
        const int32_t wholeStart = std::min(rl, width), wholeEnd = std::max(wholeStart, width - rr);
        for (int32_t x = 0; x < wholeStart; ++x) clipped(x);
        scale(acc + wholeStart, wholeEnd - wholeStart, rrow[rl + rr], d + wholeStart);
        for (int32_t x = wholeEnd; x < width; ++x) clipped(x);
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
