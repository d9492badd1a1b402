// The mask and curve getters and the skin-mask setter on the real libraries:
// refused arguments, and the makeup engine's eye masks, lip mask and brow
// curves as a host reads them.
#include <algorithm>
#include <functional>
#include <string>

#include "tests/engine/mask_fixture.h"
#include "tests/support/model_stream.h"

namespace ternavo_test {
namespace {

// The leading newline is part of each banner, since the refusal test matches it from the first
// character of the captured log.
const char *const kEyeBanner = "\n=============LMV_GetEyeMask============\n";
const char *const kLipBanner = "\n=============LMV_GetLipMask============\n";
const char *const kGetBanner = "\n=============LMV_GetSkinMask============\n";
const char *const kSetBanner = "\n=============LMV_SetSkinMask============\n";

// What a refused call is handed: the engine (or null) and its face count.
struct Refused {
    LmvEngine *engine;
    // Doubles as the smallest face index out of range: with one face, index 1 is refused.
    int32_t faces;
};

// The table is built before any engine exists, so each call receives its engine when the test runs
// instead of capturing one.
struct ArgCase {
    const char *title;
    const char *banner;  // "" for the brow getter, which logs none
    std::function<int32_t(Refused)> call;
    // INT32_MIN marks a case that is not a setter call; -1 could not, because the setter takes it
    // as a face value of its own.
    int32_t setterFace = INT32_MIN;  // the setter's face, for its "lFaceCur" line
};

// A 160 x 120 mask of the 640 x 480 picture, changed by the case.
int32_t SetWith(Refused r, int32_t face, const std::function<void(LmvMask &)> &change) {
    // Sized for the largest layout a case asks for: pitch 164 over 120 rows needs 19680 bytes, and
    // 164 * 121 gives 19844.
    static std::vector<uint8_t> samples(164 * 121, 77);
    LmvMask m = {samples.data(), 160, 0, 0, 160, 120};
    change(m);
    return LMV_SetSkinMask(r.engine, face, &m);
}

const std::vector<ArgCase> &ArgCases() {
    // Static storage lets the lambdas below name these outputs without capturing them, and keeps
    // them alive after this function returns.
    static LmvMask a, b;
    static LmvPointGroup l, g;
    auto same = [](LmvMask &) {};
    // Each setter case spoils one property of a mask that otherwise fits. SetShortPitch gives 159
    // bytes to rows of 160 samples; SetNotOneScale makes the width 161, so 640 / 161 is about 3.98
    // while 480 / 120 stays 4. The Split cases shift the origin by one for face -1. Lambdas using
    // the local `same` copy it, as they outlive this call.
    static const std::vector<ArgCase> cases = {
        {"EyeNullEngine", kEyeBanner, [](Refused) { return LMV_GetEyeMask(nullptr, 0, &a, &b); }},
        {"EyeFaceCount", kEyeBanner, [](Refused r) { return LMV_GetEyeMask(r.engine, r.faces, &a, &b); }},
        {"EyeFaceMinus1", kEyeBanner, [](Refused r) { return LMV_GetEyeMask(r.engine, -1, &a, &b); }},
        {"LipNullEngine", kLipBanner, [](Refused) { return LMV_GetLipMask(nullptr, 0, &a); }},
        {"LipFaceCount", kLipBanner, [](Refused r) { return LMV_GetLipMask(r.engine, r.faces, &a); }},
        {"LipFaceMinus1", kLipBanner, [](Refused r) { return LMV_GetLipMask(r.engine, -1, &a); }},
        {"BrowNullEngine", "", [](Refused) { return LMV_GetBrowCurve(nullptr, 0, &l, &g); }},
        {"BrowFaceCount", "", [](Refused r) { return LMV_GetBrowCurve(r.engine, r.faces, &l, &g); }},
        {"BrowFaceMinus1", "", [](Refused r) { return LMV_GetBrowCurve(r.engine, -1, &l, &g); }},
        {"GetNullEngine", kGetBanner, [](Refused) { return LMV_GetSkinMask(nullptr, 0, &a); }},
        {"GetFaceCount", kGetBanner, [](Refused r) { return LMV_GetSkinMask(r.engine, r.faces, &a); }},
        {"GetNullOut", kGetBanner, [](Refused r) { return LMV_GetSkinMask(r.engine, 0, nullptr); }},
        {"SetNullEngine", kSetBanner, [same](Refused) { return SetWith({nullptr, 0}, 0, same); }, 0},
        {"SetFaceCount", kSetBanner, [same](Refused r) { return SetWith(r, r.faces, same); }, 1},
        {"SetNullMask", kSetBanner, [](Refused r) { return LMV_SetSkinMask(r.engine, 0, nullptr); }, 0},
        {"SetNullData", kSetBanner, [](Refused r) { return SetWith(r, 0, [](LmvMask &m) { m.data = nullptr; }); }, 0},
        {"SetRightIsLeft", kSetBanner, [](Refused r) { return SetWith(r, 0, [](LmvMask &m) { m.left = m.right; }); }, 0},
        {"SetBottomIsTop", kSetBanner, [](Refused r) { return SetWith(r, 0, [](LmvMask &m) { m.top = m.bottom; }); }, 0},
        {"SetShortPitch", kSetBanner, [](Refused r) { return SetWith(r, 0, [](LmvMask &m) { m.pitch = m.right - 1; }); }, 0},
        {"SplitLeft1", kSetBanner, [](Refused r) { return SetWith(r, -1, [](LmvMask &m) { m.left = 1; }); }, -1},
        {"SplitTop1", kSetBanner, [](Refused r) { return SetWith(r, -1, [](LmvMask &m) { m.top = 1; }); }, -1},
        {"SetNotOneScale", kSetBanner,
         [](Refused r) { return SetWith(r, 0, [](LmvMask &m) { m.right = 161, m.pitch = 164; }); }, 0},
        {"SetLeftMinus5Right0", kSetBanner,
         [](Refused r) { return SetWith(r, 0, [](LmvMask &m) { m.left = -5, m.right = 0; }); }, 0},
    };
    return cases;
}

// Joins the engine fixture with the parameter interface, so a TEST_P body can use Start and MaskOf
// as well as GetParam.
class MaskArguments : public MaskEngineTest, public ::testing::WithParamInterface<ArgCase> {};

// Every refusal is -2 after the export's banner; a refused mask reaches no
// face: the detected mask is still the one handed out.
TEST_P(MaskArguments, AreRefusedAfterTheBannerAndChangeNothing) {
    const ArgCase &c = GetParam();
    auto scene = OneFace();
    Start(*scene);
    // Read before the capture starts, so this getter's own banner stays out of the text compared
    // below. The samples are a copy, which later engine work cannot alter.
    const std::vector<uint8_t> detected = MaskOf(0);
    LogCapture log;
    EXPECT_EQ(c.call({engine, engine->faceCount}), LMV_ERR_INVALID_PARAM);
    const std::string text = log.text();
    // An empty banner would match any text as a prefix, so the brow cases look for the absence of
    // a banner rule instead. rfind with position 0 tests the very start of the log.
    if (*c.banner != '\0')
        EXPECT_EQ(text.rfind(c.banner, 0), 0u) << text;
    else
        EXPECT_EQ(text.find("======"), std::string::npos) << text;
    if (c.setterFace != INT32_MIN) {
        // Equality, not a prefix match: after the banner and the face line, the setter must log
        // nothing more about the refusal.
        EXPECT_EQ(text, kSetBanner + ("lFaceCur=" + std::to_string(c.setterFace) + "\n"));
    }
    EXPECT_EQ(MaskOf(0), detected);
}

// The titles become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryExport, MaskArguments, ::testing::ValuesIn(ArgCases()),
                         [](const ::testing::TestParamInfo<ArgCase> &info) { return std::string(info.param.title); });

// Before any reset the engine has no faces and a 0 x 0 image: no mask fits,
// and the whole-image getter finds none.
TEST_F(MaskEngineTest, BeforeAnyResetNothingIsReadOrSet) {
    // Start is not used here because it would also reset the engine on a scene.
    ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
    std::vector<uint8_t> samples(160 * 120, 9);
    const LmvMask m = {samples.data(), 160, 0, 0, 160, 120};
    EXPECT_EQ(LMV_SetSkinMask(engine, -1, &m), LMV_ERR_INVALID_PARAM);
    // Filled with non-zero values so that the null data and zero right edge below prove the getter
    // clears its output even when it fails.
    LmvMask out = {samples.data(), 5, 1, 1, 5, 5};
    EXPECT_EQ(LMV_GetSkinMask(engine, -1, &out), MRV_ERR_EMPTY_REGION);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.right, 0);
    // With no faces, index 0 already equals the face count and is refused as an argument, unlike
    // -1 in the skin getter above.
    EXPECT_EQ(LMV_GetEyeMask(engine, 0, &out, &out), LMV_ERR_INVALID_PARAM);
}

LmvRect BoxOf(const SyntheticFace &f, std::initializer_list<int> indices) {
    // Starts inside out so the first point sets all four edges. The result is inclusive: right and
    // bottom are the largest coordinates themselves.
    LmvRect box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i : indices) {
        const LmvPoint p = f.points[static_cast<size_t>(i)];
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
    return box;
}

// The mask's rectangle holds the points' box, give or take `slack` pixels.
void ExpectHolds(const LmvMask &m, const LmvRect &box, int slack = 0) {
    EXPECT_LE(m.left, box.left + slack);
    EXPECT_LE(m.top, box.top + slack);
    // A mask's right and bottom are exclusive while the box's are inclusive, hence the strict
    // comparison. For box.right 100, slack 0 needs m.right of at least 101 and slack 1 accepts
    // 100.
    EXPECT_GT(m.right + slack, box.right);
    EXPECT_GT(m.bottom + slack, box.bottom);
}

// Takes picture coordinates, which must lie inside the mask's rectangle. With left 10, top 20 and
// pitch 64, the point (12, 21) reads data[1 * 64 + 2], which is data[66].
uint8_t SampleAt(const LmvMask &m, int x, int y) {
    return m.data[static_cast<ptrdiff_t>(y - m.top) * m.pitch + (x - m.left)];
}

TEST_F(MaskEngineTest, EyeMasksNeedTheEyeAreaTemplateAndStayTheEnginesOwn) {
    const std::vector<uint8_t> stream = ModelStream().Add(EyeAreaRecord()).bytes();
    for (bool withTemplate : {true, false}) {
        SCOPED_TRACE(withTemplate ? "with the template" : "without it");
        LmvCreateParam create{};
        create.modelData = withTemplate ? stream.data() : nullptr;
        create.modelSize = withTemplate ? static_cast<int32_t>(stream.size()) : 0;
        auto scene = OneFace();
        Start(*scene, 0, &create);
        LmvMask left{}, right{};
        if (!withTemplate) {
            // Creation and reset both succeed without the template; the lack of it first shows
            // here, as the getter's own code.
            EXPECT_EQ(LMV_GetEyeMask(engine, 0, &left, &right), -1504);
        } else {
            ASSERT_EQ(LMV_GetEyeMask(engine, 0, &left, &right), 0);
            // The template's warped rectangle ends within a pixel of the
            // outer corners.
            ExpectHolds(left, BoxOf(scene->faces[0], {39, 42, 45, 48}), 1);
            ExpectHolds(right, BoxOf(scene->faces[0], {51, 54, 57, 60}), 1);
            LmvMask again[2];
            ASSERT_EQ(LMV_GetEyeMask(engine, 0, &again[0], &again[1]), 0);
            // Equal pointers show that the getter hands out engine memory, not a fresh buffer per
            // call, so a host must not free it.
            EXPECT_EQ(again[0].data, left.data);
            EXPECT_EQ(again[1].data, right.data);
        }
        // Released inside the loop because the next Start overwrites the pointer, and the pool has
        // to be whole before the next round. The null left behind is what TearDown then releases.
        EXPECT_EQ(LMV_Release(engine), 0);
        engine = nullptr;
        EXPECT_TRUE(pool.Whole());
    }
}

TEST_F(MaskEngineTest, LipMaskCoversTheLipsAndFollowsAnUpdate) {
    auto scene = OneFace();
    LmvOutInfo info{};
    // Created and reset by hand because Start passes no output record, and the key points reported
    // in `info` are needed below.
    ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
    ASSERT_EQ(LMV_ResetFaceInImage(engine, scene->image.get(), &scene->list, scene->groups.data(), nullptr, &info,
                                   LMV_FLAG_LIP7),
              0);
    LmvMask lips{};
    ASSERT_EQ(LMV_GetLipMask(engine, 0, &lips), 0);
    ExpectHolds(lips, BoxOf(scene->faces[0], {75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86}));
    // The lower lip is inside, the mouth opening above it less so.
    EXPECT_GT(SampleAt(lips, 320, 341), SampleAt(lips, 320, 331));

    // Every lip point 12 pixels to the right (both lip groups of seven).
    LmvFaceKeyPoints moved = info.keyPoints[0];
    std::vector<LmvPoint> storage;
    for (int g = 0; g < 8; ++g) storage.insert(storage.end(), moved.group[g].points, moved.group[g].points + moved.group[g].count);
    // Pointers are set in a second pass, once storage has its final size, because an insert may
    // reallocate and leave earlier pointers dangling.
    size_t at = 0;
    for (int g = 0; g < 8; ++g) {
        moved.group[g].points = &storage[at];
        if (g >= 6)
            for (int i = 0; i < moved.group[g].count; ++i) storage[at + static_cast<size_t>(i)].x += 12;
        at += static_cast<size_t>(moved.group[g].count);
    }
    const LmvFaceUpdate update = {&moved, nullptr, 0, 1};
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, scene->image.get(), nullptr, &update, nullptr, nullptr, nullptr), 0);
    LmvMask after{};
    ASSERT_EQ(LMV_GetLipMask(engine, 0, &after), 0);
    // A pure sideways shift must move both vertical edges by exactly 12 and leave top and bottom
    // alone, which also shows the mask was rebuilt from the updated points.
    EXPECT_EQ(after.left, lips.left + 12);
    EXPECT_EQ(after.right, lips.right + 12);
    EXPECT_EQ(after.top, lips.top);
    EXPECT_EQ(after.bottom, lips.bottom);
}

TEST_F(MaskEngineTest, BrowCurvesRunBetweenTheBrowEnds) {
    auto scene = OneFace();
    Start(*scene);
    LmvPointGroup curves[2] = {};
    ASSERT_EQ(LMV_GetBrowCurve(engine, 0, &curves[0], &curves[1]), 0);
    // First and last slot of each brow, in the order the curve must run: the curve's first point
    // is checked against 19 or 29, its last against 24 or 34.
    const int ends[2][2] = {{19, 24}, {29, 34}};
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const LmvPointGroup &c = curves[side];
        // Stops before points[0] and points[count - 1] are read from an empty curve.
        ASSERT_GE(c.count, 2);
        const LmvPoint first = scene->faces[0].points[static_cast<size_t>(ends[side][0])];
        const LmvPoint last = scene->faces[0].points[static_cast<size_t>(ends[side][1])];
        EXPECT_LE(std::abs(c.points[0].x - first.x), 1);
        EXPECT_LE(std::abs(c.points[0].y - first.y), 1);
        EXPECT_LE(std::abs(c.points[c.count - 1].x - last.x), 1);
        EXPECT_LE(std::abs(c.points[c.count - 1].y - last.y), 1);
    }
}

TEST_F(MaskEngineTest, SixteenPointFaceHasNoMakeupMasksOrCurves) {
    auto scene = OneFace(LMV_FMT_YUYV, 16);
    // The flag has to agree with the scene, whose groups hold 16 points per face.
    Start(*scene, LMV_KPT_16);
    LmvMask a{}, b{};
    LmvPointGroup l{}, r{};
    // Face 0 exists, so the argument check passes and the code differs from the one a bad index
    // gets.
    EXPECT_EQ(LMV_GetEyeMask(engine, 0, &a, &b), LMV_ERR_NO_KEYPOINTS);
    EXPECT_EQ(LMV_GetLipMask(engine, 0, &a), LMV_ERR_NO_KEYPOINTS);
    EXPECT_EQ(LMV_GetBrowCurve(engine, 0, &l, &r), LMV_ERR_NO_KEYPOINTS);
}

}  // namespace
}  // namespace ternavo_test
