// Skin-engine views (MrvImage) of the shared host test images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/lumivelle.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {

// The MrvFormatIndex the engine interface writes for a public host format
// (-1 for a format without one).
int32_t MrvIndexOf(uint32_t lmvFormat);
// The record as the engine interface hands it in: format index, one-plane
// view for the packed layouts, planar view otherwise.
MrvImage MrvIndexView(const LmvImage &image);
// The same record with its format already resolved.
MrvImage MrvView(const LmvImage &image);

// An 8-bit plane with its own storage (pitch = width rounded up to 4) and
// the whole plane as its rect.
struct OwnedPlane {
    std::vector<uint8_t> bytes;
    MrvPlane p{};
    OwnedPlane(int width, int height, uint8_t fill = 0);
    uint8_t &At(int x, int y) { return p.data[static_cast<size_t>(y) * p.pitch + x]; }
};

// One face of a skin-engine input: rectangle, key points (any count), roll.
struct MrvTestFace {
    LmvRect rect;
    std::vector<LmvPoint> points;
    int32_t roll = 0;
};

// MRV_SetInputImage with the image's index view and these faces.
int32_t MrvSetFaces(MrvEngine *engine, const LmvImage &image, std::vector<MrvTestFace> &faces);

// A skin engine on its own test pool, checked whole at the end.
// `run()` once with the engine's worker pool taken away and once with a pool
// whose slots are gone (both put back after): the two results.
template <typename Run>
std::pair<int32_t, int32_t> RunWithoutWorkers(MrvEngine *engine, Run run) {
    MrvPool *pool = engine->pool;
    engine->pool = nullptr;
    const int32_t noPool = run();
    engine->pool = pool;
    MrvPoolSlot *slots = pool->slots;
    pool->slots = nullptr;
    const int32_t noSlots = run();
    pool->slots = slots;
    return {noPool, noSlots};
}

struct MrvTestEngine {
    TestPool mem;
    MrvEngine *e = nullptr;
    explicit MrvTestEngine(MrvConfig config = 0, uint32_t poolBytes = 32u << 20);
    ~MrvTestEngine();
    MrvTestEngine(const MrvTestEngine &) = delete;
    MrvTestEngine &operator=(const MrvTestEngine &) = delete;
    void Input(const LmvImage &image, std::vector<MrvTestFace> faces);
};

// The check of a feature's allocation sweep: -201 for every run that reached
// its failing allocation, 0 for the run that made them all; then the engine
// goes (its pool must be whole).
template <typename EnginePtr>
std::function<void(const SweepRun &)> ExpectNoMemoryWhenReached(EnginePtr &engine) {
    return [&engine](const SweepRun &run) {
        EXPECT_EQ(run.result, run.Reached() ? LMV_ERR_NO_MEMORY : 0) << run.k;
        engine.reset();
    };
}

}  // namespace ternavo_test
