// Reduced YUV24 copies by integer steps: the mean of each source block for
// the YUV layouts of host images, the nearest pixel for every other layout.
//
// Every destination pixel, the last odd column of the packed layouts
// included, is Y = sum(luma) / (sX*sY) and U, V = sum over the block's pixels
// of the chroma each pixel reads, / (sX*sY). For even steps that equals
// summing each shared chroma sample once and weighting it by its pixels.
// Three paths give those same sums: row kernels for the square steps 2, 4, 8
// and 16 of the planar and semi-planar layouts and 2 and 4 of the packed
// ones, column sums for the other even steps, and a block-by-block loop for
// the rest.
#include "skin_engine/image/downscale_rows.h"
#include "skin_engine/image/pixel.h"

namespace {

// The pointers with which one source row is read. They carry no U or V byte offset: packed sources
// store the same pointer three times and semi-planar ones store u equal to v, and the accessors of
// each source add the offset.
struct Rows {
    const uint8_t *y, *u, *v;
};

// The parameters are byte offsets inside the four bytes that two neighbouring pixels share. With
// <0, 2, 1, 3>, pixel 3 lies in the group at byte 4, so its luma is byte 6, its U byte 5 and its V
// byte 7. The three source templates offer the same static members, which is all that the
// averaging templates below ask of them.
template <int Y0, int Y1, int U, int V>
struct PackedSource {
    static Rows RowsAt(const MrvImage &s, int32_t r) {
        const uint8_t *p = s.data + static_cast<ptrdiff_t>(s.pitch[0]) * r;
        return {p, p, p};
    }
    static constexpr int32_t kChromaStep = 4;
    // The step 8 and 16 kernels accept only separate luma rows, so packed sources must stop at 4
    // here.
    static constexpr int32_t kLargestRowStep = 4;
    static void Fill(const MrvImage &s, int32_t r, int i, mrv_down::ReduceRows &out) {
        const uint8_t *p = RowsAt(s, r).y;
        // The row start is passed even when Y0 is 2. Starting at byte 2 would make the kernel add
        // bytes 2 and 4, and byte 4 belongs to the next pair.
        out.luma[i] = p;
        out.u[i] = p + U;
        out.v[i] = p + V;
    }
    static uint32_t Luma(const Rows &r, int32_t c) { return r.y[4 * static_cast<ptrdiff_t>(c >> 1) + ((c & 1) ? Y1 : Y0)]; }
    static uint32_t Cb(const Rows &r, int32_t c) { return r.u[4 * static_cast<ptrdiff_t>(c >> 1) + U]; }
    static uint32_t Cr(const Rows &r, int32_t c) { return r.v[4 * static_cast<ptrdiff_t>(c >> 1) + V]; }
    // Two pixels sharing one chroma sample: 2c .. 2c+1.
    template <typename T>
    static void Pair(const Rows &r, int32_t k, T &y, T &u, T &v) {
        const uint8_t *p = r.y + 4 * static_cast<ptrdiff_t>(k);
        y += static_cast<T>(p[Y0]) + p[Y1];
        // Both pixels of the pair read this one sample, so it counts twice and the chroma sum can
        // be divided by the same pixel count as luma.
        u += static_cast<T>(2) * p[U];
        v += static_cast<T>(2) * p[V];
    }
    // One row added into the column sums of `pairs` pairs from pair `first`.
    template <typename T>
    static void AddPairs(const Rows &r, int32_t first, int32_t pairs, T *y, T *u, T *v) {
        const uint8_t *p = r.y + 4 * static_cast<ptrdiff_t>(first);
        for (int32_t k = 0; k < pairs; ++k, p += 4) {
            y[2 * k] += p[Y0];
            y[2 * k + 1] += p[Y1];
            // Chroma goes in once per pair here, unlike in Pair; ColumnMean doubles the finished
            // sums.
            u[k] += p[U];
            v[k] += p[V];
        }
    }
};

// SY is the vertical chroma shift: with 1, source rows 6 and 7 both read chroma row 3, and with 0
// every luma row has a chroma row of its own.
template <int SY>
struct PlanarSource {
    static Rows RowsAt(const MrvImage &s, int32_t r) {
        return {s.plane[0] + static_cast<ptrdiff_t>(s.pitch[0]) * r,
                s.plane[1] + static_cast<ptrdiff_t>(s.pitch[1]) * (r >> SY),
                s.plane[2] + static_cast<ptrdiff_t>(s.pitch[2]) * (r >> SY)};
    }
    static constexpr int32_t kChromaStep = 1;
    static constexpr int32_t kLargestRowStep = 16;
    static void Fill(const MrvImage &s, int32_t r, int i, mrv_down::ReduceRows &out) {
        const Rows rows = RowsAt(s, r);
        out.luma[i] = rows.y;
        out.u[i] = rows.u;
        out.v[i] = rows.v;
    }
    static uint32_t Luma(const Rows &r, int32_t c) { return r.y[c]; }
    static uint32_t Cb(const Rows &r, int32_t c) { return r.u[c >> 1]; }
    static uint32_t Cr(const Rows &r, int32_t c) { return r.v[c >> 1]; }
    template <typename T>
    static void Pair(const Rows &r, int32_t k, T &y, T &u, T &v) {
        y += static_cast<T>(r.y[2 * k]) + r.y[2 * k + 1];
        u += static_cast<T>(2) * r.u[k];
        v += static_cast<T>(2) * r.v[k];
    }
    template <typename T>
    static void AddPairs(const Rows &r, int32_t first, int32_t pairs, T *y, T *u, T *v) {
        const uint8_t *l = r.y + 2 * static_cast<ptrdiff_t>(first);
        for (int32_t i = 0; i < 2 * pairs; ++i) y[i] += l[i];
        const uint8_t *cu = r.u + first, *cv = r.v + first;
        for (int32_t k = 0; k < pairs; ++k) {
            u[k] += cu[k];
            v[k] += cv[k];
        }
    }
};

// U and V are the byte positions inside each interleaved chroma pair, so NV12 and NV21 differ only
// in swapping 0 and 1. Both samples come from plane[1].
template <int SY, int U, int V>
struct SemiSource {
    static Rows RowsAt(const MrvImage &s, int32_t r) {
        const uint8_t *c = s.plane[1] + static_cast<ptrdiff_t>(s.pitch[1]) * (r >> SY);
        return {s.plane[0] + static_cast<ptrdiff_t>(s.pitch[0]) * r, c, c};
    }
    static constexpr int32_t kChromaStep = 2;
    static constexpr int32_t kLargestRowStep = 16;
    static void Fill(const MrvImage &s, int32_t r, int i, mrv_down::ReduceRows &out) {
        const Rows rows = RowsAt(s, r);
        out.luma[i] = rows.y;
        // The kernels know nothing of U and V offsets, so they are added here. The AVX2 rows find
        // the sample order again by comparing these two pointers, which therefore have to stay one
        // byte apart in the same row.
        out.u[i] = rows.u + U;
        out.v[i] = rows.v + V;
    }
    static uint32_t Luma(const Rows &r, int32_t c) { return r.y[c]; }
    static uint32_t Cb(const Rows &r, int32_t c) { return r.u[2 * static_cast<ptrdiff_t>(c >> 1) + U]; }
    static uint32_t Cr(const Rows &r, int32_t c) { return r.v[2 * static_cast<ptrdiff_t>(c >> 1) + V]; }
    template <typename T>
    static void Pair(const Rows &r, int32_t k, T &y, T &u, T &v) {
        y += static_cast<T>(r.y[2 * k]) + r.y[2 * k + 1];
        u += static_cast<T>(2) * r.u[2 * k + U];
        v += static_cast<T>(2) * r.v[2 * k + V];
    }
    template <typename T>
    static void AddPairs(const Rows &r, int32_t first, int32_t pairs, T *y, T *u, T *v) {
        const uint8_t *l = r.y + 2 * static_cast<ptrdiff_t>(first);
        for (int32_t i = 0; i < 2 * pairs; ++i) y[i] += l[i];
        const uint8_t *c = r.u + 2 * static_cast<ptrdiff_t>(first);
        for (int32_t k = 0; k < pairs; ++k) {
            u[k] += c[2 * k + U];
            v[k] += c[2 * k + V];
        }
    }
};

// Destination columns handled at a time by BlockMean, so that its accumulators have a fixed size
// on the stack whatever the image width.
constexpr int32_t kChunk = 128;

// Sum is uint32 while sX*sY <= 2^24 (255 * 2^24 < 2^32), else uint64.
template <typename Source, typename Sum>
void BlockMean(const MrvImage &src, const MrvImage &dst, int32_t sX, int32_t sY) {
    const Sum area = static_cast<Sum>(static_cast<uint64_t>(sX) * static_cast<uint64_t>(sY));
    const bool pairs = (sX & 1) == 0;
    // floor(n * ceil(2^32 / d) / 2^32) == n / d for every n <= 255 * d while
    // d < 4104; beyond that the plain division is kept.
    const bool useReciprocal = static_cast<uint64_t>(area) < 4096;
    // The reciprocal is rounded up so that exact multiples do not fall one short. For a 3 x 3
    // block it is 477218589, and 9 times that is 2^32 + 5: a sum of 2295 gives 255 and a sum of
    // 2294 gives 254, as the division would.
    const uint64_t reciprocal = useReciprocal ? ((uint64_t{1} << 32) + static_cast<uint64_t>(area) - 1) / static_cast<uint64_t>(area) : 0;
    Sum acc[3][kChunk];
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t *out = dst.data + static_cast<ptrdiff_t>(dst.pitch[0]) * y;
        // The product is formed in 64 bits, as are the column products below, and narrowed only
        // afterwards.
        const int32_t row0 = static_cast<int32_t>(static_cast<int64_t>(y) * sY);
        for (int32_t first = 0; first < dst.width; first += kChunk) {
            const int32_t count = dst.width - first < kChunk ? dst.width - first : kChunk;
            for (int32_t i = 0; i < count; ++i) acc[0][i] = acc[1][i] = acc[2][i] = 0;
            // Source rows form the outer loop, so each row is walked across the whole chunk before
            // the next one, and the block sums build up in acc until the last row is in.
            for (int32_t r = row0; r < row0 + sY; ++r) {
                const Rows rows = Source::RowsAt(src, r);
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t c0 = static_cast<int32_t>(static_cast<int64_t>(first + i) * sX);
                    Sum sy = 0, su = 0, sv = 0;
                    if (pairs) {
                        // Even steps start blocks on pair boundaries.
                        for (int32_t k = c0 >> 1; k < (c0 + sX) >> 1; ++k) Source::Pair(rows, k, sy, su, sv);
                    } else {
                        // With an odd step a block can begin or end inside a pair, so chroma is
                        // looked up per pixel. For sX = 3 the second block covers columns 3, 4 and
                        // 5, which read chroma samples 1, 2 and 2.
                        for (int32_t c = c0; c < c0 + sX; ++c) {
                            sy += Source::Luma(rows, c);
                            su += Source::Cb(rows, c);
                            sv += Source::Cr(rows, c);
                        }
                    }
                    acc[0][i] += sy;
                    acc[1][i] += su;
                    acc[2][i] += sv;
                }
            }
            uint8_t *o = out + 3 * static_cast<ptrdiff_t>(first);
            if (useReciprocal) {
                for (int32_t i = 0; i < count; ++i, o += 3) {
                    o[0] = static_cast<uint8_t>((static_cast<uint64_t>(acc[0][i]) * reciprocal) >> 32);
                    o[1] = static_cast<uint8_t>((static_cast<uint64_t>(acc[1][i]) * reciprocal) >> 32);
                    o[2] = static_cast<uint8_t>((static_cast<uint64_t>(acc[2][i]) * reciprocal) >> 32);
                }
            } else {
                for (int32_t i = 0; i < count; ++i, o += 3) {
                    o[0] = static_cast<uint8_t>(acc[0][i] / area);
                    o[1] = static_cast<uint8_t>(acc[1][i] / area);
                    o[2] = static_cast<uint8_t>(acc[2][i] / area);
                }
            }
        }
    }
}

// Even steps whose block spans at most kPairsPerPass pairs, with 32-bit sums:
// the block's rows are first added per column (per chroma sample for U and
// V), then each block's columns, so the inner loops run over contiguous
// arrays. The sums are those of BlockMean, added in another order.
constexpr int32_t kPairsPerPass = 512;

// Relies on the limits that Mean checks first: an even sX, at most kPairsPerPass pairs to a block,
// and an area of at most 2^24.
template <typename Source>
void ColumnMean(const MrvImage &src, const MrvImage &dst, int32_t sX, int32_t sY) {
    const int32_t half = sX / 2;
    // At least 1 under those limits: sX = 1024 gives half = 512 and one block per pass. A wider
    // step would give 0, and the loop over first would never advance. For sX = 6 it is 170 blocks,
    // or 510 pairs, which also keeps the column arrays within bounds.
    const int32_t blocksPerPass = kPairsPerPass / half;
    const uint32_t area = static_cast<uint32_t>(sX) * static_cast<uint32_t>(sY);
    const bool useReciprocal = area < 4096;  // exact there, as in BlockMean
    const uint64_t reciprocal = useReciprocal ? ((uint64_t{1} << 32) + area - 1) / area : 0;
    uint32_t colY[2 * kPairsPerPass], colU[kPairsPerPass], colV[kPairsPerPass];
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t *out = dst.data + static_cast<ptrdiff_t>(dst.pitch[0]) * y;
        const int32_t row0 = static_cast<int32_t>(static_cast<int64_t>(y) * sY);
        for (int32_t first = 0; first < dst.width; first += blocksPerPass) {
            const int32_t count = dst.width - first < blocksPerPass ? dst.width - first : blocksPerPass;
            const int32_t pairs = count * half;
            // The column sums belong to one pass of one destination row and have to start from
            // zero each time.
            for (int32_t i = 0; i < 2 * pairs; ++i) colY[i] = 0;
            for (int32_t k = 0; k < pairs; ++k) colU[k] = colV[k] = 0;
            // Pair index in the source row at which the pass starts: for sX = 6 the second pass
            // has first = 170 and starts at pair 510, which is source column 1020 = 170 * 6.
            const int32_t firstPair = static_cast<int32_t>(static_cast<int64_t>(first) * half);
            for (int32_t r = row0; r < row0 + sY; ++r) Source::AddPairs(Source::RowsAt(src, r), firstPair, pairs, colY, colU, colV);
            uint8_t *o = out + 3 * static_cast<ptrdiff_t>(first);
            for (int32_t i = 0; i < count; ++i, o += 3) {
                uint32_t sum[3] = {0, 0, 0};
                for (int32_t k = 0; k < sX; ++k) sum[0] += colY[i * sX + k];
                for (int32_t k = 0; k < half; ++k) {
                    sum[1] += colU[i * half + k];
                    sum[2] += colV[i * half + k];
                }
                // Makes up for AddPairs taking each chroma sample once while area counts pixels.
                // The doubled sum still fits: it is at most 255 * area, below 2^32 for areas up to
                // 2^24.
                sum[1] *= 2;
                sum[2] *= 2;
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<uint8_t>(useReciprocal ? (static_cast<uint64_t>(sum[c]) * reciprocal) >> 32 : sum[c] / area);
            }
        }
    }
}

// Square power-of-two steps through the row kernels: up to 16 for the
// sources with separate luma rows, up to 4 for the packed ones.
template <typename Source>
bool SquareStep(const MrvImage &src, const MrvImage &dst, int32_t sX, int32_t sY) {
    // A false result means that nothing has been written, so Mean can go on to another path. Steps
    // such as 1, 3 or 6 pass this test and are turned away by the default case.
    if (sX != sY || sX > Source::kLargestRowStep) return false;
    const mrv_down::ReduceKernels &kernels = mrv_down::ChosenKernels();
    mrv_down::ReduceRowFn row = nullptr;
    switch (sX) {
        case 2: row = kernels.step2; break;
        case 4: row = kernels.step4; break;
        case 8: row = kernels.step8; break;
        case 16: row = kernels.step16; break;
        default: return false;
    }
    // Only the first sX entries are filled, anew for each destination row; the kernel of that step
    // reads no others.
    mrv_down::ReduceRows rows{};
    rows.chromaStep = Source::kChromaStep;
    for (int32_t y = 0; y < dst.height; ++y) {
        for (int i = 0; i < sX; ++i) Source::Fill(src, y * sX + i, i, rows);
        row(rows, dst.data + static_cast<ptrdiff_t>(dst.pitch[0]) * y, dst.width);
    }
    return true;
}

// Tries the paths from the most specialised to the most general. For a planar source, 4 x 4 goes
// to a row kernel, 4 x 8 and 6 x 6 to ColumnMean, and 3 x 3 to BlockMean. Step 1 x 1 also ends in
// BlockMean, where an area of 1 passes each sample through unchanged. As the paths agree on every
// sum and quotient, moving a step from one to another affects speed only.
template <typename Source>
void Mean(const MrvImage &src, const MrvImage &dst, int32_t sX, int32_t sY) {
    if (SquareStep<Source>(src, dst, sX, sY)) return;
    const uint64_t area = static_cast<uint64_t>(sX) * static_cast<uint64_t>(sY);
    // The area limit keeps 255 * area inside the 32-bit sums of ColumnMean. Even steps beyond
    // either limit fall through to BlockMean, which has no limit on pairs and can sum in 64 bits.
    if ((sX & 1) == 0 && sX / 2 <= kPairsPerPass && area <= (uint64_t{1} << 24)) {
        ColumnMean<Source>(src, dst, sX, sY);
        return;
    }
    if (static_cast<uint64_t>(sX) * static_cast<uint64_t>(sY) <= (uint64_t{1} << 24)) {
        BlockMean<Source, uint32_t>(src, dst, sX, sY);
    } else {
        BlockMean<Source, uint64_t>(src, dst, sX, sY);
    }
}

void NearestI444(const MrvImage &src, MrvImage &dst, int32_t sX, int32_t sY) {
    // Step 4 gets a row compiled for that constant; the 0 variant takes its step from the sX
    // argument. Step 2 uses neither, since it has an entry in the kernel table.
    const auto row = sX == 4 ? mrv_down::NearestI444Row<4> : mrv_down::NearestI444Row<0>;
    const mrv_down::NearestRowFn row2 = mrv_down::ChosenKernels().nearestI444Step2;
    for (int32_t y = 0; y < dst.height; ++y) {
        const ptrdiff_t sy = static_cast<ptrdiff_t>(static_cast<int64_t>(y) * sY);
        const uint8_t *py = src.plane[0] + sy * src.pitch[0], *pu = src.plane[1] + sy * src.pitch[1],
                      *pv = src.plane[2] + sy * src.pitch[2];
        uint8_t *out = dst.data + static_cast<ptrdiff_t>(dst.pitch[0]) * y;
        if (sX == 2) {
            row2(py, pu, pv, out, dst.width);
        } else {
            row(py, pu, pv, sX, out, dst.width);
        }
    }
}

// Takes the top-left pixel of each block: with sX = 3, destination column 5 reads source column
// 15. The three components are stored in the order in which pixel access returns them, and no
// colour conversion is applied here.
void Nearest(const MrvImage &src, MrvImage &dst, int32_t sX, int32_t sY) {
    MrvImage view = src;
    MrvImg_Normalize(&view);
    if (view.format == MRV_FMT_I444) {
        NearestI444(view, dst, sX, sY);
        return;
    }
    // The lambda receives the layout as a type, so the pixel read is compiled for one format and
    // the choice of format stays outside the pixel loops. A false result means that the lambda did
    // not run and dst is still unwritten.
    const bool known = MrvPx_WithLayout(view.format, [&](auto layout) {
        constexpr uint32_t kFormat = decltype(layout)::value;
        for (int32_t y = 0; y < dst.height; ++y) {
            uint8_t *o = dst.data + static_cast<ptrdiff_t>(dst.pitch[0]) * y;
            const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * sY);
            for (int32_t x = 0; x < dst.width; ++x, o += 3) {
                const uint32_t v = mrv_px::Get<kFormat>(view, static_cast<int32_t>(static_cast<int64_t>(x) * sX), sy);
                o[0] = mrv_px::C0(v);
                o[1] = mrv_px::C1(v);
                o[2] = mrv_px::C2(v);
            }
        }
    });
    if (known) return;
    // A source without pixel access reads as 0, as its single pixels do.
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t *o = dst.data + static_cast<ptrdiff_t>(dst.pitch[0]) * y;
        for (int32_t x = 0; x < 3 * dst.width; ++x) o[x] = 0;
    }
}

}  // namespace

// The destination's size, pitch and buffer must be set beforehand, as they decide how much is
// produced; its format is not looked at, and three bytes per pixel are written. The averaged
// layouts read dst width * stepX columns and dst height * stepY rows, so a 160 x 120 result at
// steps 4 and 4 needs a source of at least 640 x 480. A step below 1 returns with dst untouched
// and no error.
void MrvImg_Downscale(MrvImage *src, MrvImage *dst, int32_t stepX, int32_t stepY) {
    if (stepX < 1 || stepY < 1) return;
    // Normalising works on a copy, so the caller's source record keeps its format and pointers.
    MrvImage s = *src;
    MrvImg_Normalize(&s);
    switch (s.format) {
        case MRV_FMT_YUYV: Mean<PackedSource<0, 2, 1, 3>>(s, *dst, stepX, stepY); return;
        case MRV_FMT_Y1VY0U: Mean<PackedSource<2, 0, 3, 1>>(s, *dst, stepX, stepY); return;
        case MRV_FMT_I422: Mean<PlanarSource<0>>(s, *dst, stepX, stepY); return;
        case MRV_FMT_I420: Mean<PlanarSource<1>>(s, *dst, stepX, stepY); return;
        case MRV_FMT_NV16: Mean<SemiSource<0, 0, 1>>(s, *dst, stepX, stepY); return;
        case MRV_FMT_NV12: Mean<SemiSource<1, 0, 1>>(s, *dst, stepX, stepY); return;
        case MRV_FMT_NV21: Mean<SemiSource<1, 1, 0>>(s, *dst, stepX, stepY); return;
        default: Nearest(s, *dst, stepX, stepY); return;
    }
}
