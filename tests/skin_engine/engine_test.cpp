/*
 * Takes an engine record through its life: init, an image with faces, a skin mask, scratch memory,
 * uninit. Most tests build the engine in a TestPool and finish by uninitialising it and asking
 * whether the pool is Whole, so a block left behind fails the test. A mask needs an image set
 * first, because its scale is the ratio of the two sizes. Failure tests make one chosen allocation
 * fail, or a run of positions in turn, then check the returned code and what the record still
 * holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/common.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "tests/support/failure_hook.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

TEST(SkinEngine, InitSetsDefaultsAndUninitLeavesThePoolWhole) {
    TestPool mem(1 << 20);
    MrvEngine *e = nullptr;
    ASSERT_EQ(MRV_Init(mem.get(), 0, &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mem, mem.get());
    EXPECT_EQ(e->dlx, nullptr);
    ASSERT_NE(e->pool, nullptr);
    EXPECT_NE(e->pool->slots, nullptr);
    const int64_t levels[9] = {e->dePouchLevel, e->teethLevel,  e->brightLevel,     e->eyeBrightLevel,  e->softenMode,
                               e->softenLevel,  e->foundationLevel, e->foundationColour, e->shineLevel};
    const int64_t expected[9] = {100, 50, 30, 50, 0x103, 50, 50, 0xABD7EF, 50};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(levels[i], expected[i]) << i;
    EXPECT_EQ(e->faceCount, 0);
    EXPECT_EQ(e->mask.data, nullptr);
    EXPECT_EQ(e->scratchSlices, nullptr);
    MRV_Uninit(e);
    // Uninit accepts null, which the init failure sweep relies on when no record was produced.
    MRV_Uninit(nullptr);
    EXPECT_TRUE(mem.Whole());
}

TEST(SkinEngine, SegmentationHandleLivesAsLongAsTheEngine) {
    TestPool mem(1 << 20);
    MrvEngine *e = nullptr;
    ASSERT_EQ(MRV_Init(mem.get(), MRV_CFG_DLX_ENGINE | MRV_CFG_ALL_FACES, &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->dlx, nullptr);
    EXPECT_NE(e->pool, nullptr);
    EXPECT_EQ(e->config, MRV_CFG_DLX_ENGINE | MRV_CFG_ALL_FACES);
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());

    // The handle is the second allocation: its failure comes back as the
    // module's -1, with the record written and no pool.
    {
        ternavo_test::FailureScope fail(2);
        // e still holds the address released above, so this failing call has to overwrite it
        // before Uninit can be called again.
        EXPECT_EQ(MRV_Init(mem.get(), MRV_CFG_DLX_ENGINE, &e), -1);
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dlx, nullptr);
    EXPECT_EQ(e->pool, nullptr);
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

TEST(SkinEngine, InitFailuresAlwaysWriteTheRecord) {
    TestPool mem(1 << 20);
    MrvEngine *e = nullptr;
    // Setup puts a non-null value in e, so the null expected at k = 1 can only come from MRV_Init
    // writing it. For later k the record is handed back despite the error, and the caller still
    // has to release it.
    ternavo_test::SweepAllocationFailures(
        {.last = 12,
         .pool = &mem,
         .results = {LMV_ERR_NO_MEMORY, -1},
         .setup = [&] { e = reinterpret_cast<MrvEngine *>(1); }},
        [&] { return MRV_Init(mem.get(), 0, &e); },
        [&](const ternavo_test::SweepRun &run) {
            if (run.k == 1) {
                EXPECT_EQ(run.result, LMV_ERR_NO_MEMORY);
                EXPECT_EQ(e, nullptr);
            } else {
                EXPECT_NE(e, nullptr);
            }
            MRV_Uninit(e);
        });
}

// The engine's exports of these records are checked with the engine
// (tests/engine/version_test.cpp).
TEST(SkinEngine, VersionRecords) {
    EXPECT_EQ(MRV_GetDermalyxVersion(), DLX_GetVersion());
    const LmvVersion *m = MRV_GetVersion();
    EXPECT_EQ(m->major, 3);
    EXPECT_EQ(m->minor, 1);
    EXPECT_EQ(m->revision, 0);
    EXPECT_EQ(m->build, 45);
    EXPECT_STREQ(m->version, "Ternavo_Morvane_3.1.0.45");
    EXPECT_STREQ(m->date, "03/28/2013");
    const LmvVersion *d = DLX_GetVersion();
    EXPECT_EQ(d->build, 23);
    EXPECT_STREQ(d->version, "Ternavo_Dermalyx_1.0.0.23");
    EXPECT_STREQ(d->date, "3/15/2013");
}

// Owns the arrays its list points into, so it must outlive the call that reads the list. The
// second group has a non-null pointer but count 0, which the engine is expected to store as {null,
// 0}.
struct Faces {
    std::vector<LmvRect> rects{{10, 20, 110, 140}, {200, 30, 260, 90}};
    std::vector<int32_t> rolls{0, 30};
    std::vector<LmvPoint> points{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    std::vector<LmvPointGroup> groups;
    MrvFaceList list{};
    Faces() {
        groups = {{points.data(), 4}, {points.data(), 0}};
        list = {rects.data(), rolls.data(), groups.data(), 2, 0};
    }
};

// The odd width is held in whole pixel pairs, so a row is 642 * 2 = 1284 bytes. The buffer has
// only 16 bytes, so calls given this record may keep its address but must not read the picture. It
// is static so the address outlives the function.
MrvImage HostRecord() {
    static uint8_t pixels[16];
    MrvImage img{};
    img.width = 641;
    img.height = 480;
    img.format = MRV_IDX_YUYV;
    img.pitch[0] = 1284;
    img.data = pixels;
    return img;
}

TEST(SkinEngine, SetInputImageCopiesFacesDeeply) {
    TestPool mem(1 << 20);
    MrvEngine *e = nullptr;
    ASSERT_EQ(MRV_Init(mem.get(), 0, &e), 0);
    const uint64_t idle = mem.UsedBytes();
    MrvImage img = HostRecord();
    {
        Faces f;
        ASSERT_EQ(MRV_SetInputImage(e, &img, &f.list), 0);
        // Changing the source, then destroying it at the end of the block, shows up below if the
        // engine kept pointers instead of copies.
        f.rects[0].left = -1;
        f.points[0].x = -1;
    }
    EXPECT_EQ(e->image.format, MRV_FMT_YUYV);
    EXPECT_EQ(e->image.data, img.data);
    EXPECT_EQ(e->faceCount, 2);
    EXPECT_EQ(e->faceRects[0].left, 10);
    EXPECT_EQ(e->faceRects[1].bottom, 90);
    EXPECT_EQ(e->faceRolls[1], 30);
    EXPECT_EQ(e->faceKeyPoints[0].count, 4);
    EXPECT_EQ(e->faceKeyPoints[0].points[0].x, 1);
    EXPECT_EQ(e->faceKeyPoints[1].points, nullptr);
    EXPECT_EQ(e->faceKeyPoints[1].count, 0);
    const uint64_t withFaces = mem.UsedBytes();

    // A second call frees the first; null rolls and groups stay null; a group
    // with null points is {null, 0}.
    Faces g;
    // This group needs no storage for points, just like the zero-count group before it, so usage
    // must equal withFaces exactly; more would mean the first set was still held.
    g.groups[1] = {nullptr, 16};
    ASSERT_EQ(MRV_SetInputImage(e, &img, &g.list), 0);
    EXPECT_EQ(mem.UsedBytes(), withFaces);
    EXPECT_EQ(e->faceKeyPoints[1].points, nullptr);
    EXPECT_EQ(e->faceKeyPoints[1].count, 0);
    g.list.rolls = nullptr;
    g.list.keyPointSets = nullptr;
    ASSERT_EQ(MRV_SetInputImage(e, &img, &g.list), 0);
    EXPECT_EQ(e->faceRolls, nullptr);
    EXPECT_EQ(e->faceKeyPoints, nullptr);
    EXPECT_NE(e->faceRects, nullptr);

    // Rectangles are clipped to the image as they come in.
    g.rects[0] = {-20, -5, 700, 30};
    g.rects[1] = {650, 500, 900, 900};
    ASSERT_EQ(MRV_SetInputImage(e, &img, &g.list), 0);
    EXPECT_EQ(e->faceRects[0].left, 0);
    EXPECT_EQ(e->faceRects[0].top, 0);
    EXPECT_EQ(e->faceRects[0].right, 641);
    EXPECT_EQ(e->faceRects[0].bottom, 30);
    EXPECT_EQ(e->faceRects[1].left, 641);
    EXPECT_EQ(e->faceRects[1].right, 641);
    EXPECT_EQ(e->faceRects[1].top, 480);

    g.list.count = 0;
    ASSERT_EQ(MRV_SetInputImage(e, &img, &g.list), 0);
    EXPECT_EQ(e->faceCount, 0);
    EXPECT_EQ(e->faceRects, nullptr);
    EXPECT_EQ(mem.UsedBytes(), idle);
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

TEST(SkinEngine, SetInputImageRejectsFacesItCannotIndex) {
    TestPool mem(1 << 20);
    MrvEngine *e = nullptr;
    ASSERT_EQ(MRV_Init(mem.get(), 0, &e), 0);
    MrvImage img = HostRecord();
    Faces f;
    ASSERT_EQ(MRV_SetInputImage(e, &img, &f.list), 0);
    MrvFaceList bad = f.list;
    bad.rects = nullptr;
    bad.count = 1;
    // Differs from the stored width of 641, so an image taken over before the faces were checked
    // would be noticed below.
    MrvImage other = img;
    other.width = 9;
    EXPECT_EQ(MRV_SetInputImage(e, &other, &bad), LMV_ERR_INVALID_PARAM);
    bad = f.list;
    bad.count = -1;
    EXPECT_EQ(MRV_SetInputImage(e, &other, &bad), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(e->image.width, 641);  // nothing changed
    EXPECT_EQ(e->faceCount, 2);
    EXPECT_EQ(e->faceRects[1].left, 200);
    EXPECT_EQ(MRV_SetInputImage(nullptr, &img, &f.list), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(MRV_SetInputImage(e, nullptr, &f.list), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(MRV_SetInputImage(e, &img, nullptr), LMV_ERR_INVALID_PARAM);
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

// A failed copy leaves no faces: the steps index faceRects[i] for every
// i < faceCount, so a count without its arrays would be read as faces.
TEST(SkinEngine, SetInputImageFailuresLeaveNoFaces) {
    TestPool mem(1 << 20);
    MrvImage img = HostRecord();
    MrvEngine *e = nullptr;
    Faces f;
    // Face 1 has no points and adds no fifth allocation, so the last position is 4. Setup's own
    // MRV_Init has to succeed; the failures belong to MRV_SetInputImage.
    ternavo_test::SweepAllocationFailures(  // rects, rolls, groups, points of face 0
        {.last = 4,
         .pool = &mem,
         .results = {LMV_ERR_NO_MEMORY},
         .setup = [&] { ASSERT_EQ(MRV_Init(mem.get(), 0, &e), 0); }},
        [&] { return MRV_SetInputImage(e, &img, &f.list); },
        [&](const ternavo_test::SweepRun &) {
            EXPECT_EQ(e->faceCount, 0);
            EXPECT_EQ(e->faceRects, nullptr);
            EXPECT_EQ(e->faceRolls, nullptr);
            EXPECT_EQ(e->faceKeyPoints, nullptr);
            MRV_Uninit(e);
        });
}

// Byte i is i * 7 mod 256, padding included, so copying with a wrong pitch yields other values: at
// pitch 333 row 1 starts with 27, while offset 320 holds 192. The mask points into bytes, so the
// struct must outlive its use.
struct HostMask {
    std::vector<uint8_t> bytes;
    MrvMask mask{};
    HostMask(int32_t w, int32_t h, int32_t pitch) : bytes(static_cast<size_t>(pitch) * h) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        mask = {w, h, 0, pitch, bytes.data()};
    }
};

MrvEngine *EngineWithImage(MemPool *mem) {
    MrvEngine *e = nullptr;
    if (MRV_Init(mem, 0, &e) != 0) return e;
    MrvImage img = HostRecord();
    MrvFaceList none{};
    MRV_SetInputImage(e, &img, &none);
    return e;
}

TEST(SkinMaskSet, CopiesAtAnIntegerScale) {
    TestPool mem(1 << 21);
    MrvEngine *e = EngineWithImage(mem.get());
    // 641 / 320 and 480 / 240 both give 2 in integer division, so the odd image width is accepted.
    // The 13 padding bytes per source row are dropped in the engine's copy.
    HostMask m(320, 240, 333);
    ASSERT_EQ(MRV_SkinMaskSet(e, &m.mask), 0);
    EXPECT_EQ(e->maskScale, 2);
    EXPECT_EQ(e->mask.width, 320);
    EXPECT_EQ(e->mask.pitch, 320);
    const int32_t rect[4] = {0, 0, 320, 240};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e->mask.rect[i], rect[i]);
    for (int y : {0, 117, 239})
        for (int x : {0, 200, 319}) EXPECT_EQ(e->mask.data[y * 320 + x], m.bytes[static_cast<size_t>(y) * 333 + x]);
    EXPECT_EQ(MRV_SkinMaskSet(e, nullptr), 0);
    EXPECT_EQ(MRV_SkinMaskSet(nullptr, &m.mask), LMV_ERR_INVALID_PARAM);

    // The engine's own mask comes back edited: no copy, a smaller size is taken.
    uint8_t *own = e->mask.data;
    own[0] = 1;
    MrvMask alias = {300, 200, 0, 320, own};
    // A left edge already inside the new size stays at 4, while right and bottom are pulled in to
    // 300 and 200.
    e->mask.rect[0] = 4;
    ASSERT_EQ(MRV_SkinMaskSet(e, &alias), 0);
    EXPECT_EQ(e->mask.data, own);
    EXPECT_EQ(own[0], 1);
    EXPECT_EQ(e->mask.width, 300);
    EXPECT_EQ(e->mask.rect[0], 4);
    EXPECT_EQ(e->mask.rect[2], 300);
    EXPECT_EQ(e->mask.rect[3], 200);
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

TEST(SkinMaskSet, RejectsMasksThatDoNotFitAndChangesNothing) {
    TestPool mem(1 << 21);
    MrvEngine *e = EngineWithImage(mem.get());
    HostMask good(320, 240, 320);
    ASSERT_EQ(MRV_SkinMaskSet(e, &good.mask), 0);
    uint8_t *own = e->mask.data;
    HostMask big(700, 500, 700);
    // Order matters: the two alias entries come last and meet the plane after the loop has shrunk
    // it to 160 x 120. In "scales differ", 641 / 320 is 2 but 480 / 241 is 1. In the last entry
    // the size fits and only the pitch, 160 against 320, is wrong.
    struct Case {
        const char *name;
        MrvMask mask;
    } cases[] = {
        {"width 0", {0, 240, 0, 320, good.bytes.data()}},
        {"height 0", {320, 0, 0, 320, good.bytes.data()}},
        {"wider than the image", {700, 480, 0, 700, big.bytes.data()}},
        {"scales differ", {320, 241, 0, 320, big.bytes.data()}},
        {"pitch below width", {320, 240, 0, 319, good.bytes.data()}},
        {"null data", {320, 240, 0, 320, nullptr}},
        {"larger alias", {320, 240, 0, 320, own}},
        {"alias with another pitch", {160, 120, 0, 160, own}},
    };
    for (Case &c : cases) {
        if (std::string(c.name) == "larger alias") {
            // Shrink the plane's size first so the alias would claim more rows than it has.
            MrvMask smaller = {160, 120, 0, 320, own};
            ASSERT_EQ(MRV_SkinMaskSet(e, &smaller), 0);
        }
        // Taken anew for each case because the shrink above changes the plane on purpose.
        const MrvPlane before = e->mask;
        const int32_t scale = e->maskScale;
        EXPECT_EQ(MRV_SkinMaskSet(e, &c.mask), LMV_ERR_INVALID_PARAM) << c.name;
        EXPECT_EQ(std::memcmp(&before, &e->mask, sizeof(MrvPlane)), 0) << c.name;
        EXPECT_EQ(e->maskScale, scale) << c.name;
    }
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

// Heap memory, so that reading rows of a freed plane would show under ASan.
TEST(SkinMaskSet, RowsInsideTheOldPlaneAreReadBeforeItIsFreed) {
    MrvEngine *e = EngineWithImage(nullptr);
    HostMask first(320, 240, 320);
    ASSERT_EQ(MRV_SkinMaskSet(e, &first.mask), 0);
    const uint8_t expect = e->mask.data[320 + 5];
    // Points into the engine's plane but not at its start, so a new plane is filled from the old
    // one. Its byte 5 is old byte 325, which holds 325 * 7 mod 256 = 227; old byte 5 holds 35, so
    // the two cannot be confused.
    MrvMask inner = {64, 48, 0, 320, e->mask.data + 320};
    ASSERT_EQ(MRV_SkinMaskSet(e, &inner), 0);
    EXPECT_EQ(e->maskScale, 10);
    EXPECT_EQ(e->mask.data[5], expect);
    // No memory for the new plane: the old one is gone and no mask remains.
    {
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(MRV_SkinMaskSet(e, &first.mask), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(e->mask.data, nullptr);
    MRV_Uninit(e);
}

TEST(SkinEngine, ScratchIsMadeOnceRetriedAfterFailureAndFreedByUninit) {
    TestPool mem(4 * MRV_SCRATCH_SLICE_BYTES + (1 << 20));
    MrvEngine *e = nullptr;
    ASSERT_EQ(MRV_Init(mem.get(), 0, &e), 0);
    {
        // One allocation has already succeeded when the second fails. Both fields must be null
        // afterwards, so that the next call starts over instead of finding a half-made set.
        ternavo_test::FailureScope fail(2);
        EXPECT_EQ(MrvEngine_EnsureScratch(e), LMV_ERR_NO_MEMORY);
    }
    EXPECT_EQ(e->scratchSlices, nullptr);
    EXPECT_EQ(e->scratchPools, nullptr);
    ASSERT_EQ(MrvEngine_EnsureScratch(e), 0);
    // The slices lie back to back, 12582912 bytes each; a pool spans 16 bytes less than its slice.
    EXPECT_EQ(e->scratchSlices[2] - e->scratchSlices[0], 2 * 12582912);
    EXPECT_TRUE(ternavo_test::InspectPool(e->scratchPools[3], 12582896).valid);
    MemPool **pools = e->scratchPools;
    ASSERT_EQ(MrvEngine_EnsureScratch(e), 0);
    EXPECT_EQ(e->scratchPools, pools);
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

}  // namespace
