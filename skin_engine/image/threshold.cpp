/*
 * Thresholds a byte plane into another by one of six rules. The mode is chosen once per call and
 * selects a template instance, whose row loop then applies that rule to each pixel without looking
 * at the runtime mode again.
 */
#include "skin_engine/image/image.h"

namespace {

template <int Mode>
uint8_t Apply(int32_t v, int32_t t) {
    // A value equal to the threshold is not above it. t is not limited to bytes: a negative one
    // puts every pixel above, 255 or more puts none.
    const bool above = v > t;
    switch (Mode) {
        case 1: return above ? 0 : 255;
        case 2: return above ? static_cast<uint8_t>(v) : 0;
        case 3: return above ? 0 : static_cast<uint8_t>(v);
        case 4: return above ? 255 : static_cast<uint8_t>(v);
        case 5: return above ? static_cast<uint8_t>(v) : 255;
        default: return above ? 255 : 0;
    }
}

template <int Mode>
void Run(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width, int32_t height,
         int32_t t) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(srcPitch) * y;
        uint8_t *d = dst + static_cast<ptrdiff_t>(dstPitch) * y;
        // Each pixel is read before its own position is written, so src and dst may be the same
        // plane with equal pitches.
        for (int32_t x = 0; x < width; ++x) d[x] = Apply<Mode>(s[x], t);
    }
}

}  // namespace

// mode 1: 0 above, 255 else; 2: v above, 0 else; 3: 0 above, v else;
// 4: 255 above, v else; 5: v above, 255 else; other: 255 above, 0 else.
int32_t MrvPlane_Threshold(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, int32_t width,
                           int32_t height, int32_t threshold, int32_t mode) {
    switch (mode) {
        case 1: Run<1>(src, srcPitch, dst, dstPitch, width, height, threshold); break;
        case 2: Run<2>(src, srcPitch, dst, dstPitch, width, height, threshold); break;
        case 3: Run<3>(src, srcPitch, dst, dstPitch, width, height, threshold); break;
        case 4: Run<4>(src, srcPitch, dst, dstPitch, width, height, threshold); break;
        case 5: Run<5>(src, srcPitch, dst, dstPitch, width, height, threshold); break;
        default: Run<0>(src, srcPitch, dst, dstPitch, width, height, threshold); break;
    }
    // Also the result for an empty size, where the loops do not run.
    return 0;
}
