// The compiled chunk materials the tests name: image, texture count and whether the last texture
// is the cube map.
#pragma once
#include "Engine/Terrain/Texture/TrnTexShaders.h"

#include <cstdint>

struct TrnTestCompiled {
    const char *    name;
    const uint8_t * data;
    uint32_t        size;
    uint32_t        textures;
    bool            cube;
};

inline const TrnTestCompiled TRN_TEST_COMPILED[] = {
    {"near", g_trnMatNear, g_trnMatNearSize, 4, false},
    {"near alternate", g_trnMatNearAlt, g_trnMatNearAltSize, 4, false},
    {"far", g_trnMatFar, g_trnMatFarSize, 2, false},
    {"far alternate", g_trnMatFarAlt, g_trnMatFarAltSize, 2, false},
    {"shiny near", g_trnMatShinyNear, g_trnMatShinyNearSize, 6, true},
    {"shiny near reduced", g_trnMatShinyNearReduced, g_trnMatShinyNearReducedSize, 5, true},
    {"shiny far", g_trnMatShinyFar, g_trnMatShinyFarSize, 4, true},
    {"shiny far reduced", g_trnMatShinyFarReduced, g_trnMatShinyFarReducedSize, 3, true},
};
