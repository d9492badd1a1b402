// Makeup toolkit resizing against OpenCV's cv::resize on the same input, one
// thread each: plane kernels, the YUYV pair kernel, accessor nearest through
// the pixel reader and writer, and the 3-byte colour bilinear enlarge.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/resize_kernels.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct Size2 {
    int sw, sh, dw, dh;
    // Equal sizes count as shrinking; a pair that grows on just one axis does not.
    bool Shrink() const { return dw <= sw && dh <= sh; }
    std::string Name() const {
        return std::to_string(sw) + "x" + std::to_string(sh) + "->" + std::to_string(dw) + "x" + std::to_string(dh);
    }
};

// 400 -> 200 and 1920 x 1080 -> 960 x 540 are exact halvings, 1920 x 1080 -> 640 x 360 is a factor
// of 3, and the other two enlarge. The sides are even so that Cv can halve them for chroma.
const Size2 kSizes[] = {
    {400, 400, 200, 200}, {100, 100, 400, 400}, {1920, 1080, 960, 540}, {1920, 1080, 640, 360}, {960, 540, 1920, 1080},
};

// An image of the toolkit with deterministic content.
struct Image {
    PmrImage img{};
    // Fills pitch times rows of each plane, so row padding gets content too. The fixed seed makes
    // the input the same from run to run.
    Image(uint32_t format, int w, int h) {
        PmrImg_Create(nullptr, &img, format, w, h);
        PmrPlaneGeometry g;
        PmrImg_PlaneGeometry(format, w, h, &g);
        uint32_t s = 12345;
        for (int p = 0; p < g.count; ++p)
            for (int64_t i = 0; i < int64_t{img.pitch[p]} * g.rows[p]; ++i) {
                s = s * 1103515245u + 12345u;
                // The top eight bits give the full 0..255 range; the first byte is 3554416254 >>
                // 24 = 211.
                img.plane[p][i] = static_cast<uint8_t>(s >> 24);
            }
    }
    ~Image() { PmrImg_Free(nullptr, &img); }
};

void PlaneMode(benchmark::State &state, Size2 z, int mode) {
    // Both images are built before the timed loop, which keeps their allocation and filling out of
    // the figure.
    Image src(PMR_FMT_PLANES1, z.sw, z.sh), dst(PMR_FMT_PLANES1, z.dw, z.dh);
    for (auto _ : state) {
        PmrImg_ResizePlane(src.img.plane[0], src.img.pitch[0], z.sw, z.sh, dst.img.plane[0], dst.img.pitch[0], z.dw,
                           z.dh, mode);
        benchmark::DoNotOptimize(dst.img.plane[0][0]);
    }
}

void ResampleOf(benchmark::State &state, Size2 z, uint32_t format, int mode) {
    Image src(format, z.sw, z.sh), dst(format, z.dw, z.dh);
    for (auto _ : state) {
        PmrImg_Resample(&src.img, &dst.img, mode);
        benchmark::DoNotOptimize(dst.img.plane[0][0]);
    }
}

// The fast kernels' baseline variant, which processors without AVX2 run.
void BaselineMean(benchmark::State &state, Size2 z) {
    Image src(PMR_FMT_PLANES1, z.sw, z.sh), dst(PMR_FMT_PLANES1, z.dw, z.dh);
    const pmr_resize::Kernels k = pmr_resize::KernelsFor(0);
    for (auto _ : state) {
        // The kernel gets the target size but no source size. It needs a source of 2 * dw by 2 *
        // dh, which the quotient test in Register stands for.
        k.mean2x2(src.img.plane[0], src.img.pitch[0], dst.img.plane[0], dst.img.pitch[0], z.dw, z.dh);
        benchmark::DoNotOptimize(dst.img.plane[0][0]);
    }
}

void BaselineBilinear(benchmark::State &state, Size2 z) {
    Image src(PMR_FMT_COLOR24, z.sw, z.sh), dst(PMR_FMT_COLOR24, z.dw, z.dh);
    const pmr_resize::Kernels k = pmr_resize::KernelsFor(0);
    for (auto _ : state) {
        k.bilinear3(src.img.plane[0], src.img.pitch[0], z.sw, z.sh, dst.img.plane[0], dst.img.pitch[0], z.dw, z.dh);
        benchmark::DoNotOptimize(dst.img.plane[0][0]);
    }
}

#ifdef TERNAVO_HAVE_OPENCV
// planes420 picks the work: 0 resizes src alone, 1 adds two one-channel planes at half size, 2
// adds a single two-channel plane. type describes src in all three cases.
void Cv(benchmark::State &state, Size2 z, int type, int interpolation, int planes420) {
    cv::setNumThreads(1);
    cv::Mat src(z.sh, z.sw, type), dst;
    cv::randu(src, 0, 255);
    if (planes420 == 0) {
        for (auto _ : state) {
            // The first call allocates dst; later ones find size and type unchanged and reuse it.
            cv::resize(src, dst, cv::Size(z.dw, z.dh), 0, 0, interpolation);
            benchmark::DoNotOptimize(dst.data);
        }
        return;
    }
    // Per plane: luma, then the chroma planes at half size (two for I420, one pair plane for NV12).
    cv::Mat c1(z.sh / 2, z.sw / 2, planes420 == 1 ? CV_8UC1 : CV_8UC2), c2(z.sh / 2, z.sw / 2, CV_8UC1), d1, d2;
    cv::randu(c1, 0, 255);
    cv::randu(c2, 0, 255);
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(z.dw, z.dh), 0, 0, interpolation);
        cv::resize(c1, d1, cv::Size(z.dw / 2, z.dh / 2), 0, 0, interpolation);
        if (planes420 == 1) cv::resize(c2, d2, cv::Size(z.dw / 2, z.dh / 2), 0, 0, interpolation);
        benchmark::DoNotOptimize(dst.data);
    }
}
#endif

void Register() {
    for (const Size2 &z : kSizes) {
        const std::string n = z.Name();
        benchmark::RegisterBenchmark(("plane_mode0/" + n).c_str(), PlaneMode, z, 0);
        if (z.Shrink()) {
            benchmark::RegisterBenchmark(("plane_mode3/" + n).c_str(), PlaneMode, z, 3);
            // The quotients truncate, so 500 -> 200 would also pass as 2. A size added to kSizes
            // has to divide evenly for the 2 x 2 mean to fit.
            if (z.sw / z.dw == 2 && z.sh / z.dh == 2)
                benchmark::RegisterBenchmark(("plane_mode3_baseline/" + n).c_str(), BaselineMean, z);
            benchmark::RegisterBenchmark(("plane_mode1/" + n).c_str(), PlaneMode, z, 1);
            benchmark::RegisterBenchmark(("yuyv_pairs/" + n).c_str(), ResampleOf, z, PMR_FMT_YUYV, 0);
            benchmark::RegisterBenchmark(("i420_nearest/" + n).c_str(), ResampleOf, z, PMR_FMT_I420, 0);
            benchmark::RegisterBenchmark(("nv12_nearest/" + n).c_str(), ResampleOf, z, PMR_FMT_NV12, 0);
        } else {
            // For enlarging, mode 0 on the 3-byte format stands beside its baseline kernel and
            // OpenCV's INTER_LINEAR on three channels.
            benchmark::RegisterBenchmark(("color24_bilinear/" + n).c_str(), ResampleOf, z, PMR_FMT_COLOR24, 0);
            benchmark::RegisterBenchmark(("color24_bilinear_baseline/" + n).c_str(), BaselineBilinear, z);
        }
#ifdef TERNAVO_HAVE_OPENCV
        benchmark::RegisterBenchmark(("cv_nearest_8uc1/" + n).c_str(), Cv, z, CV_8UC1, cv::INTER_NEAREST, 0);
        if (z.Shrink()) {
            benchmark::RegisterBenchmark(("cv_area_8uc1/" + n).c_str(), Cv, z, CV_8UC1, cv::INTER_AREA, 0);
            // Two 8-bit channels have the two bytes per pixel of YUYV, so this moves as much data
            // as the yuyv_pairs row.
            benchmark::RegisterBenchmark(("cv_nearest_8uc2/" + n).c_str(), Cv, z, CV_8UC2, cv::INTER_NEAREST, 0);
            benchmark::RegisterBenchmark(("cv_nearest_i420_planes/" + n).c_str(), Cv, z, CV_8UC1, cv::INTER_NEAREST, 1);
            benchmark::RegisterBenchmark(("cv_nearest_nv12_planes/" + n).c_str(), Cv, z, CV_8UC1, cv::INTER_NEAREST, 2);
        } else {
            benchmark::RegisterBenchmark(("cv_linear_8uc3/" + n).c_str(), Cv, z, CV_8UC3, cv::INTER_LINEAR, 0);
        }
#endif
    }
}

}  // namespace

int main(int argc, char **argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
