// Shared set-up of the mask getter and setter tests on the real libraries:
// scenes of synthetic faces on one host image, an engine over them, and
// helpers that read masks out as plain samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {

// A mask's samples row by row, without its pitch padding.
inline std::vector<uint8_t> Samples(const LmvMask &m) {
    const int w = m.right - m.left, h = m.bottom - m.top;
    std::vector<uint8_t> out(static_cast<size_t>(w > 0 && h > 0 ? w * h : 0));
    for (int y = 0; y < h && m.data != nullptr; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], m.data + static_cast<ptrdiff_t>(y) * m.pitch, static_cast<size_t>(w));
    return out;
}

// Samples of w x h laid out at `pitch` (the bytes past each row hold 0xEE).
struct HostMask {
    std::vector<uint8_t> bytes;
    LmvMask mask{};
    HostMask(const std::vector<uint8_t> &samples, int w, int h, int pitch) : bytes(static_cast<size_t>(pitch) * h, 0xEE) {
        for (int y = 0; y < h; ++y)
            std::memcpy(&bytes[static_cast<size_t>(y) * pitch], &samples[static_cast<size_t>(y) * w], static_cast<size_t>(w));
        mask = {bytes.data(), pitch, 0, 0, w, h};
    }
};

// Faces painted on one host image, with the records a reset takes.
struct Scene {
    std::vector<SyntheticFace> faces;
    HostImage image;
    LmvFaces list{};
    std::vector<LmvPointGroup> groups;

    Scene(std::vector<SyntheticFace> f, const HostImage &img, int pointsPerFace = 95) : faces(std::move(f)), image(img) {
        list.count = static_cast<int32_t>(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            list.rect[i] = faces[i].rect;
            LmvPoint *pts = pointsPerFace == 16 ? faces[i].points16.data() : faces[i].points.data();
            groups.push_back({pts, pointsPerFace});
        }
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
};

// A palette the skin colour gate takes nothing of: the whole face in green.
inline FacePalette OffGatePalette() {
    FacePalette p;
    const Yuv green = YuvFromRgb(60, 160, 70);
    p.skin = p.brow = p.sclera = p.iris = p.pupil = p.nostril = p.lip = p.mouth = p.teeth = green;
    return p;
}

// The fixture face on its 640 x 480 picture.
inline std::unique_ptr<Scene> OneFace(uint32_t format = LMV_FMT_YUYV, int pointsPerFace = 95) {
    return std::make_unique<Scene>(std::vector<SyntheticFace>{LoadSyntheticFace()}, Pack(SyntheticPicture(), format),
                                   pointsPerFace);
}

// The bundled portrait (512 x 512) with its face, or null when unreadable.
inline std::unique_ptr<Scene> Portrait(uint32_t format) {
    const std::vector<FixtureFace> fixture = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    const Yuv444 picture = ReadPpm(TestDataPath("portrait.ppm"));
    if (fixture.empty() || picture.width != 512) return nullptr;
    SyntheticFace face;
    face.rect = fixture[0].rect;
    std::copy(fixture[0].points.begin(), fixture[0].points.end(), face.points.begin());
    return std::make_unique<Scene>(std::vector<SyntheticFace>{face}, Pack(picture, format));
}

// n half-size faces side by side across the 640 x 480 picture, well apart;
// bit i of `offGate` paints face i in green.
inline std::unique_ptr<Scene> SideBySide(int n, uint32_t offGate = 0) {
    const SyntheticFace base = LoadSyntheticFace();
    const FacePalette palette;
    Yuv444 picture(640, 480, palette.background);
    std::vector<SyntheticFace> faces;
    const int spacing = 640 / n;
    for (int i = 0; i < n; ++i) {
        // At half size the face's rect centre lies at (160, 125).
        faces.push_back(MoveFace(base, 0.5, spacing * (i + 0.5) - 160, 115));
        PaintFace(picture, faces.back(), (offGate >> i) & 1u ? OffGatePalette() : palette);
    }
    return std::make_unique<Scene>(std::move(faces), Pack(picture, LMV_FMT_YUYV));
}

// 1 when the set samples of w x h form one 4-connected region.
inline int RegionCount(const std::vector<uint8_t> &s, int w, int h) {
    std::vector<int> seen(s.size(), 0), stack;
    int regions = 0;
    for (int start = 0; start < w * h; ++start) {
        if (s[static_cast<size_t>(start)] == 0 || seen[static_cast<size_t>(start)]) continue;
        ++regions;
        stack.push_back(start);
        seen[static_cast<size_t>(start)] = 1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const size_t j = static_cast<size_t>(n[1]) * w + n[0];
                if (s[j] != 0 && !seen[j]) seen[j] = 1, stack.push_back(static_cast<int>(j));
            }
        }
    }
    return regions;
}

class MaskEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(LMV_Release(engine), 0);
        engine = nullptr;
        EXPECT_TRUE(pool.Whole());
    }
    // Creates the engine (on the test pool, or the heap) and resets it on the scene.
    void Start(const Scene &scene, uint32_t flags = 0, const LmvCreateParam *create = nullptr, bool onHeap = false,
               LmvParam *param = nullptr) {
        ASSERT_EQ(LMV_Create(onHeap ? nullptr : pool.get(), create, &engine), 0);
        ASSERT_EQ(LMV_ResetFaceInImage(engine, scene.image.get(), &scene.list, scene.groups.data(), param, nullptr, flags),
                  0);
    }
    // The skin mask of `face` (-1: the whole image), which must come out.
    std::vector<uint8_t> MaskOf(int32_t face, LmvMask *record = nullptr) {
        LmvMask m{};
        EXPECT_EQ(LMV_GetSkinMask(engine, face, &m), 0) << "face " << face;
        if (record != nullptr) *record = m;
        return Samples(m);
    }

    TestPool pool{48u << 20};
    LmvEngine *engine = nullptr;
};

}  // namespace ternavo_test
