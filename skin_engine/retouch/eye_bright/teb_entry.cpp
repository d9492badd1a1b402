// Eye brightening entry: level, eye centres and orientation per face, the
// work scale, the rounded face and the two eye boxes.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/retouch/eye_bright/teb.h"

namespace {

constexpr int32_t kMaxReducedPixels = 65536;
constexpr int64_t kMinFacePixels = 10000;
// Gains exist for scales up to 32; larger faces are left alone.
constexpr int32_t kMaxScale = 32;

inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Mean of n points with the rounding term, truncated toward zero as C
// division does; the sums are 64-bit so host coordinates cannot overflow.
LmvPoint Centre(const LmvPoint *p, const int32_t *index, int32_t n) {
    int64_t sx = n / 2, sy = n / 2;
    for (int32_t i = 0; i < n; ++i) {
        sx += p[index[i]].x;
        sy += p[index[i]].y;
    }
    return LmvPoint{static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n)};
}

int32_t FirstFailure(int32_t result, int32_t r) {
    // No skin colours in a face is nothing to do, not a failure.
    if (r == LMV_ERR_NOTHING_TO_DO) r = 0;
    return result != 0 ? result : r;
}

}  // namespace

int32_t TEB_EyeCentres(const LmvPointGroup *points, TebEyeCentres *out) {
    if (points == nullptr || points->points == nullptr) return -1;
    if (points->count == 16) {
        static constexpr int32_t kFirst[2] = {0, 3}, kSecond[2] = {4, 7};
        out->eye[0] = Centre(points->points, kFirst, 2);
        out->eye[1] = Centre(points->points, kSecond, 2);
        return 0;
    }
    if (points->count == 95) {
        static constexpr int32_t kFirst[4] = {39, 42, 45, 48}, kSecond[4] = {51, 54, 57, 60};
        out->eye[0] = Centre(points->points, kFirst, 4);
        out->eye[1] = Centre(points->points, kSecond, 4);
        return 0;
    }
    return -1;
}

int32_t TEB_Orientation(const TebEyeCentres *c) {
    const int64_t dx = static_cast<int64_t>(c->eye[1].x) - c->eye[0].x;
    const int64_t dy = static_cast<int64_t>(c->eye[1].y) - c->eye[0].y;
    if (dx > 0 && Abs64(dy) <= Abs64(dx)) return 1;
    if (dy < 0 && Abs64(dy) > Abs64(dx)) return 2;
    if (dy > 0 && Abs64(dy) > Abs64(dx)) return 3;
    return 4;
}

int32_t TEB_WorkScale(int32_t width, int32_t height) {
    int32_t s = 1;
    while (static_cast<int64_t>(width / s) * (height / s) > kMaxReducedPixels && s <= kMaxScale) s *= 2;
    return s;
}

LmvRect TEB_RoundFace(LmvRect face) {
    LmvRect r;
    r.left = static_cast<int32_t>((static_cast<int64_t>(face.left) + 3) & ~int64_t{3});
    r.top = static_cast<int32_t>((static_cast<int64_t>(face.top) + 3) & ~int64_t{3});
    r.right = face.right & ~3;
    r.bottom = face.bottom & ~3;
    return r;
}

int32_t TEB_EyeBoxes(LmvRect face, int32_t orientation, const TebEyeCentres *centres, LmvRect *first,
                     LmvRect *second) {
    const int32_t w = face.right - face.left, h = face.bottom - face.top;
    int32_t hw = (w + 3) / 6, hh = (h + 5) / 10;
    if (orientation == 2 || orientation == 3) {
        hw = (w + 5) / 10;
        hh = (h + 4) / 8;
    }
    LmvRect *boxes[2] = {first, second};
    for (int32_t i = 0; i < 2; ++i) {
        const LmvPoint c = centres->eye[i];
        // Right and bottom are inclusive here: an eye on the edge is inside.
        if (c.x < face.left || c.x > face.right || c.y < face.top || c.y > face.bottom) return TEB_ERR_EYE_OUTSIDE;
        const int32_t x0 = Max(c.x - hw, face.left), x1 = Min(c.x + hw, face.right);
        const int32_t y0 = Max(c.y - hh, face.top), y1 = Min(c.y + hh, face.bottom);
        LmvRect *b = boxes[i];
        b->left = (x0 + 3) & ~3;
        b->right = b->left + ((x1 - b->left) & ~3);
        b->top = (y0 + 3) & ~3;
        b->bottom = b->top + ((y1 - b->top) & ~3);
    }
    return 0;
}

int32_t TEB_BrightenFace(MemPool *mem, const MrvImage *src, LmvRect face, int32_t orientation,
                         const TebEyeCentres *centres, int32_t level, MrvImage *dst) {
    const int32_t s = TEB_WorkScale(face.right - face.left, face.bottom - face.top);
    if (s > kMaxScale) return 0;
    const LmvRect rounded = TEB_RoundFace(face);
    const int64_t w = rounded.right - rounded.left, h = rounded.bottom - rounded.top;
    if (w < 1 || h < 1 || w * h < kMinFacePixels) return 0;
    LmvRect boxes[2];
    int32_t r = TEB_EyeBoxes(rounded, orientation, centres, &boxes[0], &boxes[1]);
    if (r != 0) return r;
    // An eye whose mask would be under 2 x 2 samples has nothing to select.
    const LmvRect *use[2];
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t bw = boxes[i].right - boxes[i].left, bh = boxes[i].bottom - boxes[i].top;
        use[i] = (bw / s >= 2 && bh / s >= 2) ? &boxes[i] : nullptr;
    }
    if (use[0] == nullptr && use[1] == nullptr) return 0;
    MrvPlane masks[2] = {};
    r = TEB_BuildEyeMasks(mem, src, rounded, orientation, s, use[0], use[1], &masks[0], &masks[1]);
    for (int32_t i = 0; i < 2; ++i) {
        if (masks[i].data == nullptr) continue;
        MrvImage view = *dst;
        MrvImg_Offset(&view, boxes[i].left, boxes[i].top);
        view.width = boxes[i].right - boxes[i].left;
        view.height = boxes[i].bottom - boxes[i].top;
        const int32_t b = TEB_BoostPyramid(mem, &view, &masks[i], s, level);
        if (r == 0) r = b;
        MrvPlane_Free(mem, &masks[i]);
    }
    return r;
}

int32_t TEB_SetLevel(MrvEngine *engine, int32_t level) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    engine->eyeBrightLevel = level;
    return 0;
}

int32_t TEB_Eye_Brightening(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t) {
    if (engine == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage in, out;
    const int32_t r = MrvImg_ResolvePair(src, dst, &in, &out);
    if (r != 0) return r;
    // The stored level stays as given; only its use is limited.
    const int32_t level = Min(Max(engine->eyeBrightLevel, 0), 100);
    if (level < 1 || engine->faceKeyPoints == nullptr || engine->faceRects == nullptr) return 0;
    int32_t result = 0;
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        TebEyeCentres centres;
        if (TEB_EyeCentres(&engine->faceKeyPoints[i], &centres) != 0) continue;
        // The caller's record may be smaller than the engine's image.
        LmvRect face = engine->faceRects[i];
        face.left = Max(face.left, 0);
        face.top = Max(face.top, 0);
        face.right = Min(face.right, in.width);
        face.bottom = Min(face.bottom, in.height);
        if (face.right <= face.left || face.bottom <= face.top) continue;
        // Every face runs; the call reports the first failure.
        result = FirstFailure(result, TEB_BrightenFace(engine->mem, &in, face, TEB_Orientation(&centres), &centres,
                                                       level, &out));
    }
    return result;
}
