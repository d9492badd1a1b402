/*
 * Builds style-template streams and the small pictures inside them, and supplies a decoder for
 * those pictures. StyleItem and StyleModel values describe the content; Add lays an item out,
 * PutModel writes its model, and the offsets of size words and of possible stream ends are
 * gathered along the way. PictureRows, EncodePicture and ScramblePicture prepare encoded models,
 * while DecodedPlane computes what TestDecode should yield for a well-formed picture. ParamMembers
 * flattens a parameter record so that two can be compared.
 */
#include "tests/support/style_stream.h"

#include <cstring>

#include "engine/style.h"
#include "memory/mem.h"

namespace ternavo_test {

namespace {

void PutWord(std::vector<uint8_t> &out, uint32_t word) {
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    out.insert(out.end(), b, b + 4);
}

uint32_t GetWord(const uint8_t *p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Rounds bits up to whole bytes: depth 1 or 8 gives 1, depth 24 gives 3. The 64-bit result keeps
// the callers' products with width and height from being computed in 32 bits.
int64_t BytesPerPixel(int32_t depth) { return (static_cast<int64_t>(depth) + 7) / 8; }

}  // namespace

std::vector<uint8_t> PictureRows(int32_t width, int32_t height, int32_t depth, uint8_t seed) {
    std::vector<uint8_t> rows(static_cast<size_t>(width * BytesPerPixel(depth) * height));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(seed * 37 + i * 11 + (i >> 5));
    return rows;
}

// Nothing is checked against the rows, so a test can write sizes that do not match them, or a
// result word that makes TestDecode fail.
std::vector<uint8_t> EncodePicture(int32_t width, int32_t height, int32_t depth, int32_t result,
                                   const std::vector<uint8_t> &rows) {
    std::vector<uint8_t> out;
    PutWord(out, static_cast<uint32_t>(width));
    PutWord(out, static_cast<uint32_t>(height));
    PutWord(out, static_cast<uint32_t>(depth));
    PutWord(out, static_cast<uint32_t>(result));
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::vector<uint8_t> MakePicture(int32_t width, int32_t height, int32_t depth, uint8_t seed) {
    return EncodePicture(width, height, depth, 0, PictureRows(width, height, depth, seed));
}

std::vector<uint8_t> ScramblePicture(const std::vector<uint8_t> &picture) {
    std::vector<uint8_t> body = picture;
    for (uint8_t &b : body) b = static_cast<uint8_t>(b ^ kLmvScrambleKey);
    // A body of 5 bytes has two pairs; its last byte is XORed but not moved. Bytes beyond the pair
    // limit are likewise only XORed. As one key serves all bytes, the swap and the XOR can be
    // undone in either order.
    const size_t pairs = std::min<size_t>(kLmvScrambleMaxPairs, body.size() / 2);
    for (size_t i = 0; i < pairs; ++i) std::swap(body[2 * i], body[2 * i + 1]);
    std::vector<uint8_t> out(body.size() + 3);
    std::memcpy(out.data(), kLmvScrambleMarker, 3);
    if (!body.empty()) std::memcpy(out.data() + 3, body.data(), body.size());
    return out;
}

// Needs a complete picture, as neither the header nor the row bytes are checked. Width 5 at depth
// 24 gives rows of 15 bytes at a pitch of 16. The result word is ignored.
std::vector<uint8_t> DecodedPlane(const std::vector<uint8_t> &picture) {
    const int32_t w = static_cast<int32_t>(GetWord(picture.data()));
    const int32_t h = static_cast<int32_t>(GetWord(picture.data() + 4));
    const int32_t depth = static_cast<int32_t>(GetWord(picture.data() + 8));
    const size_t rowBytes = static_cast<size_t>(w * BytesPerPixel(depth));
    const size_t pitch = (rowBytes + 3) & ~size_t{3};
    std::vector<uint8_t> plane(pitch * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(plane.data() + y * pitch, picture.data() + 16 + y * rowBytes, rowBytes);
    return plane;
}

// The result word is examined before the dimensions, so a picture can force an outcome whatever
// its size. The outputs are written only when 0 is returned; on failure they keep their old
// values.
int32_t TestDecode(MemPool *mem, const uint8_t *data, int32_t length, uint8_t **pixels, int32_t *width,
                   int32_t *height, int32_t *bitsPerPixel) {
    if (data == nullptr || length < 16) return -1;
    const int32_t w = static_cast<int32_t>(GetWord(data));
    const int32_t h = static_cast<int32_t>(GetWord(data + 4));
    const int32_t depth = static_cast<int32_t>(GetWord(data + 8));
    const int32_t result = static_cast<int32_t>(GetWord(data + 12));
    // Reports success with the header's sizes, unchecked, and no allocation, which lets a caller's
    // handling of null pixels be tested.
    if (result == kPictureNullPixels) {
        *pixels = nullptr;
        *width = w;
        *height = h;
        *bitsPerPixel = depth;
        return 0;
    }
    if (result != 0) return result;
    if (w < 1 || h < 1 || depth < 1 || depth > 32) return -3;
    const int64_t rowBytes = w * BytesPerPixel(depth);
    const int64_t pitch = (rowBytes + 3) & ~int64_t{3};
    // Dividing avoids a product of unchecked sizes, and rowBytes is at least 1 here. For 6 x 4 at
    // depth 8, a length of 40 leaves 24 / 6 = 4 rows and passes; 39 leaves 3 and fails. Surplus
    // bytes are accepted.
    if (rowBytes > length - 16 || h > (length - 16) / rowBytes) return -1;  // rows missing
    // Padding can make the plane larger than its input, as a 1-byte row takes 4, so the size is
    // limited again before the cast to 32 bits.
    if (pitch * h > 0x7FFFFFF0) return -5;
    auto *plane = static_cast<uint8_t *>(Mem_Alloc(mem, static_cast<uint32_t>(pitch * h)));
    if (plane == nullptr) return LMV_ERR_NO_MEMORY;
    for (int64_t y = 0; y < h; ++y) {
        std::memcpy(plane + y * pitch, data + 16 + y * rowBytes, static_cast<size_t>(rowBytes));
        // Clears the up to three padding bytes, so the plane matches DecodedPlane byte for byte
        // whatever the pool memory held.
        std::memset(plane + y * pitch + rowBytes, 0, static_cast<size_t>(pitch - rowBytes));
    }
    *pixels = plane;
    *width = w;
    *height = h;
    *bitsPerPixel = depth;
    return 0;
}

StyleModel StyleModel::Raw(uint32_t format, int32_t width, int32_t height, int32_t extraPitch, uint8_t seed) {
    StyleModel m;
    m.kind = kRaw;
    m.format = format;
    m.width = width;
    m.height = height;
    // Formats 17..20 carry 1..4 planes, so 19 gives 3.
    const int32_t planes = format == 51 ? 1 : static_cast<int32_t>(format) - 16;
    const int32_t rowBytes = format == 51 ? 3 * width : width;
    for (int32_t i = 0; i < planes; ++i) {
        RawPlane p;
        p.pitch = rowBytes + extraPitch;
        p.bytes.resize(static_cast<size_t>(p.pitch) * static_cast<size_t>(height));
        for (size_t k = 0; k < p.bytes.size(); ++k) p.bytes[k] = static_cast<uint8_t>(seed + 13 * i + k * 7);
        m.planes.push_back(std::move(p));
    }
    return m;
}

StyleModel StyleModel::Encoded(std::vector<std::vector<uint8_t>> pictures) {
    StyleModel m;
    m.kind = kEncoded;
    m.pictures = std::move(pictures);
    return m;
}

StyleModel StyleModel::Blob(std::vector<uint8_t> bytes) {
    StyleModel m;
    m.kind = kBlob;
    m.blob = std::move(bytes);
    return m;
}

// Add consults this and ItemHasColourList separately, and the two sets only overlap: 10 has both
// parts, 13 only a slot, 7 only colours, 3 neither.
bool ItemHasSlot(uint32_t id) {
    switch (id) {
        case 8: case 10: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 23:
            return true;
        default: return false;
    }
}

bool ItemHasColourList(uint32_t id) {
    switch (id) {
        case 7: case 10: case 12: case 15: case 17: case 19: case 20: case 21: return true;
        default: return false;
    }
}

void StyleStream::Put(uint32_t word) { PutWord(bytes_, word); }

// The offset is taken before the word is written, so passing it to SetWord replaces that very
// word.
void StyleStream::PutSize(int64_t value) {
    sizeWords_.push_back(bytes_.size());
    Put(static_cast<uint32_t>(value));
}

// Pads the whole stream to a multiple of 4, not just this part. Seven bytes from an aligned offset
// get one zero; after unpadded bytes the number may differ. The length word written by the caller
// excludes the padding.
void StyleStream::PutPadded(const std::vector<uint8_t> &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
}

// The anchors come first whatever the kind; then a kind word says which body follows.
void StyleStream::PutModel(const StyleModel &m) {
    PutSize(static_cast<int64_t>(m.anchors.size()));
    for (const LmvPoint &p : m.anchors) {
        Put(static_cast<uint32_t>(p.x));
        Put(static_cast<uint32_t>(p.y));
    }
    switch (m.kind) {
        case StyleModel::kNone: Put(0); break;
        case StyleModel::kRaw:
            Put(1);
            Put(m.format);
            // Format 0 ends the model here, with no size words and no planes.
            if (m.format == 0) break;
            PutSize(m.width);
            PutSize(m.height);
            for (const RawPlane &p : m.planes) {
                PutSize(p.pitch);
                bytes_.insert(bytes_.end(), p.bytes.begin(), p.bytes.end());
            }
            break;
        case StyleModel::kEncoded:
            Put(2);
            PutSize(static_cast<int64_t>(m.pictures.size()));
            for (const auto &pic : m.pictures) {
                PutSize(static_cast<int64_t>(pic.size()));
                PutPadded(pic);
            }
            break;
        case StyleModel::kBlob:
            Put(3);
            PutSize(static_cast<int64_t>(m.blob.size()));
            PutPadded(m.blob);
            break;
        // Only the kind word is written, with no length, so nothing in the stream tells how to
        // step over a body.
        case StyleModel::kUnknown: Put(m.unknownKind); break;
    }
}

StyleStream &StyleStream::Add(const StyleItem &item) {
    Put(item.id);
    Put(item.state);
    Put(static_cast<uint32_t>(item.level));
    if (ItemHasSlot(item.id)) {
        PutModel(item.model);
    } else {
        // These two zeros take the places of the anchor count and the kind word, like a kNone
        // model without anchors. They are not entered in sizeWords_, and a model set on such an
        // item is dropped.
        Put(0);
        Put(0);
    }
    if (ItemHasColourList(item.id)) {
        PutSize(static_cast<int64_t>(item.colours.size()));
        for (uint32_t c : item.colours) Put(c);
    } else {
        Put(0);
    }
    if (item.name) {
        // A named item adds two ends: a stream cut here holds the item without its name. The word
        // 4 that opens the name part is also the id of item 4, so an unnamed item right before
        // item 4 would read ambiguously.
        ends_.push_back(bytes_.size());  // the name part is optional
        Put(4);
        PutSize(static_cast<int64_t>(item.name->size()));
        PutPadded(std::vector<uint8_t>(item.name->begin(), item.name->end()));
    }
    ends_.push_back(bytes_.size());
    return *this;
}

// Length and bytes are cut alike: a name of 300 characters is written as 44, one of 256 as none.
// As nothing is padded, later words may be unaligned.
StyleStream &StyleStream::StyleName(const std::string &name) {
    Put(29);
    PutSize(static_cast<int64_t>(name.size() & 0xFF));
    bytes_.insert(bytes_.end(), name.begin(), name.begin() + static_cast<ptrdiff_t>(name.size() & 0xFF));
    ends_.push_back(bytes_.size());
    return *this;
}

StyleStream &StyleStream::Word(uint32_t word, bool end) {
    Put(word);
    if (end) ends_.push_back(bytes_.size());
    return *this;
}

StyleStream &StyleStream::Bytes(const std::vector<uint8_t> &bytes, bool end) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (end) ends_.push_back(bytes_.size());
    return *this;
}

StyleStream RichStyleStream() {
    StyleStream s;
    StyleItem brow{10, 1, 35};
    // The extra byte makes the pitch 7 + 1 = 8. The other raw models below also have pitches that
    // are multiples of 4, so their planes leave the stream aligned.
    brow.model = StyleModel::Raw(17, 7, 5, 1);
    brow.model.anchors = {{1, 2}, {30, -4}};
    brow.colours = {0x102030};
    brow.name = "brow";
    s.Add(brow);
    s.Add(StyleItem{1, 1, 0});
    StyleItem bright{3, 1, 70};
    bright.name = "bright";  // an item before item 4 needs a name part
    s.Add(bright);
    s.Add(StyleItem{4, 2, 40});
    s.Word(77);  // unknown id
    StyleItem eye{12, 1, 45};
    // One plain and one scrambled picture of equal size, so both forms occur within a single
    // model.
    eye.model = StyleModel::Encoded({MakePicture(6, 4, 8, 2), ScramblePicture(MakePicture(6, 4, 8, 3))});
    eye.model.anchors = {{5, 5}};
    eye.colours = {0x445566, 0x778899};
    s.Add(eye);
    StyleItem lens{13, 1, 60};
    lens.model = StyleModel::Blob({1, 2, 3, 4, 5, 6, 7});
    s.Add(lens);
    StyleItem light{14, 2, 61};
    light.model.kind = StyleModel::kUnknown;
    s.Add(light);
    StyleItem liner{15, 1, 62};
    liner.model = StyleModel::Raw(51, 3, 4, 3);
    liner.colours = {0x010203};
    // 35 characters, as its own text hints, and therefore one zero of padding.
    liner.name = "a-liner-name-longer-than-thirty-one";
    s.Add(liner);
    StyleItem lash{17, 1, 63};
    // Rows of 15 bytes, which decode to a pitch of 16. The item has a colour list but no colours,
    // so its count of 0 goes through PutSize and is noted.
    lash.model = StyleModel::Encoded({MakePicture(5, 3, 24, 4)});
    s.Add(lash);
    s.StyleName("Evening look");
    StyleItem shadow{19, 1, 64};
    shadow.model = StyleModel::Raw(19, 4, 2);
    shadow.colours = {1, 2, 3, 4, 5};
    s.Add(shadow);
    StyleItem blush{20, 1, 65};
    blush.model = StyleModel::Encoded({MakePicture(3, 3, 8, 5), MakePicture(3, 3, 8, 6), MakePicture(3, 3, 8, 7),
                                       MakePicture(3, 3, 8, 8), MakePicture(3, 3, 8, 9)});
    s.Add(blush);
    StyleItem tattoo{23, 1, 66};
    tattoo.model = StyleModel::Raw(20, 2, 2, 2);
    s.Add(tattoo);
    // This item and the next two have neither slot nor colour list nor name, so each is just six
    // words: id, state, level and three zeros.
    s.Add(StyleItem{11, 1, 44});
    s.Add(StyleItem{22, 1, 12});
    s.Add(StyleItem{28, 1, 30});
    return s;
}

// The order is fixed, so equal indexes mean the same member: 0 is deblemish.state, 1 and 2 are the
// state and level of eyeBright. A member added to LmvParam must be pushed here too, or differences
// in it go unnoticed. Models compare by address, not by content.
std::vector<int64_t> ParamMembers(const LmvParam &p) {
    std::vector<int64_t> v;
    auto ptr = [&](const void *q) { v.push_back(static_cast<int64_t>(reinterpret_cast<uintptr_t>(q))); };
    // Pushes the whole array and not just the first count entries, so leftovers in unused places
    // show up as differences. The colours helper does the same.
    auto levels = [&](const LmvMultiLevel &l) {
        for (int32_t x : l.level) v.push_back(x);
        v.push_back(l.count);
    };
    auto colours = [&](const LmvMultiColor &c) {
        for (uint32_t x : c.colour) v.push_back(x);
        v.push_back(c.count);
    };
    v.push_back(p.deblemish.state);
    for (const LmvLevelParam *l : {&p.eyeBright, &p.teethWhite, &p.removeShine, &p.skinSoften, &p.skinBright}) {
        v.push_back(l->state);
        v.push_back(l->level);
    }
    v.push_back(p.depouch.state);
    v.insert(v.end(), {p.foundation.state, p.foundation.colour, p.foundation.level});
    for (const LmvModelParam *m : {&p.skinColor, &p.contactLen, &p.catchLight, &p.lipTattoos}) {
        v.push_back(m->state);
        v.push_back(m->level);
        ptr(m->model);
    }
    v.insert(v.end(), {p.eyeBrow.state, p.eyeBrow.thickness, p.eyeBrow.darken, p.eyeBrow.colour});
    ptr(p.eyeBrow.model);
    v.insert(v.end(), {p.eyeColor.state, p.eyeColor.level, p.eyeColor.colour});
    ptr(p.eyeColor.model);
    for (const LmvLineParam *l : {&p.eyeLiner, &p.eyeLash}) {
        v.insert(v.end(), {l->state, l->level, l->colour, l->lowerState});
        ptr(l->upperModel);
        ptr(l->lowerModel);
    }
    v.push_back(p.eyeShadow.state);
    levels(p.eyeShadow.levels);
    colours(p.eyeShadow.colours);
    ptr(p.eyeShadow.model);
    levels(p.eyeShadow.sparkleLevels);
    ptr(p.eyeShadow.sparkleModel);
    v.insert(v.end(), {p.eyeShadow.glitterLevel, p.eyeShadow.reserved});
    v.push_back(p.blush.state);
    levels(p.blush.levels);
    colours(p.blush.colours);
    ptr(p.blush.model);
    v.insert(v.end(), {p.lipstick.state, p.lipstick.level, p.lipstick.glossLevel, p.lipstick.colour});
    for (const LmvLevelParam *l : {&p.noseHighlight, &p.eyeEnlargment, &p.smileDefine, &p.cheekLift, &p.slenderFace}) {
        v.push_back(l->state);
        v.push_back(l->level);
    }
    return v;
}

// Overwrites four bytes in place, so offset + 4 must not pass the end. The recorded offsets stay
// as they were, even if the new value changes how the stream reads.
void StyleStream::SetWord(size_t offset, uint32_t value) { std::memcpy(bytes_.data() + offset, &value, 4); }

}  // namespace ternavo_test
