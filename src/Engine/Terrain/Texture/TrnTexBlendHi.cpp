// The near chunks' blending atlas and the layers of their cells: which ground textures a cell's
// vertices carry, with which mask patterns, for the device to blend while drawing.
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// At the sixth level a tile is still 256 >> 5 = 8 texels wide, so it covers whole DXT blocks at
// each atlas level.
constexpr uint32_t ATLAS_LEVELS = 6;
constexpr uint32_t TILE_LEVELS = 9;
constexpr uint16_t CLEAR_COLOUR = 0x8410;  // transparent mid grey
constexpr float INSET_TEXELS = 17.0f;
constexpr float QUADRANT_TEXELS = 8.5f;

// By the corners a layer covers: its first mask pattern and its second (-1: none); bit 15 of a
// pattern is its mirrored form.
constexpr int32_t PATTERNS[16][2] = {
    {32768, 0},  {32771, -1}, {1, -1},    {32768, -1}, {32769, -1}, {2, -1}, {32769, 1}, {2, 1},
    {3, -1},     {32771, 3},  {32770, -1}, {32768, 3}, {0, -1},     {0, 32771}, {0, 1}, {32770, 2},
};

// Bytes 0 to 7 of a DXT3 block are its alpha, left at zero; both end colours are the same grey, so
// each texel has that colour whatever its index.
ImgBuffer * ClearTile() {
    ImgBuffer * image = GrImageAlloc(IMG_DXT3, {TRN_ATLAS_TILE_SIDE, TRN_ATLAS_TILE_SIDE}, TILE_LEVELS, nullptr);
    uint8_t block[16] = {};
    for (uint32_t k = 0; k < 2; ++k)
        std::memcpy(block + 8 + 2 * k, &CLEAR_COLOUR, 2);
    for (uint32_t m = 0, side = TRN_ATLAS_TILE_SIDE; m < TILE_LEVELS; ++m, side /= 2) {
        const uint32_t blocks = std::max(side / 4, 1u);
        for (uint32_t b = 0; b < blocks * blocks; ++b)
            std::memcpy(image[m] + 16 * b, block, 16);
    }
    return image;
}

uint8_t Priority(const TrnMap & map, uint32_t layer) {
    ASSERT(map.textureOrder.Count());
    // Map data may name a texture beyond the order table: it counts as the lowest.
    return layer < map.textureOrder.Count() ? map.textureOrder[layer] : uint8_t(0);
}

} // namespace

void TrnBlendAtlasSetup(TrnBlendAtlas * atlas, uint32_t n) {
    ASSERT(atlas && n <= TRN_ATLAS_MAX_TILES);
    if (atlas->texture)
        HandleClose(atlas->texture);
    *atlas = {};
    // The n tiles and the transparent one are rounded up to 2^c places, and an odd c gives the
    // columns the extra doubling: n = 20 needs 21, so c = 5 and the atlas has 8 columns and 4
    // rows.
    const uint32_t c = uint32_t(std::countr_zero(std::bit_ceil(n + 1)));
    atlas->columns = 1u << (c - c / 2);
    atlas->rows = 1u << (c / 2);
    atlas->texture = GrTextureCreateEmpty(
        IMG_DXT3, {TRN_ATLAS_TILE_SIDE * atlas->columns, TRN_ATLAS_TILE_SIDE * atlas->rows}, ATLAS_LEVELS,
        GR_TEXTURE_LEVEL_COUNT);
    const float counts[2] = {float(atlas->columns), float(atlas->rows)};
    for (uint32_t k = 0; k < 2; ++k) {
        atlas->tile[k] = 1.0f / counts[k];
        atlas->texel[k] = 1.0f / (float(TRN_ATLAS_TILE_SIDE) * counts[k]);
        // Half a tile less 8.5 texels at either end: 128 - 17 = 111 texels.
        atlas->halfTileInset[k] = atlas->tile[k] / 2 - INSET_TEXELS * atlas->texel[k];
    }
    // Pattern p lies in the quadrant (p & 1, p >> 1) of a tile, 8.5 texels in from its edges.
    for (uint32_t p = 0; p < 4; ++p) {
        for (uint32_t k = 0; k < 2; ++k)
            atlas->offsets[p][k] = (p >> k & 1 ? atlas->tile[k] / 2 : 0.0f) + QUADRANT_TEXELS * atlas->texel[k];
    }
    TrnBlendAtlasAddTile(atlas, ClearTile());
    for (uint32_t k = 0; k < 2; ++k) {
        // The cursor still stands on the transparent tile, so its place must be taken before the
        // advance below.
        atlas->clear[k] = atlas->next[k];
        atlas->clearCentre[k] = atlas->clear[k] + atlas->tile[k] / 2;
    }
    TrnBlendAtlasAdvance(atlas);
}

// Leaves the cursor where it is: without TrnBlendAtlasAdvance the next tile would overwrite this
// one.
void TrnBlendAtlasAddTile(TrnBlendAtlas * atlas, ImgBuffer * image) {
    ASSERT(atlas && atlas->texture && image);
    HandleRec * tile = GrTextureCreate(image, IMG_DXT3, {TRN_ATLAS_TILE_SIDE, TRN_ATLAS_TILE_SIDE}, TILE_LEVELS,
                                       GR_TEXTURE_TRANSFER);
    GrTextureBlt(atlas->texture, TRN_ATLAS_TILE_SIDE * atlas->column, TRN_ATLAS_TILE_SIDE * atlas->row, tile,
                 ImgBltMode(0));
    HandleClose(tile);
}

uint32_t TrnBlendAtlasAdvance(TrnBlendAtlas * atlas) {
    ASSERT(atlas && atlas->column < atlas->columns && atlas->row < atlas->rows);
    ++atlas->column;
    atlas->next[0] += atlas->tile[0];
    if (atlas->column < atlas->columns)
        return atlas->column;
    atlas->column = 0;
    atlas->next[0] = 0.0f;
    ++atlas->row;
    atlas->next[1] += atlas->tile[1];
    return atlas->row;
}

void TrnBlendAtlasClear(TrnBlendAtlas * atlas) {
    ASSERT(atlas);
    atlas->column = atlas->row = 0;
    atlas->next[0] = atlas->next[1] = 0.0f;
}

void TrnTexCellTypes(const TrnMap & map, uint32_t x, uint32_t y, uint8_t types[4]) {
    ASSERT(x < map.width && y < map.height && types);
    // Corner 2 is (x, y + 1); a cell in the last column or row samples index width or height, one
    // past the last cell.
    for (uint32_t k = 0; k < 4; ++k)
        types[k] = *MapIterGridSample(&map.textureIndices, x + (k & 1), y + (k >> 1));
}

uint32_t TrnTexBlendCode(const TrnMap & map, uint32_t x, uint32_t y) {
    ASSERT(x < map.width && y < map.height);
    // Four cells share an element: with a width of 64, cell (6, 1) is in element 16 + 1 = 17,
    // shifted down by 4 bits.
    return map.blendBits[size_t(y) * (map.width / 4) + x / 4] >> (x % 4 * 2) & 3u;
}

// The order byte holds a corner in every two bits, lowest first, and only neighbours in it are
// compared, so equal priorities must be adjacent to form one group. With order 0xE4 (corners 0, 1,
// 2, 3) and priorities 1, 1, 2, 2 the base is corner 0's layer and the one group has mask 12.
TrnTexCellGroups TrnTexGroupLayers(const TrnMap & map, const uint8_t types[4], uint8_t order) {
    ASSERT(types);
    uint32_t corner[4], layer[4], priority[4];
    for (uint32_t i = 0; i < 4; ++i) {
        corner[i] = order >> (2 * i) & 3u;
        layer[i] = types[corner[i]];
        priority[i] = Priority(map, layer[i]);
    }
    TrnTexCellGroups groups;
    groups.base = layer[0];
    uint32_t i = 1;
    // Corners of the base's priority get no group and show the base, even when their own texture
    // is another.
    while (i < 4 && priority[i] == priority[0])
        ++i;
    for (; i < 4; ++groups.count) {
        const uint32_t first = i;
        uint32_t mask = 0;
        for (; i < 4 && priority[i] == priority[first]; ++i)
            mask |= 1u << corner[i];
        groups.layer[groups.count] = layer[first];
        groups.mask[groups.count] = mask;
    }
    return groups;
}

uint32_t TrnTexCellRotation(TrnTexSet * set, uint32_t blendCode) {
    ASSERT(set && blendCode < 4);
    // Drawn even when the blend code decides, so that each cell uses up one value and a fixed code
    // does not shift the rotations of later cells.
    const uint32_t drawn = RandMinStdUnsigned(&set->random);
    return blendCode ? blendCode : drawn & 3u;
}

void TrnTexSeedChunk(TrnTexSet * set, int32_t x, int32_t y) {
    ASSERT(set);
    // The shift binds before the xor: chunk (2, 3) gives the seed 0x20003.
    RandMinStdSeed(&set->random, uint32_t(y) ^ uint32_t(x) << 16);
}

void TrnTexNoteLayersCut(TrnTexSet * set) {
    if (set->layersCut)
        return;
    set->layersCut = true;
    LogPrintA(2, "Terrain: a cell has more layers than it can blend; it keeps the first ones");
}

void TrnTexCellLayers(TrnTexSet * set, const TrnMap & map, const uint8_t types[4], uint8_t order, uint32_t blendCode,
                      uint32_t codes[3]) {
    ASSERT(set && codes);
    const TrnTexCellGroups groups = TrnTexGroupLayers(map, types, order);
    const uint32_t rotation = TrnTexCellRotation(set, blendCode);
    codes[0] = groups.base | rotation << 16;
    codes[1] = codes[2] = TRN_NO_LAYER;
    uint32_t count = 1;
    bool cut = false;
    for (uint32_t g = 0; g < groups.count; ++g) {
        for (const int32_t pattern : PATTERNS[groups.mask[g]]) {
            if (pattern < 0)
                continue;
            // Diagonal corners, or more than two, take two patterns. If the first group has mask
            // 6, its patterns fill both free codes and a second group with mask 8 is dropped.
            if (count < 3)
                codes[count++] = groups.layer[g] | uint32_t(pattern) << 16;
            else
                cut = true;
        }
    }
    if (cut)
        TrnTexNoteLayersCut(set);
}
