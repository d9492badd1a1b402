// Row loops of the 3-byte colour conversions. Included by convert.cpp (the
// plain build) and by convert_avx2.cpp, which compiles the same loops for
// AVX2 (32-bit multiplies on whole vectors).
#ifndef TERNAVO_CORE_CONVERT_ROWS_H
#define TERNAVO_CORE_CONVERT_ROWS_H

#include <stddef.h>
#include <stdint.h>

namespace mrv_cvt {
namespace rows {

// Rows are converted in blocks: bytes are split into channel arrays, the
// arithmetic runs over whole arrays (which the compiler vectorises), and the
// results are interleaved again. A block is read whole before it is written,
// so the kernels work in place.
constexpr int32_t kBlock = 64;

struct Block {
    int32_t a[kBlock], b[kBlock], c[kBlock];
};

[[gnu::always_inline]] inline int32_t Clamp(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

[[gnu::always_inline]] inline void Split(const uint8_t *s, int32_t n, Block &in) {
    for (int32_t i = 0; i < n; ++i) {
        in.a[i] = s[3 * i];
        in.b[i] = s[3 * i + 1];
        in.c[i] = s[3 * i + 2];
    }
}

[[gnu::always_inline]] inline void Join(const Block &out, int32_t n, uint8_t *d) {
    for (int32_t i = 0; i < n; ++i) {
        d[3 * i] = static_cast<uint8_t>(out.a[i]);
        d[3 * i + 1] = static_cast<uint8_t>(out.b[i]);
        d[3 * i + 2] = static_cast<uint8_t>(out.c[i]);
    }
}

// in: Y, U, V; out: B, G, R.
[[gnu::always_inline]] inline void YuvBlockToBgr(const Block &in, Block &out) {
    for (int32_t i = 0; i < kBlock; ++i) {
        const int32_t y = 32768 * in.a[i] + 16384, cb = in.b[i] - 128, cr = in.c[i] - 128;
        out.a[i] = Clamp((y + 58065 * cb) >> 15);
        out.b[i] = Clamp((y - 11277 * cb - 23401 * cr) >> 15);
        out.c[i] = Clamp((y + 45941 * cr) >> 15);
    }
}

// in: B, G, R; out: Y, U, V.
[[gnu::always_inline]] inline void BgrBlockToYuv(const Block &in, Block &out) {
    for (int32_t i = 0; i < kBlock; ++i) {
        const int32_t ysum = 9798 * in.c[i] + 19235 * in.b[i] + 3736 * in.a[i];
        const int32_t u = 128 * in.a[i] - (ysum >> 8);
        const int32_t v = 128 * in.c[i] - (ysum >> 8);
        out.a[i] = (ysum + 16384) >> 15;
        out.b[i] = Clamp(((((4623 * u) >> 5) + 16384) >> 15) + 128);
        out.c[i] = Clamp(((((5843 * v) >> 5) + 16384) >> 15) + 128);
    }
}

template <void (*Convert)(const Block &, Block &)>
[[gnu::always_inline]] inline void ConvertRows(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                 int32_t height) {
    Block in{}, out;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(row) * srcPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int32_t x = 0; x < width; x += kBlock) {
            const int32_t n = width - x < kBlock ? width - x : kBlock;
            Split(s + 3 * x, n, in);
            Convert(in, out);
            Join(out, n, d + 3 * x);
        }
    }
}

}  // namespace rows
}  // namespace mrv_cvt

#endif
