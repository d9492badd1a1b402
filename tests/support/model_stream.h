// Builds makeup template streams for tests: typed records with anchors,
// colours and planes, raw words, and copies that start at any offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/lumivelle.h"

namespace ternavo_test {

struct ModelRecord {
    uint32_t type = 0;
    std::vector<LmvPoint> anchors;
    std::vector<uint32_t> colours;
    int32_t width = 0, height = 0;
    uint32_t format = 0;  // caller code; 17..20 and 51 carry planes
    std::vector<int32_t> pitches;              // one per plane written
    std::vector<std::vector<uint8_t>> planes;  // pitch x height bytes each

    // Gray or colour planes of seeded bytes, pitch = row bytes + extra.
    static ModelRecord Picture(uint32_t type, uint32_t format, int32_t width, int32_t height, int32_t extraPitch = 0,
                               uint8_t seed = 5);
    // Planes a well-formed record of this format carries.
    static int32_t PlanesOf(uint32_t format);
};

class ModelStream {
public:
    ModelStream &Add(const ModelRecord &record);
    // Any word; `end` marks a place where the stream may stop.
    ModelStream &Word(uint32_t word, bool end = false);
    ModelStream &Bytes(const std::vector<uint8_t> &bytes, bool end = false);

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    // Offsets of record ends (a prefix cut there parses whole).
    const std::vector<size_t> &ends() const { return ends_; }
    // Offsets of every count and pitch word and of every height word.
    const std::vector<size_t> &sizeWords() const { return sizeWords_; }
    void SetWord(size_t offset, uint32_t value);

private:
    void Put(uint32_t word);
    std::vector<uint8_t> bytes_;
    std::vector<size_t> ends_;
    std::vector<size_t> sizeWords_;
};

// The bytes copied to an address `offset` bytes past an 8-aligned start; the
// storage lives as long as the object.
class Placed {
public:
    Placed(const std::vector<uint8_t> &bytes, size_t offset);
    const uint8_t *data() const { return storage_.data() + offset_; }
    uint8_t *data() { return storage_.data() + offset_; }
    int32_t size() const { return size_; }

private:
    std::vector<uint8_t> storage_;
    size_t offset_;
    int32_t size_;
};

// Every type 0..15 with anchors, colours on 0 and 7, planes of each format,
// a skipped type 16: for truncation and corruption sweeps.
ModelStream RichModelStream();

// The eye-area template: 64 x 32 gray, 255 inside the ellipse through
// (0, 16), (32, 0), (63, 16), (32, 30), anchors in that order.
ModelRecord EyeAreaRecord();

}  // namespace ternavo_test
