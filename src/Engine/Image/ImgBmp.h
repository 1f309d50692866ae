// BMP files: one level, uncompressed, bit fields or run-length coded 8-bit (RLE8).
#pragma once
#include "Engine/Image/ImgFile.h"

bool ImgBmpReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels);
void ImgBmpDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette);
// "XRGB 8888", "RGB 888", "RGB 565", "RGB 555" and "P 8", one level, never compressed.
bool ImgBmpWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);
// The same, with "P 8" run-length coded when that is smaller.
bool ImgBmpWriteEx(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size,
                   uint32_t levels, ImgFileBytes * out);
