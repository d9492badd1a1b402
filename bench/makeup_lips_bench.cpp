// The lipstick per call against an OpenCV composite of the same work, one
// thread each: the portrait enlarged x2 into a 1920 x 1080 frame (lips about
// 200 x 80) with its points, YUYV and I420. Ours: the lip mask cached, gloss
// 0; with a gloss template at 50; and the first call (mask rebuilt every
// iteration) in lip modes 2 and 3. OpenCV: the mean of Y under the mask,
// then Y, U and V blended toward the colour weighted by the mask (CV_16U).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/portrait_fixture.h"
#include "makeup/effects/lips.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_image.h"
#include "memory/mem.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TERNAVO_HAVE_OPENCV_SHAPE
#include <opencv2/shape.hpp>
#endif

namespace {

constexpr int32_t kW = 1920, kH = 1080, kScale = 2;

// The enlarged portrait in one layout (caller code), with its 95 points.
struct Frame {
    std::vector<uint8_t> bytes;
    PmrImage img{};
    std::vector<LmvPoint> pts;
    explicit Frame(bool i420) : bytes(static_cast<size_t>(kW) * kH * 2, 128) {
        img.width = kW, img.height = kH;
        if (i420) {
            img.format = PMR_FMT_I420;
            img.plane[0] = bytes.data(), img.pitch[0] = kW;
            img.plane[1] = bytes.data() + kW * kH, img.pitch[1] = kW / 2;
            img.plane[2] = img.plane[1] + kW * kH / 4, img.pitch[2] = kW / 2;
        } else {
            img.format = PMR_FMT_YUYV;
            img.plane[0] = bytes.data(), img.pitch[0] = 2 * kW;
        }
        bench_portrait::PaintEnlarged(&img, kScale);
        pts = bench_portrait::ReadPoints(kScale);
    }
};

// Three highlight discs in the lip roles, as the test gloss template.
struct Gloss {
    std::vector<uint8_t> px = std::vector<uint8_t>(120 * 64, 0);
    LmvPoint anchors[6] = {{10, 32}, {60, 12}, {110, 32}, {60, 52}, {60, 29}, {60, 35}};
    Gloss() {
        const int blobs[3][2] = {{45, 20}, {75, 20}, {60, 44}};
        for (const auto &b : blobs)
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 120; ++x)
                    if ((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1]) <= 64) px[static_cast<size_t>(y * 120 + x)] = 255;
    }
    PmrModel Model() { return bench_portrait::GrayModel(px.data(), 120, 64, anchors, 6); }
};

struct Setup : bench_portrait::PoolEngine {
    Frame frame;
    Gloss gloss;
    Setup(bool i420, int mode, int glossLevel) : PoolEngine(32), frame(i420) {
        PMR_SetInputImage(e, &frame.img);
        SetFace(frame.pts, mode);
        PMR_SetLipStickIntensity(e, 80);
        PMR_SetLipStickColor(e, 0x4030C0);
        PMR_SetLipGlossIntensity(e, glossLevel);
        if (glossLevel > 0) e->lip.glossModel = gloss.Model();
    }
};

void LipStick(benchmark::State &state, bool i420, int mode, int glossLevel, bool rebuild) {
    Setup su(i420, mode, glossLevel);
    for (auto _ : state) {
        if (rebuild) PmrLip_DropMask(su.e);
        if (PMR_LipStick(su.e, &su.frame.img, 0, 0) != 0) state.SkipWithError("lipstick failed");
    }
}

// The gloss template's two halves bent onto the lip anchors (four pairs each).
void GlossBend(benchmark::State &state) {
    Setup su(true, 2, 50);
    PMR_GetLipMask(su.e, nullptr);
    LmvPoint anchors[6];
    PmrLip_EngineAnchors(su.e, anchors);
    const PmrPlane tmpl{su.gloss.px.data(), 120, 120, 64};
    for (auto _ : state) {
        LmvMask m{};
        if (PmrRegion_GlossTemplateWarp(su.pool, anchors, &m, &tmpl, su.gloss.anchors) != 0) state.SkipWithError("bend failed");
        PmrMask_Free(su.pool, &m);
    }
}
BENCHMARK(GlossBend)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(LipStick, cached_yuyv, false, 2, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LipStick, cached_i420, true, 2, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LipStick, gloss50_i420, true, 2, 50, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LipStick, first_mode2_i420, true, 2, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LipStick, first_mode3_i420, true, 3, 0, true)->Unit(benchmark::kMicrosecond);

#ifdef TERNAVO_HAVE_OPENCV
// The composite on the same I420 planes and lip rectangle.
void CvComposite(benchmark::State &state) {
    cv::setNumThreads(1);
    Setup su(true, 2, 0);
    LmvMask m{};
    PMR_GetLipMask(su.e, &m);
    const int l = std::max(m.left, 0) & ~1, t = std::max(m.top, 0) & ~1;
    const int r = std::min(m.right, kW) & ~1, b = std::min(m.bottom, kH) & ~1;
    const PmrImage &img = su.frame.img;
    cv::Mat y(kH, kW, CV_8UC1, img.plane[0], img.pitch[0]);
    cv::Mat u(kH / 2, kW / 2, CV_8UC1, img.plane[1], img.pitch[1]), v(kH / 2, kW / 2, CV_8UC1, img.plane[2], img.pitch[2]);
    cv::Mat mask(m.bottom - m.top, m.right - m.left, CV_8UC1, m.data, m.pitch);
    const cv::Rect box(l, t, r - l, b - t), inMask(l - m.left, t - m.top, r - l, b - t);
    const cv::Rect half(l / 2, t / 2, (r - l) / 2, (b - t) / 2);
    cv::Mat m8 = mask(inMask), m8h;
    cv::resize(m8, m8h, half.size(), 0, 0, cv::INTER_NEAREST);
    for (auto _ : state) {
        const double mean = cv::mean(y(box), m8)[0];
        const int targets[3] = {static_cast<int>(mean) + 20, 110, 170};
        cv::Mat planes[3] = {y(box), u(half), v(half)};
        const cv::Mat weights[3] = {m8, m8h, m8h};
        for (int c = 0; c < 3; ++c) {
            cv::Mat p16, w16, inv16, out;
            planes[c].convertTo(p16, CV_16U);
            weights[c].convertTo(w16, CV_16U);
            cv::subtract(cv::Scalar(255), w16, inv16);
            cv::multiply(p16, inv16, p16);
            cv::multiply(w16, cv::Scalar(targets[c]), w16);
            cv::add(p16, w16, out);
            out.convertTo(planes[c], CV_8U, 1.0 / 255);
        }
    }
}
BENCHMARK(CvComposite)->Unit(benchmark::kMicrosecond);
#endif

#ifdef TERNAVO_HAVE_OPENCV_SHAPE
// The same two bends by OpenCV's thin-plate spline: each half on a canvas of
// the size our bent mask takes, the same four pairs (relative to its origin).
void CvGlossBend(benchmark::State &state) {
    cv::setNumThreads(1);
    Setup su(true, 2, 50);
    PMR_GetLipMask(su.e, nullptr);
    LmvPoint a[6];
    PmrLip_EngineAnchors(su.e, a);
    const PmrPlane tmpl{su.gloss.px.data(), 120, 120, 64};
    LmvMask ours{};
    PmrRegion_GlossTemplateWarp(su.pool, a, &ours, &tmpl, su.gloss.anchors);
    const int w = std::max(ours.right - ours.left, 120), h = std::max(ours.bottom - ours.top, 64);
    const LmvPoint origin{ours.left, ours.top};
    PmrMask_Free(su.pool, &ours);
    const LmvPoint *t = su.gloss.anchors;
    const int sets[2][4] = {{0, 1, 2, 4}, {0, 2, 3, 5}};
    cv::Mat halves[2];
    std::vector<cv::Point2f> src[2], dst[2];
    std::vector<cv::DMatch> matches;
    for (int i = 0; i < 4; ++i) matches.emplace_back(i, i, 0.f);
    for (int k = 0; k < 2; ++k) {
        halves[k] = cv::Mat::zeros(h, w, CV_8UC1);
        const int from = k == 0 ? 0 : 32;
        cv::Mat(64, 120, CV_8UC1, su.gloss.px.data()).rowRange(from, from + 32).copyTo(halves[k](cv::Rect(0, from, 120, 32)));
        for (int i : sets[k]) {
            src[k].emplace_back(static_cast<float>(t[i].x), static_cast<float>(t[i].y));
            dst[k].emplace_back(static_cast<float>(a[i].x - origin.x), static_cast<float>(a[i].y - origin.y));
        }
    }
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            cv::Ptr<cv::ThinPlateSplineShapeTransformer> tps = cv::createThinPlateSplineShapeTransformer();
            tps->estimateTransformation(dst[k], src[k], matches);
            cv::Mat out;
            tps->warpImage(halves[k], out);
            benchmark::DoNotOptimize(out.data);
        }
    }
}
BENCHMARK(CvGlossBend)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
