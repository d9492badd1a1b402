// LMV_Process with every feature off is one copy of the image: measured
// against memcpy of the same plane bytes, at 1080p and 2160p, for a packed,
// a planar and a semi-planar format.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/lumivelle.h"

namespace {

// One plane's layout: bytes per row, which is not always the pixel width, and the number of rows.
struct Plane {
    int32_t rowBytes;
    int32_t rows;
};

// Tight rows, as most hosts lay them out.
std::vector<Plane> PlanesOf(uint32_t format, int32_t w, int32_t h) {
    // At 1920 x 1080, YUYV takes 3840 x 1080 = 4147200 bytes, while I420 and NV12 both take
    // 3110400. Any format without a case of its own gets the NV12 layout.
    switch (format) {
    case LMV_FMT_YUYV: return {{2 * w, h}};
    case LMV_FMT_I420: return {{w, h}, {w / 2, h / 2}, {w / 2, h / 2}};
    default: return {{w, h}, {w, h / 2}};  // NV12
    }
}

// Owns the plane buffers that `image` points into; a copied Image would still point at the
// original's storage.
struct Image {
    LmvImage image{};
    std::vector<std::vector<uint8_t>> storage;
    int64_t bytes = 0;

    Image(uint32_t format, int32_t w, int32_t h, uint8_t fill) {
        image.format = format;
        image.width = w;
        image.height = h;
        const std::vector<Plane> planes = PlanesOf(format, w, h);
        // Sized before the loop takes data pointers and not resized afterwards, so image.plane
        // stays valid.
        storage.resize(planes.size());
        for (size_t p = 0; p < planes.size(); ++p) {
            storage[p].assign(static_cast<size_t>(planes[p].rowBytes) * planes[p].rows, fill);
            image.plane[p] = storage[p].data();
            image.pitch[p] = planes[p].rowBytes;
            bytes += static_cast<int64_t>(storage[p].size());
        }
    }
};

void Process(benchmark::State &state, uint32_t format) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    Image src(format, w, h, 0x5A), dst(format, w, h, 0);
    LmvEngine *engine = nullptr;
    LMV_Create(nullptr, nullptr, &engine);
    LmvFaces faces{};
    LmvParam param;
    // Done once, outside the timing, with a zeroed face set; the same param then goes to each
    // LMV_Process call.
    LMV_ResetFaceInImage(engine, &src.image, &faces, nullptr, &param, nullptr, LMV_KPT_NONE);
    for (auto _ : state) {
        const int32_t rc = LMV_Process(engine, &src.image, &param, nullptr, &dst.image, nullptr, nullptr);
        // Keep the compiler from dropping the call's result or treating the writes to dst as
        // unobserved.
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    // Counts the source bytes once per copy, as Memcpy does, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * src.bytes);
    LMV_Release(engine);
}

void Memcpy(benchmark::State &state, uint32_t format) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    Image src(format, w, h, 0x5A), dst(format, w, h, 0);
    for (auto _ : state) {
        // Rows are tight, so one memcpy covers a whole plane without a loop over rows.
        for (size_t p = 0; p < src.storage.size(); ++p)
            std::memcpy(dst.storage[p].data(), src.storage[p].data(), src.storage[p].size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * src.bytes);
}

// The two Args values arrive as state.range(0), the width, and state.range(1), the height.
#define SIZES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond)
BENCHMARK_CAPTURE(Process, yuyv, LMV_FMT_YUYV) SIZES;
BENCHMARK_CAPTURE(Memcpy, yuyv, LMV_FMT_YUYV) SIZES;
BENCHMARK_CAPTURE(Process, i420, LMV_FMT_I420) SIZES;
BENCHMARK_CAPTURE(Memcpy, i420, LMV_FMT_I420) SIZES;
BENCHMARK_CAPTURE(Process, nv12, LMV_FMT_NV12) SIZES;
BENCHMARK_CAPTURE(Memcpy, nv12, LMV_FMT_NV12) SIZES;

}  // namespace

BENCHMARK_MAIN();
