/*
 * Converts between image layouts on local copies of both records, so normalising leaves the
 * caller's unchanged; equal formats become a plain copy, and YUV24 to BGR24 is the one pair
 * converted.
 */
#include "skin_engine/image/image.h"

#include "core/convert.h"

int32_t MrvCvt_ConvertImage(const MrvImage *src, MrvImage *dst) {
    if (src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage s = *src;
    MrvImage d = *dst;
    if (s.format == d.format) {
        if (src == dst) return 0;
        return MrvImg_Copy(&s, &d);
    }
    if (MrvImg_Normalize(&s) != 0 || MrvImg_Normalize(&d) != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (s.format == MRV_FMT_YUV24 && d.format == MRV_FMT_BGR24) {
        MrvCvt_Yuv24ToBgr(s.data, s.pitch[0], d.data, d.pitch[0], s.width, s.height);
        return 0;
    }
    return LMV_ERR_UNSUPPORTED_FORMAT;
}
