// Raw pixel dumps: a writer without a reader.
#pragma once
#include "Engine/Image/ImgFile.h"

// Level 0 as stored in memory, width x height x bits per pixel / 8 bytes; one level, not "P 8".
bool ImgRawWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);
