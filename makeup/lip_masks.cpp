// The lip mask: from the lip-shape template (six points) or from the lip
// contours, refined by the redness of the lips when asked, then feathered;
// and the plain form without refinement or feathering.
#include <string.h>

#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"

using pmr_region::At;
using pmr_region::MaskGuard;

// The pixels reached are those joined to the seed by steps to a neighbour
// whose value is at least the current one (an unvisited pixel still holds
// its first value when tested), whatever the visiting order; each gets
// 255 - v. So each pixel is queued once, marked when pushed: at most w*h
// entries, below the 4wh - 4 at which the depth-first form stops pushing,
// a bound it never reaches either (at most 1 + 3 entries per visit).
int32_t PmrMask_SeedFill(MemPool *mem, PmrPlane *plane, uint16_t x, uint16_t y) {
    const int32_t w = plane->width, h = plane->height;
    // An empty plane or a seed outside it is not an error: nothing is filled.
    if (w < 1 || h < 1 || x >= w || y >= h) return 0;
    // Stack coordinates are 16-bit.
    if (w > 65535 || h > 65535) return LMV_ERR_NO_MEMORY;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The mark map has a frame of marked cells, so neighbours need no bounds
    // test: a cell outside the plane is never pushed.
    const size_t vw = static_cast<size_t>(w) + 2, cells = vw * (static_cast<size_t>(h) + 2);
    // Two entries, x and y, for each pixel. Since a pixel is marked as it is pushed and so enters
    // once, the stack cannot overflow.
    uint16_t *stack = Mem_AllocArray<uint16_t>(mem, 2 * pixels);
    MemGuard<uint16_t> stackGuard(mem, stack);
    uint8_t *marked = Mem_AllocArray<uint8_t>(mem, cells);
    MemGuard<uint8_t> markedGuard(mem, marked);
    if (stack == nullptr || marked == nullptr) return LMV_ERR_NO_MEMORY;
    // The first and last rows of the frame; the loop below marks the two side cells of each row
    // and clears the cells between. For a plane 3 wide, vw is 5 and cells 1 to 3 of a row stand
    // for pixels.
    memset(marked, 1, vw);
    memset(marked + cells - vw, 1, vw);
    for (size_t r = 1; r <= static_cast<size_t>(h); ++r) {
        marked[r * vw] = 1;
        memset(marked + r * vw + 1, 0, static_cast<size_t>(w));
        marked[r * vw + vw - 1] = 1;
    }
    uint8_t *const data = plane->data;
    const ptrdiff_t pitch = plane->pitch;
    // The same four steps, left, right, up and down, as offsets in the mark map and in the plane.
    // Their order must match nx and ny below.
    const ptrdiff_t dv[4] = {-1, 1, -static_cast<ptrdiff_t>(vw), static_cast<ptrdiff_t>(vw)};
    const ptrdiff_t dp[4] = {-1, 1, -pitch, pitch};
    size_t top = 0;
    stack[0] = x, stack[1] = y, top = 1;
    marked[(static_cast<size_t>(y) + 1) * vw + x + 1] = 1;
    while (top > 0) {
        --top;
        const int32_t cx = stack[2 * top], cy = stack[2 * top + 1];
        uint8_t *mark = marked + (static_cast<size_t>(cy) + 1) * vw + static_cast<size_t>(cx) + 1;
        uint8_t *p = data + cy * pitch + cx;
        const uint8_t v = *p;
        *p = static_cast<uint8_t>(255 - v);
        const int32_t nx[4] = {cx - 1, cx + 1, cx, cx}, ny[4] = {cy, cy, cy - 1, cy + 1};
        for (int32_t k = 0; k < 4; ++k) {
            // The mark is tested first, so a neighbour outside the plane is rejected before its
            // pixel would be read. The value test lets a fill climb from 0 onto a line of 255 but
            // not step down from 255 to the 0 beyond, which is how a drawn curve stops it.
            if (mark[dv[k]] || p[dp[k]] < v) continue;
            mark[dv[k]] = 1;
            stack[2 * top] = static_cast<uint16_t>(nx[k]);
            stack[2 * top + 1] = static_cast<uint16_t>(ny[k]);
            ++top;
        }
    }
    return 0;
}

namespace {

// Division rounds towards zero, so -5 / 4 gives -1, not -2.
int32_t Truncate(int32_t v, int32_t scale) { return v / scale; }

// A scaled point relative to the mask origin, saturated to 32 bits.
LmvPoint Relative(LmvPoint p, const LmvMask &m, int32_t scale) {
    // Only the mask origin is multiplied by scale, since the point is already scaled. With scale
    // 32768 and left = 10, an x of 344064 (10.5 pixels) becomes 16384, half a pixel into the mask.
    const int64_t x = int64_t{p.x} - int64_t{m.left} * scale, y = int64_t{p.y} - int64_t{m.top} * scale;
    auto sat = [](int64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v)); };
    return LmvPoint{sat(x), sat(y)};
}

// The closed curve drawn with 255, then every border pixel below 255 seeds a
// fill: the outside turns 255, the line 0, the inside stays 0.
int32_t DrawAndFillOutside(MemPool *mem, LmvMask *m, const LmvPointGroup *curve, int32_t scale) {
    const int32_t w = pmr_region::Width(*m), h = pmr_region::Height(*m);
    for (int32_t i = 0; i < curve->count; ++i) {
        const LmvPoint a = Relative(curve->points[i], *m, scale);
        // The modulo joins the last point back to the first and closes the curve; a single point
        // gives a segment from itself to itself.
        const LmvPoint b = Relative(curve->points[(i + 1) % curve->count], *m, scale);
        PmrMask_DrawScaledLine(m->data, m->pitch, w, h, &a, &b, scale, 255);
    }
    PmrPlane plane;
    PmrMask_AsPlane(&plane, m);
    auto seed = [&](int32_t x, int32_t y) {
        // Pixels at 255 are skipped because they belong to the curve or to an outside already
        // filled. Seeding there again would turn that area back to 0.
        if (*At(*m, m->left + x, m->top + y) >= 255) return 0;
        return PmrMask_SeedFill(mem, &plane, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    };
    for (int32_t x = 0; x < w; ++x) {
        // Running out of memory, or a plane too large for the stack's coordinates, is the only
        // failure PmrMask_SeedFill reports, and both carry this same code.
        if (seed(x, 0) != 0 || seed(x, h - 1) != 0) return LMV_ERR_NO_MEMORY;
    }
    for (int32_t y = 1; y < h - 1; ++y) {
        if (seed(0, y) != 0 || seed(w - 1, y) != 0) return LMV_ERR_NO_MEMORY;
    }
    return 0;
}

}  // namespace

// Builds one mask per contour on the same box and combines them with XOR. Points are in units of 1
// / scale pixel. An empty inner contour is treated as absent, while an empty outer one is an
// error.
int32_t PmrRegion_LipMaskFromCurves(MemPool *mem, const LmvPointGroup *outer, const LmvPointGroup *inner,
                                    int32_t scale, LmvMask *out) {
    if (outer == nullptr || out == nullptr) return LMV_ERR_INVALID_PARAM;
    if (outer->points == nullptr || outer->count < 1) return PMR_ERR_LIP_MODE;
    if (scale < 1) return LMV_ERR_INVALID_PARAM;
    if (inner != nullptr && (inner->points == nullptr || inner->count < 1)) inner = nullptr;
    // The limits start inverted, so the first point sets all four.
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    const LmvPointGroup *groups[2] = {outer, inner};
    for (const LmvPointGroup *g : groups) {
        if (g == nullptr) continue;
        for (int32_t i = 0; i < g->count; ++i) {
            const int32_t x = Truncate(g->points[i].x, scale), y = Truncate(g->points[i].y, scale);
            l = x < l ? x : l, t = y < t ? y : t, r = x > r ? x : r, b = y > b ? y : b;
        }
    }
    // The box needs a margin for the later feathering. The added 1 makes right and bottom
    // exclusive: points from column 10 to 29 are 20 wide, and a radius of 3 gives columns 7 up to,
    // but not including, 33.
    const int32_t grow = pmr_region::LipRadius(int64_t{r} + 1 - l, int64_t{b} + 1 - t);
    const LmvRect box{l - grow, t - grow, r + 1 + grow, b + 1 + grow};
    LmvMask work{};
    MaskGuard workGuard(mem, &work);
    if (PmrMask_Alloc(mem, &work, &box) != 0) return LMV_ERR_NO_MEMORY;
    if (inner != nullptr) {
        const int32_t status = DrawAndFillOutside(mem, &work, inner, scale);
        if (status != 0) return status;
    } else {
        // Without an inner contour this plane stands for "outside the mouth everywhere", so the
        // XOR below keeps the whole area within the outer curve.
        PmrMask_Fill(&work, 255);
    }
    // The old mask in out is dropped only now, so bad parameters or a failure on the inner contour
    // leave it as it was.
    PmrMask_Free(mem, out);
    MaskGuard outGuard(mem, out);
    if (PmrMask_Alloc(mem, out, &box) != 0) return LMV_ERR_NO_MEMORY;
    const int32_t status = DrawAndFillOutside(mem, out, outer, scale);
    if (status != 0) return status;
    const int32_t w = pmr_region::Width(*out);
    for (int32_t y = out->top; y < out->bottom; ++y) {
        uint8_t *o = At(*out, out->left, y);
        const uint8_t *s = At(work, work.left, y);
        // Each plane holds 255 outside its curve and 0 on and inside it. Outside both, 255 ^ 255 =
        // 0; between them, 0 ^ 255 = 255; in the mouth, 0 ^ 0 = 0. Only the lips remain.
        for (int32_t x = 0; x < w; ++x) o[x] = static_cast<uint8_t>(o[x] ^ s[x]);
    }
    outGuard.release();
    return 0;
}

// Works in two passes: the first measures the redness under the mask and its histogram, the second
// stretches it between lo and hi and multiplies it into the mask. The mask's rectangle is read as
// image coordinates.
int32_t PmrRegion_AdaptLipMask(MemPool *mem, const PmrImage *image, LmvMask *mask) {
    if (image == nullptr || mask == nullptr || mask->data == nullptr || image->width < 1 || image->height < 1)
        return LMV_ERR_INVALID_PARAM;
    const int32_t w = pmr_region::Width(*mask), h = pmr_region::Height(*mask);
    if (w < 1 || h < 1) return 0;
    // The plane is written only where the mask is non-zero and on the image. The second pass reads
    // only those pixels, because off-image ones have been set to 0 by then.
    PmrPlane gplane{};
    if (PmrImg_AllocPlane(mem, &gplane, w, h) != 0) return LMV_ERR_NO_MEMORY;
    MemGuard<uint8_t> planeGuard(mem, gplane.data);
    uint64_t *hist = Mem_AllocArray<uint64_t>(mem, 256);
    MemGuard<uint64_t> histGuard(mem, hist);
    if (hist == nullptr) return LMV_ERR_NO_MEMORY;
    memset(hist, 0, 256 * sizeof(uint64_t));
    PmrImage resolved;
    PmrImg_ResolveFormat(&resolved, image);
    const PmrGetPixelFn get = PmrImg_PixelOps(resolved.format)->get;
    uint64_t n = 0, sum = 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *m = At(*mask, mask->left, mask->top + y);
        uint8_t *g = gplane.data + static_cast<ptrdiff_t>(y) * gplane.pitch;
        const int64_t iy = int64_t{mask->top} + y;
        for (int32_t x = 0; x < w; ++x) {
            if (m[x] == 0) continue;
            const int64_t ix = int64_t{mask->left} + x;
            // Samples off the image are not counted and end as 0.
            if (ix < 0 || iy < 0 || ix >= resolved.width || iy >= resolved.height) {
                m[x] = 0;
                continue;
            }
            const uint32_t px = get(&resolved, static_cast<int32_t>(ix), static_cast<int32_t>(iy));
            // A lower ratio gives a higher v, so v rises with redness. It indexes the histogram
            // and must stay within 0 to 255.
            const int32_t v = 255 - PmrConv_GreenRedRatio(static_cast<int32_t>((px >> 16) & 0xFF),
                                                          static_cast<int32_t>((px >> 8) & 0xFF),
                                                          static_cast<int32_t>(px & 0xFF));
            g[x] = static_cast<uint8_t>(v);
            ++hist[v];
            sum += static_cast<uint64_t>(v);
            ++n;
        }
    }
    int32_t lo = 0, hi = 256;
    int64_t step = 0, scale = 0;
    if (n > 0) {
        // Skips the rare extremes: lo is the first level at which the running count exceeds 1/1024
        // of the samples, and hi is found the same way from the top. With n = 10240 more than 10
        // samples are needed, so a few stray pixels do not set the range.
        uint64_t acc = hist[0];
        while (lo < 255 && acc * 1024 <= n) acc += hist[++lo];
        hi = 255;
        acc = hist[255];
        while (hi > lo + 1 && acc * 1024 <= n) acc += hist[--hi];
        // Uniform saturated lips give lo = hi = 255.
        if (hi <= lo) hi = lo + 1;
        // If every sample is 0, scale stays 0 and the second pass clears the mask.
        if (sum > 0) {
            // This is 8192 divided by the mean redness, rounded. The shift by 14 below then makes
            // the factor t / (2 * mean): with mean 64 the scale is 128, and a t of 128 leaves the
            // mask value unchanged.
            float s = 8192.0f * static_cast<float>(n) / static_cast<float>(sum) + 0.5f;
            s = s > 2147483647.0f ? 2147483647.0f : s;
            scale = static_cast<int64_t>(s);
        }
        // A fixed-point step of 2^20 over the range. With lo = 100 and hi = 200 it is 10485, and g
        // = 150 gives 50 * 10485 >> 12 = 127. The range is at least 1 here, so the division is
        // defined.
        step = 1048576 / (hi - lo);
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *m = At(*mask, mask->left, mask->top + y);
        const uint8_t *g = gplane.data + static_cast<ptrdiff_t>(y) * gplane.pitch;
        for (int32_t x = 0; x < w; ++x) {
            if (m[x] == 0) continue;
            const int64_t t = g[x] <= lo ? 0 : (g[x] >= hi ? 255 : ((int64_t{g[x]} - lo) * step) >> 12);
            // Products can exceed a byte: with scale 128, a mask value of 200 and t = 255 give
            // 398, stored as 255.
            const int64_t v = (int64_t{m[x]} * t * scale) >> 14;
            m[x] = static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
        }
    }
    return 0;
}

namespace {

// The lip-shape template as a one-plane view when it is a gray picture.
bool LipTemplate(const PmrEngine *engine, PmrModel *view) {
    // Accepts only plane formats with a first plane and a real size. The view is a copy of the
    // model's fields with its format set to one plane, so the engine's own model keeps its format.
    const PmrModel &m = engine->lip.lipShapeModel;
    if ((m.format != PMR_FMT_PLANES1 && m.format != PMR_FMT_PLANES2) || m.plane[0] == nullptr || m.width < 1 ||
        m.height < 1)
        return false;
    *view = m;
    view->format = PMR_FMT_PLANES1;
    return true;
}

// Contour path: the outer fixed-point contour, and the inner one when asked.
int32_t FromContours(PmrEngine *engine, bool withInner, LmvMask *out) {
    LmvPointGroup outer{}, inner{};
    const int32_t status = PmrCurve_LipCurvesFixed(engine, &outer, &inner);
    if (status != 0) return status;
    // The contours are in units of 1/32768 pixel, hence this scale. Without the inner contour the
    // mask covers the mouth opening too.
    return PmrRegion_LipMaskFromCurves(engine->memHandle, &outer, withInner ? &inner : nullptr, 32768, out);
}

// Mode 2 uses the template when there is a usable one and otherwise falls back to the contours, as
// mode 3 does. The redness step runs before the softening, so its pixel-sized detail is smoothed
// along with the edges.
int32_t BuildLipMask(PmrEngine *engine, LmvMask *m) {
    MemPool *mem = engine->memHandle;
    const int32_t mode = engine->geometry.lipMode;
    const bool adaptive = engine->adaptiveLipMask != 0;
    PmrModel view;
    int32_t status;
    if (mode == 2 && LipTemplate(engine, &view)) status = PmrRegion_LipMaskFromTemplate(mem, engine->geometry.lip6, m, &view);
    else if (mode == 2 || mode == 3) status = FromContours(engine, !adaptive, m);
    else status = PMR_ERR_LIP_MODE;
    if (status != 0) return status;
    // The template path can succeed without allocating anything, when the placed template has no
    // area left to cover.
    if (m->data == nullptr) return 0;
    if (adaptive) {
        status = PmrRegion_AdaptLipMask(mem, engine->input, m);
        if (status != 0) return status;
    }
    const int32_t w = pmr_region::Width(*m), h = pmr_region::Height(*m);
    const int32_t r = pmr_region::LipRadius(w, h);
    // The softening follows the mode, not the path taken: mode 2 is blurred even when it fell back
    // to the contours. For the feather, a radius of 4 gives a step of 255 / 5 = 51.
    if (mode == 2) return PmrMask_BoxBlur(mem, m->data, m->pitch, PMR_SAMPLE_U8, m->data, m->pitch, PMR_SAMPLE_U8, w, h, 2 * r);
    return PmrMask_Feather(mem, m->data, m->pitch, w, h, 255 / (r + 1), r);
}

}  // namespace

// The mask is built on the first call and kept in the engine, so later calls return the same
// pixels until it is dropped.
int32_t PMR_GetLipMask(PmrEngine *engine, LmvMask *out) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.lipMode == 0) return PMR_ERR_NO_KEYPOINTS;
    int32_t status = 0;
    if (engine->lipMask.data == nullptr) {
        PmrLip_DropMask(engine);
        status = BuildLipMask(engine, &engine->lipMask);
        // A partial mask would later be reused as whole.
        if (status != 0) PmrLip_DropMask(engine);
        else engine->lipMaskBase = engine->lipMask.data;
    }
    // The caller gets a copy of the mask's fields, not of its pixels, which remain the engine's.
    // This also happens after a failed build, so the status has to be checked first.
    if (out != nullptr) *out = engine->lipMask;
    return status;
}

// Keeps its own cached mask, separate from the refined one, so the two can be requested in either
// order.
int32_t PMR_GetPlainLipMask(PmrEngine *engine, LmvMask *out) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.lipMode == 0) return PMR_ERR_NO_KEYPOINTS;
    int32_t status = 0;
    LmvMask &m = engine->lipMaskPlain;
    if (m.data == nullptr) {
        PmrModel view;
        if (engine->geometry.lipMode == 2 && LipTemplate(engine, &view)) {
            // Works on a copy so that the engine's own points stay as detected.
            LmvPoint lips[6];
            memcpy(lips, engine->geometry.lip6, sizeof lips);
            // Both inner points move to their midpoint, for example y = 100 and y = 110 both
            // become 105. The mouth opening then has no area on the face.
            const LmvPoint mid{static_cast<int32_t>((int64_t{lips[4].x} + lips[5].x) / 2),
                               static_cast<int32_t>((int64_t{lips[4].y} + lips[5].y) / 2)};
            lips[4] = lips[5] = mid;
            status = PmrRegion_LipMaskFromTemplate(engine->memHandle, lips, &m, &view);
        } else {
            status = FromContours(engine, false, &m);
        }
        if (status != 0) PmrMask_Free(engine->memHandle, &m);
    }
    if (out != nullptr) *out = m;
    return status;
}
