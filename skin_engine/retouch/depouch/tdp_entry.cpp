// Under-eye bag removal entry: the copy, eye corners per face, the pouch
// points below each eye and the working rectangle around them.
#include <cmath>

#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/pyramid/pyr_math.h"
#include "skin_engine/retouch/depouch/tdp.h"

namespace {

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Each count accepted here needs its own index table in TDP_EyeCorners, where any count other than
// 16 and 24 is read with the 95-point table.
bool UsableCount(int32_t count) { return count == 16 || count == 24 || count == 95; }

// Distance of two points as the radius estimate takes it.
int32_t Distance(LmvPoint a, LmvPoint b) {
    // Widening before the subtraction keeps far-apart coordinates from overflowing 32 bits.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x, dy = static_cast<int64_t>(a.y) - b.y;
    return static_cast<int32_t>(PyrMath_FastSqrt(static_cast<float>(dx * dx + dy * dy)));
}

// Keeps the earliest non-zero code, so a later success or a different error cannot replace it.
int32_t FirstFailure(int32_t result, int32_t r) { return result != 0 ? result : r; }

}  // namespace

int32_t TDP_EyeCorners(TdpEyeCorners *out, const LmvPointGroup *sets, int32_t faceCount) {
    if (faceCount < 1) return 0;
    if (sets == nullptr) return LMV_ERR_NO_KEYPOINT_RECORD;
    int32_t result = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        const LmvPointGroup &g = sets[i];
        // Clearing first leaves a rejected face with zero corners instead of uninitialised memory.
        out[i] = TdpEyeCorners{};
        if (g.points == nullptr || !UsableCount(g.count)) {
            result = LMV_ERR_KEYPOINT_COUNT;
            continue;
        }
        static constexpr int32_t k16[4] = {0, 3, 4, 7}, k24[4] = {0, 6, 12, 18}, k95[4] = {39, 45, 51, 57};
        const int32_t *index = g.count == 16 ? k16 : (g.count == 24 ? k24 : k95);
        for (int32_t k = 0; k < 4; ++k) out[i].corner[k] = g.points[index[k]];
    }
    return result;
}

// Edges count as inside on all four sides. One corner outside is enough to reject the face.
bool TDP_CornersInFace(const TdpEyeCorners *corners, const LmvRect *rects, int32_t face) {
    const LmvRect &r = rects[face];
    for (const LmvPoint &p : corners[face].corner)
        if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) return false;
    return true;
}

// Works on an eye of width d: corners (100, 50) and (200, 50) give points (75, 50), (150, 80),
// (235, 50) and (150, 140), with a margin of 100 / 16 = 6. The 64-bit copies keep the products by
// 100 from overflowing.
int32_t TDP_PouchPoints(LmvPoint c0, LmvPoint c1, TdpPouchPoints *out, int32_t *margin) {
    const int64_t x0 = c0.x, y0 = c0.y, x1 = c1.x, y1 = c1.y;
    const double dx = static_cast<double>(x1 - x0), dy = static_cast<double>(y1 - y0);
    const double d = std::sqrt(dx * dx + dy * dy);
    // Coinciding corners give no direction and a singular template warp.
    if (d == 0.0) return -1;
    // The first corner is pushed out by a quarter of the eye width, the
    // second by 26/74 of it: the asymmetry is part of the shape.
    out->point[0] = {static_cast<int32_t>((5 * x0 - x1) / 4), static_cast<int32_t>((5 * y0 - y1) / 4)};
    out->point[2] = {static_cast<int32_t>((100 * x1 - 26 * x0) / 74), static_cast<int32_t>((100 * y1 - 26 * y0) / 74)};
    const double cx = static_cast<double>((x0 + x1 + 1) / 2), cy = static_cast<double>((y0 + y1 + 1) / 2);
    const double near = 0.3 * d, far = 0.9 * d;
    // (-dy, dx) is the eye direction turned by a quarter turn. It points down the image when the
    // second corner lies to the right of the first; swapping the corners would put the pouch above
    // the eye.
    out->point[1] = {static_cast<int32_t>(cx - dy * near / d + 0.5), static_cast<int32_t>(cy + dx * near / d + 0.5)};
    out->point[3] = {static_cast<int32_t>(cx - dy * far / d + 0.5), static_cast<int32_t>(cy + dx * far / d + 0.5)};
    *margin = static_cast<int32_t>(d) / 16;
    return 0;
}

void TDP_PouchRect(LmvRect *out, const TdpPouchPoints *p, int32_t imageWidth, int32_t imageHeight, int32_t margin) {
    const LmvPoint e0 = p->point[0], p1 = p->point[1], e1 = p->point[2], p2 = p->point[3];
    // The square around the middle point uses the mean distance to the other three, then grows to
    // hold any point still outside it.
    const int32_t r = (Distance(p1, e0) + Distance(p1, e1) + Distance(p1, p2)) / 3;
    const int32_t a = Max(p1.x - r, 0), b = Max(p1.y - r, 0);
    const int32_t c = Min(p1.x + r, imageWidth), e = Min(p1.y + r, imageHeight);
    int32_t left0 = a, right0 = c, top0 = b, bottom0 = e;
    for (const LmvPoint &q : p->point) {
        left0 = Min(left0, q.x);
        right0 = Max(right0, q.x);
        top0 = Min(top0, q.y);
        bottom0 = Max(bottom0, q.y);
    }
    // Left and top round down and right and bottom round up to multiples of 16, a size that
    // survives the four halvings of a five-level pyramid. An unpadded span of 74 to 235 with
    // margin 6 becomes 64 to 256. Clamping to the image can break the alignment or leave the
    // rectangle empty, which TDP_ProcessEye accepts.
    out->left = Min(Max(left0 - margin, 0) & ~15, imageWidth);
    out->top = Min(Max(top0 - margin, 0) & ~15, imageHeight);
    out->right = Min((right0 + margin + 15) & ~15, imageWidth);
    out->bottom = Min((bottom0 + margin + 15) & ~15, imageHeight);
}

int32_t TDP_ProcessFace(MemPool *mem, MrvImage *image, const TdpEyeCorners *corners, int32_t level) {
    if (corners == nullptr) return 0;
    int32_t result = 0;
    // A failing eye does not stop the other.
    for (int32_t eye = 0; eye < 2; ++eye) {
        TdpPouchPoints p;
        int32_t margin = 0;
        // Coinciding corners skip the eye without reporting an error.
        if (TDP_PouchPoints(corners->corner[2 * eye], corners->corner[2 * eye + 1], &p, &margin) != 0) continue;
        LmvRect rect;
        TDP_PouchRect(&rect, &p, image->width, image->height, margin);
        result = FirstFailure(result, TDP_ProcessEye(mem, image, level, &rect, &p, eye == 0));
    }
    return result;
}

int32_t TDP_DePouch(MrvEngine *engine, const MrvImage *src, MrvImage *dst, int32_t, int32_t) {
    if (engine == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage in, out;
    int32_t r = MrvImg_ResolvePair(src, dst, &in, &out);
    if (r != 0) return r;
    // Copying before the level check means that level 0 or an image without faces still delivers
    // the source picture; all later work edits the copy in place.
    r = MrvImg_Copy(&in, &out);
    if (r != 0) return r;
    // The stored level stays as given; only its use is limited.
    const int32_t level = Min(Max(engine->dePouchLevel, 0), 100);
    if (level < 1 || engine->faceCount < 1) return 0;
    if (engine->faceKeyPoints == nullptr) return LMV_ERR_NO_KEYPOINT_RECORD;
    TdpEyeCorners *corners = Mem_AllocArray<TdpEyeCorners>(engine->mem, static_cast<uint64_t>(engine->faceCount));
    if (corners == nullptr) return LMV_ERR_NO_MEMORY;
    // The result can be dropped because the loop below repeats the same count test for each face
    // and records the failure.
    TDP_EyeCorners(corners, engine->faceKeyPoints, engine->faceCount);
    int32_t result = 0;
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        const LmvPointGroup &g = engine->faceKeyPoints[i];
        // A face without usable points is reported but stops no other face.
        if (g.points == nullptr || !UsableCount(g.count)) {
            result = FirstFailure(result, LMV_ERR_KEYPOINT_COUNT);
            continue;
        }
        // Must follow the count test, since a rejected face holds zero corners. A face whose
        // corners leave its rectangle is passed over without an error.
        if (!TDP_CornersInFace(corners, engine->faceRects, i)) continue;
        result = FirstFailure(result, TDP_ProcessFace(engine->mem, &out, &corners[i], level));
    }
    Mem_Free(engine->mem, corners);
    return result;
}
