// The pixel-layout facts of the host layouts, written once: for each layout
// its planes, chroma subsampling, bytes per pixel pair and the byte offsets of
// Y0, Y1, U and V. Every subsystem keeps its own format codes as a thin table
// onto these traits; kernels are written once over a trait and pick it once
// per call (template <typename L>).
#ifndef TERNAVO_CORE_PIXEL_LAYOUT_H
#define TERNAVO_CORE_PIXEL_LAYOUT_H

#include <stdint.h>

namespace core {

// Planes: 1 packed 4:2:2 pairs, 2 luma plus one plane of interleaved chroma
// pairs, 3 luma and two chroma planes. Chroma of pixel (x, y) sits at
// (x >> kShiftX, y >> kShiftY). A pixel pair (pixels 2i and 2i + 1) takes
// kPairBytes bytes of plane 0; kY0 and kY1 are the offsets of its two lumas
// there. kU and kV are offsets inside the 4-byte pair (packed), inside the
// 2-byte chroma pair (interleaved), or 0 (each in its own plane).
template <int Planes, int ShiftX, int ShiftY, int Y0, int Y1, int U, int V>
struct PixelLayout {
    static constexpr int kPlanes = Planes;
    static constexpr bool kPacked = Planes == 1, kInterleaved = Planes == 2;
    static constexpr int kShiftX = ShiftX, kShiftY = ShiftY;
    static constexpr int kPairBytes = Planes == 1 ? 4 : 2;
    static constexpr int kY0 = Y0, kY1 = Y1, kU = U, kV = V;
};

// The eight host layouts.
using Yuyv = PixelLayout<1, 1, 0, 0, 2, 1, 3>;    // bytes Y0 U Y1 V
using Y1vy0u = PixelLayout<1, 1, 0, 2, 0, 3, 1>;  // bytes Y1 V Y0 U
using I420 = PixelLayout<3, 1, 1, 0, 1, 0, 0>;
using I422 = PixelLayout<3, 1, 0, 0, 1, 0, 0>;
using I444 = PixelLayout<3, 0, 0, 0, 1, 0, 0>;
using Nv12 = PixelLayout<2, 1, 1, 0, 1, 0, 1>;
using Nv21 = PixelLayout<2, 1, 1, 0, 1, 1, 0>;
using Nv16 = PixelLayout<2, 1, 0, 0, 1, 0, 1>;
// Two more packed orders some subsystems read or draw.
using Uyvy = PixelLayout<1, 1, 0, 1, 3, 0, 2>;    // bytes U Y0 V Y1
using Yyuv = PixelLayout<1, 1, 0, 0, 1, 2, 3>;    // bytes Y0 Y1 U V

// The same facts as a value, for tables chosen at run time.
struct PixelLayoutFacts {
    int32_t planes, shiftX, shiftY, pairBytes, y0, y1, u, v;
};
template <typename L>
inline constexpr PixelLayoutFacts kFactsOf = {L::kPlanes, L::kShiftX, L::kShiftY, L::kPairBytes,
                                              L::kY0,     L::kY1,     L::kU,      L::kV};

// A pixel as one value: channel 0 (Y) in bits 16-23, channel 1 (U) in 8-15,
// channel 2 (V) in 0-7.
inline constexpr uint32_t Pack(uint32_t c0, uint32_t c1, uint32_t c2) { return (c0 << 16) | (c1 << 8) | c2; }
inline constexpr uint8_t C0(uint32_t v) { return static_cast<uint8_t>(v >> 16); }
inline constexpr uint8_t C1(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
inline constexpr uint8_t C2(uint32_t v) { return static_cast<uint8_t>(v); }

// Byte offset, in a row of packed pairs, of the pair that holds pixel x and
// of pixel x's luma.
inline int32_t PairOffset(int32_t x) { return (x >> 1) * 4; }
template <typename L>
inline int32_t LumaOffset(int32_t x) {
    return (x >> 1) * 4 + ((x & 1) ? L::kY1 : L::kY0);
}

}  // namespace core

#endif
