// Textures of solid regions side by side, for the tests that draw on Wine's Direct3D.
#pragma once
#include "Engine/Gr/GrTexture.h"

#include <cstdint>
#include <vector>

// Regions of `region` x `region` texels, one colour (0xAARRGGBB) each, left to right.
inline HandleRec * TrnTestRegions(const uint32_t * colours, uint32_t count, uint32_t region) {
    const uint32_t width = region * count;
    std::vector<uint32_t> texels(size_t(width) * region);
    for (uint32_t y = 0; y < region; ++y)
        for (uint32_t x = 0; x < width; ++x)
            texels[size_t(y) * width + x] = colours[x / region];
    ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(texels.data()), nullptr};
    return GrTextureCreate(levels, IMG_ARGB_8888, {width, region}, 1, 0);
}
