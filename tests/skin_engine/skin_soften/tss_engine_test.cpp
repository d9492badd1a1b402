// Skin softening on an engine with a host mask over a painted, noisy face.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/skin_soften/tss.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

// Softens painted or noisy pictures under masks supplied by the test and compares whole images
// before and after. A run goes through the local Engine: Input stores the image and then the mask,
// Soften works in place, and the destructor shuts the engine down and checks its pool. NoisyFace
// and FaceMask derive from the same synthetic face, so mask and skin line up. g_serial is what
// MrvPool_TestSerial returns, which lets one test compare serial work with workers. Reference
// images come from Pack and Unpack, so losses from chroma packing are on both sides where chroma
// is compared for equality with the input.
static int g_serial = 0;
extern "C" int MrvPool_TestSerial(void) { return g_serial; }

namespace {

using namespace ternavo_test;

constexpr uint32_t kSliceUsable = MRV_SCRATCH_SLICE_BYTES - 16;

// The products wrap in unsigned arithmetic, which is well defined, so the noise is the same on
// each run and exact comparisons between images hold.
uint32_t Hash(uint32_t x, uint32_t y) { return (x * 73856093u) ^ (y * 19349663u) ^ ((x + y) * 83492791u); }

// The synthetic face with +-12 luma noise on its skin.
Yuv444 NoisyFace(int width = 640, int height = 480) {
    Yuv444 pic(width, height, YuvFromRgb(40, 60, 200));
    PaintFace(pic, LoadSyntheticFace());
    const SyntheticFace face = LoadSyntheticFace();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (InFaceSkin(face, x, y)) {
                Yuv c = pic.At(x, y);
                // The remainder 0 .. 24 becomes -12 .. 12. It is cast to int before the
                // subtraction, because 0 - 12 in unsigned arithmetic would wrap to a huge value.
                c.y = (uint8_t)std::clamp((int)c.y + (int)(Hash(x, y) % 25) - 12, 0, 255);
                pic.Set(x, y, c);
            }
    return pic;
}

// A host mask with rows packed tightly, so width also serves as the pitch when Input hands it to
// the engine.
struct Mask {
    int width, height;
    std::vector<uint8_t> data;
    Mask(int w, int h, uint8_t v = 0) : width(w), height(h), data((size_t)w * h, v) {}
    uint8_t &At(int x, int y) { return data[(size_t)y * width + x]; }
};

// 255 over the face skin at scale s.
Mask FaceMask(int s, int width = 640, int height = 480) {
    const SyntheticFace face = LoadSyntheticFace();
    Mask m(width / s, height / s);
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++)
            if (InFaceSkin(face, x * s + s / 2, y * s + s / 2)) m.At(x, y) = 255;
    return m;
}

struct Engine {
    TestPool mem;
    MrvEngine *e = nullptr;
    explicit Engine(uint32_t bytes = 64u << 20) : mem(bytes) {
        EXPECT_EQ(MRV_Init(mem.get(), MRV_CFG_ALL_FACES, &e), 0);
    }
    ~Engine() {
        // The order matters: the engine must return its memory before the pool can be whole, and
        // mem outlives this body because members are destroyed after it.
        MRV_Uninit(e);
        EXPECT_TRUE(mem.Whole());
    }
    void Input(HostImage &img, Mask &mask) {
        MrvImage v = MrvIndexView(img.image);
        MrvFaceList faces{};
        // The face list is empty, so the mask set next is the only source of skin here.
        ASSERT_EQ(MRV_SetInputImage(e, &v, &faces), 0);
        MrvMask m{mask.width, mask.height, 0, mask.width, mask.data.data()};
        ASSERT_EQ(MRV_SkinMaskSet(e, &m), 0);
    }
    int32_t Soften(HostImage &img) {
        MrvImage v = MrvIndexView(img.image);
        return TSS_SkinSoften(e, &v, &v, 0, 0);
    }
    bool SlicesEmpty() const {
        // Without scratch pools no slice has been set up yet, which counts as empty.
        if (e->scratchPools == nullptr) return true;
        for (int i = 0; i < 4; i++) {
            const PoolReport r = InspectPool(e->scratchPools[i], kSliceUsable);
            if (!r.valid || r.usedBlocks != 0) return false;
        }
        return true;
    }
};

// Mean luma step between horizontal neighbours, a measure of noise. Both pixels must be under the
// mask, so the edge of the face does not add its own large step; with no such pair the result is
// 0.
double Roughness(const Yuv444 &pic, Mask &m, int s) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x + 1 < pic.width; x++)
            if (m.At(x / s, y / s) && m.At((x + 1) / s, y / s)) {
                sum += std::abs(pic.At(x, y).y - pic.At(x + 1, y).y);
                n++;
            }
    return n ? sum / n : 0;
}

// Box of the mask's non-zero samples, in image pixels.
struct Box {
    int l, t, r, b;
};
Box MaskBox(Mask &m, int s) {
    Box box{1 << 30, 1 << 30, -1, -1};
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++)
            if (m.At(x, y)) {
                box.l = std::min(box.l, x);
                box.t = std::min(box.t, y);
                box.r = std::max(box.r, x + 1);
                box.b = std::max(box.b, y + 1);
            }
    // Right and bottom get one extra mask sample: with s = 4 and a last column of 99, r is 100 and
    // the box ends at pixel 404. Left and top need none.
    return {box.l * s, box.t * s, box.r * s + s, box.b * s + s};  // + the edge padding
}

TEST(SkinSoften, SoftensInsideTheMaskAndNothingOutside) {
    Engine eng;
    const Yuv444 pic = NoisyFace();
    HostImage img = Pack(pic, LMV_FMT_NV12);
    const HostImage before = img;
    Mask mask = FaceMask(4);
    eng.Input(img, mask);
    // Level 0 and an empty mask: unchanged, 0.
    TSS_SetLevel(eng.e, 0);
    EXPECT_EQ(eng.Soften(img), 0);
    EXPECT_TRUE(img == before);
    // The setter returns the old level, so the first call gives the 0 set above and the second
    // shows that 50 was stored.
    EXPECT_EQ(TSS_SetLevel(eng.e, 50), 0);
    EXPECT_EQ(TSS_SetLevel(eng.e, 50), 50);
    Mask empty(160, 120);
    eng.Input(img, empty);
    EXPECT_EQ(eng.Soften(img), 0);
    EXPECT_TRUE(img == before);
    // The empty mask replaced the real one on the engine, so the real one has to be set again.
    eng.Input(img, mask);
    ASSERT_EQ(eng.Soften(img), 0);
    const Yuv444 after = Unpack(img.image);
    // The comparison is relative to the input's own roughness, as the painted noise and not a
    // fixed figure sets the scale.
    EXPECT_LT(Roughness(after, mask, 4), 0.8 * Roughness(pic, mask, 4));
    const Box box = MaskBox(mask, 4);
    int changedOutside = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const bool inside = x >= box.l && x < box.r && y >= box.t && y < box.b;
            const Yuv a = pic.At(x, y), b = after.At(x, y);
            if (!inside && (a.y != b.y || a.u != b.u || a.v != b.v)) changedOutside++;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(PaddingIntact(img));
    EXPECT_TRUE(eng.SlicesEmpty());
    // The setters hand back the previous value; -2 without an engine.
    EXPECT_EQ(TSS_SetMode(eng.e, 0), 0x103);
    EXPECT_EQ(TSS_SetMode(eng.e, 0), 0);
    EXPECT_EQ(TSS_SetLevel(nullptr, 1), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TSS_SetMode(nullptr, 1), LMV_ERR_INVALID_PARAM);
    MrvImage v = MrvIndexView(img.image);
    EXPECT_EQ(TSS_SkinSoften(nullptr, &v, &v, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TSS_SkinSoften(eng.e, &v, nullptr, 0, 0), LMV_ERR_INVALID_PARAM);
}

TEST(SkinSoften, ModeZeroKeepsChromaAndOddSizesKeepTheLastColumnAndRow) {
    Engine eng;
    const Yuv444 pic = NoisyFace(641, 481);
    HostImage img = Pack(pic, LMV_FMT_I420);
    // 160 x 120 samples at scale 4 cover 640 x 480 pixels, which leaves column 640 and row 480 of
    // the 641 x 481 picture without a mask sample.
    Mask mask(160, 120, 255);  // all skin: the work reaches the edges
    eng.Input(img, mask);
    TSS_SetMode(eng.e, 0);
    ASSERT_EQ(eng.Soften(img), 0);
    const Yuv444 after = Unpack(img.image);
    // I420 stores chroma at reduced resolution, so even an untouched image would differ from pic
    // in u and v. Luma is stored in full and can be compared with pic directly.
    const Yuv444 packed = Unpack(Pack(pic, LMV_FMT_I420).image);
    int lumaChanged = 0;
    for (int y = 0; y < 481; y++)
        for (int x = 0; x < 641; x++) {
            const Yuv b = packed.At(x, y);
            EXPECT_EQ(after.At(x, y).u, b.u);
            EXPECT_EQ(after.At(x, y).v, b.v);
            if (x == 640 || y == 480) {
                EXPECT_EQ(after.At(x, y).y, pic.At(x, y).y) << x << "," << y;
            } else {
                lumaChanged += after.At(x, y).y != pic.At(x, y).y;
            }
            // Stops at the first bad pixel, as the loop covers more than 300000 and would flood
            // the log.
            if (HasFailure()) return;
        }
    EXPECT_GT(lumaChanged, 1000);
}

// Different source and destination: only the stored rectangles of the
// destination change; the source stays.
TEST(SkinSoften, SeparateDestinationGetsOnlyTheStoredRectangles) {
    Engine eng;
    const Yuv444 pic = NoisyFace();
    HostImage src = Pack(pic, LMV_FMT_YUYV);
    const HostImage srcBefore = src;
    // The flat luma of 90 shows where the call wrote: outside the box it must survive, and inside
    // a changed value counts as a write.
    HostImage dst = Pack(Yuv444(640, 480, {90, 100, 110}), LMV_FMT_YUYV);
    Mask mask = FaceMask(4);
    eng.Input(src, mask);
    MrvImage s = MrvIndexView(src.image), d = MrvIndexView(dst.image);
    ASSERT_EQ(TSS_SkinSoften(eng.e, &s, &d, 0, 0), 0);
    EXPECT_TRUE(src == srcBefore);
    const Yuv444 out = Unpack(dst.image);
    const Box box = MaskBox(mask, 4);
    int inside = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const bool in = x >= box.l && x < box.r && y >= box.t && y < box.b;
            if (!in) ASSERT_EQ(out.At(x, y).y, 90) << x << "," << y;
            else inside += out.At(x, y).y != 90;
        }
    EXPECT_GT(inside, 10000);
}

// Luma depends only on the luma plane, the mask, the level, the mode and the
// cut; chroma planes of the same shape come out the same.
TEST(SkinSoften, DeterministicAcrossRunsEnginesAndFormats) {
    const Yuv444 pic = NoisyFace();
    // A region of at most four strips that splits into row chunks.
    Mask mask(160, 120);
    for (int y = 30; y < 110; y++)
        for (int x = 40; x < 110; x++) mask.At(x, y) = (uint8_t)(128 + ((x * 7 + y * 3) & 127));
    for (int mode : {0, 0x103}) {
        std::vector<Yuv444> results;
        for (uint32_t f : kHostFormats) {
            Engine eng;
            HostImage img = Pack(pic, f);
            const Yuv444 packed = Unpack(img.image);
            eng.Input(img, mask);
            TSS_SetMode(eng.e, mode);
            ASSERT_EQ(eng.Soften(img), 0) << FormatName(f);
            results.push_back(Unpack(img.image));
            if (mode == 0) {
                EXPECT_EQ(results.back().u, packed.u) << FormatName(f);
                EXPECT_EQ(results.back().v, packed.v) << FormatName(f);
            }
            if (f == LMV_FMT_NV12) {
                // Again on the same engine, and on a fresh one.
                HostImage again = Pack(pic, f);
                ASSERT_EQ(eng.Soften(again), 0);
                EXPECT_TRUE(Unpack(again.image).y == results.back().y);
                Engine fresh;
                HostImage third = Pack(pic, f);
                fresh.Input(third, mask);
                TSS_SetMode(fresh.e, mode);
                ASSERT_EQ(fresh.Soften(third), 0);
                EXPECT_TRUE(third == again);
            }
            EXPECT_TRUE(eng.SlicesEmpty());
        }
        for (size_t i = 1; i < results.size(); i++)
            EXPECT_TRUE(results[i].y == results[0].y) << mode << " " << FormatName(kHostFormats[i]);
        // Mode 0 leaves chroma as it was, which was checked above; the comparisons below are for
        // softened chroma.
        if (mode == 0) continue;
        auto index = [&](uint32_t f) {
            for (size_t i = 0; i < kHostFormats.size(); i++)
                if (kHostFormats[i] == f) return i;
            return (size_t)0;
        };
        // Chroma results can be compared just between formats that store it at the same
        // resolution: these four halve it horizontally, the next three in both directions.
        const uint32_t half[] = {LMV_FMT_I422, LMV_FMT_NV16, LMV_FMT_YUYV, LMV_FMT_Y1VY0U};
        const uint32_t quarter[] = {LMV_FMT_I420, LMV_FMT_NV12, LMV_FMT_NV21};
        for (uint32_t f : half) {
            EXPECT_TRUE(results[index(f)].u == results[index(half[0])].u) << FormatName(f);
            EXPECT_TRUE(results[index(f)].v == results[index(half[0])].v) << FormatName(f);
        }
        for (uint32_t f : quarter) {
            EXPECT_TRUE(results[index(f)].u == results[index(quarter[0])].u) << FormatName(f);
            EXPECT_TRUE(results[index(f)].v == results[index(quarter[0])].v) << FormatName(f);
        }
        // Shows that chroma really changes in this mode. Without it the equalities above would
        // also hold if chroma were never touched.
        EXPECT_FALSE(results[index(LMV_FMT_I420)].u == Unpack(Pack(pic, LMV_FMT_I420).image).u);
    }
}

TEST(SkinSoften, OneBatchInPlaceEqualsOutOfPlaceAndSerialEqualsWorkers) {
    const Yuv444 pic = NoisyFace();
    Mask mask = FaceMask(4);
    Engine eng;
    HostImage inPlace = Pack(pic, LMV_FMT_NV21);
    eng.Input(inPlace, mask);
    ASSERT_EQ(eng.Soften(inPlace), 0);
    // dst starts as a copy of src, because the call writes just part of the destination and the
    // rest must already match for the whole images to be equal.
    HostImage src = Pack(pic, LMV_FMT_NV21), dst = src;
    MrvImage s = MrvIndexView(src.image), d = MrvIndexView(dst.image);
    ASSERT_EQ(TSS_SkinSoften(eng.e, &s, &d, 0, 0), 0);
    EXPECT_TRUE(dst == inPlace);
    g_serial = 1;
    HostImage serial = Pack(pic, LMV_FMT_NV21);
    ASSERT_EQ(eng.Soften(serial), 0);
    // Set back at once, so that later tests in the same process use workers again.
    g_serial = 0;
    EXPECT_TRUE(serial == inPlace);
}

// A host mask whose scale is not a usable power of two softens under the
// mask detection would have made: identical to setting that mask.
TEST(SkinSoften, HostMasksOfOtherScalesActAsTheResampledMask) {
    const Yuv444 pic = NoisyFace();
    Mask resampled(160, 120);
    for (int s : {1, 3}) {
        Mask host = FaceMask(s);
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 160; x++) {
                // Finds the host sample under the detection mask's sample at scale 4: with s = 3,
                // column 159 reads 159 * 4 / 3 = 212, the last of the 213 host columns.
                const int mx = x * 4 / s, my = y * 4 / s;
                resampled.At(x, y) = (mx < host.width && my < host.height) ? host.At(mx, my) : 0;
            }
        Engine a, b;
        HostImage ia = Pack(pic, LMV_FMT_NV12), ib = ia;
        a.Input(ia, host);
        b.Input(ib, resampled);
        ASSERT_EQ(a.Soften(ia), 0) << s;
        ASSERT_EQ(b.Soften(ib), 0) << s;
        EXPECT_TRUE(ia == ib) << s;
        // Rules out that both engines agree merely because neither did any work.
        EXPECT_FALSE(ia == Pack(pic, LMV_FMT_NV12)) << s;
    }
}

TEST(SkinSoften, FailuresReportNoMemoryAndLeaveNothingBehind) {
    const Yuv444 pic = NoisyFace();
    Mask mask = FaceMask(4);
    {
        // The scratch block does not fit once: -201, unchanged; then it does.
        Engine eng;
        HostImage img = Pack(pic, LMV_FMT_NV12);
        const HostImage before = img;
        eng.Input(img, mask);
        // Takes 20 of the pool's 64 MB, so that the scratch block no longer fits into what is
        // left.
        void *hog = Mem_Alloc(eng.mem.get(), 20u << 20);
        ASSERT_NE(hog, nullptr);
        EXPECT_EQ(eng.Soften(img), LMV_ERR_NO_MEMORY);
        EXPECT_TRUE(img == before);
        // A failed setup must leave the pointer null, so that the next call tries again once
        // memory is free.
        EXPECT_EQ(eng.e->scratchSlices, nullptr);
        Mem_Free(eng.mem.get(), hog);
        EXPECT_EQ(eng.Soften(img), 0);
        EXPECT_FALSE(img == before);
        // No worker pool, or one without slots: -201 and nothing changes.
        HostImage again = before;
        MrvPool *pool = eng.e->pool;
        eng.e->pool = nullptr;
        EXPECT_EQ(eng.Soften(again), LMV_ERR_NO_MEMORY);
        // The saved pointers go back after each case; otherwise the destructor's MRV_Uninit would
        // run on an engine that has lost its pool.
        eng.e->pool = pool;
        MrvPoolSlot *slots = pool->slots;
        pool->slots = nullptr;
        EXPECT_EQ(eng.Soften(again), LMV_ERR_NO_MEMORY);
        pool->slots = slots;
        EXPECT_TRUE(again == before);
        TSS_SetLevel(eng.e, 0);  // level 0 still succeeds without work
        eng.e->pool = nullptr;
        EXPECT_EQ(eng.Soften(again), 0);
        eng.e->pool = pool;
    }
    // Every allocation of a run failing in turn, on a small image.
    Yuv444 small(160, 120);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 160; x++)
            small.Set(x, y, {(uint8_t)(130 + Hash(x, y) % 21), (uint8_t)(110 + x % 7), (uint8_t)(150 + y % 5)});
    // 80 x 60 samples for 160 x 120 pixels give scale 2, and the set block of 40 x 40 samples
    // covers 80 x 80 pixels.
    Mask smallMask(80, 60);
    for (int y = 10; y < 50; y++)
        for (int x = 20; x < 60; x++) smallMask.At(x, y) = 255;
    Engine eng;
    HostImage first = Pack(small, LMV_FMT_YUYV);
    eng.Input(first, smallMask);
    TSS_SetMode(eng.e, 0x103);
    HostImage reference = Pack(small, LMV_FMT_YUYV);
    ASSERT_EQ(eng.Soften(reference), 0);
    HostImage img;
    // Setup repacks img before each run, because softening works in place and a partly finished
    // run would otherwise feed the next one.
    const int64_t last = SweepAllocationFailures(
        {.results = {0, LMV_ERR_NO_MEMORY}, .setup = [&] { img = Pack(small, LMV_FMT_YUYV); }, .limit = 2000},
        [&] { return eng.Soften(img); },
        [&](const SweepRun &run) {
            // A failed allocation surfaces, the region walk's included, unless
            // nothing was left to do with it (the walk's last look finds no
            // candidate either way): success means the complete result.
            if (run.Reached()) {
                EXPECT_TRUE(run.result == LMV_ERR_NO_MEMORY || (run.result == 0 && img == reference));
            } else {
                EXPECT_EQ(run.result, 0);
                EXPECT_TRUE(img == reference);
            }
            EXPECT_TRUE(eng.SlicesEmpty());
        });
    EXPECT_GT(last, 20);  // region walk, tasks, pyramids, masks, band filter
    // Levels outside 0 .. 100 act as their bounds; the stored level stays.
    HostImage at100 = Pack(small, LMV_FMT_YUYV), at1000 = at100;
    TSS_SetLevel(eng.e, 100);
    ASSERT_EQ(eng.Soften(at100), 0);
    TSS_SetLevel(eng.e, 1000);
    ASSERT_EQ(eng.Soften(at1000), 0);
    EXPECT_TRUE(at100 == at1000);
    // The returned 1000 shows that the level is stored as given and bounded just when it is used.
    // -5 then acts as 0 and leaves the image alone.
    EXPECT_EQ(TSS_SetLevel(eng.e, -5), 1000);
    HostImage negative = Pack(small, LMV_FMT_YUYV);
    ASSERT_EQ(eng.Soften(negative), 0);
    EXPECT_TRUE(negative == Pack(small, LMV_FMT_YUYV));
}

// 4000 x 3000 NV12 with a host mask at s 16: the first row chunk would need
// about 21 MB; it is split and the run succeeds.
TEST(SkinSoften, LargeImageFitsItsSlices) {
    const int W = 4000, H = 3000;
    Yuv444 pic(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            pic.Set(x, y, {(uint8_t)(120 + (Hash(x, y) % 31) - 15), 110, 150});
    HostImage img = Pack(pic, LMV_FMT_NV12);
    Mask mask(250, 187);
    for (int y = 0; y < 187; y++)
        for (int x = 0; x < 250; x++)
            if (y >= 120 || x < 2 || x >= 248) mask.At(x, y) = 255;
    Engine eng(64u << 20);
    eng.Input(img, mask);
    ASSERT_EQ(eng.Soften(img), 0);
    const Yuv444 after = Unpack(img.image);
    int changed = 0;
    // Row 2500 falls on mask row 156, inside the full-width band, so the whole row is under the
    // mask and more than half of it has to change.
    for (int x = 0; x < W; x++) changed += after.At(x, 2500).y != pic.At(x, 2500).y;
    EXPECT_GT(changed, W / 2);
    EXPECT_TRUE(eng.SlicesEmpty());
}

}  // namespace
