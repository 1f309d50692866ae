// The blending of the ground layers: the atlas of full-size ground textures that near chunks blend
// on the device, the layers each cell lays over its base, and the far chunks' colour texture
// composed on the CPU in DXT1 blocks from the textures' variation tiles.
#pragma once
#include "Engine/Image/ImgMem.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }
struct TrnBlendAtlas;
struct TrnMap;
struct TrnTexSet;

constexpr uint32_t TRN_ATLAS_TILE_SIDE = 256;
constexpr uint32_t TRN_ATLAS_MAX_TILES = 63;   // with the transparent tile, at most 64
constexpr uint32_t TRN_NO_LAYER = 0xFFFF0000;  // a cell layer code without a layer
constexpr uint32_t TRN_FAR_SIDE = 1024;        // far colour texels on a chunk's side at texture level 0
constexpr uint32_t TRN_DXT_BLOCK_BYTES = 8;    // a DXT1 block, or the colour half of a DXT3 one

// A cell's layers above its base, grouped by priority: each group is a run of the corner order's
// positions with one priority, named by its first position's layer, with the corners it covers.
struct TrnTexCellGroups {
    uint32_t base = 0;
    uint32_t count = 0;
    uint32_t layer[3] = {};
    uint32_t mask[3] = {};  // bit n: corner n (north-west, north-east, south-west, south-east)
};

// Closes any previous atlas and makes one for n tiles (at most TRN_ATLAS_MAX_TILES) with the
// transparent tile in its first place.
void     TrnBlendAtlasSetup(TrnBlendAtlas * atlas, uint32_t n);
// The 256 x 256 DXT3 image of 9 levels (taken over) copied into the atlas at the cursor.
void     TrnBlendAtlasAddTile(TrnBlendAtlas * atlas, ImgBuffer * image);
// The cursor to the next tile; the new column, or the new row at the end of a row.
uint32_t TrnBlendAtlasAdvance(TrnBlendAtlas * atlas);
void     TrnBlendAtlasClear(TrnBlendAtlas * atlas);

// The cell types of cell (x, y)'s corners: north-west, north-east, south-west, south-east.
void     TrnTexCellTypes(const TrnMap & map, uint32_t x, uint32_t y, uint8_t types[4]);
// Cell (x, y)'s 2-bit blend code: its rotation, 0 for one drawn at random.
uint32_t TrnTexBlendCode(const TrnMap & map, uint32_t x, uint32_t y);
TrnTexCellGroups TrnTexGroupLayers(const TrnMap & map, const uint8_t types[4], uint8_t order);
// The rotation of the next cell: one value drawn from the set's generator, the blend code when
// it is not 0, else the drawn value's low two bits.
uint32_t TrnTexCellRotation(TrnTexSet * set, uint32_t blendCode);
// Each chunk's cells repeat their rotations whenever they are blended.
void     TrnTexSeedChunk(TrnTexSet * set, int32_t x, int32_t y);
// A near cell's three layer codes. A cell whose layers need more than three codes keeps the
// first three, logged once for the terrain.
void     TrnTexCellLayers(TrnTexSet * set, const TrnMap & map, const uint8_t types[4], uint8_t order,
                          uint32_t blendCode, uint32_t codes[3]);
// Logs, once for the terrain, that a cell kept only its first layers.
void     TrnTexNoteLayersCut(TrnTexSet * set);

// Texture task phase 3: the next group of cell rows of the far colour image at the current level.
int32_t  TrnTexBlendPhase(ITerrain::CTerrain * terrain, int64_t * units);
// Texture task phase 4 (cost 265): the far colour image's remaining mip levels.
int32_t  TrnTexMipPhase(ITerrain::CTerrain * terrain, int64_t * units);
// One cell of level d (0-3) of the far colour image into `out` (rows `pitch` blocks apart) from
// the layers' variation tiles. A cell whose layers give more than two overlays keeps the first two.
void     TrnTexBlendCell(TrnTexSet * set, const TrnMap & map, uint32_t d, const uint8_t types[4], uint8_t order,
                         uint32_t blendCode, uint32_t pitch, uint8_t * out);

// The 5-6-5 texels of three DXT3 blocks (base, overlay 1, overlay 2) laid over each other from
// the topmost opaque one up.
void     TrnTexCompositeTexels(const uint8_t * base, const uint8_t * over1, const uint8_t * over2,
                               uint8_t texels[16][3]);
// The same as one DXT1 block; an opaque or clear overlay copies a source's colour half whole.
void     TrnTexComposite(const uint8_t * base, const uint8_t * over1, const uint8_t * over2, uint8_t out[8]);
// 16 texels of (red 0-31, green 0-63, blue 0-31) as one DXT1 block.
void     TrnTexEncode565(const uint8_t texels[16][3], uint8_t out[8]);
// The 16 texels of a colour block, always in four-colour mode.
void     TrnTexDecode565(const uint8_t block[8], uint8_t texels[16][3]);
// 2 x 2 DXT1 blocks (north-west, north-east, south-west, south-east) averaged into one block of
// the next mip level.
void     TrnTexMipBlock(const uint8_t * const sources[4], uint8_t out[8]);
