// The colour-conversion row loops compiled for AVX2 (x86-64 builds only).
#include "core/convert.h"
#include "core/convert_rows.h"

namespace mrv_cvt {

[[gnu::target("avx2")]] void Yuv24ToBgrAvx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                            int32_t width, int32_t height) {
    rows::ConvertRows<rows::YuvBlockToBgr>(src, srcPitch, dst, dstPitch, width, height);
}

[[gnu::target("avx2")]] void BgrToYuv24Avx2(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch,
                                            int32_t width, int32_t height) {
    rows::ConvertRows<rows::BgrBlockToYuv>(src, srcPitch, dst, dstPitch, width, height);
}

}  // namespace mrv_cvt
