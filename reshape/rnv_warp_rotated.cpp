// Local warp of a rolled face on a packed image: the work rectangle of the
// upright frame is turned into the image and walked span by span.
#include <algorithm>
#include <cmath>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_layout.h"
#include "reshape/rnv_profile.h"

namespace rnv {

// Projects the point onto the segment and measures to the foot. A foot beyond either end, or a
// segment without length, gives 0, the same as a point on the segment. For the point (10, 0) and
// the segment (0, 5) to (20, 5), t is 0.5, the foot is (10, 5) and the result is 5. The casts
// truncate toward zero after the half is added, so EdgeDistances has to repeat the same steps in
// the same order to agree.
int32_t PointSegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    if (len2 <= 0.0f) return 0;
    const float t = ((px - ax) * ex + (py - ay) * ey) / len2;
    if (t < 0.0f || t > 1.0f) return 0;
    const int32_t dx = static_cast<int32_t>(t * ex + ax - px + 0.5f);
    const int32_t dy = static_cast<int32_t>(t * ey + ay - py + 0.5f);
    return static_cast<int32_t>(std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy) + 0.5f);
}

namespace {

// Pixels of a span whose edge distances are taken together.
constexpr int32_t kChunk = 128;

// An edge of the turned rectangle as PointSegmentDistance sees it.
struct Edge {
    float ax, ay, ex, ey, len2;
};

// Keeps the direction and squared length, which are the same for every pixel of the edge, out of
// the pixel loop.
Edge MakeEdge(LmvPoint a, LmvPoint b) {
    const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
    const float ex = static_cast<float>(b.x) - ax, ey = static_cast<float>(b.y) - ay;
    return {ax, ay, ex, ey, ex * ex + ey * ey};
}

// PointSegmentDistance of pixels x0 .. x0 + n - 1 of row py, step for step,
// with the branches turned into selects so the loop runs on vectors.
void EdgeDistances(const Edge &e, float py, int32_t x0, int32_t n, int32_t *out) {
    // A zero length would divide by zero below, so it is answered first with the same 0 as in
    // PointSegmentDistance.
    if (e.len2 <= 0.0f) {
        for (int32_t j = 0; j < n; ++j) out[j] = 0;
        return;
    }
    for (int32_t j = 0; j < n; ++j) {
        const float px = static_cast<float>(x0 + j);
        const float t = ((px - e.ax) * e.ex + (py - e.ay) * e.ey) / e.len2;
        const int32_t dx = static_cast<int32_t>(t * e.ex + e.ax - px + 0.5f);
        const int32_t dy = static_cast<int32_t>(t * e.ey + e.ay - py + 0.5f);
        const int32_t d =
            static_cast<int32_t>(std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy) + 0.5f);
        const int32_t inside = static_cast<int32_t>(t >= 0.0f) & static_cast<int32_t>(t <= 1.0f);
        // -inside is all ones or zero, so the mask keeps d when the foot lies on the edge and
        // clears it otherwise.
        out[j] = d & -inside;
    }
}

template <typename L, typename Shift>
void RenderSpans(const Warp *warp, const RnvImage *src, uint8_t *out, int32_t outPitch, int32_t outLeft,
                 int32_t outTop, const LmvPoint *q, const LmvRect &box, Shift shift) {
    // Local copies: the byte stores below could otherwise alias the records.
    const Warp wp = *warp;
    const int32_t W = src->width, H = src->height, pitch = src->pitch;
    const uint8_t *data = src->data;
    // The distance to the left edge is the pixel's position across the rectangle, the distance to
    // the top edge its position down it. This depends on the corner order of q: q[0] must be the
    // corner that both edges share.
    const Edge left = MakeEdge(q[0], q[3]), top = MakeEdge(q[0], q[1]);
    int32_t xs[4];
    int32_t dl[kChunk], dt[kChunk];
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const int32_t n = RowCrossings(q, 4, y, xs);
        uint8_t *d = out + static_cast<int64_t>(y - outTop) * outPitch;
        const float py = static_cast<float>(y);
        // Crossings are taken in pairs as the start and the exclusive end of a span, then clipped
        // to the box.
        for (int32_t k = 0; k + 1 < n; k += 2) {
            const int32_t xa = std::max(xs[k], box.left), xb = std::min(xs[k + 1], box.right);
            for (int32_t x0 = xa; x0 < xb; x0 += kChunk) {
                const int32_t count = std::min(kChunk, xb - x0);
                EdgeDistances(left, py, x0, count, dl);
                EdgeDistances(top, py, x0, count, dt);
                for (int32_t j = 0; j < count; ++j) {
                    const int32_t x = x0 + j;
                    // Maps the distance to -1 at the edge and 0 at the centre in Q15: with stepX
                    // 512, a distance of 64 gives 0 and 96 gives 0x4000. A distance of 0 gives
                    // -0x8000, whose square alone reaches the limit below, so pixels that
                    // EdgeDistances answers with 0 are skipped.
                    const int64_t xn = static_cast<int64_t>(dl[j]) * wp.stepX - 0x8000;
                    const int64_t yn = static_cast<int64_t>(dt[j]) * wp.stepY - 0x8000;
                    const int64_t r2 = ((xn * xn) >> 15) + ((yn * yn) >> 15);
                    if (r2 >= 0x8000) continue;
                    int32_t xp = static_cast<int32_t>(xn), yp = static_cast<int32_t>(yn);
                    shift(static_cast<int32_t>(r2), &xp, &yp, &wp);
                    // The profile's displacement, scaled to Q15 pixels, is added to the pixel's
                    // own position, so an unmoved point samples itself.
                    const int64_t sxq = (static_cast<int64_t>(x) << 15) + (((xp - xn) * wp.scaleX) >> 15);
                    const int64_t syq = (static_cast<int64_t>(y) << 15) + (((yp - yn) * wp.scaleY) >> 15);
                    const int64_t sx = sxq >> 15, sy = syq >> 15;
                    // A source outside the image leaves the output pixel as it was; the upright
                    // walk clamps instead.
                    if (sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
                    const int32_t fx = static_cast<int32_t>(sxq & 0x7FFF), fy = static_cast<int32_t>(syq & 0x7FFF);
                    // The last column serves as its own right neighbour, and the last row below as
                    // its own lower one, so no read leaves the image.
                    const int32_t sx1 = std::min<int32_t>(static_cast<int32_t>(sx) + 1, W - 1);
                    const uint8_t *s0 = data + sy * pitch;
                    const uint8_t *s1 = sy + 1 < H ? s0 + pitch : s0;
                    const int32_t o0 = LumaOffset<L>(static_cast<int32_t>(sx)), o1 = LumaOffset<L>(sx1);
                    const int64_t a = s0[o0] * 0x8000LL + static_cast<int64_t>(s0[o1] - s0[o0]) * fx;
                    const int64_t b = s1[o0] * 0x8000LL + static_cast<int64_t>(s1[o1] - s1[o0]) * fx;
                    const int32_t lx = x - outLeft;
                    d[LumaOffset<L>(lx)] = static_cast<uint8_t>((a + (((b - a) * fy) >> 15)) >> 15);
                    // The test uses the image column and the offsets use lx. They agree in parity
                    // because outLeft is even: 0 for a separate dst, a pair start for the scratch
                    // copy.
                    if (x & 1) {
                        const int32_t sp = PairOffset(static_cast<int32_t>(sx)), dp = PairOffset(lx);
                        d[dp + L::kU] = s0[sp + L::kU];
                        d[dp + L::kV] = s0[sp + L::kV];
                    }
                }
            }
        }
    }
}

template <typename L>
void RenderProfile(const Warp *warp, const RnvImage *src, uint8_t *out, int32_t outPitch, int32_t outLeft,
                   int32_t outTop, const LmvPoint *q, const LmvRect &box) {
    WithProfile(warp, [&](auto shift) { RenderSpans<L>(warp, src, out, outPitch, outLeft, outTop, q, box, shift); });
}

template <typename L>
int32_t WarpRotated(MemPool *pool, const Warp *warp, const RnvImage *src, const RnvImage *dst) {
    const int32_t W = src->width, H = src->height;
    // Corners run clockwise from the top left. RenderSpans takes q[0] to q[3] as the left edge and
    // q[0] to q[1] as the top edge, so the order must not change.
    LmvPoint q[4] = {{warp->left, warp->top}, {warp->right, warp->top}, {warp->right, warp->bottom},
                     {warp->left, warp->bottom}};
    const LmvRect box = TurnedBox(warp->roll, warp->rotatedWidth, warp->rotatedHeight, W, H, q);
    if (box.right <= box.left || box.bottom <= box.top) return RNV_OK;
    if (dst != nullptr) {
        // dst must already hold the image, since pixels outside the ellipse are not written.
        RenderProfile<L>(warp, src, dst->data, dst->pitch, 0, 0, q, box);
        return RNV_OK;
    }
    // In place: render into a copy of the box, so every sample reads the
    // unwarped image. The copy starts on a pair and covers whole pairs.
    const int32_t left = DownToEven(box.left);
    // Rounds up to whole pairs, but not past the image. A box from 13 to 31 has left 12 and width
    // (31 - 12 + 1) & ~1 = 20; in an image 31 wide it is cut to 19.
    const int32_t width = std::min((box.right - left + 1) & ~1, W - left);
    const int32_t height = box.bottom - box.top;
    RnvImage scratch;
    // Nothing has been written yet, so a failure leaves the image unchanged.
    if (!AllocScratch(pool, src->format, width, height, &scratch)) return RNV_ERR_NO_MEMORY;
    const RnvImage view = SubImage(*src, left, box.top, width, height);
    // The whole block is copied back later, so the scratch must first hold the original pixels for
    // every position the renderer skips.
    CopyImageBlock(view, scratch, width, height);
    RenderProfile<L>(warp, src, scratch.data, scratch.pitch, left, box.top, q, box);
    CopyImageBlock(scratch, view, width, height);
    FreeScratch(pool, &scratch);
    return RNV_OK;
}

}  // namespace

// A null dst means in place, and only then is the pool used. Any format other than kFmtY1vy0u is
// handled as YUYV.
int32_t WarpPackedRotated(MemPool *pool, const Warp *warp, const RnvImage *src, const RnvImage *dst) {
    if (src->format == kFmtY1vy0u) return WarpRotated<LayoutY1vy0u>(pool, warp, src, dst);
    return WarpRotated<LayoutYuyv>(pool, warp, src, dst);
}

}  // namespace rnv
