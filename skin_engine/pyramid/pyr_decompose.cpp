// Per-channel drivers: Laplacian decomposition and collapse in place.
#include "skin_engine/pyramid/pyr.h"

// Turns a channel's levels into bands, or bands back into levels, in place. Decomposition goes
// from fine to coarse, because level k + 1 must be filled before it is expanded and subtracted
// from level k. Both directions stop at the first nonzero result, leaving the levels already
// handled in their new state.
int32_t Pyr_DecomposeChannel(MemPool *mem, PyrChannel *channel, void *) {
    const int32_t n = channel->levelCount;
    if (n <= 1 || channel->levels == nullptr) return 0;
    for (int32_t k = 0; k < n - 1; k++) {
        // The reduce reads level k before its interior becomes band k.
        int32_t r = Pyr_Reduce(mem, &channel->levels[k + 1], &channel->levels[k]);
        if (r == 0) r = Pyr_ExpandSubtract(mem, &channel->bands[k], &channel->levels[k], &channel->levels[k + 1]);
        if (r != 0) return r;
    }
    return 0;
}

int32_t Pyr_DecomposeAll(MemPool *mem, PyrPyramid *pyr) {
    if (pyr->channels == nullptr) return 0;
    for (int32_t c = 0; c < pyr->channelCount; c++) {
        const int32_t r = Pyr_DecomposeChannel(mem, &pyr->channels[c]);
        if (r != 0) return r;
    }
    return 0;
}

int32_t Pyr_CollapseChannel(MemPool *mem, PyrChannel *channel) {
    const int32_t n = channel->levelCount;
    if (n <= 1 || channel->levels == nullptr) return 0;
    // Runs from coarse to fine, since each addition reads level k + 1 as the previous step rebuilt
    // it.
    for (int32_t k = n - 2; k >= 0; k--) {
        const int32_t r = Pyr_ExpandAdd(mem, &channel->levels[k], &channel->bands[k], &channel->levels[k + 1]);
        if (r != 0) return r;
    }
    return 0;
}
