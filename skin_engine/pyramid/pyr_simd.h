// Choice between the vector paths and the per-sample paths of the pyramid and
// band-filter kernels. Both give identical results; tests compare them by
// defining the hook below (production builds have no definition).
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_SIMD_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_SIMD_H

#if defined(__SSE2__)
#include <emmintrin.h>
#define PYR_HAVE_SSE2 1
#else
#define PYR_HAVE_SSE2 0
#endif

extern "C" int Pyr_TestScalarOnly(void) __attribute__((weak, visibility("hidden")));

inline bool Pyr_UseSimd() {
#if PYR_HAVE_SSE2
    return !(Pyr_TestScalarOnly != nullptr && Pyr_TestScalarOnly() != 0);
#else
    return false;
#endif
}

#endif
