// The plain map rows and the choice of the variant.
#include "makeup/toolkit/deform_kernels.h"

#include "core/cpu.h"

namespace pmr_deform {

// Maps a row of pixels by calling the per-pixel function once for each, and chooses which kernels
// run. KernelsFor starts from these plain rows and swaps in the AVX2 pair only when the feature
// bit is set. Active shares the table that Cpu_Table gives for KernelsFor.
void MlsAffineRowBase(const LmvPoint *c, const LmvPoint *r, int32_t n, int64_t x0, int64_t y, int32_t count,
                      PmrMlsWork *work, double *, double *outX, double *outY) {
    for (int32_t i = 0; i < count; ++i)
        PmrDeform_MlsPoint(c, r, n, PMR_DEFORM_MLS_AFFINE, x0 + i, y, work, &outX[i], &outY[i]);
}

void TpsRowBase(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x0, int64_t y,
                int32_t count, double *outX, double *outY) {
    for (int32_t i = 0; i < count; ++i) PmrDeform_TpsPoint(c, n, wx, wy, x0 + i, y, 0, &outX[i], &outY[i]);
}

Kernels KernelsFor(uint32_t features) {
    Kernels k{MlsAffineRowBase, TpsRowBase};
#if TERNAVO_X86_KERNELS
    if (features & kCpuAvx2) k = {MlsAffineRowAvx2, TpsRowAvx2};
#endif
    (void)features;
    return k;
}

const Kernels &Active() { return Cpu_Table<Kernels, KernelsFor>(); }

// Offsets peak at the box edges, so testing the first and last pixel on each axis covers all
// between. At the limit each square is 2^50 and the sum 2^51, below the 2^53 up to which doubles
// hold every integer.
bool RowOffsetsFit(const LmvPoint *c, int32_t n, int64_t x0, int64_t y0, int64_t w, int64_t h) {
    constexpr int64_t kLimit = int64_t{1} << 25;
    auto near = [](int64_t a, int64_t b) { return a - b <= kLimit && b - a <= kLimit; };
    if (w < 1 || h < 1) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!near(c[i].x, x0) || !near(c[i].x, x0 + w - 1) || !near(c[i].y, y0) || !near(c[i].y, y0 + h - 1))
            return false;
    return true;
}

}  // namespace pmr_deform
