// Saturating gain of signed band planes.
#include "skin_engine/image/plane_gain.h"

#include "core/cpu.h"
#include "skin_engine/image/plane.h"

namespace mrv_gain {

void GainRowPlain(const int8_t *s, int8_t *d, int32_t width, int32_t gain) {
    const int64_t g = gain;
    for (int32_t x = 0; x < width; ++x) {
        // Adding 128 rounds to nearest, with halves going up: -3 at gain 128 gives -256 >> 8 = -1.
        // At gain 384 a sample of 100 gives 150, clamped to 127. The 64-bit product holds any
        // 32-bit gain.
        int64_t v = (s[x] * g + 128) >> 8;
        v = v < -128 ? -128 : (v > 127 ? 127 : v);
        d[x] = static_cast<int8_t>(v);
    }
}

GainRowFn RowFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    // Without the SSE2 bit, or in builds without x86 kernels, the plain row is chosen.
    if (features & kCpuSse2) return GainRowSse2;
#endif
    (void)features;
    return GainRowPlain;
}

}  // namespace mrv_gain

int32_t MrvPlane_Gain(const int8_t *src, int32_t srcPitch, int32_t kind, int8_t *dst, int32_t dstPitch,
                      int32_t dstKind, int32_t width, int32_t height, int32_t gain) {
    // Checked before the gain, so wrong kinds fail even at gain 256.
    if (kind != MRV_KIND_S8 || dstKind != MRV_KIND_S8) return LMV_ERR_PLANE_MISMATCH;
    if (gain == 256) return 0;  // identity in place; by decision also for a separate dst
    const mrv_gain::GainRowFn row = Cpu_Table<mrv_gain::GainRowFn, mrv_gain::RowFor>();
    for (int32_t y = 0; y < height; ++y)
        row(src + static_cast<ptrdiff_t>(srcPitch) * y, dst + static_cast<ptrdiff_t>(dstPitch) * y, width, gain);
    return 0;
}
