// Pair kernels of the six camera layouts: the YCbCr-direct multiply, the
// pair ratio, and the YUYV screen, add and dodge. One template over the pair
// layout, picked once per call.
#include <algorithm>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/blend_kernels.h"
#include "makeup/toolkit/pixel_layouts.h"

namespace pmr_blend {

namespace {

using namespace pmr_pixel;

// Runs op(m0, m1, Y0, Y1, U, V, chromaRow) over every pair of the even region.
// op is a local copy, so the byte stores cannot alias its coefficients.
template <typename L, typename Op>
void EachPair(PmrImage *image, const LmvMask *mask, Region r, const Op op) {
    for (int32_t y = r.y0; y < r.y1; ++y) {
        uint8_t *luma = L::Luma(image, y), *u = L::U(image, y), *v = L::V(image, y);
        const uint8_t *m = MaskRow(mask, y);
        const bool chroma = L::ChromaRow(y);
        for (int32_t x = r.x0; x < r.x1; x += 2) {
            const ptrdiff_t i = x >> 1;
            op(m[x], m[x + 1], luma[i * L::kYStep + L::kY0], luma[i * L::kYStep + L::kY1], u[i * L::kCStep],
               v[i * L::kCStep], chroma);
        }
    }
}

// Products with the intensity stay in 64 bits: any int32 level is safe.
// (I*A + (256 - I)*256*Y) >> 16 is written as Y + ((I*m*(T - Y)) >> 16),
// the same value with one product less (65536*Y leaves the shift exact).
struct MultiplyPair {
    ColourMatrix k;
    int64_t level;
    uint8_t Luma(int32_t yv, int32_t m, int64_t chromaTerm) const {
        const int64_t t = (int64_t{yv} * k.ly + chromaTerm) >> 23;
        return static_cast<uint8_t>(Clamp255(yv + ((level * m * (t - yv)) >> 16)));
    }
    uint8_t Chroma(int32_t c, int32_t mA, int64_t t) const {
        return static_cast<uint8_t>(Clamp255(c + ((level * mA * (t - c)) >> 16) + 128));
    }
    void operator()(int32_t m0, int32_t m1, uint8_t &y0, uint8_t &y1, uint8_t &cu, uint8_t &cv, bool chroma) const {
        if (m0 <= 1 && m1 <= 1) return;
        const int32_t u = cu - 128, v = cv - 128, ya = y0, yb = y1;
        const int64_t kY = int64_t{k.kyu} * u + int64_t{k.kyv} * v;
        y0 = Luma(ya, m0, kY);
        y1 = Luma(yb, m1, kY);
        if (!chroma) return;
        const int32_t mA = (m0 + m1) / 2, yA = (ya + yb) / 2;
        const int64_t tu = (int64_t{yA} * k.lu + int64_t{u} * k.kuu + int64_t{v} * k.kuv) >> 23;
        const int64_t tv = (int64_t{yA} * k.lv + int64_t{u} * k.kvu + int64_t{v} * k.kvv) >> 23;
        cu = Chroma(u, mA, tu);
        cv = Chroma(v, mA, tv);
    }
};

int32_t Channel(uint32_t packed, int k) { return static_cast<int32_t>((packed >> (16 - 8 * k)) & 0xFF); }
uint32_t Ycc(int32_t y, int32_t u, int32_t v) {
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(u) << 8) | static_cast<uint32_t>(v);
}

// Both pixels through RGB: per-channel t from f(p, c, m), the pair's chroma
// the mean of the two results. Mix is (p, t) -> out before clamping.
template <typename PerChannel>
void ThroughRgb(const int32_t c[3], int32_t m0, int32_t m1, uint8_t &y0, uint8_t &y1, uint8_t &cu, uint8_t &cv,
                bool chroma, const PerChannel &f) {
    const uint32_t in[2] = {PmrConv_YCbCrToRGB(Ycc(y0, cu, cv)), PmrConv_YCbCrToRGB(Ycc(y1, cu, cv))};
    const int32_t m[2] = {m0, m1};
    uint32_t out[2];
    for (int i = 0; i < 2; ++i) {
        uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k)
            rgb |= static_cast<uint32_t>(Clamp255(f(Channel(in[i], k), c[k], m[i]))) << (16 - 8 * k);
        out[i] = PmrConv_RGBToYCbCr(rgb);
    }
    y0 = static_cast<uint8_t>(out[0] >> 16);
    y1 = static_cast<uint8_t>(out[1] >> 16);
    if (!chroma) return;
    cu = static_cast<uint8_t>((((out[0] >> 8) & 0xFF) + ((out[1] >> 8) & 0xFF)) / 2);
    cv = static_cast<uint8_t>(((out[0] & 0xFF) + (out[1] & 0xFF)) / 2);
}

}  // namespace

bool PairMultiply(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity) {
    const MultiplyPair op{MatrixOf(ColourChannel(colour, 0), ColourChannel(colour, 1), ColourChannel(colour, 2)),
                          intensity};
    return WithPairLayout(image->format, [&]<typename L>() { EachPair<L>(image, mask, r, op); });
}

bool PairRatio(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity) {
    const int32_t c[3] = {ColourChannel(colour, 0), ColourChannel(colour, 1), ColourChannel(colour, 2)};
    const int64_t level = intensity, mean = (int64_t{c[0]} + c[1] + c[2]) / 3;
    const int64_t base = (level * (255 - mean) / 255) / 3;
    auto op = [=](int32_t m0, int32_t m1, uint8_t &y0, uint8_t &y1, uint8_t &cu, uint8_t &cv, bool chroma) {
        if (m0 <= 1 && m1 <= 1) return;
        const int64_t alpha = base + (((mean + 255) * level * y0) >> 16);  // from the left luma, for both
        ThroughRgb(c, m0, m1, y0, y1, cu, cv, chroma, [alpha](int64_t p, int64_t ck, int64_t m) {
            // Both factors are bytes: the division fits 32 bits.
            const int64_t ratio = std::min(static_cast<int32_t>(ck * p) / static_cast<int32_t>(p - ck + 256), 255);
            return p - ((alpha * m * (p - ratio)) >> 16);
        });
    };
    return WithPairLayout(image->format, [&]<typename L>() { EachPair<L>(image, mask, r, op); });
}

void YuyvMix(PmrImage *image, const LmvMask *mask, Region r, PmrColor colour, int32_t intensity, int32_t mode) {
    const int32_t c[3] = {ColourChannel(colour, 0), ColourChannel(colour, 1), ColourChannel(colour, 2)};
    const int64_t level = intensity;
    auto mixed = [level](auto target) {
        return [level, target](int64_t p, int64_t ck, int64_t m) {
            return (p * (256 - level) + target(p, ck * m / 255) * level) / 256;
        };
    };
    auto run = [&](auto skip, auto perChannel) {
        EachPair<pairs::Yuyv>(image, mask, r, [=](int32_t m0, int32_t m1, uint8_t &y0, uint8_t &y1, uint8_t &cu,
                                                  uint8_t &cv, bool chroma) {
            if (skip(m0, m1)) return;
            ThroughRgb(c, m0, m1, y0, y1, cu, cv, chroma, perChannel);
        });
    };
    if (mode == PMR_BLEND_SCREEN)
        run([](int32_t m0, int32_t m1) { return m0 == 0 && m1 == 0; },
            mixed([](int64_t p, int64_t s) { return 255 - (255 - p) * (255 - s) / 255; }));
    else if (mode == PMR_BLEND_ADD)
        run([](int32_t, int32_t) { return false; },
            mixed([](int64_t p, int64_t s) { return std::min<int64_t>(p + s, 255); }));
    else if (mode == PMR_BLEND_DODGE)
        run([](int32_t m0, int32_t m1) { return m0 <= 1 && m1 <= 1; }, mixed([](int64_t p, int64_t s) {
                return s < 255 ? int64_t{std::min(static_cast<int32_t>(p * 255) / static_cast<int32_t>(255 - s), 255)} : p;
            }));
}

}  // namespace pmr_blend
