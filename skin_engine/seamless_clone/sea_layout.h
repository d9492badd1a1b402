// Where one channel of each layout the clone engine exchanges lives, as
// samplers over the core layout traits that the exchange kernels are written
// over once. A sampler maps a
// window cell (x, y) to its byte: `Row(y)` picks the sample row, `Offset(x)`
// the byte inside it; kSubX / kSubY say whether a sample serves a pair of
// columns / rows (then a store takes the pair's first cell).
#ifndef TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_LAYOUT_H
#define TERNAVO_SKIN_ENGINE_SEAMLESS_CLONE_SEA_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "core/pixel_layout.h"
#include "skin_engine/image/image.h"

namespace sea {

// Bytes from one chroma sample of a channel to the next along a row: one
// packed pair, one interleaved pair, or one byte of its own plane.
template <typename L>
inline constexpr int kChromaStep = L::kPacked || L::kInterleaved ? L::kPairBytes : 1;

// Calls f(L{}) with the layout trait of a format whose chroma is subsampled;
// false for the others.
template <typename F>
bool WithSubsampledLayout(uint32_t format, F &&f) {
    switch (format) {
        case MRV_FMT_YUYV: f(core::Yuyv{}); return true;
        case MRV_FMT_UYVY: f(core::Uyvy{}); return true;
        case MRV_FMT_Y1VY0U: f(core::Y1vy0u{}); return true;
        case MRV_FMT_I422: f(core::I422{}); return true;
        case MRV_FMT_I420: f(core::I420{}); return true;
        case MRV_FMT_NV16: f(core::Nv16{}); return true;
        case MRV_FMT_NV12: f(core::Nv12{}); return true;
        case MRV_FMT_NV21: f(core::Nv21{}); return true;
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
    static ptrdiff_t Offset(int32_t x) { return core::LumaOffset<L>(x); }
};

// Subsampled chroma: one sample per column pair (and row pair for 4:2:0);
// the channel's byte inside a pair is in the base.
template <typename L>
struct ChromaSampler {
    static constexpr int kSubX = L::kShiftX, kSubY = L::kShiftY;
    static int32_t Row(int32_t y) { return y >> L::kShiftY; }
    static ptrdiff_t Offset(int32_t x) { return static_cast<ptrdiff_t>(x >> L::kShiftX) * kChromaStep<L>; }
};

// The base and pitch of channel c (1 or 2) of a subsampled layout.
template <typename L>
inline void ChromaBase(const MrvImage &img, int32_t c, uint8_t **base, int32_t *pitch) {
    const int32_t inPair = c == 1 ? L::kU : L::kV;
    if constexpr (L::kPacked) {
        *base = img.data + inPair;
        *pitch = img.pitch[0];
    } else if constexpr (L::kInterleaved) {
        *base = img.plane[1] + inPair;
        *pitch = img.pitch[1];
    } else {
        *base = img.plane[c];
        *pitch = img.pitch[c];
    }
}

}  // namespace sea

#endif
