// LMV_UpdateFaceInfo against recording doubles.
#include <cstring>
#include <deque>

#include "engine/face_setup.h"
#include "tests/engine/flow_fixture.h"

namespace ternavo_test {
namespace {

// A caller-visible record in the 95-point layout filled from internal points.
struct CallerRecord {
    // Room for the largest layout: the first six groups hold 18 points, and two lip groups of 7
    // bring that to 32.
    std::array<LmvPoint, 32> buffer{};
    LmvFaceKeyPoints record{};

    // The groups point into this object's buffer, so a copy would still refer to the original's
    // points.
    CallerRecord(const CallerRecord &) = delete;
    CallerRecord(const std::array<LmvPoint, 95> &points, bool lip7 = false) {
        const int counts[8] = {2, 3, 3, 4, 4, 2, lip7 ? 7 : 4, lip7 ? 7 : 2};
        LmvPoint *next = buffer.data();
        for (int g = 0; g < 8; ++g) {
            // The groups need their pointers and counts before _KeyPtsToCaller runs, since it
            // writes the points through them.
            record.group[g] = {next, counts[g]};
            next += counts[g];
        }
        LmvKeyPtSet set{};
        std::copy(points.begin(), points.end(), set.pt);
        set.count = 95;
        _KeyPtsToCaller(&set, &record);
    }
};

class UpdateTest : public FlowTest {
protected:
    // Each test starts after a complete reset, with caller records whose points are moved by (5,
    // 7) so that updated slots differ from the stored ones.
    void SetUp() override {
        FlowTest::SetUp();
        ASSERT_EQ(Reset(set, flags), 0);
        // Two records are built even when a derived fixture holds three faces, so tests may update
        // only faces 0 and 1.
        for (int f = 0; f < 2; ++f) {
            LmvPoint moved[95];
            for (int k = 0; k < 95; ++k) moved[k] = {set.points[f][k].x + 5, set.points[f][k].y + 7};
            std::array<LmvPoint, 95> a;
            std::copy(moved, moved + 95, a.begin());
            records.emplace_back(a);
        }
        // The records are copied, but their groups still point into the buffers held by the deque,
        // which has to live as long.
        for (auto &r : records) callers.push_back(r.record);
        // Forgets the calls of the reset, so the tests see only what the update does.
        ResetRecorder();
    }
    // Read by SetUp, so a derived fixture can change the flags and the face set in its
    // constructor.
    uint32_t flags = 0;
    FaceSet set{2};
    std::deque<CallerRecord> records;  // never moved: the groups point into each buffer
    std::vector<LmvFaceKeyPoints> callers;
};

TEST_F(UpdateTest, RangeErrorsChangeNothing) {
    LmvKeyPtSet before[8];
    std::memcpy(before, engine->keyPts, sizeof before);
    LmvParam beforeParam = engine->param;
    struct Case {
        int32_t first, count;
        bool nullPoints;
        int32_t rc;
    };
    // With two stored faces, first 1 and count 2 would reach face 2, which does not exist. In the
    // last case the sum does not fit in 32 bits; wrapped, it would be -2 and could pass a simple
    // end check.
    const Case cases[] = {{0, 1, true, LMV_ERR_NO_KEYPOINTS}, {1, 2, false, LMV_ERR_FACE_RANGE},
                          {-1, 1, false, LMV_ERR_FACE_RANGE}, {0, -1, false, LMV_ERR_FACE_RANGE},
                          {0x7FFFFFFF, 0x7FFFFFFF, false, LMV_ERR_FACE_RANGE}};
    LmvParam paramsOut;
    for (const Case &c : cases) {
        LmvFaceUpdate update = {c.nullPoints ? nullptr : callers.data(), nullptr, c.first, c.count};
        // Filled again for every case, so that one case cannot hide a write made by another.
        std::memset(&paramsOut, 0xAB, sizeof paramsOut);
        EXPECT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, &beforeParam, &paramsOut, nullptr), c.rc);
        EXPECT_EQ(paramsOut.deblemish.state, 0xABABABABu);  // no output on failure
    }
    EXPECT_EQ(std::memcmp(before, engine->keyPts, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&beforeParam, &engine->param, sizeof beforeParam), 0);
    EXPECT_TRUE(Calls().empty());
    // A null engine gives 0 here, while LMV_ResetFaceInImage reports LMV_ERR_INVALID_PARAM for it.
    EXPECT_EQ(LMV_UpdateFaceInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(UpdateTest, NewPointsReachBothEnginesAndIrisesAreDetectedOnce) {
    LogCapture log;
    // The pointer is the start of the array and not the record of face 1, yet the points expected
    // below are those of face 1.
    LmvFaceUpdate update = {callers.data(), nullptr, 1, 1};
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(engine->keyPts[1].pt[3].x, set.points[1][3].x + 5);
    EXPECT_EQ(engine->keyPts[1].pt[19].y, set.points[1][19].y + 7);
    EXPECT_EQ(engine->keyPts[1].pt[21].y, engine->keyPts[1].pt[26].y);  // one brow middle feeds both
    EXPECT_EQ(engine->keyPts[0].pt[3].x, set.points[0][3].x);  // face 0 untouched
    // Slots no group covers keep their values.
    EXPECT_EQ(engine->keyPts[1].pt[0].x, set.points[1][0].x);
    // The makeup engine reads the update's frame.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"PMR_SetInputImage", "MRV_SetInputImage", "PMR_SetInputFaceOutline",
                                                     "PMR_IrisDetect"}));
    EXPECT_EQ(Calls()[0].args[0], Id(engine->pmr[1]));
    EXPECT_EQ(Calls()[0].args[2], Id(image.get()->plane[0]));
    EXPECT_EQ(SkinFeeds()[0].engine, Id(engine->mrv[1]));
    EXPECT_EQ(SkinFeeds()[0].count, 1);
    EXPECT_EQ(Calls()[2].args[0], Id(engine->pmr[1]));
    // Slot 0 belongs to no group, so the outline starts with the value from the reset, not one
    // moved by 5.
    EXPECT_EQ(Calls()[2].args[3], set.points[1][0].x);  // the engine's slot 0
    EXPECT_TRUE(log.Contains("Face(1) IrisDetect OK! time="));
    EXPECT_TRUE(log.Contains("----Found Iris ! \n"));

    // Given irises are taken as they are; a failed detection says so.
    ResetRecorder();
    LmvIris irises[2] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    // Circles are given for both faces, so no detection may run and replace them.
    update = {callers.data(), irises, 0, 2};
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CountCalls("PMR_IrisDetect"), 0);
    EXPECT_EQ(engine->irisBlock[1].rightR, 12);
    ForceResult("PMR_IrisDetect", -1404);
    update = {callers.data(), nullptr, 0, 1};
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, nullptr, nullptr), 0);
    // The OK line follows the error line even when detection fails; the result shows in the error
    // and in the line checked next.
    EXPECT_TRUE(log.Contains("Error: PMR_IrisDetect=-1404!!!\nFace(0) IrisDetect OK! time="));
    EXPECT_TRUE(log.Contains("----No Iris Detect! \n"));

    // A face whose makeup engine refuses the frame keeps its circles.
    ResetRecorder();
    log.Clear();
    // Known values, so that any overwrite of the circles would be seen.
    engine->irisBlock[0] = {1, 2, 3, 4, 5, 6};
    ForceResult("PMR_SetInputImage", LMV_ERR_NO_MEMORY);
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, nullptr, nullptr), 0);
    // Detection is skipped because the makeup engine did not take the frame it would have to
    // search.
    EXPECT_EQ(CountCalls("PMR_IrisDetect"), 0);
    EXPECT_EQ(engine->irisBlock[0].rightR, 6);
    EXPECT_TRUE(log.Contains("Error: PMR_SetInputImage=-201!!!\n"));
}

class AllFacesUpdateTest : public UpdateTest {
protected:
    // The constructor body runs before SetUp, so the reset there already uses this flag and three
    // faces.
    AllFacesUpdateTest() { flags = LMV_FLAG_ALL_FACES; set = FaceSet(3); }
};

TEST_F(AllFacesUpdateTest, UpdateKeepsEveryFaceOfTheSharedSkinEngine) {
    LmvFaceUpdate update = {callers.data(), nullptr, 1, 1};
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(SkinFeeds().size(), 1u);
    EXPECT_EQ(SkinFeeds()[0].engine, Id(engine->mrv[0]));
    // Only face 1 is updated, but the shared engine takes its whole face list with each feed.
    // Feeding one face would drop the other two.
    EXPECT_EQ(SkinFeeds()[0].count, 3);
    EXPECT_EQ(SkinFeeds()[0].rects[2].left, set.faces.rect[2].left);
    EXPECT_EQ(SkinFeeds()[0].pointCounts, (std::vector<int32_t>{95, 95, 95}));
}

TEST_F(UpdateTest, CollapsedPointsClearTheFace) {
    auto &g0 = callers[0].group[0];
    // Writes through the group pointer into the record's buffer, giving both points of group 0 the
    // same position.
    g0.points[1] = g0.points[0];
    LmvFaceUpdate update = {callers.data(), nullptr, 0, 1};
    LmvParam out;
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, &out, nullptr), 0);
    EXPECT_EQ(engine->keyPts[0].count, 0);
    // Face 0 loses the features that need points and keeps skin softening at 2; face 1 is not
    // affected.
    EXPECT_EQ(_StateNibble(out.deblemish.state, 0), 4u);
    EXPECT_EQ(_StateNibble(out.slenderFace.state, 0), 4u);
    EXPECT_EQ(_StateNibble(out.skinSoften.state, 0), 2u);
    EXPECT_EQ(_StateNibble(out.deblemish.state, 1), 2u);
    // Irises are still redetected, on the update's frame.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"PMR_SetInputImage", "PMR_IrisDetect"}));
}

TEST_F(UpdateTest, FacesAreOnlyComparedAndParametersMerged) {
    LogCapture log;
    FaceSet other(3);
    LMV_UpdateFaceInfo(engine, nullptr, &other.faces, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("The face number is not equal to the number in LMV_ResetFaceInImage\n"));
    FaceSet moved(2);
    // A shift of a single pixel already counts as a moved face.
    moved.faces.rect[0].left += 1;
    LMV_UpdateFaceInfo(engine, nullptr, &moved.faces, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("Don't support for face zoom or tuned\n"));
    log.Clear();
    LMV_UpdateFaceInfo(engine, nullptr, &set.faces, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(log.Contains("Don't support"));

    LmvParam request = engine->param;
    // One nibble per face: 0x11 asks for faces 0 and 1, and the 0xFF mask below checks just those
    // two.
    request.skinSoften.state = 0x11;
    request.skinSoften.level = 77;
    LmvParam out;
    LmvOutInfo info{};
    ASSERT_EQ(LMV_UpdateFaceInfo(engine, nullptr, nullptr, nullptr, &request, &out, &info), 0);
    EXPECT_EQ(out.skinSoften.state & 0xFF, 0x11u);
    EXPECT_EQ(out.skinSoften.level, 77);
    EXPECT_EQ(info.faceCount, 2);
    EXPECT_EQ(info.iris, engine->irisBlock);
    // With no image and no points, the merge changes parameters without calling an engine.
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace ternavo_test
