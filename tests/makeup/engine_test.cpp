/*
 * Checks how an engine is created, given an input image and makeup settings, and released. The
 * pool tests build an engine on a TestPool, call into it, read its fields directly, then release
 * it and ask the pool whether everything came back. The setter tests pass a null pool and loop
 * over tables that pair a setter with a reader for the field it should write, so a new setter is
 * covered by adding a row. Rejected images, lists and models are also checked for the state they
 * must leave alone. Order matters in places: a tattoo model needs a lip mode first, and the pool
 * is checked after the release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_plane.h"
#include "tests/makeup/engine_caches.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;
using ternavo_test::FillEveryCache;
using ternavo_test::FillIrisCaches;

namespace {

// Compares raw bytes, so planes, pitches, anchors, sizes and format must all be zero, not just the
// pointers. It recognises both a slot that was never set and one cleared with an empty model.
bool ModelEmpty(const PmrModel &m) {
    const PmrModel zero{};
    return std::memcmp(&m, &zero, sizeof m) == 0;
}

// Pins the state an engine has before any setter runs. A changed default has to be changed here
// too, since each expected value is written out rather than taken from the engine's own constants.
TEST(PmrEngine, DefaultsFieldByField) {
    TestPool pool(1 << 16);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    ASSERT_NE(e, nullptr);
    // The engine keeps the pool it was created on. The cache helpers allocate from this field, so
    // their blocks come from the pool that is checked at the end.
    EXPECT_EQ(e->memHandle, pool.get());
    EXPECT_EQ(e->input, nullptr);
    const PmrFaceGeometry zeroGeometry{};
    // The whole record is zero, which includes lipMode 0 and every "set" flag at 0. The lip mode
    // of 0 is what makes a fresh engine refuse a tattoo model.
    EXPECT_EQ(std::memcmp(&e->geometry, &zeroGeometry, sizeof zeroGeometry), 0);
    const PmrIrisState zeroIris{};
    EXPECT_EQ(std::memcmp(&e->iris, &zeroIris, sizeof zeroIris), 0);
    EXPECT_EQ(e->adaptiveLipMask, 0);
    EXPECT_TRUE(ModelEmpty(e->eyeAreaTemplate));

    // Only layer 0 starts at 50, which matches the layerCount of 1. Comparing all four entries
    // also catches a default that was written to every layer.
    const int32_t first50[4] = {50, 0, 0, 0};
    EXPECT_EQ(std::memcmp(e->shadow.shadowIntensity, first50, sizeof first50), 0);
    EXPECT_EQ(std::memcmp(e->shadow.sparkleIntensity, first50, sizeof first50), 0);
    EXPECT_EQ(e->shadow.glitterIntensity, 50);
    const PmrColor shadowColour[4] = {0x45423E, 0, 0, 0};
    EXPECT_EQ(std::memcmp(e->shadow.shadowColor, shadowColour, sizeof shadowColour), 0);
    EXPECT_EQ(e->shadow.layerCount, 1);
    EXPECT_TRUE(ModelEmpty(e->shadow.shadowModel) && ModelEmpty(e->shadow.sparkleModel) &&
                ModelEmpty(e->shadow.glitterModel));
    EXPECT_EQ(e->line.intensity, 50);
    EXPECT_EQ(e->line.colour, 0u);
    EXPECT_EQ(e->line.lowerEnable, 0);
    EXPECT_EQ(e->lash.intensity, 50);
    EXPECT_EQ(e->lash.colour, 0u);
    EXPECT_EQ(e->lash.lowerEnable, 0);
    EXPECT_EQ(std::memcmp(e->blush.intensity, first50, sizeof first50), 0);
    const PmrColor blushColour[4] = {0x6D80E1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(e->blush.colour, blushColour, sizeof blushColour), 0);
    EXPECT_EQ(e->blush.layerCount, 1);
    EXPECT_EQ(e->irisColor.intensity, 50);
    EXPECT_EQ(e->irisColor.colour, 0u);
    EXPECT_EQ(e->lens.intensity, 50);
    EXPECT_EQ(e->lens.actual, 0);
    EXPECT_EQ(e->catchLight.intensity, 50);
    EXPECT_EQ(e->lip.lipStickIntensity, 50);
    EXPECT_EQ(e->lip.glossIntensity, 50);
    // Smoothing, like the tattoo intensity below, starts at 0, unlike the 50 given to lipstick and
    // gloss.
    EXPECT_EQ(e->lip.smoothIntensity, 0);
    EXPECT_EQ(e->lip.lipStickColor, 0x7D6EEDu);
    EXPECT_EQ(e->lip.tattooIntensity, 0);
    EXPECT_EQ(e->brow.intensity, 50);
    EXPECT_EQ(e->brow.thickness, 50);
    EXPECT_EQ(e->brow.colour, 0u);
    EXPECT_EQ(e->brow.browCurve[0].points, nullptr);
    EXPECT_EQ(e->brow.browMask[1].data, nullptr);
    PMR_UninitialEngine(e);
    // Releasing null must be accepted, so callers can release after a failed creation, which
    // leaves their pointer null.
    PMR_UninitialEngine(nullptr);
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrEngine, CreateFailureLeavesOutNull) {
    TestPool pool(1 << 16);
    // Starts as a non-null address that is never dereferenced, so the null seen afterwards must
    // have been written by the failing call itself.
    PmrEngine *e = reinterpret_cast<PmrEngine *>(&pool);
    {
        // The braces end the simulated allocation failure before the checks that follow, so those
        // run with normal allocation.
        FailureScope fail(1);
        EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(e, nullptr);
    EXPECT_TRUE(pool.Whole());
    // With nowhere to return the engine, the call must refuse and keep no memory; the pool check
    // after it would reveal an engine block left behind.
    EXPECT_EQ(PMR_InitialEngine(pool.get(), nullptr), LMV_ERR_INVALID_PARAM);
    EXPECT_TRUE(pool.Whole());
    // Compares the two returned addresses, not the text: repeated calls hand out the same record,
    // so a caller has nothing to free.
    EXPECT_EQ(PMR_GetVersion(), PMR_GetVersion());
    EXPECT_STREQ(PMR_GetVersion()->version, "Ternavo_Pigmora_1.2.0.141");
}

// The sizes fit together: 8 pixels at 2 bytes give the pitch of 16, and 16 x 4 rows give the 64
// bytes of the arrays the tests pass in. Format 0x23 is the caller's code, which PMR_SetInputImage
// turns into PMR_FMT_YUYV.
PmrImage HostDescriptor(uint8_t *pixels) {
    PmrImage img{};
    img.format = 0x23;
    img.width = 8;
    img.height = 4;
    img.plane[0] = pixels;
    img.pitch[0] = 16;
    return img;
}

// Release has to free more than the engine block: the descriptor copy, the masks and curves, and
// the nested buffers inside the eye patches and iris masks. The image is set before the caches are
// filled because setting it drops the iris caches, which would leave less to release.
TEST(PmrEngine, ReleaseWithEveryCacheFilledLeavesPoolWhole) {
    TestPool pool(1 << 16);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    uint8_t pixels[64] = {};
    const PmrImage img = HostDescriptor(pixels);
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    FillEveryCache(e);
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

// Takes one engine through a sequence in which each step relies on the state left by the one
// before: rejected arguments, a failed allocation, a first image, a second image, then the lip
// masks.
TEST(PmrEngine, SetInputImageStoresAResolvedCopyAndDropsIrisCaches) {
    TestPool pool(1 << 16);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    uint8_t pixels[64] = {};
    PmrImage img = HostDescriptor(pixels);
    EXPECT_EQ(PMR_SetInputImage(nullptr, &img), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(PMR_SetInputImage(e, nullptr), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(e->input, nullptr);

    // Under the failure hook: -201, nothing changes.
    FillIrisCaches(e);
    {
        // The first image needs a descriptor from the pool. The setter must obtain it before it
        // drops anything, or the iris caches checked below would be gone although the call failed.
        FailureScope fail(1);
        EXPECT_EQ(PMR_SetInputImage(e, &img), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(e->input, nullptr);
    EXPECT_NE(e->iris.circles, nullptr);
    EXPECT_EQ(e->iris.circlesGiven, 1);
    EXPECT_NE(e->iris.eyePatches, nullptr);
    EXPECT_NE(e->iris.irisMasks, nullptr);

    // Measured while the iris caches are still filled. The next call adds one descriptor but frees
    // the circles, patches and masks with their buffers, so the total must fall. That shows the
    // blocks were returned to the pool and not merely unlinked.
    const uint64_t before = pool.UsedBytes();
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    ASSERT_NE(e->input, nullptr);
    // The engine points at its own descriptor, so the caller may change or discard img afterwards.
    // Only the pixel memory has to stay alive.
    EXPECT_NE(e->input, &img);
    EXPECT_EQ(e->input->format, PMR_FMT_YUYV);
    EXPECT_EQ(e->input->plane[0], pixels);  // the pixels stay the caller's
    EXPECT_EQ(e->input->width, 8);
    EXPECT_EQ(e->input->pitch[0], 16);
    EXPECT_EQ(e->iris.circles, nullptr);
    EXPECT_EQ(e->iris.circlesGiven, 0);
    EXPECT_EQ(e->iris.eyePatches, nullptr);
    EXPECT_EQ(e->iris.irisMasks, nullptr);
    EXPECT_LT(pool.UsedBytes(), before);

    // A second image reuses the descriptor; an unchecked format passes as given.
    PmrImage *descriptor = e->input;
    img.format = 0x24;
    img.width = -5;
    // The call succeeds even with a width of -5, so code that reads e->input cannot count on this
    // setter for a usable size.
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    // The descriptor is overwritten in place for later images. A pointer taken from e->input
    // therefore stays valid but shows the newest image.
    EXPECT_EQ(e->input, descriptor);
    EXPECT_EQ(e->input->format, 0x24u);
    EXPECT_EQ(e->input->width, -5);

    // The refined lip mask follows the input's colours; the plain one does not.
    const LmvRect r{0, 0, 4, 4};
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &e->lipMask, &r), 0);
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &e->lipMaskPlain, &r), 0);
    // adaptiveLipMask is still 0 here, so a new image leaves both masks in place. The same call
    // after the switch is set to 0x20 drops lipMask and keeps lipMaskPlain.
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    EXPECT_NE(e->lipMask.data, nullptr);
    EXPECT_NE(e->lipMaskPlain.data, nullptr);
    ASSERT_EQ(PMR_EnableAdaptiveLipMask(e, 0x20), 0);
    EXPECT_NE(e->lipMask.data, nullptr);  // the switch alone drops nothing
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    EXPECT_EQ(e->lipMask.data, nullptr);
    EXPECT_NE(e->lipMaskPlain.data, nullptr);
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

// (setter, field) table of the scalar setters.
struct ScalarCase {
    const char *name;
    int32_t (*set)(PmrEngine *, int32_t);
    // The wide return type lets intensities and colours share one reader. Colour rows cast to
    // int32_t first: 0x80FFEEDD would otherwise widen to 2164256477 while the value passed in is
    // -2130710819, and the comparison would fail.
    std::function<int64_t(const PmrEngine &)> field;
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. Each
// row names the one field its setter must write; a setter that writes a neighbouring field fails
// under its own name.
const std::vector<ScalarCase> &Scalars() {
    static const std::vector<ScalarCase> cases = {
        {"EyebrowIntensity", PMR_SetEyebrowIntensity, [](const PmrEngine &e) { return e.brow.intensity; }},
        {"EyebrowThickness", PMR_SetEyebrowThickness, [](const PmrEngine &e) { return e.brow.thickness; }},
        {"EyeBrowColor", PMR_SetEyeBrowColor, [](const PmrEngine &e) { return static_cast<int32_t>(e.brow.colour); }},
        {"IrisIntensity", PMR_SetIrisIntensity, [](const PmrEngine &e) { return e.irisColor.intensity; }},
        {"IrisColor", PMR_SetIrisColor, [](const PmrEngine &e) { return static_cast<int32_t>(e.irisColor.colour); }},
        {"ContactLenIntensity", PMR_SetContactLenIntensity, [](const PmrEngine &e) { return e.lens.intensity; }},
        {"LightIntensity", PMR_SetLightIntensity, [](const PmrEngine &e) { return e.catchLight.intensity; }},
        {"EyeLineIntensity", PMR_SetEyeLineIntensity, [](const PmrEngine &e) { return e.line.intensity; }},
        {"EyeLineColor", PMR_SetEyeLineColor, [](const PmrEngine &e) { return static_cast<int32_t>(e.line.colour); }},
        {"LowerEyeLine", PMR_EnableLowerEyeLine, [](const PmrEngine &e) { return e.line.lowerEnable; }},
        {"EyeGlitterIntensity", PMR_SetEyeGlitterIntensity, [](const PmrEngine &e) { return e.shadow.glitterIntensity; }},
        {"EyeLashIntensity", PMR_SetEyeLashIntensity, [](const PmrEngine &e) { return e.lash.intensity; }},
        {"EyeLashColor", PMR_SetEyeLashColor, [](const PmrEngine &e) { return static_cast<int32_t>(e.lash.colour); }},
        {"LowerEyeLash", PMR_EnableLowerEyeLash, [](const PmrEngine &e) { return e.lash.lowerEnable; }},
        {"LipStickIntensity", PMR_SetLipStickIntensity, [](const PmrEngine &e) { return e.lip.lipStickIntensity; }},
        {"LipGlossIntensity", PMR_SetLipGlossIntensity, [](const PmrEngine &e) { return e.lip.glossIntensity; }},
        {"LipSmoothIntensity", PMR_SetLipSmoothIntensity, [](const PmrEngine &e) { return e.lip.smoothIntensity; }},
        {"LipStickColor", PMR_SetLipStickColor, [](const PmrEngine &e) { return static_cast<int32_t>(e.lip.lipStickColor); }},
        {"LipTattoosIntensity", PMR_SetLipTattoosIntensity, [](const PmrEngine &e) { return e.lip.tattooIntensity; }},
        {"AdaptiveLipMask", PMR_EnableAdaptiveLipMask, [](const PmrEngine &e) { return e.adaptiveLipMask; }},
    };
    return cases;
}

TEST(PmrSetters, ScalarsStoreUnchecked) {
    PmrEngine *e = nullptr;
    // A null pool is accepted at creation, so tests that do not study memory can do without a
    // TestPool.
    ASSERT_EQ(PMR_InitialEngine(nullptr, &e), 0);
    for (const ScalarCase &c : Scalars()) {
        // Negative, large and top-bit-set values must come back bit for bit. No setter in the
        // table clamps or masks, so code that reads these fields has to cope with any int32_t.
        for (int32_t v : {0, 77, -3, 1000, static_cast<int32_t>(0x80FFEEDD)}) {
            EXPECT_EQ(c.set(e, v), 0) << c.name;
            EXPECT_EQ(c.field(*e), v) << c.name;
        }
        EXPECT_EQ(c.set(nullptr, 1), LMV_ERR_INVALID_PARAM) << c.name;
    }
    // The single-level forms fill all four layers and keep the layer count.
    e->shadow.layerCount = 3;
    // The layer count was just set to 3, which differs from the default of 1, so a setter that
    // reset it would be noticed. The loop covers the fourth entry too, although it lies beyond the
    // count.
    EXPECT_EQ(PMR_SetEyeShadowIntensity(e, 61), 0);
    for (int32_t v : e->shadow.shadowIntensity) EXPECT_EQ(v, 61);
    EXPECT_EQ(e->shadow.layerCount, 3);
    EXPECT_EQ(PMR_SetBlushIntensity(e, 62), 0);
    for (int32_t v : e->blush.intensity) EXPECT_EQ(v, 62);
    EXPECT_EQ(e->blush.layerCount, 1);
    EXPECT_EQ(PMR_SetEyeShadowIntensity(nullptr, 1), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(PMR_SetBlushIntensity(nullptr, 1), LMV_ERR_INVALID_PARAM);
    PMR_UninitialEngine(e);
}

struct ListCase {
    const char *name;
    int32_t (*set)(PmrEngine *, const int32_t *, int32_t);
    std::function<const int32_t *(const PmrEngine &)> values;
    // The three eye shadow lists read one common count, and the two blush lists another. Whichever
    // list was set last therefore decides how many layers count for its whole group.
    std::function<int32_t(const PmrEngine &)> count;
};

TEST(PmrSetters, ListsStoreAtMostFourAndShareTheLayerCount) {
    auto shadowCount = [](const PmrEngine &e) { return e.shadow.layerCount; };
    auto blushCount = [](const PmrEngine &e) { return e.blush.layerCount; };
    const ListCase cases[] = {
        {"ShadowIntensity", PMR_SetEyeShadowMultiIntensity, [](const PmrEngine &e) { return e.shadow.shadowIntensity; }, shadowCount},
        {"ShadowColor", PMR_SetEyeShadowMultiColor, [](const PmrEngine &e) { return reinterpret_cast<const int32_t *>(e.shadow.shadowColor); }, shadowCount},
        {"SparkleIntensity", PMR_SetEyeSparkleMultiIntensity, [](const PmrEngine &e) { return e.shadow.sparkleIntensity; }, shadowCount},
        {"BlushIntensity", PMR_SetBlushMultiIntensity, [](const PmrEngine &e) { return e.blush.intensity; }, blushCount},
        {"BlushColor", PMR_SetBlushMultiColor, [](const PmrEngine &e) { return reinterpret_cast<const int32_t *>(e.blush.colour); }, blushCount},
    };
    for (const ListCase &c : cases) {
        PmrEngine *e = nullptr;
        ASSERT_EQ(PMR_InitialEngine(nullptr, &e), 0);
        // Gives every entry a known value and the count its maximum, so that both a partial write
        // and an untouched tail can be recognised below.
        const int32_t preset[4] = {9, 8, 7, 6};
        ASSERT_EQ(c.set(e, preset, 4), 0);
        const int32_t values[6] = {11, 12, 13, 14, 15, 16};
        // A count of 0 or less is an error, not a way to clear the list; the preset and its count
        // of 4 must survive.
        EXPECT_EQ(c.set(e, values, 0), PMR_ERR_BAD_LAYER_COUNT) << c.name;
        EXPECT_EQ(c.set(e, values, -2), PMR_ERR_BAD_LAYER_COUNT) << c.name;
        EXPECT_EQ(std::memcmp(c.values(*e), preset, sizeof preset), 0) << c.name;
        EXPECT_EQ(c.count(*e), 4);
        EXPECT_EQ(c.set(e, nullptr, 2), LMV_ERR_INVALID_PARAM) << c.name;
        EXPECT_EQ(c.set(nullptr, values, 2), LMV_ERR_INVALID_PARAM) << c.name;
        EXPECT_EQ(c.set(e, values, 3), 0);
        // Three values replace the first three entries, while the last keeps the 6 from the
        // preset. The tail is not cleared; only the count of 3 tells readers to ignore it.
        const int32_t three[4] = {11, 12, 13, 6};
        EXPECT_EQ(std::memcmp(c.values(*e), three, sizeof three), 0) << c.name;
        EXPECT_EQ(c.count(*e), 3) << c.name;
        // Six values are offered: 11 to 14 are stored, the count becomes 4, and the surplus is
        // dropped without an error.
        EXPECT_EQ(c.set(e, values, 6), 0);
        EXPECT_EQ(std::memcmp(c.values(*e), values, 4 * sizeof(int32_t)), 0) << c.name;
        EXPECT_EQ(c.count(*e), 4) << c.name;
        PMR_UninitialEngine(e);
    }
}

struct ModelCase {
    const char *name;
    // A std::function rather than a plain pointer, because the lens setter takes an extra flag and
    // has to be wrapped in a lambda to fit the table.
    std::function<int32_t(PmrEngine *, const PmrModel *)> set;
    std::function<const PmrModel &(const PmrEngine &)> slot;
    // Both the smallest pitch accepted and, less one, a pitch refused. Most one-byte templates
    // need 10; iris rounds that up to a multiple of 4, giving 12; the tattoo needs 3 x 10 = 30;
    // the lens rounds 30 up to 32.
    int32_t minPitch;  // for a 10-wide template of the case's format
    uint32_t format;
};

// The readers spell out a reference return type. Without it a lambda would return a copy, and the
// reference handed on by std::function would point to a temporary that is already gone.
std::vector<ModelCase> ModelCases() {
    return {
        {"EyeBrow", PMR_SetEyeBrowModel, [](const PmrEngine &e) -> const PmrModel & { return e.brow.model; }, 10, 0x11},
        {"Iris", PMR_SetIrisModel, [](const PmrEngine &e) -> const PmrModel & { return e.irisColor.model; }, 12, 0x11},
        {"LightShape", PMR_SetLightShape, [](const PmrEngine &e) -> const PmrModel & { return e.catchLight.shapeModel; }, 10, 0x11},
        {"UpperEyeLine", PMR_SetUpperEyeLineModel, [](const PmrEngine &e) -> const PmrModel & { return e.line.upperModel; }, 10, 0x11},
        {"LowerEyeLine", PMR_SetLowerEyeLineModel, [](const PmrEngine &e) -> const PmrModel & { return e.line.lowerModel; }, 10, 0x11},
        {"EyeShadow", PMR_SetEyeShadowModel, [](const PmrEngine &e) -> const PmrModel & { return e.shadow.shadowModel; }, 10, 0x12},
        {"EyeSparkle", PMR_SetEyeSparkleModel, [](const PmrEngine &e) -> const PmrModel & { return e.shadow.sparkleModel; }, 10, 0x11},
        {"UpperEyeLash", PMR_SetUpperEyeLashModel, [](const PmrEngine &e) -> const PmrModel & { return e.lash.upperModel; }, 10, 0x11},
        {"LowerEyeLash", PMR_SetLowerEyeLashModel, [](const PmrEngine &e) -> const PmrModel & { return e.lash.lowerModel; }, 10, 0x11},
        {"Blush", PMR_SetBlushModel, [](const PmrEngine &e) -> const PmrModel & { return e.blush.model; }, 10, 0x13},
        {"LipTattoos", PMR_SetLipTattoosModel, [](const PmrEngine &e) -> const PmrModel & { return e.lip.tattooModel; }, 30, 0x33},
        {"Len", [](PmrEngine *e, const PmrModel *m) { return PMR_SetLenModel(e, m, 1); },
         [](const PmrEngine &e) -> const PmrModel & { return e.lens.model; }, 32, 0x33},
    };
}

TEST(PmrSetters, ModelsAreValidatedCopiedAndResolved) {
    // Each plane has 512 bytes, enough for the largest case in the table: pitch 32 x 8 rows = 256.
    static uint8_t pixels[4][64 * 8];
    static LmvPoint anchors[3] = {{1, 2}, {3, 4}, {5, 6}};
    for (const ModelCase &c : ModelCases()) {
        PmrEngine *e = nullptr;
        ASSERT_EQ(PMR_InitialEngine(nullptr, &e), 0);
        // Set by hand so that the tattoo setter, which refuses a model while there are no lip key
        // points, can share this loop with the others.
        e->geometry.lipMode = 2;
        PmrModel good{};
        good.format = c.format;
        good.width = 10;
        good.height = 8;
        for (int i = 0; i < 4; ++i) {
            good.plane[i] = pixels[i];
            good.pitch[i] = c.minPitch;
        }
        good.anchors = anchors;
        good.anchorCount = 3;
        ASSERT_EQ(c.set(e, &good), 0) << c.name;
        const PmrModel &slot = c.slot(*e);
        EXPECT_EQ(slot.format, PmrFmt_Resolve(c.format)) << c.name;
        // The slot holds the caller's own plane and anchor pointers. The descriptor is copied but
        // the memory behind it is borrowed, so it must outlive the model's use.
        EXPECT_EQ(slot.plane[0], pixels[0]);
        EXPECT_EQ(slot.anchors, anchors);
        EXPECT_EQ(slot.anchorCount, 3);
        // A copy by value, because slot refers into the engine and would follow any unwanted
        // write.
        const PmrModel stored = slot;

        // Each entry breaks one rule. In "bytes", the pitch is 2147483632 / 20000 = 107374, wide
        // enough for 30000 pixels even at 3 bytes each, but 107374 x 30000 rows = 3221220000
        // exceeds a signed 32-bit size. The "coordinate" point is static because the model keeps
        // only a pointer to it.
        std::vector<std::pair<const char *, std::function<void(PmrModel &)>>> faults = {
            {"format", [](PmrModel &m) { m.format = 0x23; }},
            {"width", [](PmrModel &m) { m.width = 0; }},
            {"wide", [](PmrModel &m) { m.width = 32768; }},
            {"height", [](PmrModel &m) { m.height = -1; }},
            {"plane", [](PmrModel &m) { m.plane[0] = nullptr; }},
            {"pitch", [&](PmrModel &m) { m.pitch[0] = c.minPitch - 1; }},
            {"bytes", [](PmrModel &m) { m.height = 30000; m.width = 30000; m.pitch[0] = 0x7FFFFFF0 / 20000; }},
            {"anchorCount", [](PmrModel &m) { m.anchorCount = -1; }},
            {"anchors", [](PmrModel &m) { m.anchors = nullptr; }},
            {"coordinate", [](PmrModel &m) { static LmvPoint far[1] = {{32768, 0}}; m.anchors = far; m.anchorCount = 1; }},
        };
        for (auto &f : faults) {
            PmrModel bad = good;
            f.second(bad);
            EXPECT_EQ(c.set(e, &bad), LMV_ERR_INVALID_PARAM) << c.name << " " << f.first;
            // A refused model must leave the slot byte for byte as it was, so the earlier template
            // stays usable.
            EXPECT_EQ(std::memcmp(&c.slot(*e), &stored, sizeof stored), 0) << c.name << " " << f.first;
        }
        EXPECT_EQ(c.set(e, nullptr), LMV_ERR_INVALID_PARAM);
        EXPECT_EQ(c.set(nullptr, &good), LMV_ERR_INVALID_PARAM);
        // An empty model is stored as is.
        const PmrModel empty{};
        // A width of 0 in an otherwise filled model is refused above, yet a model that is zero
        // throughout is accepted. This is how a template is taken out again.
        EXPECT_EQ(c.set(e, &empty), 0) << c.name;
        EXPECT_TRUE(ModelEmpty(c.slot(*e)));
        PMR_UninitialEngine(e);
    }
}

TEST(PmrSetters, LensFlagAndTattooLipMode) {
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(nullptr, &e), 0);
    static uint8_t gray[16];
    PmrModel m{};
    m.format = 0x11;
    m.width = 4;
    m.height = 4;
    m.plane[0] = gray;
    m.pitch[0] = 4;
    ASSERT_EQ(PMR_SetIrisModel(e, &m), 0);
    EXPECT_EQ(e->irisColor.model.format, 0x10100011u);
    // The same model was just accepted as an iris template. Here no lip points have been given, so
    // the setter reports that and leaves the tattoo slot empty.
    EXPECT_EQ(PMR_SetLipTattoosModel(e, &m), PMR_ERR_NO_KEYPOINTS);
    EXPECT_TRUE(ModelEmpty(e->lip.tattooModel));
    EXPECT_EQ(PMR_SetLipTattoosModel(nullptr, &m), LMV_ERR_INVALID_PARAM);
    static uint8_t colour[4 * 16];
    PmrModel lens{};
    lens.format = 0x33;
    lens.width = 5;
    lens.height = 4;
    lens.plane[0] = colour;
    // The smallest pitch that passes: 5 pixels x 3 bytes = 15, rounded up to 16.
    lens.pitch[0] = 16;
    ASSERT_EQ(PMR_SetLenModel(e, &lens, 1), 0);
    EXPECT_EQ(e->lens.actual, 1);
    EXPECT_EQ(e->lens.model.format, 0x700013u);
    lens.pitch[0] = 15;  // 3w rounded up to 4 is the lens reader's stride
    // The refused call carries flag 0, yet actual stays 1: the flag must not be stored unless the
    // model is accepted with it.
    EXPECT_EQ(PMR_SetLenModel(e, &lens, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(e->lens.actual, 1);
    EXPECT_EQ(PMR_SetLenModel(nullptr, &lens, 0), LMV_ERR_INVALID_PARAM);
    PMR_UninitialEngine(e);
}

TEST(PmrEngine, EngineInterfaceOrderOnAPool) {
    TestPool pool(1 << 20);
    ternavo_test::Yuv444 pic(32, 24, {120, 110, 150});
    ternavo_test::HostImage host = ternavo_test::Pack(pic, LMV_FMT_NV21, 2);
    PmrImage img;
    // Copies the host descriptor's bytes straight into a PmrImage, which relies on both having the
    // same field layout. Only the format code differs between the two and is replaced next.
    std::memcpy(&img, host.get(), sizeof img);
    img.format = PMR_API_NV21;

    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    ASSERT_EQ(PMR_EnableAdaptiveLipMask(e, LMV_FLAG_ADAPTIVE_LIP & 0x20), 0);
    EXPECT_EQ(e->input->format, PMR_FMT_NV21);

    static uint8_t brow[40 * 10];
    PmrModel browModel{};
    browModel.format = 0x11;
    browModel.width = 40;
    browModel.height = 10;
    browModel.plane[0] = brow;
    browModel.pitch[0] = 40;
    EXPECT_EQ(PMR_SetEyebrowIntensity(e, 70), 0);
    EXPECT_EQ(PMR_SetEyeBrowColor(e, 0x102030), 0);
    EXPECT_EQ(PMR_SetEyebrowThickness(e, 40), 0);
    EXPECT_EQ(PMR_SetEyeBrowModel(e, &browModel), 0);

    static uint8_t blushPlanes[2][20 * 20];
    PmrModel blushModel{};
    blushModel.format = 0x12;
    blushModel.width = 20;
    blushModel.height = 20;
    // Format 0x12 is given two planes here, each with its own pitch, to go with the two layers set
    // below.
    blushModel.plane[0] = blushPlanes[0];
    blushModel.plane[1] = blushPlanes[1];
    blushModel.pitch[0] = blushModel.pitch[1] = 20;
    const int32_t levels[4] = {60, 40, 0, 0};
    const int32_t colours[4] = {0x0000FF, 0x00FF00, 0, 0};
    EXPECT_EQ(PMR_SetBlushModel(e, &blushModel), 0);
    // The arrays have four entries but only two are announced, so layerCount becomes 2. Both lists
    // use the same count because they share that field.
    EXPECT_EQ(PMR_SetBlushMultiIntensity(e, levels, 2), 0);
    EXPECT_EQ(PMR_SetBlushMultiColor(e, colours, 2), 0);
    EXPECT_EQ(e->blush.layerCount, 2);
    EXPECT_EQ(e->brow.model.format, PMR_FMT_PLANES1);
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
