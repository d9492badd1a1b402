// The reshape row loops compiled for AVX2 (x86-64 builds only).
#include "reshape/rnv_rows.h"

namespace rnv_rows {

[[gnu::target("avx2")]] void BoxScaleAvx2(const uint32_t *acc, int32_t n, uint32_t recip, uint8_t *out) {
    loops::BoxScale(acc, n, recip, out);
}

}  // namespace rnv_rows
