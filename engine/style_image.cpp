// Encoded template pictures of the style stream: unscrambling and the host's
// decoder, whose results are checked before anything is kept.
#include <cstring>

#include "engine/style.h"
#include "makeup/toolkit/model_validate.h"
#include "memory/mem.h"

namespace {

// Turns one encoded picture into a plane of a model. The bytes are copied first, because
// unscrambling rewrites them in place, then go to the host's decoder, and its output joins the
// model only after size, depth and fit are checked. The model's format also counts its gray
// planes, so pictures have to arrive in index order, and a refused one blocks those after it.
constexpr int64_t kMaxPlaneBytes = 0x7FFFFFF0;

bool HasMarker(const uint8_t *bytes, int32_t length) {
    return length >= 3 && std::memcmp(bytes, kLmvScrambleMarker, sizeof kLmvScrambleMarker) == 0;
}

// May picture `index` of this depth and size join the model's planes?
bool Fits(const LmvModel *model, int32_t index, int32_t bpp, int32_t width, int32_t height) {
    if (index == 0) return model->model.format == 0;
    // For index 2 the format must be PMR_MODEL_GRAY1 + 1, meaning planes 0 and 1 are already
    // there. A 24-bit plane 0 therefore accepts no second picture.
    return bpp == 8 && model->model.format == PMR_MODEL_GRAY1 + static_cast<uint32_t>(index - 1) &&
           width == model->model.width && height == model->model.height;
}

}  // namespace

int32_t _UnscrambleImage(uint8_t *bytes, int32_t length) {
    const int32_t n = length - 3;
    uint8_t *content = bytes + 3;
    for (int32_t i = 0; i < n; ++i) content[i] = static_cast<uint8_t>(content[i] ^ kLmvScrambleKey);
    // An odd last byte stays unswapped: 7 content bytes give 3 pairs, while 1000 give the cap of
    // 100 pairs, the first 200 bytes.
    const int32_t pairs = n / 2 < kLmvScrambleMaxPairs ? n / 2 : kLmvScrambleMaxPairs;
    for (int32_t i = 0; i < pairs; ++i) {
        const uint8_t first = content[2 * i];
        content[2 * i] = content[2 * i + 1];
        content[2 * i + 1] = first;
    }
    Mem_Copy(bytes, content, static_cast<uint32_t>(n));
    return n;
}

int32_t _CreateImgFromFile(MemPool *mem, LmvModel *model, int32_t index, const uint8_t *bytes, int32_t length,
                           LmvDecodeFn decode) {
    if (model == nullptr || index < 0 || index > 3 || decode == nullptr) return LMV_ERR_INVALID_PARAM;
    // An empty picture has nothing to decode (and a 0-byte copy would be null).
    if (bytes == nullptr || length < 1) return LMV_ERR_INVALID_PARAM;
    MemGuard<uint8_t> copy(mem, static_cast<uint8_t *>(Mem_Alloc(mem, static_cast<uint32_t>(length))));
    if (!copy) return LMV_ERR_NO_MEMORY;
    Mem_Copy(copy.get(), bytes, static_cast<uint32_t>(length));
    int32_t imageLength = length;
    if (HasMarker(copy.get(), length)) imageLength = _UnscrambleImage(copy.get(), length);

    uint8_t *pixels = nullptr;
    int32_t width = 0, height = 0, bpp = 0;
    const int32_t rc = decode(mem, copy.get(), imageLength, &pixels, &width, &height, &bpp);
    if (rc != 0) return rc;  // the decoder freed its own buffer
    // From here on an early return frees the pixels through the guard, until release() passes them
    // to the model.
    MemGuard<uint8_t> plane(mem, pixels);
    if (pixels == nullptr || width < 1 || height < 1 || width > PMR_MODEL_MAX_SIDE || height > PMR_MODEL_MAX_SIDE)
        return LMV_ERR_INVALID_PARAM;
    if (bpp != 8 && bpp != 24) return 0;  // another depth is dropped silently
    const int64_t rowBytes = bpp == 8 ? width : 3 * static_cast<int64_t>(width);
    // The decoder reports no pitch, so its rows are taken to be padded to 4 bytes: a 24-bit row of
    // width 5 has 15 bytes and pitch 16.
    const int64_t pitch = (rowBytes + 3) & ~static_cast<int64_t>(3);
    if (pitch * height > kMaxPlaneBytes) return LMV_ERR_INVALID_PARAM;
    if (!Fits(model, index, bpp, width, height)) return LMV_ERR_IMAGE_MISMATCH;

    model->model.plane[index] = plane.release();
    model->model.pitch[index] = static_cast<int32_t>(pitch);
    if (index == 0) {
        model->model.width = width;
        model->model.height = height;
        model->model.format = bpp == 8 ? PMR_MODEL_GRAY1 : PMR_MODEL_COLOR24;
    } else {
        model->model.format = PMR_MODEL_GRAY1 + static_cast<uint32_t>(index);
    }
    return 0;
}
