// The stand-alone reshape library: exported, version 1.2.0.7.
#include "engine/common.h"
#include "reshape/rnv_core.h"

namespace {
constexpr LmvVersion kVersion = {1, 2, 0, 7, "1.2.0.7", "04/18/2013", TERNAVO_NOTICE};
constexpr RnvVariant kVariant = {&kVersion};
}  // namespace

RNV_DEFINE_EXPORTS(kVariant)
