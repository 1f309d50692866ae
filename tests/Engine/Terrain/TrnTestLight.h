// A chunk's light map as the texture task's phases 1 and 2 make it, in one go.
#pragma once
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/Terrain.h"

#include <vector>

inline void TrnTestLightMap(const ITerrain::CTerrain * t, int32_t cx, int32_t cy, uint32_t level,
                            std::vector<uint8_t> * map) {
    std::vector<uint8_t> shadow(TRN_SHADOW_BYTES);
    map->resize(TRN_LIGHT_BYTES);
    TrnTexShadowDecode(t, cx, cy, shadow.data());
    for (uint32_t strip = 0; strip < TrnTexLightStrips(level); ++strip)
        TrnTexLightStrip(t, cx, cy, level, strip, shadow.data(), map->data());
}
