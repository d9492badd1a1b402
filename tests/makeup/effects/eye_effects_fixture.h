// An engine on the synthetic face (or given key points) with the eye
// templates, and the image and comparison helpers the eye effect tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image_records.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_plane.h"
#include "makeup/toolkit/pmr_warp.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/pool_inspector.h"

namespace eye_test {

using ternavo_test::HostImage;
using ternavo_test::PlanesTemplate;
using ternavo_test::SyntheticFace;
using ternavo_test::TestPool;
using ternavo_test::Yuv444;

struct EyeEngine {
    TestPool pool{1 << 26};
    PmrEngine *e = nullptr;
    explicit EyeEngine(const SyntheticFace &face = ternavo_test::LoadSyntheticFace()) {
        EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        EXPECT_EQ(PMR_SetInputFaceOutline(e, face.points.data(), 95), 0);
    }
    EyeEngine(const EyeEngine &) = delete;
    EyeEngine &operator=(const EyeEngine &) = delete;
    ~EyeEngine() {
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
};

inline PmrImage PmrOf(HostImage &h) {
    PmrImage p;
    _ConvertImageForPmr(&p, h.get());
    return p;
}

// The synthetic face painted and packed.
inline HostImage FaceImage(uint32_t format, const SyntheticFace &face = ternavo_test::LoadSyntheticFace()) {
    Yuv444 pic(640, 480, ternavo_test::FacePalette{}.background);
    ternavo_test::PaintFace(pic, face);
    return ternavo_test::Pack(pic, format);
}

// Pixels (4:4:4 view) that differ between two images of one format.
inline std::vector<LmvPoint> Changed(const HostImage &a, const HostImage &b) {
    const Yuv444 ua = ternavo_test::Unpack(a.image), ub = ternavo_test::Unpack(b.image);
    std::vector<LmvPoint> out;
    for (int y = 0; y < ua.height; ++y)
        for (int x = 0; x < ua.width; ++x) {
            const ternavo_test::Yuv p = ua.At(x, y), q = ub.At(x, y);
            if (p.y != q.y || p.u != q.u || p.v != q.v) out.push_back({x, y});
        }
    return out;
}

inline bool Inside(const LmvRect &r, LmvPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Largest difference between the luma change of a picture and the change
// mirrored about x = 320 (640 - x, the synthetic face's axis), over rows
// top..bottom - 1.
inline int MirrorDifference(const HostImage &before, const HostImage &after, int top, int bottom) {
    const Yuv444 u = ternavo_test::Unpack(before.image), v = ternavo_test::Unpack(after.image);
    int worst = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 1; x < u.width; ++x) {
            const int m = 640 - x;
            if (m < 0 || m >= u.width) continue;
            const int d = std::abs((v.At(x, y).y - u.At(x, y).y) - (v.At(m, y).y - u.At(m, y).y));
            worst = d > worst ? d : worst;
        }
    return worst;
}

}  // namespace eye_test

namespace eye_test {

// Runs an effect with its k-th allocation failing, for every k, each time on
// a fresh engine made by `make` and a fresh copy of `src`: 0 or -201, and
// the pool whole after the engine is released.
template <typename Make, typename Run>
void SweepEffect(const HostImage &src, Make make, Run run) {
    for (int64_t k = 1; k < 100000; ++k) {
        HostImage img = src;
        ternavo_test::FailedRun r{};
        {
            EyeEngine en;
            make(en.e);
            PmrImage p = PmrOf(img);
            r = ternavo_test::RunFailingAt(k, [&] { return run(en.e, &p); });
        }
        ASSERT_TRUE(r.result == 0 || r.result == LMV_ERR_NO_MEMORY) << "k " << k << " gave " << r.result;
        if (r.allocations < k) break;
    }
}

}  // namespace eye_test

namespace eye_test {

// Where a stroke template lands on both eyes (lid 1 upper, 3 lower): the box
// of its stroke texels under each eye's map, the right eye's mirrored.
inline std::vector<LmvRect> StrokePlacements(PlanesTemplate &t, const LmvPoint le[4], const LmvPoint re[4], int lid) {
    PmrPlane plane{t.planes[0].data(), t.pitch, t.width, t.height};
    const LmvRect box = PmrImg_PlaneBoundsNot(&plane, 255);
    const LmvPoint a[3] = {t.anchors[0], t.anchors[1], t.anchors[2]};
    const LmvPoint el[3] = {le[0], le[lid], le[2]};
    std::vector<LmvRect> out(2);
    PmrWarp_AffineRectBounds(&out[0], &box, a, el);
    const int w = t.width;
    const LmvRect mbox{w - box.right, box.top, w - box.left, box.bottom};
    const LmvPoint am[3] = {{w - 1 - a[0].x, a[0].y}, {w - 1 - a[1].x, a[1].y}, {w - 1 - a[2].x, a[2].y}};
    const LmvPoint er[3] = {re[2], re[lid], re[0]};
    PmrWarp_AffineRectBounds(&out[1], &mbox, am, er);
    return out;
}

}  // namespace eye_test
