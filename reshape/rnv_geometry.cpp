// Key-point geometry: roll angle, turning frames and points, the face box,
// the derived 12-point set and its usable test.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "reshape/rnv_internal.h"

namespace rnv {

namespace {
// Turns points and boxes between a rotated frame and the image, and derives face measurements from
// key points. RotatePoints turns about the origin and shifts the result so the turned frame starts
// at 0; UprightToImage then centres that frame on the image, and TurnedBox bounds the outcome.
// FillFeaturePoints builds its set through DeriveFeaturePoints, then has CheckFeaturePoints flag
// the usable groups. The two float routines keep sine, cosine and offsets in a caller's
// RotationCache, which is filled once and reused while ready stays set.
constexpr double kDegreesPerRadian = 57.29578;
constexpr double kRadiansPerDegree = 0.017453292;

int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// Points are bounded by the setup, so these floors are in int32 range.
int32_t FloorToInt(float v) {
    const float f = std::floor(v);
    // 2147483520 is the largest float below 2^31, so this value and everything above it saturate;
    // casting a float outside the int32 range would be undefined.
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}
}  // namespace

// Direction from p39 to p57 in whole degrees, 0..359. Coincident points take the vertical branch
// and give 270.
int32_t RollAngle(LmvPoint p39, LmvPoint p57) {
    const double dx = static_cast<double>(p57.x) - p39.x;
    const double dy = static_cast<double>(p57.y) - p39.y;
    int32_t angle;
    if (std::fabs(dx) < 0.001) {
        angle = dy > 0 ? 90 : 270;
    } else if (std::fabs(dy) < 0.001) {
        angle = dx > 0 ? 0 : 180;
    } else {
        // The angle is measured inside one quadrant from absolute differences, then placed by the
        // signs of dx and dy. Every sum is positive, so adding 0.5 before truncation rounds to
        // nearest.
        const double a = std::atan2(std::fabs(dy), std::fabs(dx)) * kDegreesPerRadian;
        if (dx > 0 && dy > 0) angle = Trunc(a + 0.5);
        else if (dx < 0 && dy > 0) angle = Trunc(180 - a + 0.5);
        else if (dx < 0) angle = Trunc(a + 180 + 0.5);
        else angle = Trunc(360 - a + 0.5);
    }
    // Rounding can reach 360: dx = 1000, dy = -1 gives a = 0.057 and Trunc(360.44) = 360, which
    // folds to 0.
    return (angle + 360) % 360;
}

// Turns points and rects in place; either array may be null, and so may either size output. A 4 x
// 2 frame at 90 degrees has turned corners from (-2, 0) to (0, 4), so minX is -2, the turned size
// is 2 x 4 and point (1, 0) lands on (2, 1).
void RotatePoints(int32_t width, int32_t height, LmvRect *rects, int32_t rectCount, int32_t angle,
                  LmvPoint *points, int32_t pointCount, int32_t *turnedWidth, int32_t *turnedHeight) {
    const double theta = angle * kRadiansPerDegree;
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    auto turnX = [&](int32_t x, int32_t y) {
        return FloorToInt(c * static_cast<float>(x) - s * static_cast<float>(y));
    };
    auto turnY = [&](int32_t x, int32_t y) {
        return FloorToInt(s * static_cast<float>(x) + c * static_cast<float>(y));
    };
    const int32_t cx[4] = {0, width, 0, width};
    const int32_t cy[4] = {0, 0, height, height};
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        const int32_t x = turnX(cx[i], cy[i]), y = turnY(cx[i], cy[i]);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    if (turnedWidth != nullptr) *turnedWidth = maxX - minX;
    if (turnedHeight != nullptr) *turnedHeight = maxY - minY;
    for (int32_t i = 0; points != nullptr && i < pointCount; ++i) {
        // Both new coordinates need the old x and y, hence the copy before the overwrite.
        const LmvPoint p = points[i];
        points[i] = {turnX(p.x, p.y) - minX, turnY(p.x, p.y) - minY};
    }
    for (int32_t i = 0; rects != nullptr && i < rectCount; ++i) {
        const LmvRect r = rects[i];
        const int32_t xs[4] = {r.left, r.right, r.left, r.right};
        const int32_t ys[4] = {r.top, r.top, r.bottom, r.bottom};
        // A turned rect is no longer axis-aligned, so the bounding box of its four turned corners
        // replaces it; at slanted angles the box grows.
        LmvRect out = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int k = 0; k < 4; ++k) {
            const int32_t x = turnX(xs[k], ys[k]) - minX, y = turnY(xs[k], ys[k]) - minY;
            out.left = std::min(out.left, x), out.right = std::max(out.right, x);
            out.top = std::min(out.top, y), out.bottom = std::max(out.bottom, y);
        }
        rects[i] = out;
    }
}

void UprightToImage(int32_t roll, int32_t rotatedWidth, int32_t rotatedHeight, int32_t width,
                    int32_t height, LmvRect *rects, int32_t rectCount, LmvPoint *points, int32_t count) {
    int32_t tw = 0, th = 0;
    RotatePoints(rotatedWidth, rotatedHeight, rects, rectCount, roll, points, count, &tw, &th);
    // Half the size difference on each side centres the turned frame: 140 wide over an image of
    // 100 shifts by 20. The shift is negative when the turned frame is the smaller one.
    const int32_t shiftX = (tw - width) / 2, shiftY = (th - height) / 2;
    for (int32_t i = 0; points != nullptr && i < count; ++i) points[i].x -= shiftX, points[i].y -= shiftY;
    for (int32_t i = 0; rects != nullptr && i < rectCount; ++i) {
        rects[i].left -= shiftX, rects[i].right -= shiftX;
        rects[i].top -= shiftY, rects[i].bottom -= shiftY;
    }
}

// Leaves the turned corners in q unclamped for the caller; only the returned box is limited to the
// image.
LmvRect TurnedBox(int32_t roll, int32_t rotatedWidth, int32_t rotatedHeight, int32_t width, int32_t height,
                  LmvPoint q[4]) {
    UprightToImage(roll, rotatedWidth, rotatedHeight, width, height, nullptr, 0, q, 4);
    LmvRect box = {q[0].x, q[0].y, q[0].x, q[0].y};
    for (int32_t i = 1; i < 4; ++i) {
        box.left = std::min(box.left, q[i].x), box.right = std::max(box.right, q[i].x);
        box.top = std::min(box.top, q[i].y), box.bottom = std::max(box.bottom, q[i].y);
    }
    // Right and bottom are inclusive here, so the limit is the last pixel. Width and height must
    // be at least 1, as std::clamp needs ordered bounds. A quad wholly outside collapses onto the
    // nearest edge.
    box.left = std::clamp(box.left, 0, width - 1), box.right = std::clamp(box.right, 0, width - 1);
    box.top = std::clamp(box.top, 0, height - 1), box.bottom = std::clamp(box.bottom, 0, height - 1);
    return box;
}

// Sorted x positions where row y cuts the closed polygon, for filling between pairs. xs needs room
// for count entries, since each edge adds at most one.
int32_t RowCrossings(const LmvPoint *poly, int32_t count, int32_t y, int32_t *xs) {
    int32_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
        const LmvPoint a = poly[k], b = poly[k == 0 ? count - 1 : k - 1];
        // An end on row y counts as not above it, so a shared vertex is handled consistently and
        // the number of crossings is even. Horizontal edges are skipped too, which keeps the
        // divisor below from being zero.
        if ((a.y < y) == (b.y < y)) continue;
        // Edge (0, 0) to (10, 4) at y = 2 gives 0 + 2 * 10 / 4 = 5. The product is taken in 64
        // bits, and the quotient truncates toward zero.
        xs[n++] = static_cast<int32_t>(a.x + static_cast<int64_t>(y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs, xs + n);
    return n;
}

// Grows the bounds of the four points by 2/5 of their width on both sides, 3/5 of their height
// above and 2/5 below. Bounds of 100..200 on both axes give 61 and 240 for left and right, and 41
// and 240 for top and bottom, before DownToEven.
void ComputeFaceBox(const LmvPoint *four, int32_t boundWidth, int32_t boundHeight, LmvRect *box) {
    int32_t minX = boundWidth, minY = boundHeight, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, four[i].x), maxX = std::max(maxX, four[i].x);
        minY = std::min(minY, four[i].y), maxY = std::max(maxY, four[i].y);
    }
    const int32_t mx = 2 * (maxX - minX) / 5;
    LmvRect r;
    r.top = DownToEven(minY + 3 * (minY - maxY) / 5 + 1);
    r.bottom = DownToEven(maxY + 2 * (maxY - minY) / 5);
    r.left = DownToEven(minX - mx + 1);
    r.right = DownToEven(maxX + mx);
    // Coincident points or rounding could leave an empty box; it gets an extent of 2 instead.
    if (r.bottom <= r.top) r.bottom = r.top + 2;
    if (r.right <= r.left) r.right = r.left + 2;
    if (r.top < 0) r.top = 0;
    if (r.left < 0) r.left = 0;
    if (r.right > boundWidth) r.right = DownToEven(boundWidth);
    if (r.bottom > boundHeight) r.bottom = DownToEven(boundHeight);
    *box = r;
}

// Expects d[0], d[7], d[8] and d[10] filled in and overwrites the other eight. The work is done
// relative to the offset, so the bounds describe the offset area, and the offset is added back at
// the end.
void DeriveFeaturePoints(LmvPoint *d, int32_t boundWidth, int32_t boundHeight, int32_t offsetX,
                         int32_t offsetY) {
    for (int i = 0; i < 12; ++i) d[i].x -= offsetX, d[i].y -= offsetY;
    // Keeps a horizontal gap of at least 6 when the two points nearly share a column; d[7] then
    // goes to the right of d[0]. Everything below uses the moved point.
    if (std::abs(d[0].x - d[7].x) < 6) d[7].x = d[0].x + 6;
    // e is 3/10 of the mean vertical distance between the pair d[0], d[7] and the pair d[8],
    // d[10]. Rows 100 and 200 give e = 3 * 200 / 20 = 30, which puts d[1] at 67, d[2] at 73, d[9]
    // at 190 and d[11] at 220.
    const int32_t e = 3 * ((d[8].y + d[10].y) - (d[0].y + d[7].y)) / 20;
    // d[3] and d[4] lie 3/10 of the way in from either end. They come first because d[1], d[2],
    // d[5] and d[6] are built on them.
    d[3] = {d[0].x + 3 * (d[7].x - d[0].x) / 10, d[0].y + 3 * (d[7].y - d[0].y) / 10};
    d[4] = {d[7].x + 3 * (d[0].x - d[7].x) / 10, d[7].y + 3 * (d[0].y - d[7].y) / 10};
    // The x of D1, D2, D5, D6 only feed the usable test.
    d[1] = {d[0].x - d[0].y / 10, d[3].y - 10 * e / 9};
    d[2] = {d[3].x + d[0].y / 10, d[3].y - 9 * e / 10};
    d[5] = {d[4].x - d[4].y / 10, d[4].y - 9 * e / 10};
    d[6] = {d[7].x + d[7].y / 10, d[4].y - 10 * e / 9};
    const LmvPoint mid = {(d[8].x + d[10].x) / 2, (d[8].y + d[10].y) / 2};
    d[9] = {mid.x, mid.y - e / 3};
    d[11] = {mid.x, mid.y + 2 * (e / 3)};
    for (int i = 0; i < 12; ++i) {
        // The inner max keeps the upper limit at 0 or more, which std::clamp requires even for an
        // empty area. Clamping can push points together, and the usable test then clears their
        // group.
        d[i].x = std::clamp(d[i].x, 0, std::max(boundWidth - 1, 0));
        d[i].y = std::clamp(d[i].y, 0, std::max(boundHeight - 1, 0));
        d[i].x += offsetX, d[i].y += offsetY;
    }
}

// Tests the points in three groups of four. A group fails once two of its points are less than 3
// apart on both axes; the result is 1 if at least one group passes.
int32_t CheckFeaturePoints(const LmvPoint *d, int32_t *flags) {
    for (int g = 0; g < 3; ++g) {
        flags[g] = 1;
        const int first = 4 * g, last = first + 3;
        for (int i = first; i < last && flags[g]; ++i)
            for (int j = i + 1; j <= last; ++j)
                if (std::abs(d[i].x - d[j].x) < 3 && std::abs(d[i].y - d[j].y) < 3) {
                    flags[g] = 0;
                    break;
                }
    }
    return flags[0] || flags[1] || flags[2] ? 1 : 0;
}

// Reads key points up to p[81]. Slots 18, 19, 21 and 22 are not written here.
void FillFeaturePoints(const LmvPoint *p, int32_t boundWidth, int32_t boundHeight, FeaturePoints *out) {
    LmvPoint d[12] = {};
    d[0] = p[39], d[7] = p[57], d[8] = p[75], d[10] = p[81];
    DeriveFeaturePoints(d, boundWidth, boundHeight, 0, 0);
    static constexpr int kOrder[12] = {0, 7, 8, 10, 1, 2, 3, 4, 6, 5, 9, 11};
    LmvPoint *s = out->slot;
    for (int j = 0; j < 12; ++j) s[j] = d[kOrder[j]];
    // These four replace derived points with measured ones. The derived versions survive in slots
    // 24..35, and the usable flags are computed from them, not from these slots.
    s[4] = p[19], s[5] = p[24], s[8] = p[34], s[9] = p[29];
    // A quarter of the way from p[45] to p[51], and two thirds of the way down to p[67]. With
    // p[45] = (100, 100), p[51].x = 140 and p[67].y = 160 this is (110, 140), and slot 20 becomes
    // (110, 90).
    s[12] = {p[45].x + (p[51].x - p[45].x) / 4, p[45].y + 2 * (p[67].y - p[45].y) / 3};
    s[13] = {p[51].x - (p[51].x - p[45].x) / 4, p[51].y + 2 * (p[70].y - p[51].y) / 3};
    s[14] = p[67], s[15] = p[70], s[16] = p[3], s[17] = p[15];
    s[20] = {s[12].x, p[45].y - (p[67].y - p[45].y) / 6};
    s[23] = {s[13].x, p[51].y - (p[70].y - p[51].y) / 6};
    for (int j = 0; j < 12; ++j) s[24 + j] = d[j];
    CheckFeaturePoints(d, out->usable);
}

void RotatePointsCached(RotationCache *cache, int32_t width, int32_t height, int32_t angle, float *xy,
                        int32_t count) {
    // Size and angle are read only while ready is 0; later calls ignore them. A changed frame or
    // angle therefore needs a cache with ready cleared.
    if (!cache->ready) {
        const double theta = angle * kRadiansPerDegree;
        cache->c = static_cast<float>(std::cos(theta));
        cache->s = static_cast<float>(std::sin(theta));
        const float cx[4] = {0.0f, static_cast<float>(width), 0.0f, static_cast<float>(width)};
        const float cy[4] = {0.0f, 0.0f, static_cast<float>(height), static_cast<float>(height)};
        float offX = 0, offY = 0;
        for (int i = 0; i < 4; ++i) {
            const float x = cache->c * cx[i] - cache->s * cy[i];
            const float y = cache->s * cx[i] + cache->c * cy[i];
            offX = i == 0 ? x : std::min(offX, x);
            offY = i == 0 ? y : std::min(offY, y);
        }
        cache->offX = offX, cache->offY = offY;
        cache->ready = 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        // xy holds interleaved x, y pairs; both are read before either is overwritten.
        const float x = xy[2 * i], y = xy[2 * i + 1];
        xy[2 * i] = cache->c * x - cache->s * y - cache->offX;
        xy[2 * i + 1] = cache->s * x + cache->c * y - cache->offY;
    }
}

void RotatePointsBack(RotationCache *cache, int32_t targetWidth, int32_t targetHeight, int32_t srcWidth,
                      int32_t srcHeight, int32_t angle, float *xy, int32_t count, const uint8_t *mask) {
    if (!cache->ready) {
        const double theta = angle * kRadiansPerDegree;
        cache->c = static_cast<float>(std::cos(theta));
        cache->s = static_cast<float>(std::sin(theta));
        const float cx[4] = {0.0f, static_cast<float>(srcWidth), 0.0f, static_cast<float>(srcWidth)};
        const float cy[4] = {0.0f, 0.0f, static_cast<float>(srcHeight), static_cast<float>(srcHeight)};
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            const float x = cache->c * cx[i] - cache->s * cy[i];
            const float y = cache->s * cx[i] + cache->c * cy[i];
            minX = i == 0 ? x : std::min(minX, x), maxX = i == 0 ? x : std::max(maxX, x);
            minY = i == 0 ? y : std::min(minY, y), maxY = i == 0 ? y : std::max(maxY, y);
        }
        // Besides the corner minimum, the offset holds half the excess over the target, so the
        // turned source is centred in it. RotatePointsCached stores only the minimum, so one
        // filled cache cannot serve both routines.
        cache->offX = minX + ((maxX - minX) - static_cast<float>(targetWidth)) * 0.5f;
        cache->offY = minY + ((maxY - minY) - static_cast<float>(targetHeight)) * 0.5f;
        cache->ready = 1;
    }
    const float maxX = static_cast<float>(targetWidth - 1), maxY = static_cast<float>(targetHeight - 1);
    for (int32_t i = 0; i < count; ++i) {
        // Points with a zero mask byte keep their coordinates, neither turned nor clamped; a null
        // mask selects all of them.
        if (mask != nullptr && mask[i] == 0) continue;
        const float x = xy[2 * i], y = xy[2 * i + 1];
        xy[2 * i] = std::clamp(cache->c * x - cache->s * y - cache->offX, 0.0f, maxX);
        xy[2 * i + 1] = std::clamp(cache->s * x + cache->c * y - cache->offY, 0.0f, maxY);
    }
}

}  // namespace rnv
