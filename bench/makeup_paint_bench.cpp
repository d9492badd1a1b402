// Makeup painting against libyuv and OpenCV doing a colour multiply blended
// through a mask over the same pixel count, one thread each: a face-sized
// 400 x 400 soft ellipse inside a 1920 x 1080 image, and a full-frame mask.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_blend.h"
#include "makeup/toolkit/pmr_image.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif
#ifdef TERNAVO_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

constexpr int kW = 1920, kH = 1080;

struct Area {
    const char *name;
    int left, top, w, h;
};
const Area kFace{"face400", 760, 340, 400, 400};
const Area kFull{"full", 0, 0, kW, kH};

// 255 at the centre falling to 0 at the ellipse edge; the full frame is one
// large ellipse touching the borders.
uint8_t SoftEllipse(const Area &a, int x, int y) {
    // x and y count from the corner of the area. Adding a half takes the pixel centre, and
    // dividing by the half axes puts the ellipse edge at d = 1. In the 400 x 400 face, x = 0, y =
    // 199 gives dx = -0.9975 and d = 0.995, so the mask holds 1 there.
    const double dx = (x + 0.5 - a.w / 2.0) / (a.w / 2.0), dy = (y + 0.5 - a.h / 2.0) / (a.h / 2.0);
    const double d = dx * dx + dy * dy;
    // The test has to precede the cast: d comes close to 2 in the corners, where 255 * (1 - d) is
    // negative and has no defined conversion to uint8_t.
    return d >= 1 ? 0 : static_cast<uint8_t>(255 * (1 - d));
}

std::vector<uint8_t> MaskBytes(const Area &a) {
    std::vector<uint8_t> m(static_cast<size_t>(a.w) * a.h);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) m[static_cast<size_t>(y) * a.w + x] = SoftEllipse(a, x, y);
    return m;
}

// Owns its planes from construction to destruction. Keep it local or pass it by reference, since
// an implicit copy would hand the same planes to PmrImg_Free twice.
struct Image {
    PmrImage img{};
    Image(uint32_t format, int w, int h) {
        PmrImg_Create(nullptr, &img, format, w, h);
        PmrPlaneGeometry g;
        PmrImg_PlaneGeometry(format, w, h, &g);
        uint32_t s = 12345;
        for (int p = 0; p < g.count; ++p)
            for (int64_t i = 0; i < int64_t{img.pitch[p]} * g.rows[p]; ++i) {
                s = s * 1103515245u + 12345u;
                // The shift keeps the top seven bits, the better mixed end of a generator that
                // wraps at 2^32, so bytes lie in 64..191. The first step yields s = 3554416254 and
                // the byte 64 + 105 = 169. The fixed seed repeats this content on every run.
                img.plane[p][i] = static_cast<uint8_t>(64 + (s >> 25));
            }
    }
    ~Image() { PmrImg_Free(nullptr, &img); }
};

void Paint(benchmark::State &state, Area a, uint32_t format, int32_t mode) {
    Image im(format, kW, kH);
    std::vector<uint8_t> bytes = MaskBytes(a);
    const LmvMask mask{bytes.data(), a.w, a.left, a.top, a.left + a.w, a.top + a.h};
    for (auto _ : state) {
        // The image is painted in place and not refilled, so a pass starts from the result of the
        // one before.
        PmrBlend_PaintMaskColor(&im.img, &mask, 0x5070C0, 200, mode);
        benchmark::DoNotOptimize(im.img.plane[0][0]);
    }
    // Counts the whole mask box, zero mask included: 160000 pixels per pass for the face. The
    // OpenCV and libyuv rows count alike.
    state.SetItemsProcessed(state.iterations() * a.w * a.h);
}

void Texture(benchmark::State &state, Area a) {
    Image im(PMR_FMT_YUYV, kW, kH), tex(PMR_FMT_COLOR24, a.w, a.h);
    for (auto _ : state) {
        PmrBlend_MultiplyTexture(&im.img, &tex.img, a.left, a.top, 200, 0, PMR_BLEND_MULTIPLY);
        benchmark::DoNotOptimize(im.img.plane[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * a.w * a.h);
}

#ifdef TERNAVO_HAVE_OPENCV
// Multiply by a colour plane, mix by the strength, keep the result under the mask.
void CvMultiplyBlend(benchmark::State &state, Area a) {
    cv::setNumThreads(1);
    cv::Mat img(a.h, a.w, CV_8UC3), colour(a.h, a.w, CV_8UC3, cv::Scalar(192, 112, 80)), product, mixed;
    cv::randu(img, 64, 192);
    std::vector<uint8_t> bytes = MaskBytes(a);
    const cv::Mat mask(a.h, a.w, CV_8UC1, bytes.data());
    for (auto _ : state) {
        // The scale makes 255 the neutral factor. A pixel of 128 under 192 becomes 96, and the mix
        // with 0.22 and 0.78 (close to the 200 / 255 of Paint) gives 103.
        cv::multiply(img, colour, product, 1.0 / 255);
        cv::addWeighted(img, 0.22, product, 0.78, 0, mixed);
        // copyTo tests the mask for nonzero and copies whole pixels, so mask values 1 and 200 act
        // alike here; pixels under zero keep their old value.
        mixed.copyTo(img, mask);
        benchmark::DoNotOptimize(img.data);
    }
    state.SetItemsProcessed(state.iterations() * a.w * a.h);
}
#endif

#ifdef TERNAVO_HAVE_LIBYUV
// ARGB multiply by a colour plane, then blend over the image with the mask as alpha.
void YuvMultiplyBlend(benchmark::State &state, Area a) {
    const int stride = 4 * a.w;
    std::vector<uint8_t> img(static_cast<size_t>(stride) * a.h), colour(img.size()), product(img.size());
    const std::vector<uint8_t> mask = MaskBytes(a);
    for (size_t i = 0; i < img.size(); ++i) {
        img[i] = static_cast<uint8_t>(64 + (i * 7) % 128);
        colour[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : 80 + 40 * (i % 4));
    }
    for (auto _ : state) {
        libyuv::ARGBMultiply(img.data(), stride, colour.data(), stride, product.data(), stride, a.w, a.h);
        // Must follow the multiply, which writes the alpha byte as well. Alpha is byte 3 of a
        // pixel in libyuv's ARGB memory order.
        for (size_t p = 0; p < mask.size(); ++p) product[4 * p + 3] = mask[p];
        libyuv::ARGBBlend(product.data(), stride, img.data(), stride, img.data(), stride, a.w, a.h);
        benchmark::DoNotOptimize(img.data());
    }
    state.SetItemsProcessed(state.iterations() * a.w * a.h);
}
#endif

void Register() {
    const struct {
        const char *name;
        uint32_t format;
        int32_t mode;
    } kCases[] = {
        {"multiply_yuyv", PMR_FMT_YUYV, 16}, {"multiply_nv12", PMR_FMT_NV12, 16}, {"multiply_i420", PMR_FMT_I420, 16},
        {"multiply_i444", PMR_FMT_I444, 16}, {"ratio_yuyv", PMR_FMT_YUYV, 48},    {"lipstick5_yuyv", PMR_FMT_YUYV, 5},
        {"lipstick5_nv12", PMR_FMT_NV12, 5}, {"normal_yuyv", PMR_FMT_YUYV, 0},    {"normal_nv12", PMR_FMT_NV12, 0},
    };
    for (const Area &a : {kFace, kFull}) {
        const std::string n = a.name;
        for (const auto &c : kCases) benchmark::RegisterBenchmark((std::string(c.name) + "/" + n).c_str(), Paint, a, c.format, c.mode);
        benchmark::RegisterBenchmark(("texture_color24_yuyv/" + n).c_str(), Texture, a);
#ifdef TERNAVO_HAVE_OPENCV
        benchmark::RegisterBenchmark(("cv_multiply_addweighted_copyto/" + n).c_str(), CvMultiplyBlend, a);
#endif
#ifdef TERNAVO_HAVE_LIBYUV
        benchmark::RegisterBenchmark(("libyuv_argbmultiply_argbblend/" + n).c_str(), YuvMultiplyBlend, a);
#endif
    }
}

}  // namespace

int main(int argc, char **argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
