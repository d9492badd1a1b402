// The five entry points: argument rules, host-input checks, output choice,
// stale nodes and allocation-failure sweeps.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/reshape/reshape_fixture.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace rnv_test;
using ternavo_test::FailureScope;
using ternavo_test::LoadSyntheticFace;
using ternavo_test::MoveFace;
using ternavo_test::RotateFace;
using ternavo_test::TestPool;

TEST(ReshapeInterface, InitAndIntensity) {
    TestPool pool(1 << 20);
    // A made-up address that is only compared, not followed. If it is still in h after a refusal,
    // Init did not write its output.
    RnvHandle *const sentinel = reinterpret_cast<RnvHandle *>(0x1234);
    // Valid modes are 1 to 6, so 0 and 7 are the nearest values outside; INT32_MIN covers the far
    // end.
    for (int32_t mode : {0, 7, -1, INT32_MIN}) {
        RnvHandle *h = sentinel;
        EXPECT_EQ(RnvCore_Init(&kRnvVariantRenuvo, pool.get(), mode, &h), 2) << mode;
        EXPECT_EQ(h, sentinel);
    }
    EXPECT_EQ(RnvCore_Init(&kRnvVariantRenuvo, pool.get(), 1, nullptr), 2);
    // A pool off the 8-byte grid is refused unread, in both variants.
    alignas(8) uint8_t raw[512];
    std::memset(raw, 0x5A, sizeof raw);
    const uint32_t chain[2] = {400, 0};
    // Offset 4 matters as much as 1: it suits 32-bit fields but not the 8-byte grid.
    for (size_t offset : {1u, 4u}) {
        std::memcpy(raw + offset, chain, sizeof chain);
        uint8_t before[sizeof raw];
        std::memcpy(before, raw, sizeof raw);
        for (const RnvVariant *v : {&kRnvVariantRenuvo, &kRnvVariantLumivelle}) {
            RnvHandle *h = sentinel;
            EXPECT_EQ(RnvCore_Init(v, reinterpret_cast<MemPool *>(raw + offset), 1, &h), 2) << offset;
            EXPECT_EQ(h, sentinel);
        }
        // The whole buffer is compared, bytes around the block included, so a write by either
        // variant would show.
        EXPECT_EQ(std::memcmp(before, raw, sizeof raw), 0);
    }
    EXPECT_EQ(RnvCore_SetIntensity(nullptr, 10), 2);
    EXPECT_EQ(RnvCore_UnInit(nullptr), 2);
    // Levels are first limited to 0..100. Modes 1 and 3 then store 60 percent, rounded down: 150
    // becomes 60, 50 becomes 30 and 1 becomes 0. Mode 6 stores the limited level itself, so 37
    // stays 37.
    const struct { int32_t mode, level, stored; } cases[] = {
        {1, 150, 60}, {1, -5, 0}, {1, 1, 0}, {3, 50, 30}, {6, 150, 100}, {6, 37, 37}, {6, -1, 0}};
    for (const auto &c : cases) {
        RnvHandle *h = nullptr;
        ASSERT_EQ(RnvCore_Init(&kRnvVariantRenuvo, pool.get(), c.mode, &h), 0);
        // A new handle starts at 50 in each mode; the 60 percent scaling applies only to levels
        // set afterwards.
        EXPECT_EQ(h->intensity, 50);
        EXPECT_EQ(RnvCore_SetIntensity(h, c.level), 0);
        EXPECT_EQ(h->intensity, c.stored) << c.mode << " " << c.level;
        EXPECT_EQ(RnvCore_UnInit(h), 0);
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(ReshapeInterface, RefusedInputsLeaveEverythingUntouched) {
    const auto sf = LoadSyntheticFace();
    const Picture good = FromYuv(PaintedFace(sf), 3);
    // One refused call per row. pitchDelta is added to the picture's normal pitch, and a roll
    // other than 0 turns the face first.
    struct Case {
        const char *name;
        int32_t width, height, format, pitchDelta;
        bool nullData;
        int roll;
        int mode;
    };
    const Case cases[] = {
        {"engine format 0", 640, 480, 0, 0, true, 0, 1},
        {"format 5", 640, 480, 5, 0, false, 0, 3},
        {"format 6", 640, 480, 6, 0, false, 0, 3},
        {"rolled format 1", 640, 480, 1, 0, false, 30, 1},
        {"rolled format 2", 640, 480, 2, 0, false, 30, 5},
        {"odd YUYV", 639, 480, 3, 0, false, 0, 3},
        {"odd Y1VY0U", 639, 480, 4, 0, false, 0, 2},
        {"width 16384", 16384, 8, 3, 0, false, 0, 1},
        {"null data", 640, 480, 3, 0, true, 0, 1},
        {"short pitch", 640, 480, 3, -2, false, 0, 1},
    };
    for (const Case &c : cases) {
        const auto face = c.roll ? RotateFace(sf, c.roll) : sf;
        // Format 0 has no pixel layout to allocate for, so the picture is built as format 3 and
        // the field is overwritten on the next line.
        Picture img(c.width, c.height, c.format == 0 ? 3 : c.format);
        img.img.format = c.format;
        img.img.pitch += c.pitchDelta;
        if (c.nullData) img.img.data = nullptr;
        if (c.format == 0) img.img.pitch = 0;
        Picture out = img;
        // The copied record may still hold the null or the other picture's address, so it is set
        // again: null for the null-data case, otherwise out's own buffer.
        out.img.data = c.nullData ? nullptr : out.bytes.data();
        // A known fill makes any write to the output visible, even one that stores zeros.
        std::fill(out.bytes.begin(), out.bytes.end(), 0x5A);
        // Both pictures are saved just before the call, since a refusal must leave the input as
        // well as the output alone.
        const Picture outBefore = out, imgBefore = img;
        EXPECT_EQ(RunMode(kRnvVariantRenuvo, nullptr, c.mode, 60, &img.img, {FaceOf(face)}, &out.img), 2) << c.name;
        EXPECT_TRUE(out == outBefore) << c.name;
        EXPECT_TRUE(img == imgBefore) << c.name;
    }
    // Mode 6 on a rolled three-byte face is not refused: it returns 0 unchanged.
    {
        // The contrast with the rolled format 1 row above is deliberate: mode 1 returns 2 there,
        // while mode 6 has nothing to do in this format and reports success.
        const auto rolled = RotateFace(sf, 30);
        Picture img = FromYuv(PaintedFace(rolled), 1);
        const Picture before = img;
        EXPECT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 6, 60, &img.img, {FaceOf(rolled)}), 0);
        EXPECT_TRUE(img == before);
    }
    // An even width goes through; 94 points per face do not.
    Picture p = good;
    EXPECT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 3, 60, &p.img, {FaceOf(sf)}), 0);
    // Shows that the good picture really is accepted and changed, so the refusals are not caused
    // by the picture itself.
    EXPECT_FALSE(p == good);
    RnvHandle *h = nullptr;
    ASSERT_EQ(RnvCore_Init(&kRnvVariantRenuvo, nullptr, 3, &h), 0);
    auto pts = sf.points;
    LmvRect rect = sf.rect;
    // One point fewer than the 95 that a face needs.
    RnvFaces faces = {&rect, nullptr, 1, pts.data(), 94};
    Picture q = good;
    EXPECT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, &q.img, &faces, nullptr), 2);
    faces.points = nullptr;
    EXPECT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, &q.img, &faces, nullptr), 2);
    EXPECT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, nullptr, &faces, nullptr), 2);
    EXPECT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, &q.img, nullptr, nullptr), 2);
    // One check after several refused calls: q must have come through all of them unchanged.
    EXPECT_TRUE(q == good);
    // A separate output of another size is refused.
    Picture small(320, 240, 3);
    EXPECT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, &q.img, &faces, &small.img), 2);
    RnvCore_UnInit(h);
}

// At intensity 0 there is nothing to warp, yet a caller with a separate output still expects a
// complete picture there.
TEST(ReshapeInterface, ZeroIntensityCopiesIntoTheOutput) {
    const auto sf = LoadSyntheticFace();
    Picture img = FromYuv(PaintedFace(sf), 3);
    const Picture before = img;
    Picture out(640, 480, 3, 8);
    EXPECT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 2, 0, &img.img, {FaceOf(sf)}, &out.img), 0);
    EXPECT_TRUE(img == before);
    // Compared row by row over 1280 bytes, 640 pixels of 2 bytes each, because the two pictures
    // need not have the same pitch.
    for (int y = 0; y < 480; ++y) ASSERT_TRUE(std::equal(img.Row(y), img.Row(y) + 1280, out.Row(y)));
    // Format 2 gets the copy too (every format by its bytes per pixel).
    Picture img2 = FromYuv(PaintedFace(sf), 2), out2(640, 480, 2);
    EXPECT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 5, 0, &img2.img, {FaceOf(sf)}, &out2.img), 0);
    EXPECT_TRUE(img2.bytes == out2.bytes);
}

TEST(ReshapeInterface, TwoFacesWithASeparateOutput) {
    // Both faces are halved and moved apart, so each has its own area in the same picture.
    const auto a = MoveFace(LoadSyntheticFace(), 0.5, -40, 0);
    const auto b = MoveFace(LoadSyntheticFace(), 0.5, 300, 100);
    auto pic = PaintedFace(a);
    ternavo_test::PaintFace(pic, b);
    Picture img = FromYuv(pic, 3);
    const Picture before = img;
    Picture out(640, 480, 3);
    ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 3, 100, &img.img, {FaceOf(a), FaceOf(b)}, &out.img), 0);
    // The expected results are made in place, one with the first face alone and one with both, so
    // the test does not depend on the separate output path it examines.
    Picture onlyA = before, both = before;
    ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 3, 100, &onlyA.img, {FaceOf(a)}), 0);
    ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 3, 100, &both.img, {FaceOf(a), FaceOf(b)}), 0);
    EXPECT_TRUE(img == onlyA);  // documented: the input keeps every face but the last
    // The output holds both faces: the first is finished in the input, and the last is written to
    // the output on top of that result.
    EXPECT_TRUE(out == both);
    // Without this, a second face that changed nothing would let the two checks above pass for the
    // wrong reason.
    EXPECT_FALSE(onlyA == both);
}

TEST(ReshapeInterface, NoseWithASeparateOutputByVariant) {
    const auto sf = LoadSyntheticFace();
    const Picture before = FromYuv(PaintedFace(sf), 3);
    Picture img = before, out(640, 480, 3);
    ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 6, 100, &img.img, {FaceOf(sf)}, &out.img), 0);
    // In this variant the shading goes to the output alone and the input stays as it was.
    EXPECT_TRUE(img == before);
    EXPECT_FALSE(out.bytes == before.bytes);
    Picture img2 = before, out2(640, 480, 3);
    const Picture out2Before = out2;
    ASSERT_EQ(RunMode(kRnvVariantLumivelle, nullptr, 6, 100, &img2.img, {FaceOf(sf)}, &out2.img), 0);
    // The other variant returns 0 as well but works in place and leaves the separate output
    // untouched. A caller that reads only the output would see no effect.
    EXPECT_TRUE(out2 == out2Before);
    // The variants differ in where the result goes, not in its pixels.
    EXPECT_TRUE(img2.bytes == out.bytes);
}

TEST(ReshapeInterface, HostPointsAndRectanglesUnchanged) {
    // Upright and rolled faces are both tried, since turning the points must happen on a private
    // copy and not in the host's array.
    for (int roll : {0, 30}) {
        const auto sf = roll ? RotateFace(LoadSyntheticFace(), roll) : LoadSyntheticFace();
        for (int32_t mode = 1; mode <= 6; ++mode) {
            Picture img = FromYuv(PaintedFace(sf), 3);
            RnvHandle *h = nullptr;
            ASSERT_EQ(RnvCore_Init(&kRnvVariantRenuvo, nullptr, mode, &h), 0);
            // Transform gets these copies, and the originals in sf serve as the reference
            // afterwards.
            auto pts = sf.points;
            LmvRect rect = sf.rect;
            RnvFaces faces = {&rect, nullptr, 1, pts.data(), 95};
            EXPECT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, &img.img, &faces, nullptr), 0);
            EXPECT_EQ(std::memcmp(pts.data(), sf.points.data(), sizeof(pts)), 0);
            EXPECT_TRUE(rect.left == sf.rect.left && rect.top == sf.rect.top && rect.right == sf.rect.right &&
                        rect.bottom == sf.rect.bottom);
            RnvCore_UnInit(h);
        }
    }
}

// A failed Transform must not leave its face's regions for the next one.
TEST(ReshapeInterface, StaleNodesAreNeverRedone) {
    // The two faces lie in different places, so leftovers from the first would alter pixels that
    // the second does not reach.
    const auto first = MoveFace(LoadSyntheticFace(), 0.5, -40, 0);
    const auto second = MoveFace(LoadSyntheticFace(), 0.5, 300, 100);
    const Picture pic = FromYuv(PaintedFace(second), 3);
    for (int32_t mode : {3, 5, 6}) {
        Picture expected = pic;
        // The reference comes from a handle that has seen no other face.
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, mode, 100, &expected.img, {FaceOf(second)}), 0);
        // Each round makes a later allocation fail, starting with the first. There is no fixed
        // upper limit: the loop ends at the first k with which Transform succeeds.
        for (int64_t k = 1;; ++k) {
            TestPool pool(16 << 20);
            RnvHandle *h = nullptr;
            ASSERT_EQ(RnvCore_Init(&kRnvVariantRenuvo, pool.get(), mode, &h), 0);
            RnvCore_SetIntensity(h, 100);
            auto pts = first.points;
            LmvRect rect = first.rect;
            RnvFaces faces = {&rect, nullptr, 1, pts.data(), 95};
            Picture scratch = FromYuv(PaintedFace(first), 3);
            int32_t rc;
            {
                // The scope ends before the second Transform, so that call and the cleanup run
                // with allocation working normally.
                FailureScope fail(k);
                rc = RnvCore_Transform(&kRnvVariantRenuvo, h, &scratch.img, &faces, nullptr);
            }
            Picture p = pic;
            auto pts2 = second.points;
            LmvRect rect2 = second.rect;
            RnvFaces faces2 = {&rect2, nullptr, 1, pts2.data(), 95};
            // Uses the same handle as the failed call. That is the point of the test: regions
            // still listed in the handle would be processed again here.
            ASSERT_EQ(RnvCore_Transform(&kRnvVariantRenuvo, h, &p.img, &faces2, nullptr), 0);
            EXPECT_TRUE(p == expected) << "mode " << mode << " k " << k;
            RnvCore_UnInit(h);
            EXPECT_TRUE(pool.Whole());
            // Placed after the comparison, so the round in which the first face succeeds is
            // checked too: finished regions must not carry over either.
            if (rc == 0) break;
            // A failed allocation has to be reported as 4; any other code ends the test.
            ASSERT_EQ(rc, 4) << "mode " << mode << " k " << k;
        }
    }
}

TEST(ReshapeInterface, FailureSweeps) {
    // Init needs few allocations, so the loop leaves early as soon as one succeeds and 6 is only
    // an upper bound.
    for (int64_t k = 1; k <= 6; ++k) {
        TestPool pool(1 << 20);
        RnvHandle *h = reinterpret_cast<RnvHandle *>(0x99);
        {
            FailureScope fail(k);
            const int32_t rc = RnvCore_Init(&kRnvVariantRenuvo, pool.get(), 3, &h);
            if (rc == 0) {
                // On success h has been replaced by a real handle, so it is released here and the
                // sentinel check below is skipped.
                RnvCore_UnInit(h);
                break;
            }
            EXPECT_EQ(rc, 4) << k;
        }
        // When Init fails part way, the caller's pointer keeps its old value, and the pool must be
        // whole again.
        EXPECT_EQ(h, reinterpret_cast<RnvHandle *>(0x99));
        EXPECT_TRUE(pool.Whole());
    }
    // A half-size face on a quarter-size picture keeps the sweep short.
    const auto small = MoveFace(LoadSyntheticFace(), 0.5, 0, 0);
    for (int roll : {0, 25}) {
        const auto sf = roll ? RotateFace(small, roll) : small;
        const auto painted = PaintedFace(sf, 320, 240);
        for (int32_t format : {1, 3, 4}) {
            // Modes 1 to 5 refuse a rolled face in this format with 2, which would trip the check
            // that a failing run returns 4.
            if (roll && format == 1) continue;
            const Picture base = FromYuv(painted, format);
            for (int32_t mode = 1; mode <= 6; ++mode) {
                // Both output choices are swept because the number of allocations may depend on
                // them.
                for (bool separate : {false, true}) {
                    // Declared outside the loop because the number of the first successful round
                    // is examined afterwards.
                    int64_t k = 1;
                    for (;; ++k) {
                        // Pool, handle and pictures are new in each round, so a failure cannot
                        // influence the next one.
                        TestPool pool(8 << 20);
                        RnvHandle *h = nullptr;
                        ASSERT_EQ(RnvCore_Init(&kRnvVariantRenuvo, pool.get(), mode, &h), 0);
                        RnvCore_SetIntensity(h, 100);
                        Picture img = base;
                        Picture out(320, 240, format);
                        auto pts = sf.points;
                        LmvRect rect = sf.rect;
                        RnvFaces faces = {&rect, nullptr, 1, pts.data(), 95};
                        int32_t rc;
                        {
                            FailureScope fail(k);
                            rc = RnvCore_Transform(&kRnvVariantRenuvo, h, &img.img, &faces, separate ? &out.img : nullptr);
                        }
                        RnvCore_UnInit(h);
                        // Checked after failed and successful runs alike: wherever the run
                        // stopped, what it had taken must be back once the handle is gone.
                        EXPECT_TRUE(pool.Whole());
                        if (rc == 0) break;
                        ASSERT_EQ(rc, 4) << "mode " << mode << " format " << format << " roll " << roll << " k " << k;
                    }
                    // A k above 2 means that rounds 1 and 2 both failed, so the run made at least
                    // two allocations and the sweep really tested something. Mode 6 outside format
                    // 3 is exempt because it leaves the picture unchanged.
                    if (mode != 6 || format == 3) {
                        EXPECT_GT(k, 2) << "mode " << mode << " format " << format;
                    }
                }
            }
        }
    }
}

// Faces at and beyond every border, extreme points and tiny images run clean
// (ASan and UBSan builds check the accesses and the arithmetic).
TEST(ReshapeInterface, EdgesAndExtremes) {
    const auto base = MoveFace(LoadSyntheticFace(), 0.6, 0, 0);
    // The shifts push the face past each of the four borders and past two opposite corners.
    const int shifts[][2] = {{-200, 0}, {460, 0}, {0, -150}, {0, 380}, {-200, -150}, {460, 380}};
    for (int roll : {0, 1, 45, 90, 179, 270}) {
        for (const auto &s : shifts) {
            const auto moved = MoveFace(base, 1.0, s[0], s[1]);
            const auto sf = roll ? RotateFace(moved, roll) : moved;
            for (int32_t mode = 1; mode <= 6; ++mode) {
                Picture img = FromYuv(PaintedFace(sf), 3);
                Picture out(640, 480, 3);
                // Odd modes write to a separate output and even ones work in place, so both paths
                // meet the borders without doubling the runs.
                const int32_t rc = RunMode(kRnvVariantRenuvo, nullptr, mode, 100, &img.img, {FaceOf(sf)},
                                           mode % 2 ? &out.img : nullptr);
                // A face may be processed or refused, depending on how much of it can be used. A 4
                // would mean an allocation failure and is not accepted.
                EXPECT_TRUE(rc == 0 || rc == 2) << rc;
            }
        }
    }
    Face far;
    // Coordinates jump between plus and minus 10^9. Their difference of 2 * 10^9 still fits in 32
    // bits, but doubling or multiplying it does not, which is what strains the arithmetic.
    for (int i = 0; i < 95; ++i) far.points[i] = {i % 2 ? 1000000000 : -1000000000, i % 3 ? -1000000000 : 1000000000};
    far.rect = {-1000000000, -1000000000, 1000000000, 1000000000};
    // A picture of 2 by 1 is the smallest that holds a whole YUYV pair, so nearly every neighbour
    // a warp might read lies outside it.
    for (const auto &size : {std::pair{640, 480}, std::pair{2, 1}, std::pair{4, 4}}) {
        for (int32_t format : {1, 3, 4}) {
            for (int32_t mode = 1; mode <= 6; ++mode) {
                Picture img(size.first, size.second, format);
                const int32_t rc = RunMode(kRnvVariantRenuvo, nullptr, mode, 100, &img.img, {far});
                EXPECT_TRUE(rc == 0 || rc == 2) << rc;
                // At a hundredth of its size the face shrinks to a few pixels, the opposite
                // extreme: distances near zero instead of huge ones. It runs on the picture left
                // by the call before.
                Face tiny = FaceOf(MoveFace(LoadSyntheticFace(), 0.01, 0, 0));
                const int32_t rc2 = RunMode(kRnvVariantRenuvo, nullptr, mode, 100, &img.img, {tiny});
                EXPECT_TRUE(rc2 == 0 || rc2 == 2) << rc2;
            }
        }
    }
}

}  // namespace
