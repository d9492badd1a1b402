// The colour change of the teeth: one kernel over a layout trait (unit
// size, where the unit's lumas and chroma lie, which luma decides, which
// rows are walked), weighted by the bilinearly upsampled teeth mask.
#include "core/pixel_layout.h"
#include "skin_engine/retouch/teeth_white/ttw.h"

namespace {

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline uint8_t *Row(uint8_t *base, int32_t pitch, int32_t y) { return base + static_cast<ptrdiff_t>(pitch) * y; }

// Rows a kernel walks from the region's top.
enum class Rows { kHalfOpen, kInclusive, kPairsInclusive };

// The change of one unit applied: lumas rise by dY, U by a, V falls by a/2
// (toward zero) or, for the packed 2 x 2 kernel, by a >> 1.
struct Unit {
    uint8_t *luma[4];
    int32_t lumaCount;
    uint8_t *u[2], *v[2];
    int32_t chromaCount;
    const uint8_t *decidingLuma;
    bool halfByShift;
};

void Apply(const Unit &unit, int32_t weight, int32_t gain) {
    int32_t dY = 0, a = 0;
    if (!TTW_ColourChange(*unit.decidingLuma, *unit.u[0], *unit.v[0], weight, gain, &dY, &a)) return;
    const int32_t dv = unit.halfByShift ? (a >> 1) : a / 2;
    for (int32_t i = 0; i < unit.lumaCount; ++i) *unit.luma[i] = Clamp255(*unit.luma[i] + dY);
    for (int32_t i = 0; i < unit.chromaCount; ++i) {
        *unit.u[i] = Clamp255(*unit.u[i] + a);
        *unit.v[i] = Clamp255(*unit.v[i] - dv);
    }
}

// Bytes Y, U, V per pixel: every format without a kernel of its own.
struct Yuv24Layout {
    static constexpr int32_t kStepX = 1, kStepY = 1;
    static constexpr Rows kRows = Rows::kHalfOpen;
    static bool At(MrvImage &img, int32_t x, int32_t y, Unit *u) {
        uint8_t *p = Row(img.data, img.pitch[0], y) + 3 * x;
        *u = {{p}, 1, {p + 1}, {p + 2}, 1, p, false};
        return true;
    }
};

// A host layout's unit: 1 << kShiftX pixels wide and `UnitRows` rows high
// (the packed YUYV kernel takes the group below as well), decided by the
// unit's first luma (Y0 of a packed pair) and its first chroma pair.
template <typename L, int32_t UnitRows, Rows RowRule>
struct HostLayout {
    static constexpr int32_t kStepX = 1 << L::kShiftX, kStepY = UnitRows;
    static constexpr Rows kRows = RowRule;
    static bool At(MrvImage &img, int32_t x, int32_t y, Unit *u) {
        if (y + UnitRows - 1 >= img.height || x + kStepX - 1 >= img.width) return false;
        *u = Unit{};
        u->halfByShift = L::kPacked && UnitRows == 2;
        for (int32_t r = 0; r < UnitRows; ++r) {
            if (L::kPacked) {
                uint8_t *p = Row(img.data, img.pitch[0], y + r) + core::PairOffset(x);
                u->luma[u->lumaCount++] = p + L::kY0;
                u->luma[u->lumaCount++] = p + L::kY1;
                u->u[u->chromaCount] = p + L::kU;
                u->v[u->chromaCount++] = p + L::kV;
                continue;
            }
            uint8_t *luma = Row(img.plane[0], img.pitch[0], y + r) + x;
            for (int32_t i = 0; i < kStepX; ++i) u->luma[u->lumaCount++] = luma + i;
            if (r > 0) continue;
            const int32_t cy = y >> L::kShiftY, cx = x >> L::kShiftX;
            if (L::kInterleaved) {
                uint8_t *c = Row(img.plane[1], img.pitch[1], cy) + 2 * cx;
                u->u[0] = c + L::kU;
                u->v[0] = c + L::kV;
            } else {
                u->u[0] = Row(img.plane[1], img.pitch[1], cy) + cx;
                u->v[0] = Row(img.plane[2], img.pitch[2], cy) + cx;
            }
            u->chromaCount = 1;
        }
        u->decidingLuma = u->luma[0];
        return true;
    }
};

// 4:2:0 blocks take both rows of luma under one chroma pair.
template <typename L>
using Block420 = HostLayout<L, 2, Rows::kPairsInclusive>;
template <typename L>
using Full = HostLayout<L, 1, Rows::kInclusive>;

struct Region {
    int32_t left, top, right, bottom;
    int64_t xs, ys;
};

// Bilinear mask weight at crop position (x, y); 0 where the mask is 0.
int32_t Weight(const MrvPlane &m, const Region &r, int32_t x, int32_t y) {
    const int64_t px = x * r.xs, py = y * r.ys;
    const int64_t mx = px >> 16, my = py >> 16;
    if (mx >= m.width || my >= m.height) return 0;
    const uint8_t *row = m.data + static_cast<ptrdiff_t>(m.pitch) * my;
    const int32_t m00 = row[mx];
    if (m00 == 0) return 0;
    const int64_t fx = px & 0xFFFF, fy = py - (my << 16);
    const int64_t nx = mx < m.width - 1 ? mx + 1 : mx;
    const uint8_t *below = my < m.height - 1 ? row + m.pitch : row;
    const int64_t upper = (row[nx] * fx + m00 * (65536 - fx)) >> 16;
    const int64_t lower = (below[nx] * fx + below[mx] * (65536 - fx)) >> 16;
    return static_cast<int32_t>((lower * fy + upper * (65536 - fy)) >> 16);
}

template <typename L>
void Whiten(MrvImage &crop, const MrvPlane &mask, const Region &r, int32_t gain) {
    int32_t lastRow = r.bottom - 1;
    if (L::kRows == Rows::kInclusive) lastRow = r.bottom;
    if (L::kRows == Rows::kPairsInclusive) lastRow = r.top + 2 * ((r.bottom - r.top) / 2);
    for (int32_t y = r.top; y <= lastRow && y < crop.height; y += L::kStepY)
        for (int32_t x = r.left; x < r.right && x < crop.width; x += L::kStepX) {
            const int32_t w = Weight(mask, r, x, y);
            Unit unit;
            if (w == 0 || !L::At(crop, x, y, &unit)) continue;
            Apply(unit, w, gain);
        }
}

}  // namespace

int32_t TTW_Gain(int32_t level) { return level * 23040 / 6400; }

bool TTW_ColourChange(int32_t y, int32_t u, int32_t v, int32_t weight, int32_t gain, int32_t *dY, int32_t *a) {
    // Only yellowish pixels change.
    if (u > 130) return false;
    const int32_t f = 130 - u <= 30 ? 2 * (130 - u) : 60;
    *dY = (weight * f * gain) >> 16;
    int32_t s = ((128 - u) * weight * gain) >> 15;
    if (v > 170) s >>= 2;
    if (v - y >= 48) s >>= 2;
    if (s > 40) s = 40 + ((s - 40) >> 4);
    *a = s;
    return true;
}

int32_t TTW_WhitenTeeth(MrvImage *crop, const MrvPlane *mask, int32_t level) {
    const int32_t cw = crop->width, ch = crop->height, mw = mask->width, mh = mask->height;
    if (cw < 1 || ch < 1 || mw < 1 || mh < 1) return 0;
    const int32_t sx = cw / mw, sy = ch / mh;
    Region r;
    r.xs = (static_cast<int64_t>(mw) << 16) / cw;
    r.ys = (static_cast<int64_t>(mh) << 16) / ch;
    r.left = MrvImg_AlignWidth(crop->format, static_cast<int32_t>(static_cast<int64_t>(mask->rect[0]) * sx));
    r.right = static_cast<int32_t>(static_cast<int64_t>(mask->rect[2]) * sx) & ~1;
    r.top = static_cast<int32_t>(static_cast<int64_t>(mask->rect[1]) * sy) & ~1;
    r.bottom = static_cast<int32_t>(static_cast<int64_t>(mask->rect[3]) * sy) & ~1;
    const int32_t gain = TTW_Gain(level);
    switch (crop->format) {
        case MRV_FMT_YUYV: Whiten<HostLayout<core::Yuyv, 2, Rows::kHalfOpen>>(*crop, *mask, r, gain); break;
        case MRV_FMT_Y1VY0U: Whiten<HostLayout<core::Y1vy0u, 1, Rows::kHalfOpen>>(*crop, *mask, r, gain); break;
        case MRV_FMT_NV12: Whiten<Block420<core::Nv12>>(*crop, *mask, r, gain); break;
        case MRV_FMT_NV21: Whiten<Block420<core::Nv21>>(*crop, *mask, r, gain); break;
        case MRV_FMT_I420: Whiten<Block420<core::I420>>(*crop, *mask, r, gain); break;
        case MRV_FMT_NV16: Whiten<Full<core::Nv16>>(*crop, *mask, r, gain); break;
        case MRV_FMT_I422: Whiten<Full<core::I422>>(*crop, *mask, r, gain); break;
        case MRV_FMT_I444: Whiten<Full<core::I444>>(*crop, *mask, r, gain); break;
        default: Whiten<Yuv24Layout>(*crop, *mask, r, gain); break;
    }
    return 0;
}
