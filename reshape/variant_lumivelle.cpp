// The reshape copy inside the engine library: hidden, version 1.2.0.5.
#include "engine/common.h"
#include "reshape/rnv_core.h"

namespace {
constexpr LmvVersion kVersion = {1, 2, 0, 5, "1.2.0.5", "02/06/2013", TERNAVO_NOTICE};
constexpr RnvVariant kVariant = {&kVersion};
}  // namespace

RNV_DEFINE_EXPORTS(kVariant)
