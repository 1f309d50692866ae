// Little-endian pixel words of 1 to 4 bytes.
#pragma once
#include <cstdint>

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
