// Constant tables of the region deformation.
#include "reshape/rnv_fixed.h"

namespace rnv {

const int32_t kBorderWeight[256] = {
#include "reshape/rnv_border_table.inc"
};

}  // namespace rnv
