// Integral images with a zero first row and column.
#include "skin_engine/image/plane.h"

namespace {

// Each entry is the running sum of its own row plus the entry directly above, so it covers all
// samples above and to the left, itself included. Rows {1, 2} and {3, 4} end in 3 + 4 + 3 = 10.
template <typename Sum>
void Build(const uint8_t *src, int32_t srcPitch, Sum *sums, uint32_t *sqSums, int32_t sumPitch, int32_t width,
           int32_t height) {
    // The bound is inclusive: besides the zero first row this clears the first entry of the
    // second, so both buffers need more than sumPitch entries even when height is 0.
    for (int32_t i = 0; i <= sumPitch; ++i) {
        sums[i] = 0;
        if (sqSums != nullptr) sqSums[i] = 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(srcPitch) * y;
        // The + 1 steps past the zero column, which lets out[-1] address it below.
        Sum *above = sums + static_cast<ptrdiff_t>(sumPitch) * y + 1;
        Sum *out = above + sumPitch;
        out[-1] = 0;
        // Unsigned wrap-around keeps every window difference exact.
        Sum run = 0;
        for (int32_t x = 0; x < width; ++x) {
            run = static_cast<Sum>(run + s[x]);
            out[x] = static_cast<Sum>(run + above[x]);
        }
        // Squares are optional; a null sqSums gives plain sums only.
        if (sqSums == nullptr) continue;
        uint32_t *sqAbove = sqSums + static_cast<ptrdiff_t>(sumPitch) * y + 1;
        uint32_t *sqOut = sqAbove + sumPitch;
        sqOut[-1] = 0;
        uint32_t sqRun = 0;
        for (int32_t x = 0; x < width; ++x) {
            sqRun += static_cast<uint32_t>(s[x]) * s[x];
            sqOut[x] = sqRun + sqAbove[x];
        }
    }
}

}  // namespace

// 16-bit entries wrap early in a large plane, yet a window of up to 257 samples stays exact, as
// 257 * 255 = 65535.
void MrvPlane_Integral16(const uint8_t *src, int32_t srcPitch, int32_t /*kind*/, uint16_t *sums, uint32_t *sqSums,
                         int32_t sumPitch, int32_t width, int32_t height) {
    Build<uint16_t>(src, srcPitch, sums, sqSums, sumPitch, width, height);
}

void MrvPlane_Integral32(const uint8_t *src, int32_t srcPitch, int32_t /*kind*/, uint32_t *sums, uint32_t *sqSums,
                         int32_t sumPitch, int32_t width, int32_t height) {
    Build<uint32_t>(src, srcPitch, sums, sqSums, sumPitch, width, height);
}
