// Iris colour: a tone curve from each iris's own luma histogram, then a
// colour mixed in through the gray iris texture, fading toward the rim.
#include <algorithm>

#include "makeup/effects/iris_common.h"
#include "makeup/iris/pmr_iris.h"
#include "makeup/effects/iris_effects.h"
#include "makeup/toolkit/pmr_convert.h"

namespace {

using pmr_iris::Clamp255;

constexpr int32_t kHistogramSize = 512;  // only 0..255 are counted
constexpr int32_t kTableSize = 300;

// Frees pool blocks on every path.
struct PoolBlocks {
    MemPool *pool;
    // A block must be stored here before the next return, or the destructor does not release it.
    void *p[3] = {};
    ~PoolBlocks() {
        for (void *b : p) Mem_Free(pool, b);
    }
};

// Returns null when the pool is exhausted, so callers test the result before using it.
int32_t *ZeroedInts(MemPool *pool, int32_t n) {
    auto *p = static_cast<int32_t *>(Mem_Alloc(pool, static_cast<uint32_t>(n * sizeof(int32_t))));
    if (p) std::fill(p, p + n, 0);
    return p;
}

// Count-weighted mean of the values lo..hi - 1 (clipped to 0..255), or
// `empty` when the band holds nothing.
int32_t BandMean(const int32_t *hist, int32_t lo, int32_t hi, int32_t empty) {
    int64_t sum = 0, n = 0;
    for (int32_t v = std::max(lo, 0); v < std::min(hi, 256); ++v) {
        sum += int64_t{v} * hist[v];
        n += hist[v];
    }
    // The mean drops its fraction: two pixels at 10 and one at 13 give 11.
    return n ? static_cast<int32_t>(sum / n) : empty;
}

// Luma of one pixel as a byte pointer for the pair layouts.
template <typename L>
uint8_t *LumaAt(const PmrImage *img, int32_t x, int32_t y) {
    // x >> 1 picks the pair and the low bit one of its two lumas: x = 7 is the second luma of pair
    // 3.
    return L::Luma(img, y) + (x >> 1) * L::kYStep + ((x & 1) ? L::kY1 : L::kY0);
}

// Shared walk over the mask's image rectangle. Each pixel under the mask is handed to `pixel` with
// a function that maps its luma, so the callers below differ only in how they read and store it.
template <typename Pix>
void ApplyTone(const PmrIrisMask *mask, const PmrEyeTransform *t, const int32_t *table, LmvRect r,
               const Pix &pixel) {
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const int32_t m = PmrIris_MaskSampleAt(mask, t, x, y);
            // m weighs the table against the old value in 256ths: v = 100 with table[100] = 140
            // and m = 128 becomes 120. Pixels with m at 0 or below are not touched.
            if (m > 0) pixel(x, y, [&](int32_t v) { return (table[v] * m + v * (256 - m)) >> 8; });
        }
}

template <typename L>
void ApplyTonePairs(PmrImage *img, const PmrIrisMask *mask, const PmrEyeTransform *t, const int32_t *table,
                    LmvRect r) {
    ApplyTone(mask, t, table, r, [img](int32_t x, int32_t y, auto f) {
        uint8_t *p = LumaAt<L>(img, x, y);
        *p = static_cast<uint8_t>(f(*p));
    });
}

// The mask's rectangle lives in patch space, so it is first carried into the image and then cut to
// the image bounds. The pixel callbacks rely on that cut and do no bounds checks of their own.
void ApplyToneTable(PmrImage *img, const PmrIrisMask *mask, const PmrEyeTransform *t, const int32_t *table) {
    const LmvRect maskRect{mask->left, mask->top, mask->right, mask->bottom};
    const LmvRect r = PmrMath_RectIntersect(PmrEye_PatchRectToImage(&maskRect, t),
                                            PmrMath_RectOfSize(img->width, img->height));
    // Pair layouts are toned directly on their luma bytes and end here; other formats go through
    // the generic pixel operations below.
    if (pmr_iris::WithPairLayout(img->format, [&](auto layout) {
            ApplyTonePairs<decltype(layout)>(img, mask, t, table, r);
        }))
        return;
    const PmrPixelOps *ops = PmrImg_PixelOps(img->format);
    ApplyTone(mask, t, table, r, [img, ops](int32_t x, int32_t y, auto f) {
        const uint32_t p = ops->get(img, x, y);
        // Only the first channel is mapped; both chroma channels are packed back unchanged.
        ops->put(img, x, y, core::Pack(static_cast<uint32_t>(f(core::C0(p))), core::C1(p), core::C2(p)));
    });
}

// The tint of one eye: dark texels carry the colour, bright ones pull the
// chroma toward neutral; the weight halves at the radius.
struct TintRule {
    const uint8_t *texels;
    int32_t pitch;
    int32_t yc, cbc, crc, alpha;
    int64_t r2;
    void operator()(int32_t tx, int32_t ty, int64_t d2, int32_t m, int32_t &y, int32_t &cb, int32_t &cr) const {
        const int32_t tex = texels[static_cast<ptrdiff_t>(ty) * pitch + tx];
        // The colour's luma is added, not mixed: a texel of 0 adds all of yc and a texel of 255
        // about 1/256 of it.
        const int32_t yt = Clamp255(y + (((256 - tex) * yc + 128) >> 8));
        // A texel of 0 gives cbc itself and a texel of 255 gives 128, the neutral chroma.
        const int32_t cbt = ((256 - tex) * cbc + (tex + 1) * 128) >> 8;
        const int32_t crt = ((256 - tex) * crc + (tex + 1) * 128) >> 8;
        // With m = 200 and alpha = 180 the weight is 140 at the centre, where d2 is 0, and 70
        // where d2 equals r2.
        const int32_t a = static_cast<int32_t>((m * r2) / (r2 + d2)) * alpha / 256;
        // Adding 128 before the shift rounds to nearest, which keeps repeated blends from drifting
        // darker.
        y = (yt * a + y * (256 - a) + 128) >> 8;
        cb = (cbt * a + cb * (256 - a) + 128) >> 8;
        cr = (crt * a + cr * (256 - a) + 128) >> 8;
    }
};

int32_t Tint(MemPool *pool, const PmrIrisMask masks[2], const PmrModel *texture, PmrImage *image, PmrColor colour,
             int32_t alpha, const PmrEyeTransform *t) {
    const PmrImage src = PmrIris_TemplateImage(texture, PMR_FMT_PLANES1);
    const uint32_t ycc = PmrConv_ColorToYCbCr(colour);
    return pmr_iris::EachEyeTexture(pool, masks, t, src, PMR_FMT_PLANES1,
                                    [&](int eye, const PmrIrisFootprint &f, const PmrImage &sized) {
                                        // The second eye takes the texture mirrored.
                                        if (eye == 1)
                                            for (int32_t y = 0; y < f.h; ++y) {
                                                uint8_t *row = sized.plane[0] + y * sized.pitch[0];
                                                // Reverses only the f.w texels in use and leaves the
                                                // rest of the pitch alone.
                                                std::reverse(row, row + f.w);
                                            }
                                        const TintRule rule{sized.plane[0], sized.pitch[0], core::C0(ycc),
                                                            core::C1(ycc),  core::C2(ycc),  alpha,
                                                            f.r2};
                                        pmr_iris::Paint(image, &masks[eye], t, f, (f.cx - f.hw) & ~1, rule);
                                    });
}

}  // namespace

// Builds the table by adding up slopes in 1/1024 units, not by joining the points, so the curve
// follows their steepness without having to pass through each one. It needs 2 to 16 points with
// rising x, and a table of at least 256 entries.
int32_t PmrMath_PiecewiseLut(int32_t *table, int32_t n, int32_t size, const int32_t *points) {
    std::fill(table, table + 256, 0);
    auto X = [points](int32_t k) { return points[2 * k]; };
    auto Y = [points](int32_t k) { return points[2 * k + 1]; };
    // Keeps the divisor at 1 or more when two points share an x.
    auto d = [](int32_t q) { return q > 1 ? q : 1; };
    int32_t slope[16] = {};
    slope[0] = (Y(1) - Y(0)) * 1024 / d(X(1) - X(0));
    // An inner point takes the slope between its two neighbours; the end points have one neighbour
    // and use that segment.
    for (int32_t k = 1; k < n - 1; ++k) slope[k] = (Y(k + 1) - Y(k - 1)) * 1024 / d(X(k + 1) - X(k - 1));
    slope[n - 1] = (Y(n - 1) - Y(n - 2)) * 1024 / d(X(n - 1) - X(n - 2));
    for (int32_t i = 1; i < size; ++i) {
        int32_t j = 0;
        while (j < n && X(j) < i) ++j;
        // This slope also serves inputs beyond the last point, where the search finds no j.
        int32_t s = slope[0];
        if (j < n && X(j) == i) {
            s = slope[j];
        } else if (j < n && j > 0) {
            const int32_t span = X(j) - X(j - 1);
            // Blends the slopes on either side by distance: 1024 at x = 10 and 2048 at x = 20 give
            // 1536 at i = 15.
            s = span > 0 ? (slope[j - 1] * (X(j) - i) + slope[j] * (i - X(j - 1))) / span : slope[j - 1];
        }
        table[i] = table[i - 1] + s;
    }
    // Rounding and clamping wait until the sums are complete, so rounding errors do not build up
    // from entry to entry.
    for (int32_t i = 0; i < size; ++i) table[i] = Clamp255((table[i] + 512) >> 10);
    return 0;
}

void PmrIrisColor_SmoothTable(int32_t *table) {
    // 1-2-1 over the values before the pass; the top entry stays below white.
    int32_t prev = table[0];
    // Stops at 254 because each step reads the next entry. Entry 0 has no left neighbour and
    // counts itself in its place.
    for (int32_t i = 0; i < 255; ++i) {
        const int32_t cur = table[i];
        // table[i - 1] is already smoothed, so prev carries its old value. Old values 10, 20 and
        // 40 give 22.
        table[i] = (prev + 2 * cur + table[i + 1]) >> 2;
        prev = cur;
    }
    table[255] = 254;
}

// Splits the histogram at lo and hi into dark, middle and bright bands and turns their means into
// eight curve points. The curve lowers the dark values and lifts the bright ones, which raises the
// contrast of the iris.
PmrToneValues PmrIrisColor_ToneValues(const int32_t *hist, int32_t mean) {
    PmrToneValues v{};
    // A mean of 100 gives lo = 45 and hi = 153; a dark mean of 20 gives 9 and 35.
    v.lo = std::min((931 * mean + 1024) >> 11, std::max(mean - 15, 10));
    v.hi = std::min(512, std::max((1567 * mean) >> 10, std::min(mean + 15, 120)));
    // With no values below lo there is no dark band to average, so a value just under lo stands
    // in.
    v.m0 = v.lo <= 0 ? Clamp255(v.lo - 15) : BandMean(hist, 0, v.lo, Clamp255(v.lo - 15));
    v.m1 = BandMean(hist, v.lo, v.hi, mean);
    v.m2 = v.hi >= 256 ? 255 : BandMean(hist, v.hi, 256, std::min(v.hi + 20, 255));
    // Raises the bright mean by about 15 percent: 180 becomes 207.
    v.hm = std::min(255, (1178 * v.m2) >> 10);
    v.v = std::max(v.hm, 120);
    const int32_t m1 = std::max(v.m1, 100);
    // With m0 = 40, m1 = 100 and m2 = 140, v.v is 161, x4 is 180 and u is 200. The middle points
    // are then (40, 20), (100, 60), (161, 161), (180, 200) and (200, 220).
    const int32_t x4 = (v.v + 200) >> 1, u = (x4 + 220) >> 1;
    const int32_t pts[16] = {0, 0, v.m0, v.m0 >> 1, m1, ((v.m0 >> 1) + m1) >> 1, v.v, v.v, x4, u, u, 220,
                             245, 250, 255, 255};
    std::copy(pts, pts + 16, v.points);
    return v;
}

// Brighter irises get a stronger tint: luma 100 at level 50 gives 89. The cap of 180 keeps part of
// the iris showing at full strength.
int32_t PmrIrisColor_Alpha(int32_t meanLuma, int32_t intensity) {
    return std::min(180, ((meanLuma / 2 + 128) * pmr_effect::Level(intensity)) / 100);
}

// Measures the luma of one iris, derives its curve and applies it. The image is first written in
// the last step, so an error return leaves this eye's pixels unchanged.
int32_t PmrIrisColor_ToneCurve(MemPool *pool, PmrImage *image, const PmrIrisMask *mask, const PmrEyeTransform *t) {
    if (!PmrFmt_IsYuv(image->format)) return LMV_ERR_UNSUPPORTED_FORMAT;
    PoolBlocks blocks{pool};
    int32_t *hist = ZeroedInts(pool, kHistogramSize);
    if (!hist) return LMV_ERR_NO_MEMORY;
    blocks.p[0] = hist;
    // The radius is 35 percent of the mask width, 35 for a width of 100, so the histogram leaves
    // out the outer iris and the lids.
    const int32_t w = mask->right - mask->left, h = mask->bottom - mask->top, r = (7 * w) / 20;
    const PmrPixelOps *ops = PmrImg_PixelOps(image->format);
    int64_t n = 0, sum = 0;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const int32_t di = i - h / 2, dj = j - w / 2;
            if (di * di + dj * dj >= r * r) continue;
            // The disc is walked in patch space and each cell looked up in the image; cells that
            // land outside it are not counted.
            const LmvPoint p = PmrEye_PatchToImage(mask->left + j, mask->top + i, t);
            if (p.x < 0 || p.y < 0 || p.x >= image->width || p.y >= image->height) continue;
            const int32_t luma = core::C0(ops->get(image, p.x, p.y));
            ++hist[luma];
            ++n;
            sum += luma;
        }
    // An iris wholly outside the image is not an error. Returning here also avoids dividing by
    // zero.
    if (n == 0) return 0;
    const PmrToneValues v = PmrIrisColor_ToneValues(hist, static_cast<int32_t>(sum / n));
    int32_t *table = ZeroedInts(pool, kTableSize);
    if (!table) return LMV_ERR_NO_MEMORY;
    blocks.p[1] = table;
    int32_t *points = ZeroedInts(pool, 16);
    if (!points) return LMV_ERR_NO_MEMORY;
    blocks.p[2] = points;
    std::copy(v.points, v.points + 16, points);
    PmrMath_PiecewiseLut(table, 8, 256, points);
    // Smoothing must follow the table's construction and come before its use; it softens the
    // corners left where the slope changes.
    PmrIrisColor_SmoothTable(table);
    ApplyToneTable(image, mask, t, table);
    return 0;
}

int32_t PmrIrisColor_Apply(MemPool *pool, PmrImage *image, const PmrIrisMask masks[2], const PmrEyeTransform *t,
                           const PmrModel *texture, PmrColor colour, int32_t intensity) {
    intensity = pmr_effect::Level(intensity);
    // Intensity 0 returns before the masks and texture are looked at, so they may be missing then.
    if (intensity < 1) return 0;
    if (!PmrIris_HasMasks(masks)) return LMV_ERR_INVALID_PARAM;
    if (PmrIris_TemplateEmpty(texture) || texture->width < 1 || texture->height < 1) return PMR_ERR_NO_MODEL;
    // Checked before the tone curves, so a wrong texture leaves the image as it was.
    if (texture->format != PMR_FMT_PLANES1) return PMR_ERR_BAD_MODEL_CHANNELS;
    for (int eye = 0; eye < 2; ++eye) {
        const int32_t rc = PmrIrisColor_ToneCurve(pool, image, &masks[eye], t);
        if (rc != 0) return rc;
    }
    // Measured after both tone curves have run, so the strength follows the toned irises; taking
    // it earlier would change the tint. Both eyes share this one alpha.
    const int32_t alpha = PmrIrisColor_Alpha(PmrIris_MeanLuminance(image, masks, t), intensity);
    return Tint(pool, masks, texture, image, colour, alpha, t);
}

// The two trailing integers are unnamed and have no effect. The engine supplies the pool and eye
// transform, and the settings supply colour and intensity.
int32_t PMR_IrisColor(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    return pmr_iris::RunEffect(engine, image, &PmrEngine::irisColor, &PmrIrisColorSettings::model, [engine](const auto &set, PmrIrisCall &c) {
        return PmrIrisColor_Apply(engine->memHandle, &c.image, c.masks, &engine->iris.transform, &c.model, set.colour,
                                  set.intensity);
    });
}
