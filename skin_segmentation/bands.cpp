// The undecided band of the tracked road's label images, and binarisation.
#include <cstring>

#include "skin_segmentation/dlx_internal.h"

// Replaces the surroundings of each edge of a 255 area by 128, on both sides of the edge. Tests
// read labels while marks go to a copy, so fresh marks cannot create new edges.
int32_t DLX_MarkUncertainBand(MemPool *mem, DlxBuffer *labels) {
    if (labels == nullptr) return DLX_ERR_NULLARG;
    const int32_t W = labels->width, H = labels->height;
    // The border bands write five samples inward without a range check.
    if (W < 5 || H < 5) return DLX_ERR_BADARG;
    DlxBuffer *copy = DLX_BufferCreate(mem, W, H, 8, 1);
    if (copy == nullptr) return DLX_ERR_NOMEM;
    std::memcpy(copy->data, labels->data, static_cast<size_t>(labels->size));
    uint8_t **in = labels->rows;
    uint8_t **out = copy->rows;
    // A 255 on the image border has no outer neighbour to test, so it always counts as an edge.
    for (int32_t x = 0; x < W; ++x) {
        if (in[0][x] == 255)
            for (int32_t y = 0; y < 5; ++y) out[y][x] = 128;
        if (in[H - 1][x] == 255)
            for (int32_t y = H - 5; y < H; ++y) out[y][x] = 128;
    }
    for (int32_t y = 0; y < H; ++y) {
        if (in[y][0] == 255)
            for (int32_t x = 0; x < 5; ++x) out[y][x] = 128;
        if (in[y][W - 1] == 255)
            for (int32_t x = W - 5; x < W; ++x) out[y][x] = 128;
    }
    for (int32_t y = 1; y + 1 < H; ++y) {
        for (int32_t x = 1; x + 1 < W; ++x) {
            if (in[y][x] != 255) continue;
            // With all four neighbours at 255 the sample is interior and leaves no mark.
            if (in[y - 1][x] == 255 && in[y + 1][x] == 255 && in[y][x - 1] == 255 && in[y][x + 1] == 255) continue;
            // Marks a cross with arms of 4. If 255 starts at column 10, columns 6 to 14 of that
            // row become 128.
            for (int32_t d = 0; d <= 4; ++d) {
                if (y - d >= 0) out[y - d][x] = 128;
                if (y + d < H) out[y + d][x] = 128;
                if (x - d >= 0) out[y][x - d] = 128;
                if (x + d < W) out[y][x + d] = 128;
            }
        }
    }
    std::memcpy(labels->data, copy->data, static_cast<size_t>(labels->size));
    DLX_BufferFree(mem, &copy);
    return 0;
}

// Works in place, and the comparison is strict: with threshold 128, 128 becomes 0 and 129 becomes
// 255.
int32_t DLX_BinariseMask(DlxMask *mask, int32_t threshold) {
    if (mask == nullptr || mask->data == nullptr) return DLX_ERR_NULLARG;
    for (int32_t y = 0; y < mask->height; ++y) {
        uint8_t *row = mask->data + static_cast<int64_t>(y) * mask->pitch;
        for (int32_t x = 0; x < mask->width; ++x) row[x] = row[x] > threshold ? 255 : 0;
    }
    return 0;
}
