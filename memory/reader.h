// Bounded reader over a stream of little-endian 32-bit words (style templates,
// makeup templates). Every read, take and skip checks 0 <= n <= remaining in
// 64 bits first; a failed check latches `failed` and moves nothing, so a
// parser can read on and turn the latch into its own error once.
#ifndef TERNAVO_MEMORY_READER_H
#define TERNAVO_MEMORY_READER_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are copied as stored");

struct MemReader {
    const uint8_t *data = nullptr;
    int64_t size = 0;
    int64_t pos = 0;
    bool failed = false;

    MemReader() = default;
    MemReader(const uint8_t *bytes, int64_t length) : data(bytes), size(length < 0 ? 0 : length) {}

    int64_t remaining() const { return size - pos; }
    bool ok() const { return !failed; }
    const uint8_t *cursor() const { return data + pos; }

    // Checks that n bytes lie ahead; latches the failure otherwise.
    bool has(int64_t n) {
        if (failed || n < 0 || n > remaining()) {
            failed = true;
            return false;
        }
        return true;
    }

    // The next word without moving; false (nothing latched) when fewer than
    // 4 bytes remain.
    bool peekU32(uint32_t *value) const {
        if (failed || remaining() < 4) return false;
        memcpy(value, data + pos, 4);  // any alignment
        return true;
    }

    // 0 after a failed read.
    uint32_t readU32() {
        uint32_t value = 0;
        if (!has(4)) return 0;
        memcpy(&value, data + pos, 4);
        pos += 4;
        return value;
    }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }

    // Start of n bytes ahead, moving past them; null (and failed) when short.
    const uint8_t *take(int64_t n) {
        if (!has(n)) return nullptr;
        const uint8_t *at = data + pos;
        pos += n;
        return at;
    }

    bool skip(int64_t n) {
        if (!has(n)) return false;
        pos += n;
        return true;
    }
};

#endif

#endif
