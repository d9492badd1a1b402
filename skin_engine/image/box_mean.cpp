// Box mean from an integral image: four table reads per output.
#include "memory/mem.h"
#include "skin_engine/image/plane.h"

int32_t MrvPlane_BoxMean(MemPool *mem, const uint8_t *src, int32_t srcPitch, int32_t srcKind, uint8_t *dst,
                         int32_t dstPitch, int32_t dstKind, int32_t width, int32_t height, int32_t n) {
    if (n < 1) return LMV_ERR_INVALID_PARAM;
    if (srcKind != MRV_KIND_U8 || dstKind != MRV_KIND_U8) return LMV_ERR_PLANE_MISMATCH;
    // A window as large as either side is reported as success with dst left unwritten.
    if (n >= width || n >= height) return 0;
    // The table has one more column and row than the image, since window ends are exclusive and
    // reach width and height.
    const int32_t stride = width + 1;
    uint32_t *sums = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(stride) * (static_cast<uint64_t>(height) + 1));
    if (sums == nullptr) return LMV_ERR_NO_MEMORY;
    MrvPlane_Integral32(src, srcPitch, MRV_KIND_U8, sums, nullptr, stride, width, height);
    // An even n reaches one sample further left and up: n = 4 at x = 10 covers columns 8 to 11.
    const int32_t half = n / 2;
    int32_t shift = -1;
    for (int32_t k = 0; k < 31; ++k) {
        // n = 4 matches at k = 2 and gives shift 4, a division by 16; n = 3 matches nothing and
        // keeps -1.
        if ((int64_t{1} << k) == n) shift = 2 * k;
    }
    const uint64_t area = static_cast<uint64_t>(n) * n;
    // The interior stops one row and one column short of the last unclipped
    // window; those outputs take the rounded border path.
    const int32_t innerX0 = half, innerX1 = half + width - n - 1;
    const int32_t innerY0 = half, innerY1 = half + height - n - 1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *out = dst + static_cast<ptrdiff_t>(dstPitch) * y;
        const int32_t y0 = y - half < 0 ? 0 : y - half;
        const int32_t y1 = y - half + n > height ? height : y - half + n;
        const bool innerRow = y >= innerY0 && y <= innerY1;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = x - half < 0 ? 0 : x - half;
            const int32_t x1 = x - half + n > width ? width : x - half + n;
            const uint64_t s = MrvPlane_WindowSum32(sums, stride, x0, y0, x1, y1);
            uint64_t mean;
            if (innerRow && x >= innerX0 && x <= innerX1) {
                // Powers of two truncate here while the border path rounds: for n = 2 a sum of 7
                // gives 1 inside and 2 at the border. Other sizes use the same rounding in both
                // places, so the interior bounds matter for powers of two only.
                mean = shift >= 0 ? s >> shift : (s + area / 2) / area;
            } else {
                const uint64_t a = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
                mean = (s + a / 2) / a;
            }
            out[x] = static_cast<uint8_t>(mean > 255 ? 255 : mean);
        }
    }
    Mem_Free(mem, sums);
    return 0;
}
