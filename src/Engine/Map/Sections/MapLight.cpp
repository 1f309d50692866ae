/*
 * Reads the map's point lights from a packed body and, where the program is interactive, makes a
 * renderer light for each. MapLightLoad validates the size first, then converts record by record,
 * filling the records and the handles side by side. The object owns the handles, and
 * MapLightDestroy closes them before freeing it.
 */
#include "Engine/Map/Sections/MapLight.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrLight.h"

#include <cstring>

namespace IMapLight {
namespace {

constexpr uint8_t  SIGNATURE[4] = {'L', 'I', 'T', 'E'};
constexpr uint8_t  VERSION = 2;
// Signature 4, version 1, light count 2.
constexpr size_t   HEADER = 7;
// Intensity codes: 128 is no light, each step 0.234375 up or down.
constexpr float    INTENSITY_STEP = 0.234375f;
// The lowest code, 0, gives -30; code 128 gives 128 * 0.234375 - 30 = 0, and 255 gives 29.765625.
constexpr float    INTENSITY_BASE = -30.0f;

struct FileRecord {
    int32_t  x, y, z;
    uint32_t nearRange, farRange;
    uint8_t  colour[3];
    uint8_t  intensityCode;
};
static_assert(sizeof(FileRecord) == 24);

MapLightRecord FromFile(const FileRecord & r) {
    MapLightRecord light{};
    light.position = {float(r.x), float(r.y), float(r.z)};
    std::memcpy(light.colour, r.colour, sizeof light.colour);
    light.intensity = float(r.intensityCode) * INTENSITY_STEP + INTENSITY_BASE;
    light.nearRange = float(r.nearRange);
    light.farRange = float(r.farRange);
    return light;
}

} // namespace
} // namespace IMapLight

MapLightObject * MapLightCreate() {
    return new MapLightObject;
}

MapLightObject * MapLightLoad(size_t size, const uint8_t * body) {
    using namespace IMapLight;
    if (!body || size < HEADER || std::memcmp(body, SIGNATURE, sizeof SIGNATURE) || body[4] != VERSION)
        return nullptr;
    uint16_t count;
    std::memcpy(&count, body + 5, sizeof count);
    // Checked before anything is allocated, so the early returns have nothing to release. Bytes
    // after the last record are ignored.
    if (size_t(count) * sizeof(FileRecord) > size - HEADER)
        return nullptr;
    auto * object = new MapLightObject;
    object->records.reserve(count);
    // Asked once for the whole load, so that `handles` either stays empty or matches `records`
    // index for index.
    const bool interactive = PropIsInteractive();
    if (interactive)
        object->handles.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        FileRecord record;
        std::memcpy(&record, body + HEADER + i * sizeof record, sizeof record);
        // The reference is used only within this pass; the space reserved above also keeps later
        // additions from moving the records.
        const MapLightRecord & light = object->records.emplace_back(FromFile(record));
        // Lights belong to the renderer's thread; a map read elsewhere keeps the records alone.
        if (!interactive)
            continue;
        HandleRec * handle = GrLightCreate(GR_LIGHT_POINT, light.colour, light.intensity);
        GrLightSetColor(handle, light.colour, light.intensity);
        GrLightSetPosition(handle, light.position, false);
        GrLightSetRange(handle, light.nearRange, light.farRange);
        object->handles.push_back(handle);
    }
    return object;
}

void MapLightDestroy(MapLightObject * light) {
    ASSERT(light);
    for (HandleRec * handle : light->handles)
        HandleClose(handle);
    delete light;
}
