// A fresh iris detection of one face on two flat iris discs, at 1080p (eyes
// 200 apart) and 4K (400 apart): the eye-patch frame keeps the work the
// same. Beside it, when OpenCV is installed, cv::HoughCircles on the same two
// eye crops (one thread), so the ratio ours / OpenCV reads directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "makeup/iris/pmr_iris.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct Scene {
    int w, h, apart, r;
    std::vector<uint8_t> yuyv;
    LmvRect boxes[2];
    LmvPoint centres[2];
};

Scene MakeScene(int w, int h, int apart) {
    Scene s{w, h, apart, apart / 12, std::vector<uint8_t>(static_cast<size_t>(w) * h * 2), {}, {}};
    s.centres[0] = {w / 2 - apart / 2, h / 2};
    s.centres[1] = {w / 2 + apart / 2, h / 2};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t luma = 200;
            for (const LmvPoint &c : s.centres)
                if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= s.r * s.r) luma = 50;
            uint8_t *px = &s.yuyv[static_cast<size_t>(y) * w * 2 + static_cast<size_t>(x) * 2];
            px[0] = luma;
            px[1] = 128;
        }
    // Eye boxes as the 16-point outline gives them: corners at centre +- 30
    // (scaled with the eye distance).
    const int half = apart * 30 / 200;
    for (int i = 0; i < 2; ++i)
        s.boxes[i] = {s.centres[i].x - half, s.centres[i].y, s.centres[i].x + half + 1, s.centres[i].y + 1};
    return s;
}

const Scene &SceneOf(int which) {
    static const Scene hd = MakeScene(1920, 1080, 200), uhd = MakeScene(3840, 2160, 400);
    return which == 0 ? hd : uhd;
}

void BM_IrisDetect(benchmark::State &state) {
    const Scene &s = SceneOf(static_cast<int>(state.range(0)));
    PmrEngine *e = nullptr;
    if (PMR_InitialEngine(nullptr, &e) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    PmrImage img{};
    img.format = PMR_API_YUYV;
    img.width = s.w;
    img.height = s.h;
    img.plane[0] = const_cast<uint8_t *>(s.yuyv.data());
    img.pitch[0] = s.w * 2;
    PmrIris_SetEyeBoxes(e, &s.boxes[0], &s.boxes[1]);
    PmrIrisCircle a{}, b{};
    for (auto _ : state) {
        PMR_SetInputImage(e, &img);  // drops every cached result
        benchmark::DoNotOptimize(PMR_IrisDetect(e, &a, &b));
    }
    state.counters["r"] = a.r;
    PMR_UninitialEngine(e);
}
BENCHMARK(BM_IrisDetect)->Arg(0)->Arg(1)->ArgName("4k")->Unit(benchmark::kMicrosecond);

#ifdef TERNAVO_HAVE_OPENCV
// The same eye boxes (grown a tenth toward the other eye) cut from the luma.
void BM_HoughCirclesTwoEyes(benchmark::State &state) {
    cv::setNumThreads(1);
    const Scene &s = SceneOf(static_cast<int>(state.range(0)));
    const int bw = s.apart * 2 * 5 / 32, bh = s.apart * 2 / 8, grow = bw / 10;
    std::vector<cv::Mat> crops;
    for (int i = 0; i < 2; ++i) {
        const int left = s.centres[i].x - bw / 2 - (i == 1 ? grow : 0), top = s.centres[i].y - bh / 2;
        cv::Mat crop(bh, bw + grow, CV_8UC1);
        for (int y = 0; y < crop.rows; ++y)
            for (int x = 0; x < crop.cols; ++x)
                crop.at<uint8_t>(y, x) = s.yuyv[static_cast<size_t>(top + y) * s.w * 2 + static_cast<size_t>(left + x) * 2];
        crops.push_back(crop);
    }
    const int rMin = s.apart * 10 / 192, rMax = s.apart * 8 / 64;
    std::vector<cv::Vec3f> found;
    for (auto _ : state) {
        for (const cv::Mat &crop : crops) {
            cv::HoughCircles(crop, found, cv::HOUGH_GRADIENT, 1, crop.cols, 100, 10, rMin, rMax);
            benchmark::DoNotOptimize(found.data());
        }
    }
    state.counters["r"] = found.empty() ? 0 : found[0][2];
}
BENCHMARK(BM_HoughCirclesTwoEyes)->Arg(0)->Arg(1)->ArgName("4k")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
