// One item body of the style stream. Every size is checked against what is
// left of the stream before it is used; the item's model is built aside and
// replaces the slot only when the whole item parsed.
#include <cstring>

#include "engine/log.h"
#include "engine/style.h"
#include "makeup/toolkit/model_validate.h"
#include "memory/mem.h"

namespace {

// Reads an item body strictly in stream order: state, level, model part, colours, optional name.
// The helpers share one MemReader, and each has to consume its whole section, even data it does
// not keep, or the next section would be read from the wrong place. ModelBuild owns the model
// meanwhile, and after a failed allocation its dropped flag lets parsing go on without storing. At
// the end _ParseConfigItem either hands the model to the slot or frees it.
constexpr int32_t kItemNameMax = 31;
constexpr uint32_t kNameTag = 4;

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The 64-bit type lets the largest
// 32-bit length round up without overflow.
int64_t Padded(int64_t n) { return (n + 3) & ~static_cast<int64_t>(3); }

// The model an item builds. After an allocation failure it is dropped: what
// it held is freed and the rest of the model part is only skipped.
struct ModelBuild {
    MemPool *mem;
    LmvModel model;
    bool dropped;

    // Frees what was collected so far and logs once. _ParseConfigItem later tests the model's
    // format and blob length and frees it again, so this relies on _FreeModel leaving an empty
    // model behind.
    void Drop() {
        if (dropped) return;
        _LogPrintf("Error: %s=%d!!!\n", "_ParseConfigItem", LMV_ERR_NO_MEMORY);
        _FreeModel(mem, &model);
        dropped = true;
    }

    // A copy of n stream bytes, or null once dropped.
    uint8_t *Copy(const uint8_t *src, int64_t n) {
        if (dropped) return nullptr;
        auto *p = static_cast<uint8_t *>(Mem_Alloc(mem, static_cast<uint32_t>(n)));
        if (p == nullptr) {
            Drop();
            return nullptr;
        }
        Mem_Copy(p, src, static_cast<uint32_t>(n));
        return p;
    }
};

int32_t ParseRaw(ModelBuild *b, MemReader *in) {
    const uint32_t format = in->readU32();
    if (!in->ok()) return LMV_ERR_CONFIG_PARSE;
    if (format == 0) return 0;
    if ((format < PMR_MODEL_GRAY1 || format > PMR_MODEL_GRAY1 + 3) && format != PMR_MODEL_COLOR24)
        return LMV_ERR_CONFIG_PARSE;
    const int32_t width = in->readI32();
    const int32_t height = in->readI32();
    if (!in->ok() || width < 1 || height < 1) return LMV_ERR_CONFIG_PARSE;
    const int32_t planes = PmrModel_PlaneCount(format);
    const int64_t rowBytes = format == PMR_MODEL_COLOR24 ? 3 * static_cast<int64_t>(width) : width;
    for (int32_t i = 0; i < planes; ++i) {
        const int32_t pitch = in->readI32();
        // The pitch may exceed the row but not fall short of it: a colour row of width 5 needs at
        // least 15.
        if (!in->ok() || pitch < rowBytes) return LMV_ERR_CONFIG_PARSE;
        const int64_t bytes = static_cast<int64_t>(pitch) * height;
        // The plane as a whole has to fill complete words, not each row: pitch 15 with height 4
        // gives 60 bytes and passes, with height 3 it gives 45 and fails.
        if (bytes % 4 != 0) return LMV_ERR_CONFIG_PARSE;  // the stream stays word-aligned
        const uint8_t *src = in->take(bytes);
        if (src == nullptr) return LMV_ERR_CONFIG_PARSE;
        uint8_t *plane = b->Copy(src, bytes);
        // Keeps looping after a drop so that the remaining planes are still taken from the stream.
        if (b->dropped) continue;
        b->model.model.plane[i] = plane;
        b->model.model.pitch[i] = pitch;
    }
    if (!b->dropped) {
        b->model.model.format = format;
        b->model.model.width = width;
        b->model.model.height = height;
    }
    return 0;
}

int32_t ParseEncoded(ModelBuild *b, MemReader *in, LmvDecodeFn decode) {
    const int32_t count = in->readI32();
    if (!in->ok() || count < 0) return LMV_ERR_CONFIG_PARSE;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = in->readI32();
        if (!in->ok() || length < 0) return LMV_ERR_CONFIG_PARSE;
        const uint8_t *bytes = in->take(Padded(length));
        if (bytes == nullptr) return LMV_ERR_CONFIG_PARSE;
        if (i >= 4 || b->dropped) continue;  // pictures beyond the fourth are passed over
        // Gets the unpadded length. A failure costs only pictures, not the item: if picture 1 is
        // refused, pictures 2 and 3 no longer fit and are logged as well.
        const int32_t rc = _CreateImgFromFile(b->mem, &b->model, i, bytes, length, decode);
        if (rc != 0) _LogPrintf("Error: %s=%d!!!\n", "_CreateImgFromFile", rc);
    }
    return 0;
}

int32_t ParseBlob(ModelBuild *b, MemReader *in) {
    const int32_t length = in->readI32();
    if (!in->ok() || length < 0) return LMV_ERR_CONFIG_PARSE;
    const int64_t padded = Padded(length);
    const uint8_t *bytes = in->take(padded);
    if (bytes == nullptr) return LMV_ERR_CONFIG_PARSE;
    if (length == 0) return 0;  // no blob
    // The copy includes the padding while blobLength keeps the true size: length 5 allocates 8
    // bytes and records 5.
    uint8_t *blob = b->Copy(bytes, padded);
    if (b->dropped) return 0;
    b->model.blob = blob;
    b->model.blobLength = length;
    return 0;
}

int32_t ParseModelPart(ModelBuild *b, MemReader *in, LmvDecodeFn decode) {
    const int32_t points = in->readI32();
    if (!in->ok() || points < 0) return LMV_ERR_CONFIG_PARSE;
    const int64_t pointBytes = 8 * static_cast<int64_t>(points);
    const uint8_t *src = in->take(pointBytes);
    if (src == nullptr) return LMV_ERR_CONFIG_PARSE;
    if (points > 0) {
        uint8_t *anchors = b->Copy(src, pointBytes);
        if (!b->dropped) {
            b->model.model.anchors = reinterpret_cast<LmvPoint *>(anchors);
            b->model.model.anchorCount = points;
        }
    }
    const uint32_t kind = in->readU32();
    if (!in->ok()) return LMV_ERR_CONFIG_PARSE;
    int32_t rc = 0;
    switch (kind) {
        case LMV_MODEL_NONE: break;
        case LMV_MODEL_RAW: rc = ParseRaw(b, in); break;
        case LMV_MODEL_ENCODED:
            // Leaves with the pictures unread, so the reader is not at an item boundary and the
            // caller cannot continue with the next item.
            if (decode == nullptr) {
                _LogPrintf("Error!!! No decode function set!\n");
                return -4;
            }
            rc = ParseEncoded(b, in, decode);
            break;
        case LMV_MODEL_BLOB: rc = ParseBlob(b, in); break;
        default: break;  // unknown kinds carry nothing
    }
    if (rc != 0) return rc;
    if (!b->dropped && PmrModel_Validate(&b->model.model, 0) != 0) return LMV_ERR_CONFIG_PARSE;
    return 0;
}

int32_t ParseColours(MemReader *in, LmvMultiColor *colours) {
    if (colours == nullptr) return in->skip(4) ? 0 : LMV_ERR_CONFIG_PARSE;
    const int32_t count = in->readI32();
    if (!in->ok() || count < 0) return LMV_ERR_CONFIG_PARSE;
    // Takes the full list before the cap applies: a count of 6 consumes 24 bytes, stores 4 colours
    // and reports 4.
    const uint8_t *words = in->take(4 * static_cast<int64_t>(count));
    if (words == nullptr) return LMV_ERR_CONFIG_PARSE;
    // The makeup lists hold 4 colours; the rest is passed over.
    colours->count = count < 4 ? count : 4;
    // Copied bytewise because an unpadded style name earlier in the stream can leave these words
    // unaligned.
    for (int32_t i = 0; i < colours->count; ++i) std::memcpy(&colours->colour[i], words + 4 * i, 4);
    return 0;
}

// The optional name: present only when the next word is the tag 4.
int32_t ParseName(MemReader *in, char *name) {
    uint32_t tag = 0;
    // Only peeks, so a word other than the tag stays in place as the next item's id.
    if (!in->peekU32(&tag) || tag != kNameTag) return 0;
    in->readU32();
    const int32_t length = in->readI32();
    if (!in->ok() || length < 0) return LMV_ERR_CONFIG_PARSE;
    const uint8_t *bytes = in->take(Padded(length));
    if (bytes == nullptr) return LMV_ERR_CONFIG_PARSE;
    if (name != nullptr && length >= 1) {
        // At most 31 bytes plus the terminator are written, so the target needs room for 32.
        const int32_t n = length < kItemNameMax ? length : kItemNameMax;
        std::memcpy(name, bytes, static_cast<size_t>(n));
        name[n] = '\0';
    }
    return 0;
}

}  // namespace

int32_t _ParseConfigItem(MemPool *mem, LmvStateWord *state, LmvMultiLevel *levels, LmvModel *slot,
                         LmvMultiColor *colours, MemReader *body, LmvDecodeFn decode) {
    if (body == nullptr) return LMV_ERR_CONFIG_PARSE;
    const int64_t start = body->pos;
    const uint32_t stateWord = body->readU32();
    const int32_t level = body->readI32();
    if (!body->ok()) return LMV_ERR_CONFIG_PARSE;
    // The state word holds one nibble per face, so repeating the digit applies the item's state to
    // all eight nibbles. Words other than 1 and 2 give 0.
    if (state != nullptr) *state = stateWord == 1 ? 0x11111111u : (stateWord == 2 ? 0x22222222u : 0u);
    if (levels != nullptr) {
        levels->level[0] = level;
        levels->count = 1;
    }

    ModelBuild build{mem, {}, false};
    int32_t rc = slot != nullptr ? ParseModelPart(&build, body, decode)
                                 : (body->skip(8) ? 0 : LMV_ERR_CONFIG_PARSE);
    if (rc == 0) rc = ParseColours(body, colours);
    if (rc == 0) rc = ParseName(body, slot != nullptr ? build.model.name : nullptr);
    if (rc != 0) {
        _FreeModel(mem, &build.model);
        return rc;
    }
    // The slot's old contents are freed only now, when nothing can fail any more. The struct copy
    // then passes ownership on, so build.model must not be freed afterwards. An item without image
    // or blob leaves the slot as it was.
    if (slot != nullptr && (build.model.model.format != 0 || build.model.blobLength != 0)) {
        _FreeModel(mem, slot);
        *slot = build.model;
    } else {
        _FreeModel(mem, &build.model);  // anchors alone are not kept
    }
    return static_cast<int32_t>(body->pos - start);
}
