// A chunk's texture for other modules, and the full-light test that ground cover places by.
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTexture.h"

#include <algorithm>
#include <cmath>

using ITerrain::CTerrain;

HandleRec * TrnGetChunkTexture(const CTerrain * terrain, int32_t x, int32_t y, int32_t * level) {
    ASSERT(terrain && !terrain->reserved);
    ASSERT(x >= 0 && uint32_t(x) < terrain->width && y >= 0 && uint32_t(y) < terrain->height);
    const ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, x / int32_t(TRN_CHUNK_CELLS), y / int32_t(TRN_CHUNK_CELLS));
    if (level)
        *level = chunk ? chunk->previousTextureLevel : 0;
    return chunk && chunk->texture ? HandleDuplicate(chunk->texture) : nullptr;
}

bool TrnIsPointFullyLit(const CTerrain * terrain, Vec2 point) {
    ASSERT(terrain);
    const RectF & e = terrain->extent;
    if (!(point.x >= e.minX && point.x < e.maxX && point.y >= e.minY && point.y < e.maxY))
        return false;
    const float u = (point.x - e.minX) / TRN_CHUNK_SIZE, v = (e.maxY - point.y) / TRN_CHUNK_SIZE;
    // A point just inside the far edges may round onto it.
    const int32_t cx = std::min(int32_t(std::floor(u)), terrain->chunksX - 1);
    const int32_t cy = std::min(int32_t(std::floor(v)), terrain->chunksY - 1);
    int32_t level = 0;
    HandleRec * texture = TrnGetChunkTexture(terrain, cx * int32_t(TRN_CHUNK_CELLS), cy * int32_t(TRN_CHUNK_CELLS), &level);
    if (!texture)
        return false;
    const float tu = std::min(u - float(cx), 1.0f), tv = std::min(v - float(cy), 1.0f);
    // The alpha is the darkness: full light reads 0.
    const uint32_t alpha = GrTextureSampleAlpha(texture, tu, tv, level > 1 ? 0u : uint32_t(2 - level));
    HandleClose(texture);
    return alpha == 0;
}
