// The terrain's texture set: the map's terrain textures in list order with their colours, the
// lighting and shine values, the debug mode and the per-chunk corner order. The light setters
// requeue the window's chunks for relighting, the mode and variant setters for new materials.
#pragma once
#include "Base/rtl/Hash.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Image/ImgMem.h"
#include "Engine/Terrain/Mesh/TrnMeshVertex.h"
#include "Engine/Terrain/Texture/TrnTexTrial.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ITerrain { struct CTerrain; struct Chunk; }
struct HandleRec;

constexpr uint32_t TRN_TEX_MODE_NORMAL = 0;
constexpr uint32_t TRN_TEX_MODE_DEBUG = 1;  // one texture over the whole map
constexpr uint32_t TRN_TEX_CORNER_CELLS = 32 * 32;

// The program paths' trials (TrnTexTrial.h), one each.
enum : uint32_t { TRN_TRIAL_NEAR_PROGRAM, TRN_TRIAL_NEAR_STAGES, TRN_TRIAL_FAR_PROGRAM, TRN_TRIAL_COUNT };

// The terrain texture atlas: 256 x 256 DXT3 tiles, row by row, west to east, the transparent tile
// first; its texture (none until it is made) and the texture coordinates the cells' layer codes are
// written from.
struct TrnBlendAtlas {
    HandleRec * texture = nullptr;
    float       next[2] = {};           // u, v of the next free tile
    uint32_t    column = 0;
    uint32_t    row = 0;
    float       clear[2] = {};          // the transparent tile's origin
    uint32_t    columns = 0;
    uint32_t    rows = 0;
    float       tile[2] = {};           // one tile in texture coordinates
    float       texel[2] = {};
    float       clearCentre[2] = {};    // the centre of the transparent tile
    float       halfTileInset[2] = {};  // half a tile minus 17 texels
    float       offsets[4][2] = {};     // by mask pattern: where its quadrant lies in a tile
};

struct TrnTexCornerKey {
    int32_t x;
    int32_t y;
};

struct TrnTexSet {
    TrnTexSet();
    ~TrnTexSet();
    TrnTexSet(const TrnTexSet &) = delete;
    TrnTexSet & operator=(const TrnTexSet &) = delete;

    bool        interactive = false;  // made on a thread that makes device objects
    uint32_t    mode = TRN_TEX_MODE_NORMAL;
    uint32_t    variant = 0;          // alternate materials
    HandleRec * debugTexture = nullptr;
    uint32_t    quality = 2;          // texture quality mode, 0-4
    float       ambient = 0.55f;
    float       diffuse = 0.7f;
    uint32_t    shadowColour = 0;     // RGB 565 in both halves
    float       lightElevation = 0.6981317f;
    float       lightDir[3] = {0.7660444f, 0.0f, 0.6427876f};
    std::vector<uint16_t>     colours;   // RGB 565, one per texture of the list
    std::vector<TrnTexture *> textures;  // list order; a name listed twice shares its record
    THashTable<TrnTexture>    byName{&TrnTexture::hashLink};  // owns the records
    RandMinStd                random{};
    TrnTexCornerKey           cornerKey = {-1, -1};
    uint8_t                   cornerOrder[TRN_TEX_CORNER_CELLS] = {};
    float       normalScale = 1.0f;
    float       shinyHeight = 0.0f;
    float       shinyScale = 0.0f;
    float       shinyStrength = 0.0f;
    std::wstring shinyName;           // the shiny texture's name; empty: none
    HandleRec *  shinyTexture = nullptr;
    std::vector<std::wstring> names;  // the texture list, in order
    // The texture task's chunk: its decoded shadow bitmap, its light map (then each next mip level
    // in place), and the finished light image until the chunk takes it.
    std::vector<uint8_t> shadowBits;
    std::vector<uint8_t> light;
    ImgBuffer *          lightImage = nullptr;
    uint32_t             lightLevel = 0;  // the texture level the image was made for
    ImgBuffer *          farImage = nullptr;  // a far chunk's blended colours, DXT1
    TrnBlendAtlas        atlas;
    bool                 layersCut = false;  // a cell kept only its first layers (logged once)
    uint8_t              trials[TRN_TRIAL_COUNT] = {TRN_TRIAL_UNTRIED, TRN_TRIAL_UNTRIED, TRN_TRIAL_UNTRIED};
    HandleRec *          blank = nullptr;  // white, for the atlas or far colours not made yet
};

void TrnTexSetAmbient(ITerrain::CTerrain * terrain, float value);
void TrnTexSetDiffuse(ITerrain::CTerrain * terrain, float value);
void TrnTexSetShadowColour565(ITerrain::CTerrain * terrain, uint16_t colour);
void TrnTexSetShadowColour(ITerrain::CTerrain * terrain, uint8_t r, uint8_t g, uint8_t b);
void TrnTexSetLightAngle(ITerrain::CTerrain * terrain, float radians);
void TrnTexSetVariant(ITerrain::CTerrain * terrain, uint32_t on);
// The map's debug view: mode 1 shows the debug texture over the whole map.
void TrnSetTextureMode(ITerrain::CTerrain * terrain, uint32_t mode);
void TrnTexDebugSetTexture(ITerrain::CTerrain * terrain, HandleRec * texture);
void TrnTexSetShine(TrnTexSet * set, const wchar_t * name, float strength, float scale, float normalScale,
                    float height);
// The map's texture list: a record per distinct name (a missing or broken file gives the solid
// white one), "SolidWhite" alone for an empty list, and the colour table. A second load replaces
// the first. Without device objects (map conversion) only the names are kept.
void TrnTexLoadList(TrnTexSet * set, uint32_t count, const wchar_t * const * names);
// The chunk images a texture task left for the material build let go.
void TrnTexFreeChunkImages(TrnTexSet * set);
// Every record, the table and the colour table let go.
void TrnTexDestroyRecords(TrnTexSet * set);
// The colour table and its count.
const uint16_t * TrnTexGetTable(const ITerrain::CTerrain * terrain, uint32_t * count);
// (r, g, b) scaled so that its brightest channel is at most limit x 255.
void TrnColourLimitBrightness(uint8_t rgb[3], float limit);
// The cell corners, sorted by their textures' order values, as c0 | c1 << 2 | c2 << 4 | c3 << 6.
uint8_t TrnTexCornerByte(const uint8_t values[4]);
// The chunk's 32 x 32 corner bytes into the set, unless it holds them already.
void TrnTexCornerOrder(TrnTexSet * set, const ITerrain::CTerrain * terrain, int32_t chunkX, int32_t chunkY);
// The chunk becomes the set's current one, whose cells the blending reads.
void TrnTexPrepareChunk(ITerrain::CTerrain * terrain, const ITerrain::Chunk * chunk);
// The shine constants of the terrain programs from the set's shine values.
void TrnTexSetShineConstants(const TrnTexSet * set);
// The material steps of the texture task for its chunk: 0 (nothing done) when the budget is
// short, else 1 with the cost paid (near 500; far 1300, 900, 90 or 50 by texture level, of which
// 1000 units left suffice). The chunk takes its light texture and its new material.
int32_t TrnTexBuildNearMaterial(TrnTexSet * set, ITerrain::CTerrain * terrain, int64_t * budget);
int32_t TrnTexBuildFarMaterial(TrnTexSet * set, ITerrain::CTerrain * terrain, int64_t * budget);
// A near cell's three layer codes as coordinate pairs 0-2 of its four vertices (north-west,
// north-east, south-west, south-east). 0xFFFF0000 is no layer; a layer at or beyond the texture
// count, which map data may give, is drawn as none.
void TrnTexWriteCellUVs(const TrnTexSet * set, const uint32_t codes[3], TrnMeshNearVertex vertices[4]);
// The per-frame light of the terrain programs: the ambient and diffuse colours (RGB bytes) with
// their intensities and the light direction.
void TrnTexSetLightConstants(const uint8_t ambient[3], float ambientIntensity, const uint8_t diffuse[3],
                             float diffuseIntensity, const Vec3 & direction);
// The light constants from the terrain section's own light: white at its intensities, for a map
// whose environment does not light it.
void TrnTexSetSectionLight(const ITerrain::CTerrain * terrain);
