// The stand-alone reshape library: exported, version 1.2.0.7.
#include "reshape/rnv_variants.h"

RNV_DEFINE_EXPORTS(kRnvVariantRenuvo)
