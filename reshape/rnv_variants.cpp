// Version records and output rules of the two builds of the library.
#include "core/common.h"
#include "reshape/rnv_variants.h"

namespace {
constexpr LmvVersion kLumivelleVersion = {1, 2, 0, 5, "1.2.0.5", "02/06/2013", TERNAVO_NOTICE};
constexpr LmvVersion kRenuvoVersion = {1, 2, 0, 7, "1.2.0.7", "04/18/2013", TERNAVO_NOTICE};
}  // namespace

const RnvVariant kRnvVariantLumivelle = {&kLumivelleVersion, false};
const RnvVariant kRnvVariantRenuvo = {&kRenuvoVersion, true};
