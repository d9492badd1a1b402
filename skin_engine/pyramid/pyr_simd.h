// Choice between the vector paths and the per-sample paths of the pyramid and
// band-filter kernels. Both give identical results; tests compare them through
// the plain switch of core/cpu.h.
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_SIMD_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_SIMD_H

#include "core/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define PYR_HAVE_SSE2 1
#else
#define PYR_HAVE_SSE2 0
#endif

inline bool Pyr_UseSimd() { return PYR_HAVE_SSE2 && !Cpu_PlainForced(); }

#endif
