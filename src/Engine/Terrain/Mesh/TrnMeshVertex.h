// The vertices of a chunk's two forms as the graphics core takes them.
#pragma once
#include "Engine/Gr/GrFvf.h"

#include <cstdint>

// Shared vertices of the normal form, 33 x 33 in vertex-map order.
struct TrnMeshVertex {
    float position[3];
    float normal[3];  // unnormalised
    float uv[2];
};
static_assert(sizeof(TrnMeshVertex) == 32);
constexpr GrFvfCode TRN_MESH_FORMAT = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEX0;

// Four vertices a cell in the near form: north-west, north-east, south-west, south-east.
struct TrnMeshNearVertex {
    float    position[3];
    float    normal[3];
    uint32_t blend[6];  // the texture set's blending data
    float    uv[2];
};
static_assert(sizeof(TrnMeshNearVertex) == 56);
constexpr GrFvfCode TRN_MESH_NEAR_FORMAT =
    GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEX0 | GR_FVF_TEX0 << 1 | GR_FVF_TEX0 << 2 | GR_FVF_TEX0 << 3;
constexpr uint32_t TRN_MESH_NEAR_VERTICES = 4096;
static_assert(TRN_MESH_FORMAT == 261 && TRN_MESH_NEAR_FORMAT == 3845);
