// The three iris effects on two held iris masks in a 1080p and a 4K frame
// with the same irises: the work covers the two iris footprints only, so the
// 4K figures should stay close to the 1080p ones. No library does the same
// work, so there is no side-by-side reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "makeup/effects/iris_effects.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

constexpr int kRadius = 30;
constexpr PmrEyeTransform kFrame{0, 65536, 65536, 65536};

// Owns the image and all the pixel bytes. The masks and models hold bare pointers into the vectors
// beside them, so those vectors must not be resized after the constructor, and a Frame is passed
// by reference, not copied.
struct Frame {
    PmrImage img{};
    std::vector<uint8_t> maskData[2];
    PmrIrisMask masks[2]{};
    std::vector<uint8_t> gray, colour, shape;
    PmrModel texture{}, lens{}, light{};

    Frame(uint32_t format, int w, int h) {
        PmrImg_Create(nullptr, &img, format, w, h);
        PmrImg_Fill(&img, 128);
        const PmrPixelOps *ops = PmrImg_PixelOps(format);
        // The discs stay 200 apart at either size: at 1920 x 1080 the centres are (860, 540) and
        // (1060, 540), at 3840 x 2160 (1820, 1080) and (2020, 1080).
        const int cx[2] = {w / 2 - 100, w / 2 + 100}, cy = h / 2;
        for (int e = 0; e < 2; ++e) {
            // Rows are padded to a multiple of four: side 61 gives pitch 64.
            const int side = 2 * kRadius + 1, pitch = (side + 3) & ~3;
            maskData[e].assign(static_cast<size_t>(pitch) * side, 0);
            for (int y = -kRadius; y <= kRadius; ++y)
                for (int x = -kRadius; x <= kRadius; ++x) {
                    const bool in = x * x + y * y <= kRadius * kRadius;
                    maskData[e][static_cast<size_t>(y + kRadius) * pitch + x + kRadius] = in ? 255 : 0;
                    // A mid-dark iris with a small highlight above its centre.
                    const uint32_t luma = (x * x + (y + 8) * (y + 8) <= 9) ? 200 : in ? 70 : 190;
                    // Packed as Y, then two chroma bytes of 128, so the patch is grey. The
                    // format's own put lets one loop paint YUYV and I420 alike.
                    ops->put(&img, cx[e] + x, cy + y, (luma << 16) | 0x8080u);
                }
            // Right and bottom are exclusive, hence the + 1: around centre 860 the box runs from
            // 830 to 891, which is the 61 columns of the mask.
            masks[e] = PmrIrisMask{0, maskData[e].data(), cx[e] - kRadius, cy - kRadius, cx[e] + kRadius + 1,
                                   cy + kRadius + 1};
        }
        // Each vector is filled before Model takes its data pointer, since assign may move the
        // storage.
        gray.assign(48 * 48, 60);
        texture = Model(PMR_FMT_PLANES1, 48, 48, 48, gray);
        colour.assign(144 * 48, 90);
        // Three bytes per pixel: 48 pixels make a 144-byte row.
        lens = Model(PMR_FMT_COLOR24, 48, 48, 144, colour);
        shape.assign(12 * 12, 255);
        light = Model(PMR_FMT_PLANES1, 12, 12, 12, shape);
    }
    ~Frame() { PmrImg_Free(nullptr, &img); }
    static PmrModel Model(uint32_t format, int w, int h, int pitch, std::vector<uint8_t> &bytes) {
        PmrModel m{};
        m.format = format;
        m.width = w;
        m.height = h;
        m.plane[0] = bytes.data();
        m.pitch[0] = pitch;
        return m;
    }
};

template <typename Run>
void Time(benchmark::State &state, uint32_t format, const Run &run) {
    // Built once, outside the timed loop, and not repainted between iterations, so a call gets the
    // image as the previous call left it.
    Frame f(format, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(run(f));
}

void IrisColor(benchmark::State &state, uint32_t format) {
    Time(state, format, [](Frame &f) {
        return PmrIrisColor_Apply(nullptr, &f.img, f.masks, &kFrame, &f.texture, 0xFF0000, 60);
    });
}
void ContactLens(benchmark::State &state, uint32_t format) {
    Time(state, format, [](Frame &f) { return PmrLens_Apply(nullptr, &f.img, f.masks, &kFrame, &f.lens, 60, 0); });
}
void CatchLight(benchmark::State &state, uint32_t format) {
    Time(state, format, [](Frame &f) { return PmrLight_Apply(nullptr, &f.img, f.masks, &kFrame, &f.light, 100); });
}

// fmt serves twice, as the case label and as the suffix of the PMR_FMT_ constant, so it must
// complete the name of an existing format. The two Args are the width and height that Time reads.
#define IRIS_BENCH(fn, fmt)                                                                      \
    BENCHMARK_CAPTURE(fn, fmt, PMR_FMT_##fmt)->Args({1920, 1080})->Args({3840, 2160})->Unit(     \
        benchmark::kMicrosecond)

IRIS_BENCH(IrisColor, YUYV);
IRIS_BENCH(IrisColor, I420);
IRIS_BENCH(ContactLens, YUYV);
IRIS_BENCH(ContactLens, I420);
IRIS_BENCH(CatchLight, YUYV);
IRIS_BENCH(CatchLight, I420);

}  // namespace

BENCHMARK_MAIN();
