// The boost of one eye box: a three-level luma pyramid whose band 1 (and
// band 0 at full scale) and coarse level are lifted where a sample is
// brighter than its edge-preserving smoothing, in proportion to the mask.
#include "memory/mem.h"
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/retouch/eye_bright/teb.h"

namespace {

constexpr int32_t kLevels = 3;
constexpr int32_t kLevelBorder = 4 << (kLevels - 1);
constexpr int32_t kBandBorder = 8;

// Signed detail bands and the unsigned coarse level differ only in range,
// in which samples move the left-to-right state and in the detail threshold.
struct BandSamples {
    using Sample = int8_t;
    static constexpr int32_t kLo = -128, kHi = 127;
    static constexpr int32_t kMinDetail = 1;
    static constexpr bool kStateOnMaskOnly = false;
};
struct LevelSamples {
    using Sample = uint8_t;
    static constexpr int32_t kLo = 0, kHi = 255;
    static constexpr int32_t kMinDetail = -2;
    static constexpr bool kStateOnMaskOnly = true;
};

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One step of the recursive smoothing: the state follows the sample as far
// as the table says the two belong to one surface.
inline int32_t Follow(const uint8_t *table, int32_t state, int32_t sample) {
    int32_t d = state - sample;
    if (d < 0) d = -d;
    const int32_t a = table[d > 255 ? 255 : d];
    return ((255 - a) * sample + a * state + 128) >> 8;
}

template <typename S>
int32_t Boost(MemPool *mem, typename S::Sample *data, int32_t pitch, int32_t w, int32_t h, int32_t gain,
              const MrvPlane *mask, const uint8_t *table) {
    if (w < 1 || h < 1 || gain == 0) return 0;
    // Both passes read the row as it was; the output is written after them.
    int32_t *b = Mem_AllocArray<int32_t>(mem, 2 * static_cast<uint64_t>(w));
    if (b == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t *smooth = b + w;
    const int64_t hstep = (static_cast<int64_t>(mask->width) << 16) / w;
    const int64_t vstep = (static_cast<int64_t>(mask->height) << 16) / h;
    for (int32_t y = 0; y < h; ++y) {
        typename S::Sample *row = data + static_cast<ptrdiff_t>(pitch) * y;
        const uint8_t *m = mask->data + static_cast<ptrdiff_t>(mask->pitch) * ((y * vstep) >> 16);
        for (int32_t x = 0; x < w; ++x) b[x] = row[x];
        int32_t state = b[w - 1];
        for (int32_t x = w - 1; x >= 0; --x) {
            state = Follow(table, state, b[x]);
            smooth[x] = Clamp(state, S::kLo, S::kHi);
        }
        state = b[0];
        for (int32_t x = 0; x < w; ++x) {
            const int32_t mv = m[(x * hstep) >> 16];
            if (!S::kStateOnMaskOnly || mv != 0) state = Follow(table, state, b[x]);
            if (mv == 0) continue;
            const int32_t detail = b[x] - ((smooth[x] + state) >> 1);
            if (detail < S::kMinDetail) continue;
            const int32_t v = (((detail * mv * gain + 4) >> 3) + 256 * b[x]) >> 8;
            row[x] = static_cast<typename S::Sample>(Clamp(v, S::kLo, S::kHi));
        }
    }
    Mem_Free(mem, b);
    return 0;
}

}  // namespace

TebBoostParams TEB_BoostParamsFor(int32_t level, int32_t scale) {
    TebBoostParams p{};
    p.levelCount = kLevels;
    p.channelCount = 1;
    p.gain[0] = scale == 1 ? 4 : 0;
    p.gain[1] = (24 * level + 50) / 100;
    p.gain[2] = ((scale == 2 ? 14 : 16) * level + 50) / 100;
    return p;
}

int32_t TEB_BoostBand(MemPool *mem, int8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t gain,
                      const MrvPlane *mask) {
    // A band at least twice as wide as its mask separates edges more sharply.
    const uint8_t *table = width / mask->width > 1 ? T_STEEP.data() : T_SOFT.data();
    return Boost<BandSamples>(mem, data, pitch, width, height, gain, mask, table);
}

int32_t TEB_BoostLevel(MemPool *mem, uint8_t *data, int32_t pitch, int32_t width, int32_t height, int32_t gain,
                       const MrvPlane *mask) {
    return Boost<LevelSamples>(mem, data, pitch, width, height, gain, mask, T_SOFT.data());
}

int32_t TEB_BoostPyramid(MemPool *mem, MrvImage *eyeView, const MrvPlane *mask, int32_t scale, int32_t level) {
    const TebBoostParams params = TEB_BoostParamsFor(level, scale);
    const PyrSize roi{mask->width * scale, mask->height * scale};
    PyrBorders levelBorders, bandBorders;
    Pyr_SetRect(&levelBorders, kLevelBorder);
    Pyr_SetRect(&bandBorders, kBandBorder);
    PyrPyramid pyr{};
    int32_t r = Pyr_Create(mem, &pyr, static_cast<int32_t>(eyeView->format), eyeView->width, eyeView->height, &roi,
                           &levelBorders, &bandBorders, params.levelCount, 0, 1);
    if (r == 0) {
        Pyr_SetRoi(&pyr, 0, 0, roi.width, roi.height, roi.width, roi.height);
        r = Pyr_TransferImage(&pyr, eyeView, 1);
    }
    PyrChannel *luma = pyr.channels;
    if (r == 0) r = Pyr_DecomposeChannel(mem, luma);
    for (int32_t k = scale == 1 ? 0 : 1; k < params.levelCount && r == 0; ++k) {
        PyrPlane in{};
        if (k < params.levelCount - 1) {
            Pyr_PaddedPlaneInterior(&in, &luma->bands[k]);
            r = TEB_BoostBand(mem, reinterpret_cast<int8_t *>(in.data), in.pitch, in.width, in.height,
                              params.gain[k], mask);
        } else {
            Pyr_PaddedPlaneInterior(&in, &luma->levels[k]);
            r = TEB_BoostLevel(mem, in.data, in.pitch, in.width, in.height, params.gain[k], mask);
        }
    }
    for (int32_t k = params.levelCount - 2; k >= 0 && r == 0; --k)
        r = Pyr_CollapseLevel(mem, &luma->levels[k], &luma->bands[k], &luma->levels[k + 1]);
    if (r == 0) r = Pyr_TransferImage(&pyr, eyeView, 0);
    Pyr_Free(mem, &pyr);
    return r;
}
