// The whole pipeline per frame: LMV_ResetFaceInImage plus LMV_Process with
// all 24 steps enabled (step 9 always skips), per face, heap road, in NV12
// and YUYV at 1920 x 1080 and 3840 x 2160. The input is the top 512 x 288
// of the portrait (face in rows 60..180) resized outside the timing, the
// face rectangle and key points alike: one face about 40% of the frame
// height. Two key-point sets one pixel apart alternate, so the caches
// rebuild as in video; the first frame after create (it pays the softening
// scratch) is timed apart. Per-step times come from the log's "time="
// figures as counters; a row with graph-cut masks (no aim) and the peak
// bytes a host pool needs at each size beside them.
//
// Reference, same run, same frame: one cv::bilateralFilter over the full
// luma plane (d 9, sigmas 30 and 7) on four threads, as our four workers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "tests/e2e/scenario.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace ternavo_test;

// The portrait's top 512 x 288, resized bilinearly to w x h.
const ScenarioImage &Frame(int w, int h) {
    static std::map<int, std::unique_ptr<ScenarioImage>> frames;
    auto &slot = frames[w];
    if (slot) return *slot;
    const ScenarioImage &portrait = PortraitImage();
    constexpr int kSrcW = 512, kSrcH = 288;
    auto img = std::make_unique<ScenarioImage>();
    img->name = std::to_string(w) + "x" + std::to_string(h);
    img->picture = Yuv444(w, h);
    const double sx = double(kSrcW) / w, sy = double(kSrcH) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5), fy = std::max(0.0, (y + 0.5) * sy - 0.5);
            const int x0 = std::min(int(fx), kSrcW - 1), y0 = std::min(int(fy), kSrcH - 1);
            const int x1 = std::min(x0 + 1, kSrcW - 1), y1 = std::min(y0 + 1, kSrcH - 1);
            const double ax = fx - x0, ay = fy - y0;
            auto mix = [&](auto get) {
                const double top = get(x0, y0) * (1 - ax) + get(x1, y0) * ax;
                const double bottom = get(x0, y1) * (1 - ax) + get(x1, y1) * ax;
                return static_cast<uint8_t>(top * (1 - ay) + bottom * ay + 0.5);
            };
            const Yuv444 &p = portrait.picture;
            img->picture.Set(x, y, {mix([&](int a, int b) { return p.At(a, b).y; }),
                                    mix([&](int a, int b) { return p.At(a, b).u; }),
                                    mix([&](int a, int b) { return p.At(a, b).v; })});
        }
    for (ScenarioFace f : portrait.faces) {
        auto X = [&](int32_t v) { return static_cast<int32_t>(v / sx); };
        auto Y = [&](int32_t v) { return static_cast<int32_t>(v / sy); };
        f.rect = {X(f.rect.left), Y(f.rect.top), X(f.rect.right), Y(f.rect.bottom)};
        for (LmvPoint &q : f.points) q = {X(q.x), Y(q.y)};
        img->faces.push_back(f);
    }
    slot = std::move(img);
    return *slot;
}

ScenarioConfig Config(int w, int h, uint32_t format, uint32_t mode, Road road = Road::kHeap) {
    ScenarioConfig c;
    c.image = &Frame(w, h);
    c.format = format;
    c.mode = mode;
    c.road = road;
    c.padding = 0;
    c.watchPool = false;
    c.keepOutputs = false;
    return c;
}

// "NN----Face(0) Name OK!\t\ttime= T ms" figures of one log, by step name.
void AddStepTimes(const std::string &log, std::map<std::string, double> &ms) {
    static const std::regex done(R"(----Face\(\d\) (\w+) OK![^\n]*time= *(\d+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), done); it != std::sregex_iterator(); ++it)
        ms[(*it)[1].str()] += std::atof((*it)[2].str().c_str());
}

bool Failed(benchmark::State &state, const CallRecord &r) {
    if (r.rc == 0) return false;
    state.SkipWithError((std::string(StageName(r.stage)) + " " + std::to_string(r.rc)).c_str());
    return true;
}

// Steady frames: reset + process, key points alternating one pixel apart.
void BM_Pipeline(benchmark::State &state, int w, int h, uint32_t format, uint32_t mode) {
    Scenario s(Config(w, h, format, mode));
    s.RunStages(Stage::kCreate, Stage::kReset);
    s.Run(Stage::kReset);
    if (Failed(state, s.Run(Stage::kProcess))) return;  // the first frame pays the scratch
    std::map<std::string, double> ms;
    int64_t frame = 0;
    for (auto _ : state) {
        s.MoveFaces(static_cast<int32_t>(frame & 1), 0);
        if (Failed(state, s.Run(Stage::kReset))) return;
        const CallRecord &r = s.Run(Stage::kProcess);
        if (Failed(state, r)) return;
        AddStepTimes(r.log, ms);
        ++frame;
    }
    for (const auto &[name, total] : ms) state.counters[name + "_ms"] = total / std::max<int64_t>(frame, 1);
}

// The first frame after create, and the most a host pool holds during it.
const TestPool *g_observed = nullptr;
uint64_t g_peak = 0;
void Observe(const MemPool *pool) {
    if (g_observed == nullptr || pool != g_observed->get()) return;
    const PoolReport r = g_observed->Inspect();
    g_peak = std::max<uint64_t>(g_peak, r.usedBytes + 8 * r.usedBlocks);
}

void BM_FirstFrame(benchmark::State &state, int w, int h, uint32_t format) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scenario>(Config(w, h, format, 0));
        s->RunStages(Stage::kCreate, Stage::kReset);
        state.ResumeTiming();
        s->Run(Stage::kReset);
        if (Failed(state, s->Run(Stage::kProcess))) return;
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    // Peak use of a host pool over create .. two frames, measured once.
    ScenarioConfig pooled = Config(w, h, format, 0, Road::kPool);
    Scenario s(pooled);
    g_observed = s.pool();
    g_peak = 0;
    ObserveAllocations(Observe);
    s.RunStages(Stage::kCreate, Stage::kUpdate);
    ObserveAllocations(nullptr);
    g_observed = nullptr;
    state.counters["peak_pool_bytes"] = static_cast<double>(g_peak);
    state.counters["peak_pool_MiB"] = static_cast<double>(g_peak) / (1 << 20);
}

#ifdef TERNAVO_HAVE_OPENCV
void BM_Bilateral(benchmark::State &state, int w, int h) {
    cv::setNumThreads(4);
    const Yuv444 &p = Frame(w, h).picture;
    cv::Mat luma(h, w, CV_8UC1, const_cast<uint8_t *>(p.y.data()));
    cv::Mat out;
    for (auto _ : state) cv::bilateralFilter(luma, out, 9, 30, 7);
}
#endif

void Register() {
    const struct {
        int w, h;
    } sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const auto &sz : sizes) {
        const std::string tag = std::to_string(sz.w) + "x" + std::to_string(sz.h);
        for (uint32_t format : {static_cast<uint32_t>(LMV_FMT_NV12), static_cast<uint32_t>(LMV_FMT_YUYV)}) {
            const std::string f = FormatName(format);
            benchmark::RegisterBenchmark(("Pipeline/" + f + "/" + tag).c_str(), BM_Pipeline, sz.w, sz.h, format, 0u)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
            benchmark::RegisterBenchmark(("Pipeline_first_frame/" + f + "/" + tag).c_str(), BM_FirstFrame, sz.w,
                                         sz.h, format)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
        benchmark::RegisterBenchmark(("Pipeline_graph_cut/NV12/" + tag).c_str(), BM_Pipeline, sz.w, sz.h,
                                     static_cast<uint32_t>(LMV_FMT_NV12), static_cast<uint32_t>(LMV_FLAG_DLX_MASK))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
#ifdef TERNAVO_HAVE_OPENCV
        benchmark::RegisterBenchmark(("OpenCV_bilateralFilter/luma/" + tag).c_str(), BM_Bilateral, sz.w, sz.h)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
#endif
    }
}

[[maybe_unused]] const bool kRegistered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
