// The pyramid's row kernels and the band-plane gain: every variant against
// the plain rows through the harness.
#include <vector>

#include "skin_engine/image/plane_gain.h"
#include "skin_engine/pyramid/pyr_rows.h"
#include "tests/kernels/kernel_check.h"

namespace {

using kernel_check::Call;
using kernel_check::Exact;
using kernel_check::Shape;

// Coarse rows of `width` samples from three fine rows of 2 * width or
// 2 * width - 1 samples (odd fine widths mirror at the right edge), for
// every start column 0 to 2.
std::vector<uint8_t> RunReduce(uint32_t features, const Shape &s, Call &call) {
    const pyr_rows::ReduceFn reduce = pyr_rows::KernelsFor(features).reduce;
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.height; y++) {
        const int32_t W = s.width > 0 ? 2 * s.width - (int32_t)(s.seed & 1) : 0;
        Exact a((size_t)W), b((size_t)W), c((size_t)W), row((size_t)s.width);
        a.FillWith(s.fill, rng);
        b.FillWith(s.fill, rng);
        c.FillWith(s.fill, rng);
        row.Set(0xA5);
        const int32_t x0 = s.width > 0 ? y % 3 % s.width : 0;
        call([&] { reduce(a.data(), b.data(), c.data(), row.data(), x0, s.width, W); });
        row.AppendTo(out);
    }
    return out;
}

// Kernel columns x0 (even or odd) to xEnd from coarse rows of exactly the
// columns they read, even and odd rows.
template <bool Subtract>
std::vector<uint8_t> RunExpand(uint32_t features, const Shape &s, Call &call) {
    const pyr_rows::Kernels k = pyr_rows::KernelsFor(features);
    const pyr_rows::ExpandFn expand = Subtract ? k.expandSubtract : k.expandAdd;
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.height; y++) {
        // xEnd kernel columns read coarse columns up to (xEnd - 1) / 2 + 1.
        const int32_t xEnd = s.width, coarseWidth = xEnd / 2 + 1, x0 = xEnd > 0 ? y % 2 % xEnd : 0;
        Exact s0((size_t)coarseWidth), s1((size_t)coarseWidth), row((size_t)xEnd);
        s0.FillWith(s.fill, rng);
        s1.FillWith(s.fill, rng);
        row.FillWith(kernel_check::Fill::kRandom, rng);
        call([&] { expand(s0.data(), s1.data(), y & 1, row.data(), x0, xEnd, coarseWidth); });
        row.AppendTo(out);
    }
    return out;
}

std::vector<uint8_t> RunInterleaved(uint32_t features, const Shape &s, Call &call) {
    const pyr_rows::InterleavedFn move = pyr_rows::KernelsFor(features).interleaved;
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.height; y++)
        for (int32_t channel : {0, 1})
            for (int32_t direction : {0, 1}) {
                Exact pairs(2 * (size_t)s.width), plane((size_t)s.width);
                pairs.FillWith(s.fill, rng);
                plane.FillWith(s.fill, rng);
                call([&] { move(pairs.data(), plane.data(), s.width, channel, direction); });
                pairs.AppendTo(out);
                plane.AppendTo(out);
            }
    return out;
}

// Gains across the saturation points, past 16 bits and negative.
std::vector<uint8_t> RunGain(uint32_t features, const Shape &s, Call &call) {
    const mrv_gain::GainRowFn gain = mrv_gain::RowFor(features);
    static const int32_t gains[] = {0, 1, 128, 255, 257, 300, 512, 4096, 32767, 32768, 70000, -1, -256, -32768};
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.height; y++) {
        const int32_t g = gains[(s.seed + (uint32_t)y) % (sizeof gains / sizeof gains[0])];
        Exact src((size_t)s.width), dst((size_t)s.width);
        src.FillWith(s.fill, rng);
        dst.Set(0xA5);
        call([&] {
            gain(reinterpret_cast<const int8_t *>(src.data()), reinterpret_cast<int8_t *>(dst.data()), s.width, g);
        });
        dst.AppendTo(out);
    }
    return out;
}

const void *PickReduce(uint32_t f) { return (const void *)pyr_rows::KernelsFor(f).reduce; }
const void *PickSubtract(uint32_t f) { return (const void *)pyr_rows::KernelsFor(f).expandSubtract; }
const void *PickAdd(uint32_t f) { return (const void *)pyr_rows::KernelsFor(f).expandAdd; }
const void *PickInterleaved(uint32_t f) { return (const void *)pyr_rows::KernelsFor(f).interleaved; }
const void *PickGain(uint32_t f) { return (const void *)mrv_gain::RowFor(f); }

KERNEL_CHECK_ENTRY(pyr_rows, reduce, RunReduce, PickReduce);
KERNEL_CHECK_ENTRY(pyr_rows, expandSubtract, RunExpand<true>, PickSubtract);
KERNEL_CHECK_ENTRY(pyr_rows, expandAdd, RunExpand<false>, PickAdd);
KERNEL_CHECK_ENTRY(pyr_rows, interleaved, RunInterleaved, PickInterleaved);
KERNEL_CHECK_ENTRY(plane, gain, RunGain, PickGain);

}  // namespace
