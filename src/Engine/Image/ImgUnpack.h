// Unpacking the two ramps a texture packs into its alpha: key 1 gives the first (alpha 0-127)
// at full range, key 0 the second (alpha 128-255). Colour is never changed.
#pragma once
#include "Engine/Image/ImgMem.h"

// In place on levels 0 .. levelCount - 1; an unpacker must exist for (format, key): "ARGB 8888"
// and "DXT5", keys 0 and 1.
void ImgUnpackApply(ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount, uint32_t key);
