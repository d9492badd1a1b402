// Resizing one 8-bit plane: nearest, block peak and block mean.
#include <algorithm>

#include "makeup/toolkit/pmr_image.h"

namespace {

const uint8_t *SrcRow(const uint8_t *src, int32_t pitch, int64_t y) { return src + y * pitch; }

void Nearest(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
             int32_t dstW, int32_t dstH) {
    for (int32_t y = 0; y < dstH; ++y) {
        const uint8_t *s = SrcRow(src, srcPitch, int64_t{y} * srcH / dstH);
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        for (int32_t x = 0; x < dstW; ++x) d[x] = s[int64_t{x} * srcW / dstW];
    }
}

// Mean of the block maximum and the block's centre sample: thin bright
// structures survive the shrink.
void BlockPeak(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
               int32_t dstW, int32_t dstH) {
    for (int32_t y = 0; y < dstH; ++y) {
        const int32_t y0 = static_cast<int32_t>(int64_t{y} * srcH / dstH);
        const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y + 1} * srcH / dstH, srcH));
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        for (int32_t x = 0; x < dstW; ++x) {
            const int32_t x0 = static_cast<int32_t>(int64_t{x} * srcW / dstW);
            const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x + 1} * srcW / dstW, srcW));
            int32_t peak = 0;
            for (int32_t yy = y0; yy < y1; ++yy) {
                const uint8_t *s = SrcRow(src, srcPitch, yy);
                for (int32_t xx = x0; xx < x1; ++xx) peak = std::max<int32_t>(peak, s[xx]);
            }
            const int32_t centre = SrcRow(src, srcPitch, (y0 + y1) / 2)[(x0 + x1) / 2];
            d[x] = static_cast<uint8_t>((peak + centre) / 2);
        }
    }
}

// Mean of the fx x fy block through a reciprocal rounded to 23 fraction bits.
void BlockMean(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
               int32_t dstW, int32_t dstH) {
    const int64_t fx = srcW / dstW, fy = srcH / dstH;
    const int64_t area = fx * fy;
    const int64_t k = (area / 2 + (int64_t{1} << 23)) / area;
    for (int32_t y = 0; y < dstH; ++y) {
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        for (int32_t x = 0; x < dstW; ++x) {
            int64_t sum = 0;
            for (int64_t yy = 0; yy < fy; ++yy) {
                const uint8_t *s = SrcRow(src, srcPitch, y * fy + yy) + x * fx;
                for (int64_t xx = 0; xx < fx; ++xx) sum += s[xx];
            }
            d[x] = static_cast<uint8_t>((sum * k) >> 23);
        }
    }
}

}  // namespace

void PmrImg_ResizePlane(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst,
                        int32_t dstPitch, int32_t dstW, int32_t dstH, int32_t mode) {
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return;
    if (srcW == dstW && srcH == dstH) {
        PmrImg_CopyPlaneRows(dst, dstPitch, src, srcPitch, srcW, srcH);
        return;
    }
    if (srcW >= dstW && srcH >= dstH) {
        switch (mode) {
        case 0: Nearest(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH); break;
        case 1: BlockPeak(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH); break;
        case 3: BlockMean(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH); break;
        default: break;
        }
        return;
    }
    // Enlarging: the peak and the mean of a one-pixel block are that pixel,
    // so every known mode enlarges as nearest.
    if (mode == 0 || mode == 1 || mode == 3) Nearest(src, srcPitch, srcW, srcH, dst, dstPitch, dstW, dstH);
}
