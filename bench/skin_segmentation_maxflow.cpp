// Max-flow of the one-shot skin graph against OpenCV's GCGraph (the graph
// inside cv::grabCut), on the same integers: build + solve and solve alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "core/convert.h"
#include "skin_segmentation/dlx_internal.h"

#ifdef TERNAVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc/detail/gcgraph.hpp>
#endif

namespace {

// The integers of one graph: terminal residuals and arc pairs in build order.
struct GraphData {
    int32_t nodes = 0;
    // Used both as the node capacity given to DLX_GraphInit and as the last argument of
    // DLX_MaxFlow; it is w * h + 10, so 20002 for the 98 x 204 graph.
    int32_t bound = 0;
    // Signed residual per node: positive is capacity left on the source side, negative on the sink
    // side.
    std::vector<int32_t> trCap;
    // Parallel arrays with one entry per arc pair: cap runs from tail to head, rev from head to
    // tail.
    std::vector<int32_t> tail, head, cap, rev;
    int64_t baseFlow = 0;  // sum of min(S, T), already taken by the terminal calls
};

// A synthetic face work image with seeded noise: skin oval with neck, eyes
// and mouth on a blue backdrop, as the one-shot road would cut it out.
std::vector<uint8_t> PaintWork(int w, int h, uint32_t seed) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    // The standard fixes the output of mt19937, so a seed gives the same pixels with each library;
    // plain % keeps that, where a standard distribution would not.
    std::mt19937 rng(seed);
    const double cx = w / 2.0, cy = h * 0.42, rx = w * 0.36, ry = h * 0.28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ex = (x - cx) / rx, ey = (y - cy) / ry;
            bool skin = ex * ex + ey * ey <= 1.0 || (std::abs(x - cx) < rx * 0.45 && y > cy && y < h * 0.9);
            int b = 200, g = 60, r = 40;
            if (skin) b = 146, g = 176, r = 226;
            const double eyeY = cy - ry * 0.15;
            // Eyes and mouth are tested after the skin colour is set, so they overwrite it inside
            // the oval.
            for (double side : {-0.4, 0.4}) {
                const double dx = (x - (cx + side * rx)) / (rx * 0.18), dy = (y - eyeY) / (ry * 0.08);
                if (dx * dx + dy * dy <= 1) b = 50, g = 40, r = 30;
            }
            const double mx = (x - cx) / (rx * 0.35), my = (y - (cy + ry * 0.5)) / (ry * 0.07);
            if (mx * mx + my * my <= 1) b = 80, g = 70, r = 185;
            uint8_t *p = &px[(static_cast<size_t>(y) * w + x) * 3];
            // Offsets from -6 to 6. A braced list is evaluated left to right, so the three draws
            // have a fixed order.
            const int n[3] = {static_cast<int>(rng() % 13) - 6, static_cast<int>(rng() % 13) - 6,
                              static_cast<int>(rng() % 13) - 6};
            p[0] = static_cast<uint8_t>(std::clamp(b + n[0], 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g + n[1], 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(r + n[2], 0, 255));
        }
    return px;
}

GraphData MakeGraph(int w, int h) {
    std::vector<uint8_t> px = PaintWork(w, h, 2013u + static_cast<uint32_t>(w));
    DlxImage work{DLX_FMT_BGR24, w, h, {px.data()}, {3 * w}};
    // Trimap from the face-outline model on a Y, Cb, Cr copy, as the driver does.
    std::vector<uint8_t> ycc(px.size());
    MrvCvt_BgrToYuv24(px.data(), 3 * w, ycc.data(), 3 * w, w, h);
    DlxImage yccImage{DLX_FMT_YUV24, w, h, {ycc.data()}, {3 * w}};
    // Truncated to whole pixels: a 98 x 204 image gives 13, 28, 84, 142.
    const LmvRect face{static_cast<int32_t>(w * 0.14), static_cast<int32_t>(h * 0.14),
                       static_cast<int32_t>(w * 0.86), static_cast<int32_t>(h * 0.70)};
    DlxFaceRecord record{face, 0, 0, nullptr};
    DlxBuffer *trimap = DLX_BufferCreate(nullptr, w, h, 8, 1);
    DLX_BuildTrimap(nullptr, &yccImage, &record, trimap);
    LmvRect band;
    DLX_BandBox(0, w, h, &face, &band);
    DlxGraph g;
    // The graph takes its colours from the BGR image, while the trimap came from the Y, Cb, Cr
    // copy. Without a graph there is nothing to measure, so failure ends the process.
    if (DLX_GraphBuildOneShot(nullptr, &work, trimap, &band.left, &g) != 0) std::abort();
    DLX_BufferFree(nullptr, &trimap);
    GraphData d;
    d.nodes = g.nodeCount;
    d.bound = w * h + 10;
    d.baseFlow = g.flow;
    for (int32_t i = 0; i < g.nodeCount; ++i) d.trCap.push_back(g.nodes[i].trCap);
    // Arcs k and k + 1 are the two directions of one pair, hence the step of 2; the two bounds
    // keep k + 1 inside both the counted and the allocated arcs.
    for (int32_t k = 0; k + 1 < g.arcCount && k + 1 < g.arcCapacity; k += 2) {
        d.tail.push_back(g.arcs[k + 1].head);
        d.head.push_back(g.arcs[k].head);
        d.cap.push_back(g.arcs[k].rCap);
        d.rev.push_back(g.arcs[k + 1].rCap);
    }
    DLX_GraphFree(nullptr, &g);
    return d;
}

// Built on the first call and kept for the process; the benchmarks call Pick before their loop, so
// this cost is not timed.
const GraphData &Small() {
    static const GraphData d = MakeGraph(98, 204);
    return d;
}
const GraphData &Large() {
    static const GraphData d = MakeGraph(286, 286);
    return d;
}
const GraphData &Pick(int which) { return which == 0 ? Small() : Large(); }

// Replays the recorded integers into a fresh graph, which the caller must release with
// DLX_GraphFree.
void BuildOurs(const GraphData &d, DlxGraph *g) {
    DLX_GraphInit(nullptr, g, d.bound, static_cast<int32_t>(2 * d.cap.size()));
    for (int32_t i = 0; i < d.nodes; ++i) DLX_AddNode(g);
    // Splits the signed residual into source and sink weights: 7 becomes (7, 0) and -7 becomes (0,
    // 7). One of the two is zero, so no flow is taken here.
    for (int32_t i = 0; i < d.nodes; ++i)
        DLX_AddTerminalWeights(g, i, d.trCap[i] > 0 ? d.trCap[i] : 0, d.trCap[i] < 0 ? -d.trCap[i] : 0);
    for (size_t e = 0; e < d.cap.size(); ++e) DLX_AddArcPair(g, d.tail[e], d.head[e], d.cap[e], d.rev[e]);
}

void BM_Ours_BuildSolve(benchmark::State &state) {
    const GraphData &d = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DlxGraph g;
        BuildOurs(d, &g);
        DLX_MaxFlow(nullptr, &g, d.bound);
        benchmark::DoNotOptimize(g.flow);
        DLX_GraphFree(nullptr, &g);
    }
    state.SetLabel(std::to_string(d.nodes) + " nodes");
}

// Times the solver alone. Solving uses up residual capacities, so an unsolved twin is kept and
// copied over the working graph before each run.
void BM_Ours_Solve(benchmark::State &state) {
    const GraphData &d = Pick(static_cast<int>(state.range(0)));
    DlxGraph pristine;
    BuildOurs(d, &pristine);
    DlxGraph g;
    BuildOurs(d, &g);
    for (auto _ : state) {
        state.PauseTiming();
        // Both graphs were built from the same data, so their arrays match in size and order and
        // can be overwritten without a new allocation.
        std::memcpy(g.nodes, pristine.nodes, sizeof(DlxNode) * static_cast<size_t>(d.nodes));
        std::memcpy(g.arcs, pristine.arcs, sizeof(DlxArc) * static_cast<size_t>(pristine.arcCount));
        g.flow = pristine.flow;
        state.ResumeTiming();
        DLX_MaxFlow(nullptr, &g, d.bound);
        benchmark::DoNotOptimize(g.flow);
    }
    DLX_GraphFree(nullptr, &g);
    DLX_GraphFree(nullptr, &pristine);
    state.SetLabel(std::to_string(d.nodes) + " nodes");
}

#ifdef TERNAVO_HAVE_OPENCV
using CvGraph = cv::detail::GCGraph<int64_t>;

void BuildCv(const GraphData &d, CvGraph *g) {
    g->create(static_cast<unsigned>(d.nodes), static_cast<unsigned>(2 * d.cap.size()));
    for (int32_t i = 0; i < d.nodes; ++i) g->addVtx();
    for (int32_t i = 0; i < d.nodes; ++i)
        g->addTermWeights(i, d.trCap[i] > 0 ? d.trCap[i] : 0, d.trCap[i] < 0 ? -d.trCap[i] : 0);
    for (size_t e = 0; e < d.cap.size(); ++e) g->addEdges(d.tail[e], d.head[e], d.cap[e], d.rev[e]);
}

void BM_OpenCV_BuildSolve(benchmark::State &state) {
    const GraphData &d = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Lives for one iteration, so its destruction is timed too, as DLX_GraphFree is in
        // BM_Ours_BuildSolve.
        CvGraph g;
        BuildCv(d, &g);
        benchmark::DoNotOptimize(g.maxFlow());
    }
    state.SetLabel(std::to_string(d.nodes) + " nodes");
}

// maxFlow changes the graph, so a new one is built for each iteration while the clock is stopped.
void BM_OpenCV_Solve(benchmark::State &state) {
    const GraphData &d = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CvGraph g;
        BuildCv(d, &g);
        state.ResumeTiming();
        benchmark::DoNotOptimize(g.maxFlow());
        state.PauseTiming();
        g = CvGraph();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(d.nodes) + " nodes");
}

// Same flow on both sides (checked once before timing), and how many labels differ.
void CheckAgreement() {
    for (int which : {0, 1}) {
        const GraphData &d = Pick(which);
        DlxGraph ours;
        BuildOurs(d, &ours);
        DLX_MaxFlow(nullptr, &ours, d.bound);
        CvGraph cv;
        BuildCv(d, &cv);
        const int64_t cvFlow = cv.maxFlow();
        int differing = 0;
        for (int32_t i = 0; i < d.nodes; ++i) {
            const bool oursBackground = (ours.nodes[i].flags & 1) != 0;
            // Background means the sink side, so labels disagree when both tests give the same
            // answer: background here and source segment there adds 1. This is only counted, since
            // a graph can have several minimum cuts of equal value.
            differing += oursBackground == cv.inSourceSegment(i);
        }
        // Both sides got the terminal residuals; the builder's own flow adds
        // the sum of min(S, T) on top.
        std::printf("graph %d nodes: flow ours %lld, OpenCV %lld (%s), builder flow %lld; labels differing: %d\n",
                    d.nodes, static_cast<long long>(ours.flow), static_cast<long long>(cvFlow),
                    ours.flow == cvFlow ? "equal" : "DIFFERENT", static_cast<long long>(ours.flow + d.baseFlow),
                    differing);
        // abort need not flush stdio buffers, so the line must go out first.
        std::fflush(stdout);
        if (ours.flow != cvFlow) std::abort();
        DLX_GraphFree(nullptr, &ours);
    }
}
#endif

}  // namespace

// The argument goes to Pick: 0 is the 98 x 204 graph, 1 the 286 x 286 one.
BENCHMARK(BM_Ours_BuildSolve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#ifdef TERNAVO_HAVE_OPENCV
BENCHMARK(BM_OpenCV_BuildSolve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Ours_Solve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#ifdef TERNAVO_HAVE_OPENCV
BENCHMARK(BM_OpenCV_Solve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
#ifdef TERNAVO_HAVE_OPENCV
    CheckAgreement();
#else
    std::printf("OpenCV not found: our lines only\n");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
