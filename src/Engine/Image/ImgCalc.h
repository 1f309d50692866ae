// Sizes of mip levels and the one acceptance check of image sizes read from files.
#pragma once
#include "Engine/Image/ImgFmt.h"

// Largest side and level-0 pixel count a file may declare.
constexpr uint32_t IMG_MAX_SIDE   = 16384;
constexpr uint64_t IMG_MAX_PIXELS = 8192ull * 8192;

// Every image reader's header check accepts only sizes that pass this.
bool     ImgCalcSizeIsAcceptable(ImgSize size);
// Level n of an image whose level 0 is `size`.
ImgSize  ImgCalcLevelDims(ImgSize size, uint32_t level);
uint32_t ImgCalcMaxLevels(ImgSize size);
// Bytes of level n; block sides must be powers of two.
uint64_t ImgCalcLevelBytes(uint32_t bitsPerPixel, ImgSize block, ImgSize size, uint32_t level);
uint64_t ImgCalcLevelSize(ImgFormat format, ImgSize size, uint32_t level);
