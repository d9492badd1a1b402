// The two variant records, defined in the core so that one test binary can
// drive both without linking both export files.
#ifndef TERNAVO_RESHAPE_RNV_VARIANTS_H
#define TERNAVO_RESHAPE_RNV_VARIANTS_H

#include "reshape/rnv_core.h"

// The copy compiled into ternavo_lumivelle: 1.2.0.5.
extern const RnvVariant kRnvVariantLumivelle;
// The stand-alone ternavo_renuvo: 1.2.0.7.
extern const RnvVariant kRnvVariantRenuvo;

#endif
