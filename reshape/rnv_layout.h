// Byte layouts of the packed 4:2:2 formats: the offsets inside a 4-byte pixel
// pair of the left luma, the right luma, U and V. Packed kernels are written
// once over a layout and picked once per call.
#ifndef TERNAVO_RESHAPE_RNV_LAYOUT_H
#define TERNAVO_RESHAPE_RNV_LAYOUT_H

#include <cstdint>

namespace rnv {

struct LayoutYuyv {
    static constexpr int kY0 = 0, kY1 = 2, kU = 1, kV = 3;
};
struct LayoutY1vy0u {
    static constexpr int kY0 = 2, kY1 = 0, kU = 3, kV = 1;
};

// Byte offset of pixel x's luma in its row.
template <typename L>
inline int32_t LumaOffset(int32_t x) {
    return (x >> 1) * 4 + ((x & 1) ? L::kY1 : L::kY0);
}
// Byte offset of the pair that holds pixel x.
inline int32_t PairOffset(int32_t x) { return (x >> 1) * 4; }

}  // namespace rnv

#endif
