// The shared layout traits and numeric tables of core/.
#include <gtest/gtest.h>

#include <cmath>

#include "core/numeric.h"
#include "core/pixel_layout.h"
#include "core/tables.h"

namespace {

TEST(PixelLayout, PackedPairsHoldTheirBytesWhereTheFormatNamesSay) {
    // YUYV: Y0 U Y1 V; Y1VY0U: Y1 V Y0 U; UYVY: U Y0 V Y1; YYUV: Y0 Y1 U V.
    EXPECT_EQ((core::kFactsOf<core::Yuyv>.y0), 0);
    EXPECT_EQ((core::kFactsOf<core::Yuyv>.u), 1);
    EXPECT_EQ((core::kFactsOf<core::Yuyv>.y1), 2);
    EXPECT_EQ((core::kFactsOf<core::Yuyv>.v), 3);
    EXPECT_EQ(core::Y1vy0u::kY1, 0);
    EXPECT_EQ(core::Y1vy0u::kV, 1);
    EXPECT_EQ(core::Y1vy0u::kY0, 2);
    EXPECT_EQ(core::Y1vy0u::kU, 3);
    // Each offset becomes one decimal digit: U 0, Y0 1, V 2 and Y1 3 add up to 3210, so any
    // swapped pair changes the sum.
    EXPECT_EQ(core::Uyvy::kU + core::Uyvy::kY0 * 10 + core::Uyvy::kV * 100 + core::Uyvy::kY1 * 1000, 3210);
    EXPECT_EQ(core::Yyuv::kY0 + core::Yyuv::kY1 * 10 + core::Yyuv::kU * 100 + core::Yyuv::kV * 1000, 3210);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(core::PairOffset(x), 4 * (x / 2));
        // Column 5 is the second of its pair: the pair starts at byte 8 and its luma is at 10. In
        // Y1VY0U the odd column comes first, at byte 8.
        EXPECT_EQ(core::LumaOffset<core::Yuyv>(x), 4 * (x / 2) + 2 * (x & 1));
        EXPECT_EQ(core::LumaOffset<core::Y1vy0u>(x), 4 * (x / 2) + 2 * (1 - (x & 1)));
    }
}

TEST(PixelLayout, PlanesAndSubsamplingOfTheEightHostLayouts) {
    struct Row {
        core::PixelLayoutFacts f;
        int planes, shiftX, shiftY, pairBytes;
    } rows[] = {
        {core::kFactsOf<core::Yuyv>, 1, 1, 0, 4}, {core::kFactsOf<core::Y1vy0u>, 1, 1, 0, 4},
        {core::kFactsOf<core::I420>, 3, 1, 1, 2}, {core::kFactsOf<core::I422>, 3, 1, 0, 2},
        {core::kFactsOf<core::I444>, 3, 0, 0, 2}, {core::kFactsOf<core::Nv12>, 2, 1, 1, 2},
        {core::kFactsOf<core::Nv21>, 2, 1, 1, 2}, {core::kFactsOf<core::Nv16>, 2, 1, 0, 2},
    };
    // The shifts are powers of two: 1 halves the chroma in that direction, 0 keeps it at full
    // size.
    for (const Row &r : rows) {
        EXPECT_EQ(r.f.planes, r.planes);
        EXPECT_EQ(r.f.shiftX, r.shiftX);
        EXPECT_EQ(r.f.shiftY, r.shiftY);
        EXPECT_EQ(r.f.pairBytes, r.pairBytes);
    }
    // Interleaved chroma: U first in NV12 and NV16, V first in NV21.
    EXPECT_EQ(core::Nv12::kU, 0);
    EXPECT_EQ(core::Nv16::kU, 0);
    EXPECT_EQ(core::Nv21::kU, 1);
    EXPECT_EQ(core::Nv21::kV, 0);
}

TEST(PixelLayout, OneValueHoldsThreeChannels) {
    // Three different bytes, so an exchanged channel can't go unnoticed; the first lands in the
    // highest position.
    const uint32_t v = core::Pack(0x12, 0x34, 0x56);
    EXPECT_EQ(v, 0x123456u);
    EXPECT_EQ(core::C0(v), 0x12);
    EXPECT_EQ(core::C1(v), 0x34);
    EXPECT_EQ(core::C2(v), 0x56);
}

TEST(CoreTables, TheMirroredSineDiffersFromTheSineOnlyAtThirtyDegrees) {
    for (int k = 0; k <= 360; ++k) {
        // The mirrored table is the cosine read backwards, with both ends of the quadrant
        // included.
        EXPECT_EQ(core::kSineFromCosine[k], core::kCosine[360 - k]) << k;
        // Index 120 is thirty degrees, as the tables hold four entries per degree. The two values
        // there are pinned below.
        if (k != 120) {
            EXPECT_EQ(core::kSineFromCosine[k], core::kSine[k]) << k;
        }
    }
    EXPECT_EQ(core::kSine[120], 511);
    EXPECT_EQ(core::kSineFromCosine[120], 512);
}

TEST(CoreTables, SinDegreesFoldsIntoTheFirstQuadrant) {
    EXPECT_EQ(core::SinDegrees(0.0f, core::kSine), 0.0f);
    EXPECT_EQ(core::SinDegrees(90.0f, core::kSine), 1.0f);
    EXPECT_EQ(core::SinDegrees(270.0f, core::kSine), -1.0f);
    // Exact comparison works because dividing by 1024 loses nothing in a float. The plain table
    // gives 511 / 1024, the mirrored one exactly one half.
    EXPECT_EQ(core::SinDegrees(30.0f, core::kSine), 511 / 1024.0f);
    EXPECT_EQ(core::SinDegrees(30.0f, core::kSineFromCosine), 0.5f);
    // 150 mirrors to 30, 210 does so with the sign changed, and 390 and -330 differ from 30 by a
    // full turn.
    EXPECT_EQ(core::SinDegrees(150.0f, core::kSine), core::SinDegrees(30.0f, core::kSine));
    EXPECT_EQ(core::SinDegrees(210.0f, core::kSine), -core::SinDegrees(30.0f, core::kSine));
    EXPECT_EQ(core::SinDegrees(390.0f, core::kSine), core::SinDegrees(30.0f, core::kSine));
    EXPECT_EQ(core::SinDegrees(-330.0f, core::kSine), core::SinDegrees(30.0f, core::kSine));
    EXPECT_EQ(core::SinDegrees(std::nanf(""), core::kSine), 0.0f);
}

TEST(CoreTables, CosIndexFindsTheNearestEntry) {
    for (int32_t v = 0; v <= 1024; ++v) {
        const int32_t k = core::CosIndex(v);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 359);
        // Compares with every candidate entry, so a tie may be resolved either way.
        for (int j = 0; j < 360; ++j) ASSERT_LE(std::abs(core::kCosine[k] - v), std::abs(core::kCosine[j] - v)) << v;
    }
}

TEST(CoreTables, GreenRedRatioEqualsTheDivision) {
    // Red starts at 1 to keep the expected division defined, and green stays below red because the
    // ratio is capped from equality on.
    for (int32_t r = 1; r < 256; ++r)
        for (int32_t g = 0; g < r; ++g) ASSERT_EQ(core::GreenRedRatio(g, r), (256 * g) / r) << g << "/" << r;
    // The plain division would give 512 here and 256 for equal values; both are held at 255.
    EXPECT_EQ(core::GreenRedRatio(200, 100), 255);
    EXPECT_EQ(core::GreenRedRatio(100, 100), 255);
}

TEST(CoreNumeric, DetectionScaleBringsTheImageToAtMost65536Samples) {
    EXPECT_EQ(core::DetectionScale(1, 1), 2);
    // 256 by 256 is exactly 65536 and still fits. At width 514 the halved image has 257 * 256 =
    // 65792 samples, so the scale doubles to 4.
    EXPECT_EQ(core::DetectionScale(512, 512), 2);
    EXPECT_EQ(core::DetectionScale(514, 512), 4);
    EXPECT_EQ(core::DetectionScale(1920, 1080), 8);
    EXPECT_EQ(core::DetectionScale(4000, 3000), 16);
    for (uint32_t w : {7u, 640u, 1280u, 3001u, 8192u})
        for (uint32_t h : {5u, 480u, 720u, 2999u, 8192u}) {
            const uint32_t s = static_cast<uint32_t>(core::DetectionScale(w, h));
            EXPECT_LE(static_cast<uint64_t>(w / s) * (h / s), 65536u);
            // Half the scale must be too small, which proves the result is the smallest that fits.
            // A scale of 2 is exempt because it is the minimum, even for a 1 by 1 image.
            if (s > 2) {
                EXPECT_GT(static_cast<uint64_t>(w / (s / 2)) * (h / (s / 2)), 65536u);
            }
        }
}

TEST(CoreNumeric, FastSqrtIsCloseToTheSquareRoot) {
    // The tolerance is relative, so small and large inputs are held to the same precision.
    for (float x : {1.0f, 2.0f, 100.0f, 12345.0f, 0.25f}) EXPECT_NEAR(core::FastSqrt(x), std::sqrt(x), 1e-5 * std::sqrt(x));
}

}  // namespace
