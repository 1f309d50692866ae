// The terrain programs' tokens (ov_shaders) and the compiled chunk materials (ov_materials,
// Shaders/TrnMaterials.json), made at build time.
#pragma once
#include <cstdint>

// The arrays are declared without bounds, so sizeof cannot be taken where they are used and each
// needs its count. Counts are in tokens of 4 bytes, not in bytes.
extern const uint32_t g_trnPsNear[];
extern const uint32_t g_trnPsNearCount;
extern const uint32_t g_trnPsFar[];
extern const uint32_t g_trnPsFarCount;
extern const uint32_t g_trnPsShineFull[];
extern const uint32_t g_trnPsShineFullCount;
extern const uint32_t g_trnVsShineFull[];
extern const uint32_t g_trnVsShineFullCount;
extern const uint32_t g_trnPsShineReduced[];
extern const uint32_t g_trnPsShineReducedCount;
extern const uint32_t g_trnVsShineReduced[];
extern const uint32_t g_trnVsShineReducedCount;

// Sizes here are passed on unscaled, unlike the token counts above. The Alt images are chosen by
// the set's variant; the Reduced ones take the cube map without the shiny texture.
extern const uint8_t  g_trnMatNear[];
extern const uint32_t g_trnMatNearSize;
extern const uint8_t  g_trnMatNearAlt[];
extern const uint32_t g_trnMatNearAltSize;
extern const uint8_t  g_trnMatFar[];
extern const uint32_t g_trnMatFarSize;
extern const uint8_t  g_trnMatFarAlt[];
extern const uint32_t g_trnMatFarAltSize;
extern const uint8_t  g_trnMatShinyNear[];
extern const uint32_t g_trnMatShinyNearSize;
extern const uint8_t  g_trnMatShinyNearReduced[];
extern const uint32_t g_trnMatShinyNearReducedSize;
extern const uint8_t  g_trnMatShinyFar[];
extern const uint32_t g_trnMatShinyFarSize;
extern const uint8_t  g_trnMatShinyFarReduced[];
extern const uint32_t g_trnMatShinyFarReducedSize;
