// The packed 4:2:2 formats of the reshape library (3 = Y0 U Y1 V, 4 = Y1 V Y0
// U) on the shared layout traits. Packed kernels are written once over a
// layout and picked once per call.
#ifndef TERNAVO_RESHAPE_RNV_LAYOUT_H
#define TERNAVO_RESHAPE_RNV_LAYOUT_H

#include <cstdint>

#include "core/pixel_layout.h"

namespace rnv {

using LayoutYuyv = core::Yuyv;
using LayoutY1vy0u = core::Y1vy0u;

using core::LumaOffset;
using core::PairOffset;

}  // namespace rnv

#endif
