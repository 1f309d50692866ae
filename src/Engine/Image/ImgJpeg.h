// JPEG files, written through the system's encoder; no reader.
#pragma once
#include "Engine/Image/ImgFile.h"

// One "XRGB 8888" level at quality 95; false without an encoder.
bool ImgJpegWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgFileBytes * out);
