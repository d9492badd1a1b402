// Test images in every pixel format of the skin engine, addressed channel by
// channel, for the pyramid tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "skin_engine/mrv.h"
#include "skin_engine/pyramid/pyr.h"

namespace pyr_test {

// Maps a channel and a sample position to a byte for each pixel format, so the pyramid tests can
// fill and compare images without knowing the layout. The small helpers derive chroma sizes, row
// lengths and row counts from the format bits; TestImage uses them to allocate storage and Locate
// to address it. The image owns its bytes, and its MrvImage record merely points into them, so the
// record has to be rebuilt whenever the storage is new.
inline bool IsPlanar(uint32_t f) { return (f & PYR_FMT_PLANAR) != 0; }
inline int ChromaW(uint32_t f, int w) { return (f & PYR_FMT_CHROMA_CLASS) != 0 ? w / 2 : w; }
inline int ChromaH(uint32_t f, int h) { return (f & PYR_FMT_CHROMA_CLASS) == PYR_CHROMA_HALF_BOTH ? h / 2 : h; }
inline bool IsNv(uint32_t f) { return f == MRV_FMT_NV12 || f == MRV_FMT_NV21 || f == MRV_FMT_NV16; }

// (plane, byte offset in the row) of channel c at its own resolution column x.
inline std::pair<int, int> Locate(uint32_t f, int c, int x) {
    switch (f) {
        case MRV_FMT_GRAY:
        case MRV_FMT_I444:
        case MRV_FMT_I422:
        case MRV_FMT_I420: return {c, x};
        case MRV_FMT_NV12:
        case MRV_FMT_NV21:
        // Channels 1 and 2 follow storage order within the pair, so for NV21 channel 1 is still
        // the first byte.
        case MRV_FMT_NV16: return c == 0 ? std::pair{0, x} : std::pair{1, 2 * x + c - 1};
        case MRV_FMT_YUV24:
        case MRV_FMT_BGR24:
        case MRV_FMT_RGB24: return {0, 3 * x + c};
        case MRV_FMT_YUYV: return {0, c == 0 ? 2 * x : 4 * x + (c == 1 ? 1 : 3)};
        case MRV_FMT_UYVY: return {0, c == 0 ? 2 * x + 1 : 4 * x + (c == 1 ? 0 : 2)};
        // The first pixel of a pair sits at byte 2 and the second at byte 0: x = 2 gives byte 6, x
        // = 3 gives byte 4.
        case MRV_FMT_Y1VY0U: return {0, c == 0 ? 4 * (x / 2) + ((x & 1) ? 0 : 2) : 4 * x + (c == 1 ? 3 : 1)};
        case MRV_FMT_YYUV: return {0, c == 0 ? 4 * (x / 2) + (x & 1) : 4 * x + (c == 1 ? 2 : 3)};
        case MRV_FMT_Y8U4V4:
            // Blocks of 16 bytes hold 8 luma, 4 and 4 chroma samples. Luma x = 9 is byte 17;
            // channel 2 at x = 5 is byte 16 + 12 + 1 = 29.
            return {0, c == 0 ? 16 * (x / 8) + x % 8 : 16 * (x / 4) + (c == 1 ? 8 : 12) + x % 4};
        // Two-byte pixels: only the first byte is reachable this way, whatever the channel, so
        // RGB565 is painted through Row instead.
        default: return {0, 2 * x};
    }
}

// A result of 0 means the format has no such plane; the constructor then leaves its storage empty.
inline int RowBytes(uint32_t f, int plane, int w) {
    if (IsPlanar(f)) {
        if (plane == 0) return w;
        if (IsNv(f)) return plane == 1 ? 2 * ChromaW(f, w) : 0;
        return f == MRV_FMT_GRAY ? 0 : ChromaW(f, w);
    }
    if (plane != 0) return 0;
    if (f == MRV_FMT_YUV24 || f == MRV_FMT_BGR24 || f == MRV_FMT_RGB24) return 3 * w;
    return 2 * w;
}

inline int Rows(uint32_t f, int plane, int h) { return plane == 0 ? h : ChromaH(f, h); }

struct TestImage {
    uint32_t format = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> store[3];
    int pitch[3] = {};
    int offset = 0;  // bytes between the storage start and plane start
    MrvImage rec{};

    TestImage(uint32_t f, int w, int h, uint8_t fill, int padding = 3, int off = 0)
        : format(f), width(w), height(h), offset(off) {
        for (int p = 0; p < 3; p++) {
            const int rb = RowBytes(f, p, w);
            if (rb == 0) continue;
            pitch[p] = rb + padding;
            // The 16 extra bytes after the last row carry the fill too, so a write past the end
            // shows in a comparison.
            store[p].assign((size_t)pitch[p] * Rows(f, p, h) + off + 16, fill);
        }
        Repoint();
    }
    // Copying rec would leave it pointing into the other image, so it is rebuilt over the new
    // storage.
    TestImage(const TestImage &o) : format(o.format), width(o.width), height(o.height), offset(o.offset) {
        for (int p = 0; p < 3; p++) {
            store[p] = o.store[p];
            pitch[p] = o.pitch[p];
        }
        Repoint();
    }
    void Repoint() {
        rec = MrvImage{};
        rec.width = width;
        rec.height = height;
        rec.format = format;
        // Gray passes through the single data pointer like the packed formats, although it has one
        // plane.
        if (IsPlanar(format) && format != MRV_FMT_GRAY) {
            for (int p = 0; p < 3; p++) {
                rec.pitch[p] = pitch[p];
                rec.plane[p] = store[p].empty() ? nullptr : store[p].data() + offset;
            }
        } else {
            rec.pitch[0] = pitch[0];
            rec.data = store[0].data() + offset;
        }
    }
    uint8_t *Row(int p, int y) { return store[p].data() + offset + (size_t)y * pitch[p]; }
    uint8_t &At(int c, int x, int y) {
        auto [p, b] = Locate(format, c, x);
        return Row(p, y)[b];
    }
    // Compares stored bytes including padding, not the format or the size.
    bool operator==(const TestImage &o) const {
        for (int p = 0; p < 3; p++)
            if (store[p] != o.store[p]) return false;
        return true;
    }
};

}  // namespace pyr_test
