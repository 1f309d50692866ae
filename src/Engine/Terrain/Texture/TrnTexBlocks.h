// What the texture file's parts share: DXT3 level sizes.
#pragma once
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgFmt.h"

#include <cstddef>
#include <cstdint>

namespace ITrnTexture {

constexpr size_t DXT3_BLOCK_BYTES = 16;

inline size_t Dxt3LevelBytes(ImgSize size, uint32_t level) {
    return size_t(ImgCalcLevelBytes(ImgFmtBitsPerPixel(IMG_DXT3), ImgFmtGetBlockSize(IMG_DXT3), size, level));
}

} // namespace ITrnTexture
