// Resizing one 8-bit plane: nearest, block peak and block mean.
#include <algorithm>

#include "makeup/toolkit/pmr_image.h"

namespace {

const uint8_t *SrcRow(const uint8_t *src, int32_t pitch, int64_t y) { return src + y * pitch; }

// Columns are handled in chunks whose source indices are computed once and
// reused for every row; indices advance by quotient and remainder, which is
// x * srcW / dstW exactly without a division per pixel.
constexpr int32_t kChunk = 1024;

void Nearest(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
             int32_t dstW, int32_t dstH) {
    int32_t index[kChunk];
    const int32_t stepQ = srcW / dstW, stepR = srcW % dstW;
    int32_t q = 0, r = 0;  // x * srcW = q * dstW + r
    for (int32_t x0 = 0; x0 < dstW; x0 += kChunk) {
        const int32_t n = std::min(kChunk, dstW - x0);
        for (int32_t i = 0; i < n; ++i) {
            index[i] = q;
            q += stepQ;
            r += stepR;
            if (r >= dstW) {
                r -= dstW;
                ++q;
            }
        }
        for (int32_t y = 0; y < dstH; ++y) {
            const uint8_t *s = SrcRow(src, srcPitch, int64_t{y} * srcH / dstH);
            uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch + x0;
            for (int32_t i = 0; i < n; ++i) d[i] = s[index[i]];
        }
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

// Mean of the fx x fy block through a reciprocal rounded to 23 fraction
// bits. Column sums of the fy rows are gathered first, a chunk at a time.
void BlockMean(const uint8_t *src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t *dst, int32_t dstPitch,
               int32_t dstW, int32_t dstH) {
    const int32_t fx = srcW / dstW, fy = srcH / dstH;
    const int64_t area = int64_t{fx} * fy;
    const uint64_t k = static_cast<uint64_t>((area / 2 + (int64_t{1} << 23)) / area);
    uint32_t columnSum[kChunk];
    // sum * k stays below 255 * 2^23 + 255 * area, within 32 bits for these areas.
    const uint32_t k32 = area <= (int64_t{1} << 22) ? static_cast<uint32_t>(k) : 0;
    // Whole blocks per chunk; a block wider than the chunk is summed in place.
    const int32_t blocksPerChunk = (fx <= kChunk && fy <= 65536) ? kChunk / fx : 0;  // sums stay in 32 bits
    if (fx == 2 && fy == 2) {
        // The common half-size case in one pass over both rows.
        const uint32_t k2 = static_cast<uint32_t>(k);
        for (int32_t y = 0; y < dstH; ++y) {
            const uint8_t *s0 = SrcRow(src, srcPitch, int64_t{y} * 2);
            const uint8_t *s1 = s0 + srcPitch;
            uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
            for (int32_t x = 0; x < dstW; ++x)
                d[x] = static_cast<uint8_t>(
                    ((static_cast<uint32_t>(s0[2 * x]) + s0[2 * x + 1] + s1[2 * x] + s1[2 * x + 1]) * k2) >> 23);
        }
        return;
    }
    for (int32_t y = 0; y < dstH; ++y) {
        const uint8_t *rows = SrcRow(src, srcPitch, int64_t{y} * fy);
        uint8_t *d = dst + static_cast<int64_t>(y) * dstPitch;
        if (blocksPerChunk == 0) {
            for (int32_t x = 0; x < dstW; ++x) {
                uint64_t sum = 0;
                for (int32_t yy = 0; yy < fy; ++yy) {
                    const uint8_t *s = rows + static_cast<int64_t>(yy) * srcPitch + int64_t{x} * fx;
                    for (int32_t xx = 0; xx < fx; ++xx) sum += s[xx];
                }
                d[x] = static_cast<uint8_t>((sum * k) >> 23);
            }
            continue;
        }
        for (int32_t x0 = 0; x0 < dstW; x0 += blocksPerChunk) {
            const int32_t blocks = std::min(blocksPerChunk, dstW - x0);
            const int32_t width = blocks * fx;
            const uint8_t *s0 = rows + int64_t{x0} * fx;
            for (int32_t i = 0; i < width; ++i) columnSum[i] = s0[i];
            for (int32_t yy = 1; yy < fy; ++yy) {
                const uint8_t *s = s0 + static_cast<int64_t>(yy) * srcPitch;
                for (int32_t i = 0; i < width; ++i) columnSum[i] += s[i];
            }
            if (fx == 2 && k32) {
                for (int32_t b = 0; b < blocks; ++b)
                    d[x0 + b] = static_cast<uint8_t>(((columnSum[2 * b] + columnSum[2 * b + 1]) * k32) >> 23);
                continue;
            }
            for (int32_t b = 0; b < blocks; ++b) {
                uint64_t sum = 0;
                for (int32_t xx = 0; xx < fx; ++xx) sum += columnSum[b * fx + xx];
                d[x0 + b] = static_cast<uint8_t>((sum * k) >> 23);
            }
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
