// Plain row kernels of the reduced copies for steps 2 to 16, and the choice
// of the variant that the image-level copy uses.
#include "skin_engine/image/downscale_rows.h"

#include <stddef.h>

#include "core/cpu.h"

namespace mrv_down {

namespace {

// The luma step is a constant so that the separate-row case keeps its
// vectorised inner sums.
template <int S, int LS>
void ReduceRowPlain(const ReduceRows &r, uint8_t *dst, int32_t width) {
    // A block has S * S lumas but only S * S / 2 samples of each chroma: 16 and 8 for S = 4. That
    // is why u and v are doubled before the division.
    constexpr uint32_t kArea = S * S;
    constexpr ptrdiff_t ls = LS;
    const ptrdiff_t cs = r.chromaStep;
    for (int32_t x = 0; x < width; ++x, dst += 3) {
        uint32_t y = 0, u = 0, v = 0;
        for (int i = 0; i < S; ++i) {
            const uint8_t *l = r.luma[i] + static_cast<ptrdiff_t>(S) * x * ls;
            for (int j = 0; j < S; ++j) y += l[j * ls];
            // Each chroma sample serves two pixels of the row.
            const ptrdiff_t c = static_cast<ptrdiff_t>(S / 2) * x * cs;
            for (int j = 0; j < S / 2; ++j) {
                u += r.u[i][c + j * cs];
                v += r.v[i][c + j * cs];
            }
        }
        dst[0] = static_cast<uint8_t>(y / kArea);
        // Doubling has to come before the truncating division. For S = 2 with samples 3 and 4, 2 *
        // 7 / 4 is 3, whereas 2 * (7 / 4) would be 2 and would no longer match the other paths.
        dst[1] = static_cast<uint8_t>(2 * u / kArea);
        dst[2] = static_cast<uint8_t>(2 * v / kArea);
    }
}

template <int S>
void ReduceRowAny(const ReduceRows &r, uint8_t *dst, int32_t width) {
    // Turns the run-time layout into a template constant once per row, outside the pixel loop.
    if (LumaStep(r) == 2) {
        ReduceRowPlain<S, 2>(r, dst, width);
    } else {
        ReduceRowPlain<S, 1>(r, dst, width);
    }
}

}  // namespace

void ReduceRow2_C(const ReduceRows &rows, uint8_t *dst, int32_t width) { ReduceRowAny<2>(rows, dst, width); }
void ReduceRow4_C(const ReduceRows &rows, uint8_t *dst, int32_t width) { ReduceRowAny<4>(rows, dst, width); }
void ReduceRow8_C(const ReduceRows &rows, uint8_t *dst, int32_t width) { ReduceRowAny<8>(rows, dst, width); }
void ReduceRow16_C(const ReduceRows &rows, uint8_t *dst, int32_t width) { ReduceRowAny<16>(rows, dst, width); }
void NearestI444Row2_C(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst, int32_t width) {
    NearestI444Row<2>(y, u, v, 2, dst, width);
}

// Lets an AVX2 row hand its leftover pixels to the plain row as if they began at column 0. For
// step 4 and x = 32, interleaved rows move 128 bytes in both luma and chroma, and packed rows move
// 256. Entries from step onwards are copied without a shift.
ReduceRows ShiftRows(const ReduceRows &rows, int32_t step, int32_t x) {
    ReduceRows s = rows;
    const ptrdiff_t lumaBytes = static_cast<ptrdiff_t>(step) * x * LumaStep(rows);
    const ptrdiff_t chromaBytes = static_cast<ptrdiff_t>(step / 2) * x * rows.chromaStep;
    for (int i = 0; i < step; ++i) {
        s.luma[i] += lumaBytes;
        s.u[i] += chromaBytes;
        s.v[i] += chromaBytes;
    }
    return s;
}

// Every entry of a table comes from one instruction set. Both sets give the same bytes, so the
// features affect speed and not results.
ReduceKernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    if (features & kCpuAvx2)
        return {ReduceRow2_Avx2, ReduceRow4_Avx2, ReduceRow8_Avx2, ReduceRow16_Avx2, NearestI444Row2_Avx2};
#endif
    (void)features;
    // Used when the AVX2 bit is clear, and in builds without the x86 kernels whatever the features
    // say.
    return {ReduceRow2_C, ReduceRow4_C, ReduceRow8_C, ReduceRow16_C, NearestI444Row2_C};
}

const ReduceKernels &ChosenKernels() { return Cpu_Table<ReduceKernels, KernelsFor>(); }

}  // namespace mrv_down
