// Skin-mask detection at 1920 x 1080 (mask scale 8), YUYV and NV12: one face
// in a per-face engine, four faces in one all-faces engine (tracking
// included), the split into reduced copy, growth, tracking and smoothing,
// and the same work done with OpenCV (single-threaded) on the same frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/skin_mask/skin_mask.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times skin-mask detection on a synthetic frame of flat-coloured ellipses: as a whole engine
// call, stage by stage, and as an OpenCV pipeline. MakeFrame paints the faces and records their
// rectangles and landmarks, Pack converts the frame to a host layout, and Detect feeds it to an
// engine. Split and CvDetect go through Prepare instead, which gives a face a box aligned to
// 8-pixel mask cells, a reduced copy and seed samples. Thanks to that alignment, a reduced box is
// placed in the whole mask by dividing its origin by 8.
constexpr int kW = 1920, kH = 1080;
struct Px { uint8_t y, u, v; };
constexpr Px kBlue{70, 201, 107}, kSkin{188, 105, 155}, kDark{51, 116, 142}, kLip{106, 114, 185};

// A 4:4:4 frame with up to four elliptic faces of about 400 x 500 pixels.
struct Frame {
    std::vector<Px> px = std::vector<Px>(static_cast<size_t>(kW) * kH, kBlue);
    // Entry i of rects and entry i of points belong to the same face; Face appends to both
    // together.
    std::vector<LmvRect> rects;
    std::vector<std::vector<LmvPoint>> points;

    // Tests each pixel of the bounding box against the ellipse and clips to the frame, so a shape
    // may hang over an edge. Both radii are divisors and must not be zero.
    void Ellipse(int cx, int cy, int ax, int ay, Px c) {
        for (int y = cy - ay; y <= cy + ay; ++y)
            for (int x = cx - ax; x <= cx + ax; ++x) {
                const double dx = double(x - cx) / ax, dy = double(y - cy) / ay;
                if (x >= 0 && y >= 0 && x < kW && y < kH && dx * dx + dy * dy <= 1) px[y * kW + x] = c;
            }
    }
    void Face(int cx, int cy) {
        // The skin goes first because the eyes and lips are painted over it.
        Ellipse(cx, cy, 200, 250, kSkin);
        Ellipse(cx - 80, cy - 60, 40, 15, kDark);
        Ellipse(cx + 80, cy - 60, 40, 15, kDark);
        Ellipse(cx, cy + 120, 70, 22, kLip);
        // The rectangle reaches 230 pixels up and down from the centre while the ellipse reaches
        // 250, so 20 rows of skin stick out at either end.
        rects.push_back({cx - 200, cy - 230, cx + 200, cy + 230});
        // 16 points: eyes, brows, mouth, cheeks, chin, nose.
        points.push_back({{cx - 120, cy - 60}, {cx - 130, cy - 110}, {cx - 40, cy - 110}, {cx - 40, cy - 60},
                          {cx + 40, cy - 60},  {cx + 40, cy - 110},  {cx + 130, cy - 110}, {cx + 120, cy - 60},
                          {cx - 70, cy + 120}, {cx, cy + 100},       {cx + 70, cy + 120},  {cx, cy + 142},
                          {cx - 190, cy + 20}, {cx + 190, cy + 20},  {cx, cy + 240},       {cx, cy + 40}});
    }
};

// img points into p0 and p1. Returning a Host from Pack keeps those pointers valid because a moved
// vector hands over its heap buffer. YUYV leaves p1 empty.
struct Host {
    std::vector<uint8_t> p0, p1;
    MrvImage img{};
};

Host Pack(const Frame &f, bool yuyv) {
    Host h;
    if (yuyv) {
        h.p0.resize(static_cast<size_t>(kW) * 2 * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; x += 2) {
                const Px a = f.px[y * kW + x], b = f.px[y * kW + x + 1];
                uint8_t *d = &h.p0[(static_cast<size_t>(y) * kW + x) * 2];
                d[0] = a.y;
                // Two pixels share one U and one V, averaged with halves rounded up: a blue pixel
                // beside a skin pixel gives (201 + 105 + 1) / 2 = 153.
                d[1] = static_cast<uint8_t>((a.u + b.u + 1) / 2);
                d[2] = b.y;
                d[3] = static_cast<uint8_t>((a.v + b.v + 1) / 2);
            }
        h.img.format = MRV_IDX_YUYV;
        h.img.pitch[0] = 2 * kW;
        h.img.data = h.p0.data();
    } else {
        h.p0.resize(static_cast<size_t>(kW) * kH);
        h.p1.resize(static_cast<size_t>(kW) * kH / 2);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) h.p0[y * kW + x] = f.px[y * kW + x].y;
        for (int y = 0; y < kH; y += 2)
            for (int x = 0; x < kW; x += 2) {
                // Chroma comes from the top left pixel of each 2 x 2 block, without averaging. x
                // is even, so U lands on even bytes and V on the odd byte after it.
                h.p1[(y / 2) * kW + x] = f.px[y * kW + x].u;
                h.p1[(y / 2) * kW + x + 1] = f.px[y * kW + x].v;
            }
        h.img.format = MRV_IDX_NV12;
        h.img.pitch[0] = h.img.pitch[1] = kW;
        h.img.plane[0] = h.p0.data();
        h.img.plane[1] = h.p1.data();
    }
    h.img.width = kW;
    h.img.height = kH;
    return h;
}

Frame MakeFrame(int faces) {
    Frame f;
    // Faces are 400 pixels wide and their centres at least 440 apart, so they do not touch. The
    // last one ends at column 1860, inside the frame.
    const int cx[4] = {300, 760, 1220, 1660}, cy[4] = {520, 560, 520, 560};
    for (int i = 0; i < faces; ++i) f.Face(cx[i], cy[i]);
    return f;
}

void Detect(benchmark::State &state, bool yuyv, int faces) {
    Frame f = MakeFrame(faces);
    Host h = Pack(f, yuyv);
    MrvEngine *e = nullptr;
    MRV_Init(nullptr, faces > 1 ? MRV_CFG_ALL_FACES : 0, &e);
    std::vector<LmvPointGroup> groups;
    // The groups borrow the landmark arrays of f, so f has to outlive the loop. 16 matches the
    // number of points Face adds.
    for (auto &p : f.points) groups.push_back({p.data(), 16});
    MrvFaceList list{f.rects.data(), nullptr, groups.data(), faces, 0};
    for (auto _ : state) {
        state.PauseTiming();
        // The input is set again before each detection while the clock is stopped, so only the
        // detection is measured.
        MRV_SetInputImage(e, &h.img, &list);
        state.ResumeTiming();
        MrvMask out{};
        if (MRV_SkinMaskDetect(e, 0, nullptr, &out) != 0) state.SkipWithError("detection failed");
        benchmark::DoNotOptimize(out.data);
    }
    MRV_Uninit(e);
}
void BM_Detect_Yuyv_1Face(benchmark::State &s) { Detect(s, true, 1); }
void BM_Detect_Nv12_1Face(benchmark::State &s) { Detect(s, false, 1); }
void BM_Detect_Yuyv_4Faces(benchmark::State &s) { Detect(s, true, 4); }
void BM_Detect_Nv12_4Faces(benchmark::State &s) { Detect(s, false, 4); }
BENCHMARK(BM_Detect_Yuyv_1Face)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Detect_Nv12_1Face)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Detect_Yuyv_4Faces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Detect_Nv12_4Faces)->Unit(benchmark::kMicrosecond);

// ---- the split, on one face's reduced box -----------------------------------

struct FaceWork {
    MrvImage img{}, view{}, reduced{};
    LmvRect frame{};
    MrvColourSamples list{};
    std::vector<MrvSamplePos> pos = std::vector<MrvSamplePos>(MRV_SKIN_MAX_SAMPLES);
    std::vector<uint32_t> col = std::vector<uint32_t>(MRV_SKIN_MAX_SAMPLES);
    int x0 = 0, y0 = 0, rw = 0, rh = 0;
};

// Grown box, crop and reduced copy as the colour model makes them; kept samples.
void Prepare(FaceWork &w, Host &h, const LmvRect &rect) {
    MrvImg_ResolveFormat(&w.img, &h.img);
    if (MrvFmt_IsPlanar(w.img.format)) MrvImg_Normalize(&w.img);
    LmvRect g{};
    MrvSkin_GrowFaceRect(&g, &rect, 0);
    g.top = g.top < 0 ? 0 : g.top;
    g.bottom = g.bottom > kH ? kH : g.bottom;
    // The box shrinks inward to whole cells: a left edge of 100 moves to 104 and a right edge of
    // 500 to 496, which makes rw 49.
    w.x0 = (g.left + 7) / 8 * 8;
    w.y0 = (g.top + 7) / 8 * 8;
    const int x1 = g.right / 8 * 8, y1 = g.bottom / 8 * 8;
    w.rw = (x1 - w.x0) / 8;
    w.rh = (y1 - w.y0) / 8;
    w.view = w.img;
    MrvImg_Offset(&w.view, w.x0, w.y0);
    MrvImg_Alloc(nullptr, &w.reduced, MRV_FMT_YUV24, w.rw, w.rh);
    MrvImg_Downscale(&w.view, &w.reduced, 8, 8);
    // The original face rectangle relative to the box, in reduced pixels. Division truncates
    // toward zero, so an edge up to 7 pixels before the box origin maps to 0.
    w.frame = {(rect.left - w.x0) / 8, (rect.top - w.y0) / 8, (rect.right - w.x0) / 8, (rect.bottom - w.y0) / 8};
    w.list = {w.pos.data(), w.col.data(), 0};
    // Sampling reads the reduced copy and so has to follow the downscale.
    MrvSkin_SampleSkinColours(&w.reduced, &w.frame, &w.list, 2);
    // The mean is taken over all samples before pruning drops some of them.
    MrvSkin_PruneColourSamples(nullptr, MrvSkin_MeanColour(w.list.colours, w.list.count), &w.list);
}

void Split(benchmark::State &state, int part) {
    Frame f = MakeFrame(1);
    Host h = Pack(f, state.range(0) != 0);
    FaceWork w;
    Prepare(w, h, f.rects[0]);
    MrvPlane mask{};
    MrvPlane_Create(nullptr, &mask, kW / 8, kH / 8);
    MrvPlane_Fill(&mask, 0);
    MrvPlane view = mask;
    // view shares the memory and pitch of mask but covers just the face box, so growth writes
    // straight into the full mask. It owns nothing, and only mask is freed.
    view.data = mask.data + (w.y0 / 8) * mask.pitch + w.x0 / 8;
    view.width = w.rw;
    view.height = w.rh;
    const MrvSamplePos c{static_cast<int16_t>((w.frame.left + w.frame.right) / 2),
                         static_cast<int16_t>((w.frame.top + w.frame.bottom) / 2)};
    // Distances from the centre to the right and bottom edges, that is half the face's width and
    // height in reduced pixels.
    const int64_t dx = w.frame.right - c.x, dy = w.frame.bottom - c.y;
    // Declared outside the loop, so tracking carries its history from one iteration to the next.
    std::vector<uint32_t> history(1024, 0);
    for (auto _ : state) {
        switch (part) {
            case 0: MrvImg_Downscale(&w.view, &w.reduced, 8, 8); break;
            case 1:
                // Clears what the previous iteration grew, so that each growth starts from an
                // empty mask. The fill counts toward the measured time.
                MrvPlane_Fill(&mask, 0);
                MrvSkin_GrowRegions(nullptr, &w.reduced, &view, &w.list, c, dx * dx, 2 * dy * dy);
                break;
            case 2: MrvSkin_Track(nullptr, &w.img, &mask, history.data(), &mask, 8, 8); break;
            case 3: MrvPlane_BoxSmooth(nullptr, &mask, &mask, 8); break;
        }
        benchmark::DoNotOptimize(mask.data);
    }
    state.counters["seeds"] = w.list.count;
    MrvPlane_Free(nullptr, &mask);
    MrvImg_Free(nullptr, &w.reduced);
}
void BM_Part_Downscale(benchmark::State &s) { Split(s, 0); }
void BM_Part_Growth(benchmark::State &s) { Split(s, 1); }
void BM_Part_Track(benchmark::State &s) { Split(s, 2); }
void BM_Part_Smooth(benchmark::State &s) { Split(s, 3); }
// Argument 1 packs the frame as YUYV and 0 as NV12.
BENCHMARK(BM_Part_Downscale)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part_Growth)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part_Track)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
// Smoothing works on the mask alone, so the frame's layout makes no difference and one case is
// enough.
BENCHMARK(BM_Part_Smooth)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef TERNAVO_HAVE_OPENCV
// The same work: per face INTER_AREA resize of the grown box to 1/8, a
// mask-only flood fill from each kept seed, then an 8 x 8 blur of the mask;
// with four faces also a 4 x 16 x 16 histogram and its back projection.
void CvDetect(benchmark::State &state, bool yuyv, int faces) {
    cv::setNumThreads(1);
    Frame f = MakeFrame(faces);
    Host h = Pack(f, yuyv);
    // The frame as 3-channel Y, U, V at full size (made outside the timing).
    cv::Mat full(kH, kW, CV_8UC3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Px p = f.px[y * kW + x];
            full.at<cv::Vec3b>(y, x) = cv::Vec3b(p.y, p.u, p.v);
        }
    std::vector<FaceWork> works(faces);
    // Boxes and seeds come from the engine's own code, outside the timing, so the flood fill
    // starts from the same seeds as the growth stage.
    for (int i = 0; i < faces; ++i) Prepare(works[i], h, f.rects[i]);
    cv::Mat mask(kH / 8, kW / 8, CV_8UC1), reducedFrame(kH / 8, kW / 8, CV_8UC3, cv::Scalar(0, 0, 0));
    for (auto _ : state) {
        mask.setTo(0);
        for (int i = 0; i < faces; ++i) {
            const FaceWork &w = works[i];
            cv::Mat box = full(cv::Rect(w.x0, w.y0, w.rw * 8, w.rh * 8)), reduced;
            cv::resize(box, reduced, cv::Size(w.rw, w.rh), 0, 0, cv::INTER_AREA);
            reduced.copyTo(reducedFrame(cv::Rect(w.x0 / 8, w.y0 / 8, w.rw, w.rh)));
            // floodFill requires a mask one cell larger on each side. All seeds of a face share
            // it, so a seed inside an already filled region adds nothing.
            cv::Mat fillMask(w.rh + 2, w.rw + 2, CV_8UC1, cv::Scalar(0));
            // Without the fixed-range flag a cell is compared with its neighbour and not with the
            // seed, within 12, 8 and 6 for Y, U and V. Skin at Y 188 beside blue at 70 stops the
            // fill. 255 << 8 is the value written to the mask.
            for (int k = 0; k < w.list.count; ++k)
                cv::floodFill(reduced, fillMask, cv::Point(w.list.points[k].x, w.list.points[k].y), cv::Scalar(), nullptr,
                              cv::Scalar(12, 8, 6), cv::Scalar(12, 8, 6), 4 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
            cv::Mat dst = mask(cv::Rect(w.x0 / 8, w.y0 / 8, w.rw, w.rh));
            // The maximum keeps cells that another face has already set if boxes overlap. The
            // offset of 1 skips the border of fillMask.
            cv::max(dst, fillMask(cv::Rect(1, 1, w.rw, w.rh)), dst);
        }
        if (faces > 1) {
            // Bins are 64 wide for Y and 16 for U and V, so the skin colour 188, 105, 155 falls
            // into bin 2, 6, 9. The upper bound of 256 is exclusive, which lets 255 in.
            const int channels[] = {0, 1, 2}, sizes[] = {4, 16, 16};
            const float range[] = {0, 256};
            const float *ranges[] = {range, range, range};
            cv::Mat hist, back;
            // Only cells under the combined mask of the faces are counted. The back projection
            // then gives each cell the count of its bin, saturated at 255, so colours common in
            // the faces are marked across the frame.
            cv::calcHist(&reducedFrame, 1, channels, mask, hist, 3, sizes, ranges);
            cv::calcBackProject(&reducedFrame, 1, channels, hist, back, ranges);
            cv::max(mask, back, mask);
        }
        // A single cell of 255 among 64 empty neighbours in the window comes out as about 4.
        cv::blur(mask, mask, cv::Size(8, 8));
        benchmark::DoNotOptimize(mask.data);
    }
    for (auto &w : works) MrvImg_Free(nullptr, &w.reduced);
}
void BM_OpenCv_Yuyv_1Face(benchmark::State &s) { CvDetect(s, true, 1); }
void BM_OpenCv_Nv12_1Face(benchmark::State &s) { CvDetect(s, false, 1); }
void BM_OpenCv_Yuyv_4Faces(benchmark::State &s) { CvDetect(s, true, 4); }
void BM_OpenCv_Nv12_4Faces(benchmark::State &s) { CvDetect(s, false, 4); }
BENCHMARK(BM_OpenCv_Yuyv_1Face)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Nv12_1Face)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Yuyv_4Faces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Nv12_4Faces)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
