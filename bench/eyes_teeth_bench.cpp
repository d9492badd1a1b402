// Eye brightening, under-eye bag removal and teeth whitening on one painted
// 600 x 700 face in a 1920 x 1080 frame (YUYV and NV12), per-face engine,
// mask detected and the image restored outside the timing. Beside each, the
// reference work on the same rectangles with OpenCV (single-threaded):
// eyes: a 3-level Laplacian round trip of each eye box's luma and an
// edge-preserving filter of the box; bags: the round trip in three channels
// over each working rectangle, a 12 x 12 blur and a LUT of the coarsest
// level; teeth: an area resize of the face crop to mask size, 3-means over
// the inner-mouth box, connected components and a linear resize of the mask
// over the teeth box.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/depouch/tdp.h"
#include "skin_engine/retouch/eye_bright/teb.h"
#include "skin_engine/retouch/teeth_white/ttw.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TERNAVO_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr LmvRect kFace{660, 190, 1260, 890};
constexpr int kMaskScale = 8;  // detection scale of 1920 x 1080

struct Yuv {
    int y, u, v;
};

bool InEllipse(int x, int y, int cx, int cy, int rx, int ry) {
    const double ex = (x - cx) / double(rx), ey = (y - cy) / double(ry);
    return ex * ex + ey * ey <= 1;
}

// Skin, two eyes with dark bands below them, lips around yellowish teeth.
Yuv Paint(int x, int y) {
    const Yuv background{60, 160, 110}, skin{150, 108, 159};
    if (x < kFace.left || x >= kFace.right || y < kFace.top || y >= kFace.bottom) return background;
    // From -4 to 4 and fixed by the position, so each Frame is painted with the same pixels.
    const int noise = int(((uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u) % 9) - 4;
    // Inner shapes are tested before outer ones: the iris lies inside the eye and the teeth inside
    // the lips, so with the larger shape first the smaller would never be reached.
    for (const int cx : {840, 1080}) {
        if (InEllipse(x, y, cx, 435, 15, 15)) return {50, 128, 128};
        if (InEllipse(x, y, cx, 435, 45, 17)) return {225 + noise, 128, 128};
        if (InEllipse(x, y, cx, 480, 60, 20)) return {115 + noise, 112, 158};
    }
    if (x >= 880 && x < 1040 && y >= 735 && y < 785) return {213 + noise, 104, 137};
    if (InEllipse(x, y, 960, 760, 150, 60)) return {97, 113, 187};
    return {skin.y + noise, skin.u, skin.v};
}

std::vector<LmvPoint> FacePoints() {
    std::vector<LmvPoint> p(95, LmvPoint{960, 600});
    // Twelve of the 95 points match the painted eyes and lips to within 5 pixels; the rest stay at
    // 960, 600.
    const struct {
        int i, x, y;
    } set[] = {{39, 790, 435},  {42, 840, 418},  {45, 890, 435},  {48, 840, 452},  {51, 1030, 435}, {54, 1080, 418},
               {57, 1130, 435}, {60, 1080, 452}, {75, 815, 760},  {78, 960, 705},  {81, 1105, 760}, {84, 960, 818}};
    for (const auto &s : set) p[s.i] = {s.x, s.y};
    return p;
}

struct Frame {
    bool nv12;
    std::vector<uint8_t> luma, chroma;
    // The pointers lead into this object's own vectors, so a copied Frame still shows the source's
    // pixels. A copy must be read through luma and chroma, not through view.
    MrvImage view{};
    explicit Frame(bool isNv12) : nv12(isNv12) {
        if (nv12) {
            luma.resize((size_t)kWidth * kHeight);
            chroma.resize((size_t)kWidth * (kHeight / 2));
            for (int y = 0; y < kHeight; y++)
                for (int x = 0; x < kWidth; x++) {
                    const Yuv c = Paint(x, y);
                    luma[(size_t)y * kWidth + x] = (uint8_t)c.y;
                    // One chroma pair per 2 x 2 block, taken from its top left pixel: x = 4, y = 2
                    // writes U and V to bytes 4 and 5 of chroma row 1.
                    if ((x | y) % 2 == 0) {
                        chroma[(size_t)(y / 2) * kWidth + x] = (uint8_t)c.u;
                        chroma[(size_t)(y / 2) * kWidth + x + 1] = (uint8_t)c.v;
                    }
                }
            view.format = MRV_IDX_NV12;
            view.pitch[0] = view.pitch[1] = kWidth;
            view.plane[0] = luma.data();
            view.plane[1] = chroma.data();
        } else {
            luma.resize((size_t)2 * kWidth * kHeight);
            for (int y = 0; y < kHeight; y++)
                for (int x = 0; x < kWidth; x++) {
                    const Yuv c = Paint(x, y);
                    uint8_t *p = &luma[(size_t)y * 2 * kWidth + 2 * x];
                    p[0] = (uint8_t)c.y;
                    p[1] = (uint8_t)((x & 1) ? c.v : c.u);
                }
            view.format = MRV_IDX_YUYV;
            view.pitch[0] = 2 * kWidth;
            view.data = luma.data();
        }
        view.width = kWidth;
        view.height = kHeight;
    }
};

enum class Feature { kEyes, kBags, kTeeth };

void BM_Feature(benchmark::State &state, Feature feature, bool nv12) {
    Frame frame(nv12);
    const Frame pristine = frame;
    MrvEngine *engine = nullptr;
    if (MRV_Init(nullptr, 0, &engine) != 0) {
        state.SkipWithError("MRV_Init");
        return;
    }
    std::vector<LmvPoint> points = FacePoints();
    LmvRect rect = kFace;
    int32_t roll = 0;
    LmvPointGroup group{points.data(), 95};
    MrvFaceList faces{&rect, &roll, &group, 1, 0};
    MRV_SetInputImage(engine, &frame.view, &faces);
    // Runs on the clean frame, after MRV_SetInputImage has handed over image and face and before a
    // feature first edits the pixels.
    const int32_t detected = MRV_SkinMaskDetect(engine, 0, nullptr, nullptr);
    if (detected != 0) state.SkipWithError(("MRV_SkinMaskDetect " + std::to_string(detected)).c_str());
    TEB_SetLevel(engine, 50);
    TTW_SetLevel(engine, 50);
    for (auto _ : state) {
        state.PauseTiming();
        // Equal sizes let the copies reuse the buffers, so frame.view keeps pointing at live
        // pixels. For YUYV both chroma vectors are empty and the second copy does nothing.
        frame.luma = pristine.luma;
        frame.chroma = pristine.chroma;
        state.ResumeTiming();
        int32_t r = 0;
        switch (feature) {
            case Feature::kEyes: r = TEB_Eye_Brightening(engine, &frame.view, &frame.view, 0, 0); break;
            case Feature::kBags: r = TDP_DePouch(engine, &frame.view, &frame.view, 0, 0); break;
            case Feature::kTeeth: r = TTW_Teeth_Whitening(engine, &frame.view, &frame.view, 0, 0); break;
        }
        if (r != 0) state.SkipWithError(("feature " + std::to_string(r)).c_str());
    }
    // A feature could return 0 and still leave the picture as it was; comparing the last pass with
    // the clean frame catches that, as its time would mean nothing.
    if (frame.luma == pristine.luma && frame.chroma == pristine.chroma) state.SkipWithError("nothing changed");
    MRV_Uninit(engine);
}

#ifdef TERNAVO_HAVE_OPENCV
// Returns pixels of its own in both cases, by clone or by split, so the result does not depend on
// the frame's lifetime.
cv::Mat LumaOf(bool nv12, Frame &frame) {
    if (nv12) return cv::Mat(kHeight, kWidth, CV_8UC1, frame.luma.data()).clone();
    cv::Mat packed(kHeight, kWidth, CV_8UC2, frame.luma.data()), planes[2];
    cv::split(packed, planes);
    return planes[0];
}

// Paint depends on x and y alone, so an NV12 frame painted here gives the same picture for both
// formats, and one conversion serves both.
cv::Mat Bgr(Frame &frame) {
    // cvtColor wants both NV12 planes in one matrix: 1080 luma rows, then 540 rows of U and V,
    // 1620 in all. A newly allocated matrix has no row padding, so two memcpy calls fill it.
    cv::Mat yuv(kHeight + kHeight / 2, kWidth, CV_8UC1);
    Frame nv12(true);
    std::memcpy(yuv.data, nv12.luma.data(), nv12.luma.size());
    std::memcpy(yuv.data + nv12.luma.size(), nv12.chroma.data(), nv12.chroma.size());
    cv::Mat bgr;
    cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV12);
    (void)frame;
    return bgr;
}

// Decompose into `levels` levels and collapse back.
void RoundTrip(const cv::Mat &src, int levels, cv::Mat &out) {
    std::vector<cv::Mat> gauss(levels), bands(levels - 1);
    gauss[0] = src;
    for (int i = 1; i < levels; ++i) cv::pyrDown(gauss[i - 1], gauss[i]);
    cv::Mat up;
    for (int i = 0; i < levels - 1; ++i) {
        // The size is given because doubling alone misses odd sizes: 75 goes down to 38 and would
        // come back as 76.
        cv::pyrUp(gauss[i + 1], up, gauss[i].size());
        // Differences run from -255 to 255, so bytes would lose the negative half.
        cv::subtract(gauss[i], up, bands[i], cv::noArray(), CV_16S);
    }
    // With levels at 1 there are no bands, and out merely shares src's pixels.
    out = gauss[levels - 1];
    for (int i = levels - 2; i >= 0; --i) {
        cv::pyrUp(out, up, bands[i].size());
        // The signed bands need a 16-bit sum; the last convertTo clips it back to bytes.
        up.convertTo(up, CV_16S);
        cv::add(up, bands[i], up);
        up.convertTo(out, gauss[i].type());
    }
}

void BM_ReferenceEyes(benchmark::State &state, bool nv12) {
    cv::setNumThreads(1);
    Frame frame(nv12);
    const cv::Mat luma = LumaOf(nv12, frame), bgr = Bgr(frame);
    std::vector<LmvPoint> points = FacePoints();
    TebEyeCentres c;
    LmvPointGroup group{points.data(), 95};
    // The boxes come from the feature's own helpers, so both sides work on the same rectangles.
    // The centres come first because orientation and boxes are derived from them.
    TEB_EyeCentres(&group, &c);
    LmvRect boxes[2];
    TEB_EyeBoxes(TEB_RoundFace(kFace), TEB_Orientation(&c), &c, &boxes[0], &boxes[1]);
    cv::Mat out, filtered;
    for (auto _ : state)
        for (const LmvRect &b : boxes) {
            const cv::Rect r(b.left, b.top, b.right - b.left, b.bottom - b.top);
            RoundTrip(luma(r), 3, out);
#ifdef TERNAVO_HAVE_OPENCV_PHOTO
            // Without the photo module this step drops out and the figure covers the round trip
            // alone.
            cv::edgePreservingFilter(bgr(r), filtered, cv::RECURS_FILTER);
#endif
            benchmark::DoNotOptimize(out.data);
        }
}

void BM_ReferenceBags(benchmark::State &state, bool nv12) {
    cv::setNumThreads(1);
    Frame frame(nv12);
    const cv::Mat bgr = Bgr(frame);
    std::vector<LmvPoint> points = FacePoints();
    std::vector<std::pair<cv::Rect, int>> rects;
    for (int eye = 0; eye < 2; ++eye) {
        TdpPouchPoints p;
        int32_t margin = 0;
        // Also sets margin, which TDP_PouchRect takes, so it has to come first.
        TDP_PouchPoints(points[eye ? 51 : 39], points[eye ? 57 : 45], &p, &margin);
        LmvRect r;
        TDP_PouchRect(&r, &p, kWidth, kHeight, margin);
        rects.push_back({cv::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                         TDP_LevelCount(r.right - r.left, r.bottom - r.top)});
    }
    cv::Mat lut(1, 256, CV_8UC1);
    // An exponent below 1 lifts the middle tones and keeps both ends: 0 stays 0, 128 becomes 139,
    // 255 stays 255.
    for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = (uint8_t)std::lround(255 * std::pow(i / 255.0, 0.88));
    cv::Mat out, coarse, blurred, toned;
    for (auto _ : state)
        for (const auto &[r, levels] : rects) {
            RoundTrip(bgr(r), levels, out);
            // coarse starts as a view into bgr, but pyrDown writes a smaller image and so
            // allocates a new one; bgr stays untouched. The levels - 1 halvings match the coarsest
            // level of RoundTrip.
            coarse = bgr(r);
            for (int i = 1; i < levels; ++i) cv::pyrDown(coarse, coarse);
            cv::blur(coarse, blurred, cv::Size(12, 12));
            cv::LUT(blurred, lut, toned);
            benchmark::DoNotOptimize(toned.data);
        }
}

void BM_ReferenceTeeth(benchmark::State &state, bool nv12) {
    cv::setNumThreads(1);
    Frame frame(nv12);
    const cv::Mat bgr = Bgr(frame);
    const cv::Rect face(kFace.left, kFace.top, kFace.right - kFace.left, kFace.bottom - kFace.top);
    // 75 x 87 for the 600 x 700 face, 87.5 being truncated. The mouth box below comes to 36 x 14
    // at 19, 64 and has to lie inside this, because small(mouth) throws otherwise.
    const cv::Size maskSize(face.width / kMaskScale, face.height / kMaskScale);
    // Inner-mouth box at mask scale (lips' box), teeth box in pixels.
    const cv::Rect mouth((815 - kFace.left) / kMaskScale, (705 - kFace.top) / kMaskScale, 290 / kMaskScale,
                         113 / kMaskScale);
    const cv::Rect teeth(880, 735, 160, 50);
    cv::Mat small, samples, labels, centres, stats, cents, comp, mask, up;
    for (auto _ : state) {
        cv::resize(bgr(face), small, maskSize, 0, 0, cv::INTER_AREA);
        cv::Mat box = small(mouth), data(box.rows * box.cols, 3, CV_32F);
        for (int y = 0; y < box.rows; ++y)
            for (int x = 0; x < box.cols; ++x) {
                float *d = data.ptr<float>(y * box.cols + x);
                // One row per mask pixel. Position runs to 35 and 13 while green can reach 255, so
                // colour can outweigh distance when the pixels are grouped.
                d[0] = (float)x, d[1] = (float)y, d[2] = (float)box.at<cv::Vec3b>(y, x)[1];
            }
        cv::kmeans(data, 3, labels, cv::TermCriteria(cv::TermCriteria::MAX_ITER, 10, 0), 1, cv::KMEANS_RANDOM_CENTERS,
                   centres);
        // labels is one column of 504 integers; 14 rows give it the shape of the box again, and
        // the comparison yields 255 where the label is 0. The starting centres are random, so
        // which cluster has that label can vary.
        cv::Mat bin = (labels.reshape(1, box.rows) == 0);
        cv::connectedComponentsWithStats(bin, comp, stats, cents);
        bin.convertTo(mask, CV_8U);
        cv::resize(mask, up, teeth.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(up.data);
    }
}
#endif

}  // namespace

int main(int argc, char **argv) {
    struct {
        const char *name;
        Feature feature;
#ifdef TERNAVO_HAVE_OPENCV
        // The member exists only with OpenCV, which is why the rows below come in two forms.
        void (*reference)(benchmark::State &, bool);
#endif
    } rows[] = {
#ifdef TERNAVO_HAVE_OPENCV
        {"EyeBright", Feature::kEyes, BM_ReferenceEyes},
        {"Depouch", Feature::kBags, BM_ReferenceBags},
        {"TeethWhite", Feature::kTeeth, BM_ReferenceTeeth},
#else
        {"EyeBright", Feature::kEyes},
        {"Depouch", Feature::kBags},
        {"TeethWhite", Feature::kTeeth},
#endif
    };
    // Three features in two formats make 6 entries, or 12 with OpenCV, where each feature is
    // followed by its reference for the same format.
    for (const auto &row : rows)
        for (const bool nv12 : {false, true}) {
            const std::string tag = std::string(nv12 ? "NV12" : "YUYV") + "/1920x1080";
            benchmark::RegisterBenchmark((std::string(row.name) + "/" + tag).c_str(), BM_Feature, row.feature, nv12)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
#ifdef TERNAVO_HAVE_OPENCV
            benchmark::RegisterBenchmark((std::string("OpenCV_") + row.name + "/" + tag).c_str(), row.reference, nv12)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
#endif
        }
    // Takes the library's own flags, such as a name filter, out of argv. Registration has to be
    // finished before the run that follows, or an entry would be left out.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
