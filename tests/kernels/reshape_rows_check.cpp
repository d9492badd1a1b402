// Row kernels of the reshape library: every variant against the plain row
// through the harness.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "reshape/rnv_rows.h"
#include "tests/kernels/kernel_check.h"

namespace {

// Box sums of windows of k samples (up to 33 x 33, k from the seed), each at
// most 255 k as a real window's: the fill's extremes give the largest.
std::vector<uint8_t> RunBoxScale(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const rnv_rows::BoxScaleFn scale = rnv_rows::KernelsFor(features).boxScale;
    std::mt19937 rng(s.seed);
    const uint32_t k = 1 + s.seed % 1089;
    kernel_check::Exact bytes(static_cast<size_t>(s.width)), out(static_cast<size_t>(s.width));
    std::vector<uint8_t> all;
    for (int32_t row = 0; row < s.height; ++row) {
        bytes.FillWith(s.fill, rng);
        std::vector<uint32_t> acc(static_cast<size_t>(s.width));
        for (int32_t x = 0; x < s.width; ++x) {
            const uint32_t b = bytes.data()[x];
            acc[x] = b * k - (b != 0 && s.fill == kernel_check::Fill::kRandom ? static_cast<uint32_t>(rng()) % k : 0);
        }
        out.Set(0xA5);
        call([&] { scale(acc.data(), s.width, 0x800000u / k, out.data()); });
        out.AppendTo(all);
    }
    return all;
}

// A packed image of even width (2 to 64 pixels, odd heights from the
// shape) sampled at a row of positions: most inside, some on the last
// positions that still have neighbours, some far outside; the row starts on
// either column parity. The output row is exactly the pairs it touches.
template <bool kY1vy0u>
std::vector<uint8_t> RunSample(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const rnv_rows::Kernels k = rnv_rows::KernelsFor(features);
    const rnv_rows::SampleRowFn sample = kY1vy0u ? k.sampleY1vy0u : k.sampleYuyv;
    std::mt19937 rng(s.seed);
    const int32_t w = 2 + 2 * static_cast<int32_t>(s.seed % 32), h = s.height + 1, n = s.width;
    const int32_t col0 = static_cast<int32_t>(s.seed >> 5) & 1;
    kernel_check::Image src(2 * static_cast<size_t>(w), h, 6);
    src.bytes.FillWith(s.fill, rng);
    const int32_t wq = w << 15, hq = h << 15;
    std::vector<int32_t> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    auto pick = [&](int32_t limitQ) {
        const uint32_t r = static_cast<uint32_t>(rng());
        switch (r % 8) {
        case 0: return static_cast<int32_t>(r % (4u * limitQ)) - 2 * limitQ;
        case 1: return limitQ - 0x8000 - static_cast<int32_t>((r >> 3) % 2);
        case 2: return 0x8000 + static_cast<int32_t>((r >> 3) % 2) - 1;
        default: return 0x8000 + static_cast<int32_t>((r >> 3) % static_cast<uint32_t>(limitQ - 0x10000 + 1));
        }
    };
    for (int32_t j = 0; j < n; ++j) xs[j] = pick(wq), ys[j] = pick(hq);
    kernel_check::Exact out(static_cast<size_t>((col0 + n + 1) / 2) * 4);
    out.Set(0xA5);
    const rnv_rows::PackedSource source = {src.bytes.data(), static_cast<int32_t>(src.pitch), wq, hq};
    call([&] { sample(source, xs.data(), ys.data(), n, out.data(), col0); });
    return kernel_check::Concat({&out});
}

const void *PickSampleYuyv(uint32_t f) { return (const void *)rnv_rows::KernelsFor(f).sampleYuyv; }
const void *PickSampleY1vy0u(uint32_t f) { return (const void *)rnv_rows::KernelsFor(f).sampleY1vy0u; }

KERNEL_CHECK_ENTRY(reshape, sampleYuyv, RunSample<false>, PickSampleYuyv);
KERNEL_CHECK_ENTRY(reshape, sampleY1vy0u, RunSample<true>, PickSampleY1vy0u);

const void *PickBoxScale(uint32_t f) { return (const void *)rnv_rows::KernelsFor(f).boxScale; }

KERNEL_CHECK_ENTRY(reshape, boxScale, RunBoxScale, PickBoxScale);

}  // namespace
