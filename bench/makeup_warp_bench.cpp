// Makeup warps and control-point deformation against OpenCV on the same
// input, one thread each: template placement (direct and pre-shrunk), the
// large mask warp, the 3-byte warp into a new image, the area splat, and
// moving least squares and thin-plate splines beside cv::remap of the same
// box (the floor) and OpenCV's thin-plate-spline shape transformer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_deform.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#ifdef TERNAVO_HAVE_OPENCV_SHAPE
#include <opencv2/shape/shape_transformer.hpp>
#endif
#endif

namespace {

std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t s = 12345;
    for (uint8_t &b : v) {
        s = s * 1103515245u + 12345u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

struct Mask {
    // m points into bytes, so the vector must not grow after construction, and a copied Mask would
    // still refer to the original's buffer.
    std::vector<uint8_t> bytes;
    LmvMask m{};
    Mask(int w, int h) : bytes(Bytes(static_cast<size_t>(w) * static_cast<size_t>(h))) {
        m = LmvMask{bytes.data(), w, 0, 0, w, h};
    }
};

// Template and face triples for a scale of (sx, sy) and a small turn.
struct Triples {
    // Three corners fix an affine map: the origin, the end of the top edge and the end of the left
    // edge.
    LmvPoint from[3], to[3];
    Triples(int w, int h, double sx, double sy, double degrees = 0) {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        const LmvPoint f[3] = {{0, 0}, {w, 0}, {0, h}};
        for (int k = 0; k < 3; ++k) {
            from[k] = f[k];
            const double x = f[k].x * sx, y = f[k].y * sy;
            // Targets are rounded to whole pixels. For w = 960, h = 540, a scale of 2 and 5
            // degrees, (960, 0) lands on (1953, 167) and (0, 540) on (-54, 1076). The shift of 40,
            // added just for a turn, offsets part of the lean towards negative x.
            to[k] = {static_cast<int32_t>(std::lround(c * x - s * y + (degrees != 0 ? 40 : 0))),
                     static_cast<int32_t>(std::lround(s * x + c * y))};
        }
    }
};

void OursTemplate(benchmark::State &state, int sw, int sh, int dw, int dh, PmrWarpStrategy strategy) {
    Mask tmpl(sw, sh);
    const Triples t(sw, sh, double(dw) / sw, double(dh) / sh);
    for (auto _ : state) {
        // out starts empty on each pass and is released inside the loop, so its setup and release
        // are part of the time.
        LmvMask out{};
        PmrWarp_TemplateMask(nullptr, &tmpl.m, t.from, t.to, &out, strategy, 0);
        benchmark::DoNotOptimize(out.data[0]);
        PmrMask_Free(nullptr, &out);
    }
    state.SetItemsProcessed(state.iterations() * dw * dh);
}

void OursAffineMask(benchmark::State &state) {
    Mask src(960, 540);
    std::vector<uint8_t> dstBytes(1920 * 1080);
    LmvMask dst{dstBytes.data(), 1920, 0, 0, 1920, 1080};
    const Triples t(960, 540, 2, 2, 5);
    for (auto _ : state) {
        PmrWarp_AffineMask(nullptr, &src.m, t.from, t.to, &dst, nullptr, PMR_WARP_DIRECT);
        benchmark::DoNotOptimize(dstBytes[0]);
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

void OursImageToNew(benchmark::State &state) {
    PmrImage src{};
    PmrImg_Create(nullptr, &src, PMR_FMT_COLOR24, 400, 400);
    const std::vector<uint8_t> fill = Bytes(static_cast<size_t>(src.pitch[0]) * 400);
    std::copy(fill.begin(), fill.end(), src.plane[0]);
    const Triples t(400, 400, 1, 1, 5);
    const LmvRect rect{0, 0, 400, 400};
    for (auto _ : state) {
        PmrImage out{};
        LmvRect outRect;
        PmrWarp_AffineImageToNew(nullptr, &src, &rect, t.from, t.to, &out, &outRect, 255, PMR_WARP_DIRECT);
        benchmark::DoNotOptimize(out.plane[0][0]);
        PmrImg_Free(nullptr, &out);
    }
    PmrImg_Free(nullptr, &src);
    state.SetItemsProcessed(state.iterations() * 400 * 400);
}

void OursSplat(benchmark::State &state) {
    Mask src(1024, 1024);
    std::vector<uint8_t> dstBytes(64 * 64);
    LmvMask dst{dstBytes.data(), 64, 0, 0, 64, 64};
    const Triples t(1024, 1024, 1.0 / 16, 1.0 / 16);
    for (auto _ : state) {
        PmrWarp_AffineMask(nullptr, &src.m, t.from, t.to, &dst, nullptr, PMR_WARP_SPLAT);
        benchmark::DoNotOptimize(dstBytes[0]);
    }
    // Counts source pixels, 256 of them for each target pixel since 1024 / 64 = 16. CvWarp does
    // the same when areaFirst is set.
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

// n control points spread over a w x h template, targets nudged smoothly.
struct Controls {
    // Even points lie on an ellipse 3 pixels inside the border, odd ones at 0.6 of its radii. For
    // w = 200, h = 80, n = 6, point 0 is (197, 40) and goes to (297, 92); point 1 has x = 100 + 97
    // * 0.5 * 0.6, cut to 129.
    std::vector<LmvPoint> src, dst;
    Controls(int w, int h, int n) {
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const int x = static_cast<int>(w / 2 + (w / 2 - 3) * std::cos(a) * (i % 2 ? 0.6 : 1.0));
            const int y = static_cast<int>(h / 2 + (h / 2 - 3) * std::sin(a) * (i % 2 ? 0.6 : 1.0));
            src.push_back({x, y});
            // Targets carry a shift of (100, 50) plus a bend of at most 3 and 2 pixels. CvTps
            // takes the same shift off again, so the two must change together.
            dst.push_back({x + 100 + static_cast<int>(3 * std::sin(a * 2)), y + 50 + static_cast<int>(2 * std::cos(a))});
        }
    }
};

void OursDeform(benchmark::State &state, int w, int h, int n, PmrDeformType type) {
    PmrImage src{};
    PmrImg_Create(nullptr, &src, PMR_FMT_PLANES1, w, h);
    const std::vector<uint8_t> fill = Bytes(static_cast<size_t>(src.pitch[0]) * h);
    std::copy(fill.begin(), fill.end(), src.plane[0]);
    const Controls c(w, h, n);
    int64_t texels = 0;
    for (auto _ : state) {
        PmrImage dst{};
        LmvPoint origin;
        PmrDeform_ControlPoints(nullptr, &src, &dst, &origin, c.src.data(), c.dst.data(), n, 0, type);
        // The call sets the size of dst, so texels are summed from its result.
        texels += int64_t{dst.width} * dst.height;
        benchmark::DoNotOptimize(dst.plane[0][0]);
        PmrImg_Free(nullptr, &dst);
    }
    PmrImg_Free(nullptr, &src);
    // kIsRate divides by the elapsed seconds and kInvert turns the result over, leaving seconds
    // per texel and control point; the console adds the n suffix. Counting the points lets rows
    // with 4, 6 and 48 of them compare.
    state.counters["ns_per_texel_point"] = benchmark::Counter(
        static_cast<double>(texels) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef TERNAVO_HAVE_OPENCV
cv::Mat Random(int w, int h, int type) {
    cv::Mat m(h, w, type);
    cv::randu(m, 0, 255);
    return m;
}

cv::Mat Inverse(const Triples &t) {
    cv::Point2f a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        // The roles are swapped because WARP_INVERSE_MAP makes warpAffine use the matrix as given,
        // as a lookup from target to source. For 160 x 80 -> 320 x 160 it halves coordinates:
        // (320, 0) reads (160, 0).
        a[k] = cv::Point2f(t.to[k].x, t.to[k].y);
        b[k] = cv::Point2f(t.from[k].x, t.from[k].y);
    }
    return cv::getAffineTransform(a, b);  // target to source, for WARP_INVERSE_MAP
}

void CvWarp(benchmark::State &state, int sw, int sh, int dw, int dh, bool areaFirst, int type, double degrees) {
    cv::setNumThreads(1);
    const cv::Mat src = Random(sw, sh, type);
    // BORDER_TRANSPARENT leaves target pixels alone where the lookup falls outside the source, so
    // dst is allocated and cleared beforehand.
    cv::Mat dst(dh, dw, type, cv::Scalar::all(0)), small;
    const Triples t(sw, sh, double(dw) / sw, double(dh) / sh, degrees);
    for (auto _ : state) {
        if (areaFirst) {
            // The area step shrinks by a whole factor and the warp does the rest: 640 / 200 = 3
            // gives 213 columns and 320 / 100 = 3 gives 106 rows, then warped to 200 x 100. For
            // 1024 -> 64 the warp is one to one. Set areaFirst just for targets no larger than the
            // source, or the inner quotient is zero.
            cv::resize(src, small, cv::Size(sw / (sw / dw), sh / (sh / dh)), 0, 0, cv::INTER_AREA);
            // The triples are rebuilt because the source corners are now those of small.
            const Triples ts(small.cols, small.rows, double(dw) / small.cols, double(dh) / small.rows, degrees);
            cv::warpAffine(small, dst, Inverse(ts), dst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_TRANSPARENT);
        } else {
            cv::warpAffine(src, dst, Inverse(t), dst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_TRANSPARENT);
        }
        benchmark::DoNotOptimize(dst.data[0]);
    }
    state.SetItemsProcessed(state.iterations() * (areaFirst ? int64_t{sw} * sh : int64_t{dw} * dh));
}

// The floor of a deformation: one remap over the same box with a given map.
void CvRemapBox(benchmark::State &state, int w, int h, int n) {
    cv::setNumThreads(1);
    const cv::Mat src = Random(w, h, CV_8UC1);
    // The box has 4 extra pixels on each side and the maps start at -4 to match, so target (4, 4)
    // reads near (0, 0). The 0.3 pixel waves keep lookups fractional, which gives the bilinear mix
    // real work.
    const int bw = w + 8, bh = h + 8;
    cv::Mat mapX(bh, bw, CV_32FC1), mapY(bh, bw, CV_32FC1), dst;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            mapX.at<float>(y, x) = static_cast<float>(x - 4 + 0.3 * std::sin(y * 0.1));
            mapY.at<float>(y, x) = static_cast<float>(y - 4 + 0.3 * std::cos(x * 0.1));
        }
    for (auto _ : state) {
        cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data[0]);
    }
    // n does not alter the remap; it scales the count so that the figure sits beside OursDeform's.
    // One pass at 200 x 80 with 6 points counts 208 * 88 * 6 = 109824.
    state.counters["ns_per_texel_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * bw * bh * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef TERNAVO_HAVE_OPENCV_SHAPE
void CvTps(benchmark::State &state, int w, int h, int n) {
    cv::setNumThreads(1);
    const cv::Mat src = Random(w, h, CV_8UC1);
    const Controls c(w, h, n);
    std::vector<cv::Point2f> a, b;
    std::vector<cv::DMatch> matches;
    for (int i = 0; i < n; ++i) {
        a.emplace_back(c.src[i].x, c.src[i].y);
        // With the shift removed the targets stay near the source frame, which is the size
        // warpImage writes.
        b.emplace_back(c.dst[i].x - 100, c.dst[i].y - 50);
        matches.emplace_back(i, i, 0.0f);
    }
    cv::Mat dst;
    for (auto _ : state) {
        // Made and fitted inside the loop, so the spline fit is timed along with the warp, as in
        // OursDeform's single call.
        auto tps = cv::createThinPlateSplineShapeTransformer();
        // The targets go first so that the spline maps target to source, the direction a lookup
        // per output pixel needs.
        tps->estimateTransformation(cv::Mat(b).reshape(2, 1), cv::Mat(a).reshape(2, 1), matches);
        tps->warpImage(src, dst);
        benchmark::DoNotOptimize(dst.data[0]);
    }
    state.counters["ns_per_texel_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * w * h * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
#endif
#endif

// The name up to its last slash pairs a row with its OpenCV counterpart. Sizes in names are plain
// text, so a changed argument needs its name changed by hand.
void Register() {
    benchmark::RegisterBenchmark("template_direct/160x80->320x160/ours", OursTemplate, 160, 80, 320, 160,
                                 PMR_WARP_DIRECT);
    benchmark::RegisterBenchmark("template_preshrink/640x320->200x100/ours", OursTemplate, 640, 320, 200, 100,
                                 PMR_WARP_PRESHRINK);
    benchmark::RegisterBenchmark("affine_mask/960x540->1920x1080/ours", OursAffineMask);
    benchmark::RegisterBenchmark("image_to_new/color24_400x400/ours", OursImageToNew);
    benchmark::RegisterBenchmark("splat/1024->64/ours", OursSplat);
    benchmark::RegisterBenchmark("mls_n6/200x80/ours", OursDeform, 200, 80, 6, PMR_DEFORM_MLS_AFFINE);
    benchmark::RegisterBenchmark("mls_n48/300x120/ours", OursDeform, 300, 120, 48, PMR_DEFORM_MLS_AFFINE);
    benchmark::RegisterBenchmark("tps_n4/150x60/ours", OursDeform, 150, 60, 4, PMR_DEFORM_TPS);
#ifdef TERNAVO_HAVE_OPENCV
    benchmark::RegisterBenchmark("template_direct/160x80->320x160/opencv", CvWarp, 160, 80, 320, 160, false, CV_8UC1, 0.0);
    benchmark::RegisterBenchmark("template_preshrink/640x320->200x100/opencv", CvWarp, 640, 320, 200, 100, true,
                                 CV_8UC1, 0.0);
    // The 5 degrees repeat the turn set inside OursAffineMask; both sides have to build the same
    // triples for the rows to compare.
    benchmark::RegisterBenchmark("affine_mask/960x540->1920x1080/opencv", CvWarp, 960, 540, 1920, 1080, false,
                                 CV_8UC1, 5.0);
    benchmark::RegisterBenchmark("image_to_new/color24_400x400/opencv", CvWarp, 400, 400, 400, 400, false, CV_8UC3,
                                 5.0);
    benchmark::RegisterBenchmark("splat/1024->64/opencv", CvWarp, 1024, 1024, 64, 64, true, CV_8UC1, 0.0);
    benchmark::RegisterBenchmark("mls_n6/200x80/opencv_remap_floor", CvRemapBox, 200, 80, 6);
    benchmark::RegisterBenchmark("mls_n48/300x120/opencv_remap_floor", CvRemapBox, 300, 120, 48);
    benchmark::RegisterBenchmark("tps_n4/150x60/opencv_remap_floor", CvRemapBox, 150, 60, 4);
#ifdef TERNAVO_HAVE_OPENCV_SHAPE
    benchmark::RegisterBenchmark("tps_n4/150x60/opencv_shape", CvTps, 150, 60, 4);
#endif
#endif
}

}  // namespace

int main(int argc, char **argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
