// A chunk's light texture: a light map interpolated from the vertex intensities, darkened by the
// chunk's shadow bitmap and block-coded into a DXT5 image whose alpha is the darkness (255 - light).
// Texture task phase 1 decodes the bitmap, phase 2 builds the map in strips and then encodes it.
#pragma once
#include "Engine/Image/ImgMem.h"
#include "Engine/Terrain/TrnCodecShadow.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; struct Chunk; }
struct TrnTexSet;

constexpr uint32_t TRN_LIGHT_SIDE = 256;  // texels on a chunk's side at texture level 0
constexpr uint32_t TRN_LIGHT_BYTES = TRN_LIGHT_SIDE * TRN_LIGHT_SIDE;
constexpr uint32_t TRN_LIGHT_LEVELS = 4;  // texture levels 0-3
constexpr uint32_t TRN_LIGHT_ENCODE = 0x10000;  // the phase's sub-step that runs the encoder
constexpr uint32_t TRN_LIGHT_BLOCK_BYTES = 16;

// Texture task phase 1 (cost 300): the head task's chunk's shadow bitmap into the set.
int32_t TrnTexShadowPhase(ITerrain::CTerrain * terrain, int64_t * units);
// Texture task phase 2: the next strip of the light map, then the encoder; each step paid apart.
int32_t TrnTexLightPhase(ITerrain::CTerrain * terrain, int64_t * units);

// Chunk (cx, cy)'s 272 x 272 shadow bitmap; a bitmap that does not decode is all zero, logged.
void TrnTexShadowDecode(const ITerrain::CTerrain * terrain, int32_t cx, int32_t cy, uint8_t bitmap[TRN_SHADOW_BYTES]);
// Strips of a light map of that texture level.
uint32_t TrnTexLightStrips(uint32_t level);
// Cell rows of strip `strip` of chunk (cx, cy)'s light map of texture level `level` into `light`
// ((256 >> level) texels a row), darkened by the chunk's decoded shadow bitmap.
void TrnTexLightStrip(const ITerrain::CTerrain * terrain, int32_t cx, int32_t cy, uint32_t level, uint32_t strip,
                      const uint8_t * shadow, uint8_t * light);
// The alpha half of a block: the darkness of 16 light texels (rows of 4).
void TrnTexLightAlphaBlock(const uint8_t texels[16], uint8_t out[8]);
// The DXT5 image of a light map of texture level `level` with its mip levels, each level's 2 x 2
// averages written back into `light` for the next; `colour` is the blocks' colour word.
ImgBuffer * TrnTexLightEncode(uint8_t * light, uint32_t level, uint32_t colour);
