// The catch light's dot mask in image orientation, and the removal of a
// small bright reflection under the new dot: flood the bright spot, grow it,
// and fill it from its surroundings, first along rows, then along columns.
#include <algorithm>

#include "makeup/effects/iris_effects.h"
#include "makeup/iris/pmr_iris.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"

namespace {

// Paints over a small bright reflection. PmrLight_RemoveReflection takes seeds from the dot's
// image pixels and floods each one in the patch frame, all into one visited plane so that no
// sample is counted twice. PmrLight_MapMask turns the grown plane into image orientation, still at
// patch scale. Runs of that mask are then replaced by mixes of the pixels at their ends, rows
// before columns, because the column pass averages with the row result.
constexpr int32_t kBright = 120;

// Rounds a 16.16 fixed-point value to the nearest integer, halves upward: 98304 (1.5) gives 2.
int32_t Rnd(int64_t v) { return static_cast<int32_t>((v + 32768) >> 16); }

bool InImage(const PmrImage *img, LmvPoint p) { return p.x >= 0 && p.y >= 0 && p.x < img->width && p.y < img->height; }

// Luma of a patch point's image pixel; -1 outside the image (never bright).
int32_t LumaAtPatch(const PmrImage *img, const PmrEyeTransform *t, int32_t x, int32_t y) {
    const LmvPoint p = PmrEye_PatchToImage(x, y, t);
    return InImage(img, p) ? PmrImg_GetLuma(img, p.x, p.y) : -1;
}

// Depth-first fill of the bright spot around a seed, relative to the mask
// rectangle; the stack never holds more than wm * hm entries.
int32_t FillBright(MemPool *pool, const PmrImage *image, const PmrEyeTransform *t, const PmrIrisMask *mask,
                   PmrPlane *visited, int32_t seedX, int32_t seedY, int32_t *count) {
    const int32_t wm = visited->width, hm = visited->height, cap = wm * hm;
    const int32_t maskPitch = (wm + 3) & ~3;
    auto *stack = static_cast<int32_t *>(Mem_Alloc(pool, static_cast<uint32_t>(cap * sizeof(int32_t))));
    if (!stack) return LMV_ERR_NO_MEMORY;
    int32_t top = 0, n = 0;
    stack[top++] = seedY * wm + seedX;
    while (top > 0) {
        const int32_t at = stack[--top], x = at % wm, y = at / wm;
        uint8_t &mark = visited->data[static_cast<ptrdiff_t>(y) * visited->pitch + x];
        // A sample can be pushed by several neighbours before it is popped; only the first pop
        // marks and counts it.
        if (mark == 255) continue;
        mark = 255;
        ++n;
        const int32_t luma = LumaAtPatch(image, t, mask->left + x, mask->top + y);
        // Four more pushes must still fit. Near a full stack the sample stays marked and counted
        // but spreads no further.
        if (top >= cap - 4) continue;
        const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= wm || ny[k] >= hm) continue;
            if (visited->data[static_cast<ptrdiff_t>(ny[k]) * visited->pitch + nx[k]] == 255) continue;
            if (mask->data[static_cast<ptrdiff_t>(ny[k]) * maskPitch + nx[k]] == 0) continue;
            const int32_t l = LumaAtPatch(image, t, mask->left + nx[k], mask->top + ny[k]);
            // The neighbour must exceed 120 and be at most 9 darker than the sample it is reached
            // from: from 200, 191 joins and 190 does not. The step is local, so a gradual slope is
            // followed down to 121.
            if (l > kBright && luma - l < 10) stack[top++] = ny[k] * wm + nx[k];
        }
    }
    Mem_Free(pool, stack);
    *count = n;
    return 0;
}

// Opens a run at a non-zero sample, closes it at a zero one; samples outside
// V neither open nor close.
template <typename Close>
void RunPass(int32_t from, int32_t to, int32_t scale, int32_t limit, const LmvMask &v, int32_t fixed, bool alongX,
             const Close &close) {
    int32_t start = -1;
    for (int32_t i = from; i < to; ++i) {
        const int32_t q = Rnd(int64_t{i - from} * scale);
        if (q < 0 || q >= limit) continue;
        const int32_t value = alongX ? v.data[static_cast<ptrdiff_t>(fixed) * v.pitch + q]
                                     : v.data[static_cast<ptrdiff_t>(q) * v.pitch + fixed];
        if (value != 0) {
            if (start < 0) start = i;
        } else if (start >= 0) {
            close(start, i);
            start = -1;
        }
    }
    // A run closed by a zero sample passes that sample's position as its end; one still open here
    // passes the last position of the range. InterpolateRun paints up to and including the end it
    // gets.
    if (start >= 0) close(start, to - 1);
}

// Fills the pixels between the run's outer neighbours a and b (clamped to
// the image) with the straight mix of the two, per packed channel; along a
// column the mix is averaged with what the row pass left.
void InterpolateRun(PmrImage *image, int32_t fixed, int32_t from, int32_t to, bool alongRow) {
    // From 10 and to 15 mix pixels 9 and 16 and paint 10 to 15. At the image border the clamped
    // end pixel itself serves as a source and keeps its value.
    const int32_t a = std::max(from - 1, 0), b = std::min(to + 1, (alongRow ? image->width : image->height) - 1);
    if (b <= a) return;
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    auto at = [&](int32_t i) { return alongRow ? LmvPoint{i, fixed} : LmvPoint{fixed, i}; };
    const uint32_t pa = ops->get(image, at(a).x, at(a).y), pb = ops->get(image, at(b).x, at(b).y);
    for (int32_t i = a + 1; i < b; ++i) {
        const LmvPoint p = at(i);
        const uint32_t cur = alongRow ? 0 : ops->get(image, p.x, p.y);
        uint32_t v = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            const int32_t ca = (pa >> sh) & 255, cb = (pb >> sh) & 255;
            // Weights follow the distance: 100 at pixel 9 and 140 at pixel 13 give (140 * 1 + 100
            // * 3) / 4 = 110 at pixel 10.
            int32_t mix = (cb * (i - a) + ca * (b - i)) / (b - a);
            if (!alongRow) mix = (mix + static_cast<int32_t>((cur >> sh) & 255) + 1) >> 1;
            v |= static_cast<uint32_t>(mix) << sh;
        }
        ops->put(image, p.x, p.y, v);
    }
}

}  // namespace

int32_t PmrLight_MapMask(MemPool *pool, LmvMask *out, const LmvMask *source, int32_t s, int32_t c, int32_t centred) {
    // Scale 1.0 both ways in 16.16, so the mask is only turned and keeps its patch scale.
    const PmrEyeTransform turn{s, c, 65536, 65536};
    const LmvRect src{source->left, source->top, source->right, source->bottom};
    LmvRect r = PmrEye_PatchRectToImage(&src, &turn);
    // Keep at least one even pixel pair for the blend's rounding.
    if (((r.left + 1) & ~1) >= (r.right & ~1)) {
        // Left 3 and right 4 hold no whole even pair, so they widen to 2 and 4.
        r.left &= ~1;
        r.right = (r.right + 1) & ~1;
    }
    if (((r.top + 1) & ~1) >= (r.bottom & ~1)) {
        r.top &= ~1;
        r.bottom = (r.bottom + 1) & ~1;
    }
    const int32_t rc = PmrMask_Alloc(pool, out, &r);
    if (rc != 0) return rc;
    const int32_t ow = r.right - r.left, oh = r.bottom - r.top;
    const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
    if (centred) {
        // The offset is negative when the source is larger, and the loops then skip its border: 8
        // samples into 6 give -1 and copy samples 1 to 6.
        const int32_t ox = (ow - sw) / 2, oy = (oh - sh) / 2;
        for (int32_t j = std::max(0, -oy); j < sh && oy + j < oh; ++j)
            for (int32_t i = std::max(0, -ox); i < sw && ox + i < ow; ++i)
                out->data[static_cast<ptrdiff_t>(oy + j) * out->pitch + ox + i] =
                    source->data[static_cast<ptrdiff_t>(j) * source->pitch + i];
        return 0;
    }
    // Walking the output rather than the source leaves no holes after the turn. Pixels that map
    // outside the source are left as PmrMask_Alloc delivered them.
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const LmvPoint p = PmrEye_ImageToPatch(x, y, &turn);
            if (p.x < src.left || p.x >= src.right || p.y < src.top || p.y >= src.bottom) continue;
            out->data[static_cast<ptrdiff_t>(y - r.top) * out->pitch + (x - r.left)] =
                source->data[static_cast<ptrdiff_t>(p.y - src.top) * source->pitch + (p.x - src.left)];
        }
    return 0;
}

void PmrLight_InterpolateRow(PmrImage *image, int32_t y, int32_t x0, int32_t x1) {
    InterpolateRun(image, y, x0, x1, true);
}

void PmrLight_InterpolateColumn(PmrImage *image, int32_t x, int32_t y0, int32_t y1) {
    InterpolateRun(image, x, y0, y1, false);
}

// Each failure return comes before the first write to the image, so an error leaves the picture
// unchanged.
int32_t PmrLight_RemoveReflection(MemPool *pool, PmrImage *image, const LmvRect *dot, const PmrEyeTransform *t,
                                  const PmrIrisMask *mask) {
    const int32_t wm = mask->right - mask->left, hm = mask->bottom - mask->top;
    if (wm < 1 || hm < 1) return 0;
    PmrPlane visited{};
    int32_t rc = PmrImg_AllocPlane(pool, &visited, wm, hm);
    if (rc != 0) return rc;
    struct Free {
        MemPool *pool;
        PmrPlane *p;
        LmvMask *m;
        ~Free() {
            PmrImg_FreePlane(pool, p);
            PmrMask_Free(pool, m);
        }
    };
    LmvMask v{};
    const Free guard{pool, &visited, &v};
    const int32_t maskPitch = (wm + 3) & ~3;
    const LmvRect seeds = PmrMath_RectIntersect(*dot, PmrMath_RectOfSize(image->width, image->height));
    // Counts the flooded samples before they are grown. A 32 x 32 mask allows up to 32 of them; 33
    // leave the image untouched.
    int64_t total = 0;
    for (int32_t y = seeds.top; y < seeds.bottom; ++y)
        for (int32_t x = seeds.left; x < seeds.right; ++x) {
            const LmvPoint p = PmrEye_ImageToPatch(x, y, t);
            const int32_t mx = p.x - mask->left, my = p.y - mask->top;
            if (mx < 0 || my < 0 || mx >= wm || my >= hm) continue;
            if (mask->data[static_cast<ptrdiff_t>(my) * maskPitch + mx] == 0) continue;
            if (visited.data[static_cast<ptrdiff_t>(my) * visited.pitch + mx] == 255) continue;
            if (PmrImg_GetLuma(image, x, y) <= kBright) continue;
            int32_t n = 0;
            rc = FillBright(pool, image, t, mask, &visited, mx, my, &n);
            if (rc != 0) return rc;
            total += n;
        }
    // Nothing bright, or a bright area too large to be a reflection.
    if (total == 0 || 32 * total > int64_t{wm} * hm) return 0;
    // Grows the spot by a sixteenth of the longer side, so that its dimmer rim is replaced too and
    // the mixing starts from pixels farther out. Sides below 16 give 0.
    rc = PmrMask_CopyDilate(pool, &visited, &visited, std::max(wm, hm) / 16);
    if (rc != 0) return rc;
    const LmvMask source{visited.data, visited.pitch, mask->left, mask->top, mask->right, mask->bottom};
    rc = PmrLight_MapMask(pool, &v, &source, t->sin, t->cos, 0);
    if (rc != 0) return rc;
    const int32_t vw = v.right - v.left, vh = v.bottom - v.top;
    // The turned mask is still at patch scale: invScale brings its rectangle to image size, and
    // scale leads back from an image offset to a mask sample. With invScale 131072 and scale
    // 32768, left 10 becomes 20 and offset 3 reads sample 2.
    const int32_t L = Rnd(int64_t{v.left} * t->invScale), T = Rnd(int64_t{v.top} * t->invScale);
    const int32_t R = Rnd(int64_t{v.right} * t->invScale), B = Rnd(int64_t{v.bottom} * t->invScale);
    for (int32_t y = std::max(T, 0); y < std::min(B, image->height); ++y) {
        const int32_t r = Rnd(int64_t{y - T} * t->scale);
        if (r < 0 || r >= vh) continue;
        // L and R may lie outside the image; InterpolateRun clamps the ends and drops a run that
        // is wholly outside.
        RunPass(L, R, t->scale, vw, v, r, true,
                [&](int32_t a, int32_t b) { PmrLight_InterpolateRow(image, y, a, b); });
    }
    for (int32_t x = std::max(L, 0); x < std::min(R, image->width); ++x) {
        const int32_t q = Rnd(int64_t{x - L} * t->scale);
        if (q < 0 || q >= vw) continue;
        RunPass(T, B, t->scale, vh, v, q, false,
                [&](int32_t a, int32_t b) { PmrLight_InterpolateColumn(image, x, a, b); });
    }
    return 0;
}
