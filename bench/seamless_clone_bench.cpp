// Seamless cloning of BGR24 bytes into a textured 1920 x 1080 background:
// squares of side 8 .. 1024 and a blemish workload of 200 small discs, ours
// in modes 1 and 0 side by side with OpenCV's seamlessClone (one thread, on a
// header over the footprint so its whole-destination copy stays out). The
// OpenCV runs also report quality figures of both sides as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea.h"

#ifdef TERNAVO_HAVE_OPENCV_PHOTO
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

constexpr int kW = 1920, kH = 1080;
// Top-left of the square's footprint. The largest one is 1024 + 4 = 1028 pixels a side and ends at
// x = 1476 and y = 1054, inside the 1920 x 1080 frame.
constexpr int kSquareX = 448, kSquareY = 26;

// Owns tightly packed pixels of three bytes. Copying it duplicates the pixels, which the quality
// passes rely on to start both sides from equal frames; View only lends a pointer, so the object
// must outlive the view.
struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Rgb() = default;
    Rgb(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 3) {}
    uint8_t *At(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
    const uint8_t *At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
    SeaImage View() {
        SeaImage v{};
        v.width = w, v.height = h, v.format = SEA_FMT_BGR24, v.pitch[0] = 3 * w, v.data = px.data();
        return v;
    }
};

// Skin-like texture: smooth shading, a soft mottle and a fine grain of a few
// levels, different per seed.
Rgb Textured(int w, int h, uint32_t seed) {
    Rgb img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps, so this hash of position and seed is well defined and
            // gives the same texture on every run.
            const uint32_t n = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ seed;
            // The top three bits give 0 .. 7, so the grain runs from -4 to 3.
            const int grain = static_cast<int>((n * 2654435761u) >> 29) - 4;
            const double mottle = 6 * std::sin(x * 0.21 + seed) * std::cos(y * 0.17 - seed);
            uint8_t *p = img.At(x, y);
            for (int c = 0; c < 3; ++c) {
                // Shade stays between 90 and 220 over the three channels; with a mottle of at most
                // 6 either way and the grain, values stay within about 80 .. 229, so the clamp is
                // not reached.
                const double shade = 90 + 40 * c + 30.0 * x / w + 20.0 * y / h;
                p[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(shade + mottle) + grain, 0, 255));
            }
        }
    }
    return img;
}

// Owns a one-byte-per-pixel mask that starts as all zeros, so the mask builders write just the
// inside.
struct Gray {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Gray(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
    uint8_t &At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    uint8_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    SeaImage View() {
        SeaImage v{};
        v.width = w, v.height = h, v.format = SEA_FMT_GRAY, v.pitch[0] = w, v.plane[0] = v.data = px.data();
        return v;
    }
};

// An n x n square inside a two-pixel border of zeros: n = 8 gives a 12 x 12 mask. The source
// images are made n + 4 wide and high to match.
Gray SquareMask(int n, uint8_t value) {
    Gray m(n + 4, n + 4);
    for (int y = 2; y < n + 2; ++y) {
        for (int x = 2; x < n + 2; ++x) m.At(x, y) = value;
    }
    return m;
}

Gray DiscMask(int radius, uint8_t value) {
    Gray m(20, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Doubled coordinates put the centre at 9.5, 9.5 without fractions. Radius 5 covers x
            // = 5 .. 14: at x = 14, y = 10 the sum is 81 + 1 = 82, within 100, while x = 15
            // already gives 121. The largest radius used, 8, covers 2 .. 17 and so keeps a
            // two-pixel zero border.
            const int dx = 2 * x - 19, dy = 2 * y - 19;
            if (dx * dx + dy * dy <= 4 * radius * radius) m.At(x, y) = value;
        }
    }
    return m;
}

// A pool over a heap buffer, as the engine is handed one.
struct Pool {
    // Must stay declared before `pool`: members are initialised in declaration order, and the pool
    // is created over this buffer.
    void *buffer;
    MemPool *pool;
    explicit Pool(uint32_t bytes) : buffer(std::malloc(bytes)), pool(Mem_PoolCreate(buffer, bytes)) {}
    ~Pool() {
        // The pool goes first, while the memory it was created over still exists.
        Mem_PoolDestroy(pool);
        std::free(buffer);
    }
};

// One full engine cycle, blending into dst in place with the footprint's top-left at x, y. Source
// and mask views are by-value parameters, so the addresses given to the engine stay valid until
// after the release. A failed create returns at once; a failed process still releases the engine.
int32_t OursOnce(MemPool *mem, int mode, SeaImage source, SeaImage mask, SeaImage *dst, int x, int y) {
    SeaEngine *e = nullptr;
    int32_t r = SEA_Create(mem, mode, &e);
    if (r != 0) return r;
    SEA_SetSourceImage(e, &source);
    SEA_SetMask(e, &mask);
    r = SEA_Process(e, dst, x, y, dst, 0, 0);
    SEA_Release(e);
    return r;
}

struct Blemish {
    int x, y, radius;
};

std::vector<Blemish> Blemishes() {
    std::vector<Blemish> list;
    // Twenty columns 90 apart and ten rows 100 apart, with radii cycling through 5 .. 8. The first
    // disc is {40, 60, 5}, the last {1750, 960, 8}, so each 20 x 20 footprint and the patch of 20
    // rows above it lie inside the frame and touch no other footprint.
    for (int i = 0; i < 200; ++i) list.push_back({40 + (i % 20) * 90, 60 + (i / 20) * 100, 5 + i % 4});
    return list;
}

// Ours per patch: create in mode 1, copy the patch, set, process in place,
// release.
int32_t OursBlemishes(MemPool *mem, int mode, Rgb &frame) {
    int32_t status = 0;
    for (const Blemish &b : Blemishes()) {
        Gray mask = DiscMask(b.radius, 128);
        Rgb patch(20, 20);
        // Copies 20 pixels of 3 bytes per row from the 20 rows directly above the footprint; the
        // copy is part of the measured work.
        for (int y = 0; y < 20; ++y) std::memcpy(patch.At(0, y), frame.At(b.x, b.y - 20 + y), 60);
        SeaImage dst = frame.View();
        const int32_t r = OursOnce(mem, mode, patch.View(), mask.View(), &dst, b.x, b.y);
        // Keeps the first failure while the remaining discs still run.
        if (status == 0) status = r;
    }
    return status;
}

void BM_OursSquare(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
    Rgb frame = Textured(kW, kH, 1);
    Rgb src = Textured(n + 4, n + 4, 2);
    Gray mask = SquareMask(n, 128);
    Pool pool(64u << 20);
    SeaImage dst = frame.View();
    // The frame is not restored between iterations, so each clone blends onto the previous result.
    // Engine creation and release are inside the timing; the pool and the textures are not.
    for (auto _ : state) {
        if (OursOnce(pool.pool, mode, src.View(), mask.View(), &dst, kSquareX, kSquareY) != 0) state.SkipWithError("clone failed");
        benchmark::ClobberMemory();
    }
}

void BM_OursBlemishes(benchmark::State &state) {
    const int mode = static_cast<int>(state.range(0));
    Rgb frame = Textured(kW, kH, 1);
    Pool pool(16u << 20);
    for (auto _ : state) {
        if (OursBlemishes(pool.pool, mode, frame) != 0) state.SkipWithError("clone failed");
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_OursSquare)
    ->ArgsProduct({{8, 16, 32, 64, 128, 256, 512, 1024}, {1, 0}})
    ->ArgNames({"n", "mode"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursBlemishes)->Arg(1)->Arg(0)->ArgName("mode")->Unit(benchmark::kMicrosecond);

#ifdef TERNAVO_HAVE_OPENCV_PHOTO

// Headers over the image's own pixels, with no copy: writes through the Mat land in `img`, which
// must outlive it.
cv::Mat MatOf(Rgb &img) { return cv::Mat(img.h, img.w, CV_8UC3, img.px.data()); }
cv::Mat MatOf(Gray &img) { return cv::Mat(img.h, img.w, CV_8UC1, img.px.data()); }

// Quality of one pasted footprint: out and src at footprint coordinates,
// inside = mask above 64.
struct Quality {
    // Mean absolute error, per channel, of the steps between neighbouring pixels compared with the
    // source's steps: `seam` for pairs that cross the mask edge, `gradient` for pairs inside it.
    double seam = 0, gradient = 0;
};

Quality Measure(const Rgb &out, int ox, int oy, const Rgb &src, const Gray &mask) {
    Quality q;
    long seamCount = 0, gradCount = 0;
    // The threshold of 64 accepts both mask values in use, 128 and 255; positions outside the mask
    // count as outside.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < mask.w && y < mask.h && mask.At(x, y) > 64; };
    for (int y = 0; y < mask.h; ++y) {
        for (int x = 0; x < mask.w; ++x) {
            for (const int d : {0, 1}) {
                // Pairs each pixel with its right neighbour, then the one below, so no pair is
                // visited twice.
                const int x2 = x + (d == 0), y2 = y + (d == 1);
                if (x2 >= mask.w || y2 >= mask.h) continue;
                const bool a = in(x, y), b = in(x2, y2);
                for (int c = 0; c < 3; ++c) {
                    const int dOut = out.At(ox + x2, oy + y2)[c] - out.At(ox + x, oy + y)[c];
                    const int dSrc = src.At(x2, y2)[c] - src.At(x, y)[c];
                    if (a != b) {
                        // If the output steps from 10 to 14 and the source from 20 to 21, the pair
                        // adds |4 - 1| = 3. A plain difference in brightness adds nothing.
                        q.seam += std::abs(dOut - dSrc);
                        ++seamCount;
                    } else if (a) {
                        q.gradient += std::abs(dOut - dSrc);
                        ++gradCount;
                    }
                }
            }
        }
    }
    // The floor of 1 avoids dividing by zero when no pair was counted.
    q.seam /= std::max(1L, seamCount);
    q.gradient /= std::max(1L, gradCount);
    return q;
}

// One pasted footprint of both sides, with the source and mask used.
struct Footprint {
    int x, y;
    const Rgb *src;
    const Gray *mask;
};

// Means over every footprint: |ours - OpenCV| per channel inside the mask
// (and its largest value), seam and interior gradient errors of each side.
void AddQuality(benchmark::State &state, const Rgb &ours, const Rgb &theirs, const std::vector<Footprint> &list) {
    double sum[3] = {}, worst[3] = {};
    long count = 0;
    Quality qo, qc;
    for (const Footprint &f : list) {
        for (int y = 0; y < f.mask->h; ++y) {
            for (int x = 0; x < f.mask->w; ++x) {
                if (f.mask->At(x, y) == 0) continue;
                for (int c = 0; c < 3; ++c) {
                    const double d = std::abs(ours.At(f.x + x, f.y + y)[c] - theirs.At(f.x + x, f.y + y)[c]);
                    sum[c] += d;
                    worst[c] = std::max(worst[c], d);
                }
                // Counted once per pixel, since each channel has its own sum.
                ++count;
            }
        }
        const Quality o = Measure(ours, f.x, f.y, *f.src, *f.mask), t = Measure(theirs, f.x, f.y, *f.src, *f.mask);
        // Each footprint weighs the same here whatever its size, whereas the diffMean counters
        // weigh each masked pixel equally.
        qo.seam += o.seam / list.size(), qo.gradient += o.gradient / list.size();
        qc.seam += t.seam / list.size(), qc.gradient += t.gradient / list.size();
    }
    const char *names[3][2] = {{"diffMean0", "diffMax0"}, {"diffMean1", "diffMax1"}, {"diffMean2", "diffMax2"}};
    for (int c = 0; c < 3; ++c) {
        state.counters[names[c][0]] = sum[c] / std::max(1L, count);
        state.counters[names[c][1]] = worst[c];
    }
    state.counters["seamOurs"] = qo.seam;
    state.counters["seamCv"] = qc.seam;
    state.counters["gradOurs"] = qo.gradient;
    state.counters["gradCv"] = qc.gradient;
}

// OpenCV centres the mask's box on p: (2 + n/2, 2 + n/2) keeps the square
// where ours puts it.
void CvOnce(Rgb &frame, Rgb &src, Gray &mask, int x, int y, cv::Mat &blend) {
    // A header over the footprint inside the frame, so the copyTo below writes the blend back into
    // the frame itself.
    cv::Mat roi = MatOf(frame)(cv::Rect(x, y, mask.w, mask.h));
    cv::seamlessClone(MatOf(src), roi, MatOf(mask), cv::Point(mask.w / 2, mask.h / 2), blend, cv::NORMAL_CLONE);
    blend.copyTo(roi);
}

void BM_OpenCvSquare(benchmark::State &state) {
    cv::setNumThreads(1);
    const int n = static_cast<int>(state.range(0));
    Rgb frame = Textured(kW, kH, 1);
    Rgb src = Textured(n + 4, n + 4, 2);
    // Full 255 here against 128 for our engine; both mark the same pixels as inside.
    Gray mask = SquareMask(n, 255);
    cv::Mat blend;
    {
        // Quality against ours on the untouched frame, outside the timing.
        Rgb theirs = frame, ours = frame;
        CvOnce(theirs, src, mask, kSquareX, kSquareY, blend);
        Gray ourMask = SquareMask(n, 128);
        SeaImage dst = ours.View();
        Pool pool(64u << 20);
        OursOnce(pool.pool, 1, src.View(), ourMask.View(), &dst, kSquareX, kSquareY);
        AddQuality(state, ours, theirs, {{kSquareX, kSquareY, &src, &mask}});
    }
    cv::Mat roi = MatOf(frame)(cv::Rect(kSquareX, kSquareY, n + 4, n + 4));
    const cv::Point p(2 + n / 2, 2 + n / 2);
    for (auto _ : state) {
        // The result stays in `blend` and is not copied back, so every iteration clones onto the
        // same untouched background.
        cv::seamlessClone(MatOf(src), roi, MatOf(mask), p, blend, cv::NORMAL_CLONE);
        benchmark::ClobberMemory();
    }
}

void BM_OpenCvBlemishes(benchmark::State &state) {
    cv::setNumThreads(1);
    Rgb frame = Textured(kW, kH, 1);
    auto run = [](Rgb &img) {
        cv::Mat blend;
        for (const Blemish &b : Blemishes()) {
            Gray mask = DiscMask(b.radius, 255);
            cv::Mat roi = MatOf(img)(cv::Rect(b.x, b.y, 20, 20));
            // A copy of its own, like the patch in OursBlemishes, taken from the rows just above
            // the footprint.
            cv::Mat patch = MatOf(img)(cv::Rect(b.x, b.y - 20, 20, 20)).clone();
            // A disc of radius r covers 10 - r .. 9 + r, so centring its box on (10, 10) leaves it
            // in place: radius 5 starts at 10 - 5 = 5.
            cv::seamlessClone(patch, roi, MatOf(mask), cv::Point(10, 10), blend, cv::NORMAL_CLONE);
            // Written back for each disc, so this copy is timed too and later runs work on the
            // already blended frame.
            blend.copyTo(roi);
        }
    };
    {
        // Quality over every disc: the patches lie above the footprints of
        // the row before, so both sides clone the same source bytes.
        Rgb theirs = frame, ours = frame;
        std::vector<Rgb> patches;
        std::vector<Gray> masks;
        for (const Blemish &b : Blemishes()) {
            Rgb patch(20, 20);
            for (int y = 0; y < 20; ++y) std::memcpy(patch.At(0, y), frame.At(b.x, b.y - 20 + y), 60);
            patches.push_back(patch);
            masks.push_back(DiscMask(b.radius, 255));
        }
        run(theirs);
        Pool pool(16u << 20);
        OursBlemishes(pool.pool, 1, ours);
        std::vector<Footprint> list;
        // Addresses are taken only once both vectors are full, because a push_back could move
        // their elements. Blemishes() returns the same order each time, so index i matches its
        // patch and mask.
        for (size_t i = 0; i < patches.size(); ++i) {
            list.push_back({Blemishes()[i].x, Blemishes()[i].y, &patches[i], &masks[i]});
        }
        AddQuality(state, ours, theirs, list);
    }
    for (auto _ : state) {
        run(frame);
        benchmark::ClobberMemory();
    }
}

// The same eight sides as BM_OursSquare, so the rows pair up by n; there is no mode argument on
// this side.
BENCHMARK(BM_OpenCvSquare)
    ->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)
    ->ArgName("n")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvBlemishes)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

BENCHMARK_MAIN();
