// The eight processing formats: their planes and the codes each module uses.
#include "engine/image_records.h"

#include <cstring>

#include "core/pixel_layout.h"

namespace {

// A lookup yields one row holding both the plane layout and the code each module expects. An rnv
// of 0 makes _ConvertImageForRnv hand over no pixels.
struct FormatRow {
    uint32_t code;
    uint32_t pmr;     // PmrApiFormat
    uint32_t mrv;     // MrvFormatIndex
    int32_t rnv;      // RnvPixelFormat, 0 when the reshape library has none
    core::PixelLayoutFacts layout;
};

constexpr FormatRow kFormats[] = {
    {LMV_FMT_YUYV, 0x23, 2, 3, core::kFactsOf<core::Yuyv>},
    {LMV_FMT_Y1VY0U, 0x123, 1, 4, core::kFactsOf<core::Y1vy0u>},
    {LMV_FMT_I420, 0x423, 5, 0, core::kFactsOf<core::I420>},
    {LMV_FMT_I422, 0x523, 6, 0, core::kFactsOf<core::I422>},
    {LMV_FMT_I444, 0xB23, 10, 0, core::kFactsOf<core::I444>},
    {LMV_FMT_NV12, 0x223, 3, 0, core::kFactsOf<core::Nv12>},
    {LMV_FMT_NV21, 0x323, 4, 0, core::kFactsOf<core::Nv21>},
    {LMV_FMT_NV16, 0xA23, 9, 0, core::kFactsOf<core::Nv16>},
};

// Null means the code is not in the table; each caller picks its own answer to that.
const FormatRow *FindFormat(uint32_t code) {
    for (const FormatRow &row : kFormats)
        if (row.code == code) return &row;
    return nullptr;
}

// Odd sizes round up so the last pixel's shared chroma sample exists.
int64_t Subsampled(int32_t n, int32_t shift) { return (static_cast<int64_t>(n) + (1 << shift) - 1) >> shift; }

}  // namespace

// The size is not checked here, and *out stays unwritten when the result is false. A 5x3 I420
// image gives 5 bytes by 3 rows for Y and 3 bytes by 2 rows for each chroma plane; NV12 gives 6
// bytes by 2 rows for its single chroma plane.
bool _ImageGeometry(uint32_t format, int32_t width, int32_t height, LmvPlaneGeometry *out) {
    const FormatRow *row = FindFormat(format);
    if (row == nullptr) return false;
    const core::PixelLayoutFacts &l = row->layout;
    const int64_t chromaWidth = Subsampled(width, l.shiftX);
    const int64_t chromaRows = Subsampled(height, l.shiftY);
    out->planes = l.planes;
    for (int p = 0; p < 3; ++p) {
        out->rowBytes[p] = 0;
        out->rows[p] = 0;
    }
    if (l.planes == 1) {  // packed pairs
        // A YUYV row 5 pixels wide takes 3 pairs of 4 bytes, 12 in all, since the last pixel still
        // needs a whole pair.
        out->rowBytes[0] = l.pairBytes * chromaWidth;
        out->rows[0] = height;
        return true;
    }
    out->rowBytes[0] = width;
    out->rows[0] = height;
    for (int p = 1; p < l.planes; ++p) {
        out->rowBytes[p] = l.planes == 2 ? 2 * chromaWidth : chromaWidth;  // interleaved pairs or one plane each
        out->rows[p] = chromaRows;
    }
    return true;
}

int32_t _CheckHostImage(const LmvImage *image) {
    LmvPlaneGeometry geometry;
    // The format is tested before the size, so an unknown format with width 0 reports
    // LMV_ERR_UNSUPPORTED_FORMAT.
    if (!_ImageGeometry(image->format, image->width, image->height, &geometry)) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (image->width < 1 || image->height < 1) return LMV_ERR_INVALID_PARAM;
    // Entries past geometry.planes are ignored. Row sizes are at least 1 here, so a zero or
    // negative pitch fails too.
    for (int p = 0; p < geometry.planes; ++p)
        if (image->plane[p] == nullptr || image->pitch[p] < geometry.rowBytes[p]) return LMV_ERR_INVALID_PARAM;
    return 0;
}

PmrImage *_ConvertImageForPmr(PmrImage *out, const LmvImage *in) {
    const FormatRow *row = FindFormat(in->format);
    // An unknown code passes through unchanged, unlike in the two conversions below, which leave
    // 0.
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
    // Clearing first leaves plane[] null for packed formats, whose branch below sets only data and
    // the first pitch.
    std::memset(out, 0, sizeof *out);
    out->width = in->width;
    out->height = in->height;
    const FormatRow *row = FindFormat(in->format);
    if (row == nullptr) return out;  // an empty gray record
    out->format = row->mrv;
    if (row->layout.planes == 1) {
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
    // Only the two packed formats have a non-zero code; any other keeps its size but gets null
    // data and pitch 0.
    out->format = row != nullptr ? row->rnv : 0;
    const bool packed = out->format != 0;
    out->pitch = packed ? in->pitch[0] : 0;
    out->data = packed ? in->plane[0] : nullptr;
    return out;
}

int32_t _StrFind(const char *text, const char *needle) {
    // strstr would find an empty needle at index 0; this test makes it -1 instead.
    if (text == nullptr || needle == nullptr || text[0] == '\0' || needle[0] == '\0') return -1;
    const char *hit = std::strstr(text, needle);
    return hit != nullptr ? static_cast<int32_t>(hit - text) : -1;
}
