// The whole-image copy of processing.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "engine/image_records.h"
#include "tests/support/images.h"

namespace ternavo_test {
namespace {

// Each step of the generator wraps modulo 2^32, so equal seeds give equal pictures. The samples
// come from the top three bytes; the low byte is left out because it repeats after at most 256
// steps.
Yuv444 Noise(int w, int h, uint32_t seed) {
    Yuv444 pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            pic.Set(x, y, {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                           static_cast<uint8_t>(seed >> 8)});
        }
    return pic;
}

// Every pixel byte of every plane equal; the destination's padding untouched.
void ExpectSamePixels(const HostImage &src, const HostImage &dst) {
    // Only the pixel bytes of a row are compared, each plane stepped by its own pitch, so the two
    // images may have different pitches. A failed ASSERT leaves this helper alone: the padding
    // check is skipped and the calling test goes on.
    const uint32_t format = src.image.format;
    for (int p = 0; p < 3; ++p) {
        const int32_t rowBytes = HostRowBytes(format, p, src.image.width);
        for (int32_t y = 0; y < HostPlaneRows(format, p, src.image.height); ++y)
            ASSERT_EQ(std::memcmp(src.image.plane[p] + static_cast<size_t>(y) * src.image.pitch[p],
                                  dst.image.plane[p] + static_cast<size_t>(y) * dst.image.pitch[p], rowBytes),
                      0)
                << FormatName(format) << " plane " << p << " row " << y;
    }
    EXPECT_TRUE(PaddingIntact(dst)) << FormatName(format);
}

TEST(CopyImage, RowByRowAcrossDifferentPitchesAndOddSizes) {
    for (uint32_t format : kHostFormats) {
        // 7 x 5 makes both chroma dimensions round up in the subsampled formats, 8 x 6 divides
        // evenly, and 1 x 1 is the smallest picture.
        for (const auto &[w, h] : {std::pair{7, 5}, std::pair{8, 6}, std::pair{1, 1}}) {
            const HostImage src = Pack(Noise(w, h, format + w), format, 3);
            HostImage dst = Pack(Yuv444(w, h), format, 9);
            ASSERT_EQ(_CopyImage(src.get(), dst.get()), 0) << FormatName(format);
            ExpectSamePixels(src, dst);
            // And back into tighter rows than the source's.
            HostImage tight = Pack(Yuv444(w, h), format, 0);
            ASSERT_EQ(_CopyImage(dst.get(), tight.get()), 0);
            // Compared with src rather than dst, so one check covers both copies.
            ExpectSamePixels(src, tight);
        }
    }
}

// Five luma rows need (5 + 1) / 2 = 3 chroma rows. A copy that rounded down would move two and
// leave the third as it was.
TEST(CopyImage, OddHeightI420CopiesTheWholeLastChromaRow) {
    const HostImage src = Pack(Noise(6, 5, 99), LMV_FMT_I420);
    HostImage dst = Pack(Yuv444(6, 5), LMV_FMT_I420);
    ASSERT_EQ(_CopyImage(src.get(), dst.get()), 0);
    EXPECT_TRUE(src == dst);  // tight pitches: every byte of every plane
}

TEST(CopyImage, RefusesMismatchesAndBrokenPlanes) {
    const HostImage src = Pack(Noise(8, 8, 1), LMV_FMT_NV12);
    HostImage dst = Pack(Yuv444(8, 8), LMV_FMT_NV12);
    HostImage wide = Pack(Yuv444(10, 8), LMV_FMT_NV12);
    // NV21 has the same size and plane shapes as NV12 and differs only in chroma order, so the
    // format itself has to be compared.
    HostImage nv21 = Pack(Yuv444(8, 8), LMV_FMT_NV21);
    EXPECT_EQ(_CopyImage(src.get(), wide.get()), LMV_ERR_IMAGE_MISMATCH);
    EXPECT_EQ(_CopyImage(src.get(), nv21.get()), LMV_ERR_IMAGE_MISMATCH);
    HostImage gray = src, grayDst = dst;
    // Both sides get the same format, so the mismatch check passes and the format check is the one
    // that answers.
    gray.image.format = grayDst.image.format = LMV_FMT_GRAY;
    EXPECT_EQ(_CopyImage(gray.get(), grayDst.get()), LMV_ERR_UNSUPPORTED_FORMAT);
    HostImage shortPitch = dst;
    // An NV12 chroma row of width 8 holds four U, V pairs, 8 bytes, so a pitch of 6 is too short.
    shortPitch.image.pitch[1] = 6;
    EXPECT_EQ(_CopyImage(src.get(), shortPitch.get()), LMV_ERR_INVALID_PARAM);
    HostImage noChroma = src;
    noChroma.image.plane[1] = nullptr;
    EXPECT_EQ(_CopyImage(noChroma.get(), dst.get()), LMV_ERR_INVALID_PARAM);
    // Of the calls above, only the one with the missing chroma plane writes to dst itself. Its
    // luma plane is valid, so a copy that checked each plane just before moving it would already
    // have changed the first byte.
    EXPECT_TRUE(PaddingIntact(dst));
    EXPECT_EQ(dst.planes[0][0], Pack(Yuv444(8, 8), LMV_FMT_NV12).planes[0][0]);  // nothing copied
}

// The result is a zero-based index: "lens-" takes 0 to 4, so the match starts at 5. Case counts,
// and a null text gives -1 instead of being read.
TEST(StrFind, FirstOccurrenceOrMinusOne) {
    EXPECT_EQ(_StrFind("lens-actual", "actual"), 5);
    EXPECT_EQ(_StrFind("Actual", "actual"), -1);
    EXPECT_EQ(_StrFind("", "actual"), -1);
    EXPECT_EQ(_StrFind("actual", ""), -1);
    EXPECT_EQ(_StrFind(nullptr, "a"), -1);
}

}  // namespace
}  // namespace ternavo_test
