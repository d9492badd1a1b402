// 2:1 reduction with the (1, 2, 1) x (1, 2, 1) kernel.
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/pyramid/pyr_rows.h"

using pyr_rows::MirrorIndex;

// Fills the coarse plane from the fine one, each sample a weighted sum of the 3 x 3 fine samples
// around its centre. Both planes are placed in image coordinates, and the ranges are cut to the
// image and to what the fine plane covers. The rows then go through the kernel picked by
// pyr_rows::Active(). Pyr_FillBorders runs last, after the new samples are in place, even if no
// row was reduced.
int32_t Pyr_Reduce(MemPool *, PyrPaddedPlane *coarse, PyrPaddedPlane *fine) {
    const int32_t ox = (fine->originX - fine->borderLeft) / 2;
    const int32_t oy = (fine->originY - fine->borderTop) / 2;
    const int32_t cLeft = coarse->originX - coarse->borderLeft;
    const int32_t cTop = coarse->originY - coarse->borderTop;
    const int32_t x0 = (cLeft > 0 ? cLeft : 0) - ox > 0 ? (cLeft > 0 ? cLeft : 0) - ox : 0;
    const int32_t y0 = (cTop > 0 ? cTop : 0) - oy > 0 ? (cTop > 0 ? cTop : 0) - oy : 0;
    int32_t x1 = (cLeft + coarse->width < coarse->imageWidth ? cLeft + coarse->width : coarse->imageWidth) - ox;
    int32_t y1 = (cTop + coarse->height < coarse->imageHeight ? cTop + coarse->height : coarse->imageHeight) - oy;
    // Rounding up keeps the last column of an odd width: 5 gives x1 = 3, with centres 0, 2 and 4.
    // Centres must stay below the width because ReduceSample mirrors only the neighbours.
    if (2 * x1 > fine->width) x1 = (fine->width + 1) / 2;
    if (2 * y1 > fine->height) y1 = (fine->height + 1) / 2;
    if (x0 < x1 && y0 < y1 && coarse->type == MRV_KIND_U8 && fine->data != nullptr && coarse->data != nullptr) {
        const int32_t W = fine->width, H = fine->height;
        const pyr_rows::ReduceFn row = pyr_rows::Active().reduce;
        for (int32_t y = y0; y < y1; y++) {
            const uint8_t *a = fine->data + (ptrdiff_t)MirrorIndex(2 * y - 1, H) * fine->pitch;
            const uint8_t *b = fine->data + (ptrdiff_t)MirrorIndex(2 * y, H) * fine->pitch;
            const uint8_t *c = fine->data + (ptrdiff_t)MirrorIndex(2 * y + 1, H) * fine->pitch;
            // Kernel x shows coarse image column ox + x at plane column ox + x - cLeft.
            uint8_t *out = coarse->data + (ptrdiff_t)(oy + y - cTop) * coarse->pitch + (ox - cLeft);
            row(a, b, c, out, x0, x1, W);
        }
    }
    Pyr_FillBorders(coarse);
    return 0;
}
