/*
 * Serialises typed records into one byte vector and notes, while writing, where records end and
 * where size words lie, so tests can cut or corrupt the stream at those offsets. Picture makes a
 * record with seeded planes, Add appends its fields through Put, and callers may change the record
 * in between. Words go out in the host's byte order with no padding, so a plane of odd size leaves
 * the next word unaligned. Placed copies finished bytes to a chosen alignment.
 */
#include "tests/support/model_stream.h"

#include <cstring>

namespace ternavo_test {

// The low four bits of 17..20 are the plane count: 17 gives 1, 20 gives 4. Codes above the signed
// range turn negative and fall through to 0.
int32_t ModelRecord::PlanesOf(uint32_t format) {
    const auto f = static_cast<int32_t>(format);
    if (f >= 17 && f <= 20) return f & 15;
    return f == 51 ? 1 : 0;
}

ModelRecord ModelRecord::Picture(uint32_t type, uint32_t format, int32_t width, int32_t height, int32_t extraPitch,
                                 uint8_t seed) {
    ModelRecord r;
    r.type = type;
    r.width = width;
    r.height = height;
    r.format = format;
    const int32_t rowBytes = format == 51 ? 3 * width : width;
    for (int32_t i = 0; i < PlanesOf(format); ++i) {
        const int32_t pitch = rowBytes + extraPitch;
        std::vector<uint8_t> plane(static_cast<size_t>(pitch) * static_cast<size_t>(height));
        // k * 13 alone repeats every 256 bytes; k >> 6 has grown by 4 by then, so bytes 0 and 256
        // differ.
        for (size_t k = 0; k < plane.size(); ++k) plane[k] = static_cast<uint8_t>(seed * 29 + i * 7 + k * 13 + (k >> 6));
        r.pitches.push_back(pitch);
        r.planes.push_back(std::move(plane));
    }
    return r;
}

void ModelStream::Put(uint32_t word) {
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    bytes_.insert(bytes_.end(), b, b + 4);
}

ModelStream &ModelStream::Add(const ModelRecord &r) {
    Put(r.type);
    sizeWords_.push_back(bytes_.size());
    Put(static_cast<uint32_t>(r.anchors.size()));
    for (const LmvPoint &p : r.anchors) {
        Put(static_cast<uint32_t>(p.x));
        Put(static_cast<uint32_t>(p.y));
    }
    sizeWords_.push_back(bytes_.size());
    Put(static_cast<uint32_t>(r.colours.size()));
    for (uint32_t c : r.colours) Put(c);
    Put(static_cast<uint32_t>(r.width));
    // Noted before the Put, so the offset is that of the height word itself. Without planes no
    // bytes depend on the height, and it is left out.
    if (ModelRecord::PlanesOf(r.format) > 0) sizeWords_.push_back(bytes_.size());
    Put(static_cast<uint32_t>(r.height));
    Put(r.format);
    // Follows the planes present, not PlanesOf, so an edited record may carry another number;
    // pitches needs an entry for each.
    for (size_t i = 0; i < r.planes.size(); ++i) {
        sizeWords_.push_back(bytes_.size());
        Put(static_cast<uint32_t>(r.pitches[i]));
        bytes_.insert(bytes_.end(), r.planes[i].begin(), r.planes[i].end());
    }
    ends_.push_back(bytes_.size());
    return *this;
}

ModelStream &ModelStream::Word(uint32_t word, bool end) {
    Put(word);
    if (end) ends_.push_back(bytes_.size());
    return *this;
}

ModelStream &ModelStream::Bytes(const std::vector<uint8_t> &bytes, bool end) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (end) ends_.push_back(bytes_.size());
    return *this;
}

void ModelStream::SetWord(size_t offset, uint32_t value) { std::memcpy(bytes_.data() + offset, &value, 4); }

Placed::Placed(const std::vector<uint8_t> &bytes, size_t offset)
    : storage_(bytes.size() + offset + 8), offset_(offset), size_(static_cast<int32_t>(bytes.size())) {
    // A vector's buffer is at least 8-aligned; step to the next 8 first.
    const auto base = reinterpret_cast<uintptr_t>(storage_.data());
    // A base of 4 modulo 8 steps by 4, an aligned one by 0. The step is at most 7, which the 8
    // spare bytes of storage_ cover.
    offset_ += static_cast<size_t>((8 - base % 8) % 8);
    if (!bytes.empty()) std::memcpy(storage_.data() + offset_, bytes.data(), bytes.size());
}

ModelStream RichModelStream() {
    ModelStream s;
    const uint32_t formats[] = {17, 18, 19, 20, 51, 0};
    for (uint32_t type = 0; type < 16; ++type) {
        ModelRecord r = ModelRecord::Picture(type, formats[type % 6], 6 + static_cast<int32_t>(type), 3, 2,
                                             static_cast<uint8_t>(type));
        if (type == 1) r = ModelRecord::Picture(type, 51, 5, 3, 1);  // lens rows: 3w rounded to 4
        if (type == 2) r = ModelRecord::Picture(type, 17, 6, 3, 2);  // iris rows: w rounded to 4
        // Type 3 gets (-2, 3), (1, 2), (4, 1), (7, 0), so negative coordinates are covered too.
        for (int32_t k = 0; k < static_cast<int32_t>(type % 4) + 1; ++k)
            r.anchors.push_back({k * 3 - 2, static_cast<int32_t>(type) - k});
        if (type == 0) r.colours = {0x112233, 0x445566, 0x778899};
        if (type == 7) r.colours = {0xA1, 0xA2, 0xA3, 0xA4};
        s.Add(r);
    }
    ModelRecord skipped = ModelRecord::Picture(16, 17, 20, 10);
    skipped.colours = {1, 2};
    s.Add(skipped);
    s.Add(ModelRecord::Picture(0xFFFFFFFFu, 51, 2, 2));
    return s;
}

ModelRecord EyeAreaRecord() {
    ModelRecord r = ModelRecord::Picture(14, 17, 64, 32);
    std::vector<uint8_t> &plane = r.planes[0];
    // Centre (31.5, 16); 16 rows up to the top anchor, 14 down to the bottom one.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // Rows 0 and 30 give v = -1 and 1, but no column has u = 0, so both stay 0. On row 16,
            // x = 0 and x = 63 give exactly 1 and count as inside.
            const double u = (x - 31.5) / 31.5, v = (y - 16.0) / (y < 16 ? 16.0 : 14.0);
            plane[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)] = u * u + v * v <= 1.0 ? 255 : 0;
        }
    r.anchors = {{0, 16}, {32, 0}, {63, 16}, {32, 30}};
    return r;
}

}  // namespace ternavo_test
