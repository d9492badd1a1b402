// Test images: paint in YUV 4:4:4, then pack into any of the eight host
// layouts (odd sizes and padded pitches included) as an LmvImage that owns
// its planes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/lumivelle.h"

namespace ternavo_test {

struct Yuv {
    uint8_t y, u, v;
};

// Full-range BT.601 in the skin engine's fixed point, for painting by RGB.
Yuv YuvFromRgb(int r, int g, int b);

// A full-resolution picture with one sample of each channel per pixel.
struct Yuv444 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;

    Yuv444() = default;
    Yuv444(int w, int h, Yuv fill = {16, 128, 128});
    void Fill(Yuv c);
    void Set(int x, int yy, Yuv c);
    Yuv At(int x, int yy) const;
    bool Inside(int x, int yy) const { return x >= 0 && yy >= 0 && x < width && yy < height; }
};

// The eight formats of reset and processing.
extern const std::array<uint32_t, 8> kHostFormats;
const char *FormatName(uint32_t format);

// Byte written into pitch padding, so tests can see stray writes.
constexpr uint8_t kPadByte = 0xCD;

// An LmvImage with its own storage. Copyable (planes are re-pointed).
class HostImage {
public:
    HostImage() = default;
    HostImage(const HostImage &other);
    HostImage &operator=(const HostImage &other);

    LmvImage image{};
    std::array<std::vector<uint8_t>, 4> planes;

    LmvImage *get() { return &image; }
    const LmvImage *get() const { return &image; }
    // Bytes of every plane, padding included.
    bool operator==(const HostImage &other) const;
    // Points image.plane at the owned storage (after the storage changed).
    void Repoint();
};

// Packs `pic` into `format`; each row gets `padding` extra bytes of kPadByte.
// Chroma of a 4:2:2 pair or 4:2:0 block is the rounded mean of its pixels; an
// odd last column or row averages what is there.
HostImage Pack(const Yuv444 &pic, uint32_t format, int padding = 0);
// Reads a host image back to 4:4:4 (shared chroma repeated).
Yuv444 Unpack(const LmvImage &image);
// Bytes of one row of plane i of a host format at width w (0 if unused).
int32_t HostRowBytes(uint32_t format, int plane, int width);
// Rows of plane i at height h (0 if unused).
int32_t HostPlaneRows(uint32_t format, int plane, int height);
// True when every byte of pitch padding still holds kPadByte.
bool PaddingIntact(const HostImage &img);

// A binary PPM (P6) as 4:4:4 (tests/data holds the portrait in this form).
Yuv444 ReadPpm(const std::string &path);

}  // namespace ternavo_test
