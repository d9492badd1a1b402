// The bundled portrait for the makeup benchmarks: its RGB pixels and its 95
// key points, read from tests/data.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lumivelle.h"

namespace bench_portrait {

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

}  // namespace bench_portrait
