// Palettes of 256 "ARGB 8888" colours: the alpha test and the inverse lookup that maps a
// colour's 565 code to the nearest entry.
#pragma once
#include <cstdint>

// Bytes 0-65,535: the entry chosen for each 565 code; the last byte: the entry of least alpha.
constexpr uint32_t IMG_PAL_LOOKUP_BYTES = 65537;

uint32_t  ImgPalHasAlpha(const uint32_t palette[256]);
uint8_t * ImgPalBuildLookup(const uint32_t palette[256]);
void      ImgPalFreeLookup(uint8_t * lookup);
