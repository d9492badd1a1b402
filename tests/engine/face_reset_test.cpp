// LMV_ResetFaceInImage against recording doubles: faces, layouts, engines.
#include <algorithm>
#include <cstring>

#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "tests/engine/flow_fixture.h"
#include "tests/support/failure_sweep.h"

namespace ternavo_test {
namespace {

// Drives the reset through engine doubles that record their calls, then compares the call list,
// the log and the engine's own fields with what each input should produce. Two plain tests first
// check the helpers that turn roll angles and image records into the forms the modules use. The
// FlowTest cases share a fixture with an engine, an image and a recorder, and call ResetRecorder
// between resets so that counts cover just the latest one. Forced results stand for failing
// modules, and the last test makes pool allocations fail instead.
TEST(FaceSetup, OrientationCodesOfExactAngles) {
    // Only exact angles have a code. There is no rounding or wrapping: 1 and 45 give 0, and so do
    // 360 and -90, although they name the same directions as 0 and 270.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},    {90, 2},   {270, 3},  {180, 4}, {30, 5},
                                                 {60, 6},   {120, 7},  {150, 8},  {210, 9}, {240, 10},
                                                 {300, 11}, {330, 12}, {45, 0},   {-90, 0}, {360, 0},
                                                 {1, 0}};
    for (const auto &[roll, code] : cases) EXPECT_EQ(_OrientationFromRoll(roll), code) << roll;
}

TEST(FaceSetup, ModuleRecordsOfEveryFormat) {
    struct Case {
        uint32_t format;
        uint32_t pmr, mrv;
        int32_t rnv;
        bool packed;
    };
    const Case cases[] = {
        {LMV_FMT_YUYV, 0x23, 2, 3, true},      {LMV_FMT_Y1VY0U, 0x123, 1, 4, true},
        {LMV_FMT_I420, 0x423, 5, 0, false},    {LMV_FMT_I422, 0x523, 6, 0, false},
        {LMV_FMT_I444, 0xB23, 10, 0, false},   {LMV_FMT_NV12, 0x223, 3, 0, false},
        {LMV_FMT_NV21, 0x323, 4, 0, false},    {LMV_FMT_NV16, 0xA23, 9, 0, false},
    };
    // Only the addresses matter. With a different byte for each plane and a different pitch for
    // each entry, a swapped plane or pitch shows up.
    uint8_t bytes[4];
    for (const Case &c : cases) {
        const LmvImage in = {c.format, 7, 5, {bytes, bytes + 1, bytes + 2, bytes + 3}, {40, 20, 21, 22}};
        PmrImage pmr;
        MrvImage mrv;
        RnvImage rnv;
        _ConvertImageForPmr(&pmr, &in);
        _ConvertImageForMrv(&mrv, &in);
        _ConvertImageForRnv(&rnv, &in);
        EXPECT_EQ(pmr.format, c.pmr) << FormatName(c.format);
        EXPECT_EQ(pmr.width, 7);
        EXPECT_EQ(pmr.plane[2], bytes + 2);
        EXPECT_EQ(pmr.pitch[3], 22);
        EXPECT_EQ(mrv.format, c.mrv) << FormatName(c.format);
        EXPECT_EQ(mrv.width, 7);
        EXPECT_EQ(mrv.height, 5);
        // Packed formats travel as one data pointer and one pitch with the plane pointers null.
        // Planar formats do the reverse, and the third record then carries neither data nor pitch.
        if (c.packed) {
            EXPECT_EQ(mrv.data, bytes);
            EXPECT_EQ(mrv.pitch[0], 40);
            EXPECT_EQ(mrv.pitch[1], 0);
            EXPECT_EQ(mrv.plane[0], nullptr);
            EXPECT_EQ(rnv.data, bytes);
            EXPECT_EQ(rnv.pitch, 40);
        } else {
            EXPECT_EQ(mrv.data, nullptr);
            EXPECT_EQ(mrv.plane[1], bytes + 1);
            EXPECT_EQ(mrv.pitch[2], 21);
            EXPECT_EQ(rnv.data, nullptr);
            EXPECT_EQ(rnv.pitch, 0);
        }
        EXPECT_EQ(rnv.format, c.rnv);
    }
    // Another code reaches the makeup engine unchanged and the skin engine as
    // an empty gray record.
    const LmvImage gray = {LMV_FMT_GRAY, 7, 5, {bytes}, {8}};
    PmrImage pmr;
    MrvImage mrv;
    // The converter returns a pointer to the record it filled, so the format can be read from the
    // call.
    EXPECT_EQ(_ConvertImageForPmr(&pmr, &gray)->format, static_cast<uint32_t>(LMV_FMT_GRAY));
    _ConvertImageForMrv(&mrv, &gray);
    EXPECT_EQ(mrv.format, 0u);
    EXPECT_EQ(mrv.width, 7);
    EXPECT_EQ(mrv.data, nullptr);
    EXPECT_EQ(mrv.plane[0], nullptr);
}

TEST_F(FlowTest, TwelveFacesStoreEight) {
    LogCapture log;
    FaceSet set(12);
    LmvOutInfo info{};
    // A marker value, so that a write to this field would be noticed.
    info.reserved = 77;
    ASSERT_EQ(Reset(set, 0, nullptr, &info), 0);
    EXPECT_EQ(engine->faceCount, 8);
    EXPECT_EQ(info.faceCount, 8);
    EXPECT_EQ(info.reserved, 77);  // never written
    // The caller gets a pointer to the engine's own block, not a copy, so it must not be used
    // after the engine is released.
    EXPECT_EQ(info.keyPoints, engine->keyPtBlock);
    // Makeup and skin engines are made per stored face, so faces 8 to 11 cost nothing.
    EXPECT_EQ(CountCalls("PMR_InitialEngine"), 8);
    EXPECT_EQ(CountCalls("MRV_Init"), 8);
    EXPECT_EQ(CountCalls("PMR_IrisDetect"), 8);
    EXPECT_TRUE(log.Contains("Input Face Number=12\n"));
    EXPECT_TRUE(log.Contains("Input image format=501, width=64, height=48\n"));
    EXPECT_TRUE(log.Contains("----Face(7):FaceRoll=0\n"));
    // The dropped faces leave no line of their own; only the input count of 12 tells of them.
    EXPECT_FALSE(log.Contains("Face(8)"));
    // Irises as the detector wrote them, in the iris record's order.
    const LmvIris &iris = engine->irisBlock[3];
    EXPECT_EQ(std::vector<int32_t>({iris.leftX, iris.leftY, iris.rightX, iris.rightY, iris.leftR, iris.rightR}),
              std::vector<int32_t>({10, 20, 30, 40, 3, 4}));
}

TEST_F(FlowTest, NoFacesMakeNoEnginesOutsideAllFacesMode) {
    FaceSet set(2);
    // A negative count is taken as no faces and not as an error.
    set.faces.count = -3;
    ASSERT_EQ(Reset(set), 0);
    EXPECT_EQ(engine->faceCount, 0);
    EXPECT_TRUE(Calls().empty());
    set.faces.count = 0;
    // With all faces in one skin engine, that engine is made even for zero faces and fed an empty
    // list. Makeup engines still come one per face, so there are none.
    ASSERT_EQ(Reset(set, LMV_FLAG_ALL_FACES), 0);
    EXPECT_EQ(CountCalls("MRV_Init"), 1);
    EXPECT_EQ(CountCalls("PMR_InitialEngine"), 0);
    EXPECT_EQ(SkinFeeds().back().count, 0);
}

TEST_F(FlowTest, RecordsFaceRectsRollsAndOrientation) {
    LogCapture log;
    FaceSet set(2);
    set.faces.roll[0] = 270;
    set.faces.roll[1] = 45;
    // The negative left edge must reach the log and the skin engine unclipped.
    set.faces.rect[1] = {-5, 6, 70, 80};
    ASSERT_EQ(Reset(set), 0);
    EXPECT_EQ(engine->orient[0], 3);
    EXPECT_EQ(engine->orient[1], 0);
    EXPECT_TRUE(log.Contains("----Face(1):FaceRect=(-5,6,70,80)\n----Face(1):FaceRoll=45\n"));
    // Without the all-faces flag each skin engine is fed its own face alone, so face 1 is entry 0
    // of the second feed.
    ASSERT_EQ(SkinFeeds().size(), 2u);
    EXPECT_EQ(SkinFeeds()[1].count, 1);
    EXPECT_EQ(SkinFeeds()[1].rects[0].left, -5);
    EXPECT_EQ(SkinFeeds()[1].pointCounts[0], 95);
    EXPECT_TRUE(log.Contains("Face(1) MRV_ResetFacesInImage OK! time="));
    EXPECT_TRUE(log.Contains("Default Parameter Face(1) OK!\n"));
}

TEST_F(FlowTest, FaceZeroWithSixteenPointsSettlesTheLayout) {
    FaceSet set(2, 16);
    // The flag asks for 95 points but the groups bring 16. The points win: the layout bits are
    // rewritten, while the lip flag beside them survives.
    ASSERT_EQ(Reset(set, LMV_KPT_95 | LMV_FLAG_LIP7), 0);
    EXPECT_EQ(engine->flags & LMV_KPT_LAYOUT_MASK, static_cast<uint32_t>(LMV_KPT_16));
    EXPECT_EQ(engine->flags & LMV_FLAG_LIP7, static_cast<uint32_t>(LMV_FLAG_LIP7));
    // Group sizes of the 16-point layout, 15 points in all, with group 7 empty.
    const int expected[8] = {2, 2, 2, 2, 2, 1, 4, 0};
    for (int f = 0; f < 2; ++f)
        for (int g = 0; g < 8; ++g) EXPECT_EQ(engine->keyPtBlock[f].group[g].count, expected[g]) << f << " " << g;
    // Caller groups read the 16-point slots: group 3 holds slots 0 and 3.
    EXPECT_EQ(engine->keyPtBlock[1].group[3].points[1].x, set.points[1][3].x);
    // No lip groups of 7 or a lower lip of 2: no lip points for the makeup engine.
    EXPECT_EQ(CountCalls("PMR_SetLipKeyPts"), 0);
}

TEST_F(FlowTest, MakeupEngineIsFedInOrder) {
    LogCapture log;
    FaceSet set(1);
    ASSERT_EQ(Reset(set, LMV_FLAG_ADAPTIVE_LIP), 0);
    PmrEngine *p = engine->pmr[0];
    // The full call list is compared, so an added, missing or reordered call fails the test. The
    // lip call carries the upper count, the lower count and the mode: 4, 2 and 2 here.
    const std::vector<RecordedCall> expected = {
        {"PMR_InitialEngine", {Id(pool.get()), Id(p)}},
        {"PMR_SetInputImage", {Id(p), 0x23, Id(image.image.plane[0])}},
        {"PMR_EnableAdaptiveLipMask", {Id(p), 0x20}},
        {"PMR_SetInputFaceOutline", {Id(p), Id(engine->keyPts[0].pt), 95, set.points[0][0].x, set.points[0][0].y}},
        {"PMR_SetLipKeyPts", {Id(p), 4, 2, 2}},
        {"PMR_IrisDetect", {Id(p)}},
    };
    // CallsBetween includes both named calls, which is why they open and close the expected list.
    EXPECT_EQ(CallsBetween("PMR_InitialEngine", "PMR_IrisDetect"), expected);
    EXPECT_TRUE(log.Contains("Face(0) PMR_SetLipKeyPts OK! time="));
    EXPECT_TRUE(log.Contains("Face(0) IrisDetect OK! time="));

    // Lip groups of 7 points go as mode 3; a second reset reuses the engine.
    ResetRecorder();
    ASSERT_EQ(Reset(set, LMV_FLAG_LIP7), 0);
    EXPECT_EQ(CountCalls("PMR_InitialEngine"), 0);
    EXPECT_EQ(CallsBetween("PMR_SetLipKeyPts", "PMR_SetLipKeyPts"),
              (std::vector<RecordedCall>{{"PMR_SetLipKeyPts", {Id(p), 7, 7, 3}}}));
}

TEST(FaceSetupModelData, EveryResetHandsTheModelStream) {
    TestPool pool(1u << 20);
    ResetRecorder();
    static const uint8_t stream[12] = {1, 2, 3};
    LmvCreateParam create{};
    create.modelData = stream;
    create.modelSize = 12;
    LmvEngine *engine = nullptr;
    ASSERT_EQ(LMV_Create(pool.get(), &create, &engine), 0);
    // Two faces make two makeup engines, hence two PMR_SetModelData calls below.
    FaceSet set(2);
    HostImage image = Pack(Yuv444(16, 16), LMV_FMT_NV12);
    ASSERT_EQ(LMV_ResetFaceInImage(engine, image.get(), &set.faces, set.keyPoints(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(CountCalls("PMR_SetModelData"), 2);
    // The engine receives the caller's own pointer and size, so the stream must stay readable
    // while resets are made.
    EXPECT_EQ(CallsBetween("PMR_SetModelData", "PMR_SetModelData")[0].args,
              (std::vector<int64_t>{Id(engine->pmr[0]), Id(stream), 12}));
    EXPECT_EQ(SkinFeeds()[0].format, 3u);  // NV12's skin-engine index
    LMV_Release(engine);
    EXPECT_TRUE(pool.Whole());
}

TEST_F(FlowTest, NoKeyPointsWithNibbleTwoLeavesOnlyTheSkinFeatures) {
    FaceSet set(2);
    LmvParam out;
    // The fill pattern makes a state the reset fails to write stand out, since a nibble of 0xE is
    // neither 2 nor 4.
    std::memset(&out, 0xEE, sizeof out);
    // Null key points are accepted here because the flags say that none are given; with another
    // layout the same call fails, as the next test shows.
    ASSERT_EQ(LMV_ResetFaceInImage(engine, image.get(), &set.faces, nullptr, &out, nullptr, LMV_KPT_NONE), 0);
    EXPECT_EQ(engine->keyPts[0].count, 0);
    EXPECT_EQ(engine->keyPts[1].count, 0);
    EXPECT_EQ(engine->keyPtBlock[0].group[0].points, nullptr);
    for (const LmvFeatureRow &row : kLmvFeatureTable) {
        if (!row.managed) continue;
        // These four can work from the face rectangle alone and keep nibble 2. Every other managed
        // feature needs key points and gets 4.
        const bool skin = std::strcmp(row.name, "eRemoveShine") == 0 || std::strcmp(row.name, "eSkinSoften") == 0 ||
                          std::strcmp(row.name, "eSkinBright") == 0 || std::strcmp(row.name, "eFoundation") == 0;
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(_StateNibble(_FeatureState(row, out), f), skin ? 2u : 4u) << row.name << " face " << f;
    }
    EXPECT_EQ(out.skinColor.state, 0u);
    // The makeup engines still get the (empty) outline, which they refuse.
    EXPECT_EQ(CountCalls("PMR_SetInputFaceOutline"), 2);
    EXPECT_EQ(SkinFeeds()[0].pointCounts[0], 0);
}

TEST_F(FlowTest, NoKeyPointsWithNibbleZeroFailsWithDefaults) {
    LogCapture log;
    FaceSet set(2);
    LmvParam out;
    // Filling the record first means the byte comparison below passes only if the failed reset
    // wrote the defaults over it.
    std::memset(&out, 0xEE, sizeof out);
    LmvOutInfo info{};
    EXPECT_EQ(LMV_ResetFaceInImage(engine, image.get(), &set.faces, nullptr, &out, &info, LMV_KPT_95),
              LMV_ERR_NO_FEATURES);
    LmvParam defaults;
    _ParamSetDefault(&defaults);
    EXPECT_EQ(std::memcmp(&out, &defaults, sizeof out), 0);
    EXPECT_EQ(info.faceCount, 0);  // the previous complete reset: none
    // The failed reset has already stored its two faces, yet the info above still reports the last
    // complete reset. The two counts may differ.
    EXPECT_EQ(engine->faceCount, 2);
    const auto &m = log.messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Fatal Error! Can't detect the features automatically!!"), m.end());
    EXPECT_TRUE(log.Contains("Error: LMV_ResetFaceInImage=-1200!!!\n"));
    EXPECT_FALSE(log.Contains("Default Parameter"));
    // Key-point counts the engine cannot use, or no points at all, count as none.
    set.groups[0].count = 17;
    // 17 matches neither the 16-point nor the 95-point layout.
    EXPECT_EQ(Reset(set), LMV_ERR_NO_FEATURES);
    set.groups[0] = {nullptr, 95};
    EXPECT_EQ(Reset(set), LMV_ERR_NO_FEATURES);
}

TEST_F(FlowTest, FailedResetHandsTheEnginesTheNewImage) {
    FaceSet set(2);
    ASSERT_EQ(Reset(set), 0);
    MrvEngine *skin0 = engine->mrv[0];
    HostImage next = Pack(Yuv444(64, 48), LMV_FMT_YUYV);
    ResetRecorder();
    // One face without points is enough to fail the whole reset, even though face 0 still has a
    // full set.
    set.groups[1].count = 0;
    LmvOutInfo info{};
    EXPECT_EQ(LMV_ResetFaceInImage(engine, next.get(), &set.faces, set.keyPoints(), nullptr, &info, 0),
              LMV_ERR_NO_FEATURES);
    EXPECT_EQ(info.faceCount, 2);  // still the previous complete reset
    ASSERT_EQ(SkinFeeds().size(), 2u);
    // The same skin engine is kept and fed the new image with zero faces, so it no longer works on
    // faces of the previous frame.
    EXPECT_EQ(SkinFeeds()[0].engine, Id(skin0));
    EXPECT_EQ(SkinFeeds()[0].count, 0);
    // Both makeup engines must move to the new image as well; otherwise they would go on pointing
    // at the earlier frame.
    EXPECT_EQ(CountCalls("PMR_SetInputImage"), 2);
    for (const RecordedCall &c : Calls()) {
        if (c.name == "PMR_SetInputImage") {
            EXPECT_EQ(c.args[2], Id(next.image.plane[0]));
        }
    }
    // Nothing runs on such a reset: every managed state is unsupported.
    EXPECT_EQ(_StateNibble(engine->param.skinSoften.state, 0), 4u);
}

TEST_F(FlowTest, InvalidImagesAreRefusedBeforeAnythingChanges) {
    FaceSet set(1);
    ASSERT_EQ(Reset(set), 0);
    // A copy of the image record from the good reset, compared byte for byte at the end.
    const LmvImage before = engine->input;
    ResetRecorder();
    LogCapture log;
    HostImage gray = Pack(Yuv444(8, 8), LMV_FMT_I420);
    // Only the format code is changed after packing, so planes and pitches are valid and the
    // format alone causes the refusal.
    gray.image.format = LMV_FMT_GRAY;
    EXPECT_EQ(LMV_ResetFaceInImage(engine, gray.get(), &set.faces, set.keyPoints(), nullptr, nullptr, 0),
              LMV_ERR_UNSUPPORTED_FORMAT);
    HostImage noPlane = Pack(Yuv444(8, 8), LMV_FMT_NV12);
    noPlane.image.plane[1] = nullptr;
    EXPECT_EQ(LMV_ResetFaceInImage(engine, noPlane.get(), &set.faces, set.keyPoints(), nullptr, nullptr, 0),
              LMV_ERR_INVALID_PARAM);
    HostImage shortPitch = Pack(Yuv444(9, 8), LMV_FMT_YUYV);
    shortPitch.image.pitch[0] = 18;  // 5 pixel pairs need 20 bytes
    EXPECT_EQ(LMV_ResetFaceInImage(engine, shortPitch.get(), &set.faces, set.keyPoints(), nullptr, nullptr, 0),
              LMV_ERR_INVALID_PARAM);
    HostImage empty = Pack(Yuv444(8, 8), LMV_FMT_YUYV);
    empty.image.height = 0;
    EXPECT_EQ(LMV_ResetFaceInImage(engine, empty.get(), &set.faces, set.keyPoints(), nullptr, nullptr, 0),
              LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(LMV_ResetFaceInImage(nullptr, image.get(), &set.faces, nullptr, nullptr, nullptr, 0),
              LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(LMV_ResetFaceInImage(engine, image.get(), nullptr, nullptr, nullptr, nullptr, 0),
              LMV_ERR_INVALID_PARAM);
    // The checks come before any engine call, log line or stored field, so after a refusal the
    // engine still describes the earlier image and face.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(std::memcmp(&engine->input, &before, sizeof before), 0);
    EXPECT_EQ(engine->faceCount, 1);
    EXPECT_FALSE(log.Contains("Input Face Number"));
}

TEST_F(FlowTest, SkinEnginesAreRemadeOnlyWhenTheConfigurationChanges) {
    FaceSet set(2);
    ASSERT_EQ(Reset(set), 0);
    EXPECT_EQ(CountCalls("MRV_Init"), 2);
    ResetRecorder();
    ASSERT_EQ(Reset(set), 0);
    EXPECT_EQ(CountCalls("MRV_Init"), 0);
    EXPECT_EQ(CountCalls("MRV_Uninit"), 0);
    // A repeated reset with the same flags just feeds the image to the two existing engines.
    EXPECT_EQ(CountCalls("MRV_SetInputImage"), 2);

    ResetRecorder();
    // The count may already include engines from before this point, so only the difference is
    // compared.
    const int releasedBefore = SkinEnginesReleased();
    ASSERT_EQ(Reset(set, LMV_FLAG_ALL_FACES | LMV_FLAG_DLX_MASK), 0);
    // Two real engines go, one per face, although the call count below is 8 because empty slots
    // are passed too.
    EXPECT_EQ(SkinEnginesReleased() - releasedBefore, 2);
    EXPECT_EQ(CountCalls("MRV_Uninit"), 8);  // every slot, null ones too
    ASSERT_EQ(CountCalls("MRV_Init"), 1);
    // The caller's flags are translated into the skin engine's own configuration bits, here both
    // at once.
    EXPECT_EQ(CallsBetween("MRV_Init", "MRV_Init")[0].args[1], static_cast<int64_t>(MRV_CFG_ALL_FACES | MRV_CFG_DLX_MASK));
    EXPECT_EQ(engine->mrv[1], nullptr);
    ASSERT_EQ(SkinFeeds().size(), 1u);
    EXPECT_EQ(SkinFeeds()[0].count, 2);
    EXPECT_EQ(SkinFeeds()[0].rects[1].left, set.faces.rect[1].left);

    ResetRecorder();
    // The lip flag is not part of the skin engine's configuration, so changing it must not cost a
    // new engine.
    ASSERT_EQ(Reset(set, LMV_FLAG_ALL_FACES | LMV_FLAG_DLX_MASK | LMV_FLAG_LIP7), 0);
    EXPECT_EQ(CountCalls("MRV_Init"), 0);
    EXPECT_EQ(CountCalls("MRV_Uninit"), 0);
}

TEST_F(FlowTest, FailedSkinEngineIsUndoneAndItsSlotLeftEmpty) {
    LogCapture log;
    ForceResult("MRV_Init", LMV_ERR_NO_MEMORY);
    FaceSet set(1);
    // A skin engine that cannot be made does not fail the reset; its slot stays null and the error
    // goes to the log.
    ASSERT_EQ(Reset(set), 0);
    // The range ends at the first release, so exactly two calls mean that nothing ran between the
    // failed start and the cleanup.
    const std::vector<RecordedCall> init = CallsBetween("MRV_Init", "MRV_Uninit");
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[1].args[0], init[0].args[2]);  // the half-made engine is released
    EXPECT_EQ(engine->mrv[0], nullptr);
    EXPECT_TRUE(log.Contains("Error: MRV_Init=-201!!!\n"));
    // The next reset tries again.
    ResetRecorder();
    // The forced error is lifted so that the retry can succeed. The empty slot alone triggers it,
    // as the flags have not changed.
    ForceResult("MRV_Init", 0);
    ASSERT_EQ(Reset(set), 0);
    EXPECT_NE(engine->mrv[0], nullptr);
}

TEST_F(FlowTest, EngineFailuresAreLoggedAndTheResetGoesOn) {
    LogCapture log;
    ForceResult("PMR_SetInputFaceOutline", -1202);
    ForceResult("PMR_IrisDetect", -1401);
    FaceSet set(1);
    // Errors from the outline and iris calls are logged but do not become the result of the reset.
    EXPECT_EQ(Reset(set), 0);
    EXPECT_TRUE(log.Contains("Error: PMR_SetInputFaceOutline=-1202!!!\n"));
    EXPECT_TRUE(log.Contains("Error: PMR_IrisDetect=-1401!!!\n"));
    EXPECT_EQ(engine->irisBlock[0].rightR, 4);  // what the detector wrote is kept
}

TEST(FaceSetupPools, ResetSweepOfFailedAllocationsLeavesThePoolWhole) {
    ResetRecorder();
    FaceSet set(3);
    HostImage image = Pack(Yuv444(16, 16), LMV_FMT_I422);
    TestPool pool(1u << 20);
    LmvEngine *engine = nullptr;
    // Each run gets a new engine from the setup and gives it back in the last step. Success is
    // allowed beside LMV_ERR_NO_MEMORY because a module that fails to start is only logged.
    SweepAllocationFailures(
        {.last = 12,
         .pool = &pool,
         .results = {0, LMV_ERR_NO_MEMORY},
         .setup = [&] { ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0); }},
        [&] { return LMV_ResetFaceInImage(engine, image.get(), &set.faces, set.keyPoints(), nullptr, nullptr, 0); },
        [&](const SweepRun &) { LMV_Release(engine); });
}

}  // namespace
}  // namespace ternavo_test
