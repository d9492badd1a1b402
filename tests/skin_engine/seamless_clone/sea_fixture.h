// Shared pieces of the seamless-clone tests: owned 8-bit and packed images
// with SeaImage views, one-call clones, and the pool helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "skin_engine/seamless_clone/sea_internal.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace sea_test {

// An image of `channels` bytes per pixel in one exactly sized buffer.
struct Bytes {
    int w = 0, h = 0, channels = 1;
    std::vector<uint8_t> px;

    Bytes() = default;
    Bytes(int width, int height, int ch = 1, uint8_t fill = 0)
        : w(width), h(height), channels(ch), px(static_cast<size_t>(width) * height * ch, fill) {}
    uint8_t &at(int x, int y, int c = 0) { return px[(static_cast<size_t>(y) * w + x) * channels + c]; }
    uint8_t at(int x, int y, int c = 0) const { return px[(static_cast<size_t>(y) * w + x) * channels + c]; }
    // GRAY for one channel, the given code otherwise; a packed view.
    SeaImage View(int32_t format = SEA_FMT_GRAY);
};

// Random texture in lo..hi.
Bytes Texture(int w, int h, int channels, uint32_t seed, int lo = 0, int hi = 255);

// One engine, source and mask set, one SEA_Process; released afterwards.
int32_t Clone(MemPool *pool, int32_t mode, const SeaImage &source, const SeaImage &mask, const SeaImage *background,
              SeaImage *out, int32_t x, int32_t y);
// Grey clone in place of `dst`.
int32_t CloneGray(MemPool *pool, int32_t mode, Bytes &src, Bytes &mask, Bytes &dst, int32_t x, int32_t y);

// Writes `byte` into all free memory of the pool (one free block).
void FillFreeMemory(ternavo_test::TestPool &pool, uint8_t byte);

// A YUV24 or UYVY image built from a 4:4:4 picture (the host builders have
// neither): owned bytes plus a resolved view.
struct Packed {
    std::vector<uint8_t> bytes;
    SeaImage view{};
};
Packed PackYuv24(const ternavo_test::Yuv444 &pic);
Packed PackUyvy(const ternavo_test::Yuv444 &pic);

// Any layout the exchange handles (the host layouts, GRAY, BGR24, YUV24,
// UYVY), owned, with a resolved view.
struct AnyImage {
    ternavo_test::HostImage host;
    Packed packed;
    bool isHost = false;
    uint32_t code = 0;
    SeaImage View();
    // Every byte of every plane (padding of host images included).
    std::vector<uint8_t> AllBytes() const;
};
// `padding` applies to the host layouts only.
AnyImage Make(uint32_t code, const ternavo_test::Yuv444 &pic, int padding = 0);
std::vector<uint32_t> AllCodes();

// The paste the solve starts from: background where the mask is 64 or less
// (or outside it), source elsewhere; mask and source at (x, y).
Bytes Pasted(const Bytes &dst, const Bytes &src, const Bytes &mask, int x, int y);
// The closed-form membrane of one run: source s, end values dl, dr.
std::vector<double> ClosedForm(const std::vector<double> &s, double dl, double dr);

}  // namespace sea_test
