// The channel exchange by pixel format, the mask plane, and one scene
// cloned in every format.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "tests/skin_engine/seamless_clone/sea_fixture.h"

namespace {

using namespace ternavo_test;
using sea_test::AllCodes;
using sea_test::AnyImage;
using sea_test::Bytes;
using sea_test::Make;

// The fixed seed gives the same picture on every call within a build, so one scene can be packed
// into many formats and compared. The braces matter too: they guarantee that Y, U and V are drawn
// from left to right.
Yuv444 Noise(int w, int h, uint32_t seed) {
    Yuv444 p(w, h);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) p.Set(x, y, {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))});
    }
    return p;
}

// Works on a copy of the view, but the pixels remain those of the parent image, so a store through
// the window writes into the parent. The pitch is kept as it was. Callers here pass even offsets,
// which puts the window's first column and row at the start of a chroma pair or block.
SeaImage WindowOf(SeaImage img, int x, int y, int w, int h) {
    MrvImg_Offset(&img, x, y);
    img.width = w;
    img.height = h;
    return img;
}

// Gray has channel 0 alone; asking it for channel 1 is an error, as FailuresWriteNothing expects.
int ChannelsOf(uint32_t code) { return code == MRV_FMT_GRAY ? 1 : 3; }

// Loading every channel and storing it back must restore the image byte for byte. The windows, 1 x
// 1 up to 9 x 5 at (4, 2) in a 16 x 12 picture, end at column 13 and row 7 at most, so there are
// always neighbours on each side that a store could spoil.
TEST(SeaExchange, RoundTripEveryFormatAndSize) {
    for (uint32_t code : AllCodes()) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        for (int w = 1; w <= 9; ++w) {
            for (int h = 1; h <= 5; ++h) {
                AnyImage img = Make(code, Noise(16, 12, static_cast<uint32_t>(w * 10 + h)));
                const std::vector<uint8_t> before = img.AllBytes();
                const SeaImage win = WindowOf(img.View(), 4, 2, w, h);
                for (int c = 0; c < ChannelsOf(code); ++c) {
                    // Eight guard bytes follow the tightly packed plane. A load that rounds an odd
                    // width up to a whole pair would run past w * h and overwrite some of them.
                    std::vector<uint8_t> plane(static_cast<size_t>(w) * h + 8, 0xEE);
                    PyrPlane p{plane.data(), MRV_KIND_U8, w, h, w};
                    ASSERT_EQ(SEA_ImageToPlane(&win, &p, c), 0);
                    for (int i = 0; i < 8; ++i) ASSERT_EQ(plane[static_cast<size_t>(w) * h + i], 0xEE);
                    SeaImage out = win;
                    ASSERT_EQ(SEA_PlaneToImage(&out, &p, c), 0);
                }
                ASSERT_EQ(img.AllBytes(), before) << w << "x" << h;
            }
        }
    }
}

// Distinct luma stored into an odd-sized window changes exactly the
// window's luma and nothing else.
TEST(SeaExchange, LumaStoreChangesExactlyTheWindow) {
    for (uint32_t f : kHostFormats) {
        SCOPED_TRACE(FormatName(f));
        for (int w : {1, 3, 5}) {
            const Yuv444 pic = Noise(12, 8, 3);
            HostImage img = Pack(pic, f);
            const Yuv444 before = Unpack(*img.get());
            SeaImage win = WindowOf(MrvView(*img.get()), 2, 2, w, 3);
            std::vector<uint8_t> plane(static_cast<size_t>(w) * 3);
            // The values fall from 251 without wrapping. The largest window has 15 cells and ends
            // at 237, so each cell is unique and a misplaced one shows up.
            for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(251 - i);
            PyrPlane p{plane.data(), MRV_KIND_U8, w, 3, w};
            ASSERT_EQ(SEA_PlaneToImage(&win, &p, 0), 0);
            const Yuv444 after = Unpack(*img.get());
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 12; ++x) {
                    // For w = 5, pixel (4, 3) is inside and takes plane index 1 * 5 + 2 = 7, which
                    // is 244. An odd window ends on the left pixel of a pair, so the right pixel's
                    // luma, often in the same group of bytes, must survive the store.
                    const bool inside = x >= 2 && x < 2 + w && y >= 2 && y < 5;
                    const uint8_t want = inside ? plane[static_cast<size_t>(y - 2) * w + (x - 2)] : before.At(x, y).y;
                    ASSERT_EQ(after.At(x, y).y, want) << "w=" << w << " at " << x << "," << y;
                    ASSERT_EQ(after.At(x, y).u, before.At(x, y).u);
                    ASSERT_EQ(after.At(x, y).v, before.At(x, y).v);
                }
            }
        }
    }
}

TEST(SeaExchange, PartsOfPairsAsWritten) {
    // YUYV, width 5: luma from bytes 0, 2, 4, 6, 8; chroma from groups
    // 0, 0, 1, 1, 2; the store writes groups 0, 1, 2 from cells 0, 2, 4.
    std::vector<uint8_t> row(12);
    // Each byte holds its own offset, so a loaded cell names the byte it was read from.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i);
    SeaImage yuyv{};
    yuyv.width = 5, yuyv.height = 1, yuyv.format = MRV_FMT_YUYV, yuyv.pitch[0] = 12, yuyv.data = row.data();
    uint8_t cells[5];
    PyrPlane p{cells, MRV_KIND_U8, 5, 1, 5};
    ASSERT_EQ(SEA_ImageToPlane(&yuyv, &p, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + 5), (std::vector<uint8_t>{0, 2, 4, 6, 8}));
    ASSERT_EQ(SEA_ImageToPlane(&yuyv, &p, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + 5), (std::vector<uint8_t>{1, 1, 5, 5, 9}));
    const uint8_t stored[5] = {100, 101, 102, 103, 104};
    // The plane p already points at cells, so filling them prepares the store. Cells 1 and 3,
    // holding 101 and 103, are right halves of their pairs and reach no byte.
    std::memcpy(cells, stored, 5);
    ASSERT_EQ(SEA_PlaneToImage(&yuyv, &p, 2), 0);
    EXPECT_EQ(row[3], 100);
    EXPECT_EQ(row[7], 102);
    EXPECT_EQ(row[11], 104);

    // Y1VY0U, width 3: luma cells from bytes 2, 0 and 6 (the lone cell's
    // own pixel, not the one right of the window).
    SeaImage y1 = yuyv;
    // This view shares row with the YUYV one. The store above changed only bytes 3, 7 and 11, so
    // the luma offsets read here are still intact.
    y1.format = MRV_FMT_Y1VY0U;
    y1.width = 3;
    PyrPlane p3{cells, MRV_KIND_U8, 3, 1, 3};
    ASSERT_EQ(SEA_ImageToPlane(&y1, &p3, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + 3), (std::vector<uint8_t>{2, 0, 6}));

    // I420, 3 x 3: chroma row 0 fills plane rows 0 and 1, row 1 fills row 2;
    // the store takes plane rows 0 and 2, columns 0 and 2.
    std::vector<uint8_t> luma(9, 0), u = {10, 11, 12, 13}, v(4, 0);
    SeaImage i420{};
    i420.width = 3, i420.height = 3, i420.format = MRV_FMT_I420;
    i420.plane[0] = luma.data(), i420.plane[1] = u.data(), i420.plane[2] = v.data();
    // Three pixels need two chroma samples per row, because the odd last column has a sample to
    // itself; the same holds for the rows.
    i420.pitch[0] = 3, i420.pitch[1] = i420.pitch[2] = 2;
    uint8_t grid[9];
    PyrPlane g{grid, MRV_KIND_U8, 3, 3, 3};
    ASSERT_EQ(SEA_ImageToPlane(&i420, &g, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(grid, grid + 9), (std::vector<uint8_t>{10, 10, 11, 10, 10, 11, 12, 12, 13}));
    // The plane rows become 50 51 52, 53 54 55 and 56 57 58, so the four kept corners are 50, 52,
    // 56 and 58. There is no averaging over the block.
    for (int i = 0; i < 9; ++i) grid[i] = static_cast<uint8_t>(50 + i);
    ASSERT_EQ(SEA_PlaneToImage(&i420, &g, 1), 0);
    EXPECT_EQ(u, (std::vector<uint8_t>{50, 52, 56, 58}));
}

TEST(SeaExchange, FailuresWriteNothing) {
    // The two buffers hold different fillers, so a copy in either direction, even of a single
    // byte, would be noticed.
    std::vector<uint8_t> pixels(64, 7), plane(64, 9);
    const std::vector<uint8_t> pixelsBefore = pixels, planeBefore = plane;
    struct Case {
        uint32_t format;
        int32_t planeW;
        int32_t channel;
        int32_t result;
    };
    // Plane and image agree in height throughout; only the first case differs in width, 3 against
    // 4. Load and store must refuse each case with the same code.
    const Case cases[] = {
        {MRV_FMT_BGR24, 3, 0, LMV_ERR_IMAGE_MISMATCH}, {3u, 4, 0, LMV_ERR_PLANE_MISMATCH},
        {5u, 4, 1, LMV_ERR_PLANE_MISMATCH},           {MRV_FMT_RGB565, 4, 0, LMV_ERR_UNSUPPORTED_FORMAT},
        {MRV_FMT_Y8U4V4, 4, 0, LMV_ERR_UNSUPPORTED_FORMAT}, {MRV_FMT_YYUV, 4, 0, LMV_ERR_UNSUPPORTED_FORMAT},
        {MRV_FMT_GRAY, 4, 1, LMV_ERR_UNSUPPORTED_FORMAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        SeaImage img{};
        img.width = 4, img.height = 2, img.format = c.format, img.pitch[0] = 16;
        img.data = img.plane[0] = pixels.data();
        PyrPlane p{plane.data(), MRV_KIND_U8, c.planeW, 2, 8};
        EXPECT_EQ(SEA_ImageToPlane(&img, &p, c.channel), c.result);
        EXPECT_EQ(SEA_PlaneToImage(&img, &p, c.channel), c.result);
        EXPECT_EQ(pixels, pixelsBefore);
        EXPECT_EQ(plane, planeBefore);
    }
}

TEST(SeaExchange, MaskPlanes) {
    TestPool pool(1u << 16);
    Bytes bgr(3, 2, 3, 0);
    // Channel 0 and channel 2 differ, so the values 100 to 102 expected below show that the mask
    // plane takes the first byte of each pixel and not the third or a mix of them.
    for (int x = 0; x < 3; ++x) bgr.at(x, 1, 0) = static_cast<uint8_t>(100 + x), bgr.at(x, 1, 2) = 9;
    SeaImage m = bgr.View(SEA_FMT_BGR24), resolved;
    SEA_ResolveFormat(&resolved, &m);
    MrvPlane p{};
    ASSERT_EQ(MrvPlane_Create(pool.get(), &p, 3, 2), 0);
    ASSERT_EQ(SEA_MaskToPlane(&resolved, &p), 0);
    // Rows are reached through the plane's own pitch, since a plane created from the pool need not
    // be packed to its width.
    EXPECT_EQ(p.data[p.pitch + 0], 100);
    EXPECT_EQ(p.data[p.pitch + 2], 102);
    EXPECT_EQ(p.rect[2], 3);
    EXPECT_EQ(p.rect[3], 2);
    resolved.format = MRV_FMT_YUYV;
    EXPECT_EQ(SEA_MaskToPlane(&resolved, &p), LMV_ERR_UNSUPPORTED_FORMAT);
    // The plane has to go back before the pool is checked, or its block would still be
    // outstanding.
    MrvPlane_Free(pool.get(), &p);
    EXPECT_TRUE(pool.Whole());
}

// A chroma pair whose left cell is outside the mask keeps the destination's
// chroma as loaded, though its right cell is pasted and blended.
TEST(SeaExchange, PairStoresItsLeftCell) {
    TestPool pool(1u << 20);
    // Both formats share chroma between two columns but not between rows, so the result depends
    // only on which cell of a pair is inside the mask.
    for (uint32_t f : {LMV_FMT_I422, LMV_FMT_YUYV}) {
        SCOPED_TRACE(FormatName(f));
        HostImage dst = Pack(Yuv444(30, 20, {60, 100, 140}), f);
        const HostImage src = Pack(Yuv444(16, 12, {180, 200, 40}), f);
        Bytes mask(16, 12);
        for (int y = 2; y < 10; ++y) {
            for (int x = 5; x < 12; ++x) mask.at(x, y) = 128;
        }
        // Mask column 5 is image column 9, the right cell of pair (8, 9).
        for (int mode : {0, 7}) {
            // Each mode works on its own copy, so mode 7 does not start from pixels that mode 0
            // has changed.
            HostImage d = dst;
            SeaImage out = MrvView(*d.get());
            ASSERT_EQ(sea_test::Clone(pool.get(), mode, MrvView(*src.get()), mask.View(), &out, &out, 4, 4), 0);
            const Yuv444 got = Unpack(*d.get());
            EXPECT_EQ(got.At(9, 8).u, 100);
            EXPECT_EQ(got.At(9, 8).v, 140);
            if (mode == 7) {
                // Column 10 is mask column 6, the left cell of its pair and inside the mask, so
                // here the source's 200 does reach the image. This shows that the clone ran and
                // that the pair before it was skipped on purpose.
                EXPECT_EQ(got.At(10, 8).u, 200);
            }
        }
        EXPECT_TRUE(pool.Whole());
    }
}

// One scene in every format: luma alike everywhere, chroma alike within each
// subsampling, NV21 the NV12 bytes with the pair swapped.
TEST(SeaAcrossFormats, OneSceneEveryFormat) {
    const Yuv444 dstPic = Noise(48, 40, 5), srcPic = Noise(24, 20, 6);
    Bytes mask(24, 20);
    for (int y = 0; y < 20; ++y) {
        // The disc has a radius a little over 8 and covers mask columns 4 to 20 and rows 2 to 18,
        // which leaves an unset rim on all sides.
        for (int x = 0; x < 24; ++x) mask.at(x, y) = (x - 12) * (x - 12) + (y - 10) * (y - 10) < 70 ? 128 : 0;
    }
    TestPool pool(1u << 20);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::vector<std::pair<uint32_t, AnyImage>> results;
        for (uint32_t code : AllCodes()) {
            // Both are left out because the comparison needs Y, U and V: gray carries no chroma
            // and BGR24 stores colour channels instead.
            if (code == MRV_FMT_GRAY || code == MRV_FMT_BGR24) continue;
            AnyImage dst = Make(code, dstPic), src = Make(code, srcPic);
            SeaImage out = dst.View();
            ASSERT_EQ(sea_test::Clone(pool.get(), mode, src.View(), mask.View(), &out, &out, 12, 10), 0);
            // The clone wrote into dst through its view, so the copy kept here already holds the
            // result.
            results.emplace_back(code, dst);
        }
        auto unpack = [](AnyImage &a) {
            if (a.isHost) return Unpack(*a.host.get());
            Yuv444 p(a.packed.view.width, a.packed.view.height);
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    // Packed images that are not host images are decoded by hand. Apart from
                    // YUV24, the layout read is U, Y, V, Y for each two pixels: x = 5 belongs to
                    // the group at byte 8, with luma at byte 11, U at 8 and V at 10.
                    const uint8_t *row = a.packed.bytes.data() + static_cast<size_t>(y) * a.packed.view.pitch[0];
                    if (a.code == MRV_FMT_YUV24) p.Set(x, y, {row[3 * x], row[3 * x + 1], row[3 * x + 2]});
                    else p.Set(x, y, {row[4 * (x / 2) + 1 + 2 * (x & 1)], row[4 * (x / 2)], row[4 * (x / 2) + 2]});
                }
            }
            return p;
        };
        const Yuv444 ref = unpack(results[0].second);
        std::map<int, Yuv444> byClass;
        for (auto &[code, img] : results) {
            SCOPED_TRACE(testing::Message() << std::hex << code);
            const Yuv444 got = unpack(img);
            EXPECT_EQ(got.y, ref.y);
            // emplace inserts only when the class is new, so the first format of each chroma class
            // becomes the reference and later ones are compared with it.
            auto [it, fresh] = byClass.emplace(MrvFmt_ChromaClass(code), got);
            if (!fresh) {
                EXPECT_EQ(got.u, it->second.u);
                EXPECT_EQ(got.v, it->second.v);
            }
        }
        // Exactly three classes must turn up, so the loop above cannot pass with a whole kind of
        // subsampling absent from the list.
        EXPECT_EQ(byClass.size(), 3u);
        const AnyImage *nv12 = nullptr, *nv21 = nullptr;
        for (auto &[code, img] : results) {
            // These pointers refer to elements of results and stay valid because nothing is added
            // to the vector any more.
            if (code == MRV_FMT_NV12) nv12 = &img;
            if (code == MRV_FMT_NV21) nv21 = &img;
        }
        ASSERT_TRUE(nv12 && nv21);
        const auto &a = nv12->host.planes[1], &b = nv21->host.planes[1];
        // Equal sizes are required first, since the loop below indexes b by the length of a.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i + 1 < a.size(); i += 2) {
            ASSERT_EQ(a[i], b[i + 1]);
            ASSERT_EQ(a[i + 1], b[i]);
        }
        EXPECT_TRUE(pool.Whole());
    }
}

}  // namespace
