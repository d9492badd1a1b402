// One face before detection: the extended box, the work scale, the work-size
// gray image and skin mask, and the key points in work coordinates.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/image/pixel.h"
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/retouch/deblemish/tdb.h"

namespace {

// Usual work sides stay under ~750; anything above this is a broken rectangle.
constexpr int64_t kMaxWorkSide = 4096;

// Decides which layouts TDB_SampleLuma may pass on to MrvPx_WithLayout. A format missing from this
// list ends in LMV_ERR_UNSUPPORTED_FORMAT, so a new layout has to be added here as well.
bool HostLayout(uint32_t f) {
    switch (f) {
        case MRV_FMT_I420: case MRV_FMT_I422: case MRV_FMT_I444: case MRV_FMT_NV12: case MRV_FMT_NV21:
        case MRV_FMT_NV16: case MRV_FMT_YUYV: case MRV_FMT_Y1VY0U: return true;
        default: return false;
    }
}

// The narrowing cast is exact only while lo and hi themselves fit in int32; TDB_PrepareFace passes
// bounds derived from sides of at most kMaxWorkSide.
int32_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v)); }

}  // namespace

// Compares the midpoint of points 0 and 1 with the midpoint of points 2 and 3, and lets the longer
// axis decide. Midpoints (100,100) and (110,160) give dx 10 and dy 60, so the result is 2. Equal
// lengths count as horizontal, and fewer than 16 points give 1 before a point is read.
int32_t TDB_FaceOrientation(const LmvPoint *p, int32_t count) {
    if (count < 16) return 1;
    const int64_t ax = (static_cast<int64_t>(p[0].x) + p[1].x) / 2, ay = (static_cast<int64_t>(p[0].y) + p[1].y) / 2;
    const int64_t bx = (static_cast<int64_t>(p[2].x) + p[3].x) / 2, by = (static_cast<int64_t>(p[2].y) + p[3].y) / 2;
    const int64_t dx = bx - ax, dy = by - ay;
    if ((dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx)) return by > ay ? 2 : 3;
    return bx > ax ? 1 : 4;
}

// Grows the face by a margin m taken from its width alone, used on all four sides, then rounds
// outward to the 4 * s grid and clips to W x H. A width of 400 gives v = 565 and m = (282 - 200) /
// 2 = 41.
LmvRect *TDB_ExtendedFaceRect(LmvRect *out, const LmvRect *face, int32_t W, int32_t H, int32_t s) {
    const int64_t q = 4 * static_cast<int64_t>(s);
    const int64_t fw = static_cast<int64_t>(face->right) - face->left;
    const int64_t v = (fw * 23167) >> 14;
    const int64_t m = ((v / 2) - (fw / 2)) / 2;
    // Left and top become multiples of 4 * s, so dividing them by s later lands exactly on a skin
    // plane pixel. With s = 2, a left edge of 62 moves to 56.
    auto floorTo = [&](int64_t a) { return (a < 0 ? 0 : a) / q * q; };
    // The limit is applied twice because rounding up can pass it again: with q = 8 and limit 1001,
    // an edge at 1001 rounds to 1008 and returns to 1001. Right and bottom are therefore grid
    // multiples except at the image edge.
    auto ceilTo = [&](int64_t b, int64_t limit) {
        const int64_t c = ((b < limit ? b : limit) + q - 1) / q * q;
        return c < limit ? c : limit;
    };
    out->left = static_cast<int32_t>(floorTo(face->left - m));
    out->top = static_cast<int32_t>(floorTo(face->top - m));
    out->right = static_cast<int32_t>(ceilTo(face->right + m, W));
    out->bottom = static_cast<int32_t>(ceilTo(face->bottom + m, H));
    return out;
}

// Returns source pixels per work pixel in 16.16, or 0 for a face too small to process. A 200 x 200
// face keeps full size (65536); a width of 600 gives 131072, half size. Above 300 on either side
// only the width sets the scale, so 240 x 320 gives 52428 and the work image is larger than the
// box.
int32_t TDB_WorkFactor(int32_t fw, int32_t fh) {
    if (fw <= 300 && fh <= 300) return (fw <= 150 && fh <= 150) ? 0 : 65536;
    return static_cast<int32_t>((static_cast<int64_t>(fw) << 16) / 300);
}

// The comparison is strict: a value equal to threshold becomes 0.
void TDB_Binarize(const uint8_t *src, int32_t srcPitch, int32_t width, int32_t height, uint8_t *dst, int32_t dstPitch,
                  int32_t threshold) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            dst[static_cast<ptrdiff_t>(dstPitch) * y + x] = src[static_cast<ptrdiff_t>(srcPitch) * y + x] > threshold ? 255 : 0;
}

void TDB_ResizeNearest(const uint8_t *src, int32_t srcPitch, int32_t srcWidth, int32_t srcHeight, uint8_t *dst,
                       int32_t dstPitch, int32_t dstWidth, int32_t dstHeight) {
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        MrvPlane_CopyRows(dst, dstPitch, src, srcPitch, srcWidth, srcHeight);
        return;
    }
    // The added half makes the steps slightly long, so the last index can pass the end and needs
    // the clamp below. For 3 source and 10 output pixels the step is 22937, and output 9 would
    // read index 3 instead of 2.
    const int64_t stepX = ((static_cast<int64_t>(srcWidth) << 16) + 32768) / dstWidth;
    const int64_t stepY = ((static_cast<int64_t>(srcHeight) << 16) + 32768) / dstHeight;
    int64_t accY = 0;
    for (int32_t j = 0; j < dstHeight; ++j, accY += stepY) {
        const int64_t sy = (accY >> 16) < srcHeight - 1 ? (accY >> 16) : srcHeight - 1;
        const uint8_t *row = src + srcPitch * sy;
        uint8_t *out = dst + static_cast<ptrdiff_t>(dstPitch) * j;
        int64_t accX = 0;
        for (int32_t i = 0; i < dstWidth; ++i, accX += stepX) out[i] = row[(accX >> 16) < srcWidth - 1 ? (accX >> 16) : srcWidth - 1];
    }
}

int32_t TDB_SampleLuma(const MrvImage *view, uint8_t *dst, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight) {
    if (!HostLayout(view->format)) return LMV_ERR_UNSUPPORTED_FORMAT;
    // Unsigned truncated steps without a clamp: the last sample stays inside
    // because the steps round down.
    const uint64_t stepX = (static_cast<uint64_t>(view->width) << 16) / static_cast<uint64_t>(dstWidth);
    const uint64_t stepY = (static_cast<uint64_t>(view->height) << 16) / static_cast<uint64_t>(dstHeight);
    // The layout is resolved once, outside the loops, so F is a compile-time constant for each
    // pixel read.
    MrvPx_WithLayout(view->format, [&](auto f) {
        constexpr uint32_t F = decltype(f)::value;
        uint64_t accY = 0;
        for (int32_t j = 0; j < dstHeight; ++j, accY += stepY) {
            uint8_t *out = dst + static_cast<ptrdiff_t>(dstPitch) * j;
            uint64_t accX = 0;
            for (int32_t i = 0; i < dstWidth; ++i, accX += stepX)
                out[i] = mrv_px::C0(mrv_px::Get<F>(*view, static_cast<int32_t>(accX >> 16), static_cast<int32_t>(accY >> 16)));
        }
    });
    return 0;
}

// Resetting the struct drops the freed pointers, so a second call finds nothing to release.
void TDB_FreeFaceResult(MemPool *mem, TdbFaceResult *r) {
    if (r->candidateMask != nullptr) Mem_FreeBuffer(mem, r->candidateMask);
    if (r->cost != nullptr) Mem_FreeBuffer(mem, r->cost);
    *r = TdbFaceResult{};
}

// Returns 0 for a face that is skipped as well as for one that is processed; a skipped face leaves
// the masks and cost in the reset state set here. The key points are rewritten in place, so after
// a full run the caller's group holds work coordinates.
int32_t TDB_PrepareFace(MemPool *mem, const MrvImage *src, const MrvPlane *skinPlane, const LmvRect *faceRect,
                        LmvPointGroup *points, TdbFaceResult *out) {
    *out = TdbFaceResult{};
    if (skinPlane->width < 1 || skinPlane->height < 1) return 0;
    // Source pixels per skin plane pixel, taken from the widths alone and used for both axes.
    const int32_t s = src->width / skinPlane->width;
    const int64_t fw = static_cast<int64_t>(faceRect->right) - faceRect->left;
    const int64_t fh = static_cast<int64_t>(faceRect->bottom) - faceRect->top;
    if (s < 1 || fw < 1 || fh < 1 || fw > INT32_MAX / 2 || fh > INT32_MAX / 2) return 0;
    TdbDetectParams params{};
    // Must precede the rewrite of the points below. params.points refers to the same group, so the
    // detector later sees the converted coordinates.
    params.orientation = TDB_FaceOrientation(points->points, points->count);
    params.points = points;
    LmvRect R;
    TDB_ExtendedFaceRect(&R, faceRect, src->width, src->height, s);
    const int64_t rw = static_cast<int64_t>(R.right) - R.left, rh = static_cast<int64_t>(R.bottom) - R.top;
    // The limit comes from the box area in source pixels, not work pixels: a 640 x 640 box gives
    // 400.
    params.spotAreaLimit = static_cast<int32_t>(rw * rh / 1024);
    const int32_t factor = TDB_WorkFactor(static_cast<int32_t>(fw), static_cast<int32_t>(fh));
    if (factor == 0) return 0;
    out->factor = factor;
    out->workRect = R;
    const int64_t bw = rw / s, bh = rh / s;
    // Work size is the box divided by the 16.16 factor: 480 pixels at 131072 give 240.
    const int64_t Ww = (rw << 16) / factor, Wh = (rh << 16) / factor;
    if (bw < 1 || bh < 1 || Ww < 1 || Wh < 1 || Ww > kMaxWorkSide || Wh > kMaxWorkSide) return 0;
    // The empty initialisers give the cleanup at the end a defined state for planes that an
    // earlier failure kept from being created.
    MrvPlane box{}, work{}, cand{};
    PyrPlane gray{}, cost{};
    int32_t r = MrvPlane_Create(mem, &box, static_cast<int32_t>(bw), static_cast<int32_t>(bh));
    if (r == 0) {
        // Only the part of the box inside the skin plane is read; the rest is not skin.
        MrvPlane_Fill(&box, 0);
        // Exact divisions, since the left and top of R are multiples of 4 * s.
        const int64_t x0 = R.left / s, y0 = R.top / s;
        const int64_t cw = skinPlane->width - x0 < bw ? skinPlane->width - x0 : bw;
        const int64_t ch = skinPlane->height - y0 < bh ? skinPlane->height - y0 : bh;
        if (cw > 0 && ch > 0)
            TDB_Binarize(skinPlane->data + skinPlane->pitch * y0 + x0, skinPlane->pitch, static_cast<int32_t>(cw),
                         static_cast<int32_t>(ch), box.data, box.pitch, 50);
        r = Pyr_PlaneAlloc(mem, &gray, MRV_KIND_U8, static_cast<int32_t>(Ww), static_cast<int32_t>(Wh));
    }
    if (r == 0) {
        // Works on a copy of the image header, so moving the origin and shrinking the size leaves
        // src as it was.
        MrvImage view = *src;
        MrvImg_Offset(&view, R.left, R.top);
        view.width = static_cast<int32_t>(rw);
        view.height = static_cast<int32_t>(rh);
        r = TDB_SampleLuma(&view, gray.data, gray.pitch, gray.width, gray.height);
    }
    if (r == 0) r = MrvPlane_Create(mem, &work, gray.width, gray.height);
    if (r == 0) {
        TDB_ResizeNearest(box.data, box.pitch, box.width, box.height, work.data, work.pitch, work.width, work.height);
        // Work coordinates in 64 bits, kept within a few planes of the box so
        // every later product and conversion stays in range.
        for (int32_t i = 0; i < points->count && points->points != nullptr; ++i) {
            LmvPoint &p = points->points[i];
            // Both axes use Ww / rw, which keeps the points' proportions. With rw = 480, Ww = 240
            // and R.left = 100, x = 340 becomes 120.
            const int64_t x = (static_cast<int64_t>(p.x) - R.left) * Ww / rw;
            const int64_t y = (static_cast<int64_t>(p.y) - R.top) * Ww / rw;
            p.x = Clamp64(x, -4 * Ww, 5 * Ww);
            p.y = Clamp64(y, -4 * Wh, 5 * Wh);
        }
        // Has to follow the conversion above, because the features are drawn into the work mask in
        // work coordinates.
        r = TDB_ExcludeFeatures(work.data, work.pitch, work.width, work.height, points, 0);
    }
    if (r == 0) r = Pyr_PlaneAlloc(mem, &cost, MRV_KIND_U16, work.width, work.height);
    if (r == 0) r = MrvPlane_Create(mem, &cand, work.width, work.height);
    // The detector takes one pitch for both masks, so cand and work, created with equal sizes,
    // must also have equal pitches.
    if (r == 0)
        r = TDB_DetectBlemishes(mem, gray.data, gray.pitch, work.data, cand.data, work.pitch,
                                reinterpret_cast<uint16_t *>(cost.data), cost.pitch, work.width, work.height, &params);
    // Ownership of the candidate mask and cost passes to out even when r is an error, so the
    // caller releases them with TDB_FreeFaceResult on either outcome. The other three planes are
    // released here.
    out->candidateMask = cand.data;
    out->maskPitch = cand.pitch;
    out->cost = reinterpret_cast<uint16_t *>(cost.data);
    out->costPitch = cost.pitch;
    MrvPlane_Free(mem, &work);
    Pyr_PlaneFree(mem, &gray);
    MrvPlane_Free(mem, &box);
    return r;
}
