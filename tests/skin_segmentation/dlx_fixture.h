// Test images and face lists for the segmentation module.
#pragma once

#include <cstdint>
#include <vector>

#include "core/convert.h"
#include "skin_segmentation/dlx_internal.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"

namespace dlx_test {

using ternavo_test::Yuv444;

// A DlxImage over owned bytes.
struct OwnedImage {
    // image.plane[0] points into this vector. Moving the struct keeps that pointer good, because
    // the vector hands over its storage, but a copy would still point at the bytes of the source
    // object.
    std::vector<uint8_t> bytes;
    DlxImage image{};
    DlxImage *get() { return &image; }
};

// padding is the number of extra bytes at the end of each row; they stay 0.
inline OwnedImage ToBgr(const Yuv444 &pic, int padding = 0) {
    OwnedImage o;
    const int pitch = 3 * pic.width + padding;
    o.bytes.assign(static_cast<size_t>(pitch) * pic.height, 0);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const auto c = pic.At(x, y);
            const auto rgb = mrv_cvt::YuvToRgb(c.y, c.u, c.v);
            uint8_t *p = &o.bytes[static_cast<size_t>(y) * pitch + 3 * x];
            // The bytes go out in B, G, R order, the reverse of the names in rgb.
            p[0] = static_cast<uint8_t>(rgb.b);
            p[1] = static_cast<uint8_t>(rgb.g);
            p[2] = static_cast<uint8_t>(rgb.r);
        }
    o.image.format = DLX_FMT_BGR24;
    o.image.width = pic.width;
    o.image.height = pic.height;
    o.image.plane[0] = o.bytes.data();
    o.image.pitch[0] = pitch;
    return o;
}

inline OwnedImage ToYuyv(const Yuv444 &pic) {
    OwnedImage o;
    // Two pixels share four bytes, and an odd width rounds up: 321 pixels make 161 pairs and a
    // pitch of 644.
    const int pairs = (pic.width + 1) / 2;
    const int pitch = 4 * pairs;
    o.bytes.assign(static_cast<size_t>(pitch) * pic.height, 0);
    for (int y = 0; y < pic.height; ++y)
        for (int p = 0; p < pairs; ++p) {
            const auto a = pic.At(2 * p, y);
            // The last pixel of an odd row has no partner, so it is used twice. Its chroma average
            // is then its own chroma.
            const auto b = 2 * p + 1 < pic.width ? pic.At(2 * p + 1, y) : a;
            uint8_t *q = &o.bytes[static_cast<size_t>(y) * pitch + 4 * p];
            q[0] = a.y;
            // Halves round up: 100 and 101 give 101.
            q[1] = static_cast<uint8_t>((a.u + b.u + 1) / 2);
            q[2] = b.y;
            q[3] = static_cast<uint8_t>((a.v + b.v + 1) / 2);
        }
    o.image.format = DLX_FMT_YUYV;
    o.image.width = pic.width;
    o.image.height = pic.height;
    o.image.plane[0] = o.bytes.data();
    o.image.pitch[0] = pitch;
    return o;
}

struct OwnedMask {
    std::vector<uint8_t> bytes;
    DlxMask mask{};
    OwnedMask(int w, int h, uint8_t fill = 0) {
        mask.width = w;
        mask.height = h;
        // Rounds the row up to a multiple of 4, so a width of 63 gets a pitch of 64. Tests that
        // need a wrong pitch overwrite the field afterwards.
        mask.pitch = (w + 3) & ~3;
        bytes.assign(static_cast<size_t>(mask.pitch) * h, fill);
        // Points into bytes, so a copied OwnedMask would share the buffer of its source.
        mask.data = bytes.data();
    }
    uint8_t At(int x, int y) const { return bytes[static_cast<size_t>(y) * mask.pitch + x]; }
    DlxMask *get() { return &mask; }
};

// Faces with optional rolls and key points (all faces the same count).
struct OwnedFaces {
    std::vector<LmvRect> rects;
    std::vector<int32_t> rolls;
    std::vector<std::vector<LmvPoint>> points;
    std::vector<LmvPointGroup> groups;
    DlxFaceList list{};
    // Picks the layout by pointCount: 95, 16 or 4. Another count, such as 0, still appends an
    // empty set, which keeps points in step with rects and rolls.
    void Add(const ternavo_test::SyntheticFace &f, int pointCount) {
        rects.push_back(f.rect);
        rolls.push_back(f.roll);
        std::vector<LmvPoint> p;
        if (pointCount == 95) p.assign(f.points.begin(), f.points.end());
        if (pointCount == 16) p.assign(f.points16.begin(), f.points16.end());
        if (pointCount == 4) p.assign(f.points4.begin(), f.points4.end());
        points.push_back(p);
    }
    // The pointers are gathered anew on each call, because Add can move the vectors' storage. Call
    // it again after Add and drop the earlier view. Edits to existing rects show through at once,
    // since the list points at them and holds no copy.
    DlxFaceList *get(bool withPoints = true) {
        groups.clear();
        // An empty set is passed as a null pointer with count 0.
        for (auto &p : points) groups.push_back({p.empty() ? nullptr : p.data(), static_cast<int32_t>(p.size())});
        list.rects = rects.data();
        list.rolls = rolls.data();
        list.keyPointSets = withPoints ? groups.data() : nullptr;
        list.count = static_cast<int32_t>(rects.size());
        return &list;
    }
};

}  // namespace dlx_test
