// Builds style-template streams for tests, and a test decoder for a tiny
// picture format: words width, height, depth, result, then the rows packed
// (width x ceil(depth / 8) bytes each, no padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/lumivelle.h"

namespace ternavo_test {

// A picture whose result word is this decodes "successfully" to null pixels.
constexpr int32_t kPictureNullPixels = 0x4E554C4C;

std::vector<uint8_t> PictureRows(int32_t width, int32_t height, int32_t depth, uint8_t seed);
std::vector<uint8_t> EncodePicture(int32_t width, int32_t height, int32_t depth, int32_t result,
                                   const std::vector<uint8_t> &rows);
// A picture of seeded rows.
std::vector<uint8_t> MakePicture(int32_t width, int32_t height, int32_t depth, uint8_t seed = 1);
// The marker, then the picture XORed with the key and its first pairs swapped.
std::vector<uint8_t> ScramblePicture(const std::vector<uint8_t> &picture);
// What the decoder makes of a picture: rows padded to 4 with zeros.
std::vector<uint8_t> DecodedPlane(const std::vector<uint8_t> &picture);

// LmvDecodeFn for the tiny format; allocates with Mem_Alloc on `mem`.
int32_t TestDecode(MemPool *mem, const uint8_t *data, int32_t length, uint8_t **pixels, int32_t *width,
                   int32_t *height, int32_t *bitsPerPixel);

struct RawPlane {
    int32_t pitch;
    std::vector<uint8_t> bytes;  // pitch x height
};

struct StyleModel {
    enum Kind { kNone, kRaw, kEncoded, kBlob, kUnknown };
    Kind kind = kNone;
    std::vector<LmvPoint> anchors;
    uint32_t format = 0;  // raw
    int32_t width = 0, height = 0;
    std::vector<RawPlane> planes;
    std::vector<std::vector<uint8_t>> pictures;  // encoded, as written
    std::vector<uint8_t> blob;
    uint32_t unknownKind = 7;

    // Raw planes of seeded bytes; pitch = row bytes + extra (format 17..20 or 51).
    static StyleModel Raw(uint32_t format, int32_t width, int32_t height, int32_t extraPitch = 0,
                          uint8_t seed = 3);
    static StyleModel Encoded(std::vector<std::vector<uint8_t>> pictures);
    static StyleModel Blob(std::vector<uint8_t> bytes);
};

struct StyleItem {
    StyleItem(uint32_t itemId = 3, uint32_t itemState = 1, int32_t itemLevel = 50)
        : id(itemId), state(itemState), level(itemLevel) {}
    uint32_t id;
    uint32_t state;
    int32_t level;
    StyleModel model;               // written only for items with a slot
    std::vector<uint32_t> colours;  // written only for items with a colour list
    std::optional<std::string> name;
};

bool ItemHasSlot(uint32_t id);
bool ItemHasColourList(uint32_t id);

class StyleStream {
public:
    StyleStream &Add(const StyleItem &item);
    // Item 29 with the name's length (low byte) and its bytes, unpadded.
    StyleStream &StyleName(const std::string &name);
    // Any word (unknown ids, padding); `end` marks a place the stream may stop.
    StyleStream &Word(uint32_t word, bool end = true);
    StyleStream &Bytes(const std::vector<uint8_t> &bytes, bool end = true);

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    // Offsets where a prefix of the stream loads: item ends and, for items
    // with a name, the offset right before the name part.
    const std::vector<size_t> &ends() const { return ends_; }
    // Offsets of every count and length word written.
    const std::vector<size_t> &sizeWords() const { return sizeWords_; }
    void SetWord(size_t offset, uint32_t value);

private:
    void Put(uint32_t word);
    void PutSize(int64_t value);
    void PutPadded(const std::vector<uint8_t> &bytes);
    void PutModel(const StyleModel &model);

    std::vector<uint8_t> bytes_;
    std::vector<size_t> ends_;
    std::vector<size_t> sizeWords_;
};

// Every model kind in the slots' items, colour lists, names, an unknown id
// and the style name: for truncation, corruption and failure sweeps.
StyleStream RichStyleStream();

// Every member of a parameter record as numbers, pointers as addresses, so
// records compare member by member (padding aside).
std::vector<int64_t> ParamMembers(const LmvParam &p);

}  // namespace ternavo_test
