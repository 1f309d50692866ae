/*
 * Turns ARGB pixels into weighted grey, alone or packed with alpha into 16 or 8 bits.
 */
#include "Engine/Image/ImgLum.h"

#include "Engine/Image/ImgPrec.h"

uint32_t ImgLumFromArgb(uint32_t argb) {
    uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    // White gives 65793 * 255 = 0xFFFFFF, which fits 32 bits and shifts down to 255.
    return (14443 * r + 46649 * g + 4701 * b) >> 16;
}

uint32_t ImgLumAlpha88FromArgb(uint32_t argb) {
    return ImgLumFromArgb(argb) | (argb >> 24) << 8;
}

uint32_t ImgLumAlpha44FromArgb(uint32_t argb) {
    return ImgPrecReduce8To4[argb >> 24] << 4 | ImgPrecReduce8To4[ImgLumFromArgb(argb)];
}
