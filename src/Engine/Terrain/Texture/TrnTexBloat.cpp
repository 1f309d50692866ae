// The bloat of a terrain texture file: the image with its full mip chain as a "qttx" container,
// then a chunk container with the variation atlas and the one-pixel colour, then the trailer.
#include "Engine/Terrain/Texture/TrnTexBlocks.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

#include "Base/rtl/Riff.h"
#include "Engine/Gr/GrImage.h"

#include <array>
#include <cstring>

namespace ITrnTexture {
namespace {

constexpr uint32_t QUADRANT_SIDE = 32;
constexpr uint32_t SOURCE_SIDE = 64;          // level 2 of the texture
constexpr uint32_t SOURCE_BLOCKS = SOURCE_SIDE / 4;
constexpr uint32_t FROM_B = 0x8000;
constexpr uint32_t NO_SECOND = 0xFFFFFFFF;
constexpr float    MIP_SHARPNESS = 1.0f;

// Quadrant (x, y) of A or, with FROM_B, of B: bit 0 x, bit 1 y.
constexpr uint32_t A(uint32_t x, uint32_t y) { return y << 1 | x; }
constexpr uint32_t B(uint32_t x, uint32_t y) { return FROM_B | y << 1 | x; }

// Per tile (4 row + column): the quadrant copied, then the one blended over it.
const uint32_t TILE_SOURCES[TRN_TEX_TILES][2] = {
    {B(0, 0), A(0, 0)},   {B(1, 1), NO_SECOND}, {A(1, 0), NO_SECOND}, {B(0, 0), NO_SECOND},
    {B(1, 0), NO_SECOND}, {A(0, 1), NO_SECOND}, {B(1, 0), A(1, 0)},   {A(0, 1), A(1, 0)},
    {A(1, 1), NO_SECOND}, {B(1, 1), A(1, 1)},   {B(0, 1), NO_SECOND}, {B(0, 0), A(1, 1)},
    {A(0, 0), NO_SECOND}, {A(0, 0), B(1, 1)},   {A(0, 0), A(1, 0)},   {B(0, 1), A(0, 1)},
};

// The byte tables of a block turned by 180 degrees: where each block of the 16 x 16 goes, a
// byte with its two nibbles swapped, and a byte with its four 2-bit values reversed.
struct CTurnTables {
    std::array<uint8_t, 256> move{};
    std::array<uint8_t, 256> nibbles{};
    std::array<uint8_t, 256> pairs{};

    CTurnTables() {
        const auto p = [](uint32_t x) { return x < 8 ? 7 - x : 23 - x; };
        for (uint32_t i = 0; i < 256; ++i) {
            move[i] = uint8_t(p(i / 16) * 16 + p(i % 16));
            nibbles[i] = uint8_t(i << 4 | i >> 4);
            pairs[i] = uint8_t((i & 3) << 6 | (i >> 2 & 3) << 4 | (i >> 4 & 3) << 2 | i >> 6);
        }
    }
};

const CTurnTables & Tables() {
    static const CTurnTables tables;
    return tables;
}

void TurnBlock(const uint8_t * from, uint8_t * to) {
    const CTurnTables & t = Tables();
    for (uint32_t i = 0; i < 8; ++i)
        to[i] = t.nibbles[from[7 - i]];
    std::memcpy(to + 8, from + 8, 4);
    for (uint32_t i = 0; i < 4; ++i)
        to[12 + i] = t.pairs[from[15 - i]];
}

// B: every 32 x 32 quadrant of A turned by 180 degrees in place, with its own mip chain.
ImgBuffer * TurnedQuadrants(const ImgBuffer * a) {
    const ImgSize size{SOURCE_SIDE, SOURCE_SIDE};
    ImgBuffer * b = GrImageAlloc(IMG_DXT3, size, 0, nullptr);
    const CTurnTables & t = Tables();
    for (uint32_t i = 0; i < SOURCE_BLOCKS * SOURCE_BLOCKS; ++i)
        TurnBlock(a[0] + size_t(i) * DXT3_BLOCK_BYTES, b[0] + size_t(t.move[i]) * DXT3_BLOCK_BYTES);
    GrImageGenerateMips(b, nullptr, IMG_DXT3, size, 1, 0, MIP_SHARPNESS);
    return b;
}

// A: levels 2 and below of the texture as an image of their own.
ImgBuffer * LevelTwoOnward(const ImgBuffer * image) {
    const ImgSize size{SOURCE_SIDE, SOURCE_SIDE};
    ImgBuffer * a = GrImageAlloc(IMG_DXT3, size, 0, nullptr);
    const uint32_t levels = GrImageGetMaxLevels(size);
    for (uint32_t k = 0; k < levels; ++k)
        std::memcpy(a[k], image[k + 2], Dxt3LevelBytes(size, k));
    return a;
}

void BlitQuadrant(ImgBuffer * atlas, uint32_t tile, uint32_t source, const ImgBuffer * a, const ImgBuffer * b,
                  ImgBltMode mode) {
    const uint32_t x = (source & 1) * QUADRANT_SIDE, y = (source >> 1 & 1) * QUADRANT_SIDE;
    const ImgRect rect{x, y, x + QUADRANT_SIDE, y + QUADRANT_SIDE};
    GrImageBltRect(atlas, nullptr, IMG_DXT3, tile % 4 * TRN_TEX_TILE_SIDE, tile / 4 * TRN_TEX_TILE_SIDE,
                   {TRN_TEX_ATLAS_SIDE, TRN_TEX_ATLAS_SIDE}, source & FROM_B ? b : a, nullptr, IMG_DXT3, rect,
                   {SOURCE_SIDE, SOURCE_SIDE}, TRN_TEX_ATLAS_LEVELS, mode);
}

// The variation atlas as a DDS image, tile-major.
bool EncodeAtlas(const ImgBuffer * image, TArray<uint8_t> * dds) {
    ImgBuffer * a = LevelTwoOnward(image);
    ImgBuffer * b = TurnedQuadrants(a);
    const ImgSize side{TRN_TEX_ATLAS_SIDE, TRN_TEX_ATLAS_SIDE};
    // Only the levels the tile-major image keeps are filled.
    ImgBuffer * atlas = GrImageAlloc(IMG_DXT3, side, TRN_TEX_ATLAS_LEVELS, nullptr);
    for (uint32_t tile = 0; tile < TRN_TEX_TILES; ++tile) {
        BlitQuadrant(atlas, tile, TILE_SOURCES[tile][0], a, b, 0);
        if (TILE_SOURCES[tile][1] != NO_SECOND)
            BlitQuadrant(atlas, tile, TILE_SOURCES[tile][1], a, b, IMG_BLT_BLEND);
    }
    ImgBuffer * tiled = TrnTexTileMajor(atlas);
    const bool ok = GrImageEncode(dds, L"dds", tiled, nullptr, IMG_DXT3, side, TRN_TEX_ATLAS_LEVELS);
    GrImageFree(tiled);
    GrImageFree(atlas);
    GrImageFree(b);
    GrImageFree(a);
    return ok;
}

// The texture with levels 1 to 8 made from its level 0; null unless it is 256 x 256 DXT3.
ImgBuffer * DecodeWithMips(uint32_t size, const void * data) {
    ImgBuffer * decoded = nullptr;
    ImgFormat format = IMG_FORMAT_COUNT;
    ImgSize dims{};
    uint32_t levels = 0;
    if (!GrImageDecode(size, data, &decoded, nullptr, &format, &dims, &levels))
        return nullptr;
    const ImgSize side{TRN_TEX_SIDE, TRN_TEX_SIDE};
    if (format != IMG_DXT3 || dims.width != side.width || dims.height != side.height || !levels) {
        GrImageFree(decoded);
        return nullptr;
    }
    ImgBuffer * image = GrImageAlloc(IMG_DXT3, side, TRN_TEX_LEVELS, nullptr);
    std::memcpy(image[0], decoded[0], Dxt3LevelBytes(side, 0));
    GrImageFree(decoded);
    GrImageGenerateMips(image, nullptr, IMG_DXT3, side, 1, 0, MIP_SHARPNESS);
    return image;
}

} // namespace
} // namespace ITrnTexture

bool TrnBloatTexture(uint32_t size, const void * data, TArray<uint8_t> * out) {
    using namespace ITrnTexture;
    ASSERT(out);
    ImgBuffer * image = DecodeWithMips(size, data);
    if (!image)
        return false;
    const ImgSize side{TRN_TEX_SIDE, TRN_TEX_SIDE};
    TArray<uint8_t> part1, dds;
    bool ok = GrImageEncode(&part1, L"qttx", image, nullptr, IMG_DXT3, side, TRN_TEX_LEVELS) &&
              EncodeAtlas(image, &dds);
    const uint16_t colour = TrnTexBlockColour(image[TRN_TEX_LEVELS - 1]);
    GrImageFree(image);
    if (!ok)
        return false;
    HRiff riff = RiffCreate(TRN_TEX_CONTAINER_TYPE);
    RiffBeginChunk(riff, TRN_TEX_CHUNK_ATLAS)->Append(dds.Data(), dds.Count());
    RiffEndChunk(riff, TRN_TEX_CHUNK_ATLAS);
    const uint8_t colourBytes[2] = {uint8_t(colour), uint8_t(colour >> 8)};
    RiffBeginChunk(riff, TRN_TEX_CHUNK_COLOUR)->Append(colourBytes, 2);
    RiffEndChunk(riff, TRN_TEX_CHUNK_COLOUR);
    out->Append(part1.Data(), part1.Count());
    RiffSerialize(riff, out);
    HandleClose(riff);
    const TrnTexTrailer trailer{uint32_t(part1.Count()), 0, TRN_TEX_MAGIC};
    out->Append(reinterpret_cast<const uint8_t *>(&trailer), sizeof(trailer));
    return true;
}

uint16_t TrnTexBlockColour(const uint8_t block[16]) {
    const uint32_t c0 = uint32_t(block[8] | block[9] << 8), c1 = uint32_t(block[10] | block[11] << 8);
    const auto expand = [](uint32_t c, uint32_t channel[3]) {
        const uint32_t r5 = c >> 11, g6 = c >> 5 & 63, b5 = c & 31;
        channel[0] = r5 << 3 | r5 >> 2;
        channel[1] = g6 << 2 | g6 >> 4;
        channel[2] = b5 << 3 | b5 >> 2;
    };
    uint32_t e0[3], e1[3], pick[3];
    expand(c0, e0);
    expand(c1, e1);
    const uint32_t index = block[12] & 3;
    for (int ch = 0; ch < 3; ++ch) {
        switch (index) {
        case 0: pick[ch] = e0[ch]; break;
        case 1: pick[ch] = e1[ch]; break;
        case 2: pick[ch] = (2 * e0[ch] + e1[ch] + 1) / 3; break;
        default: pick[ch] = (e0[ch] + 2 * e1[ch] + 1) / 3; break;
        }
    }
    const uint32_t r5 = (pick[0] - pick[0] / 32 + 4) / 8;
    const uint32_t g6 = (pick[1] - pick[1] / 64 + 2) / 4;
    const uint32_t b5 = (pick[2] - pick[2] / 32 + 4) / 8;
    return uint16_t(r5 << 11 | g6 << 5 | b5);
}

ImgBuffer * TrnTexTileMajor(const ImgBuffer * image) {
    using namespace ITrnTexture;
    const ImgSize side{TRN_TEX_ATLAS_SIDE, TRN_TEX_ATLAS_SIDE};
    ImgBuffer * out = GrImageAlloc(IMG_DXT3, side, TRN_TEX_ATLAS_LEVELS, nullptr);
    for (uint32_t k = 0; k < TRN_TEX_ATLAS_LEVELS; ++k) {
        const uint32_t rowBlocks = (TRN_TEX_ATLAS_SIDE >> k) / 4;
        const uint32_t tileBlocks = (TRN_TEX_TILE_SIDE >> k) / 4;
        const size_t rowBytes = size_t(tileBlocks) * DXT3_BLOCK_BYTES;
        uint8_t * to = out[k];
        for (uint32_t tile = 0; tile < TRN_TEX_TILES; ++tile) {
            for (uint32_t r = 0; r < tileBlocks; ++r, to += rowBytes) {
                const size_t block = size_t(tile / 4 * tileBlocks + r) * rowBlocks + tile % 4 * tileBlocks;
                std::memcpy(to, image[k] + block * DXT3_BLOCK_BYTES, rowBytes);
            }
        }
    }
    return out;
}
