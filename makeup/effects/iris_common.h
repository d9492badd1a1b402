// What the iris-colour and contact-lens effects share: the footprint of an
// eye in the image, the iris-mask sample under an image pixel, and one pair
// kernel over the six camera layouts (plus the per-pixel walk for the
// others), driven by an effect's per-pixel colour rule.
#ifndef TERNAVO_MAKEUP_EFFECTS_IRIS_COMMON_H
#define TERNAVO_MAKEUP_EFFECTS_IRIS_COMMON_H

#include <stdint.h>

#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_image.h"

// One eye's mask rectangle brought to image scale around its centre.
struct PmrIrisFootprint {
    int32_t cx, cy;  // image pixels
    int32_t w, h;    // image-scale size of the mask rectangle
    int32_t hw, hh;
    int64_t r2;      // hw^2 + hh^2
};

// Image-scale size of a mask rectangle side: (n * invScale + 32768) >> 16.
inline int32_t PmrIris_ToImageScale(int32_t n, const PmrEyeTransform *t) {
    return static_cast<int32_t>((int64_t{n} * t->invScale + 32768) >> 16);
}

// False for a footprint that paints nothing (w or h below 1, or 1 x 1):
// its radius would divide by zero and its texture would be empty.
bool PmrIris_Footprint(const PmrIrisMask *mask, const PmrEyeTransform *t, PmrIrisFootprint *out);

// The mask sample at the patch point of image pixel (x, y), or -1 when that
// point lies outside the mask rectangle.
int32_t PmrIris_MaskSampleAt(const PmrIrisMask *mask, const PmrEyeTransform *t, int32_t x, int32_t y);

// What an effect's entry hands its core: the engine's iris masks, the
// image descriptor with its format resolved, and a copy of the template
// (empty when the slot holds none).
struct PmrIrisCall {
    PmrIrisMask masks[2];
    PmrImage image;
    PmrModel model;
};
// The common entry: -2 for a null engine or image; 0 when the level is below
// 1 (nothing runs, no detection); the code of the iris masks when they
// cannot be had; 1 with *out filled when the effect should run.
int32_t PmrIris_BeginEffect(PmrEngine *engine, const PmrImage *image, int32_t level, const PmrModel *slot,
                            PmrIrisCall *out);

namespace pmr_iris {
// An effect's entry over its settings block S: the common checks, then
// core(settings, call) on the engine's masks and a copy of the template.
template <typename S, typename Core>
int32_t RunEffect(PmrEngine *engine, const PmrImage *image, S PmrEngine::*block, PmrModel S::*model,
                  const Core &core) {
    if (!engine) return LMV_ERR_INVALID_PARAM;
    const S &settings = engine->*block;
    PmrIrisCall call;
    const int32_t rc = PmrIris_BeginEffect(engine, image, settings.intensity, &(settings.*model), &call);
    return rc == 1 ? core(settings, call) : rc;
}
}  // namespace pmr_iris
bool PmrIris_HasMasks(const PmrIrisMask masks[2]);
bool PmrIris_TemplateEmpty(const PmrModel *model);
// A template's picture as an image of `format`, rows at its own pitch.
PmrImage PmrIris_TemplateImage(const PmrModel *model, uint32_t format);

// An effect's colour rule: for image pixel (x, y), texel (tx, ty) of the
// resized texture, squared centre distance d2 and mask sample m, it turns
// Y, Cb, Cr in place.
//   void operator()(int32_t tx, int32_t ty, int64_t d2, int32_t m, int32_t &y, int32_t &cb, int32_t &cr) const;

namespace pmr_iris {

// Walks the footprint in pixel pairs from column x0 = (cx - hw) & ~1, pairs
// while x < x0 + w - 1; 4:2:0 layouts from row (cy - hh) & ~1, so the second
// luma row of a chroma row blends into what the first one left. A pixel
// outside the image or the mask keeps its luma and gives its chroma
// unchanged to the pair's mean (host images round odd sizes up, so the
// shared chroma of an even column inside the image exists).
template <typename L, typename Rule>
void PaintPairs(PmrImage *img, const PmrIrisMask *mask, const PmrEyeTransform *t, const PmrIrisFootprint &f,
                const Rule &rule) {
    const int32_t x0 = (f.cx - f.hw) & ~1;
    const int32_t y0 = L::kChromaShift ? ((f.cy - f.hh) & ~1) : f.cy - f.hh;
    for (int32_t ty = 0; ty < f.h; ++ty) {
        const int32_t y = y0 + ty;
        if (y < 0 || y >= img->height) continue;
        uint8_t *luma = L::Luma(img, y), *u = L::U(img, y), *v = L::V(img, y);
        for (int32_t x = x0; x < x0 + f.w - 1; x += 2) {
            if (x < 0 || x >= img->width) continue;
            const ptrdiff_t i = x >> 1;
            uint8_t *py[2] = {luma + i * L::kYStep + L::kY0, luma + i * L::kYStep + L::kY1};
            const int32_t u0 = u[i * L::kCStep], v0 = v[i * L::kCStep];
            int32_t cb[2] = {u0, u0}, cr[2] = {v0, v0};
            bool any = false;
            for (int k = 0; k < 2; ++k) {
                const int32_t xk = x + k;
                if (xk < 0 || xk >= img->width) continue;
                const int32_t m = PmrIris_MaskSampleAt(mask, t, xk, y);
                if (m < 0) continue;
                const int64_t dx = xk - f.cx, dy = y - f.cy;
                int32_t yv = *py[k];
                rule(xk - x0, ty, dx * dx + dy * dy, m, yv, cb[k], cr[k]);
                *py[k] = static_cast<uint8_t>(yv);
                any = true;
            }
            if (!any) continue;
            u[i * L::kCStep] = static_cast<uint8_t>((cb[0] + cb[1]) >> 1);
            v[i * L::kCStep] = static_cast<uint8_t>((cr[0] + cr[1]) >> 1);
        }
    }
}

// Every other luma-and-chroma layout: one pixel at a time through the
// format's accessors, columns from x0.
template <typename Rule>
void PaintPixels(PmrImage *img, const PmrIrisMask *mask, const PmrEyeTransform *t, const PmrIrisFootprint &f,
                 int32_t x0, const Rule &rule) {
    const PmrPixelOps *ops = PmrImg_PixelOps(img->format);
    const int32_t y0 = f.cy - f.hh;
    for (int32_t ty = 0; ty < f.h; ++ty) {
        const int32_t y = y0 + ty;
        if (y < 0 || y >= img->height) continue;
        for (int32_t tx = 0; tx < f.w; ++tx) {
            const int32_t x = x0 + tx;
            if (x < 0 || x >= img->width) continue;
            const int32_t m = PmrIris_MaskSampleAt(mask, t, x, y);
            if (m < 0) continue;
            const uint32_t p = ops->get(img, x, y);
            int32_t yv = core::C0(p), cb = core::C1(p), cr = core::C2(p);
            const int64_t dx = x - f.cx, dy = y - f.cy;
            rule(tx, ty, dx * dx + dy * dy, m, yv, cb, cr);
            ops->put(img, x, y, core::Pack(yv, cb, cr));
        }
    }
}

// Calls f(L{}) with the pair layout of one of the six camera formats and
// returns true; false for any other format.
template <typename F>
bool WithPairLayout(uint32_t format, const F &f) {
    using namespace pmr_pixel::pairs;
    switch (format) {
    case PMR_FMT_YUYV: f(Yuyv{}); return true;
    case PMR_FMT_Y1VY0U: f(Y1vy0u{}); return true;
    case PMR_FMT_I422: f(I422{}); return true;
    case PMR_FMT_NV16: f(Nv16{}); return true;
    case PMR_FMT_I420: f(I420{}); return true;
    case PMR_FMT_NV12: f(Nv12{}); return true;
    default: return false;
    }
}

// Picks the kernel by format once; pixelX0 is the per-pixel walk's start.
template <typename Rule>
void Paint(PmrImage *img, const PmrIrisMask *mask, const PmrEyeTransform *t, const PmrIrisFootprint &f,
           int32_t pixelX0, const Rule &rule) {
    const bool paired = WithPairLayout(img->format, [&](auto layout) {
        PaintPairs<decltype(layout)>(img, mask, t, f, rule);
    });
    if (!paired) PaintPixels(img, mask, t, f, pixelX0, rule);
}

// For each eye with a usable footprint, first eye first: the texture
// resampled (mode 0) into a new image of the footprint's size in `format`,
// handed to paint(eye, footprint, sized), then freed. A failing create is
// returned at once (the first eye may already be painted).
template <typename PaintEye>
int32_t EachEyeTexture(MemPool *pool, const PmrIrisMask masks[2], const PmrEyeTransform *t, const PmrImage &texture,
                       uint32_t format, const PaintEye &paint) {
    for (int eye = 0; eye < 2; ++eye) {
        PmrIrisFootprint f;
        if (!PmrIris_Footprint(&masks[eye], t, &f)) continue;
        PmrImage sized{};
        const int32_t rc = PmrImg_Create(pool, &sized, format, f.w, f.h);
        if (rc != 0) return rc;
        PmrImg_Resample(&texture, &sized, 0);
        paint(eye, f, sized);
        PmrImg_Free(pool, &sized);
    }
    return 0;
}

inline int32_t Clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v); }

}  // namespace pmr_iris

#endif
