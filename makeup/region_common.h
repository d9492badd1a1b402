// Small pieces shared by the region-mask builders.
#ifndef TERNAVO_MAKEUP_REGION_COMMON_H
#define TERNAVO_MAKEUP_REGION_COMMON_H

#include <stdint.h>

#include "makeup/toolkit/model_validate.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_plane.h"
#include "memory/mem.h"

namespace pmr_region {

// Frees a work mask on every exit unless released to the caller.
class MaskGuard {
public:
    MaskGuard(MemPool *pool, LmvMask *m) : pool_(pool), m_(m) {}
    MaskGuard(const MaskGuard &) = delete;
    MaskGuard &operator=(const MaskGuard &) = delete;
    ~MaskGuard() {
        if (m_ != nullptr) PmrMask_Free(pool_, m_);
    }
    void release() { m_ = nullptr; }

private:
    MemPool *pool_;
    LmvMask *m_;
};

// Frees a work image through the pool on every exit.
class ImageGuard {
public:
    ImageGuard(MemPool *pool, PmrImage *image) : pool_(pool), image_(image) {}
    ImageGuard(const ImageGuard &) = delete;
    ImageGuard &operator=(const ImageGuard &) = delete;
    ~ImageGuard() { PmrImg_Free(pool_, image_); }

private:
    MemPool *pool_;
    PmrImage *image_;
};

inline uint8_t *At(const LmvMask &m, int64_t x, int64_t y) {
    return m.data + (y - m.top) * m.pitch + (x - m.left);
}
inline int32_t Width(const LmvMask &m) { return m.right - m.left; }
inline int32_t Height(const LmvMask &m) { return m.bottom - m.top; }
inline LmvRect RectOf(const LmvMask &m) { return LmvRect{m.left, m.top, m.right, m.bottom}; }

// Integer square root of dx^2 + dy^2, the sum saturated at 2^32 - 1.
inline int32_t ISqrtOfSum(int64_t dx, int64_t dy) {
    const uint64_t s = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    return PmrMath_ISqrt(s > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(s));
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Grows a lip mask's rectangle: (isqrt(w^2 + h^2)) / 64 within 2..8.
inline int32_t LipRadius(int64_t w, int64_t h) { return Clamp(ISqrtOfSum(w, h) / 64, 2, 8); }

// A private mask over (0, 0, w, h) holding the model's first plane, rows as
// stored in the model (its own pitch). 0 or -201 (mask left empty).
int32_t CopyTemplatePlane(MemPool *mem, const PmrModel *model, LmvMask *out);

// A private copy of a six-anchor template: its first plane and its anchors.
struct TemplateCopy {
    LmvMask mask{};
    PmrPlane plane{};
    LmvPoint anchors[6]{};
};
// The model holds at least six anchors. 0 or -201 (mask left empty).
int32_t CopySixAnchorTemplate(MemPool *mem, const PmrModel *model, TemplateCopy *out);

// (b - a) x (c - a): positive when c lies to the right of a -> b on screen.
inline int64_t Cross(LmvPoint a, LmvPoint b, LmvPoint c) {
    return (int64_t{b.x} - a.x) * (int64_t{c.y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{c.x} - a.x);
}

}  // namespace pmr_region

#endif
