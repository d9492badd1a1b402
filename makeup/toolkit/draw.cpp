// Lines, rectangle outlines, discs and ellipse rings painted pixel by pixel.
#include <algorithm>
#include <cmath>

#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_math.h"

namespace {

// Paints shapes by visiting a range of pixels and writing each one that belongs, mostly through
// the put function PmrImg_PixelOps gives for the image's format. A line is refused unless this
// test accepts both endpoints, which keeps its long axis inside the image, so only its thickness
// is clipped. The other shapes may lie partly or wholly outside and are cut to the image first.
// The last function paints nothing: it scans a PMR_FMT_COLOR24 image for the box around the pixels
// that differ from a colour.
bool Inside(const PmrImage *img, const LmvPoint *p) {
    return p->x >= 0 && p->x < img->width && p->y >= 0 && p->y < img->height;
}

}  // namespace

// Both endpoints are checked before anything is painted, so an error leaves the image unchanged.
int32_t PmrImg_DrawLine(PmrImage *img, const LmvPoint *p0, const LmvPoint *p1, uint32_t value, int32_t halfWidth) {
    if (!Inside(img, p0) || !Inside(img, p1)) return PMR_ERR_BAD_POINT_COUNT;
    // Equal endpoints succeed without painting, whatever the half width. Without this exit the
    // x-stepping branch would divide by zero.
    if (p0->x == p1->x && p0->y == p1->y) return 0;
    const PmrPutPixelFn put = PmrImg_PixelOps(img->format)->put;
    const bool direct = img->format == PMR_FMT_PLANES1 && halfWidth == 0;
    const uint8_t first = pmr_pixel::C0(value);
    auto paint = [&](int32_t x, int32_t y) {
        if (direct)
            pmr_pixel::RowOf(img, 0, y)[x] = first;
        else
            put(img, x, y, value);
    };
    const int64_t x0 = p0->x, y0 = p0->y, x1 = p1->x, y1 = p1->y;
    const int64_t hw = halfWidth;
    // Steps along the longer axis, so each step moves the other coordinate by at most one and the
    // line has no gaps. Equal spans step along x.
    if (std::llabs(x1 - x0) < std::llabs(y1 - y0)) {
        for (int64_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
            // Interpolates in 64-bit integers. From (0, 0) to (3, 7), row 5 gives 15 / 7 = 2. The
            // quotient is never negative, so truncation rounds down and swapping the endpoints
            // paints the same pixels.
            const int64_t x = ((y - y0) * (x1 - x0) + (y1 - y0) * x0) / (y1 - y0);
            // Thickness runs along the row, not at right angles to the line: up to 2 * hw + 1
            // pixels, with the end exclusive.
            const int64_t from = std::max<int64_t>(x - hw, 0), to = std::min<int64_t>(x + hw + 1, img->width);
            for (int64_t c = from; c < to; ++c) paint(static_cast<int32_t>(c), static_cast<int32_t>(y));
        }
    } else {
        for (int64_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            const int64_t y = ((x - x0) * (y1 - y0) + (x1 - x0) * y0) / (x1 - x0);
            const int64_t from = std::max<int64_t>(y - hw, 0), to = std::min<int64_t>(y + hw + 1, img->height);
            for (int64_t r = from; r < to; ++r) paint(static_cast<int32_t>(x), static_cast<int32_t>(r));
        }
    }
    return 0;
}

// The rectangle's right and bottom are exclusive, and each edge grows t pixels to both sides. With
// left = 10, right = 20 and t = 1, the left band covers columns 9 to 11 and the right band 18 to
// 20.
void PmrImg_DrawRectOutline(PmrImage *img, const LmvRect *r, uint32_t value, int32_t t) {
    const PmrPutPixelFn put = PmrImg_PixelOps(img->format)->put;
    const int64_t w = img->width, h = img->height;
    // Takes inclusive bounds and clips them to the image; a band wholly outside ends up with from
    // above to and paints nothing.
    auto band = [&](int64_t rowFrom, int64_t rowTo, int64_t colFrom, int64_t colTo) {
        rowFrom = std::max<int64_t>(rowFrom, 0);
        colFrom = std::max<int64_t>(colFrom, 0);
        rowTo = std::min<int64_t>(rowTo, h - 1);
        colTo = std::min<int64_t>(colTo, w - 1);
        for (int64_t y = rowFrom; y <= rowTo; ++y)
            for (int64_t x = colFrom; x <= colTo; ++x) put(img, static_cast<int32_t>(x), static_cast<int32_t>(y), value);
    };
    const int64_t left = r->left, top = r->top, right = r->right, bottom = r->bottom;
    band(top - t, top + t, left, right - 1);
    band(bottom - 1 - t, bottom - 1 + t, left, right - 1);
    // The side bands span only the rectangle's own rows, so the outer corner squares stay
    // unpainted. Where bands overlap, put runs twice on the same pixel.
    band(top, bottom - 1, left - t, left + t);
    band(top, bottom - 1, right - 1 - t, right - 1 + t);
}

void PmrImg_FillDisc(PmrImage *img, const LmvPoint *c, uint32_t value, int32_t r) {
    if (r < 1) return;
    const PmrPutPixelFn put = PmrImg_PixelOps(img->format)->put;
    const int64_t rr = int64_t{r} * r;
    const int64_t y0 = std::max<int64_t>(int64_t{c->y} - r, 0), y1 = std::min<int64_t>(int64_t{c->y} + r, img->height - 1);
    const int64_t x0 = std::max<int64_t>(int64_t{c->x} - r, 0), x1 = std::min<int64_t>(int64_t{c->x} + r, img->width - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        const int64_t dy = y - c->y;
        for (int64_t x = x0; x <= x1; ++x) {
            const int64_t dx = x - c->x;
            // The comparison is strict, so r = 1 paints just the centre and r = 2 a 3 by 3 block:
            // the diagonal neighbour gives 2 < 4, while two pixels along an axis gives 4.
            if (dx * dx + dy * dy < rr) put(img, static_cast<int32_t>(x), static_cast<int32_t>(y), value);
        }
    }
}

// The five values of e are the centre x and y, the two semi-axes and the rotation in degrees. A
// semi-axis below 1 paints nothing, which also keeps the reciprocals finite.
void PmrImg_DrawEllipseRing(PmrImage *img, const int32_t *e, uint32_t value) {
    const int32_t cx = e[0], cy = e[1], a = e[2], b = e[3];
    if (a < 1 || b < 1) return;
    const PmrPutPixelFn put = PmrImg_PixelOps(img->format)->put;
    const float rad = static_cast<float>(e[4]) * kPmrPi / 180.0f;
    const float s = PmrMath_Sin(rad), c = PmrMath_Cos(rad);
    const float ia = 1.0f / (static_cast<float>(a) * static_cast<float>(a));
    const float ib = 1.0f / (static_cast<float>(b) * static_cast<float>(b));
    // A square with the larger semi-axis as half side encloses the ellipse at any rotation.
    const int64_t half = std::max(a, b);
    const int64_t y0 = std::max<int64_t>(cy - half, 0), y1 = std::min<int64_t>(cy + half, img->height - 1);
    const int64_t x0 = std::max<int64_t>(cx - half, 0), x1 = std::min<int64_t>(cx + half, img->width - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        const float dy = static_cast<float>(y - cy);
        for (int64_t x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x - cx);
            // Turns the offset into the ellipse's own axes, so f is 1 exactly on the outline.
            const float u = dx * c + dy * s, v = dy * c - dx * s;
            const float f = u * u * ia + v * v * ib;
            // The band is relative, so bigger ellipses get thicker rings. With a = b = 100, a
            // pixel 95 from the centre gives 0.9025 and is painted, while one at 94 gives 0.8836
            // and is not.
            if (f >= 0.9f && f < 1.1f) put(img, static_cast<int32_t>(x), static_cast<int32_t>(y), value);
        }
    }
}

// Right and bottom of the result are exclusive. Any other format yields an all-zero rectangle.
void PmrImg_Color24BoundsNot(LmvRect *out, const PmrImage *img, uint32_t colour) {
    if (img->format != PMR_FMT_COLOR24) {
        *out = LmvRect{0, 0, 0, 0};
        return;
    }
    const int32_t w = img->width, h = img->height;
    auto differs = [&](int32_t x, int32_t y) {
        const uint8_t *p = pmr_pixel::RowOf(img, 0, y) + 3 * x;
        return pmr_pixel::Pack(p[0], p[1], p[2]) != colour;
    };
    auto rowDiffers = [&](int32_t y) {
        for (int32_t x = 0; x < w; ++x)
            if (differs(x, y)) return true;
        return false;
    };
    int32_t top = 0;
    while (top < h && !rowDiffers(top)) ++top;
    // No pixel differs. The result is not all zeros here: a 640 by 480 image gives left 640, top
    // 480, right 1, bottom 480.
    if (top == h) {
        *out = LmvRect{w, h, 1, h};
        return;
    }
    // Row top is known to differ, so the upward scan can stop there without testing it again.
    int32_t bottom = h - 1;
    while (bottom > top && !rowDiffers(bottom)) --bottom;
    // Starting values lie outside the row, so the first differing pixel sets both. One is certain
    // to be found, because row top contains it.
    int32_t left = w, right = -1;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (differs(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    *out = LmvRect{left, top, right + 1, bottom + 1};
}
