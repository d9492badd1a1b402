// Luma sharpening after eye enlargement, on packed 4:2:2 rectangles. Only luma
// bytes are written; the output's chroma keeps what it holds.
#include <algorithm>
#include <cstdlib>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_layout.h"

namespace rnv {

namespace {

// k = trunc(0.5 * 4096 / 14 + 0.5).
constexpr int32_t kSharpenWeight = 146;
// Sharpen only where the direct neighbours differ by this (bitwise OR).
constexpr int32_t kEdgeThreshold = 6;
// Columns of a strip: its luma rows are gathered into contiguous bytes, so the
// filter runs on vectors.
constexpr int32_t kStrip = 256;

template <typename L>
void CopyLuma(const uint8_t *s, uint8_t *d, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) d[LumaOffset<L>(x)] = s[LumaOffset<L>(x)];
}

// The filter over one row of a strip; c holds the row's luma from three
// columns before the first output, a1/b1 and a2/b2 the rows one and two above
// and below, aligned on the outputs.
void SharpenStripRow(const uint8_t *c, const uint8_t *a2, const uint8_t *a1, const uint8_t *b1, const uint8_t *b2,
                     int32_t n, uint8_t *out) {
    // In 16 bits, so that vectors hold more lanes: the ring is at most
    // 14 * 255, and (t * k) >> 12 = (t * 16k) >> 16, the high half of a
    // 16 x 16 bit product.
    for (int32_t i = 0; i < n; ++i) {
        const int16_t f = c[i + 3], l1 = c[i + 2], r1 = c[i + 4], u1 = a1[i], d1 = b1[i];
        const int16_t ring = static_cast<int16_t>(2 * (l1 + r1 + u1 + d1) + c[i + 1] + c[i + 5] + c[i] + c[i + 6] +
                                                  a2[i] + b2[i]);
        const int16_t t = static_cast<int16_t>(14 * f - ring);
        const int16_t q = static_cast<int16_t>((static_cast<int32_t>(t) * (16 * kSharpenWeight)) >> 16);
        const int16_t v = std::clamp<int16_t>(static_cast<int16_t>(f + q), 0, 255);
        const int16_t dh = static_cast<int16_t>(r1 - l1), dv = static_cast<int16_t>(d1 - u1);
        const bool flat = static_cast<int16_t>((dh < 0 ? -dh : dh) | (dv < 0 ? -dv : dv)) < kEdgeThreshold;
        out[i] = static_cast<uint8_t>(flat ? f : v);
    }
}

template <typename L>
void Sharpen(const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch, uint8_t *dst, int32_t dstPitch) {
    // Rows and columns within 4 of the border keep their luma.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = src + static_cast<int64_t>(y) * srcPitch;
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        if (y < 4 || y >= height - 4) {
            CopyLuma<L>(s, d, 0, width);
            continue;
        }
        CopyLuma<L>(s, d, 0, std::min(4, width));
        CopyLuma<L>(s, d, std::max(4, width - 4), width);
    }
    if (width < 9 || height < 9) return;
    // Strip by strip, top to bottom, each luma row gathered once into a ring
    // of five (row r in slot r % 5).
    uint8_t rows[5][kStrip + 6], out[kStrip];
    for (int32_t x0 = 4; x0 < width - 4; x0 += kStrip) {
        const int32_t n = std::min(kStrip, width - 4 - x0);
        auto gather = [&](int32_t r) {
            const uint8_t *s = src + static_cast<int64_t>(r) * srcPitch;
            uint8_t *g = rows[r % 5];
            for (int32_t i = 0; i < n + 6; ++i) g[i] = s[LumaOffset<L>(x0 - 3 + i)];
        };
        for (int32_t r = 2; r < 6; ++r) gather(r);
        for (int32_t y = 4; y < height - 4; ++y) {
            gather(y + 2);
            SharpenStripRow(rows[y % 5], rows[(y - 2) % 5] + 3, rows[(y - 1) % 5] + 3, rows[(y + 1) % 5] + 3,
                            rows[(y + 2) % 5] + 3, n, out);
            uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
            for (int32_t i = 0; i < n; ++i) d[LumaOffset<L>(x0 + i)] = out[i];
        }
    }
}

}  // namespace

void SharpenLuma(int32_t format, const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch,
                 uint8_t *dst, int32_t dstPitch) {
    if (format == kFmtY1vy0u) Sharpen<LayoutY1vy0u>(src, width, height, srcPitch, dst, dstPitch);
    else Sharpen<LayoutYuyv>(src, width, height, srcPitch, dst, dstPitch);
}

}  // namespace rnv
