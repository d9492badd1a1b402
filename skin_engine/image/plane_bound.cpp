// Bounding boxes of plane content.
#include "skin_engine/image/plane.h"

namespace {
inline const uint8_t *RowOf(const MrvPlane *p, int32_t y) {
    return p->data + static_cast<ptrdiff_t>(p->pitch) * y;
}
}  // namespace

void MrvPlane_BoundNonZero(MrvPlane *p) {
    // The box starts inside out, so the first non-zero sample sets every side, and right stays -1
    // if there is none.
    int32_t left = p->width, top = p->height, right = -1, bottom = -1;
    for (int32_t y = 0; y < p->height; ++y) {
        const uint8_t *row = RowOf(p, y);
        for (int32_t x = 0; x < p->width; ++x) {
            if (row[x] == 0) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            // Rows are visited in rising order, so no comparison is needed.
            bottom = y;
        }
    }
    if (right < 0) {
        for (int32_t &r : p->rect) r = 0;
        return;
    }
    // Users grow the box by their margins and clamp again, so the cap at the
    // last column and row stays as it always was.
    right = right + 1 < p->width - 1 ? right + 1 : p->width - 1;
    // With height 10, a last non-zero row of 7 gives 8, while rows 8 and 9 both give 9; content in
    // the last row thus lies outside the exclusive bottom.
    bottom = bottom + 1 < p->height - 1 ? bottom + 1 : p->height - 1;
    p->rect[0] = left;
    p->rect[1] = top;
    p->rect[2] = right;
    p->rect[3] = bottom;
}

int32_t *MrvPlane_BoundNotValue(int32_t out[4], const MrvPlane *p, uint8_t value) {
    const int32_t w = p->width, h = p->height;
    const int32_t dx = p->rect[0], dy = p->rect[1];
    int32_t left = w, right = -1, top = h;
    // Stops after the first row that holds a differing sample, but scans that row to its end,
    // which gives the starting left and right.
    for (int32_t y = 0; y < h && top == h; ++y) {
        const uint8_t *row = RowOf(p, y);
        for (int32_t x = 0; x < w; ++x) {
            if (row[x] == value) continue;
            if (x < left) left = x;
            right = x;
            top = y;
        }
    }
    // The empty result has top equal to bottom, which a found box never has.
    if (top == h) {
        out[0] = w + dx;
        out[1] = h + dy;
        out[2] = 1 + dx;
        out[3] = h + dy;
        return out;
    }
    int32_t bottom = top;
    // Searches upward and stops at the first hit. Row top is already known to match, so bottom
    // stays there if nothing lies lower.
    for (int32_t y = h - 1; y > top; --y) {
        const uint8_t *row = RowOf(p, y);
        bool found = false;
        for (int32_t x = 0; x < w && !found; ++x) found = row[x] != value;
        if (found) {
            bottom = y;
            break;
        }
    }
    // Only columns still outside the box are read, so the work shrinks as it widens: with left = 3
    // and a hit in column 1, later rows test column 0 alone.
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t *row = RowOf(p, y);
        for (int32_t x = 0; x < left; ++x) {
            if (row[x] != value) {
                left = x;
                break;
            }
        }
        for (int32_t x = w - 1; x > right; --x) {
            if (row[x] != value) {
                right = x;
                break;
            }
        }
    }
    // The scan covered the whole plane; the rect serves only as an offset for the result.
    out[0] = left + dx;
    out[1] = top + dy;
    out[2] = right + 1 + dx;
    out[3] = bottom + 1 + dy;
    return out;
}
