// Skin softening in place at level 50 over one centred face covering a third
// of the frame (W/sqrt3 x H/sqrt3), with the mask at detection scale; side by
// side with OpenCV's bilateral filter on the luma of the same region and its
// edge-preserving filter on the region as BGR (conversion outside the timing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/skin_soften/tss.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TERNAVO_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif

namespace {

// Synthetic input frame plus its centred face rectangle; view holds raw pointers into the vectors,
// so they must not be reallocated while view is in use.
struct Frame {
    int width, height;
    bool nv12;
    std::vector<uint8_t> luma, chroma;  // NV12: two planes; YUYV: luma holds the packed plane
    MrvImage view{};
    int faceLeft, faceTop, faceWidth, faceHeight;

    Frame(int w, int h, bool isNv12) : width(w), height(h), nv12(isNv12) {
        // Dividing both sides by sqrt(3) gives a third of the area: 1280 x 720 yields 739 x 415 at
        // (270, 152).
        faceWidth = (int)(w / std::sqrt(3.0));
        faceHeight = (int)(h / std::sqrt(3.0));
        faceLeft = (w - faceWidth) / 2;
        faceTop = (h - faceHeight) / 2;
        // Hash of the coordinates reduced to -12..12, the same on each run.
        auto noise = [](int x, int y) { return (int)(((uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u) % 25) - 12; };
        // Stays within 138..170, from 150 - 12 + 0 up to 150 + 12 + 8, so the cast to a byte loses
        // nothing.
        auto Y = [&](int x, int y) { return (uint8_t)(150 + noise(x, y) + (x / 97 + y / 89) % 9); };
        if (nv12) {
            luma.resize((size_t)w * h);
            chroma.resize((size_t)w * (h / 2));
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) luma[(size_t)y * w + x] = Y(x, y);
            // Interleaved pairs U = 110, V = 160; the YUYV branch uses the same pair, so both
            // formats show the same colour.
            for (size_t i = 0; i < chroma.size(); i++) chroma[i] = (i & 1) ? 160 : 110;
            view.format = MRV_IDX_NV12;
            view.pitch[0] = view.pitch[1] = w;
            view.plane[0] = luma.data();
            view.plane[1] = chroma.data();
        } else {
            luma.resize((size_t)2 * w * h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    // Two bytes per pixel: luma, then U at even x and V at odd x.
                    uint8_t *p = &luma[(size_t)y * 2 * w + 2 * x];
                    p[0] = Y(x, y);
                    p[1] = (x & 1) ? 160 : 110;
                }
            view.format = MRV_IDX_YUYV;
            view.pitch[0] = 2 * w;
            view.data = luma.data();
        }
        view.width = w;
        view.height = h;
    }
};

void BM_SkinSoften(benchmark::State &state, int w, int h, bool nv12, int mode) {
    Frame frame(w, h, nv12);
    // Copies the pixel vectors; the copied view still points into frame, so only luma and chroma
    // are used from here.
    const Frame pristine = frame;
    MrvEngine *engine = nullptr;
    if (MRV_Init(nullptr, MRV_CFG_ALL_FACES, &engine) != 0) {
        state.SkipWithError("MRV_Init");
        return;
    }
    MrvFaceList faces{};
    MRV_SetInputImage(engine, &frame.view, &faces);
    const int s = core::DetectionScale((uint32_t)w, (uint32_t)h);
    const int mw = w / s, mh = h / s;
    // The mask is drawn from the frame's own rectangle, not from the returned face list, so the
    // masked area does not depend on detection. With s = 4, a 1280 x 720 frame would get a 320 x
    // 180 mask set in columns 67..251 and rows 38..140.
    std::vector<uint8_t> mask((size_t)mw * mh, 0);
    for (int y = frame.faceTop / s; y < (frame.faceTop + frame.faceHeight) / s; y++)
        for (int x = frame.faceLeft / s; x < (frame.faceLeft + frame.faceWidth) / s; x++) mask[(size_t)y * mw + x] = 255;
    MrvMask m{mw, mh, 0, mw, mask.data()};
    MRV_SkinMaskSet(engine, &m);
    TSS_SetLevel(engine, 50);
    TSS_SetMode(engine, mode);
    for (auto _ : state) {
        state.PauseTiming();
        // Softening runs in place, so the pixels are put back before each run, outside the timing.
        // The sizes match, so assignment reuses the storage and the pointers in view stay valid.
        frame.luma = pristine.luma;
        frame.chroma = pristine.chroma;
        state.ResumeTiming();
        const int r = TSS_SkinSoften(engine, &frame.view, &frame.view, 0, 0);
        if (r != 0) state.SkipWithError(("TSS_SkinSoften " + std::to_string(r)).c_str());
    }
    MRV_Uninit(engine);
}

#ifdef TERNAVO_HAVE_OPENCV
void BM_Bilateral(benchmark::State &state, int w, int h) {
    Frame frame(w, h, true);
    cv::setNumThreads(4);
    // Wraps the luma without copying; clone then gives the region its own contiguous rows.
    cv::Mat full(h, w, CV_8UC1, frame.luma.data());
    cv::Mat region = full(cv::Rect(frame.faceLeft, frame.faceTop, frame.faceWidth, frame.faceHeight)).clone();
    cv::Mat out;
    for (auto _ : state) {
        // bilateralFilter does not work in place, so the result goes to out; region stays
        // unchanged and needs no reset.
        cv::bilateralFilter(region, out, 9, 30, 7);
        benchmark::DoNotOptimize(out.data);
    }
}
#endif

#ifdef TERNAVO_HAVE_OPENCV_PHOTO
void BM_EdgePreserving(benchmark::State &state, int w, int h) {
    Frame frame(w, h, true);
    cv::setNumThreads(4);
    // OpenCV expects NV12 as one single-channel image of h * 3 / 2 rows, the chroma straight after
    // the luma: 1080 rows for 720 lines.
    cv::Mat yuv(h + h / 2, w, CV_8UC1);
    std::memcpy(yuv.data, frame.luma.data(), frame.luma.size());
    std::memcpy(yuv.data + frame.luma.size(), frame.chroma.data(), frame.chroma.size());
    cv::Mat bgr;
    cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV12);
    cv::Mat region = bgr(cv::Rect(frame.faceLeft, frame.faceTop, frame.faceWidth, frame.faceHeight)).clone();
    cv::Mat out;
    for (auto _ : state) {
        cv::edgePreservingFilter(region, out, cv::RECURS_FILTER, 60, 0.4f);
        benchmark::DoNotOptimize(out.data);
    }
}
#endif

}  // namespace

int main(int argc, char **argv) {
    const int sizes[3][2] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    for (const auto &size : sizes) {
        const int w = size[0], h = size[1];
        const std::string tag = std::to_string(w) + "x" + std::to_string(h);
        for (int mode : {0x103, 0})
            for (bool nv12 : {true, false}) {
                const std::string name = "SkinSoften/" + std::string(nv12 ? "NV12" : "YUYV") + "/mode" +
                                         (mode ? "0x103" : "0") + "/" + tag;
                // Registered at run time because names and arguments come from the loops; this has
                // to happen before RunSpecifiedBenchmarks.
                benchmark::RegisterBenchmark(name.c_str(), BM_SkinSoften, w, h, nv12, mode)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
#ifdef TERNAVO_HAVE_OPENCV
        benchmark::RegisterBenchmark(("OpenCV_bilateralFilter/luma/" + tag).c_str(), BM_Bilateral, w, h)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#endif
#ifdef TERNAVO_HAVE_OPENCV_PHOTO
        benchmark::RegisterBenchmark(("OpenCV_edgePreservingFilter/BGR/" + tag).c_str(), BM_EdgePreserving, w, h)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#endif
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
