// One eye: the pouch mask at the coarsest level's size, the pyramid over
// the working rectangle, its levels processed and collapsed back.
#include "memory/mem.h"
#include "skin_engine/retouch/depouch/tdp.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

PyrPlane Interior(const PyrPaddedPlane &p) {
    PyrPlane v{};
    Pyr_PaddedPlaneInterior(&v, &p);
    return v;
}

// Which luma bands are flattened for a channel of n levels.
bool FlattensBand(int32_t n, int32_t i) { return n == 5 ? (i == 3 || i == 2) : (i >= 1 && i <= n - 2); }

}  // namespace

// Counts cells of about 8 x 8 pixels: 184 x 192 gives 23 * 24 = 552 and three levels, 192 x 192
// gives 576 and four. Five levels start at 2304 cells, a 384 x 384 area.
int32_t TDP_LevelCount(int32_t width, int32_t height) {
    const int64_t n = static_cast<int64_t>((width + 4) >> 3) * ((height + 4) >> 3);
    return n < 576 ? 3 : (n < 2304 ? 4 : 5);
}

// Rewrites the image record itself, so TDP_ProcessEye passes a copy and the caller's size and
// origin stay intact.
void TDP_ImageView(MrvImage *image, const LmvRect *rect) {
    MrvImg_Offset(image, rect->left, rect->top);
    image->width = rect->right - rect->left;
    image->height = rect->bottom - rect->top;
}

int32_t TDP_CollapsePyramid(MemPool *mem, PyrPyramid *pyramid) {
    for (int32_t c = 0; c < pyramid->channelCount; ++c) {
        PyrChannel &ch = pyramid->channels[c];
        // Runs from coarse to fine because rebuilding level i needs level i + 1 already finished;
        // with four levels the order is 2, 1, 0.
        for (int32_t i = ch.levelCount - 2; i >= 0; --i) {
            const int32_t r = Pyr_CollapseLevel(mem, &ch.levels[i], &ch.bands[i], &ch.levels[i + 1]);
            if (r != 0) return r;
        }
    }
    return 0;
}

// Walks each channel from coarse to fine and stops at the first failure. The work mask is
// allocated once at the pouch mask's size and released on success and failure alike.
int32_t TDP_ProcessLevels(MemPool *mem, PyrPyramid *pyramid, const MrvPlane *pouchMask, int32_t level) {
    MrvPlane work{};
    if (MrvPlane_Create(mem, &work, pouchMask->width, pouchMask->height) != 0) return LMV_ERR_NO_MEMORY;
    // The smoothing follows the mask's size: 24 x 24 gives 48 / 6 = 8, and the clamp holds it
    // between 2 and 10.
    const int32_t topSmooth = Clamp((pouchMask->width + pouchMask->height) / 6, 2, 10);
    int32_t r = 0;
    for (int32_t c = 0; c < pyramid->channelCount && r == 0; ++c) {
        PyrChannel &ch = pyramid->channels[c];
        const int32_t n = ch.levelCount;
        for (int32_t i = n - 1; i >= 0 && r == 0; --i) {
            // Besides the coarsest level, luma uses bands 3 and 2 of five levels, 2 and 1 of four,
            // or 1 of three, so the finest band is left as it is.
            const bool coarsest = i == n - 1;
            // Only the coarsest level of a chroma channel changes.
            if (!coarsest && (c != 0 || !FlattensBand(n, i))) continue;
            // Smoothing overwrites work, so each level starts again from the untouched pouch mask.
            MrvPlane_Copy(pouchMask, &work);
            if (coarsest) {
                const PyrPlane view = Interior(ch.levels[i]);
                r = MrvPlane_BoxSmooth(mem, &work, &work, topSmooth);
                if (r == 0) r = TDP_ToneTopLevel(mem, &view, level, &work, c == 0);
            } else {
                const PyrPlane view = Interior(ch.bands[i]);
                // With three levels the band uses the mask as placed, without a softened edge.
                if (n > 3) r = MrvPlane_BoxSmooth(mem, &work, &work, 4);
                if (r == 0) r = TDP_FlattenBand(mem, &view, level, &work);
            }
        }
    }
    MrvPlane_Free(mem, &work);
    return r;
}

// Builds the mask before the pyramid, then runs transfer, decompose, edit, collapse and transfer
// back, each step only if the one before succeeded. The pyramid and mask start zeroed, and both
// are released at the end whatever r holds.
int32_t TDP_ProcessEye(MemPool *mem, const MrvImage *image, int32_t level, const LmvRect *rect,
                       const TdpPouchPoints *p, bool firstEye) {
    const int32_t W = rect->right - rect->left, H = rect->bottom - rect->top;
    const int32_t L = TDP_LevelCount(W, H);
    // Chroma gets one level less than luma but at least three: 5 gives 4, while 4 and 3 both give
    // 3.
    const int32_t chromaLevels = L - 1 > 3 ? L - 1 : 3;
    // L levels mean L - 1 halvings, so the mask is rounded to the coarsest size. A width of 200
    // with four levels gives (200 + 4) >> 3 = 25.
    const int32_t shift = L - 1, half = (1 << shift) / 2;
    const int32_t mw = (W + half) >> shift, mh = (H + half) >> shift;
    // Under 2 x 2 mask samples there is nothing to place or resample.
    if (W < 1 || H < 1 || mw < 2 || mh < 2) return 0;
    MrvPlane mask{};
    if (MrvPlane_Create(mem, &mask, mw, mh) != 0) return LMV_ERR_NO_MEMORY;
    MrvPlane_Fill(&mask, 0);
    mask.rect[2] = mw;
    mask.rect[3] = mh;
    // Pouch points move from image to mask coordinates with the same rounding: x = 150 in a
    // rectangle starting at 64, with shift 3, becomes (86 + 4) >> 3 = 11.
    LmvPoint pts[4];
    for (int32_t k = 0; k < 4; ++k)
        pts[k] = {(p->point[k].x - rect->left + half) >> shift, (p->point[k].y - rect->top + half) >> shift};
    int32_t r = firstEye ? TDP_PlaceTemplate(mem, pts, &mask) : TDP_PlaceTemplateMirrored(mem, pts, &mask);
    MrvImage view = *image;
    TDP_ImageView(&view, rect);
    PyrPyramid pyr{};
    if (r == 0) {
        const int32_t border = L == 5 ? 16 : 8;
        const PyrSize roi{W, H};
        PyrBorders levelBorders, bandBorders;
        Pyr_SetRect(&levelBorders, border);
        Pyr_SetRect(&bandBorders, 0);
        r = Pyr_Create(mem, &pyr, static_cast<int32_t>(view.format), W, H, &roi, &levelBorders, &bandBorders, L,
                       chromaLevels, 1);
        if (r == 0) pyr.channelCount = 3;
    }
    if (r == 0) r = Pyr_TransferImage(&pyr, &view, 1);
    if (r == 0) r = Pyr_DecomposeAll(mem, &pyr);
    if (r == 0) r = TDP_ProcessLevels(mem, &pyr, &mask, level);
    if (r == 0) r = TDP_CollapsePyramid(mem, &pyr);
    if (r == 0) r = Pyr_TransferImage(&pyr, &view, 0);
    Pyr_Free(mem, &pyr);
    MrvPlane_Free(mem, &mask);
    return r;
}
