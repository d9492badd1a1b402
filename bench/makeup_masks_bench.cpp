// Eye-area and lip-mask builds against OpenCV on the same input, one thread
// each: the portrait enlarged x2 into a 1920 x 1080 frame and x4 into
// 3840 x 2160, its points alike; the caches are dropped every iteration.
// Lip mode 2 beside one warpAffine per placed piece and a box blur; lip mode
// 3 beside polylines, floodFill and a box blur; the eye masks beside two
// warpAffine and a box blur; the adaptive refinement on and off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/portrait_fixture.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/toolkit/pmr_image.h"
#include "memory/mem.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The portrait as 3-byte YCbCr, enlarged k times into a w x h frame.
struct Frame {
    int32_t w, h, k;
    std::vector<uint8_t> px;
    PmrImage img{};
    std::vector<LmvPoint> pts;
    // The vector is sized from the parameters and filled with 128 before the body runs; img then
    // points into it, so px must not be resized and a Frame is not to be copied.
    Frame(int32_t w_, int32_t h_, int32_t k_) : w(w_), h(h_), k(k_), px(static_cast<size_t>(w_) * h_ * 3, 128) {
        img.format = PMR_FMT_YUV24;
        img.width = w, img.height = h, img.plane[0] = px.data(), img.pitch[0] = 3 * w;
        // Pixels and points take the same factor k, which keeps the points on the painted face.
        bench_portrait::PaintEnlarged(&img, k);
        pts = bench_portrait::ReadPoints(k);
    }
};

// Eye area 64 x 32 and a lip shape 120 x 64 (as the test templates).
struct Templates {
    std::vector<uint8_t> eye = std::vector<uint8_t>(64 * 32), lip = std::vector<uint8_t>(120 * 64, 0);
    LmvPoint eyeAnchors[4] = {{0, 16}, {32, 0}, {63, 16}, {32, 30}};
    LmvPoint lipAnchors[6] = {{4, 32}, {60, 10}, {115, 32}, {60, 54}, {60, 28}, {60, 36}};
    Templates() {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // An ellipse with unequal halves: 16 rows above the centre row and 14 below, so it
                // ends at rows 0 and 30, where the second and fourth eye anchors lie.
                const double u = (x - 31.5) / 31.5, v = (y - 16.0) / (y < 16 ? 16.0 : 14.0);
                eye[static_cast<size_t>(y * 64 + x)] = u * u + v * v <= 1.0 ? 255 : 0;
            }
        for (int x = 4; x <= 115; ++x) {
            // s falls from about 1 in the middle to about 0.02 at columns 4 and 115, which narrows
            // the shape toward the two corner anchors.
            const double u = (x - 59.5) / 56.0, s = 1.0 - u * u;
            for (int y = 0; y < 64 && s >= 0; ++y) {
                const double d = y > 32 ? y - 32.0 : 32.0 - y;
                // The lip reaches 22 * s rows from row 32, with an opening of 4 * s - 0.5 rows cut
                // out. At column 60 rows 11 to 28 and 36 to 53 get 200 and rows 29 to 35 stay 0,
                // so the anchors at rows 28 and 36 border the opening. Near the corners the
                // opening term is negative and the lip is closed.
                if (d <= 22.0 * s) lip[static_cast<size_t>(y * 120 + x)] = d < 4.0 * s - 0.5 ? 0 : 200;
            }
        }
    }
    PmrModel Model(std::vector<uint8_t> &px, int w, int h, LmvPoint *a, int n) {
        return bench_portrait::GrayModel(px.data(), w, h, a, n);
    }
};

// The engine is handed the address of frame.img and models made over the vectors of t, so a Setup
// has to stay where it was built while the engine is in use.
struct Setup : bench_portrait::PoolEngine {
    Frame frame;
    Templates t;
    Setup(int32_t w, int32_t h, int32_t k, int mode, bool withTemplate, bool adaptive)
        : PoolEngine(64), frame(w, h, k) {
        PMR_SetInputImage(e, &frame.img);
        PMR_EnableAdaptiveLipMask(e, adaptive ? 1 : 0);
        e->eyeAreaTemplate = t.Model(t.eye, 64, 32, t.eyeAnchors, 4);
        if (withTemplate) e->lip.lipShapeModel = t.Model(t.lip, 120, 64, t.lipAnchors, 6);
        SetFace(frame.pts, mode);
    }
};

// Width, height and enlargement. The benchmark argument is the row index, so it must be 0 or 1.
// The enlargement doubles with the frame, so the face keeps its share of the picture.
const int32_t kSizes[2][3] = {{1920, 1080, 2}, {3840, 2160, 4}};

void OursLip(benchmark::State &state, int mode, bool adaptive) {
    const int32_t *s = kSizes[state.range(0)];
    Setup su(s[0], s[1], s[2], mode, mode == 2, adaptive);
    for (auto _ : state) {
        // Dropping the cached mask forces PMR_GetLipMask to build it again; without this the later
        // iterations would time a cache hit. The mask goes back to the engine's own pool, and m is
        // not freed here because it refers to the engine's mask.
        PmrMask_Free(su.pool, &su.e->lipMask);
        LmvMask m{};
        if (PMR_GetLipMask(su.e, &m) != 0) state.SkipWithError("lip mask failed");
        benchmark::DoNotOptimize(m.data);
    }
}

void OursEyes(benchmark::State &state) {
    const int32_t *s = kSizes[state.range(0)];
    Setup su(s[0], s[1], s[2], 2, false, false);
    for (auto _ : state) {
        // Both eyes are dropped, so each timed call builds two masks.
        PmrMask_Free(su.pool, &su.e->eyeMask[0]);
        PmrMask_Free(su.pool, &su.e->eyeMask[1]);
        LmvMask l{}, r{};
        if (PMR_GetEyeMasks(su.e, &l, &r) != 0) state.SkipWithError("eye masks failed");
        benchmark::DoNotOptimize(l.data);
    }
}

BENCHMARK_CAPTURE(OursLip, mode2, 2, false)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursLip, mode2_adaptive, 2, true)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursLip, mode3, 3, false)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursLip, mode3_adaptive, 3, true)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursEyes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef TERNAVO_HAVE_OPENCV
// The same rectangles and maps as ours: warps into the lip box per piece.
cv::Mat AffineOf(const LmvPoint from[3], const LmvPoint to[3]) {
    cv::Point2f f[3], t[3];
    for (int i = 0; i < 3; ++i) f[i] = cv::Point2f(static_cast<float>(from[i].x), static_cast<float>(from[i].y)),
                                t[i] = cv::Point2f(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    // The matrix already leads from the placed triangle back to the template, so warpAffine has to
    // be called with WARP_INVERSE_MAP, or it would invert the matrix once more.
    return cv::getAffineTransform(t, f);  // inverse map: destination to source
}

void CvLip(benchmark::State &state, int mode) {
    cv::setNumThreads(1);
    const int32_t *s = kSizes[state.range(0)];
    Setup su(s[0], s[1], s[2], mode, mode == 2, false);
    LmvMask ref{};
    // Our mask is built once, untimed, to learn its box; the OpenCV canvas then has the same size.
    PMR_GetLipMask(su.e, &ref);
    const int w = ref.right - ref.left, h = ref.bottom - ref.top;
    // The diagonal over 64, held between 2 and 8. A box of 400 x 160 has a diagonal of 430, so r =
    // 6 and the blur below is 12 x 12; an empty box gets 2.
    const int r = w > 0 ? std::max(2, std::min(8, static_cast<int>(std::sqrt(double(w) * w + double(h) * h)) / 64)) : 2;
    // Both arrays share one index order: 0 and 2 are the corners, 1 the top, 3 the bottom, 4 and 5
    // the upper and lower edge of the opening. The pieces pair them by index.
    const LmvPoint *p = su.e->geometry.lip6, *a = su.t.lipAnchors;
    cv::Mat tmpl(64, 120, CV_8UC1, su.t.lip.data());
    // Pieces: lower lip, two upper halves, two halves of the opening.
    const LmvPoint pieces[5][2][3] = {{{a[0], a[3], a[2]}, {p[0], p[3], p[2]}},
                                      {{a[0], a[1], a[4]}, {p[0], p[1], p[4]}},
                                      {{a[2], a[1], a[4]}, {p[2], p[1], p[4]}},
                                      {{a[0], a[4], a[5]}, {p[0], p[4], p[5]}},
                                      {{a[2], a[4], a[5]}, {p[2], p[4], p[5]}}};
    cv::Mat maps[5];
    for (int i = 0; i < 5; ++i) {
        LmvPoint to[3];
        // The canvas covers just the mask box, so frame points are moved to its origin: with the
        // box's left at 700, x = 760 becomes 60.
        for (int k = 0; k < 3; ++k) to[k] = LmvPoint{pieces[i][1][k].x - ref.left, pieces[i][1][k].y - ref.top};
        maps[i] = AffineOf(pieces[i][0], to);
    }
    std::vector<cv::Point> outer;
    // Points 75 to 86 are the twelve of the closed lip outline, moved to the box origin like the
    // pieces.
    for (int i = 75; i <= 86; ++i) outer.emplace_back(su.frame.pts[static_cast<size_t>(i)].x - ref.left,
                                                     su.frame.pts[static_cast<size_t>(i)].y - ref.top);
    for (auto _ : state) {
        // A cleared canvas is needed each time, because the transparent border leaves pixels with
        // no source in the template untouched. Its allocation is timed.
        cv::Mat out = cv::Mat::zeros(h, w, CV_8UC1);
        if (mode == 2) {
            for (const cv::Mat &m : maps)
                cv::warpAffine(tmpl, out, m, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                               cv::BORDER_TRANSPARENT);
            cv::blur(out, out, cv::Size(2 * r, 2 * r));
        } else {
            cv::polylines(out, outer, true, cv::Scalar(255));
            // Seeded at the box corner. With that corner outside the outline, the outside becomes
            // 128, the outline stays 255 and the inside stays 0.
            cv::floodFill(out, cv::Point(0, 0), cv::Scalar(128));
            cv::blur(out, out, cv::Size(2 * r, 2 * r));
        }
        benchmark::DoNotOptimize(out.data);
    }
}

void CvEyes(benchmark::State &state) {
    cv::setNumThreads(1);
    const int32_t *s = kSizes[state.range(0)];
    Setup su(s[0], s[1], s[2], 2, false, false);
    LmvMask l{}, r{};
    PMR_GetEyeMasks(su.e, &l, &r);
    cv::Mat tmpl(32, 64, CV_8UC1, su.t.eye.data());
    const LmvPoint *a = su.t.eyeAnchors;
    // The first eye's points and box stand for both eyes; the loop below repeats the same work
    // twice to weigh against a call that builds two masks.
    const LmvPoint *p = su.e->geometry.eyes[0];
    const int w = l.right - l.left, h = l.bottom - l.top;
    // The upper and lower halves share the corners 0 and 2 and differ in the third point, so each
    // half gets its own map.
    LmvPoint up[3] = {p[0], p[1], p[2]}, lo[3] = {p[0], p[3], p[2]};
    for (LmvPoint &q : up) q = LmvPoint{q.x - l.left, q.y - l.top};
    for (LmvPoint &q : lo) q = LmvPoint{q.x - l.left, q.y - l.top};
    const LmvPoint au[3] = {a[0], a[1], a[2]}, al[3] = {a[0], a[3], a[2]};
    const cv::Mat mu = AffineOf(au, up), ml = AffineOf(al, lo);
    int side = 0;
    {
        int64_t dx = p[0].x - p[1].x, dy = p[0].y - p[1].y;
        // The blur size is the distance from the corner to the top point over 16, at most 16: dx =
        // 60 and dy = 80 give 100 and a size of 6. Below a distance of 16 it is 0, and the blur is
        // skipped, since cv::blur needs a positive size.
        side = std::min(16, static_cast<int>(std::sqrt(double(dx * dx + dy * dy))) / 16);
    }
    for (auto _ : state) {
        for (int eye = 0; eye < 2; ++eye) {
            cv::Mat out = cv::Mat::zeros(h, w, CV_8UC1), low = cv::Mat::zeros(h, w, CV_8UC1);
            cv::warpAffine(tmpl, out, mu, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
            cv::warpAffine(tmpl, low, ml, low.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
            if (side > 0) cv::blur(out, out, cv::Size(side, side));
            benchmark::DoNotOptimize(out.data);
        }
    }
}

// The labels and arguments repeat those of OursLip, so the mode2 and mode3 results pair up by name
// and size.
BENCHMARK_CAPTURE(CvLip, mode2, 2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CvLip, mode3, 3)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(CvEyes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
