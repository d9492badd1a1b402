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

template <typename L>
void Sharpen(const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch, uint8_t *dst, int32_t dstPitch) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = src + static_cast<int64_t>(y) * srcPitch;
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        const bool copyRow = y < 4 || y >= height - 4;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t o = LumaOffset<L>(x);
            const int32_t f = s[o];
            if (copyRow || x < 4 || x >= width - 4) {
                d[o] = static_cast<uint8_t>(f);
                continue;
            }
            auto at = [&](int32_t dx, int32_t dy) {
                return static_cast<int32_t>(s[static_cast<int64_t>(dy) * srcPitch + LumaOffset<L>(x + dx)]);
            };
            const int32_t l1 = at(-1, 0), r1 = at(1, 0), a1 = at(0, -1), b1 = at(0, 1);
            if ((std::abs(r1 - l1) | std::abs(b1 - a1)) < kEdgeThreshold) {
                d[o] = static_cast<uint8_t>(f);
                continue;
            }
            const int32_t ring = 2 * (l1 + r1 + a1 + b1) + at(-2, 0) + at(2, 0) + at(-3, 0) + at(3, 0) + at(0, -2) +
                                 at(0, 2);
            const int32_t v = f + (((14 * f - ring) * kSharpenWeight) >> 12);
            d[o] = static_cast<uint8_t>(std::clamp(v, 0, 255));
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
