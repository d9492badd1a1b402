// Sample kinds and pixel-format codes the pyramid reads: those of the skin
// engine's plane toolkit and image record, plus the bit fields it tests.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_FORMATS_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_FORMATS_H

#include "skin_engine/image/image.h"
#include "skin_engine/image/plane.h"

#define PYR_FMT_PLANAR MRV_FMT_PLANAR_BIT
#define PYR_FMT_CHROMA_CLASS 0xE0000000u
#define PYR_CHROMA_HALF_WIDTH 0x20000000u
#define PYR_CHROMA_HALF_BOTH 0x40000000u

#endif
