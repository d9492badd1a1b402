// Scenes for the detection tests: the synthetic face in any host format,
// with its key points as 95, 16 or no points.
#pragma once

#include <functional>
#include <optional>

#include "skin_segmentation/dlx.h"
#include "skin_test_util.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/face_painter.h"

namespace skin_test {

// Sweeps the allocations of one detection through the segmentation module on
// a fresh engine that `make` sets up in `e`; run 0 fails nothing. A failure
// comes back as the skin engine's code or the segmentation's own.
inline int64_t SweepDetection(std::optional<Engine> &e, const std::function<void()> &make,
                              const std::function<void(const ternavo_test::SweepRun &)> &check) {
    return ternavo_test::SweepAllocationFailures(
        {.first = 0, .results = {0, LMV_ERR_NO_MEMORY, DLX_ERR_NOMEM}, .setup = make}, [&] { return e->Detect(); },
        check);
}

enum class Points { kNone, k16, k95, k4 };

struct SceneFace {
    ternavo_test::SyntheticFace face;
    Points points = Points::k16;
};

// Owns the host image and the point arrays the engine copies from.
struct Scene {
    ternavo_test::Yuv444 pic;
    std::vector<SceneFace> faces;
    std::vector<std::vector<LmvPoint>> pointStore;

    std::vector<LmvRect> Rects() const {
        std::vector<LmvRect> r;
        for (const SceneFace &f : faces) r.push_back(f.face.rect);
        return r;
    }
    std::vector<LmvPointGroup> Groups() {
        pointStore.clear();
        std::vector<LmvPointGroup> g;
        for (const SceneFace &f : faces) {
            std::vector<LmvPoint> pts;
            if (f.points == Points::k95) pts.assign(f.face.points.begin(), f.face.points.end());
            if (f.points == Points::k16) pts.assign(f.face.points16.begin(), f.face.points16.end());
            if (f.points == Points::k4) pts.assign(f.face.points4.begin(), f.face.points4.end());
            pointStore.push_back(pts);
        }
        for (auto &p : pointStore) g.push_back(LmvPointGroup{p.empty() ? nullptr : p.data(), static_cast<int32_t>(p.size())});
        return g;
    }
};

inline Scene OneFace(Points points = Points::k16) {
    Scene s;
    s.pic = ternavo_test::SyntheticPicture();
    s.faces.push_back({ternavo_test::LoadSyntheticFace(), points});
    return s;
}

// Detects on a fresh engine; mask bytes (width x height) or empty.
struct Detected {
    int32_t result = 0;
    int32_t scale = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> mask;
    bool poolWhole = false;
};

inline Detected DetectScene(Scene &scene, uint32_t hostFormat, MrvConfig config = 0) {
    Detected d;
    ternavo_test::HostImage host = ternavo_test::Pack(scene.pic, hostFormat);
    {
        Engine e(config);
        e.SetInput(*host.get(), scene.Rects(), scene.Groups());
        MrvMask out{};
        d.result = e.Detect(&out);
        d.scale = e->maskScale;
        d.width = out.width;
        d.height = out.height;
        d.mask = e.Mask();
        e.Release();
        d.poolWhole = e.pool().Whole();
    }
    return d;
}

}  // namespace skin_test
