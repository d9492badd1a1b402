// Skin brightening and foundation in place at levels (30, 50) with the
// parameter record's default colour, under a host mask at the frame's scale:
// an ellipse of 255 with a soft 8-sample edge over a centred box holding a
// third of the frame. Side by side with OpenCV over the same box: the mask
// weights resized to the luma and chroma boxes, then a linear blend of luma
// and of the interleaved chroma toward constant target planes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times an in-place complexion call against an OpenCV blend for five pixel layouts at two frame
// sizes. A Frame synthesises a picture in the layout its FormatCase names and keeps an engine view
// pointing into its own buffers. Both benchmarks get their mask from EllipseMask: the engine takes
// it whole, the OpenCV side cuts out the box that CentredBox returns. main registers the two sides
// of a case one after the other, and all registration has to be done before the run starts.
struct FormatCase {
    const char *name;
    int32_t index;
    int chromaShiftX, chromaShiftY;  // chroma box = luma box >> shift
};

const FormatCase kFormats[] = {{"NV12", MRV_IDX_NV12, 1, 1},
                               {"YUYV", MRV_IDX_YUYV, 1, 0},
                               {"I420", MRV_IDX_I420, 1, 1},
                               {"NV21", MRV_IDX_NV21, 1, 1},
                               {"I444", MRV_IDX_I444, 0, 0}};

// view holds raw pointers into planes, so a default copy of a Frame still points at the original's
// buffers. Only the pixel vectors of the copy are independent.
struct Frame {
    std::vector<uint8_t> planes[3];
    MrvImage view{};

    Frame(const FormatCase &f, int w, int h) {
        auto luma = [](int x, int y) { return (uint8_t)(120 + ((x * 7 + y * 13) % 60)); };
        auto chroma = [](int x, int y, int c) { return (uint8_t)(c ? 150 + (x + y) % 20 : 110 + (x * 3 + y) % 20); };
        view.format = (uint32_t)f.index;
        view.width = w;
        view.height = h;
        if (f.index == MRV_IDX_YUYV) {
            planes[0].resize((size_t)2 * w * h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    planes[0][(size_t)y * 2 * w + 2 * x] = luma(x, y);
                    // Chroma alternates with x: pixel 0 stores component 0 in byte 1 and pixel 1
                    // stores component 1 in byte 3, both from chroma column 0 because x / 2 is
                    // equal.
                    planes[0][(size_t)y * 2 * w + 2 * x + 1] = chroma(x / 2, y, x & 1);
                }
            view.pitch[0] = 2 * w;
            view.data = planes[0].data();
            return;
        }
        planes[0].resize((size_t)w * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) planes[0][(size_t)y * w + x] = luma(x, y);
        const int cw = w >> f.chromaShiftX, ch = h >> f.chromaShiftY;
        const bool interleaved = f.index == MRV_IDX_NV12 || f.index == MRV_IDX_NV21;
        view.pitch[0] = w;
        view.plane[0] = planes[0].data();
        // NV12 and NV21 get the same bytes here, so only view.format tells them apart.
        if (interleaved) {
            planes[1].resize((size_t)2 * cw * ch);
            for (int y = 0; y < ch; y++)
                for (int x = 0; x < 2 * cw; x++) planes[1][(size_t)y * 2 * cw + x] = chroma(x / 2, y, x & 1);
            view.pitch[1] = 2 * cw;
            view.plane[1] = planes[1].data();
            return;
        }
        for (int c = 1; c < 3; c++) {
            planes[c].resize((size_t)cw * ch);
            for (int y = 0; y < ch; y++)
                for (int x = 0; x < cw; x++) planes[c][(size_t)y * cw + x] = chroma(x, y, c - 1);
            view.pitch[c] = cw;
            view.plane[c] = planes[c].data();
        }
    }
};

// The centred third of the mask, in mask samples, and the ellipse over it.
struct MaskBox {
    int left, top, width, height;
};

MaskBox CentredBox(int mw, int mh) {
    // Dividing both sides by the square root of 3 leaves a third of the area. A 240 x 135 mask
    // gives a 138 x 77 box at (51, 29), which is 10626 of 32400 samples.
    const int bw = (int)(mw / std::sqrt(3.0)), bh = (int)(mh / std::sqrt(3.0));
    return {(mw - bw) / 2, (mh - bh) / 2, bw, bh};
}

std::vector<uint8_t> EllipseMask(int mw, int mh) {
    const MaskBox b = CentredBox(mw, mh);
    const double a = b.width / 2.0, c = b.height / 2.0, cx = b.left + a, cy = b.top + c;
    std::vector<uint8_t> mask((size_t)mw * mh, 0);
    for (int y = b.top; y < b.top + b.height; y++)
        for (int x = b.left; x < b.left + b.width; x++) {
            const double rho = std::hypot((x + 0.5 - cx) / a, (y + 0.5 - cy) / c);
            const double inside = (1.0 - rho) * std::min(a, c);  // samples from the edge
            // Four samples inside the edge give 127.5, stored as 127, and eight or more give 255.
            // The corners of the box lie outside the ellipse, come out negative and must be
            // clamped before the cast.
            mask[(size_t)y * mw + x] = (uint8_t)std::clamp(inside / 8.0 * 255.0, 0.0, 255.0);
        }
    return mask;
}

void BM_Complexion(benchmark::State &state, FormatCase f, int w, int h, int s) {
    Frame frame(f, w, h);
    const Frame pristine = frame;
    MrvEngine *engine = nullptr;
    if (MRV_Init(nullptr, MRV_CFG_ALL_FACES, &engine) != 0) {
        state.SkipWithError("MRV_Init");
        return;
    }
    MrvFaceList faces{};
    MRV_SetInputImage(engine, &frame.view, &faces);
    const int mw = w / s, mh = h / s;
    std::vector<uint8_t> mask = EllipseMask(mw, mh);
    MrvMask m{mw, mh, 0, mw, mask.data()};
    // No return on this failure: a skipped state runs none of its iterations, so control still
    // reaches MRV_Uninit and the engine is released.
    if (MRV_SkinMaskSet(engine, &m) != 0) state.SkipWithError("MRV_SkinMaskSet");
    MRV_SetSkinComplexionLevels(engine, 30, 50);
    MRV_SetSkinComplexionColor(engine, 0xEAC599);
    for (auto _ : state) {
        state.PauseTiming();
        // The call writes over its input, so without this a later iteration would work on already
        // treated pixels. The vectors have equal sizes, so the assignment reuses the storage and
        // the pointers in frame.view stay valid.
        for (int c = 0; c < 3; c++) frame.planes[c] = pristine.planes[c];
        state.ResumeTiming();
        const int r = MRV_SkinComplexion(engine, &frame.view, &frame.view, 0, 0);
        if (r != 0) state.SkipWithError(("MRV_SkinComplexion " + std::to_string(r)).c_str());
    }
    MRV_Uninit(engine);
}

#ifdef TERNAVO_HAVE_OPENCV
// The format enters only through its chroma shifts. Chroma is held as interleaved pairs in all
// cases, so NV12, NV21 and I420 do the same work here.
void BM_OpenCvBlend(benchmark::State &state, FormatCase f, int w, int h, int s) {
    cv::setNumThreads(4);
    const int mw = w / s, mh = h / s;
    const std::vector<uint8_t> mask = EllipseMask(mw, mh);
    const MaskBox b = CentredBox(mw, mh);
    // Untimed: the box as float weights scaled by the foundation's share.
    cv::Mat weights(b.height, b.width, CV_32FC1);
    // A mask sample of 255 becomes 0.3 and one of 127 about 0.15. Adding b.top and b.left turns
    // box coordinates back into those of the whole mask.
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++)
            weights.at<float>(y, x) = mask[(size_t)(b.top + y) * mw + b.left + x] / 255.0f * 0.3f;
    const cv::Size lumaBox(b.width * s, b.height * s);
    const cv::Size chromaBox(lumaBox.width >> f.chromaShiftX, lumaBox.height >> f.chromaShiftY);
    cv::Mat luma(h, w, CV_8UC1, cv::Scalar(150));
    cv::Mat uv(h >> f.chromaShiftY, w >> f.chromaShiftX, CV_8UC2, cv::Scalar(110, 150));
    const cv::Rect lumaRect(b.left * s, b.top * s, lumaBox.width, lumaBox.height);
    // At 1920 x 1080 and scale 8 the luma box is 1104 x 616 at (408, 232); shifts of 1 make the
    // chroma box 552 x 308 at (204, 116).
    const cv::Rect chromaRect(lumaRect.x >> f.chromaShiftX, lumaRect.y >> f.chromaShiftY, chromaBox.width,
                              chromaBox.height);
    const cv::Mat lumaTarget(lumaBox, CV_8UC1, cv::Scalar(188));
    const cv::Mat uvTarget(chromaBox, CV_8UC2, cv::Scalar(154, 103));
    cv::Mat wLuma, wChroma, cLuma, cChroma;
    for (auto _ : state) {
        cv::resize(weights, wLuma, lumaBox, 0, 0, cv::INTER_LINEAR);
        cv::resize(weights, wChroma, chromaBox, 0, 0, cv::INTER_LINEAR);
        cv::subtract(cv::Scalar(1.0), wLuma, cLuma);
        cv::subtract(cv::Scalar(1.0), wChroma, cChroma);
        // These headers share memory with luma and uv, and blendLinear finds an output of the
        // right size and type, so the result lands in the frame itself.
        cv::Mat lumaView = luma(lumaRect), uvView = uv(chromaRect);
        cv::blendLinear(lumaView, lumaTarget, cLuma, wLuma, lumaView);
        cv::blendLinear(uvView, uvTarget, cChroma, wChroma, uvView);
        benchmark::DoNotOptimize(luma.data);
        benchmark::DoNotOptimize(uv.data);
    }
}
#endif

}  // namespace

int main(int argc, char **argv) {
    // Both sizes divide down to the same 240 x 135 mask; the larger one has four times the pixels
    // under each mask sample.
    const int sizes[2][3] = {{1920, 1080, 8}, {3840, 2160, 16}};
    for (const auto &size : sizes) {
        const int w = size[0], h = size[1], s = size[2];
        const std::string tag = std::to_string(w) + "x" + std::to_string(h);
        for (const FormatCase &f : kFormats) {
            // Wall-clock time is used because the CPU time of the calling thread would leave out
            // work done on other threads.
            benchmark::RegisterBenchmark(("SkinComplexion/" + std::string(f.name) + "/" + tag).c_str(), BM_Complexion,
                                         f, w, h, s)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
#ifdef TERNAVO_HAVE_OPENCV
            benchmark::RegisterBenchmark(("OpenCV_blendLinear/" + std::string(f.name) + "/" + tag).c_str(),
                                         BM_OpenCvBlend, f, w, h, s)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
#endif
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
