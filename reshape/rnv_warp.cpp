// Local warp of modes 1 (slender face) and 2 (eye enlargement): strengths,
// work rectangles, radial profiles and the per-region warp driver.
#include <algorithm>
#include <cmath>

#include "reshape/rnv_fixed.h"
#include "reshape/rnv_internal.h"
#include "reshape/rnv_profile.h"

namespace rnv {

namespace {
// Aligned rectangles narrower or lower than this are skipped: a zero-sized
// step would divide by zero.
constexpr int32_t kMinWarpSide = 4;
}  // namespace

// Linear in level: 50 gives 8192 and 100 gives 16384, the same for both strengths.
void SetEyeStrength(int32_t level, Warp *warp) {
    warp->strengthA = warp->strengthB = level * 0x28000 / 1000;
}

// Level 100 gives strengthB = 26214 and strengthA = 13107. The product is at most 262144000 for
// levels up to 100, so it fits in 32 bits.
void SetSlenderStrength(int32_t level, Warp *warp) {
    warp->strengthB = level * 0x280000 / 10000;
    warp->strengthA = warp->strengthB >> 1;
}

// Grows the face box with the level, clips it to the bounds, shifts it down for mode 1 and aligns
// it. Level 50, mode 1, box 100..300 by 100..340 in a 640 x 480 frame: growth gives 75..325 by
// 70..380, the shift by 31 moves top to 101, and alignment leaves 74..322 by 100..408.
void InitWarpRect(int32_t boundRight, int32_t boundBottom, int32_t mode, int32_t level, Warp *warp) {
    const float x = static_cast<float>(level) / 50.0f;
    // Both sizes are taken before an edge moves, so growing one side does not enlarge the step of
    // the opposite side.
    const float w = static_cast<float>(warp->right - warp->left);
    const float h = static_cast<float>(warp->bottom - warp->top);
    warp->mirror = 1;
    warp->left -= static_cast<int32_t>(w * x * 0.125f);
    warp->right += static_cast<int32_t>(w * x * 0.125f);
    warp->top -= static_cast<int32_t>(h * x * 0.125f);
    warp->bottom += static_cast<int32_t>(h * x / 6.0f);
    warp->left = std::max(warp->left, 0);
    warp->top = std::max(warp->top, 0);
    warp->right = std::min(warp->right, boundRight);
    warp->bottom = std::min(warp->bottom, boundBottom);
    int32_t width = warp->right - warp->left, height = warp->bottom - warp->top;
    const int64_t offsetY = mode == kModeSlender ? 6554 : 0;  // a tenth of the height, Q16
    // The height was measured before this shift, so the whole rectangle moves down; the part
    // pushed past the bound is cut off below.
    warp->top += static_cast<int32_t>((offsetY * height + 0x8000) >> 16);
    if (warp->left + width > boundRight) width = boundRight - warp->left;
    if (warp->top + height > boundBottom) height = boundBottom - warp->top;
    // An even left edge starts on a whole pixel pair of the packed formats. Origin and size are
    // both rounded down, so the bounds still hold.
    warp->left = DownToEven(warp->left);
    warp->top = DownToEven(warp->top);
    width &= ~3;
    height &= ~3;
    warp->right = warp->left + width;
    warp->bottom = warp->top + height;
}

// This and SlenderProfile are plain functions so that their addresses can be stored in
// warp->profile.
void EyeProfile(int32_t r2, int32_t *x, int32_t *y, const Warp *warp) { EyeShift(r2, x, y, warp); }

void SlenderProfile(int32_t r2, int32_t *x, int32_t *y, const Warp *warp) { SlenderShift(r2, x, y, warp); }

// Sizes the rectangle from the distance of the two points, 1.2 times as wide and 0.8 times as
// high, centred on their midpoint. Points (100,80) and (150,80): d = 51200, width 60, height 39,
// so the result is 95..155 by 61..100.
void EyeRect(LmvPoint a, LmvPoint b, LmvRect *out) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    const int64_t d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) * 1024.0 + 0.5);
    const int32_t width = static_cast<int32_t>((d * 1229) >> 20);
    const int32_t height = static_cast<int32_t>((d * 819) >> 20);
    out->left = (a.x + b.x - width + 1) >> 1;
    out->top = (a.y + b.y - height + 1) >> 1;
    out->right = out->left + width;
    out->bottom = out->top + height;
}

int32_t RenderWarp(MemPool *pool, Warp *warp, const RnvImage *src, const RnvImage *dst, int32_t mode) {
    const int32_t w = warp->right - warp->left, h = warp->bottom - warp->top;
    if (w <= 0 || h <= 0) return RNV_OK;
    // A 16-bit fraction of one pixel's share of the side, plus one: w = 248 gives 265. The scales
    // are derived from these rounded steps, not from w and h, so the two stay consistent.
    warp->stepX = 0x10000 / w + 1;
    warp->stepY = 0x10000 / h + 1;
    warp->scaleX = FixReciprocal(warp->stepX);
    warp->scaleY = FixReciprocal(warp->stepY);
    switch (src->format) {
    case kFmt24A:
    case kFmt24B:
        if (dst == nullptr) return RNV_ERR_PARAM;
        return WarpRect24(warp, src, dst);
    case kFmtYuyv:
    case kFmtY1vy0u:
        if (warp->roll != 0) return WarpPackedRotated(pool, warp, src, dst);
        if (dst == nullptr) return RNV_ERR_PARAM;  // the driver always hands a destination
        if (src->format == kFmtY1vy0u && mode == kModeSlender) return WarpSlenderY1vy0u(warp, src, dst);
        return WarpRectPacked(warp, src, dst, src->format == kFmtY1vy0u);
    default:
        // Other formats count as success and leave the pixels alone.
        return RNV_OK;
    }
}

namespace {

// Renders the warp record's rectangle of `img` (upright): into `dst` when
// given, else through a scratch copy. Mode 2 renders from the image into the
// scratch, mode 1 from the scratch into the image.
int32_t RenderUpright(MemPool *pool, Warp *warp, const RnvImage *src, const RnvImage *dst, int32_t mode,
                      const LmvRect &rect, int32_t innerRight, int32_t innerBottom, RnvImage *keepScratch) {
    // The images are cut down to views of the rectangle, so the warp record is made relative to
    // them for the call. Both exits must put the saved edges back, since WarpRegion still needs
    // them for the next eye.
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const RnvImage srcView = SubImage(*src, rect.left, rect.top, w, h);
    const LmvRect saved = {warp->left, warp->top, warp->right, warp->bottom};
    warp->left = 0, warp->top = 0, warp->right = innerRight, warp->bottom = innerBottom;
    int32_t rc;
    if (dst != nullptr) {
        const RnvImage dstView = SubImage(*dst, rect.left, rect.top, w, h);
        rc = RenderWarp(pool, warp, &srcView, &dstView, mode);
    } else {
        RnvImage scratch;
        if (!AllocScratch(pool, src->format, w, h, &scratch)) {
            warp->left = saved.left, warp->top = saved.top, warp->right = saved.right, warp->bottom = saved.bottom;
            return RNV_ERR_NO_MEMORY;
        }
        // The warp moves pixels, so it must not read from the buffer it writes. The full copy also
        // fills the last column and row, which lie outside the inner rectangle that mode 2 passes.
        CopyImageBlock(srcView, scratch, w, h);
        if (mode == kModeEyeEnlarge) {
            rc = RenderWarp(pool, warp, &srcView, &scratch, mode);
            // Copied back only on success, so a failed eye render leaves the source image as it
            // was.
            if (rc == RNV_OK) CopyImageBlock(scratch, srcView, w, h);
        } else {
            rc = RenderWarp(pool, warp, &scratch, &srcView, mode);
        }
        // On success the scratch passes to the caller, who must free it; after an error it is
        // freed here. With a destination image keepScratch is not written at all.
        if (keepScratch != nullptr && rc == RNV_OK) *keepScratch = scratch;
        else FreeScratch(pool, &scratch);
    }
    warp->left = saved.left, warp->top = saved.top, warp->right = saved.right, warp->bottom = saved.bottom;
    return rc;
}

// Renders one eye and, for upright packed images, sharpens it afterwards. A turned eye is rendered
// straight from the full images and gets no sharpening.
int32_t WarpEye(RnvHandle *h, const RnvImage *src, const RnvImage *dst, const LmvRect &eye) {
    Warp *warp = h->warp;
    const int32_t w = eye.right - eye.left, hh = eye.bottom - eye.top;
    if (warp->roll != 0) {
        const LmvRect saved = {warp->left, warp->top, warp->right, warp->bottom};
        warp->left = eye.left, warp->top = eye.top, warp->right = eye.right, warp->bottom = eye.bottom;
        const int32_t rc = RenderWarp(h->pool, warp, src, dst, kModeEyeEnlarge);
        // The next eye is placed relative to the work rectangle, so the eye's edges must not stay
        // in the record.
        warp->left = saved.left, warp->top = saved.top, warp->right = saved.right, warp->bottom = saved.bottom;
        return rc;
    }
    // The sharpening filter leaves a border of 4 on each side and needs at least 9 pixels. Eye
    // sides are multiples of 4, so 12 is the smallest that gets sharpened.
    const bool sharpen = w > 8 && hh > 8 && (src->format == kFmtYuyv || src->format == kFmtY1vy0u);
    RnvImage scratch = {};
    const int32_t rc = RenderUpright(h->pool, warp, src, dst, kModeEyeEnlarge, eye, w - 1, hh - 1,
                                     sharpen ? &scratch : nullptr);
    if (rc != RNV_OK || !sharpen) return rc;
    const RnvImage srcView = SubImage(*src, eye.left, eye.top, w, hh);
    if (dst == nullptr) {
        // The scratch holds the warped eye and the source already received its copy, chroma
        // included, so writing only the luma completes the picture.
        SharpenLuma(src->format, scratch.data, w, hh, scratch.pitch, srcView.data, srcView.pitch);
        FreeScratch(h->pool, &scratch);
    } else {
        // Kept as documented: the source image's eye rectangle takes the
        // sharpened result too.
        const RnvImage dstView = SubImage(*dst, eye.left, eye.top, w, hh);
        // The filter reads neighbouring rows and needs a second buffer, here the source rectangle.
        // It has to take the warped pixels first, because the sharpening supplies luma only and
        // the chroma would otherwise be the unwarped one.
        CopyImageBlock(dstView, srcView, w, hh);
        SharpenLuma(src->format, dstView.data, w, hh, dstView.pitch, srcView.data, srcView.pitch);
        CopyImageBlock(srcView, dstView, w, hh);
    }
    return RNV_OK;
}

// Moves, clamps and aligns an eye rectangle; false when it collapses.
bool PlaceEyeRect(const Warp &warp, LmvRect *r) {
    // The rectangle arrives relative to the work rectangle and leaves in the coordinates of the
    // upright frame.
    r->left += warp.left, r->right += warp.left;
    r->top += warp.top, r->bottom += warp.top;
    r->left = std::max(r->left, 0);
    r->top = std::max(r->top, 0);
    int32_t width = r->right - r->left, height = r->bottom - r->top;
    // A rectangle running over the edge ends one pixel short of it: left 600 and width 60 in a
    // frame 640 wide give 39, then 36 after alignment.
    if (r->left + width > warp.rotatedWidth) width = warp.rotatedWidth - r->left - 1;
    if (r->top + height > warp.rotatedHeight) height = warp.rotatedHeight - r->top - 1;
    r->left = DownToEven(r->left);
    r->top = DownToEven(r->top);
    width &= ~3;
    height &= ~3;
    r->right = r->left + width;
    r->bottom = r->top + height;
    // A rectangle wholly outside the frame has a negative size, which stays negative through the
    // masking and is refused here too.
    return width >= kMinWarpSide && height >= kMinWarpSide;
}

}  // namespace

// Needs the rectangle and points that SetupWarp stored. Turn and frame size are copied from the
// handle because the rendering steps read them from the warp record; strength and profile must
// also be set before the first render.
int32_t WarpRegion(RnvHandle *h, const RnvImage *src, const RnvImage *dst) {
    Warp *warp = h->warp;
    warp->roll = h->roll;
    warp->rotatedWidth = h->rotatedWidth;
    warp->rotatedHeight = h->rotatedHeight;
    if (h->mode == kModeEyeEnlarge) {
        SetEyeStrength(h->intensity, warp);
        warp->profile = EyeProfile;
        LmvPoint p[12];
        // The points become relative to the work rectangle; PlaceEyeRect adds its corner again.
        for (int i = 0; i < 12; ++i) p[i] = {warp->points[i].x - warp->left, warp->points[i].y - warp->top};
        LmvRect a, b;
        EyeRect(p[6], p[0], &a);
        EyeRect(p[1], p[7], &b);
        // Overlapping eyes are cut at the middle of the overlap, so the second is not warped over
        // the first: a.right = 210 and b.left = 200 both become 205.
        if (b.left < a.right) a.right = b.left = (a.right + b.left) >> 1;
        LmvRect eyes[2] = {b, a};
        for (LmvRect &eye : eyes) {
            // A collapsed eye is skipped on its own and the other is still rendered, whereas an
            // error ends the loop.
            if (!PlaceEyeRect(*warp, &eye)) continue;
            const int32_t rc = WarpEye(h, src, dst, eye);
            if (rc != RNV_OK) return rc;
        }
        return RNV_OK;
    }
    SetSlenderStrength(h->intensity, warp);
    warp->profile = SlenderProfile;
    const LmvRect rect = {warp->left, warp->top, warp->right, warp->bottom};
    if (rect.right - rect.left < kMinWarpSide || rect.bottom - rect.top < kMinWarpSide) return RNV_OK;
    // The rectangle of a turned face lies in the upright frame, so no view can be cut from the
    // image and the full images are passed.
    if (warp->roll != 0) return RenderWarp(h->pool, warp, src, dst, kModeSlender);
    // Unlike the eyes, the inner rectangle has the full size here, and no scratch is kept because
    // nothing is sharpened afterwards.
    return RenderUpright(h->pool, warp, src, dst, kModeSlender, rect, rect.right - rect.left,
                         rect.bottom - rect.top, nullptr);
}

}  // namespace rnv
