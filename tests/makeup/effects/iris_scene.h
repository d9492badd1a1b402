// Two synthetic irises with hand-made iris masks: discs of 255 in the
// eye-patch frame of a given transform, so the effects run without
// detection and a test controls every sample.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "makeup/effects/iris_effects.h"
#include "makeup/iris/pmr_iris.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

namespace iris_test {

inline constexpr PmrEyeTransform kIdentity{0, 65536, 65536, 65536};

// sin, cos in 16.16 of `degrees`, scale 1.
inline PmrEyeTransform Turned(double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return PmrEyeTransform{static_cast<int32_t>(std::sin(a) * 65536), static_cast<int32_t>(std::cos(a) * 65536),
                           65536, 65536};
}

inline uint32_t InternalOf(uint32_t host) {
    switch (host) {
    case LMV_FMT_YUYV: return PMR_FMT_YUYV;
    case LMV_FMT_Y1VY0U: return PMR_FMT_Y1VY0U;
    case LMV_FMT_I420: return PMR_FMT_I420;
    case LMV_FMT_I422: return PMR_FMT_I422;
    case LMV_FMT_I444: return PMR_FMT_I444;
    case LMV_FMT_NV12: return PMR_FMT_NV12;
    case LMV_FMT_NV21: return PMR_FMT_NV21;
    case LMV_FMT_NV16: return PMR_FMT_NV16;
    default: return 0;
    }
}

struct Scene {
    ternavo_test::HostImage host;
    PmrImage img{};
    PmrEyeTransform t = kIdentity;
    std::array<LmvPoint, 2> centres{};
    int radius = 0;
    std::vector<uint8_t> data[2];
    PmrIrisMask masks[2]{};

    Scene() = default;
    // Views and mask pointers follow the storage.
    Scene(Scene &&o) : host(o.host), t(o.t), centres(o.centres), radius(o.radius) {
        for (int e = 0; e < 2; ++e) {
            data[e] = std::move(o.data[e]);
            masks[e] = o.masks[e];
            if (masks[e].data) masks[e].data = data[e].data();
        }
        View();
    }
    Scene(const Scene &) = delete;

    // Internal-format view of the host image.
    void View() {
        host.Repoint();
        std::memcpy(&img, &host.image, sizeof img);
        img.format = InternalOf(host.image.format);
    }
    // A square mask of side 2r + 1 around the patch point of each centre,
    // value(dx, dy) at offset (dx, dy) from it.
    template <typename F>
    void SetMasks(int r, F value) {
        for (int e = 0; e < 2; ++e) {
            const LmvPoint c = PmrEye_ImageToPatch(centres[e].x, centres[e].y, &t);
            PmrIrisMask &m = masks[e];
            m = PmrIrisMask{0, nullptr, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1};
            const int w = 2 * r + 1, pitch = (w + 3) & ~3;
            data[e].assign(static_cast<size_t>(pitch) * w + 1, 0);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x) data[e][static_cast<size_t>(y) * pitch + x] = value(x - r, y - r, e);
            m.data = data[e].data();
        }
    }
    void DiscMasks(int r, int inside = 255) {
        SetMasks(r, [r, inside](int dx, int dy, int) { return dx * dx + dy * dy <= r * r ? inside : 0; });
    }
    ternavo_test::Yuv444 Picture() const { return ternavo_test::Unpack(host.image); }
};

// Irises of Y irisY on a ground of Y bgY, all chroma (cb, cr).
inline Scene MakeScene(uint32_t hostFormat, int width, int height, std::array<LmvPoint, 2> centres, int radius,
                       int bgY = 200, int irisY = 50, int cb = 128, int cr = 128,
                       const PmrEyeTransform &t = kIdentity) {
    Scene s;
    s.host = ternavo_test::MakeSyntheticEyes(hostFormat, width, height, centres, radius, bgY, irisY, cb, cr).image;
    s.t = t;
    s.centres = centres;
    s.radius = radius;
    s.View();
    s.DiscMasks(radius);
    return s;
}

inline Scene TwoEyes(uint32_t hostFormat, const PmrEyeTransform &t = kIdentity) {
    return MakeScene(hostFormat, 200, 100, {LmvPoint{50, 50}, LmvPoint{150, 50}}, 20, 200, 50, 128, 128, t);
}

// A template over caller-owned bytes, pitch as given.
struct Texture {
    std::vector<uint8_t> bytes;
    PmrModel model{};
    Texture(uint32_t format, int w, int h, int pitch, uint8_t fill = 0) {
        bytes.assign(static_cast<size_t>(pitch) * h + 16, fill);
        model.format = format;
        model.width = w;
        model.height = h;
        model.plane[0] = bytes.data();
        model.pitch[0] = pitch;
    }
    uint8_t &at(int x, int y, int c = 0, int px = 1) { return bytes[static_cast<size_t>(y) * model.pitch[0] + px * x + c]; }
};

// Pixels that changed outside the footprints (grown by `grow`) of both eyes.
inline int ChangedOutside(const ternavo_test::Yuv444 &a, const ternavo_test::Yuv444 &b, const Scene &s, int grow) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool near = false;
            for (const PmrIrisMask &m : s.masks) {
                const LmvRect r{m.left, m.top, m.right, m.bottom};
                const LmvRect ir = PmrEye_PatchRectToImage(&r, &s.t);
                near = near || (x >= ir.left - grow && x < ir.right + grow && y >= ir.top - grow && y < ir.bottom + grow);
            }
            if (near) continue;
            const ternavo_test::Yuv p = a.At(x, y), q = b.At(x, y);
            n += p.y != q.y || p.u != q.u || p.v != q.v;
        }
    return n;
}

// Runs call on fresh two-eye 4:4:4 scenes: each gives `expected`, leaves
// every byte as it was and the pool whole.
template <typename Call>
void ExpectUntouched(const ternavo_test::TestPool &pool, const char *name, int32_t expected, const Call &call) {
    SCOPED_TRACE(name);
    Scene s = TwoEyes(LMV_FMT_I444);
    const ternavo_test::HostImage before = s.host;
    EXPECT_EQ(call(s), expected);
    EXPECT_TRUE(s.host == before);
    EXPECT_TRUE(pool.Whole());
}

struct DiscMean {
    double y = 0, u = 0, v = 0;
    int n = 0;
};
// Means inside the disc of radius r round c, restricted by `keep(dx)`.
template <typename Keep>
DiscMean MeanIn(const ternavo_test::Yuv444 &pic, LmvPoint c, int r, Keep keep) {
    DiscMean m;
    for (int y = c.y - r; y <= c.y + r; ++y)
        for (int x = c.x - r; x <= c.x + r; ++x) {
            const int dx = x - c.x, dy = y - c.y;
            if (dx * dx + dy * dy > r * r || !pic.Inside(x, y) || !keep(dx)) continue;
            const ternavo_test::Yuv p = pic.At(x, y);
            m.y += p.y;
            m.u += p.u;
            m.v += p.v;
            ++m.n;
        }
    if (m.n) {
        m.y /= m.n;
        m.u /= m.n;
        m.v /= m.n;
    }
    return m;
}
inline DiscMean MeanIn(const ternavo_test::Yuv444 &pic, LmvPoint c, int r) {
    return MeanIn(pic, c, r, [](int) { return true; });
}

}  // namespace iris_test
