// TGA files: one level, true colour, grey or colour-mapped, uncoded or run-length coded.
#pragma once
#include "Engine/Image/ImgFile.h"

bool ImgTgaReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels);
void ImgTgaDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette);
// "ARGB 8888", "ARGB 1555", "RGB 888", "RGB 555", "L 8", "A 8" and "P 8", one level.
bool ImgTgaWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);
