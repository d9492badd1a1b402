// The reshape core shared by both libraries; each library's variant file
// defines the five RNV_ exports over it.
#ifndef TERNAVO_RESHAPE_RNV_CORE_H
#define TERNAVO_RESHAPE_RNV_CORE_H

#include "reshape/renuvo.h"

// What differs between the stand-alone library and the copy inside the engine.
struct RnvVariant {
    const LmvVersion *version;
    // Mode 6 renders into a separate output (stand-alone); otherwise it
    // ignores the output and shades the input in place (engine copy).
    bool noseUsesOutput;
};

int32_t RnvCore_Init(const RnvVariant *variant, MemPool *mem, int32_t mode, RnvHandle **out);
int32_t RnvCore_SetIntensity(RnvHandle *handle, int32_t level);
int32_t RnvCore_Transform(const RnvVariant *variant, RnvHandle *handle, RnvImage *img, RnvFaces *faces,
                          RnvImage *out);
int32_t RnvCore_UnInit(RnvHandle *handle);

// The exports, written once over a variant.
#define RNV_DEFINE_EXPORTS(variant)                                                       \
    void RNV_GetVersion(LmvVersion *out) {                                                \
        if (out != nullptr) *out = *(variant).version;                                    \
    }                                                                                     \
    int32_t RNV_Init(MemPool *mem, int32_t mode, RnvHandle **out) {                       \
        return RnvCore_Init(&(variant), mem, mode, out);                                  \
    }                                                                                     \
    int32_t RNV_SetIntensity(RnvHandle *handle, int32_t level) {                          \
        return RnvCore_SetIntensity(handle, level);                                       \
    }                                                                                     \
    int32_t RNV_Transform(RnvHandle *handle, RnvImage *img, RnvFaces *faces, RnvImage *out) { \
        return RnvCore_Transform(&(variant), handle, img, faces, out);                    \
    }                                                                                     \
    int32_t RNV_UnInit(RnvHandle *handle) { return RnvCore_UnInit(handle); }

#endif
