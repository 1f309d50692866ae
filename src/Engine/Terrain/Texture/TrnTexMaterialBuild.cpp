// The texture task's material steps: the chunk's light image (and a far chunk's colour image)
// made textures, the material of its path chosen, and both handed to the chunk.
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/Texture/TrnTexMaterials.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnTask.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Map.h"

#include <algorithm>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr int64_t NEAR_COST = 500;
constexpr int64_t FAR_COSTS[TRN_LIGHT_LEVELS] = {1300, 900, 90, 50};
constexpr int64_t FAR_CHECK_CAP = 1000;  // a level-0 far build runs with this much left
constexpr uint32_t FAR_COLOUR_SIDE = 1024;
constexpr uint32_t FAR_COLOUR_FLAGS = 17;

Chunk * TaskChunk(CTerrain * terrain) {
    const auto * task = TrnTaskRunning<ITerrain::ChunkTask>(&terrain->tasks, TRN_TASK_TEXTURE);
    Chunk * chunk = TrnChunkAt(&terrain->chunks, task->x, task->y);
    ASSERT(chunk);
    return chunk;
}

// The set's light image as a texture; the set lets it go.
HandleRec * TakeLight(TrnTexSet * set) {
    ASSERT(set->lightImage);
    const uint32_t side = TRN_LIGHT_SIDE >> set->lightLevel;
    HandleRec * texture = GrTextureCreate(set->lightImage, IMG_DXT5, {side, side}, ImgMemLevelCount(set->lightImage),
                                          GR_TEXTURE_TRANSFER);
    set->lightImage = nullptr;
    return texture;
}

// The far colours with their full chain, or white until the far blending makes them.
HandleRec * TakeFarColours(TrnTexSet * set) {
    if (!set->farImage)
        return HandleDuplicate(TrnTexBlank(set));
    const uint32_t side = FAR_COLOUR_SIDE >> set->lightLevel;
    HandleRec * texture = GrTextureCreate(set->farImage, IMG_DXT1, {side, side}, ImgMemLevelCount(set->farImage),
                                          FAR_COLOUR_FLAGS);
    set->farImage = nullptr;
    return texture;
}

// Shine where it is on and the chunk's highest point is not above the shiny height.
HandleRec * Material(TrnTexSet * set, const Chunk * chunk, TrnTexMatInputs * in) {
    if (set->mode == TRN_TEX_MODE_DEBUG)
        return TrnTexDebugMaterial(set, *in);
    if (set->shinyStrength == 0.0f || -chunk->highest > set->shinyHeight)
        return TrnTexBasicMaterial(set, *in);
    in->cube = MapFindCubeMap({chunk->westX, chunk->northY, chunk->highest});
    return TrnTexShinyMaterial(set, *in);
}

void Hand(Chunk * chunk, HandleRec * texture, HandleRec * material) {
    TrnChunkSetTexture(chunk, texture);
    TrnChunkSetNewMaterial(chunk, material);
    HandleClose(texture);
    if (material)
        HandleClose(material);
}

} // namespace

int32_t TrnTexBuildNearMaterial(TrnTexSet * set, CTerrain * terrain, int64_t * budget) {
    ASSERT(set && terrain && budget);
    if (*budget < NEAR_COST)
        return 0;
    *budget -= NEAR_COST;
    Chunk * chunk = TaskChunk(terrain);
    HandleRec * light = TakeLight(set);
    HandleRec * atlas = set->atlas.texture ? set->atlas.texture : TrnTexBlank(set);
    TrnTexMatInputs in;
    in.pass1Count = 4;
    std::fill(in.pass1, in.pass1 + 3, atlas);
    in.pass1[3] = light;
    Hand(chunk, light, Material(set, chunk, &in));
    return 1;
}

int32_t TrnTexBuildFarMaterial(TrnTexSet * set, CTerrain * terrain, int64_t * budget) {
    ASSERT(set && terrain && budget);
    ASSERT(set->lightLevel < TRN_LIGHT_LEVELS);
    const int64_t cost = FAR_COSTS[set->lightLevel];
    if (*budget < std::min(cost, FAR_CHECK_CAP))
        return 0;
    *budget -= cost;
    Chunk * chunk = TaskChunk(terrain);
    HandleRec * colours = TakeFarColours(set);
    HandleRec * light = TakeLight(set);
    TrnTexMatInputs in;
    in.far = true;
    in.pass1Count = 2;
    in.pass1[0] = colours;
    in.pass1[1] = light;
    HandleRec * material = Material(set, chunk, &in);
    HandleClose(colours);
    Hand(chunk, light, material);
    return 1;
}
