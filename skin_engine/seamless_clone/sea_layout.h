// Where one channel of each layout the clone engine exchanges lives, as
// samplers the exchange kernels are written over once. A sampler maps a
// window cell (x, y) to its byte: `Row(y)` picks the sample row, `Offset(x)`
// the byte inside it; kSubX / kSubY say whether a sample serves a pair of
// columns / rows (then a store takes the pair's first cell).
#ifndef TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_LAYOUT_H
#define TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "skin_engine/image/image.h"

namespace sea {

// Where a layout keeps its chroma: in the one packed row, in one interleaved
// plane (plane 1), or in a plane per channel (plane c).
enum ChromaHome { kChromaPacked, kChromaInterleaved, kChromaSeparate };

// Packed 4:2:2 pairs: byte offsets of the even and odd pixel's luma, U, V.
template <int Y0, int Y1, int U, int V>
struct Packed422Layout {
    static constexpr int kY0 = Y0, kY1 = Y1, kU = U, kV = V;
    static constexpr ChromaHome kHome = kChromaPacked;
    static constexpr int kChromaStep = 4;
    static constexpr int kShiftY = 0;
};

// Planar layouts with subsampled chroma. Interleaved ones give the bytes of
// U and V inside a pair; separate planes have one byte per sample.
template <ChromaHome Home, int ShiftY, int U, int V>
struct PlanarLayout {
    static constexpr int kU = U, kV = V;
    static constexpr ChromaHome kHome = Home;
    static constexpr int kChromaStep = Home == kChromaInterleaved ? 2 : 1;
    static constexpr int kShiftY = ShiftY;
};

using LayoutYuyv = Packed422Layout<0, 2, 1, 3>;
using LayoutUyvy = Packed422Layout<1, 3, 0, 2>;
using LayoutY1vy0u = Packed422Layout<2, 0, 3, 1>;
using LayoutI422 = PlanarLayout<kChromaSeparate, 0, 0, 0>;
using LayoutI420 = PlanarLayout<kChromaSeparate, 1, 0, 0>;
using LayoutNv16 = PlanarLayout<kChromaInterleaved, 0, 0, 1>;
using LayoutNv12 = PlanarLayout<kChromaInterleaved, 1, 0, 1>;
using LayoutNv21 = PlanarLayout<kChromaInterleaved, 1, 1, 0>;

// Calls f(L{}) for the layouts with subsampled chroma; false for the others.
template <typename F>
bool WithSubsampledLayout(uint32_t format, F &&f) {
    switch (format) {
        case MRV_FMT_YUYV: f(LayoutYuyv{}); return true;
        case MRV_FMT_UYVY: f(LayoutUyvy{}); return true;
        case MRV_FMT_Y1VY0U: f(LayoutY1vy0u{}); return true;
        case MRV_FMT_I422: f(LayoutI422{}); return true;
        case MRV_FMT_I420: f(LayoutI420{}); return true;
        case MRV_FMT_NV16: f(LayoutNv16{}); return true;
        case MRV_FMT_NV12: f(LayoutNv12{}); return true;
        case MRV_FMT_NV21: f(LayoutNv21{}); return true;
        default: return false;
    }
}

// A byte per cell: row y, byte x * step (the channel's index is in the base).
struct FullSampler {
    static constexpr int kSubX = 0, kSubY = 0;
    int32_t step;
    static int32_t Row(int32_t y) { return y; }
    ptrdiff_t Offset(int32_t x) const { return static_cast<ptrdiff_t>(x) * step; }
};

// Luma of a packed pair layout: each cell its own byte of its pair.
template <typename L>
struct PackedLumaSampler {
    static constexpr int kSubX = 0, kSubY = 0;
    static int32_t Row(int32_t y) { return y; }
    static ptrdiff_t Offset(int32_t x) { return static_cast<ptrdiff_t>(x >> 1) * 4 + ((x & 1) != 0 ? L::kY1 : L::kY0); }
};

// Subsampled chroma: one sample per column pair (and row pair for 4:2:0);
// the channel's byte inside a pair is in the base.
template <typename L>
struct ChromaSampler {
    static constexpr int kSubX = 1, kSubY = L::kShiftY;
    static int32_t Row(int32_t y) { return y >> L::kShiftY; }
    static ptrdiff_t Offset(int32_t x) { return static_cast<ptrdiff_t>(x >> 1) * L::kChromaStep; }
};

// The base and pitch of channel c (1 or 2) of a subsampled layout.
template <typename L>
inline void ChromaBase(const MrvImage &img, int32_t c, uint8_t **base, int32_t *pitch) {
    const int32_t inPair = c == 1 ? L::kU : L::kV;
    if constexpr (L::kHome == kChromaPacked) {
        *base = img.data + inPair;
        *pitch = img.pitch[0];
    } else if constexpr (L::kHome == kChromaInterleaved) {
        *base = img.plane[1] + inPair;
        *pitch = img.pitch[1];
    } else {
        *base = img.plane[c];
        *pitch = img.pitch[c];
    }
}

}  // namespace sea

#endif
