// The skin mask of one face or of the whole image through the public API on
// the real libraries: merging the faces' masks, splitting a host's mask
// among the faces, round trips, memory failures and host buffers that go.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/masks.h"
#include "skin_engine/engine_record.h"
#include "tests/engine/mask_fixture.h"
#include "tests/support/failure_hook.h"
#include "tests/support/failure_sweep.h"

namespace ternavo_test {
namespace {

constexpr int kW = 160, kH = 120;  // masks of the 640 x 480 pictures (scale 4)

std::vector<uint8_t> Max(const std::vector<std::vector<uint8_t>> &masks) {
    std::vector<uint8_t> out(masks[0].size(), 0);
    for (const auto &m : masks)
        for (size_t i = 0; i < out.size(); ++i) out[i] = std::max(out[i], m[i]);
    return out;
}

// The face's rectangle centre in mask samples, as the split finds it.
LmvPoint MaskCentre(const LmvRect &r, int scale) {
    return {(r.left / scale + r.right / scale) / 2, (r.top / scale + r.bottom / scale) / 2};
}

TEST_F(MaskEngineTest, OneFaceWholeImageIsTheFacesOwnMask) {
    auto scene = OneFace();
    Start(*scene);
    LmvMask own{}, whole{};
    MaskOf(0, &own);
    EXPECT_EQ(own.right, kW);
    EXPECT_EQ(own.bottom, kH);
    const uint64_t used = pool.UsedBytes();
    LogCapture log;
    MaskOf(-1, &whole);
    EXPECT_EQ(whole.data, own.data);
    EXPECT_EQ(whole.pitch, own.pitch);
    EXPECT_TRUE(log.Contains("MRV_SkinMaskDetect face 0 OK!\n"));
    EXPECT_EQ(pool.UsedBytes(), used);
    EXPECT_EQ(engine->skinMask.data, nullptr);
}

struct MergeCase {
    const char *title;
    uint32_t offGate;  // faces painted outside the skin colour gate
};

// The whole-image mask is the per-sample maximum of the faces that found
// skin; a face without skin adds nothing, and with none there is no mask.
TEST_F(MaskEngineTest, ThreeFacesMergeByMaximum) {
    for (const MergeCase &c : {MergeCase{"every face", 0u}, MergeCase{"face 0 off the gate", 1u},
                               MergeCase{"all off the gate", 7u}}) {
        SCOPED_TRACE(c.title);
        auto scene = SideBySide(3, c.offGate);
        Start(*scene);
        std::vector<std::vector<uint8_t>> faces;
        for (int f = 0; f < 3; ++f) faces.push_back(MaskOf(f));
        LmvMask whole{};
        if (c.offGate == 7u) {
            EXPECT_EQ(LMV_GetSkinMask(engine, -1, &whole), MRV_ERR_EMPTY_REGION);
            EXPECT_EQ(whole.data, nullptr);
            EXPECT_EQ(engine->skinMask.data, nullptr);
        } else {
            const std::vector<uint8_t> merged = MaskOf(-1, &whole);
            EXPECT_EQ(merged, Max(faces));
            EXPECT_EQ(whole.pitch, Mem_Align4(kW));
            EXPECT_EQ(whole.data, engine->skinMask.data);
            if (c.offGate == 0u) {
                for (const auto &f : faces) EXPECT_GT(std::count_if(f.begin(), f.end(), [](uint8_t v) { return v != 0; }), 200);
                const uint64_t used = pool.UsedBytes();
                EXPECT_EQ(MaskOf(-1), merged);
                EXPECT_EQ(pool.UsedBytes(), used);
            }
        }
        EXPECT_EQ(LMV_Release(engine), 0);
        engine = nullptr;
        EXPECT_TRUE(pool.Whole());
    }
}

// A host mask at the image's own size on face 1: the merge steps through it
// four samples at a time.
TEST_F(MaskEngineTest, WholeImageMergesMasksOfOtherScales) {
    auto scene = SideBySide(2);
    Start(*scene);
    const std::vector<uint8_t> m0 = MaskOf(0);
    std::vector<uint8_t> full(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) full[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>(1 + (x & 0x7F));
    HostMask host(full, 640, 480, 640);
    ASSERT_EQ(LMV_SetSkinMask(engine, 1, &host.mask), 0);
    LmvMask whole{};
    const std::vector<uint8_t> merged = MaskOf(-1, &whole);
    ASSERT_EQ(whole.right, kW);
    ASSERT_EQ(whole.bottom, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y) * kW + x;
            ASSERT_EQ(merged[i], std::max<int>(m0[i], 1 + ((4 * x) & 0x7F))) << x << "," << y;
        }
}

TEST_F(MaskEngineTest, AllFacesModeWorksOnTheOneSkinEngine) {
    auto scene = SideBySide(2);
    Start(*scene, LMV_FLAG_ALL_FACES);
    std::vector<uint8_t> samples(kW * kH);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    HostMask host(samples, kW, kH, kW + 3);
    LmvMask out{};
    EXPECT_EQ(LMV_GetSkinMask(engine, 0, &out), LMV_ERR_ALL_FACES_MODE);
    EXPECT_EQ(LMV_SetSkinMask(engine, 0, &host.mask), LMV_ERR_ALL_FACES_MODE);
    EXPECT_EQ(LMV_GetSkinMask(engine, 2, &out), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(LMV_SetSkinMask(engine, 2, &host.mask), LMV_ERR_INVALID_PARAM);
    {
        LogCapture log;
        MaskOf(-1, &out);
        EXPECT_TRUE(log.Contains("MRV_SkinMaskDetect all face OK!\n"));
        EXPECT_EQ(out.data, engine->mrv[0]->mask.data);
    }
    LogCapture log;
    EXPECT_EQ(LMV_SetSkinMask(engine, -1, &host.mask), 0);
    EXPECT_TRUE(log.Contains("lFaceCur=-1\nMRV_SkinMaskSet Face=0 OK\n"));
    EXPECT_EQ(MaskOf(-1, &out), samples);
    EXPECT_EQ(out.data, engine->mrv[0]->mask.data);
}

// Two blobs, one around each face's centre: each face gets exactly its own.
TEST_F(MaskEngineTest, SplitGivesEachFaceTheBlobNearestItsCentre) {
    auto scene = SideBySide(2);
    Start(*scene);
    std::vector<uint8_t> whole(kW * kH, 0), blob[2] = {whole, whole};
    const uint8_t value[2] = {200, 90};
    for (int f = 0; f < 2; ++f) {
        const LmvPoint c = MaskCentre(scene->faces[static_cast<size_t>(f)].rect, 4);
        for (int y = c.y - 10; y <= c.y + 10; ++y)
            for (int x = c.x - 8; x <= c.x + 8; ++x)
                if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= 64) {
                    whole[static_cast<size_t>(y) * kW + x] = value[f];
                    blob[f][static_cast<size_t>(y) * kW + x] = value[f];
                }
    }
    HostMask host(whole, kW, kH, kW);
    LogCapture log;
    ASSERT_EQ(LMV_SetSkinMask(engine, -1, &host.mask), 0);
    for (const char *line : {"lFaceCur=-1\n", "MRV_SkinMaskSet Face=0 OK\n", "MRV_SkinMaskSet Face=1 OK\n"})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(MaskOf(0), blob[0]);
    EXPECT_EQ(MaskOf(1), blob[1]);
}

// Each face's detected mask is one region well apart from the other's, so
// the whole-image mask set back splits into exactly the faces' masks.
TEST_F(MaskEngineTest, WholeImageMaskSetBackGivesEveryFaceItsOwnMask) {
    auto scene = SideBySide(2);
    Start(*scene);
    const std::vector<uint8_t> before[2] = {MaskOf(0), MaskOf(1)};
    for (const auto &m : before) ASSERT_EQ(RegionCount(m, kW, kH), 1);
    LmvMask whole{};
    MaskOf(-1, &whole);
    ASSERT_EQ(LMV_SetSkinMask(engine, -1, &whole), 0);
    EXPECT_EQ(MaskOf(0), before[0]);
    EXPECT_EQ(MaskOf(1), before[1]);
}

// The host hands back face 0's own plane: face 0's set replaces (frees) it
// before face 1 is cut, so the cut must not read it.
TEST_F(MaskEngineTest, SplitOfAFacesOwnPlaneReadsACopy) {
    auto scene = SideBySide(2);
    Start(*scene, 0, nullptr, true);
    LmvMask own{};
    const std::vector<uint8_t> samples = MaskOf(0, &own);
    ASSERT_EQ(LMV_SetSkinMask(engine, -1, &own), 0);
    EXPECT_EQ(MaskOf(0), samples);
}

// The skin engine keeps a copy: the host's buffer may go right after.
TEST_F(MaskEngineTest, HostMaskBufferMayGoAfterTheCall) {
    auto scene = SideBySide(2);
    Start(*scene);
    std::vector<uint8_t> samples(kW * kH);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 251 + 1);
    {
        auto host = std::make_unique<HostMask>(samples, kW, kH, 163);
        ASSERT_EQ(LMV_SetSkinMask(engine, 0, &host->mask), 0);
    }
    EXPECT_EQ(MaskOf(0), samples);
}

// Every allocation of one split failing in turn: 0 or -201, and when the
// last face's cut fails, the faces before it keep their new regions and the
// last one its mask, with the pool as it was.
TEST_F(MaskEngineTest, SplitUnderFailingAllocations) {
    auto scene = SideBySide(2);
    Start(*scene);
    const std::vector<uint8_t> detected[2] = {MaskOf(0), MaskOf(1)};
    // The host's version of the merged mask: every set sample halved (and
    // still set), so a face's new region differs from its detected mask.
    std::vector<uint8_t> halved = MaskOf(-1);
    for (uint8_t &v : halved) v = static_cast<uint8_t>(v == 0 ? 0 : v / 2 + 1);
    HostMask host(halved, kW, kH, kW);
    std::vector<uint8_t> region0 = detected[0];
    for (uint8_t &v : region0) v = static_cast<uint8_t>(v == 0 ? 0 : v / 2 + 1);

    FailedRun clean = RunFailingAt(0, [&] { return LMV_SetSkinMask(engine, -1, &host.mask); });
    ASSERT_EQ(clean.result, 0);
    // The private copy, the region buffer, then per face its cut's stack and
    // the skin engine's new plane: the last face's stack is the next to last.
    ASSERT_EQ(clean.allocations, 6);
    for (int64_t k = 1; k <= clean.allocations; ++k) {
        SCOPED_TRACE(k);
        for (int f = 0; f < 2; ++f) {
            HostMask again(detected[f], kW, kH, kW);
            ASSERT_EQ(LMV_SetSkinMask(engine, f, &again.mask), 0);
        }
        const uint64_t used = pool.UsedBytes();
        const FailedRun run = RunFailingAt(k, [&] { return LMV_SetSkinMask(engine, -1, &host.mask); });
        EXPECT_TRUE(run.result == 0 || run.result == LMV_ERR_NO_MEMORY) << run.result;
        if (k == clean.allocations - 1) {
            EXPECT_EQ(run.result, LMV_ERR_NO_MEMORY);
            EXPECT_EQ(pool.UsedBytes(), used);
            EXPECT_EQ(MaskOf(0), region0);
            EXPECT_EQ(MaskOf(1), detected[1]);
        }
    }
}

TEST_F(MaskEngineTest, WholeImageMaskUnderFailingAllocations) {
    auto scene = SideBySide(3);
    SweepOptions options;
    options.pool = &pool;
    options.results = {0, LMV_ERR_NO_MEMORY, MRV_ERR_EMPTY_REGION};
    options.setup = [&] {
        ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
        ASSERT_EQ(LMV_ResetFaceInImage(engine, scene->image.get(), &scene->list, scene->groups.data(), nullptr, nullptr, 0), 0);
    };
    LmvMask out{};
    const int64_t last = SweepAllocationFailures(
        options, [&] { return LMV_GetSkinMask(engine, -1, &out); },
        [&](const SweepRun &) {
            EXPECT_EQ(LMV_Release(engine), 0);
            engine = nullptr;
        });
    EXPECT_GT(last, 3);
}

// A reset that fails after the host freed the previous image: the getters
// read nothing of the old pixels.
TEST_F(MaskEngineTest, FailedResetLeavesNothingOfTheOldImage) {
    auto a = OneFace();
    Start(*a, LMV_FLAG_ADAPTIVE_LIP);
    const LmvFaces faces = a->list;
    a.reset();
    const HostImage b = Pack(SyntheticPicture(), LMV_FMT_YUYV);
    EXPECT_EQ(LMV_ResetFaceInImage(engine, b.get(), &faces, nullptr, nullptr, nullptr, LMV_KPT_95), LMV_ERR_NO_FEATURES);
    LmvMask m{};
    EXPECT_EQ(LMV_GetSkinMask(engine, 0, &m), MRV_ERR_EMPTY_REGION);
    LMV_GetLipMask(engine, 0, &m);
}

// The portrait: its mask set back through the public API comes back byte
// for byte, and a mask cut off at column m steers skin softening.
TEST(SkinMaskRoundTrip, PortraitMaskSteersSkinSoftening) {
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12}) {
        SCOPED_TRACE(FormatName(format));
        const std::unique_ptr<Scene> portrait = Portrait(format);
        ASSERT_NE(portrait, nullptr);
        const Scene &scene = *portrait;
        const LmvRect face = scene.list.rect[0];
        // The softening scratch: four slices of 12 MiB beside the engine.
        TestPool pool(4u * 12582912u + (16u << 20));
        {
            LmvEngine *engine = nullptr;
            ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
            LmvParam param{};
            ASSERT_EQ(LMV_ResetFaceInImage(engine, scene.image.get(), &scene.list, scene.groups.data(), &param, nullptr, 0), 0);
            LmvMask own{};
            ASSERT_EQ(LMV_GetSkinMask(engine, 0, &own), 0);
            ASSERT_EQ(own.right, 256);
            ASSERT_EQ(own.bottom, 256);
            const std::vector<uint8_t> detected = Samples(own);
            ASSERT_EQ(RegionCount(detected, 256, 256), 1);

            HostMask copy(detected, 256, 256, 256 + 13);
            ASSERT_EQ(LMV_SetSkinMask(engine, -1, &copy.mask), 0);
            LmvMask back{};
            ASSERT_EQ(LMV_GetSkinMask(engine, 0, &back), 0);
            EXPECT_EQ(Samples(back), detected);
            EXPECT_NE(back.data, copy.bytes.data());

            // Everything from mask column m on cleared.
            const int m = (face.left + face.right) / 2 / 2;
            std::vector<uint8_t> cut = detected;
            for (int y = 0; y < 256; ++y) std::fill_n(&cut[static_cast<size_t>(y) * 256 + m], 256 - m, 0);
            HostMask cutMask(cut, 256, 256, 256);
            ASSERT_EQ(LMV_SetSkinMask(engine, 0, &cutMask.mask), 0);
            ASSERT_EQ(LMV_GetSkinMask(engine, 0, &back), 0);
            EXPECT_EQ(Samples(back), cut);

            param.skinSoften.state = LMV_STATE_ENABLED;
            param.skinSoften.level = 100;
            HostImage dst = scene.image;
            ASSERT_EQ(LMV_Process(engine, scene.image.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
            const Yuv444 before = Unpack(*scene.image.get()), after = Unpack(*dst.get());
            int64_t changedLeft = 0, changedRight = 0;
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) {
                    const Yuv p = before.At(x, y), q = after.At(x, y);
                    const bool changed = p.y != q.y || p.u != q.u || p.v != q.v;
                    (x < 2 * m ? changedLeft : changedRight) += changed;
                }
            EXPECT_GT(changedLeft, 1000);
            EXPECT_EQ(changedRight, 0);
            // Softening marks the samples it walked by clearing bit 0.
            for (uint8_t &v : cut) v &= 0xFE;
            ASSERT_EQ(LMV_GetSkinMask(engine, 0, &back), 0);
            EXPECT_EQ(Samples(back), cut);
            EXPECT_EQ(LMV_Release(engine), 0);
        }
        EXPECT_TRUE(pool.Whole());
    }
}

// 15-bit steps past 65,535 samples: the merge still walks the source one
// sample per sample.
TEST(MergeMaskMax, WideMasksStepInSixtyFourBits) {
    constexpr int kWide = 70000;
    std::vector<uint8_t> src(kWide * 2), dst(kWide * 2, 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i % 7);
    MrvImage plane{};
    plane.width = kWide;
    plane.height = 2;
    plane.pitch[0] = kWide;
    plane.data = dst.data();
    const MrvMask from = {kWide, 2, 0, kWide, src.data()};
    _MergeMaskMax(&plane, &from);
    for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], std::max<uint8_t>(3, src[i])) << i;
}

// A face whose centre lies far outside the mask (a sum past 32 bits) gets an
// empty region; one inside gets the region around its centre.
TEST(ExtractMaskForFace, CentreInSixtyFourBits) {
    TestPool pool(1u << 20);
    std::vector<uint8_t> whole(16 * 8, 0), out(16 * 8, 0x55);
    for (int y = 2; y < 5; ++y)
        for (int x = 3; x < 7; ++x) whole[static_cast<size_t>(y) * 16 + x] = 40;
    whole[7 * 16 + 15] = 9;  // a second region, not connected
    const LmvMask mask = {whole.data(), 16, 0, 0, 16, 8};
    MrvMask t = {16, 8, 0, 16, out.data()};
    const LmvRect far = {2000000000, 0, 2100000000, 16};
    ASSERT_EQ(_ExtractMaskForFace(pool.get(), &mask, &far, 1, &t), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 16 * 8);
    const LmvRect near = {8, 4, 12, 8};  // centre (5, 3) at scale 2
    ASSERT_EQ(_ExtractMaskForFace(pool.get(), &mask, &near, 2, &t), 0);
    std::vector<uint8_t> expected = whole;
    expected[7 * 16 + 15] = 0;
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
}  // namespace ternavo_test
