// A near cell's layer codes as the atlas coordinates of its four vertices: each layer's tile at
// the quadrant of its mask pattern, mirrored where the pattern says, or one transparent texel
// where the cell has no such layer.
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"

#include <cstring>

namespace {

constexpr uint32_t NO_LAYER = 0xFFFF0000;
constexpr uint32_t MIRRORED = 0x8000;
constexpr uint32_t PATTERNS = 4;

struct Corners {
    float uv[4][2];  // north-west, north-east, south-west, south-east
};

Corners Square(float u, float v, float du, float dv) {
    return {{{u, v}, {u + du, v}, {u, v + dv}, {u + du, v + dv}}};
}

Corners LayerCorners(const TrnTexSet & set, uint32_t code) {
    const TrnBlendAtlas & atlas = set.atlas;
    const uint32_t layer = code & 0xFFFF, pattern = code >> 16;
    // Map data may name a layer the list lacks: the cell is drawn without it.
    if (code == NO_LAYER || layer >= set.textures.size())
        return Square(atlas.clearCentre[0], atlas.clearCentre[1], atlas.texel[0], atlas.texel[1]);
    ASSERT((pattern & ~MIRRORED) < PATTERNS);
    const TrnTexture * texture = set.textures[layer];
    const float * offset = atlas.offsets[pattern & ~MIRRORED];
    const float u = texture->atlasU + offset[0], v = texture->atlasV + offset[1];
    const float hu = atlas.halfTileInset[0], hv = atlas.halfTileInset[1];
    if (pattern & MIRRORED)
        return {{{u + hu, v + hv}, {u, v + hv}, {u + hu, v}, {u, v}}};
    return Square(u, v, hu, hv);
}

} // namespace

void TrnTexWriteCellUVs(const TrnTexSet * set, const uint32_t codes[3], TrnMeshNearVertex vertices[4]) {
    ASSERT(set && codes && vertices);
    for (uint32_t k = 0; k < 3; ++k) {
        const Corners corners = LayerCorners(*set, codes[k]);
        for (uint32_t v = 0; v < 4; ++v)
            std::memcpy(&vertices[v].blend[2 * k], corners.uv[v], sizeof(corners.uv[v]));
    }
}
