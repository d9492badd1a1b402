// Makeup mask operations against OpenCV on the same planes, one thread each:
// radius-3 morphology (plain and fast erosion), the box mean, the fills and
// the feather, on a 400 x 400 face-sized plane and a 1920 x 1080 one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "makeup/toolkit/mask_kernels.h"
#include "makeup/toolkit/pmr_mask_ops.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct Size2 {
    int w, h;
    // Gives the suffix of the benchmark names, such as 400x400.
    std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
const Size2 kSizes[] = {{400, 400}, {1920, 1080}};

// A soft ellipse, or its threshold with an elliptic hole (a ring) for the fills.
std::vector<uint8_t> Plane(Size2 z, bool ring) {
    std::vector<uint8_t> p(static_cast<size_t>(z.w) * z.h);
    for (int y = 0; y < z.h; ++y)
        for (int x = 0; x < z.w; ++x) {
            // Measured from the pixel centre in units of the half axes, which are 0.45 of each
            // side. At 400 x 400 they are 180 pixels, so a margin of about 20 stays zero all round
            // and the background is one connected region that includes the corner.
            const double dx = (x + 0.5 - z.w / 2.0) / (z.w * 0.45), dy = (y + 0.5 - z.h / 2.0) / (z.h * 0.45);
            const double d = dx * dx + dy * dy;
            uint8_t v = d >= 1 ? 0 : static_cast<uint8_t>(255 * (1 - d));
            // The hole ends at d = 0.4, about 0.63 of the half axis: 114 of 180 pixels at 400 x
            // 400. It is zero like the background but cut off from it by the ring, which the fills
            // rely on.
            if (ring) v = d < 1 && d > 0.4 ? 255 : 0;
            p[static_cast<size_t>(y) * z.w + x] = v;
        }
    return p;
}

// kErode is the entry point (separable passes); kErodeTransposed the
// radius-3 pairwise kernel that writes each pass transposed.
enum Morph { kDilate, kErode, kErodeTransposed };

void Morphology(benchmark::State &state, Size2 z, Morph m) {
    // The scratch is allocated here so that no allocation falls inside the timed loop; just the
    // transposed erosion uses it.
    std::vector<uint8_t> p = Plane(z, false), scratch(static_cast<size_t>(pmr_mask::Erode3ScratchBytes(z.w, z.h)));
    // The operation runs in place and the plane is not reloaded, so from the second iteration on
    // the input is the previous output. CvMorphology works the same way.
    for (auto _ : state) {
        if (m == kDilate) PmrMask_Dilate(nullptr, p.data(), z.w, z.w, z.h, 3);
        if (m == kErode) PmrMask_Erode(nullptr, p.data(), z.w, z.w, z.h, 3);
        if (m == kErodeTransposed) pmr_mask::Erode3Transposed(p.data(), z.w, z.w, z.h, scratch.data());
        benchmark::DoNotOptimize(p.data());
    }
}

void BoxMean(benchmark::State &state, Size2 z, int size) {
    const std::vector<uint8_t> src = Plane(z, false);
    // A separate destination keeps the source unchanged, so all iterations blur the same plane and
    // need no reload.
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        PmrMask_BoxBlur(nullptr, src.data(), z.w, 16, dst.data(), z.w, 16, z.w, z.h, size);
        benchmark::DoNotOptimize(dst.data());
    }
}

void Flood(benchmark::State &state, Size2 z) {
    const std::vector<uint8_t> src = Plane(z, true);
    std::vector<uint8_t> dst(src.size());
    // PmrPlane takes a non-const pointer, hence the cast on the plane that is the source here.
    const PmrPlane s{const_cast<uint8_t *>(src.data()), z.w, z.w, z.h};
    PmrPlane d{dst.data(), z.w, z.w, z.h};
    for (auto _ : state) {
        // Clears the last fill so that each iteration starts from an empty destination. The
        // clearing is part of the measured time.
        std::memset(dst.data(), 0, dst.size());
        // The ring plane holds just 0 and 255, so the threshold of 128 parts background and hole
        // from the ring.
        PmrMask_FloodFill(nullptr, &s, &d, nullptr, nullptr, 0, 0, PmrMask_OpLess, 128, nullptr, 255);
        benchmark::DoNotOptimize(dst.data());
    }
}

void Holes(benchmark::State &state, Size2 z) {
    const std::vector<uint8_t> src = Plane(z, true);
    std::vector<uint8_t> p(src.size());
    for (auto _ : state) {
        // The fill works in place: without this reload the second iteration would find the hole
        // already closed. The copy is timed too.
        std::memcpy(p.data(), src.data(), p.size());
        PmrMask_FillHoles(nullptr, p.data(), z.w, z.w, z.h, PmrMask_OpLess, 128, 255);
        benchmark::DoNotOptimize(p.data());
    }
}

void Feather(benchmark::State &state, Size2 z) {
    const std::vector<uint8_t> src = Plane(z, true);
    std::vector<uint8_t> p(src.size());
    for (auto _ : state) {
        // Reloaded because the feather is in place; otherwise each iteration would soften an edge
        // that is already soft.
        std::memcpy(p.data(), src.data(), p.size());
        PmrMask_Feather(nullptr, p.data(), z.w, z.w, z.h, 63, 3);
        benchmark::DoNotOptimize(p.data());
    }
}

#ifdef TERNAVO_HAVE_OPENCV
void CvMorphology(benchmark::State &state, Size2 z, bool dilate) {
    cv::setNumThreads(1);
    std::vector<uint8_t> bytes = Plane(z, false);
    cv::Mat p(z.h, z.w, CV_8UC1, bytes.data());
    // A radius of 3 spans 2 * 3 + 1 = 7 pixels, so this square matches the radius passed in
    // Morphology.
    const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
    for (auto _ : state) {
        if (dilate)
            cv::dilate(p, p, k);
        else
            cv::erode(p, p, k);
        benchmark::DoNotOptimize(p.data);
    }
}

void CvBlur(benchmark::State &state, Size2 z, int size) {
    cv::setNumThreads(1);
    std::vector<uint8_t> bytes = Plane(z, false);
    const cv::Mat src(z.h, z.w, CV_8UC1, bytes.data());
    cv::Mat dst;
    for (auto _ : state) {
        // Pixels outside the plane count as zero. The anchor (-1, -1) means the kernel centre; for
        // the even size 16 that is index 8, so the window reaches 8 pixels back and 7 forward.
        cv::blur(src, dst, cv::Size(size, size), cv::Point(-1, -1), cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
}

// The background flooded from a corner (4-connected); holes: what it did not reach.
void CvFlood(benchmark::State &state, Size2 z, bool holes) {
    cv::setNumThreads(1);
    std::vector<uint8_t> bytes = Plane(z, true);
    const cv::Mat src(z.h, z.w, CV_8UC1, bytes.data());
    cv::Mat work, unreached;
    for (auto _ : state) {
        src.copyTo(work);
        // Zero tolerance keeps the flood on pixels equal to the corner's 0. It paints 128, a value
        // the ring plane does not contain, so the reached background can be told from the
        // unreached hole.
        cv::floodFill(work, cv::Point(0, 0), cv::Scalar(128), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
        if (holes) {
            // Pixels still 0 are the hole; the compare turns them into 255 and the rest into 0.
            // Joined with the source this gives a solid ellipse, while the background stays 0
            // because it is 0 in both.
            cv::compare(work, cv::Scalar(0), unreached, cv::CMP_EQ);
            cv::bitwise_or(src, unreached, work);
        }
        benchmark::DoNotOptimize(work.data);
    }
}
#endif

void Register() {
    // The names depend on the size, so the cases are registered at run time. The library copies
    // the name, so the temporary string may end with the statement.
    for (const Size2 &z : kSizes) {
        const std::string n = z.Name();
        benchmark::RegisterBenchmark(("dilate_r3/" + n).c_str(), Morphology, z, kDilate);
        benchmark::RegisterBenchmark(("erode_r3/" + n).c_str(), Morphology, z, kErode);
        benchmark::RegisterBenchmark(("erode_r3_transposed/" + n).c_str(), Morphology, z, kErodeTransposed);
        benchmark::RegisterBenchmark(("boxmean5/" + n).c_str(), BoxMean, z, 5);
        benchmark::RegisterBenchmark(("boxmean16/" + n).c_str(), BoxMean, z, 16);
        benchmark::RegisterBenchmark(("floodfill/" + n).c_str(), Flood, z);
        benchmark::RegisterBenchmark(("fillholes/" + n).c_str(), Holes, z);
        benchmark::RegisterBenchmark(("feather/" + n).c_str(), Feather, z);
#ifdef TERNAVO_HAVE_OPENCV
        benchmark::RegisterBenchmark(("cv_dilate7x7/" + n).c_str(), CvMorphology, z, true);
        benchmark::RegisterBenchmark(("cv_erode7x7/" + n).c_str(), CvMorphology, z, false);
        benchmark::RegisterBenchmark(("cv_blur5/" + n).c_str(), CvBlur, z, 5);
        benchmark::RegisterBenchmark(("cv_blur16/" + n).c_str(), CvBlur, z, 16);
        benchmark::RegisterBenchmark(("cv_floodfill4/" + n).c_str(), CvFlood, z, false);
        benchmark::RegisterBenchmark(("cv_floodfill4_holes/" + n).c_str(), CvFlood, z, true);
#endif
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Must come before the run, which sees just the benchmarks registered by then.
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
