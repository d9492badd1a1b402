// Allocation, sizing and placement of pyramid records.
#include <assert.h>

#include "engine/lumivelle.h"
#include "skin_engine/pyramid/pyr.h"

namespace {

// Builds, places and releases the plane records of a pyramid. Each level owns one zeroed buffer,
// while its band is a window into that same buffer, so a record whose data is already set is only
// given its geometry and never a new allocation. Creation allocates the channel array, then one
// record block per channel, then sizes the planes from fine to coarse. Moving the region later
// rewrites origins and sizes without touching storage, and freeing releases level buffers only.
template <typename Plane>
int32_t PlaneInit(MemPool *mem, Plane *p, int32_t type, int32_t width, int32_t height, bool zero) {
    p->type = type;
    p->width = width;
    p->height = height;
    // Band windows come with data and pitch already set: they share storage.
    if (p->data != nullptr) return 0;
    p->pitch = Mem_Align4(width);
    // The product is formed in 64 bits so that it can be compared with the limit before being
    // narrowed for the allocator. A height of zero or less gives 0 bytes and is reported as out of
    // memory.
    const uint64_t bytes = (uint64_t)Pyr_SampleBytes(type) * (uint64_t)p->pitch * (uint64_t)(height > 0 ? height : 0);
    if (bytes == 0 || bytes > MEM_MAX_REQUEST) return LMV_ERR_NO_MEMORY;
    p->data = static_cast<uint8_t *>(Mem_AllocBuffer(mem, (uint32_t)bytes));
    if (p->data == nullptr) return LMV_ERR_NO_MEMORY;
    // Level storage starts zeroed so that nothing ever depends on stale memory.
    if (zero) Mem_SetBuffer(p->data, 0, (uint32_t)bytes);
    return 0;
}

inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

PyrBorders MaxBorders(const PyrBorders &a, const PyrBorders &b) {
    return {Max(a.left, b.left), Max(a.top, b.top), Max(a.right, b.right), Max(a.bottom, b.bottom)};
}

}  // namespace

PyrBorders *Pyr_SetRect(PyrBorders *r, int32_t v) {
    r->left = r->top = r->right = r->bottom = v;
    return r;
}

int32_t Pyr_PlaneInit(MemPool *mem, PyrPlane *p, int32_t type, int32_t width, int32_t height) {
    return PlaneInit(mem, p, type, width, height, false);
}

int32_t Pyr_PlaneAlloc(MemPool *mem, PyrPlane *p, int32_t type, int32_t width, int32_t height) {
    return Pyr_PlaneInit(mem, p, type, width, height);
}

void Pyr_PlaneFree(MemPool *mem, PyrPlane *p) {
    if (p->data != nullptr) Mem_FreeBuffer(mem, p->data);
    p->data = nullptr;
}

// Meant for planes that own their buffer. A band's data points into its level's buffer, so it must
// not be passed here.
void Pyr_PlaneFree(MemPool *mem, PyrPaddedPlane *p) {
    if (p->data != nullptr) Mem_FreeBuffer(mem, p->data);
    p->data = nullptr;
}

int32_t Pyr_PaddedPlaneInit(MemPool *mem, PyrPaddedPlane *p, int32_t type, const PyrBorders *borders,
                            const PyrSize *interior, int32_t imageWidth, int32_t imageHeight) {
    p->imageWidth = imageWidth;
    p->imageHeight = imageHeight;
    p->originX = p->originY = 0;
    const PyrBorders b = borders != nullptr ? *borders : PyrBorders{0, 0, 0, 0};
    p->borderLeft = b.left;
    p->borderTop = b.top;
    p->borderRight = b.right;
    p->borderBottom = b.bottom;
    // The stored width and height include the borders: an interior 100 wide with 8 on each side
    // gives 116. The image size set above does not include them.
    return PlaneInit(mem, p, type, interior->width + b.left + b.right, interior->height + b.top + b.bottom, true);
}

PyrPlane *Pyr_PaddedPlaneInterior(PyrPlane *out, const PyrPaddedPlane *p) {
    // The result borrows the padded plane's storage and keeps its pitch, so it is valid only as
    // long as that buffer and must not be freed.
    out->data = p->data + ((ptrdiff_t)p->borderTop * p->pitch + p->borderLeft) * Pyr_SampleBytes(p->type);
    out->type = p->type;
    out->pitch = p->pitch;
    out->width = p->width - p->borderLeft - p->borderRight;
    out->height = p->height - p->borderTop - p->borderBottom;
    return out;
}

void Pyr_SetOrigin(PyrPaddedPlane *p, int32_t x, int32_t y) {
    // Origin and border move by the same amount, so the first stored sample keeps its image
    // position and data need not change. With origin 0 and border 8, moving to x = 10 gives border
    // 18, and both 0 - 8 and 10 - 18 are -8.
    p->borderLeft += x - p->originX;
    p->borderTop += y - p->originY;
    p->originX = x;
    p->originY = y;
}

int32_t Pyr_ChannelAlloc(MemPool *mem, PyrChannel *ch, int32_t n) {
    if (ch->levels != nullptr) return 0;
    if (n >= 1) {
        // One block holds n levels followed by n - 1 bands, as the coarsest level has no band. For
        // n = 3 that is five records, with the bands starting at record 3.
        PyrPaddedPlane *block = Mem_AllocArray<PyrPaddedPlane>(mem, 2 * (uint64_t)n - 1);
        if (block == nullptr) return LMV_ERR_NO_MEMORY;
        // Zeroing matters beyond tidiness: a null data pointer is what makes the plane setup
        // allocate, and what lets Pyr_Free skip levels that were never reached.
        Mem_SetBuffer(block, 0, (uint32_t)((2 * (uint64_t)n - 1) * sizeof(PyrPaddedPlane)));
        ch->levels = block;
        ch->bands = block + n;
    }
    ch->levelCount = n;
    return 0;
}

int32_t Pyr_AllocChannels(MemPool *mem, PyrPyramid *pyr, int32_t channelCount, int32_t levels,
                          int32_t chromaLevels) {
    if (pyr->channels != nullptr) return 0;
    if (channelCount < 1) return 0;
    PyrChannel *channels = Mem_AllocArray<PyrChannel>(mem, (uint64_t)channelCount);
    if (channels == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_SetBuffer(channels, 0, (uint32_t)(channelCount * sizeof(PyrChannel)));
    // Stored before the per-channel allocations, so that Pyr_Free can find and release everything
    // if one of them fails.
    pyr->channels = channels;
    pyr->channelCount = channelCount;
    for (int32_t c = 0; c < channelCount; c++) {
        const int32_t r = Pyr_ChannelAlloc(mem, &channels[c], c == 0 ? levels : chromaLevels);
        if (r != 0) return r;
    }
    return 0;
}

// The caller must have allocated at least n levels with Pyr_ChannelAlloc, since n is not compared
// with levelCount. A null region means the whole image, and null borders mean none.
int32_t Pyr_ChannelInit(MemPool *mem, PyrChannel *ch, int32_t type, int32_t imageWidth, int32_t imageHeight,
                        const PyrSize *roi, const PyrBorders *levelBorders, const PyrBorders *bandBorders,
                        int32_t n, int32_t /*shareBands*/) {
    if (n < 1 || ch->levels == nullptr) return 0;
    PyrSize size = roi != nullptr ? *roi : PyrSize{imageWidth, imageHeight};
    PyrSize image{imageWidth, imageHeight};
    PyrBorders b = levelBorders != nullptr ? *levelBorders : PyrBorders{0, 0, 0, 0};
    const PyrBorders c = bandBorders != nullptr ? *bandBorders : PyrBorders{0, 0, 0, 0};
    const int32_t bytes = Pyr_SampleBytes(type);
    for (int32_t k = 0; k < n - 1; k++) {
        // The level's borders are raised to at least the band's, which keeps the band window
        // inside the level's storage and its offset from going negative.
        b = MaxBorders(b, c);
        PyrPaddedPlane *level = &ch->levels[k];
        int32_t r = Pyr_PaddedPlaneInit(mem, level, type, &b, &size, image.width, image.height);
        if (r != 0) return r;
        PyrPaddedPlane *band = &ch->bands[k];
        band->pitch = level->pitch;
        // Lines the two interiors up on the same samples: with level border 16 and band border 4
        // on the left, the band starts 12 samples into the row. Data and pitch must be set before
        // the init call below, or the band would get a buffer of its own.
        band->data = level->data + ((ptrdiff_t)(b.top - c.top) * level->pitch + (b.left - c.left)) * bytes;
        r = Pyr_PaddedPlaneInit(mem, band, type | 0x100, &c, &size, image.width, image.height);
        if (r != 0) return r;
        // Left and top halve downward, right and bottom upward: 5 becomes 2 on the left but 3 on
        // the right.
        b.left /= 2;
        b.top /= 2;
        b.right = (b.right + 1) / 2;
        b.bottom = (b.bottom + 1) / 2;
        // Odd sizes round up, so 101 goes to 51 and then 26.
        size = {(size.width + 1) >> 1, (size.height + 1) >> 1};
        image = {(image.width + 1) >> 1, (image.height + 1) >> 1};
    }
    // The coarsest level has no band but still gets at least the band borders.
    b = MaxBorders(b, c);
    return Pyr_PaddedPlaneInit(mem, &ch->levels[n - 1], type, &b, &size, image.width, image.height);
}

int32_t Pyr_Create(MemPool *mem, PyrPyramid *pyr, int32_t pixelFormat, int32_t width, int32_t height,
                   const PyrSize *roi, const PyrBorders *levelBorders, const PyrBorders *bandBorders,
                   int32_t levels, int32_t chromaLevels, int32_t shareBands) {
    const uint32_t format = (uint32_t)pixelFormat;
    // The low four bits of the format give the channel count. Asking for no chroma levels reduces
    // the pyramid to channel 0.
    int32_t channels = (int32_t)(format & 15);
    if (chromaLevels < 1) channels = 1;
    int32_t r = Pyr_AllocChannels(mem, pyr, channels, levels, chromaLevels);
    if (r != 0) return r;
    const int32_t type = (int32_t)(format & 0xFFF0);
    r = Pyr_ChannelInit(mem, &pyr->channels[0], type, width, height, roi, levelBorders, bandBorders, levels,
                        shareBands);
    if (r != 0 || channels == 1) return r;
    const uint32_t cls = format & PYR_FMT_CHROMA_CLASS;
    // Any nonzero chroma class halves the width, but only the half-both class halves the height:
    // 640 x 480 then gives 320 x 240.
    const int32_t cw = cls != 0 ? width / 2 : width;
    const int32_t chh = cls == PYR_CHROMA_HALF_BOTH ? height / 2 : height;
    PyrSize croi{};
    if (roi != nullptr) {
        croi = *roi;
        if (cls == PYR_CHROMA_HALF_WIDTH) croi.width /= 2;
        if (cls == PYR_CHROMA_HALF_BOTH) croi = {roi->width / 2, roi->height / 2};
    }
    PyrBorders cb{};
    if (levelBorders != nullptr) {
        cb = *levelBorders;
        if (cls == PYR_CHROMA_HALF_WIDTH) cb = {cb.left / 2, cb.top, cb.right / 2, cb.bottom};
        if (cls == PYR_CHROMA_HALF_BOTH) cb = {cb.left / 2, cb.top / 2, cb.right / 2, cb.bottom / 2};
    }
    for (int32_t c = 1; c < channels; c++) {
        // Null region and borders are passed on as null, so the defaults apply to the chroma
        // image. Band borders are not scaled and are the same for all channels.
        r = Pyr_ChannelInit(mem, &pyr->channels[c], type, cw, chh, roi != nullptr ? &croi : nullptr,
                            levelBorders != nullptr ? &cb : nullptr, bandBorders, chromaLevels, shareBands);
        if (r != 0) return r;
    }
    return 0;
}

int32_t Pyr_CreateOrReset(MemPool *mem, PyrPyramid *pyr, int32_t pixelFormat, int32_t width, int32_t height,
                          const PyrSize *roi, const PyrBorders *levelBorders, const PyrBorders *bandBorders,
                          int32_t levels, int32_t chromaLevels, int32_t shareBands) {
    return Pyr_Create(mem, pyr, pixelFormat, width, height, roi, levelBorders, bandBorders, levels, chromaLevels,
                      shareBands);
}

void Pyr_Free(MemPool *mem, PyrPyramid *pyr) {
    if (pyr->channels != nullptr) {
        for (int32_t c = 0; c < pyr->channelCount; c++) {
            PyrChannel *ch = &pyr->channels[c];
            if (ch->levels != nullptr) {
                // Bands need no release of their own: their samples lie in the level buffers and
                // their records in the block freed next.
                for (int32_t k = 0; k < ch->levelCount; k++) Pyr_PlaneFree(mem, &ch->levels[k]);
                Mem_FreeBuffer(mem, ch->levels);
            }
            ch->levels = nullptr;
            ch->bands = nullptr;
            ch->levelCount = 0;
        }
        Mem_FreeBuffer(mem, pyr->channels);
    }
    pyr->channels = nullptr;
    pyr->channelCount = 0;
}

namespace {

void PlaceRoi(PyrPaddedPlane *p, int32_t xk, int32_t yk, int32_t wk, int32_t hk, int32_t iwk, int32_t ihk) {
    p->originX = xk;
    p->originY = yk;
    // The part of the region past the image edge is cut off: xk = 90, wk = 20 and iwk = 100 give
    // an excess of 10, leaving 10 columns plus the borders.
    const int32_t overX = xk + wk - iwk;
    const int32_t overY = yk + hk - ihk;
    const int32_t width = p->borderLeft + p->borderRight + wk - (overX > 0 ? overX : 0);
    const int32_t height = p->borderTop + p->borderBottom + hk - (overY > 0 ? overY : 0);
    // The storage was sized for the creation-time region; a region that only
    // shrinks it is the contract.
    assert(xk >= 0 && yk >= 0);
    assert(width <= p->pitch && height <= p->height);
    p->width = width;
    p->height = height;
}

}  // namespace

int32_t Pyr_SetRoi(PyrPyramid *pyr, int32_t x, int32_t y, int32_t width, int32_t height, int32_t imageWidth,
                   int32_t imageHeight) {
    if (pyr->channels == nullptr) return 1;
    const PyrPaddedPlane *base = pyr->channels[0].levels;
    for (int32_t c = 0; c < pyr->channelCount; c++) {
        PyrChannel *ch = &pyr->channels[c];
        if (ch->levelCount < 1 || ch->levels == nullptr || base == nullptr) continue;
        // The channel's subsampling is recovered from the image sizes stored at creation, which
        // placing a region leaves unchanged: 640 over 320 gives 2.
        const int32_t rx = ch->levels[0].imageWidth > 0 ? base->imageWidth / ch->levels[0].imageWidth : 1;
        const int32_t ry = ch->levels[0].imageHeight > 0 ? base->imageHeight / ch->levels[0].imageHeight : 1;
        const int32_t cx = rx > 0 ? x / rx : x, cy = ry > 0 ? y / ry : y;
        const int32_t cwid = rx > 0 ? width / rx : width, chei = ry > 0 ? height / ry : height;
        int32_t iw = rx > 0 ? imageWidth / rx : imageWidth, ih = ry > 0 ? imageHeight / ry : imageHeight;
        for (int32_t k = 0; k < ch->levelCount; k++) {
            // Region sizes round down here while creation rounds them up, so the region used at
            // creation needs no more room at coarser levels: 101 gives 50 where 51 was reserved.
            // The image size below rounds up as it did at creation.
            const int32_t xk = cx >> k, yk = cy >> k, wk = cwid >> k, hk = chei >> k;
            PlaceRoi(&ch->levels[k], xk, yk, wk, hk, iw, ih);
            // A band must follow its level's origin and size, since its border fill is worked out
            // from its own record.
            if (k < ch->levelCount - 1) PlaceRoi(&ch->bands[k], xk, yk, wk, hk, iw, ih);
            iw = (iw + 1) >> 1;
            ih = (ih + 1) >> 1;
        }
    }
    return 1;
}
