// Cluster models: small models (grass, stones) that the ground cover draws as batched copies.
// Each hands out its one geoset, its one texture (shared by models naming the same texture in
// the same folder) and two flags.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Model/MdlRecords.h"

// Cluster flags.
enum : uint32_t {
    MODEL_CLUSTER_HEADER_0X1000 = 0x1,  // the geometry's record flag 0x20
    MODEL_CLUSTER_VERTEX_0X300  = 0x2,  // the geoset's vertex format has bits 0x300
};

// True when the geometry is one geoset with one plain texture or one material and no cloud or
// cloth (a texture that does not disable culling is logged and accepted); then the geometry's
// name and its first texture name. Otherwise logged, and both names null.
bool GetClusterInfo(const ModelGeometry * geometry, const wchar_t ** modelName, const wchar_t ** textureName);
// For n model names: each geoset (null when missing), the number of distinct textures and the
// textures (null after it), per model its texture's index (0 when it has none) and its flags.
void ModelBuildCluster(uint32_t n, const wchar_t * const names[], HGrGeoset geosets[], uint32_t * textureCount,
                       uint32_t textureIndex[], HandleRec * textures[], uint32_t flags[]);
