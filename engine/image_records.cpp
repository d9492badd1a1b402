// The eight processing formats: their planes and the codes each module uses.
#include "engine/image_records.h"

#include <cstring>

namespace {

struct FormatRow {
    uint32_t code;
    uint32_t pmr;     // PmrApiFormat
    uint32_t mrv;     // MrvFormatIndex
    int32_t rnv;      // RnvPixelFormat, 0 when the reshape library has none
    int32_t planes;
    bool packed;      // one plane of 4-byte pixel pairs
    bool interleaved; // chroma plane holds U, V pairs
    int32_t shiftX;   // chroma subsampling
    int32_t shiftY;
};

constexpr FormatRow kFormats[] = {
    {LMV_FMT_YUYV, 0x23, 2, 3, 1, true, false, 1, 0},
    {LMV_FMT_Y1VY0U, 0x123, 1, 4, 1, true, false, 1, 0},
    {LMV_FMT_I420, 0x423, 5, 0, 3, false, false, 1, 1},
    {LMV_FMT_I422, 0x523, 6, 0, 3, false, false, 1, 0},
    {LMV_FMT_I444, 0xB23, 10, 0, 3, false, false, 0, 0},
    {LMV_FMT_NV12, 0x223, 3, 0, 2, false, true, 1, 1},
    {LMV_FMT_NV21, 0x323, 4, 0, 2, false, true, 1, 1},
    {LMV_FMT_NV16, 0xA23, 9, 0, 2, false, true, 1, 0},
};

const FormatRow *FindFormat(uint32_t code) {
    for (const FormatRow &row : kFormats)
        if (row.code == code) return &row;
    return nullptr;
}

// Odd sizes round up so the last pixel's shared chroma sample exists.
int64_t Subsampled(int32_t n, int32_t shift) { return (static_cast<int64_t>(n) + (1 << shift) - 1) >> shift; }

}  // namespace

bool _ImageGeometry(uint32_t format, int32_t width, int32_t height, LmvPlaneGeometry *out) {
    const FormatRow *row = FindFormat(format);
    if (row == nullptr) return false;
    const int64_t chromaWidth = Subsampled(width, row->shiftX);
    const int64_t chromaRows = Subsampled(height, row->shiftY);
    out->planes = row->planes;
    for (int p = 0; p < 3; ++p) {
        out->rowBytes[p] = 0;
        out->rows[p] = 0;
    }
    if (row->packed) {
        out->rowBytes[0] = 4 * chromaWidth;
        out->rows[0] = height;
        return true;
    }
    out->rowBytes[0] = width;
    out->rows[0] = height;
    for (int p = 1; p < row->planes; ++p) {
        out->rowBytes[p] = row->interleaved ? 2 * chromaWidth : chromaWidth;
        out->rows[p] = chromaRows;
    }
    return true;
}

int32_t _CheckHostImage(const LmvImage *image) {
    LmvPlaneGeometry geometry;
    if (!_ImageGeometry(image->format, image->width, image->height, &geometry)) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (image->width < 1 || image->height < 1) return LMV_ERR_INVALID_PARAM;
    for (int p = 0; p < geometry.planes; ++p)
        if (image->plane[p] == nullptr || image->pitch[p] < geometry.rowBytes[p]) return LMV_ERR_INVALID_PARAM;
    return 0;
}

PmrImage *_ConvertImageForPmr(PmrImage *out, const LmvImage *in) {
    const FormatRow *row = FindFormat(in->format);
    out->format = row != nullptr ? row->pmr : in->format;
    out->width = in->width;
    out->height = in->height;
    for (int p = 0; p < 4; ++p) {
        out->plane[p] = in->plane[p];
        out->pitch[p] = in->pitch[p];
    }
    return out;
}

MrvImage *_ConvertImageForMrv(MrvImage *out, const LmvImage *in) {
    std::memset(out, 0, sizeof *out);
    out->width = in->width;
    out->height = in->height;
    const FormatRow *row = FindFormat(in->format);
    if (row == nullptr) return out;  // an empty gray record
    out->format = row->mrv;
    if (row->packed) {
        // The one-plane view keeps its pixels in `data`.
        out->pitch[0] = in->pitch[0];
        out->data = in->plane[0];
        return out;
    }
    for (int p = 0; p < 4; ++p) {
        out->pitch[p] = in->pitch[p];
        out->plane[p] = in->plane[p];
    }
    return out;
}

RnvImage *_ConvertImageForRnv(RnvImage *out, const LmvImage *in) {
    const FormatRow *row = FindFormat(in->format);
    out->width = in->width;
    out->height = in->height;
    out->format = row != nullptr ? row->rnv : 0;
    const bool packed = out->format != 0;
    out->pitch = packed ? in->pitch[0] : 0;
    out->data = packed ? in->plane[0] : nullptr;
    return out;
}

int32_t _StrFind(const char *text, const char *needle) {
    if (text == nullptr || needle == nullptr || text[0] == '\0' || needle[0] == '\0') return -1;
    const char *hit = std::strstr(text, needle);
    return hit != nullptr ? static_cast<int32_t>(hit - text) : -1;
}
