// Shared set-up of the engine-interface tests that run against the recording
// doubles: an engine in a test pool, a small host image and faces with the
// synthetic face's key points.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/param.h"
#include "tests/engine/doubles/recorder.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {

// Up to 12 faces (the reset keeps 8), each the synthetic face shifted a bit so
// that the faces differ.
struct FaceSet {
    LmvFaces faces{};
    std::vector<std::array<LmvPoint, 95>> points;
    std::vector<LmvPointGroup> groups;

    explicit FaceSet(int count, int pointsPerFace = 95) {
        const SyntheticFace base = LoadSyntheticFace();
        points.resize(static_cast<size_t>(count));
        groups.resize(static_cast<size_t>(count));
        faces.count = count;
        for (int i = 0; i < count; ++i) {
            const SyntheticFace f = MoveFace(base, 1.0, i * 3, i * 2);
            if (i < 8) {
                faces.rect[i] = f.rect;
                faces.roll[i] = 0;
            }
            auto &p = points[static_cast<size_t>(i)];
            if (pointsPerFace == 16)
                std::copy(f.points16.begin(), f.points16.end(), p.begin());
            else if (pointsPerFace == 4)
                std::copy(f.points4.begin(), f.points4.end(), p.begin());
            else
                p = f.points;
            groups[static_cast<size_t>(i)] = {p.data(), pointsPerFace};
        }
    }
    const LmvPointGroup *keyPoints() const { return groups.data(); }
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecorder();
        ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
        ResetRecorder();
    }
    void TearDown() override {
        LMV_Release(engine);
        EXPECT_TRUE(pool.Whole());
    }

    // Resets on `image` (default: the 640 x 480 YUYV picture).
    int32_t Reset(const FaceSet &set, uint32_t flags = 0, LmvParam *out = nullptr, LmvOutInfo *info = nullptr) {
        return LMV_ResetFaceInImage(engine, image.get(), &set.faces, set.keyPoints(), out, info, flags);
    }

    TestPool pool{1u << 20};
    LmvEngine *engine = nullptr;
    HostImage image = Pack(Yuv444(64, 48, {120, 110, 140}), LMV_FMT_YUYV);
};

// Face f's nibble of a state word set to `state`.
inline LmvStateWord WithNibble(LmvStateWord word, int face, uint32_t state) { return _SetStateNibble(word, face, state); }

}  // namespace ternavo_test
