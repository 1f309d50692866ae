// The water's program tokens (ov_shaders) and compiled materials (ov_materials,
// Shaders/WaterMaterials.json), made at build time.
#pragma once
#include <cstdint>

extern const uint32_t g_waterVsSurface[];
extern const uint32_t g_waterVsSurfaceCount;
extern const uint32_t g_waterPsSurface[];
extern const uint32_t g_waterPsSurfaceCount;
extern const uint32_t g_waterVsGlint[];
extern const uint32_t g_waterVsGlintCount;
extern const uint32_t g_waterPsGlint[];
extern const uint32_t g_waterPsGlintCount;

extern const uint8_t  g_waterMatFresnel[];
extern const uint32_t g_waterMatFresnelSize;
extern const uint8_t  g_waterMatGlint[];
extern const uint32_t g_waterMatGlintSize;
