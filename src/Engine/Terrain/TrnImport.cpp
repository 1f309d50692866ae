// Bloated "Terrain" section in, terrain out.
#include "Engine/Terrain/TrnSection.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using ITerrain::CTerrain;

namespace {

// State handed from step to step. `terrain` is null until the header step has built it, and the
// steps that fill the maps rely on it.
struct ImportContext {
    uint32_t   reserved = 0;
    RectF      mapRect{};
    uint32_t   flags = 0;
    CTerrain * terrain = nullptr;
};

using Cursor = const uint8_t **;
using ImportStep = bool (*)(Cursor, const uint8_t *, ImportContext *);

constexpr uint32_t BLOATED = MAP_VARIANT_BLOATED;

// A sub-chunk with the tag whose body holds at least `size` bytes; the cursor moves past them.
bool ReadBody(Cursor cursor, const uint8_t * end, uint32_t tag, uint64_t size, const uint8_t ** body) {
    uint32_t length = 0;
    if (!MsChunkReadTag(BLOATED, cursor, end, tag, &length) || length < size)
        return false;
    *body = *cursor;
    *cursor += size;
    return true;
}

// Widened before multiplying, so the product does not wrap at 32 bits.
uint64_t Samples(const CTerrain * t) { return uint64_t(t->width) * t->height; }

// Separate from ReadGrid because the heights must be checked between reading the body and filling
// the grid.
void FillGrid(const uint8_t * body, const CTerrain * t, MapIterGrid * grid) {
    TrnMapFillTiles(grid, t->width, t->height, body);
    TrnMapDuplicateEdges(grid, t->width, t->height);
}

bool ReadGrid(Cursor cursor, const uint8_t * end, uint32_t tag, CTerrain * t, MapIterGrid * grid) {
    const uint8_t * body;
    // The expected size follows from the terrain's dimensions and the grid's own sample size, so
    // one function serves grids of different sample types.
    if (!ReadBody(cursor, end, tag, Samples(t) * grid->sampleSize, &body))
        return false;
    FillGrid(body, t, grid);
    return true;
}

// count (1 byte) and count bytes; an empty list is refused.
bool ReadList(Cursor cursor, const uint8_t * end, uint32_t tag, const uint8_t ** values, uint32_t * count) {
    uint32_t length = 0;
    // A length of at least 1 is required before the count byte is read.
    if (!MsChunkReadTag(BLOATED, cursor, end, tag, &length) || length < 1)
        return false;
    *count = **cursor;
    // The count byte is part of the length: a count of 3 needs at least 4 bytes. `values` points
    // into the section itself, so callers copy what they keep.
    if (!*count || length < 1 + *count)
        return false;
    *values = *cursor + 1;
    *cursor += 1 + *count;
    return true;
}

bool TrnImportSignature(Cursor cursor, const uint8_t * end, ImportContext *) {
    uint32_t words[2];
    // The two words stand bare at the start, without a sub-chunk tag, so the remaining size is
    // checked here directly.
    if (size_t(end - *cursor) < sizeof(words))
        return false;
    std::memcpy(words, *cursor, sizeof(words));
    *cursor += sizeof(words);
    return words[0] == TRN_SECTION_SIGNATURE && words[1] == TRN_SECTION_VERSION;
}

bool TrnImportHeader(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    const uint8_t * body;
    if (!ReadBody(cursor, end, TRN_TAG_HEADER, sizeof(TrnBloatedHeader), &body))
        return false;
    TrnBloatedHeader h;
    std::memcpy(&h, body, sizeof(h));
    const RectF & r = ctx->mapRect;
    const bool rectOk = std::isfinite(r.minX) && std::isfinite(r.minY) && std::isfinite(r.maxX) &&
                        std::isfinite(r.maxY) && r.maxX >= r.minX && r.maxY >= r.minY;
    // The comparisons on the floats are written so that NaN fails them. Both sides must be
    // multiples of the chunk size because the blend bits are later copied in whole tiles.
    if (!rectOk || !h.width || !h.height || uint64_t(h.width) * h.height > TRN_MAX_SAMPLES ||
        h.width % TRN_CHUNK_CELLS || h.height % TRN_CHUNK_CELLS || !(h.viewDistance >= 0.0f) ||
        !(h.elevation >= 0.0f && h.elevation <= TRN_MAX_ELEVATION))
        return false;
    CTerrain * t = TrnBuildTerrain(h.width, h.height, r, ctx->flags);
    t->viewDistance = h.viewDistance;
    TrnSetViewDistance(t, h.viewDistance);
    // Ambient and diffuse are raised to at least 0.01, so a stored 0 becomes 0.01.
    TrnTexSetAmbient(t, std::max(h.ambient, 0.01f));
    TrnTexSetLightAngle(t, h.elevation);
    TrnTexSetShadowColour565(t, h.shadowColour);
    TrnTexSetDiffuse(t, std::max(h.diffuse, 0.01f));
    // From here on the terrain belongs to the context, and TrnImportSection destroys it if a later
    // step fails.
    ctx->terrain = t;
    return true;
}

// Heights the stored form can carry: whole 32-bit numbers. Beyond them (and NaN) the
// level-of-detail fits lose their meaning.
bool HeightsInRange(const uint8_t * body, uint64_t count) {
    constexpr float LIMIT = 2147483648.0f;
    for (uint64_t i = 0; i < count; ++i) {
        float h;
        // Copied out because the body is a plain byte pointer with no promise of float alignment.
        std::memcpy(&h, body + i * sizeof(float), sizeof(float));
        if (!(h >= -LIMIT && h <= LIMIT))
            return false;
    }
    return true;
}

bool TrnImportHeights(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    CTerrain * t = ctx->terrain;
    const uint8_t * body;
    // All heights are checked before the first one is stored, so a refused body leaves the grid
    // untouched.
    if (!ReadBody(cursor, end, TRN_TAG_HEIGHTS, Samples(t) * sizeof(float), &body) || !HeightsInRange(body, Samples(t)))
        return false;
    FillGrid(body, t, &t->map.heights);
    // Comes after the fill because the chunk ranges depend on the new heights.
    TrnMapUpdateChunkRanges(&t->map, nullptr);
    return true;
}

bool TrnImportTextureIndices(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    return ReadGrid(cursor, end, TRN_TAG_TEXTURE_INDICES, ctx->terrain, &ctx->terrain->map.textureIndices);
}

bool TrnImportTextureOrder(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    const uint8_t * values;
    uint32_t count;
    if (!ReadList(cursor, end, TRN_TAG_TEXTURE_ORDER, &values, &count))
        return false;
    TArray<uint8_t> & order = ctx->terrain->map.textureOrder;
    // Emptied first, so the list from the section replaces earlier entries instead of extending
    // them.
    order.Truncate(0);
    order.Append(values, count);
    return true;
}

bool TrnImportGroundTypes(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    const uint8_t * values;
    uint32_t count;
    TrnMap & map = ctx->terrain->map;
    // One ground type for each texture index, as the cell-type query reads them.
    if (!ReadList(cursor, end, TRN_TAG_GROUND_TYPES, &values, &count) || count != map.textureOrder.Count())
        return false;
    map.groundTypes.Truncate(0);
    // The top bit is dropped: 0x85 is stored as 5.
    for (uint32_t i = 0; i < count; ++i)
        map.groundTypes.Push(values[i] & 0x7F);
    return true;
}

bool TrnImportBlendBits(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    CTerrain * t = ctx->terrain;
    const uint8_t * body;
    // Four samples share a byte, hence a quarter of the sample count.
    if (!ReadBody(cursor, end, TRN_TAG_BLEND_OR_SHINE, Samples(t) / 4, &body))
        return false;
    const size_t pitch = t->width / 4;
    for (uint32_t ty = 0; ty < t->height / TRN_CHUNK_CELLS; ++ty) {
        for (uint32_t tx = 0; tx < t->width / TRN_CHUNK_CELLS; ++tx) {
            for (uint32_t r = 0; r < TRN_CHUNK_CELLS; ++r, body += 8)
                std::memcpy(&t->map.blendBits[(size_t(ty) * TRN_CHUNK_CELLS + r) * pitch + tx * 8], body, 8);
        }
    }
    return true;
}

bool TrnImportIntensity(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    return ReadGrid(cursor, end, TRN_TAG_INTENSITY, ctx->terrain, &ctx->terrain->map.intensity);
}

// For each chunk the body holds a 4-byte size, that many coded bytes and a block of fixed size.
// The coded bytes are gathered in one shared array, and the cursor finally moves by the whole
// sub-chunk length, past any bytes left over.
bool TrnImportShadows(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    uint32_t length = 0;
    if (!MsChunkReadTag(BLOATED, cursor, end, TRN_TAG_SHADOWS, &length))
        return false;
    TrnMap & map = ctx->terrain->map;
    const uint8_t * p = *cursor;
    size_t left = length;
    uint64_t total = 0;
    // Offsets are kept instead of pointers because an append may move the array's storage.
    std::vector<size_t> offsets(map.shadows.Count());
    map.shadowCoded.Truncate(0);
    for (size_t c = 0; c < map.shadows.Count(); ++c) {
        uint32_t size;
        if (left < 4)
            return false;
        std::memcpy(&size, p, 4);
        p += 4;
        left -= 4;
        // Added in 64 bits, so a size close to 2^32 cannot wrap round and pass the test.
        if (left < uint64_t(size) + TRN_SHADOW_BLOCK_BYTES)
            return false;
        offsets[c] = map.shadowCoded.Count();
        map.shadowCoded.Append(p, size);
        std::memcpy(map.shadows[c].block, p + size, TRN_SHADOW_BLOCK_BYTES);
        map.shadows[c].size = size;
        p += size_t(size) + TRN_SHADOW_BLOCK_BYTES;
        left -= size_t(size) + TRN_SHADOW_BLOCK_BYTES;
        total += size;
    }
    // The subtraction cannot go below zero, since the loop has already taken 4 bytes for each
    // chunk out of `length`.
    if (total > uint64_t(length) - 4 * uint64_t(map.shadows.Count()))
        return false;
    // Only now has the shared array its final size, so pointers into it can be handed out.
    for (size_t c = 0; c < map.shadows.Count(); ++c)
        map.shadows[c].coded = map.shadowCoded.Data() + offsets[c];
    *cursor += length;
    return true;
}

bool TrnImportShine(Cursor cursor, const uint8_t * end, ImportContext * ctx) {
    // The shine is optional: at the end of the data, or before another tag, the step succeeds
    // without consuming anything. Its tag is the same as that of the blend bits, and only the
    // position in the section tells them apart.
    if (*cursor == end || **cursor != TRN_TAG_BLEND_OR_SHINE)
        return true;
    const uint8_t * body;
    if (!ReadBody(cursor, end, TRN_TAG_BLEND_OR_SHINE, TRN_SHINE_BYTES, &body))
        return false;
    float v[4];  // normal scale, height, scale, strength
    // The four floats start after the first byte of the body, so they are not aligned and have to
    // be copied.
    std::memcpy(v, body + 1, sizeof(v));
    // The stored order differs from the order of the arguments. No name is passed here;
    // TrnImportSection supplies one later if the flag asks for it.
    TrnTexSetShine(&ctx->terrain->texSet, nullptr, v[3], v[2], v[0], v[1]);
    return true;
}

bool TrnImportEnd(Cursor cursor, const uint8_t * end, ImportContext *) {
    return MsChunkReadTag(BLOATED, cursor, end, TRN_TAG_END, nullptr);
}

struct ImportStepEntry {
    ImportStep step;
    float      weight;
};

// The order is that of the section and also of the dependencies: the header builds the terrain
// that later steps fill, and the ground types are counted against the texture order. The weights
// go to TrnRunSteps along with the progress object.
const ImportStepEntry TrnImportSteps[TRN_SECTION_STEPS] = {
    {TrnImportSignature, 0.04f},     {TrnImportHeader, 0.1f},       {TrnImportHeights, 0.1f},
    {TrnImportTextureIndices, 0.1f}, {TrnImportTextureOrder, 0.1f}, {TrnImportGroundTypes, 0.1f},
    {TrnImportBlendBits, 0.1f},      {TrnImportIntensity, 0.12f},   {TrnImportShadows, 0.12f},
    {TrnImportShine, 0.04f},         {TrnImportEnd, 0.12f},
};

} // namespace

CTerrain * TrnImportSection(const RectF & mapRect, uint32_t flags, size_t size, const uint8_t * body,
                            const wchar_t * names, MsProgress * progress) {
    ASSERT(!size || body);
    ASSERT(names && progress);
    if (!body)
        return nullptr;
    ImportContext ctx;
    ctx.mapRect = mapRect;
    ctx.flags = flags;
    const uint8_t * cursor = body;
    const uint8_t * end = body + size;
    // The steps share one cursor, so each begins where the one before it stopped.
    const bool ok = TrnRunSteps(
        progress, TRN_SECTION_STEPS, [](uint32_t i) { return TrnImportSteps[i].weight; },
        [&](uint32_t i) { return TrnImportSteps[i].step(&cursor, end, &ctx); });
    if (!ok) {
        // A failure in the signature or header step leaves no terrain to destroy.
        if (ctx.terrain)
            TrnDestroyTerrain(ctx.terrain);
        return nullptr;
    }
    CTerrain * t = ctx.terrain;
    std::vector<const wchar_t *> list;
    // `names` is a run of terminated strings closed by an empty one: "a", "b", "" gives two
    // entries. The list points into `names` without copying.
    for (const wchar_t * name = names; *name; name += std::wcslen(name) + 1)
        list.push_back(name);
    size_t first = 0;
    if ((flags & TRN_FLAG_SHINY_NAME) && !list.empty()) {
        TrnTexSet & set = t->texSet;
        // The shine step has set the values without a name, so they are passed back unchanged
        // together with the name.
        TrnTexSetShine(&set, list[0], set.shinyStrength, set.shinyScale, set.normalScale, set.shinyHeight);
        // The shiny texture's name is not a ground texture and is left out of the list loaded
        // below.
        first = 1;
    }
    TrnTexLoadList(&t->texSet, uint32_t(list.size() - first), list.data() + first);
    return t;
}

// Unlike TrnImportSection, this expects a body that is not empty, and it logs a failure before
// returning null.
CTerrain * TrnLoadSection(const RectF & mapRect, uint32_t flags, const uint8_t * body, size_t size,
                          const wchar_t * names, MsProgress * progress) {
    ASSERT(body && size && names && progress);
    CTerrain * terrain = TrnImportSection(mapRect, flags, size, body, names, progress);
    if (!terrain)
        LogPrintA(2, "Terrain: Failed to import data.");
    return terrain;
}
