// The bundled portrait for the makeup benchmarks: its RGB pixels and its 95
// key points, read from tests/data.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lumivelle.h"
#include "makeup/toolkit/pmr_convert.h"
#include "makeup/pmr.h"
#include "makeup/toolkit/pmr_image.h"
#include "memory/mem.h"

namespace bench_portrait {

// A one-plane gray template over caller-owned pixels (rows `w` apart).
inline PmrModel GrayModel(uint8_t *px, int32_t w, int32_t h, LmvPoint *anchors, int32_t n) {
    PmrModel m{};
    m.format = PMR_FMT_PLANES1, m.width = w, m.height = h, m.plane[0] = px, m.pitch[0] = w;
    m.anchors = anchors, m.anchorCount = n;
    return m;
}

inline std::string DataPath(const char *name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../tests/data/" + name;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // R, G, B
};

inline Rgb ReadRgb() {
    std::ifstream f(DataPath("portrait.ppm"), std::ios::binary);
    std::string magic;
    Rgb out;
    int maxv = 0;
    f >> magic >> out.width >> out.height >> maxv;
    f.get();
    out.px.resize(static_cast<size_t>(out.width) * out.height * 3);
    f.read(reinterpret_cast<char *>(out.px.data()), static_cast<std::streamsize>(out.px.size()));
    return out;
}

// Writes the portrait enlarged k times into the top-left of `img` (any
// internal format with a pixel writer).
inline void PaintEnlarged(PmrImage *img, int32_t k) {
    const Rgb rgb = ReadRgb();
    for (int32_t y = 0; y < img->height && y / k < rgb.height; ++y)
        for (int32_t x = 0; x < img->width && x / k < rgb.width; ++x) {
            const uint8_t *s = &rgb.px[(static_cast<size_t>(y / k) * rgb.width + x / k) * 3];
            PmrImg_PutPixel(img, x, y, PmrConv_RGBToYCbCr((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2]));
        }
}

// The face's 95 points, scaled by k.
inline std::vector<LmvPoint> ReadPoints(int32_t k) {
    std::vector<LmvPoint> pts;
    std::ifstream kp(DataPath("portrait.95.txt"));
    std::string line;
    bool face = false;
    while (std::getline(kp, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!face) {
            face = true;
            continue;
        }
        std::istringstream in(line);
        int x, y;
        if (in >> x >> y) pts.push_back(LmvPoint{x * k, y * k});
        if (pts.size() == 95) break;
    }
    return pts;
}

// The lip points of lip mode 2 (four upper, two lower) or 3 (seven each).
inline void LipPoints(const std::vector<LmvPoint> &pts, int mode, std::vector<LmvPoint> *up,
                      std::vector<LmvPoint> *low) {
    const std::vector<int> u2 = {75, 78, 81, 84}, l2 = {89, 93}, u3 = {75, 77, 78, 79, 81, 83, 85},
                           l3 = {87, 88, 89, 90, 91, 92, 94};
    for (int i : mode == 2 ? u2 : u3) up->push_back(pts[static_cast<size_t>(i)]);
    for (int i : mode == 2 ? l2 : l3) low->push_back(pts[static_cast<size_t>(i)]);
}

// A makeup engine on a pool of its own, released with it.
struct PoolEngine {
    std::vector<uint64_t> buffer;
    MemPool *pool;
    PmrEngine *e = nullptr;
    explicit PoolEngine(size_t megabytes)
        : buffer(megabytes << 17), pool(Mem_PoolCreate(buffer.data(), static_cast<uint32_t>(buffer.size() * 8))) {
        PMR_InitialEngine(pool, &e);
    }
    ~PoolEngine() { PMR_UninitialEngine(e); }
    PoolEngine(const PoolEngine &) = delete;
    PoolEngine &operator=(const PoolEngine &) = delete;

    // The face's outline and its lip points in lip mode `mode`.
    void SetFace(const std::vector<LmvPoint> &pts, int mode) {
        PMR_SetInputFaceOutline(e, pts.data(), 95);
        std::vector<LmvPoint> up, low;
        LipPoints(pts, mode, &up, &low);
        LmvPointGroup gu{up.data(), static_cast<int32_t>(up.size())}, gl{low.data(), static_cast<int32_t>(low.size())};
        PMR_SetLipKeyPts(e, &gu, &gl, mode);
    }
};

}  // namespace bench_portrait
