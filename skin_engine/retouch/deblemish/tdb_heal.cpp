// Healing of one face: every blemish of the candidate mask replaced by the
// smoothest of its four neighbouring skin patches, pasted at image
// resolution by the seamless-clone engine.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/retouch/deblemish/tdb.h"
#include "skin_engine/seamless_clone/sea.h"

namespace {

// Rows and columns of 255 past K: the patch read from a box's corner may
// reach up to 7 samples beyond it, and there it reads "not blemish".
constexpr int32_t kPad = 8;
constexpr int32_t kListEntries = 65536;
// Label for samples of a blob already visited. It has to differ from TDB_BLEMISH, or the scan in
// TDB_HealBlemishes would start again from the same blob.
constexpr uint8_t kTaken = 80;

// Multiplies by a 16.16 scale and rounds to nearest: 32 at a scale of 2.5 (163840) gives 80.
inline int64_t Scale(int64_t v, int64_t s) { return (v * s + 32768) >> 16; }

inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

int32_t TDB_ToSeaFormat(int32_t format) {
    switch (static_cast<uint32_t>(format)) {
        case MRV_FMT_I444: return SEA_FMT_I444;
        case MRV_FMT_YUYV: return SEA_FMT_YUYV;
        case MRV_FMT_Y1VY0U: return SEA_FMT_Y1VY0U;
        case MRV_FMT_I422: return SEA_FMT_I422;
        case MRV_FMT_NV16: return SEA_FMT_NV16;
        case MRV_FMT_I420: return SEA_FMT_I420;
        case MRV_FMT_NV12: return SEA_FMT_NV12;
        // The clone engine takes this code as it is and serves it like NV12.
        case MRV_FMT_NV21: return static_cast<int32_t>(MRV_FMT_NV21);
        default: return -1;
    }
}

// Grows value by half the window in each direction, but only over samples that are 255 or value
// already; other labels keep their place. It reads plane and writes tmp, so newly grown samples do
// not grow again in the same pass. Samples within half a window of the border do not act as
// centres.
int32_t TDB_DilateOverSkin(MemPool *mem, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t kw, int32_t kh,
                           uint8_t value) {
    const uint64_t bytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(h);
    uint8_t *tmp = Mem_AllocArray<uint8_t>(mem, bytes);
    if (tmp == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(tmp, 255, static_cast<uint32_t>(bytes));
    const int32_t rx = kw / 2, ry = kh / 2;
    for (int32_t y = ry; y < h - ry; ++y)
        for (int32_t x = rx; x < w - rx; ++x) {
            const uint8_t v = plane[static_cast<ptrdiff_t>(pitch) * y + x];
            if (v == 255) continue;
            if (v != value) {
                tmp[static_cast<ptrdiff_t>(pitch) * y + x] = v;
                continue;
            }
            for (int32_t dy = -ry; dy <= ry; ++dy)
                for (int32_t dx = -rx; dx <= rx; ++dx) {
                    const ptrdiff_t at = static_cast<ptrdiff_t>(pitch) * (y + dy) + x + dx;
                    if (plane[at] == 255 || plane[at] == value) tmp[at] = value;
                }
        }
    for (int32_t y = 0; y < h; ++y)
        Mem_Copy(plane + static_cast<ptrdiff_t>(pitch) * y, tmp + static_cast<ptrdiff_t>(pitch) * y,
                 static_cast<uint32_t>(w));
    Mem_Free(mem, tmp);
    return 0;
}

// Pastes a w x h patch of source into D at (x, y) where mask equals maskValue. The steps run only
// while r is 0, so any failure falls through to the common release at the end.
int32_t TDB_CloneBlob(MemPool *mem, MrvImage *D, int32_t x, int32_t y, const MrvImage *source, const uint8_t *mask,
                      int32_t maskPitch, uint8_t maskValue, int32_t w, int32_t h) {
    SeaEngine *engine = nullptr;
    int32_t r = SEA_Create(mem, 1, &engine);
    MrvImage patch{};
    uint8_t *maskBytes = nullptr;
    const int32_t maskRow = static_cast<int32_t>(MrvImg_Align4(w));
    if (r == 0) r = MrvImg_Alloc(mem, &patch, source->format, w, h);
    if (r == 0) {
        MrvImg_Normalize(&patch);
        // The source is usually a view into D itself, so its pixels are copied to a separate patch
        // before SEA_Process writes to D.
        MrvImage view = *source;
        view.width = w;
        view.height = h;
        r = MrvImg_Copy(&view, &patch);
    }
    if (r == 0) {
        SeaImage seaPatch = patch;
        seaPatch.format = static_cast<uint32_t>(TDB_ToSeaFormat(static_cast<int32_t>(patch.format)));
        r = SEA_SetSourceImage(engine, &seaPatch);
    }
    if (r == 0) {
        maskBytes = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(maskRow) * static_cast<uint64_t>(h));
        if (maskBytes == nullptr) r = LMV_ERR_NO_MEMORY;
    }
    if (r == 0) {
        // The clone engine gets its own mask with 128 on the samples to paste and 0 elsewhere,
        // whatever label the caller's mask uses.
        Mem_Set(maskBytes, 0, static_cast<uint32_t>(maskRow * h));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (mask[static_cast<ptrdiff_t>(maskPitch) * j + i] == maskValue) maskBytes[maskRow * j + i] = 128;
        SeaImage seaMask{};
        seaMask.width = w;
        seaMask.height = h;
        seaMask.format = SEA_FMT_GRAY;
        seaMask.pitch[0] = maskRow;
        seaMask.data = maskBytes;
        r = SEA_SetMask(engine, &seaMask);
    }
    if (r == 0) {
        SeaImage background = *D;
        background.format = static_cast<uint32_t>(TDB_ToSeaFormat(static_cast<int32_t>(D->format)));
        // The same image is passed as background and as output, so the paste happens in place.
        r = SEA_Process(engine, &background, x, y, &background, 0, 0);
    }
    Mem_Free(mem, maskBytes);
    MrvImg_Free(mem, &patch);
    SEA_Release(engine);
    return r;
}

// Heals the box in K->rect, given in work samples. Four patches of the box's size, directly above,
// left, right and below, compete by their summed cost, and the winner is cloned over the blemish
// in D.
int32_t TDB_HealBlob(MemPool *mem, MrvImage *D, MrvPlane *K, const uint16_t *cost, int32_t costPitch) {
    const int32_t bl = K->rect[0], bt = K->rect[1], br = K->rect[2], bb = K->rect[3];
    if (bl < 1 || bt < 1 || br >= K->width || bb >= K->height) return 0;
    const int64_t sx = (static_cast<int64_t>(D->width) << 16) / K->width;
    const int64_t sy = (static_cast<int64_t>(D->height) << 16) / K->height;
    // Aligns the image box outwards to multiples of 4. At a scale of 2.5 the work box 20 to 32
    // becomes 50 to 80 and then 48 to 80, so wi = 32.
    const int64_t top = Scale(bt, sy) & ~int64_t{3}, left = Scale(bl, sx) & ~int64_t{3};
    const int64_t wi = ((Scale(br, sx) + 3) & ~int64_t{3}) - left, hi = ((Scale(bb, sy) + 3) & ~int64_t{3}) - top;
    // The aligned size taken back to work samples, which can exceed the box itself: wi = 32 at a
    // scale of 2.5 gives pw = 13 for a box 12 wide.
    const int64_t pw = ((wi << 16) + sx / 2) / sx, ph = ((hi << 16) + sy / 2) / sy;
    static constexpr int32_t kTry[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    // Also a ceiling: a patch whose cost sums to 65536 or more is never chosen. On equal sums the
    // earlier direction stays, and with a null cost the first patch that fits wins.
    int64_t best = 65536;
    int32_t choice = -1;
    for (int32_t c = 0; c < 4; ++c) {
        const int64_t wx = bl + kTry[c][0] * pw, wy = bt + kTry[c][1] * ph;
        const int64_t ix = left + kTry[c][0] * wi, iy = top + kTry[c][1] * hi;
        // A patch must fit both in the work plane and in the image, because rounding can make one
        // fit where the other does not.
        if (wx < 0 || wy < 0 || wx + pw > K->width || wy + ph > K->height) continue;
        if (ix < 0 || iy < 0 || ix + wi > D->width || iy + hi > D->height) continue;
        int64_t sum = 0;
        bool ok = true;
        for (int64_t j = 0; j < ph && ok; ++j) {
            const uint8_t *k = K->data + K->pitch * (wy + j) + wx;
            const uint16_t *q = cost != nullptr ? cost + costPitch * (wy + j) + wx : nullptr;
            for (int64_t i = 0; i < pw; ++i) {
                // A patch touching excluded samples or a blemish, including its grown margin,
                // would carry that into the healed spot.
                if (k[i] == 0 || k[i] == TDB_BLEMISH) {
                    ok = false;
                    break;
                }
                if (q != nullptr) sum += q[i];
            }
            // Costs are never negative, so a sum that has reached the best one cannot win any more
            // and the remaining rows are skipped.
            if (ok && best <= sum) ok = false;
        }
        if (ok && sum < best) {
            best = sum;
            choice = c;
        }
    }
    if (choice >= 0) {
        MrvImage view = *D;
        MrvImg_Offset(&view, static_cast<int32_t>(Clamp(left + kTry[choice][0] * wi, 0, D->width - 1)),
                      static_cast<int32_t>(Clamp(top + kTry[choice][1] * hi, 0, D->height - 1)));
        view.width = static_cast<int32_t>(wi);
        view.height = static_cast<int32_t>(hi);
        MrvPlane cloneMask{};
        if (MrvPlane_Create(mem, &cloneMask, static_cast<int32_t>(wi), static_cast<int32_t>(hi)) != 0)
            return LMV_ERR_NO_MEMORY;
        // With 255 everywhere, a patch of zero work size leaves no TDB_BLEMISH in the mask, so
        // nothing is selected for pasting.
        MrvPlane_Fill(&cloneMask, 255);
        if (pw > 0 && ph > 0)
            TDB_ResizeNearest(K->data + K->pitch * bt + bl, K->pitch, static_cast<int32_t>(pw),
                              static_cast<int32_t>(ph), cloneMask.data, cloneMask.pitch, cloneMask.width,
                              cloneMask.height);
        if (TDB_TestPasteHook != nullptr)
            TDB_TestPasteHook(D, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(wi),
                              static_cast<int32_t>(hi));
        const int32_t r = TDB_CloneBlob(mem, D, static_cast<int32_t>(left), static_cast<int32_t>(top), &view,
                                        cloneMask.data, cloneMask.pitch, TDB_BLEMISH, static_cast<int32_t>(wi),
                                        static_cast<int32_t>(hi));
        MrvPlane_Free(mem, &cloneMask);
        if (r != 0) return r;
    }
    // Clears the box in K so that later blobs may take their patches from it. A clone error
    // returns before this point.
    for (int32_t y = bt; y < bb; ++y) Mem_Set(K->data + static_cast<ptrdiff_t>(K->pitch) * y + bl, 255, br - bl);
    return 0;
}

// Uses two masks: the caller's candidateMask is scanned for seeds and is changed by it, while K
// holds the grown copy that TDB_HealBlob reads and updates.
int32_t TDB_HealBlemishes(MemPool *mem, MrvImage *D, const TdbHealTarget *target, const uint16_t *cost,
                          int32_t costPitch) {
    const int32_t Ww = target->workWidth, Wh = target->workHeight;
    if (Ww < 1 || Wh < 1) return 0;
    const int64_t sx = (static_cast<int64_t>(D->width) << 16) / Ww, sy = (static_cast<int64_t>(D->height) << 16) / Wh;
    // True when one work sample covers at least 5 x 5 image pixels; growing by one sample is then
    // enough, otherwise two are used.
    const bool fine = (sx >> 16) >= 5 && (sy >> 16) >= 5;
    MrvPlane K{};
    K.pitch = static_cast<int32_t>(MrvImg_Align4(static_cast<int64_t>(Ww) + kPad));
    K.width = Ww;
    K.height = Wh;
    const uint64_t bytes = static_cast<uint64_t>(K.pitch) * (static_cast<uint64_t>(Wh) + kPad);
    K.data = Mem_AllocArray<uint8_t>(mem, bytes);
    MemGuard<uint8_t> kGuard(mem, K.data);
    if (K.data == nullptr) return LMV_ERR_NO_MEMORY;
    // The fill comes before the copy, which covers just Ww x Wh, so the padding keeps its 255.
    Mem_Set(K.data, 255, static_cast<uint32_t>(bytes));
    MrvPlane_CopyRows(K.data, K.pitch, target->candidateMask, target->maskPitch, Ww, Wh);
    // g is half of window, so the box widened by g also takes in the margin added by the dilation.
    const int32_t window = fine ? 3 : 5, g = fine ? 1 : 2;
    int32_t r = TDB_DilateOverSkin(mem, K.data, K.pitch, Ww, Wh, window, window, TDB_BLEMISH);
    if (r != 0) return r;
    auto *list = static_cast<int32_t(*)[2]>(Mem_Alloc(mem, kListEntries * 8));
    MemGuard<int32_t[2]> listGuard(mem, list);
    if (list == nullptr) return LMV_ERR_NO_MEMORY;
    uint8_t *mask = target->candidateMask;
    for (int32_t y = 0; y < Wh && r == 0; ++y)
        for (int32_t x = 0; x < Ww && r == 0; ++x) {
            uint8_t *seed = mask + static_cast<ptrdiff_t>(target->maskPitch) * y + x;
            if (*seed != TDB_BLEMISH) continue;
            int32_t count = 0;
            LmvRect box{};
            const int32_t pos[2] = {x, y};
            TDB_GrowRegion(seed, target->maskPitch, Ww, Wh, list, kListEntries, &count, TDB_BLEMISH, kTaken, &box,
                           pos);
            // A region that comes close to filling the list is skipped, since the list may not
            // hold all of it.
            if (count > kListEntries - 4) continue;
            // The region's box is relative to the seed. It is widened by g and aligned outwards to
            // 4: with g = 2, 22 to 29 becomes 20 to 32.
            const int32_t left = (x + box.left - g) & ~3, top = (y + box.top - g) & ~3;
            const int32_t right = (x + box.right + g + 3) & ~3, bottom = (y + box.bottom + g + 3) & ~3;
            // Boxes that are empty or come too near the border are left unhealed, the same limits
            // that TDB_HealBlob checks.
            if (right <= left || bottom <= top || left < 1 || top < 1 || right > Ww - 1 || bottom > Wh - 1) continue;
            K.rect[0] = left, K.rect[1] = top, K.rect[2] = right, K.rect[3] = bottom;
            // An error ends both loops, and the blobs healed before it stay in the image.
            r = TDB_HealBlob(mem, D, &K, cost, costPitch);
        }
    return r;
}
