// PCX images (8 bits per plane, one or three planes, run-length coded) and DCX files, whose
// pages here hold the mip levels of one image.
#pragma once
#include "Engine/Image/ImgFile.h"

bool ImgPcxReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels);
void ImgPcxDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette);
// "RGB 888", "L 8" and "P 8", one level.
bool ImgPcxWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);

bool ImgDcxReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels);
// Page n into level n; a palette is taken from the last page.
void ImgDcxDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette);
// 1 to 1,024 levels, each a PCX page.
bool ImgDcxWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);
