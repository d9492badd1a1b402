// Colour-conversion rows: every variant against the plain rows through the
// harness, and against the single-pixel converters on every 24-bit input.
#include <gtest/gtest.h>

#include <vector>

#include "core/convert.h"
#include "tests/kernels/kernel_check.h"

namespace {

using kernel_check::Call;
using kernel_check::Exact;
using kernel_check::Image;
using kernel_check::Shape;

// The table entry is a template argument, so one body serves both directions and each instance
// still has the plain signature the harness entry takes.
template <mrv_cvt::RowsFn mrv_cvt::RowKernels::*Entry>
std::vector<uint8_t> RunConvert(uint32_t features, const Shape &s, Call &call) {
    const mrv_cvt::RowsFn rows = mrv_cvt::KernelsFor(features).*Entry;
    std::mt19937 rng(s.seed);
    const size_t rowBytes = 3 * static_cast<size_t>(s.width);
    // The whole picture out of place (padded rows) and in place.
    Image src(rowBytes, s.height, 5), dst(rowBytes, s.height, 3), inPlace(rowBytes, s.height, 5);
    src.bytes.FillWith(s.fill, rng);
    dst.bytes.Set(0xA5);
    std::copy(src.bytes.data(), src.bytes.data() + src.bytes.size(), inPlace.bytes.data());
    call([&] { rows(src.bytes.data(), (int32_t)src.pitch, dst.bytes.data(), (int32_t)dst.pitch, s.width, s.height); });
    call([&] {
        rows(inPlace.bytes.data(), (int32_t)inPlace.pitch, inPlace.bytes.data(), (int32_t)inPlace.pitch, s.width,
             s.height);
    });
    // Whole buffers are joined, padding included, so a kernel that writes past the end of a row
    // changes the result.
    std::vector<uint8_t> out = kernel_check::Concat({&dst.bytes, &inPlace.bytes});
    // Each row on its own, in buffers of exactly one row.
    for (int32_t y = 0; y < s.height; ++y) {
        // With no padding after the row, an access past its last pixel leaves the buffer. The
        // generator runs on, so these rows differ from those of the picture.
        Exact in(rowBytes), row(rowBytes);
        in.FillWith(s.fill, rng);
        row.Set(0xA5);
        call([&] { rows(in.data(), (int32_t)rowBytes, row.data(), (int32_t)rowBytes, s.width, 1); });
        row.AppendTo(out);
    }
    return out;
}

const void *PickYuv24ToBgr(uint32_t f) { return (const void *)mrv_cvt::KernelsFor(f).yuv24ToBgr; }
const void *PickBgrToYuv24(uint32_t f) { return (const void *)mrv_cvt::KernelsFor(f).bgrToYuv24; }

KERNEL_CHECK_ENTRY(convert, yuv24ToBgr, RunConvert<&mrv_cvt::RowKernels::yuv24ToBgr>, PickYuv24ToBgr);
KERNEL_CHECK_ENTRY(convert, bgrToYuv24, RunConvert<&mrv_cvt::RowKernels::bgrToYuv24>, PickBgrToYuv24);

// Every 24-bit input through each kernel, in place and out of place, against
// the single-pixel converter. 4096 rows of 4096 pixels, padded pitch.
TEST(Convert, KernelsMatchPixelConvertersOnEveryInput) {
    constexpr int32_t kWidth = 4096, kHeight = 4096, kPitch = 3 * kWidth + 5;
    std::vector<uint8_t> src(static_cast<size_t>(kPitch) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The pixel's position is its value, and 4096 * 4096 is 2^24, so each input occurs
            // exactly once. Row 1, pixel 2 is 4098, or 0x001002, stored as 00 10 02.
            const uint32_t v = static_cast<uint32_t>(y) * kWidth + static_cast<uint32_t>(x);
            uint8_t *p = &src[static_cast<size_t>(y) * kPitch + 3 * x];
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(3 * kWidth) * kHeight);
    // The entry points, then each level's table on its own.
    std::vector<mrv_cvt::RowKernels> variants = {{MrvCvt_Yuv24ToBgr, MrvCvt_BgrToYuv24}};
    for (const kernel_check::Level &l : kernel_check::Levels()) {
        const mrv_cvt::RowKernels k = mrv_cvt::KernelsFor(l.features);
        // Only the last kept pair is compared, and one differing pointer is enough to add a level.
        // A kernel shared by two levels can therefore run twice.
        if (k.yuv24ToBgr != variants.back().yuv24ToBgr || k.bgrToYuv24 != variants.back().bgrToYuv24)
            variants.push_back(k);
    }
    for (size_t run = 0; run < 2 * variants.size(); ++run) {
        // Even runs convert to BGR and odd runs to YUV; run 3 is variant 1, direction 1.
        const int direction = static_cast<int>(run % 2);
        const auto kernel = direction == 0 ? variants[run / 2].yuv24ToBgr : variants[run / 2].bgrToYuv24;
        kernel(src.data(), kPitch, out.data(), 3 * kWidth, kWidth, kHeight);
        // A fresh copy is needed each time, since the conversion overwrites it and src has to stay
        // intact for the later runs and the lookup below.
        std::vector<uint8_t> inPlace = src;
        kernel(inPlace.data(), kPitch, inPlace.data(), kPitch, kWidth, kHeight);
        // Wrong bytes are counted and reported once per run, as a check per byte could print
        // millions of failures.
        int64_t mismatches = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t *s = &src[static_cast<size_t>(y) * kPitch + 3 * x];
                uint32_t expect[3];
                if (direction == 0) {
                    uint32_t rgb = 0;
                    MrvCvt_PixelYuvToRgb((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2], &rgb);
                    // The packed result has red on top while the row stores blue first: 0x112233
                    // must come out as 33 22 11. The top part is not masked, so a stray bit above
                    // the 24 counts as a mismatch.
                    expect[0] = rgb & 0xFF, expect[1] = (rgb >> 8) & 0xFF, expect[2] = rgb >> 16;
                } else {
                    uint32_t yuv = 0;
                    // Here the row holds blue first, so its third byte goes on top: bytes 10 20 30
                    // become 0x302010.
                    MrvCvt_PixelRgbToYuv((uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0], &yuv);
                    expect[0] = yuv >> 16, expect[1] = (yuv >> 8) & 0xFF, expect[2] = yuv & 0xFF;
                }
                const uint8_t *o = &out[static_cast<size_t>(y) * 3 * kWidth + 3 * x];
                // The two results have different pitches: out is packed, while inPlace keeps the 5
                // spare bytes per row of src.
                const uint8_t *q = &inPlace[static_cast<size_t>(y) * kPitch + 3 * x];
                for (int c = 0; c < 3; ++c) mismatches += (o[c] != expect[c]) + (q[c] != expect[c]);
            }
        }
        EXPECT_EQ(mismatches, 0) << "variant " << run / 2 << " direction " << direction;
    }
}

}  // namespace
