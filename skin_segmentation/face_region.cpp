// Face-list normalisation, face size, region boxes and the work scale.
#include <cstdlib>

#include "core/numeric.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

constexpr float kPiF = 3.14159265358979323846f;

// Rolls are degrees from 0 to 360. Together with UpsideDown this leaves 46 to 134 and 226 to 314
// as the sideways ranges.
bool Upright(int32_t roll) { return (roll >= 0 && roll <= 45) || roll >= 315; }
bool UpsideDown(int32_t roll) { return roll >= 135 && roll <= 225; }

// Right and bottom are inclusive here, so they stop at the last pixel. A rectangle wholly outside
// collapses: 700 to 800 in a width of 640 becomes 639 to 639, which OneFace then rejects.
void ClampRect(LmvRect *r, int32_t width, int32_t height) {
    r->left = DlxClamp(r->left, 0, width - 1);
    r->right = DlxClamp(r->right, 0, width - 1);
    r->top = DlxClamp(r->top, 0, height - 1);
    r->bottom = DlxClamp(r->bottom, 0, height - 1);
}

// Measures the angle of the line between the midpoints of two point pairs. Only sets of 16 or 95
// points have known pairs; with another count the incoming roll stands.
int32_t RollFromEyes(const LmvPoint *p, int32_t count, int32_t roll) {
    int32_t a0, a1, b0, b1;
    if (count == 16) {
        a0 = 0; a1 = 3; b0 = 4; b1 = 7;
    } else if (count == 95) {
        a0 = 39; a1 = 45; b0 = 51; b1 = 57;
    } else {
        return roll;
    }
    const int64_t c1x = (static_cast<int64_t>(p[a0].x) + p[a1].x) / 2;
    const int64_t c1y = (static_cast<int64_t>(p[a0].y) + p[a1].y) / 2;
    const int64_t c2x = (static_cast<int64_t>(p[b0].x) + p[b1].x) / 2;
    const int64_t c2y = (static_cast<int64_t>(p[b0].y) + p[b1].y) / 2;
    const int64_t dx = c2x - c1x;
    // Image rows grow downwards, so the difference is reversed to make a rising line positive.
    const int64_t e = c1y - c2y;
    // A vertical line has no slope to divide by. Midpoints that coincide also end here and give
    // 270.
    if (dx == 0) return e <= 0 ? 270 : 90;
    if (e == 0) return dx <= 0 ? 180 : 0;
    const float t = static_cast<float>(e) / static_cast<float>(dx);
    int32_t r = DlxTrunc(static_cast<double>(DLX_Atan(t)) * 180 * 0.3183098861837907);
    // The arctangent covers only half a circle, and the signs restore the rest. With dx -100 and e
    // 100 the slope is -1, so about -45 becomes 135; with dx 100 and e -100 it becomes 315.
    if (dx < 0) r += 180;
    else if (e < 0) r += 360;
    return r;
}

}  // namespace

// Changes the list in place, casting away const, so the arrays behind it must be writable and
// belong to the callee's copy.
int32_t DLX_PrepareFaces(DlxFaceList *copy, int32_t width, int32_t height) {
    if (copy == nullptr) return DLX_ERR_NULLARG;
    LmvRect *rects = const_cast<LmvRect *>(copy->rects);
    int32_t *rolls = const_cast<int32_t *>(copy->rolls);
    LmvPointGroup *groups = const_cast<LmvPointGroup *>(copy->keyPointSets);
    for (int32_t i = 0; i < copy->count; ++i) {
        LmvRect &r = rects[i];
        ClampRect(&r, width, height);
        // A face without points keeps its own roll and its clamped rectangle.
        if (groups == nullptr || groups[i].points == nullptr || groups[i].count <= 0) continue;
        LmvPoint *p = groups[i].points;
        int32_t minX = width - 1, maxX = 0, minY = height - 1, maxY = 0;
        for (int32_t k = 0; k < groups[i].count; ++k) {
            // Points are clamped before the extremes are taken, so a stray point cannot pull the
            // rectangle outside the image.
            p[k].x = DlxClamp(p[k].x, 0, width - 1);
            p[k].y = DlxClamp(p[k].y, 0, height - 1);
            minX = DlxMin(minX, p[k].x);
            maxX = DlxMax(maxX, p[k].x);
            minY = DlxMin(minY, p[k].y);
            maxY = DlxMax(maxY, p[k].y);
        }
        // The rectangle only grows: sides 100 and 200 with points from 90 to 180 become 90 and
        // 200.
        r.left = DlxMax(0, DlxMin(r.left, minX));
        r.right = DlxMin(width - 1, DlxMax(r.right, maxX));
        r.top = DlxMax(0, DlxMin(r.top, minY));
        r.bottom = DlxMin(height - 1, DlxMax(r.bottom, maxY));
        if (rolls != nullptr) rolls[i] = RollFromEyes(p, groups[i].count, rolls[i]);
    }
    return 0;
}

// Measures the face by the distance between two landmarks when the set has 16 or 95 points,
// otherwise by a side of the rectangle. The landmark branch reports success even for size 0, so
// callers must test the size as well.
int32_t DLX_FaceSize(const LmvRect *rect, const LmvPoint *points, int32_t pointCount, int32_t roll, int32_t *size) {
    if (points != nullptr && (pointCount == 16 || pointCount == 95)) {
        const int32_t a = pointCount == 16 ? 12 : 1;
        const int32_t b = pointCount == 16 ? 13 : 17;
        const float dx = static_cast<float>(points[b].x - points[a].x);
        const float dy = static_cast<float>(points[b].y - points[a].y);
        *size = DlxTrunc(core::FastSqrt(dx * dx + dy * dy));
        return 0;
    }
    // On a sideways face the width of the head runs along the rectangle's height: at roll 90, a
    // rectangle 200 wide and 150 high gives 150.
    const int64_t side = (Upright(roll) || UpsideDown(roll)) ? static_cast<int64_t>(rect->right) - rect->left
                                                             : static_cast<int64_t>(rect->bottom) - rect->top;
    *size = static_cast<int32_t>(DlxClamp64(side));
    return side <= 0 ? DLX_ERR_FACESIZE : 0;
}

// Widens the rectangle by a quarter on each side across the face, 0.6 beyond the forehead and a
// whole length beyond the chin, turned to the nearest quarter. Upright, 100 to 200 on both axes
// becomes 75 to 225 across and 40 to 300 down, if the image is large enough.
int32_t DLX_FaceRoi(const LmvRect *rect, int32_t roll, int32_t width, int32_t height, LmvRect *box) {
    if (rect == nullptr || box == nullptr) return DLX_ERR_BADARG;
    const double w = static_cast<double>(rect->right) - rect->left;
    const double h = static_cast<double>(rect->bottom) - rect->top;
    double l, r, t, b;
    if (Upright(roll)) {
        l = -0.25 * w; r = 0.25 * w; t = -0.6 * h; b = h;
    } else if (UpsideDown(roll)) {
        l = -0.25 * w; r = 0.25 * w; t = -h; b = 0.6 * h;
    } else if (roll >= 46 && roll <= 134) {
        l = -0.6 * w; r = w; t = -0.25 * h; b = 0.25 * h;
    } else {
        l = -w; r = 0.6 * w; t = -0.25 * h; b = 0.25 * h;
    }
    box->left = DlxMax(0, DlxTrunc(rect->left + static_cast<double>(DlxTrunc(l))));
    box->right = DlxMin(width - 1, DlxTrunc(rect->right + static_cast<double>(DlxTrunc(r))));
    box->top = DlxMax(0, DlxTrunc(rect->top + static_cast<double>(DlxTrunc(t))));
    box->bottom = DlxMin(height - 1, DlxTrunc(rect->bottom + static_cast<double>(DlxTrunc(b))));
    return 0;
}

int32_t DLX_RotatedFaceRoi(const LmvRect *rect, int32_t roll, int32_t width, int32_t height, int32_t tolerance,
                           LmvRect *box) {
    if (rect == nullptr || box == nullptr) return DLX_ERR_BADARG;
    // Near a quarter turn the fixed margins are used. The comparison is strict: tolerance 15 takes
    // 76 to 104 around 90, but not 75 or 105.
    for (int64_t k = 0; k <= 360; k += 90) {
        if (std::llabs(static_cast<int64_t>(roll) - k) < tolerance)
            return DLX_FaceRoi(rect, roll, width, height, box);
    }
    const float theta = static_cast<float>(roll) * kPiF / 180.0f;
    const float w = static_cast<float>(rect->right - rect->left);
    const float h = static_cast<float>(rect->bottom - rect->top);
    const float phi = DLX_Atan(w / h);
    const float s = DLX_Sin(theta);
    const float c = DLX_Cos(theta);
    float len;
    // Finds the length of the line through the rectangle's centre at angle theta. The diagonal
    // angle phi tells whether it meets the left and right sides or the top and bottom, which also
    // keeps the divisor away from zero.
    if ((phi < theta && theta < kPiF - phi) || (kPiF + phi < theta && theta < 2 * kPiF - phi))
        len = w / (s < 0 ? -s : s);
    else
        len = h / (c < 0 ? -c : c);
    // A third of that length goes behind the face and the whole of it ahead, towards the chin. For
    // a square of 100 at roll 30 the length is about 115, so x moves by -19 and 57.
    const int32_t a1 = DlxTrunc(-len * s / 3);
    const int32_t b1 = DlxTrunc(-len * c / 3);
    const int32_t a2 = DlxTrunc(len * s);
    const int32_t b2 = DlxTrunc(len * c);
    // The signs of sine and cosine change with the quadrant, so the smaller offset goes to the
    // near side and the larger to the far side.
    box->left = DlxMax(0, static_cast<int32_t>(DlxClamp64(int64_t{rect->left} + DlxMin(a1, a2))));
    box->top = DlxMax(0, static_cast<int32_t>(DlxClamp64(int64_t{rect->top} + DlxMin(b1, b2))));
    box->right = DlxMin(width - 1, static_cast<int32_t>(DlxClamp64(int64_t{rect->right} + DlxMax(a1, a2))));
    box->bottom = DlxMin(height - 1, static_cast<int32_t>(DlxClamp64(int64_t{rect->bottom} + DlxMax(b1, b2))));
    return 0;
}

int32_t DLX_RotatedBoxSize(int32_t width, int32_t height, int32_t angle, int32_t *outWidth, int32_t *outHeight) {
    if (outWidth == nullptr || outHeight == nullptr) return DLX_ERR_NULLARG;
    // Half extents between pixel centres. Turning two neighbouring corners is enough, as the other
    // two mirror them: 101 by 51 at 90 degrees gives about 50 by 100.
    const float a = static_cast<float>(width - 1) / 2;
    const float b = static_cast<float>(height - 1) / 2;
    const float rad = static_cast<float>(angle) * kPiF / 180.0f;
    const float c = DLX_Cos(rad);
    const float s = DLX_Sin(rad);
    auto absf = [](float v) { return v < 0 ? -v : v; };
    auto maxf = [](float p, float q) { return p > q ? p : q; };
    *outWidth = DlxTrunc(maxf(absf(2 * (b * s - a * c)), absf(2 * (a * c + b * s))) + 0.5f);
    *outHeight = DlxTrunc(maxf(absf(2 * (a * s + b * c)), absf(2 * (b * c - a * s))) + 0.5f);
    return 0;
}

int32_t DLX_WorkScale(const LmvRect *box, int32_t faceSize, int32_t roll, int32_t targetArea, float *scale) {
    if (box == nullptr || scale == nullptr || targetArea == 0) return DLX_ERR_BADARG;
    // This lower limit on the scale brings the face down to about 65 work pixels.
    const float c = static_cast<float>(faceSize) * (1.0f / 65.0f);
    int32_t w = box->right - box->left;
    int32_t h = box->bottom - box->top;
    if (roll >= 20 && roll <= 340) DLX_RotatedBoxSize(w, h, roll, &w, &h);
    const float q = static_cast<float>(static_cast<int64_t>(w) * h) / static_cast<float>(targetArea);
    const float s = static_cast<float>(core::FastSqrt(q));
    // The stronger reduction wins, so both limits hold. A box of 400 by 300 with target 20000
    // needs about 2.45 and a face of 130 needs 2, so 2.45 is used.
    float k = s > c ? s : c;
    // Never enlarges; the negated test also turns NaN into 1.
    if (!(k >= 1.0f)) k = 1.0f;
    *scale = k;
    return 0;
}

int32_t DLX_MapRect(const LmvRect *src, LmvRect *dst, int32_t width, int32_t height, int32_t originX,
                    int32_t originY, float scale) {
    if (src == nullptr || dst == nullptr || !(scale > 0)) return DLX_ERR_NULLARG;
    auto map = [scale](int32_t side, int32_t origin) {
        return DlxTrunc(static_cast<float>(static_cast<int64_t>(side) - origin) / scale);
    };
    // Built in a local record, so src and dst may be the same rectangle. Right and bottom may
    // reach the full size here, unlike in ClampRect.
    LmvRect r;
    r.left = DlxClamp(map(src->left, originX), 0, width - 1);
    r.top = DlxClamp(map(src->top, originY), 0, height - 1);
    r.right = DlxClamp(map(src->right, originX), 0, width);
    r.bottom = DlxClamp(map(src->bottom, originY), 0, height);
    *dst = r;
    return 0;
}

// Brings the rectangle and points inside the work image, in place. A side equal to the width moves
// to the last column, so the record's sides can serve as pixel indices.
void DLX_ClampFaceRecord(DlxFaceRecord *face, int32_t width, int32_t height) {
    if (face == nullptr) return;
    ClampRect(&face->rect, width, height);
    if (face->points == nullptr) return;
    for (int32_t i = 0; i < face->pointCount; ++i) {
        face->points[i].x = DlxClamp(face->points[i].x, 0, width - 1);
        face->points[i].y = DlxClamp(face->points[i].y, 0, height - 1);
    }
}
