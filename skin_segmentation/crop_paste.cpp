// Cutting a face's region out at the work scale, and pasting its mask back.
#include "skin_segmentation/dlx_internal.h"

// Moves one face between pixel grids by picking single samples with fixed-point steps, without
// averaging neighbours. Cropping shrinks a box of the image by the scale into a newly initialised
// image, which the caller frees. Pasting stretches the finished face mask over its box and merges
// it into the output.
int32_t DLX_CropResample(MemPool *mem, const DlxImage *src, float scale, const LmvRect *box, DlxImage *dst) {
    if (src == nullptr || box == nullptr || dst == nullptr) return DLX_ERR_NULLARG;
    // The self-comparison is false only for NaN; zero would divide by zero below.
    if (!(scale == scale) || scale == 0.0f) return DLX_ERR_BADARG;
    const int32_t x0 = DlxClamp(box->left, 0, src->width - 1);
    const int32_t x1 = DlxClamp(box->right, 0, src->width - 1);
    const int32_t y0 = DlxClamp(box->top, 0, src->height - 1);
    const int32_t y1 = DlxClamp(box->bottom, 0, src->height - 1);
    const int32_t dw = DlxTrunc(static_cast<float>(x1 - x0) / scale);
    const int32_t dh = DlxTrunc(static_cast<float>(y1 - y0) / scale);
    // A box narrower or lower than one work pixel has nothing to segment.
    if (dw < 1 || dh < 1) return DLX_ERR_BADARG;
    const int32_t rc = DLX_ImageInit(mem, dst, src->format, dw, dh);
    if (rc != 0) return rc;
    const uint8_t *base = src->plane[0];
    const int64_t pitch = src->pitch[0];
    uint8_t *out = dst->plane[0];
    if (src->format != DLX_FMT_YUYV) {
        // One step for both axes: the rows follow the column step.
        const int64_t step = (static_cast<int64_t>(x1 - x0) << 16) / dw;
        for (int32_t r = 0; r < dh; ++r) {
            // The column step can overshoot the rows: spans of 5 by 300 at scale 3 give one
            // column, step 5 and 100 rows, so row 99 would lie 495 down. The last image row is
            // repeated instead.
            const int64_t sy = DlxMin(static_cast<int32_t>(y0 + ((r * step) >> 16)), src->height - 1);
            const uint8_t *row = base + sy * pitch;
            uint8_t *d = out + static_cast<int64_t>(r) * dst->pitch[0];
            for (int32_t c = 0; c < dw; ++c) {
                // No clamp is needed here: c stays below dw, so the offset stays below x1 - x0.
                const uint8_t *s = row + 3 * (x0 + ((c * step) >> 16));
                d[3 * c] = s[0];
                d[3 * c + 1] = s[1];
                d[3 * c + 2] = s[2];
            }
        }
        return 0;
    }
    const int64_t stepX = (static_cast<int64_t>(x1 - x0) << 16) / dw;
    const int64_t stepY = (static_cast<int64_t>(y1 - y0) << 16) / dh;
    // Starts on an even column, the first pixel of a packed pair: 7 becomes 6.
    const int32_t bx = x0 & ~1;
    const int32_t pairs = dw / 2;
    for (int32_t r = 0; r < dh; ++r) {
        const int64_t sy = DlxMin(static_cast<int32_t>(y0 + ((r * stepY) >> 16)), src->height - 1);
        const uint8_t *row = base + sy * pitch;
        uint8_t *d = out + static_cast<int64_t>(r) * dst->pitch[0];
        for (int32_t p = 0; p < pairs; ++p) {
            // With bx 6, a step of 2.5 and p 1, the sources are columns 11 and 13. Shifting right
            // by one finds their pairs, 5 and 6, and the low bit picks the second luma of each.
            // Both chroma bytes come from the second pair.
            const int32_t s1 = DlxMin(static_cast<int32_t>(bx + ((2 * p * stepX) >> 16)), src->width - 1);
            const int32_t s2 = DlxMin(static_cast<int32_t>(bx + (((2 * p + 1) * stepX) >> 16)), src->width - 1);
            const uint8_t *pair1 = row + 4 * (s1 >> 1);
            const uint8_t *pair2 = row + 4 * (s2 >> 1);
            d[4 * p] = pair1[(s1 & 1) * 2];
            d[4 * p + 1] = pair2[1];
            d[4 * p + 2] = pair2[(s2 & 1) * 2];
            d[4 * p + 3] = pair2[3];
        }
    }
    return 0;
}

int32_t DLX_PasteMask(const DlxBuffer *face, const LmvRect *box, DlxMask *out) {
    if (face == nullptr || box == nullptr || out == nullptr || out->data == nullptr) return DLX_ERR_NULLARG;
    const int64_t boxWidth = static_cast<int64_t>(box->right) - box->left;
    if (boxWidth <= 0) return 0;
    // The near corner stops at the last pixel but the far one at the size itself, as the loops
    // treat it as exclusive.
    const int32_t x0 = DlxClamp(box->left, 0, out->width - 1);
    const int32_t x1 = DlxClamp(box->right, 0, out->width);
    const int32_t y0 = DlxClamp(box->top, 0, out->height - 1);
    const int32_t y1 = DlxClamp(box->bottom, 0, out->height);
    const float ratio = static_cast<float>(boxWidth) / static_cast<float>(face->width);
    // Face pixels per mask pixel in 1/1024 units, for both axes: a face 200 wide in a box of 125
    // gives 1638, so column 10 reads face column 15.
    const int64_t step = DlxTrunc(1024.0f / ratio);
    for (int32_t r = 0; y0 + r < y1; ++r) {
        const int64_t fy = (r * step) >> 10;
        if (fy >= face->height) break;
        const uint8_t *f = face->rows[fy];
        uint8_t *o = out->data + static_cast<int64_t>(y0 + r) * out->pitch;
        for (int32_t c = 0; x0 + c < x1; ++c) {
            const int64_t fx = (c * step) >> 10;
            if (fx >= face->width) break;
            // Taking the maximum makes overlapping faces independent of their order: 90 over 200
            // leaves 200.
            if (f[fx] > o[x0 + c]) o[x0 + c] = f[fx];
        }
    }
    return 0;
}
