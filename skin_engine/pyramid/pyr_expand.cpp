// 2:1 expansion fused with the band subtraction (decomposition) and the band
// addition (collapse). Band samples are signed bytes in the level's storage.
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/pyramid/pyr_rows.h"

namespace {

using pyr_rows::Op;

// Runs the kernel over the rectangle of `target` (band for the subtraction,
// destination for the addition), then the two edge rules.
template <Op op>
void ExpandKernel(PyrPaddedPlane *target, const PyrPaddedPlane *coarse) {
    const int32_t imageX = 2 * (coarse->originX - coarse->borderLeft);
    const int32_t imageY = 2 * (coarse->originY - coarse->borderTop);
    const int32_t tLeft = target->originX - target->borderLeft;
    const int32_t tTop = target->originY - target->borderTop;
    const int32_t x0 = (tLeft > 0 ? tLeft : 0) - imageX > 0 ? (tLeft > 0 ? tLeft : 0) - imageX : 0;
    const int32_t y0 = (tTop > 0 ? tTop : 0) - imageY > 0 ? (tTop > 0 ? tTop : 0) - imageY : 0;
    const int32_t xe = (tLeft + target->width < target->imageWidth ? tLeft + target->width : target->imageWidth) - imageX;
    const int32_t ye = (tTop + target->height < target->imageHeight ? tTop + target->height : target->imageHeight) - imageY;
    const int32_t x1 = xe < 2 * coarse->width ? xe : 2 * coarse->width;
    const int32_t y1 = ye < 2 * coarse->height ? ye : 2 * coarse->height;
    if (x0 >= x1 || y0 >= y1) return;
    // Base: the target plane position of kernel (0, 0).
    uint8_t *base = target->data + (ptrdiff_t)(imageY - tTop) * target->pitch + (imageX - tLeft);
    // The last column has no coarse right neighbour at the plane's edge: it
    // stays; the last row is copied from the row above afterwards.
    const int32_t xEnd = x1 == 2 * coarse->width ? x1 - 1 : x1;
    const int32_t yEnd = y1 == 2 * coarse->height ? y1 - 1 : y1;
    const pyr_rows::Kernels &k = pyr_rows::Active();
    const pyr_rows::ExpandFn expand = op == Op::Subtract ? k.expandSubtract : k.expandAdd;
    for (int32_t y = y0; y < yEnd; y++) {
        const uint8_t *s0 = coarse->data + (ptrdiff_t)(y >> 1) * coarse->pitch;
        const uint8_t *s1 = s0 + coarse->pitch;
        const bool oddRow = (y & 1) != 0;
        uint8_t *row = base + (ptrdiff_t)y * target->pitch;
        expand(s0, s1, oddRow, row, x0, xEnd, coarse->width);
    }
    if (yEnd < y1 && y1 - 2 >= y0) {
        uint8_t *last = base + (ptrdiff_t)(y1 - 1) * target->pitch + x0;
        Mem_Copy(last, last - target->pitch, (uint32_t)(x1 - x0));
    }
}

}  // namespace

int32_t Pyr_ExpandSubtract(MemPool *, PyrPaddedPlane *band, PyrPaddedPlane *fine, PyrPaddedPlane *coarse) {
    if (fine->type == MRV_KIND_U8 && band->data != nullptr && coarse->data != nullptr)
        ExpandKernel<Op::Subtract>(band, coarse);
    Pyr_FillBorders(band);
    return 0;
}

int32_t Pyr_ExpandAdd(MemPool *, PyrPaddedPlane *destination, PyrPaddedPlane *, PyrPaddedPlane *coarse) {
    if (destination->type == MRV_KIND_U8 && destination->data != nullptr && coarse->data != nullptr)
        ExpandKernel<Op::Add>(destination, coarse);
    Pyr_FillBorders(destination);
    return 0;
}

int32_t Pyr_CollapseLevel(MemPool *mem, PyrPaddedPlane *fine, PyrPaddedPlane *band, PyrPaddedPlane *coarse) {
    PyrPaddedPlane destination = *band;
    destination.data = fine->data + ((ptrdiff_t)(fine->borderTop - band->borderTop) * fine->pitch +
                                     (fine->borderLeft - band->borderLeft)) *
                                        Pyr_SampleBytes(fine->type);
    destination.type = fine->type;
    destination.pitch = fine->pitch;
    return Pyr_ExpandAdd(mem, &destination, band, coarse);
}
