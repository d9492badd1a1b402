// Brow, liner and shadow (four layers, sparkle, glitter) on the synthetic
// face enlarged x2.25 into 1920 x 1080 and x4.5 into 3840 x 2160, in YUYV
// and NV12, beside OpenCV doing comparable work on the same boxes, one
// thread each: the brow against a distance transform, a remap and a
// template warp over its box; the strokes against a warp and a masked
// multiply; the shadow against two warps per layer and eye and a colour
// round trip of the eye region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "makeup/pmr_engine.h"
#include "memory/mem.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Returns up to 95 points, read from a path relative to this source file as it was compiled, so
// the source tree must be in place at run time. Each coordinate is scaled, then rounded: 100.3 at
// 2.25 becomes 226.
std::vector<LmvPoint> FacePoints(double scale) {
    std::string here = __FILE__;
    std::ifstream f(here.substr(0, here.rfind('/')) + "/../tests/data/synthetic-face.95.txt");
    std::vector<LmvPoint> pts;
    // Comments and the face line do not start with two numbers.
    for (std::string line; std::getline(f, line) && pts.size() < 95;) {
        std::istringstream in(line);
        double x, y;
        if (in >> x >> y) pts.push_back(LmvPoint{int32_t(std::lround(x * scale)), int32_t(std::lround(y * scale))});
    }
    return pts;
}

// Gray templates drawn from a value function, one plane each.
struct Planes {
    int32_t w, h;
    std::vector<std::vector<uint8_t>> px;
    std::vector<LmvPoint> anchors;
    template <typename F>
    Planes(int32_t w_, int32_t h_, int32_t n, std::vector<LmvPoint> a, F value) : w(w_), h(h_), anchors(std::move(a)) {
        for (int32_t k = 0; k < n; ++k) {
            std::vector<uint8_t> p(static_cast<size_t>(w) * h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = value(k, x, y);
            px.push_back(std::move(p));
        }
    }
    // The model borrows: its plane and anchor pointers lead into this object, which must outlive
    // the model and keep its vectors unchanged.
    PmrModel Model() {
        PmrModel m{};
        // The plane count is added to the base: one plane gives 0x10100011, four give 0x10100014.
        m.format = 0x10100010u + static_cast<uint32_t>(px.size());
        m.width = w, m.height = h;
        for (size_t k = 0; k < px.size(); ++k) m.plane[k] = px[k].data(), m.pitch[k] = w;
        m.anchors = anchors.data(), m.anchorCount = static_cast<int32_t>(anchors.size());
        return m;
    }
};

uint8_t Soft(double inside) { return static_cast<uint8_t>(std::clamp(inside, 0.0, 1.0) * 255.0); }

struct Templates {
    // Dark on light: 0 on the brow, 255 around it. The centre line is y = 12 + 10 * u * u, through
    // the anchors (x = 8 gives u = -1, y = 22); rows within 6 of it are solid and the edge fades
    // out at 10.
    Planes brow{120, 32, 1, {{8, 22}, {60, 12}, {112, 22}}, [](int, int x, int y) {
                    const double u = (x - 60) / 52.0;
                    return static_cast<uint8_t>(255 - Soft((10.0 - std::fabs(y - 12.0 - 10.0 * u * u)) / 4.0));
                }};
    // yl runs straight from 18 at x = 4 up to 6 at x = 32 and back to 18 at x = 60, through the
    // three anchors. The stroke, again 0 on 255, fills the six rows above it and is solid in their
    // middle.
    Planes upper{64, 24, 1, {{4, 18}, {32, 6}, {60, 18}}, [](int, int x, int y) {
                     const double yl = x < 32 ? 18.0 - (x - 4) * 12.0 / 28.0 : 6.0 + (x - 32) * 12.0 / 28.0;
                     return static_cast<uint8_t>(255 - Soft(std::min(yl - y, 6.0 - (yl - y)) / 2.0));
                 }};
    // Here ink is high, not low. Layer k is an ellipse centred at x = 30 + 12k, so 30, 42, 54 and
    // 66; it is full out to 0.6 of the radius and fades to 0 at the rim.
    Planes shadow{96, 64, 4, {{8, 40}, {48, 0}, {88, 40}, {48, 52}}, [](int k, int x, int y) {
                      const double dx = (x - 30.0 - 12.0 * k) / 28.0, dy = (y - 26.0) / 16.0;
                      return Soft((1.0 - std::sqrt(dx * dx + dy * dy)) / 0.4);
                  }};
    // No anchors, so Model() reports an anchorCount of 0. One pixel in 11 along a row is 0 and the
    // rest 255; glitter has it the other way round, with one in 13 lit.
    Planes sparkle{48, 32, 1, {}, [](int, int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) % 11 ? 255 : 0); }};
    Planes glitter{96, 64, 2, {{8, 40}, {88, 40}},
                   [](int k, int x, int y) { return static_cast<uint8_t>((x * 5 + y * 11 + 3 * k) % 13 ? 0 : 255); }};
    // Two half ellipses, 16 rows tall above the centre line and 14 below, so that the height
    // matches the anchors' rows 0 and 30.
    Planes eyeArea{64, 32, 1, {{0, 16}, {32, 0}, {63, 16}, {32, 30}}, [](int, int x, int y) {
                       const double u = (x - 31.5) / 31.5, v = (y - 16.0) / (y < 16 ? 16.0 : 14.0);
                       return static_cast<uint8_t>(u * u + v * v <= 1.0 ? 255 : 0);
                   }};
};

// kFrames and kScales are read with the same index, the benchmark's first argument; both double
// from entry 0 to entry 1.
const int32_t kFrames[2][2] = {{1920, 1080}, {3840, 2160}};
const double kScales[2] = {2.25, 4.5};

// One frame with its engine, the face's points and the templates set.
struct Setup {
    // Must be declared before pool, whose initialiser uses it. 64-bit elements give the memory
    // 8-byte alignment; 16777216 of them make 134217728 bytes, which still fits the 32-bit size.
    std::vector<uint64_t> buffer = std::vector<uint64_t>(128u << 17);  // 128 MB
    MemPool *pool = Mem_PoolCreate(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    PmrEngine *e = nullptr;
    Templates t;
    int32_t w, h;
    bool nv12;
    std::vector<uint8_t> luma, chroma;
    PmrImage img{};
    std::vector<LmvPoint> pts;
    Setup(int size, bool nv12_) : w(kFrames[size][0]), h(kFrames[size][1]), nv12(nv12_) {
        pts = FacePoints(kScales[size]);
        luma.assign(static_cast<size_t>(w) * h * (nv12 ? 1 : 2), 0);
        chroma.assign(nv12 ? static_cast<size_t>(w) * h / 2 : 0, 128);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t v = static_cast<uint8_t>(150 + ((x / 7 + y / 5) % 40));
                if (nv12) luma[static_cast<size_t>(y) * w + x] = v;
                else luma[(static_cast<size_t>(y) * w + x) * 2] = v, luma[(static_cast<size_t>(y) * w + x) * 2 + 1] = 128;
            }
        img.format = nv12 ? PMR_API_NV12 : PMR_API_YUYV;
        img.width = w, img.height = h;
        img.plane[0] = luma.data(), img.pitch[0] = nv12 ? w : 2 * w;
        if (nv12) img.plane[1] = chroma.data(), img.pitch[1] = w;
        PMR_InitialEngine(pool, &e);
        PMR_SetInputFaceOutline(e, pts.data(), 95);
        PmrModel m = t.brow.Model();
        PMR_SetEyeBrowModel(e, &m);
        m = t.upper.Model();
        PMR_SetUpperEyeLineModel(e, &m);
        PMR_SetLowerEyeLineModel(e, &m);
        PMR_EnableLowerEyeLine(e, 1);
        m = t.shadow.Model();
        PMR_SetEyeShadowModel(e, &m);
        m = t.sparkle.Model();
        PMR_SetEyeSparkleModel(e, &m);
        // These two are written straight into the engine record. They point at pixels owned by t,
        // so t has to live as long as the engine is used.
        e->shadow.glitterModel = t.glitter.Model();
        e->eyeAreaTemplate = t.eyeArea.Model();
        const int32_t levels[4] = {60, 50, 40, 30};
        PMR_SetEyeShadowMultiIntensity(e, levels, 4);
        PMR_SetEyeSparkleMultiIntensity(e, levels, 4);
    }
    // The body runs before any member is destroyed, so the engine goes while its pool, buffer and
    // templates still exist.
    ~Setup() { PMR_UninitialEngine(e); }
};

// s.img is the only image passed and is not painted again between passes, so each pass starts from
// what the last one left.
void Ours(benchmark::State &state, int32_t (*effect)(PmrEngine *, const PmrImage *, int32_t, int32_t)) {
    Setup s(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        if (effect(s.e, &s.img, 0, 0) != 0) state.SkipWithError("effect failed");
        benchmark::DoNotOptimize(s.luma[0]);
    }
}

void OursBrow(benchmark::State &state) { Ours(state, PMR_Eyebrow); }
void OursLine(benchmark::State &state) { Ours(state, PMR_EyeLine); }
void OursShadow(benchmark::State &state) { Ours(state, PMR_EyeShadow); }

void Args(benchmark::internal::Benchmark *b) {
    for (int size : {0, 1})
        for (int nv12 : {0, 1}) b->Args({size, nv12});
    b->ArgNames({"4k", "nv12"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(OursBrow)->Apply(Args);
BENCHMARK(OursLine)->Apply(Args);
BENCHMARK(OursShadow)->Apply(Args);

#ifdef TERNAVO_HAVE_OPENCV

// The luma plane (and for YUYV the interleaved one) as OpenCV sees it.
cv::Mat LumaOf(Setup &s) {
    // No copy: writes to the matrix land in s.luma. YUYV is seen as two channels, with luma in the
    // first.
    return s.nv12 ? cv::Mat(s.h, s.w, CV_8UC1, s.luma.data()) : cv::Mat(s.h, s.w, CV_8UC2, s.luma.data());
}

// The margin is grow times the width on all four sides, then the frame clips the box: points 100
// wide and 40 tall with grow 0.5 give 200 x 140. n must be at least 1, or the start values
// overflow in r - l.
cv::Rect BoxOf(const std::vector<LmvPoint> &p, int first, int n, double grow, int w, int h) {
    int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (int i = first; i < first + n; ++i)
        l = std::min(l, p[static_cast<size_t>(i)].x), t = std::min(t, p[static_cast<size_t>(i)].y),
        r = std::max(r, p[static_cast<size_t>(i)].x), b = std::max(b, p[static_cast<size_t>(i)].y);
    const int g = static_cast<int>(grow * (r - l));
    return cv::Rect(l - g, t - g, r - l + 2 * g, b - t + 2 * g) & cv::Rect(0, 0, w, h);
}

// The map of the template's first three anchors onto `to`, in the frame of `box`.
cv::Mat Affine(const PmrModel &m, const LmvPoint *to, const cv::Rect &box) {
    const cv::Point2f f[3] = {{float(m.anchors[0].x), float(m.anchors[0].y)}, {float(m.anchors[1].x), float(m.anchors[1].y)},
                              {float(m.anchors[2].x), float(m.anchors[2].y)}};
    const cv::Point2f d[3] = {{float(to[0].x), float(to[0].y)}, {float(to[1].x), float(to[1].y)}, {float(to[2].x), float(to[2].y)}};
    cv::Mat a = cv::getAffineTransform(f, d);
    // Moves the target from frame to box coordinates: a point at 500, 300 in a box starting at
    // 450, 260 lands at 50, 40. getAffineTransform returns doubles, hence at<double>.
    a.at<double>(0, 2) -= box.x, a.at<double>(1, 2) -= box.y;
    return a;
}

// One OpenCV side: the frame, one template as a matrix, one thread.
struct CvRun {
    // Declaration order matters: frame and tm are built from s, and tmpl from tm. Neither matrix
    // owns its pixels, so both are valid only while s lives.
    Setup s;
    cv::Mat frame;
    PmrModel tm;
    cv::Mat tmpl;
    CvRun(benchmark::State &state, Planes Templates::*which)
        : s(static_cast<int>(state.range(0)), state.range(1) != 0), frame(LumaOf(s)), tm((s.t.*which).Model()),
          tmpl(tm.height, tm.width, CV_8UC1, tm.plane[0]) {
        cv::setNumThreads(1);
    }
};

void CvBrow(benchmark::State &state) {
    CvRun r(state, &Templates::brow);
    Setup &s = r.s;
    for (auto _ : state)
        for (int i = 0; i < 2; ++i) {
            const cv::Rect box = BoxOf(s.pts, 19 + 10 * i, 10, 0.5, s.w, s.h);
            // The curve is drawn as 0 on 255 because distanceTransform measures to the nearest
            // zero pixel.
            cv::Mat curve(box.size(), CV_8UC1, cv::Scalar(255)), dist, mapX(box.size(), CV_32FC1), mapY, out;
            for (int k = 0; k < 4; ++k) {
                const LmvPoint a = s.pts[static_cast<size_t>(19 + 10 * i + k)], b = s.pts[static_cast<size_t>(20 + 10 * i + k)];
                cv::line(curve, {a.x - box.x, a.y - box.y}, {b.x - box.x, b.y - box.y}, cv::Scalar(0));
            }
            cv::distanceTransform(curve, dist, cv::DIST_L2, 3);
            for (int x = 0; x < box.width; ++x) mapX.col(x).setTo(float(x));
            // The shift is a tenth of the distance: a pixel 20 away from the curve reads the frame
            // 2 columns to the right and 2 rows below itself.
            mapX += dist * 0.1f;
            mapY = dist * 0.1f;
            for (int y = 0; y < box.height; ++y) mapY.row(y) += float(y);
            // remap cannot work in place, so the result goes to out and is then copied into the
            // box.
            cv::remap(r.frame(box), out, mapX, mapY, cv::INTER_LINEAR);
            out.copyTo(r.frame(box));
            const LmvPoint to[3] = {s.pts[static_cast<size_t>(19 + 10 * i)], s.pts[static_cast<size_t>(21 + 10 * i)],
                                    s.pts[static_cast<size_t>(24 + 10 * i)]};
            cv::Mat placed;
            cv::warpAffine(r.tmpl, placed, Affine(r.tm, to, box), box.size());
            benchmark::DoNotOptimize(placed.data);
        }
}

void CvLine(benchmark::State &state) {
    CvRun r(state, &Templates::upper);
    Setup &s = r.s;
    for (auto _ : state)
        for (int stroke = 0; stroke < 4; ++stroke) {
            const int eye = stroke & 1;
            const LmvPoint *e = s.e->geometry.eyes[eye];
            // Strokes 0 and 1 take e[1] as the middle point, 2 and 3 take e[3]; the low bit picks
            // the eye, so stroke 3 is the second eye with e[3].
            const LmvPoint to[3] = {e[0], e[stroke < 2 ? 1 : 3], e[2]};
            const cv::Rect box = BoxOf(s.pts, 39 + 12 * eye, 12, 0.3, s.w, s.h);
            cv::Mat placed, region;
            // Inverted before the warp, since warpAffine fills the area outside the template with
            // 0; otherwise the surroundings would count as full stroke.
            cv::warpAffine(255 - r.tmpl, placed, Affine(r.tm, to, box), box.size());
            if (r.frame.channels() == 2) placed = cv::repeat(placed.reshape(1, box.height), 1, 2).reshape(2, box.height);
            // A mask value of 255 multiplies by 0, and 128 by 127 / 255, so 150 becomes 75. copyTo
            // then writes only where the mask is not 0.
            cv::multiply(r.frame(box), 255 - placed, region, 1.0 / 255);
            region.copyTo(r.frame(box), placed);
        }
}

void CvShadow(benchmark::State &state) {
    CvRun r(state, &Templates::shadow);
    Setup &s = r.s;
    const PmrModel &tm = r.tm;
    // A three-channel buffer of its own, so the format argument makes no difference to the timed
    // work here.
    std::vector<uint8_t> rgb(static_cast<size_t>(s.w) * s.h * 3, 90);
    cv::Mat bgr(s.h, s.w, CV_8UC3, rgb.data());
    for (auto _ : state)
        for (int eye = 0; eye < 2; ++eye) {
            const LmvPoint *e = s.e->geometry.eyes[eye];
            const cv::Rect box = BoxOf(s.pts, 39 + 12 * eye, 12, 0.6, s.w, s.h);
            cv::Mat yuv, back;
            cv::cvtColor(bgr(box), yuv, cv::COLOR_BGR2YCrCb);
            for (int k = 0; k < 4; ++k) {
                const cv::Mat layer(tm.height, tm.width, CV_8UC1, tm.plane[k]);
                // Both warps start from the same three template anchors and differ in the middle
                // target, e[1] or e[3]; the larger value wins in each pixel. With two eyes and
                // four layers that makes 16 warps a pass.
                const LmvPoint up[3] = {e[0], e[1], e[2]}, low[3] = {e[0], e[3], e[2]};
                cv::Mat a, b;
                cv::warpAffine(layer, a, Affine(tm, up, box), box.size());
                cv::warpAffine(layer, b, Affine(tm, low, box), box.size());
                cv::Mat joined = cv::max(a, b);
                benchmark::DoNotOptimize(joined.data);
            }
            cv::cvtColor(yuv, back, cv::COLOR_YCrCb2BGR);
            back.copyTo(bgr(box));
        }
}

BENCHMARK(CvBrow)->Apply(Args);
BENCHMARK(CvLine)->Apply(Args);
BENCHMARK(CvShadow)->Apply(Args);

#endif

}  // namespace

BENCHMARK_MAIN();
