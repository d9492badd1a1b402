// The lip tattoo: the tattoo picture bent onto the lips by its six anchors,
// faded out of the mouth opening or off the lip mask, then mixed in by hard
// light around neutral gray.
#include <string.h>

#include "makeup/effects/effect_common.h"
#include "makeup/effects/lips.h"
#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/model_validate.h"
#include "makeup/toolkit/pmr_deform.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"

using pmr_region::At;
using pmr_region::ISqrtOfSum;
using pmr_region::MaskGuard;

namespace {

// The corner test in PmrTattoo_Apply compares against this exactly, so a corner of 0x808081 does
// not count as gray; Painted, in contrast, lets each byte stray by 2.
constexpr uint32_t kNeutralTexel = 0x808080;

// One byte c faded toward neutral by a in 0..255 (255 keeps c).
inline uint32_t Fade(uint32_t c, int32_t a, int32_t neutral) {
    // The result lies between c and neutral, so it stays a byte: c = 200, a = 85, neutral = 128
    // gives (17000 + 21760) / 255 = 152. With a = 255 the division is exact and c comes back
    // unchanged.
    return static_cast<uint32_t>((static_cast<int32_t>(c) * a + (255 - a) * neutral) / 255);
}

inline uint32_t FadeTexel(uint32_t t, int32_t a, int32_t neutral) {
    // Each faded byte stays in 0..255, so the shifted parts cannot run into each other. Bits above
    // 23 are dropped.
    return Fade((t >> 16) & 0xFF, a, neutral) << 16 | Fade((t >> 8) & 0xFF, a, neutral) << 8 |
           Fade(t & 0xFF, a, neutral);
}

// Mask values from 85 up already give full weight; 40 gives 120. The flood fill in
// PmrTattoo_ClearMouthOpening uses the same 85 as its limit for a weak mask.
inline int32_t Weight(int32_t m) { return 3 * m > 255 ? 255 : 3 * m; }

inline int32_t Max3(int32_t a, int32_t b, int32_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
inline int32_t Min3(int32_t a, int32_t b, int32_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }

// A texel painted on the picture: some byte more than 2 from neutral.
bool Painted(uint32_t t, int32_t neutral) {
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        // Signed, because a byte may be darker than neutral. With neutral 128, the values 126 to
        // 130 count as background and 131 as painted.
        const int32_t d = static_cast<int32_t>((t >> shift) & 0xFF) - neutral;
        if (d > 2 || d < -2) return true;
    }
    return false;
}

}  // namespace

// Compares the two thickness ratios by cross multiplication, so no fraction is needed. Thickness
// is the distance from an outer anchor to its inner one: 1 to 4 for the upper lip, 3 to 5 for the
// lower. Only A[3] or A[1] moves, along the line to its inner anchor; the corners and inner
// anchors stay put.
void PmrTattoo_MatchThickness(LmvPoint A[6], const LmvPoint T[6]) {
    const int64_t mA = ISqrtOfSum(int64_t{A[1].x} - A[4].x, int64_t{A[1].y} - A[4].y);
    const int64_t mB = ISqrtOfSum(int64_t{A[3].x} - A[5].x, int64_t{A[3].y} - A[5].y);
    const int64_t tA = ISqrtOfSum(int64_t{T[1].x} - T[4].x, int64_t{T[1].y} - T[4].y);
    const int64_t tB = ISqrtOfSum(int64_t{T[3].x} - T[5].x, int64_t{T[3].y} - T[5].y);
    if (tB * mA <= tA * mB) {
        // Both are divisors below. A lip of zero thickness leaves the anchors as they are.
        if (tA == 0 || mB == 0) return;
        // Multiplies before dividing, in 64 bits, to keep precision. With mA = 20, mB = 40 and tA
        // = tB = 10, an offset of 40 becomes 40 * 10 * 20 / 10 / 40 = 20, so both template lips
        // are then 20 thick, matching the face's ratio of 1.
        A[3].x = static_cast<int32_t>(A[5].x + (int64_t{A[3].x} - A[5].x) * tB * mA / tA / mB);
        A[3].y = static_cast<int32_t>(A[5].y + (int64_t{A[3].y} - A[5].y) * tB * mA / tA / mB);
    } else {
        if (tB == 0 || mA == 0) return;
        // The same scaling for the upper lip: mA = 40, mB = 20 and tA = tB = 10 turn an offset of
        // 40 into 20.
        A[1].x = static_cast<int32_t>(A[4].x - (int64_t{A[4].x} - A[1].x) * tA * mB / tB / mA);
        A[1].y = static_cast<int32_t>(A[4].y - (int64_t{A[4].y} - A[1].y) * tA * mB / tB / mA);
    }
}

// Rewrites every texel of the picture, since those off the lips must become neutral for the hard
// light to keep the pixel's colour there.
void PmrTattoo_FadeByLipMask(const PmrImage *image, const LmvMask *lipMask, PmrImage *picture, const LmvRect *place,
                             int32_t neutral) {
    const LmvMask &m = *lipMask;
    // Without mask data no texel passes the test below, and the whole picture turns gray.
    const bool hasMask = m.data != nullptr;
    // The overlap of place, mask and image, right and bottom exclusive. It keeps the At lookup
    // inside the mask, whose rectangle may reach past the image or cover only part of the picture.
    const int32_t x0 = Max3(place->left, m.left, 0), x1 = Min3(place->right, m.right, image->width);
    const int32_t y0 = Max3(place->top, m.top, 0), y1 = Min3(place->bottom, m.bottom, image->height);
    const uint32_t gray = static_cast<uint32_t>(neutral & 0xFF) * 0x010101u;
    for (int32_t py = 0; py < picture->height; ++py) {
        const int64_t y = int64_t{place->top} + py;
        for (int32_t px = 0; px < picture->width; ++px) {
            const int64_t x = int64_t{place->left} + px;
            uint32_t t = gray;
            if (hasMask && x >= x0 && x < x1 && y >= y0 && y < y1)
                t = FadeTexel(PmrImg_GetPixel(picture, px, py), Weight(*At(m, x, y)), neutral);
            PmrImg_PutPixel(picture, px, py, t);
        }
    }
}

int32_t PmrTattoo_ClearMouthOpening(MemPool *pool, const PmrImage *image, const LmvMask *lipMask, PmrImage *picture,
                                    const LmvRect *place, int32_t seedX, int32_t seedY, int32_t neutral) {
    // Working inside both the picture and the mask lets one set of coordinates index either of
    // them without further tests.
    const LmvRect r = PmrMath_RectIntersect(*place, pmr_region::RectOf(*lipMask));
    if (PmrRect_IsEmpty(r) || lipMask->data == nullptr) return 0;
    LmvMask painted{}, lipCopy{}, weight{};
    MaskGuard paintedGuard(pool, &painted), lipGuard(pool, &lipCopy), weightGuard(pool, &weight);
    // All buffers are obtained before the first texel is written, so a failure leaves the picture
    // whole; the guards release whatever was allocated.
    if (PmrMask_Alloc(pool, &painted, &r) != 0 || PmrMask_Alloc(pool, &lipCopy, &r) != 0 ||
        PmrMask_Alloc(pool, &weight, &r) != 0)
        return LMV_ERR_NO_MEMORY;
    // 255 means keep the texel. Whatever the fill does not reach, or everything when the seed lies
    // outside r, passes through the fade unchanged.
    PmrMask_Fill(&weight, 255);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t *row = At(painted, r.left, y);
        for (int32_t x = r.left; x < r.right; ++x)
            row[x - r.left] = Painted(PmrImg_GetPixel(picture, x - place->left, y - place->top), neutral) ? 255 : 0;
    }
    // Brings the mask values into a buffer with the same origin and size as the other two, so the
    // fill can use one seed position for all three planes.
    PmrMask_CopyOverlap(lipMask, &lipCopy);
    // The fill itself does not test the seed against R.
    if (seedX >= r.left && seedX < r.right && seedY >= r.top && seedY < r.bottom) {
        PmrPlane src, dst, limit;
        LmvRect extent;
        PmrMask_FloodFill(pool, PmrMask_AsPlane(&src, &lipCopy), PmrMask_AsPlane(&dst, &weight), &extent,
                          PmrMask_AsPlane(&limit, &painted), seedX - r.left, seedY - r.top, PmrMask_OpLess, 85,
                          PmrMask_OpIdentity, 0);
    }
    // PMR_LipTattoos does not clip the lip mask to the image, so r may reach beyond it; texels out
    // there are left alone.
    const LmvRect c = PmrMath_RectClamp(r, 0, 0, image->width, image->height);
    for (int32_t y = c.top; y < c.bottom; ++y) {
        const uint8_t *w = At(weight, r.left, y);
        for (int32_t x = c.left; x < c.right; ++x) {
            const int32_t px = x - place->left, py = y - place->top;
            PmrImg_PutPixel(picture, px, py, FadeTexel(PmrImg_GetPixel(picture, px, py), Weight(w[x - r.left]), neutral));
        }
    }
    return 0;
}

int32_t PmrTattoo_Apply(MemPool *pool, PmrImage *image, const LmvPoint anchors[6], const PmrModel *tattoo,
                        const LmvMask *lipMask, int32_t tattooIntensity) {
    const int32_t s = PmrTattoo_Strength(tattooIntensity);
    // Tested before the template, so a tattoo at level 0 succeeds even with no template set.
    if (s < 1) return 0;
    if (tattoo == nullptr || tattoo->format == 0) return PMR_ERR_NO_MODEL;
    if (tattoo->anchorCount != 6) return PMR_ERR_BAD_POINT_COUNT;
    // Its texels are read as blue, green, red bytes.
    if (tattoo->format != PMR_FMT_COLOR24 || tattoo->plane[0] == nullptr) return PMR_ERR_TATTOO_NOT_COLOUR;
    const int64_t bytes = PmrImg_BlockBytes(tattoo->pitch[0], tattoo->height);
    // A negative size would turn into a huge one in the unsigned cast below.
    if (bytes < 0) return LMV_ERR_NO_MEMORY;
    PmrImage copy{};
    copy.format = tattoo->format, copy.width = tattoo->width, copy.height = tattoo->height;
    copy.pitch[0] = tattoo->pitch[0];
    copy.plane[0] = static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (copy.plane[0] == nullptr) return LMV_ERR_NO_MEMORY;
    // Created only once the block exists; from here each return releases the copy.
    pmr_region::ImageGuard copyGuard(pool, &copy);
    memcpy(copy.plane[0], tattoo->plane[0], static_cast<size_t>(bytes));
    LmvPoint A[6];
    for (int32_t i = 0; i < 6; ++i) A[i] = PmrModel_Anchor(tattoo, i);
    const int32_t w = copy.width, h = copy.height;
    // The four corner texels tell whether the tattoo was drawn on a gray ground; that choice
    // steers the two steps below.
    const uint32_t corners[4] = {PmrImg_GetPixel(&copy, 0, 0), PmrImg_GetPixel(&copy, w - 1, 0),
                                 PmrImg_GetPixel(&copy, 0, h - 1), PmrImg_GetPixel(&copy, w - 1, h - 1)};
    int32_t neutralCorners = 0;
    for (uint32_t c : corners) neutralCorners += c == kNeutralTexel;
    // Runs only when no corner is gray. With one to three gray corners the anchors stay unmatched,
    // yet the picture is still faded by the lip mask.
    if (neutralCorners == 0) PmrTattoo_MatchThickness(A, anchors);
    PmrImage picture{};
    pmr_region::ImageGuard pictureGuard(pool, &picture);
    LmvPoint origin{};
    int32_t status = PmrDeform_ControlPoints(pool, &copy, &picture, &origin, A, anchors, 6, 128, PMR_DEFORM_MLS_AFFINE);
    if (status != 0) return status;
    // Where the bent picture lies in image pixels; a texel's column is x - place.left. It may
    // stick out of the image on any side.
    const LmvRect place{origin.x, origin.y, origin.x + picture.width, origin.y + picture.height};
    if (neutralCorners == 4) {
        // Drawn on gray: only the painted texels over the mouth opening go.
        status = PmrTattoo_ClearMouthOpening(pool, image, lipMask, &picture, &place,
                                             static_cast<int32_t>((int64_t{anchors[4].x} + anchors[5].x) / 2),
                                             static_cast<int32_t>((int64_t{anchors[4].y} + anchors[5].y) / 2), 128);
        if (status != 0) return status;
    } else {
        PmrTattoo_FadeByLipMask(image, lipMask, &picture, &place, 128);
    }
    // The first write to the image, after each step that can fail.
    PmrTattoo_HardLight(image, &picture, &place, 128, s);
    return 0;
}

int32_t PMR_LipTattoos(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.lipMode == 0) return PMR_ERR_NO_KEYPOINTS;
    const int32_t level = pmr_effect::Level(engine->lip.tattooIntensity);
    // Leaves before the lip mask is built, so a tattoo that is switched off costs no mask work.
    if (level < 1) return 0;
    PmrImage work;
    PmrImg_ResolveFormat(&work, image);
    // A template without a format is passed on as an empty one, which PmrTattoo_Apply answers with
    // PMR_ERR_NO_MODEL.
    const PmrModel model = engine->lip.tattooModel.format != 0 ? engine->lip.tattooModel : PmrModel{};
    int32_t status = PMR_GetLipMask(engine, nullptr);
    if (status != 0) return status;
    LmvPoint anchors[6];
    status = PmrLip_EngineAnchors(engine, anchors);
    if (status != 0) return status;
    return PmrTattoo_Apply(engine->memHandle, &work, anchors, &model, &engine->lipMask, level);
}
