// The teeth mask of one face: crop, reduce to the skin mask's scale, and
// run the inner-mouth, clustering and region steps on the ratio plane.
#include "memory/mem.h"
#include "skin_engine/pyramid/pyr_math.h"
#include "skin_engine/retouch/teeth_white/ttw.h"

namespace {

constexpr int64_t kPointLimit = int64_t{1} << 24;

// Limits before narrowing, so a far-off point can't wrap to a wrong position in int32.
inline int32_t Clamp24(int64_t v) {
    return static_cast<int32_t>(v < -kPointLimit ? -kPointLimit : (v > kPointLimit ? kPointLimit : v));
}

}  // namespace

// Rounds top, right and bottom down to even values (37 becomes 36), aligns left for the format,
// and writes them back, because TTW_BuildTeethMask takes its mask offset and mouth points from the
// corrected origin.
int32_t TTW_CropToRect(MrvImage *image, LmvRect *rect) {
    rect->left = MrvImg_AlignWidth(image->format, rect->left);
    rect->top &= ~1;
    rect->right &= ~1;
    rect->bottom &= ~1;
    const int32_t r = MrvImg_Offset(image, rect->left, rect->top);
    image->width = rect->right - rect->left;
    image->height = rect->bottom - rect->top;
    return r;
}

// The steps share their planes and depend on their order: the inner mouth gives the box,
// clustering fills labels and mask inside it, then the region, mouth and luma steps work on that
// mask.
int32_t TTW_TeethMask(MemPool *mem, const MrvImage *small, const MrvPlane *skinView, int32_t orientation,
                      const LmvPoint *pts, int32_t ppf, MrvPlane *mask) {
    const int32_t mw = mask->width, mh = mask->height;
    const int32_t area = mw * mh;
    MrvImage reduced{};
    const MrvImage *yuv = small;
    int32_t r = 0;
    // TTW_BuildTeethMask passes a YUV24 image of the mask's own size, so step is 1 and small is
    // used directly; other input is reduced first.
    const int32_t step = small->height / mh;
    if (step != 1 || small->format != MRV_FMT_YUV24) {
        r = MrvImg_Alloc(mem, &reduced, MRV_FMT_YUV24, mw, mh);
        if (r == 0) MrvImg_Downscale(const_cast<MrvImage *>(small), &reduced, step, step);
        yuv = &reduced;
    }
    MrvPlane ratio{}, labels{}, mouth{};
    if (r == 0 && (MrvPlane_Create(mem, &ratio, mw, mh) != 0 || MrvPlane_Create(mem, &labels, mw, mh) != 0 ||
                   MrvPlane_Create(mem, &mouth, mw, mh) != 0))
        r = LMV_ERR_NO_MEMORY;
    if (r == 0) {
        Pyr_GreenRedRatio(yuv->data, yuv->pitch[0], ratio.data, ratio.pitch, mw, mh);
        MrvPlane_Fill(mask, 0);
        MrvPlane_Fill(&labels, 0);
        MrvPlane_Fill(&mouth, 0);
        // If no mouth is found, mask goes back all zero with an empty rect.
        for (int32_t &v : mask->rect) v = 0;
        r = TTW_InnerMouthMask(mem, &ratio, skinView, orientation, pts, ppf, &mouth);
    }
    // No inner mouth: nothing to whiten.
    const bool open = r == 0 && mouth.rect[2] > mouth.rect[0] && mouth.rect[3] > mouth.rect[1];
    if (open) r = TTW_ClusterHighPass(mem, &ratio, mouth.rect, &labels, mask);
    if (open && r == 0) r = TTW_FilterRegions(mem, &ratio, &mouth, area, &labels, mask);
    if (open && r == 0) r = TTW_KeepInsideMouth(mem, mask, pts, ppf, &labels, 50);
    if (open && r == 0) r = TTW_LumaWeights(mem, yuv, area, &labels, mask);
    // Taken last, since the steps before it still change the mask.
    if (open && r == 0) MrvPlane_BoundNonZero(mask);
    MrvPlane_Free(mem, &mouth);
    MrvPlane_Free(mem, &labels);
    MrvPlane_Free(mem, &ratio);
    MrvImg_Free(mem, &reduced);
    return r;
}

// Here s is image pixels per mask sample: 1920 over 480 gives 4, and a 400 x 300 crop gets a 100 x
// 75 mask. The mask belongs to the caller, also after a failure.
int32_t TTW_BuildTeethMask(MemPool *mem, const MrvImage *src, const LmvRect *faceRect, int32_t orientation,
                           const MrvPlane *skinRegion, const LmvPoint *mouthPts, int32_t ppf, MrvPlane *mask) {
    if (skinRegion->width < 1) return 0;
    const int32_t s = src->width / skinRegion->width;
    if (s < 1) return 0;
    MrvImage crop = *src;
    MrvImg_Normalize(&crop);
    LmvRect rect = TTW_FaceInImage(src, faceRect);
    int32_t r = TTW_CropToRect(&crop, &rect);
    if (r != 0) return r;
    const int32_t mw = crop.width / s, mh = crop.height / s;
    // Under 2 x 2 mask samples there is no mouth to find.
    if (crop.width < 1 || crop.height < 1 || mw < 2 || mh < 2) return 0;
    // The crop's window of the skin region, 0 where it leaves the mask: a
    // host mask may be shorter than the image.
    MrvPlane skin{};
    if (MrvPlane_Create(mem, &skin, mw, mh) != 0) return LMV_ERR_NO_MEMORY;
    // The rectangle was limited to the image, so the test below needs upper limits only.
    const int32_t ox = rect.left / s, oy = rect.top / s;
    for (int32_t y = 0; y < mh; ++y) {
        uint8_t *out = skin.data + static_cast<ptrdiff_t>(skin.pitch) * y;
        for (int32_t x = 0; x < mw; ++x) {
            const int64_t sx = static_cast<int64_t>(ox) + x, sy = static_cast<int64_t>(oy) + y;
            const bool inside = sx < skinRegion->width && sy < skinRegion->height;
            out[x] = inside ? skinRegion->data[static_cast<ptrdiff_t>(skinRegion->pitch) * sy + sx] : 0;
        }
    }
    skin.rect[2] = mw;
    skin.rect[3] = mh;
    LmvPoint pts[4];
    // Without a usable count n is 0 and TTW_TeethMask gets null for the points.
    const int32_t n = mouthPts != nullptr && ppf >= 1 && ppf <= 4 ? ppf : 0;
    // Moves the points into the crop and then to mask samples: x 523 with left 400 and s 4 becomes
    // 30.
    for (int32_t i = 0; i < n; ++i)
        pts[i] = {Clamp24((static_cast<int64_t>(mouthPts[i].x) - rect.left) / s),
                  Clamp24((static_cast<int64_t>(mouthPts[i].y) - rect.top) / s)};
    MrvImage small{};
    // A plane already in mask is reused as it is; otherwise one is made with the crop's size in
    // samples.
    if (mask->data == nullptr) r = MrvPlane_Create(mem, mask, mw, mh);
    if (r == 0) r = MrvImg_Alloc(mem, &small, MRV_FMT_YUV24, mw, mh);
    if (r == 0) {
        MrvImg_Downscale(&crop, &small, s, s);
        r = TTW_TeethMask(mem, &small, &skin, orientation, n > 0 ? pts : nullptr, n, mask);
    }
    MrvImg_Free(mem, &small);
    MrvPlane_Free(mem, &skin);
    return r;
}
