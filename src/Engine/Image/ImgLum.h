// Grey values of colours as the converters weigh them: 14443 red, 46649 green, 4701 blue,
// summing to 65793 so that grey keeps its value.
#pragma once
#include <cstdint>

uint32_t ImgLumFromArgb(uint32_t argb);
// Luminance | alpha << 8 ("AL 88").
uint32_t ImgLumAlpha88FromArgb(uint32_t argb);
// Reduced alpha << 4 | reduced luminance ("AL 44").
uint32_t ImgLumAlpha44FromArgb(uint32_t argb);
