// Reshape library: the engine's cycle per mode (init, intensity 100, in-place
// transform, release) on YUYV frames with one painted face about half the
// image height, upright and rolled by 30 degrees. Beside it, when OpenCV is
// found, single-threaded cv::remap over the same rectangles with a float map
// of the eye or slender profile (remap alone, and map fill plus remap).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_variants.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    std::array<LmvPoint, 95> points{};
    LmvRect rect{};
    RnvImage img() { return {width, height, 3, width * 2, bytes.data()}; }
};

// The fixture face next to this file's tree.
std::array<LmvPoint, 95> FixturePoints() {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../tests/data/synthetic-face.95.txt";
    std::ifstream in(path);
    std::array<LmvPoint, 95> p{};
    std::string line;
    int n = 0;
    while (std::getline(in, line) && n < 95) {
        if (line.empty() || line[0] == '#' || line.rfind("face", 0) == 0) continue;
        std::istringstream s(line);
        s >> p[n].x >> p[n].y;
        ++n;
    }
    if (n != 95) std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return p;
}

void PutLuma(Frame &f, int x, int y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < f.width && y < f.height) f.bytes[static_cast<size_t>(y) * f.width * 2 + 2 * x] = v;
}

// A textured frame with a skin ellipse, dark eyes, a nose ridge and lips.
Frame MakeFrame(int32_t width, int32_t height, double rollDegrees) {
    Frame f;
    f.width = width, f.height = height;
    f.bytes.resize(static_cast<size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &f.bytes[(static_cast<size_t>(y) * width + x) * 2];
            p[0] = static_cast<uint8_t>(40 + ((x * 7 + y * 3) & 63));
            p[1] = static_cast<uint8_t>(x & 1 ? 150 : 110);
        }
    const auto src = FixturePoints();
    const double scale = height * 0.5 / 300.0;  // fixture face rect is 300 high
    const double cx = 320, cy = 250, t = rollDegrees * M_PI / 180.0;
    for (int i = 0; i < 95; ++i) {
        const double x = (src[i].x - cx) * scale, y = (src[i].y - cy) * scale;
        f.points[i] = {static_cast<int32_t>(std::lround(width / 2.0 + x * std::cos(t) - y * std::sin(t))),
                       static_cast<int32_t>(std::lround(height / 2.0 + x * std::sin(t) + y * std::cos(t)))};
    }
    const int32_t half = static_cast<int32_t>(150 * scale);
    f.rect = {width / 2 - half * 4 / 5, height / 2 - half, width / 2 + half * 4 / 5, height / 2 + half};
    for (int y = f.rect.top; y < f.rect.bottom; ++y)
        for (int x = f.rect.left; x < f.rect.right; ++x) {
            const double dx = (x - width / 2.0) / (half * 0.8), dy = (y - height / 2.0) / half;
            if (dx * dx + dy * dy <= 1.0) PutLuma(f, x, y, static_cast<uint8_t>(170 + ((x ^ y) & 15)));
        }
    auto disc = [&](LmvPoint c, int r, uint8_t v) {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) PutLuma(f, c.x + x, c.y + y, v);
    };
    const int eyeR = static_cast<int>(10 * scale);
    disc({(f.points[39].x + f.points[45].x) / 2, (f.points[39].y + f.points[45].y) / 2}, eyeR, 30);
    disc({(f.points[51].x + f.points[57].x) / 2, (f.points[51].y + f.points[57].y) / 2}, eyeR, 30);
    for (int i = 75; i <= 86; ++i) disc(f.points[i], static_cast<int>(4 * scale), 90);
    for (int i = 63; i <= 66; ++i) disc(f.points[i], static_cast<int>(5 * scale), 210);
    return f;
}

int32_t Cycle(Frame &f, int32_t mode) {
    RnvHandle *h = nullptr;
    if (RNV_Init(nullptr, mode, &h) != 0) return -1;
    RNV_SetIntensity(h, 100);
    RnvImage img = f.img();
    RnvFaces faces = {&f.rect, nullptr, 1, f.points.data(), 95};
    const int32_t rc = RNV_Transform(h, &img, &faces, &img);
    RNV_UnInit(h);
    return rc;
}

void BM_Reshape(benchmark::State &state) {
    const int32_t mode = static_cast<int32_t>(state.range(0));
    Frame f = MakeFrame(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)),
                        static_cast<double>(state.range(3)));
    for (auto _ : state) {
        const int32_t rc = Cycle(f, mode);
        if (rc != 0) {
            state.SkipWithError("transform failed");
            break;
        }
        benchmark::DoNotOptimize(f.bytes.data());
    }
}

void Args(benchmark::internal::Benchmark *b) {
    for (auto size : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        for (int mode = 1; mode <= 6; ++mode) b->Args({mode, size.first, size.second, 0});
        for (int mode : {1, 3}) b->Args({mode, size.first, size.second, 30});
    }
    b->ArgNames({"mode", "w", "h", "roll"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Reshape)->Apply(Args);

#ifdef TERNAVO_HAVE_OPENCV

// The rectangles a mode works on, from the setup (eye rectangles as the warp
// driver places them), in the face's upright frame; with the turn that takes
// that frame into the image when the face is rolled.
struct ModeWork {
    std::vector<LmvRect> rects;
    int32_t roll = 0;
    float c = 1, s = 0, offX = 0, offY = 0;  // upright frame -> image
};

ModeWork ModeRects(Frame &f, int32_t mode) {
    RnvHandle *h = nullptr;
    ModeWork out;
    if (RnvCore_Init(&kRnvVariantLumivelle, nullptr, mode, &h) != 0) return out;
    RnvCore_SetIntensity(h, 100);
    RnvImage img = f.img();
    rnv::RegionList *list = nullptr;
    if (rnv::SetupFace(h, &img, &f.rect, f.points.data(), 95, mode, h->intensity, &list) == 0) {
        if (mode == rnv::kModeEyeEnlarge) {
            const rnv::Warp &w = *h->warp;
            LmvRect a, b;
            rnv::EyeRect(w.points[6], w.points[0], &a);
            rnv::EyeRect(w.points[1], w.points[7], &b);
            for (LmvRect r : {a, b}) {
                r.left = std::max(r.left, 0) & ~1, r.top = std::max(r.top, 0) & ~1;
                r.right = r.left + ((r.right - r.left) & ~3), r.bottom = r.top + ((r.bottom - r.top) & ~3);
                out.rects.push_back(r);
            }
        } else {
            for (int i = 0; i < list->count; ++i) out.rects.push_back(list->rects[i]);
        }
        if (h->roll != 0) {
            rnv::RotationCache turn = {};
            rnv::RotatePointsBack(&turn, f.width, f.height, h->rotatedWidth, h->rotatedHeight, h->roll, nullptr, 0,
                                  nullptr);
            out.roll = h->roll, out.c = turn.c, out.s = turn.s, out.offX = turn.offX, out.offY = turn.offY;
        }
    }
    rnv::FreeRegionList(nullptr, h->regionSet);
    RnvCore_UnInit(h);
    return out;
}

// The profile's source positions over a rectangle; for a rolled face they
// are turned from the upright frame into the image, as the turned renderers
// turn every pixel they map.
void FillMap(cv::Mat &mx, cv::Mat &my, int32_t mode, const ModeWork &work, const LmvRect &r) {
    const int w = mx.cols, h = mx.rows;
    const float s = 0.3f, a = 0.24f, b = 0.48f;
    for (int y = 0; y < h; ++y) {
        float *px = mx.ptr<float>(y), *py = my.ptr<float>(y);
        const float ny = 2.0f * y / h - 1.0f;
        for (int x = 0; x < w; ++x) {
            const float nx = 2.0f * x / w - 1.0f, r2 = nx * nx + ny * ny;
            float sx = nx, sy = ny;
            if (r2 < 1.0f) {
                if (mode == 1) {
                    sy = ny * (1.0f + (b - r2 * b) / 8.0f);
                    const float g = 1.0f + (1.0f - r2) * (ny / 2.0f + 0.6f);
                    sx = nx + a * (nx * g - nx);
                } else {
                    const float f = 1.0f - s + r2 * s;
                    sx = nx * f, sy = ny * f;
                }
            }
            px[x] = (sx + 1.0f) * 0.5f * w;
            py[x] = (sy + 1.0f) * 0.5f * h;
        }
        if (work.roll == 0) continue;
        for (int x = 0; x < w; ++x) {
            const float ux = px[x] + static_cast<float>(r.left), uy = py[x] + static_cast<float>(r.top);
            px[x] = work.c * ux - work.s * uy - work.offX;
            py[x] = work.s * ux + work.c * uy - work.offY;
        }
    }
}

// Upright faces remap their rectangle of the image; rolled faces remap the
// whole image through the turned map, so each rectangle's pixels sample the
// turned rectangle that our renderers work on.
void BM_OpenCvRemap(benchmark::State &state) {
    cv::setNumThreads(1);
    const int32_t mode = static_cast<int32_t>(state.range(0));
    const bool fill = state.range(4) != 0;
    Frame f = MakeFrame(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)),
                        static_cast<double>(state.range(3)));
    const ModeWork work = ModeRects(f, mode);
    cv::Mat image(f.height, f.width, CV_8UC2, f.bytes.data());
    std::vector<cv::Mat> mapx, mapy, outs;
    for (const LmvRect &r : work.rects) {
        const int w = std::max(r.right - r.left, 1), h = std::max(r.bottom - r.top, 1);
        mapx.emplace_back(h, w, CV_32F), mapy.emplace_back(h, w, CV_32F), outs.emplace_back(h, w, CV_8UC2);
        FillMap(mapx.back(), mapy.back(), mode, work, r);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < work.rects.size(); ++i) {
            const LmvRect &r = work.rects[i];
            if (fill) FillMap(mapx[i], mapy[i], mode, work, r);
            if (work.roll != 0) {
                cv::remap(image, outs[i], mapx[i], mapy[i], cv::INTER_LINEAR);
            } else {
                const cv::Rect roi(r.left, r.top, outs[i].cols, outs[i].rows);
                cv::remap(image(roi), outs[i], mapx[i], mapy[i], cv::INTER_LINEAR);
            }
        }
        benchmark::DoNotOptimize(outs.data());
    }
}

void CvArgs(benchmark::internal::Benchmark *b) {
    for (auto size : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (int fill : {0, 1}) {
            for (int mode = 1; mode <= 6; ++mode) b->Args({mode, size.first, size.second, 0, fill});
            for (int mode : {1, 3}) b->Args({mode, size.first, size.second, 30, fill});
        }
    b->ArgNames({"mode", "w", "h", "roll", "fill"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenCvRemap)->Apply(CvArgs);

#endif

}  // namespace

BENCHMARK_MAIN();
