// Row kernels of the saturating gain of signed band planes: the plain row,
// and an SSE2 row (plane_gain_sse2.cpp, x86-64 builds only), picked once.
#ifndef TERNAVO_SKIN_ENGINE_IMAGE_PLANE_GAIN_H
#define TERNAVO_SKIN_ENGINE_IMAGE_PLANE_GAIN_H

#include <stdint.h>

namespace mrv_gain {

/* d[x] = clamp((s[x] * gain + 128) >> 8) for x < width. */
using GainRowFn = void (*)(const int8_t *s, int8_t *d, int32_t width, int32_t gain);

void GainRowPlain(const int8_t *s, int8_t *d, int32_t width, int32_t gain);
void GainRowSse2(const int8_t *s, int8_t *d, int32_t width, int32_t gain);

/* The row using only `features` (kCpu bits of core/cpu.h). */
GainRowFn RowFor(uint32_t features);

}  // namespace mrv_gain

#endif
