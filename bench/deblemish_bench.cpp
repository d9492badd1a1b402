// Blemish removal on a 1920 x 1080 I420 frame with one 600 x 700 textured
// face and 30 dark spots: the whole feature per face (image restored outside
// the timing), and candidate detection alone on the face's work plane, side
// by side with OpenCV's Sobel, Canny, integral, matchTemplate (normalised
// correlation with the 11 x 11 ring) and connected components on the same
// plane.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/deblemish/tdb.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr LmvRect kFace{660, 190, 1260, 890};

struct Frame {
    std::vector<uint8_t> y, u, v;
    MrvImage view{};
    // v takes its size from u, which works because u is declared, and so initialised, first. view
    // keeps raw pointers into the three vectors, so a copied Frame would still show the source's
    // pixels.
    Frame() : y(static_cast<size_t>(kW) * kH), u(static_cast<size_t>(kW / 2) * (kH / 2), 110), v(u.size(), 150) {
        for (int yy = 0; yy < kH; ++yy)
            for (int x = 0; x < kW; ++x) {
                // A hash of the position, 0 to 8, so the texture repeats exactly from run to run;
                // with the sine wave, luma stays within 154 to 174.
                const uint32_t n = (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(yy) * 19349663u) % 9;
                y[static_cast<size_t>(yy) * kW + x] = static_cast<uint8_t>(160 + n + 6 * std::sin(x / 23.0 + yy / 31.0));
            }
        // Six columns by five rows of spots: i = 29 lands at 1160, 710, still well inside kFace,
        // and the 13 x 13 patches do not overlap.
        for (int i = 0; i < 30; ++i) {
            const int cx = 760 + (i % 6) * 80, cy = 430 + (i / 6) * 70;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    uint8_t &p = y[static_cast<size_t>(cy + dy) * kW + cx + dx];
                    // The centre loses 45, the middle of a side about 6 and a corner under 1. Luma
                    // is at least 154 before this, so the byte cannot wrap below zero.
                    p = static_cast<uint8_t>(p - 45 * std::exp(-(dx * dx + dy * dy) / 18.0));
                }
        }
        view.width = kW, view.height = kH, view.format = MRV_IDX_I420;
        view.pitch[0] = kW, view.pitch[1] = view.pitch[2] = kW / 2;
        view.plane[0] = y.data(), view.plane[1] = u.data(), view.plane[2] = v.data();
    }
};

std::vector<LmvPoint> FacePoints() {
    // 16 points of an upright face in the key-point order.
    const double l = kFace.left, t = kFace.top, w = 600, h = 700;
    // Fractions of the face box become frame pixels, truncated: P(.5, .75) is 660 + 300, 190 +
    // 525, so 960, 715.
    auto P = [&](double fx, double fy) { return LmvPoint{static_cast<int32_t>(l + fx * w), static_cast<int32_t>(t + fy * h)}; };
    return {P(.2, .35), P(.15, .27), P(.42, .27), P(.4, .35), P(.6, .35), P(.58, .27), P(.85, .27), P(.8, .35),
            P(.33, .78), P(.5, .75), P(.67, .78), P(.5, .83), P(.05, .55), P(.95, .55), P(.5, .99), P(.5, .58)};
}

void BM_Deblemish(benchmark::State &state) {
    Frame frame;
    const std::vector<uint8_t> pristine = frame.y;
    MrvEngine *engine = nullptr;
    if (MRV_Init(nullptr, 0, &engine) != 0) {
        state.SkipWithError("MRV_Init");
        return;
    }
    std::vector<LmvPoint> pts = FacePoints();
    LmvPointGroup group{pts.data(), 16};
    LmvRect rect = kFace;
    int32_t roll = 0;
    MrvFaceList faces{&rect, &roll, &group, 1, 0};
    MRV_SetInputImage(engine, &frame.view, &faces);
    const int s = 4, mw = kW / s, mh = kH / s;
    // Columns 165 to 314 and rows 47 to 221 of the 480 x 270 mask are skin: kFace divided by 4,
    // with 190 / 4 and 890 / 4 truncated.
    std::vector<uint8_t> mask(static_cast<size_t>(mw) * mh, 0);
    for (int y = kFace.top / s; y < kFace.bottom / s; ++y)
        for (int x = kFace.left / s; x < kFace.right / s; ++x) mask[static_cast<size_t>(y) * mw + x] = 255;
    MrvMask m{mw, mh, 0, mw, mask.data()};
    MRV_SkinMaskSet(engine, &m);
    for (auto _ : state) {
        state.PauseTiming();
        // The same view is source and target below, so without this a pass would start on the last
        // one's result. The spots exist only in luma, so this brings all 30 back. The sizes match,
        // so the copy reuses the buffer and view.plane[0] stays valid.
        frame.y = pristine;
        state.ResumeTiming();
        const int r = TDB_Deblemish(engine, &frame.view, &frame.view, 0, 0);
        if (r != 0) state.SkipWithError(("TDB_Deblemish " + std::to_string(r)).c_str());
    }
    MRV_Uninit(engine);
}
BENCHMARK(BM_Deblemish)->Unit(benchmark::kMillisecond);

// The face's work plane: gray image and a skin mask of 255.
struct WorkPlane {
    int w = 0, h = 0, pitch = 0, spotAreaLimit = 0;
    std::vector<uint8_t> gray, skin;
    WorkPlane() {
        Frame frame;
        LmvRect R;
        TDB_ExtendedFaceRect(&R, &kFace, kW, kH, 4);
        const int32_t factor = TDB_WorkFactor(kFace.right - kFace.left, kFace.bottom - kFace.top);
        // factor is 16.16 fixed point: 98304 (1.5) turns 900 pixels into 600. The 64-bit cast
        // keeps the shift from overflowing at widths of 32768 or more.
        w = static_cast<int>((static_cast<int64_t>(R.right - R.left) << 16) / factor);
        h = static_cast<int>((static_cast<int64_t>(R.bottom - R.top) << 16) / factor);
        pitch = (w + 3) & ~3;
        // Taken from the area in frame pixels, not work-plane pixels: 1000 x 1000 would give 976.
        spotAreaLimit = (R.right - R.left) * (R.bottom - R.top) / 1024;
        gray.resize(static_cast<size_t>(pitch) * h);
        skin.assign(gray.size(), 255);
        // A copy, so the crop to R changes only this view and the frame's own stays whole.
        MrvImage v = frame.view;
        v.format = MRV_FMT_I420;
        MrvImg_Offset(&v, R.left, R.top);
        v.width = R.right - R.left, v.height = R.bottom - R.top;
        TDB_SampleLuma(&v, gray.data(), pitch, w, h);
    }
};

// Nothing is restored between passes: the work plane is const and the results go to cand and cost,
// so the input stays the same.
void BM_Detection(benchmark::State &state) {
    const WorkPlane wp;
    std::vector<uint8_t> cand(wp.gray.size());
    std::vector<uint16_t> cost(wp.gray.size());
    const TdbDetectParams params{wp.spotAreaLimit, 1, nullptr};
    for (auto _ : state) {
        const int r = TDB_DetectBlemishes(nullptr, wp.gray.data(), wp.pitch, wp.skin.data(), cand.data(), wp.pitch,
                                          cost.data(), wp.pitch, wp.w, wp.h, &params);
        if (r != 0) state.SkipWithError("TDB_DetectBlemishes");
        benchmark::DoNotOptimize(cand.data());
    }
    state.counters["width"] = wp.w;
    state.counters["height"] = wp.h;
}
BENCHMARK(BM_Detection)->Unit(benchmark::kMicrosecond);

#ifdef TERNAVO_HAVE_OPENCV
void BM_OpenCvChain(benchmark::State &state) {
    cv::setNumThreads(1);
    const WorkPlane wp;
    // Wraps the plane without copying, so wp must outlive it; the const_cast holds because gray is
    // only read below.
    cv::Mat gray(wp.h, wp.w, CV_8UC1, const_cast<uint8_t *>(wp.gray.data()), wp.pitch);
    cv::Mat ring(11, 11, CV_8UC1);
    TDB_SpotKernel(ring.data, static_cast<int32_t>(ring.step), 11);
    cv::Mat gx, gy, edges, sum, sqsum, match, labels, stats, centroids, spots;
    for (auto _ : state) {
        // A 3 x 3 Sobel on bytes reaches plus or minus 1020, hence 16 bits; Canny then takes these
        // gradients instead of computing its own.
        cv::Sobel(gray, gx, CV_16S, 1, 0, 3);
        cv::Sobel(gray, gy, CV_16S, 0, 1, 3);
        cv::Canny(gx, gy, edges, 60, 100);
        cv::integral(gray, sum, sqsum, CV_32S, CV_64F);
        cv::matchTemplate(gray, ring, match, cv::TM_CCOEFF_NORMED);
        // compare yields bytes of 0 or 255, the 8-bit input that the labelling needs. match is 10
        // smaller each way than gray.
        cv::compare(match, 0.5, spots, cv::CMP_GT);
        cv::connectedComponentsWithStats(spots, labels, stats, centroids, 4);
        benchmark::DoNotOptimize(stats.data);
    }
}
BENCHMARK(BM_OpenCvChain)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
