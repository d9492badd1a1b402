// The two ways the band filter visits candidate patches around a centre O:
// a list of offsets, and the square of radius r in search order (rows outer,
// (0, 0) left out). The distance loops are written once over a walk, so the
// list and the square share one loop body while each keeps its own
// iteration (the square's nested rows cost nothing per offset).
#ifndef TERNAVO_SKIN_ENGINE_BAND_FILTER_BAND_WALK_H
#define TERNAVO_SKIN_ENGINE_BAND_FILTER_BAND_WALK_H

#include <stdint.h>

namespace band_walk {

struct List {
    const int32_t (*offsets)[2];
    int32_t n;
    template <class F>
    [[gnu::always_inline]] void Each(const uint8_t *O, int32_t S, F &&visit) const {
        for (int32_t i = 0; i < n; i++) visit(O + offsets[i][1] * S + offsets[i][0]);
    }
};

struct Square {
    int32_t r;
    template <class F>
    [[gnu::always_inline]] void Each(const uint8_t *O, int32_t S, F &&visit) const {
        for (int32_t dy = -r; dy <= r; dy++)
            for (int32_t dx = -r; dx <= r; dx++) {
                if (dx == 0 && dy == 0) continue;
                visit(O + dy * S + dx);
            }
    }
};

}  // namespace band_walk

#endif
