// The reshape copy inside the engine library: hidden, version 1.2.0.5.
#include "reshape/rnv_variants.h"

RNV_DEFINE_EXPORTS(kRnvVariantLumivelle)
