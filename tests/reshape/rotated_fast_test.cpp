// The rolled renderers, and the upright deformation, against frozen copies
// of their first, pixel-by-pixel form (below, unchanged but for names):
// random faces, rolls and textures, in place and into a separate output,
// YUYV and Y1VY0U, must give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "reshape/rnv_fixed.h"
#include "reshape/rnv_layout.h"
#include "tests/reshape/reshape_fixture.h"

namespace frozen {

using namespace rnv;

// ---- rolled local warp (modes 1, 2), as first written ------------------------
template <typename L>
void RenderSpans(const Warp *warp, const RnvImage *src, uint8_t *out, int32_t outPitch, int32_t outLeft,
                 int32_t outTop, const LmvPoint *q, const LmvRect &box) {
    const int32_t W = src->width, H = src->height;
    int32_t xs[4];
    for (int32_t y = box.top; y < box.bottom; ++y) {
        // A row can cross the four edges of the quad at most four times, which is what xs holds.
        // Crossings are used in pairs, each pair bounding a run inside the quad.
        const int32_t n = RowCrossings(q, 4, y, xs);
        uint8_t *d = out + static_cast<int64_t>(y - outTop) * outPitch;
        for (int32_t k = 0; k + 1 < n; k += 2) {
            const int32_t xa = std::max(xs[k], box.left), xb = std::min(xs[k + 1], box.right);
            for (int32_t x = xa; x < xb; ++x) {
                const float px = static_cast<float>(x), py = static_cast<float>(y);
                // On a rolled face the upright x - left and y - top cannot be read off the pixel,
                // so the distances to the quad's left edge (q0 to q3) and top edge (q0 to q1) take
                // their place.
                const int32_t dl = PointSegmentDistance(px, py, static_cast<float>(q[0].x), static_cast<float>(q[0].y),
                                                        static_cast<float>(q[3].x), static_cast<float>(q[3].y));
                const int32_t dt = PointSegmentDistance(px, py, static_cast<float>(q[0].x), static_cast<float>(q[0].y),
                                                        static_cast<float>(q[1].x), static_cast<float>(q[1].y));
                // The steps scale the distances so that subtracting 0x8000 puts 0 at the middle;
                // xn and yn are then Q15 coordinates, with 0x8000 for 1.
                const int64_t xn = static_cast<int64_t>(dl) * warp->stepX - 0x8000;
                const int64_t yn = static_cast<int64_t>(dt) * warp->stepY - 0x8000;
                const int64_t r2 = ((xn * xn) >> 15) + ((yn * yn) >> 15);
                // Pixels on or outside the unit circle are left as they are. With xn = yn = 0x6000
                // (0.75) each square gives 18432, r2 is 36864 and the pixel is skipped.
                if (r2 >= 0x8000) continue;
                int32_t xp = static_cast<int32_t>(xn), yp = static_cast<int32_t>(yn);
                warp->profile(static_cast<int32_t>(r2), &xp, &yp, warp);
                // What the profile changed is scaled back to pixels and added to x. A profile that
                // returns its input gives a source equal to the pixel, with zero fractions.
                const int64_t sxq = (static_cast<int64_t>(x) << 15) + (((xp - xn) * warp->scaleX) >> 15);
                const int64_t syq = (static_cast<int64_t>(y) << 15) + (((yp - yn) * warp->scaleY) >> 15);
                const int64_t sx = sxq >> 15, sy = syq >> 15;
                // A source outside the image is skipped rather than clamped, so the output keeps
                // its old value there.
                if (sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
                const int32_t fx = static_cast<int32_t>(sxq & 0x7FFF), fy = static_cast<int32_t>(syq & 0x7FFF);
                const int32_t sx1 = std::min<int32_t>(static_cast<int32_t>(sx) + 1, W - 1);
                const uint8_t *s0 = src->data + sy * src->pitch;
                const uint8_t *s1 = sy + 1 < H ? s0 + src->pitch : s0;
                const int32_t o0 = LumaOffset<L>(static_cast<int32_t>(sx)), o1 = LumaOffset<L>(sx1);
                // Q15 blend along the row: 100 and 200 at fx = 0x4000 give 150 * 0x8000. The shift
                // back to a byte comes after the vertical blend, so the fraction of the row blend
                // is kept till then.
                const int64_t a = s0[o0] * 0x8000LL + static_cast<int64_t>(s0[o1] - s0[o0]) * fx;
                const int64_t b = s1[o0] * 0x8000LL + static_cast<int64_t>(s1[o1] - s1[o0]) * fx;
                // outLeft is even, so lx has the parity of x; the luma offsets and the pairing
                // below depend on that.
                const int32_t lx = x - outLeft;
                d[LumaOffset<L>(lx)] = static_cast<uint8_t>((a + (((b - a) * fy) >> 15)) >> 15);
                // Two pixels share one U and V. They are written once, by the odd pixel, from the
                // source pair that holds sx, with no blending.
                if (x & 1) {
                    const int32_t sp = PairOffset(static_cast<int32_t>(sx)), dp = PairOffset(lx);
                    d[dp + L::kU] = s0[sp + L::kU];
                    d[dp + L::kV] = s0[sp + L::kV];
                }
            }
        }
    }
}

template <typename L>
int32_t WarpRotated(MemPool *pool, const Warp *warp, const RnvImage *src, const RnvImage *dst) {
    const int32_t W = src->width, H = src->height;
    LmvPoint q[4] = {{warp->left, warp->top}, {warp->right, warp->top}, {warp->right, warp->bottom},
                     {warp->left, warp->bottom}};
    UprightToImage(warp->roll, warp->rotatedWidth, warp->rotatedHeight, W, H, nullptr, 0, q, 4);
    LmvRect box = {q[0].x, q[0].y, q[0].x, q[0].y};
    for (const LmvPoint &p : q) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    // The clamp makes a quad wholly off the image collapse: a left of -50 and a right of -10 both
    // become 0, and the test below returns before anything is allocated or written.
    box.left = std::clamp(box.left, 0, W - 1), box.right = std::clamp(box.right, 0, W - 1);
    box.top = std::clamp(box.top, 0, H - 1), box.bottom = std::clamp(box.bottom, 0, H - 1);
    if (box.right <= box.left || box.bottom <= box.top) return RNV_OK;
    if (dst != nullptr) {
        RenderSpans<L>(warp, src, dst->data, dst->pitch, 0, 0, q, box);
        return RNV_OK;
    }
    const int32_t left = DownToEven(box.left);
    // left is even and the width is rounded up to even, so that chroma pairs are not split, then
    // capped at the image edge: left 12 and right 21 give 10.
    const int32_t width = std::min((box.right - left + 1) & ~1, W - left);
    const int32_t height = box.bottom - box.top;
    RnvImage scratch;
    if (!AllocScratch(pool, src->format, width, height, &scratch)) return RNV_ERR_NO_MEMORY;
    const RnvImage view = SubImage(*src, left, box.top, width, height);
    // The scratch must start with the old pixels, because the whole block is copied back and
    // RenderSpans skips those outside the quad or the circle.
    CopyImageBlock(view, scratch, width, height);
    // Reads go to src and writes to the scratch, so samples taken later do not see pixels already
    // warped.
    RenderSpans<L>(warp, src, scratch.data, scratch.pitch, left, box.top, q, box);
    CopyImageBlock(scratch, view, width, height);
    FreeScratch(pool, &scratch);
    return RNV_OK;
}

int32_t WarpPackedRotated(MemPool *pool, const Warp *warp, const RnvImage *src, const RnvImage *dst) {
    if (src->format == kFmtY1vy0u) return WarpRotated<LayoutY1vy0u>(pool, warp, src, dst);
    return WarpRotated<LayoutYuyv>(pool, warp, src, dst);
}

// ---- rolled deformation (modes 3 to 5), as first written ---------------------
constexpr int32_t kOne = 0x8000;

// Squared distance with a floor. Q15 inputs drop to Q10 before squaring, so 1 px comes to 32: a dx
// of 10 px gives 10240 squared >> 15 = 3200, plus 128 = 3328. The 128 keeps the term above 0 at
// distance 0, as its reciprocal is taken next.
int64_t DistanceTerm(int64_t dx, int64_t dy) {
    const int64_t a = dx >> 5, b = dy >> 5;
    return ((a * a) >> 15) + ((b * b) >> 15) + 128;
}

// Finds where an output position takes its pixel from: the displacements of all constraints are
// averaged by weight, then added to the position. Near constraints dominate because the weight is
// the reciprocal of the distance term. Input and result are upright coordinates in Q15.
void PixelSourcePosition(const Constraints &c, const Shade &shade, int32_t x, int32_t y, int32_t *sx, int32_t *sy) {
    int64_t W = 0, Sx = 0, Sy = 0;
    for (const PointConstraint *p = c.points; p != nullptr; p = p->next) {
        const int64_t w = WeightReciprocal(DistanceTerm(static_cast<int64_t>(x) - p->x1, static_cast<int64_t>(y) - p->y1));
        W += w;
        Sx += w * p->dx;
        Sy += w * p->dy;
    }
    for (const LineConstraint *l = c.lines; l != nullptr; l = l->next) {
        const int64_t ddx = static_cast<int64_t>(x) - l->cx, ddy = static_cast<int64_t>(y) - l->cy;
        // u runs from 0 at C to 0x8000 at D; v is the signed distance from the line CD. Both use
        // the whole pixels of ddx and ddy.
        const int64_t u = (static_cast<int64_t>(l->py) * (ddy >> 15) + static_cast<int64_t>(l->px) * (ddx >> 15)) >> 4;
        const int64_t v = static_cast<int64_t>(l->ncy) * (ddy >> 15) + static_cast<int64_t>(l->ncx) * (ddx >> 15);
        int64_t g;
        // Beyond either end of CD the distance to that end counts; between them it is the distance
        // to the line itself.
        if (u < 0) g = DistanceTerm(ddx, ddy);
        else if (u > kOne) g = DistanceTerm(static_cast<int64_t>(x) - l->dx, static_cast<int64_t>(y) - l->dy);
        else g = ((v >> 5) * (v >> 5) >> 15) + 128;
        const int64_t w = WeightReciprocal(g);
        // The same u and v are laid off from A along AB, so a pixel on CD samples the matching
        // point of AB.
        const int64_t srcX = l->ax + ((l->nax * v) >> 15) + l->dirX * u;
        const int64_t srcY = l->ay + ((l->nay * v) >> 15) + l->dirY * u;
        W += w;
        // The shift floors the displacement to whole pixels: -0.5 px becomes -1.
        Sx += w * ((srcX - x) >> 15);
        Sy += w * ((srcY - y) >> 15);
    }
    // E goes into the divisor alone. Its start of 2052 keeps that above 0 with no constraints at
    // all, and the border weights added near the rectangle's sides damp the displacement there.
    int64_t E = 2052;
    const int64_t dist[4] = {(static_cast<int64_t>(x) - shade.leftQ) >> 15, (static_cast<int64_t>(shade.rightQ) - x) >> 15,
                             (static_cast<int64_t>(y) - shade.topQ) >> 15, (static_cast<int64_t>(shade.bottomQ) - y) >> 15};
    for (int64_t d : dist) {
        // A position outside the rectangle counts as distance 0, and 256 px or more adds nothing,
        // so the table index stays within 0 to 255.
        const int64_t k = std::max<int64_t>(d, 0);
        if (k < 256) E += kBorderWeight[k];
    }
    int32_t qx, qy;
    // The sums are 64-bit while the division takes 32-bit values, so they are saturated first
    // instead of wrapping.
    FixDivide2(SaturateInt32(Sx), SaturateInt32(Sy), SaturateInt32(W + E), &qx, &qy);
    *sx = SaturateInt32(static_cast<int64_t>(x) + qx);
    *sy = SaturateInt32(static_cast<int64_t>(y) + qy);
}

struct Pos {
    int32_t x, y;
};

template <typename L>
void SamplePacked(const Shade &sh, Pos p, uint8_t *out, int32_t col) {
    const int32_t w = sh.srcWidthQ >> 15, h = sh.srcHeightQ >> 15;
    const int32_t lo = LumaOffset<L>(col), po = PairOffset(col);
    // The position is at least one pixel from each side, so column sx + 1 and row sy + 1 exist and
    // the blend needs no clamping.
    if (p.x >= kOne && p.x < sh.srcWidthQ - kOne && p.y >= kOne && p.y < sh.srcHeightQ - kOne) {
        const int32_t sx = p.x >> 15, sy = p.y >> 15;
        const int64_t fx = p.x & 0x7FFF, fy = p.y & 0x7FFF, fxy = (fx * fy) >> 15;
        const uint8_t *s0 = sh.srcData + static_cast<int64_t>(sy) * sh.srcPitch;
        const uint8_t *s1 = s0 + sh.srcPitch;
        const int32_t o0 = LumaOffset<L>(sx), o1 = LumaOffset<L>(sx + 1);
        // The four weights add up to 0x8000 exactly, whatever fxy was truncated to, so a flat area
        // keeps its value.
        out[lo] = static_cast<uint8_t>(((kOne - fx - fy + fxy) * s0[o0] + (fx - fxy) * s0[o1] + (fy - fxy) * s1[o0] +
                                        fxy * s1[o1]) >> 15);
        // Chroma is blended between the two rows alone; across, the pair holding sx is taken as it
        // is.
        if (col & 1) {
            const int32_t sp = PairOffset(sx);
            out[po + L::kU] = static_cast<uint8_t>(((kOne - fy) * s0[sp + L::kU] + fy * s1[sp + L::kU]) >> 15);
            out[po + L::kV] = static_cast<uint8_t>(((kOne - fy) * s0[sp + L::kV] + fy * s1[sp + L::kV]) >> 15);
        }
        return;
    }
    // Near or past an edge the nearest pixel inside is copied without blending: 5 px left of the
    // image reads column 0.
    const int32_t cx = static_cast<int32_t>(std::clamp<int64_t>(p.x >> 15, 0, w - 1));
    const int32_t cy = static_cast<int32_t>(std::clamp<int64_t>(p.y >> 15, 0, h - 1));
    const uint8_t *s = sh.srcData + static_cast<int64_t>(cy) * sh.srcPitch;
    out[lo] = s[LumaOffset<L>(cx)];
    if (col & 1) {
        out[po + L::kU] = s[PairOffset(cx) + L::kU];
        out[po + L::kV] = s[PairOffset(cx) + L::kV];
    }
}

// Renders a rolled region run by run: pixel positions are turned upright by -roll, displaced
// there, turned back and sampled. xy is work space for x, y pairs, two floats per pixel of the
// longest run, and is overwritten at each stage.
template <typename L>
void RotatedSpans(const Shade &sh, const Constraints &c, const LmvPoint *q, const LmvRect &box, float *xy,
                  uint8_t *out, int32_t outPitch, int32_t outLeft, int32_t outTop) {
    const int32_t W = sh.srcWidthQ >> 15, H = sh.srcHeightQ >> 15;
    RotationCache toUpright = {}, toImage = {};
    int32_t xs[4];
    auto toQ15 = [](float v) {
        // Converting a float outside the int32 range is undefined. 2147483520 is the largest float
        // below 2^31, so the clamp keeps the cast within range.
        const float q = std::clamp(v * 32768.0f, -2147483520.0f, 2147483520.0f);
        return static_cast<int32_t>(q);
    };
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const int32_t k = RowCrossings(q, 4, y, xs);
        uint8_t *row = out + static_cast<int64_t>(y - outTop) * outPitch;
        for (int32_t i = 0; i + 1 < k; i += 2) {
            const int32_t xa = std::max(xs[i], box.left), xb = std::min(xs[i + 1], box.right);
            if (xb <= xa) continue;
            const int32_t count = xb - xa;
            for (int32_t j = 0; j < count; ++j) xy[2 * j] = static_cast<float>(xa + j), xy[2 * j + 1] = static_cast<float>(y);
            RotatePointsCached(&toUpright, W, H, -sh.roll, xy, count);
            for (int32_t j = 0; j < count; ++j) {
                int32_t sx, sy;
                PixelSourcePosition(c, sh, toQ15(xy[2 * j]), toQ15(xy[2 * j + 1]), &sx, &sy);
                xy[2 * j] = static_cast<float>(sx) / 32768.0f;
                xy[2 * j + 1] = static_cast<float>(sy) / 32768.0f;
            }
            RotatePointsBack(&toImage, W, H, sh.rotatedWidth, sh.rotatedHeight, sh.roll, xy, count, nullptr);
            for (int32_t j = 0; j < count; ++j)
                SamplePacked<L>(sh, {toQ15(xy[2 * j]), toQ15(xy[2 * j + 1])}, row, xa + j - outLeft);
        }
    }
}

template <typename L>
int32_t DeformPackedRotatedT(MemPool *pool, const Shade &sh, const Constraints &c) {
    const int32_t W = sh.srcWidthQ >> 15, H = sh.srcHeightQ >> 15;
    const int32_t l = DownToEven(sh.left + 3), r = DownToEven(sh.right - 3), t = sh.top + 3, b = sh.bottom - 3;
    LmvPoint q[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    UprightToImage(sh.roll, sh.rotatedWidth, sh.rotatedHeight, W, H, nullptr, 0, q, 4);
    LmvRect box = {q[0].x, q[0].y, q[0].x, q[0].y};
    for (const LmvPoint &p : q) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    box.left = std::clamp(box.left, 0, W - 1), box.right = std::clamp(box.right, 0, W - 1);
    box.top = std::clamp(box.top, 0, H - 1), box.bottom = std::clamp(box.bottom, 0, H - 1);
    // Rounded up to even, unlike the warp, which rounds down: 13 becomes 14. left can end up odd
    // only where it equals right, and that case returns below as empty.
    box.left = std::min((box.left + 1) & ~1, box.right);
    const int32_t width = std::min((box.right - box.left + 1) & ~1, W - box.left);
    const int32_t height = box.bottom - box.top;
    if (box.right - box.left <= 0 || height <= 0) return RNV_OK;
    float *xy = Mem_AllocArray<float>(pool, static_cast<uint64_t>(width) * 2);
    if (xy == nullptr) return RNV_ERR_NO_MEMORY;
    if (sh.dstData != nullptr) {
        RotatedSpans<L>(sh, c, q, box, xy, sh.dstData, sh.dstPitch, 0, 0);
        Mem_Free(pool, xy);
        return RNV_OK;
    }
    RnvImage scratch;
    if (!AllocScratch(pool, sh.format, width, height, &scratch)) {
        Mem_Free(pool, xy);
        return RNV_ERR_NO_MEMORY;
    }
    const RnvImage src = {W, H, sh.format, sh.srcPitch, sh.srcData};
    const RnvImage view = SubImage(src, box.left, box.top, width, height);
    CopyImageBlock(view, scratch, width, height);
    RotatedSpans<L>(sh, c, q, box, xy, scratch.data, scratch.pitch, box.left, box.top);
    CopyImageBlock(scratch, view, width, height);
    FreeScratch(pool, &scratch);
    Mem_Free(pool, xy);
    return RNV_OK;
}

// ---- upright deformation (modes 3 to 5), as first written -------------------
inline Pos Mean(Pos a, Pos b) {
    // Positions can sit at the int32 limits after saturation, so the sum is taken in 64 bits; the
    // shift rounds towards minus infinity.
    return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) >> 1),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) >> 1)};
}

// Computes source positions at every second pixel of every second row and averages the rest. The
// averages are part of the expected result: exact positions in between could give other bytes.
template <typename L>
int32_t DeformPackedT(const Shade &sh, const Constraints &c) {
    const int32_t l = DownToEven(sh.left + 3), r = DownToEven(sh.right - 3);
    const int32_t t = sh.top + 3, b = sh.bottom - 3;
    // Without a separate output nothing is drawn and the result is still RNV_OK, so CompareRegion
    // has no in-place case for upright faces.
    if (r < l || b < t || sh.dstData == nullptr) return RNV_OK;
    const int32_t n = r - l + 1;
    std::vector<Pos> rows(static_cast<size_t>(n) * 2);
    Pos *cur = rows.data(), *prev = rows.data() + n;
    for (int32_t y = t; y <= b; y += 2) {
        for (int32_t x = l; x <= r; x += 2) {
            Pos &p = cur[x - l];
            PixelSourcePosition(c, sh, x * kOne, y * kOne, &p.x, &p.y);
        }
        // r - l is even, so an odd column has a computed neighbour on both sides.
        for (int32_t x = l + 1; x < r; x += 2) cur[x - l] = Mean(cur[x - l - 1], cur[x - l + 1]);
        uint8_t *row = sh.dstData + static_cast<int64_t>(y) * sh.dstPitch;
        for (int32_t x = l; x <= r; ++x) SamplePacked<L>(sh, cur[x - l], row, x);
        // The row above lies between two computed rows, so it can be drawn only after the second
        // one; the first row has none before it.
        if (y > t) {
            uint8_t *above = row - sh.dstPitch;
            for (int32_t x = l; x <= r; ++x) SamplePacked<L>(sh, Mean(cur[x - l], prev[x - l]), above, x);
        }
        std::swap(cur, prev);
    }
    return RNV_OK;
}

// Builds the constraints, picks the renderer by roll and layout, and frees the constraints
// whatever the renderer returned. Formats other than Y1VY0U are taken as YUYV.
int32_t DeformRegion(MemPool *pool, const Shade &shade, const Node *node) {
    Constraints c;
    if (BuildConstraints(pool, node, &c) != RNV_OK) return RNV_ERR_NO_MEMORY;
    const bool y1vy0u = shade.format == kFmtY1vy0u;
    int32_t rc;
    if (shade.roll == 0)
        rc = y1vy0u ? DeformPackedT<LayoutY1vy0u>(shade, c) : DeformPackedT<LayoutYuyv>(shade, c);
    else
        rc = y1vy0u ? DeformPackedRotatedT<LayoutY1vy0u>(pool, shade, c) : DeformPackedRotatedT<LayoutYuyv>(pool, shade, c);
    FreeConstraints(pool, &c);
    return rc;
}

}  // namespace frozen

namespace {

using namespace rnv_test;
using namespace ternavo_test;

// Neither profile the driver sets: the renderer takes it through the pointer.
void OddProfile(int32_t r2, int32_t *x, int32_t *y, const rnv::Warp *) {
    *x = static_cast<int32_t>((static_cast<int64_t>(*x) * (0x9000 - r2 / 4)) >> 15);
    *y = static_cast<int32_t>((static_cast<int64_t>(*y) * (0x7000 + r2 / 8)) >> 15);
}

// The driver's profiles, called through the pointer (the renderers take the
// driver's own functions inline).
void SlenderByPointer(int32_t r2, int32_t *x, int32_t *y, const rnv::Warp *w) { rnv::SlenderProfile(r2, x, y, w); }
void EyeByPointer(int32_t r2, int32_t *x, int32_t *y, const rnv::Warp *w) { rnv::EyeProfile(r2, x, y, w); }

struct Scene {
    SyntheticFace face;
    Picture picture;
};

// The fixture face scaled, moved and rolled at random over a noisy texture,
// so every sample position shows in the bytes.
// `roll` below 0 picks one at random.
Scene RandomScene(std::mt19937 &rng, int32_t format, int roll = -1) {
    const double scale = std::uniform_real_distribution<double>(0.5, 1.2)(rng);
    const double dx = std::uniform_real_distribution<double>(-150, 150)(rng);
    const double dy = std::uniform_real_distribution<double>(-120, 120)(rng);
    if (roll < 0) roll = std::uniform_int_distribution<int>(1, 359)(rng);
    Scene s;
    s.face = RotateFace(MoveFace(LoadSyntheticFace(), scale, dx, dy), roll);
    Yuv444 pic = PaintedFace(s.face, 640, 480);
    std::uniform_int_distribution<int> noise(-24, 24);
    for (auto *plane : {&pic.y, &pic.u, &pic.v})
        for (auto &v : *plane) v = static_cast<uint8_t>(std::clamp(v + noise(rng), 0, 255));
    s.picture = FromYuv(pic, format);
    return s;
}

// A handle whose setup ran on the scene; null when the setup refused it or
// found the face upright (rolled, when `rolled` is false).
RnvHandle *SetUpFace(const Scene &s, int32_t mode, int32_t level, bool rolled = true) {
    RnvHandle *h = nullptr;
    EXPECT_EQ(RnvCore_Init(&kRnvVariantRenuvo, nullptr, mode, &h), 0);
    RnvCore_SetIntensity(h, level);
    rnv::RegionList *list = nullptr;
    RnvImage img = s.picture.img;
    if (rnv::SetupFace(h, &img, &s.face.rect, s.face.points.data(), 95, mode, h->intensity, &list) != 0 ||
        (h->roll != 0) != rolled) {
        // The list goes first, as h->pool and h->regionSet must be read before UnInit ends the
        // handle. Callers that get a handle back have to release both in the same order.
        rnv::FreeRegionList(h->pool, h->regionSet);
        RnvCore_UnInit(h);
        return nullptr;
    }
    return h;
}

// One region both ways, in place (rolled faces only: upright ones are
// rendered into a separate output) and into a copy of the input.
void CompareRegion(const Picture &input, RnvHandle *h, const rnv::Node *node, const char *what) {
    for (bool separate : {false, true}) {
        if (!separate && h->roll == 0) continue;
        // All four start as the input, so a pixel changed by one renderer alone shows as a
        // difference. In the in-place case the two Out pictures stay untouched and equal.
        Picture fast = input, slow = input, fastOut = input, slowOut = input;
        rnv::Shade shade = *h->shade;
        rnv::SetRegionImages(&shade, node, &fast.img, separate ? &fastOut.img : nullptr);
        shade.roll = h->roll, shade.rotatedWidth = h->rotatedWidth, shade.rotatedHeight = h->rotatedHeight;
        ASSERT_EQ(rnv::DeformRegion(nullptr, &shade, node), 0);
        rnv::SetRegionImages(&shade, node, &slow.img, separate ? &slowOut.img : nullptr);
        ASSERT_EQ(frozen::DeformRegion(nullptr, shade, node), 0);
        EXPECT_TRUE(fast == slow && fastOut == slowOut) << what << " separate " << separate;
        // Without this, two renderers that both did nothing would pass.
        EXPECT_FALSE(fast == input && fastOut == input) << what << ": nothing rendered";
    }
}

// Every region of the scene's face that is large enough, both ways; the
// number compared.
int CompareFace(const Scene &s, int32_t mode, int32_t level, bool rolled) {
    RnvHandle *h = SetUpFace(s, mode, level, rolled);
    if (h == nullptr) return 0;
    int compared = 0;
    for (const rnv::Node *n = h->regionSet->nodes; n != nullptr; n = n->next) {
        // The renderers go 3 px in from each side, so a node under 8 px has next to nothing left
        // to compare.
        if (n->right - n->left < 8 || n->bottom - n->top < 8) continue;
        CompareRegion(s.picture, h, n, "node");
        ++compared;
    }
    rnv::FreeRegionList(h->pool, h->regionSet);
    RnvCore_UnInit(h);
    return compared;
}

TEST(ReshapeRotatedFast, DeformationMatchesPerPixelForm) {
    std::mt19937 rng(20131);
    int compared = 0;
    for (int trial = 0; trial < 12; ++trial) {
        // Format repeats every 2 trials and mode every 3, so 12 trials cover the six combinations
        // twice.
        const int32_t format = trial % 2 ? 4 : 3, mode = 3 + trial % 3;
        const Scene s = RandomScene(rng, format);
        compared += CompareFace(s, mode, std::uniform_int_distribution<int>(1, 100)(rng), true);
    }
    // Some random faces may be refused and count 0; the floor makes sure the test did not pass on
    // too few regions.
    EXPECT_GE(compared, 6);
}

// Upright faces and the rolls 30, 90 and 330 (the setup may bound them),
// every mode and both layouts at random levels.
TEST(ReshapeRotatedFast, DeformationAtChosenRollsMatchesPerPixelForm) {
    std::mt19937 rng(3107);
    int compared = 0;
    for (int roll : {0, 30, 90, 330})
        for (int trial = 0; trial < 6; ++trial) {
            const int32_t format = trial % 2 ? 4 : 3, mode = 3 + trial % 3;
            const Scene s = RandomScene(rng, format, roll);
            compared += CompareFace(s, mode, std::uniform_int_distribution<int>(1, 100)(rng), roll != 0);
        }
    // 24 equals 4 rolls by 6 trials, though a face may add several regions or none.
    EXPECT_GE(compared, 24);
}

// Random segments and line pairs, more than the flat copy holds and fewer;
// rolled and upright faces.
TEST(ReshapeRotatedFast, ManyConstraintsMatchPerPixelForm) {
    std::mt19937 rng(77);
    int compared = 0;
    for (int trial = 0; trial < 8; ++trial) {
        // Upright for trials 1, 2, 5 and 6. With the format changing from trial to trial, both
        // layouts meet both upright and rolled faces.
        const bool upright = (trial + 1) / 2 % 2 == 1;
        const Scene s = RandomScene(rng, trial % 2 ? 4 : 3, upright ? 0 : -1);
        RnvHandle *h = SetUpFace(s, 3, 100, !upright);
        if (h == nullptr) continue;
        const rnv::Node *base = h->regionSet->nodes;
        if (base == nullptr || base->right - base->left < 8 || base->bottom - base->top < 8) {
            rnv::FreeRegionList(h->pool, h->regionSet);
            RnvCore_UnInit(h);
            continue;
        }
        // Takes the rectangle of a real region with empty lists; the region's own constraints stay
        // with the handle. The node is on the stack, so just its lists are freed below.
        rnv::Node node = {base->left, base->top, base->right, base->bottom, nullptr, nullptr, nullptr};
        std::uniform_int_distribution<int> px(node.left, node.right), py(node.top, node.bottom), d(-6, 6);
        // Over the flat copy's 16 points, over its 16 lines, and within both.
        const int segments = trial < 2 ? 20 : trial < 4 ? 3 : 6, lines = trial < 2 ? 4 : trial < 4 ? 18 : 6;
        for (int i = 0; i < segments; ++i) {
            const int x = px(rng), y = py(rng);
            ASSERT_EQ(rnv::AddSegment(nullptr, &node.segments, x, y, x + d(rng), y + d(rng)), 0);
        }
        for (int i = 0; i < lines; ++i) {
            const int ax = px(rng), ay = py(rng), bx = px(rng), by = py(rng);
            const int e[8] = {ax, ay, bx, by, ax + d(rng), ay + d(rng), bx + d(rng), by + d(rng)};
            ASSERT_EQ(rnv::AddLinePair(nullptr, &node.lines, e), 0);
        }
        CompareRegion(s.picture, h, &node, "random node");
        ++compared;
        for (rnv::Segment *sg = node.segments; sg != nullptr;) {
            rnv::Segment *next = sg->next;
            Mem_Free(nullptr, sg);
            sg = next;
        }
        for (rnv::LinePair *l = node.lines; l != nullptr;) {
            rnv::LinePair *next = l->next;
            Mem_Free(nullptr, l);
            l = next;
        }
        rnv::FreeRegionList(h->pool, h->regionSet);
        RnvCore_UnInit(h);
    }
    EXPECT_GE(compared, 6);
}

TEST(ReshapeRotatedFast, WarpMatchesPerPixelForm) {
    std::mt19937 rng(4242);
    int compared = 0;
    for (int trial = 0; trial < 8; ++trial) {
        const int32_t format = trial % 2 ? 4 : 3;
        const Scene s = RandomScene(rng, format);
        const int32_t level = std::uniform_int_distribution<int>(1, 100)(rng);
        RnvHandle *h = SetUpFace(s, 1, level);
        if (h == nullptr) continue;
        rnv::Warp warp = *h->warp;
        warp.roll = h->roll, warp.rotatedWidth = h->rotatedWidth, warp.rotatedHeight = h->rotatedHeight;
        const rnv::ProfileFn profiles[3] = {rnv::SlenderProfile, rnv::EyeProfile, OddProfile};
        for (int k = 0; k < 3; ++k) {
            if (k == 1) rnv::SetEyeStrength(level, &warp);
            else rnv::SetSlenderStrength(level, &warp);
            warp.profile = profiles[k];
            for (bool separate : {false, true}) {
                Picture fast = s.picture, slow = s.picture, fastOut = s.picture, slowOut = s.picture;
                rnv::Warp a = warp;
                ASSERT_EQ(rnv::RenderWarp(nullptr, &a, &fast.img, separate ? &fastOut.img : nullptr, 1), 0);
                ASSERT_EQ(frozen::WarpPackedRotated(nullptr, &a, &slow.img, separate ? &slowOut.img : nullptr), 0);
                EXPECT_TRUE(fast == slow && fastOut == slowOut) << "trial " << trial << " profile " << k;
                EXPECT_FALSE(fast == s.picture && fastOut == s.picture) << "nothing rendered";
                ++compared;
            }
        }
        rnv::FreeRegionList(h->pool, h->regionSet);
        RnvCore_UnInit(h);
    }
    // An accepted face adds 6, three profiles by two outputs, so 18 asks for three of the eight.
    EXPECT_GE(compared, 18);
}

// Upright faces: the profiles taken inline give the bytes of the same
// profiles called through the pointer, every format the mirrored walk
// renders.
TEST(ReshapeRotatedFast, UprightWarpInlineProfilesMatchPointerCalls) {
    std::mt19937 rng(1931);
    int compared = 0;
    for (int trial = 0; trial < 6; ++trial) {
        const int32_t format = std::array<int32_t, 3>{1, 3, 4}[trial % 3];
        const Scene s = RandomScene(rng, format, 0);
        const int32_t level = std::uniform_int_distribution<int>(1, 100)(rng);
        RnvHandle *h = SetUpFace(s, 1, level, false);
        if (h == nullptr) continue;
        for (int k = 0; k < 2; ++k) {
            // Taken afresh for each profile, so the strength set for one does not carry over to
            // the other.
            rnv::Warp warp = *h->warp;
            if (k == 1) rnv::SetEyeStrength(level, &warp);
            else rnv::SetSlenderStrength(level, &warp);
            Picture fast = s.picture, slow = s.picture;
            rnv::Warp a = warp, b = warp;
            // Both warps use the same formula and strength; they differ in the function address
            // alone.
            a.profile = k == 1 ? rnv::EyeProfile : rnv::SlenderProfile;
            b.profile = k == 1 ? EyeByPointer : SlenderByPointer;
            // Mode 2 so that Y1VY0U takes the mirrored walk too.
            ASSERT_EQ(rnv::RenderWarp(nullptr, &a, &s.picture.img, &fast.img, 2), 0);
            ASSERT_EQ(rnv::RenderWarp(nullptr, &b, &s.picture.img, &slow.img, 2), 0);
            EXPECT_TRUE(fast == slow) << "trial " << trial << " profile " << k;
            EXPECT_FALSE(fast == s.picture) << "nothing rendered";
            ++compared;
        }
        rnv::FreeRegionList(h->pool, h->regionSet);
        RnvCore_UnInit(h);
    }
    // An accepted face adds 2, so at least four of the six must have been set up.
    EXPECT_GE(compared, 8);
}

}  // namespace
