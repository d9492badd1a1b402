// Iris circle search: eye patches cut out in the eye-patch frame and
// stretched, vertical edges voting for centres along their gradient, the
// strongest vote regions, and the ring of edges that scores highest.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/flood4.h"
#include "core/pixel_layout.h"
#include "makeup/iris/iris_core.h"
#include "makeup/iris/iris_read.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Finds the iris circle of each eye in a rotated, scaled and contrast-stretched copy of its
// surroundings. PmrIris_ExtractEyePatches fills the two patches; PmrIris_LocateCircles then takes
// a radius range from the distance of their centres and searches each one. GradientVotes writes an
// edge plane and a vote plane, the votes are blurred and reduced to at most four regions, and
// BestCircle scores rings of edge pixels around those. Scratch planes live for one call in
// PoolBlock objects, while the patch buffers stay with the patch records. Circles come out in
// patch-frame coordinates.
constexpr int64_t kMaxBoxArea = 8192;

// Zeroed scratch array that goes back to the pool at the end of its scope, so the early returns
// below need no clean-up. The zeroes are relied on: votes and histograms are added up in place,
// and a label of 0 means not visited. A failed allocation leaves p null, which users check.
template <typename T>
struct PoolBlock {
    MemPool *pool;
    T *p;
    PoolBlock(MemPool *pl, uint64_t count) : pool(pl), p(Mem_AllocArray<T>(pl, count)) {
        if (p != nullptr) Mem_Set(p, 0, static_cast<uint32_t>(count * sizeof(T)));
    }
    ~PoolBlock() {
        if (p != nullptr) Mem_Free(pool, p);
    }
    // A copy would free the same block twice.
    PoolBlock(const PoolBlock &) = delete;
    PoolBlock &operator=(const PoolBlock &) = delete;
};

LmvRect BoxAround(int64_t x, int64_t y, int64_t bw, int64_t bh) {
    // Working with the doubled centre keeps odd sizes exact: centre 10 and width 5 give edges 7
    // and 12.
    return LmvRect{PmrIris_ClampI32((2 * x - bw) >> 1), PmrIris_ClampI32((2 * y - bh) >> 1),
                   PmrIris_ClampI32((2 * x + bw) >> 1), PmrIris_ClampI32((2 * y + bh) >> 1)};
}

uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Y, Cb, Cr of image pixel (x, y), clamped into the image, read straight
// from the planes of a layout with shared chroma.
template <typename L>
struct DirectReader {
    const PmrImage *img;
    uint32_t Ycc(int32_t x, int32_t y) const {
        x = x < 0 ? 0 : (x >= img->width ? img->width - 1 : x);
        y = y < 0 ? 0 : (y >= img->height ? img->height - 1 : y);
        const uint8_t *row = img->plane[0] + static_cast<int64_t>(y) * img->pitch[0];
        if constexpr (L::kPacked) {
            const uint8_t *pair = row + core::PairOffset(x);
            return core::Pack(row[core::LumaOffset<L>(x)], pair[L::kU], pair[L::kV]);
        } else if constexpr (L::kInterleaved) {
            // Two neighbouring pixels share one chroma pair, so x = 4 and x = 5 both read from
            // byte 4 of the row.
            const uint8_t *c = img->plane[1] + static_cast<int64_t>(y >> L::kShiftY) * img->pitch[1] + (x >> 1) * 2;
            return core::Pack(row[x], c[L::kU], c[L::kV]);
        } else {
            const int64_t c = static_cast<int64_t>(y >> L::kShiftY) * img->pitch[1] + (x >> L::kShiftX);
            const int64_t d = static_cast<int64_t>(y >> L::kShiftY) * img->pitch[2] + (x >> L::kShiftX);
            return core::Pack(row[x], img->plane[1][c], img->plane[2][d]);
        }
    }
};

// Patch rows in pixel pairs: both pixels mapped by the truncating inverse,
// each with its own luma and the mean of their chroma; an odd last pixel by
// PmrEye_PatchToImage with its own chroma. Generic readers map every pixel.
template <typename Reader>
void FillRows(const Reader &rd, bool pairs, PmrEyePatch *patch, const PmrEyeTransform *t) {
    const int32_t w = patch->right - patch->left, h = patch->bottom - patch->top;
    const PmrEyeFastInverse fast = PmrEye_FastInverse(t);
    for (int32_t y = 0; y < h; ++y) {
        // Pixel rows lie w apart without padding, and Gradient and PmrIris_DarknessTest index them
        // the same way. The eyeArea plane has padded rows instead.
        uint32_t *row = patch->pixels + static_cast<int64_t>(y) * w;
        const int32_t fy = patch->top + y;
        int32_t x = 0;
        if (pairs) {
            for (; x + 1 < w; x += 2) {
                const LmvPoint p0 = PmrEye_PatchToImageFast(patch->left + x, fy, fast);
                const LmvPoint p1 = PmrEye_PatchToImageFast(patch->left + x + 1, fy, fast);
                const uint32_t a = rd.Ycc(p0.x, p0.y), b = rd.Ycc(p1.x, p1.y);
                const uint32_t cb = (((a >> 8) & 255) + ((b >> 8) & 255)) >> 1;
                const uint32_t cr = ((a & 255) + (b & 255)) >> 1;
                row[x] = PmrConv_YCbCrToRGB((a & 0xFF0000u) | (cb << 8) | cr);
                row[x + 1] = PmrConv_YCbCrToRGB((b & 0xFF0000u) | (cb << 8) | cr);
            }
        }
        for (; x < w; ++x) {
            const LmvPoint p = PmrEye_PatchToImage(patch->left + x, fy, t);
            row[x] = PmrConv_YCbCrToRGB(rd.Ycc(p.x, p.y));
        }
    }
}

// Fills the patch pixels from the image and the three channel histograms
// (blue, green, red) from the middle band.
void FillPixels(const PmrImage *image, PmrEyePatch *patch, const PmrEyeTransform *t, int32_t *hist) {
    const int32_t w = patch->right - patch->left, h = patch->bottom - patch->top;
    // The histograms then stay zero, both levels end up at 255, and the caller stops with
    // PMR_ERR_EYE_PATCH_FLAT.
    if (!PmrFmt_IsYuv(image->format)) return;
    switch (image->format) {
    case PMR_FMT_YUYV: FillRows(DirectReader<core::Yuyv>{image}, true, patch, t); break;
    case PMR_FMT_Y1VY0U: FillRows(DirectReader<core::Y1vy0u>{image}, true, patch, t); break;
    case PMR_FMT_I422: FillRows(DirectReader<core::I422>{image}, true, patch, t); break;
    case PMR_FMT_NV16: FillRows(DirectReader<core::Nv16>{image}, true, patch, t); break;
    case PMR_FMT_I420: FillRows(DirectReader<core::I420>{image}, true, patch, t); break;
    case PMR_FMT_NV12: FillRows(DirectReader<core::Nv12>{image}, true, patch, t); break;
    default: FillRows(PmrIris_Reader(image), false, patch, t); break;
    }
    // Leaves out 6/32 of the rows at the top and at the bottom: of 64 rows, rows 12 to 51 are
    // counted. ExtractEyePatch computes its sample count from the same expression, so the two have
    // to change together.
    const int32_t band = 6 * h / 32;
    for (int32_t y = band; y < h - band; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = patch->pixels[static_cast<int64_t>(y) * w + x];
            ++hist[p & 255];
            ++hist[256 + ((p >> 8) & 255)];
            ++hist[512 + ((p >> 16) & 255)];
        }
}

// Cuts one patch: narrows the box to the eye area, checks that it maps into the image, copies the
// eye area, fills the pixels and stretches each colour channel. A failure can leave buffers in the
// patch record, so the owner of the records has to drop them.
int32_t ExtractEyePatch(MemPool *pool, PmrEyePatch *patch, const PmrImage *image, const LmvMask *eyeArea,
                        const LmvRect &box, const PmrEyeTransform *t) {
    LmvRect rect = box;
    const bool hasArea = eyeArea != nullptr && eyeArea->data != nullptr;
    if (hasArea) {
        const LmvRect m{eyeArea->left, eyeArea->top, eyeArea->right, eyeArea->bottom};
        // The area rectangle is in image pixels and the box in the patch frame, so the area is
        // mapped before the two are intersected.
        rect = PmrMath_RectIntersect(box, PmrEye_ImageRectToPatch(&m, t));
    }
    const int64_t w64 = int64_t{rect.right} - rect.left, h64 = int64_t{rect.bottom} - rect.top;
    if (w64 < 1 || h64 < 1) return PMR_ERR_BAD_EYE_BOX;
    // The corners are tested in the image, and a patch that reaches past its border is refused
    // rather than trimmed.
    const LmvRect ib = PmrEye_PatchRectToImage(&rect, t);
    if (ib.left < 0 || ib.left >= ib.right || ib.right > image->width || ib.top < 0 || ib.top >= ib.bottom ||
        ib.bottom > image->height)
        return PMR_ERR_BAD_EYE_BOX;
    // The box and the image bound it: both sides stay far below 2^15.
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64), pitch = PmrIris_Pitch(w);
    patch->left = rect.left;
    patch->top = rect.top;
    patch->right = rect.right;
    patch->bottom = rect.bottom;
    if (hasArea) {
        patch->eyeArea = Mem_AllocArray<uint8_t>(pool, static_cast<uint64_t>(pitch) * h);
        if (patch->eyeArea == nullptr) return LMV_ERR_NO_MEMORY;
        Mem_Set(patch->eyeArea, 0, static_cast<uint32_t>(pitch * h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const LmvPoint p = PmrEye_PatchToImage(rect.left + x, rect.top + y, t);
                // Rotation can carry patch pixels outside the area's rectangle; they keep the 0
                // set above, which GradientVotes reads as not part of the eye.
                if (p.x >= eyeArea->left && p.x < eyeArea->right && p.y >= eyeArea->top && p.y < eyeArea->bottom)
                    patch->eyeArea[y * pitch + x] =
                        eyeArea->data[(p.y - eyeArea->top) * eyeArea->pitch + (p.x - eyeArea->left)];
            }
    }
    const uint64_t pixels = static_cast<uint64_t>(pitch) * h;
    patch->pixels = Mem_AllocArray<uint32_t>(pool, pixels);
    if (patch->pixels == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(patch->pixels, 0, static_cast<uint32_t>(pixels * 4));
    PoolBlock<int32_t> hist(pool, 3 * 256);
    if (hist.p == nullptr) return LMV_ERR_NO_MEMORY;
    FillPixels(image, patch, t, hist.p);
    const int64_t n = int64_t{h - 2 * (6 * h / 32)} * w;
    int32_t lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        PmrIris_Percentiles(hist.p + 256 * c, n, true, &lo[c], &hi[c]);
        // Besides refusing a channel without contrast, this keeps the divisor of the gain above
        // zero.
        if (hi[c] <= lo[c]) return PMR_ERR_EYE_PATCH_FLAT;
    }
    // Contrast in red alone is not enough: blue or green has to span at least 16 levels.
    if (hi[0] - lo[0] < 16 && hi[1] - lo[1] < 16) return PMR_ERR_EYE_PATCH_FLAT;
    uint8_t table[3][256];
    for (int c = 0; c < 3; ++c) {
        // 261120 is 255 * 1024, so the band from lo to hi is spread over about 0 to 255. With lo
        // 40 and hi 140 the gain is 2611: 90 becomes 127, 140 becomes 254, and values outside the
        // band are clamped.
        const int64_t gain = 261120 / (hi[c] - lo[c]);
        for (int v = 0; v < 256; ++v) table[c][v] = Clamp255(((v - lo[c]) * gain) >> 10);
    }
    for (int64_t i = 0; i < int64_t{w} * h; ++i) {
        const uint32_t p = patch->pixels[i];
        patch->pixels[i] = (uint32_t{table[2][(p >> 16) & 255]} << 16) | (uint32_t{table[1][(p >> 8) & 255]} << 8) |
                           table[0][p & 255];
    }
    return 0;
}

// Per channel (blue, green, red) Sobel sums at distance s; the later channel
// wins unless the earlier is strictly larger.
void Gradient(const uint32_t *px, int32_t w, int32_t x, int32_t y, int32_t s, int32_t *gx, int32_t *gy) {
    int32_t bx = 0, by = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        const auto P = [&](int32_t xx, int32_t yy) { return static_cast<int32_t>((px[yy * w + xx] >> shift) & 255); };
        // Left minus right, so gx is positive when the left side is brighter. The gradient thus
        // points towards the dark side, which for a dark iris on a light ground is its inside.
        const int32_t Gx = P(x - s, y - s) - P(x + s, y - s) + P(x - s, y + s) - P(x + s, y + s) + 2 * P(x - s, y) -
                           2 * P(x + s, y);
        const int32_t Gy = P(x - s, y - s) + P(x + s, y - s) - P(x - s, y + s) - P(x + s, y + s) + 2 * P(x, y - s) -
                           2 * P(x, y + s);
        // The two components are chosen separately and may come from different channels.
        if (c == 0 || !(std::abs(bx) > std::abs(Gx))) bx = Gx;
        if (c == 0 || !(std::abs(by) > std::abs(Gy))) by = Gy;
    }
    *gx = bx >> 2;
    *gy = by >> 2;
}

// Lets each strong, mostly vertical edge pixel vote along its gradient, over the stretch where the
// centre of a circle with radius rMin to rMax would lie. It also records edge strength for
// RadialScore, with the lowest bit telling whether the pixel met the edge condition.
void GradientVotes(const PmrEyePatch *patch, uint8_t *edge, uint8_t *vote, int32_t pitch, int32_t rMin,
                   int32_t rMax) {
    const int32_t w = patch->right - patch->left, h = patch->bottom - patch->top;
    const bool wide = rMin >= 7;
    const int32_t s = wide ? 2 : 1;
    // The margin skips an eighth of the rows at each end but is never smaller than s, so the reads
    // at distance s stay inside the patch.
    const int32_t m = h / 8 > s ? h / 8 : s;
    const int32_t threshold = wide ? 19 : 41;
    for (int32_t y = m; y < h - m; ++y) {
        for (int32_t x = s; x < w - s; ++x) {
            // Skipped pixels keep an edge value of 0, so they neither vote nor score.
            if (patch->eyeArea != nullptr && patch->eyeArea[y * pitch + x] == 0) continue;
            int32_t gx, gy;
            Gradient(patch->pixels, w, x, y, s, &gx, &gy);
            const int32_t ax = std::abs(gx), ay = std::abs(gy);
            const int32_t mag = ax > ay ? ax : ay;
            const uint8_t e = static_cast<uint8_t>(mag > 255 ? 255 : mag);
            // The second condition shuts out mostly horizontal edges, such as those along the
            // lids. It also makes mag equal to ax and above zero, so the divisions below are
            // defined.
            if (ax + ay >= threshold && ax > ay) {
                // The step along x is the full radius and y follows in proportion: gx 40, gy 10
                // and rMin 8 give an offset of 8 and 2.
                const LmvPoint p1{x + gx * rMin / mag, y + gy * rMin / mag};
                if (p1.x > 0 && p1.x < w && p1.y > 0 && p1.y < h) {
                    LmvPoint p2{x + gx * rMax / mag, y + gy * rMax / mag};
                    // A line that starts outside the patch is dropped, but one that only ends
                    // outside is cut back here, because PmrIris_AddVoteLine does no bounds check.
                    p2.x = p2.x < 0 ? 0 : (p2.x > w - 1 ? w - 1 : p2.x);
                    p2.y = p2.y < 0 ? 0 : (p2.y > h - 1 ? h - 1 : p2.y);
                    // Strength 48 adds 2 per pixel and 255 adds 10. Below 24 the vote is 0, which
                    // the lower threshold of wide mode allows; such a pixel is still flagged as an
                    // edge.
                    PmrIris_AddVoteLine(vote, pitch, p1, p2, mag / 24);
                }
                // The lowest bit carries the flag at the cost of one level: a flagged 40 is stored
                // as 41, an unflagged 41 as 40.
                edge[y * pitch + x] = static_cast<uint8_t>(e | 1);
            } else {
                edge[y * pitch + x] = static_cast<uint8_t>(e & ~1);
            }
        }
    }
}

// Fills hist with one score per radius around a candidate centre, entry k standing for radius rMin
// + k. Edge pixels add their strength times the region's weight, and flagged ones count double.
void RadialScore(int64_t *hist, int32_t rMin, int32_t rMax, const uint8_t *edge, int32_t pitch, int32_t w, int32_t h,
                 int32_t cx, int32_t cy, int64_t weight) {
    for (int32_t k = 0; k < rMax - rMin; ++k) hist[k] = 0;
    const int64_t lo2 = int64_t{rMin} * rMin, hi2 = int64_t{rMax} * rMax;
    const int32_t x0 = cx - rMax > 0 ? cx - rMax : 0, x1 = cx + rMax < w - 1 ? cx + rMax : w - 1;
    const int32_t y0 = cy - rMax > 0 ? cy - rMax : 0, y1 = cy + rMax < h - 1 ? cy + rMax : h - 1;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t d2 = int64_t{x - cx} * (x - cx) + int64_t{y - cy} * (y - cy);
            const int32_t e = edge[y * pitch + x];
            // Both limits are strict, which keeps the index in range. With rMin 10 and rMax 24, a
            // squared distance of 101 gives radius 10 and entry 0, and 575 gives radius 23 and
            // entry 13, the last one.
            if (d2 <= lo2 || d2 >= hi2 || e == 0) continue;
            const int64_t r = PmrIris_ISqrt64(static_cast<uint64_t>(d2));
            const int64_t f = (e & 1) ? 8 : 4;
            // Larger radii get a somewhat higher factor. With rMax 24, a flagged pixel of strength
            // 41 at radius 16 and weight 1 adds (14 + 24) * 41 * 8 / 24 = 519.
            hist[r - rMin] += ((7 * r / 8 + rMax) * e * weight * f) / rMax;
        }
}

// Scores rings around the centre of each vote region and keeps the best centre and radius. Only a
// strictly higher score replaces the current best, so on a tie the earlier region and the smaller
// radius stay.
int32_t BestCircle(MemPool *pool, const uint8_t *edge, const uint8_t *vote, int32_t pitch, int32_t w, int32_t h,
                   int32_t rMin, int32_t rMax, PmrIrisCircle *out) {
    PmrVoteRegion slots[4];
    const int32_t code = PmrIris_VotePeaks(pool, vote, pitch, w, h, rMax, slots);
    if (code != 0) return code;
    // meanQ holds the mean vote times 1024, so the best region's mean has to exceed w * h / 2048:
    // 2.5 for a patch of 80 by 64. With no region at all meanQ is 0 and the search ends here too.
    if (int64_t{slots[0].meanQ} * 16 <= int64_t{w} * h * 8 || slots[0].cx <= 0) return PMR_ERR_IRIS_OUTSIDE_EYE;
    PoolBlock<int64_t> hist(pool, static_cast<uint64_t>(rMax - rMin));
    if (hist.p == nullptr) return LMV_ERR_NO_MEMORY;
    // The reach around a centre is rMin / 32: below 32 only the centre itself is tried, while 64
    // gives a square of 5 by 5 positions.
    const int32_t s = 8 * rMin / 256;
    *out = PmrIrisCircle{0, 0, 0};
    int64_t best = 0;
    for (const PmrVoteRegion &slot : slots) {
        if (slot.weight == 0 || slot.cx <= 0 || slot.cy <= 0) continue;
        int32_t level = vote[slot.cy * pitch + slot.cx];
        // Neighbours have to reach the vote at the centre or the region's mean, whichever is
        // higher. The centre itself is exempt, since a centre of mass can fall on a weak pixel.
        if (level < slot.meanQ / 1024) level = slot.meanQ / 1024;
        for (int32_t dy = -s; dy <= s; ++dy)
            for (int32_t dx = -s; dx <= s; ++dx) {
                const int32_t x = slot.cx + dx, y = slot.cy + dy;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                if ((dx != 0 || dy != 0) && vote[y * pitch + x] < level) continue;
                RadialScore(hist.p, rMin, rMax, edge, pitch, w, h, x, y, slot.weight);
                for (int32_t k = 0; k < rMax - rMin; ++k)
                    if (hist.p[k] > best) {
                        best = hist.p[k];
                        *out = PmrIrisCircle{x, y, rMin + k};
                    }
            }
    }
    return 0;
}

// Runs the search on one patch in coordinates local to it and adds the patch's corner at the end,
// so the circle comes out in the frame that ToImage expects.
int32_t LocateCircle(MemPool *pool, const PmrEyePatch *patch, int32_t rMin, int32_t rMax, PmrIrisCircle *circle) {
    const int32_t w = patch->right - patch->left, h = patch->bottom - patch->top, pitch = PmrIris_Pitch(w);
    PoolBlock<uint8_t> edge(pool, static_cast<uint64_t>(pitch) * h);
    if (edge.p == nullptr) return LMV_ERR_NO_MEMORY;
    PoolBlock<uint8_t> vote(pool, static_cast<uint64_t>(pitch) * h);
    if (vote.p == nullptr) return LMV_ERR_NO_MEMORY;
    GradientVotes(patch, edge.p, vote.p, pitch, rMin, rMax);
    // Blurred in place, so that votes falling on neighbouring pixels merge into one region before
    // the peaks are sought.
    int32_t code = PmrMask_BoxBlur(pool, vote.p, pitch, PMR_SAMPLE_U8, vote.p, pitch, PMR_SAMPLE_U8, w, h, 2);
    if (code != 0) return code;
    code = BestCircle(pool, edge.p, vote.p, pitch, w, h, rMin, rMax, circle);
    if (code != 0) return code;
    circle->x += patch->left;
    circle->y += patch->top;
    return 0;
}

}  // namespace

int64_t PmrIris_ISqrt64(uint64_t n) {
    // The double root is within a unit or two of the exact one; 128-bit
    // squares make the correction exact over the whole range.
    using U128 = unsigned __int128;
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (static_cast<U128>(r) * r > n) --r;
    while (static_cast<U128>(r + 1) * (r + 1) <= n) ++r;
    return static_cast<int64_t>(r);
}

int32_t PmrIris_ClampI32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// Direction from a to b, brought into the range from 0 to a full turn. The arctangent covers only
// half of it, so half a turn is added when b lies left of a. From (0, 0) to (100, -100) the result
// is -0.785 + 6.283 = 5.498. Equal x is answered apart to avoid dividing by zero, and coinciding
// centres get three quarters of a turn.
float PmrIris_EyeLineAngle(const LmvPoint *a, const LmvPoint *b) {
    const int64_t dx = int64_t{b->x} - a->x, dy = int64_t{b->y} - a->y;
    if (dx == 0) return b->y > a->y ? kPmrPi / 2.0f : 3.0f * kPmrPi / 2.0f;
    float angle = PmrMath_Atan(static_cast<float>(dy) / static_cast<float>(dx));
    if (a->x > b->x) angle += kPmrPi;
    if (angle < 0.0f) angle += 6.2831855f;
    return angle;
}

int64_t PmrIris_EyeDistance2(const LmvPoint *a, const LmvPoint *b) {
    // Beyond 2^30 apart the boxes are absurd anyway; the clamp keeps the
    // squares inside 64 bits.
    const auto limit = [](int64_t v) {
        return v < -(int64_t{1} << 30) ? -(int64_t{1} << 30) : (v > (int64_t{1} << 30) ? (int64_t{1} << 30) : v);
    };
    const int64_t dx = limit(int64_t{b->x} - a->x), dy = limit(int64_t{b->y} - a->y);
    // The factor 4 under the root doubles the distance and so keeps half a pixel of precision:
    // offsets 30 and 40 give 100.
    return PmrIris_ISqrt64(static_cast<uint64_t>(4 * dy * dy + 4 * dx * dx));
}

int64_t PmrIris_EyeBoxWidth(const LmvPoint *a, const LmvPoint *b) { return 5 * PmrIris_EyeDistance2(a, b) / 32; }

// Sizes both boxes from the distance of the centres. Centres 192 apart give D = 384 and boxes of
// 60 by 48, and each then grows by a tenth, here 6 pixels, on one side: the first to the right,
// the second to the left. In the patch frame, where the first eye lies left of the second, these
// are the sides that face each other.
void PmrIris_EyeBoxes(const LmvPoint *a, const LmvPoint *b, LmvRect *boxA, LmvRect *boxB) {
    const int64_t D = PmrIris_EyeDistance2(a, b);
    const int64_t bw = 5 * D / 32, bh = 8 * D / 64;
    *boxA = BoxAround(a->x, a->y, bw, bh);
    *boxB = BoxAround(b->x, b->y, bw, bh);
    boxA->right = PmrIris_ClampI32(boxA->right + 8 * (int64_t{boxA->right} - boxA->left) / 80);
    boxB->left = PmrIris_ClampI32(boxB->left - 8 * (int64_t{boxB->right} - boxB->left) / 80);
}

int64_t PmrIris_ScaledArea(int64_t w, int64_t h, int64_t s) { return ((w * s + 32768) >> 16) * ((h * s + 32768) >> 16); }

// Picks the 16.16 scale for the frame. It never exceeds 65536, so patches are shrunk but not
// enlarged. Centres 384 apart give a box of 132 by 96, or 12672 pixels, and a scale of about 0.8.
// Only the box size matters, so image coordinates serve as well as patch ones.
int32_t PmrIris_ScaleForBoxArea(const LmvPoint *a, const LmvPoint *b) {
    LmvRect boxA, boxB;
    PmrIris_EyeBoxes(a, b, &boxA, &boxB);
    const int64_t w = int64_t{boxA.right} - boxA.left, h = int64_t{boxA.bottom} - boxA.top;
    if (PmrIris_ScaledArea(w, h, 65536) <= kMaxBoxArea) return 65536;
    // The area grows with s: the largest s whose area fits.
    int64_t lo = 0, hi = 65536;  // area(lo) fits, area(hi) does not
    // Halving the range of 65536 takes 16 rounds. For huge boxes lo can stay near 0, which
    // PMR_IrisDetect turns into an error.
    while (hi - lo > 1) {
        const int64_t mid = (lo + hi) / 2;
        if (PmrIris_ScaledArea(w, h, mid) <= kMaxBoxArea)
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<int32_t>(lo);
}

void PmrIris_Percentiles(const int32_t *hist, int64_t n, bool flatWhenNoBand, int32_t *lo, int32_t *hi) {
    *lo = 0;
    *hi = 255;
    bool inBand = false;
    int64_t cum = 0;
    for (int32_t v = 0; v < 256; ++v) {
        cum += hist[v];
        if (10 * cum < n) *lo = v;
        if (n <= 10 * cum && 10 * cum < 9 * n) {
            *hi = v;
            inBand = true;
        }
    }
    // If all samples share the value 50, lo becomes 49 and no value lies in the band. Setting hi
    // to 49 as well lets the caller see a flat channel, where 255 would look like full contrast.
    if (!inBand && flatWhenNoBand) *hi = *lo;
}

// Cuts both patches around centres that are already in the patch frame, and stops at the first
// failure. The first patch may be complete by then, so the caller has to drop the pair as a whole.
// A scale below 1 returns 0 and leaves the patches untouched.
int32_t PmrIris_ExtractEyePatches(MemPool *pool, PmrEyePatch *patches, const PmrImage *image, const LmvMask *eyeAreaA,
                                  const LmvMask *eyeAreaB, const LmvPoint *a, const LmvPoint *b,
                                  const PmrEyeTransform *t) {
    if (t->scale < 1) return 0;
    LmvRect boxA, boxB;
    PmrIris_EyeBoxes(a, b, &boxA, &boxB);
    const int32_t code = ExtractEyePatch(pool, &patches[0], image, eyeAreaA, boxA, t);
    if (code != 0) return code;
    return ExtractEyePatch(pool, &patches[1], image, eyeAreaB, boxB, t);
}

// Searches both patches within one radius range taken from the distance of their centres. The
// patches have to be filled first, as empty rectangles are refused.
int32_t PmrIris_LocateCircles(MemPool *pool, const PmrEyePatch *patches, PmrIrisCircle *circles) {
    for (int i = 0; i < 2; ++i)
        if (patches[i].left >= patches[i].right || patches[i].top >= patches[i].bottom) return PMR_ERR_BAD_EYE_BOX;
    const auto centre = [](const PmrEyePatch &p, int64_t &x, int64_t &y) {
        x = (int64_t{p.left} + p.right) / 2;
        y = (int64_t{p.top} + p.bottom) / 2;
    };
    int64_t ax, ay, bx, by;
    centre(patches[0], ax, ay);
    centre(patches[1], bx, by);
    const int64_t d = PmrIris_ISqrt64(static_cast<uint64_t>((bx - ax) * (bx - ax) + (by - ay) * (by - ay)));
    // Patch centres 192 apart give radii from 10 up to, but not including, 24. Below a distance of
    // 8 both limits are 0 and no radius is left to try.
    const int64_t rMin = 10 * d / 192, rMax = 8 * d / 64;
    if (rMax <= rMin) return PMR_ERR_IRIS_OUTSIDE_EYE;
    // Patches hold at most a few 8192-pixel boxes, so the radii are small.
    if (rMax > 32767) return PMR_ERR_BAD_EYE_BOX;
    int32_t result = 0;
    for (int i = 0; i < 2; ++i) {
        const int32_t code = LocateCircle(pool, &patches[i], static_cast<int32_t>(rMin), static_cast<int32_t>(rMax),
                                          &circles[i]);
        // The second eye is searched even when the first fails, and the first failure is the one
        // reported.
        if (code != 0 && result == 0) result = code;
    }
    return result;
}

// Adds v to each pixel of a line and saturates at 255. It steps along the longer axis, so there
// are no gaps and no pixel is counted twice. Both ends have to lie inside the plane.
void PmrIris_AddVoteLine(uint8_t *plane, int32_t pitch, LmvPoint p1, LmvPoint p2, int32_t v) {
    if (v == 0) return;
    const auto add = [&](int32_t x, int32_t y) {
        uint8_t &px = plane[y * pitch + x];
        const int32_t sum = px + v;
        px = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    };
    const int32_t dx = p2.x - p1.x, dy = p2.y - p1.y;
    if (std::abs(dx) < std::abs(dy)) {
        if (p1.y > p2.y) std::swap(p1, p2);
        // Slope in 1/1024 steps. After the swap the divisor is positive, since this branch needs
        // |dy| above |dx|.
        const int32_t slope = ((p2.x - p1.x) * 1024) / (p2.y - p1.y);
        for (int32_t i = 0; i <= p2.y - p1.y; ++i) add(p1.x + ((slope * i + 512) >> 10), p1.y + i);
    } else if (dx != 0) {
        if (p1.x > p2.x) std::swap(p1, p2);
        // From (0, 0) to (8, 2) the slope is 256, and at i = 4 the row is (1024 + 512) >> 10 = 1.
        const int32_t slope = ((p2.y - p1.y) * 1024) / (p2.x - p1.x);
        for (int32_t i = 0; i <= p2.x - p1.x; ++i) add(p1.x + i, p1.y + ((slope * i + 512) >> 10));
    } else {
        add(p1.x, p1.y);
    }
}

// Finds the vote value that separates the strongest fifth or so of the voted pixels. With 50
// pixels at 1, 40 at 2 and 10 at 3 the level is 1, so votes of 2 and more form regions. Pixels
// without votes are left out, so the empty part of a patch does not shift the level.
int32_t PmrIris_VoteLevel(const uint8_t *vote, int32_t pitch, int32_t w, int32_t h) {
    int64_t count[256] = {};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) ++count[vote[y * pitch + x]];
    int64_t total = 0;
    for (int v = 1; v < 256; ++v) total += count[v];
    int32_t level = 0;
    int64_t cum = 0;
    for (int v = 1; v < 256; ++v) {
        cum += count[v];
        if (10 * cum < 8 * total) level = v;
    }
    return level;
}

// Splits the votes above the level into connected regions, finds a centre and a compactness weight
// for each, and keeps the four with the highest mean vote. The weights are then reduced for
// regions away from the patch centre, but the slots stay ordered by mean.
int32_t PmrIris_VotePeaks(MemPool *pool, const uint8_t *vote, int32_t pitch, int32_t w, int32_t h, int32_t rMax,
                          PmrVoteRegion *slots) {
    for (int i = 0; i < 4; ++i) slots[i] = PmrVoteRegion{0, 0, 0, 0};
    const int32_t level = PmrIris_VoteLevel(vote, pitch, w, h);
    PoolBlock<uint8_t> labels(pool, static_cast<uint64_t>(pitch) * h);
    if (labels.p == nullptr) return LMV_ERR_NO_MEMORY;
    PoolBlock<FloodCell> work(pool, static_cast<uint64_t>(w) * h);
    if (work.p == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t vmin = 255, vmax = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t v = vote[y * pitch + x];
            if (v < vmin) vmin = v;
            if (v > vmax) vmax = v;
        }
    // With votes from 0 to 160 this is 90; only pixels above it enter the compactness weight.
    const int32_t hi = (vmax - vmin) * 9 / 16;
    const int64_t r2 = int64_t{rMax} * rMax;
    int32_t used = 0;
    // Labels are bytes and 0 stands for unvisited, so at most 255 regions are told apart.
    for (int32_t sy = 0; sy < h && used < 255; ++sy) {
        for (int32_t sx = 0; sx < w && used < 255; ++sx) {
            if (vote[sy * pitch + sx] <= level || labels.p[sy * pitch + sx] != 0) continue;
            const uint8_t label = static_cast<uint8_t>(++used);
            int64_t sum = 0, count = 0;
            const FloodBounds b = _Flood4(w, h, sx, sy, work.p, int64_t{w} * h, [&](int32_t x, int32_t y) {
                const int32_t v = vote[y * pitch + x];
                if (v <= level || labels.p[y * pitch + x] != 0) return false;
                // Labelling the pixel before accepting it keeps the fill from counting it twice
                // and keeps later seeds out of this region.
                labels.p[y * pitch + x] = label;
                sum += v;
                ++count;
                return true;
            });
            const int64_t mean = sum / count;
            int64_t ws = 0, wx = 0, wy = 0;
            for (int32_t y = b.minY; y <= b.maxY; ++y)
                for (int32_t x = b.minX; x <= b.maxX; ++x) {
                    const int32_t v = vote[y * pitch + x];
                    // Only pixels above the region's mean shape the centre of mass, so a long weak
                    // tail does not drag it away.
                    if (labels.p[y * pitch + x] != label || v <= mean) continue;
                    ws += v;
                    wx += int64_t{v} * x;
                    wy += int64_t{v} * y;
                }
            // A region of one uniform value has no pixel above its mean. It is dropped, which also
            // avoids a division by zero.
            if (ws == 0) continue;
            const int64_t cx = wx / ws, cy = wy / ws;
            int64_t sxx = 0, syy = 0, sw = 0;
            for (int32_t y = b.minY; y <= b.maxY; ++y)
                for (int32_t x = b.minX; x <= b.maxX; ++x) {
                    const int32_t v = vote[y * pitch + x];
                    if (labels.p[y * pitch + x] != label || v <= hi) continue;
                    // Pixels close to the centre add nearly rMax squared and far ones nothing:
                    // with rMax 24, an offset of 4 gives 560 and one of 24 gives 0.
                    const int64_t ex = r2 - (x - cx) * (x - cx), ey = r2 - (y - cy) * (y - cy);
                    sxx += (ex > 0 ? ex : 0) * v;
                    syy += (ey > 0 ? ey : 0) * v;
                    sw += v;
                }
            if (sw <= 0) continue;
            // The weight is largest for votes gathered in one point: with rMax 24 it is the root
            // of 576 + 576, rounded down to 33.
            const PmrVoteRegion region{static_cast<int32_t>(PmrIris_ISqrt64(static_cast<uint64_t>(sxx / sw + syy / sw))),
                                       static_cast<int32_t>((sum << 10) / count), static_cast<int32_t>(cx),
                                       static_cast<int32_t>(cy)};
            for (int i = 0; i < 4; ++i) {
                // Insertion into a sorted list: weaker entries move down and the last one falls
                // out. On equal means the earlier region keeps its place.
                if (region.meanQ > slots[i].meanQ) {
                    for (int j = 3; j > i; --j) slots[j] = slots[j - 1];
                    slots[i] = region;
                    break;
                }
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The factor falls from 1 at the middle to about 3/8 at the border on each axis. In a
        // patch of 80 by 64, a region 20 pixels to the side of the centre has fx = 55, so a weight
        // of 33 becomes 33 * 55 * 64 / 5120 = 22. Unused slots keep weight 0, by which BestCircle
        // skips them.
        const int64_t fx = (4 * int64_t{w} - 5 * std::abs(slots[i].cx - w / 2)) / 4;
        const int64_t fy = (4 * int64_t{h} - 5 * std::abs(slots[i].cy - h / 2)) / 4;
        slots[i].weight = static_cast<int32_t>(int64_t{slots[i].weight} * (fx > 0 ? fx : 0) * (fy > 0 ? fy : 0) /
                                               (int64_t{w} * h));
    }
    return 0;
}
