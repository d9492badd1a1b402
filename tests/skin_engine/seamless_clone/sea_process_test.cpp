// SEA_Process: regions and status, the allocation-failure sweep, and regions
// at and beyond the image edges.
#include <gtest/gtest.h>

#include <functional>

#include "tests/skin_engine/seamless_clone/sea_fixture.h"
#include "tests/support/failure_hook.h"

namespace {

using sea_test::Bytes;
using ternavo_test::TestPool;

// A 40 x 30 scene: textured destination, textured source, empty mask.
struct Scene {
    // The two value ranges, 20..120 and 140..240, do not overlap. An output pixel equal to the
    // source therefore cannot be an untouched destination pixel, and the reverse.
    Bytes dst = sea_test::Texture(40, 30, 1, 21, 20, 120);
    Bytes src = sea_test::Texture(40, 30, 1, 22, 140, 240);
    Bytes mask = Bytes(40, 30);
    // The box is half open: x1 and y1 are not written. Later writes replace earlier ones, so a
    // case can draw a box and then change single pixels in it.
    void Box(int x0, int y0, int x1, int y1, uint8_t v) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) mask.at(x, y) = v;
        }
    }
};

bool BoxEquals(const Bytes &a, const Bytes &b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (a.at(x, y) != b.at(x, y)) return false;
        }
    }
    return true;
}

bool BoxBlended(const Bytes &out, const Scene &s, int x0, int y0, int x1, int y1) {
    // Pasted and bent: neither the destination nor the plain source.
    return !BoxEquals(out, s.dst, x0, y0, x1, y1) && !BoxEquals(out, s.src, x0, y0, x1, y1);
}

// One row of the status table: mask draws into the scene's empty mask, result is the status
// expected from both the copying and the in-place clone, and check inspects the in-place output.
struct StatusCase {
    const char *name;
    std::function<void(Scene &)> mask;
    int32_t mode;
    int32_t result;
    std::function<void(const Scene &, const Bytes &out)> check;
};

const StatusCase kStatus[] = {
    {"EmptyMask", [](Scene &) {}, 1, 0, [](const Scene &s, const Bytes &out) { EXPECT_EQ(out.px, s.dst.px); }},
    {"MaskValues",
     [](Scene &s) {
         s.Box(10, 10, 20, 20, 128);
         // These pixels sit on both sides of the two thresholds. 1 and 64 keep the destination, 65
         // and 192 are blended, 193 and 255 take the source unchanged.
         s.mask.at(12, 12) = 64, s.mask.at(13, 12) = 65, s.mask.at(14, 12) = 192, s.mask.at(15, 12) = 193;
         s.mask.at(16, 12) = 255, s.mask.at(17, 12) = 1;
     },
     1, 0,
     [](const Scene &s, const Bytes &out) {
         EXPECT_EQ(out.at(12, 12), s.dst.at(12, 12));
         EXPECT_EQ(out.at(17, 12), s.dst.at(17, 12));
         EXPECT_EQ(out.at(15, 12), s.src.at(15, 12));
         EXPECT_EQ(out.at(16, 12), s.src.at(16, 12));
         // The blended pixels are only required to have left the source value; the exact numbers
         // are tested with the membrane's values.
         EXPECT_NE(out.at(13, 12), s.src.at(13, 12));
         EXPECT_NE(out.at(14, 12), s.src.at(14, 12));
         EXPECT_EQ(out.at(9, 9), s.dst.at(9, 9));
     }},
    {"AllFixedRegion", [](Scene &s) { s.Box(10, 10, 20, 20, 255); }, 1, SEA_ERR_EMPTYREGION,
     [](const Scene &s, const Bytes &out) { EXPECT_EQ(out.px, s.dst.px); }},
    {"SecondRegionFails",
     [](Scene &s) {
         // This box holds the first pixel in raster order, so it is the first region. Its blend
         // has to stay in the output although the second region then fails.
         s.Box(4, 4, 12, 12, 128);
         // A region of 255 only has fixed pixels and nothing to solve, which is reported as
         // SEA_ERR_EMPTYREGION and leaves the destination as it was.
         s.Box(20, 20, 30, 26, 255);
     },
     1, SEA_ERR_EMPTYREGION,
     [](const Scene &s, const Bytes &out) {
         EXPECT_TRUE(BoxBlended(out, s, 4, 4, 12, 12));
         EXPECT_TRUE(BoxEquals(out, s.dst, 20, 20, 30, 26));
     }},
    {"FirstRegionFailsSecondPasted",
     [](Scene &s) {
         // The reverse order: the failure of the first region must not stop the second from being
         // blended, and the second's success must not hide the error status.
         s.Box(4, 4, 12, 12, 255);
         s.Box(20, 20, 30, 26, 128);
     },
     1, SEA_ERR_EMPTYREGION,
     [](const Scene &s, const Bytes &out) {
         EXPECT_TRUE(BoxEquals(out, s.dst, 4, 4, 12, 12));
         EXPECT_TRUE(BoxBlended(out, s, 20, 20, 30, 26));
     }},
    {"NoMembraneMode",
     [](Scene &s) {
         s.Box(10, 10, 20, 20, 128);
         // A value of 40 is not above 64, so even a plain paste has to leave this corner alone.
         s.mask.at(10, 10) = 40;
     },
     7, 0,
     [](const Scene &s, const Bytes &out) {
         EXPECT_EQ(out.at(10, 10), s.dst.at(10, 10));
         // Two overlapping boxes cover the 10 x 10 square except its corner (10, 10): this one
         // leaves out the first column, the next one the first row.
         EXPECT_TRUE(BoxEquals(out, s.src, 11, 10, 20, 20));
         EXPECT_TRUE(BoxEquals(out, s.src, 10, 11, 20, 20));
     }},
};

TEST(SeaProcess, RegionsAndStatus) {
    TestPool pool(1u << 20);
    for (const StatusCase &c : kStatus) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.mask(s);
        // Copied first into a separate record, then in place: the same bytes.
        Bytes copied(40, 30, 1, 0x5A), inPlace = s.dst;
        // The output starts as 0x5A throughout, so it can match the in-place result only if the
        // background was carried over outside the regions as well. That is required for the cases
        // that end in an error too.
        SeaImage bg = s.dst.View(), out = copied.View();
        EXPECT_EQ(sea_test::Clone(pool.get(), c.mode, s.src.View(), s.mask.View(), &bg, &out, 0, 0), c.result);
        // The same view serves as background and output, which exercises the path without a
        // separate copy.
        SeaImage self = inPlace.View();
        EXPECT_EQ(sea_test::Clone(pool.get(), c.mode, s.src.View(), s.mask.View(), &self, &self, 0, 0), c.result);
        EXPECT_EQ(copied.px, inPlace.px);
        c.check(s, inPlace);
        // Checked in each round, so a leak is traced to the case that caused it.
        EXPECT_TRUE(pool.Whole());
    }
}

TEST(SeaProcess, FormatAndSizeChecks) {
    TestPool pool(1u << 20);
    Bytes dst = sea_test::Texture(40, 30, 3, 5), src = sea_test::Texture(40, 30, 3, 6);
    Bytes mask(40, 30);
    for (int y = 8; y < 20; ++y) {
        for (int x = 8; x < 20; ++x) mask.at(x, y) = 128;
    }
    // BGR24 and its twin number paste the same bytes.
    Bytes a = dst, b = dst;
    SeaImage va = a.View(SEA_FMT_BGR24), vb = b.View(SEA_FMT_BGR24_4);
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(SEA_FMT_BGR24), mask.View(), nullptr, &va, 0, 0), 0);
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(SEA_FMT_BGR24_4), mask.View(), nullptr, &vb, 0, 0), 0);
    EXPECT_EQ(a.px, b.px);
    // Without this check, two clones that did nothing would also count as equal.
    EXPECT_NE(a.px, dst.px);

    struct Case {
        uint32_t format;
        int32_t result;
    };
    // 3 and 5 are not 8-bit codes; RGB565 and Y8U4V4 have no kernel.
    for (const Case c : {Case{3, LMV_ERR_PLANE_MISMATCH}, Case{5, LMV_ERR_PLANE_MISMATCH},
                         Case{MRV_FMT_RGB565, LMV_ERR_UNSUPPORTED_FORMAT},
                         Case{MRV_FMT_Y8U4V4, LMV_ERR_UNSUPPORTED_FORMAT}}) {
        SCOPED_TRACE(c.format);
        // A fresh copy for each format, compared with dst afterwards: a rejected format must not
        // have changed a single byte.
        Bytes d = dst;
        SeaImage v = d.View(static_cast<int32_t>(c.format));
        EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(static_cast<int32_t>(c.format)), mask.View(), nullptr, &v, 0, 0),
                  c.result);
        EXPECT_EQ(d.px, dst.px);
    }

    // A source smaller than the mask would be read out of bounds.
    Bytes small(30, 30, 3), d = dst;
    // This view of d is the output of the remaining failing clones, and d is compared with dst
    // again after them. None of those calls may write before its arguments are checked.
    SeaImage v = d.View(SEA_FMT_BGR24);
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, small.View(SEA_FMT_BGR24), mask.View(), nullptr, &v, 0, 0),
              LMV_ERR_IMAGE_MISMATCH);
    EXPECT_EQ(d.px, dst.px);
    // Source of another format than the output.
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(SEA_FMT_YUV24), mask.View(), nullptr, &v, 0, 0),
              LMV_ERR_UNSUPPORTED_FORMAT);
    // Background and output must agree before anything is written.
    Bytes other = sea_test::Texture(41, 30, 3, 9);
    // 41 pixels wide against the output's 40, with the same format, so the size is the only
    // disagreement.
    SeaImage bg = other.View(SEA_FMT_BGR24);
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(SEA_FMT_BGR24), mask.View(), &bg, &v, 0, 0),
              LMV_ERR_IMAGE_MISMATCH);
    // Here the size agrees and the format differs, which has to give the other status.
    SeaImage bgYuv = dst.View(SEA_FMT_YUV24);
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(SEA_FMT_BGR24), mask.View(), &bgYuv, &v, 0, 0),
              LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(d.px, dst.px);
    // The image argument is a valid view, so the missing handle is the only thing to report.
    EXPECT_EQ(SEA_Process(nullptr, &v, 0, 0, &v, 0, 0), SEA_ERR_NULLHANDLE);
    EXPECT_EQ(SEA_SetMask(nullptr, &v), SEA_ERR_NULLHANDLE);
    EXPECT_EQ(SEA_SetSourceImage(nullptr, &v), SEA_ERR_NULLHANDLE);
    EXPECT_TRUE(pool.Whole());
}

TEST(SeaProcess, MaskSideAboveInt16) {
    TestPool pool(1u << 20);
    Bytes dst(8, 8), src(8, 8);
    SeaImage mask{};
    // One more than the largest int16 value, 32767. The view has no pixel memory behind it, so the
    // mask has to be turned down from its header alone.
    mask.width = 32768;
    mask.height = 1;
    mask.format = SEA_FMT_GRAY;
    SeaImage out = dst.View();
    EXPECT_EQ(sea_test::Clone(pool.get(), 1, src.View(), mask, nullptr, &out, 0, 0), LMV_ERR_PLANE_MISMATCH);
    EXPECT_TRUE(pool.Whole());
}

// Repeats one clone with the failure hook set to k = 1, 2, 3 and so on. Each run must either
// report an error or produce exactly the undisturbed picture; success with a region missing is not
// acceptable.
TEST(SeaProcess, FailureSweepNeverDropsARegion) {
    TestPool pool(4u << 20);
    Scene s0;
    s0.dst = sea_test::Texture(140, 60, 1, 31, 20, 120);
    s0.src = sea_test::Texture(140, 60, 1, 32, 140, 240);
    // The mask has to be replaced before the boxes are drawn, because they reach past the 40 x 30
    // pixels of the default one.
    s0.mask = Bytes(140, 60);
    s0.Box(4, 4, 120, 30, 128);  // blocks in mode 1
    s0.Box(20, 40, 40, 56, 128);
    Bytes clean = s0.dst;
    // The reference picture comes from a run with no failure scope in force; the sweep would mean
    // nothing if this one failed.
    ASSERT_EQ(sea_test::CloneGray(pool.get(), 1, s0.src, s0.mask, clean, 0, 0), 0);
    int failures = 0;
    for (int64_t k = 1;; ++k) {
        Bytes out = s0.dst;
        int32_t r;
        int64_t calls;
        {
            // The inner block confines the hook to the clone, so the checks that follow run
            // without it. The allocation count is read before the scope ends.
            ternavo_test::FailureScope fail(k);
            r = sea_test::CloneGray(pool.get(), 1, s0.src, s0.mask, out, 0, 0);
            calls = ternavo_test::AllocationCount();
        }
        EXPECT_TRUE(pool.Whole()) << k;
        // A failed allocation may be absorbed by the engine, but then the bytes have to be the
        // same as in the clean run.
        if (r == 0) {
            EXPECT_EQ(out.px, clean.px) << "k=" << k;
        } else {
            EXPECT_LT(r, 0);
            ++failures;
        }
        // The run made fewer allocations than k, so the hook's turn was never reached and larger k
        // would add nothing. With 12 allocations, k = 13 is the last round.
        if (calls < k) break;
    }
    // Guards against a hook that is not connected: the loop would then finish with few or no
    // errors and still look successful.
    EXPECT_GT(failures, 10);
}

// Regions on every border of a 37 x 23 image and beyond it, in every
// layout: nothing outside `out` is touched (exactly sized planes, canary
// padding), and the pool's stale contents never reach the output.
TEST(SeaEdges, RegionsOnAndBeyondTheBorders) {
    using namespace ternavo_test;
    Yuv444 dstPic(37, 23);
    for (int y = 0; y < 23; ++y) {
        // Smooth ramps that stay in byte range: Y runs from 40 to 148, U from 90 to 134, V from
        // 150 down to 114.
        for (int x = 0; x < 37; ++x) dstPic.Set(x, y, {uint8_t(40 + 3 * x), uint8_t(90 + 2 * y), uint8_t(150 - x)});
    }
    Yuv444 srcPic(60, 40);
    for (int y = 0; y < 40; ++y) {
        // Y and U stay in range, but x * y passes 255 and wraps in the conversion, which gives the
        // V plane abrupt steps.
        for (int x = 0; x < 60; ++x) srcPic.Set(x, y, {uint8_t(200 - 3 * x), uint8_t(60 + 4 * y), uint8_t(100 + x * y)});
    }
    // A small disc (no blocks) and an ellipse that has blocks in mode 1.
    Bytes disc(11, 9), ellipse(60, 40);
    for (int y = 0; y < 9; ++y) {
        // The disc reaches rows 0 and 8 and columns 1 to 9 of its mask, so it comes right up to
        // the mask's top and bottom edges.
        for (int x = 0; x < 11; ++x) disc.at(x, y) = (x - 5) * (x - 5) + (y - 4) * (y - 4) < 20 ? 128 : 0;
    }
    // A fixed source pixel in the middle makes the region's runs end inside the disc as well as at
    // its rim.
    disc.at(5, 4) = 255;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) ellipse.at(x, y) = 4 * (x - 30) * (x - 30) + 9 * (y - 20) * (y - 20) < 3500 ? 128 : 0;
    }
    // A mask with the positions of its top left corner; each x is combined with each y.
    struct Placement {
        Bytes *mask;
        std::vector<int> xs, ys;
    };
    // For the 11 x 9 disc, x = -12 and x = 40 lie wholly outside the 37 columns, x = 26 ends flush
    // with the right edge (26 + 11 = 37) and x = 27 passes it by one. Rows work the same way, with
    // y = 14 flush with the bottom. The ellipse mask is larger than the image, so part of it hangs
    // over wherever it is put.
    const Placement placements[] = {
        {&disc, {-12, -9, -4, -1, 0, 1, 2, 13, 26, 27, 30, 35, 36, 40}, {-10, -6, -1, 0, 1, 2, 7, 14, 15, 20, 22, 30}},
        {&ellipse, {-50, -31, -10, -1, 0, 3, 20, 36}, {-30, -9, 0, 1, 5, 22}},
    };
    TestPool pool(1u << 20);
    for (uint32_t code : sea_test::AllCodes()) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        // The 3 asks for row padding in the host layouts, where a write past the end of a row
        // would show up.
        const sea_test::AnyImage base = sea_test::Make(code, dstPic, 3);
        sea_test::AnyImage src = sea_test::Make(code, srcPic);
        const SeaImage srcView = src.View();
        for (const Placement &at : placements) {
            for (int mode : {0, 1}) {
                for (int x : at.xs) {
                    for (int y : at.ys) {
                        // Both outputs start from identical bytes. The views are taken from the
                        // copies themselves, since View points a packed image at its own buffer.
                        sea_test::AnyImage a = base, b = base;
                        SeaImage va = a.View(), vb = b.View();
                        // The same clone runs twice over pool memory preset to opposite bit
                        // patterns. Code that uses a scratch byte before writing it would see 0x00
                        // once and 0xFF once, and the outputs could then differ.
                        sea_test::FillFreeMemory(pool, 0x00);
                        const int32_t ra = sea_test::Clone(pool.get(), mode, srcView, at.mask->View(), &va, &va, x, y);
                        sea_test::FillFreeMemory(pool, 0xFF);
                        const int32_t rb = sea_test::Clone(pool.get(), mode, srcView, at.mask->View(), &vb, &vb, x, y);
                        // Success is expected even where the mask misses the image altogether;
                        // such a placement is not an error.
                        ASSERT_EQ(ra, 0) << x << "," << y;
                        ASSERT_EQ(rb, 0);
                        ASSERT_EQ(a.AllBytes(), b.AllBytes()) << "stale pool bytes reached the output at " << x << "," << y;
                        if (a.isHost) {
                            // Checking one image is enough: AllBytes includes the host padding, so
                            // b was just shown to hold the same padding bytes.
                            ASSERT_TRUE(PaddingIntact(a.host));
                        }
                    }
                }
            }
        }
    }
    EXPECT_TRUE(pool.Whole());
}

// In 4:2:2 the region's first two columns next to the left edge are not
// pasted: the load leaves them holding the destination.
TEST(SeaEdges, LeftEdgeColumnsKeepTheDestinationBeforeTheSolve) {
    using namespace ternavo_test;
    // Flat pictures with luma 50 and 200 and equal chroma, so a single luma value tells which
    // image a guide pixel came from.
    const HostImage dst = Pack(Yuv444(20, 10, {50, 128, 128}), LMV_FMT_YUYV);
    const HostImage src = Pack(Yuv444(8, 6, {200, 128, 128}), LMV_FMT_YUYV);
    SeaImage out = MrvView(*dst.get()), source = MrvView(*src.get());
    source.width = 8;
    source.height = 6;
    Bytes region(8, 6, 1, 128);
    MrvPlane view{region.px.data(), 8, 8, 6, {0, 0, 8, 6}};
    TestPool pool(1u << 16);
    PyrPlane guide{};
    // The guide is larger than the 8 x 6 region by two columns on each side and one row above and
    // below.
    ASSERT_EQ(Pyr_PlaneAlloc(pool.get(), &guide, MRV_KIND_U8, 8 + 4, 6 + 2), 0);
    ASSERT_EQ(SEA_LoadGuide(&out, 0, 2, &source, &view, &guide, 0), 0);
    // With that border, guide row 3 is region row 2 and guide column 2 is region column 0. Entries
    // 2 and 3 are the two columns left unpasted, 4 is the first pasted one and 9 is the region's
    // last column.
    const uint8_t *row = guide.data + guide.pitch * 3;
    EXPECT_EQ(row[2], 50);
    EXPECT_EQ(row[3], 50);
    EXPECT_EQ(row[4], 200);
    EXPECT_EQ(row[9], 200);
    Pyr_PlaneFree(pool.get(), &guide);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace

namespace {

// Regions come in raster order of their first pixel with their own values;
// masks of fewer than five pixels are split by the stack bound.
TEST(SeaRegions, SearchOrderValuesAndBound) {
    TestPool pool(1u << 16);
    Bytes m(8, 6);
    // The values 30 and 9 are too low to be blended, yet they belong to their regions: the search
    // joins nonzero pixels and hands their values on.
    m.at(5, 1) = 200, m.at(5, 2) = 30, m.at(4, 2) = 128;  // first: topmost pixel (5, 1)
    m.at(1, 3) = 70, m.at(1, 4) = 255, m.at(2, 4) = 9;
    MrvPlane copy{m.px.data(), 8, 8, 6, {0, 0, 8, 6}};
    MrvPlane region{};
    ASSERT_EQ(MrvPlane_Create(pool.get(), &region, 8, 6), 0);
    // The plane is cleared before each search, so that pixels of an earlier region cannot be taken
    // for part of the next one.
    MrvPlane_Fill(&region, 0);
    int32_t cursor[2] = {0, 0};
    ASSERT_EQ(SEA_NextRegion(pool.get(), &copy, &region, cursor), 1);
    // The rect is left, top, right, bottom with the last two exclusive: columns 4 and 5, rows 1
    // and 2.
    EXPECT_EQ(std::vector<int>(region.rect, region.rect + 4), (std::vector<int>{4, 1, 6, 3}));
    EXPECT_EQ(region.data[1 * region.pitch + 5], 200);
    EXPECT_EQ(region.data[2 * region.pitch + 5], 30);
    EXPECT_EQ(region.data[2 * region.pitch + 4], 128);
    // This pixel belongs to the second region and must not appear yet.
    EXPECT_EQ(region.data[4 * region.pitch + 1], 0);
    // The cursor holds x, then y, of the region's first pixel; passing it back lets the next call
    // go on from there.
    EXPECT_EQ(cursor[0], 5);
    EXPECT_EQ(cursor[1], 1);
    MrvPlane_Fill(&region, 0);
    ASSERT_EQ(SEA_NextRegion(pool.get(), &copy, &region, cursor), 1);
    EXPECT_EQ(std::vector<int>(region.rect, region.rect + 4), (std::vector<int>{1, 3, 3, 5}));
    EXPECT_EQ(region.data[4 * region.pitch + 2], 9);
    // Zero means that no region is left, as opposed to 1 for a region found.
    EXPECT_EQ(SEA_NextRegion(pool.get(), &copy, &region, cursor), 0);
    MrvPlane_Free(pool.get(), &region);

    // Four touching pixels would normally make one region. With a mask this small the search
    // returns them one by one, hence the count of 4.
    Bytes tiny(2, 2, 1, 128);
    MrvPlane t{tiny.px.data(), 2, 2, 2, {0, 0, 2, 2}};
    ASSERT_EQ(MrvPlane_Create(pool.get(), &region, 2, 2), 0);
    int32_t c2[2] = {0, 0};
    int regions = 0;
    while (SEA_NextRegion(pool.get(), &t, &region, c2) == 1) ++regions;
    EXPECT_EQ(regions, 4);
    MrvPlane_Free(pool.get(), &region);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
