// Resampling an image into another size or layout.
#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

// YUYV shrink by pixel pairs: Y of x0, the chroma of the pair holding x1, Y
// of x1. A last odd destination column is not written.
void ShrinkYuyvPairs(const PmrImage *src, PmrImage *dst) {
    const int64_t sx = (int64_t{src->width} << 16) / dst->width;
    const int64_t sy = (int64_t{src->height} << 16) / dst->height;
    const int32_t pairs = dst->width / 2;
    int64_t rowPos = 0;
    for (int32_t r = 0; r < dst->height; ++r, rowPos += sy) {
        const uint8_t *s = pmr_pixel::RowOf(src, 0, static_cast<int32_t>(rowPos >> 16));
        uint8_t *d = pmr_pixel::RowOf(dst, 0, r);
        int64_t a = 0;
        for (int32_t p = 0; p < pairs; ++p, a += 2 * sx, d += 4) {
            const int64_t x0 = a >> 16, x1 = (a + sx) >> 16;
            const uint8_t *pair1 = s + 4 * (x1 / 2);
            d[0] = s[2 * x0];
            d[1] = pair1[1];
            d[2] = s[2 * x1];
            d[3] = pair1[3];
        }
    }
}

// Block mean of each stored byte of a 3-byte colour image, as the plane
// kernel computes it for gray.
void ShrinkColor24Mean(const PmrImage *src, PmrImage *dst) {
    const int64_t fx = src->width / dst->width, fy = src->height / dst->height;
    const int64_t area = fx * fy;
    const int64_t k = (area / 2 + (int64_t{1} << 23)) / area;
    for (int32_t y = 0; y < dst->height; ++y) {
        uint8_t *d = pmr_pixel::RowOf(dst, 0, y);
        for (int32_t x = 0; x < dst->width; ++x) {
            int64_t sum[3] = {0, 0, 0};
            for (int64_t yy = 0; yy < fy; ++yy) {
                const uint8_t *s = pmr_pixel::RowOf(src, 0, static_cast<int32_t>(y * fy + yy)) + 3 * x * fx;
                for (int64_t xx = 0; xx < fx; ++xx)
                    for (int c = 0; c < 3; ++c) sum[c] += s[3 * xx + c];
            }
            for (int c = 0; c < 3; ++c) d[3 * x + c] = static_cast<uint8_t>((sum[c] * k) >> 23);
        }
    }
}

void ShrinkNearest(const PmrImage *src, PmrImage *dst) {
    const PmrGetPixelFn get = PmrImg_PixelOps(src->format)->get;
    const PmrPutPixelFn put = PmrImg_PixelOps(dst->format)->put;
    for (int32_t y = 0; y < dst->height; ++y) {
        const int32_t syy = static_cast<int32_t>(int64_t{y} * src->height / dst->height);
        for (int32_t x = 0; x < dst->width; ++x)
            put(dst, x, y, get(src, static_cast<int32_t>(int64_t{x} * src->width / dst->width), syy));
    }
}

uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 0xFF; }

// Source-driven bilinear: each source pixel fills its cell of the target.
void EnlargeBilinear(const PmrImage *src, PmrImage *dst) {
    const PmrGetPixelFn get = PmrImg_PixelOps(src->format)->get;
    const PmrPutPixelFn put = PmrImg_PixelOps(dst->format)->put;
    const int64_t sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    for (int64_t sy = 0; sy < sh; ++sy) {
        const int64_t sy1 = sy + 1 < sh ? sy + 1 : sh - 1;
        const int64_t y0 = sy * dh / sh, y1 = (sy + 1) * dh / sh;
        if (y1 <= y0) continue;
        for (int64_t sx = 0; sx < sw; ++sx) {
            const int64_t sx1 = sx + 1 < sw ? sx + 1 : sw - 1;
            const int64_t x0 = sx * dw / sw, x1 = (sx + 1) * dw / sw;
            if (x1 <= x0) continue;
            const uint32_t p00 = get(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            const uint32_t p01 = get(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy1));
            const uint32_t p10 = get(src, static_cast<int32_t>(sx1), static_cast<int32_t>(sy));
            const uint32_t p11 = get(src, static_cast<int32_t>(sx1), static_cast<int32_t>(sy1));
            const int64_t area = (y1 - y0) * (x1 - x0);
            for (int64_t y = y0; y < y1; ++y) {
                const int64_t a = y - y0, b = y1 - y;
                for (int64_t x = x0; x < x1; ++x) {
                    const int64_t c = x1 - x, d = x - x0;
                    uint32_t out = 0;
                    for (int shift = 16; shift >= 0; shift -= 8) {
                        const int64_t v = (c * (Channel(p00, shift) * b + Channel(p01, shift) * a) +
                                           Channel(p10, shift) * b * d + Channel(p11, shift) * a * d) /
                                          area;
                        out |= static_cast<uint32_t>(v & 0xFF) << shift;
                    }
                    put(dst, static_cast<int32_t>(x), static_cast<int32_t>(y), out);
                }
            }
        }
    }
}

}  // namespace

void PmrImg_Resample(const PmrImage *src, PmrImage *dst, int32_t mode) {
    if (src->width < 1 || src->height < 1 || dst->width < 1 || dst->height < 1) return;
    if (src->format == PMR_FMT_PLANES1 && dst->format == PMR_FMT_PLANES1) {
        PmrImg_ResizePlane(src->plane[0], src->pitch[0], src->width, src->height, dst->plane[0], dst->pitch[0],
                           dst->width, dst->height, mode);
        return;
    }
    if (dst->width <= src->width && dst->height <= src->height) {
        if (src->format == PMR_FMT_YUYV && dst->format == PMR_FMT_YUYV && mode == 0)
            ShrinkYuyvPairs(src, dst);
        else if (src->format == PMR_FMT_COLOR24 && dst->format == PMR_FMT_COLOR24 && mode == 3)
            ShrinkColor24Mean(src, dst);
        else
            ShrinkNearest(src, dst);
        return;
    }
    EnlargeBilinear(src, dst);
}
