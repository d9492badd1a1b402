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

const void *PickBoxScale(uint32_t f) { return (const void *)rnv_rows::KernelsFor(f).boxScale; }

KERNEL_CHECK_ENTRY(reshape, boxScale, RunBoxScale, PickBoxScale);

}  // namespace
