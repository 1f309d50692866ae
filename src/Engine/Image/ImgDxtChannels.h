// What the block codec's files share: the channels of an ARGB pixel and the colour block's
// two words, which the block encoder asks the colour search for.
#pragma once
#include <algorithm>
#include <cstdint>

namespace IImgDxt {

constexpr uint32_t kPixels = 16;

inline uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }
inline uint32_t Red(uint32_t pixel) { return pixel >> 16 & 0xFF; }
inline uint32_t Green(uint32_t pixel) { return pixel >> 8 & 0xFF; }
inline uint32_t Blue(uint32_t pixel) { return pixel & 0xFF; }

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// A channel weighted by alpha, and back again (alpha above 0): the weighted alpha modes.
inline uint32_t TimesAlpha(uint32_t v, uint32_t a) { return (v * a + 128) / 255; }
inline uint32_t OverAlpha(uint32_t v, uint32_t a) { return std::min(255u, (v * 255 + a / 2) / a); }

// The endpoints, then the indices, of the pixels whose alpha is at least the threshold.
void EncodeColorWords(uint32_t words[2], const uint32_t pixels[kPixels], uint32_t threshold);

} // namespace IImgDxt
