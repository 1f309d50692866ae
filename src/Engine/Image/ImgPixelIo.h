// Little-endian pixel words of 1 to 4 bytes, and the words of block halves.
#pragma once
#include <cstdint>
#include <cstring>

inline uint32_t ImgPixelLoad(const uint8_t * p, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << 8 * i;
    return v;
}

inline void ImgPixelStore(uint8_t * p, uint32_t bytes, uint32_t v) {
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> 8 * i);
}

inline uint32_t ImgLoad16(const uint8_t * p) {
    return uint32_t(p[0] | p[1] << 8);
}

inline uint32_t ImgLoad24(const uint8_t * p) {
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16);
}

inline uint32_t ImgLoad32(const uint8_t * p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void ImgStore32(uint8_t * p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// The 48 bits of the sixteen 3-bit codes of an interpolated alpha block.
inline uint64_t ImgLoad48(const uint8_t * p) {
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

inline void ImgStore48(uint8_t * p, uint64_t v) {
    for (int i = 0; i < 6; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
