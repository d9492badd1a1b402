// The four eye effects through LMV_Process on the bundled portrait, with
// every eye template in the engine's template stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/param.h"
#include "tests/makeup/effects/eye_effects_fixture.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/model_stream.h"

using namespace eye_test;
using ternavo_test::ModelStream;

namespace {

// The portrait before and after one LMV_Process call, in the same format, with the text logged
// during that call.
struct PortraitRun {
    HostImage src, dst;
    std::string log;
};

const ternavo_test::FixtureFace &PortraitFace() {
    // Read from disk once and kept until the program ends, so the returned reference stays valid
    // in all tests.
    static const ternavo_test::FixtureFace face =
        ternavo_test::ReadKeyPointFile(ternavo_test::TestDataPath("portrait.95.txt"))[0];
    return face;
}

// Every eye template; the upper strokes all 255 when `blankUpper`, the
// glitter left out when `withGlitter` is false.
std::vector<uint8_t> Stream(bool blankUpper = false, bool withGlitter = true) {
    ModelStream s;
    s.Add(ternavo_test::BrowTemplate().Record());
    // Types 5 and 6 are the upper and lower liner, 3 and 4 the upper and lower lash.
    for (uint32_t type : {5u, 3u}) {
        PlanesTemplate up = ternavo_test::UpperStrokeTemplate(type);
        // A texel of 255 carries no stroke, so a blank template still loads but paints nothing. It
        // must be filled before Record() is taken.
        if (blankUpper) std::fill(up.planes[0].begin(), up.planes[0].end(), 255);
        s.Add(up.Record()).Add(ternavo_test::LowerStrokeTemplate(type + 1).Record());
    }
    s.Add(ternavo_test::ShadowTemplate(1).Record()).Add(ternavo_test::SparkleTemplate().Record());
    if (withGlitter) s.Add(ternavo_test::GlitterTemplate(1).Record());
    s.Add(ternavo_test::EyeAreaRecord());
    return s.bytes();
}

// One LMV_Process of the portrait with only the features `set` enables.
PortraitRun Process(uint32_t format, const std::function<void(LmvParam &)> &set, const std::vector<uint8_t> &stream) {
    PortraitRun run;
    TestPool pool(64u << 20);
    {
        run.src = ternavo_test::Pack(ternavo_test::ReadPpm(ternavo_test::TestDataPath("portrait.ppm")), format);
        // The output starts as a copy of the source, so pixels that LMV_Process does not write
        // compare as unchanged.
        run.dst = run.src;
        LmvCreateParam create{};
        create.modelData = stream.data();
        create.modelSize = static_cast<int32_t>(stream.size());
        LmvEngine *engine = nullptr;
        EXPECT_EQ(LMV_Create(pool.get(), &create, &engine), 0);
        LmvFaces faces{};
        faces.count = 1;
        faces.rect[0] = PortraitFace().rect;
        std::vector<LmvPoint> points = PortraitFace().points;
        LmvPointGroup group{points.data(), 95};
        LmvParam param{};
        LmvOutInfo info{};
        // This call gets `param` to fill in. The loop below then switches off every feature in the
        // table, and `set` turns on the wanted ones, so the order of the three steps matters.
        EXPECT_EQ(LMV_ResetFaceInImage(engine, run.src.get(), &faces, &group, &param, &info, 0), 0);
        for (const LmvFeatureRow &row : kLmvFeatureTable)
            row.state(param) = _SetStateNibble(row.state(param), 0, LMV_STATE_DISABLED);
        set(param);
        // Capturing starts just before the call, so lines logged by LMV_Create and
        // LMV_ResetFaceInImage stay out of run.log.
        ternavo_test::LogCapture log;
        EXPECT_EQ(LMV_Process(engine, run.src.get(), &param, nullptr, run.dst.get(), nullptr, nullptr), 0);
        run.log = log.text();
        // The engine has to be released before the pool is checked below, since it was created in
        // that pool.
        LMV_Release(engine);
    }
    EXPECT_TRUE(pool.Whole());
    return run;
}

// Half-open box of n consecutive points, grown by `grow` rounded up: x from 100 to 160 with grow
// 7.2 gives 100 - 8 = 92 and 161 + 8 = 169.
LmvRect BoxOf(const std::vector<LmvPoint> &p, int first, int n, double grow) {
    LmvRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = first; i < first + n; ++i) {
        r.left = std::min(r.left, p[static_cast<size_t>(i)].x);
        r.top = std::min(r.top, p[static_cast<size_t>(i)].y);
        r.right = std::max(r.right, p[static_cast<size_t>(i)].x + 1);
        r.bottom = std::max(r.bottom, p[static_cast<size_t>(i)].y + 1);
    }
    const int g = static_cast<int>(std::ceil(grow));
    return LmvRect{r.left - g, r.top - g, r.right + g, r.bottom + g};
}

double Dist(LmvPoint a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

// Brow zones: the box of its ten points grown by 1.5 times the distance from
// its middle to the upper-lid point; eye zones: the box of its twelve points
// grown by its corner distance.
std::vector<LmvRect> BrowZones() {
    const std::vector<LmvPoint> &p = PortraitFace().points;
    std::vector<LmvRect> z;
    // The brows are points 19..28 and 29..38. Each middle is taken halfway between two points of
    // the outline, and dividing by 2.0 keeps the half pixel.
    const int first[2] = {19, 29}, mid[2][2] = {{21, 26}, {32, 37}}, lid[2] = {42, 54};
    for (int i = 0; i < 2; ++i) {
        const double mx = (p[static_cast<size_t>(mid[i][0])].x + p[static_cast<size_t>(mid[i][1])].x) / 2.0;
        const double my = (p[static_cast<size_t>(mid[i][0])].y + p[static_cast<size_t>(mid[i][1])].y) / 2.0;
        z.push_back(BoxOf(p, first[i], 10, 1.5 * Dist(p[static_cast<size_t>(lid[i])], mx, my)));
    }
    return z;
}
// The eyes are points 39..50 and 51..62, with their corners at 39 and 45, and at 51 and 57.
std::vector<LmvRect> EyeZones() {
    const std::vector<LmvPoint> &p = PortraitFace().points;
    return {BoxOf(p, 39, 12, Dist(p[39], p[45].x, p[45].y)), BoxOf(p, 51, 12, Dist(p[51], p[57].x, p[57].y))};
}

bool InAny(const std::vector<LmvRect> &rs, LmvPoint p) {
    return std::any_of(rs.begin(), rs.end(), [&](const LmvRect &r) { return Inside(r, p); });
}

// Error lines of the steps, without the pass set-up's (iris circles are not
// built yet).
std::string StepErrors(const std::string &log) {
    std::string out;
    for (size_t at = 0; at < log.size();) {
        // A last line without a newline ends at log.size(); `at` then moves past the end and the
        // loop stops.
        const size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        // rfind with position 0 matches only at the start of the line, so "Error: " in the middle
        // of a message is not taken for an error line.
        if (line.rfind("Error: ", 0) == 0 && line.find("PMR_SetInputIrisCircle=") == std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

void Enable(LmvStateWord &w) { w = _SetStateNibble(w, 0, LMV_STATE_ENABLED); }

// With sparkle and glitter both at 50 the shadow needs their templates too, which the test without
// glitter relies on.
void EnableShadow(LmvParam &q) {
    Enable(q.eyeShadow.state);
    q.eyeShadow.colours.count = 1;
    q.eyeShadow.sparkleLevels.level[0] = 50;
    q.eyeShadow.glitterLevel = 50;
}

TEST(EyePortrait, EachFeatureStaysInItsZones) {
    struct Feature {
        const char *name, *stepLine;
        std::function<void(LmvParam &)> set;
        bool brow;
    };
    const Feature features[] = {
        {"brow", "EyeBrow OK!", [](LmvParam &q) { Enable(q.eyeBrow.state); }, true},
        {"liner", "EyeLine OK!", [](LmvParam &q) { Enable(q.eyeLiner.state); }, false},
        {"lash", "EyeLash OK!", [](LmvParam &q) { Enable(q.eyeLash.state); }, false},
        {"shadow", "EyeShadow OK!", EnableShadow, false},
    };
    const std::vector<uint8_t> stream = Stream();
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_I444})
        for (const Feature &f : features) {
            SCOPED_TRACE(std::string(f.name) + " " + ternavo_test::FormatName(format));
            const PortraitRun run = Process(format, f.set, stream);
            // The step's own line in the log proves that it ran, so an unchanged picture cannot
            // pass for a feature that stayed in its zones.
            EXPECT_NE(run.log.find(f.stepLine), std::string::npos) << run.log;
            EXPECT_EQ(StepErrors(run.log), "") << run.log;
            const std::vector<LmvRect> zones = f.brow ? BrowZones() : EyeZones();
            const std::vector<LmvPoint> changed = Changed(run.src, run.dst);
            for (const LmvPoint &p : changed) ASSERT_TRUE(InAny(zones, p)) << p.x << "," << p.y;
            // Each zone needs a changed pixel of its own, so painting just one of the two eyes or
            // brows fails.
            for (const LmvRect &z : zones)
                EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](LmvPoint p) { return Inside(z, p); }));
        }
}

// The engine's eye points for the portrait, as its makeup engine keeps them.
struct PortraitEyes {
    LmvPoint eyes[2][4];
    PortraitEyes() {
        // EyeEngine can be built only from a synthetic face, so the portrait's outline replaces it
        // by a second call. The eye points are then copied out, because the engine is gone when
        // the constructor returns.
        EyeEngine en(ternavo_test::LoadSyntheticFace());
        std::vector<LmvPoint> points = PortraitFace().points;
        EXPECT_EQ(PMR_SetInputFaceOutline(en.e, points.data(), 95), 0);
        std::memcpy(eyes, en.e->geometry.eyes, sizeof eyes);
    }
};

// Two identical images pass as well, so callers also check that something did change.
bool SameOutside(const HostImage &a, const HostImage &b, const std::vector<LmvRect> &rects) {
    for (const LmvPoint &p : Changed(a, b))
        if (!InAny(rects, p)) return false;
    return true;
}

TEST(EyePortrait, LowerStrokesFollowTheLowerState) {
    const PortraitEyes pe;
    const std::vector<uint8_t> stream = Stream(), blank = Stream(true);
    for (bool lash : {false, true}) {
        SCOPED_TRACE(lash ? "lash" : "liner");
        PlanesTemplate up = ternavo_test::UpperStrokeTemplate(lash ? 3 : 5);
        PlanesTemplate low = ternavo_test::LowerStrokeTemplate(lash ? 4 : 6);
        // Lid index 1 picks the upper-lid point of each eye and 3 the lower one, matching the
        // template whose landing boxes are computed.
        const std::vector<LmvRect> upper = StrokePlacements(up, pe.eyes[0], pe.eyes[1], 1);
        const std::vector<LmvRect> lower = StrokePlacements(low, pe.eyes[0], pe.eyes[1], 3);
        auto set = [lash](bool lowerOn) {
            // The inner lambda captures by value, since it is called after the outer one has
            // returned.
            return [lash, lowerOn](LmvParam &q) {
                LmvLineParam &g = lash ? q.eyeLash : q.eyeLiner;
                Enable(g.state);
                g.lowerState = _SetStateNibble(g.lowerState, 0, lowerOn ? LMV_STATE_ENABLED : LMV_STATE_DISABLED);
            };
        };
        // Run a has the upper stroke only, b has both, and c has both with a blank upper template.
        // Comparing b with a isolates the lower stroke on top of the upper one; c shows it on the
        // bare portrait.
        const PortraitRun a = Process(LMV_FMT_I444, set(false), stream);
        const PortraitRun b = Process(LMV_FMT_I444, set(true), stream);
        const PortraitRun c = Process(LMV_FMT_I444, set(true), blank);
        EXPECT_FALSE(a.dst == a.src);
        EXPECT_TRUE(SameOutside(a.src, a.dst, upper));
        EXPECT_TRUE(SameOutside(a.dst, b.dst, lower));
        bool differsInside = false;
        for (const LmvPoint &p : Changed(a.dst, b.dst)) differsInside = differsInside || InAny(lower, p);
        EXPECT_TRUE(differsInside);
        EXPECT_FALSE(c.dst == c.src);
        EXPECT_TRUE(SameOutside(c.src, c.dst, lower));
    }
}

// The shadow step fails with -1506 for its missing glitter template. Its output must equal the
// lash-only run, so the failed step may leave no partial paint and may not stop the lash from
// being drawn.
TEST(EyePortrait, ShadowWithoutGlitterLogsItsCodeAndLeavesTheLash) {
    const std::vector<uint8_t> stream = Stream(false, false);
    const PortraitRun both = Process(
        LMV_FMT_YUYV,
        [](LmvParam &q) {
            EnableShadow(q);
            Enable(q.eyeLash.state);
        },
        stream);
    const PortraitRun lashOnly = Process(LMV_FMT_YUYV, [](LmvParam &q) { Enable(q.eyeLash.state); }, stream);
    EXPECT_NE(both.log.find("Error: PMR_EyeShadow=-1506!!!\n"), std::string::npos) << both.log;
    EXPECT_TRUE(both.dst == lashOnly.dst);
    // The equality above would also hold if neither run painted anything, so the lash has to show.
    EXPECT_FALSE(lashOnly.dst == lashOnly.src);
}

}  // namespace
