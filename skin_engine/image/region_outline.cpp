// Straight lines and the closing of a region's outline into a hull.
#include "skin_engine/image/plane.h"

// Steps along the longer axis so that the line has no gaps. Nothing is clipped: both ends must lie
// inside the plane.
void MrvPlane_DrawLine(uint8_t *data, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       uint8_t value) {
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const auto put = [&](int64_t x, int64_t y) { data[static_cast<ptrdiff_t>(pitch) * y + x] = value; };
    if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
        int64_t ax = x0, ay = y0, bx = x1, by = y1;
        if (ax > bx) ax = x1, ay = y1, bx = x0, by = y0;
        // One truncating division, so both ends are hit exactly.
        for (int64_t x = ax; x <= bx; ++x) put(x, ((ay - by) * x - ay * bx + ax * by) / (ax - bx));
        return;
    }
    // Here |dx| is at most |dy|, so equal rows mean a single point. It is left undrawn, as the
    // division below would have a zero divisor.
    if (y0 == y1) return;
    int64_t ax = x0, ay = y0, bx = x1, by = y1;
    if (ay > by) ax = x1, ay = y1, bx = x0, by = y0;
    // From (0,0) to (1,3) the columns for y = 0..3 are 0, 0, 0, 1.
    for (int64_t y = ay; y <= by; ++y) put(((ax - bx) * y - ax * by + ay * bx) / (ay - by), y);
}

namespace {

// View of the plane with coordinates counted from the rect's top left corner, without bounds
// checks.
struct Rel {
    const MrvPlane *p;
    int32_t w, h;
    uint8_t *At(int32_t x, int32_t y) const {
        return p->data + static_cast<ptrdiff_t>(p->pitch) * (p->rect[1] + y) + p->rect[0] + x;
    }
};

// First matching column of row y scanning from `from` by `step`; -1 if none.
int32_t ScanRow(const Rel &r, int32_t y, int32_t from, int32_t step, uint8_t ref) {
    for (int32_t x = from; x >= 0 && x < r.w; x += step) {
        if (*r.At(x, y) == ref) return x;
    }
    return -1;
}

// Walks rows from `startY` towards `endY`, drawing from the current point to
// each row's first match when it does not step back out of the hull.
void Staircase(const Rel &r, int32_t curX, int32_t curY, int32_t endY, int32_t scanFrom, int32_t scanStep,
               uint8_t ref, uint8_t value) {
    const int32_t dir = endY >= curY ? 1 : -1;
    // The points are relative to the rect, so the line drawer gets the rect's corner as its data,
    // with the plane's own pitch.
    uint8_t *origin = r.At(0, 0);
    for (int32_t y = curY + dir; dir > 0 ? y <= endY : y >= endY; y += dir) {
        const int32_t x = ScanRow(r, y, scanFrom, scanStep, ref);
        if (x < 0) continue;
        // A rightward scan follows the left side, where x may only stay or fall. With first
        // matches 5, 7, 3 in successive rows, the 7 is skipped and one line joins 5 to 3. The side
        // becomes monotone, not necessarily convex.
        if (scanStep > 0 ? x > curX : x < curX) continue;
        MrvPlane_DrawLine(origin, r.p->pitch, curX, curY, x, y, value);
        curX = x;
        curY = y;
    }
}

}  // namespace

// Measures all extremes before drawing, since the strokes write into the pixels being scanned.
void MrvPlane_CloseOutline(MrvPlane *p, uint8_t ref, uint8_t value) {
    const Rel r{p, p->rect[2] - p->rect[0], p->rect[3] - p->rect[1]};
    if (r.w < 1 || r.h < 1) return;
    int32_t leftCol = -1, leftFirst = 0, leftLast = 0, rightCol = -1, rightFirst = 0, rightLast = 0;
    int32_t topRow = -1, topFirst = 0, topLast = 0, bottomRow = -1, bottomFirst = 0, bottomLast = 0;
    for (int32_t y = 0; y < r.h; ++y) {
        for (int32_t x = 0; x < r.w; ++x) {
            if (*r.At(x, y) != ref) continue;
            if (topRow < 0) topRow = y, topFirst = x;
            if (topRow == y) topLast = x;
            if (bottomRow != y) bottomRow = y, bottomFirst = x;
            bottomLast = x;
            // A new extreme restarts the row range, an equal column only extends it.
            if (leftCol < 0 || x < leftCol) leftCol = x, leftFirst = y, leftLast = y;
            else if (x == leftCol) leftLast = y;
            if (x > rightCol) rightCol = x, rightFirst = y, rightLast = y;
            else if (x == rightCol) rightLast = y;
        }
    }
    if (topRow < 0) return;
    for (int32_t x = topFirst; x <= topLast; ++x) *r.At(x, topRow) = value;
    for (int32_t x = bottomFirst; x <= bottomLast; ++x) *r.At(x, bottomRow) = value;
    for (int32_t y = leftFirst; y <= leftLast; ++y) *r.At(leftCol, y) = value;
    for (int32_t y = rightFirst; y <= rightLast; ++y) *r.At(rightCol, y) = value;
    // Each corner runs from an end of the top or bottom stroke to the nearer end of a side stroke.
    // No match lies beyond leftCol or rightCol, so the scans can start there.
    Staircase(r, topFirst, topRow, leftFirst, leftCol, 1, ref, value);
    Staircase(r, bottomFirst, bottomRow, leftLast, leftCol, 1, ref, value);
    Staircase(r, topLast, topRow, rightFirst, rightCol, -1, ref, value);
    Staircase(r, bottomLast, bottomRow, rightLast, rightCol, -1, ref, value);
}
