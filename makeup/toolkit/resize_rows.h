// Row loops of the fast resize kernels, written as plain loops the compiler
// vectorises. Included by resize_kernels.cpp (the plain build) and by
// resize_kernels_avx2.cpp, which compiles the same loops for AVX2.
#ifndef TERNAVO_MAKEUP_TOOLKIT_RESIZE_ROWS_H
#define TERNAVO_MAKEUP_TOOLKIT_RESIZE_ROWS_H

#include <stdint.h>
#include <string.h>

namespace pmr_resize {
namespace rows {

[[gnu::always_inline]] inline void Mean2x2Rows(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                               int32_t dstW, int32_t dstH) {
    for (int32_t y = 0; y < dstH; ++y) {
        const uint8_t *s0 = src + static_cast<int64_t>(y) * 2 * srcPitch;
        const uint8_t *s1 = s0 + srcPitch;
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        for (int32_t x = 0; x < dstW; ++x) {
            // Two bytes as one load: low plus high byte is their sum in either byte order.
            uint16_t a, b;
            memcpy(&a, s0 + 2 * x, 2);
            memcpy(&b, s1 + 2 * x, 2);
            d[x] = static_cast<uint8_t>(((a & 0xFF) + (a >> 8) + (b & 0xFF) + (b >> 8)) >> 2);
        }
    }
}

// Cells [lo, hi) of the target along one axis, one per source index i, with
// edges i * dstN / srcN advanced by quotient and remainder.
struct Edges {
    int64_t i = -1, lo = 0, hi = 0, r = 0;
    int64_t q, rem, srcN;
    Edges(int64_t srcCount, int64_t dstCount) : q(dstCount / srcCount), rem(dstCount % srcCount), srcN(srcCount) {}
    void Next() {
        ++i;
        lo = hi;
        hi += q;
        r += rem;
        if (r >= srcN) {
            r -= srcN;
            ++hi;
        }
    }
};

constexpr int32_t kColumns = 256;  // target columns per chunk
constexpr int32_t kSamples = 3 * kColumns;

// floor(n / area) in 16-bit lanes for n <= 255 * area <= 65280: q = (n * m) >> 16
// with m = min(floor(2^16 / area), 2^16 - 1) is the quotient or one below it,
// and one step on the remainder corrects it.
struct Divisor {
    uint16_t area[kSamples], m[kSamples];
    void Set(int32_t j, uint32_t cellArea) {
        area[j] = static_cast<uint16_t>(cellArea);
        m[j] = static_cast<uint16_t>(cellArea > 1 ? 65536 / cellArea : 65535);
    }
};

// The bilinear cell sum c (p00 b + p01 a) + d (p10 b + p11 a) is
// b H(sy) + a H(sy1) with H(row) = c p(sx, row) + d p(sx1, row). H is taken
// once per source row, a chunk of target columns at a time; each target row
// then weighs two H rows and divides by its cell's area.
[[gnu::always_inline]] inline void Bilinear3Rows(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH,
                                                 uint8_t *dst, int32_t dstPitch, int32_t dstW, int32_t dstH) {
    int32_t offset0[kColumns], offset1[kColumns];  // bytes of p(sx) and p(sx1) in a source row
    uint16_t weight0[kColumns], weight1[kColumns];  // c = x1 - x and d = x - x0
    Divisor divLow, divHigh;  // cells rowsLow and rowsLow + 1 high
    uint16_t hRows[2][kSamples];
    const int64_t rowsLow = dstH / srcH;  // cell heights are rowsLow or rowsLow + 1
    Edges cols(srcW, dstW);
    cols.Next();
    for (int32_t x0 = 0; x0 < dstW; x0 += kColumns) {
        const int32_t n = dstW - x0 < kColumns ? dstW - x0 : kColumns;
        for (int32_t i = 0; i < n; ++i) {
            const int64_t x = x0 + i;
            while (x >= cols.hi) cols.Next();
            const int64_t sx1 = cols.i + 1 < srcW ? cols.i + 1 : srcW - 1;
            offset0[i] = static_cast<int32_t>(3 * cols.i);
            offset1[i] = static_cast<int32_t>(3 * sx1);
            weight0[i] = static_cast<uint16_t>(cols.hi - x);
            weight1[i] = static_cast<uint16_t>(x - cols.lo);
            const uint32_t width = static_cast<uint32_t>(cols.hi - cols.lo);
            for (int c = 0; c < 3; ++c) {
                divLow.Set(3 * i + c, rowsLow > 0 ? width * static_cast<uint32_t>(rowsLow) : 1);
                divHigh.Set(3 * i + c, width * static_cast<uint32_t>(rowsLow + 1));
            }
        }
        int64_t held[2] = {-1, -1};  // source row in each H buffer
        auto rowH = [&](int64_t sy) -> const uint16_t * {
            for (int k = 0; k < 2; ++k)
                if (held[k] == sy) return hRows[k];
            // Replace the buffer not holding sy - 1 (the row paired with sy before).
            const int k = held[0] == sy - 1 ? 1 : 0;
            const uint8_t *s = src + sy * srcPitch;
            uint16_t *h = hRows[k];
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t *p0 = s + offset0[i], *p1 = s + offset1[i];
                const uint32_t w0 = weight0[i], w1 = weight1[i];
                for (int c = 0; c < 3; ++c) h[3 * i + c] = static_cast<uint16_t>(w0 * p0[c] + w1 * p1[c]);
            }
            held[k] = sy;
            return h;
        };
        Edges rows(srcH, dstH);
        for (int64_t sy = 0; sy < srcH; ++sy) {
            rows.Next();
            if (rows.hi <= rows.lo) continue;
            const int64_t sy1 = sy + 1 < srcH ? sy + 1 : srcH - 1;
            const uint16_t *h0 = rowH(sy);
            const uint16_t *h1 = rowH(sy1);
            const uint32_t height = static_cast<uint32_t>(rows.hi - rows.lo);
            const Divisor &div = height == rowsLow ? divLow : divHigh;
            const uint16_t *area = div.area, *m = div.m;
            const int32_t samples = 3 * n;
            for (int64_t y = rows.lo; y < rows.hi; ++y) {
                const uint16_t a = static_cast<uint16_t>(y - rows.lo), b = static_cast<uint16_t>(height - a);
                uint8_t *d = dst + y * dstPitch + 3 * int64_t{x0};
                for (int32_t j = 0; j < samples; ++j) {
                    const uint16_t sum = static_cast<uint16_t>(b * h0[j] + a * h1[j]);
                    uint16_t q = static_cast<uint16_t>((uint32_t{sum} * m[j]) >> 16);
                    q = static_cast<uint16_t>(q + (static_cast<uint16_t>(sum - q * area[j]) >= area[j]));
                    d[j] = static_cast<uint8_t>(q);
                }
            }
        }
    }
}

}  // namespace rows
}  // namespace pmr_resize

#endif
