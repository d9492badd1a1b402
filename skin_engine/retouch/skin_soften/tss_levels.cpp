// Per-level parameters of skin softening from its level and mode.
#include <array>

#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

// Flag bytes of levels 0 .. 3 by profile (mode & 15): luma, then colour.
struct Profile {
    uint8_t luma[4], colour[4];
};
constexpr Profile kProfiles[4] = {
    {{0x00, 0x19, 0x14, 0x14}, {0x00, 0x00, 0x14, 0x14}},  // any other value
    {{0x00, 0x14, 0x14, 0x14}, {0x00, 0x14, 0x14, 0x14}},  // 1
    {{0x14, 0x14, 0x10, 0x10}, {0x14, 0x14, 0x10, 0x10}},  // 2
    {{0x14, 0x10, 0x10, 0x10}, {0x14, 0x10, 0x10, 0x10}},  // 3
};

uint32_t Pack(const uint8_t bytes[4]) {
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

}  // namespace

void TSS_SetLevelGains(TssLevelTable *table, int32_t depth, int32_t level, int32_t mode) {
    // Products of the level overflow far above 100; the table is defined on 0 .. 100.
    const int32_t v = level < 0 ? 0 : (level > 100 ? 100 : level);
    const int32_t A = v < 50 ? 256 : v * v * 256 / 2500;
    const int32_t B = v <= 50 ? v * 256 / 50 : 256;
    const int32_t G = (v / 8 + 100) * 256 / 100;
    TssLevelGroup &luma = table->group[0], &colour = table->group[1];
    const int32_t lumaShare[6] = {50, 70, 100, 100, 100, 100}, colourShare[6] = {70, 80, 100, 100, 100, 100};
    for (int32_t l = 0; l < 6; l++) {
        luma.maskGain[l] = colour.maskGain[l] = A;
        luma.amount[l] = lumaShare[l] * B / 100;
        colour.amount[l] = colourShare[l] * B / 100;
    }
    for (int32_t b = 0; b < 5; b++) {
        luma.bandGain[b] = G;
        colour.bandGain[b] = 256;
    }
    const int32_t profile = mode & 15;
    const Profile &p = kProfiles[profile >= 1 && profile <= 3 ? profile : 0];
    uint8_t lb[4], cb[4];
    for (int32_t k = 0; k < 4; k++) {
        lb[k] = p.luma[k];
        cb[k] = p.colour[k];
    }
    // The coarsest level of each channel takes the coarse levels' flags.
    if (depth < 4 && depth >= 1) {
        lb[depth - 1] = p.luma[3];
        cb[depth - 1] = p.colour[3];
        if (depth > 1) cb[depth - 2] = p.colour[3];
    }
    luma.flags = Pack(lb);
    colour.flags = Pack(cb);
}
