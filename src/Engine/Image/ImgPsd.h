// PSD files: the merged image of a flat 8-bit grey, indexed or RGB(A) file; layers are skipped.
#pragma once
#include "Engine/Image/ImgFile.h"

bool ImgPsdReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels);
void ImgPsdDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette);
// "ARGB 8888", "RGB 888", "L 8" and "P 8", one level, uncompressed.
bool ImgPsdWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);
