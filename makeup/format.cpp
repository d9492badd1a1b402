/*
 * Copies an image descriptor with its format resolved; both descriptors refer to the same pixels.
 */
#include "makeup/toolkit/pmr_format.h"

PmrImage *PmrImg_ResolveFormat(PmrImage *out, const PmrImage *in) {
    const PmrImage copy = *in;
    *out = copy;
    out->format = PmrFmt_Resolve(copy.format);
    return out;
}
