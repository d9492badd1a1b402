// Row kernels of the square reduced copies: every variant against the plain
// row through the harness, and the plain row against the exact block mean.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin_engine/image/downscale_rows.h"
#include "tests/kernels/kernel_check.h"

namespace {

using mrv_down::ReduceRowFn;
using mrv_down::ReduceRows;

// kPacked*: Y C Y C pairs in one row, U at byte 1 (or at byte 3). *Shared:
// every odd row reads the chroma row of the row before it (4:2:0).
enum class Chroma { kPlanar, kPlanarShared, kUFirst, kVFirst, kUFirstShared, kVFirstShared, kPackedUFirst, kPackedVFirst };
constexpr Chroma kLayouts[] = {Chroma::kPlanar,       Chroma::kPlanarShared,  Chroma::kUFirst,
                               Chroma::kVFirst,       Chroma::kUFirstShared,  Chroma::kVFirstShared,
                               Chroma::kPackedUFirst, Chroma::kPackedVFirst};

bool IsPacked(Chroma c) { return c == Chroma::kPackedUFirst || c == Chroma::kPackedVFirst; }

// The source rows of one destination row of `width` pixels; add(bytes)
// hands out each row's buffer.
template <typename Add>
ReduceRows BuildRows(int step, int32_t width, Chroma chroma, Add add) {
    ReduceRows rows{};
    const size_t samples = static_cast<size_t>(step / 2) * width;
    const bool packed = IsPacked(chroma);
    const bool shared = chroma == Chroma::kPlanarShared || chroma == Chroma::kUFirstShared ||
                        chroma == Chroma::kVFirstShared;
    const bool uFirst = chroma == Chroma::kUFirst || chroma == Chroma::kUFirstShared;
    rows.chromaStep = packed ? 4 : chroma == Chroma::kPlanar || chroma == Chroma::kPlanarShared ? 1 : 2;
    for (int i = 0; i < step; ++i) {
        if (packed) {
            const uint8_t *row = add(4 * samples);
            rows.luma[i] = row;
            rows.u[i] = chroma == Chroma::kPackedUFirst ? row + 1 : row + 3;
            rows.v[i] = chroma == Chroma::kPackedUFirst ? row + 3 : row + 1;
            continue;
        }
        rows.luma[i] = add(static_cast<size_t>(step) * width);
        if (shared && (i & 1)) {
            rows.u[i] = rows.u[i - 1];
            rows.v[i] = rows.v[i - 1];
        } else if (rows.chromaStep == 1) {
            rows.u[i] = add(samples);
            rows.v[i] = add(samples);
        } else {
            const uint8_t *pair = add(2 * samples);
            rows.u[i] = uFirst ? pair : pair + 1;
            rows.v[i] = uFirst ? pair + 1 : pair;
        }
    }
    return rows;
}

// Each source row in its own buffer that ends where the row ends (so a read
// past it trips ASan), and starts one byte into its allocation (unaligned).
struct RowSet {
    std::vector<std::vector<uint8_t>> buffers;
    ReduceRows rows{};

    const uint8_t *Add(size_t bytes, std::mt19937 &rng, int fill) {
        std::vector<uint8_t> b(bytes + 1);
        for (auto &v : b) {
            const uint8_t r = static_cast<uint8_t>(rng());
            v = fill == 0 ? r : fill == 1 ? 255 : static_cast<uint8_t>(r < 128 ? 255 : (r < 192 ? 254 : 0));
        }
        buffers.push_back(std::move(b));
        return buffers.back().data() + 1;
    }

    RowSet(int step, int32_t width, Chroma chroma, std::mt19937 &rng, int fill) {
        buffers.reserve(48);
        rows = BuildRows(step, width, chroma, [&](size_t bytes) { return Add(bytes, rng, fill); });
    }
};

std::vector<uint8_t> RunRow(ReduceRowFn row, const ReduceRows &rows, int32_t width) {
    std::vector<uint8_t> out(3 * static_cast<size_t>(width) + 8, 0xA5);
    row(rows, out.data(), width);
    return out;
}

TEST(DownscaleRows, EveryVariantMatchesThePlainRow) {
    std::vector<std::pair<const char *, mrv_down::ReduceKernels>> variants;
    for (const kernel_check::Level &l : kernel_check::Levels())
        variants.push_back({l.name, mrv_down::KernelsFor(l.features)});
    const mrv_down::ReduceKernels plain = mrv_down::KernelsFor(0);
    std::mt19937 rng(17);
    const int32_t widths[] = {0, 1, 2, 3, 5, 8, 17, 31, 32, 33, 47, 63, 64, 65, 96, 97, 130, 255};
    const auto rowOf = [](const mrv_down::ReduceKernels &k, int step) {
        return step == 2 ? k.step2 : step == 4 ? k.step4 : step == 8 ? k.step8 : k.step16;
    };
    for (int step : {2, 4, 8, 16}) {
        for (Chroma chroma : kLayouts) {
            // The packed rows have kernels up to step 4.
            if (step > 4 && IsPacked(chroma)) continue;
            for (int32_t width : widths) {
                for (int fill = 0; fill < 3; ++fill) {
                    const RowSet set(step, width, chroma, rng, fill);
                    const std::vector<uint8_t> want = RunRow(rowOf(plain, step), set.rows, width);
                    // The plain row itself: the exact mean of pixel 0.
                    if (width > 0) {
                        const int ls = mrv_down::LumaStep(set.rows);
                        uint32_t y = 0, u = 0, v = 0;
                        for (int i = 0; i < step; ++i) {
                            for (int j = 0; j < step; ++j) y += set.rows.luma[i][j * ls];
                            for (int j = 0; j < step / 2; ++j) {
                                u += set.rows.u[i][j * set.rows.chromaStep];
                                v += set.rows.v[i][j * set.rows.chromaStep];
                            }
                        }
                        const uint32_t area = static_cast<uint32_t>(step * step);
                        ASSERT_EQ(want[0], y / area);
                        ASSERT_EQ(want[1], 2 * u / area);
                        ASSERT_EQ(want[2], 2 * v / area);
                    }
                    for (const auto &[name, kernels] : variants) {
                        const std::vector<uint8_t> got = RunRow(rowOf(kernels, step), set.rows, width);
                        ASSERT_EQ(got, want) << name << " step " << step << " layout " << static_cast<int>(chroma)
                                             << " width " << width << " fill " << fill;
                    }
                }
            }
        }
    }
}

// One destination row per unit of height for every layout the step has,
// each source row in a buffer of exactly its bytes.
template <int Step>
std::vector<uint8_t> RunReduce(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const mrv_down::ReduceKernels k = mrv_down::KernelsFor(features);
    const ReduceRowFn row = Step == 2 ? k.step2 : Step == 4 ? k.step4 : Step == 8 ? k.step8 : k.step16;
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (Chroma chroma : kLayouts) {
        if (Step > 4 && IsPacked(chroma)) continue;
        for (int32_t y = 0; y < s.height; ++y) {
            std::vector<kernel_check::Exact> bufs;
            bufs.reserve(3 * Step);
            const ReduceRows rows = BuildRows(Step, s.width, chroma, [&](size_t bytes) {
                bufs.emplace_back(bytes);
                bufs.back().FillWith(s.fill, rng);
                return static_cast<const uint8_t *>(bufs.back().data());
            });
            kernel_check::Exact dst(3 * static_cast<size_t>(s.width));
            dst.Set(0xA5);
            call([&] { row(rows, dst.data(), s.width); });
            dst.AppendTo(out);
        }
    }
    return out;
}

template <int Step>
const void *PickReduce(uint32_t f) {
    const mrv_down::ReduceKernels k = mrv_down::KernelsFor(f);
    return (const void *)(Step == 2 ? k.step2 : Step == 4 ? k.step4 : Step == 8 ? k.step8 : k.step16);
}

KERNEL_CHECK_ENTRY(downscale, step2, RunReduce<2>, PickReduce<2>);
KERNEL_CHECK_ENTRY(downscale, step4, RunReduce<4>, PickReduce<4>);
KERNEL_CHECK_ENTRY(downscale, step8, RunReduce<8>, PickReduce<8>);
KERNEL_CHECK_ENTRY(downscale, step16, RunReduce<16>, PickReduce<16>);

// The I444 nearest row at step 2: planes of exactly the bytes the row takes
// (2 * width - 1), so a read past the last sample trips ASan.
std::vector<uint8_t> RunNearest2(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const mrv_down::NearestRowFn row = mrv_down::KernelsFor(features).nearestI444Step2;
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    const size_t bytes = s.width > 0 ? 2 * static_cast<size_t>(s.width) - 1 : 0;
    for (int32_t y = 0; y < s.height; ++y) {
        kernel_check::Exact py(bytes), pu(bytes), pv(bytes), dst(3 * static_cast<size_t>(s.width));
        py.FillWith(s.fill, rng);
        pu.FillWith(s.fill, rng);
        pv.FillWith(s.fill, rng);
        dst.Set(0xA5);
        call([&] { row(py.data(), pu.data(), pv.data(), dst.data(), s.width); });
        dst.AppendTo(out);
    }
    return out;
}

const void *PickNearest2(uint32_t f) { return (const void *)mrv_down::KernelsFor(f).nearestI444Step2; }

KERNEL_CHECK_ENTRY(downscale, nearestI444Step2, RunNearest2, PickNearest2);

}  // namespace
