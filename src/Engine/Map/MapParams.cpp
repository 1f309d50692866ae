/*
 * Turns a map extent or a stored section body into map parameters, and keeps the material level in
 * the flags word in step with the model code's material mode. A new map goes from extent to whole
 * chunks to a centred rectangle; a loaded one is checked, copied field by field and unmasked
 * before the caller's record is touched. Setting a level also applies the mode, which is state
 * shared beyond any one record.
 */
#include "Engine/Map/MapParams.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Engine/Model/MdlMatSet.h"

#include <cmath>
#include <cstring>

namespace IMapParams {
namespace {

constexpr uint32_t SIGNATURE = 0x5943EEEF;
constexpr uint8_t  VERSION = 2;
// Smallest body: signature 4, version 1, rectangle 16, flags 4 and guid 16 bytes, which makes 41.
constexpr size_t   BODY = 41;
constexpr uint32_t LEVEL_SHIFT = 24;
constexpr uint32_t DEFAULT_LEVEL = 3;

// Side lengths in chunks of an extent: whole multiples of a chunk.
uint32_t Chunks(float length) {
    const float chunks = std::round(length / MAP_PARAMS_CHUNK);
    // Asserts an exact multiple: 6144 gives 2 chunks, while 6000 rounds to 2 and then fails the
    // comparison.
    ASSERT(length >= 0 && chunks * MAP_PARAMS_CHUNK == length);
    return uint32_t(chunks);
}

// Five chunks run from -2 to 3 chunks, that is from -6144 to 9216.
void Span(uint32_t chunks, float * low, float * high) {
    *low = -float(chunks >> 1) * MAP_PARAMS_CHUNK;
    *high = float(chunks - chunks / 2) * MAP_PARAMS_CHUNK;
}

bool CoordValid(float v) {
    return std::isfinite(v) && v >= -MAP_PARAMS_MAX_COORD && v <= MAP_PARAMS_MAX_COORD;
}

} // namespace
} // namespace IMapParams

RectF MapParamsRectFromExtent(float width, float height) {
    using namespace IMapParams;
    RectF rect{};
    Span(Chunks(width), &rect.minX, &rect.maxX);
    Span(Chunks(height), &rect.minY, &rect.maxY);
    return rect;
}

bool MapParamsRectValid(const RectF & r) {
    using namespace IMapParams;
    // A side of zero length passes; only a reversed one fails the order test.
    return CoordValid(r.minX) && CoordValid(r.minY) && CoordValid(r.maxX) && CoordValid(r.maxY) && r.maxX >= r.minX &&
           r.maxY >= r.minY && r.maxX - r.minX <= MAP_PARAMS_MAX_SIDE && r.maxY - r.minY <= MAP_PARAMS_MAX_SIDE;
}

void MapParamsCreate(MapParams * params, float width, float height) {
    *params = {};
    params->rect = MapParamsRectFromExtent(width, height);
    MapParamsSetMaterialLevel(params, IMapParams::DEFAULT_LEVEL);
    // Set by hand, because MapParamsSetMaterialLevel changes only the top byte of the flags.
    params->flags |= MAP_PARAMS_ALT_MATERIALS;
}

// Leaves `params` untouched when it returns false. Bytes beyond the first 41 are ignored.
bool MapParamsLoad(MapParams * params, const wchar_t name[], size_t size, const uint8_t * body) {
    using namespace IMapParams;
    uint32_t signature = 0;
    if (size < BODY || !body)
        return false;
    std::memcpy(&signature, body, 4);
    if (signature != SIGNATURE || body[4] != VERSION)
        return false;
    MapParams read{};
    // The fields follow a one-byte version and so lie unaligned, hence the copies.
    std::memcpy(&read.rect, body + 5, sizeof read.rect);
    std::memcpy(&read.flags, body + 21, 4);
    std::memcpy(read.guid, body + 25, sizeof read.guid);
    // Every later section is built for the rectangle, and their creators assert on a bad one.
    if (!MapParamsRectValid(read.rect))
        return false;
    ASSERT(name && *name);
    // The name must not be empty, as the second hash starts at its second character. The shift
    // binds tighter than the xor, and the same mask goes over all four words.
    const uint32_t mask = StrHashIW(name + 1) << 1 ^ StrHashIW(name);
    for (uint32_t & word : read.guid)
        word ^= mask;
    *params = read;
    // Level 0 is raised to 1 through the setter, which applies the mode as well. For other levels
    // the mode is left to a separate MapParamsApplyMaterialMode call.
    const uint32_t level = MapParamsGetMaterialLevel(*params);
    if (level == 0)
        MapParamsSetMaterialLevel(params, 1);
    else if (level >= 3)
        params->flags |= MAP_PARAMS_ALT_MATERIALS;
    return true;
}

uint32_t MapParamsGetMaterialLevel(const MapParams & params) {
    return params.flags >> IMapParams::LEVEL_SHIFT;
}

void MapParamsSetMaterialLevel(MapParams * params, uint32_t level) {
    using namespace IMapParams;
    // Level 3 on flags 0x00000020 gives 0x03000020. Only the low byte of the level is kept, so 256
    // would become 0.
    params->flags = (params->flags & ((1u << LEVEL_SHIFT) - 1)) | (level & 0xFF) << LEVEL_SHIFT;
    MapParamsApplyMaterialMode(*params);
}

void MapParamsApplyMaterialMode(const MapParams & params) {
    ModelSetMaterialMode(MapParamsGetMaterialLevel(params) >= 3);
}

void MapParamsClearMaterialMode() {
    ModelSetMaterialMode(0);
}
