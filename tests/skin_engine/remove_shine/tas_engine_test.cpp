// Shine removal through the skin engine: a flat face with a soft highlight
// in every host layout, the cases that must stay untouched, several faces,
// failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/remove_shine/tas.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace ternavo_test;

// Skin at luma 150 leaves headroom for the default amplitude of 60: a lone highlight peaks at 210,
// so the clamp to 255 in Face does not flatten it.
constexpr Yuv kSkin{150, 110, 150};
constexpr Yuv kOutside{60, 128, 128};

// Half axes of 100 and 120 around (cx, 220) make the ellipse span x from cx - 100 to cx + 100 and
// y from 100 to 340. S1Face gives the same box, so the two must be changed together.
bool InFace(double x, double y, double cx = 200) {
    const double ex = (x - cx) / 100.0, ey = (y - 220) / 120.0;
    return ex * ex + ey * ey <= 1;
}

struct Highlight {
    double x, y, sigma, amplitude = 60;
};

// S1: the ellipse face, with highlights added to its luma.
Yuv444 Face(const std::vector<Highlight> &spots, int width = 400, const std::vector<double> &centres = {200}) {
    Yuv444 pic(width, 440, kOutside);
    for (int y = 0; y < 440; ++y)
        for (int x = 0; x < width; ++x) {
            bool in = false;
            for (double c : centres) in = in || InFace(x, y, c);
            if (!in) continue;
            Yuv v = kSkin;
            int add = 0;
            for (const Highlight &h : spots) {
                const double r2 = (x - h.x) * (x - h.x) + (y - h.y) * (y - h.y);
                // Each spot is rounded on its own before the sum, and the Gaussian fades with
                // distance: one sigma from the centre an amplitude of 60 adds 36. Chroma is left
                // at the skin's value, so a highlight is purely a luma change.
                add += static_cast<int>(std::lround(h.amplitude * std::exp(-r2 / (2 * h.sigma * h.sigma))));
            }
            v.y = static_cast<uint8_t>(std::min(255, v.y + add));
            pic.Set(x, y, v);
        }
    return pic;
}

// 255 inside the ellipse at scale s (sample centres), as the host hands it;
// samples left of `cut` (pixels) stay 0.
std::vector<uint8_t> Mask(int s, int width = 400, const std::vector<double> &centres = {200}, int cut = 0) {
    // Integer division drops a partial last column or row. At scale 3 the 400 x 440 picture gives
    // 133 x 146 samples, and Run must compute the same size for its MrvMask.
    const int mw = width / s, mh = 440 / s;
    std::vector<uint8_t> m(static_cast<size_t>(mw) * mh, 0);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            for (double c : centres)
                if (x * s >= cut && InFace(x * s + s / 2.0, y * s + s / 2.0, c)) m[static_cast<size_t>(y) * mw + x] = 255;
    return m;
}

// The 16 points all sit at one neutral spot except 8 to 11, the four that TAS_MouthQuad takes from
// a 16-point face. They run left, top, right, bottom, which is clockwise with y pointing down.
// Swapping top and bottom reverses the winding, and TAS_OutsideQuad then counts even the middle of
// the mouth as outside, so the mouth no longer shields a highlight. dx moves box and points
// together.
MrvTestFace S1Face(bool clockwise = true, int dx = 0) {
    MrvTestFace f{{100 + dx, 100, 300 + dx, 340}, std::vector<LmvPoint>(16, LmvPoint{200 + dx, 200}), 0};
    LmvPoint q[4] = {{160 + dx, 280}, {200 + dx, 262}, {240 + dx, 280}, {200 + dx, 312}};
    if (!clockwise) std::swap(q[1], q[3]);
    for (int i = 0; i < 4; ++i) f.points[8 + i] = q[i];
    return f;
}

struct Engine : MrvTestEngine {
    using MrvTestEngine::MrvTestEngine;
    // Feeds one picture through the whole sequence: faces, then the skin mask, then the repair in
    // place, with the same view as both image arguments. The mask is taken by value so its samples
    // stay alive until TAS_Antishine has returned. The checks inside are EXPECT because gtest's
    // ASSERT macros need a function returning void.
    int32_t Run(HostImage &img, std::vector<MrvTestFace> faces, std::vector<uint8_t> mask, int s, int width = 400) {
        Input(img.image, std::move(faces));
        MrvMask m{width / s, 440 / s, 0, width / s, mask.data()};
        EXPECT_EQ(MRV_SkinMaskSet(e, &m), 0);
        MrvImage v = MrvIndexView(img.image);
        return TAS_Antishine(e, &v, &v, 0, 0);
    }
};

// The peaks are the highest luma near one highlight, while the other three cover the whole
// picture. sumDelta is signed, so pixels that rise offset pixels that fall; changed and chroma
// count pixels.
struct Change {
    int peakBefore = 0, peakAfter = 0;
    int64_t sumDelta = 0, changed = 0, chroma = 0;
};

Change Compare(const Yuv444 &a, const Yuv444 &b, const Highlight &h) {
    Change c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Yuv p = a.At(x, y), q = b.At(x, y);
            // The window is a square of three sigma each way, so {150, 200, 6} looks at x 132 to
            // 168 and y 182 to 218. The two maxima are found independently and may lie on
            // different pixels.
            if (std::abs(x - h.x) <= 3 * h.sigma && std::abs(y - h.y) <= 3 * h.sigma) {
                c.peakBefore = std::max<int>(c.peakBefore, p.y);
                c.peakAfter = std::max<int>(c.peakAfter, q.y);
            }
            if (p.y != q.y) ++c.changed, c.sumDelta += q.y - p.y;
            if (p.u != q.u || p.v != q.v) ++c.chroma;
        }
    return c;
}

// A repair must lower the peak by at least 10 levels, say from 210 to 200 or less, and darken the
// picture in total. Single pixels may still get brighter, but no chroma may move.
void ExpectRepaired(const Change &c, const char *what) {
    EXPECT_GE(c.peakBefore - c.peakAfter, 10) << what << ": peak " << c.peakBefore << " -> " << c.peakAfter;
    EXPECT_LT(c.sumDelta, 0) << what;
    EXPECT_EQ(c.chroma, 0) << what;
}

TEST(RemoveShine, SoftHighlightsAreRepaired) {
    struct Case {
        const char *what;
        Highlight spot;
        int s;
        bool clockwise;
        bool repaired;
        // With 120 at scale 4, column 30 is the first one set. It covers pixels 120 to 123, so the
        // spot centred at x 121 lies right at the straight border.
        int cut = 0;
    };
    // The skin at the ellipse's rounded left end still encloses a highlight
    // there (3 edge sides against 23 of skin); a mask cut straight at x 120
    // leaves one on the box's edge open.
    const Case cases[] = {
        {"sigma 6", {150, 200, 6}, 4, true, true},
        {"sigma 12: split", {150, 200, 12}, 4, true, true},
        {"amplitude 8", {150, 200, 10, 8}, 4, true, false},
        {"on the box's straight edge", {121, 220, 6}, 4, true, false, 120},
        {"in the mouth", {200, 287, 4}, 4, true, false},
        {"in a counter-clockwise mouth", {200, 287, 4}, 4, false, true},
        {"mask at scale 3", {260, 250, 6}, 3, true, true},
        {"mask at scale 1", {150, 200, 6}, 1, true, true},
    };
    for (const Case &c : cases) {
        Engine e;
        HostImage img = Pack(Face({c.spot}), LMV_FMT_I420);
        // The baseline is read back from the packed image, not taken from Face, because I420
        // shares chroma among four pixels. Comparing with the full-resolution picture would count
        // that loss as a change.
        const Yuv444 before = Unpack(img.image);
        EXPECT_EQ(e.Run(img, {S1Face(c.clockwise)}, Mask(c.s, 400, {200}, c.cut), c.s), 0) << c.what;
        const Change ch = Compare(before, Unpack(img.image), c.spot);
        if (c.repaired) {
            ExpectRepaired(ch, c.what);
        } else {
            // Both counts are zero or more, so a zero sum means that no pixel of the whole picture
            // differs, not just none near the spot.
            EXPECT_EQ(ch.changed + ch.chroma, 0) << c.what;
        }
    }
}

TEST(RemoveShine, LumaIsTheSameInEveryLayout) {
    const Yuv444 pic = Face({{150, 200, 6}});
    std::vector<Yuv444> outs, ins;
    for (const uint32_t format : kHostFormats) {
        Engine e;
        HostImage img = Pack(pic, format, 2);
        ins.push_back(Unpack(img.image));
        ASSERT_EQ(e.Run(img, {S1Face()}, Mask(4), 4), 0) << FormatName(format);
        EXPECT_TRUE(PaddingIntact(img));
        outs.push_back(Unpack(img.image));
    }
    // Each layout is measured against its own unpacked input, since subsampling gives each one
    // different chroma at the edge of the face.
    for (size_t i = 0; i < outs.size(); ++i) ExpectRepaired(Compare(ins[i], outs[i], {150, 200, 6}), FormatName(kHostFormats[i]));
    // 4:4:4 is reduced one pixel per block, the others by block means, so its
    // detection sees other lumas; the rest agree byte for byte.
    for (size_t i = 1; i < outs.size(); ++i) {
        // Entry 0 is the reference for the rest, so the first host format has to be one other than
        // 4:4:4.
        if (kHostFormats[i] == LMV_FMT_I444) continue;
        EXPECT_EQ(outs[i].y, outs[0].y) << FormatName(kHostFormats[i]);
    }
}

TEST(RemoveShine, TwoFacesAndAFaceWithoutSkin) {
    const std::vector<double> centres = {200, 600};
    const Yuv444 pic = Face({{150, 200, 6}, {550, 200, 6}}, 800, centres);
    Engine e(MRV_CFG_ALL_FACES);
    HostImage img = Pack(pic, LMV_FMT_NV12);
    const Yuv444 before = Unpack(img.image);
    // This box lies between the two ellipses, which end at x 300 and start again at x 500, and
    // above their top at y 100. Every mask sample in it is 0, and such a face must not make the
    // call fail or stop the others from being repaired.
    MrvTestFace background{{330, 10, 470, 90}, std::vector<LmvPoint>(16, LmvPoint{400, 50}), 0};
    ASSERT_EQ(e.Run(img, {S1Face(), S1Face(true, 400), background}, Mask(4, 800, centres), 4, 800), 0);
    const Yuv444 after = Unpack(img.image);
    ExpectRepaired(Compare(before, after, {150, 200, 6}), "face 0");
    ExpectRepaired(Compare(before, after, {550, 200, 6}), "face 1");
}

TEST(RemoveShine, EntryCodes) {
    Engine e;
    HostImage a = Pack(Face({}), LMV_FMT_NV12), b = Pack(Face({}, 200), LMV_FMT_NV12), c = Pack(Face({}), LMV_FMT_I420);
    MrvImage va = MrvIndexView(a.image), vb = MrvIndexView(b.image), vc = MrvIndexView(c.image);
    // The engine has been given neither faces nor a mask at this point, so the codes below have to
    // come from the arguments alone. A difference in size and a difference in layout report
    // different codes.
    EXPECT_EQ(TAS_Antishine(nullptr, &va, &va, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TAS_Antishine(e.e, nullptr, &va, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TAS_Antishine(e.e, &va, &vb, 0, 0), LMV_ERR_IMAGE_MISMATCH);
    EXPECT_EQ(TAS_Antishine(e.e, &va, &vc, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    MrvImage gray = va;
    gray.format = MRV_IDX_GRAY;
    EXPECT_EQ(TAS_Antishine(e.e, &gray, &gray, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    // Two records over the same pixels are one image.
    HostImage img = Pack(Face({{150, 200, 6}}), LMV_FMT_YUYV);
    e.Input(img.image, {S1Face()});
    std::vector<uint8_t> mask = Mask(4);
    MrvMask m{100, 110, 0, 100, mask.data()};
    ASSERT_EQ(MRV_SkinMaskSet(e.e, &m), 0);
    MrvImage x = MrvIndexView(img.image), y = x;
    const HostImage before = img;
    EXPECT_EQ(TAS_Antishine(e.e, &x, &y, 0, 0), 0);
    EXPECT_FALSE(img == before);
}

TEST(RemoveShine, EveryAllocationFailureIsReported) {
    const std::vector<double> centres = {200, 600};
    const Yuv444 pic = Face({{150, 200, 6}, {550, 200, 12}}, 800, centres);
    // Pass k lets the k-th allocation of the call fail, on a fresh engine and image so nothing
    // carries over from the previous failure. If a full run makes five allocations, passes 1 to 5
    // must report no memory and pass 6 ends the loop.
    for (int64_t k = 1;; ++k) {
        Engine e(MRV_CFG_ALL_FACES);
        HostImage img = Pack(pic, LMV_FMT_I422);
        e.Input(img.image, {S1Face(), S1Face(true, 400)});
        std::vector<uint8_t> mask = Mask(4, 800, centres);
        MrvMask m{200, 110, 0, 200, mask.data()};
        ASSERT_EQ(MRV_SkinMaskSet(e.e, &m), 0);
        MrvImage v = MrvIndexView(img.image);
        int32_t r;
        int64_t made;
        {
            // The scope covers only the call under test. Setup happens before it and the checks
            // after it, so their own allocations are neither counted nor made to fail. The count
            // has to be read before the scope closes.
            FailureScope fail(k);
            r = TAS_Antishine(e.e, &v, &v, 0, 0);
            made = AllocationCount();
        }
        // Fewer than k allocations means the failure was never reached, so this run was
        // undisturbed and must succeed.
        if (made < k) {
            EXPECT_EQ(r, 0);
            break;
        }
        EXPECT_EQ(r, LMV_ERR_NO_MEMORY) << k;
    }
}

}  // namespace
