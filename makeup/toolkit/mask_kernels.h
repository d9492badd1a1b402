// Row kernels of the mask morphology, exposed so the tests can hold the
// radius-3 erosion to the plain separable filter.
#ifndef TERNAVO_MAKEUP_TOOLKIT_MASK_KERNELS_H
#define TERNAVO_MAKEUP_TOOLKIT_MASK_KERNELS_H

#include <stdint.h>

namespace pmr_mask {

// Separable filter through `scratch` (pitch * height bytes, then a line of
// width + 2 * min(radius, width)): rows into the scratch plane, columns back.
// Max selects dilation, otherwise erosion.
void MorphPlain(uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius, bool max,
                uint8_t *scratch);
// Radius-3 erosion: the running minimum of 7 from pairwise minima, each pass
// writing transposed (scratch pitch = height, then working lines); scratch
// of Erode3ScratchBytes bytes.
void Erode3Transposed(uint8_t *data, int32_t pitch, int32_t width, int32_t height, uint8_t *scratch);
int64_t Erode3ScratchBytes(int32_t width, int32_t height);

}  // namespace pmr_mask

#endif
