// Mirroring images in place, horizontally, vertically or both, on every level: pixels are moved,
// blocks are moved with their index fields mirrored, and only oddly sized small block levels are
// decoded to "ARGB 8888" and encoded again.
#pragma once
#include "Engine/Image/ImgMem.h"

// Levels 0 .. levelCount - 1 of any format but "DXTN"; nothing happens without a switch.
void ImgFlipApply(ImgBuffer * image, ImgFormat format, uint32_t width, uint32_t height, uint32_t levelCount,
                  bool horizontal, bool vertical);
