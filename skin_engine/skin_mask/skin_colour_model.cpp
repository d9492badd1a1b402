// The engine's own skin detector: per face, a reduced copy of the grown face
// box, skin-coloured samples near the face's mean colour, and region growth
// from each of them inside an ellipse around the face.
#include "memory/mem.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

LmvRect *MrvSkin_GrowFaceRect(LmvRect *out, const LmvRect *rect, int32_t roll) {
    const int64_t w = static_cast<int64_t>(rect->right) - rect->left;
    const int64_t h = static_cast<int64_t>(rect->bottom) - rect->top;
    // Faces are taller than their detected box; sideways ones wider.
    const bool sideways = roll == 90 || roll == 270;
    const int64_t side = (sideways ? 10 : 4) * w / 32, vert = (sideways ? 4 : 10) * h / 32;
    *out = LmvRect{Saturate32(rect->left - side), Saturate32(rect->top - vert), Saturate32(rect->right + side),
                   Saturate32(rect->bottom + vert)};
    return out;
}

namespace {

constexpr int32_t kMaxReducedSide = 32767;

inline int32_t RoundUpTo(int32_t v, int32_t s) { return static_cast<int32_t>((static_cast<int64_t>(v) + s - 1) / s * s); }
inline int32_t RoundDownTo(int32_t v, int32_t s) { return v / s * s; }
// Far host points stay far (saturated) rather than wrapping into the frame.
inline int32_t FrameCoord(int32_t v, int32_t origin, int32_t s) {
    return Saturate32((static_cast<int64_t>(v) - origin) / s);
}

bool Sideways(int32_t roll) { return (roll >= 46 && roll <= 135) || (roll >= 226 && roll <= 315); }

struct Work {
    MemPool *mem;
    MrvColourSamples samples{};
    MrvImage reduced{};
    ~Work() {
        Mem_Free(mem, samples.points);
        Mem_Free(mem, samples.colours);
        MrvImg_Free(mem, &reduced);
    }
};

// Colour model on one face. 0 when masked or left out for its geometry;
// -1001 when no skin-coloured sample; -201.
int32_t DetectFace(Work &work, const MrvImage &image, const LmvRect &rect, int32_t roll, const MrvKeyPtSet *kp,
                   int32_t sX, int32_t sY, MrvPlane *mask) {
    LmvRect box;
    MrvSkin_GrowFaceRect(&box, &rect, roll);
    box.left = box.left > 0 ? box.left : 0;
    box.top = box.top > 0 ? box.top : 0;
    box.right = box.right < image.width ? box.right : image.width;
    box.bottom = box.bottom < image.height ? box.bottom : image.height;
    // Even crop corners keep 4:2:x chroma aligned with the view.
    const int32_t x0 = (RoundUpTo(box.left, sX) + 1) & ~1, y0 = (RoundUpTo(box.top, sY) + 1) & ~1;
    const int32_t x1 = RoundDownTo(box.right, sX) & ~1, y1 = RoundDownTo(box.bottom, sY) & ~1;
    const int32_t rw = (x1 - x0) / sX, rh = (y1 - y0) / sY;
    if (x1 - x0 < 1 || y1 - y0 < 1 || rw < 1 || rh < 1 || rw > kMaxReducedSide || rh > kMaxReducedSide) return 0;

    MrvImage view = image;
    if (MrvImg_Offset(&view, x0, y0) != 0) return 0;
    view.width = x1 - x0;
    view.height = y1 - y0;
    MrvPlane maskView = *mask;
    maskView.data = At(*mask, x0 / sX, y0 / sY);
    maskView.width = rw;
    maskView.height = rh;

    MrvImg_Free(work.mem, &work.reduced);
    work.reduced = MrvImage{};
    if (MrvImg_Alloc(work.mem, &work.reduced, MRV_FMT_YUV24, rw, rh) != 0) return LMV_ERR_NO_MEMORY;
    // Packed kernels skip an odd last column; cleared, it reads as no skin.
    for (int32_t y = 0; y < rh; ++y)
        Mem_Set(work.reduced.data + static_cast<ptrdiff_t>(work.reduced.pitch[0]) * y, 0, static_cast<uint32_t>(3 * rw));
    MrvImg_Downscale(&view, &work.reduced, sX, sY);

    LmvRect frame{FrameCoord(rect.left, x0, sX), FrameCoord(rect.top, y0, sY), FrameCoord(rect.right, x0, sX),
                  FrameCoord(rect.bottom, y0, sY)};
    frame.left = Clamp(frame.left, 0, rw);
    frame.top = Clamp(frame.top, 0, rh);
    frame.right = Clamp(frame.right, frame.left, rw);
    frame.bottom = Clamp(frame.bottom, frame.top, rh);

    int32_t kpCount = 0;
    LmvPoint points[95];
    if (kp != nullptr && (kp->count == 16 || kp->count == 95)) {
        kpCount = kp->count;
        for (int32_t i = 0; i < kpCount; ++i)
            points[i] = LmvPoint{FrameCoord(kp->pt[i].x, x0, sX), FrameCoord(kp->pt[i].y, y0, sY)};
    }
    const MrvSamplePos centre{static_cast<int16_t>((frame.left + frame.right) / 2),
                              static_cast<int16_t>((frame.top + frame.bottom) / 2)};

    MrvColourSamples &samples = work.samples;
    const int32_t r = MrvSkin_SampleSkinColours(&work.reduced, &frame, &samples, 2);
    if (r != 0) return r;
    if (samples.count == 0) return 0;
    const uint32_t mean = MrvSkin_MeanColour(samples.colours, samples.count);
    // Only a 4-point refusal is harmless here; without memory the samples on
    // the eyes and mouth would stay and the mask would be reported as good.
    if (kpCount > 0 && MrvSkin_DropFeatureSamples(work.mem, &samples, points, kpCount, rw, rh) == LMV_ERR_NO_MEMORY)
        return LMV_ERR_NO_MEMORY;
    if (MrvSkin_PruneColourSamples(work.mem, mean, &samples) != 0) return LMV_ERR_NO_MEMORY;
    if (samples.count == 0) return 0;

    const int64_t dx = frame.right - centre.x, dy = frame.bottom - centre.y;
    const bool side = Sideways(roll);
    const int64_t ax2 = (side ? 2 : 1) * dx * dx, ay2 = (side ? 1 : 2) * dy * dy;
    return MrvSkin_GrowRegions(work.mem, &work.reduced, &maskView, &samples, centre, ax2, ay2);
}

}  // namespace

int32_t MrvSkin_DetectByColourModel(MemPool *mem, DlxHandle *, MrvImage *image, const LmvRect *rects, int32_t count,
                                    const int32_t *rolls, const MrvKeyPtSet *keyPoints, int32_t scaleX,
                                    int32_t scaleY, MrvPlane *mask, uint8_t *skipped) {
    Work work{mem};
    work.samples.points = Mem_AllocArray<MrvSamplePos>(mem, MRV_SKIN_MAX_SAMPLES);
    work.samples.colours = Mem_AllocArray<uint32_t>(mem, MRV_SKIN_MAX_SAMPLES);
    if (work.samples.points == nullptr || work.samples.colours == nullptr) return LMV_ERR_NO_MEMORY;
    MrvPlane_Fill(mask, 0);
    // One face without skin does not stop the others: it is left out and
    // the first such result is returned after the rest are masked.
    int32_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t r = DetectFace(work, *image, rects[i], rolls != nullptr ? rolls[i] : 0,
                                     keyPoints != nullptr ? &keyPoints[i] : nullptr, scaleX, scaleY, mask);
        if (r == LMV_ERR_NO_MEMORY) return r;
        if (r != 0) {
            if (skipped != nullptr) skipped[i] = 1;
            if (result == 0) result = r;
        }
    }
    mask->rect[0] = 0;
    mask->rect[1] = 0;
    mask->rect[2] = mask->width;
    mask->rect[3] = mask->height;
    return result;
}
