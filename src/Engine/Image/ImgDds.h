// DDS files with all their mip levels: block formats by FourCC, mask-described formats, "VU 88"
// and cube maps.
#pragma once
#include "Engine/Image/ImgFile.h"

// What the header check found besides the format.
enum ImgDdsKind : uint32_t {
    IMG_DDS_PLAIN  = 0,
    IMG_DDS_VOLUME = 1,  // read as two-dimensional levels
    IMG_DDS_CUBE   = 2,  // six faces, each with the level count
};

bool ImgDdsReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels,
                      ImgDdsKind * kind);
// A cube map gives its first face (+X). `palette` must be null.
void ImgDdsDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette);
// The six faces of a cube map into a face table (ImgMemAllocLevelTable).
void ImgDdsDecodeCube(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                      ImgBuffer ** faces);
// Every format but "P 8".
bool ImgDdsWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out);
