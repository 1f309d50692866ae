// The sky's program tokens (ov_shaders) and compiled materials (ov_materials,
// Shaders/EnvMaterials.json), made at build time.
#pragma once
#include <cstdint>

// Declares the sky's program words, counted in elements, and its material images, sized for the
// loader. The suffix 1 or 2 matches the number of setups shown at once.
extern const uint32_t g_envVsSky[];
extern const uint32_t g_envVsSkyCount;
extern const uint32_t g_envVsCloud[];
extern const uint32_t g_envVsCloudCount;
extern const uint32_t g_envPsSky1[];
extern const uint32_t g_envPsSky1Count;
extern const uint32_t g_envPsSky2[];
extern const uint32_t g_envPsSky2Count;
extern const uint32_t g_envPsCloud1[];
extern const uint32_t g_envPsCloud1Count;
extern const uint32_t g_envPsCloud2[];
extern const uint32_t g_envPsCloud2Count;

// The dome uses these when programs are unsupported; the cloud dome also when its program material
// is refused.
extern const uint8_t  g_envMatSky1[];
extern const uint32_t g_envMatSky1Size;
extern const uint8_t  g_envMatSky2[];
extern const uint32_t g_envMatSky2Size;
extern const uint8_t  g_envMatCloud1[];
extern const uint32_t g_envMatCloud1Size;
extern const uint8_t  g_envMatCloud2[];
extern const uint32_t g_envMatCloud2Size;
