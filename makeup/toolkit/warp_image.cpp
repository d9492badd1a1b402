// Affine warps of whole images: 3-byte colour by 16.16 row walkers, one gray
// plane through the mask warp, every other layout through the pixel accessors.
#include <algorithm>
#include <cmath>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"
#include "makeup/toolkit/warp_common.h"

using namespace pmr_warp;

namespace {

// Limit on either side of a newly created image, held in 64 bits so that a size is tested before
// it is narrowed to int32_t.
constexpr int64_t kMaxSide = 32767;

struct Area {
    int64_t left, top, right, bottom;
};

// The edges are half-open, and right and bottom are summed in 64 bits, so an image placed near
// INT32_MAX cannot wrap.
Area AreaOf(const PmrImage *img, int32_t x, int32_t y) {
    return {x, y, int64_t{x} + img->width, int64_t{y} + img->height};
}

// Walks the destination and looks each pixel up in the source, so c must map destination to source
// coordinates. Pixels that land outside the source keep their old bytes, and when ToFixed refuses
// the map nothing is written.
void Direct3Byte(const PmrImage *src, int32_t srcX, int32_t srcY, const float *c, PmrImage *dst, int32_t dstX,
                 int32_t dstY) {
    Fixed m;
    if (!ToFixed(c, AreaOf(dst, dstX, dstY), &m)) return;
    const int64_t right = int64_t{srcX} + src->width, bottom = int64_t{srcY} + src->height;
    for (int32_t y = 0; y < dst->height; ++y) {
        // Source position of the row's first pixel in 16.16. Columns then only add m.a and m.d,
        // which is exact in integers.
        int64_t X = m.a * dstX + m.b * (int64_t{y} + dstY) + m.c;
        int64_t Y = m.d * dstX + m.e * (int64_t{y} + dstY) + m.f;
        uint8_t *out = dst->plane[0] + static_cast<int64_t>(y) * dst->pitch[0];
        for (int32_t x = 0; x < dst->width; ++x, X += m.a, Y += m.d, out += 3) {
            // The shift floors, for negative positions too, and the low 16 bits are the distance
            // from that floor: X = 0x28000 gives column 2 and fraction 0x8000, a half.
            const int64_t ix = X >> 16, iy = Y >> 16;
            // The blend also reads the next column and row, so with srcX 0 and width 4 only
            // columns 0 to 2 qualify.
            if (ix < srcX || iy < srcY || ix + 1 >= right || iy + 1 >= bottom) continue;
            const auto fx = static_cast<int32_t>(X & 0xFFFF), fy = static_cast<int32_t>(Y & 0xFFFF);
            const uint8_t *p = src->plane[0] + (iy - srcY) * src->pitch[0] + (ix - srcX) * 3;
            const uint8_t *q = p + src->pitch[0];
            for (int k = 0; k < 3; ++k) {
                // Bytes 100 and 200 with fx 0x4000 give 100 + (100 * 16384 >> 16) = 125. The
                // product fits 32 bits and the result stays between the two samples, so the cast
                // to a byte below loses nothing.
                const int32_t t = p[k] + (((p[k + 3] - p[k]) * fx) >> 16);
                const int32_t u = q[k] + (((q[k + 3] - q[k]) * fx) >> 16);
                out[k] = static_cast<uint8_t>(t + (((u - t) * fy) >> 16));
            }
        }
    }
}

// Direct3Byte reads just four source pixels per output pixel, so a source much larger than the
// destination would be sampled with gaps. From twice the destination's size on either axis, the
// source is first reduced by whole factors and the walk runs on the reduced copy.
int32_t Shrinking3Byte(MemPool *pool, const PmrImage *src, int32_t srcX, int32_t srcY, const LmvPoint srcPts[3],
                       const LmvPoint dstPts[3], PmrImage *dst, int32_t dstX, int32_t dstY) {
    float c[6];
    if (src->width < 2 * int64_t{dst->width} && src->height < 2 * int64_t{dst->height}) {
        PmrWarp_AffineFrom3Points(dstPts, srcPts, c);
        Direct3Byte(src, srcX, srcY, c, dst, dstX, dstY);
        return 0;
    }
    // A 1000x600 source for a 300x400 destination gets fx 3 and fy 1, so small is 333x600. The
    // inner max avoids dividing by zero; the outer one keeps factor 1 on an axis where the source
    // is the smaller.
    const int32_t fx = std::max(1, src->width / std::max(1, dst->width));
    const int32_t fy = std::max(1, src->height / std::max(1, dst->height));
    PmrImage small{};
    const int32_t status = PmrImg_Create(pool, &small, PMR_FMT_COLOR24, src->width / fx, src->height / fy);
    if (status != 0) return status;
    PmrImg_Fill(&small, 255);
    PmrImg_Resample(src, &small, 3);
    LmvPoint shrunk[3];
    // Anchors and origin shrink by the same factors as the pixels, so the new map leads from dst
    // straight into small. Division can make distinct anchors coincide, hence the second check of
    // the map.
    for (int k = 0; k < 3; ++k) shrunk[k] = {srcPts[k].x / fx, srcPts[k].y / fy};
    if (PmrWarp_AffineFrom3Points(dstPts, shrunk, c)) Direct3Byte(&small, srcX / fx, srcY / fy, c, dst, dstX, dstY);
    PmrImg_Free(pool, &small);
    return 0;
}

// Every other layout: double positions, single-precision running sums.
void ByAccessors(const PmrImage *src, int32_t srcX, int32_t srcY, const float *c, PmrImage *dst, int32_t dstX,
                 int32_t dstY, PmrPixelCombine combine) {
    const PmrPixelOps *sops = PmrImg_PixelOps(src->format);
    const PmrPixelOps *dops = PmrImg_PixelOps(dst->format);
    const double right = static_cast<double>(srcX) + src->width, bottom = static_cast<double>(srcY) + src->height;
    for (int32_t y = 0; y < dst->height; ++y)
        for (int32_t x = 0; x < dst->width; ++x) {
            const double tx = static_cast<double>(x) + dstX, ty = static_cast<double>(y) + dstY;
            const double sx = c[0] * tx + c[1] * ty + c[2];
            const double sy = c[3] * tx + c[4] * ty + c[5];
            // Tested in double before any conversion (NaN fails).
            if (!(sx >= srcX && sy >= srcY && sx < right && sy < bottom)) continue;
            const auto x0 = static_cast<int64_t>(sx), y0 = static_cast<int64_t>(sy);
            const int64_t x1 = x0 + 1, y1 = y0 + 1;
            // A position in the last column or row passes the range test but has no neighbour:
            // with srcX 0 and width 4, sx = 3.2 gives x1 = 4 and is skipped.
            if (x1 >= srcX + int64_t{src->width} || y1 >= srcY + int64_t{src->height}) continue;
            const auto px0 = static_cast<int32_t>(x0 - srcX), py0 = static_cast<int32_t>(y0 - srcY);
            const uint32_t p00 = sops->get(src, px0, py0), p01 = sops->get(src, px0, py0 + 1);
            const uint32_t p10 = sops->get(src, px0 + 1, py0), p11 = sops->get(src, px0 + 1, py0 + 1);
            // Each weight is the area opposite its pixel, and the four sum to 1: fractions 0.25
            // across and 0.5 down give w00 = w01 = 0.375 and w10 = w11 = 0.125.
            const double w00 = (x1 - sx) * (y1 - sy), w01 = (x1 - sx) * (sy - y0);
            const double w10 = (sx - x0) * (y1 - sy), w11 = (sx - x0) * (sy - y0);
            uint32_t value = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                float sum = static_cast<float>(w00 * ((p00 >> shift) & 0xFF));
                sum = static_cast<float>(sum + w01 * ((p01 >> shift) & 0xFF));
                sum = static_cast<float>(sum + w10 * ((p10 >> shift) & 0xFF));
                sum = static_cast<float>(sum + w11 * ((p11 >> shift) & 0xFF));
                sum = sum + 0.5f;
                value |= (static_cast<uint32_t>(static_cast<int32_t>(sum)) & 0xFFu) << shift;
            }
            // The existing pixel goes in first, the warped one second. dst is indexed from its own
            // corner; dstX and dstY only feed the map.
            if (combine != nullptr) value = combine(dops->get(dst, x, y), value);
            dops->put(dst, x, y, value);
        }
}

// A view that shares the image's pixels, so warping into it writes the image itself. The far edges
// saturate at INT32_MAX instead of wrapping.
LmvMask PlaneAsMask(const PmrImage *img, int32_t x, int32_t y) {
    LmvMask m{};
    m.data = img->plane[0];
    m.pitch = img->pitch[0];
    m.left = x;
    m.top = y;
    m.right = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + img->width, INT32_MAX));
    m.bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + img->height, INT32_MAX));
    return m;
}

}  // namespace

int32_t PmrWarp_AffineImage(MemPool *pool, const PmrImage *src, int32_t srcX, int32_t srcY, const LmvPoint srcPts[3],
                            const LmvPoint dstPts[3], PmrImage *dst, int32_t dstX, int32_t dstY,
                            PmrPixelCombine combine, PmrWarpStrategy strategy) {
    if (src->format != dst->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    float c[6];
    // Destination anchors come first because the map runs backwards, from destination to source.
    // For PLANES1 it only proves the anchors usable, since the mask warp gets the points
    // themselves.
    if (!PmrWarp_AffineFrom3Points(dstPts, srcPts, c)) return LMV_ERR_INVALID_PARAM;
    if (src->format == PMR_FMT_COLOR24) {
        if (strategy != PMR_WARP_DIRECT) return Shrinking3Byte(pool, src, srcX, srcY, srcPts, dstPts, dst, dstX, dstY);
        Direct3Byte(src, srcX, srcY, c, dst, dstX, dstY);
        return 0;
    }
    if (src->format == PMR_FMT_PLANES1) {
        const LmvMask s = PlaneAsMask(src, srcX, srcY);
        LmvMask d = PlaneAsMask(dst, dstX, dstY);
        if (combine == nullptr) return PmrWarp_AffineMask(pool, &s, srcPts, dstPts, &d, nullptr, strategy);
        return MaskWithPixelCombine(pool, &s, srcPts, dstPts, &d, combine, strategy);
    }
    ByAccessors(src, srcX, srcY, c, dst, dstX, dstY, combine);
    return 0;
}

// Sizes the output by mapping srcRect forward, then warps into it. Only the left and top of
// srcRect reach the warp, as the position of src's first pixel.
int32_t PmrWarp_AffineImageToNew(MemPool *pool, const PmrImage *src, const LmvRect *srcRect, const LmvPoint srcPts[3],
                                 const LmvPoint dstPts[3], PmrImage *out, LmvRect *outRect, uint8_t fill,
                                 PmrWarpStrategy strategy) {
    float c[6];
    if (!BothWays(srcPts, dstPts, c)) return LMV_ERR_INVALID_PARAM;
    LmvRect r = MapRect(c, *srcRect);
    // Cutting at zero moves the origin and shrinks the size: a mapped rectangle from -20 to 80
    // becomes 0 to 80, and outRect reports the cut one.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return LMV_ERR_INVALID_PARAM;
    *outRect = r;
    const int32_t status = PmrImg_Create(pool, out, src->format, static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (status != 0) return status;
    // The warp skips pixels that have no source, so they show this fill.
    PmrImg_Fill(out, fill);
    return PmrWarp_AffineImage(pool, src, srcRect->left, srcRect->top, srcPts, dstPts, out, r.left, r.top, nullptr,
                               strategy);
}
