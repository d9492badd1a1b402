// Rectangle renderers of the local warp (upright faces): every destination
// pixel inside the ellipse takes a bilinear sample from where the profile
// sends it. The rectangle's right half is computed and mirrored to the left.
#include <algorithm>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_layout.h"
#include "reshape/rnv_profile.h"

namespace rnv {

namespace {

// Bilinear blend with Q15 weights: a and b are the two row blends with 15 fraction bits, and the
// last shift drops the fraction without rounding. Samples 10, 20, 30, 40 with both weights 0x4000
// give 15 and 35 for the rows and 25 in the end. A weight of 0x8000 yields the far sample exactly,
// which mirrored taps with fx 0 rely on.
inline int32_t Lerp2(int32_t p00, int32_t p01, int32_t p10, int32_t p11, int32_t fx, int32_t fy) {
    const int64_t a = static_cast<int64_t>(p00) * 0x8000 + static_cast<int64_t>(p01 - p00) * fx;
    const int64_t b = static_cast<int64_t>(p10) * 0x8000 + static_cast<int64_t>(p11 - p10) * fx;
    return static_cast<int32_t>((a + (((b - a) * fy) >> 15)) >> 15);
}

// One source position of the rectangle: integer pixel (clamped so that its
// right and lower neighbours stay inside) and Q15 fractions.
struct Tap {
    int32_t col, row, fx, fy;
};

// The fractions pass unchanged, so a position past the edge still blends the last two columns or
// rows. The inner max keeps the bounds ordered, as std::clamp requires.
inline Tap MakeTap(int32_t col, int32_t fx, int32_t row, int32_t fy, int32_t w, int32_t h) {
    return {std::clamp(col, 0, std::max(w - 2, 0)), std::clamp(row, 0, std::max(h - 2, 0)), fx, fy};
}

// Walks the right half of the rectangle (columns w/2..w-2, rows 0..h-2) and
// calls put(column, tap) for each position inside the ellipse, then for its
// mirror column w - c.
template <typename Profile, typename Put>
void WalkMirroredWith(const Warp *warp, int32_t w, int32_t h, bool halfStep, bool stopAtEdge, Profile profile,
                      Put put) {
    // Coordinates are Q15 with 0x8000 as the ellipse radius: rows start at -1 on the top edge,
    // columns half a step or a whole step right of the centre.
    const int32_t x0 = halfStep ? warp->stepX / 2 : warp->stepX;
    const int32_t y0 = -0x8000;
    const int32_t originCol = w / 2;
    for (int32_t r = 0; r <= h - 2; ++r) {
        const int64_t y = y0 + static_cast<int64_t>(r) * warp->stepY;
        for (int32_t c = originCol; c <= w - 2; ++c) {
            const int64_t x = x0 + static_cast<int64_t>(c - originCol) * warp->stepX;
            const int64_t r2 = ((x * x) >> 15) + ((y * y) >> 15);
            // Pixels outside are not written, so dst must already hold what should show there.
            // With a positive stepX, x grows along the row, so nothing after the first column
            // outside can be inside again.
            if (r2 >= 0x8000) {
                if (stopAtEdge) break;
                continue;
            }
            int32_t xp = static_cast<int32_t>(x), yp = static_cast<int32_t>(y);
            profile(static_cast<int32_t>(r2), &xp, &yp, warp);
            // scaleX turns the shifted coordinate into Q15 pixels from the centre column. With
            // stepX 512 and scaleX 2^21, three columns out gives 1536 * 2^21 >> 15 = 98304,
            // exactly 3 pixels; if the profile takes 256 off xp, u is 81920, so sc is originCol +
            // 2 and fx is 0x4000.
            const int64_t u = ((static_cast<int64_t>(xp) - x0) * warp->scaleX) >> 15;
            const int64_t v = ((static_cast<int64_t>(yp) - y0) * warp->scaleY) >> 15;
            const int32_t sc = static_cast<int32_t>(u >> 15) + originCol, fx = static_cast<int32_t>(u & 0x7FFF);
            const int32_t sr = static_cast<int32_t>(v >> 15), fy = static_cast<int32_t>(v & 0x7FFF);
            put(c, r, MakeTap(sc, fx, sr, fy, w, h));
            // Source position p becomes w - p: at w 100, 60.25 (column 60, fx 0x2000) turns into
            // 39.75, column 39 with fx 0x6000.
            put(w - c, r, MakeTap(w - sc - 1, 0x8000 - fx, sr, fy, w, h));
        }
    }
}

template <typename Put>
void WalkMirrored(const Warp *warp, int32_t w, int32_t h, bool halfStep, bool stopAtEdge, Put put) {
    WithProfile(warp, [&](auto profile) { WalkMirroredWith(warp, w, h, halfStep, stopAtEdge, profile, put); });
}

// Inline in the walk: a call per pixel and mirror costs a quarter of the render.
template <typename L>
[[gnu::always_inline]] inline void PutPacked(const RnvImage *src, const RnvImage *dst, int32_t col, int32_t row,
                                             const Tap &t, bool verticalTaps) {
    const uint8_t *s0 = src->data + static_cast<int64_t>(t.row) * src->pitch;
    const uint8_t *s1 = verticalTaps ? s0 + src->pitch : s0;
    const int32_t o0 = LumaOffset<L>(t.col), o1 = LumaOffset<L>(t.col + 1);
    uint8_t *d = dst->data + static_cast<int64_t>(row) * dst->pitch;
    d[LumaOffset<L>(col)] = static_cast<uint8_t>(Lerp2(s0[o0], s0[o1], s1[o0], s1[o1], t.fx, verticalTaps ? t.fy : 0));
    // Chroma is copied, not blended, from the pair of the tap's upper left sample, and only when
    // the odd column is written. Where the ellipse takes in just the even column, luma moves and
    // chroma stays.
    if (col & 1) {
        const int32_t sp = PairOffset(t.col), dp = PairOffset(col);
        d[dp + L::kU] = s0[sp + L::kU];
        d[dp + L::kV] = s0[sp + L::kV];
    }
}

template <typename L>
int32_t WarpPacked(const Warp *warp, const RnvImage *src, const RnvImage *dst, bool stopAtEdge) {
    const int32_t w = warp->right - warp->left, h = warp->bottom - warp->top;
    const RnvImage s = SubImage(*src, warp->left, warp->top, w, h);
    const RnvImage d = SubImage(*dst, warp->left, warp->top, w, h);
    WalkMirrored(warp, w, h, true, stopAtEdge,
                 [&](int32_t col, int32_t row, const Tap &t) { PutPacked<L>(&s, &d, col, row, t, true); });
    return RNV_OK;
}

}  // namespace

// src and dst must not share pixels, because a tap may read a position that the walk has already
// written.
int32_t WarpRect24(const Warp *warp, const RnvImage *src, const RnvImage *dst) {
    const int32_t w = warp->right - warp->left, h = warp->bottom - warp->top;
    const RnvImage s = SubImage(*src, warp->left, warp->top, w, h);
    const RnvImage d = SubImage(*dst, warp->left, warp->top, w, h);
    WalkMirrored(warp, w, h, false, false, [&](int32_t col, int32_t row, const Tap &t) {
        const uint8_t *s0 = s.data + static_cast<int64_t>(t.row) * s.pitch + t.col * 3;
        const uint8_t *s1 = s0 + s.pitch;
        uint8_t *out = d.data + static_cast<int64_t>(row) * d.pitch + col * 3;
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = static_cast<uint8_t>(Lerp2(s0[ch], s0[ch + 3], s1[ch], s1[ch + 3], t.fx, t.fy));
    });
    return RNV_OK;
}

int32_t WarpRectPacked(const Warp *warp, const RnvImage *src, const RnvImage *dst, bool stopAtEdge) {
    // The layout follows src alone, so dst must use the same one; any format other than kFmtY1vy0u
    // is handled as YUYV.
    if (src->format == kFmtY1vy0u) return WarpPacked<LayoutY1vy0u>(warp, src, dst, stopAtEdge);
    return WarpPacked<LayoutYuyv>(warp, src, dst, stopAtEdge);
}

// Slender face on Y1 V Y0 U: the profile is evaluated at the four mirror
// positions of each step, luma interpolated along the row only.
int32_t WarpSlenderY1vy0u(const Warp *warp, const RnvImage *src, const RnvImage *dst) {
    const int32_t w = warp->right - warp->left, h = warp->bottom - warp->top;
    const RnvImage s = SubImage(*src, warp->left, warp->top, w, h);
    const RnvImage d = SubImage(*dst, warp->left, warp->top, w, h);
    const int32_t cc = w / 2, cr = h / 2;
    for (int32_t r = cr; r <= h - 2; ++r) {
        const int64_t y = static_cast<int64_t>(r - cr + 1) * warp->stepY;
        bool any = false;
        for (int32_t c = cc; c <= w - 2; ++c) {
            const int64_t x = static_cast<int64_t>(c - cc + 1) * warp->stepX;
            const int64_t r2 = ((x * x) >> 15) + ((y * y) >> 15);
            if (r2 > 0x7FFF) break;
            any = true;
            for (int m = 0; m < 4; ++m) {
                const bool mx = (m & 1) != 0, my = (m & 2) != 0;
                const int32_t col = mx ? w - c : c, row = my ? h - r : r;
                // With even w or h the centre column or row is its own mirror (w 100, c 50), so
                // the repeat is skipped.
                if ((mx && col == c) || (my && row == r)) continue;
                const int32_t xm = static_cast<int32_t>(mx ? -x : x), ym = static_cast<int32_t>(my ? -y : y);
                int32_t xp = xm, yp = ym;
                // Each quarter passes its own signed coordinates, so the shift need not be
                // symmetric, whereas WalkMirroredWith copies the right half's shift to the left.
                warp->profile(static_cast<int32_t>(r2), &xp, &yp, warp);
                const int64_t sx = (static_cast<int64_t>(col) << 15) + (((static_cast<int64_t>(xp) - xm) * warp->scaleX) >> 15);
                const int64_t sy = (static_cast<int64_t>(row) << 15) + (((static_cast<int64_t>(yp) - ym) * warp->scaleY) >> 15);
                // The row fraction is dropped: a source row of 40.9 reads row 40.
                const Tap t = MakeTap(static_cast<int32_t>(sx >> 15), static_cast<int32_t>(sx & 0x7FFF),
                                      static_cast<int32_t>(sy >> 15), 0, w, h);
                PutPacked<LayoutY1vy0u>(&s, &d, col, row, t, false);
            }
        }
        // With a positive stepY, y grows with r, so once the first column is outside, no later row
        // can reach the ellipse.
        if (!any) break;
    }
    return RNV_OK;
}

}  // namespace rnv
