// One strip: load its rectangle into a Laplacian pyramid, rebuild it level by
// level under the band filter and the detail gain, store it back.
#include "engine/lumivelle.h"
#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

inline int32_t InteriorWidth(const PyrPaddedPlane &p) { return p.width - p.borderLeft - p.borderRight; }
inline int32_t InteriorHeight(const PyrPaddedPlane &p) { return p.height - p.borderTop - p.borderBottom; }

}  // namespace

// Multiplies the strip's region samples by a weight looked up from the coarsest luma and by the
// level's gain. The output reaches past the rectangle as far as strip, mask and coarse plane have
// border samples on that side; mask border beyond that keeps the zeros TSS_AttenuateBands put
// there.
void TSS_BuildBandMask(PyrPaddedPlane *coarse, int32_t step, MrvPlane *strip, int32_t gain, BandMask *mask) {
    const int32_t rl = strip->rect[0], rt = strip->rect[1], rr = strip->rect[2], rb = strip->rect[3];
    const int32_t w = rr - rl, h = rb - rt;
    if (step < 1) step = 1;
    // Dividing the coarse border by step counts it in strip samples. With rl 2, mask border 4,
    // coarse border 16 and step 8 this is min(2, 4, 2) = 2, so luma[x * step] starts at -16, the
    // border's edge.
    const int32_t left = Min(Min(rl, mask->borderLeft), coarse->borderLeft / step);
    const int32_t right = Min(Min(strip->width - rr, mask->borderRight), coarse->borderRight / step);
    const int32_t top = Min(Min(rt, mask->borderTop), coarse->borderTop / step);
    const int32_t bottom = Min(Min(strip->height - rb, mask->borderBottom), coarse->borderBottom / step);
    const uint8_t *c = coarse->data + (ptrdiff_t)coarse->borderTop * coarse->pitch + coarse->borderLeft;
    for (int32_t y = -top; y < h + bottom; y++) {
        uint8_t *out = mask->data + (ptrdiff_t)(mask->borderTop + y) * mask->pitch + mask->borderLeft;
        const uint8_t *region = strip->data + (ptrdiff_t)(rt + y) * strip->pitch + rl;
        const uint8_t *luma = c + (ptrdiff_t)y * step * coarse->pitch;
        for (int32_t x = -left; x < w + right; x++) {
            // Weight 128, region 255 and gain 256 give 128 * 255 * 256 >> 16 = 127. Larger gains
            // can pass 255, so the value is capped before it is narrowed.
            const int32_t v = (TssLumaWeight[luma[x * step]] * region[x] * gain) >> 16;
            out[x] = (uint8_t)(v > 255 ? 255 : v);
        }
    }
}

// Works from the coarsest level to the finest, because collapsing level l needs level l + 1
// finished. Luma goes first: its coarsest level is filtered in place, and masks built after that,
// those of the other channels included, read the filtered plane. A failure ends both loops and
// still reaches the free at the end.
int32_t TSS_AttenuateBands(MemPool *mem, PyrPyramid *pyr, MrvPlane *strip, int32_t s, TssLevelTable *table) {
    BandMask mask{};
    mask.width = strip->rect[2] - strip->rect[0] + 8;
    mask.height = strip->rect[3] - strip->rect[1] + 8;
    mask.pitch = Mem_Align4(mask.width);
    mask.borderLeft = mask.borderTop = mask.borderRight = mask.borderBottom = 4;
    const uint32_t bytes = (uint32_t)mask.pitch * (uint32_t)mask.height;
    mask.data = static_cast<uint8_t *>(Mem_AllocBuffer(mem, bytes));
    if (mask.data == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_SetBuffer(mask.data, 0, bytes);
    PyrChannel *luma = &pyr->channels[0];
    PyrPaddedPlane *coarsest = &luma->levels[luma->levelCount - 1];
    const int32_t step = s >> (luma->levelCount - 1);
    int32_t r = 0;
    for (int32_t c = 0; c < pyr->channelCount && r == 0; c++) {
        const TssLevelGroup &g = table->group[c == 0 ? 0 : 1];
        PyrChannel *ch = &pyr->channels[c];
        const int32_t L = ch->levelCount - 1;
        for (int32_t l = L; l >= 0 && r == 0; l--) {
            // The scales say how many samples of this level one mask sample spans. For s 16 and a
            // channel half as wide as luma, sx is 8, and level 2 gets 8 >> 2 = 2.
            const int64_t sx = (int64_t)s * InteriorWidth(ch->levels[0]) / InteriorWidth(luma->levels[0]);
            const int64_t sy = (int64_t)s * InteriorHeight(ch->levels[0]) / InteriorHeight(luma->levels[0]);
            mask.xScale = (int32_t)(sx >> l);
            mask.yScale = (int32_t)(sy >> l);
            // Luma is filtered as a whole level after its collapse. The other channels are
            // filtered that way at the coarsest level, and in their detail band, before the
            // collapse, at finer ones.
            const bool isLevel = c == 0 || l == L;
            BandParams params{};
            // An amount of 100 gives strength 156; from 256 up the strength is 0, never negative.
            params.strength = g.amount[l] >= 256 ? 0 : 256 - g.amount[l];
            params.variant = c;
            params.level = l;
            params.flags = TSS_FlagByte(g.flags, l);
            if (params.flags != 0) TSS_BuildBandMask(coarsest, step, strip, g.maskGain[l], &mask);
            if (l < L) {
                PyrPaddedPlane *band = &ch->bands[l];
                r = MrvPlane_Gain(reinterpret_cast<int8_t *>(band->data), band->pitch, band->type,
                                  reinterpret_cast<int8_t *>(band->data), band->pitch, band->type, band->width,
                                  band->height, g.bandGain[l]);
                if (r == 0 && !isLevel) r = Band_EdgeSmooth(mem, band, &mask, &params, band);
                if (r == 0) r = Pyr_CollapseLevel(mem, &ch->levels[l], band, &ch->levels[l + 1]);
            }
            if (r == 0 && isLevel) {
                // The next coarser level was filtered in the previous pass of this loop; the
                // coarsest has none, hence null.
                params.coarser = l < L ? &ch->levels[l + 1] : nullptr;
                r = Band_EdgeSmooth(mem, &ch->levels[l], &mask, &params, &ch->levels[l]);
            }
        }
    }
    Mem_FreeBuffer(mem, mask.data);
    return r;
}

// Leaves *out null when the strip is empty or the pyramid record can't be allocated. After that a
// failure returns with *out set, and TSS_SoftenStripStore has to release it.
int32_t TSS_SoftenStripLoad(MemPool *mem, MrvImage *src, MrvPlane *strip, int32_t s, TssRunParams *run,
                            PyrPyramid **out) {
    *out = nullptr;
    const uint32_t format = src->format;
    const int32_t channels = run->colourDepth > 0 ? (int32_t)(format & 15) : 1;
    const int32_t e = run->depth > run->colourDepth ? run->depth : run->colourDepth;
    // Several channels move in whole chroma groups.
    const int32_t align = (format == MRV_FMT_Y8U4V4 || channels != 1) ? 8 : 4;
    // Left rounds up and right rounds down to whole groups: with s 2, align 8 and a rect from 3 to
    // 21, 6 becomes 8 and 42 becomes 40.
    const int32_t left = (strip->rect[0] * s + align - 1) / align * align;
    int32_t right = strip->rect[2] * s / align * align;
    const int32_t top = strip->rect[1] * s;
    int32_t bottom = strip->rect[3] * s;
    if (right > src->width) right = src->width;
    if (bottom > src->height) bottom = src->height;
    if (right <= left || bottom <= top) return 0;
    PyrPyramid *pyr = static_cast<PyrPyramid *>(Mem_AllocBuffer(mem, sizeof(PyrPyramid)));
    if (pyr == nullptr) return LMV_ERR_NO_MEMORY;
    // Cleared before any later call can fail, so Pyr_Free does not meet uninitialised fields.
    Mem_SetBuffer(pyr, 0, sizeof(PyrPyramid));
    *out = pyr;
    const PyrSize size{right - left, bottom - top};
    PyrBorders levelBorders, bandBorders;
    Pyr_SetRect(&levelBorders, 8 << (e - 1));
    Pyr_SetRect(&bandBorders, 8);
    int32_t r = Pyr_CreateOrReset(mem, pyr, (int32_t)(format & ~0xF000u), src->width, src->height, &size,
                                  &levelBorders, &bandBorders, run->depth, run->colourDepth, 1);
    if (r != 0) return r;
    pyr->channelCount = channels;
    Pyr_SetRoi(pyr, left, top, right - left, bottom - top, src->width, src->height);
    r = Pyr_TransferImage(pyr, src, 1);
    if (r == 0) r = Pyr_DecomposeAll(mem, pyr);
    if (r == 0) r = TSS_AttenuateBands(mem, pyr, strip, s, &run->table);
    return r;
}

int32_t TSS_SoftenStripStore(MemPool *mem, MrvImage *dst, PyrPyramid **pyramid, int32_t loadResult) {
    PyrPyramid *pyr = *pyramid;
    // Null stands for an empty strip, where loadResult is 0, or a failed allocation; neither has
    // anything to store or free.
    if (pyr == nullptr) return loadResult;
    // A failed strip stores nothing: the destination keeps what it had.
    if (loadResult == 0) Pyr_TransferImage(pyr, dst, 0);
    Pyr_Free(mem, pyr);
    Mem_FreeBuffer(mem, pyr);
    *pyramid = nullptr;
    return loadResult;
}

// Store runs whatever Load returned, since it is also what frees the pyramid.
int32_t TSS_SoftenStrip(MemPool *mem, MrvImage *dst, MrvImage *src, MrvPlane *strip, int32_t s, TssRunParams *run) {
    PyrPyramid *pyr = nullptr;
    const int32_t r = TSS_SoftenStripLoad(mem, src, strip, s, run, &pyr);
    return TSS_SoftenStripStore(mem, dst, &pyr, r);
}
