// Resampling an image into another size or layout.
#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

// YUYV shrink by pixel pairs: Y of x0, the chroma of the pair holding x1, Y
// of x1. A last odd destination column is not written.
void ShrinkYuyvPairs(const PmrImage *src, PmrImage *dst) {
    // 16.16 steps, truncated, so the last position stays inside the source. Summing a truncated
    // step can land one column below the exact quotient: from 10 to 6 columns the step is 109226,
    // and column 3 reads 327678 >> 16 = 4, where 3 * 10 / 6 is 5.
    const int64_t sx = (int64_t{src->width} << 16) / dst->width;
    const int64_t sy = (int64_t{src->height} << 16) / dst->height;
    const int32_t pairs = dst->width / 2;
    int64_t rowPos = 0;
    for (int32_t r = 0; r < dst->height; ++r, rowPos += sy) {
        const uint8_t *s = pmr_pixel::RowOf(src, 0, static_cast<int32_t>(rowPos >> 16));
        uint8_t *d = pmr_pixel::RowOf(dst, 0, r);
        int64_t a = 0;
        for (int32_t p = 0; p < pairs; ++p, a += 2 * sx, d += 4) {
            // Halving 8 columns to 4, the first pair has x0 = 0 and x1 = 2: luma comes from bytes
            // 0 and 4, chroma from bytes 5 and 7 of the second source pair.
            const int64_t x0 = a >> 16, x1 = (a + sx) >> 16;
            const uint8_t *pair1 = s + 4 * (x1 / 2);
            d[0] = s[2 * x0];
            d[1] = pair1[1];
            d[2] = s[2 * x1];
            d[3] = pair1[3];
        }
    }
}

// Block mean of each stored byte of a 3-byte colour image, as the plane
// kernel computes it for gray.
void ShrinkColor24Mean(const PmrImage *src, PmrImage *dst) {
    // Whole-number block sides: from 10 to 4 columns fx is 2 and source columns 8 and 9 are never
    // read. The target must not exceed the source in either direction, or area would be 0 and the
    // next division would fail.
    const int64_t fx = src->width / dst->width, fy = src->height / dst->height;
    const int64_t area = fx * fy;
    // 2^23 / area rounded to nearest, replacing a division per byte. For a 3 x 3 block k is
    // 932068, and a white block gives 2295 * 932068 >> 23 = 255.
    const int64_t k = (area / 2 + (int64_t{1} << 23)) / area;
    for (int32_t y = 0; y < dst->height; ++y) {
        uint8_t *d = pmr_pixel::RowOf(dst, 0, y);
        for (int32_t x = 0; x < dst->width; ++x) {
            int64_t sum[3] = {0, 0, 0};
            for (int64_t yy = 0; yy < fy; ++yy) {
                const uint8_t *s = pmr_pixel::RowOf(src, 0, static_cast<int32_t>(y * fy + yy)) + 3 * x * fx;
                for (int64_t xx = 0; xx < fx; ++xx)
                    for (int c = 0; c < 3; ++c) sum[c] += s[3 * xx + c];
            }
            for (int c = 0; c < 3; ++c) d[3 * x + c] = static_cast<uint8_t>((sum[c] * k) >> 23);
        }
    }
}

// Pixel access chosen once per call: a layout trait inlined, or the
// per-format accessors for any other pairing.
template <typename L>
struct Static {
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) { return L::Get(img, x, y); }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) { L::Put(img, x, y, v); }
};

// Accessors found at run time; get belongs to the source format and put to the target format, so
// the two may differ.
struct Dynamic {
    PmrGetPixelFn get;
    PmrPutPixelFn put;
};

template <typename A>
struct Access {
    // Carries no data for a Static layout; it is there so that both forms of Access are built the
    // same way, as Access<A>{a}.
    A a;
    uint32_t Get(const PmrImage *img, int32_t x, int32_t y) const { return A::Get(img, x, y); }
    void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) const { A::Put(img, x, y, v); }
};

template <>
struct Access<Dynamic> {
    Dynamic a;
    uint32_t Get(const PmrImage *img, int32_t x, int32_t y) const { return a.get(img, x, y); }
    void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) const { a.put(img, x, y, v); }
};

// Bounds the index table on the stack; wider targets are handled as several vertical bands.
constexpr int32_t kChunk = 1024;

// dst(x, y) = src(x * sw / dw, y * sh / dh); source columns are computed once
// per chunk by quotient and remainder, exactly as the division gives them.
template <typename A>
void ShrinkNearest(const PmrImage *srcImage, PmrImage *dstImage, Access<A> io) {
    // Local descriptors: pixel stores cannot alias them, so plane pointers
    // stay in registers.
    const PmrImage srcCopy = *srcImage;
    PmrImage dstCopy = *dstImage;
    const PmrImage *src = &srcCopy;
    PmrImage *dst = &dstCopy;
    int32_t index[kChunk];
    const int32_t dw = dst->width;
    // From 10 to 4 columns stepQ and stepR are both 2, and the indices come out as 0, 2, 5, 7, the
    // same as x * 10 / 4.
    const int32_t stepQ = src->width / dw, stepR = src->width % dw;
    // Declared outside the band loop because each band continues from the column where the
    // previous one ended; resetting them would repeat the left part of the source.
    int32_t q = 0, r = 0;
    for (int32_t x0 = 0; x0 < dw; x0 += kChunk) {
        const int32_t n = dw - x0 < kChunk ? dw - x0 : kChunk;
        for (int32_t i = 0; i < n; ++i) {
            index[i] = q;
            q += stepQ;
            r += stepR;
            if (r >= dw) {
                r -= dw;
                ++q;
            }
        }
        for (int32_t y = 0; y < dst->height; ++y) {
            // The product is formed in 64 bits, since y * height can exceed 32 bits for tall
            // images.
            const int32_t sy = static_cast<int32_t>(int64_t{y} * src->height / dst->height);
            for (int32_t i = 0; i < n; ++i) io.Put(dst, x0 + i, y, io.Get(src, index[i], sy));
        }
    }
}

uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 0xFF; }

// Source-driven bilinear: each source pixel fills its cell of the target.
// Cells below 65536 pixels keep every sum in 32 bits and divide by an exact
// reciprocal (numerators stay below 256 x area, so (n * m) >> 40 is n / area).
template <typename A>
void EnlargeBilinear(const PmrImage *srcImage, PmrImage *dstImage, Access<A> io) {
    const PmrImage srcCopy = *srcImage;
    PmrImage dstCopy = *dstImage;
    const PmrImage *src = &srcCopy;
    PmrImage *dst = &dstCopy;
    const int64_t sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    // Cell edges sx * dw / sw advance by quotient and remainder; the
    // reciprocal is kept for the last area, as cells take few sizes.
    const int64_t stepQx = dw / sw, stepRx = dw % sw, stepQy = dh / sh, stepRy = dh % sh;
    int64_t lastArea = 0;
    uint64_t m = 0;
    // y1 is the end of the current cell and ry the remainder carried along. Each cell starts where
    // the last one ended, so the cells tile the target without gaps and the final edge is exactly
    // dh. From 2 to 5 rows the cells are 0..2 and 2..5.
    int64_t y1 = 0, ry = 0;
    for (int64_t sy = 0; sy < sh; ++sy) {
        const int64_t y0 = y1;
        y1 += stepQy;
        ry += stepRy;
        if (ry >= sh) {
            ry -= sh;
            ++y1;
        }
        // The last row is its own lower neighbour, which repeats the edge instead of reading past
        // the image; sx1 does the same for the last column.
        const int64_t sy1 = sy + 1 < sh ? sy + 1 : sh - 1;
        // Cells are empty when this direction shrinks while the other enlarges: from 4 to 2 rows
        // only source rows 1 and 3 own a target row. The edge has already advanced, so skipping
        // keeps the tiling intact.
        if (y1 <= y0) continue;
        int64_t x1 = 0, rx = 0;
        for (int64_t sx = 0; sx < sw; ++sx) {
            const int64_t x0 = x1;
            x1 += stepQx;
            rx += stepRx;
            if (rx >= sw) {
                rx -= sw;
                ++x1;
            }
            const int64_t sx1 = sx + 1 < sw ? sx + 1 : sw - 1;
            if (x1 <= x0) continue;
            // The first digit of each name is the column step, the second the row step: p01 lies
            // below p00, p10 to its right.
            const uint32_t p00 = io.Get(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            const uint32_t p01 = io.Get(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy1));
            const uint32_t p10 = io.Get(src, static_cast<int32_t>(sx1), static_cast<int32_t>(sy));
            const uint32_t p11 = io.Get(src, static_cast<int32_t>(sx1), static_cast<int32_t>(sy1));
            const int64_t area = (y1 - y0) * (x1 - x0);
            // The limit is what makes the reciprocal exact: m exceeds 2^40 / area by at most 1, so
            // the quotient is too large by less than area / 2^32, which must stay below 1 / area.
            if (area < 65536) {
                if (area != lastArea) {
                    lastArea = area;
                    // The area is at least 1 here, and lastArea starts at 0, so the first cell
                    // computes m before it is used.
                    m = (uint64_t{1} << 40) / static_cast<uint64_t>(area) + 1;
                }
                const uint32_t cw = static_cast<uint32_t>(x1 - x0), ch = static_cast<uint32_t>(y1 - y0);
                for (uint32_t a = 0; a < ch; ++a) {
                    const uint32_t b = ch - a;
                    // Both source columns blended vertically for this target row, scaled by ch.
                    // They are constant along the row, so the inner loop only has the horizontal
                    // blend left.
                    uint32_t left[3], right[3];
                    for (int c = 0; c < 3; ++c) {
                        const int shift = 16 - 8 * c;
                        left[c] = Channel(p00, shift) * b + Channel(p01, shift) * a;
                        right[c] = Channel(p10, shift) * b + Channel(p11, shift) * a;
                    }
                    for (uint32_t d = 0; d < cw; ++d) {
                        const uint32_t cc = cw - d;
                        uint32_t out = 0;
                        for (int c = 0; c < 3; ++c) {
                            // In a cell 4 wide and 2 high with 0 on the left and 200 on the right,
                            // d = 1 gives 0 * 3 + 400 * 1 = 400, and 400 / 8 = 50. At a = 0, d = 0
                            // the result is p00 itself.
                            const uint64_t n = cc * left[c] + right[c] * d;
                            out |= static_cast<uint32_t>(((n * m) >> 40) & 0xFF) << (16 - 8 * c);
                        }
                        io.Put(dst, static_cast<int32_t>(x0 + d), static_cast<int32_t>(y0 + a), out);
                    }
                }
                continue;
            }
            // Large cells use the same weights with 64-bit sums and a true division; a 1 x 1
            // source enlarged to 256 x 256 already comes here.
            for (int64_t y = y0; y < y1; ++y) {
                const int64_t a = y - y0, b = y1 - y;
                for (int64_t x = x0; x < x1; ++x) {
                    const int64_t c = x1 - x, d = x - x0;
                    uint32_t out = 0;
                    for (int shift = 16; shift >= 0; shift -= 8) {
                        const int64_t v = (c * (Channel(p00, shift) * b + Channel(p01, shift) * a) +
                                           Channel(p10, shift) * b * d + Channel(p11, shift) * a * d) /
                                          area;
                        out |= static_cast<uint32_t>(v & 0xFF) << shift;
                    }
                    io.Put(dst, static_cast<int32_t>(x), static_cast<int32_t>(y), out);
                }
            }
        }
    }
}

// Runs `kernel` with inlined access when both images share a common layout.
template <template <typename> class Kernel>
void Dispatch(const PmrImage *src, PmrImage *dst) {
    using namespace pmr_pixel;
    // Only equal formats get inlined access; mixed pairs and formats not listed fall through to
    // the run-time accessors below.
    if (src->format == dst->format) {
        switch (src->format) {
        case PMR_FMT_YUYV: Kernel<Static<Yuyv>>::Run(src, dst); return;
        case PMR_FMT_UYVY: Kernel<Static<Uyvy>>::Run(src, dst); return;
        case PMR_FMT_Y1VY0U: Kernel<Static<Y1vy0u>>::Run(src, dst); return;
        case PMR_FMT_YUV24:
        case PMR_FMT_COLOR24:
        case PMR_FMT_COLOR24_ALT:
        case PMR_FMT_COLOR24_B:
        case PMR_FMT_COLOR24_C: Kernel<Static<Color24>>::Run(src, dst); return;
        case PMR_FMT_I444: Kernel<Static<I444>>::Run(src, dst); return;
        case PMR_FMT_I422: Kernel<Static<I422>>::Run(src, dst); return;
        case PMR_FMT_I420: Kernel<Static<I420>>::Run(src, dst); return;
        case PMR_FMT_NV16: Kernel<Static<Nv16>>::Run(src, dst); return;
        case PMR_FMT_NV12: Kernel<Static<Nv12>>::Run(src, dst); return;
        case PMR_FMT_NV21: Kernel<Static<Nv21>>::Run(src, dst); return;
        default: break;
        }
    }
    // Both lookups are dereferenced at once, so each format needs an entry. The kernels pass
    // packed values from get to put without any colour conversion of their own.
    Kernel<Dynamic>::Run(src, dst, Dynamic{PmrImg_PixelOps(src->format)->get, PmrImg_PixelOps(dst->format)->put});
}

// A struct around the function template, because Dispatch takes a class template as its parameter.
// The default argument lets the static cases omit the accessor.
template <typename A>
struct NearestKernel {
    static void Run(const PmrImage *src, PmrImage *dst, A a = A{}) { ShrinkNearest(src, dst, Access<A>{a}); }
};

template <typename A>
struct BilinearKernel {
    static void Run(const PmrImage *src, PmrImage *dst, A a = A{}) { EnlargeBilinear(src, dst, Access<A>{a}); }
};

}  // namespace

void PmrImg_Resample(const PmrImage *src, PmrImage *dst, int32_t mode) {
    // Leaves the target untouched for empty sizes; the kernels divide by these dimensions without
    // checking again.
    if (src->width < 1 || src->height < 1 || dst->width < 1 || dst->height < 1) return;
    if (src->format == PMR_FMT_PLANES1 && dst->format == PMR_FMT_PLANES1) {
        PmrImg_ResizePlane(src->plane[0], src->pitch[0], src->width, src->height, dst->plane[0], dst->pitch[0],
                           dst->width, dst->height, mode);
        return;
    }
    // Equal sizes count as shrinking and so copy pixel for pixel. If just one side grows, as from
    // 10 x 10 to 20 x 5, the bilinear path runs.
    if (dst->width <= src->width && dst->height <= src->height) {
        // The mode matters only for these two format pairs; other shrinks are nearest whatever
        // mode is passed.
        if (src->format == PMR_FMT_YUYV && dst->format == PMR_FMT_YUYV && mode == 0)
            ShrinkYuyvPairs(src, dst);
        else if (src->format == PMR_FMT_COLOR24 && dst->format == PMR_FMT_COLOR24 && mode == 3)
            ShrinkColor24Mean(src, dst);
        else
            Dispatch<NearestKernel>(src, dst);
        return;
    }
    Dispatch<BilinearKernel>(src, dst);
}
