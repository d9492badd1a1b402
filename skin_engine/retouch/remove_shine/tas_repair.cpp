// The repair of one shine blob on a pyramid of its box: coarse luma pulled
// toward the target tone, chroma ramped along each row of the blob, fine
// luma detail limited, all scaled by the level.
#include <cstdlib>

#include "memory/mem.h"
#include "skin_engine/retouch/remove_shine/tas.h"

namespace {

constexpr int32_t kBorder = 8;
constexpr int32_t kMaxLumaLevels = 4;

// Maps a level of 0 to 100 onto 0 to 256, the fixed-point scale the blends divide by: 50 gives
// 128, and 100 gives 256, a full replacement.
inline int32_t Weight(int32_t level) { return level * 256 / 100; }
inline uint8_t *At(const PyrPlane &p, int32_t x, int32_t y) {
    return p.data + static_cast<ptrdiff_t>(p.pitch) * y + x;
}
inline uint8_t MaskAt(const MrvPlane &m, int32_t x, int32_t y) {
    return m.data[static_cast<ptrdiff_t>(m.pitch) * y + x];
}

// Rows and columns of the blob mask visited by the pull and the limit: its
// rect less the plane's outer ring.
struct Span {
    int32_t x0, x1, y0, y1;
    // Starting at 1 and stopping before the last column or row keeps the centred r by r blocks,
    // which begin r / 2 before x * r, inside the plane.
    explicit Span(const MrvPlane &m)
        : x0(m.rect[0] > 1 ? m.rect[0] : 1), x1(m.rect[2] >= m.width ? m.width - 1 : m.rect[2]),
          y0(m.rect[1] > 1 ? m.rect[1] : 1), y1(m.rect[3] >= m.height ? m.height - 1 : m.rect[3]) {}
};

PyrPlane Interior(const PyrPaddedPlane &p) {
    PyrPlane v{};
    Pyr_PaddedPlaneInterior(&v, &p);
    return v;
}

}  // namespace

// Runs on the coarsest luma level between decomposition and collapse, so the collapse carries the
// tone change up to full size while the finer bands keep their own detail.
void TAS_PullLuma(const PyrPlane *C, const MrvPlane *M, int32_t value, int32_t t, int32_t level) {
    const int32_t a = Weight(level), r = C->width / M->width;
    const Span s(*M);
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            if (MaskAt(*M, x, y) != value) continue;
            for (int32_t j = 0; j < r; ++j)
                for (int32_t i = 0; i < r; ++i) {
                    // The block is centred on the mask sample: with r = 4 and x = 3 it covers
                    // columns 10 to 13.
                    uint8_t *c = At(*C, x * r - r / 2 + i, y * r - r / 2 + j);
                    // The brighter the sample, the more it moves toward t.
                    const int32_t w = (*c * a) / 256;
                    *c = static_cast<uint8_t>(((256 - w) * *c + w * t) / 256);
                }
        }
}

// Replaces x0 to x1, both inclusive, by a line between the two samples just outside, mixed in by a
// of 256. The caller must keep x0 at 1 or more and x1 at width - 2 or less, because both outer
// neighbours are read.
void TAS_RampRow(uint8_t *row, int32_t x0, int32_t x1, int32_t a) {
    const int32_t n = x1 - x0 + 2;
    if (n < 2) return;
    const int32_t left = row[x0 - 1] - 128, right = row[x1 + 1] - 128;
    for (int32_t i = 0; i <= n - 2; ++i) {
        // Three samples give n = 4, so with left = 0 and right = 40 the ramp is 10, 20, 30; n / 2
        // is the rounding term.
        const int32_t ip = ((n - 1 - i) * left + (i + 1) * right + n / 2) / n;
        row[x0 + i] = static_cast<uint8_t>(((ip + 128) * a + row[x0 + i] * (256 - a)) / 256);
    }
}

void TAS_SmoothChroma(const PyrPlane *P, const MrvPlane *M, int32_t value, int32_t level) {
    // Chroma may be subsampled differently in each direction, so rows have their own ratio rv.
    const int32_t a = Weight(level), r = P->width / M->width, rv = P->height / M->height;
    const int32_t left = M->rect[0], right = M->rect[2];
    for (int32_t y = M->rect[1] > 1 ? M->rect[1] : 1; y < M->rect[3] - 2; ++y) {
        for (int32_t x = left; x < right; ++x) {
            if (MaskAt(*M, x, y) != value) continue;
            const int32_t s = x;
            // e ends on the first column past the run, or on the last column of the rect, and x1
            // is derived from it. A run of columns 3 to 5 with r = 2 has e = 6 and ramps samples 5
            // to 11.
            int32_t e = x + 1;
            while (e < right - 1 && MaskAt(*M, e, y) == value) ++e;
            if (e > right - 1) e = right - 1;
            const int32_t x0 = s * r - r / 2 > 1 ? s * r - r / 2 : 1;
            const int32_t x1 = e * r - r / 2 < P->width - 2 ? e * r - r / 2 : P->width - 2;
            for (int32_t j = 0; j < rv; ++j) TAS_RampRow(At(*P, 0, y * rv - rv / 2 + j), x0, x1, a);
            // Column e either ended the run or is the last one, so the loop's own increment may
            // step over it.
            x = e;
        }
    }
}

// Two passes: the first measures the blob's detail at one band sample per mask sample, the second
// clips whole r by r blocks to plus or minus the limit.
void TAS_LimitDetail(const PyrPlane *B, const MrvPlane *M, int32_t value, int32_t level) {
    // Needed because the formula below would still clip at half the largest detail for level 0.
    if (level == 0) return;
    const int32_t r = B->width / M->width;
    const Span s(*M);
    int64_t sum = 0, count = 0;
    int32_t largest = 0;
    // Band samples are signed differences kept in byte storage, so they must be read as int8_t.
    auto band = [&](int32_t x, int32_t y) { return reinterpret_cast<int8_t *>(At(*B, x, y)); };
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            if (MaskAt(*M, x, y) != value) continue;
            const int32_t b = std::abs(static_cast<int32_t>(*band(x * r, y * r)));
            sum += b;
            ++count;
            if (b > largest) largest = b;
        }
    if (count == 0) return;
    // From half the largest detail at level 0 toward twice the mean at 100.
    const int32_t m2 = static_cast<int32_t>(sum / count) * 2, half = largest / 2;
    // With a largest detail of 40 and a mean of 5, level 50 gives (20 * 100 - 10 * 50) / 100 = 15
    // and level 100 gives 10. When half the largest is not above twice the mean, the limit is the
    // mean itself, whatever the level.
    const int32_t limit = half > m2 ? (half * 100 - (half - m2) * level) / 100 : m2 / 2;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            if (MaskAt(*M, x, y) != value) continue;
            for (int32_t j = 0; j < r; ++j)
                for (int32_t i = 0; i < r; ++i) {
                    int8_t *b = band(x * r - r / 2 + i, y * r - r / 2 + j);
                    *b = static_cast<int8_t>(*b > limit ? limit : (*b < -limit ? -limit : *b));
                }
        }
}

int32_t TAS_RepairShineBlob(MemPool *mem, const MrvImage *box, MrvPlane *R, int32_t shift, int32_t label, int32_t t,
                            int32_t levelLuma, int32_t levelDetail, int32_t levelChroma) {
    // This changes the caller's plane too, since R is written before M is copied from it.
    R->rect[0] = TAS_AlignLeft(R->rect[0], shift, box->format);
    MrvPlane M = *R;
    // The corner is rounded down to even, so 7 becomes 6; the extra column or row is harmless to
    // the passes because they test each mask sample against the label's value.
    const int32_t left = R->rect[0] & ~1, top = R->rect[1] & ~1;
    M.data = R->data + static_cast<ptrdiff_t>(R->pitch) * top + left;
    M.width = R->rect[2] - left;
    M.height = R->rect[3] - top;
    M.rect[0] = M.rect[1] = 0;
    M.rect[2] = M.width;
    M.rect[3] = M.height;
    if (M.width < 1 || M.height < 1) return 0;
    MrvImage L2 = *box;
    MrvImg_Offset(&L2, left << shift, top << shift);
    // Making the image exactly the mask size times 1 << shift lets the passes recover their ratios
    // by dividing plane widths.
    L2.width = M.width << shift;
    L2.height = M.height << shift;
    // A shift of 2 gives 3 levels and one coarse sample per mask sample; a shift of 5 is held to 4
    // levels, leaving r = 4 on the coarsest.
    const int32_t levels = shift + 1 < kMaxLumaLevels ? shift + 1 : kMaxLumaLevels;
    PyrBorders borders;
    Pyr_SetRect(&borders, kBorder);
    PyrPyramid pyr{};
    int32_t r = Pyr_Create(mem, &pyr, static_cast<int32_t>(L2.format), L2.width, L2.height, nullptr, &borders,
                           &borders, levels, 1, 1);
    if (r == 0) r = Pyr_TransferImage(&pyr, &L2, 1);
    // Only luma is split into bands; chroma is edited directly on its level 0 and needs no
    // collapse.
    if (r == 0) r = Pyr_DecomposeChannel(mem, &pyr.channels[0]);
    if (r == 0) {
        // Mask samples store the label plus one, so label 0 is told apart from an empty sample.
        const int32_t value = label + 1;
        PyrChannel &luma = pyr.channels[0];
        const PyrPlane coarse = Interior(luma.levels[levels - 1]);
        TAS_PullLuma(&coarse, &M, value, t, levelLuma);
        for (int32_t c = 1; c < pyr.channelCount; ++c) {
            const PyrPlane chroma = Interior(pyr.channels[c].levels[0]);
            TAS_SmoothChroma(&chroma, &M, value, levelChroma);
        }
        for (int32_t k = 0; k < levels - 1; ++k) {
            const PyrPlane band = Interior(luma.bands[k]);
            TAS_LimitDetail(&band, &M, value, levelDetail);
        }
        r = Pyr_CollapseChannel(mem, &luma);
    }
    // A failed step leaves the image as it was.
    if (r == 0) r = Pyr_TransferImage(&pyr, &L2, 0);
    // Reached on success and failure alike, so no return may be added between creating the pyramid
    // and this line.
    Pyr_Free(mem, &pyr);
    return r;
}
