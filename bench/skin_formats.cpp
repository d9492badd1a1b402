// Skin-engine colour conversion and reduced copies, side by side with OpenCV
// (single-threaded) on the same input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/convert.h"
#include "core/cpu.h"
#include "skin_engine/image/downscale_rows.h"
#include "skin_engine/image/image.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TERNAVO_HAVE_LIBYUV
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#endif

namespace {

// Measures conversions between packed 3-byte YUV and BGR and the box reduction of four source
// layouts to YUV24, with OpenCV and libyuv rivals where they are compiled in. The conversions read
// Noise and the reductions read a Picture that Make fills from Gradient, so both sides of a
// comparison get identical bytes. Inputs are built before the timed loop, and the integer
// arguments of a reduction carry source, width, height and step. Macros register some benchmarks
// and a lambda registers the rest, all during static initialisation.
std::vector<uint8_t> Noise(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    // The fixed seed repeats the same bytes on each run, and the OpenCV conversions pass the same
    // seed to get the same input.
    std::mt19937 rng(seed);
    for (auto &b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Smooth content so the block means see realistic data.
std::vector<uint8_t> Gradient(size_t n) {
    std::vector<uint8_t> v(n);
    // Values climb by 7 modulo 256, with an extra 3 for each 1024 bytes passed: index 1023 gives
    // 249 and index 1024 gives 3 instead of 0.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + (i >> 10) * 3) & 0xFF);
    return v;
}

void Cvt(benchmark::State &state, bool toBgr) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // Three packed bytes per pixel and no row padding, hence the pitch of 3 * w below. The cast
    // comes first so that the whole product is computed in size_t.
    std::vector<uint8_t> src = Noise(static_cast<size_t>(w) * h * 3, 1), dst(src.size());
    for (auto _ : state) {
        if (toBgr) {
            MrvCvt_Yuv24ToBgr(src.data(), 3 * w, dst.data(), 3 * w, w, h);
        } else {
            MrvCvt_BgrToYuv24(src.data(), 3 * w, dst.data(), 3 * w, w, h);
        }
        benchmark::DoNotOptimize(dst.data());
    }
    // One item is one pixel, so the reported rate is pixels per second. iterations() is 64-bit and
    // leads the product, which keeps it from overflowing int.
    state.SetItemsProcessed(state.iterations() * w * h);
}
void BM_Mrv_Yuv24ToBgr(benchmark::State &s) { Cvt(s, true); }
void BM_Mrv_BgrToYuv24(benchmark::State &s) { Cvt(s, false); }
BENCHMARK(BM_Mrv_Yuv24ToBgr)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mrv_BgrToYuv24)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

#ifdef TERNAVO_HAVE_OPENCV
// Same full-range BT.601; OpenCV's YCrCb order only swaps the chroma bytes.
void CvCvt(benchmark::State &state, int code) {
    cv::setNumThreads(1);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<uint8_t> bytes = Noise(static_cast<size_t>(w) * h * 3, 1);
    // src only wraps bytes, which therefore has to outlive it. dst already has the size and type
    // cvtColor asks for, so no allocation is timed.
    cv::Mat src(h, w, CV_8UC3, bytes.data()), dst(h, w, CV_8UC3);
    for (auto _ : state) {
        cv::cvtColor(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
void BM_Cv_YCrCb2BGR(benchmark::State &s) { CvCvt(s, cv::COLOR_YCrCb2BGR); }
void BM_Cv_BGR2YCrCb(benchmark::State &s) { CvCvt(s, cv::COLOR_BGR2YCrCb); }
BENCHMARK(BM_Cv_YCrCb2BGR)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cv_BGR2YCrCb)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
#endif

// ---- reduced copies ----------------------------------------------------------

enum Source { kYuyv, kI420, kNv12, kI444 };

// img points into the vectors. Moving a Picture keeps the pointers valid because the heap buffers
// move along, while a copy would still point at the source's buffers. Packed data sits in y alone,
// and NV12 leaves c2 empty.
struct Picture {
    std::vector<uint8_t> y, c1, c2;
    MrvImage img{};
};

Picture Make(Source s, int w, int h) {
    Picture p;
    p.img.width = w;
    p.img.height = h;
    switch (s) {
        case kYuyv:
            p.y = Gradient(static_cast<size_t>(2) * w * h);
            p.img.format = MRV_FMT_YUYV;
            p.img.pitch[0] = 2 * w;
            p.img.data = p.y.data();
            break;
        case kI420:
        case kI444: {
            // I420 halves both chroma dimensions and I444 keeps them: a 1920 x 1080 picture gets
            // chroma planes of 960 x 540 or 1920 x 1080.
            const int cw = s == kI420 ? w / 2 : w, ch = s == kI420 ? h / 2 : h;
            p.y = Gradient(static_cast<size_t>(w) * h);
            p.c1 = Gradient(static_cast<size_t>(cw) * ch);
            p.c2 = Gradient(static_cast<size_t>(cw) * ch);
            p.img.format = s == kI420 ? MRV_FMT_I420 : MRV_FMT_I444;
            p.img.plane[0] = p.y.data();
            p.img.plane[1] = p.c1.data();
            p.img.plane[2] = p.c2.data();
            p.img.pitch[0] = w;
            p.img.pitch[1] = p.img.pitch[2] = cw;
            break;
        }
        case kNv12:
            p.y = Gradient(static_cast<size_t>(w) * h);
            // For an even width, w / 2 pairs of two bytes make a chroma row as long as a luma row,
            // so both planes share the pitch w.
            p.c1 = Gradient(static_cast<size_t>(w) * (h / 2));
            p.img.format = MRV_FMT_NV12;
            p.img.plane[0] = p.y.data();
            p.img.plane[1] = p.c1.data();
            p.img.pitch[0] = p.img.pitch[1] = w;
            break;
    }
    return p;
}

void Downscale(benchmark::State &state) {
    const Source src = static_cast<Source>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const int step = static_cast<int>(state.range(3));
    Picture p = Make(src, w, h);
    // The registered sizes divide by their steps without remainder; 3840 x 2160 at step 16 gives
    // 240 x 135.
    const int dw = w / step, dh = h / step;
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 3);
    MrvImage dst{};
    dst.format = MRV_FMT_YUV24;
    dst.width = dw;
    dst.height = dh;
    dst.pitch[0] = 3 * dw;
    dst.data = out.data();
    for (auto _ : state) {
        MrvImg_Downscale(&p.img, &dst, step, step);
        benchmark::DoNotOptimize(out.data());
    }
}



#ifdef TERNAVO_HAVE_OPENCV
// OpenCV's area resize of every plane to the destination size (the planes of
// the packed source split beforehand, outside the timing).
void CvDownscale(benchmark::State &state) {
    cv::setNumThreads(1);
    const Source src = static_cast<Source>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const int step = static_cast<int>(state.range(3));
    const cv::Size out(w / step, h / step);
    std::vector<cv::Mat> planes;
    Picture p = Make(src, w, h);
    switch (src) {
        case kYuyv: {
            // Four bytes cover two pixels, so a four-channel view of width w / 2 splits into first
            // luma, U, second luma and V. The loop below weaves channels 0 and 2 back into
            // full-width luma.
            cv::Mat packed(h, w / 2, CV_8UC4, p.y.data()), parts[4];
            cv::split(packed, parts);
            cv::Mat luma(h, w, CV_8UC1);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    luma.at<uint8_t>(y, 2 * x) = parts[0].at<uint8_t>(y, x);
                    luma.at<uint8_t>(y, 2 * x + 1) = parts[2].at<uint8_t>(y, x);
                }
            planes = {luma, parts[1].clone(), parts[3].clone()};
            break;
        }
        case kI420:
            // These headers wrap the buffers of p without copying, so p has to live through the
            // timed loop.
            planes = {cv::Mat(h, w, CV_8UC1, p.y.data()), cv::Mat(h / 2, w / 2, CV_8UC1, p.c1.data()),
                      cv::Mat(h / 2, w / 2, CV_8UC1, p.c2.data())};
            break;
        case kNv12:
            planes = {cv::Mat(h, w, CV_8UC1, p.y.data()), cv::Mat(h / 2, w / 2, CV_8UC2, p.c1.data())};
            break;
        case kI444:
            planes = {cv::Mat(h, w, CV_8UC1, p.y.data()), cv::Mat(h, w, CV_8UC1, p.c1.data()),
                      cv::Mat(h, w, CV_8UC1, p.c2.data())};
            break;
    }
    // Kept across iterations, so resize allocates its outputs only the first time.
    std::vector<cv::Mat> results(planes.size());
    for (auto _ : state) {
        // Chroma goes to the luma output size too. For I420 at step 8, luma averages 8 x 8 blocks
        // and chroma 4 x 4 blocks to reach it.
        for (size_t i = 0; i < planes.size(); ++i) cv::resize(planes[i], results[i], out, 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(results[0].data);
    }
}
#endif

#ifdef TERNAVO_HAVE_LIBYUV
// libyuv's box scale of every plane to the destination size; packed and
// semi-planar sources are first split into planes (inside the timing, since
// the reduced copy reads them as they are).
void YuvDownscale(benchmark::State &state) {
    const Source src = static_cast<Source>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const int step = static_cast<int>(state.range(3));
    const int dw = w / step, dh = h / step, cw = (w + 1) / 2;
    Picture p = Make(src, w, h);
    // Scratch planes at full luma size, which is enough for each split below: YUYV chroma takes cw
    // * h bytes and NV12 chroma a quarter of w * h.
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(w) * h), v(static_cast<size_t>(w) * h);
    std::vector<uint8_t> oy(static_cast<size_t>(dw) * dh), ou(oy.size()), ov(oy.size());
    for (auto _ : state) {
        switch (src) {
            case kYuyv:
                libyuv::YUY2ToI422(p.y.data(), 2 * w, y.data(), w, u.data(), cw, v.data(), cw, w, h);
                // Splitting YUYV leaves chroma at full height, so u and v are scaled from cw x h
                // and not from half the height as in I420.
                libyuv::ScalePlane(y.data(), w, w, h, oy.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(u.data(), cw, cw, h, ou.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(v.data(), cw, cw, h, ov.data(), dw, dw, dh, libyuv::kFilterBox);
                break;
            case kI420:
                libyuv::ScalePlane(p.y.data(), w, w, h, oy.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(p.c1.data(), w / 2, w / 2, h / 2, ou.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(p.c2.data(), w / 2, w / 2, h / 2, ov.data(), dw, dw, dh, libyuv::kFilterBox);
                break;
            case kNv12:
                libyuv::SplitUVPlane(p.c1.data(), w, u.data(), w / 2, v.data(), w / 2, w / 2, h / 2);
                libyuv::ScalePlane(p.y.data(), w, w, h, oy.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(u.data(), w / 2, w / 2, h / 2, ou.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(v.data(), w / 2, w / 2, h / 2, ov.data(), dw, dw, dh, libyuv::kFilterBox);
                break;
            case kI444:
                libyuv::ScalePlane(p.y.data(), w, w, h, oy.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(p.c1.data(), w, w, h, ou.data(), dw, dw, dh, libyuv::kFilterBox);
                libyuv::ScalePlane(p.c2.data(), w, w, h, ov.data(), dw, dw, dh, libyuv::kFilterBox);
                break;
        }
        benchmark::DoNotOptimize(oy.data());
    }
}
#endif

// The square row kernels of one variant over a whole I420 picture
// (0 plain, 1 AVX2), for machines that would take the plain rows.
void DownscaleRowVariant(benchmark::State &state) {
    const bool avx2 = state.range(0) == 1;
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const int step = static_cast<int>(state.range(3));
    // AVX2 rows can run only where the CPU has them, so the case is reported as skipped elsewhere.
    // The plain variant passes no CPU flags to KernelsFor and needs no check.
    if (avx2 && !(Cpu_Detected() & kCpuAvx2)) {
        state.SkipWithError("no AVX2");
        return;
    }
    const mrv_down::ReduceKernels k = mrv_down::KernelsFor(avx2 ? Cpu_Detected() : 0);
    // Any step other than 2, 4 or 8 ends up at the 16 kernel, so the registered steps must be one
    // of these four.
    const mrv_down::ReduceRowFn row = step == 2 ? k.step2 : step == 4 ? k.step4 : step == 8 ? k.step8 : k.step16;
    Picture p = Make(kI420, w, h);
    const int dw = w / step, dh = h / step;
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 3);
    for (auto _ : state) {
        mrv_down::ReduceRows rows{};
        rows.chromaStep = 1;
        for (int y = 0; y < dh; ++y) {
            for (int i = 0; i < step; ++i) {
                // Source row within the picture. With height 1080 and step 16, dh is 67, so the
                // last row read is 1071 and the final 8 rows are left out.
                const int r = y * step + i;
                rows.luma[i] = p.y.data() + static_cast<size_t>(r) * w;
                // Two neighbouring luma rows share a chroma row, so at step 8 the pointer array
                // holds 4 distinct chroma rows, each of them twice.
                rows.u[i] = p.c1.data() + static_cast<size_t>(r / 2) * (w / 2);
                rows.v[i] = p.c2.data() + static_cast<size_t>(r / 2) * (w / 2);
            }
            row(rows, out.data() + static_cast<size_t>(y) * dw * 3, dw);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(DownscaleRowVariant)
    ->ArgsProduct({{0, 1}, {1920}, {1080}, {2, 4, 8, 16}})
    ->Unit(benchmark::kMicrosecond);

// Each case is registered next to its OpenCV counterpart, so both sides of a
// ratio run back to back under the same machine load.
const bool kDownscaleRegistered = [] {
    for (int s = kYuyv; s <= kI444; ++s) {
        // Width, height and step. The first two entries both reduce to 240 x 135; the others use
        // steps 2 and 4 at both sizes.
        const int64_t cases[][3] = {{1920, 1080, 8}, {3840, 2160, 16}, {1920, 1080, 2},
                                    {3840, 2160, 2}, {1920, 1080, 4},  {3840, 2160, 4}};
        for (const auto &c : cases) {
            // The name repeats, but the library appends the arguments to it, as in
            // Downscale/0/1920/1080/8, which keeps the cases apart.
            benchmark::RegisterBenchmark("Downscale", Downscale)->Args({s, c[0], c[1], c[2]})->Unit(benchmark::kMicrosecond);
#ifdef TERNAVO_HAVE_OPENCV
            benchmark::RegisterBenchmark("CvDownscale", CvDownscale)->Args({s, c[0], c[1], c[2]})->Unit(benchmark::kMicrosecond);
#endif
#ifdef TERNAVO_HAVE_LIBYUV
            benchmark::RegisterBenchmark("YuvDownscale", YuvDownscale)->Args({s, c[0], c[1], c[2]})->Unit(benchmark::kMicrosecond);
#endif
        }
    }
    // Initialising the constant is what runs the lambda; the value itself carries no information.
    return true;
}();

}  // namespace

// Stands outside the unnamed namespace because it defines main. By the time main runs, the static
// initialisers above have registered their benchmarks.
BENCHMARK_MAIN();
