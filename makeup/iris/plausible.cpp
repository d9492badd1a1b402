// Plausibility tests of a detected iris: darker than its patch, enough
// mask mass for its radius, and not skin.
#include "makeup/iris/iris_core.h"
#include "makeup/iris/iris_read.h"
#include "makeup/toolkit/pmr_convert.h"

// Judges whether a detected circle and its mask look like an iris, using integer sums and leaving
// their inputs unchanged. The darkness test compares mean luma within the patch, the area test
// sums the mask, and the skin test maps mask pixels back to the image and looks at their colour
// there. The tests share no state and can run in any order.
int32_t PmrIris_DarknessTest(const PmrEyePatch *patch, const PmrIrisCircle *circle, const PmrIrisMask *mask) {
    const int32_t w = patch->right - patch->left, h = patch->bottom - patch->top;
    const int32_t mw = mask->right - mask->left, mpitch = PmrIris_Pitch(mw);
    const int64_t r2 = int64_t{circle->r} * circle->r;
    int64_t sum[3] = {}, count[3] = {};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Patch pixels have rows w apart, while mask rows are padded to mpitch.
            const uint32_t p = patch->pixels[y * w + x];
            const int64_t L = PmrConv_Luma((p >> 16) & 255, (p >> 8) & 255, p & 255);
            const int32_t fx = patch->left + x, fy = patch->top + y;
            sum[0] += L;
            ++count[0];
            const int64_t dx = fx - circle->x, dy = fy - circle->y;
            if (dx * dx + dy * dy < r2) {
                sum[1] += L;
                ++count[1];
            }
            if (mask->data != nullptr && fx >= mask->left && fx < mask->right && fy >= mask->top &&
                fy < mask->bottom && mask->data[(fy - mask->top) * mpitch + (fx - mask->left)] > 20) {
                sum[2] += L;
                ++count[2];
            }
        }
    // Fails the test when the circle or the mask covers no patch pixel, and keeps the divisions
    // below from dividing by zero.
    if (count[0] == 0 || count[1] == 0 || count[2] == 0) return 0;
    const int64_t all = sum[0] / count[0], inCircle = sum[1] / count[1], inMask = sum[2] / count[2];
    // Both means have to lie below 7/8 of the patch mean: at a patch mean of 160, 139 passes and
    // 140 fails.
    return 7 * all > 8 * inCircle && 7 * all > 8 * inMask ? 1 : 0;
}

int32_t PmrIris_AreaTest(const PmrIrisMask *mask, int32_t r) {
    if (mask->data == nullptr) return 0;
    const int32_t w = mask->right - mask->left, h = mask->bottom - mask->top, pitch = PmrIris_Pitch(w);
    int64_t S = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) S += mask->data[y * pitch + x];
    // For radius 12 the sum has to exceed 24576, which is 97 full pixels out of roughly 452 in the
    // disc.
    return 6 * S > int64_t{r} * r * 1024 ? 1 : 0;
}

int32_t PmrIris_SkinTest(const PmrImage *image, const PmrIrisMask *mask, const PmrEyeTransform *t) {
    if (!PmrFmt_IsYuv(image->format) || mask->data == nullptr) return 0;
    const PmrIrisReader rd = PmrIris_Reader(image);
    const PmrEyeFastInverse fast = PmrEye_FastInverse(t);
    const int32_t w = mask->right - mask->left, h = mask->bottom - mask->top, pitch = PmrIris_Pitch(w);
    int64_t n = 0, skin = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (mask->data[y * pitch + x] == 0) continue;
            ++n;
            const LmvPoint p = PmrEye_PatchToImageFast(mask->left + x, mask->top + y, fast);
            const uint32_t ycc = rd.Ycc(p.x, p.y);
            const int32_t L = (ycc >> 16) & 255, cb = ((ycc >> 8) & 255) - 128, cr = (ycc & 255) - 128;
            // Luma 140 with chroma bytes 110 and 150 counts as skin: cb is -18 and cr is 22, so
            // -32688 <= 31614 and 31614 - 10566 >= 0.
            if (L > 100 && cb * 1816 <= cr * 1437 && cr * 1437 + cb * 587 >= 0 && cb + 128 >= 85 && cb + 128 < 135 &&
                cr + 128 >= 135 && cr + 128 < 180)
                ++skin;
        }
    // More than 8/9 of the mask pixels have to match, so 900 pixels need 801. An empty mask
    // compares 0 with 0 and reports no skin.
    return 9 * skin > 8 * n ? 1 : 0;
}
