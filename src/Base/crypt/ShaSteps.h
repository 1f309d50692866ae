// Building blocks shared by SHA-1, SHA-256 and the key folding.
#pragma once
#include "Base/rtl/Mem.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ICpt {

constexpr uint32_t SHA1_INIT[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr uint32_t SHA1_K1 = 0x5a827999;

// Round functions as function objects, so that the steps inline them.
struct ShaCh {
    uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return z ^ (x & (y ^ z)); }
};

inline uint32_t LoadBe32(const uint8_t * p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline uint32_t LoadLe32(const uint8_t * p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline void StoreLe32(uint8_t * p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void StoreBe32(uint8_t * p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Five SHA-1 steps with one round function and constant. The variables are renamed
// instead of moved, so after five steps a..e hold the working variables in order again.
template <class F>
inline void Sha1FiveSteps(uint32_t & a, uint32_t & b, uint32_t & c, uint32_t & d, uint32_t & e,
                          const uint32_t w[5], uint32_t k) {
    const F f;
    e += std::rotl(a, 5) + f(b, c, d) + k + w[0];
    b = std::rotl(b, 30);
    d += std::rotl(e, 5) + f(a, b, c) + k + w[1];
    a = std::rotl(a, 30);
    c += std::rotl(d, 5) + f(e, a, b) + k + w[2];
    e = std::rotl(e, 30);
    b += std::rotl(c, 5) + f(d, e, a) + k + w[3];
    d = std::rotl(d, 30);
    a += std::rotl(b, 5) + f(c, d, e) + k + w[4];
    c = std::rotl(c, 30);
}

// Feeds bytes through a 64-byte block buffer that holds `fill` bytes, running `transform` on
// every full block; returns the new fill.
template <class Transform>
size_t ShaFeed(uint8_t block[64], size_t fill, const uint8_t * bytes, size_t length, Transform transform) {
    if (fill) {
        size_t take = 64 - fill;
        if (length < take) {
            MemCopy(block + fill, bytes, length);
            return fill + length;
        }
        MemCopy(block + fill, bytes, take);
        transform(block);
        bytes += take;
        length -= take;
    }
    for (; length >= 64; bytes += 64, length -= 64)
        transform(bytes);
    MemCopy(block, bytes, length);
    return length;
}

// The padding: 0x80, zeros, then the message length in bits, 64-bit big-endian.
template <class Transform>
void ShaPad(uint8_t block[64], size_t fill, uint64_t bits, Transform transform) {
    block[fill++] = 0x80;
    if (fill > 56) {
        MemZero(block + fill, 64 - fill);
        transform(block);
        fill = 0;
    }
    MemZero(block + fill, 56 - fill);
    StoreBe32(block + 56, uint32_t(bits >> 32));
    StoreBe32(block + 60, uint32_t(bits));
    transform(block);
}

} // namespace ICpt
