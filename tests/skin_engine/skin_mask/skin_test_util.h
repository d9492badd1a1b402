// Helpers of the skin-mask tests: planes over vectors, host images as skin
// engine records, and a skin engine over a test pool.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/skin_mask/skin_mask.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

namespace skin_test {

// A plane whose storage is exactly pitch x height bytes (ASan sees any stray write).
struct TestPlane {
    std::vector<uint8_t> bytes;
    MrvPlane p{};
    TestPlane(int w, int h, uint8_t fill = 0, int pitch = 0) {
        p.width = w;
        p.height = h;
        p.pitch = pitch > 0 ? pitch : ((w + 3) & ~3);
        bytes.assign(static_cast<size_t>(p.pitch) * h, fill);
        p.data = bytes.data();
        p.rect[2] = w;
        p.rect[3] = h;
    }
    uint8_t &at(int x, int y) { return bytes[static_cast<size_t>(y) * p.pitch + x]; }
    uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * p.pitch + x]; }
};

inline uint32_t IndexOf(uint32_t lmvFormat) {
    switch (lmvFormat) {
        case LMV_FMT_YUYV: return MRV_IDX_YUYV;
        case LMV_FMT_Y1VY0U: return MRV_IDX_Y1VY0U;
        case LMV_FMT_I420: return MRV_IDX_I420;
        case LMV_FMT_I422: return MRV_IDX_I422;
        case LMV_FMT_I444: return MRV_IDX_I444;
        case LMV_FMT_NV12: return MRV_IDX_NV12;
        case LMV_FMT_NV21: return MRV_IDX_NV21;
        case LMV_FMT_NV16: return MRV_IDX_NV16;
        default: return MRV_IDX_GRAY;
    }
}

// The record the engine interface hands the skin engine (format index inside).
inline MrvImage MrvFromHost(const LmvImage &in) {
    MrvImage m{};
    m.width = in.width;
    m.height = in.height;
    m.format = IndexOf(in.format);
    if (in.format == LMV_FMT_YUYV || in.format == LMV_FMT_Y1VY0U) {
        m.pitch[0] = in.pitch[0];
        m.data = in.plane[0];
    } else {
        for (int i = 0; i < 4; ++i) {
            m.pitch[i] = in.pitch[i];
            m.plane[i] = in.plane[i];
        }
    }
    return m;
}

// A YUV24 record over a vector, for the samplers and growth.
struct Yuv24 {
    std::vector<uint8_t> bytes;
    MrvImage img{};
    Yuv24(int w, int h, ternavo_test::Yuv fill) {
        img.width = w;
        img.height = h;
        img.format = MRV_FMT_YUV24;
        img.pitch[0] = 3 * w;
        bytes.resize(static_cast<size_t>(3 * w) * h);
        for (size_t i = 0; i < bytes.size(); i += 3) {
            bytes[i] = fill.y;
            bytes[i + 1] = fill.u;
            bytes[i + 2] = fill.v;
        }
        img.data = bytes.data();
    }
    void Set(int x, int y, ternavo_test::Yuv c) {
        uint8_t *p = &bytes[static_cast<size_t>(y) * 3 * img.width + 3 * x];
        p[0] = c.y;
        p[1] = c.u;
        p[2] = c.v;
    }
};

// One skin engine on a test pool; the pool must be whole after release.
class Engine {
public:
    explicit Engine(MrvConfig config, uint32_t poolBytes = 16u << 20) : pool_(poolBytes) {
        init_ = MRV_Init(pool_.get(), config, &e_);
    }
    ~Engine() { Release(); }
    void Release() {
        if (e_ != nullptr) MRV_Uninit(e_);
        e_ = nullptr;
    }
    int32_t init() const { return init_; }
    MrvEngine *get() const { return e_; }
    MrvEngine *operator->() const { return e_; }
    ternavo_test::TestPool &pool() { return pool_; }

    // Feeds an image with faces (rects, optional rolls and key-point groups).
    int32_t SetInput(const LmvImage &host, const std::vector<LmvRect> &rects, const std::vector<LmvPointGroup> &groups = {},
                     const std::vector<int32_t> &rolls = {}) {
        image_ = MrvFromHost(host);
        rects_ = rects;
        groups_ = groups;
        rolls_ = rolls;
        MrvFaceList faces{};
        faces.rects = rects_.empty() ? nullptr : rects_.data();
        faces.rolls = rolls_.empty() ? nullptr : rolls_.data();
        faces.keyPointSets = groups_.empty() ? nullptr : groups_.data();
        faces.count = static_cast<int32_t>(rects_.size());
        return MRV_SetInputImage(e_, &image_, &faces);
    }
    int32_t Detect(MrvMask *out = nullptr) { return MRV_SkinMaskDetect(e_, 0, nullptr, out); }
    // The engine's mask as width x height bytes.
    std::vector<uint8_t> Mask() const {
        std::vector<uint8_t> v;
        const MrvPlane &m = e_->mask;
        if (m.data == nullptr) return v;
        for (int y = 0; y < m.height; ++y) v.insert(v.end(), m.data + y * m.pitch, m.data + y * m.pitch + m.width);
        return v;
    }

private:
    ternavo_test::TestPool pool_;
    MrvEngine *e_ = nullptr;
    int32_t init_ = 0;
    MrvImage image_{};
    std::vector<LmvRect> rects_;
    std::vector<LmvPointGroup> groups_;
    std::vector<int32_t> rolls_;
};

}  // namespace skin_test
