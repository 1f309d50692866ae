// Colour adjustment: brightness and contrast, per-channel brightness and scale, hue and
// saturation, composed into one affine colour transform applied in place to every pixel (or
// block endpoint) of every level.
#pragma once
#include "Engine/Image/ImgMem.h"

// Rows compute the output blue, green and red from the input blue, green and red, plus an
// offset in 8-bit channel units. Alpha is never transformed.
struct ImgAdjParams {
    float m[12];
};
static_assert(sizeof(ImgAdjParams) == 48);

void ImgAdjParamsInit(ImgAdjParams * params);
// Adds step S: params becomes S x params, so steps act in the order they were added.
void ImgAdjCompose(ImgAdjParams * params, const ImgAdjParams & step);
void ImgAdjSetBrightnessContrast(ImgAdjParams * params, float brightness, float contrast);
void ImgAdjSetLevels(ImgAdjParams * params, float blue, float green, float red, float contrast);
void ImgAdjSetChannelScale(ImgAdjParams * params, float blue, float green, float red);
// The angle in radians.
void ImgAdjSetHueSaturation(ImgAdjParams * params, float angle, float saturation, float greyScale);
// Levels 0 .. levelCount - 1; the format must have a kernel (colour or intensity formats
// without a palette, "R 32F", "A 8", "VU 88", "DXTA" and "DXTN" excepted).
void ImgAdjApply(ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount, const ImgAdjParams * params);
