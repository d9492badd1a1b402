// Rows of 3-byte pixels to and from three channel vectors by byte shuffles,
// 32 pixels at a time. Included only by *_avx2.cpp files (x86-64 builds).
// The channel vectors hold pixels 0..15 in their low 128-bit half and
// 16..31 in the high one, each half in pixel order: the in-lane unpacks and
// packs of AVX2 keep that order within each half.
#ifndef TERNAVO_CORE_TRIPLETS_AVX2_H
#define TERNAVO_CORE_TRIPLETS_AVX2_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

namespace mrv_triplets {

// [part][channel]: for the 16 bytes of part 0..2 of 16 pixels (48 bytes),
// `join` picks each byte from its channel, `split` picks each pixel's byte
// of that channel from the part (0x80 where the part does not hold it).
struct Masks {
    alignas(16) uint8_t join[3][3][16];
    alignas(16) uint8_t split[3][3][16];
};

constexpr Masks MakeMasks() {
    Masks m{};
    for (int part = 0; part < 3; ++part)
        for (int channel = 0; channel < 3; ++channel)
            for (int j = 0; j < 16; ++j) {
                const int byte = 16 * part + j;
                m.join[part][channel][j] = byte % 3 == channel ? static_cast<uint8_t>(byte / 3) : 0x80;
                const int source = 3 * j + channel;
                m.split[part][channel][j] = source / 16 == part ? static_cast<uint8_t>(source % 16) : 0x80;
            }
    return m;
}

inline constexpr Masks kMasks = MakeMasks();

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Broadcast(const uint8_t (&mask)[16]) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(mask)));
}

// 96 bytes to channels 0, 1, 2 of 32 pixels.
[[gnu::target("avx2"), gnu::always_inline]] inline void Load(const uint8_t *src, __m256i out[3]) {
    const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32));
    const __m256i l2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 64));
    // Part k of pixels 0..15 in the low half, of pixels 16..31 in the high one.
    const __m256i part[3] = {_mm256_permute2x128_si256(l0, l1, 0x30), _mm256_permute2x128_si256(l0, l2, 0x21),
                             _mm256_permute2x128_si256(l1, l2, 0x30)};
    for (int c = 0; c < 3; ++c)
        out[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(part[0], Broadcast(kMasks.split[0][c])),
                                                 _mm256_shuffle_epi8(part[1], Broadcast(kMasks.split[1][c]))),
                                 _mm256_shuffle_epi8(part[2], Broadcast(kMasks.split[2][c])));
}

// Channels 0, 1, 2 of 32 pixels to 96 bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline void Store(__m256i c0, __m256i c1, __m256i c2, uint8_t *dst) {
    __m256i part[3];
    for (int k = 0; k < 3; ++k)
        part[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(c0, Broadcast(kMasks.join[k][0])),
                                                  _mm256_shuffle_epi8(c1, Broadcast(kMasks.join[k][1]))),
                                  _mm256_shuffle_epi8(c2, Broadcast(kMasks.join[k][2])));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_permute2x128_si256(part[0], part[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), _mm256_permute2x128_si256(part[2], part[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 64), _mm256_permute2x128_si256(part[1], part[2], 0x31));
}

}  // namespace mrv_triplets

#endif
