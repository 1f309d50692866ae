// The ground-cover batch programs' tokens (ov_shaders) and the compiled batch materials
// (ov_materials, Shaders/ZnMaterials.json), made at build time.
#pragma once
#include <cstdint>

extern const uint32_t g_znPsBatch[];
extern const uint32_t g_znPsBatchCount;
extern const uint32_t g_znVsBatchSway[];
extern const uint32_t g_znVsBatchSwayCount;

extern const uint8_t  g_znMatBatch[];
extern const uint32_t g_znMatBatchSize;
extern const uint8_t  g_znMatBatchAlt[];
extern const uint32_t g_znMatBatchAltSize;
extern const uint8_t  g_znMatBatchSway[];
extern const uint32_t g_znMatBatchSwaySize;
extern const uint8_t  g_znMatBatchSwayAlt[];
extern const uint32_t g_znMatBatchSwayAltSize;
