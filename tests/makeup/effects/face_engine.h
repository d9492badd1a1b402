// A makeup engine on the synthetic face in one layout: outline, lip points
// (six-point set) and the eye-area template set, the picture its input.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/image_records.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_format.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {

struct FaceEngine {
    TestPool pool{1 << 25};
    PmrEngine *e = nullptr;
    SyntheticFace face = LoadSyntheticFace();
    GrayTemplate eyeArea = EyeAreaTemplate();
    HostImage host;
    PmrImage image{};     // caller code, as the effects take it
    PmrImage resolved{};  // internal code, as their workers take it

    explicit FaceEngine(uint32_t format, const Yuv444 &picture = SyntheticPicture()) {
        host = Pack(picture, format);
        _ConvertImageForPmr(&image, host.get());
        PmrImg_ResolveFormat(&resolved, &image);
        EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        EXPECT_EQ(PMR_SetInputImage(e, &image), 0);
        EXPECT_EQ(PMR_SetInputFaceOutline(e, face.points.data(), 95), 0);
        SetLips(face.points.data());
        e->eyeAreaTemplate = eyeArea.Model();
    }
    ~FaceEngine() {
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
    void SetLips(const LmvPoint *p) {
        std::vector<LmvPoint> up, low;
        for (int i : {75, 78, 81, 84}) up.push_back(p[i]);
        for (int i : {89, 93}) low.push_back(p[i]);
        LmvPointGroup gu{up.data(), 4}, gl{low.data(), 2};
        EXPECT_EQ(PMR_SetLipKeyPts(e, &gu, &gl, 2), 0);
    }
    // Levels of every effect 0, so a test turns on only what it looks at.
    void AllLevelsZero() {
        e->lip.lipStickIntensity = e->lip.glossIntensity = e->lip.smoothIntensity = e->lip.tattooIntensity = 0;
        for (int32_t &v : e->blush.intensity) v = 0;
    }
};

}  // namespace ternavo_test
