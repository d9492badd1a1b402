// Luma darkening in a band along an eye curve, and the entry that runs it
// along both eyes.
#include <algorithm>

#include "core/flood4.h"
#include "makeup/curves.h"
#include "makeup/iris/iris_core.h"
#include "makeup/iris/iris_read.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "makeup/toolkit/pmr_math.h"

namespace {

// Packed YUV pixels carry luma in bits 16 to 23; the write-back in PmrEye_DarkenAlongCurve uses
// the same position.
int32_t LumaOf(const PmrImage *img, const PmrPixelOps *ops, int32_t x, int32_t y) {
    return static_cast<int32_t>((ops->get(img, x, y) >> 16) & 255);
}

// The band between the two shifted copies: outside (reached from a zero
// border pixel) 0, the rest 255.
int32_t CloseBand(MemPool *pool, PmrImage &band) {
    // The drawn outline is non-zero and stops the flood, so zeros inside it are not reached. The
    // last loop then turns reached pixels into 0 and the outline with its inside into 255.
    const int32_t w = band.width, h = band.height, pitch = band.pitch[0];
    uint8_t *p = band.plane[0];
    FloodCell *work = Mem_AllocArray<FloodCell>(pool, static_cast<uint64_t>(w) * h);
    if (work == nullptr) return LMV_ERR_NO_MEMORY;
    // Accepts a pixel once: setting it to 1 makes the next visit fail, which ends the flood.
    const auto take = [&](int32_t x, int32_t y) {
        if (p[y * pitch + x] != 0) return false;
        p[y * pitch + x] = 1;
        return true;
    };
    // All four borders are seeded, since an outline touching the edge can cut the outside into
    // separate pockets.
    for (int32_t x = 0; x < w; ++x) {
        _Flood4(w, h, x, 0, work, int64_t{w} * h, take);
        _Flood4(w, h, x, h - 1, work, int64_t{w} * h, take);
    }
    for (int32_t y = 0; y < h; ++y) {
        _Flood4(w, h, 0, y, work, int64_t{w} * h, take);
        _Flood4(w, h, w - 1, y, work, int64_t{w} * h, take);
    }
    Mem_Free(pool, work);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p[y * pitch + x] = p[y * pitch + x] == 1 ? 0 : 255;
    return 0;
}

// Band value -> the blend of the pixel's luma toward the darkest band luma
// within hw along the row, then within hw along the column.
int32_t DarkenTarget(MemPool *pool, const PmrImage *image, PmrImage &band, int32_t ox, int32_t oy, int32_t hw) {
    const int32_t w = band.width, h = band.height, pitch = band.pitch[0];
    uint8_t *p = band.plane[0];
    // 16 bits wide because 256, meaning no band pixel in reach, does not fit a byte.
    int16_t *rowMin = Mem_AllocArray<int16_t>(pool, static_cast<uint64_t>(w) * h);
    if (rowMin == nullptr) return LMV_ERR_NO_MEMORY;
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    // The minimum over a square is split into a row pass and a column pass: for hw = 8 that is 17
    // + 17 lookups per pixel instead of 289. The row pass must finish first, because the second
    // one overwrites the band values it tests.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t m = 256;
            for (int32_t k = x - hw > 0 ? x - hw : 0; k <= x + hw && k < w; ++k)
                if (p[y * pitch + k] != 0) {
                    const int32_t L = LumaOf(image, ops, ox + k, oy + y);
                    if (L < m) m = L;
                }
            rowMin[y * w + x] = static_cast<int16_t>(m);
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t a = p[y * pitch + x];
            if (a == 0) continue;
            int32_t m = 256;
            for (int32_t k = y - hw > 0 ? y - hw : 0; k <= y + hw && k < h; ++k)
                if (rowMin[k * w + x] < m) m = rowMin[k * w + x];
            const int32_t L = LumaOf(image, ops, ox + x, oy + y);
            // The blurred band value a is the weight. With L = 200 and m = 40, a = 128 gives 120
            // and a = 255 gives 40.
            p[y * pitch + x] = m > 255 ? 0 : static_cast<uint8_t>((L * (256 - a) + a * m) >> 8);
        }
    Mem_Free(pool, rowMin);
    return 0;
}

}  // namespace

// Outlines a band around the curve, fills and blurs it into weights, computes darker luma values
// and writes them into the image. Other formats than YUV, curves of fewer than two points and very
// short ones return 0 with nothing changed.
int32_t PmrEye_DarkenAlongCurve(MemPool *pool, PmrImage *image, const LmvPoint *points, int32_t n) {
    if (image == nullptr || points == nullptr || n < 2 || !PmrFmt_IsYuv(image->format)) return 0;
    const LmvPoint a = points[0], b = points[n - 1];
    const int64_t ex = int64_t{b.x} - a.x, ey = int64_t{b.y} - a.y;
    // Half the band width is a 32nd of the distance between the curve's ends: 100 pixels give 3,
    // under 32 gives 0 and no band, and from 256 on it stays at 8.
    int32_t hw = static_cast<int32_t>(PmrIris_ISqrt64(static_cast<uint64_t>(ex * ex + ey * ey)) >> 5);
    if (hw < 1) return 0;
    if (hw > 8) hw = 8;
    // The copies are shifted along the axis the curve runs less along: sideways for a steep curve,
    // up and down otherwise. Shifting along the curve would leave hardly any width between them.
    const bool steep = (ey < 0 ? -ey : ey) > (ex < 0 ? -ex : ex);
    const int32_t sx = steep ? hw : 0, sy = steep ? 0 : hw;
    int64_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        minX = std::min<int64_t>(minX, int64_t{points[i].x} - sx);
        maxX = std::max<int64_t>(maxX, int64_t{points[i].x} + sx);
        minY = std::min<int64_t>(minY, int64_t{points[i].y} - sy);
        maxY = std::max<int64_t>(maxY, int64_t{points[i].y} + sy);
    }
    // The extra hw leaves an empty rim around the outline for the flood and the blur, except where
    // the image edge cuts it off.
    const int64_t left = std::max<int64_t>(minX - hw, 0), top = std::max<int64_t>(minY - hw, 0);
    const int64_t right = std::min<int64_t>(maxX + hw + 1, image->width), bottom = std::min<int64_t>(maxY + hw + 1, image->height);
    if (right <= left || bottom <= top) return 0;
    PmrImage band{};
    int32_t code = PmrImg_Create(pool, &band, PMR_FMT_PLANES1, static_cast<int32_t>(right - left),
                                 static_cast<int32_t>(bottom - top));
    if (code != 0) return code;
    const int32_t ox = static_cast<int32_t>(left), oy = static_cast<int32_t>(top);
    // Copies and end segments in band coordinates; lines leaving the band
    // are refused by the line routine, so every end is clamped in first.
    const auto at = [&](int32_t i, int32_t sign) {
        const int64_t x = int64_t{points[i].x} + sign * sx - ox, y = int64_t{points[i].y} + sign * sy - oy;
        return LmvPoint{static_cast<int32_t>(std::clamp<int64_t>(x, 0, band.width - 1)),
                        static_cast<int32_t>(std::clamp<int64_t>(y, 0, band.height - 1))};
    };
    // One copy of the curve on each side; the segments across both ends below close the outline,
    // without which the flood would run inside.
    for (int32_t sign : {1, -1})
        for (int32_t i = 0; i + 1 < n; ++i) {
            const LmvPoint p0 = at(i, sign), p1 = at(i + 1, sign);
            PmrImg_DrawLine(&band, &p0, &p1, 0xFF0000u, 0);
        }
    for (int32_t end : {0, n - 1}) {
        const LmvPoint p0 = at(end, 1), p1 = at(end, -1);
        PmrImg_DrawLine(&band, &p0, &p1, 0xFF0000u, 0);
    }
    code = CloseBand(pool, band);
    // Later steps run only while code is 0, and every path from here reaches the release of the
    // band at the end.
    if (code == 0)
        code = PmrMask_BoxBlur(pool, band.plane[0], band.pitch[0], PMR_SAMPLE_U8, band.plane[0], band.pitch[0],
                               PMR_SAMPLE_U8, band.width, band.height, 2 * hw);
    if (code == 0) code = DarkenTarget(pool, image, band, ox, oy, hw);
    if (code == 0) {
        const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
        // Writing waits until all targets are known, so the minima come from the luma as it was
        // and darkening does not spread from pixel to pixel.
        for (int32_t y = 0; y < band.height; ++y)
            for (int32_t x = 0; x < band.width; ++x) {
                const uint8_t v = band.plane[0][y * band.pitch[0] + x];
                // Zero marks pixels outside the band, which keep their luma.
                if (v == 0) continue;
                const uint32_t px = ops->get(image, ox + x, oy + y);
                // Only luma is replaced; the low 16 bits, the chroma, are carried over.
                ops->put(image, ox + x, oy + y, (px & 0xFFFFu) | (uint32_t{v} << 16));
            }
    }
    PmrImg_Free(pool, &band);
    return code;
}

// Darkens along both eye curves held by the engine. Only the descriptor is copied, so the caller's
// pixels change despite the const pointer. If the second eye fails, the first one stays darkened.
int32_t PMR_ProcessEyeRegions(PmrEngine *engine, const PmrImage *image) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    PmrImage img;
    // The format has to be resolved first, since the YUV test and the choice of pixel routines go
    // by it.
    PmrImg_ResolveFormat(&img, image);
    LmvPointGroup curves[2];
    int32_t code = PMR_GetEyeCurves(engine, &curves[0], &curves[1]);
    if (code != 0) return code;
    for (const LmvPointGroup &c : curves) {
        code = PmrEye_DarkenAlongCurve(engine->memHandle, &img, c.points, c.count);
        if (code != 0) return code;
    }
    return 0;
}
