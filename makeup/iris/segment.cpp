// Iris mask segmentation: every pixel of the circle's square measured for
// darkness and for blue-green colour, both stretched by their histograms,
// the measure that covers more of the lower iris kept; and the refit that
// moves the circle onto the mask's mass.
#include <cstdlib>

#include "makeup/iris/iris_core.h"
#include "makeup/iris/iris_read.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Returns null both for a size below one byte and for a failed allocation, and the callers report
// either as out of memory. The zero fill matters: pixels that are never measured or copied later
// must read as empty mask.
uint8_t *AllocZeroed(MemPool *pool, int32_t pitch, int32_t h) {
    const int64_t bytes = PmrImg_BlockBytes(pitch, h);
    if (bytes < 1) return nullptr;
    auto *p = static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (p != nullptr) Mem_Set(p, 0, static_cast<uint32_t>(bytes));
    return p;
}

// Frees whatever p holds when the scope ends, so each early return in PmrIris_SegmentEye releases
// its work memory. p may be re-pointed before then, and the last value is the one freed.
struct Scratch {
    MemPool *pool;
    void *p = nullptr;
    ~Scratch() {
        if (p != nullptr) Mem_Free(pool, p);
    }
};

}  // namespace

// Gives a as luma, raised by chroma for blue-green pixels, and b as the strength of that colour.
// For R=40, G=100, B=120 and C=20, saturation is 128 and hue 139, so a is L+20 and b is 140*128>>8
// = 70. Both results stay within 0..255, which lets the caller use them as histogram indices.
void PmrIris_PixelMeasure(uint32_t rgb, int32_t L, int32_t C, int32_t *a, int32_t *b) {
    const int32_t R = (rgb >> 16) & 255, G = (rgb >> 8) & 255, B = rgb & 255;
    const int32_t mx = R > G ? (R > B ? R : B) : (G > B ? G : B);
    const int32_t mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
    *a = L;
    *b = 0;
    // A grey pixel has no hue, and leaving here also keeps d and s from being zero in the
    // divisions below.
    if (mx == mn) return;
    int32_t s = mx + mn;
    if (s >= 254) s = 510 - s;
    const int32_t d = mx - mn;
    const int32_t saturation = (255 * d + s / 2) / s;
    int32_t hue;
    if (R == mx)
        hue = 42 * (G - B) / d;
    else if (G == mx)
        hue = 42 * (B - R) / d + 85;
    else
        hue = 42 * (R - G) / d + 170;
    if (hue > 255) hue -= 255;
    if (hue <= 50 || hue >= 195) return;
    // The weight ramps at both ends of the hue band so that the measure has no hard edge: hue 51
    // gives 1, 53 gives 3, 54 to 191 give the full 4, and 194 gives 1 again.
    const int32_t w = hue >= 54 && hue <= 191 ? 4 : (hue <= 53 ? hue - 50 : 195 - hue);
    // From 192 upwards the brightness term falls instead of rising, from 192 at mx=192 to 3 at
    // mx=255, so near-white pixels hardly count as coloured.
    const int32_t m = mx >= 192 ? (mx * (256 - mx)) >> 6 : mx + C;
    *b = Clamp255(((m * w) / 4 * saturation) >> 8);
    *a = Clamp255(L + (C * w) / 4);
}

// Rewrites both planes in place. B is stretched upwards, while A is inverted so that dark pixels
// end up high and the two can be compared as masks. The histograms are overwritten and can't be
// read as counts afterwards.
void PmrIris_StretchPlanes(uint8_t *A, uint8_t *B, int32_t pitch, const LmvRect *region, int32_t *histA,
                           int32_t *histB, int64_t n) {
    int32_t loA, hiA, loB, hiB;
    PmrIris_Percentiles(histA, n, false, &loA, &hiA);
    PmrIris_Percentiles(histB, n, false, &loB, &hiB);
    // Limits that lie too low are pulled halfway to a fixed level, so a nearly colourless eye
    // isn't stretched to full strength: hiB=20 becomes 50.
    if (hiB < 80) hiB = (hiB + 80) >> 1;
    if (loA < 60) loA = (loA + 60) >> 1;
    if (hiA <= loA) hiA = (hiA + 60) >> 1;
    if (!(loA < hiA && loB < hiB)) return;
    // The gains carry ten fractional bits and overshoot on purpose of the clamp: B is full at
    // about 80% of its range, and A reaches zero at about 36%. With loA=60 and hiA=160, a value of
    // 60 maps to 255, 80 to 115 and 97 to 0.
    const int64_t gB = 327680 / (hiB - loB), gA = 720896 / (hiA - loA);
    // The histograms are done with: they become the mapping tables.
    for (int32_t v = 0; v < 256; ++v) {
        histB[v] = Clamp255(((v - loB) * gB) >> 10);
        histA[v] = 255 - Clamp255(((v - loA) * gA) >> 10);
    }
    // Zero has to stay zero, because skipped pixels hold it. Without this the inverted table would
    // turn them into the darkest part of the iris.
    histA[0] = 0;
    histB[0] = 0;
    for (int32_t y = region->top; y < region->bottom; ++y)
        for (int32_t x = region->left; x < region->right; ++x) {
            B[y * pitch + x] = static_cast<uint8_t>(histB[B[y * pitch + x]]);
            A[y * pitch + x] = static_cast<uint8_t>(histA[A[y * pitch + x]]);
        }
}

// Sums each plane over a disc centred in the region, with half its width as radius, leaving out
// the top 7/32 of the rows. A tie goes to darkness.
int32_t PmrIris_ChooseMeasure(const uint8_t *A, const uint8_t *B, int32_t pitch, const LmvRect *region) {
    const int32_t w = region->right - region->left, h = region->bottom - region->top;
    const int64_t r2 = int64_t{w / 2} * (w / 2);
    int64_t sumA = 0, sumB = 0;
    for (int32_t y = 7 * h / 32; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t dx = x - w / 2, dy = y - h / 2;
            if (dx * dx + dy * dy >= r2) continue;
            const int32_t i = (region->top + y) * pitch + region->left + x;
            sumA += A[i];
            sumB += B[i];
        }
    return sumB > sumA ? 1 : 0;
}

int32_t PmrIris_SegmentEye(MemPool *pool, const PmrImage *image, const PmrEyePatch *patch, const PmrIrisCircle *circle,
                           PmrIrisMask *mask, const PmrEyeTransform *t) {
    const int32_t cx = circle->x, cy = circle->y, r = circle->r;
    // Cleared first, so a return before the allocation leaves a null pointer. Failures after it
    // leave the plane in the mask, for the caller to free.
    mask->data = nullptr;
    mask->colourIris = 0;
    mask->left = cx - r;
    mask->top = cy - r;
    mask->right = cx + r + 1;
    mask->bottom = cy + r + 1;
    const LmvRect square{mask->left, mask->top, mask->right, mask->bottom};
    const LmvRect region =
        PmrMath_RectIntersect(square, LmvRect{patch->left, patch->top, patch->right, patch->bottom});
    if (PmrRect_IsEmpty(region)) return PMR_ERR_IRIS_OUTSIDE_EYE;
    const int32_t side = 2 * r + 1, pitch = PmrIris_Pitch(side);
    mask->data = AllocZeroed(pool, pitch, side);
    if (mask->data == nullptr) return LMV_ERR_NO_MEMORY;
    Scratch colour{pool}, hist{pool};
    colour.p = AllocZeroed(pool, pitch, side);
    if (colour.p == nullptr) return LMV_ERR_NO_MEMORY;
    hist.p = Mem_AllocArray<int32_t>(pool, 512);
    if (hist.p == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(hist.p, 0, 512 * sizeof(int32_t));
    if (!PmrFmt_IsYuv(image->format)) return LMV_ERR_UNSUPPORTED_FORMAT;
    uint8_t *A = mask->data;
    auto *B = static_cast<uint8_t *>(colour.p);
    int32_t *histA = static_cast<int32_t *>(hist.p), *histB = histA + 256;
    const PmrIrisReader rd = PmrIris_Reader(image);
    const int32_t patchW = patch->right - patch->left, patchPitch = PmrIris_Pitch(patchW);
    int64_t n = 0;
    for (int32_t fy = region.top; fy < region.bottom; ++fy)
        for (int32_t fx = region.left; fx < region.right; ++fx) {
            const int32_t px = fx - patch->left, py = fy - patch->top;
            // Pixels outside the eye area stay zero in both planes and out of the histograms. The
            // area map is indexed by its padded pitch, the patch pixels by plain width.
            if (patch->eyeArea != nullptr && patch->eyeArea[py * patchPitch + px] <= 20) continue;
            // The RGB value comes from the patch, but luma and chroma are read from the full image
            // at the mapped position.
            const LmvPoint p = PmrEye_PatchToImage(fx, fy, t);
            const uint32_t ycc = rd.Ycc(p.x, p.y);
            const int32_t L = (ycc >> 16) & 255;
            const int32_t cb = std::abs(static_cast<int32_t>((ycc >> 8) & 255) - 128);
            const int32_t cr = std::abs(static_cast<int32_t>(ycc & 255) - 128);
            int32_t a, b;
            PmrIris_PixelMeasure(patch->pixels[py * patchW + px], L, cb > cr ? cb : cr, &a, &b);
            const int32_t i = (fy - mask->top) * pitch + (fx - mask->left);
            A[i] = static_cast<uint8_t>(a);
            B[i] = static_cast<uint8_t>(b);
            ++histA[a];
            ++histB[b];
            ++n;
        }
    const LmvRect local{region.left - mask->left, region.top - mask->top, region.right - mask->left,
                        region.bottom - mask->top};
    PmrIris_StretchPlanes(A, B, pitch, &local, histA, histB, n);
    mask->colourIris = PmrIris_ChooseMeasure(A, B, pitch, &local);
    // Both planes share pitch and size, so swapping the pointers is enough. The scratch must take
    // over A, or it would free the plane the mask now owns.
    if (mask->colourIris == 1) {
        mask->data = B;
        colour.p = A;  // freed with the scratch
    }
    return 0;
}

// If the first eye fails, masks[1] isn't touched and holds only what the caller put there.
int32_t PmrIris_SegmentEyes(MemPool *pool, const PmrImage *image, const PmrEyePatch *patches,
                            const PmrIrisCircle *circles, PmrIrisMask *masks, const PmrEyeTransform *t) {
    const int32_t code = PmrIris_SegmentEye(pool, image, &patches[0], &circles[0], &masks[0], t);
    if (code != 0) return code;
    return PmrIris_SegmentEye(pool, image, &patches[1], &circles[1], &masks[1], t);
}

// One margin serves both eyes, between 1 and 8 for non-negative radii: radii 40 and 44 give
// 84/32+1 = 3.
int32_t PmrIris_MaskPad(const PmrIrisCircle *circles) {
    const int64_t pad = (int64_t{circles[0].r} + circles[1].r) / 32 + 1;
    return static_cast<int32_t>(pad > 8 ? 8 : pad);
}

// Finds two rows from the running mass, near 1/88 and 1/11 of the total, and caps the values on a
// ramp between them. Rows down to y1 are cleared, and rows from y2 on are kept. Values are only
// ever lowered.
void PmrIris_FadeTopRows(PmrIrisMask *mask) {
    const int32_t w = mask->right - mask->left, h = mask->bottom - mask->top, pitch = PmrIris_Pitch(w);
    uint8_t *p = mask->data;
    const auto rowSum = [&](int32_t y) {
        int64_t s = 0;
        for (int32_t x = 0; x < w; ++x) s += p[y * pitch + x];
        return s;
    };
    int64_t S = 0;
    for (int32_t y = 0; y < h; ++y) S += rowSum(y);
    if (S == 0) return;
    int64_t c = 0;
    int32_t y1 = 0;
    for (; y1 < h; ++y1) {
        c += rowSum(y1);
        if (88 * c >= S) break;
    }
    int32_t y2 = y1;
    for (; y2 < h; ++y2) {
        c += rowSum(y2);
        if (11 * c >= S) break;
    }
    if (y2 <= y1) return;
    for (int32_t y = 0; y < y2 && y < h; ++y) {
        // With y1=4 and y2=9, row 6 is capped at 2*255/5 = 102. Above y1 the cap is negative and
        // becomes zero.
        const int32_t cap = (y - y1) * 255 / (y2 - y1);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t &v = p[y * pitch + x];
            if (v > cap) v = static_cast<uint8_t>(cap > 0 ? cap : 0);
        }
    }
}

int64_t PmrIris_DiscMass(const uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t cx, int32_t cy,
                         int32_t r) {
    const int64_t r2 = int64_t{r} * r;
    int64_t sum = 0;
    // The box is clipped to the plane, so parts of the disc beyond it add nothing, and a disc
    // wholly outside sums to 0.
    const int32_t y0 = cy - r > 0 ? cy - r : 0, y1 = cy + r < h - 1 ? cy + r : h - 1;
    const int32_t x0 = cx - r > 0 ? cx - r : 0, x1 = cx + r < w - 1 ? cx + r : w - 1;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < r2) sum += plane[y * pitch + x];
        }
    return sum;
}

// Climbs from the plane's centre, repeating each step while it raises the mass per squared radius.
// The radius can grow but never shrink, and grows only where the added ring is dense enough: going
// from 20 to 21 needs about 10% more mass.
PmrIrisCircle PmrIris_FitCircle(const uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t r) {
    PmrIrisCircle best{w / 2, h / 2, r};
    if (r <= 0) return best;
    const auto score = [&](const PmrIrisCircle &c) {
        return PmrIris_DiscMass(plane, pitch, w, h, c.x, c.y, c.r) / (int64_t{c.r} * c.r);
    };
    int64_t bestScore = score(best);
    const int32_t steps[5][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}};
    bool improved = true;
    while (improved) {
        improved = false;
        for (const auto &st : steps) {
            for (;;) {
                const PmrIrisCircle next{best.x + st[0], best.y + st[1], best.r + st[2]};
                // A circle far off the plane holds nothing; stop there.
                if (next.x < -next.r || next.y < -next.r || next.x > w + next.r || next.y > h + next.r ||
                    next.r > w + h)
                    break;
                const int64_t s = score(next);
                // Only a strict gain is accepted, so ties can't make the search cycle, and an
                // empty plane keeps the starting circle.
                if (s <= bestScore) break;
                best = next;
                bestScore = s;
                improved = true;
            }
        }
    }
    return best;
}

int32_t PmrIris_RefineCircles(MemPool *pool, PmrIrisMask *masks, PmrIrisCircle *circles) {
    // Taken before the loop, since the loop overwrites the radii it depends on.
    const int32_t pad = PmrIris_MaskPad(circles);
    for (int i = 0; i < 2; ++i) {
        PmrIrisMask &m = masks[i];
        if (m.data == nullptr) continue;
        const int32_t w = m.right - m.left, h = m.bottom - m.top, pitch = PmrIris_Pitch(w);
        // Fading comes before the fit, so the weakened top rows pull less on the circle.
        PmrIris_FadeTopRows(&m);
        const PmrIrisCircle c = PmrIris_FitCircle(m.data, pitch, w, h, circles[i].r);
        // The new square is centred on the fitted circle with the margin around it. For a 41-wide
        // plane and a circle at 20,18 with r=20 and pad 3, side is 47 and the corner is -3,-5, so
        // old pixel 0,0 lands at 3,5.
        const int32_t half = c.r + pad, side = 2 * half + 1, newPitch = PmrIris_Pitch(side);
        const int32_t sqLeft = c.x - half, sqTop = c.y - half;
        uint8_t *plane = AllocZeroed(pool, newPitch, side);
        // On failure this eye still owns its old, already faded plane, and an eye handled earlier
        // keeps its new one.
        if (plane == nullptr) return LMV_ERR_NO_MEMORY;
        // The overlap of the old plane and the square, clipped on both.
        const LmvRect overlap = PmrMath_RectIntersect(LmvRect{0, 0, w, h}, LmvRect{sqLeft, sqTop, sqLeft + side, sqTop + side});
        if (!PmrRect_IsEmpty(overlap))
            PmrImg_CopyPlaneRows(plane + (overlap.top - sqTop) * newPitch + (overlap.left - sqLeft), newPitch,
                                 m.data + overlap.top * pitch + overlap.left, pitch, overlap.right - overlap.left,
                                 overlap.bottom - overlap.top);
        Mem_Free(pool, m.data);
        m.data = plane;
        // The fit is relative to the old plane, so the old left and top must be added before they
        // are moved below.
        circles[i] = PmrIrisCircle{c.x + m.left, c.y + m.top, c.r};
        m.left += sqLeft;
        m.top += sqTop;
        m.right = m.left + side;
        m.bottom = m.top + side;
    }
    return 0;
}
