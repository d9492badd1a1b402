/*
 * Presents host test images to the skin engine and runs that engine on a pool of its own.
 * MrvIndexView copies sizes, pitches and plane pointers but no pixels, so the source image must
 * outlive the view. MrvView resolves such a view's format, while MrvSetFaces passes one on
 * unresolved together with the faces.
 */
#include "tests/support/mrv_images.h"

#include <gtest/gtest.h>

#include "skin_engine/image/image.h"

namespace ternavo_test {

int32_t MrvIndexOf(uint32_t lmvFormat) {
    switch (lmvFormat) {
        case LMV_FMT_YUYV: return MRV_IDX_YUYV;
        case LMV_FMT_Y1VY0U: return MRV_IDX_Y1VY0U;
        case LMV_FMT_NV12: return MRV_IDX_NV12;
        case LMV_FMT_NV21: return MRV_IDX_NV21;
        case LMV_FMT_I420: return MRV_IDX_I420;
        case LMV_FMT_I422: return MRV_IDX_I422;
        case LMV_FMT_NV16: return MRV_IDX_NV16;
        case LMV_FMT_I444: return MRV_IDX_I444;
        default: return -1;
    }
}

MrvImage MrvIndexView(const LmvImage &image) {
    MrvImage out{};
    out.width = image.width;
    out.height = image.height;
    // An unsupported format's -1 becomes 0xFFFFFFFF in this unsigned field.
    out.format = static_cast<uint32_t>(MrvIndexOf(image.format));
    if (image.format == LMV_FMT_YUYV || image.format == LMV_FMT_Y1VY0U) {
        out.pitch[0] = image.pitch[0];
        out.data = image.plane[0];
        return out;
    }
    for (int i = 0; i < 4; ++i) {
        out.pitch[i] = image.pitch[i];
        out.plane[i] = image.plane[i];
    }
    return out;
}

MrvImage MrvView(const LmvImage &image) {
    const MrvImage in = MrvIndexView(image);
    MrvImage out{};
    MrvImg_ResolveFormat(&out, &in);
    return out;
}

// Width 5 gives a pitch of 8. p points into bytes, so bytes must not be resized afterwards.
OwnedPlane::OwnedPlane(int width, int height, uint8_t fill)
    : bytes(static_cast<size_t>((width + 3) & ~3) * static_cast<size_t>(height), fill) {
    p.data = bytes.data();
    p.pitch = (width + 3) & ~3;
    p.width = width;
    p.height = height;
    p.rect[2] = width;
    p.rect[3] = height;
}

// Splits the faces into parallel arrays in the same order. The groups point into each face's own
// points, and the arrays themselves last only for this call.
int32_t MrvSetFaces(MrvEngine *engine, const LmvImage &image, std::vector<MrvTestFace> &faces) {
    MrvImage view = MrvIndexView(image);
    std::vector<LmvRect> rects;
    std::vector<int32_t> rolls;
    std::vector<LmvPointGroup> groups;
    for (MrvTestFace &f : faces) {
        rects.push_back(f.rect);
        rolls.push_back(f.roll);
        groups.push_back({f.points.data(), static_cast<int32_t>(f.points.size())});
    }
    MrvFaceList list{rects.data(), rolls.data(), groups.data(), static_cast<int32_t>(faces.size()), 0};
    return MRV_SetInputImage(engine, &view, &list);
}

MrvTestEngine::MrvTestEngine(MrvConfig config, uint32_t poolBytes) : mem(poolBytes) {
    EXPECT_EQ(MRV_Init(mem.get(), config, &e), 0);
}

// MRV_Uninit has to come first: a block still held would keep the pool from being one free block
// again. mem is destroyed after this body, so the check still has its buffer.
MrvTestEngine::~MrvTestEngine() {
    MRV_Uninit(e);
    EXPECT_TRUE(mem.Whole());
}

void MrvTestEngine::Input(const LmvImage &image, std::vector<MrvTestFace> faces) {
    EXPECT_EQ(MrvSetFaces(e, image, faces), 0);
}

}  // namespace ternavo_test
