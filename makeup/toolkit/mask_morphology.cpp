// Separable maximum and minimum filters, their copy-then-filter forms and
// the edge-feathering ramp.
#include <algorithm>

#include "makeup/toolkit/mask_kernels.h"
#include "makeup/toolkit/pmr_mask_ops.h"

namespace pmr_mask {

namespace {

template <bool Max>
inline uint8_t Pick(uint8_t a, uint8_t b) {
    return Max ? (a > b ? a : b) : (a < b ? a : b);
}

// out[x] = pick(out[x], in[x]) over n bytes: one vector operation a stride.
template <bool Max>
void PickRow(uint8_t *__restrict out, const uint8_t *__restrict in, int32_t n) {
    for (int32_t x = 0; x < n; ++x) out[x] = Pick<Max>(out[x], in[x]);
}

// Rows into the scratch plane through a line padded with the neutral value
// (the same as clipping the window), then columns back row by row, so both
// passes walk contiguous bytes. A row window of L = 2r + 1 takes log2(L) + 1
// passes (extremes of 2, 4, ... samples); two output rows share the extreme
// of their 2r common rows.
template <bool Max>
void Separable(uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius, uint8_t *scratch) {
    constexpr uint8_t kNeutral = Max ? 0 : 255;
    const int32_t rx = std::min(radius, width), ry = std::min(radius, height);
    const int32_t window = 2 * rx + 1, padded = width + 2 * rx;
    uint8_t *line = scratch + static_cast<ptrdiff_t>(pitch) * height;
    for (int32_t y = 0; y < height; ++y) {
        Mem_Set(line, kNeutral, static_cast<uint32_t>(rx));
        Mem_Copy(line + rx, data + static_cast<ptrdiff_t>(y) * pitch, static_cast<uint32_t>(width));
        Mem_Set(line + rx + width, kNeutral, static_cast<uint32_t>(rx));
        int32_t span = 1;
        for (; 2 * span <= window; span *= 2) PickRow<Max>(line, line + span, padded - span);
        uint8_t *out = scratch + static_cast<ptrdiff_t>(y) * pitch;
        Mem_Copy(out, line, static_cast<uint32_t>(width));
        PickRow<Max>(out, line + (window - span), width);
    }
    auto row = [&](int32_t j) { return scratch + static_cast<ptrdiff_t>(j) * pitch; };
    for (int32_t y = 0; y < height; y += 2) {
        uint8_t *out0 = data + static_cast<ptrdiff_t>(y) * pitch;
        const int32_t lo = std::max(y + 1 - ry, 0), hi = std::min(y + ry, height - 1);
        Mem_Copy(out0, row(lo), static_cast<uint32_t>(width));
        for (int32_t j = lo + 1; j <= hi; ++j) PickRow<Max>(out0, row(j), width);
        if (y + 1 < height) {
            uint8_t *out1 = out0 + pitch;
            Mem_Copy(out1, out0, static_cast<uint32_t>(width));
            if (y + 1 + ry <= height - 1) PickRow<Max>(out1, row(y + 1 + ry), width);
        }
        if (y - ry >= 0) PickRow<Max>(out0, row(y - ry), width);
    }
}

constexpr int32_t kBand = 16;  // lines filtered before one transposed store

// 7-wide minimum of n samples clipped to the line: the line padded with 255,
// then pairwise minima of 2, 4 and 7 samples over contiguous bytes.
void Min7Line(const uint8_t *s, int32_t n, uint8_t *__restrict out, uint8_t *__restrict pad, uint8_t *__restrict pairs) {
    Mem_Set(pad, 255, 3);
    Mem_Copy(pad + 3, s, static_cast<uint32_t>(n));
    Mem_Set(pad + 3 + n, 255, 3);
    for (int32_t i = 0; i < n + 5; ++i) pairs[i] = Pick<false>(pad[i], pad[i + 1]);        // [i, i + 1]
    for (int32_t i = 0; i < n + 3; ++i) pairs[i] = Pick<false>(pairs[i], pairs[i + 2]);    // [i, i + 3]
    for (int32_t x = 0; x < n; ++x) out[x] = Pick<false>(pairs[x], pairs[x + 3]);          // [x, x + 6]
}

// Lines of n samples at `inPitch`, their minima written transposed (output
// pitch = lines), a band of lines at a time so the stores are runs of bytes.
void Min7Transposed(const uint8_t *in, int32_t inPitch, int32_t n, int32_t lines, uint8_t *out, int32_t outPitch,
                    uint8_t *work) {
    uint8_t *band = work, *pad = band + static_cast<ptrdiff_t>(kBand) * n, *pairs = pad + n + 6;
    for (int32_t l0 = 0; l0 < lines; l0 += kBand) {
        const int32_t count = std::min(kBand, lines - l0);
        for (int32_t l = 0; l < count; ++l)
            Min7Line(in + static_cast<ptrdiff_t>(l0 + l) * inPitch, n, band + static_cast<ptrdiff_t>(l) * n, pad, pairs);
        for (int32_t i = 0; i < n; ++i) {
            uint8_t *dst = out + static_cast<ptrdiff_t>(i) * outPitch + l0;
            for (int32_t l = 0; l < count; ++l) dst[l] = band[static_cast<ptrdiff_t>(l) * n + i];
        }
    }
}

}  // namespace

void MorphPlain(uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius, bool max,
                uint8_t *scratch) {
    if (max)
        Separable<true>(data, pitch, width, height, radius, scratch);
    else
        Separable<false>(data, pitch, width, height, radius, scratch);
}

void Erode3Transposed(uint8_t *data, int32_t pitch, int32_t width, int32_t height, uint8_t *scratch) {
    uint8_t *work = scratch + static_cast<ptrdiff_t>(width) * height;
    Min7Transposed(data, pitch, width, height, scratch, height, work);
    Min7Transposed(scratch, height, height, width, data, pitch, work);
}

int64_t Erode3ScratchBytes(int32_t width, int32_t height) {
    const int64_t n = std::max(width, height);
    return int64_t{width} * height + kBand * n + 2 * (n + 6);
}

}  // namespace pmr_mask

namespace {

bool PlaneUsable(const uint8_t *data, int32_t pitch, int32_t width, int32_t height) {
    return data != nullptr && width >= 1 && height >= 1 && pitch >= width;
}

int32_t Morph(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius, bool max) {
    if (radius < 1 || !PlaneUsable(data, pitch, width, height)) return 0;
    // The transposed radius-3 erosion gives the same planes but measures
    // slower than the vectorisable separable passes, so both filters use these.
    const int64_t plane = PmrImg_BlockBytes(pitch, height), lineBytes = width + 2 * int64_t{std::min(radius, width)};
    const int64_t bytes = plane < 0 ? -1 : PmrImg_BlockBytes(plane + lineBytes, 1);
    MemGuard<uint8_t> scratch(pool, bytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes))));
    if (!scratch) return LMV_ERR_NO_MEMORY;
    pmr_mask::MorphPlain(data, pitch, width, height, radius, max, scratch.get());
    return 0;
}

int32_t CopyThen(MemPool *pool, const PmrPlane *src, PmrPlane *dst, int32_t radius, bool max) {
    const int32_t copied = PmrImg_CopyPlane(src, dst);
    if (copied != 0) return copied;  // stale dst must not be filtered and passed off as done
    return Morph(pool, dst->data, dst->pitch, dst->width, dst->height, radius, max);
}

// d = min(d, max(c - amount, 0)), amounts in 64 bits.
inline void Lower(uint8_t &d, uint8_t c, int64_t amount) {
    const int64_t v = std::max<int64_t>(int64_t{c} - amount, 0);
    if (v < d) d = static_cast<uint8_t>(v);
}

// One line of the feather: `fallShort` is 1 for columns, whose falling ramp
// is one step shorter, and `last` is the bound of the examined positions.
void FeatherLine(const uint8_t *c, uint8_t *d, ptrdiff_t stride, int32_t n, int32_t last, int64_t step,
                 int64_t ramp, int64_t fallShort) {
    bool inside = false;
    int32_t i = 0;
    while (i < last) {
        const uint8_t v = c[i * stride];
        if (v != 0 && !inside) {
            inside = true;
            int64_t k = 0;
            for (; k < ramp && i + k < n; ++k) Lower(d[(i + k) * stride], c[(i + k) * stride], (ramp - k) * step);
            i += static_cast<int32_t>(k);
        } else if (v == 0 && inside) {
            inside = false;
            for (int64_t k = 0; k < ramp && i - 1 - k >= 0; ++k)
                Lower(d[(i - 1 - k) * stride], c[(i - 1 - k) * stride], (ramp - k - fallShort) * step);
        } else {
            ++i;
        }
    }
}

}  // namespace

int32_t PmrMask_Dilate(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius) {
    return Morph(pool, data, pitch, width, height, radius, true);
}

int32_t PmrMask_Erode(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t radius) {
    return Morph(pool, data, pitch, width, height, radius, false);
}

int32_t PmrMask_CopyDilate(MemPool *pool, const PmrPlane *src, PmrPlane *dst, int32_t radius) {
    return CopyThen(pool, src, dst, radius, true);
}

int32_t PmrMask_CopyErode(MemPool *pool, const PmrPlane *src, PmrPlane *dst, int32_t radius) {
    return CopyThen(pool, src, dst, radius, false);
}

int32_t PmrMask_Feather(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t step,
                        int32_t ramp) {
    if (!PlaneUsable(data, pitch, width, height)) return 0;
    const int64_t bytes = PmrImg_BlockBytes(pitch, height);
    MemGuard<uint8_t> copy(pool, bytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes))));
    if (!copy) return LMV_ERR_NO_MEMORY;
    Mem_CopyRows(copy.get(), pitch, data, pitch, width, height);
    const uint8_t *c = copy.get();
    for (int32_t y = 0; y < height; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * pitch;
        FeatherLine(c + row, data + row, 1, width, width - 1, step, ramp, 0);
    }
    for (int32_t x = 0; x < width; ++x) FeatherLine(c + x, data + x, pitch, height, height, step, ramp, 1);
    return 0;
}
