// Terrain texture files: a 256 x 256 DXT3 image rewritten once into its bloated form (the image
// with its full mip chain, a 128 x 128 variation atlas of 16 tiles and the one-pixel colour,
// then a trailer) and the record the texture set keeps of each.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Engine/Image/ImgMem.h"

#include <cstdint>
#include <string>

constexpr uint32_t TRN_TEX_MAGIC = 0x51545458;       // "XTTQ" as the file's last four bytes
constexpr uint32_t TRN_TEX_CONTAINER_TYPE = 7;
constexpr uint32_t TRN_TEX_CHUNK_ATLAS = 1;
constexpr uint32_t TRN_TEX_CHUNK_COLOUR = 2;
constexpr uint32_t TRN_TEX_SIDE = 256;               // the high image
constexpr uint32_t TRN_TEX_LEVELS = 9;
constexpr uint32_t TRN_TEX_ATLAS_SIDE = 128;         // the low image
constexpr uint32_t TRN_TEX_ATLAS_LEVELS = 4;
constexpr uint32_t TRN_TEX_TILE_SIDE = 32;
constexpr uint32_t TRN_TEX_TILES = 16;

#pragma pack(push, 1)
struct TrnTexTrailer {
    uint32_t offset;  // of the chunk container: the size of the re-encoded image before it
    uint32_t zero;
    uint32_t magic;
};
#pragma pack(pop)
static_assert(sizeof(TrnTexTrailer) == 12);

struct TrnTexture {
    // "SolidWhite" with the solid white images; no file involved.
    TrnTexture();
    // Loads the file (null: none); logs and keeps the solid white images when that fails.
    TrnTexture(const wchar_t * name, HFile file);
    ~TrnTexture();
    TrnTexture(const TrnTexture &) = delete;
    TrnTexture & operator=(const TrnTexture &) = delete;

    std::wstring name;
    ImgBuffer *  low = nullptr;   // DXT3 128 x 128, 4 levels, tile-major
    ImgBuffer *  high = nullptr;  // DXT3 256 x 256, 9 levels; null once the atlas took it
    float        atlasU = 0.0f;
    float        atlasV = 0.0f;
    uint16_t     colour = 0xFFFF;  // RGB 565 of the 1 x 1 level
    CHashLink    hashLink;  // in the texture set's name hash
};

// Fills the record from an open file (null: none); false leaves the solid white images. An
// unbloated file is bloated and written back when the handle allows writing; one open only for
// reading is loaded from the bloated bytes in memory.
bool TrnTexLoadFile(TrnTexture * texture, HFile file);
// The record from a file's bytes in memory: bloated bytes are decoded, others bloated and loaded
// from the result; false leaves the solid white images.
bool TrnTexLoadBytes(TrnTexture * texture, uint32_t size, const void * data);
// The bytes of an unbloated texture file as its bloated form, appended to `out`; false when the
// input is not a decodable 256 x 256 DXT3 image. Touches no shared state.
bool TrnBloatTexture(uint32_t size, const void * data, TArray<uint8_t> * out);
// Whether the bytes end in the trailer of a bloated file.
bool TrnTexIsBloated(uint32_t size, const void * data);
// The RGB 565 colour of a DXT3 block's first pixel as the bloat takes it.
uint16_t TrnTexBlockColour(const uint8_t block[16]);
// Replaces the record's images by the solid white ones (colour 0xFFFF).
void TrnTexSetSolidWhite(TrnTexture * texture);
// Reorders a DXT3 128 x 128 image of 4 levels into tile-major order.
ImgBuffer * TrnTexTileMajor(const ImgBuffer * image);
